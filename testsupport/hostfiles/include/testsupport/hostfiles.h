// Whole host files and folder listings for the tests of any library (header only, so the
// tests of the platform's own libraries use it without the test desktop): what a test writes
// before the code under test reads it, and what it reads back after the code has written.
#pragma once
#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vrtest {

// The bytes of a host file as they stand; empty when it is missing or cannot be read.
inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Makes a host file hold exactly these bytes (made, or emptied first).
inline void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names in a host folder in the order the folder lists them, without the hidden ones
// (".", ".." and those that start with a dot); none when the folder cannot be read.
inline std::vector<std::string> HostFolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

}  // namespace vrtest
