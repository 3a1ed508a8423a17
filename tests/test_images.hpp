// Shared test fixtures: image and point-set records built by hand on small grids, records that
// release themselves, text streams read back as strings, and seeded random contexts.
#ifndef ZARN_TEST_IMAGES_HPP
#define ZARN_TEST_IMAGES_HPP

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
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

}  // namespace ztest

#endif
