// File-drop lists: a DROPFILES header and then the names, each ending with a zero, the list
// ending with one more zero; ANSI or UTF-16 names as the header says.
#include <windows.h>

#include "win32/shellapi.h"
#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace {

// The names of a block; the block is read only within its size.
std::vector<std::string> Names(HDROP drop) {
  std::vector<std::string> out;
  HGLOBAL h = reinterpret_cast<HGLOBAL>(drop);
  SIZE_T size = GlobalSize(h);
  auto* p = static_cast<const BYTE*>(GlobalLock(h));
  if (!p) return out;
  DROPFILES header;
  if (size >= sizeof header) {
    std::memcpy(&header, p, sizeof header);
    size_t at = header.pFiles;
    if (!header.fWide) {
      while (at < size && p[at]) {
        size_t end = at;
        while (end < size && p[end]) end++;
        out.emplace_back(reinterpret_cast<const char*>(p + at), end - at);
        at = end + 1;
      }
    } else {
      while (at + 1 < size && (p[at] || p[at + 1])) {
        std::vector<WCHAR> wide;
        while (at + 1 < size && (p[at] || p[at + 1])) {
          wide.push_back(WCHAR(p[at] | (p[at + 1] << 8)));
          at += 2;
        }
        at += 2;
        wide.push_back(0);
        char name[MAX_PATH * 2] = {};
        WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, name, sizeof name, nullptr, nullptr);
        out.emplace_back(name);
      }
    }
  }
  GlobalUnlock(h);
  return out;
}

}  // namespace

WINBASEAPI UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  if (!drop) return 0;
  std::vector<std::string> names = Names(drop);
  if (index == 0xFFFFFFFFu) return UINT(names.size());
  if (index >= names.size()) return 0;
  const std::string& name = names[index];
  if (!buffer) return UINT(name.size());
  if (!size) return 0;
  UINT n = UINT(std::min<size_t>(name.size(), size - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return n;
}

WINBASEAPI BOOL WINAPI DragQueryPoint(HDROP drop, POINT* point) {
  if (!drop || !point) return FALSE;
  auto* p = static_cast<const DROPFILES*>(GlobalLock(reinterpret_cast<HGLOBAL>(drop)));
  if (!p) return FALSE;
  *point = p->pt;
  BOOL client = !p->fNC;
  GlobalUnlock(reinterpret_cast<HGLOBAL>(drop));
  return client;
}

WINBASEAPI void WINAPI DragFinish(HDROP drop) {
  if (drop) GlobalFree(reinterpret_cast<HGLOBAL>(drop));
}
