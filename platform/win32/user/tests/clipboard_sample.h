// The sample clipboard of the stored-format test: text in Windows-1252, a small DIB and a
// registered format, put on the clipboard without an owner window, so the clipboard file
// written when the clipboard closes is the same on every build. The fixture-writing program
// of an older build and the test share this file.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "win32/memory.h"
#include "win32/user.h"

namespace clipsample {

// The bytes of a literal, inner and final zeros included (the literal's own end excluded).
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

inline const char* RegisteredName() { return "Vandrel Fixture Rows"; }

inline std::string Text() { return Bytes("Fixture text: \xE9t\xE9 \x80 5\r\nsecond line\0"); }

// A 3 x 2 DIB of 24 bits per pixel: the 40-byte header, then two rows of 9 bytes padded
// to 12, bottom row first.
inline std::string Dib() {
  std::string b;
  auto put = [&b](unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) b += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(40, 4);  // header size
  put(3, 4);   // width
  put(2, 4);   // height
  put(1, 2);   // planes
  put(24, 2);  // bits per pixel
  put(0, 4);   // BI_RGB
  put(24, 4);  // image size
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  const unsigned pixels[2][3] = {{0x0000FF, 0x00FF00, 0xFF0000}, {0xFFFFFF, 0x808080, 0x102030}};
  for (const auto& row : pixels) {
    for (unsigned p : row) put(p, 3);
    put(0, 3);
  }
  return b;
}

inline std::string Rows() { return Bytes("id\tname\r\n1\tone\r\n2\ttwo\r\n\0\x01\x02\xFF"); }

inline HGLOBAL Global(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// Puts the sample on the clipboard and closes it, which writes the clipboard file; "" or
// what failed.
inline std::string Write() {
  UINT rows = RegisterClipboardFormatA(RegisteredName());
  if (rows < 0xC000) return "register";
  if (!OpenClipboard(nullptr)) return "open";
  std::string failure;
  if (!EmptyClipboard()) failure = "empty";
  if (failure.empty() && !SetClipboardData(CF_TEXT, Global(Text()))) failure = "text";
  if (failure.empty() && !SetClipboardData(CF_DIB, Global(Dib()))) failure = "dib";
  if (failure.empty() && !SetClipboardData(rows, Global(Rows()))) failure = "rows";
  if (!CloseClipboard() && failure.empty()) failure = "close";
  return failure;
}

}  // namespace clipsample
