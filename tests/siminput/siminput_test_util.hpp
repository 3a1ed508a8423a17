// Test helpers of the input sub-records: text streams, captured prints, records that release
// themselves, and files in a scratch directory.
#ifndef ZARN_SIMINPUT_TEST_UTIL_HPP
#define ZARN_SIMINPUT_TEST_UTIL_HPP

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_images.hpp"

namespace ztest {

// A read stream holding the given text.
struct TextFile {
  FILE *f;
  explicit TextFile(const std::string &text) : f(streamOf(text)) {}
  ~TextFile() { fclose(f); }
  TextFile(const TextFile &) = delete;
  TextFile &operator=(const TextFile &) = delete;
};

// Everything a print or write function sends to its stream, as one string.
template <class Print>
std::string printed(Print print) {
  FILE *f = tmpfile();
  print(f);
  std::string s = contentOf(f);
  fclose(f);
  return s;
}

// A record initialised on construction and released with its Free function on destruction.
template <class R, void (*Init)(R *), void (*Free)(R *)>
struct Owned {
  R r;
  Owned() { Init(&r); }
  ~Owned() { Free(&r); }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  R *operator->() { return &r; }
  R *get() { return &r; }
};

// A scratch directory removed with its files at the end of the test.
struct ScratchDir {
  std::string path;
  std::vector<std::string> files;
  ScratchDir() {
    char tmpl[] = "/tmp/zarn_siminput_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~ScratchDir() {
    for (const std::string &f : files) unlink(f.c_str());
    rmdir(path.c_str());
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  // Writes a file in the directory and gives its full name.
  std::string write(const std::string &name, const std::string &text) {
    std::string full = path + "/" + name;
    FILE *f = fopen(full.c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
    files.push_back(full);
    return full;
  }
};

}  // namespace ztest

#endif
