// Fuzz target: the clipboard file ($VANDREL_HOME/clipboard.dat) as a process takes in what
// another process put on the clipboard. The input is the file; its sequence number is
// replaced by a new one each run (0 stays 0), so every file is read as news. What was taken
// in is enumerated and every format fetched, the synthesized ones too (text in the other
// code pages, the bitmap made from a DIB).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "vrplat/hostpath.h"

namespace {

std::string g_board;
DWORD g_sequence = 0x10000000;

void UseBitmap(HBITMAP bitmap) {
  BITMAP info;
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) != static_cast<int>(sizeof info)) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  GetPixel(dc, 0, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VANDREL_HEADLESS", "1", 0);
  const char* home = std::getenv("VANDREL_HOME");
  if (home == nullptr || *home == 0) {
    setenv("VANDREL_HOME", "/tmp/vandrel-fuzz-clipboard", 1);
    home = std::getenv("VANDREL_HOME");
  }
  mkdir(home, 0700);
  g_board = vrplat::VandrelHome() + "/clipboard.dat";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  if (file.size() >= 12 && (file[8] | file[9] | file[10] | file[11]) != 0) {
    ++g_sequence;
    for (int i = 0; i < 4; ++i) file[8 + i] = static_cast<char>((g_sequence >> (8 * i)) & 0xFF);
  }
  FILE* f = std::fopen(g_board.c_str(), "wb");
  if (f == nullptr) return 0;
  bool ok = file.empty() || std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (std::fclose(f) != 0 || !ok) return 0;
  CountClipboardFormats();
  if (!OpenClipboard(nullptr)) return 0;
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
    HANDLE h = GetClipboardData(format);
    if (format == CF_BITMAP) {
      UseBitmap(static_cast<HBITMAP>(h));
    } else if (h != nullptr) {
      SIZE_T bytes = GlobalSize(h);
      if (const BYTE* p = static_cast<const BYTE*>(GlobalLock(h))) {
        volatile BYTE sink = bytes ? p[bytes - 1] : 0;
        (void)sink;
        GlobalUnlock(h);
      }
    }
    char name[256];
    GetClipboardFormatNameA(format, name, sizeof name);
  }
  CloseClipboard();
  return 0;
}
