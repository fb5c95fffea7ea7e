// File mappings and their views. A paging-file mapping keeps its bytes in its shared object
// after the state page; a file mapping maps the file itself (a named one keeps the file's
// host path in its state, so that another process opening the name maps the same file). A
// view keeps its mapping alive after the last handle is closed, as on Windows.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "fileobject.h"
#include "handles.h"
#include "namedobject.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace vrplat {
namespace {

constexpr uint64_t kMaxMappingSize = 0x7FFF0000;
constexpr uint64_t kViewAlignment = 65536;

class MappingObject : public KernelObject {
 public:
  MappingObject() : KernelObject(KernelObjectKind::FileMapping) {}
  ~MappingObject() override {
    if (fileFd >= 0) close(fileFd);
  }
  std::shared_ptr<SharedCore> core;
  int fileFd = -1;  // the mapped file; -1: the bytes follow the state page of core
  uint64_t size = 0;
  DWORD protect = 0;
};

struct View {
  std::shared_ptr<MappingObject> mapping;
  size_t length;
};

std::mutex& ViewLock() {
  static std::mutex m;
  return m;
}
std::map<uintptr_t, View>& Views() {
  static auto* v = new std::map<uintptr_t, View>;
  return *v;
}

struct MappingInit {
  uint32_t protect;
  bool fileBacked;
  const std::string* hostPath;
  uint64_t size;
};

void InitMapping(SharedState* s, const void* context) {
  auto* m = static_cast<const MappingInit*>(context);
  s->protect = m->protect;
  s->fileBacked = m->fileBacked ? 1 : 0;
  s->size = m->size;
  if (m->hostPath) std::strncpy(s->hostPath, m->hostPath->c_str(), sizeof s->hostPath - 1);
}

int OpenMappedFile(const SharedState* s) {
  int flags = (s->protect == PAGE_READWRITE ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  std::string path(s->hostPath, strnlen(s->hostPath, sizeof s->hostPath));
  return open(path.c_str(), flags);
}

HANDLE AllocMapping(std::shared_ptr<MappingObject> m, bool existed) {
  HANDLE h = AllocKernelHandle(std::move(m));
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// A mapping object for a shared state opened from elsewhere (by name).
std::shared_ptr<MappingObject> FromShared(std::shared_ptr<SharedCore> core) {
  auto m = std::make_shared<MappingObject>();
  SharedState* s = core->state;
  m->size = s->size;
  m->protect = s->protect;
  struct stat st {};
  if (m->protect != PAGE_READONLY && m->protect != PAGE_READWRITE && m->protect != PAGE_WRITECOPY) {
    SetLastError(ERROR_INVALID_DATA);  // a damaged shared state
    return nullptr;
  }
  if (!s->fileBacked && (fstat(core->fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < kSharedHeaderSize ||
                         static_cast<uint64_t>(st.st_size) - kSharedHeaderSize < m->size)) {
    SetLastError(ERROR_INVALID_DATA);  // its bytes are not all there: a view would fault
    return nullptr;
  }
  if (s->fileBacked) {
    m->fileFd = OpenMappedFile(s);
    if (m->fileFd < 0) {
      SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  m->core = std::move(core);
  return m;
}

}  // namespace
}  // namespace vrplat

using namespace vrplat;

WINBASEAPI HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh,
                                            DWORD sizeLow, LPCSTR name) {
  DWORD page = protect & 0xFF;
  if ((protect & ~(0xFFu | SEC_COMMIT | SEC_RESERVE | SEC_NOCACHE)) != 0 ||
      (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
  bool paging = file == INVALID_HANDLE_VALUE;
  std::shared_ptr<FileObject> fo;
  int fileFd = -1;
  std::string hostPath;
  if (paging) {
    if (size == 0) {  // the paging file has no size to take
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  } else {
    fo = FileOfHandle(file);
    if (!fo || fo->isDirectory || fo->fd < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (!fo->canRead || (page == PAGE_READWRITE && !fo->canWrite)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    struct stat st {};
    if (fstat(fo->fd, &st) != 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (size == 0) size = static_cast<uint64_t>(st.st_size);
    if (size == 0) {  // an empty file cannot be mapped
      SetLastError(ERROR_FILE_INVALID);
      return nullptr;
    }
    if (size > static_cast<uint64_t>(st.st_size) && page != PAGE_READWRITE) {
      SetLastError(ERROR_ACCESS_DENIED);  // growing the file needs write access
      return nullptr;
    }
    hostPath = fo->hostPath;
  }
  if (size > kMaxMappingSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  MappingInit init{page, !paging, paging ? nullptr : &hostPath, size};
  SharedCreate how{SharedKind::Mapping};
  how.dataSize = paging ? size : 0;
  how.init = InitMapping;
  how.context = &init;
  bool existed = false;
  auto core = OpenSharedObject(name, how, &existed);
  if (!core) return nullptr;
  if (existed) {  // the mapping that is there already, as it is
    auto m = FromShared(std::move(core));
    return m ? AllocMapping(std::move(m), true) : nullptr;
  }
  if (!paging) {
    struct stat st {};
    if (fstat(fo->fd, &st) == 0 && size > static_cast<uint64_t>(st.st_size) &&
        ftruncate(fo->fd, static_cast<off_t>(size)) != 0) {
      SetLastError(ERROR_DISK_FULL);
      return nullptr;
    }
    fileFd = fcntl(fo->fd, F_DUPFD_CLOEXEC, 0);
    if (fileFd < 0) {
      SetLastError(ERROR_TOO_MANY_OPEN_FILES);
      return nullptr;
    }
  }
  auto m = std::make_shared<MappingObject>();
  m->core = std::move(core);
  m->fileFd = fileFd;
  m->size = size;
  m->protect = page;
  return AllocMapping(std::move(m), false);
}

WINBASEAPI HANDLE WINAPI OpenFileMappingA(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SharedCreate how{SharedKind::Mapping};
  how.create = false;
  auto core = OpenSharedObject(name, how, nullptr);
  if (!core) return nullptr;
  auto m = FromShared(std::move(core));
  return m ? AllocMapping(std::move(m), false) : nullptr;
}

WINBASEAPI LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto m = LookupKernelObject<MappingObject>(mapping, KernelObjectKind::FileMapping);
  if (!m) return nullptr;
  uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  if (offset % kViewAlignment != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  bool write = (access & FILE_MAP_WRITE) != 0;
  bool copy = (access & FILE_MAP_COPY) != 0 && !write;
  if ((access & (FILE_MAP_WRITE | FILE_MAP_READ | FILE_MAP_COPY)) == 0 || (write && m->protect != PAGE_READWRITE) ||
      (copy && m->protect == PAGE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (offset > m->size || (bytes != 0 && bytes > m->size - offset) || (bytes == 0 && offset == m->size)) {
    SetLastError(ERROR_ACCESS_DENIED);  // the view would reach past the mapping
    return nullptr;
  }
  size_t length = bytes ? bytes : static_cast<size_t>(m->size - offset);
  int fd = m->fileFd >= 0 ? m->fileFd : m->core->fd;
  uint64_t at = m->fileFd >= 0 ? offset : kSharedHeaderSize + offset;
  int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
  void* p = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, fd, static_cast<off_t>(at));
  if (p == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(ViewLock());
  Views()[reinterpret_cast<uintptr_t>(p)] = View{std::move(m), length};
  return p;
}

WINBASEAPI BOOL WINAPI UnmapViewOfFile(LPCVOID base) {
  std::shared_ptr<MappingObject> keep;  // released after the lock
  std::lock_guard<std::mutex> g(ViewLock());
  auto it = Views().find(reinterpret_cast<uintptr_t>(base));
  if (it == Views().end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  munmap(const_cast<void*>(base), it->second.length);
  keep = std::move(it->second.mapping);
  Views().erase(it);
  return TRUE;
}

WINBASEAPI BOOL WINAPI FlushViewOfFile(LPCVOID base, SIZE_T bytes) {
  uintptr_t a = reinterpret_cast<uintptr_t>(base);
  std::lock_guard<std::mutex> g(ViewLock());
  auto it = Views().upper_bound(a);
  if (it == Views().begin()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  --it;
  uintptr_t end = it->first + it->second.length;
  if (a >= end) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  size_t n = bytes == 0 || bytes > end - a ? end - a : bytes;
  uintptr_t page = a & ~static_cast<uintptr_t>(4095);
  msync(reinterpret_cast<void*>(page), n + (a - page), MS_SYNC);
  return TRUE;
}
