/* Input sub-records: classes of values, block data, connectivity constraint, probability
   constraint and pyramid parameters. Their text-file forms, the block data file reader and
   the text-form functions are C-only. */
%{
#include "siminput/zarn_siminput.h"
%}

%include "cmalloc.i"
%include "carrays.i"

%include "siminput/class_of_values.h"
%allocators(ZARN_CLASSOFVALUES);

%ignore zarn_blockDataASCII;
%ignore ZARNReadBlockDataIntern;
%ignore ZARNInitBlockDataASCII;
%ignore ZARNFreeBlockDataASCII;
%ignore ZARNPrintBlockDataASCII;
%ignore ZARNReadBlockDataASCII;
%ignore ZARNBlockDataASCIIToBlockData;
%include "siminput/block_data.h"
%allocators(ZARN_BLOCKDATA);
%array_functions(ZARN_BLOCKDATA, ZARN_BLOCKDATA_array);

%ignore zarn_connectivityASCII;
%ignore ZARNInitConnectivityASCII;
%ignore ZARNFreeConnectivityASCII;
%ignore ZARNPrintConnectivityASCII;
%ignore ZARNReadConnectivityASCII;
%ignore ZARNConnectivityASCIIToConnectivity;
%include "siminput/connectivity.h"
%allocators(ZARN_CONNECTIVITY);
%array_functions(ZARN_CONNECTIVITY, ZARN_CONNECTIVITY_array);

%ignore zarn_pyramidGeneralParametersASCII;
%ignore ZARNInitPyramidGeneralParametersASCII;
%ignore ZARNFreePyramidGeneralParametersASCII;
%ignore ZARNPrintPyramidGeneralParametersASCII;
%ignore ZARNReadPyramidGeneralParametersASCII;
%ignore ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters;
%include "siminput/pyramid_parameters.h"
%allocators(ZARN_PYRAMIDGENERALPARAMETERS);
%allocators(ZARN_PYRAMIDPARAMETERS);
%array_functions(ZARN_PYRAMIDPARAMETERS, ZARN_PYRAMIDPARAMETERS_array);

%ignore zarn_softProbabilityASCII;
%ignore ZARNInitSoftProbabilityASCII;
%ignore ZARNFreeSoftProbabilityASCII;
%ignore ZARNPrintSoftProbabilityASCII;
%ignore ZARNReadSoftProbabilityASCII;
%ignore ZARNSoftProbabilityASCIIToSoftProbability;
%include "siminput/soft_probability.h"
%allocators(ZARN_SOFTPROBABILITY);
%array_functions(ZARN_SOFTPROBABILITY, ZARN_SOFTPROBABILITY_array);
