// A queue-code writer of the tests' own: the header, then records of a code and a payload,
// with helpers for the fields the tests set.
#pragma once
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win32/file.h"

namespace qcwriter {

// Payload bytes, little-endian.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint32_t v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Bytes& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Bytes& f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    return u32(uint32_t(v)).u32(uint32_t(v >> 32));
  }
  Bytes& text(const std::string& s, bool zero = true) {
    b.insert(b.end(), s.begin(), s.end());
    if (zero) b.push_back(0);
    return *this;
  }
  Bytes& wide(const std::string& s) {
    for (char c : s) u16(uint8_t(c));
    return u16(0);
  }
  Bytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  // Pads to `size` bytes of payload.
  Bytes& to(size_t size) {
    if (b.size() < size) b.resize(size, 0);
    return *this;
  }
};

class Writer {
 public:
  Writer() {
    const uint8_t head[16] = {0xFF, 'N', 'W', 'C', 16, 0, 0, 0, 0x01, 0x1C, 0x01, 0x00};
    data.assign(head, head + 16);
  }
  Writer& Record(uint8_t code, const Bytes& payload = {}) {
    data.push_back(code);
    data.push_back(0);
    uint32_t n = uint32_t(payload.b.size());
    for (int i = 0; i < 4; ++i) data.push_back(uint8_t(n >> (8 * i)));
    data.insert(data.end(), payload.b.begin(), payload.b.end());
    return *this;
  }
  // The set-up most jobs need: output flags that draw through the graphics object, then the
  // document's name.
  Writer& Setup(const std::string& name, const std::string& printer = std::string()) {
    Record(0x9C, Bytes().u32(0x40));
    if (!printer.empty()) Record(0x87, Bytes().text(printer).text("").text("").text("").text(""));
    return Record(64, Bytes().text(name, false).u8(0));
  }
  // An object of its own at (x, y) device units with a block around `body`.
  Writer& Object(int x, int y, const std::vector<std::pair<uint8_t, Bytes>>& body, int w = 100, int h = 100) {
    Record(62, Bytes().zeros(10));
    Record(65, Bytes().zeros(16).u8(0).u8(0).u32(uint32_t(-65536)).u32(uint32_t(-65536)));
    for (const auto& r : body) Record(r.first, r.second);
    Record(70);
    return Record(141, Bytes().u16(uint32_t(x)).zeros(2).u16(uint32_t(y)).zeros(2).u16(uint32_t(w)).zeros(2).u16(uint32_t(h)).zeros(2));
  }
  bool Save(const std::string& path) const {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    bool ok = WriteFile(f, data.data(), DWORD(data.size()), &wrote, nullptr) && wrote == data.size();
    CloseHandle(f);
    return ok;
  }
  std::vector<uint8_t> data;
};

// Drawing records.
inline Bytes Colour(uint8_t target, int r, int g, int b) {
  return Bytes().u8(target).u8(0).u16(uint32_t(r)).u16(uint32_t(g)).u16(uint32_t(b)).u16(0);
}
inline Bytes Rect(int l, int t, int r, int b) {
  return Bytes().u16(0).u32(uint32_t(l)).u32(uint32_t(t)).u32(uint32_t(r)).u32(uint32_t(b));
}
inline Bytes Point(int x, int y) { return Bytes().u32(uint32_t(x)).u32(uint32_t(y)); }
inline Bytes FontDefinition(uint32_t number, int size1200, const std::string& face, uint8_t style = 0) {
  Bytes b;
  b.u32(number).u16(uint32_t(size1200 * 3)).zeros(16).u8(style).zeros(4);
  b.wide(face);
  return b.to(289 - 6 + 1);
}
inline Bytes SelectFont(uint32_t number, int h, int v) {
  return Bytes().u32(number).u16(uint32_t(h * 3)).u16(uint32_t(v * 3));
}
// A text run at (x, y) spool units in the block, each character `advance` wide.
inline Bytes TextRun(int x, int y, const std::string& text, int advance) {
  Bytes b;
  b.u8(0).u16(uint32_t(x)).u16(uint32_t(y)).u32(1).u32(0).u32(0).u32(1);
  for (char c : text) b.u16(uint8_t(c));
  for (size_t i = 0; i < text.size(); ++i) b.u16(uint32_t(advance));
  return b;
}

// A Windows metafile written record by record (16-bit parameters).
struct Wmf {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(18, 0);
  uint16_t objects = 0;
  Wmf& Record(uint16_t function, const std::vector<int>& params) {
    uint32_t words = uint32_t(3 + params.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(words >> (8 * i)));
    bytes.push_back(uint8_t(function)), bytes.push_back(uint8_t(function >> 8));
    for (int v : params) bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8));
    return *this;
  }
  // The end record and the header; with a box, the placeable header before it.
  std::vector<uint8_t> Done(const int* box = nullptr) {
    Record(0, {});
    bytes[0] = 1, bytes[2] = 9, bytes[5] = 3, bytes[10] = uint8_t(objects);
    if (!box) return bytes;
    Bytes head;
    head.u32(0x9AC6CDD7).u16(0);
    for (int i = 0; i < 4; ++i) head.u16(uint32_t(box[i]));
    head.u16(1440).u32(0).u16(0);
    std::vector<uint8_t> out = head.b;
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  }
};
// A metafile box of one colour filling picture units 0..100 (a window of its own).
inline std::vector<uint8_t> WmfBox(int r, int g, int b) {
  Wmf w;
  w.objects = 2;
  w.Record(0x020B, {0, 0}).Record(0x020C, {100, 100});          // window origin and extent
  w.Record(0x02FC, {0, r | g << 8, b, 0}).Record(0x012D, {0});   // brush
  w.Record(0x02FA, {5, 0, 0, 0, 0}).Record(0x012D, {1});         // no pen
  w.Record(0x041B, {100, 100, 0, 0});
  return w.Done();
}
// The records of a metafile at the rectangle (spool units), in data records of `chunk` bytes.
inline std::vector<std::pair<uint8_t, Bytes>> MetafileRecords(uint8_t kind, int x1, int y1, int x2, int y2,
                                                              const std::vector<uint8_t>& bytes, size_t chunk = 64) {
  std::vector<std::pair<uint8_t, Bytes>> out;
  out.push_back({89, Bytes().u8(kind).u32(uint32_t(x1)).u32(uint32_t(y1)).u32(uint32_t(x2)).u32(uint32_t(y2)).u32(
                         uint32_t(bytes.size()))});
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    size_t n = std::min(chunk, bytes.size() - at);
    Bytes d;
    d.u32(uint32_t(n));
    d.b.insert(d.b.end(), bytes.begin() + long(at), bytes.begin() + long(at + n));
    out.push_back({90, d});
  }
  out.push_back({91, Bytes()});
  return out;
}

// The set-up records of a job published as PDF: the server settings block asking for PDF, then
// the PDF settings block with its file (text A) and title (text B).
inline Writer& PdfSettings(Writer& w, const std::string& file, const std::string& title) {
  Bytes block;
  block.zeros(264).u32(2).to(2579);
  w.Record(0xAE, block);
  Bytes settings;
  settings.u32(0).text(file).to(264).u32(1160).zeros(12).to(1160).wide(title);
  uint32_t total = uint32_t(settings.b.size());
  for (int i = 0; i < 4; ++i) settings.b[size_t(i)] = uint8_t(total >> (8 * i));
  return w.Record(0xB0, settings);
}

// A page of text in three faces, rules, a box, a bitmap and a metafile.
// `at` is the object's position in device units.
inline Writer SamplePage(Writer w, int pages = 1, int at = 600) {
  w.Record(144, FontDefinition(1, 200, "DejaVu Sans"));
  w.Record(144, FontDefinition(2, 200, "DejaVu Serif", 0x01));
  w.Record(144, FontDefinition(3, 200, "DejaVu Sans Mono", 0x40));
  Bytes bitmap;
  // 8 x 8 pixels of 24-bit colour, red.
  bitmap.u8(0).u8(0).f32(40).u32(8).u32(8).u8(8).u8(0).u8(0).u8(0).u16(0).u32(8 * 8 * 3);
  for (int i = 0; i < 64; ++i) bitmap.u8(0).u8(0).u8(255);
  for (int p = 0; p < pages; ++p) {
    std::vector<std::pair<uint8_t, Bytes>> body{
             {14, Colour(3, 0, 0, 0)},
              {56, SelectFont(1, 200, 200)},
              {57, TextRun(0, 300, "Alpha", 130)},
              {56, SelectFont(2, 200, 200)},
              {57, TextRun(0, 700, "Bravo", 130)},
              {56, SelectFont(3, 200, 200)},
              {57, TextRun(0, 1100, "Charlie", 130)},
              {14, Colour(0, 0, 0, 0)},
              {24, Bytes().u32(0).u32(1300).u32(3000).u32(1311).u8(1)},
              {14, Colour(1, 0, 0, 255)},
              {36, Rect(0, 1500, 1199, 2099)},
              {23, Point(1500, 1500)},
              {52, bitmap}};
    for (auto& r : MetafileRecords(0, 1500, 0, 2000, 500, WmfBox(0, 160, 0))) body.push_back(r);
    w.Object(at, at, body, 2000, 2000);
    w.Record(71);
  }
  return w.Record(69);
}

}  // namespace qcwriter
