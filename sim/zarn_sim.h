/* Chief header of the single-grid simulation: the serial entry point and its driver, the run
   preparation with the connectivity constraint, the serial kernel and the OpenMP twins. */
#ifndef ZARN_SIM_H
#define ZARN_SIM_H

#include "siminput/zarn_siminput.h"
#include "sim/sim_prepare.h"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_connectivity.h"
#include "sim/sim_kernel.h"
#include "sim/omp_sim_kernel.h"
#include "sim/sim_driver.h"

#endif
