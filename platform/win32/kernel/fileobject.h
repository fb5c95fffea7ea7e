// The kernel object behind a file handle (files.cpp). Internal to the kernel: file
// mappings and the 16-bit file functions reach the descriptor through it.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "handles.h"

namespace vrplat {

class FileObject : public KernelObject {
 public:
  FileObject() : KernelObject(KernelObjectKind::File) {}
  ~FileObject() override;
  bool Close() override;

  int fd = -1;
  std::string hostPath;
  DWORD access = 0;  // as asked (GENERIC_* or specific rights)
  DWORD share = 0;
  DWORD flags = 0;
  bool canRead = false;
  bool canWrite = false;
  bool isDirectory = false;
  bool tracked = false;  // entered in the sharing registry
  uint64_t device = 0, inode = 0;

  // Byte-range locks of this handle's file object; guarded by lockMutex.
  std::mutex lockMutex;
  int lockFd = -1;  // descriptor with write access that holds the locks when fd lacks it
  std::vector<std::pair<uint64_t, uint64_t>> locks;  // offset, length

 private:
  bool closed_ = false;
};

// The file object of a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> FileOfHandle(HANDLE handle);

}  // namespace vrplat
