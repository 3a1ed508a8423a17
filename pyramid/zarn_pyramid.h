/* Chief header of the multi-resolution (pyramid) simulation: construction of the pyramid,
   preparation of its levels, the level simulators and the serial and OpenMP pyramid drivers. */
#ifndef ZARN_PYRAMID_H
#define ZARN_PYRAMID_H

#include "sim/zarn_sim.h"
#include "pyramid/pyramid_build.h"
#include "pyramid/pyramid_prepare.h"
#include "pyramid/pyramid_level_sim.h"
#include "pyramid/pyramid_driver.h"

#endif
