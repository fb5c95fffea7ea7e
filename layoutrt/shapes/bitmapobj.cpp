// The Bitmap object: one picture with its palette inside an optional frame, at a magnification
// or fitted to its box; its record in documents in the seven versions it was written in (old
// device-dependent pictures bounded by what the record holds), its copy and drawing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/bitmap.h"
#include "coresvc/drawprim.h"
#include "objsvc/props.h"
#include "shapeops.h"
#include "fasttext.h"
#include "deskproto/commands.h"
#include "reportcalls.h"

namespace layoutrt {
namespace lrbitmapobj {
// Creates, loads, saves, copies, draws and edits a form object that holds one picture. setupBitmap
// puts the operations into the class's slots, and most of them also run the base class's
// operation. The picture record lies by value inside the object and is moved with memcpy, hence
// the size check. Pictures from handles, property values, the clipboard or a file are built in a
// separate record and handed to FormBitmapSetImage, which takes them over, so a failure leaves the
// old picture in place. Reading a document record fills the object's own picture directly.
static_assert(sizeof(FormBitmap::image) == sizeof(BitmapRec), "the picture record");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Not const, because setupBitmap fills in the choice tables of entries 0 and 1 by index.
// Magnification and raster operation must therefore stay first, in this order.
PRpropEntry gBitmapProperties[] = {
    {138, std::uint32_t(offsetof(FormBitmap, magnification)), nullptr, 0xB07},
    {206, std::uint32_t(offsetof(FormBitmap, rasterOp)), nullptr, 0xB07},
    {5, std::uint32_t(offsetof(FormBitmap, frame)), nullptr, 0xB07},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {57, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x303},
    {58, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x303},
};
#pragma GCC diagnostic pop
const std::uint16_t kRefused[] = {53, 54, 55, 56, 97, 141, 144, 181, 187};
// Stands in the kind field when no picture data follows. The reader then leaves the image as it
// is.
constexpr std::uint16_t kBlankKind = 0xFFFF;
constexpr int kCannotCopy = 33812, kCannotPaste = 33813;
constexpr std::uint32_t kActivatable = 0x4;  // the object can be made active (it shows a picture)
constexpr std::uint32_t kCmdPaste = DESKCMD_EDIT_PASTE, kCmdPasteFrom = DESKCMD_EDIT_PASTE_FROM;
constexpr std::int32_t kPictureFiles = 7;
constexpr unsigned kPasteFromTitle = 28111;

FormBitmap* asBitmap(UIObject* o) { return static_cast<FormBitmap*>(o); }
BitmapRec* image(UIObject* o) { return FMbitmapImage(asBitmap(o)); }

// The object owns the cached handle. Clearing the field makes a second call harmless.
void dropCache(FormBitmap* b) {
  if (b->cached) DeleteObject(b->cached);
  b->cached = nullptr;
}
UIObject* bitmapCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormBitmap* b = asBitmap(o);
  b->formFlags &= ~kFOTabStop;
  b->scrollFlags |= (kUICScrollsH | kUICScrollsV);
  b->frame = FormFrame{0, 0, 0};
  // The embedded picture has to be initialised before anything replaces it, since
  // FormBitmapSetImage and bitmapDestroy both unbind what it holds.
  Bitmap_init(image(o));
  // A percentage, so 100 shows the picture at its own size. A negative value fits it to the box
  // instead, as bitmapDraw shows.
  b->magnification = 100;
  b->noSelect = 0;
  b->spare[0] = b->spare[1] = 0;
  b->rasterOp = SRCCOPY;
  b->cached = nullptr;
  b->cachedScale = b->bestFitScale = 0;
  return o;
}
// The object's own resources are released first, because the object must not be touched once the
// base operation has destroyed it.
int bitmapDestroy(UIObject* o) {
  Bitmap_unbind(image(o));
  dropCache(asBitmap(o));
  return reinterpret_cast<UIOdestroyOp>(formObjClass()->ops[kSlotDestroy])(o);
}

// What the stream may still give for this record: the record's rest while a document is read.
LONG payloadLeft(BIOSTRUCT* s) { return currentRecordEnd() < 0 ? bioGetRestSize(s) : FMrecordBytesLeft(s); }

// The type fixes how many bytes are consumed, so it must have exactly the width of the field in
// the record. A wrong type shifts everything read after it.
template <typename T>
int readValue(BIOSTRUCT* s, T* v) {
  return readBytes(s, v, LONG(sizeof(T)));
}
// An old device-dependent picture: a 24-byte header and its rows, never more than the record
// holds.
int readOldPicture(UIObject* o, BIOSTRUCT* s) {
  std::uint8_t h[24];
  if (int rc = readBytes(s, h, sizeof h)) return rc;
  std::int32_t width, height, rowBytes;
  std::uint16_t planes, bits;
  std::memcpy(&width, h + 4, 4);
  std::memcpy(&height, h + 8, 4);
  std::memcpy(&rowBytes, h + 12, 4);
  std::memcpy(&planes, h + 16, 2);
  std::memcpy(&bits, h + 18, 2);
  if (width <= 0 || height <= 0 || rowBytes <= 0 || planes == 0 || bits == 0) return kFMDiskReadError;
  // The rows of all planes together: 100 rows of 40 bytes in one plane need 4000 bytes.
  const std::int64_t size = std::int64_t(height) * rowBytes * planes;
  if (size > payloadLeft(s)) return kFMDiskReadError;
  std::vector<std::uint8_t> data;
  // A failed allocation becomes an error code, which is what the callers test for.
  try {
    data.resize(std::size_t(size));
  } catch (...) {
    return kFMOutOfMemory;
  }
  // Reads at most 4096 bytes at a time: 10000 bytes come as 4096, 4096 and 1808.
  for (std::int64_t at = 0; at < size; at += 4096) {
    const LONG n = LONG(std::min<std::int64_t>(4096, size - at));
    if (int rc = readBytes(s, data.data() + at, n)) return rc;
  }
  HBITMAP picture = CreateBitmap(width, height, planes, bits, data.data());
  if (!picture) return kFMDiskReadError;
  HDC dc = GetDC(nullptr);
  // Non-zero means success here, unlike the stream readers, so the result is turned round on
  // return. The temporary bitmap and the device context are released either way.
  const int rc = Bitmap_fromDDB(image(o), picture, nullptr, dc);
  ReleaseDC(nullptr, dc);
  DeleteObject(picture);
  return rc ? 0 : kFMDiskReadError;
}
// The picture of versions 2 to 4: presence word, kind, then the old picture or BMP data.
int readKindAndPicture(UIObject* o, BIOSTRUCT* s, bool bmp, std::uint32_t kind) {
  // Only kind 0 is followed by picture data. Other kinds consume nothing more, and all but the
  // blank one are simply stored in the record.
  if (kind == 0) {
    if (bmp) return Bitmap_readBmpBio(image(o), s) ? kFMDiskReadError : 0;
    return readOldPicture(o, s);
  }
  if (kind != kBlankKind) image(o)->kind = LONG(kind);
  return 0;
}
// Up to version 4 a record holds a presence word, a 32-bit kind, the picture and a closing word.
// Version 1 has an extra word before the kind and no closing word. From version 5 it holds a
// 16-bit kind, the picture and the magnification, preceded by the frame from version 6 and, before
// that, the raster operation from version 7.
int loadVersioned(UIObject* o, BIOSTRUCT* s, std::uint16_t version) {
  FormBitmap* b = asBitmap(o);
  if (version <= 4) {
    std::uint16_t present = 0;
    if (int rc = readValue(s, &present)) return rc;
    if (version == 1) {
      if (!present) return 0;
      std::uint16_t skipped;
      std::uint32_t kind;
      if (int rc = readValue(s, &skipped)) return rc;
      if (int rc = readValue(s, &kind)) return rc;
      return readKindAndPicture(o, s, false, kind);
    }
    if (present) {
      std::uint32_t kind;
      if (int rc = readValue(s, &kind)) return rc;
      // Version 2 still has the old device-dependent picture; versions 3 and 4 have BMP data.
      if (int rc = readKindAndPicture(o, s, version >= 3, kind)) return rc;
    }
    std::int16_t word;
    // The closing word is there even when no picture is. It is read in versions 2 to 4 to keep the
    // stream in step, but only version 4 uses it as the magnification.
    if (int rc = readValue(s, &word)) return rc;
    if (version == 4) b->magnification = word;
    return 0;
  }
  if (version >= 7)
    if (int rc = readValue(s, &b->rasterOp)) return rc;
  if (version >= 6) {
    // The frame is packed without padding: style at byte 0, colour at 1 to 4, thickness at 5 and
    // 6. It is copied field by field because the colour and thickness are not aligned.
    std::uint8_t f[7];
    if (int rc = readBytes(s, f, sizeof f)) return rc;
    std::uint32_t colour;
    std::int16_t thickness;
    std::memcpy(&colour, f + 1, 4);
    std::memcpy(&thickness, f + 5, 2);
    b->frame = FormFrame{f[0], colour, thickness};
  }
  std::uint16_t kind;
  if (int rc = readValue(s, &kind)) return rc;
  if (int rc = readKindAndPicture(o, s, true, kind)) return rc;
  std::int16_t magnification;
  if (int rc = readValue(s, &magnification)) return rc;
  b->magnification = magnification;
  return 0;
}
// The in-memory transfer of one process (phase 2): a device-dependent bitmap and a palette (0:
// the default one) as two 32-bit handles. A handle read is only taken when the drawing layer's
// tables hold an object of that kind under it: the bytes may come from anywhere.
int loadHandles(UIObject* o, BIOSTRUCT* s) {
  std::uint32_t words[2] = {};
  if (payloadLeft(s) < LONG(sizeof words) || bioRead(s, words, sizeof words) != 0) return kFMDiskReadError;
  HBITMAP bitmap = static_cast<HBITMAP>(LongToHandle(LONG(words[0])));
  HPALETTE palette = static_cast<HPALETTE>(LongToHandle(LONG(words[1])));
  if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP) return kFMDiskReadError;
  if (palette && GetObjectType(palette) != OBJ_PAL) return kFMDiskReadError;
  BitmapRec* picture = Bitmap_new();
  if (!picture) return kFMOutOfMemory;
  HDC dc = GetDC(nullptr);
  const int made = Bitmap_fromDDB(picture, bitmap, palette, dc);
  ReleaseDC(nullptr, dc);
  if (!made) {
    Bitmap_free(picture);
    return kFMDiskReadError;
  }
  // The record belongs to the object from here on and must not be freed or used again.
  FormBitmapSetImage(o, picture);
  if (UIManager* m = shapeForm(o); m && m->window) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}
int saveHandles(UIObject* o, BIOSTRUCT* s) {
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  if (Bitmap_blank(image(o))) return kCannotCopy;
  HDC dc = GetDC(nullptr);
  const int made = Bitmap_toDDB(image(o), &bitmap, &palette, dc);
  ReleaseDC(nullptr, dc);
  if (!made) return kCannotCopy;
  // Only the handle numbers go into the stream, so the bitmap and palette are left alive for
  // loadHandles to find.
  const std::uint32_t words[2] = {std::uint32_t(HandleToLong(bitmap)), std::uint32_t(HandleToLong(palette))};
  return bioWrite(s, words, sizeof words);
}
int bitmapLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  // Phase 2 carries nothing but the two handles, so it skips the placed part and the rest of the
  // record.
  if (phase == 2) return loadHandles(o, s);
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  FormBitmap* b = asBitmap(o);
  // Set again after the placed part is read, so that the object scrolls both ways whatever that
  // part held.
  b->scrollFlags |= (kUICScrollsH | kUICScrollsV);
  const int rc = loadVersioned(o, s, FMgetLoadVersion(27));
  b->noSelect = 0;
  if (rc) return rc;
  // Runs only when all known fields were read, with the stream standing just past the
  // magnification. bitmapSave has its counterpart, writeRecordRest, in the same place.
  return keepRecordRest(o, s);
}
int bitmapSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase == 2) return saveHandles(o, s);
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  FormBitmap* b = asBitmap(o);
  // The fixed start of a version 7 record: raster operation at 0 to 3, frame style at 4, colour at
  // 5 to 8, thickness at 9 and 10, kind at 11 and 12. The order must match what loadVersioned
  // reads.
  std::uint8_t head[13];
  std::memcpy(head, &b->rasterOp, 4);
  head[4] = b->frame.style;
  const std::uint32_t colour = b->frame.colour;
  const std::int16_t thickness = b->frame.thickness;
  std::memcpy(head + 5, &colour, 4);
  std::memcpy(head + 9, &thickness, 2);
  const bool blank = Bitmap_blank(image(o)) != 0;
  // A 0 tells the reader that BMP data follows; the blank kind makes it go straight on to the
  // magnification.
  const std::uint16_t kind = blank ? kBlankKind : 0;
  std::memcpy(head + 11, &kind, 2);
  if (int rc = bioWrite(s, head, sizeof head)) return rc;
  if (!blank)
    if (int rc = Bitmap_writeBmpBio(image(o), s)) return rc;
  // The record has 16 bits for the magnification, signed so that the negative fit-to-box value
  // survives.
  const std::int16_t magnification = std::int16_t(b->magnification);
  if (int rc = bioWrite(s, &magnification, 2)) return rc;
  return writeRecordRest(o, s);
}
UIObject* bitmapClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  FormBitmap* a = asBitmap(o);
  FormBitmap* b = asBitmap(copy);
  // The copy must not share the picture or the cached handle with its source, or both objects
  // would release them. Its record is reset without unbinding, then gets a clone of its own.
  Bitmap_init(image(copy));
  b->cached = nullptr;
  if (!Bitmap_blank(image(o))) Bitmap_clone(image(copy), image(o), (flags & 0x2) ? 1 : 0, GMEM_MOVEABLE);
  b->frame = a->frame;
  b->magnification = a->magnification;
  b->rasterOp = a->rasterOp;
  b->cachedScale = a->cachedScale;
  b->bestFitScale = a->bestFitScale;
  // A frame without thickness takes the default of the form the copy now lives in. This must
  // follow the frame assignment, which would otherwise overwrite it.
  if (b->frame.thickness == 0) b->frame.thickness = FMgetDefaultThickness(shapeForm(copy));
  return copy;
}
// Packs the seven frame bytes into two words, lowest byte first, with the colour split between
// them. Style 2, colour 0x01FF8040 and thickness 3 give 0xFF804002 and 0x00000301.
void frameWords(const FormFrame& f, std::uint32_t* first, std::uint32_t* second) {
  *first = f.style | (f.colour & 0xFFFFFF) << 8;
  *second = (f.colour >> 24) | std::uint32_t(std::uint16_t(f.thickness)) << 8;
}
void bitmapInnerRect(UIObject* o, LongRect* r) {
  std::uint32_t first, second;
  frameWords(asBitmap(o)->frame, &first, &second);
  // The frame is applied first, and the base operation then works on the rectangle that results.
  FOBinnerBox(o, r, first, second);
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
}
void bitmapDraw(UIObject* o, const LongRect* area) {
  FormBitmap* b = asBitmap(o);
  UIManager* m = shapeForm(o);
  const FormMgr* f = FMrecord(m);
  const bool blank = Bitmap_blank(image(o)) != 0;
  // In a report that is not being designed, a blank picture draws nothing at all, not even its
  // frame.
  if (blank && f && (f->documentFlags & kFMDocReport) && !(f->documentFlags & kFMDocDesign)) return;
  FOBdrawBox(o, area, 0x40FFFFFF, 0xFFFFFF, 0, b->frame);
  if (m && m->dc && !blank) {
    // Works on a copy, because the base drawing at the end still needs the full area.
    LongRect inner = *area;
    bitmapInnerRect(o, &inner);
    RECT px = pixelRectOf(m, inner);
    LongPoint offset{b->scrollX, b->scrollY};
    toPixels(m, &offset, 1);
    // A zoom of 1024 is actual size: magnification 50 at zoom 2048 gives a scale of 100. A zoom of
    // zero or less counts as 1024.
    const std::int32_t zoom = f ? f->zoomScale : 1024;
    const int scale = b->magnification < 0 ? std::max(1, b->bestFitScale)
                                           : int(std::int64_t(b->magnification) * (zoom > 0 ? zoom : 1024) / 1024);
    // The fitting scale is worked out at each drawing from the inner box in pixels, so it follows
    // changes of size and zoom.
    if (b->magnification < 0) b->bestFitScale = Bitmap_bestFit(image(o), px.right - px.left, px.bottom - px.top);
    const int use = b->magnification < 0 ? b->bestFitScale : scale;
    // The scroll offset is negated because scrolling right moves the picture left. If the picture
    // cannot be drawn, its box is painted over instead.
    if (!Bitmap_draw(image(o), m->dc, &px, POINT{-offset.x, -offset.y}, use, use, b->rasterOp))
      UIpaintRect(m->dc, &px, 0xFFFFFF);
  }
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
}
bool isFrameCode(std::uint32_t code) { return FOBisFrameProperty(code); }
// A graphic value that owns its picture and may give it away is taken over; any other is
// converted first. The picture replaces the image, and the object is drawn again.
int putValue(UIObject* o, ValueProp* v) {
  if (!v) return kPRIllegalValue;
  BitmapRec* record = nullptr;
  const std::uint32_t giveable = kVPOwns | kVPShared;
  if (v->type == kVTGraphic && (v->flags & giveable) == giveable) {
    record = VPget<BitmapRec*>(v);
    // Emptying the value and clearing its flags keeps a later release of it from freeing the
    // picture the object now has.
    VPset(v, static_cast<BitmapRec*>(nullptr));
    v->flags &= ~giveable;
  } else {
    ValueProp converted{};
    NewValueProp(&converted);
    const int rc = ConvertValueProp(v, &converted, kVTGraphic, 0, nullptr);
    if (rc || converted.type != kVTGraphic) {
      FreeValueProp(&converted);
      return rc ? rc : kPRIllegalValue;
    }
    BitmapRec* from = VPget<BitmapRec*>(&converted);
    record = Bitmap_new();
    // The picture is cloned before FreeValueProp, since the pointer comes from the value about to
    // be freed. A blank source leaves the new record blank.
    if (record && from && !Bitmap_blank(from)) Bitmap_clone(record, from, 1, GMEM_MOVEABLE);
    FreeValueProp(&converted);
  }
  // A value taken over may hold no record at all. A new blank one then clears the object's
  // picture.
  if (!record && !(record = Bitmap_new())) return kFMOutOfMemory;
  FormBitmapSetImage(o, record);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}
int bitmapPut(UIObject* o, std::uint32_t code, void* value) {
  // Bits 16 to 20 of the code: 0x80005 gives 8. Refused numbers are turned away here only for 8,
  // whereas bitmapGet checks any code above 0xFFFF.
  const std::uint32_t outer = (code >> 16) & 31;
  if (outer == 8 && refusedId(code, kRefused, int(std::size(kRefused)))) return kPRNotValid;
  FormBitmap* b = asBitmap(o);
  auto base = baseOp<UIOpropertyOp>(kSlotPutProperty);
  if (isFrameCode(code)) {
    // The frame is changed first, and the base operation then receives the same code. A value the
    // frame refuses never reaches the base.
    if (!FOBputFrameProperty(o, &b->frame, code, value, 3)) return kPRIllegalValue;
    return base(o, code, value);
  }
  if (code == kPRidMagnification) {
    // The scroll position and the cached picture belong to the old scale, so they are reset, but
    // only once the base has accepted the new value.
    const int rc = base(o, code, value);
    if (rc) return rc;
    b->scrollX = b->scrollY = 0;
    dropCache(b);
    return 0;
  }
  if (code == kPRidValue) return putValue(o, static_cast<ValueProp*>(value));
  // Not built: Design.SizeToFit refits the box to the picture with the designer's sizing.
  return base(o, code, value);
}
int bitmapGet(UIObject* o, std::uint32_t code, void* value) {
  if (code > 0xFFFF && refusedId(code, kRefused, int(std::size(kRefused)))) return kPRNotValid;
  if (code == kPRidValue) {
    auto* v = static_cast<ValueProp*>(value);
    // The caller receives a clone marked as owned, so releasing the value does not touch the
    // object's picture. As kVPShared is not set, putValue would convert such a value rather than
    // take it over.
    BitmapRec* copy = Bitmap_new();
    if (!copy) return kFMOutOfMemory;
    if (!Bitmap_blank(image(o)) && !Bitmap_clone(copy, image(o), 1, GMEM_MOVEABLE)) {
      Bitmap_free(copy);
      return kFMOutOfMemory;
    }
    NewValueProp(v);
    v->type = kVTGraphic;
    VPset(v, copy);
    // An object without a picture is no error: the value is a blank graphic with kVPBlank set.
    v->flags = kVPOwns | (Bitmap_blank(copy) ? kVPBlank : 0);
    return 0;
  }
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}
// A new picture taken into the object: one that shows something makes the object activatable,
// a blank one does not; the object is drawn afresh.
void takePicture(UIObject* o, BitmapRec* picture) {
  FormBitmap* b = asBitmap(o);
  // Tested before the handover, because FormBitmapSetImage frees the record.
  const bool blank = Bitmap_blank(picture) != 0;
  FormBitmapSetImage(o, picture);
  b->formFlags = blank ? b->formFlags & ~kActivatable : b->formFlags | kActivatable;
  if (UIManager* m = shapeForm(o); m && m->window) {
    UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
    // Has the window painted at once instead of when its next paint message comes up.
    UpdateWindow(m->window);
  }
}
// Paste and Paste From...; other commands are the base's.
int bitmapMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t extra) {
  UIManager* m = shapeForm(o);
  // Both paste functions return 0 on success, so the comparison turns that into true. Leaving the
  // file dialog without a path also counts as handled.
  if (command == kCmdPaste) return FormBitmapPaste(m, o) == 0;
  if (command == kCmdPasteFrom) return FormBitmapPasteFromFile(m, o) == 0;
  return baseOp<UIOmenuCommandOp>(kSlotMenuCommand)(o, command, extra);
}
}  // namespace lrbitmapobj

void setupBitmap(UIClassInfo* c) {
  lrbitmapobj::gBitmapProperties[0].choices = PRchoiceTable("PRbmpMagValue");
  lrbitmapobj::gBitmapProperties[1].choices = PRchoiceTable("PRrasterOpValue");
  c->objectSize = sizeof(FormBitmap);
  // This number must describe the layout bitmapSave writes. A new field needs a higher version and
  // its own branch in loadVersioned.
  c->version = 7;
  c->oldestVersion = 1;
  c->minReader = 7;
  c->properties = lrbitmapobj::gBitmapProperties;
  c->propertyCount = int(std::size(lrbitmapobj::gBitmapProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapLoad);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapDraw);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapGet);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapInnerRect);
  c->ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(lrbitmapobj::bitmapMenuCommand);
  // Called after the slots are filled, so anything it sets takes precedence over the assignments
  // above.
  FMreportCallsOf().setupPlacedOps(c);
  // Not built: the cached picture, size to fit, the Value
  // property, pasting and the picture files, the menus, the scanner and the publishing output
  // (the graphic fields and the design-time work that drive them).
}
}  // namespace layoutrt

using namespace layoutrt;

// Takes over a record made by Bitmap_new, which the caller must not use afterwards and which must
// not be the object's own image. The old picture is unbound before its bytes are overwritten.
// Bitmap_init then empties the source, so that Bitmap_free releases the record without the picture
// data the object now holds. With a null argument nothing happens and the record is not freed.
int FormBitmapSetImage(UIObject* o, BitmapRec* record) {
  if (!o || !record) return 0;
  FormBitmap* b = lrbitmapobj::asBitmap(o);
  Bitmap_unbind(lrbitmapobj::image(o));
  std::memcpy(lrbitmapobj::image(o), record, sizeof(BitmapRec));
  Bitmap_init(record);
  Bitmap_free(record);
  b->noSelect = 0;
  b->scrollFlags |= (kUICScrollsH | kUICScrollsV);
  lrbitmapobj::dropCache(b);
  return 0;
}
UINT FormBitmapRealizePalette(UIObject* o) {
  UIManager* m = o ? shapeForm(o) : nullptr;
  // Without a form or a device context there is nothing to realize the palette in, and the result
  // is 0.
  if (!m || !m->dc) return 0;
  return Bitmap_palette(lrbitmapobj::image(o), m->dc);
}
// Moves the picture out and leaves the object with an empty one. The bytes of out are overwritten
// without being released, so it must not hold a picture on entry.
int FormBitmapTakeImage(UIObject* o, BitmapRec* out) {
  if (!o || !out) return 0;
  std::memcpy(out, lrbitmapobj::image(o), sizeof(BitmapRec));
  Bitmap_init(lrbitmapobj::image(o));
  lrbitmapobj::dropCache(lrbitmapobj::asBitmap(o));
  return 0;
}

int FormBitmapPaste(UIManager* document, UIObject* o) {
  if (!o) return lrbitmapobj::kCannotPaste;
  BitmapRec* picture = Bitmap_new();
  if (!picture) return kFMOutOfMemory;
  HWND owner = document ? document->window : nullptr;
  // Non-zero means success here, the opposite of Bitmap_readBmpFile below. On failure the unused
  // record has to be freed, as nothing has taken it over.
  if (!Bitmap_paste(picture, owner)) {
    Bitmap_free(picture);
    return lrbitmapobj::kCannotPaste;
  }
  lrbitmapobj::takePicture(o, picture);
  return 0;
}

int FormBitmapPasteFromFile(UIManager* document, UIObject* o) {
  if (!o) return lrbitmapobj::kCannotPaste;
  char path[MAX_PATH + 1] = {};
  HWND owner = document ? document->window : nullptr;
  if (int rc = FMaskPictureFile(owner, false, lrbitmapobj::kPasteFromTitle, lrbitmapobj::kPictureFiles, path))
    return rc;
  // An empty path without an error means no file was chosen, which is a success that changes
  // nothing.
  if (!path[0]) return 0;
  // The file is read through the picture readers, which check what they read; a file they
  // refuse leaves the object's picture as it was.
  BitmapRec* picture = Bitmap_new();
  if (!picture) return kFMOutOfMemory;
  if (int rc = Bitmap_readBmpFile(picture, path)) {
    Bitmap_free(picture);
    if (document) {
      // The reader's own error is reported first, then the general read error, which is also what
      // the caller gets.
      FMerror(document, o, rc, 1);
      FMerror(document, o, kFMDiskReadError, 1);
    }
    return kFMDiskReadError;
  }
  lrbitmapobj::takePicture(o, picture);
  return 0;
}
