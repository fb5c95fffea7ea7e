// The files a report's output is written to: the target's replacement, made exclusively beside
// it and renamed over it only when the output is complete, and private scratch files.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"

namespace layoutrt {
// The output goes to a file made exclusively in the target's folder (readable as the target
// would be) and replaces the target only when complete; otherwise it is removed.
class RMtargetFile {
 public:
  explicit RMtargetFile(const char* dosTarget) {
    if (!dosTarget || !*dosTarget || !vrplat::HostPathOf(dosTarget, host_)) return;
    const std::size_t slash = host_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : host_.substr(0, slash);
    const std::string base = slash == std::string::npos ? host_ : host_.substr(slash + 1);
    std::string pattern = folder + "/~" + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd < 0) return;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    temp_ = name.data();
    dos_ = vrplat::DosPathOf(temp_);
  }
  ~RMtargetFile() {
    if (!temp_.empty() && !committed_) unlink(temp_.c_str());
  }
  RMtargetFile(const RMtargetFile&) = delete;
  RMtargetFile& operator=(const RMtargetFile&) = delete;
  bool made() const { return !temp_.empty(); }
  const char* dos() const { return dos_.c_str(); }
  const std::string& host() const { return temp_; }
  int commit() {
    if (temp_.empty() || std::rename(temp_.c_str(), host_.c_str()) != 0) return 33026;
    committed_ = true;
    return 0;
  }

 private:
  std::string host_, temp_, dos_;
  bool committed_ = false;
};

// A private scratch file in the system's temporary folder (owner only), removed with it.
class RMscratchFile {
 public:
  RMscratchFile() {
    std::error_code ec;
    std::string pattern = std::filesystem::temp_directory_path(ec).string();
    if (ec || pattern.empty()) pattern = "/tmp";
    pattern += "/vrpub.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd < 0) return;
    close(fd);
    host_ = name.data();
    dos_ = vrplat::DosPathOf(host_);
  }
  ~RMscratchFile() {
    if (!host_.empty()) unlink(host_.c_str());
  }
  RMscratchFile(const RMscratchFile&) = delete;
  RMscratchFile& operator=(const RMscratchFile&) = delete;
  bool made() const { return !host_.empty(); }
  const char* dos() const { return dos_.c_str(); }
  const std::string& host() const { return host_; }

 private:
  std::string host_, dos_;
};

}  // namespace layoutrt
