/* Chief header of the analysis library: image statistics, numerical tools, connectivity and
   distance analysis. */
#ifndef ZARN_ANALYSIS_H
#define ZARN_ANALYSIS_H

#include "core/zarn_core.h"
#include "analysis/distance_transform.h"
#include "analysis/morphology.h"
#include "analysis/distance_map.h"
#include "analysis/distance_curves.h"
#include "analysis/indicator.h"
#include "analysis/geobody.h"
#include "analysis/geobody_path.h"
#include "analysis/connectivity_indicator.h"
#include "analysis/connectivity_curves.h"
#include "analysis/variogram_range.h"
#include "analysis/extract_resize.h"
#include "analysis/lag_statistics.h"
#include "analysis/moving_average.h"
#include "analysis/pyramid_kernels.h"
#include "analysis/image_pyramid.h"
#include "analysis/kmeans.h"
#include "analysis/category_order.h"
#include "analysis/thresholding.h"

#endif
