"""The surface of the _tovrik module as its users rely on it: the entries of its method table in
order, and its constants. The tests compare the module against this file and nothing else.

The table is laid out family by family. Each family brings its records (struct tag, then the
fields in declaration order), then its C functions. BUILT names the families the tree offers
today: a family joins the checked surface by adding its name there and, for a new record, its
fields to RECORD_FIELDS. NOT_YET lists the C functions of those families that have not landed;
a function joins by leaving it. Typed arrays, allocators, pointer cells and helpers name the
family whose records they need."""

# Fields of each record in declaration order; a record joins with its family.
RECORD_FIELDS = {
    "zarn_simInputASCII": ["simName", "simGridNx", "simGridNy", "simGridNz", "simGridSx",
                          "simGridSy", "simGridSz", "simGridOx", "simGridOy", "simGridOz",
                          "nsimVar", "simVarName", "outputVarFlag", "formatStringVar",
                          "outputSimJob", "outputSimImageFileName", "outputPathIndexFlag",
                          "outputPathIndexFileName", "outputErrorFlag", "outputErrorFileName",
                          "outputTiGridNodeIndexFlag", "outputTiGridNodeIndexFileName",
                          "outputTiIndexFlag", "outputTiIndexFileName", "outputReportFlag",
                          "outputReportFileName", "ntrainImage", "trainImageFileName",
                          "pdfTrainImageFileName", "ndataImageFile", "dataImageFileName",
                          "ndataPointSetFile", "dataPointSetFileName", "maskImageFlag",
                          "maskImageFileName", "homothetyUsage", "homothetyXRatioImageFlag",
                          "homothetyYRatioImageFlag", "homothetyZRatioImageFlag",
                          "homothetyXRatioImageFileName", "homothetyYRatioImageFileName",
                          "homothetyZRatioImageFileName", "homothetyXRatioValue",
                          "homothetyYRatioValue", "homothetyZRatioValue", "rotationUsage",
                          "rotationAzimuthImageFlag", "rotationDipImageFlag",
                          "rotationPlungeImageFlag", "rotationAzimuthImageFileName",
                          "rotationDipImageFileName", "rotationPlungeImageFileName",
                          "rotationAzimuthValue", "rotationDipValue", "rotationPlungeValue",
                          "trainValueRangeExtensionMax", "normalizingType",
                          "searchNeighborhoodParameters", "nneighboringNode",
                          "maxPropInequalityNode", "neighboringNodeDensity",
                          "relativeDistanceFlag", "rescalingMode", "rescalingTargetMin",
                          "rescalingTargetMax", "rescalingTargetMean",
                          "rescalingTargetLength", "distanceType", "powerLpDistance",
                          "conditioningWeightFactor", "simAndPathParameters",
                          "distanceThreshold", "softProbabilityASCII", "connectivityASCII",
                          "blockDataASCII", "maxScanFraction",
                          "pyramidGeneralParametersASCII", "pyramidParameters",
                          "ndataImageInPyramidFile", "dataImageInPyramidFileName",
                          "ndataPointSetInPyramidFile", "dataPointSetInPyramidFileName",
                          "tolerance", "npostProcessingPathMax",
                          "postProcessingParametersJob", "postProcessingNneighboringNode",
                          "postProcessingNeighboringNodeDensity",
                          "postProcessingDistanceThreshold", "postProcessingMaxScanFraction",
                          "postProcessingTolerance", "seed", "seedIncrement", "nrealization"],
    "zarn_blockData": ["blockDataUsage", "nblock", "nnode", "ix", "iy", "iz", "value", "tolerance",
                       "activatePropMin", "activatePropMax"],
    "zarn_classOfValues": ["nclass", "ninterval", "intervalInf", "intervalSup"],
    "zarn_connectivity": ["connectivityConstraintUsage", "connectivityType", "classOfValues",
                          "varName", "tiAsRefFlag", "refConnectivityImage", "deactivationDistance",
                          "threshold"],
    "zarn_grid": ["nx", "ny", "nz", "sx", "sy", "sz", "ox", "oy", "oz", "nxy", "nxyz"],
    "zarn_image": ["grid", "nvar", "nxyzv", "varName", "var"],
    "zarn_pointSet": ["npoint", "x", "y", "z", "nvar", "varName", "var"],
    "zarn_progressMonitor": ["progressName", "warningNumber", "nrealization", "currentRealization",
                             "currentRealizationProgress", "allRealizationProgress",
                             "abortedJobFlag", "warningNumberList", "nwarningNumber", "nwarning"],
    "zarn_pyramidGeneralParameters": ["npyramidLevel", "kx", "ky", "kz", "pyramidSimulationMode",
                                      "factorNneighboringNode", "factorDistanceThreshold",
                                      "factorMaxScanFraction"],
    "zarn_pyramidParameters": ["nlevel", "pyramidType", "classOfValues", "outputLevelFlag"],
    "zarn_searchNeighborhoodParameters": ["radiusMode", "rx", "ry", "rz", "anisotropyRatioMode",
                                          "ax", "ay", "az", "rotationFlag", "angle1", "angle2",
                                          "angle3", "power"],
    "zarn_searchNeighborhood": ["size", "ix", "iy", "iz", "distance", "weight", "ixMin", "iyMin",
                                "izMin", "ixMax", "iyMax", "izMax"],
    "zarn_simAndPathParameters": ["simType", "pathType", "unilateralOrderLength",
                                  "unilateralOrder", "strength", "pow"],
    "zarn_simInput": [
        "consoleAppFlag", "simName", "simImage", "nvar", "outputVarFlag", "formatStringVar",
        "outputSimJob", "outputSimImageFileName", "outputPathIndexFlag", "outputPathIndexFileName",
        "outputErrorFlag", "outputErrorFileName", "outputTiGridNodeIndexFlag",
        "outputTiGridNodeIndexFileName", "outputTiIndexFlag", "outputTiIndexFileName",
        "outputReportFlag", "outputReportFileName", "ntrainImage", "simGridAsTiFlag", "trainImage",
        "pdfTrainImage", "ndataImage", "dataImage", "ndataPointSet", "dataPointSet",
        "maskImageFlag", "maskImage", "homothetyUsage", "homothetyXRatioImageFlag",
        "homothetyYRatioImageFlag", "homothetyZRatioImageFlag", "homothetyXRatioValue",
        "homothetyYRatioValue", "homothetyZRatioValue", "homothetyXRatioImage",
        "homothetyYRatioImage", "homothetyZRatioImage", "rotationUsage", "rotationAzimuthImageFlag",
        "rotationDipImageFlag", "rotationPlungeImageFlag", "rotationAzimuthValue",
        "rotationDipValue", "rotationPlungeValue", "rotationAzimuthImage", "rotationDipImage",
        "rotationPlungeImage", "trainValueRangeExtensionMax", "normalizingType",
        "searchNeighborhoodParameters", "nneighboringNode", "maxPropInequalityNode",
        "neighboringNodeDensity", "rescalingMode", "rescalingTargetMin", "rescalingTargetMax",
        "rescalingTargetMean", "rescalingTargetLength", "relativeDistanceFlag", "distanceType",
        "powerLpDistance", "powerLpDistanceInv", "conditioningWeightFactor",
        "simAndPathParameters", "distanceThreshold", "softProbability", "connectivity",
        "blockData", "maxScanFraction", "pyramidGeneralParameters", "pyramidParameters",
        "ndataImageInPyramid", "dataImageInPyramid", "ndataPointSetInPyramid",
        "dataPointSetInPyramid", "tolerance", "npostProcessingPathMax",
        "postProcessingNneighboringNode", "postProcessingNeighboringNodeDensity",
        "postProcessingDistanceThreshold", "postProcessingMaxScanFraction",
        "postProcessingTolerance", "seed", "seedIncrement", "nrealization"],
    "zarn_simOutput": ["nreal", "nvarSimPerReal", "originalVarIndex", "outputSimImage",
                       "npyramidLevel", "nvarSimPerRealPyramidLevel",
                       "originalVarIndexPyramidLevel", "pyramidIndexOfOriginalVarPyramidLevel",
                       "outputSimImagePyramidLevel", "nvarPathIndexPerReal",
                       "outputPathIndexImage", "nvarErrorPerReal", "outputErrorImage",
                       "nvarTiGridNodeIndexPerReal", "outputTiGridNodeIndexImage",
                       "nvarTiIndexPerReal", "outputTiIndexImage"],
    "zarn_XSubSimInput": [
        "sectionType", "nvar", "ntrainImage", "simGridAsTiFlag", "trainImage", "pdfTrainImage",
        "homothetyUsage", "homothetyXRatioImageFlag", "homothetyYRatioImageFlag",
        "homothetyZRatioImageFlag", "homothetyXRatioValue", "homothetyYRatioValue",
        "homothetyZRatioValue", "homothetyXRatioImage", "homothetyYRatioImage",
        "homothetyZRatioImage", "rotationUsage", "rotationAzimuthImageFlag",
        "rotationDipImageFlag", "rotationPlungeImageFlag", "rotationAzimuthValue",
        "rotationDipValue", "rotationPlungeValue", "rotationAzimuthImage", "rotationDipImage",
        "rotationPlungeImage", "searchNeighborhoodParameters", "nneighboringNode",
        "maxPropInequalityNode", "neighboringNodeDensity", "simAndPathParameters",
        "distanceThreshold", "softProbability", "maxScanFraction", "pyramidGeneralParameters",
        "pyramidParameters", "tolerance", "npostProcessingPathMax",
        "postProcessingNneighboringNode", "postProcessingNeighboringNodeDensity",
        "postProcessingDistanceThreshold", "postProcessingMaxScanFraction",
        "postProcessingTolerance"],
    "zarn_XSimInput": [
        "consoleAppFlag", "simName", "simImage", "nvar", "outputVarFlag", "formatStringVar",
        "outputSimJob", "outputSimImageFileName", "outputSectionTypeFlag",
        "outputSectionTypeFileName", "outputSectionStepFlag", "outputSectionStepFileName",
        "outputReportFlag", "outputReportFileName", "ndataImage", "dataImage", "ndataPointSet",
        "dataPointSet", "maskImageFlag", "maskImage", "trainValueRangeExtensionMax",
        "normalizingType", "rescalingMode", "rescalingTargetMin", "rescalingTargetMax",
        "rescalingTargetMean", "rescalingTargetLength", "relativeDistanceFlag", "distanceType",
        "powerLpDistance", "powerLpDistanceInv", "conditioningWeightFactor",
        "XSectionParameters", "XSubSimInput_xy", "XSubSimInput_xz", "XSubSimInput_yz",
        "XSubSimInput_z", "XSubSimInput_y", "XSubSimInput_x", "seed", "seedIncrement",
        "nrealization"],
    "zarn_XSubSimInputASCII": [
        "sectionType", "nsimVar", "ntrainImage", "trainImageFileName", "pdfTrainImageFileName",
        "homothetyUsage", "homothetyXRatioImageFlag", "homothetyYRatioImageFlag",
        "homothetyZRatioImageFlag", "homothetyXRatioImageFileName",
        "homothetyYRatioImageFileName", "homothetyZRatioImageFileName", "homothetyXRatioValue",
        "homothetyYRatioValue", "homothetyZRatioValue", "rotationUsage",
        "rotationAzimuthImageFlag", "rotationDipImageFlag", "rotationPlungeImageFlag",
        "rotationAzimuthImageFileName", "rotationDipImageFileName",
        "rotationPlungeImageFileName", "rotationAzimuthValue", "rotationDipValue",
        "rotationPlungeValue", "searchNeighborhoodParameters", "nneighboringNode",
        "maxPropInequalityNode", "neighboringNodeDensity", "simAndPathParameters",
        "distanceThreshold", "softProbabilityASCII", "maxScanFraction",
        "pyramidGeneralParametersASCII", "pyramidParameters", "tolerance",
        "npostProcessingPathMax", "postProcessingParametersJob",
        "postProcessingNneighboringNode", "postProcessingNeighboringNodeDensity",
        "postProcessingDistanceThreshold", "postProcessingMaxScanFraction",
        "postProcessingTolerance"],
    "zarn_XSimInputASCII": [
        "simName", "simGridNx", "simGridNy", "simGridNz", "simGridSx", "simGridSy", "simGridSz",
        "simGridOx", "simGridOy", "simGridOz", "nsimVar", "simVarName", "outputVarFlag",
        "formatStringVar", "outputSimJob", "outputSimImageFileName", "outputSectionTypeFlag",
        "outputSectionTypeFileName", "outputSectionStepFlag", "outputSectionStepFileName",
        "outputReportFlag", "outputReportFileName", "ndataImageFile", "dataImageFileName",
        "ndataPointSetFile", "dataPointSetFileName", "maskImageFlag", "maskImageFileName",
        "trainValueRangeExtensionMax", "normalizingType", "relativeDistanceFlag",
        "rescalingMode", "rescalingTargetMin", "rescalingTargetMax", "rescalingTargetMean",
        "rescalingTargetLength", "distanceType", "powerLpDistance", "conditioningWeightFactor",
        "XSectionParameters", "XSubSimInputASCII_xy", "XSubSimInputASCII_xz",
        "XSubSimInputASCII_yz", "XSubSimInputASCII_z", "XSubSimInputASCII_y",
        "XSubSimInputASCII_x", "seed", "seedIncrement", "nrealization"],
    "zarn_XSimOutput": [
        "nreal", "nvarSimPerReal", "originalVarIndex", "outputSimImage", "nvarSectionType",
        "outputSectionTypeImage", "nvarSectionStep", "outputSectionStepImage",
        "outputSectionStepFileName"],
    "zarn_XSectionParameters": ["XSectionMode", "XSectionPathMode", "minSpaceX", "minSpaceY",
                                "minSpaceZ", "balancedFillingFlag", "nsection", "sectionType",
                                "sectionLoc"],
    "zarn_softProbability": ["probabilityConstraintUsage", "classOfValues", "globalPdf",
                             "localPdfImage", "localPdfSupportRadius",
                             "localCurrentPdfComputation", "comparingPdfMethod", "rejectionMode",
                             "deactivationDistance", "probabilityConstraintThresholdType",
                             "constantThreshold", "dynamicThresholdParameters"],
}

# Number of accessor pairs of every record type offered as a class.
FIELD_COUNTS = {
    "zarn_blockData": 10, "zarn_classOfValues": 4, "zarn_connectivity": 8, "zarn_grid": 11,
    "zarn_image": 5, "zarn_pointSet": 7, "zarn_progressMonitor": 10,
    "zarn_pyramidGeneralParameters": 8, "zarn_pyramidParameters": 4,
    "zarn_searchNeighborhoodParameters": 13, "zarn_searchNeighborhood": 12,
    "zarn_simAndPathParameters": 6, "zarn_simInput": 86, "zarn_simInputASCII": 93,
    "zarn_simOutput": 17, "zarn_softProbability": 12, "zarn_XSubSimInput": 43,
    "zarn_XSimInput": 42, "zarn_XSubSimInputASCII": 43, "zarn_XSimInputASCII": 49,
    "zarn_XSectionParameters": 9, "zarn_XSimOutput": 9,
}

# (family, its records, its C functions), in the order of the table.
FAMILIES = [
    ('Block data', ['zarn_blockData'], [
        'ZARNFreeBlockData', 'ZARNInitBlockData', 'ZARNPrintBlockData', 'ZARNValidateBlockData',
        'ZARNWriteBlockData']),
    ('Classes of values', ['zarn_classOfValues'], [
        'ZARNCopyClassOfValues', 'ZARNFreeClassOfValues', 'ZARNInitClassOfValues',
        'ZARNPrintClassOfValues', 'ZARNReadClassOfValues', 'ZARNTransformLinearClassOfValues',
        'ZARNValidateClassOfValues']),
    ('Connectivity constraint', ['zarn_connectivity'], [
        'ZARNFreeConnectivity', 'ZARNImageToImageWithConnectivityLabel', 'ZARNInitConnectivity',
        'ZARNPointSetToImageWithConnectivityLabel', 'ZARNPrintConnectivity',
        'ZARNValidateConnectivity']),
    ('Grid', ['zarn_grid'], [
        'ZARNCmpGrid', 'ZARNCopyGrid', 'ZARNGridCoordToId', 'ZARNGridIdToCoord', 'ZARNInitGrid',
        'ZARNPrintGrid', 'ZARNReadGrid', 'ZARNValidateGrid']),
    ('Image', ['zarn_image'], [
        'ZARNCopyImage', 'ZARNFreeImage', 'ZARNGetImageOneVarValueIndex',
        'ZARNGetImageNumberVarValueMissing', 'ZARNGetImageOneVarValueMean',
        'ZARNGetImageOneVarValuePdf', 'ZARNGetImageOneVarValueRange', 'ZARNGetImageOneVarValueSD',
        'ZARNGetImageVarStats', 'ZARNGetImageVarStatsLocal', 'ZARNGetImageVarValueMean',
        'ZARNGetImageVarValuePdf', 'ZARNGetImageVarValueRange', 'ZARNGetImageVarValueSD',
        'ZARNGetImageVarVectorMissing', 'ZARNGetNImageOneVarValuePdf', 'ZARNGetNImageVarValuePdf',
        'ZARNImageEE', 'ZARNImageToImage', 'ZARNInitImage', 'ZARNMallocImage', 'ZARNPrintImage',
        'ZARNPrintImageInfo', 'ZARNReadImage', 'ZARNReadImageGslibBinary',
        'ZARNTransformLinearImageVar', 'ZARNTransformExplicitImageVar', 'ZARNValidateImage',
        'ZARNWriteImage', 'ZARNWriteImageGslibBinary']),
    ('Point set', ['zarn_pointSet'], [
        'ZARNCopyPointSet', 'ZARNFreePointSet', 'ZARNGetIndexInGridForPointSet',
        'ZARNGetPointSetInfo', 'ZARNGetXYZIndexInGridForPointSet', 'ZARNImageToPointSet',
        'ZARNInitPointSet', 'ZARNMallocPointSet', 'ZARNPointSetToImage', 'ZARNPrintPointSet',
        'ZARNPrintPointSetInfo', 'ZARNReadPointSet', 'ZARNValidatePointSet', 'ZARNWritePointSet']),
    ('Progress monitor and warnings', ['zarn_progressMonitor'], [
        'ZARNGetWarningMessage', 'ZARNInitProgressMonitor', 'ZARNUpdateProgressMonitor0',
        'ZARNUpdateProgressMonitor1', 'ZARNUpdateProgressMonitor1GI', 'ZARNUpdateProgressMonitor2',
        'ZARNUpdateProgressMonitor2GI', 'ZARNUpdateProgressMonitor3',
        'ZARNUpdateProgressMonitor3GI', 'ZARNUpdateProgressMonitor4',
        'ZARNUpdateProgressMonitor4GI']),
    ('Pyramid parameters', ['zarn_pyramidGeneralParameters', 'zarn_pyramidParameters'], [
        'ZARNCopyPyramidGeneralParameters', 'ZARNCopyPyramidParameters',
        'ZARNFreePyramidGeneralParameters', 'ZARNFreePyramidParameters',
        'ZARNInitPyramidGeneralParameters', 'ZARNInitPyramidParameters',
        'ZARNPrintPyramidGeneralParameters', 'ZARNPrintPyramidParameters',
        'ZARNReadPyramidParameters', 'ZARNValidatePyramidGeneralParameters',
        'ZARNValidatePyramidParameters']),
    ('Search neighbourhood', ['zarn_searchNeighborhoodParameters', 'zarn_searchNeighborhood'], [
        'ZARNBuildSearchNeighborhood', 'ZARNCmpSearchNeighborhoodParameters',
        'ZARNFreeSearchNeighborhood', 'ZARNInitSearchNeighborhood',
        'ZARNInitSearchNeighborhoodParameters', 'ZARNMallocSearchNeighborhood',
        'ZARNPrintSearchNeighborhood', 'ZARNPrintSearchNeighborhoodParameters',
        'ZARNReadSearchNeighborhoodParameters', 'ZARNReallocSearchNeighborhood',
        'ZARNSearchNeighborhoodToImage', 'ZARNSearchNeighborhoodApproxBound',
        'ZARNValidateSearchNeighborhoodParameters']),
    ('Simulation and path parameters', ['zarn_simAndPathParameters'], [
        'ZARNCopySimAndPathParameters', 'ZARNFreeSimAndPathParameters',
        'ZARNInitSimAndPathParameters', 'ZARNPathDistancePdfRandom', 'ZARNPathDistanceSortRandom',
        'ZARNPathDistanceSumPdfRandom', 'ZARNPathDistanceSumSortRandom', 'ZARNPathRandom',
        'ZARNPathUnilateral3D', 'ZARNPathUnilateral4D', 'ZARNPrintSimAndPathParameters',
        'ZARNReadSimAndPathParameters', 'ZARNValidateSimAndPathParameters',
        'ZARNVectorPathDistancePdfRandom', 'ZARNVectorPathDistanceSortRandom',
        'ZARNVectorPathDistanceSumPdfRandom', 'ZARNVectorPathDistanceSumSortRandom']),
    ('Simulation input', ['zarn_simInput'], [
        'ZARNExportSimInput', 'ZARNFreeSimInput', 'ZARNInitSimInput', 'ZARNPrintPreambleTovrik',
        'ZARNPrintSimInput', 'ZARNPrintVersion', 'ZARNValidateSimInput']),
    ('Simulation input, text form', ['zarn_simInputASCII'], [
        'ZARNFreeSimInputASCII', 'ZARNImportSimInput', 'ZARNInitSimInputASCII',
        'ZARNPrintSimInputASCII', 'ZARNReadSimInputASCII', 'ZARNSimInputASCIIToSimInput']),
    ('Simulation output', ['zarn_simOutput'], [
        'ZARNFreeSimOutput', 'ZARNInitSimOutput', 'ZARNPrintSimOutput']),
    ('Probability constraint', ['zarn_softProbability'], [
        'ZARNFreeSoftProbability', 'ZARNInitSoftProbability', 'ZARNPrintSoftProbability',
        'ZARNValidateSoftProbability']),
    ('Cross-section input', ['zarn_XSubSimInput', 'zarn_XSimInput'], [
        'ZARNExportXSimInput', 'ZARNExportXSubSimInput', 'ZARNFreeXSimInput',
        'ZARNFreeXSubSimInput', 'ZARNInitXSimInput', 'ZARNInitXSubSimInput',
        'ZARNPrintPreambleTovrikX', 'ZARNPrintVersionX', 'ZARNPrintXSimInput',
        'ZARNPrintXSubSimInput', 'ZARNValidateXSimInput', 'ZARNValidateXSubSimInput']),
    ('Cross-section input, text form', ['zarn_XSubSimInputASCII', 'zarn_XSimInputASCII'], [
        'ZARNFreeXSimInputASCII', 'ZARNFreeXSubSimInputASCII', 'ZARNImportXSimInput',
        'ZARNInitXSimInputASCII', 'ZARNInitXSubSimInputASCII', 'ZARNPrintXSimInputASCII',
        'ZARNPrintXSubSimInputASCII', 'ZARNReadXSimInputASCII', 'ZARNReadXSubSimInputASCII',
        'ZARNXSimInputASCIIToXSimInput', 'ZARNXSubSimInputASCIIToXSubSimInput']),
    ('Section parameters', ['zarn_XSectionParameters'], [
        'ZARNCopyXSectionParameters', 'ZARNFreeXSectionParameters', 'ZARNInitXSectionParameters',
        'ZARNPrintXSectionParameters', 'ZARNReadXSectionParameters',
        'ZARNValidateXSectionParameters']),
    ('Cross-section output', ['zarn_XSimOutput'], [
        'ZARNFreeXSimOutput', 'ZARNInitXSimOutput', 'ZARNPrintXSimOutput']),
    ('Parallel analysis and numerical tools', [], [
        'ZARNOMPComputeVariogramRangeApprox', 'ZARNOMPDistanceEuclidean',
        'ZARNOMPGetImageOneVarNewValueIndexOrder', 'ZARNOMPGetNImageOneVarNewValueIndexOrder',
        'ZARNOMPKMeans', 'ZARNOMPMovingBoxSum', 'ZARNOMPPyramidExpand', 'ZARNOMPPyramidReduce',
        'ZARNOMPTransformLinearVector', 'ZARNOMPTransformExplicitVector',
        'ZARNOMPUpdateTransitionMatrix', 'ZARNOMPImageConnectivityEulerNumber',
        'ZARNOMPImageConnectivityFunction0', 'ZARNOMPImageConnectivityFunction1',
        'ZARNOMPImageConnectivityFunction2', 'ZARNOMPImageConnectivityGlobalIndicator',
        'ZARNOMPImageConnectivity6EulerNumberCurve',
        'ZARNOMPImageConnectivity6GlobalIndicatorCurve',
        'ZARNOMPImageConnectivity18GlobalIndicatorCurve',
        'ZARNOMPImageConnectivity26GlobalIndicatorCurve', 'ZARNOMPImageCorrelogram',
        'ZARNOMPImageCovariance', 'ZARNOMPImageCovarianceNotCentred', 'ZARNOMPImageDilate',
        'ZARNOMPImageDistanceEuclidean',
        'ZARNOMPImageDistanceEuclideanConnectivity6GlobalIndicatorCurve',
        'ZARNOMPImageDistanceEuclideanConnectivity18GlobalIndicatorCurve',
        'ZARNOMPImageDistanceEuclideanConnectivity26GlobalIndicatorCurve',
        'ZARNOMPImageDistanceEuclideanSign', 'ZARNOMPImageDistanceL1',
        'ZARNOMPImageDistanceL1Connectivity6GlobalIndicatorCurve',
        'ZARNOMPImageDistanceL1Connectivity18GlobalIndicatorCurve',
        'ZARNOMPImageDistanceL1Connectivity26GlobalIndicatorCurve', 'ZARNOMPImageDistanceL1Sign',
        'ZARNOMPImageErode', 'ZARNOMPImageIndicator', 'ZARNOMPImageMaxGeobody6SizeCurve',
        'ZARNOMPImageMaxGeobody18SizeCurve', 'ZARNOMPImageMaxGeobody26SizeCurve',
        'ZARNOMPImagePyramidExpand', 'ZARNOMPImagePyramidReduce', 'ZARNOMPImageTransiogram',
        'ZARNOMPImageVariogram', 'ZARNOMPMovingBoxAverageImage',
        'ZARNOMPMovingSearchNeighborhoodAverageImage']),
    ('Parallel simulation engine', [], [
        'ZARNOMPSim', 'ZARNOMPSimComputePyramid', 'ZARNOMPSimComputePyramidInitialSim',
        'ZARNOMPSimOneReal', 'ZARNOMPSimOneRealWithVariableTransform',
        'ZARNOMPSimPrepareBlockData', 'ZARNOMPSimPrepareData', 'ZARNOMPSimPrepareSoftProbability',
        'ZARNOMPSimPyramid', 'ZARNOMPSimPyramidAllLevelOneByOne',
        'ZARNOMPSimPyramidAllLevelOneByOneWithVariableTransform',
        'ZARNOMPSimPyramidLevelCondToCoarse',
        'ZARNOMPSimPyramidLevelCondToCoarseWithVariableTransform',
        'ZARNOMPSimPyramidLevelCondToFine',
        'ZARNOMPSimPyramidLevelCondToFineWithVariableTransform', 'ZARNOMPSimPyramidSingleLevel',
        'ZARNOMPSimPyramidSingleLevelWithVariableTransform', 'ZARNOMPSimStandard',
        'ZARNOMPSimTransformHomothetyImage', 'ZARNOMPSimTransformRotationImage', 'ZARNOMPXSim',
        'ZARNOMPXSimComputeXSectionPath', 'ZARNOMPXSimCore']),
]

ENGINE_FAMILIES = ["Parallel analysis and numerical tools", "Parallel simulation engine"]

# The families offered today.
BUILT = {
    "Block data", "Classes of values", "Connectivity constraint", "Grid", "Image", "Point set",
    "Progress monitor and warnings", "Pyramid parameters", "Search neighbourhood",
    "Simulation and path parameters", "Simulation input", "Simulation output",
    "Probability constraint", "Cross-section input", "Section parameters",
    "Simulation input, text form", "Cross-section input, text form", "Cross-section output",
    "Parallel analysis and numerical tools", "Parallel simulation engine",
}

# C functions of an offered family that have not landed yet (none now). A function joins the
# checked surface by leaving this set.
NOT_YET = set()

# (type, family it needs or None), in the order of the table.
POINTER_CELLS = [("ZARN_SIMINPUT", "Simulation input"), ("ZARN_XSIMINPUT", "Cross-section input")]
TYPED_ARRAYS = [
    ("int", None), ("intp", None), ("double", None), ("real", None), ("realp", None),
    ("ZARN_BLOCKDATA", "Block data"), ("ZARN_CONNECTIVITY", "Connectivity constraint"),
    ("ZARN_IMAGE", "Image"), ("ZARN_POINTSET", "Point set"),
    ("ZARN_PYRAMIDPARAMETERS", "Pyramid parameters"),
    ("ZARN_SEARCHNEIGHBORHOODPARAMETERS", "Search neighbourhood"),
    ("ZARN_SOFTPROBABILITY", "Probability constraint"), ("ZARN_IMAGEp", "Image"),
    ("ZARN_RESCALINGMODE", None),
]
ALLOCATORS = [
    ("ZARN_BLOCKDATA", "Block data"), ("ZARN_CLASSOFVALUES", "Classes of values"),
    ("ZARN_CONNECTIVITY", "Connectivity constraint"), ("ZARN_IMAGE", "Image"),
    ("ZARN_POINTSET", "Point set"), ("ZARN_PROGRESSMONITOR", "Progress monitor and warnings"),
    ("ZARN_PYRAMIDGENERALPARAMETERS", "Pyramid parameters"),
    ("ZARN_PYRAMIDPARAMETERS", "Pyramid parameters"), ("ZARN_RESCALINGMODE", None),
    ("ZARN_SEARCHNEIGHBORHOODPARAMETERS", "Search neighbourhood"),
    ("ZARN_SIMANDPATHPARAMETERS", "Simulation and path parameters"),
    ("ZARN_SIMINPUT", "Simulation input"), ("ZARN_SIMOUTPUT", "Simulation output"),
    ("ZARN_SOFTPROBABILITY", "Probability constraint"),
    ("ZARN_XSECTIONPARAMETERS", "Section parameters"), ("ZARN_XSIMINPUT", "Cross-section input"),
    ("ZARN_XSIMOUTPUT", "Cross-section output"), ("ZARN_XSUBSIMINPUT", "Cross-section input"),
]
HELPERS = [
    ("zarn_get_error_message", None), ("zarn_get_warning_message", None),
    ("zarn_set_int_vector_from_array", None), ("zarn_set_double_vector_from_array", None),
    ("zarn_set_real_vector_from_array", None), ("zarn_get_array_from_int_vector", None),
    ("zarn_get_array_from_double_vector", None), ("zarn_get_array_from_real_vector", None),
    ("zarn_set_real_vector_to_cst", None),
    ("zarn_allocate_and_set_outputVarFlag", "Simulation input"),
    ("zarn_get_outputVarFlag", "Simulation input"),
    ("zarn_x_allocate_and_set_outputVarFlag", "Cross-section input"),
    ("zarn_x_get_outputVarFlag", "Cross-section input"),
    ("zarn_allocate_and_set_simGridAsTiFlag", "Simulation input"),
    ("zarn_get_simGridAsTiFlag", "Simulation input"),
    ("zarn_xsub_allocate_and_set_simGridAsTiFlag", "Cross-section input"),
    ("zarn_xsub_get_simGridAsTiFlag", "Cross-section input"),
    ("zarn_allocate_and_set_relativeDistanceFlag", "Simulation input"),
    ("zarn_get_relativeDistanceFlag", "Simulation input"),
    ("zarn_x_allocate_and_set_relativeDistanceFlag", "Cross-section input"),
    ("zarn_x_get_relativeDistanceFlag", "Cross-section input"),
    ("zarn_allocate_and_set_pyramid_outputLevelFlag", "Pyramid parameters"),
    ("zarn_get_pyramid_outputLevelFlag", "Pyramid parameters"),
    ("zarn_allocate_and_set_simname", "Simulation input"),
    ("zarn_x_allocate_and_set_simname", "Cross-section input"),
    ("zarn_allocate_and_set_outputReportFileName", "Simulation input"),
    ("zarn_x_allocate_and_set_outputReportFileName", "Cross-section input"),
    ("zarn_allocate_and_set_connectivity_varname", "Connectivity constraint"),
    ("zarn_set_varname", None), ("zarn_get_varname", None),
]


def _offered(family):
    return family is None or family in BUILT


def expected_entries():
    """Names of the module's entries, in the order of its table."""
    names = ["fopen", "fclose"]
    tail = []
    for family, tags, functions in FAMILIES:
        if family not in BUILT:
            continue
        functions = [f for f in functions if f not in NOT_YET]
        if family in ENGINE_FAMILIES:
            tail += functions
            continue
        for tag in tags:
            for field in RECORD_FIELDS[tag]:
                names += ["%s_%s_set" % (tag, field), "%s_%s_get" % (tag, field)]
            names += ["new_" + tag, "delete_" + tag, tag + "_register", tag + "_attach"]
        names += functions
    names += tail
    for t, family in POINTER_CELLS:
        if _offered(family):
            names += ["new_%sp" % t, "copy_%sp" % t, "delete_%sp" % t, "%sp_assign" % t,
                      "%sp_value" % t]
    for e, family in TYPED_ARRAYS:
        if _offered(family):
            names += ["new_%s_array" % e, "delete_%s_array" % e, "%s_array_getitem" % e,
                      "%s_array_setitem" % e]
    for t, family in ALLOCATORS:
        if _offered(family):
            names += ["malloc_" + t, "calloc_" + t, "realloc_" + t, "free_" + t]
    names += [h for h, family in HELPERS if _offered(family)]
    return names


# Constants with their values; the type of the value is the type of the constant.
CONSTANTS = [
    # Version and build
    ('ZARN_VERSION_NUMBER', '3.2'),
    ('ZARN_BUILD_NUMBER', '20230914'),
    ('ZARN_X_VERSION_NUMBER', '1.0'),
    ('ZARN_X_BUILD_NUMBER', '20230914'),
    # Truth values
    ('FALSE', 0),
    ('TRUE', 1),
    # Text output
    ('ZARN_FORMAT_DEFAULT', '%.10g'),
    ('ZARN_FORMAT_WIDTH', 15),
    ('ZARN_FORMAT_PRECISION', 8),
    ('ZARN_VTK_VERSION_NUMBER', 3.4),
    # Buffer lengths in bytes, the terminating zero included
    ('ZARN_FILENAME_LENGTH', 512),
    ('ZARN_VARNAME_LENGTH', 256),
    ('ZARN_LINE_LENGTH', 256),
    ('ZARN_WORD_LENGTH', 128),
    ('ZARN_MAX_PROGRESS_NAME_LENGTH', 32),
    # Missing values
    ('ZARN_MISSING_VALUE', -9999999),
    ('ZARN_MISSING_CLASSID', -1),
    # Data integration and counts
    ('ZARN_INEQUALITY_DATA_SUFFIX_FOR_MIN', '_min'),
    ('ZARN_INEQUALITY_DATA_SUFFIX_FOR_MAX', '_max'),
    ('ZARN_JOB_VARNAME', 1),
    ('ZARN_JOB_DATA_LOCATION', 1),
    ('ZARN_JOB_DATA_VALUE', 2),
    ('ZARN_SHIFT_FACTOR_FOR_POINT', 0.5),
    ('ZARN_MAX_NB_VALUE', 20),
    # Tolerances and sizes
    ('ZARN_EPSILON_HARD', 1e-20),
    ('ZARN_EPSILON', 1e-10),
    ('ZARN_EPSILON_SOFT', 1e-05),
    ('ZARN_INFINITY', 1e+25),
    ('ZARN_CHUNK', 1),
    ('ZARN_NB_AVAILABLE_DISTANCE', 5),
    # Post-processing defaults
    ('ZARN_POST_PROCESSING_NNEIGHBORINGNODE_DEFAULT_1D', 4),
    ('ZARN_POST_PROCESSING_NNEIGHBORINGNODE_DEFAULT_2D', 6),
    ('ZARN_POST_PROCESSING_NNEIGHBORINGNODE_DEFAULT_3D', 8),
    ('ZARN_POST_PROCESSING_NEIGHBORINGNODE_DENSITY_DEFAULT_1D', 1.0),
    ('ZARN_POST_PROCESSING_NEIGHBORINGNODE_DENSITY_DEFAULT_2D', 1.0),
    ('ZARN_POST_PROCESSING_NEIGHBORINGNODE_DENSITY_DEFAULT_3D', 1.0),
    ('ZARN_POST_PROCESSING_DISTANCE_THRESHOLD_DEFAULT_DISTANCETYPE_0', 0.02),
    ('ZARN_POST_PROCESSING_DISTANCE_THRESHOLD_DEFAULT_DISTANCETYPE_1', 0.01),
    ('ZARN_POST_PROCESSING_DISTANCE_THRESHOLD_DEFAULT_DISTANCETYPE_2', 0.01),
    ('ZARN_POST_PROCESSING_DISTANCE_THRESHOLD_DEFAULT_DISTANCETYPE_3', 0.01),
    ('ZARN_POST_PROCESSING_DISTANCE_THRESHOLD_DEFAULT_DISTANCETYPE_4', 0.01),
    ('ZARN_POST_PROCESSING_MAX_SCAN_FRACTION_DEFAULT', 0.2),
    ('ZARN_POST_PROCESSING_TOLERANCE_DEFAULT', 0.0),
    ('ZARN_POST_PROCESSING_SEED_INCREMENT', 472),
    # Keywords and prefixes
    ('ZARN_SIMULATION_GRID_AS_TRAINING_IMAGE', '_DATA_'),
    ('ZARN_USE_TRAINING_IMAGE_FOR_CONNECTIVITY', '_TI_'),
    ('ZARN_PREFIX_FOR_TEMPORARY_FILE', '__ZARN_TMP_'),
    ('ZARN_PREFIX_FOR_OCCURRENCE_PROPORTION', 'occ_prop_of_'),
    # Suffixes that name derived variables
    ('ZARN_SUFFIX_FOR_REALIZATION', '_real'),
    ('ZARN_SUFFIX_FOR_CLOSING', '_closed'),
    ('ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION', '_connectivityFunction'),
    ('ZARN_SUFFIX_FOR_CORRELOGRAM', '_correlogram'),
    ('ZARN_SUFFIX_FOR_COVARIANCE', '_covariance'),
    ('ZARN_SUFFIX_FOR_COVARIANCE_NOT_CENTRED', '_covariance_not_centred'),
    ('ZARN_SUFFIX_FOR_DILATING', '_dilated'),
    ('ZARN_SUFFIX_FOR_DISTANCE_DILATING', '_distDilating'),
    ('ZARN_SUFFIX_FOR_DISTANCE_L1', '_distL1'),
    ('ZARN_SUFFIX_FOR_DISTANCE_L1_SIGN', '_distL1Sign'),
    ('ZARN_SUFFIX_FOR_DISTANCE_L2', '_distL2'),
    ('ZARN_SUFFIX_FOR_DISTANCE_L2_SIGN', '_distL2Sign'),
    ('ZARN_SUFFIX_FOR_ERODING', '_eroded'),
    ('ZARN_SUFFIX_FOR_GEOBODY', '_geobody'),
    ('ZARN_SUFFIX_FOR_INDICATOR', '_indicator'),
    ('ZARN_SUFFIX_FOR_MOVING_SN_AVERAGE', '_moving_sn_avg'),
    ('ZARN_SUFFIX_FOR_MOVING_BOX_AVERAGE', '_moving_box_avg'),
    ('ZARN_SUFFIX_FOR_GAUSSIAN_PYRAMID_EXP', '_GPexp'),
    ('ZARN_SUFFIX_FOR_GAUSSIAN_PYRAMID_LAP', '_GPlap'),
    ('ZARN_SUFFIX_FOR_GAUSSIAN_PYRAMID_RED', '_GPred'),
    ('ZARN_SUFFIX_FOR_PYRAMID_LEVEL', '_pyr_lev'),
    ('ZARN_SUFFIX_FOR_OPENING', '_opened'),
    ('ZARN_SUFFIX_FOR_QC_INDICATOR_SCALE', '_QCIndicator_scale'),
    ('ZARN_SUFFIX_FOR_QC_INDICATOR_MARK_MEAN_AND_SD_SCALE', '_QCIndicatorMarkMeanAndSD_scale'),
    ('ZARN_SUFFIX_FOR_QC_INDICATOR_MARK_QUANTILE_SCALE', '_QCIndicatorMarkQuantiles_scale'),
    ('ZARN_SUFFIX_FOR_QC_INDICATOR_MARK_DETAIL_SCALE', '_QCIndicatorMarkAllPairs_scale'),
    ('ZARN_SUFFIX_FOR_QC_INDICATOR_ALL_PAIRS_SCALE', '_QCIndicatorAllPairs_scale'),
    ('ZARN_SUFFIX_FOR_QC_INDICATOR_ENSEMBLE', '_QCIndicatorEnsOfImages_scale'),
    ('ZARN_SUFFIX_FOR_QC_MPH_PATTERN_COUNT_SUM_ENSEMBLE', '_QCEnsOfImages_MPH_size_scale'),
    ('ZARN_SUFFIX_FOR_QC_ENSEMBLE_ZONE', '_zone'),
    ('ZARN_SUFFIX_FOR_QC_ENSEMBLE_ZONE_DESCRIPTION', '_QCIndicatorEnsOfImages_zone_desc'),
    ('ZARN_SUFFIX_FOR_QC_ENSEMBLE_DESCRIPTION', '_QCIndicatorEnsOfImages_desc'),
    ('ZARN_SUFFIX_FOR_QC_IMAGE_PATTERN_DISTANCE', '_IPD'),
    ('ZARN_SUFFIX_FOR_TRANSIOGRAM', '_transiogram'),
    ('ZARN_SUFFIX_FOR_VARIOGRAM', '_variogram'),
    ('ZARN_X_SUFFIX_FOR_REALIZATION', '_real'),
    # File extensions
    ('ZARN_EXTENSION_FOR_IMAGE_FILE', '.gslib'),
    ('ZARN_EXTENSION_FOR_TEXT_FILE', '.txt'),
    ('ZARN_EXTENSION_FOR_INPUT_FILE', '.in'),
    ('ZARN_EXTENSION_FOR_BLOCK_DATA_FILE', '.dat'),
    # Fixed variable names
    ('ZARN_NAME_FOR_PGM_VAR', 'pgmValue'),
    ('ZARN_NAME_FOR_PPM_VAR0', 'ppmR'),
    ('ZARN_NAME_FOR_PPM_VAR1', 'ppmG'),
    ('ZARN_NAME_FOR_PPM_VAR2', 'ppmB'),
    ('ZARN_NAME_FOR_PATH_INDEX_VAR', 'pathIndex'),
    ('ZARN_NAME_FOR_ERROR_VAR', 'error'),
    ('ZARN_NAME_FOR_TI_GRID_NODE_INDEX_VAR', 'tiGridNodeIndex'),
    ('ZARN_NAME_FOR_TI_INDEX_VAR', 'tiIndex'),
    ('ZARN_NAME_FOR_SECTION_TYPE', 'sectionType'),
    ('ZARN_NAME_FOR_SECTION_STEP', 'sectionStep'),
    # Digits of zero-padded numbers in generated names
    ('ZARN_NB_DIGIT_FOR_REALIZATION_NUMBER', 5),
    ('ZARN_NB_DIGIT_FOR_LEVEL_NUMBER', 3),
    ('ZARN_NB_DIGIT_FOR_INDEX_NUMBER', 3),
    ('ZARN_NB_DIGIT_FOR_SCALE_NUMBER', 3),
    ('ZARN_NB_DIGIT_FOR_ZONE_NUMBER', 3),
    ('ZARN_NB_DIGIT_FOR_VARIABLE_NUMBER', 3),
    ('ZARN_NB_DIGIT_FOR_QC_NUMBER', 2),
    ('ZARN_NB_DIGIT_FOR_ENSEMBLE_NUMBER', 3),
    ('ZARN_NB_DIGIT_FOR_VALUE_NAME', 5),
    ('ZARN_X_NB_DIGIT_FOR_REALIZATION_NUMBER', 5),
    # Limits and tuning values
    ('ZARN_NODEPATH_WEIGHT_MIN', 1e-10),
    ('ZARN_NODEPATH_A0_MIN', 1e-10),
    ('ZARN_NODEPATH_A0_MAX', 10.0),
    ('ZARN_MIN_SPACING', 1e-15),
    ('ZARN_MAX_NSIMVAR', 100),
    ('ZARN_MAX_NVAR', 10000),
    ('ZARN_MAX_NXYZ', 2147483647),
    ('ZARN_MAX_NXYZV', 2147483647),
    ('ZARN_MIN_ANISOTROPY_RATIO', 1e-06),
    ('ZARN_MAX_NTRAINIMAGE', 100),
    ('ZARN_MAX_TRAINVALUERANGEEXTENSIONMAX', 10.0),
    ('ZARN_MAX_TRAIN_MISSING_VALUE_PROPORTION_FOR_WARNING', 0.9),
    ('ZARN_MIN_NNEIGHBORINGNODE', 1),
    ('ZARN_MAX_NNEIGHBORINGNODE', 1000),
    ('ZARN_MAX_NNEIGHBORINGNODE_ALL_VAR', 1000),
    ('ZARN_MIN_MAX_PROP_INEQUALITY_NODE', 0.0),
    ('ZARN_MAX_MAX_PROP_INEQUALITY_NODE', 1.0),
    ('ZARN_MIN_NEIGHBORINGNODE_DENSITY', 1e-06),
    ('ZARN_MAX_NEIGHBORINGNODE_DENSITY', 1.0),
    ('ZARN_MIN_DISTANCETHRESHOLD', 1e-06),
    ('ZARN_MAX_DISTANCETHRESHOLD', 1.0),
    ('ZARN_MIN_MAXSCANFRACTION', 1e-06),
    ('ZARN_MAX_MAXSCANFRACTION', 1.0),
    ('ZARN_MIN_MAXSCANFRACTION_VARIABLE_TRANSFORM', 1e-06),
    ('ZARN_MAX_MAXSCANFRACTION_VARIABLE_TRANSFORM', 10.0),
    ('ZARN_MIN_TOLERANCE', 0.0),
    ('ZARN_MAX_TOLERANCE', 100.0),
    ('ZARN_MIN_TARGET_INTERVAL_LENGTH', 1e-08),
    ('ZARN_MAX_NPOSTPROCESSINGPATHMAX', 100),
    ('ZARN_MAX_NREALIZATION', 1000000),
    ('ZARN_MAX_RATIO_SEARCHNEIGHBORHOOD_SIZE_OVER_TI_SIZE', 1.0),
    ('ZARN_SEARCHNEIGHBORHOOD_RADIUS_RANGE_FACTOR', 1.5),
    ('ZARN_APPROX_RANGE_TOLERANCE', 0.05),
    ('ZARN_MIN_HOMOTHETY_RATIO', 0.1),
    ('ZARN_MAX_HOMOTHETY_RATIO', 10.0),
    ('ZARN_MIN_SOFT_PROBABILITY_NCLASS', 1),
    ('ZARN_MAX_SOFT_PROBABILITY_NCLASS', 1000),
    ('ZARN_GLOBAL_PROBABILITY_SYNC_STEP_MIN', 1),
    ('ZARN_GLOBAL_PROBABILITY_SYNC_STEP_MAX', 64),
    ('ZARN_GLOBAL_PROBABILITY_SYNC_STEP_FACTOR', 0.02),
    ('ZARN_MAX_RATIO_TEMPLATE_SIZE_PRODUCT_OVER_IMAGE_SIZE_PRODUCT', 0.75),
    ('ZARN_TOLEREANCE_ON_SUM_SOFT_PROBABILITY', 0.01),
    ('ZARN_MIN_PROBABILITY_CONSTRAINT_CONSTANT_THRESHOLD', 1e-06),
    ('ZARN_MAX_PROBABILITY_CONSTRAINT_CONSTANT_THRESHOLD', 1.0),
    ('ZARN_MIN_PROBABILITY_CONSTRAINT_INDICATOR_VARIANCE', 1e-16),
    ('ZARN_MAX_PROBABILITY_CONSTRAINT_MISMATCH', 100000000.0),
    ('ZARN_LOCAL_PROBABILITY_CONSTRAINT_TABLE_LENGTH', 1001),
    ('ZARN_MIN_CONNECTIVITY_CONSTRAINT_THRESHOLD', 1e-06),
    ('ZARN_MAX_CONNECTIVITY_CONSTRAINT_THRESHOLD', 1.0),
    ('ZARN_MAX_POWER_PATH_RANDOM_HD_DISTANCE_SUM', 10.0),
    ('ZARN_CHANGE_TRANSFORMATION_STEP', 20),
    ('ZARN_NDYNAMICTHRESHOLDPARAMETERS', 7),
    ('ZARN_MIN_BLOCK_DATA_LOCAL_VAR', 1e-08),
    ('ZARN_MIN_BLOCK_DATA_KERNEL_BANDWIDTH', 0.0001),
    ('ZARN_MAX_BLOCK_DATA_SAMPLED_REGION', -1),
    ('ZARN_MAX_NB_RANDOM_TRY_FOR_INEQUALITY_DATA', 10000),
    ('ZARN_PYRAMID_NLEVEL_MAX', 10),
    ('ZARN_PYRAMID_FACTOR_MAX_N_NEIGHBOR_MIN', 1e-06),
    ('ZARN_PYRAMID_FACTOR_MAX_N_NEIGHBOR_MAX', 100.0),
    ('ZARN_PYRAMID_FACTOR_DISTANCE_THRESHOLD_MIN', 1e-06),
    ('ZARN_PYRAMID_FACTOR_DISTANCE_THRESHOLD_MAX', 1000000.0),
    ('ZARN_PYRAMID_FACTOR_MAX_SCAN_FRACTION_MIN', 1e-06),
    ('ZARN_PYRAMID_FACTOR_MAX_SCAN_FRACTION_MAX', 1000000.0),
    ('ZARN_PYRAMID_REDUCTION_FACTOR_MAX', 5),
    ('ZARN_PYRAMID_CATEGORICAL_NCLASS_MAX', 10),
    ('ZARN_GAUSSIAN_PYRAMID_RED_TOTAL_WEIGHT_MIN', 0.6),
    ('ZARN_GAUSSIAN_PYRAMID_EXP_TOTAL_WEIGHT_MIN', 0.6),
    ('ZARN_MIN_WEIGHT_PROPORTION_MOVING_BOX_SUM', 0.8),
    ('ZARN_MIN_MPH_NCLASS', 1),
    ('ZARN_MAX_MPH_NCLASS', 255),
    ('ZARN_QC_NZONE_MAX', 50),
    ('ZARN_QC_NTRENDVAR_MAX', 3),
    ('ZARN_GRAPH_MAX_NLOOPMAX', 1000000),
    ('ZARN_GRAPH_MIN_CONNECTIVITY_CHECK_DIST_TO_EDGE_FACTOR', 0.1),
    ('ZARN_GRAPH_MAX_CONNECTIVITY_CHECK_DIST_TO_EDGE_FACTOR', 10.0),
    ('ZARN_CONNECTIVITY_GAMMA_VALUE_IF_NO_GEOBODY', 1.0),
    ('ZARN_PRIME_NUMBER_LIST_SIZE', 10000),
    ('ZARN_MIN_CLASS_OF_VALUES_NCLASS', 1),
    ('ZARN_MAX_CLASS_OF_VALUES_NCLASS', 1000),
    ('ZARN_MIN_CLASS_OF_VALUES_NINTERVAL', 1),
    ('ZARN_MAX_CLASS_OF_VALUES_NINTERVAL', 1000),
    ('ZARN_MAX_NWARNING', 256),
    ('ZARN_SHOW_PROGRESS_MONITOR', 0),
]

SEPARATION_LINES = {"ZARN_SEPARATION_LINE_EQUAL": "=", "ZARN_SEPARATION_LINE_STAR": "*",
                    "ZARN_SEPARATION_LINE_MINUS": "-", "ZARN_SEPARATION_LINE_PLUS": "+"}

ENUMERATIONS = [
    ('ZARN_OUTPUTFILESETTING', [
        ('OUTPUT_FILE_NONE', 0), ('OUTPUT_FILE_ASCII', 1), ('OUTPUT_FILE_BINARY', 2)]),
    ('ZARN_CONNECTIVITYTYPE', [
        ('CONNECT_FACE', 0), ('CONNECT_FACE_EDGE', 1), ('CONNECT_FACE_EDGE_CORNER', 2)]),
    ('ZARN_PYRAMIDSIMULATIONMODE', [
        ('PYRAMID_SIM_NONE', 0), ('PYRAMID_SIM_HIERARCHICAL', 1),
        ('PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION', 2), ('PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE', 3)]),
    ('ZARN_PYRAMIDTYPE', [
        ('PYRAMID_NONE', 0), ('PYRAMID_CONTINUOUS', 1), ('PYRAMID_CATEGORICAL_AUTO', 2),
        ('PYRAMID_CATEGORICAL_CUSTOM', 3), ('PYRAMID_CATEGORICAL_TO_CONTINUOUS', 4)]),
    ('ZARN_SEARCHNEIGHBORHOODRADIUSMODE', [
        ('SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT', 0),
        ('SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT', 1),
        ('SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE', 2), ('SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY', 3),
        ('SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XZ', 4), ('SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_YZ', 5),
        ('SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ', 6), ('SEARCHNEIGHBORHOOD_RADIUS_MANUAL', 7)]),
    ('ZARN_SEARCHNEIGHBORHOODANISOTROPYRATIOMODE', [
        ('SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE', 0),
        ('SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS', 1),
        ('SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY', 2),
        ('SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XZ', 3),
        ('SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ', 4),
        ('SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XYZ', 5),
        ('SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL', 6)]),
    ('ZARN_SIMTYPE', [
        ('SIM_ONE_BY_ONE', 0), ('SIM_VARIABLE_VECTOR', 1)]),
    ('ZARN_PATHTYPE', [
        ('PATH_RANDOM', 0), ('PATH_RANDOM_HD_DISTANCE_PDF', 1),
        ('PATH_RANDOM_HD_DISTANCE_SORT', 2), ('PATH_RANDOM_HD_DISTANCE_SUM_PDF', 3),
        ('PATH_RANDOM_HD_DISTANCE_SUM_SORT', 4), ('PATH_UNILATERAL', 5)]),
    ('ZARN_OUTPUTSIMJOB', [
        ('OUTPUT_SIM_NO_FILE', 0), ('OUTPUT_SIM_ALL_IN_ONE_FILE', 1),
        ('OUTPUT_SIM_ONE_FILE_PER_VARIABLE', 2), ('OUTPUT_SIM_ONE_FILE_PER_REALIZATION', 3)]),
    ('ZARN_NORMALIZINGTYPE', [
        ('NORMALIZING_LINEAR', 0), ('NORMALIZING_UNIFORM', 1), ('NORMALIZING_NORMAL', 2)]),
    ('ZARN_RESCALINGMODE', [
        ('RESCALING_NONE', 0), ('RESCALING_MIN_MAX', 1), ('RESCALING_MEAN_LENGTH', 2)]),
    ('ZARN_POSTPROCESSINGPARAMETERSJOB', [
        ('POST_PROCESSING_PARAMETERS_DEFAULT', 0), ('POST_PROCESSING_PARAMETERS_SAME', 1),
        ('POST_PROCESSING_PARAMETERS_MANUAL', 2)]),
    ('ZARN_XSECTIONMODE', [
        ('SECTION_XY_XZ_YZ', 0), ('SECTION_XY_YZ_XZ', 1), ('SECTION_XZ_XY_YZ', 2),
        ('SECTION_XZ_YZ_XY', 3), ('SECTION_YZ_XY_XZ', 4), ('SECTION_YZ_XZ_XY', 5),
        ('SECTION_XY_XZ', 6), ('SECTION_XZ_XY', 7), ('SECTION_XY_YZ', 8), ('SECTION_YZ_XY', 9),
        ('SECTION_XZ_YZ', 10), ('SECTION_YZ_XZ', 11), ('SECTION_XY_Z', 12), ('SECTION_Z_XY', 13),
        ('SECTION_XZ_Y', 14), ('SECTION_Y_XZ', 15), ('SECTION_YZ_X', 16), ('SECTION_X_YZ', 17),
        ('SECTION_X_Y_Z', 18), ('SECTION_X_Z_Y', 19), ('SECTION_Y_X_Z', 20), ('SECTION_Y_Z_X', 21),
        ('SECTION_Z_X_Y', 22), ('SECTION_Z_Y_X', 23), ('SECTION_X_Y', 24), ('SECTION_Y_X', 25),
        ('SECTION_X_Z', 26), ('SECTION_Z_X', 27), ('SECTION_Y_Z', 28), ('SECTION_Z_Y', 29)]),
    ('ZARN_XSECTIONPATHMODE', [
        ('SECTION_PATH_RANDOM', 0), ('SECTION_PATH_POW_2', 1), ('SECTION_PATH_SUBDIV', 2),
        ('SECTION_PATH_MANUAL', 3)]),
]
WARNING_CODES = [
    1, 2, 3, 10, 12, 14, 20, 21, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 49, 50, 51, 55, 60, 61, 62, 63, 70, 71, 75, 76, 77, 78, 80, 85, 90, 100, 111, 115,
    120, 143, 144, 145, 146, 150, 160, 210, 212, 214, 1010, 1011, 1012, 1013, 1014, 1015, 2001,
    2002, 2005, 2012, 2015, 2016, 2020, 5011, 5030, 5044, 5045, 5100, 5101, 5102, 5103, 5104, 5105,
    5120, 5125, 5126, 5127, 5130, 5131, 5200, 6830, 6835, 6836, 6837, 6838, 6839, 6840, 8001
]


def expected_sizeof_names():
    """The sizeof_ constants: one per type with allocators offered today."""
    return ["sizeof_" + t for t, family in ALLOCATORS if _offered(family)]
