// The version line of the simulation reports, shared by the engines that name themselves.
#ifndef ZARN_VERSION_HPP
#define ZARN_VERSION_HPP

#include <stdio.h>

#include "core/zarn_types.h"

namespace zarn::detail {

// Writes "<name> VERSION ... / BUILD NUMBER ..." between two star lines: serial, or OpenMP with
// nth threads when ompFlag is TRUE; a NULL version or build number is written empty, a NULL f
// writes nothing. Returns 0.
int printVersionLine(const char *name, const char *version, const char *buildNumber, BOOLEAN ompFlag, int nth,
                     FILE *f);

}  // namespace zarn::detail

#endif
