// Enhanced metafile recording contexts, and the conversion of an enhanced metafile into a
// Windows metafile. A metafile context is a device context that draws nothing: its calls are
// kept as records in the reference device's pixels, the bounds of what they cover are
// gathered, and CloseEnhMetaFile makes the picture of them.
#include "emfrecord.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/metafile.h"
#include "xform.h"
#include "vrplat/lebytes.h"

namespace vrgdi {

// Each recording call converts its logical coordinates to device pixels at once, builds a
// little-endian record and appends it through Add to the EmfRecorder that the device context
// shares, while Cover widens the drawn bounds. Pens and brushes get a creation record on their
// first selection and a table slot that is freed when the object is deleted. Closing puts a header
// before the gathered records and an end record after them, then passes the bytes to
// SetEnhMetaFileBits. EmfToWmf works on such finished bytes alone: it walks the records, rewrites
// those it knows with 16-bit parameters, and fills in the header last.
struct EmfRecorder {
  EmfRecorder();
  ~EmfRecorder();
  EmfRecorder(const EmfRecorder&) = delete;
  EmfRecorder& operator=(const EmfRecorder&) = delete;

  std::vector<BYTE> records;  // after the header, up to the end record
  // Counts what Add has appended; the header and the end record are not in it, so closing writes
  // count + 2.
  DWORD count = 0;
  // The picture's object table: slot i (from 1) holds the handle it was made for.
  std::vector<HGDIOBJ> objects{nullptr};
  // While this is false the bounds mean nothing: Cover replaces them, and closing writes the empty
  // box 0,0,-1,-1.
  bool drawn = false;
  RECT bounds{0, 0, 0, 0};  // device pixels, inclusive
  bool hasFrame = false;
  RECT frame{0, 0, 0, 0};  // hundredths of a millimetre
  // Holds its own terminating zeros, so its size is the character count the header states.
  std::u16string description;
  // The reference device.
  int pixelsX = 0, pixelsY = 0, millimetresX = 0, millimetresY = 0, dpiX = 96, dpiY = 96;
};

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The recorders alive now, kept so that deleting an object can reach each picture that has a slot
// for it.
std::vector<EmfRecorder*>& Recorders() {
  static std::vector<EmfRecorder*> live;
  return live;
}

// Lowest byte first whatever the host's order: 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<BYTE>& v, DWORD x) {
  for (int i = 0; i < 4; ++i) v.push_back(BYTE(x >> (8 * i)));
}
void Put16(std::vector<BYTE>& v, DWORD x) {
  v.push_back(BYTE(x));
  v.push_back(BYTE(x >> 8));
}
uint32_t U32(const BYTE* p) { return vrplat::le::Get32(p); }
LONG L32(const BYTE* p) { return LONG(U32(p)); }

// One record being made: its type, then its size once it is complete.
struct Record {
  // The zero is a placeholder for the size at offset 4, which Add fills in once the length is
  // known.
  explicit Record(DWORD type) { Put32(bytes, type), Put32(bytes, 0); }
  // Returns the record itself so that fields can be chained in file order. The first L lands at
  // offset 8, the next at 12, and EmfToWmf reads the fields back by those offsets.
  Record& L(DWORD v) {
    Put32(bytes, v);
    return *this;
  }
  Record& Rect(const RECT& r) { return L(DWORD(r.left)).L(DWORD(r.top)).L(DWORD(r.right)).L(DWORD(r.bottom)); }
  std::vector<BYTE> bytes;
};

void Add(EmfRecorder& rec, Record& r) {
  while (r.bytes.size() % 4) r.bytes.push_back(0);
  // Taken after the padding, because a reader steps from record to record by this size and needs a
  // multiple of four.
  const DWORD size = DWORD(r.bytes.size());
  std::memcpy(r.bytes.data() + 4, &size, 4);
  rec.records.insert(rec.records.end(), r.bytes.begin(), r.bytes.end());
  ++rec.count;
}

// What a drawing covers, in device pixels (inclusive), grown by the pen's half width.
void Cover(EmfRecorder& rec, RECT r, int grow) {
  // A line may run right to left or upwards, so the corners are put in order before growing;
  // otherwise the growth would shrink the box.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  r.left -= grow, r.top -= grow, r.right += grow, r.bottom += grow;
  // The first drawing sets the bounds outright. Merging it with the initial zeros would stretch
  // the picture to the origin.
  if (!rec.drawn) {
    rec.bounds = r;
    rec.drawn = true;
    return;
  }
  rec.bounds.left = std::min(rec.bounds.left, r.left);
  rec.bounds.top = std::min(rec.bounds.top, r.top);
  rec.bounds.right = std::max(rec.bounds.right, r.right);
  rec.bounds.bottom = std::max(rec.bounds.bottom, r.bottom);
}

// Half the pen's width rounded up, so 5 gives 3 and 4 gives 2; widths of 0 and 1 add nothing, nor
// does a null pen.
int PenGrow(DcObject* dc) {
  auto* pen = FindAs<PenObject>(dc->pen, OBJ_PEN);
  if (!pen || pen->log.lopnStyle == PS_NULL) return 0;
  return pen->log.lopnWidth.x > 1 ? (pen->log.lopnWidth.x + 1) / 2 : 0;
}

// A device-independent copy of a pattern: its own depth (1, 24 or 32 bits), top row first.
bool PatternDib(const BitmapImage& image, std::vector<BYTE>& dib) {
  const int bits = image.bitsPixel;
  if ((bits != 1 && bits != 24 && bits != 32) || image.width <= 0 || image.height <= 0) return false;
  // Rows in the copy are padded to four bytes, while rowBytes counts those holding pixels. Five
  // pixels at 24 bits are 120 bits: 15 bytes of pixels in a stride of 16.
  const size_t stride = ((size_t(image.width) * bits + 31) / 32) * 4;
  const size_t rowBytes = (size_t(image.width) * bits + 7) / 8;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = image.width;
  // A negative height declares the top row first, which is the order the row loop below writes.
  h.biHeight = -image.height;
  h.biPlanes = 1;
  h.biBitCount = WORD(bits);
  h.biCompression = BI_RGB;
  // Must agree with the two colours appended below, the 8 bytes that CreationRecord adds to the
  // header size of a mono pattern.
  h.biClrUsed = bits == 1 ? 2 : 0;
  dib.resize(sizeof h);
  std::memcpy(dib.data(), &h, sizeof h);
  if (bits == 1) {
    // Bit 0 is the text colour and bit 1 the background when the brush is mono; as a plain
    // picture, black and white.
    RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
    if (image.dib && image.colours.size() >= 2) black = image.colours[0], white = image.colours[1];
    for (const RGBQUAD& q : {black, white}) {
      dib.push_back(q.rgbBlue), dib.push_back(q.rgbGreen), dib.push_back(q.rgbRed), dib.push_back(0);
    }
  }
  for (LONG y = 0; y < image.height; ++y) {
    // A bottom-up picture is read from its last stored row: with height 4, y = 0 takes row 3.
    const LONG row = image.dib && !image.topDown ? image.height - 1 - y : y;
    const size_t at = size_t(row) * size_t(image.widthBytes);
    // A row that would run past the stored bits fails the whole pattern. The dib is then half
    // built, and the caller drops it.
    if (at + rowBytes > image.bits.size()) return false;
    const size_t start = dib.size();
    // Copies the pixel bytes alone, since the source's widthBytes may differ from the stride here;
    // the resize then fills the rest of the row with zeros.
    dib.insert(dib.end(), image.bits.begin() + long(at), image.bits.begin() + long(at + rowBytes));
    dib.resize(start + stride, 0);
  }
  return true;
}

// The creation record of a pen or brush for slot `index`; false for what a picture cannot
// hold.
bool CreationRecord(DcObject* dc, GdiObject* object, DWORD index, EmfRecorder& rec) {
  // Nothing is appended when this returns false. It does not touch the object table either:
  // EmfSelected claims the slot after success.
  if (object->type == OBJ_PEN) {
    const auto* pen = static_cast<PenObject*>(object);
    // The width is stored in device pixels like the coordinates, and abs keeps it positive if
    // scaling turns the sign.
    const LONG width = std::abs(ScaleX(dc, pen->log.lopnWidth.x));
    if (pen->squareEnds) {
      // A geometric pen: its style with square ends and mitred joins, and its colour as a
      // solid brush.
      Record r(EMR_EXTCREATEPEN);
      // The slot, then four zeros for the offsets and sizes of a brush bitmap, which this pen has
      // not. The style therefore starts at offset 28, where EmfToWmf looks for it.
      r.L(index).L(0).L(0).L(0).L(0);
      r.L(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER | pen->log.lopnStyle).L(DWORD(width));
      r.L(pen->log.lopnStyle == PS_NULL ? BS_NULL : BS_SOLID).L(pen->log.lopnColor).L(0).L(0);
      Add(rec, r);
      return true;
    }
    Record r(EMR_CREATEPEN);
    // The width is a point of which x alone counts, hence the zero after it; the colour lands at
    // offset 24.
    r.L(index).L(pen->log.lopnStyle).L(DWORD(width)).L(0).L(pen->log.lopnColor);
    Add(rec, r);
    return true;
  }
  // The cast holds because EmfSelected lets through pens and brushes alone.
  const auto* brush = static_cast<BrushObject*>(object);
  if (brush->log.lbStyle == BS_PATTERN) {
    std::vector<BYTE> dib;
    if (!PatternDib(brush->pattern, dib)) return false;
    const bool mono = brush->pattern.bitsPixel == 1;
    Record r(mono ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT);
    const DWORD header = sizeof(BITMAPINFOHEADER) + (mono ? 8 : 0);
    // Type, size and these six fields make 32 bytes, so the bitmap header starts at 32. For a mono
    // pattern the header and colours take 48 bytes and the rows start at 80.
    r.L(index).L(DIB_RGB_COLORS).L(32).L(header).L(32 + header).L(DWORD(dib.size() - header));
    r.bytes.insert(r.bytes.end(), dib.begin(), dib.end());
    Add(rec, r);
    return true;
  }
  Record r(EMR_CREATEBRUSHINDIRECT);
  r.L(index).L(brush->log.lbStyle).L(brush->log.lbColor).L(DWORD(brush->log.lbHatch));
  Add(rec, r);
  return true;
}

// The stock object's index, or -1.
int StockIndex(HGDIOBJ object) {
  // Indices for which there is no stock object give null and are passed over. Both sides are
  // compared in canonical form, so the form of the caller's handle does not matter.
  for (int i = 0; i <= DEFAULT_GUI_FONT; ++i)
    if (HGDIOBJ s = GetStockObject(i); s && CanonicalHandle(s) == CanonicalHandle(object)) return i;
  return -1;
}

POINT Dev(DcObject* dc, int x, int y) { return ToDevice(dc, POINT{x, y}); }

}  // namespace

// Registers itself by address, which is why copying is deleted: the destructor removes exactly
// this pointer from the list.
EmfRecorder::EmfRecorder() { Recorders().push_back(this); }
EmfRecorder::~EmfRecorder() {
  auto& live = Recorders();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Null also for a metafile context that has no recorder attached, so a non-null result can be used
// with dc->emf directly.
DcObject* MetafileDc(HDC dc) {
  GdiObject* found = dc ? FindObject(dc) : nullptr;
  if (!found || found->type != OBJ_ENHMETADC) return nullptr;
  auto* context = static_cast<DcObject*>(found);
  return context->emf ? context : nullptr;
}

// Does nothing for a context that is not recording, as do EmfPlain and EmfSelected. The drawing
// functions below make no such check and need a context with a recorder.
void EmfValue(DcObject* dc, DWORD type, DWORD value) {
  if (!dc || !dc->emf) return;
  Record r(type);
  r.L(value);
  Add(*dc->emf, r);
}

void EmfPlain(DcObject* dc, DWORD type) {
  if (!dc || !dc->emf) return;
  Record r(type);
  Add(*dc->emf, r);
}

// Writes the selection into the picture and leaves dc->pen and dc->brush alone. Objects other than
// pens and brushes are ignored.
void EmfSelected(DcObject* dc, HGDIOBJ object) {
  if (!dc || !dc->emf) return;
  EmfRecorder& rec = *dc->emf;
  GdiObject* found = FindObject(object);
  if (!found || (found->type != OBJ_PEN && found->type != OBJ_BRUSH)) return;
  DWORD index;
  if (found->stock) {
    const int stock = StockIndex(object);
    if (stock < 0) return;
    // Stock objects need no creation record or slot; the high bit marks the index, so BLACK_PEN
    // (7) becomes 0x80000007.
    index = ENHMETA_STOCK_OBJECT | DWORD(stock);
  } else {
    object = CanonicalHandle(object);
    // The search starts at 1 because slot 0 is reserved and its null must not be taken for a free
    // slot.
    auto at = std::find(rec.objects.begin() + 1, rec.objects.end(), object);
    if (at == rec.objects.end()) {
      // Takes the first freed slot, or one past the end. With {null, A, null} a new object gets
      // index 2 by reuse; with {null, A} it also gets 2, by growing the table.
      auto free = std::find(rec.objects.begin() + 1, rec.objects.end(), nullptr);
      index = DWORD(free - rec.objects.begin());
      // Comes before the table is changed: if the object cannot be recorded, no slot is claimed
      // and no selection is written.
      if (!CreationRecord(dc, found, index, rec)) return;
      if (free == rec.objects.end())
        rec.objects.push_back(object);
      else
        *free = object;
    } else {
      index = DWORD(at - rec.objects.begin());
    }
  }
  Record r(EMR_SELECTOBJECT);
  r.L(index);
  Add(rec, r);
}

void EmfObjectDeleted(HGDIOBJ object) {
  object = CanonicalHandle(object);
  // One object may have been selected into several pictures being recorded, and each needs its own
  // deletion record with its own slot number.
  for (EmfRecorder* rec : Recorders()) {
    for (size_t i = 1; i < rec->objects.size(); ++i) {
      if (rec->objects[i] != object) continue;
      Record r(EMR_DELETEOBJECT);
      r.L(DWORD(i));
      Add(*rec, r);
      // Frees the slot for reuse, and keeps a later object that gets the same handle value from
      // being taken for the deleted one.
      rec->objects[i] = nullptr;
    }
  }
}

// Answers from the sizes captured when the recording began. False leaves value untouched and means
// the index is not handled here.
bool EmfDeviceCaps(DcObject* dc, int index, int& value) {
  if (!dc || !dc->emf) return false;
  const EmfRecorder& rec = *dc->emf;
  switch (index) {
    case HORZRES: value = rec.pixelsX; return true;
    case VERTRES: value = rec.pixelsY; return true;
    case HORZSIZE: value = rec.millimetresX; return true;
    case VERTSIZE: value = rec.millimetresY; return true;
    case LOGPIXELSX: value = rec.dpiX; return true;
    case LOGPIXELSY: value = rec.dpiY; return true;
    default: return false;
  }
}

BOOL EmfMoveTo(DcObject* dc, int x, int y) {
  // The position is kept in logical units while the record holds device pixels. Moving draws
  // nothing, so the bounds stay as they are.
  dc->position = POINT{x, y};
  const POINT p = Dev(dc, x, y);
  Record r(EMR_MOVETOEX);
  r.L(DWORD(p.x)).L(DWORD(p.y));
  Add(*dc->emf, r);
  return TRUE;
}

BOOL EmfLineTo(DcObject* dc, int x, int y) {
  // The start is converted before the position is overwritten. The record holds the end point
  // alone, so the start serves just the bounds.
  const POINT a = ToDevice(dc, dc->position), b = Dev(dc, x, y);
  dc->position = POINT{x, y};
  Record r(EMR_LINETO);
  r.L(DWORD(b.x)).L(DWORD(b.y));
  Add(*dc->emf, r);
  Cover(*dc->emf, RECT{a.x, a.y, b.x, b.y}, PenGrow(dc));
  return TRUE;
}

BOOL EmfPoly(DcObject* dc, DWORD type, const POINT* points, int count) {
  std::vector<POINT> p(static_cast<size_t>(count));
  // Starts inside out so that the first point sets all four sides. This needs a count of at least
  // 1.
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int i = 0; i < count; ++i) {
    p[size_t(i)] = ToDevice(dc, points[i]);
    box.left = std::min(box.left, p[size_t(i)].x), box.right = std::max(box.right, p[size_t(i)].x);
    box.top = std::min(box.top, p[size_t(i)].y), box.bottom = std::max(box.bottom, p[size_t(i)].y);
  }
  Record r(type);
  // The box fills offsets 8 to 23, the count is at 24 and the points start at 28, the places
  // EmfToWmf reads.
  r.Rect(box).L(DWORD(count));
  for (const POINT& q : p) r.L(DWORD(q.x)).L(DWORD(q.y));
  Add(*dc->emf, r);
  Cover(*dc->emf, box, PenGrow(dc));
  return TRUE;
}

BOOL EmfBox(DcObject* dc, DWORD type, int left, int top, int right, int bottom) {
  const POINT a = Dev(dc, left, top), b = Dev(dc, right, bottom);
  Record r(type);
  // The corners are recorded as the mapping gives them, even if swapped; ordering them is left to
  // the bounds below.
  r.Rect(RECT{a.x, a.y, b.x, b.y});
  Add(*dc->emf, r);
  // The figure covers left..right-1 and top..bottom-1.
  Cover(*dc->emf, RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1}, 0);
  return TRUE;
}

BOOL EmfArc(DcObject* dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  const POINT a = Dev(dc, left, top), b = Dev(dc, right, bottom), s = Dev(dc, xs, ys), e = Dev(dc, xe, ye);
  Record r(EMR_ARC);
  // After the box come the start point at offset 24 and the end point at 32.
  r.Rect(RECT{a.x, a.y, b.x, b.y}).L(DWORD(s.x)).L(DWORD(s.y)).L(DWORD(e.x)).L(DWORD(e.y));
  Add(*dc->emf, r);
  Cover(*dc->emf, RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1},
        PenGrow(dc));
  return TRUE;
}

// A blit without a source: the bounds, the target box, the raster operation, and an empty
// source.
BOOL EmfPatBlt(DcObject* dc, int x, int y, int width, int height, DWORD rop) {
  // Both corners are mapped and the size is taken as their difference, so a mapping that flips an
  // axis gives a negative width or height in the record.
  const POINT a = Dev(dc, x, y), b = Dev(dc, x + width, y + height);
  const RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1};
  Record r(EMR_BITBLT);
  r.Rect(box).L(DWORD(a.x)).L(DWORD(a.y)).L(DWORD(b.x - a.x)).L(DWORD(b.y - a.y)).L(rop);
  r.L(0).L(0);                                            // source point
  // 0x3F800000 is the float 1.0; at places 0 and 3 of the six it makes the diagonal of the matrix.
  for (int i = 0; i < 6; ++i) r.L(i == 0 || i == 3 ? 0x3F800000u : 0);  // the source's identity transform
  r.L(0).L(0).L(0).L(0).L(0).L(0);                        // background, usage, no bitmap
  Add(*dc->emf, r);
  // A blit of no width has left one greater than right. It is still recorded but must not reach
  // Cover, which would swap the sides and count it as drawn.
  if (box.left <= box.right && box.top <= box.bottom) Cover(*dc->emf, box, 0);
  return TRUE;
}

// FillRect is the brush selected for a pattern copy, then the brush that was selected before.
int EmfFillRect(DcObject* dc, const RECT* rect, HBRUSH brush) {
  GdiObject* found = FindObject(brush);
  if (!found || found->type != OBJ_BRUSH) return 0;
  // dc->brush never changes here; the two selections exist for the player, which must end with the
  // brush the context still holds.
  const HGDIOBJ previous = dc->brush;
  EmfSelected(dc, brush);
  EmfPatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, PATCOPY);
  EmfSelected(dc, previous);
  return 1;
}

int EmfStretchDIBits(DcObject* dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!info || !bits || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  vrplat::gdi::PackedDib dib;
  // The header and colours first; the rows are where the caller keeps them.
  if (!vrplat::gdi::ReadPackedDib(info, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 12, &dib, false)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t headerBytes = dib.bitsOffset;
  const POINT a = Dev(dc, x, y), b = Dev(dc, x + width, y + height);
  const RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1};
  Record r(EMR_STRETCHDIBITS);
  r.Rect(box).L(DWORD(a.x)).L(DWORD(a.y)).L(DWORD(sourceX)).L(DWORD(sourceY)).L(DWORD(sourceWidth));
  // The fixed part is 8 bytes plus 18 fields, 80 in all, and the bitmap header follows it. With a
  // header of 40 bytes the rows start at 120.
  r.L(DWORD(sourceHeight)).L(80).L(DWORD(headerBytes)).L(DWORD(80 + headerBytes)).L(DWORD(dib.imageBytes));
  r.L(usage).L(rop).L(DWORD(b.x - a.x)).L(DWORD(b.y - a.y));
  const auto* head = reinterpret_cast<const BYTE*>(info);
  r.bytes.insert(r.bytes.end(), head, head + headerBytes);
  const auto* rows = static_cast<const BYTE*>(bits);
  // All rows are copied, whatever part the source rectangle names, so the caller's buffer must
  // hold imageBytes bytes.
  r.bytes.insert(r.bytes.end(), rows, rows + dib.imageBytes);
  Add(*dc->emf, r);
  if (box.left <= box.right && box.top <= box.bottom) Cover(*dc->emf, box, 0);
  // The result is the number of rows in the bitmap, without the sign that marks a top-down one.
  const LONG rowsCount = dib.header.biHeight < 0 ? -dib.header.biHeight : dib.header.biHeight;
  return int(rowsCount);
}

// ---- Conversion to a Windows metafile ---------------------------------------------------------
namespace {

// Builds the output record by record and keeps the object table a player would have at the same
// point.
struct WmfWriter {
  std::vector<BYTE> bytes;
  std::vector<bool> slots;  // the Windows metafile's object table
  DWORD largest = 0;
  // Once false it stays false. Conversion runs on to the end, and EmfToWmf then refuses the whole
  // result.
  bool fits = true;

  void Record(WORD function, const std::vector<int>& words, const BYTE* tail = nullptr, size_t tailBytes = 0) {
    // Sizes are in 16-bit words: two for the size itself, one for the function, then the
    // parameters and the tail rounded up. A line's two coordinates make 5 words; a tail of 5 bytes
    // counts as 3.
    const DWORD size = DWORD(3 + words.size() + (tailBytes + 1) / 2);
    largest = std::max(largest, size);
    Put32(bytes, size);
    Put16(bytes, function);
    for (int w : words) {
      // Wider than a signed word on purpose: the halves of a colour run up to 65535. Coordinates
      // get the narrower test in Coord.
      if (w < -32768 || w > 65535) fits = false;
      Put16(bytes, DWORD(w) & 0xFFFF);
    }
    if (tail) bytes.insert(bytes.end(), tail, tail + tailBytes);
    if (tailBytes % 2) bytes.push_back(0);
  }
  // 16-bit coordinates only; a longer value is kept whole through Long.
  void Coord(long long v) {
    // Only checks and writes nothing; callers pass the value to Record as well.
    if (v < -32768 || v > 32767) fits = false;
  }
  int Take() {
    // Creation records carry no index: a player puts each new object in its lowest free entry.
    // This search must match that, and a slot may be freed only along with a deletion record.
    for (size_t i = 0; i < slots.size(); ++i)
      if (!slots[i]) {
        slots[i] = true;
        return int(i);
      }
    slots.push_back(true);
    return int(slots.size() - 1);
  }
};

// Low word first, so 0x00C08040 becomes 0x8040, 0x00C0.
std::vector<int> Long(DWORD v) { return {int(v & 0xFFFF), int(v >> 16)}; }

// The picture's window in the reference device's pixels (the bounds when it has no frame),
// worked in 64 bits: a header may name any place, and one that a 16-bit coordinate cannot say
// is refused by the writer (Coord), not overflowed.
struct PictureWindow {
  long long left, top, right, bottom;
};
PictureWindow WindowOf(const BYTE* h) {
  const double devW = L32(h + 72), devH = L32(h + 76), mmW = L32(h + 80), mmH = L32(h + 84);
  // The bounds are inclusive, so one is added to right and bottom: 0 to 99 gives an extent of 100.
  PictureWindow window{L32(h + 8), L32(h + 12), (long long)L32(h + 16) + 1, (long long)L32(h + 20) + 1};
  if (L32(h + 32) > L32(h + 24) && mmW > 0 && mmH > 0) {
    auto px = [](LONG v, double dev, double mm) {
      // The frame is in hundredths of a millimetre, hence mm * 100. On a device of 1920 pixels
      // over 480 mm, 1000 units become 1000 * 1920 / 48000 = 40 pixels.
      const double p = double(v) * dev / (mm * 100);
      // A result that cannot be rounded into 64 bits is replaced by a number far outside 16 bits,
      // which Coord turns down.
      return std::isfinite(p) && std::fabs(p) < 4e18 ? (long long)std::llround(p) : (long long)INT32_MAX * 4;
    };
    window = {px(L32(h + 24), devW, mmW), px(L32(h + 28), devH, mmH), px(L32(h + 32), devW, mmW),
              px(L32(h + 36), devH, mmH)};
  }
  return window;
}

}  // namespace

// False for a malformed picture or one that does not fit in 16 bits; wmf is assigned at the very
// end, so it keeps its old content then.
bool EmfToWmf(const std::vector<BYTE>& emf, std::vector<BYTE>& wmf) {
  if (emf.size() < 88 || U32(emf.data()) != EMR_HEADER || U32(emf.data() + 40) != ENHMETA_SIGNATURE) return false;
  const BYTE* h = emf.data();
  const PictureWindow window = WindowOf(h);
  WmfWriter w;
  // Nine words held open for the header, whose sizes are known only after the last record.
  for (int i = 0; i < 9; ++i) Put16(w.bytes, 0);
  w.Record(META_SETMAPMODE, {MM_ANISOTROPIC});
  w.Coord(window.left), w.Coord(window.top), w.Coord(window.right - window.left), w.Coord(window.bottom - window.top);
  // Parameters of a Windows metafile run in reverse of the call's order, so y comes before x here
  // and in most records below.
  w.Record(META_SETWINDOWORG, {int(window.top), int(window.left)});
  w.Record(META_SETWINDOWEXT, {int(window.bottom - window.top), int(window.right - window.left)});
  std::map<DWORD, int> slotOf;  // picture's object index -> Windows metafile slot
  // A stock object selected is made as an object of its own, dropped at the next selection
  // of its kind.
  int stockPen = -1, stockBrush = -1;
  auto dropStock = [&](int& slot) {
    if (slot < 0) return;
    w.Record(META_DELETEOBJECT, {slot});
    w.slots[size_t(slot)] = false;
    slot = -1;
  };
  // The first record follows the header, whose own size covers the description and its padding.
  size_t at = U32(h + 4);
  while (at + 8 <= emf.size()) {
    const BYTE* r = emf.data() + at;
    const DWORD type = U32(r), size = U32(r + 4);
    // The loop condition keeps at below the end, so the subtraction cannot wrap. A size under 8
    // must fail, since a zero would hold the loop in place.
    if (size < 8 || size % 4 || size > emf.size() - at) return false;
    if (type == EMR_EOF) break;
    // A field beyond the record's own end reads as zero, so a short record never takes bytes from
    // its neighbour.
    auto L = [&](size_t off) -> LONG { return off + 4 <= size ? L32(r + off) : 0; };
    auto xy = [&](size_t off) {
      w.Coord(L(off)), w.Coord(L(off + 4));
      return std::vector<int>{int(L(off + 4)), int(L(off))};
    };
    switch (type) {
      case EMR_SETBKMODE: w.Record(META_SETBKMODE, {int(L(8))}); break;
      case EMR_SETROP2: w.Record(META_SETROP2, {int(L(8))}); break;
      case EMR_SETPOLYFILLMODE: w.Record(META_SETPOLYFILLMODE, {int(L(8))}); break;
      case EMR_SETSTRETCHBLTMODE: w.Record(META_SETSTRETCHBLTMODE, {int(L(8))}); break;
      case EMR_SETTEXTCOLOR: w.Record(META_SETTEXTCOLOR, Long(DWORD(L(8)))); break;
      case EMR_SETBKCOLOR: w.Record(META_SETBKCOLOR, Long(DWORD(L(8)))); break;
      case EMR_SAVEDC: w.Record(META_SAVEDC, {}); break;
      // Relative levels are negative; the mask writes -1 as 0xFFFF.
      case EMR_RESTOREDC: w.Record(META_RESTOREDC, {int(L(8)) & 0xFFFF}); break;
      case EMR_MOVETOEX: w.Record(META_MOVETO, xy(8)); break;
      case EMR_LINETO: w.Record(META_LINETO, xy(8)); break;
      case EMR_RECTANGLE:
      case EMR_ELLIPSE: {
        // Right and bottom first, then left and top, giving the order bottom, right, top, left.
        std::vector<int> words = xy(16);
        for (int v : xy(8)) words.push_back(v);
        w.Record(type == EMR_RECTANGLE ? META_RECTANGLE : META_ELLIPSE, words);
        break;
      }
      case EMR_ARC: {
        std::vector<int> words = xy(32);
        for (size_t off : {size_t(24), size_t(16), size_t(8)})
          for (int v : xy(off)) words.push_back(v);
        w.Record(META_ARC, words);
        break;
      }
      case EMR_POLYLINE:
      case EMR_POLYGON: {
        const DWORD n = DWORD(L(24));
        // The product is taken in 64 bits so that a huge count cannot wrap past the size test;
        // 0x7FFF is the most a signed 16-bit count can say.
        if (n == 0 || 28 + uint64_t(n) * 8 > size || n > 0x7FFF) return false;
        std::vector<int> words{int(n)};
        for (DWORD i = 0; i < n; ++i) {
          std::vector<int> p = xy(28 + size_t(i) * 8);
          // Points in an array keep x before y, unlike single coordinates, so the pair from xy is
          // turned round.
          words.push_back(p[1]), words.push_back(p[0]);
        }
        w.Record(type == EMR_POLYLINE ? META_POLYLINE : META_POLYGON, words);
        break;
      }
      case EMR_BITBLT: {
        if (size < 100) return false;
        if (L(88) != 0) break;  // blits from a source are not recorded here
        w.Coord(L(24)), w.Coord(L(28)), w.Coord(L(32)), w.Coord(L(36));
        std::vector<int> words = Long(DWORD(L(40)));
        for (LONG v : {L(36), L(32), L(28), L(24)}) words.push_back(int(v));
        w.Record(META_PATBLT, words);
        break;
      }
      case EMR_STRETCHDIBITS: {
        if (size < 80) return false;
        const uint64_t hOff = DWORD(L(48)), hSize = DWORD(L(52)), bOff = DWORD(L(56)), bSize = DWORD(L(60));
        // Each length is compared with what remains after its offset, so both pieces lie inside
        // this record before they are copied.
        if (hOff > size || hSize > size - hOff || bOff > size || bSize > size - bOff) return false;
        std::vector<int> words = Long(DWORD(L(68)));
        words.push_back(int(L(64)));
        // Source height, width, y and x come first, then the same four for the target.
        for (LONG v : {L(44), L(40), L(36), L(32), L(76), L(72), L(28), L(24)}) {
          w.Coord(v);
          words.push_back(int(v));
        }
        // Header and rows are joined into one packed bitmap, whatever gap lay between them in the
        // record.
        std::vector<BYTE> dib(r + hOff, r + hOff + hSize);
        dib.insert(dib.end(), r + bOff, r + bOff + bSize);
        w.Record(META_STRETCHDIB, words, dib.data(), dib.size());
        break;
      }
      case EMR_CREATEPEN:
      case EMR_EXTCREATEPEN: {
        const DWORD index = DWORD(L(8));
        const bool ext = type == EMR_EXTCREATEPEN;
        // The two pen records keep width, style and colour at different offsets, as CreationRecord
        // writes them.
        const LONG width = ext ? L(32) : L(16);
        w.Coord(width);
        const DWORD style = DWORD(ext ? L(28) : L(12)) & 0xFFFF;
        const DWORD colour = DWORD(ext ? L(40) : L(24));
        const bool none = ext && L(36) == BS_NULL;
        const int slot = w.Take();
        std::vector<int> words{int(none ? PS_NULL : style), int(width), 0};
        for (int v : Long(colour)) words.push_back(v);
        w.Record(META_CREATEPENINDIRECT, words);
        // Later selections and deletions name the picture's index, and this map leads them to the
        // slot, which may be another number.
        slotOf[index] = slot;
        break;
      }
      case EMR_CREATEBRUSHINDIRECT: {
        const int slot = w.Take();
        std::vector<int> words{int(L(12))};
        for (int v : Long(DWORD(L(16)))) words.push_back(v);
        words.push_back(int(L(20)) & 0xFFFF);
        w.Record(META_CREATEBRUSHINDIRECT, words);
        slotOf[DWORD(L(8))] = slot;
        break;
      }
      case EMR_CREATEMONOBRUSH:
      case EMR_CREATEDIBPATTERNBRUSHPT: {
        const uint64_t hOff = DWORD(L(16)), hSize = DWORD(L(20)), bOff = DWORD(L(24)), bSize = DWORD(L(28));
        if (size < 32 || hOff > size || hSize > size - hOff || bOff > size || bSize > size - bOff) return false;
        std::vector<BYTE> dib(r + hOff, r + hOff + hSize);
        dib.insert(dib.end(), r + bOff, r + bOff + bSize);
        const int slot = w.Take();
        // A mono pattern takes the context's colours: BS_PATTERN; a coloured one its own.
        w.Record(META_DIBCREATEPATTERNBRUSH, {type == EMR_CREATEMONOBRUSH ? BS_PATTERN : BS_DIBPATTERNPT, DIB_RGB_COLORS},
                 dib.data(), dib.size());
        slotOf[DWORD(L(8))] = slot;
        break;
      }
      case EMR_SELECTOBJECT: {
        const DWORD index = DWORD(L(8));
        if (index & ENHMETA_STOCK_OBJECT) {
          const int stock = int(index & 0x7FFFFFFF);
          const bool pen = stock >= WHITE_PEN && stock <= NULL_PEN;
          const bool brush = stock >= WHITE_BRUSH && stock <= NULL_BRUSH;
          // Other stock objects, such as fonts, are left out.
          if (!pen && !brush) break;
          int& held = pen ? stockPen : stockBrush;
          // The new slot is taken while the old stock object still holds its own, so they differ:
          // with one in slot 0 the next goes to slot 1, and the one after that back to 0.
          const int slot = w.Take();
          if (pen) {
            const DWORD colour = stock == WHITE_PEN ? 0xFFFFFF : 0;
            std::vector<int> words{stock == NULL_PEN ? PS_NULL : PS_SOLID, 0, 0};
            for (int v : Long(colour)) words.push_back(v);
            w.Record(META_CREATEPENINDIRECT, words);
          } else {
            static const DWORD kGrey[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0, 0};
            // The brush indices start at 0 and index the table directly; the last entry is for
            // NULL_BRUSH, whose colour does not matter.
            std::vector<int> words{stock == NULL_BRUSH ? BS_NULL : BS_SOLID};
            for (int v : Long(kGrey[stock])) words.push_back(v);
            words.push_back(0);
            w.Record(META_CREATEBRUSHINDIRECT, words);
          }
          w.Record(META_SELECTOBJECT, {slot});
          // Comes after the new selection, so that the object being deleted is no longer the
          // selected one.
          dropStock(held);
          held = slot;
          break;
        }
        auto found = slotOf.find(index);
        if (found == slotOf.end()) break;
        // Selecting one of the picture's own objects leaves the held stock object in place until
        // another stock selection of its kind, or the end.
        w.Record(META_SELECTOBJECT, {found->second});
        break;
      }
      case EMR_DELETEOBJECT: {
        auto found = slotOf.find(DWORD(L(8)));
        if (found == slotOf.end()) break;
        w.Record(META_DELETEOBJECT, {found->second});
        // Freed together with the deletion record, so that Take goes on giving the slots a player
        // would.
        w.slots[size_t(found->second)] = false;
        slotOf.erase(found);
        break;
      }
      // Record types not listed are passed over without failing the conversion.
      default: break;
    }
    at += size;
  }
  dropStock(stockPen);
  dropStock(stockBrush);
  // A record of three words with function 0 ends the metafile.
  w.Record(0, {});
  if (!w.fits) return false;
  // The header: kind 1 (memory), 9 words, version 3, the size in words, the objects, the
  // largest record, no parameters.
  std::vector<BYTE> head;
  Put16(head, 1), Put16(head, 9), Put16(head, 0x0300);
  Put32(head, DWORD(w.bytes.size() / 2));
  // The table never shrinks, so its size is the greatest number of slots in use at once.
  Put16(head, DWORD(w.slots.size()));
  Put32(head, w.largest);
  Put16(head, 0);
  std::memcpy(w.bytes.data(), head.data(), head.size());
  wmf = std::move(w.bytes);
  return true;
}

}  // namespace vrgdi

using namespace vrgdi;

WINBASEAPI HDC WINAPI CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR description) {
  if (file != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  HDC made = nullptr;
  if (reference == nullptr) {
    // Without a reference the display stands in, through an information context that is needed
    // just for the six queries below.
    made = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    reference = made;
  }
  const int pixelsX = GetDeviceCaps(reference, HORZRES), pixelsY = GetDeviceCaps(reference, VERTRES);
  const int millimetresX = GetDeviceCaps(reference, HORZSIZE), millimetresY = GetDeviceCaps(reference, VERTSIZE);
  const int dpiX = GetDeviceCaps(reference, LOGPIXELSX), dpiY = GetDeviceCaps(reference, LOGPIXELSY);
  if (made) DeleteDC(made);
  // Closing divides by the pixel counts, so sizes of zero must not get into a recorder.
  if (pixelsX <= 0 || pixelsY <= 0 || millimetresX <= 0 || millimetresY <= 0 || dpiX <= 0 || dpiY <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The list of pictures being recorded is the table's: the recorder is made under its lock.
  Guard guard(TableLock());
  auto rec = std::make_shared<EmfRecorder>();
  rec->pixelsX = pixelsX, rec->pixelsY = pixelsY, rec->millimetresX = millimetresX;
  rec->millimetresY = millimetresY, rec->dpiX = dpiX, rec->dpiY = dpiY;
  if (frame) {
    rec->hasFrame = true;
    rec->frame = *frame;
  }
  // The description: the application's name and the picture's, each ended by a zero, and a
  // second zero at the end.
  if (description) {
    const char* p = description;
    // At most two parts, stopping early at an empty one. "App", zero, "Pic", zero, zero is stored
    // as 4 + 4 + 1 = 9 characters.
    for (int part = 0; part < 2 && *p; ++part) {
      // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into 0xFFxx.
      for (; *p; ++p) rec->description.push_back(char16_t(static_cast<unsigned char>(*p)));
      rec->description.push_back(0);
      ++p;
    }
    rec->description.push_back(0);
  }
  HDC dc = NewDc(DcKind::Metafile, nullptr);
  if (DcObject* context = dc ? FindDc(dc) : nullptr) {
    // The context now shares the recorder. If no context could be made, the recorder goes when rec
    // leaves scope, and null is returned.
    context->emf = rec;
    context->mapping.dpiX = rec->dpiX;
    context->mapping.dpiY = rec->dpiY;
  }
  return dc;
}

WINBASEAPI HENHMETAFILE WINAPI CloseEnhMetaFile(HDC dc) {
  std::vector<BYTE> bytes;
  {
    Guard guard(TableLock());
    DcObject* context = MetafileDc(dc);
    if (!context) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // This copy keeps the recorder alive past FreeDc, since everything below still reads from it.
    const std::shared_ptr<EmfRecorder> rec = context->emf;
    FreeDc(dc, context);
    RECT bounds = rec->drawn ? rec->bounds : RECT{0, 0, -1, -1};
    RECT frame = rec->frame;
    if (!rec->hasFrame) {
      // From the bounds, with the ratio of pixels to millimetres the header gives, so that a
      // player finds the bounds again.
      auto mm = [](LONG v, int mmTotal, int pixels) { return LONG(std::lround(double(v) * mmTotal * 100 / pixels)); };
      // One is added to right and bottom because the bounds are inclusive. A right of 99 on 1920
      // pixels over 480 mm gives 100 * 480 * 100 / 1920 = 2500, which WindowOf turns back into
      // 100.
      frame = rec->drawn ? RECT{mm(bounds.left, rec->millimetresX, rec->pixelsX),
                                mm(bounds.top, rec->millimetresY, rec->pixelsY),
                                mm(bounds.right + 1, rec->millimetresX, rec->pixelsX),
                                mm(bounds.bottom + 1, rec->millimetresY, rec->pixelsY)}
                         : RECT{0, 0, 0, 0};
    }
    const size_t descriptionBytes = rec->description.size() * 2;
    // Rounded up to four so that the records start aligned: 9 characters take 18 bytes, and 106
    // becomes 108.
    const size_t headerBytes = (88 + descriptionBytes + 3) / 4 * 4;
    Put32(bytes, EMR_HEADER);
    Put32(bytes, DWORD(headerBytes));
    for (LONG v : {bounds.left, bounds.top, bounds.right, bounds.bottom, frame.left, frame.top, frame.right,
                   frame.bottom})
      Put32(bytes, DWORD(v));
    Put32(bytes, ENHMETA_SIGNATURE);
    Put32(bytes, 0x10000);
    const DWORD total = DWORD(headerBytes + rec->records.size() + 20);
    Put32(bytes, total);
    Put32(bytes, rec->count + 2);
    // The size includes the reserved slot 0, which the format counts too.
    Put16(bytes, DWORD(rec->objects.size()));
    Put16(bytes, 0);
    Put32(bytes, DWORD(rec->description.size()));
    // The description sits right after the 88 fixed bytes; its offset is zero when there is none.
    Put32(bytes, rec->description.empty() ? 0 : 88);
    Put32(bytes, 0);
    for (int v : {rec->pixelsX, rec->pixelsY, rec->millimetresX, rec->millimetresY}) Put32(bytes, DWORD(v));
    for (char16_t c : rec->description) Put16(bytes, c);
    // Fills the rounding with zeros, so that the records begin exactly at the header size written
    // above.
    bytes.resize(headerBytes, 0);
    bytes.insert(bytes.end(), rec->records.begin(), rec->records.end());
    // The end record: no palette entries, their offset, and its own size.
    for (DWORD v : {DWORD(EMR_EOF), 20u, 0u, 16u, 20u}) Put32(bytes, v);
  }
  // Runs after the lock taken above is released. The context is already gone, so a failure here
  // does not bring the recording back.
  return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
}
