/* Chief header of the simulation input model: the input sub-records and their text forms. */
#ifndef ZARN_SIMINPUT_H
#define ZARN_SIMINPUT_H

#include "core/zarn_core.h"
#include "siminput/class_of_values.h"
#include "siminput/soft_probability.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/block_data.h"
#include "siminput/connectivity.h"

#endif
