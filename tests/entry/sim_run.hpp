// A run of a simulation input through the OpenMP entry point on one thread, for the tests that
// hold its refusal against those of the validation and the exporter.
#ifndef ZARN_TEST_SIM_RUN_HPP
#define ZARN_TEST_SIM_RUN_HPP

#include "entry/zarn_entry.h"

namespace ztest {

inline int silentProgress(ZARN_PROGRESSMONITOR *) { return 0; }

// The code of a run of in on one thread, with a monitor and an output of its own released after
// (a release that leaves the refusal record as the run left it).
inline int runOnOneThread(ZARN_SIMINPUT *in) {
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  const int e = ZARNOMPSim(in, &out, &pm, silentProgress, 1);
  ZARNFreeSimOutput(&out);
  return e;
}

}  // namespace ztest

#endif
