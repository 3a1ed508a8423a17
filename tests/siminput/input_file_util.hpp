// Test helpers of the text input files: a working directory for a test body, whole files and
// grid-text images as strings, edited texts, and the files an export leaves in a directory.
#ifndef ZARN_INPUT_FILE_UTIL_HPP
#define ZARN_INPUT_FILE_UTIL_HPP

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "siminput_test_util.hpp"

namespace ztest {

// Runs the test body in a directory and comes back to the previous one.
struct WorkingDir {
  std::string previous;
  explicit WorkingDir(const std::string &dir) {
    char buf[4096];
    previous = getcwd(buf, sizeof(buf)) != nullptr ? buf : ".";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~WorkingDir() { EXPECT_EQ(chdir(previous.c_str()), 0); }
};

inline std::string fileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A grid-text image: nx ny nz with unit cells at the origin, its variables and values(node, var).
inline std::string imageText(int nx, int ny, int nz, const std::vector<std::string> &names,
                             const std::function<double(int, int)> &value) {
  std::ostringstream s;
  s.precision(17);
  s << nx << " " << ny << " " << nz << " 1 1 1 0 0 0\n" << names.size() << "\n";
  for (const std::string &n : names) s << n << "\n";
  for (int i = 0; i < nx * ny * nz; i++) {
    for (size_t v = 0; v < names.size(); v++) s << (v ? " " : "") << value(i, (int)v);
    s << "\n";
  }
  return s.str();
}

// `text` with the first occurrence of `from` replaced by `to`.
inline std::string edited(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  return text.replace(at, from.size(), to);
}

// The names of the regular files of a directory, sorted.
inline std::vector<std::string> filesOf(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return names;
  for (struct dirent *e = readdir(d); e != nullptr; e = readdir(d))
    if (e->d_type == DT_REG) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Registers the files of an export directory with it, so that the directory is cleaned up.
inline void adoptFiles(ScratchDir &d) {
  for (const std::string &name : filesOf(d.path)) d.files.push_back(d.path + "/" + name);
}

// An exporter given an empty folder writes into the working folder: exportInto(dir) with prefix
// "zarn_empty_folder", from inside a scratch folder, leaves the files it leaves in a folder named
// in full, and none at the root.
inline void expectEmptyFolderIsTheWorkingFolder(const std::function<int(const char *)> &exportInto) {
  ScratchDir named, here;
  ASSERT_EQ(exportInto(named.path.c_str()), 0);
  adoptFiles(named);
  {
    WorkingDir cd(here.path);
    ASSERT_EQ(exportInto(""), 0);
  }
  adoptFiles(here);
  EXPECT_EQ(filesOf(here.path), filesOf(named.path));
  EXPECT_EQ(fileText(here.path + "/zarn_empty_folder.in"), fileText(named.path + "/zarn_empty_folder.in"));
  EXPECT_NE(access("/zarn_empty_folder.in", F_OK), 0);
}

}  // namespace ztest

#endif
