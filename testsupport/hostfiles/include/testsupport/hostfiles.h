// Whole host files, folder listings and scratch folders for the tests of any library (header
// only, so the tests of the platform's own libraries use it without the test desktop): what a
// test writes before the code under test reads it, what it reads back after the code has
// written, and the folder all of that lives in for the length of one test.
#pragma once
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <system_error>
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

// Makes a fresh folder /tmp/<stem>XXXXXX holding the subfolders named; answers its host path,
// or empty when it could not be made (nothing is left behind then).
inline std::string MakeScratchFolder(const std::string& stem, std::initializer_list<const char*> subfolders = {}) {
  std::string pattern = "/tmp/" + stem + "XXXXXX";
  if (!mkdtemp(pattern.data())) return std::string();
  for (const char* sub : subfolders)
    if (mkdir((pattern + "/" + sub).c_str(), 0755) != 0) {
      std::error_code ignored;
      std::filesystem::remove_all(pattern, ignored);
      return std::string();
    }
  return pattern;
}

// Removes a scratch folder and everything in it; nothing for an empty path.
inline void RemoveScratchFolder(const std::string& host) {
  if (host.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(host, ignored);
}

}  // namespace vrtest
