/* The count checks the Python module runs on every record a call is given, before the call:
   entries of the library that are no part of its C interface (no public header declares them),
   one per record type of the module. Each holds the guard of an exported entry, as every
   function that names a refused field does, and names the field under the record's type:
   "zarn_XSimInput.distanceType holds 1 entry, fewer than nvar (2)". Only arrays whose blocks
   are known (ZARNKeepBlockSizes) are measured; an array of unknown size passes. */
#ifndef ZARN_RECORD_COUNTS_MODULE_CHECKS_H
#define ZARN_RECORD_COUNTS_MODULE_CHECKS_H

#include "core/grid.h"
#include "core/image.h"
#include "core/pointset.h"
#include "core/progress.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/block_data.h"
#include "siminput/class_of_values.h"
#include "siminput/connectivity.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/sim_input.h"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_output.h"
#include "siminput/soft_probability.h"
#include "xsim/xsection_parameters.h"
#include "xsim/xsim_input.h"
#include "xsim/xsim_input_ascii.h"

/* Every record type of the module, X(struct tag, typedef name) each: the checks below, and the
   module's checks of the records a function reads (pymodule/conventions.i), are made from it. */
#define ZARN_MODULE_RECORDS(X)                                              \
  X(zarn_grid, ZARN_GRID)                                                   \
  X(zarn_image, ZARN_IMAGE)                                                 \
  X(zarn_progressMonitor, ZARN_PROGRESSMONITOR)                             \
  X(zarn_pointSet, ZARN_POINTSET)                                           \
  X(zarn_searchNeighborhoodParameters, ZARN_SEARCHNEIGHBORHOODPARAMETERS)   \
  X(zarn_searchNeighborhood, ZARN_SEARCHNEIGHBORHOOD)                       \
  X(zarn_simAndPathParameters, ZARN_SIMANDPATHPARAMETERS)                   \
  X(zarn_classOfValues, ZARN_CLASSOFVALUES)                                 \
  X(zarn_blockData, ZARN_BLOCKDATA)                                         \
  X(zarn_blockDataASCII, ZARN_BLOCKDATAASCII)                               \
  X(zarn_connectivity, ZARN_CONNECTIVITY)                                   \
  X(zarn_connectivityASCII, ZARN_CONNECTIVITYASCII)                         \
  X(zarn_softProbability, ZARN_SOFTPROBABILITY)                             \
  X(zarn_softProbabilityASCII, ZARN_SOFTPROBABILITYASCII)                   \
  X(zarn_pyramidGeneralParameters, ZARN_PYRAMIDGENERALPARAMETERS)           \
  X(zarn_pyramidGeneralParametersASCII, ZARN_PYRAMIDGENERALPARAMETERSASCII) \
  X(zarn_pyramidParameters, ZARN_PYRAMIDPARAMETERS)                         \
  X(zarn_simInput, ZARN_SIMINPUT)                                           \
  X(zarn_simInputASCII, ZARN_SIMINPUTASCII)                                 \
  X(zarn_simOutput, ZARN_SIMOUTPUT)                                         \
  X(zarn_XSectionParameters, ZARN_XSECTIONPARAMETERS)                       \
  X(zarn_XSubSimInput, ZARN_XSUBSIMINPUT)                                   \
  X(zarn_XSubSimInputASCII, ZARN_XSUBSIMINPUTASCII)                         \
  X(zarn_XSimInput, ZARN_XSIMINPUT)                                         \
  X(zarn_XSimInputASCII, ZARN_XSIMINPUTASCII)                               \
  X(zarn_XSimOutput, ZARN_XSIMOUTPUT)

#ifndef SWIG
#ifdef __cplusplus
extern "C" {
#endif

/* ZARNModuleRecordCounts_<tag>(record): 0 when record is NULL or every count of it and of the
   records it holds is held by the array it counts; else the code (negative) of the first count
   that fails, the one the validation gives that field, its field recorded. Absent arrays are
   left to the function the record goes to. */
#define ZARN_MODULE_RECORD_COUNTS_(TAG, TYPE) ZARN_API int ZARNModuleRecordCounts_##TAG(const TYPE *record);
ZARN_MODULE_RECORDS(ZARN_MODULE_RECORD_COUNTS_)
#undef ZARN_MODULE_RECORD_COUNTS_

#ifdef __cplusplus
}
#endif
#endif

#endif
