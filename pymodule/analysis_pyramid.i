/* Gaussian pyramids, k-means and category ordering: Python offers the OpenMP forms; the serial
   forms, the pyramid dimensions and half-kernels, and the thresholding stay C-only. */
%{
#include "analysis/pyramid_kernels.h"
#include "analysis/image_pyramid.h"
#include "analysis/kmeans.h"
#include "analysis/category_order.h"
%}

/* Arrays of row pointers, for the real ** and int ** arguments. */
#ifndef ZARN_SWIG_POINTER_ARRAYS
#define ZARN_SWIG_POINTER_ARRAYS
%array_functions(int *, intp_array);
%array_functions(real *, realp_array);
#endif

%ignore ZARNPyramidReduceDimension;
%ignore ZARNPyramidExpandDimension;
%ignore ZARNPyramidWeight;
%ignore ZARNPyramidReduce;
%ignore ZARNPyramidExpand;
%include "analysis/pyramid_kernels.h"

%ignore ZARNImagePyramidReduce;
%ignore ZARNImagePyramidExpand;
%include "analysis/image_pyramid.h"

%ignore ZARNKMeans;
%include "analysis/kmeans.h"

%ignore ZARNUpdateTransitionMatrix;
%ignore ZARNGetImageOneVarNewValueIndexOrder;
%ignore ZARNGetNImageOneVarNewValueIndexOrder;
%include "analysis/category_order.h"
