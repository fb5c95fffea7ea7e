// Fuzz target: a resource library's block as the kernel reads it. The input is the block;
// the program exports it as its own (VrResourceData, VrResourceSize), so the resource calls
// find it through the module loader as they find a library's. Every type is enumerated,
// every name found in each language, every payload loaded and read to its last byte, and
// the string tables read as LoadString reads them.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/module.h"
#include "win32/resource.h"

namespace {
constexpr size_t kCapacity = 65536 + 64;
}

extern "C" {
__attribute__((visibility("default"), aligned(16))) BYTE VrResourceData[kCapacity];
__attribute__((visibility("default"))) DWORD VrResourceSize = 0;
}

namespace {

struct Found {
  std::vector<std::string> names;  // names as text ("#n" for numbers)
};

BOOL CALLBACK Collect(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  auto* found = reinterpret_cast<Found*>(param);
  if (IS_INTRESOURCE(name)) {
    found->names.push_back("#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)));
  } else {
    found->names.push_back(name);
  }
  return found->names.size() < 256;
}

volatile unsigned sink;

void Touch(HMODULE module, HRSRC info) {
  HGLOBAL data = LoadResource(module, info);
  DWORD size = SizeofResource(module, info);
  auto* bytes = static_cast<const BYTE*>(LockResource(data));
  if (!bytes) return;
  unsigned sum = 0;
  for (DWORD i = 0; i < size; ++i) sum += bytes[i];
  sink = sum;
}

void Walk(HMODULE module, LPCSTR type) {
  Found found;
  EnumResourceNamesA(module, type, Collect, reinterpret_cast<LONG_PTR>(&found));
  static const WORD kLanguages[] = {0, 0x0409, 0x0407, 0x0009, 0x040C};
  for (const std::string& name : found.names) {
    if (HRSRC info = FindResourceA(module, name.c_str(), type)) Touch(module, info);
    for (WORD language : kLanguages) {
      if (HRSRC info = FindResourceExA(module, type, name.c_str(), language)) Touch(module, info);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size > kCapacity) return 0;
  ASAN_UNPOISON_MEMORY_REGION(VrResourceData, kCapacity);
  std::memcpy(VrResourceData, bytes, size);
  VrResourceSize = static_cast<DWORD>(size);
  // Bytes past the block are not the block's: a read of them is a fault.
  ASAN_POISON_MEMORY_REGION(VrResourceData + size, kCapacity - size);

  HMODULE module = GetModuleHandleA(nullptr);
  for (WORD type = 1; type <= 24; ++type) Walk(module, MAKEINTRESOURCEA(type));
  // Named types: the names a directory holds, as far as the block gives them.
  Walk(module, "TYPELIB");
  Walk(module, "#10");
  // Resource strings, every table the block may hold a few of.
  for (UINT id : {0u, 1u, 15u, 16u, 100u, 1000u, 0xFFF0u, 0xFFFFu}) {
    char ansi[64];
    WCHAR wide[64];
    LoadStringA(module, id, ansi, sizeof ansi);
    LoadStringW(module, id, wide, 64);
    LPCWSTR direct = nullptr;
    int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&direct), 0);
    if (direct && n > 0) {
      unsigned sum = 0;
      for (int i = 0; i < n; ++i) sum += direct[i];
      sink = sum;
    }
  }
  // Handles that are no directory entry of the block.
  SizeofResource(module, reinterpret_cast<HRSRC>(VrResourceData + 1));
  LoadResource(module, reinterpret_cast<HRSRC>(VrResourceData + 16 + 20 * 3));
  return 0;
}
