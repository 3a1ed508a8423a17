/* Input sub-records: classes of values, block data, connectivity constraint, probability
   constraint and pyramid parameters. Their text-file forms, the block data file reader and
   the text-form functions are C-only. */
%{
#include "siminput/zarn_siminput.h"
%}

%include "siminput/class_of_values.h"
ZARN_CLASS_HOOKS(zarn_classOfValues)
ZARN_ALLOCATORS(ZARN_CLASSOFVALUES)

%ignore zarn_blockDataASCII;
%ignore ZARNReadBlockDataIntern;
%ignore ZARNInitBlockDataASCII;
%ignore ZARNFreeBlockDataASCII;
%ignore ZARNPrintBlockDataASCII;
%ignore ZARNReadBlockDataASCII;
%ignore ZARNBlockDataASCIIToBlockData;
%include "siminput/block_data.h"
ZARN_CLASS_HOOKS(zarn_blockData)
ZARN_ALLOCATORS(ZARN_BLOCKDATA)
ZARN_RECORD_ARRAY(ZARN_BLOCKDATA, ZARN_BLOCKDATA_array, ZARNInitBlockData)

%ignore zarn_connectivityASCII;
%ignore ZARNInitConnectivityASCII;
%ignore ZARNFreeConnectivityASCII;
%ignore ZARNPrintConnectivityASCII;
%ignore ZARNReadConnectivityASCII;
%ignore ZARNConnectivityASCIIToConnectivity;
%include "siminput/connectivity.h"
ZARN_CLASS_HOOKS(zarn_connectivity)
ZARN_ALLOCATORS(ZARN_CONNECTIVITY)
ZARN_RECORD_ARRAY(ZARN_CONNECTIVITY, ZARN_CONNECTIVITY_array, ZARNInitConnectivity)

%ignore zarn_pyramidGeneralParametersASCII;
%ignore ZARNInitPyramidGeneralParametersASCII;
%ignore ZARNFreePyramidGeneralParametersASCII;
%ignore ZARNPrintPyramidGeneralParametersASCII;
%ignore ZARNReadPyramidGeneralParametersASCII;
%ignore ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters;
ZARN_FLAG_ARRAY_FIELDS
%include "siminput/pyramid_parameters.h"
ZARN_END_FLAG_ARRAY_FIELDS
ZARN_CLASS_HOOKS(zarn_pyramidGeneralParameters)
ZARN_CLASS_HOOKS(zarn_pyramidParameters)
ZARN_ALLOCATORS(ZARN_PYRAMIDGENERALPARAMETERS)
ZARN_ALLOCATORS(ZARN_PYRAMIDPARAMETERS)
ZARN_RECORD_ARRAY(ZARN_PYRAMIDPARAMETERS, ZARN_PYRAMIDPARAMETERS_array, ZARNInitPyramidParameters)

%ignore zarn_softProbabilityASCII;
%ignore ZARNInitSoftProbabilityASCII;
%ignore ZARNFreeSoftProbabilityASCII;
%ignore ZARNPrintSoftProbabilityASCII;
%ignore ZARNReadSoftProbabilityASCII;
%ignore ZARNSoftProbabilityASCIIToSoftProbability;
%include "siminput/soft_probability.h"
ZARN_CLASS_HOOKS(zarn_softProbability)
ZARN_ALLOCATORS(ZARN_SOFTPROBABILITY)
ZARN_RECORD_ARRAY(ZARN_SOFTPROBABILITY, ZARN_SOFTPROBABILITY_array, ZARNInitSoftProbability)
