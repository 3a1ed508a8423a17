// The prefix that names the files an exporter writes, the input file and the data files beside
// it: a name in the folder given, so that no file lands outside it.
#ifndef ZARN_EXPORT_PREFIX_HPP
#define ZARN_EXPORT_PREFIX_HPP

#include <string.h>

#include "core/error_codes.hpp"

namespace zarn::detail {

// 0, or the code of a prefix that holds a path separator ('/' or '\').
inline int exportPrefixCode(const char *prefix) {
  if (strchr(prefix, '/') != nullptr || strchr(prefix, '\\') != nullptr)
    return -codes::kErrInvalidPrefixFileNameCharacter;
  return 0;
}

}  // namespace zarn::detail

#endif
