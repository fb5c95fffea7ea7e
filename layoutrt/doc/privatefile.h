// Private files of the forms engine: a file of a unique name in the private directory, made
// here alone (no other file of the name may exist), readable by its owner only and deleted
// however the work that needed it ends; and a guard under which the files the process creates
// are their owner's alone.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "vrplat/hostpath.h"

namespace layoutrt {

// A file's replacement: a new file made exclusively beside the named one (with its mode, or as
// a new file would be), which takes that one's place only once it is written whole; otherwise it
// is removed, and the file named stays as it was. A name that is a link replaces the file it
// leads to.
class ReplacementFile {
 public:
  explicit ReplacementFile(const char* dosTarget) {
    if (!dosTarget || !*dosTarget || !vrplat::HostPathOf(dosTarget, host_) || host_.empty()) return;
    struct stat st {};
    mode_t mode = 0;
    if (::stat(host_.c_str(), &st) == 0) {
      mode = st.st_mode & 07777;
      if (char* real = ::realpath(host_.c_str(), nullptr)) {
        host_ = real;
        std::free(real);
      }
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    const std::size_t slash = host_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : host_.substr(0, slash);
    const std::string base = slash == std::string::npos ? host_ : host_.substr(slash + 1);
    std::string pattern = folder + "/~" + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    ::fchmod(fd, mode);
    ::close(fd);
    temp_ = name.data();
    dos_ = vrplat::DosPathOf(temp_);
  }
  ~ReplacementFile() {
    if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
  }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  bool made() const { return !temp_.empty(); }
  // The new file, as a DOS path and as the host's.
  const char* dos() const { return dos_.c_str(); }
  const std::string& host() const { return temp_; }
  // The new file takes the named one's place.
  bool replace() {
    if (temp_.empty() || std::rename(temp_.c_str(), host_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string host_, temp_, dos_;
  bool committed_ = false;
};

class PrivateTempFile {
 public:
  // A new file "__Q" + digits + "." + extension; the extension is given as the file is to carry it.
  bool make(const char* extension) {
    for (int tries = 0; tries < 16; ++tries) {
      char unique[VNM_PATH_MAX + 1] = {};
      VNMuniquePrivName(AppGetDefaultSession(), "__Q", extension, unique, 0);
      if (!unique[0]) return false;
      // The full path (the host's names keep their case).
      char name[VNM_PATH_MAX + 1] = {};
      if (VNMfullPathname(AppGetDefaultSession(), unique, name) != 0 || !name[0])
        std::snprintf(name, sizeof name, "%s", unique);
      std::string host;
      if (!vrplat::HostPathOf(name, host)) return false;
      const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) continue;  // somebody took the name meanwhile: another one
      ::close(fd);
      dos_ = name;
      host_ = host;
      return true;
    }
    return false;
  }
  // A save that replaced the file with a new one leaves it the owner's alone again.
  void restrict() const {
    if (!host_.empty()) ::chmod(host_.c_str(), 0600);
  }
  ~PrivateTempFile() {
    if (!host_.empty()) ::unlink(host_.c_str());
  }
  const char* name() const { return dos_.c_str(); }
  const std::string& host() const { return host_; }

 private:
  std::string dos_, host_;
};

// While it stands, the files the process creates are their owner's alone (a save writes the
// file anew beside its name and renames it over the name).
class OwnerOnlyFiles {
 public:
  OwnerOnlyFiles() : previous_(::umask(077)) {}
  ~OwnerOnlyFiles() { ::umask(previous_); }
  OwnerOnlyFiles(const OwnerOnlyFiles&) = delete;
  OwnerOnlyFiles& operator=(const OwnerOnlyFiles&) = delete;

 private:
  mode_t previous_;
};

}  // namespace layoutrt
