// Built search neighbourhoods: memory, construction from the parameters, print and image view.
#include <math.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "core/zarn_constants.h"
#include "neighbourhood/neighbourhood_internal.hpp"
#include "neighbourhood/neighborhood_order.hpp"
#include "neighbourhood/search_neighborhood.h"

using namespace zarn::codes;

namespace {

using zarn::detail::WorkArray;

// Builds the list of grid offsets that lie inside an ellipsoid, sorted by distance from its
// centre, and gives each a weight. ZARNBuildSearchNeighborhood bounds the number of candidates,
// allocates for that bound, lets one of two generators append offsets through a shared Appender,
// shrinks the arrays to the real count and hands the record to orderAndWeighNeighborhood. The
// offset, distance and weight arrays are parallel, so a reordering has to move them together. The
// bound below sits just above 1 so that nodes exactly on the surface survive rounding.
const double insideBound = 1.0000000001;

// Appends one offset with its distance.
struct Appender {
  ZARN_SEARCHNEIGHBORHOOD *sn;
  int count;
  // Writes at count without a range check, so the arrays must already have room for every
  // candidate. The weight array and sn->size are left to later steps.
  void operator()(int i, int j, int l, double d) {
    sn->ix[count] = i;
    sn->iy[count] = j;
    sn->iz[count] = l;
    sn->distance[count] = d;
    count++;
  }
};

// Offsets of the unrotated ellipsoid: axis lines, then the three coordinate planes, then the
// octants, each visited in the non-negative octant and mirrored.
void generateUnrotated(int Rx, int Ry, int Rz, double qx, double qy, double qz, double ux, double uy,
                       double uz, Appender &add) {
  const double ux2 = ux * ux, uy2 = uy * uy, uz2 = uz * uz;
  // The axis lines need no inside test, because k stops at the truncated radius. With rx = 2.5 and
  // ax = 1 this adds x offsets 1, -1, 2 and -2 at distances 1, 1, 2 and 2.
  for (int k = 1; k <= Rx; k++) { add(k, 0, 0, k * ux); add(-k, 0, 0, k * ux); }
  for (int k = 1; k <= Ry; k++) { add(0, k, 0, k * uy); add(0, -k, 0, k * uy); }
  for (int k = 1; k <= Rz; k++) { add(0, 0, k, k * uz); add(0, 0, -k, k * uz); }
  // Planes and octants start at 1 because a zero coordinate is its own mirror image: starting at 0
  // would append the same offset twice.
  for (int l = 1; l <= Rz; l++) {
    const double l2 = (double)l * l;
    for (int j = 1; j <= Ry; j++) {
      const double j2 = (double)j * j;
      // Membership uses the radii (qy, qz) while the distance uses the anisotropy ratios (uy, uz),
      // so the shape of the neighbourhood and the order inside it are independent.
      if (j2 * qy + l2 * qz <= insideBound) {
        double d = sqrt(j2 * uy2 + l2 * uz2);
        add(0, j, l, d); add(0, j, -l, d); add(0, -j, l, d); add(0, -j, -l, d);
      }
    }
    for (int i = 1; i <= Rx; i++) {
      const double i2 = (double)i * i;
      if (i2 * qx + l2 * qz <= insideBound) {
        double d = sqrt(i2 * ux2 + l2 * uz2);
        add(i, 0, l, d); add(i, 0, -l, d); add(-i, 0, l, d); add(-i, 0, -l, d);
      }
    }
  }
  for (int j = 1; j <= Ry; j++) {
    const double j2 = (double)j * j;
    for (int i = 1; i <= Rx; i++) {
      const double i2 = (double)i * i;
      if (i2 * qx + j2 * qy <= insideBound) {
        double d = sqrt(i2 * ux2 + j2 * uy2);
        add(i, j, 0, d); add(i, -j, 0, d); add(-i, j, 0, d); add(-i, -j, 0, d);
      }
    }
  }
  for (int l = 1; l <= Rz; l++) {
    const double l2 = (double)l * l;
    for (int j = 1; j <= Ry; j++) {
      const double j2 = (double)j * j;
      for (int i = 1; i <= Rx; i++) {
        const double i2 = (double)i * i;
        if (i2 * qx + j2 * qy + l2 * qz <= insideBound) {
          double d = sqrt(i2 * ux2 + j2 * uy2 + l2 * uz2);
          add(i, j, l, d); add(i, j, -l, d); add(i, -j, l, d); add(i, -j, -l, d);
          add(-i, j, l, d); add(-i, j, -l, d); add(-i, -j, l, d); add(-i, -j, -l, d);
        }
      }
    }
  }
}

// Offsets of the rotated ellipsoid inside the cube of half-side R, each tested once together
// with its opposite.
void generateRotated(int R, const zarn::detail::Rotation &rot, double qx, double qy, double qz, double ux,
                     double uy, double uz, Appender &add) {
  const double ux2 = ux * ux, uy2 = uy * uy, uz2 = uz * uz;
  const double (*m)[3] = rot.m;
  auto visit = [&](int i, int j, int l) {
    // The rows of m give the offset's coordinates along the ellipsoid's own axes, which is where
    // the radii and ratios apply.
    double xp = m[0][0] * i + m[0][1] * j + m[0][2] * l;
    double yp = m[1][0] * i + m[1][1] * j + m[1][2] * l;
    double zp = m[2][0] * i + m[2][1] * j + m[2][2] * l;
    double x2 = xp * xp, y2 = yp * yp, z2 = zp * zp;
    if (x2 * qx + y2 * qy + z2 * qz <= insideBound) {
      double d = sqrt(x2 * ux2 + y2 * uy2 + z2 * uz2);
      add(i, j, l, d);
      // Only squares enter the test and the distance, so the opposite offset shares both results.
      add(-i, -j, -l, d);
    }
  };
  // The three passes visit one half of the cube and leave out the centre. For R = 1 they visit 1 +
  // 3 + 9 = 13 offsets; with their opposites and the centre that makes 27 = 3 * 3 * 3, exactly the
  // count that candidateCount reserves.
  for (int i = 1; i <= R; i++) visit(i, 0, 0);
  for (int j = 1; j <= R; j++)
    for (int i = -R; i <= R; i++) visit(i, j, 0);
  for (int l = 1; l <= R; l++)
    for (int j = -R; j <= R; j++)
      for (int i = -R; i <= R; i++) visit(i, j, l);
}

// Number of candidate offsets, or -1 when it is not a positive 32-bit int.
long long candidateCount(double rx, double ry, double rz, bool rotated) {
  // Beyond this magnitude 2R + 1 alone exceeds the int range (NaN is refused here too).
  const double limit = 1.1e9;
  if (!(fabs(rx) < limit && fabs(ry) < limit && fabs(rz) < limit)) return -1;
  // Truncation here must match the int casts in ZARNBuildSearchNeighborhood, since the arrays are
  // sized from this count and filled by loops over those values.
  long long Rx = (long long)rx, Ry = (long long)ry, Rz = (long long)rz;
  long long f[3];
  // A rotation can turn the longest axis towards any grid axis, so the largest radius bounds all
  // three directions. Radii 10, 5, 2 need 21 * 11 * 5 = 1155 candidates unrotated but 21 * 21 * 21
  // = 9261 rotated. The largest cube accepted has R = 644.
  if (rotated) {
    long long R = 0;
    if (Rx > R) R = Rx;
    if (Ry > R) R = Ry;
    if (Rz > R) R = Rz;
    f[0] = f[1] = f[2] = 2 * R + 1;
  } else {
    f[0] = 2 * Rx + 1; f[1] = 2 * Ry + 1; f[2] = 2 * Rz + 1;
  }
  // Every factor is odd, so never 0: the product stays within the int range only while each
  // partial product does, and each step multiplies two numbers below 2^31.
  long long n = 1;
  for (long long fk : f) {
    if (fk > INT_MAX || fk < -(long long)INT_MAX) return -1;
    n *= fk;
    if (n > INT_MAX || n < -(long long)INT_MAX) return -1;
  }
  return n > 0 ? n : -1;
}

}  // namespace

namespace zarn::detail {

// Needs size >= 1, as the last sorted distance is read without a check. It sorts offsets and
// distances together, then derives weights and bounds from the sorted arrays.
int orderAndWeighNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, double ux, double uy, double uz,
                              double power, ZARN_RANDCONTEXT *rc) {
  const int n = sn->size;
  int err;
  // Tie-break noise: half the smallest non-negligible gap between distinct distances.
  WorkArray<real> sorted, sortTmp;
  if ((err = sorted.alloc(n)) != 0 || (err = sortTmp.alloc(n)) != 0) return err;
  // The gaps are measured on a sorted copy, so that the real distances stay aligned with their
  // offsets.
  for (int k = 0; k < n; k++) sorted[k] = sn->distance[k];
  zarn::detail::stableSort(sorted.get(), sortTmp.get(), (size_t)n, [](real a, real b) { return a < b; });
  double h;
  // All distances are equal, as with a lone centre, so there is no gap to respect and any noise
  // scale will do.
  if (sorted[n - 1] - sorted[0] == 0.0) {
    h = 1.0;
  } else {
    double m = sorted[n - 1] - sorted[0];
    for (int k = 1; k < n; k++) {
      double gap = sorted[k] - sorted[k - 1];
      // Gaps up to ZARN_EPSILON count as rounding differences between equal distances. Distances
      // 0, 1, 1, 1.414 have gaps 1, 0 and 0.414, which gives h = 0.207.
      if (gap > ZARN_EPSILON && gap < m) m = gap;
    }
    h = m / 2.0;
  }

  WorkArray<ZARN_INFOREALVALUE> pairs, pairTmp;
  WorkArray<char> done;
  if ((err = pairs.alloc(n)) != 0 || (err = pairTmp.alloc(n)) != 0 || (err = done.alloc(n)) != 0) return err;
  ZARNDoubleRand(1, rc);
  for (int k = 0; k < n; k++) {
    pairs[k].info = k;
    // Noise enters the sort key only; the stored distance stays exact. Offsets at equal distance
    // thereby come out in random order.
    pairs[k].value = sn->distance[k] + ZARNDoubleRand(0, rc) * h;
  }
  zarn::detail::sortPairsByValue(pairs.get(), pairTmp.get(), (size_t)n);
  // The info fields hold the old positions. Weights are not permuted because they are computed
  // afterwards.
  zarn::detail::permuteInPlace(n, pairs.get(), done.get(), sn->ix, sn->iy, sn->iz, sn->distance);

  if (power == 0.0) {
    for (int k = 0; k < n; k++) sn->weight[k] = 1.0;
  } else {
    for (int k = 0; k < n; k++) sn->weight[k] = sn->distance[k];
    double umin = ux < uy ? ux : uy;
    if (uz < umin) umin = uz;
    // The centre has distance 0, which a negative power would turn into an infinite weight. Half
    // the smallest axis step replaces it in the weight only: with unit ratios and power -2 the
    // centre weighs 4 and a neighbour at distance 1 weighs 1.
    for (int k = 0; k < n; k++)
      if (sn->ix[k] == 0 && sn->iy[k] == 0 && sn->iz[k] == 0) sn->weight[k] = 0.5 * umin;
    if (power != 1.0)
      for (int k = 0; k < n; k++) sn->weight[k] = pow(sn->weight[k], power);
  }

  // Starting from 0 keeps the centre inside the bounding box whatever the list holds.
  sn->ixMin = sn->iyMin = sn->izMin = 0;
  sn->ixMax = sn->iyMax = sn->izMax = 0;
  for (int k = 0; k < n; k++) {
    if (sn->ix[k] < sn->ixMin) sn->ixMin = sn->ix[k];
    if (sn->ix[k] > sn->ixMax) sn->ixMax = sn->ix[k];
    if (sn->iy[k] < sn->iyMin) sn->iyMin = sn->iy[k];
    if (sn->iy[k] > sn->iyMax) sn->iyMax = sn->iy[k];
    if (sn->iz[k] < sn->izMin) sn->izMin = sn->iz[k];
    if (sn->iz[k] > sn->izMax) sn->izMax = sn->iz[k];
  }
  return 0;
}

}  // namespace zarn::detail

extern "C" {

// Frees nothing, so calling it on a record that still owns arrays loses them.
void ZARNInitSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn) {
  if (sn == NULL) return;
  sn->size = 0;
  sn->ix = sn->iy = sn->iz = NULL;
  sn->distance = sn->weight = NULL;
  sn->ixMin = sn->iyMin = sn->izMin = 0;
  sn->ixMax = sn->iyMax = sn->izMax = 0;
}

// Overwrites the pointers without freeing old arrays and leaves size alone. After a failure the
// arrays obtained so far stay in the record, and later pointers keep their previous values, so
// initialise the record first.
int ZARNMallocSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, int n) {
  zarn::detail::RefusalCall call;
  if (sn == NULL) return -kErrMemoryNotAllocated;
  const size_t count = n > 0 ? (size_t)n : 0;
  int err;
  sn->ix = (int *)ZARNMalloc(count, sizeof(int), &err);
  if (err) return err;
  sn->iy = (int *)ZARNMalloc(count, sizeof(int), &err);
  if (err) return err;
  sn->iz = (int *)ZARNMalloc(count, sizeof(int), &err);
  if (err) return err;
  sn->distance = (real *)ZARNMalloc(count, sizeof(real), &err);
  if (err) return err;
  sn->weight = (real *)ZARNMalloc(count, sizeof(real), &err);
  return err;
}

// Changes the arrays only; the caller must update size.
int ZARNReallocSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, int n) {
  zarn::detail::RefusalCall call;
  if (sn == NULL) return -kErrMemoryNotAllocated;
  const size_t count = n > 0 ? (size_t)n : 0;
  int err = 0;
  sn->ix = (int *)ZARNRealloc(sn->ix, count, sizeof(int), &err);
  if (err) return err;
  sn->iy = (int *)ZARNRealloc(sn->iy, count, sizeof(int), &err);
  if (err) return err;
  sn->iz = (int *)ZARNRealloc(sn->iz, count, sizeof(int), &err);
  if (err) return err;
  sn->distance = (real *)ZARNRealloc(sn->distance, count, sizeof(real), &err);
  if (err) return err;
  sn->weight = (real *)ZARNRealloc(sn->weight, count, sizeof(real), &err);
  return err;
}

void ZARNFreeSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn) {
  if (sn == NULL) return;
  ZARNFree(sn->ix);
  ZARNFree(sn->iy);
  ZARNFree(sn->iz);
  ZARNFree(sn->distance);
  ZARNFree(sn->weight);
  // A freed record is an empty one: a second Free, or a Build on the same record, never meets a
  // freed block.
  ZARNInitSearchNeighborhood(sn);
}

// Expects final radii and ratios in snp, as the modes are not consulted. The arrays end up owned
// by sn and are released with ZARNFreeSearchNeighborhood.
int ZARNBuildSearchNeighborhood(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, ZARN_SEARCHNEIGHBORHOOD *sn,
                                ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  if (snp == NULL || sn == NULL || randContext == NULL) return -kErrMemoryNotAllocated;
  // The angles decide, not rotationFlag.
  const bool rotated = snp->angle1 != 0.0 || snp->angle2 != 0.0 || snp->angle3 != 0.0;
  const long long ncandidate = candidateCount(snp->rx, snp->ry, snp->rz, rotated);
  if (ncandidate < 0) return -kErrInvalidSearchNeighborhoodSizeLess;
  const int Rx = (int)snp->rx, Ry = (int)snp->ry, Rz = (int)snp->rz;
  // For a zero radius this factor pushes any whole step along that axis outside, which flattens
  // the ellipsoid. In the rotated case a rounding residue of 1e-16 adds only about 1e-12, still
  // within the slack of insideBound.
  const double noRadius = 9.999999999999998e19;
  const double qx = snp->rx > 0.0 ? 1.0 / (snp->rx * snp->rx) : noRadius;
  const double qy = snp->ry > 0.0 ? 1.0 / (snp->ry * snp->ry) : noRadius;
  const double qz = snp->rz > 0.0 ? 1.0 / (snp->rz * snp->rz) : noRadius;
  // A ratio is the number of nodes per unit of distance: with ax = 2, an x offset of 4 is at
  // distance 2. Ratios must therefore be non-zero here.
  const double ux = 1.0 / snp->ax, uy = 1.0 / snp->ay, uz = 1.0 / snp->az;

  int err = ZARNMallocSearchNeighborhood(sn, (int)ncandidate);
  if (err) return err;
  Appender add{sn, 0};
  // Neither generator produces the centre. Adding it here also guarantees the non-empty list that
  // the ordering step needs.
  add(0, 0, 0, 0.0);
  if (rotated) {
    int R = 0;
    if (Rx > R) R = Rx;
    if (Ry > R) R = Ry;
    if (Rz > R) R = Rz;
    generateRotated(R, zarn::detail::Rotation(snp->angle1, snp->angle2, snp->angle3), qx, qy, qz, ux, uy, uz, add);
  } else {
    generateUnrotated(Rx, Ry, Rz, qx, qy, qz, ux, uy, uz, add);
  }
  const int n = add.count;
  err = ZARNReallocSearchNeighborhood(sn, n);
  if (err) return err;
  sn->size = n;
  return zarn::detail::orderAndWeighNeighborhood(sn, ux, uy, uz, snp->power, randContext);
}

int ZARNPrintSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, char *prefix, FILE *f) {
  zarn::detail::RefusalCall call;
  if (sn == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (prefix == NULL) prefix = (char *)"";
  fprintf(f, "%ssize : %10d\n", prefix, sn->size);
  fprintf(f, "%sixMin: %10d\n", prefix, sn->ixMin);
  fprintf(f, "%siyMin: %10d\n", prefix, sn->iyMin);
  fprintf(f, "%sizMin: %10d\n", prefix, sn->izMin);
  fprintf(f, "%sixMax: %10d\n", prefix, sn->ixMax);
  fprintf(f, "%siyMax: %10d\n", prefix, sn->iyMax);
  fprintf(f, "%sizMax: %10d\n", prefix, sn->izMax);
  return 0;
}

int ZARNSearchNeighborhoodToImage(ZARN_SEARCHNEIGHBORHOOD *sn, ZARN_IMAGE *image) {
  zarn::detail::RefusalCall call;
  if (sn == NULL || image == NULL) return -kErrMemoryNotAllocated;
  if (sn->size > 0 && (sn->ix == NULL || sn->iy == NULL || sn->iz == NULL)) return -kErrMemoryNotAllocated;
  const long long nx = (long long)sn->ixMax - sn->ixMin + 1, ny = (long long)sn->iyMax - sn->iyMin + 1,
                  nz = (long long)sn->izMax - sn->izMin + 1;
  const long long nxyz = nx * ny * nz;
  // A box that does not fit an image is refused like a box without nodes.
  const int err = ZARNMallocImage(image, nxyz > 0 && nxyz <= INT_MAX / 3 ? (int)nxyz : 0, 3);
  if (err) return err;
  ZARN_GRID *g = image->grid;
  g->nx = (int)nx; g->ny = (int)ny; g->nz = (int)nz;
  g->sx = g->sy = g->sz = 1.0;
  // Half a cell below the lowest offset puts cell centres on whole offsets: ixMin = -3 gives ox =
  // -3.5, so the first cell is centred on -3.
  g->ox = sn->ixMin - 0.5; g->oy = sn->iyMin - 0.5; g->oz = sn->izMin - 0.5;
  g->nxy = (int)(nx * ny);
  g->nxyz = (int)nxyz;
  image->nvar = 3;
  image->nxyzv = (int)(3 * nxyz);
  strcpy(image->varName[0], "index");
  strcpy(image->varName[1], "distance");
  strcpy(image->varName[2], "weight");
  // Box nodes outside the ellipsoid keep this value.
  for (long long c = 0; c < 3 * nxyz; c++) image->var[c] = ZARN_MISSING_VALUE;
  for (int k = 0; k < sn->size; k++) {
    // Shifts the offset to box coordinates, x fastest. In a box from -1 to 1 on each axis the
    // centre lands at 1 + 3 + 9 = 13.
    long long c = (sn->ix[k] - sn->ixMin) + nx * (sn->iy[k] - sn->iyMin) + nx * ny * (sn->iz[k] - sn->izMin);
    image->var[c] = k;
    image->var[nxyz + c] = sn->distance[k];
    image->var[2 * nxyz + c] = sn->weight[k];
  }
  return 0;
}

}  // extern "C"
