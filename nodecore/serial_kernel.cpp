// The serial form of the grid frame: one thread walks the main path and the post-processing
// paths on the calling thread.
#include "nodecore/serial_kernel.hpp"

#include "nodecore/omp_frame.hpp"

namespace zarn::detail::sim {

int runSerialKernel(const KernelArgs &a, const LevelSettings &ls, const SimForm &form, const WalkProgress &progress,
                    EventParts *parts, const WalkSeams &seams) {
  OmpRun run;
  run.threadParts = parts;
  run.seams = seams;
  return runGridFrame(form, a, &ls, progress, run);
}

}  // namespace zarn::detail::sim
