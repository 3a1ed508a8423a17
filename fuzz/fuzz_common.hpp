// Shared pieces of the reader fuzz targets: the input as a memory stream, a sink for what
// the later stages print and write, and a sandbox folder for readers that open named files.
#ifndef ZARN_FUZZ_COMMON_HPP
#define ZARN_FUZZ_COMMON_HPP

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "core/progress.h"

namespace zfuzz {

// The fuzz input as a read-only stream; nullptr for an empty input (fmemopen refuses size 0).
inline FILE *openInput(const uint8_t *data, size_t size) {
  if (size == 0) return fmemopen((void *)"", 1, "r");
  return fmemopen((void *)data, size, "r");
}

// Where the accepted record is printed and written back: discarded, but fully formatted.
inline FILE *sink() {
  static FILE *f = fopen("/dev/null", "w");
  return f;
}

inline int quietCallback(ZARN_PROGRESSMONITOR *) { return 0; }

// A fresh progress monitor for the validators that report warnings through one.
struct Monitor {
  ZARN_PROGRESSMONITOR pm;
  Monitor() { ZARNInitProgressMonitor(&pm); }
};

// A file name the sandbox lets a reader open: plain characters, no folder, no leading dot.
inline bool plainName(const char *name) {
  if (name == nullptr || name[0] == '\0' || name[0] == '.') return true;
  for (const char *p = name; *p; ++p) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
          c == '-'))
      return false;
  }
  return true;
}

// Names outside the sandbox (devices, pipes, other folders) become a name that is absent.
inline void confine(char *name) {
  if (name != nullptr && (!plainName(name) || name[0] == '.')) strcpy(name, "absent");
}

inline void confineTable(char **names, int n) {
  if (names == nullptr) return;
  for (int i = 0; i < n; i++) confine(names[i]);
}

inline void writeFile(const char *name, const std::string &text) {
  FILE *f = fopen(name, "w");
  if (f == nullptr) return;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

const char *const kSandboxFiles[] = {"ti.gslib", "image.gslib", "pdf.gslib", "ps.gslib", "blocks.dat"};

// Removes the sandbox folder at exit.
inline void leaveSandbox() {
  for (const char *name : kSandboxFiles) unlink(name);
  char dir[4096];
  if (getcwd(dir, sizeof dir) != nullptr && chdir("/") == 0) rmdir(dir);
}

// Moves into a new temporary folder holding small data files under the names the seeds use.
inline void enterSandbox() {
  char dir[] = "/tmp/zarn_fuzz_XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) abort();
  atexit(leaveSandbox);
  const std::string image = "3 3 1 1 1 1 0 0 0\n2\nfacies\nporo\n";
  std::string values;
  for (int i = 0; i < 9; i++) values += std::to_string(i % 2) + " 0.25\n";
  writeFile("ti.gslib", image + values);
  writeFile("image.gslib", "3 3 1 1 1 1 0 0 0\n1\nv\n0\n1\n0\n1\n0\n1\n0\n1\n0\n");
  writeFile("pdf.gslib", "3 3 1 1 1 1 0 0 0\n2\np0\np1\n" + std::string(9 * 8, ' ') + [] {
    std::string s;
    for (int i = 0; i < 9; i++) s += "0.5 0.5\n";
    return s;
  }());
  writeFile("ps.gslib", "2\n4\nx\ny\nz\nv\n0.5 0.5 0.5 1\n1.5 2.5 0.5 0\n");
  writeFile("blocks.dat", "1\n2 0.5 0.05 0 1\n0 0 0\n1 0 0\n");
}

}  // namespace zfuzz

// The libFuzzer start-up hook of a target whose readers open named files: a sandbox folder.
#define ZFUZZ_SANDBOX_INITIALIZE()                       \
  extern "C" int LLVMFuzzerInitialize(int *, char ***) { \
    zfuzz::enterSandbox();                               \
    return 0;                                            \
  }

#endif
