// Shared test fixture: a temporary folder of its own under /tmp, emptied and removed at the end.
#ifndef ZARN_TEST_FOLDERS_HPP
#define ZARN_TEST_FOLDERS_HPP

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ztest {

// A folder of its own named /tmp/<prefix>_XXXXXX, emptied and removed at the end.
struct TempFolder {
  std::string path;
  explicit TempFolder(const char *prefix) {
    std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    path = mkdtemp(name.data());
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  ~TempFolder() {
    for (const std::string &f : files()) unlink((path + "/" + f).c_str());
    rmdir(path.c_str());
  }
  // The names of the files in the folder, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    DIR *d = opendir(path.c_str());
    if (d == nullptr) return out;
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace ztest

#endif
