// The cross-section core on a run of x-z and y-z planes (three facies, two wells): wall-clock
// time of the whole run, and how the time of the section steps splits between the engine runs
// and the step's own work (building, filling and releasing the step input, merging, maps), per
// step and as a share, serially and with 4 threads, on a 40 x 30 x 20 and a 100 x 80 x 40 grid.
// Usage: xsim_step_bench [nx ny nz nth], nth 0 for the serial core.
#include <math.h>
#include <omp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "tests/xsim/xsim_fixture.hpp"
#include "xsim/xsim_core_internal.hpp"

namespace {

void runCase(int nx, int ny, int nz, int nth) {
  ztest::XSimInputFixture f({nx, ny, nz});
  f.setSlot(0, nullptr);
  f.setSlot(3, nullptr);
  f.setSlot(1, ztest::sectionSub(1, 3 * nx / 2, nz, 0));
  f.setSlot(2, ztest::sectionSub(2, 3 * ny / 2, nz, 1));
  f.in.XSectionParameters->XSectionMode = SECTION_XZ_YZ;
  f.in.XSectionParameters->XSectionPathMode = SECTION_PATH_RANDOM;
  f.in.nrealization = 2;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int inputError = 0;
  if (ZARNValidateXSimInput(&f.in, &pm, ZARNUpdateProgressMonitor0, &inputError) != 0 || inputError != 0) {
    printf("validation failed: %d\n", inputError);
    return;
  }
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  zarn::detail::XSimStepClock clock;
  const double t0 = omp_get_wtime();
  const int err = zarn::detail::xsimCore(&f.in, &out, nullptr, &pm, ZARNUpdateProgressMonitor0,
                                         nth > 0 ? zarn::detail::SimForm::omp(false, nth)
                                                 : zarn::detail::SimForm::serial(false),
                                         &clock);
  const double total = omp_get_wtime() - t0;
  // a fingerprint of the realizations, to compare forms and versions of the core
  uint64_t fingerprint = 1469598103934665603ull;
  for (int i = 0; err == 0 && i < out.outputSimImage->nxyzv; i++)
    fingerprint = (fingerprint ^ (uint64_t)(out.outputSimImage->var[i] + 7.0)) * 1099511628211ull;
  ZARNFreeXSimOutput(&out);
  if (err != 0) {
    printf("core returned %d\n", err);
    return;
  }
  const double steps = clock.engineSeconds + clock.outsideSeconds;
  char form[32];
  snprintf(form, sizeof form, nth > 0 ? "%d threads" : "serial", nth);
  printf("%3d x %3d x %3d, %-10s: run %7.3f s, %4lld steps, per step: engine %8.3f ms, outside %7.3f ms "
         "(%4.1f %% of the step time), realizations %016llx\n",
         nx, ny, nz, form, total, (long long)clock.steps,
         1e3 * clock.engineSeconds / clock.steps, 1e3 * clock.outsideSeconds / clock.steps,
         100.0 * clock.outsideSeconds / steps, (unsigned long long)fingerprint);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5) {
    runCase(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    return 0;
  }
  for (int nth : {0, 4}) {
    runCase(40, 30, 20, nth);
    runCase(100, 80, 40, nth);
  }
  return 0;
}
