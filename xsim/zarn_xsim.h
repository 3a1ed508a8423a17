/* Chief header of the cross-section simulation. */
#ifndef ZARN_XSIM_H
#define ZARN_XSIM_H

#include "core/zarn_core.h"
#include "xsim/xsection_parameters.h"
#include "xsim/xsim_input.h"
#include "xsim/xsim_input_ascii.h"
#include "xsim/xsim_input_validate.h"
#include "xsim/xsection_path.h"
#include "xsim/xsim_step_input.h"
#include "xsim/xsim_driver.h"

#endif
