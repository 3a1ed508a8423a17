/* Chief header of the simulation input model: the input record and its sub-records, their text
   forms, validation, the output record and the version line. */
#ifndef ZARN_SIMINPUT_H
#define ZARN_SIMINPUT_H

#include "core/zarn_core.h"
#include "siminput/class_of_values.h"
#include "siminput/soft_probability.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/block_data.h"
#include "siminput/connectivity.h"
#include "siminput/sim_input.h"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_output.h"
#include "siminput/sim_input_validate.h"
#include "siminput/version.h"

#endif
