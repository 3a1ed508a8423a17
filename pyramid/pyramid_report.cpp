// The pyramid report: conditioning data, neighbourhoods of every level, geometry of the
// pyramid, parameters of the simulation steps, hard data and masked nodes per level, and the
// lengths of the level paths.
#include <stdint.h>
#include <stdio.h>

#include "core/abort_check.hpp"
#include "core/zarn_constants.h"
#include "pyramid/pyramid_driver_internal.hpp"

namespace zarn::detail::pyrdrv {

namespace {

// Writes the text report of one pyramid run to the run's report file, from settings and level
// tables that must already be filled in. writePyramidReport builds a short-lived Report whose
// write() emits the blocks in a fixed order, from the abbreviations to the path lengths. The
// blocks share the run context and the file, and number levels from 0 (finest) to n (coarsest), so
// there are n + 1 levels but n steps between them. The neighbourhood block can fail; its error
// code ends the report at that point and goes back to the caller.
const char *const P = "   ";

const char *const kAbbreviations[] = {
    "--- ABBREVIATIONS USED ---\n",
    "DT   = Distance Type\n",
    "Dim  = Dimension (size)\n",
    "EV   = Expanded Variable ?\n",
    "HD   = Hard Data\n",
    "Lev  = Level (Level 0: original grid (finest))\n",
    "MSF  = Maximal Scan Fraction (of TI)\n",
    "ND   = Neighbors Density\n",
    "NN   = Number of Neighbors\n",
    "NPP  = maximal Number of Post-Processing path(s)\n",
    "NV   = Number of variables (excluding possible expanded variables)\n",
    "OV   = Original Variable\n",
    "PP   = Post-Processing\n",
    "RF   = Reduction factor (construction of pyramid)\n",
    "RM   = Relative mode\n",
    "Sh   = Shift, index of the first central node in grid at coarser level (construction of pyramid)\n",
    "SG   = Simulation Grid\n",
    "SN   = Search Neighborhood\n",
    "Th   = Distance threshold\n",
    "TI   = Training Image\n",
    "UW   = Uniform Weigth for nodes in search neighborhood\n",
};

// Entries of n equal to code.
int countEqual(const int *s, int64_t n, int code) {
  // Each comparison adds 0 or 1, so {0, 2, 0} with code 0 gives 2, and an n of 0 gives 0.
  int c = 0;
  for (int64_t i = 0; i < n; i++) c += s[i] == code;
  return c;
}

// Writes the lines of the run's report; every block reads the work context only.
class Report {
 public:
  // Keeps a reference to the run and copies its file and parameter pointers, so both must be set
  // before construction and the run must outlive the report.
  Report(PyramidRun &run) : r_(run), f_(run.report), gp_(run.in->pyramidGeneralParameters) {}
  int write();

 private:
  PyramidRun &r_;
  FILE *f_;
  const ZARN_PYRAMIDGENERALPARAMETERS *gp_;

  bool expansion() const { return r_.mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION; }
  // Counts the positions of the level image. With expansion these include the variables of the
  // next coarser level, so the count can differ from lev.nvar[l].
  int nvImage(int l) const { return r_.lev.simImage[l]->nvar; }
  void conditioning();
  int neighborhoods();
  void geometry();
  // Writes the geometry columns of level l's grid g from its dimension to its NPP: the reduction
  // factors and the shift (x, y, z) toward the coarser level, when there is one.
  void levelColumns(int l, const ZARN_GRID *g, const int *shift);
  void fullLine(const StepParameters &st, const StepParameters *pp, int l, int k, int ov, const char *ev);
  void shortLine(int k, int ov, const char *ev);
  void stepBlock(const char *name, const StepParameters &st, const StepParameters *pp, int l, bool none);
  void steps();
  void hardData();
  void masks();
  void paths();
};

void Report::conditioning() {
  fprintf(f_, "Number of (original) variable(s): %3d\n", r_.nvar);
  const int64_t nxyz = r_.nxyz;
  // The status array of level 0 holds one block of nxyz entries per variable. With nxyz = 1000,
  // variable 2 starts at entry 2000.
  for (int iv = 0; iv < r_.nvar; iv++)
    simdrv::writeConditioningOfVariable(r_, iv, r_.lev.nodeStatus[0] + iv * nxyz, nxyz, f_);
}

// Returns 0, or the first error that checked() reports; the levels after it are then not written.
int Report::neighborhoods() {
  fprintf(f_, "\nNumber of TI(s): %3d\n", r_.nti);
  fprintf(f_, "Number of pyramid levels: %2d\n", r_.n + 1);
  fprintf(f_, "Number of SN: %3d\n", r_.nsn);
  int err;
  for (int l = 0; l <= r_.n; l++) {
    for (int s = 0; s < r_.nsn; s++) {
      fprintf(f_, "Pyramid level %2d - SN %3d\n", l, s);
      // The cast drops const to fit the parameter type. P points to a string literal, so it must
      // not be written through.
      if ((err = checked(ZARNPrintSearchNeighborhood(&r_.lev.searchNeighborhood[l][s], (char *)P, f_), r_.pm)))
        return err;
    }
    fputs("\n", f_);
  }
  return 0;
}

void Report::geometry() {
  const int n = r_.n;
  fputs("\nLev       :  RF\n", f_);
  // Factors belong to the step from l to l + 1, so they are read for l < n. With n = 2 the lines
  // are 0 -> 1 and 1 -> 2.
  for (int l = 0; l < n; l++) fprintf(f_, "%3d -> %3d:  %1d x %1d x %1d\n", l, l + 1, gp_->kx[l], gp_->ky[l], gp_->kz[l]);
  fputs("\n       Lev | Dimension                | RF           | Shift     | NV | NPP | MSF       (MSF PP)\n", f_);
  for (int l = 0; l <= n; l++) {
    int sh[3] = {};
    // The coarsest level has no coarser neighbour and so no shift to read. Its zeros are not
    // printed, because a null pointer is passed to levelColumns instead.
    if (l < n)
      for (int a = 0; a < 3; a++) sh[a] = r_.red.simShift[a][l];
    fprintf(f_, "SG   : %3d | ", l);
    levelColumns(l, r_.lev.simImage[l]->grid, l < n ? sh : nullptr);
    fputs("-\n", f_);
  }
  // Lines are grouped by training image, each going through its levels from fine to coarse. Unlike
  // simShift, tiShift has a third index for the image.
  for (int t = 0; t < r_.nti; t++)
    for (int l = 0; l <= n; l++) {
      const int npp = r_.lev.npostProcessingPathMax[l];
      const double msf = r_.lev.maxScanFraction[l][t];
      int sh[3] = {};
      if (l < n)
        for (int a = 0; a < 3; a++) sh[a] = r_.red.tiShift[a][l][t];
      fprintf(f_, "TI %2d: %3d | ", t, l);
      levelColumns(l, r_.lev.trainImage[l][t].grid, l < n ? sh : nullptr);
      // The post-processing scan fraction is read and printed for levels with at least one
      // post-processing path; other levels get a dash.
      if (npp > 0)
        fprintf(f_, "%4.2E (%4.2E)\n", msf, r_.lev.postProcessingMaxScanFraction[l][t]);
      else
        fprintf(f_, "%4.2E (-)\n", msf);
    }
}

void Report::levelColumns(int l, const ZARN_GRID *g, const int *shift) {
  fprintf(f_, "%6d x %6d x %6d | ", g->nx, g->ny, g->nz);
  // A null shift marks the coarsest level. The test also guards the reduction factors, which have
  // no entry for a step beyond level n.
  if (shift != nullptr)
    fprintf(f_, "%2d x %2d x %2d | %1d x %1d x %1d | ", gp_->kx[l], gp_->ky[l], gp_->kz[l], shift[0], shift[1],
            shift[2]);
  else
    fputs("-            | -         | ", f_);
  fprintf(f_, "%2d | %3d | ", r_.lev.nvar[l], r_.lev.npostProcessingPathMax[l]);
}

void Report::shortLine(int k, int ov, const char *ev) {
  // A null ev means that the table has no EV column. This choice must match the header that
  // steps() has printed.
  if (ev != nullptr)
    fprintf(f_, "  %3d (%2d) %-2s:  -\n", k, ov, ev);
  else
    fprintf(f_, "  %3d (%2d):  -\n", k, ov);
}

void Report::fullLine(const StepParameters &st, const StepParameters *pp, int l, int k, int ov, const char *ev) {
  if (ev != nullptr)
    fprintf(f_, "  %3d (%2d) %-2s:  ", k, ov, ev);
  else
    fprintf(f_, "  %3d (%2d):  ", k, ov);
  fprintf(f_, "%2d %2d | %2d | %4.2E  %3d  %4.2E | ", r_.lev.distanceType[l][k],
          r_.lev.relativeDistanceFlag[l][k] ? 1 : 0, r_.lev.neighborhoodIndex[l][k], st.threshold[l][k], st.count[l][k],
          st.density[l][k]);
  // Two cases lead to the dash: a step without post-processing parameters, where pp is null, and a
  // level whose number of post-processing paths is 0.
  if (pp != nullptr && r_.lev.npostProcessingPathMax[l] > 0)
    fprintf(f_, "PP: %4.2E  %3d  %4.2E\n", pp->threshold[l][k], pp->count[l][k], pp->density[l][k]);
  else
    fputs("PP: -\n", f_);
}

// One step block of level l: the header, then one line per position of the level image, the
// short form for every position when none is set and for the expansion positions of mode 2.
void Report::stepBlock(const char *name, const StepParameters &st, const StepParameters *pp, int l, bool none) {
  const int n = r_.n, nv = nvImage(l);
  // Number of leading positions taken by the variables of the next coarser level. It is 0 at the
  // coarsest level and in the other modes.
  const int e = expansion() && l < n ? r_.lev.nvar[l + 1] : 0;
  // No line break here: the line for position 0 continues this one. Later positions are indented
  // by P and eight blanks, the width of the level and step name, to keep the columns aligned.
  fprintf(f_, "%s%3d %4s", P, l, name);
  for (int k = 0; k < nv; k++) {
    if (k > 0) fprintf(f_, "%s        ", P);
    const bool expanded = k < e;
    // Expansion positions come first and take their original index from level l + 1; the level's
    // own variables follow, moved back by e. With e = 2, position 1 reads entry 1 of level l + 1
    // and position 2 reads entry 0 of level l.
    const int ov = expanded ? r_.lev.originalVarIndex[l + 1][k] : r_.lev.originalVarIndex[l][k - e];
    const char *ev = expansion() ? (expanded ? "Y" : "N") : nullptr;
    // the expansion positions take part in step B only
    if (none || (expanded && name[0] == 'A'))
      shortLine(k, ov, ev);
    else
      fullLine(st, pp, l, k, ov, ev);
  }
}

void Report::steps() {
  const int n = r_.n;
  switch (r_.mode) {
    case PYRAMID_SIM_HIERARCHICAL:
      fputs("Pyramid simulation mode: PYRAMID_SIM_HIERARCHICAL\n", f_);
      fprintf(f_, "%sStep AC = from fine to coarse - \"conditioning\" level\n", P);
      fprintf(f_, "%sStep AS = from fine to coarse - \"simulated\" level\n", P);
      fprintf(f_, "%sStep BC = from coarse to fine - \"conditioning\" level\n", P);
      fprintf(f_, "%sStep BS = from coarse to fine - \"simulated\" level\n", P);
      fputs("\n", f_);
      fprintf(f_, "%sLev Step  Var (OV):  DT RM | SN | Th         NN        ND        | PP: Th         NN        ND\n",
              P);
      // Step A is listed from fine to coarse. Level 0 has no simulated block and level n no
      // conditioning block, so those are written with dashes. Post-processing parameters go with
      // the simulated blocks alone.
      for (int l = 0; l <= n; l++) {
        stepBlock("AS", r_.stepA.simulated, &r_.stepA.postProcessing, l, l == 0);
        fputs("\n", f_);
        stepBlock("AC", r_.stepA.conditioning, nullptr, l, l == n);
      }
      fputs("\n", f_);
      // Step B is listed from coarse to fine. Every level has a simulated block, while the
      // conditioning block of level 0 is dashed, as there is no finer level to condition.
      for (int l = n; l >= 0; l--) {
        stepBlock("BS", r_.stepB.simulated, &r_.stepB.postProcessing, l, false);
        fputs("\n", f_);
        stepBlock("BC", r_.stepB.conditioning, nullptr, l, l == 0);
      }
      break;
    case PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION:
      fputs("Pyramid simulation mode: PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION\n", f_);
      fprintf(f_, "%sStep AC = from fine to coarse - \"conditioning\" level\n", P);
      fprintf(f_, "%sStep AS = from fine to coarse - \"simulated\" level\n", P);
      fprintf(f_, "%sStep BS = \"simulated\" level conditioned to expanded variable (from coarser level)\n", P);
      fputs("\n", f_);
      fprintf(f_, "%sLev Step  Var (OV) EV:  DT RM | SN | Th         NN  ND       | PP: Th         NN  ND\n", P);
      for (int l = 0; l <= n; l++) {
        stepBlock("AS", r_.stepA.simulated, &r_.stepA.postProcessing, l, l == 0);
        fputs("\n", f_);
        stepBlock("AC", r_.stepA.conditioning, nullptr, l, l == n);
      }
      fputs("\n", f_);
      // This mode has no BC block: the simulated level is conditioned through its expansion
      // positions, which get full lines here.
      for (int l = n; l >= 0; l--) stepBlock("BS", r_.stepB.simulated, &r_.stepB.postProcessing, l, false);
      break;
    default:  // PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE
      fputs("Pyramid simulation mode: PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE\n", f_);
      fputs("\n", f_);
      fprintf(f_, "%sLev  Var (OV):  DT RM | SN | Th         NN  ND       | PP: Th         NN  ND\n", P);
      for (int l = 0; l <= n; l++) {
        fprintf(f_, "%s%3d", P, l);
        // There are no expansion positions in this mode, so k indexes the original variables of
        // the level directly.
        for (int k = 0; k < nvImage(l); k++)
          fullLine(r_.allLevels.simulated, &r_.allLevels.postProcessing, l, k, r_.lev.originalVarIndex[l][k], nullptr);
      }
      break;
  }
}

void Report::hardData() {
  fputs("\nLev Var (OV):      HD\n", f_);
  for (int l = 0; l <= r_.n; l++) {
    const int64_t nxyz = r_.lev.simImage[l]->grid->nxyz;
    // The offset changes the printed position alone; the status blocks and the original indices
    // are still read from k = 0. With an offset of 2, k = 1 is printed as 3.
    const int offset = r_.varOffset(l);
    for (int k = 0; k < r_.lev.nvar[l]; k++)
      fprintf(f_, "%3d %3d (%2d): %7d\n", l, offset + k, r_.lev.originalVarIndex[l][k],
              countEqual(r_.lev.nodeStatus[l] + k * nxyz, nxyz, 0));
  }
}

void Report::masks() {
  fputs("\nLev:       Not simulated nodes (use of mask)\n", f_);
  for (int l = 0; l <= r_.n; l++) {
    int count = 0;
    // A level without a mask, or a run with the mask flag off, reports 0 nodes.
    if (r_.in->maskImageFlag && r_.lev.maskImage[l] != nullptr) {
      const ZARN_IMAGE *m = r_.lev.maskImage[l];
      // Reads the first nxyz values, that is the first variable of the mask, and counts those
      // exactly equal to 0.
      for (int64_t i = 0; i < m->grid->nxyz; i++) count += m->var[i] == 0.0;
    }
    fprintf(f_, "%3d: %7d\n", l, count);
  }
}

void Report::paths() {
  const bool vector = r_.vector;
  fprintf(f_, "Simulation path type: %s\n", vector ? "SIM_VARIABLE_VECTOR" : "SIM_ONE_BY_ONE");
  // Chooses between the vector and the one-by-one tables. Every table below must follow the same
  // choice, or the columns of a line would describe different paths.
  const WorkArray<int> &length = vector ? r_.lev.vectorPathLength : r_.lev.pathLength;
  if (r_.mode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE) {
    // The index where step B starts equals the number of path entries before it, so it is printed
    // as the count of nodes not simulated.
    const WorkArray<int> &start = vector ? r_.lev.vectorPathStepBStart : r_.lev.pathStepBStart;
    const WorkArray<int> &stepB = vector ? r_.lev.nvectorPathStepB : r_.lev.npathStepB;
    fprintf(f_, "%sSimulation Path:  total length | not simulated | simulated\n", P);
    for (int l = 0; l <= r_.n; l++)
      fprintf(f_, "%sLevel %2d       :  %12d | %13d | %9d\n", P, l, length[l], start[l], stepB[l]);
    return;
  }
  const WorkArray<int> &informed = vector ? r_.lev.nvectorPathInformed : r_.lev.npathInformed;
  const WorkArray<int> &stepA = vector ? r_.lev.nvectorPathStepA : r_.lev.npathStepA;
  const WorkArray<int> &stepB = vector ? r_.lev.nvectorPathStepB : r_.lev.npathStepB;
  fprintf(f_, "%sStep A - from fine to coarse\n", P);
  fprintf(f_, "%sStep B - from coarse to fine\n", P);
  fprintf(f_, "%sSimulation Path:  total length | not simulated | simulated (step A / B)\n", P);
  for (int l = 0; l <= r_.n; l++)
    fprintf(f_, "%sLevel %2d       :  %12d | %13d | %9d / %9d\n", P, l, length[l], informed[l], stepA[l], stepB[l]);
}

int Report::write() {
  int err;
  for (const char *line : kAbbreviations) fputs(line, f_);
  fputs("\n", f_);
  conditioning();
  // Leaves before the remaining blocks, so a failed report lacks the total number of steps and the
  // closing separation line.
  if ((err = neighborhoods())) return err;
  geometry();
  fputs("\n", f_);
  steps();
  hardData();
  masks();
  fputs("\n", f_);
  paths();
  fprintf(f_, "Pyramid: Total number of \"simulation steps\": %10d\n", r_.nsimulationStep);
  fputs(ZARN_SEPARATION_LINE_EQUAL, f_);
  return 0;
}

}  // namespace

int writePyramidReport(PyramidRun &run) {
  Report report(run);
  return report.write();
}

}  // namespace zarn::detail::pyrdrv
