// Resource strings: string table blocks of 16 counted UTF-16 strings, block id = id / 16 + 1.
#include <cstring>
#include <string>

#include "win32/errors.h"
#include "win32/resource.h"
#include "win32/textconv.h"

namespace {

// The text of string id in the module: its units (not zero-terminated, inside the
// module's block) and length. False with the last error set when the module has no such
// string; an empty string counts as missing, as the system's string tables cannot tell
// them apart.
bool FindString(HINSTANCE instance, UINT id, const BYTE** units, int* length) {
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  HRSRC info = FindResourceA(instance, MAKEINTRESOURCEA((id >> 4) + 1), RT_STRING);
  if (!info) return false;
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(instance, info)));
  DWORD size = SizeofResource(instance, info);
  if (!p) return false;
  DWORD at = 0;
  for (UINT i = 0;; ++i) {
    if (size < 2 || at > size - 2) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return false;
    }
    WORD n;
    std::memcpy(&n, p + at, sizeof n);
    at += 2;
    if (n > (size - at) / 2) {
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
    if (i == (id & 15)) {
      if (n == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
      }
      *units = p + at;
      *length = n;
      return true;
    }
    at += 2u * n;
  }
}

}  // namespace

WINBASEAPI int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BYTE* units = nullptr;
  int length = 0;
  bool found = FindString(instance, id, &units, &length);
  if (size == 0) {
    // The caller gets a read-only pointer to the text itself.
    LPCWSTR text = found ? reinterpret_cast<LPCWSTR>(units) : nullptr;
    std::memcpy(buffer, &text, sizeof text);
    return found ? length : 0;
  }
  if (!found) {
    buffer[0] = 0;
    return 0;
  }
  int n = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, units, 2u * static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

WINBASEAPI int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    if (!buffer || size < 0) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BYTE* units = nullptr;
  int length = 0;
  if (!FindString(instance, id, &units, &length)) {
    buffer[0] = 0;
    return 0;
  }
  std::u16string wide(static_cast<size_t>(length), u'\0');
  std::memcpy(wide.data(), units, 2u * static_cast<size_t>(length));
  std::string ansi = vrplat::Utf16ToAnsi(wide.c_str(), length);
  int n = static_cast<int>(ansi.size()) < size - 1 ? static_cast<int>(ansi.size()) : size - 1;
  std::memcpy(buffer, ansi.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}
