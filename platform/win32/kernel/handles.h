// The kernel's handle table: every kernel object (files, searches, events, mutexes, file
// mappings ...) is reached through a HANDLE of this one table. Internal to the kernel.
#pragma once
#include <memory>
#include "win32/types.h"

namespace vrplat {

enum class KernelObjectKind {
  File,
  FindSearch,  // closed with FindClose, not CloseHandle
  Event,
  Mutex,
  Semaphore,
  FileMapping,
  Process,
  Thread,
  Pipe,
  Other,
};

// The pseudo handle of the current process (what GetCurrentProcess answers).
inline HANDLE CurrentProcessPseudoHandle() { return (HANDLE)(LONG_PTR)-1; }

// Base of every kernel object. Handles hold shared references; Close runs once, when the
// last handle to the object is closed (an operation still in progress may keep the
// object itself alive a little longer).
class KernelObject {
 public:
  explicit KernelObject(KernelObjectKind kind) : kind_(kind) {}
  virtual ~KernelObject();
  KernelObjectKind Kind() const { return kind_; }
  // Releases what the object holds. False (with the last error set) makes CloseHandle
  // report failure; the handle is gone either way.
  virtual bool Close() { return true; }

  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

 private:
  friend class HandleTableAccess;
  KernelObjectKind kind_;
  int handleCount_ = 0;  // guarded by the table's lock
};

// A new handle for the object; null with ERROR_TOO_MANY_OPEN_FILES when the table is full
// (or ERROR_INVALID_PARAMETER for a null object).
HANDLE AllocKernelHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> LookupKernelHandle(HANDLE handle);

// The object when it is of the given kind, else null with ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> LookupKernelHandle(HANDLE handle, KernelObjectKind kind);

template <class T>
std::shared_ptr<T> LookupKernelObject(HANDLE handle, KernelObjectKind kind) {
  return std::static_pointer_cast<T>(LookupKernelHandle(handle, kind));
}

// Removes the handle (of any kind); runs the object's Close when it was the last handle.
// False with ERROR_INVALID_HANDLE for an unknown handle.
bool CloseKernelHandle(HANDLE handle);

// A second handle for the same object; null with the last error on failure.
HANDLE DuplicateKernelHandle(HANDLE handle);

}  // namespace vrplat
