// Metafile playback: Windows metafiles record by record through the context's own mapping, and
// enhanced metafiles with their coordinates fitted to the target rectangle. Each record is
// checked against its own size before a parameter is read; a record that asks for more
// parameters than it holds is passed over.
#include "win32/metafile.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emfrecord.h"
#include "gdiobj.h"
#include "win32/errors.h"
#include "win32/gdisurface.h"
#include "vrplat/lebytes.h"

namespace vrgdi {
namespace {

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
// The size of the header in bytes; WmfValid and EnumMetaFile both start at the first record behind
// it.
constexpr size_t kWmfHeader = 18;

// Holds both kinds of metafile; the object type tells them apart. The bytes are checked once,
// before the object enters the table, and the playing loops trust the record sizes in them from
// then on.
struct MetafileObject : GdiObject {
  explicit MetafileObject(DWORD type) : GdiObject(type) {}
  std::vector<BYTE> bytes;
  WORD objects = 0;  // the picture's object table
};

uint16_t U16(const BYTE* p) { return vrplat::le::Get16(p); }
uint32_t U32(const BYTE* p) { return vrplat::le::Get32(p); }

// The type is part of the lookup, so a Windows metafile's handle given to an enhanced metafile
// call is not found, and the other way round.
MetafileObject* FindMetafile(HANDLE handle, DWORD type) { return FindAs<MetafileObject>(handle, type); }

// The parameters of a Windows metafile record, as many as its size holds.
struct Params {
  // Points into the caller's word buffer, which has to outlive this view.
  const WORD* words;
  size_t count;
  // Signed, as coordinates are: 0xFFFF reads as -1. An index past the end reads as 0, so a short
  // record cannot make a simple case read outside its words.
  int16_t operator[](size_t i) const { return i < count ? int16_t(words[i]) : 0; }
  WORD U(size_t i) const { return i < count ? words[i] : 0; }
  // The low word comes first: the words 0x3344, 0x1122 make 0x11223344.
  DWORD Long(size_t i) const { return DWORD(U(i)) | DWORD(U(i + 1)) << 16; }
  // Not checked against `count`; callers test the count or use BytesFrom before they read through
  // it.
  const BYTE* Bytes(size_t i) const { return reinterpret_cast<const BYTE*>(words + i); }
  size_t BytesFrom(size_t i) const { return i < count ? (count - i) * 2 : 0; }
};

// A new object of the picture goes into the first free slot of its table.
void KeepObject(HANDLETABLE* table, UINT objects, HGDIOBJ object) {
  // Later records name objects by slot number, so slots must fill in this order. A null object
  // leaves its slot free for the next one, and an object that finds the table full is deleted
  // because nothing else would own it.
  for (UINT i = 0; i < objects; ++i)
    if (!table->objectHandle[i]) {
      table->objectHandle[i] = object;
      return;
    }
  if (object) DeleteObject(object);
}

// Points of a 16-bit record: `n` pairs from parameter `from`, when the record holds them.
bool Points16(const Params& p, size_t from, size_t n, std::vector<POINT>& out) {
  // Pairs are stored x first, unlike the parameters of the single-point records, which have y
  // first.
  if (from + 2 * n > p.count) return false;
  out.resize(n);
  for (size_t i = 0; i < n; ++i) out[i] = POINT{p[from + 2 * i], p[from + 2 * i + 1]};
  return true;
}

std::string NarrowText(const BYTE* bytes, size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

// A packed bitmap of a blit record: its header, colours and rows all within the record.
bool DibOf(const BYTE* bytes, size_t size, const BITMAPINFO** info, const void** rows) {
  // On success `info` and `rows` point into `bytes`, which must stay alive while they are used.
  vrplat::gdi::PackedDib dib;
  if (!vrplat::gdi::ReadPackedDib(bytes, size, &dib)) return false;
  *info = reinterpret_cast<const BITMAPINFO*>(bytes);
  *rows = bytes + dib.bitsOffset;
  return true;
}

// A mono pattern brush from a 1-bit packed bitmap: its bits as they stand, 1 the background.
HBRUSH MonoBrushOf(const BYTE* packed, const vrplat::gdi::PackedDib& dib) {
  const LONG width = dib.header.biWidth, height = dib.header.biHeight < 0 ? -dib.header.biHeight : dib.header.biHeight;
  if (width <= 0 || width > 256 || height <= 0 || height > 256) return nullptr;
  // The source rows are padded to 32 bits and those of CreateBitmap to 16: a row 8 pixels wide
  // takes 4 bytes in the one and 2 in the other.
  const size_t stride = ((size_t(width) + 31) / 32) * 4, rowBytes = (size_t(width) + 15) / 16 * 2;
  std::vector<BYTE> rows(rowBytes * size_t(height), 0);
  for (LONG y = 0; y < height; ++y) {
    // A negative height means the top row is stored first. Otherwise the rows are turned over: at
    // a height of 8, row 0 is taken from stored row 7.
    const LONG from = dib.header.biHeight < 0 ? y : height - 1 - y;
    std::memcpy(&rows[size_t(y) * rowBytes], packed + dib.bitsOffset + size_t(from) * stride, std::min(rowBytes, stride));
  }
  HBITMAP bits = CreateBitmap(int(width), int(height), 1, 1, rows.data());
  if (!bits) return nullptr;
  HBRUSH brush = CreatePatternBrush(bits);
  // The brush keeps its own copy of the pattern, so the bitmap can go at once.
  DeleteObject(bits);
  return brush;
}

// Plays one record by calling the public drawing functions. Records that are unknown or too short
// for their own counts return TRUE, which passes them over; many of the others return the result
// of the call they make.
BOOL PlayWmfRecord(HDC dc, HANDLETABLE* table, const BYTE* record, size_t size, UINT objects) {
  // Six bytes are the record's head: its size in 4 and its function in 2. The parameters follow.
  if (size < 6) return FALSE;
  // Parameters are copied out so that an odd address in the caller's bytes reads safely.
  std::vector<WORD> words((size - 6) / 2);
  if (!words.empty()) std::memcpy(words.data(), record + 6, words.size() * 2);
  Params p{words.data(), words.size()};
  WORD function = U16(record + 4);
  std::vector<POINT> points;
  switch (function) {
    case META_SETBKCOLOR: SetBkColor(dc, p.Long(0)); return TRUE;
    case META_SETBKMODE: SetBkMode(dc, p[0]); return TRUE;
    case META_SETMAPMODE: SetMapMode(dc, p[0]); return TRUE;
    case META_SETROP2: SetROP2(dc, p[0]); return TRUE;
    case META_SETPOLYFILLMODE: SetPolyFillMode(dc, p[0]); return TRUE;
    case META_SETSTRETCHBLTMODE: SetStretchBltMode(dc, p[0]); return TRUE;
    case META_SETTEXTCOLOR: SetTextColor(dc, p.Long(0)); return TRUE;
    case META_SETTEXTALIGN: SetTextAlign(dc, p.U(0)); return TRUE;
    // Parameters are stored in the reverse order of the call's arguments, so y is p[0] and x is
    // p[1]. The same holds for the boxes and scales below, where the last argument is p[0].
    case META_SETWINDOWORG: return SetWindowOrgEx(dc, p[1], p[0], nullptr);
    case META_SETWINDOWEXT: return SetWindowExtEx(dc, p[1], p[0], nullptr);
    case META_SETVIEWPORTORG: return SetViewportOrgEx(dc, p[1], p[0], nullptr);
    case META_SETVIEWPORTEXT: return SetViewportExtEx(dc, p[1], p[0], nullptr);
    case META_OFFSETWINDOWORG: return OffsetWindowOrgEx(dc, p[1], p[0], nullptr);
    case META_OFFSETVIEWPORTORG: return OffsetViewportOrgEx(dc, p[1], p[0], nullptr);
    case META_SCALEWINDOWEXT: return ScaleWindowExtEx(dc, p[3], p[2], p[1], p[0], nullptr);
    case META_SCALEVIEWPORTEXT: return ScaleViewportExtEx(dc, p[3], p[2], p[1], p[0], nullptr);
    case META_MOVETO: return MoveToEx(dc, p[1], p[0], nullptr);
    case META_LINETO: return LineTo(dc, p[1], p[0]);
    case META_EXCLUDECLIPRECT: ExcludeClipRect(dc, p[3], p[2], p[1], p[0]); return TRUE;
    case META_INTERSECTCLIPRECT: IntersectClipRect(dc, p[3], p[2], p[1], p[0]); return TRUE;
    case META_ELLIPSE: return Ellipse(dc, p[3], p[2], p[1], p[0]);
    case META_RECTANGLE: return Rectangle(dc, p[3], p[2], p[1], p[0]);
    case META_ROUNDRECT: return RoundRect(dc, p[5], p[4], p[3], p[2], p[1], p[0]);
    case META_ARC: return Arc(dc, p[7], p[6], p[5], p[4], p[3], p[2], p[1], p[0]);
    // The raster operation takes the first two words; height, width, y and x follow it.
    case META_PATBLT: return PatBlt(dc, p[5], p[4], p[3], p[2], p.Long(0));
    case META_SETPIXEL: SetPixel(dc, p[3], p[2], p.Long(0)); return TRUE;
    case META_SAVEDC: return SaveDC(dc) != 0;
    // The signed read matters: a negative number counts back from the latest saved state.
    case META_RESTOREDC: return RestoreDC(dc, p[0]);
    case META_POLYGON:
    case META_POLYLINE: {
      int n = p[0];
      // The count is read as signed, so one above 32767 becomes negative and the record is passed
      // over.
      if (n <= 0 || !Points16(p, 1, size_t(n), points)) return TRUE;
      return function == META_POLYGON ? Polygon(dc, points.data(), n) : Polyline(dc, points.data(), n);
    }
    case META_POLYPOLYGON: {
      int polygons = p[0];
      // One word for the number of polygons and one count for each must be there before the counts
      // are read.
      if (polygons <= 0 || size_t(polygons) + 1 > p.count) return TRUE;
      std::vector<INT> counts(static_cast<size_t>(polygons));
      size_t total = 0;
      for (int i = 0; i < polygons; ++i) {
        counts[size_t(i)] = p[1 + size_t(i)];
        if (counts[size_t(i)] <= 0) return TRUE;
        total += size_t(counts[size_t(i)]);
      }
      // All the points follow the counts in one run. Two polygons of 3 and 4 points need 1 + 2 + 2
      // * 7 = 17 words.
      if (!Points16(p, 1 + size_t(polygons), total, points)) return TRUE;
      return PolyPolygon(dc, points.data(), counts.data(), polygons);
    }
    case META_TEXTOUT: {
      size_t n = p.U(0);
      // The text is padded to whole words, with y and then x behind it. For 5 characters it takes
      // 3 words, so y is p[4], x is p[5] and the record needs 6 words.
      size_t words16 = (n + 1) / 2;
      if (1 + words16 + 2 > p.count) return TRUE;
      std::string text = NarrowText(p.Bytes(1), n);
      return TextOutA(dc, p[1 + words16 + 1], p[1 + words16], text.data(), int(n));
    }
    case META_EXTTEXTOUT: {
      int y = p[0], x = p[1];
      size_t n = p.U(2);
      WORD options = p.U(3);
      size_t at = 4;
      RECT box{}, *rect = nullptr;
      // The box is in the record only when one of these options is set; without it the text starts
      // 4 words earlier.
      if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        if (at + 4 > p.count) return TRUE;
        box = RECT{p[at], p[at + 1], p[at + 2], p[at + 3]};
        rect = &box;
        at += 4;
      }
      size_t words16 = (n + 1) / 2;
      if (at + words16 > p.count) return TRUE;
      std::string text = NarrowText(p.Bytes(at), n);
      at += words16;
      std::vector<INT> dx;
      // The advances are optional. When the words left do not hold one for each character, none
      // are used and the call gets null.
      if (at + n <= p.count)
        for (size_t i = 0; i < n; ++i) dx.push_back(p[at + i]);
      // Only the two options handled here are passed on.
      return ExtTextOutA(dc, x, y, options & (ETO_OPAQUE | ETO_CLIPPED), rect, text.data(), UINT(n),
                         dx.empty() ? nullptr : dx.data());
    }
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB: {
      // Raster operation (32 bits), then for STRETCHDIB the colour usage, then the source and
      // target boxes from the last parameter back, then the packed bitmap.
      bool stretch = function != META_DIBBITBLT;
      // The usage word of STRETCHDIB moves its boxes from word 2 to word 3. Its bitmap then starts
      // at word 3 + 8 = 11, and that of DIBBITBLT at 2 + 6 = 8.
      size_t boxAt = function == META_STRETCHDIB ? 3 : 2;
      size_t boxWords = stretch ? 8 : 6;
      if (boxAt + boxWords > p.count) return TRUE;
      DWORD rop = p.Long(0);
      UINT usage = function == META_STRETCHDIB ? p.U(2) : DIB_RGB_COLORS;
      int sh, sw, sy, sx, dh, dw, dy, dx;
      if (stretch) {
        sh = p[boxAt], sw = p[boxAt + 1], sy = p[boxAt + 2], sx = p[boxAt + 3];
        dh = p[boxAt + 4], dw = p[boxAt + 5], dy = p[boxAt + 6], dx = p[boxAt + 7];
      } else {
        sy = p[boxAt], sx = p[boxAt + 1], dh = p[boxAt + 2], dw = p[boxAt + 3], dy = p[boxAt + 4], dx = p[boxAt + 5];
        // This record has no source size of its own: the blit is one to one.
        sh = dh, sw = dw;
      }
      const BITMAPINFO* info;
      const void* rows;
      size_t from = boxAt + boxWords;
      // The bitmap starts on a 16-bit boundary of the record: read from an aligned copy.
      std::vector<DWORD> aligned((p.BytesFrom(from) + 3) / 4);
      // `info` and `rows` will point into this copy, so it has to live until StretchDIBits has
      // returned.
      if (!aligned.empty()) std::memcpy(aligned.data(), p.Bytes(from), p.BytesFrom(from));
      if (!DibOf(reinterpret_cast<const BYTE*>(aligned.data()), p.BytesFrom(from), &info, &rows)) return function == META_STRETCHDIB ? TRUE : PatBlt(dc, dx, dy, dw, dh, rop);
      StretchDIBits(dc, dx, dy, dw, dh, sx, sy, sw, sh, rows, info, usage, rop);
      return TRUE;
    }
    case META_SELECTOBJECT: {
      WORD i = p.U(0);
      // An index outside the table or an empty slot leaves the selection as it is.
      if (i < objects && table->objectHandle[i]) SelectObject(dc, table->objectHandle[i]);
      return TRUE;
    }
    case META_DELETEOBJECT: {
      WORD i = p.U(0);
      if (i < objects && table->objectHandle[i]) {
        HGDIOBJ object = table->objectHandle[i];
        // An object still selected goes back to the context's default first.
        DWORD type = GetObjectType(object);
        if (GetCurrentObject(dc, type) == object) {
          // Only pens, brushes and fonts have a default to go back to here; -1 skips the step for
          // other types.
          int stock = type == OBJ_PEN ? BLACK_PEN : type == OBJ_BRUSH ? WHITE_BRUSH : type == OBJ_FONT ? SYSTEM_FONT : -1;
          if (stock >= 0) SelectObject(dc, GetStockObject(stock));
        }
        DeleteObject(object);
        // The emptied slot can be taken by the next object that is created, and the clean-up in
        // EnumMetaFile does not delete the object a second time.
        table->objectHandle[i] = nullptr;
      }
      return TRUE;
    }
    case META_CREATEPENINDIRECT: {
      // Style, width as an x and y pair, and a colour of two words. The y part of the width is not
      // used.
      if (p.count < 5) return TRUE;
      // End and join bits in the style make a wide pen a geometric one.
      const WORD style = p.U(0);
      // At a width of 1 or less the end and join bits are dropped and an ordinary pen is made.
      if ((style & (PS_ENDCAP_MASK | PS_JOIN_MASK)) && p[1] > 1) {
        LOGBRUSH b{BS_SOLID, p.Long(3), 0};
        KeepObject(table, objects, ExtCreatePen(PS_GEOMETRIC | style, DWORD(p[1]), &b, 0, nullptr));
        return TRUE;
      }
      KeepObject(table, objects, CreatePen(style & PS_STYLE_MASK, p[1], p.Long(3)));
      return TRUE;
    }
    case META_CREATEBRUSHINDIRECT: {
      // Style, a colour of two words, and the hatch.
      if (p.count < 4) return TRUE;
      LOGBRUSH b{UINT(p.U(0)), p.Long(1), ULONG_PTR(p.U(3))};
      KeepObject(table, objects, CreateBrushIndirect(&b));
      return TRUE;
    }
    case META_DIBCREATEPATTERNBRUSH: {
      HBRUSH brush = nullptr;
      vrplat::gdi::PackedDib dib;
      // The first word is the brush style and the second the colour usage; the packed bitmap
      // begins at word 2.
      if (p.count > 2 && vrplat::gdi::ReadPackedDib(p.Bytes(2), p.BytesFrom(2), &dib)) {
        // BS_PATTERN: a mono pattern drawn in the context's text and background colours.
        if (p.U(0) == BS_PATTERN && dib.header.biBitCount == 1)
          brush = MonoBrushOf(p.Bytes(2), dib);
        else
          brush = CreateDIBPatternBrushPt(p.Bytes(2), p.U(1));
      }
      // A slot is taken even for a pattern that does not make a brush, so later indexes hold.
      KeepObject(table, objects, brush ? HGDIOBJ(brush) : HGDIOBJ(CreateSolidBrush(0)));
      return TRUE;
    }
    case META_CREATEFONTINDIRECT: {
      // Five words and eight single bytes make up the fixed part; the face name starts at word 9
      // and may be missing.
      if (p.count < 9) return TRUE;
      LOGFONTA f{};
      f.lfHeight = p[0], f.lfWidth = p[1], f.lfEscapement = p[2], f.lfOrientation = p[3], f.lfWeight = p[4];
      const BYTE* b = p.Bytes(5);
      f.lfItalic = b[0], f.lfUnderline = b[1], f.lfStrikeOut = b[2], f.lfCharSet = b[3];
      f.lfOutPrecision = b[4], f.lfClipPrecision = b[5], f.lfQuality = b[6], f.lfPitchAndFamily = b[7];
      // The name is limited by the bytes the record has and by the field. `f` starts zeroed, so
      // the last byte stays the terminator even for a name that fills the rest.
      size_t faceBytes = std::min<size_t>(p.BytesFrom(9), LF_FACESIZE - 1);
      std::memcpy(f.lfFaceName, p.Bytes(9), strnlen(reinterpret_cast<const char*>(p.Bytes(9)), faceBytes));
      KeepObject(table, objects, CreateFontIndirectA(&f));
      return TRUE;
    }
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEREGION:
      // Kept as a plain object so that the slots of the objects after it stay in place.
      KeepObject(table, objects, CreateSolidBrush(0));
      return TRUE;
    default:
      return TRUE;
  }
}

// Checks a Windows metafile's records: each at least its head, all within the bytes, up to the
// end record (or the bytes' end).
bool WmfValid(const BYTE* data, size_t size, WORD* objects) {
  // The header gives its own size in words: 9 words are the 18 bytes of kWmfHeader.
  if (!data || size < kWmfHeader || U16(data + 2) != 9) return false;
  *objects = U16(data + 10);
  size_t at = kWmfHeader;
  while (at + 6 <= size) {
    // Sizes count 16-bit words; doubling in 64 bits cannot wrap round to a small number that would
    // pass the test below.
    uint64_t bytes = uint64_t(U32(data + at)) * 2;
    // The lower limit also keeps the loop moving: a size of 0 would stay on the same record for
    // ever.
    if (bytes < 6 || bytes > size - at) return false;
    if (U16(data + at + 4) == 0) return true;
    at += size_t(bytes);
  }
  // Without an end record the last record has to finish exactly at the end; a few bytes left over
  // make the data invalid.
  return at == size;
}

// A scale and an offset for each axis. With sx = 0.5 and ox = 10, x = 100 lands on 60. The results
// are logical units of the target context, whose own mapping still applies after this.
struct EmfFit {
  double sx, sy, ox, oy;  // logical picture units to the target
  POINT At(LONG x, LONG y) const { return POINT{LONG(std::lround(x * sx + ox)), LONG(std::lround(y * sy + oy))}; }
  // Scales by the x axis and takes its absolute value, so a mirrored target does not turn widths
  // negative. A small length can round to 0, so callers that need at least 1 enforce it
  // themselves.
  LONG Len(LONG v) const { return LONG(std::lround(v * std::fabs(sx))); }
};

// Plays one enhanced record. Offsets count from the start of the record, with its type at 0, its
// size at 4 and its own fields from 8 on. A record that fails its checks is passed over without a
// result.
void PlayEmfRecord(HDC dc, const BYTE* r, size_t size, const EmfFit& fit, std::vector<HGDIOBJ>& table) {
  DWORD type = U32(r);
  // A field past the end of the record reads as 0.
  auto L = [&](size_t off) -> LONG { return off + 4 <= size ? LONG(U32(r + off)) : 0; };
  auto point = [&](size_t off) { return fit.At(L(off), L(off + 4)); };
  auto object = [&](DWORD index) -> HGDIOBJ {
    // The high bit marks a stock object, which is not in the table; the rest of the index is its
    // number.
    if (index & ENHMETA_STOCK_OBJECT) return GetStockObject(int(index & 0x7FFFFFFF));
    return index < table.size() ? table[index] : nullptr;
  };
  auto keep = [&](DWORD index, HGDIOBJ o) {
    // Takes over `o`: it ends up in the table or is deleted. Index 0 stands for the metafile
    // itself and is never filled.
    if (index == 0 || index >= table.size() || !o) {
      if (o) DeleteObject(o);
      return;
    }
    // A record may reuse an index that still holds an object; the old one would otherwise be lost
    // without being deleted.
    if (table[index]) DeleteObject(table[index]);
    table[index] = o;
  };
  std::vector<POINT> pts;
  switch (type) {
    case EMR_SETBKMODE: SetBkMode(dc, L(8)); break;
    case EMR_SETPOLYFILLMODE: SetPolyFillMode(dc, L(8)); break;
    case EMR_SETROP2: SetROP2(dc, L(8)); break;
    case EMR_SETSTRETCHBLTMODE: SetStretchBltMode(dc, L(8)); break;
    case EMR_SETTEXTALIGN: SetTextAlign(dc, UINT(L(8))); break;
    case EMR_SETTEXTCOLOR: SetTextColor(dc, COLORREF(L(8))); break;
    case EMR_SETBKCOLOR: SetBkColor(dc, COLORREF(L(8))); break;
    case EMR_SAVEDC: SaveDC(dc); break;
    case EMR_RESTOREDC: RestoreDC(dc, L(8)); break;
    case EMR_MOVETOEX: { POINT a = point(8); MoveToEx(dc, a.x, a.y, nullptr); break; }
    case EMR_LINETO: { POINT a = point(8); LineTo(dc, a.x, a.y); break; }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT:
    case EMR_INTERSECTCLIPRECT: {
      // The two corners at 8 and 16 end at byte 24; a rounded rectangle needs 8 more for its
      // corner size, which is checked below.
      if (size < 24) break;
      POINT a = point(8), b = point(16);
      if (type == EMR_RECTANGLE) Rectangle(dc, a.x, a.y, b.x, b.y);
      else if (type == EMR_ELLIPSE) Ellipse(dc, a.x, a.y, b.x, b.y);
      else if (type == EMR_INTERSECTCLIPRECT) IntersectClipRect(dc, a.x, a.y, b.x, b.y);
      else if (size >= 32) RoundRect(dc, a.x, a.y, b.x, b.y, fit.Len(L(24)), fit.Len(L(28)));
      break;
    }
    case EMR_ARC: {
      if (size < 40) break;
      POINT a = point(8), b = point(16), from = point(24), to = point(32);
      Arc(dc, a.x, a.y, b.x, b.y, from.x, from.y, to.x, to.y);
      break;
    }
    case EMR_BITBLT: {
      // Only a blit without a source (a pattern fill) is played.
      if (size < 100 || U32(r + 88) != 0) break;
      // The far corner is mapped as a point, not the width, so that boxes that touch in the
      // picture still touch. At a scale of 0.5, a box from 0 to 3 ends at 2, which is where the
      // next one, from 3, begins.
      POINT a = point(24), b = fit.At(L(24) + L(32), L(28) + L(36));
      PatBlt(dc, a.x, a.y, b.x - a.x, b.y - a.y, DWORD(L(40)));
      break;
    }
    case EMR_EXTCREATEPEN:
      // The pen's brush: style, colour, hatch after its style and width.
      if (size >= 52) {
        LOGBRUSH b{UINT(L(36)), COLORREF(L(40)), 0};
        const DWORD style = DWORD(L(28));
        // The width of a cosmetic pen has to be 1, so only geometric pens are scaled, and those
        // never below 1.
        const LONG width = (style & PS_TYPE_MASK) == PS_GEOMETRIC ? std::max<LONG>(1, fit.Len(L(32))) : 1;
        keep(U32(r + 8), ExtCreatePen(style, DWORD(width), &b, 0, nullptr));
      }
      break;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      if (size < 32) break;
      uint64_t hOff = U32(r + 16), hSize = U32(r + 20), bOff = U32(r + 24), bSize = U32(r + 28);
      // The offsets and sizes are held in 64 bits so that the sums cannot wrap. The rows must
      // follow the header directly because both are read as one packed bitmap.
      if (hOff > size || hSize > size - hOff || bOff > size || bSize > size - bOff || bOff != hOff + hSize) break;
      vrplat::gdi::PackedDib dib;
      if (!vrplat::gdi::ReadPackedDib(r + hOff, size_t(hSize + bSize), &dib)) break;
      keep(U32(r + 8), type == EMR_CREATEMONOBRUSH && dib.header.biBitCount == 1
                           ? MonoBrushOf(r + hOff, dib)
                           : CreateDIBPatternBrushPt(r + hOff, DIB_RGB_COLORS));
      break;
    }
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIER:
    case EMR_POLYGON16:
    case EMR_POLYLINE16: {
      // Bounds (16 bytes), the count, then the points: 32-bit pairs, or 16-bit ones for *16.
      if (size < 28) break;
      uint64_t n = U32(r + 24);
      bool small = type == EMR_POLYGON16 || type == EMR_POLYLINE16;
      // With a 64-bit count the product cannot wrap, so a huge count fails the size test before
      // memory is taken for the points.
      uint64_t need = 28 + n * (small ? 4 : 8);
      if (n == 0 || need > size) break;
      pts.resize(size_t(n));
      for (size_t i = 0; i < n; ++i) {
        const BYTE* q = r + 28 + i * (small ? 4 : 8);
        // The 16-bit values go through int16_t to keep their sign.
        pts[i] = small ? fit.At(int16_t(U16(q)), int16_t(U16(q + 2))) : fit.At(LONG(U32(q)), LONG(U32(q + 4)));
      }
      if (type == EMR_POLYGON || type == EMR_POLYGON16) Polygon(dc, pts.data(), int(n));
      else if (type == EMR_POLYBEZIER) PolyBezier(dc, pts.data(), DWORD(n));
      else Polyline(dc, pts.data(), int(n));
      break;
    }
    case EMR_CREATEPEN:
      // A width that scales down to 0 is allowed here: CreatePen takes it as a pen one pixel wide.
      if (size >= 28) keep(U32(r + 8), CreatePen(L(12), std::max<LONG>(0, fit.Len(L(16))), COLORREF(L(24))));
      break;
    case EMR_CREATEBRUSHINDIRECT:
      if (size >= 24) {
        LOGBRUSH b{UINT(L(12)), COLORREF(L(16)), ULONG_PTR(L(20))};
        keep(U32(r + 8), CreateBrushIndirect(&b));
      }
      break;
    case EMR_EXTCREATEFONTINDIRECTW:
      // Twelve bytes up to the font, 28 for its numbers and flags, and 64 for a face name of 32
      // wide characters.
      if (size >= 12 + 28 + 64) {
        LOGFONTA f{};
        // The height follows the y scale and keeps its sign, which tells a character height from a
        // cell height.
        f.lfHeight = LONG(std::lround(L(12) * std::fabs(fit.sy)));
        f.lfWidth = fit.Len(L(16));
        f.lfEscapement = L(20), f.lfOrientation = L(24), f.lfWeight = L(28);
        // Copies the eight single-byte fields from lfItalic to lfPitchAndFamily in one go; they
        // lie next to each other in the same order in both layouts.
        std::memcpy(&f.lfItalic, r + 32, 8);
        for (size_t i = 0; i < LF_FACESIZE - 1; ++i) {
          uint16_t c = U16(r + 40 + 2 * i);
          if (!c) break;
          // The face name is narrowed to single bytes; characters above 255 become question marks.
          // The zeroed structure supplies the terminator.
          f.lfFaceName[i] = char(c < 256 ? c : '?');
        }
        keep(U32(r + 8), CreateFontIndirectA(&f));
      }
      break;
    case EMR_SELECTOBJECT:
      if (HGDIOBJ o = object(U32(r + 8))) SelectObject(dc, o);
      break;
    case EMR_DELETEOBJECT: {
      DWORD i = U32(r + 8);
      if (i < table.size() && table[i]) {
        DWORD kind = GetObjectType(table[i]);
        // As in the Windows records, a selected object is replaced by a stock one before it is
        // deleted.
        if (GetCurrentObject(dc, kind) == table[i])
          SelectObject(dc, GetStockObject(kind == OBJ_PEN ? BLACK_PEN : kind == OBJ_FONT ? SYSTEM_FONT : WHITE_BRUSH));
        DeleteObject(table[i]);
        table[i] = nullptr;
      }
      break;
    }
    case EMR_EXTTEXTOUTW: {
      // Bounds, graphics mode, scales, then the text record: reference point, count, offset of
      // the characters, options, rectangle, offset of the advances.
      if (size < 76) break;
      POINT at = point(36);
      uint64_t n = U32(r + 44), off = U32(r + 48), dxOff = U32(r + 72);
      // The offset of the characters counts from the start of the record, and both they and the
      // advances are checked against its size.
      if (n == 0 || off > size || n * 2 > size - off) break;
      std::string text;
      for (size_t i = 0; i < n; ++i) {
        uint16_t c = U16(r + off + 2 * i);
        text += char(c < 256 ? c : '?');
      }
      std::vector<INT> dx;
      // Advances that are absent or do not fit in the record are left out as a whole. Each one is
      // scaled and rounded on its own.
      if (dxOff && dxOff <= size && n * 4 <= size - dxOff)
        for (size_t i = 0; i < n; ++i) dx.push_back(fit.Len(LONG(U32(r + dxOff + 4 * i))));
      // The options and the rectangle of the record are not passed on.
      ExtTextOutA(dc, at.x, at.y, 0, nullptr, text.data(), UINT(n), dx.empty() ? nullptr : dx.data());
      break;
    }
    case EMR_STRETCHDIBITS: {
      // Bounds, target x y, source x y w h, offsets and sizes of the header and the rows, usage,
      // raster operation, target w h.
      if (size < 80) break;
      uint64_t hOff = U32(r + 48), hSize = U32(r + 52), bOff = U32(r + 56), bSize = U32(r + 60);
      if (hOff > size || hSize > size - hOff || bOff > size || bSize > size - bOff || hSize < sizeof(BITMAPINFOHEADER))
        break;
      vrplat::gdi::PackedDib dib;
      // The header and the rows may lie apart in this record, so the rows' length is checked on
      // its own against the size the record gives for them.
      if (!vrplat::gdi::ReadPackedDib(r + hOff, size_t(hSize), &dib, false) || dib.imageBytes > bSize) break;
      POINT a = point(24), b = fit.At(L(24) + L(72), L(28) + L(76));
      StretchDIBits(dc, a.x, a.y, b.x - a.x, b.y - a.y, L(32), L(36), L(40), L(44), r + bOff,
                    reinterpret_cast<const BITMAPINFO*>(r + hOff), UINT(L(64)), DWORD(L(68)));
      break;
    }
    // Records that change the mapping have no case and end up here: positions are placed by `fit`
    // alone.
    default: break;
  }
}

}  // namespace
}  // namespace vrgdi

using namespace vrgdi;

// Checks the data before it takes a copy, so the caller may free its bytes afterwards. The lock is
// needed only to enter the finished object into the table.
WINBASEAPI HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* data) {
  WORD objects = 0;
  if (!WmfValid(data, size, &objects)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto m = std::make_unique<MetafileObject>(OBJ_METAFILE);
  m->bytes.assign(data, data + size);
  m->objects = objects;
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  return reinterpret_cast<HMETAFILE>(AddObject(std::move(m)));
}

namespace vrgdi {
namespace {
// A bytes copy (null data: the size) as the Get...Bits calls give it.
UINT CopyBytes(const std::vector<BYTE>& bytes, UINT size, void* data) {
  // Asking for the size writes nothing. A buffer that is too small is not filled in part: the call
  // returns 0.
  if (!data) return UINT(bytes.size());
  if (size < bytes.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  return UINT(bytes.size());
}
}  // namespace
}  // namespace vrgdi

WINBASEAPI UINT WINAPI GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  MetafileObject* m = FindMetafile(metafile, OBJ_METAFILE);
  return m ? CopyBytes(m->bytes, size, data) : 0;
}

WINBASEAPI BOOL WINAPI DeleteMetaFile(HMETAFILE metafile) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  // Checking the type first keeps this call from removing an object of another kind.
  if (!FindMetafile(metafile, OBJ_METAFILE)) return FALSE;
  RemoveObject(metafile);
  return TRUE;
}

WINBASEAPI BOOL WINAPI PlayMetaFileRecord(HDC dc, LPHANDLETABLE table, LPMETARECORD record, UINT objects) {
  if (!record || !table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The length comes from the record itself, so the caller must pass a record that really has that
  // many bytes.
  uint64_t bytes = uint64_t(record->rdSize) * 2;
  if (bytes < 6 || bytes > (uint64_t(1) << 31)) return FALSE;
  return PlayWmfRecord(dc, table, reinterpret_cast<const BYTE*>(record), size_t(bytes), objects);
}

// Walks the records on a private copy and without the lock, so the call-back is free to call the
// drawing layer. State that the call-back sets on the context, such as colours and mapping, is not
// put back at the end.
WINBASEAPI BOOL WINAPI EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC procedure, LPARAM data) {
  std::vector<BYTE> bytes;
  WORD objects = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    MetafileObject* m = FindMetafile(metafile, OBJ_METAFILE);
    if (!m || !procedure) {
      // When the handle was not found, the lookup has set the error already.
      if (m) SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // A copy: the call-back may delete the metafile.
    bytes = m->bytes;
    objects = m->objects;
  }
  // The vector stands in for the handle table. The extra slot keeps it from being empty when the
  // picture has no objects.
  std::vector<HGDIOBJ> slots(size_t(objects) + 1, nullptr);
  auto* table = reinterpret_cast<HANDLETABLE*>(slots.data());
  BOOL result = TRUE;
  // Records are handed over aligned, each in its own copy, so that the call-back reads only
  // what the record holds.
  std::vector<WORD> copy;
  size_t at = kWmfHeader;
  while (at + 6 <= bytes.size()) {
    size_t size = size_t(U32(&bytes[at])) * 2;
    // The end record stops the loop and is not handed to the call-back.
    if (U16(&bytes[at + 4]) == 0) break;
    copy.assign((size + 1) / 2 + 1, 0);
    std::memcpy(copy.data(), &bytes[at], size);
    if (!procedure(dc, table, reinterpret_cast<METARECORD*>(copy.data()), objects, data)) {
      result = FALSE;
      // Leaves only the loop: the objects made so far are still cleaned up below.
      break;
    }
    at += size;
  }
  // Objects the picture never deleted are released here. One that is still selected is first
  // replaced by the stock object of its type, so that the context is not left holding it.
  HGDIOBJ defaults[3] = {GetStockObject(BLACK_PEN), GetStockObject(WHITE_BRUSH), GetStockObject(SYSTEM_FONT)};
  for (WORD i = 0; i < objects; ++i)
    if (HGDIOBJ o = slots[i]) {
      for (HGDIOBJ d : defaults)
        if (GetCurrentObject(dc, GetObjectType(d)) == o) SelectObject(dc, d);
      DeleteObject(o);
    }
  return result;
}

namespace {
int CALLBACK PlayEach(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
  // The result is ignored and 1 is returned, so a record that fails does not end the picture.
  PlayMetaFileRecord(dc, table, record, UINT(objects));
  return 1;
}
}  // namespace

WINBASEAPI BOOL WINAPI PlayMetaFile(HDC dc, HMETAFILE metafile) { return EnumMetaFile(dc, metafile, PlayEach, 0); }

WINBASEAPI HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT size, const BYTE* data) {
  // The header record: type 1, its size, bounds, frame, the signature at 40, the record count
  // at 52 and the handle count at 56.
  if (!data || size < 88 || U32(data) != EMR_HEADER || U32(data + 40) != ENHMETA_SIGNATURE || U32(data + 4) > size) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  size_t at = 0;
  while (at + 8 <= size) {
    uint64_t n = U32(data + at + 4);
    // At least the type and size fields, in whole 32-bit units. The lower limit also makes sure
    // that the loop advances, here and in PlayEnhMetaFile, which does not check again.
    if (n < 8 || n % 4 || n > size - at) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    // Nothing after the end record is checked, and nothing after it is played.
    if (U32(data + at) == EMR_EOF) break;
    at += size_t(n);
  }
  auto m = std::make_unique<MetafileObject>(OBJ_ENHMETAFILE);
  m->bytes.assign(data, data + size);
  m->objects = U16(data + 56);
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  return reinterpret_cast<HENHMETAFILE>(AddObject(std::move(m)));
}

WINBASEAPI UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  MetafileObject* m = FindMetafile(metafile, OBJ_ENHMETAFILE);
  return m ? CopyBytes(m->bytes, size, data) : 0;
}

// Converts afresh on every call, also when only the size is asked for. The last argument is not
// used.
WINBASEAPI UINT WINAPI GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data, INT mapMode, HDC) {
  std::vector<BYTE> bytes;
  {
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    MetafileObject* m = FindMetafile(metafile, OBJ_ENHMETAFILE);
    if (!m) return 0;
    bytes = m->bytes;
  }
  if (mapMode != MM_ANISOTROPIC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<BYTE> wmf;
  if (!EmfToWmf(bytes, wmf)) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  return CopyBytes(wmf, size, data);
}

WINBASEAPI BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (!FindMetafile(metafile, OBJ_ENHMETAFILE)) return FALSE;
  RemoveObject(metafile);
  return TRUE;
}

WINBASEAPI BOOL WINAPI PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
  std::vector<BYTE> bytes;
  WORD objects = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    MetafileObject* m = FindMetafile(metafile, OBJ_ENHMETAFILE);
    if (!m) return FALSE;
    // Playing from a copy means that the lock need not be held while the records draw.
    bytes = m->bytes;
    objects = m->objects;
  }
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The frame (hundredths of a millimetre) in the reference device's pixels, the units the
  // records use, fitted onto the target.
  const BYTE* h = bytes.data();
  // The size of the reference device in pixels and in millimetres, which together give its
  // resolution.
  double devW = LONG(U32(h + 72)), devH = LONG(U32(h + 76)), mmW = LONG(U32(h + 80)), mmH = LONG(U32(h + 84));
  // A device of 1920 pixels over 508 mm has 1920 / 50800 pixels per hundredth of a millimetre, so
  // a frame 25400 wide is 960 pixels.
  double perX = mmW > 0 ? devW / (mmW * 100) : 1, perY = mmH > 0 ? devH / (mmH * 100) : 1;
  double fl = LONG(U32(h + 24)) * perX, ft = LONG(U32(h + 28)) * perY;
  double fr = LONG(U32(h + 32)) * perX, fb = LONG(U32(h + 36)) * perY;
  // The bounds include their last pixel, hence the 1 added to the right and bottom: 0 to 99 is 100
  // wide.
  if (fr - fl < 1e-9 || fb - ft < 1e-9) {
    // No frame: the bounds, which are in those units already.
    fl = LONG(U32(h + 8)), ft = LONG(U32(h + 12)), fr = LONG(U32(h + 16)) + 1.0, fb = LONG(U32(h + 20)) + 1.0;
  }
  // Nothing to draw if the bounds are empty too; going on would divide by zero in the fit.
  if (fr - fl < 1e-9 || fb - ft < 1e-9) return TRUE;
  EmfFit fit;
  // A frame from 0 to 960 on a target from 100 to 580 gives sx = 0.5 and ox = 100, so x = 960
  // lands on 580. A target with right less than left mirrors the picture.
  fit.sx = (rect->right - rect->left) / (fr - fl);
  fit.sy = (rect->bottom - rect->top) / (fb - ft);
  fit.ox = rect->left - fl * fit.sx;
  fit.oy = rect->top - ft * fit.sy;
  int saved = SaveDC(dc);
  // Slots are used by the index in the record, unlike the first-free order of Windows metafiles.
  std::vector<HGDIOBJ> table(size_t(objects) + 1, nullptr);
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    size_t n = U32(&bytes[at + 4]);
    DWORD type = U32(&bytes[at]);
    if (type == EMR_EOF) break;
    PlayEmfRecord(dc, &bytes[at], n, fit, table);
    at += n;
  }
  // Has to come before the objects are deleted: it selects the caller's own objects again, so none
  // from the table is still in use. It also drops states that the picture saved and did not
  // restore.
  RestoreDC(dc, saved);
  for (HGDIOBJ o : table)
    if (o) DeleteObject(o);
  return TRUE;
}
