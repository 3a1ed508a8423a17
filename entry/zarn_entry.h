/* Chief header of the simulation entry points: ZARNSim and ZARNOMPSim with everything they
   reach, the single-grid and the pyramid simulation. */
#ifndef ZARN_ENTRY_H
#define ZARN_ENTRY_H

#include "sim/zarn_sim.h"
#include "pyramid/zarn_pyramid.h"
#include "entry/sim_entry.h"

#endif
