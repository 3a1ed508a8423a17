/* Gaussian pyramids, k-means and category ordering: Python offers the OpenMP forms; the serial
   forms, the pyramid dimensions and half-kernels, and the thresholding stay C-only. */
%{
#include "analysis/pyramid_kernels.h"
#include "analysis/image_pyramid.h"
#include "analysis/kmeans.h"
#include "analysis/category_order.h"
%}

%ignore ZARNPyramidReduceDimension;
%ignore ZARNPyramidExpandDimension;
%ignore ZARNPyramidWeight;
%ignore ZARNPyramidReduce;
%ignore ZARNPyramidExpand;
%include "analysis/pyramid_kernels.h"

%ignore ZARNImagePyramidReduce;
%ignore ZARNImagePyramidExpand;
%include "analysis/image_pyramid.h"

/* The mask of active points is read as flags: a NumPy array of one-byte elements, not a str. */
%ignore ZARNKMeans;
%apply BOOLEAN *ZARN_POINT_FLAGS { BOOLEAN *active };
%include "analysis/kmeans.h"
%clear BOOLEAN *active;

%ignore ZARNUpdateTransitionMatrix;
%ignore ZARNGetImageOneVarNewValueIndexOrder;
%ignore ZARNGetNImageOneVarNewValueIndexOrder;
%include "analysis/category_order.h"
