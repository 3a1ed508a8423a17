// Throughput of the image files: a 256 x 256 x 256 one-variable image written
// and read in grid-text and binary form, against a plain fscanf loop; continuous values with
// the default format, categorical values with the default format and with "%d".
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>

#include "core/zarn_core.h"

namespace {

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The size is the position reached after seeking to the end; a file that cannot be opened gives
// -1.
long fileSize(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

// A megabyte is 1e6 bytes here: 50000000 bytes in 0.5 s print as 50.0 MB and 100.0 MB/s.
void report(const char *what, long bytes, double s) {
  printf("%-34s %8.1f MB in %6.2f s  %8.1f MB/s\n", what, bytes / 1e6, s, bytes / 1e6 / s);
}

// Reads the values of a one-variable grid-text file with fscanf, as a baseline.
double fscanfLoop(const char *path, int64_t n, double *sum) {
  // The clock starts before fopen and is read after fclose, so opening and closing count, as they
  // do for the library reader in run().
  auto t0 = std::chrono::steady_clock::now();
  FILE *f = fopen(path, "r");
  char line[256];
  // Exactly three header lines are skipped before the values, and the buffer must hold each of
  // them whole, since fgets would otherwise return one line in pieces and shift the start of the
  // values.
  for (int k = 0; k < 3; ++k)
    if (fgets(line, sizeof line, f) == nullptr) exit(1);
  double v, s = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    // A short or malformed file ends the whole program here rather than returning an error to
    // run().
    if (fscanf(f, "%lf", &v) != 1) exit(1);
    s += v;
  }
  fclose(f);
  *sum = s;
  return seconds(t0);
}

// Writes the values with one fprintf per value, as a baseline for the writer (with an integer
// format, of the values truncated to int).
double fprintfLoop(const char *path, const ZARN_IMAGE *img, const std::string &format, bool integer) {
  auto t0 = std::chrono::steady_clock::now();
  FILE *f = fopen(path, "w");
  const std::string line = format + "\n";
  // An integer conversion such as %d needs an int argument in a variadic call, hence the cast; the
  // other branch passes the value unchanged.
  for (int i = 0; i < img->nxyzv; ++i)
    if (integer) fprintf(f, line.c_str(), (int)img->var[i]);
    else fprintf(f, line.c_str(), img->var[i]);
  fclose(f);
  return seconds(t0);
}

// Times one kind of values through text write, text read and binary write and read, with the plain
// loops in between. The first library error returns 1, which makes main stop.
int run(const char *kind, bool categorical, const char *format, const std::string &dir) {
  const int n = 256;
  ZARN_IMAGE img;
  ZARNInitImage(&img);
  if (ZARNMallocImage(&img, n * n * n, 1) != 0) return 1;
  ZARN_GRID *g = img.grid;
  g->nx = g->ny = g->nz = n;
  g->sx = g->sy = g->sz = 1.0;
  g->nxy = n * n;
  g->nxyz = n * n * n;
  img.nvar = 1;
  img.nxyzv = g->nxyz;
  strcpy(img.varName[0], "v");
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  // The returned number is dropped; the call is made for its effect on rc, and the draws below
  // pass 0 instead of 7.
  ZARNDoubleRand(7, &rc);
  // A continuous draw is scaled and shifted, so 0.25 becomes -25.
  for (int i = 0; i < img.nxyzv; ++i)
    img.var[i] = categorical ? (double)ZARNIntRand(0, 3, &rc) : ZARNDoubleRand(0, &rc) * 100.0 - 50.0;

  std::string text = dir + "/zarn_bench_image.gslib";
  std::string bin = dir + "/zarn_bench_image.bin";
  printf("-- %s values, 256^3 nodes, format %s\n", kind, format);

  auto t0 = std::chrono::steady_clock::now();
  FILE *f = fopen(text.c_str(), "w");
  int err = ZARNWriteImage(&img, (char *)format, 0, f);
  fclose(f);
  // Read after fclose, so flushing the stream's buffer to the file is included in the write time.
  double s = seconds(t0);
  if (err) return printf("write error %d\n", err), 1;
  long textBytes = fileSize(text.c_str());
  report("grid-text write", textBytes, s);
  std::string plain = dir + "/zarn_bench_plain.txt";
  // Any letter d in the format selects the integer branch of fprintfLoop, so a floating format
  // passed here must not contain one.
  s = fprintfLoop(plain.c_str(), &img, format, strchr(format, 'd') != nullptr);
  report("plain fprintf loop", fileSize(plain.c_str()), s);
  remove(plain.c_str());

  ZARN_IMAGE back;
  ZARNInitImage(&back);
  t0 = std::chrono::steady_clock::now();
  f = fopen(text.c_str(), "r");
  err = ZARNReadImage(&back, 0, f);
  fclose(f);
  s = seconds(t0);
  if (err) return printf("read error %d\n", err), 1;
  report("grid-text read", textBytes, s);
  // Adds the values in index order, the order fscanfLoop uses, so identical parsing gives
  // identical sums and the exact comparison below is meaningful. It runs after the time has been
  // taken.
  double sumRead = 0.0;
  for (int i = 0; i < back.nxyzv; ++i) sumRead += back.var[i];
  ZARNFreeImage(&back);

  double sumScan;
  s = fscanfLoop(text.c_str(), img.nxyzv, &sumScan);
  report("plain fscanf(\"%lf\") loop", textBytes, s);
  if (sumScan != sumRead) printf("  (sums differ: %.17g vs %.17g)\n", sumRead, sumScan);

  t0 = std::chrono::steady_clock::now();
  f = fopen(bin.c_str(), "wb");
  err = ZARNWriteImageGslibBinary(&img, f);
  fclose(f);
  s = seconds(t0);
  if (err) return printf("binary write error %d\n", err), 1;
  long binBytes = fileSize(bin.c_str());
  report("binary write", binBytes, s);

  // back was freed after the text read and is initialised again before the binary reader fills it.
  ZARNInitImage(&back);
  t0 = std::chrono::steady_clock::now();
  f = fopen(bin.c_str(), "rb");
  err = ZARNReadImageGslibBinary(&back, f);
  fclose(f);
  s = seconds(t0);
  if (err) return printf("binary read error %d\n", err), 1;
  report("binary read", binBytes, s);
  // The binary round trip is compared byte for byte, stricter than the sum check for text. A
  // difference is only printed and does not change the return value.
  if (memcmp(back.var, img.var, sizeof(real) * img.nxyzv) != 0) printf("  (binary values differ)\n");
  ZARNFreeImage(&back);

  remove(text.c_str());
  remove(bin.c_str());
  ZARNFreeImage(&img);
  return 0;
}

}  // namespace

// The cases run one after another because they share the same file names in dir.
int main(int argc, char **argv) {
  std::string dir = argc > 1 ? argv[1] : "/tmp";
  if (run("continuous", false, ZARN_FORMAT_DEFAULT, dir)) return 1;
  if (run("categorical (0, 1, 2)", true, ZARN_FORMAT_DEFAULT, dir)) return 1;
  if (run("categorical (0, 1, 2)", true, "%d", dir)) return 1;
  return 0;
}
