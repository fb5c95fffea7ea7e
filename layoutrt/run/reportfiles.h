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

#include "privatefile.h"
#include "vrplat/hostpath.h"

namespace layoutrt {
// The output goes to a file made exclusively in the target's folder (readable as the target
// would be) and replaces the target only when complete; otherwise it is removed.
class RMtargetFile : public ReplacementFile {
 public:
  using ReplacementFile::ReplacementFile;
  int commit() { return replace() ? 0 : 33026; }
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
