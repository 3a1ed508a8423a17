// The preparation steps in the driver's order, their outputs handed to the kernel as its
// arguments: the kernel simulates every entry of the to-simulate part and nothing else.
#include <gtest/gtest.h>

#include "neighbourhood/paths.h"
#include "prepare_fixture.hpp"
#include "sim/zarn_sim.h"

using namespace ztest;

namespace {

// Kernel settings of every variable and training image: 6 neighbours, threshold 0.1, whole
// scan, no post-processing.
void kernelSettings(SimInput &s) {
  const size_t nvar = (size_t)s.in.nvar, nti = (size_t)s.in.ntrainImage;
  // Each of these arrays holds one value per variable, while maxScanFraction below holds one per
  // training image, hence the two sizes.
  s.in.nneighboringNode = cArray<int>(nvar, 6);
  s.in.maxPropInequalityNode = cArray<double>(nvar, 1.0);
  s.in.neighboringNodeDensity = cArray<double>(nvar, 1.0);
  s.in.powerLpDistance = cArray<double>(nvar, 1.0);
  s.in.powerLpDistanceInv = cArray<double>(nvar, 1.0);
  s.in.distanceThreshold = cArray<real>(nvar, 0.1);
  s.in.maxScanFraction = cArray<double>(nti, 1.0);
}

// Owns what the preparation steps allocate for the kernel.
struct PreparedRun {
  // Held by reference: prepare() rewrites the simulation and training images of this SimInput in
  // place, so it must outlive the run and serves one prepare() only.
  SimInput &s;
  int nvar, nti, nxyz;
  // One code per entry, variable after variable: node i of variable iv sits at iv * nxyz + i. The
  // values of path are indices into this same layout.
  std::vector<int> status;
  PtrArray<real> lower, upper;
  int ndata = 0;
  std::vector<int> missing;
  // Row pointers, one per training image, into the flat array above. tiMean and tiSD are built the
  // same way, so none of the flat arrays may be resized once the constructor has run.
  std::vector<int *> missingRows;
  std::vector<int> nodeMissingCount;
  PtrArray<BOOLEAN> nodeMissingFlag;
  std::vector<real> range, tiValueMean;
  std::vector<int> nvalue;
  PtrArray<real> value, prop, normalized;
  std::vector<real> tiMeanCells, tiSDCells, dataMean;
  std::vector<real *> tiMean, tiSD;
  // The zero count and the null pointers let the destructor run after a prepare() that stopped
  // before the neighbourhood step.
  int nsn = 0, nentry = 0;
  ZARN_SEARCHNEIGHBORHOOD *sn = nullptr;
  int *start = nullptr, *offset = nullptr, **offsetTI = nullptr, *index = nullptr;
  BOOLEAN *unif = nullptr;
  std::vector<int> path, vectorPath;
  int nNotSim = 0, nSim = 0, nNotSimVector = 0, nSimVector = 0;
  ZARN_RANDCONTEXT rc;
  Monitor m;

  explicit PreparedRun(SimInput &si)
      : s(si), nvar(si.in.nvar), nti(si.in.ntrainImage), nxyz(si.nxyz()),
        status((size_t)nvar * nxyz), lower(nvar), upper(nvar), missing((size_t)nti * nvar),
        nodeMissingCount((size_t)nti), nodeMissingFlag(nti), range((size_t)nvar),
        tiValueMean((size_t)nvar), nvalue((size_t)nvar), value(nvar), prop(nvar),
        normalized(nvar), tiMeanCells((size_t)nti * nvar), tiSDCells((size_t)nti * nvar),
        dataMean((size_t)nvar), path((size_t)nvar * nxyz), vectorPath((size_t)nxyz) {
    for (int t = 0; t < nti; t++) {
      missingRows.push_back(&missing[(size_t)t * nvar]);
      tiMean.push_back(&tiMeanCells[(size_t)t * nvar]);
      tiSD.push_back(&tiSDCells[(size_t)t * nvar]);
    }
    // The context has to be initialised before prepare(), which passes it to the neighbourhood
    // step, well before simulate() brings in the seed.
    ZARNInitRandContext(&rc);
  }
  ~PreparedRun() {
    // The content of each record is released before the array that holds the records.
    if (sn != nullptr)
      for (int k = 0; k < nsn; k++) ZARNFreeSearchNeighborhood(&sn[k]);
    ZARNFree(sn);
    ZARNFree(start);
    ZARNFree(offset);
    ZARNFreeArray2D((void **)offsetTI);
    ZARNFree(index);
    ZARNFree(unif);
  }

  bool vector() const { return s.in.simAndPathParameters->simType == SIM_VARIABLE_VECTOR; }

  // Each step feeds the next: the first fills the statuses and bounds, the second measures the
  // training values, the third normalises images and bounds with those measures, and the last two
  // read the statuses. The first nonzero code ends the chain and is returned.
  int prepare() {
    ZARN_SIMINPUT *in = &s.in;
    int err = ZARNSimIntegrateConditioningData(in, s.sim(), lower.get(), upper.get(),
                                               status.data(), &ndata, &m.pm, Monitor::cb);
    if (err) return err;
    err = ZARNSimGetTIMeasures(in, in->trainImage, missingRows.data(),
                               vector() ? nodeMissingCount.data() : NULL,
                               vector() ? nodeMissingFlag.get() : NULL, range.data(),
                               tiValueMean.data(), nvalue.data(), value.get(), prop.get(), &m.pm,
                               Monitor::cb);
    if (err) return err;
    err = ZARNSimPrepareData(in, in->trainImage, s.sim(), lower.get(), upper.get(), range.data(),
                             nvalue.data(), value.get(), prop.get(), normalized.get(),
                             tiMean.data(), tiSD.data(), dataMean.data(), FALSE, &m.pm,
                             Monitor::cb);
    if (err) return err;
    err = ZARNSimPrepareSearchNeighborhood(in, status.data(), &nsn, &sn, &nentry, &start, &offset,
                                           &offsetTI, &index, &unif, &rc, &m.pm, Monitor::cb);
    if (err) return err;
    // The path has nvar * nxyz entries, the vector path nxyz nodes. In both, the part not to
    // simulate comes first.
    return ZARNSimPrepareSimulationPath(in, status.data(), nvar * nxyz, path.data(), &nNotSim,
                                        &nSim, nxyz, vectorPath.data(), &nNotSimVector,
                                        &nSimVector, &m.pm, Monitor::cb);
  }

  int simulate(int seed) {
    // The returned number is dropped; the call is there to hand the seed to the context before the
    // path is shuffled.
    ZARNDoubleRand(seed, &rc);
    // Only the part after the first nNotSim (or nNotSimVector) elements is shuffled. Shuffling the
    // front too would mix informed and masked entries into those to simulate.
    if (vector()) ZARNPathRandom(nSimVector, vectorPath.data() + nNotSimVector, &rc);
    else ZARNPathRandom(nSim, path.data() + nNotSim, &rc);
    bool inequality = false;
    // A non-null array means that the variable has a bound at some node, so one such array is
    // enough to turn the inequality handling on.
    for (int iv = 0; iv < nvar; iv++) inequality = inequality || lower[iv] || upper[iv];
    m.pm.nrealization = 1;
    return ZARNSimOneReal(
        &s.in, s.in.trainImage, s.sim(), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
        NULL, NULL, NULL, NULL, NULL, NULL, FALSE, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
        NULL, FALSE, NULL, NULL, NULL, NULL, NULL, FALSE, NULL, NULL, NULL, NULL, NULL, NULL,
        NULL, NULL, status.data(), inequality, lower.get(), upper.get(), nvar * nxyz,
        path.data(), nNotSim, vector() ? nxyz : 0, vector() ? vectorPath.data() : NULL,
        vector() ? nNotSimVector : 0, nsn, sn, nentry, offset, offsetTI, start, index, unif,
        dataMean.data(), tiMean.data(), tiSD.data(), missingRows.data(),
        // The kernel takes the node counts in a node-by-node run too (zeros there).
        nodeMissingCount.data(), vector() ? nodeMissingFlag.get() : NULL,
        FALSE, &rc, seed, NULL, &m.pm, Monitor::cb);
  }
};

// A continuous variable on an 8 x 8 grid: data from an image and a point set, both bounds at
// one node, a masked corner; training values x mod 4 on a 12 x 12 image, normalised linearly.
void continuousRun(SimInput &s) {
  kernelSettings(s);
  std::vector<real> ti(144);
  // i % 12 is the x coordinate, so i = 19 has x = 7 and value 3. The values run from 0 to 3, and
  // the linear normalisation divides them by 3.
  for (int i = 0; i < 144; i++) ti[i] = (i % 12) % 4;
  setVar(s.ti(0), 0, ti);
  // The image stores its three variables one after the other, 64 nodes each: V starts at 0, V_min
  // at 64 and V_max at 128.
  s.dataImages({{"V", "V_min", "V_max"}});
  s.data(0)->var[9] = 1.0;
  s.data(0)->var[30] = 3.0;
  // Node 20 is x = 4, y = 2. Of the training values only 3 lies between the bounds 2.5 and 3.5.
  s.data(0)->var[64 + 20] = 2.5;
  s.data(0)->var[128 + 20] = 3.5;
  // The point falls in cell x = 5, y = 5, which is node 5 * 8 + 5 = 45.
  s.pointSets({{"V"}}, {{{5.5, 5.5, 0.5, 2.0}}});
  std::vector<real> mask(64, 1.0);
  mask[63] = 0.0;
  s.mask(mask);
}

}  // namespace

TEST(PrepareKernelChain, NodeByNode) {
  SimInput s({8, 8, 1}, {"V"}, 1, {12, 12, 1});
  continuousRun(s);
  PreparedRun r(s);
  ASSERT_EQ(r.prepare(), 0);
  // Nodes 9, 30 and 45 count as data; node 20 has bounds but no value, so it is left out here and
  // stays to be simulated.
  EXPECT_EQ(r.ndata, 3);
  EXPECT_EQ(r.status[20], -3);
  EXPECT_EQ(r.nNotSim, 4);  // three data and the masked node
  ASSERT_EQ(r.simulate(5), 0);
  const real *v = s.sim()->var;
  // The expected values are normalised ones, since no back-transform is run: the data 1, 3 and 2
  // become 1/3, 1 and 2/3.
  EXPECT_EQ(v[9], 1.0 / 3.0);
  EXPECT_EQ(v[30], 1.0);
  EXPECT_EQ(v[45], 2.0 / 3.0);
  EXPECT_EQ(v[63], kMiss);
  for (int k = r.nNotSim; k < 64; k++) {
    // With a single variable a path entry is also the node index, so it can index the image
    // directly.
    const real x = v[r.path[k]];
    EXPECT_TRUE(x >= 0.0 && x <= 1.0) << r.path[k];
  }
  // The bounds went through the same division by 3 as the data, so the simulated value is compared
  // with 2.5 / 3 and 3.5 / 3.
  EXPECT_GE(v[20], 2.5 / 3.0);
  EXPECT_LE(v[20], 3.5 / 3.0);
}

TEST(PrepareKernelChain, VariableVector) {
  SimInput s({8, 8, 1}, {"V"}, 1, {12, 12, 1});
  continuousRun(s);
  // vector() reads this setting at each call, so it has to be in place before prepare() and stay
  // unchanged until simulate() returns.
  s.in.simAndPathParameters->simType = SIM_VARIABLE_VECTOR;
  PreparedRun r(s);
  ASSERT_EQ(r.prepare(), 0);
  // With one variable a node is informed exactly when its only entry is, which gives the same
  // three data and one masked node as in the run by entries.
  EXPECT_EQ(r.nNotSimVector, 4);
  ASSERT_EQ(r.simulate(9), 0);
  const real *v = s.sim()->var;
  EXPECT_EQ(v[63], kMiss);
  for (int k = r.nNotSimVector; k < 64; k++) {
    const real x = v[r.vectorPath[k]];
    EXPECT_TRUE(x >= 0.0 && x <= 1.0) << r.vectorPath[k];
  }
}
