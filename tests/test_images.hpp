// Shared test fixtures: image and point-set records built by hand on small grids, records that
// release themselves, text streams read back as strings, and seeded random contexts.
#ifndef ZARN_TEST_IMAGES_HPP
#define ZARN_TEST_IMAGES_HPP

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "core/zarn_core.h"

namespace ztest {

// Grid of a hand-built record: nx x ny x nz nodes, unit cells at origin 0 unless given.
struct GridShape {
  int nx, ny, nz;
  real sx = 1.0, sy = 1.0, sz = 1.0;
  real ox = 0.0, oy = 0.0, oz = 0.0;
};

// Allocates the initialised record img for nvar variables on grid g, variable iv named by the
// printf format nameFormat applied to iv; the values are left to the caller. Returns the code
// of ZARNMallocImage.
inline int allocImage(ZARN_IMAGE *img, const GridShape &g, int nvar,
                      const char *nameFormat = "v%d") {
  const int nxyz = g.nx * g.ny * g.nz;
  int err = ZARNMallocImage(img, nxyz, nvar);
  if (err) return err;
  ZARN_GRID *grid = img->grid;
  grid->nx = g.nx;
  grid->ny = g.ny;
  grid->nz = g.nz;
  grid->sx = g.sx;
  grid->sy = g.sy;
  grid->sz = g.sz;
  grid->ox = g.ox;
  grid->oy = g.oy;
  grid->oz = g.oz;
  grid->nxy = g.nx * g.ny;
  grid->nxyz = nxyz;
  img->nvar = nvar;
  img->nxyzv = nxyz * nvar;
  for (int iv = 0; iv < nvar; iv++) snprintf(img->varName[iv], ZARN_VARNAME_LENGTH, nameFormat, iv);
  return 0;
}

// The same with one variable per given name.
inline int allocImage(ZARN_IMAGE *img, const GridShape &g, const std::vector<std::string> &names) {
  const int nvar = (int)names.size();
  int err = allocImage(img, g, nvar);
  if (err) return err;
  for (int iv = 0; iv < nvar; iv++)
    snprintf(img->varName[iv], ZARN_VARNAME_LENGTH, "%s", names[iv].c_str());
  return 0;
}

// Sets the value of node i of variable iv to i + 1000 iv.
inline void fillIndexValues(ZARN_IMAGE *img) {
  const int nxyz = img->grid->nxyz;
  for (int i = 0; i < img->nxyzv; i++) img->var[i] = i % nxyz + 1000.0 * (i / nxyz);
}

// An image record initialised on construction and released on destruction.
struct OwnedImage {
  ZARN_IMAGE img;
  OwnedImage() { ZARNInitImage(&img); }
  ~OwnedImage() { ZARNFreeImage(&img); }
  OwnedImage(const OwnedImage &) = delete;
  OwnedImage &operator=(const OwnedImage &) = delete;
};

// Allocates the initialised record ps for npoint points and nvar variables named as the images'
// ones; the coordinates and values are left to the caller. Returns the code of
// ZARNMallocPointSet.
inline int allocPointSet(ZARN_POINTSET *ps, int npoint, int nvar, const char *nameFormat = "v%d") {
  int err = ZARNMallocPointSet(ps, npoint, nvar);
  if (err) return err;
  ps->npoint = npoint;
  ps->nvar = nvar;
  for (int iv = 0; iv < nvar; iv++) snprintf(ps->varName[iv], ZARN_VARNAME_LENGTH, nameFormat, iv);
  return 0;
}

// The same with one variable per given name.
inline int allocPointSet(ZARN_POINTSET *ps, int npoint, const std::vector<std::string> &names) {
  const int nvar = (int)names.size();
  int err = allocPointSet(ps, npoint, nvar);
  if (err) return err;
  for (int iv = 0; iv < nvar; iv++)
    snprintf(ps->varName[iv], ZARN_VARNAME_LENGTH, "%s", names[iv].c_str());
  return 0;
}

// A temporary stream holding content, rewound for the readers.
inline FILE *streamOf(const std::string &content) {
  FILE *f = tmpfile();
  if (f == nullptr) return nullptr;
  if (!content.empty()) fwrite(content.data(), 1, content.size(), f);
  rewind(f);
  return f;
}

// Everything written to the stream f, from its start.
inline std::string contentOf(FILE *f) {
  std::string s;
  rewind(f);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// A read stream holding content, closed when it goes out of scope.
struct TextStream {
  FILE *f;
  explicit TextStream(const std::string &content) : f(streamOf(content)) {}
  TextStream(const TextStream &) = delete;
  TextStream &operator=(const TextStream &) = delete;
  ~TextStream() {
    if (f != nullptr) fclose(f);
  }
};

// Everything print(f) writes on a fresh stream, as one string.
template <class Print>
std::string printedBy(Print print) {
  FILE *f = tmpfile();
  print(f);
  std::string s = contentOf(f);
  fclose(f);
  return s;
}

// The code print(f) returns on a fresh stream and the number of bytes it wrote; without a
// stream, a code no entry gives.
template <class Print>
std::pair<int, long> printedBytes(Print print) {
  FILE *f = tmpfile();
  if (f == nullptr) return {INT_MIN, -1};
  const int code = print(f);
  const long n = ftell(f);
  fclose(f);
  return {code, n};
}

// The bit pattern of v, for comparisons that tell -0 from 0 and compare NaNs.
inline uint64_t bitsOf(double v) {
  uint64_t b;
  memcpy(&b, &v, sizeof b);
  return b;
}

// A fresh random context after its first draw, made with the given seed.
inline ZARN_RANDCONTEXT seeded(int seed) {
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  ZARNDoubleRand(seed, &rc);
  return rc;
}

// True when two random contexts are in the same state (the same draws lie ahead).
inline bool sameState(const ZARN_RANDCONTEXT &a, const ZARN_RANDCONTEXT &b) {
  return memcmp(&a, &b, sizeof(a)) == 0;
}

// Small categorical training images made in the tests, in place of published ones: values 0
// and 1 in node order (x fastest).
// Meandering channels of 1 across a background of 0 on an nx x ny grid: channel c follows a
// sine of its own wavelength and phase, about 2 + ny / 16 nodes wide.
inline std::vector<real> channelImage(int nx, int ny, int nchannel) {
  std::vector<real> v((size_t)nx * ny, 0.0);
  const double halfWidth = 1.0 + ny / 32.0;
  for (int c = 0; c < nchannel; c++) {
    const double base = (c + 0.5) * ny / nchannel;
    const double amp = 0.35 * ny / nchannel;
    const double wave = nx / (1.5 + 0.7 * c);
    for (int ix = 0; ix < nx; ix++) {
      const double centre = base + amp * sin(6.283185307179586 * ix / wave + 0.9 * c);
      for (int iy = 0; iy < ny; iy++)
        if (fabs(iy - centre) < halfWidth) v[ix + (size_t)nx * iy] = 1.0;
    }
  }
  return v;
}

// A 3-D checkerboard of block x block x block cubes, 1 in the cube at the origin.
inline std::vector<real> checkerboardImage(int nx, int ny, int nz, int block) {
  std::vector<real> v((size_t)nx * ny * nz);
  for (int iz = 0; iz < nz; iz++)
    for (int iy = 0; iy < ny; iy++)
      for (int ix = 0; ix < nx; ix++)
        v[ix + (size_t)nx * (iy + (size_t)ny * iz)] = (ix / block + iy / block + iz / block) % 2 == 0 ? 1.0 : 0.0;
  return v;
}

// The grid-text file of a one-variable image named "facies", laid out as published training
// images are: "nx ny nz", the variable count, the name, then one integer value a line,
// right-aligned in 18 columns; every line ends with eol ("\n" or "\r\n").
inline std::string gridTextImage(int nx, int ny, int nz, const std::vector<real> &v, const char *eol) {
  std::string out = std::to_string(nx) + " " + std::to_string(ny) + " " + std::to_string(nz) + eol + "1" + eol +
                    "facies" + eol;
  char line[32];
  for (real x : v) {
    snprintf(line, sizeof line, "%18d", (int)x);
    out += line;
    out += eol;
  }
  return out;
}

}  // namespace ztest

#endif
