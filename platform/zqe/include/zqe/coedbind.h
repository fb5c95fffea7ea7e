// Binding the co-editing library's operations by name: the library loaded for the caller, and a
// slot filled from it or given the stand-in that answers "not built" (12290).
#pragma once
#include "zqe/binding.h"

namespace zqe {

// The co-editing library vncoed32, loaded (again) for the caller; null when it cannot be found.
inline HMODULE CoedLibrary() {
  HMODULE m = LoadLibraryA("vncoed32");
  return m ? m : LoadLibraryA("libvncoed32.so");
}

template <typename F>
void BindByName(HMODULE module, F& slot, LPCSTR name) {
  FARPROC p = module ? GetProcAddress(module, name) : nullptr;
  slot = p ? reinterpret_cast<F>(reinterpret_cast<void*>(p)) : NotBuilt<F>();
}

}  // namespace zqe
