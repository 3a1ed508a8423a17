/* Chief header of the core library: records, memory, messages, progress and random numbers. */
#ifndef ZARN_CORE_H
#define ZARN_CORE_H

#include "core/zarn_types.h"
#include "core/zarn_constants.h"
#include "core/memory.h"
#include "core/textio.h"
#include "core/compare.h"
#include "core/grid.h"
#include "core/image.h"
#include "core/messages.h"
#include "core/zarn_warning_texts.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/image_io.h"
#include "core/pointset.h"
#include "core/numeric.h"
#include "core/image_stats.h"
#include "core/stored_picture.h"
#include "core/data_integration.h"

#endif
