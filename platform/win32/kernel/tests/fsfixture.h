// A real temporary folder on the host for the file tests, reached through drive Z:, and
// the current directory restored after each test.
#pragma once
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "win32/errors.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"

namespace vrtest {

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  chmod(path, 0755);
  return remove(path);
}

class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("VANDREL_HOME")) {  // run outside CTest: keep away from the user's home
      static std::string home = MakeTemp();
      setenv("VANDREL_HOME", home.c_str(), 1);
    }
    host_ = MakeTemp();
    dos_ = vrplat::DosPathOf(host_);
    char cur[1024];
    ASSERT_GT(GetCurrentDirectoryA(sizeof(cur), cur), 0u);
    savedCurrent_ = cur;
  }
  void TearDown() override {
    SetFileApisToANSI();
    SetCurrentDirectoryA(savedCurrent_.c_str());
    nftw(host_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  static std::string MakeTemp() {
    char tmpl[] = "/tmp/vrfs-XXXXXX";
    char* dir = mkdtemp(tmpl);
    EXPECT_NE(dir, nullptr);
    return dir ? dir : "/tmp";
  }

  std::string Host(const std::string& rel) const { return host_ + "/" + rel; }
  std::string Dos(const std::string& rel) const { return dos_ + "\\" + rel; }

  void Write(const std::string& rel, const std::string& content) const {
    std::ofstream(Host(rel), std::ios::binary) << content;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Host(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& rel) const {
    struct stat st;
    return lstat(Host(rel).c_str(), &st) == 0;
  }
  void MakeDir(const std::string& rel) const { mkdir(Host(rel).c_str(), 0755); }

  std::string host_;  // host folder of the test
  std::string dos_;   // its DOS path (Z:\tmp\vrfs-...)
  std::string savedCurrent_;
};

}  // namespace vrtest
