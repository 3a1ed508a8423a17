// Helper shared by the simulation benchmarks: a training image read from the shared data.
#ifndef ZARN_BENCH_IMAGE_HPP
#define ZARN_BENCH_IMAGE_HPP

#include <stdio.h>

#include "tests/test_images.hpp"

namespace bench {

// Reads the image file into ti: 0 when read, 1 when the file is missing ("<who><file> not found,
// skipped"), -1 when it cannot be read ("<who>cannot read <file> (<code>)"); who is the prefix of
// those lines.
inline int readImageFile(const char *who, const char *file, ztest::OwnedImage &ti) {
  FILE *f = fopen(file, "r");
  if (f == nullptr) {
    printf("%s%s not found, skipped\n", who, file);
    return 1;
  }
  const int rc = ZARNReadImage(&ti.img, 0, f);
  fclose(f);
  if (rc != 0) {
    printf("%scannot read %s (%d)\n", who, file, rc);
    return -1;
  }
  return 0;
}

}  // namespace bench

#endif
