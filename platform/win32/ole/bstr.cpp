// OLE automation strings. A block from the process heap holds the 32-bit byte count, the
// text, and two zero bytes after it; the BSTR points just past the count. The strings
// handed out are remembered, so freeing a pointer that is not one of them (or freeing
// twice) is ignored instead of corrupting the heap.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>
#include "win32/memory.h"
#include "win32/ole.h"

namespace {

constexpr UINT kMaxBytes = 0x7FFFFFF0u;

struct LiveStrings {
  std::mutex mutex;
  std::unordered_set<const void*> strings;
};

LiveStrings& Live() {
  static LiveStrings* live = new LiveStrings;  // lives as long as the process
  return *live;
}

bool IsLive(const void* string) {
  std::lock_guard<std::mutex> guard(Live().mutex);
  return Live().strings.count(string) != 0;
}

BYTE* BlockOf(BSTR string) { return reinterpret_cast<BYTE*>(string) - sizeof(DWORD); }

// A new string of `bytes` bytes copied from `source` (zeros when null).
BSTR Allocate(const void* source, UINT bytes) {
  if (bytes > kMaxBytes) return nullptr;
  auto* block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, sizeof(DWORD) + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  DWORD count = bytes;
  std::memcpy(block, &count, sizeof count);
  BYTE* text = block + sizeof(DWORD);
  if (source != nullptr) {
    std::memcpy(text, source, bytes);
  } else {
    std::memset(text, 0, bytes);
  }
  text[bytes] = 0;
  text[bytes + 1] = 0;
  BSTR string = reinterpret_cast<BSTR>(text);
  try {
    std::lock_guard<std::mutex> guard(Live().mutex);
    Live().strings.insert(string);
  } catch (const std::bad_alloc&) {
    HeapFree(GetProcessHeap(), 0, block);
    return nullptr;
  }
  return string;
}

UINT StoredBytes(BSTR string) {
  DWORD count;
  std::memcpy(&count, BlockOf(string), sizeof count);
  return count;
}

UINT WideLength(const OLECHAR* text) {
  UINT length = 0;
  while (text[length] != 0) ++length;
  return length;
}

}  // namespace

WINBASEAPI BSTR WINAPI SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return Allocate(text, WideLength(text) * sizeof(OLECHAR));
}

WINBASEAPI BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxBytes / sizeof(OLECHAR)) return nullptr;
  return Allocate(text, length * sizeof(OLECHAR));
}

WINBASEAPI BSTR WINAPI SysAllocStringByteLen(LPCSTR text, UINT length) { return Allocate(text, length); }

WINBASEAPI void WINAPI SysFreeString(BSTR string) {
  if (string == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(Live().mutex);
    if (Live().strings.erase(string) == 0) return;
  }
  HeapFree(GetProcessHeap(), 0, BlockOf(string));
}

WINBASEAPI INT WINAPI SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length) {
  if (string == nullptr || length > kMaxBytes / sizeof(OLECHAR)) return FALSE;
  BSTR old = *string;
  bool oldIsOurs = old != nullptr && IsLive(old);
  BSTR fresh;
  if (text == nullptr && oldIsOurs) {
    fresh = Allocate(nullptr, length * sizeof(OLECHAR));
    if (fresh == nullptr) return FALSE;
    UINT keep = StoredBytes(old) / sizeof(OLECHAR);
    if (keep > length) keep = length;
    std::memcpy(fresh, old, keep * sizeof(OLECHAR));
  } else {
    fresh = Allocate(text, length * sizeof(OLECHAR));
    if (fresh == nullptr) return FALSE;
  }
  if (oldIsOurs) SysFreeString(old);
  *string = fresh;
  return TRUE;
}

WINBASEAPI INT WINAPI SysReAllocString(BSTR* string, const OLECHAR* text) {
  if (string == nullptr) return FALSE;
  if (text == nullptr) return SysReAllocStringLen(string, u"", 0);
  return SysReAllocStringLen(string, text, WideLength(text));
}

// These read the count in front of the text, as callers that build a BSTR image in their
// own memory expect.
WINBASEAPI UINT WINAPI SysStringByteLen(BSTR string) { return string == nullptr ? 0 : StoredBytes(string); }

WINBASEAPI UINT WINAPI SysStringLen(BSTR string) {
  return string == nullptr ? 0 : StoredBytes(string) / sizeof(OLECHAR);
}
