// The field a refusal named, as the C interface gives it back, for the tables of damaged
// records.
#ifndef ZARN_TEST_REFUSAL_FIELD_HPP
#define ZARN_TEST_REFUSAL_FIELD_HPP

#include <string>

#include "core/refusal_site.h"

namespace ztest {

// "<path> <what it held>" of the last refusal on this thread when it has code `code`, else
// "<none>".
inline std::string refusalField(int code) {
  char text[512];
  return ZARNRefusalField(code, text, (int)sizeof text) ? std::string(text) : std::string("<none>");
}

}  // namespace ztest

#endif
