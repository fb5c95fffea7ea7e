// OLE objects for the tests: a packed DIB of one colour, and an embedded object of a class
// without a server here, in the OLE 1 form after the storage header, presented by that DIB.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/data.h"
#include "objsvc/ole2store.h"
#include "vrplat/lebytes.h"
#include "zqe/zqe.h"

namespace oletest {
using Bytes = std::vector<std::uint8_t>;

// side x side pixels of one colour (24 bits, bottom up).
inline Bytes solidDib(std::uint8_t r, std::uint8_t g, std::uint8_t b, int side = 4) {
  const std::uint32_t row = std::uint32_t(side * 3 + 3) & ~3u;
  Bytes d(40 + row * std::uint32_t(side), 0);
  vrplat::le::Put32(d.data(), 40);
  vrplat::le::Put32(d.data() + 4, std::uint32_t(side));
  vrplat::le::Put32(d.data() + 8, std::uint32_t(side));
  vrplat::le::Put16(d.data() + 12, 1);
  vrplat::le::Put16(d.data() + 14, 24);
  vrplat::le::Put32(d.data() + 20, row * std::uint32_t(side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      std::uint8_t* p = d.data() + 40 + std::uint32_t(y) * row + 3 * std::uint32_t(x);
      p[0] = b, p[1] = g, p[2] = r;
    }
  return d;
}

// width x height pixels (24 bits, bottom up): the columns left of `split` red, the rest blue.
inline Bytes splitDib(int width, int height, int split) {
  const std::uint32_t row = std::uint32_t(width * 3 + 3) & ~3u;
  Bytes d(40 + row * std::uint32_t(height), 0);
  vrplat::le::Put32(d.data(), 40);
  vrplat::le::Put32(d.data() + 4, std::uint32_t(width));
  vrplat::le::Put32(d.data() + 8, std::uint32_t(height));
  vrplat::le::Put16(d.data() + 12, 1);
  vrplat::le::Put16(d.data() + 14, 24);
  vrplat::le::Put32(d.data() + 20, row * std::uint32_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = d.data() + 40 + std::uint32_t(y) * row + 3 * std::uint32_t(x);
      if (x < split) p[2] = 255; else p[0] = 255;
    }
  return d;
}

// The object as the storage functions write it into a document stream: present, the header,
// then the OLE 1 form with its native data and the DIB presentation sized (cx, cy) HIMETRIC.
inline Bytes storedObject(const Bytes& dib, const char* cls = "Gauge.Control.2", std::int32_t cx = 2540,
                          std::int32_t cy = -2540) {
  Bytes b = {1, 0};
  b.resize(242, 0);
  auto text = [&](const char* t) {
    vrplat::le::Append32(b, std::uint32_t(std::strlen(t) + 1));
    b.insert(b.end(), t, t + std::strlen(t) + 1);
  };
  vrplat::le::Append32(b, 0x501);
  vrplat::le::Append32(b, 2);
  text(cls);
  text("");
  text("");
  vrplat::le::Append32(b, 3);
  b.insert(b.end(), {1, 2, 3});
  vrplat::le::Append32(b, 0x501);
  vrplat::le::Append32(b, 5);
  text("DIB");
  vrplat::le::Append32(b, std::uint32_t(cx));
  vrplat::le::Append32(b, std::uint32_t(cy));
  vrplat::le::Append32(b, std::uint32_t(dib.size()));
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// How many pixels of the colour an object drawn alone shows.
inline long pixelsOf(UIManager* d, UIObject* o, COLORREF c) {
  HBITMAP picture = nullptr;
  if (FMobjectsToBitmap(d, &picture, 1, &o) != 0 || !picture) return 0;
  BITMAP bm{};
  GetObjectA(picture, sizeof bm, &bm);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  long n = 0;
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x) n += GetPixel(dc, x, y) == c;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  return n;
}

// The stored object read as the storage functions read it from a document stream, or null.
inline OLE2STORAGE* storageOf(const Bytes& stored) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, stored.size());
  if (!memory) return nullptr;
  std::memcpy(GlobalLock(memory), stored.data(), stored.size());
  GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  OLE2STORAGE* object = nullptr;
  if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY) == 0) {
    s->sourceSize = LONG(stored.size());
    object = LoadOLE2(s);
    bioClose(s, nullptr);
  }
  GlobalFree(memory);
  return object;
}

// The bytes of a BLOB field of a table's first record as the engine keeps them (empty when
// they cannot be read).
inline Bytes firstRecordBlob(hZqeDb db, const char* path, WORD field) {
  Bytes out;
  hZqeCur cur = 0;
  if (ZqeOpenTable(db, path, "", "", "", 0, 0, 0, 0, 0, nullptr, &cur)) return out;
  ZqeCursorProps props{};
  ZqeGetCursorProps(cur, &props);
  std::vector<BYTE> rec(props.recBufSize);
  DWORD size = 0, got = 0;
  if (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK &&
      ZqeOpenBlob(cur, rec.data(), field, ZQE_BLOB_READONLY) == ZQE_OK &&
      ZqeGetBlobSize(cur, rec.data(), field, &size) == ZQE_OK) {
    out.resize(size);
    if (size && ZqeGetBlob(cur, rec.data(), field, 0, size, out.data(), &got) != ZQE_OK) out.clear();
    ZqeFreeBlob(cur, rec.data(), field);
  }
  ZqeCloseCursor(&cur);
  return out;
}

// The stored object written into an OLE field of a table's first record, in the OLE BLOB layout
// (subtype 25) or the dBASE one (27): true when read, written and the record modified.
inline bool putFirstRecordObject(hZqeDb db, const char* path, WORD field, const Bytes& stored, int subType = 25) {
  OLE2STORAGE* object = storageOf(stored);
  if (!object) return false;
  bool ok = false;
  hZqeCur cur = 0;
  if (ZqeOpenTable(db, path, "", "", "", 0, 0, 0, 0, 0, nullptr, &cur) == ZQE_OK) {
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    ok = ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK &&
         FBwriteOle2ObjBlob(std::uint32_t(cur), rec.data(), field, subType, object) == 0 &&
         ZqeModifyRecord(cur, rec.data(), 1) == ZQE_OK;
    ZqeCloseCursor(&cur);
  }
  KillOLE2(object);
  return ok;
}
}  // namespace oletest
