// The clipboard of Ole values over the platform's clipboard.
#include "RTL/oleclip.h"

#include <cstring>

namespace krole {

bool clipboardHolds(UINT format) { return format && IsClipboardFormatAvailable(format); }

bool clipboardPut(const std::vector<UINT>& formats, const std::vector<std::uint8_t>& bytes) {
  if (formats.empty() || bytes.empty() || !OpenClipboard(nullptr)) return false;
  bool put = false;
  if (EmptyClipboard()) {
    for (UINT format : formats) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      void* p = h ? GlobalLock(h) : nullptr;
      if (!p) {
        if (h) GlobalFree(h);
        continue;
      }
      std::memcpy(p, bytes.data(), bytes.size());
      GlobalUnlock(h);
      if (SetClipboardData(format, h))
        put = true;
      else
        GlobalFree(h);  // the clipboard did not take it
    }
  }
  CloseClipboard();
  return put;
}

bool clipboardGet(UINT format, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  if (!format || !OpenClipboard(nullptr)) return false;
  if (HANDLE h = GetClipboardData(format)) {
    const SIZE_T n = GlobalSize(h);
    if (const void* p = n ? GlobalLock(h) : nullptr) {
      const auto* b = static_cast<const std::uint8_t*>(p);
      bytes->assign(b, b + n);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return !bytes->empty();
}

}  // namespace krole
