// Graphic fields: the picture of a graphic column stored in its BLOB layout (a small header of
// typed entries before the BMP data), and the Bitmap object through which a graphic field shows
// and edits its value: opened, attached for drawing, committed, closed, and the editing actions
// routed to it (clear, cut, copy, paste, scroll); the OLE field's actions routed to its OLE
// display.
#include <algorithm>
#include <cstring>

#include "coresvc/biostream.h"
#include "coresvc/appinfo.h"
#include "coresvc/bitmap.h"
#include "coresvc/fsselect.h"
#include "coresvc/dbsvc.h"
#include "fieldint.h"
#include "internal.h"
#include "shapeops.h"
#include "kelrun/ui/events.h"
#include "layoutrt/data.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runcodes.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace {
// A type word is stored low byte first, so 0x0100 lies in the BLOB as the bytes 00 01, the way
// FBbitmapToStream writes it.
constexpr std::uint16_t kEntryPicture = 0x0100, kEntryPictureWord = 0x0101;
constexpr int kCannotCut = 33811, kCannotCopy = 33812, kCannotPaste = 33813, kFieldBlank = 34316, kUnable = 34366;
// Bits of the display object's edit-state word: active; changed since the field took its value.
constexpr std::uint32_t kDisplayActive = 0x4, kDisplayModified = 0x40;
// The display object's base option word: it may become the document's active object.
constexpr std::uint32_t kDisplayActivatable = 0x4;
// The scroll-bar operation of placed objects that moves the content by two offsets.
constexpr int kScrollByOffsets = 49162;

UIClassInfo* bitmapClass() { return FMclassByName("Bitmap"); }
// The cast holds good only while kFEGraphicEditor is set, because the same editor pointer also
// serves other kinds of editor. A null answer means no graphic display is open, and callers test
// for it.
FormBitmap* displayOf(FormField* f) {
  return (f->editorFlags & kFEGraphicEditor) && f->editor ? static_cast<FormBitmap*>(f->editor) : nullptr;
}
bool fieldView(FormField* f) {
  const FormMgr* m = FMrecord(fieldDocument(f));
  return m && (m->runState & kFMRunFieldView);
}
HWND ownerWindow(FormField* f) {
  UIManager* d = fieldDocument(f);
  return d ? d->window : nullptr;
}
// The display object fits the picture again after its image changed, and the field redraws.
void refit(FormField* f, FormBitmap* b) {
  // KELcommitGraphic decides by this bit whether there is anything to store, so an action that
  // changes the image has to come through here or set the bit itself.
  b->state |= kDisplayModified;
  // The cached GDI object was made from the previous image. It is deleted before the pointer is
  // cleared, since the handle would otherwise be lost.
  if (b->cached) DeleteObject(b->cached);
  b->cached = nullptr;
  b->scrollX = b->scrollY = 0;
  FFinvalidate(f, 0);
}

// The field's display object is made for its inner rectangle (inside the edit region when it
// has one), as a child of that region, with the field's magnification, raster operation and no
// frame of its own.
FormBitmap* makeDisplay(FormField* f, UIObject* region, int* rc) {
  UIClassInfo* cls = bitmapClass();
  // A missing class and a failed placement both end as kFMOutOfMemory; callers cannot tell them
  // apart.
  UIObject* o = cls ? FFplaceDisplayObject(f, region, cls) : nullptr;
  if (!o) {
    *rc = kFMOutOfMemory;
    return nullptr;
  }
  auto* b = static_cast<FormBitmap*>(o);
  b->owner = f;
  b->magnification = f->magnification;
  b->rasterOp = f->rasterOp;
  b->frame.style = 5;
  *rc = 0;
  return b;
}
// The field forgets the display before destroying it, so displayOf already answers null for code
// that runs during the destruction.
void dropDisplay(FormField* f) {
  UIObject* o = f->editor;
  f->editor = nullptr;
  f->editorFlags &= ~kFEEditorMask;
  if (o) UIOdestroy(o);
}
// The field's value as a picture record handed over (blank for a blank field): 0, or the read's
// error with *out null.
int readPicture(FormField* f, BitmapRec** out) {
  *out = nullptr;
  ValueProp value{};
  NewValueProp(&value);
  // The flag covers just the read, and is taken off before the result is looked at, so an error
  // does not leave it set.
  f->editorFlags |= kFEReading;
  int rc = FFgetValueAs(f, &value, kVTGraphic);
  f->editorFlags &= ~kFEReading;
  BitmapRec* picture = nullptr;
  // The record is taken over only from a value that owns it. Clearing kVPOwns before FreeValueProp
  // leaves the record to this function and then to its caller.
  if (rc == 0 && value.type == kVTGraphic && (value.flags & kVPOwns)) {
    picture = VPget<BitmapRec*>(&value);
    value.flags &= ~kVPOwns;  // taken over
  }
  FreeValueProp(&value);
  if (rc) {
    if (picture) Bitmap_free(picture);
    return rc;
  }
  // A successful read that yields no owned picture becomes a new blank record, so with an answer
  // of 0 the caller always has a record to free or hand on.
  if (!picture && !(picture = Bitmap_new())) return kFMOutOfMemory;
  *out = picture;
  return 0;
}
UIContainer* scrollHost(FormField* f) { return FFdisplayScrollHost(f); }
void restoreBars(FormField* f) { FFrestoreDisplayBars(f); }
}  // namespace
}  // namespace layoutrt

// Answers 1 with the step in layout units, or 0 for an action that is no scroll, in which case the
// step is left untouched.
int layoutrt::FFdisplayScrollStep(UIObject* b, int action, LongPoint* step) {
  LongPoint pixel{1, 1};
  if (UIManager* m = shapeForm(b)) {
    LongPoint one[2] = {{0, 0}, {1, 1}};
    // Converting two neighbouring pixels and subtracting gives the size of one pixel without the
    // form's origin. If (0,0) becomes (30,30) and (1,1) becomes (45,45), a step to the right is
    // {15, 0}. The minimum of 1 keeps a step from rounding down to no movement.
    UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, one, one, 2);
    pixel = {std::max(1, one[1].x - one[0].x), std::max(1, one[1].y - one[0].y)};
  }
  switch (action) {
    case kActMoveScrollLeft: *step = {-pixel.x, 0}; return 1;
    case kActMoveScrollRight: *step = {pixel.x, 0}; return 1;
    case kActMoveScrollUp: *step = {0, -pixel.y}; return 1;
    case kActMoveScrollDown: *step = {0, pixel.y}; return 1;
    // Screen and page steps are the same here: the full width or height of the display object.
    case kActMoveScrollScreenLeft:
    case kActMoveScrollPageLeft: *step = {-b->width, 0}; return 1;
    case kActMoveScrollScreenRight:
    case kActMoveScrollPageRight: *step = {b->width, 0}; return 1;
    case kActMoveScrollScreenUp:
    case kActMoveScrollPageUp: *step = {0, -b->height}; return 1;
    case kActMoveScrollScreenDown:
    case kActMoveScrollPageDown: *step = {0, b->height}; return 1;
    default: return 0;
  }
}

using namespace layoutrt;

// ---- The graphic BLOB layout ----------------------------------------------------------------------
int FBbitmapFromStream(BIOSTRUCT* s, std::int32_t size, BitmapRec** out) {
  // After any error the output is null, where it was given at all; after success the caller owns
  // the record. A null stream is no error and gives a blank record.
  if (!out) return kFMInternal;
  *out = nullptr;
  BitmapRec* r = Bitmap_new();
  if (!r) return kFMOutOfMemory;
  if (!s) {
    *out = r;
    return 0;
  }
  int rc = 0;
  std::uint16_t count = 0;
  std::uint8_t entries[12] = {};
  if (size < 2 || bioRead(s, &count, 2)) rc = kFDMBadBlobHeader;
  // The count is checked before the entries are read, because the buffer holds two entries of six
  // bytes. The header takes 8 bytes for one entry and 14 for two, and must fit in the size.
  if (!rc && (count < 1 || count > 2 || 2 + 6 * std::int64_t(count) > size || bioRead(s, entries, 6 * count)))
    rc = kFDMBadBlobHeader;
  if (!rc) {
    // The sum is kept in 64 bits so that two large 32-bit lengths cannot wrap round and match the
    // size by chance.
    std::int64_t total = 2 + 6 * std::int64_t(count);
    std::uint16_t type[2] = {};
    std::uint32_t length[2] = {};
    for (int i = 0; i < count; ++i) {
      // An entry is a 2-byte type followed directly by a 4-byte length. The length is not aligned,
      // hence the copies.
      std::memcpy(&type[i], entries + 6 * i, 2);
      std::memcpy(&length[i], entries + 6 * i + 2, 4);
      total += length[i];
    }
    // Header and data must fill the value exactly. One entry with a length of 1000 needs a size of
    // 8 + 1000 = 1008; one byte more or less is refused.
    bool good = total == size && type[0] == kEntryPicture;
    // With two entries the first covers a 2-byte word that must be 0 and the second covers the BMP
    // data, so 1000 bytes of BMP make 14 + 2 + 1000 = 1016. Reading the word also moves the stream
    // on to the BMP data.
    if (good && count == 2) {
      std::uint16_t word = 1;
      good = length[0] == 2 && type[1] == kEntryPictureWord && bioRead(s, &word, 2) == 0 && word == 0;
    }
    if (!good) rc = kFDMBadBlobHeader;
  }
  if (!rc) rc = Bitmap_readBmpBio(r, s);
  if (rc) {
    // The record may be partly filled when the reader fails, so it is freed here and the caller
    // sees null.
    Bitmap_free(r);
    return rc;
  }
  *out = r;
  return 0;
}

int FBbitmapToStream(const BitmapRec* bitmap, BIOSTRUCT* s) {
  // A blank picture writes nothing at all, not even a header, and still answers 0.
  if (!bitmap || Bitmap_blank(bitmap) || !s) return 0;
  // The stream may already hold data, so the header's place is remembered instead of taken as 0.
  const LONG start = bioGetPosition(s);
  // Count 1, the picture type, then a length of 0 that holds the place until the BMP data has been
  // written and its size is known.
  std::uint8_t head[8] = {1, 0, kEntryPicture & 0xFF, kEntryPicture >> 8, 0, 0, 0, 0};
  if (int rc = bioWrite(s, head, sizeof head)) return rc;
  if (int rc = Bitmap_writeBmpBio(bitmap, s)) return rc;
  // The length leaves out the 8 header bytes. With the start at 100 and the end at 1108 it is 1008
  // - 8 = 1000, and it is patched in at 104, after the count and the type.
  const std::uint32_t length = std::uint32_t(bioGetPosition(s) - start) - 8;
  return bioWritePatch(s, start + 4, &length, 4);
}

// Accepts three forms: no data (a blank record), the entry layout, and a bare packed DIB. The
// first two bytes decide between the last two.
int FBbitmapFromBytes(const void* data, std::size_t size, BitmapRec** out) {
  if (!out) return kFMInternal;
  *out = nullptr;
  if (!data || size == 0) return FBbitmapFromStream(nullptr, 0, out);
  // The stream functions take signed 32-bit sizes, so anything larger is refused before the casts
  // below.
  if (size > 0x7FFFFFFF) return kFDMBadBlobHeader;
  std::uint16_t count = 0;
  // At most the bytes present are copied. A single byte then takes the stream path, where the size
  // check answers kFDMBadBlobHeader.
  std::memcpy(&count, data, std::min<std::size_t>(2, size));
  if (size < 2 || count == 1 || count == 2) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    void* at = memory ? GlobalLock(memory) : nullptr;
    if (!at) {
      if (memory) GlobalFree(memory);
      return kFMOutOfMemory;
    }
    std::memcpy(at, data, size);
    GlobalUnlock(memory);
    BIOMEMSOURCE source{memory};
    BIOSTRUCT* s = nullptr;
    int rc = bioOpen(0, &source, &s, BIO_READ | BIO_SRC_MEMORY);
    if (!rc) {
      // GlobalAlloc may round a block up, so the stream is told the exact size; the layout check
      // compares against it to the byte.
      s->sourceSize = LONG(size);
      rc = FBbitmapFromStream(s, LONG(size), out);
      bioClose(s, nullptr);
    }
    // The block belongs to this function throughout. It is freed after the stream that reads it
    // has been closed, and also when opening failed.
    GlobalFree(memory);
    return rc;
  }
  // A bare packed DIB: its header's size (40 or more) comes first, never an entry count.
  BitmapRec* r = Bitmap_new();
  if (!r) return kFMOutOfMemory;
  if (!Bitmap_fromPacked(r, data, size)) {
    Bitmap_free(r);
    return kFDMBadBlobHeader;
  }
  *out = r;
  return 0;
}

// On success the caller owns the block and frees it with GlobalFree. A blank picture answers 0
// with a null block and size 0, so the block has to be tested as well as the answer.
int FBbitmapToBytes(const BitmapRec* bitmap, HGLOBAL* memory, std::uint32_t* size) {
  if (!memory || !size) return kFMInternal;
  *memory = nullptr;
  *size = 0;
  if (!bitmap || Bitmap_blank(bitmap)) return 0;
  BIOMEMSOURCE none{nullptr};
  BIOSTRUCT* s = nullptr;
  if (int rc = bioOpen(0, &none, &s, BIO_WRITE | BIO_SRC_MEMORY)) return rc;
  const int rc = FBbitmapToStream(bitmap, s);
  // The position is read before the stream closes. It is the true length of the data, which the
  // size of the global block may exceed.
  const LONG written = bioGetPosition(s);
  HGLOBAL block = nullptr;
  // The block is asked for only when writing succeeded. If both writing and closing fail, the
  // writing error is answered, as it came first.
  if (const int closed = bioClose(s, rc ? nullptr : &block); rc || closed) {
    if (block) GlobalFree(block);
    return rc ? rc : closed;
  }
  if (!block || written <= 0 || GlobalSize(block) < SIZE_T(written)) {
    if (block) GlobalFree(block);
    return kFMOutOfMemory;
  }
  *memory = block;
  *size = std::uint32_t(written);
  return 0;
}

// ---- The display object ---------------------------------------------------------------------------
int FormBitmapSetActive(FormField* f, int show, int frame) {
  FormBitmap* b = f ? displayOf(f) : nullptr;
  if (!b) return 0;
  b->state = show ? (b->state | kDisplayActive) : (b->state & ~kDisplayActive);
  if (frame) FFframeDisplay(fieldDocument(f), b);
  return 1;
}

// ---- What the graphic and OLE displays share --------------------------------------------------------
UIObject* layoutrt::FFplaceDisplayObject(FormField* f, UIObject* region, UIClassInfo* cls) {
  UIManager* d = fieldDocument(f);
  UIObject* o = d && cls ? FMcreateObjectOfClass(d, cls) : nullptr;
  if (!o) return nullptr;
  // Without an edit region the field itself is the parent, and the inner rectangle is the field's
  // own.
  UIObject* host = region ? region : static_cast<UIObject*>(f);
  FMbeginScrollUpdate(d, 4);
  LongRect inner{0, 0, host->width, host->height};
  UIop<UICinnerRectOp>(host, kSlotInnerRect)(host, &inner);
  FMendScrollUpdate(d, 4);
  // The corner is held at 0 or more, while width and height come from the unclamped rectangle. An
  // inner rectangle of {-2, 10, 300, 5} gives left 0, right 302, and top and bottom both 10, so an
  // inverted rectangle becomes empty and never negative.
  LongRect bounds{std::max(0, inner.left), std::max(0, inner.top), 0, 0};
  bounds.right = bounds.left + std::max(0, inner.right - inner.left);
  bounds.bottom = bounds.top + std::max(0, inner.bottom - inner.top);
  // The object becomes a child first; the host's own method then sets its bounds.
  UICinsertChild(host, o, 1, nullptr, 0);
  UIop<UICsetChildBoundsOp>(host, kSlotSetChildBounds)(host, o, &bounds);
  return o;
}

// The scroll bars the field wants are drawn by the display object while it is open, and by the
// field again after.
UIContainer* layoutrt::FFdisplayScrollHost(FormField* f) {
  UIObject* region = FFgetEditRegion(f);
  return static_cast<UIContainer*>(region ? region : static_cast<UIObject*>(f));
}
void layoutrt::FFrestoreDisplayBars(FormField* f) {
  UIContainer* hc = FFdisplayScrollHost(f);
  // Only bars the field wants are shown again. The shown bits were taken off by KELopenGraphic,
  // while the wanted bits stay set throughout.
  if (hc->scrollFlags & kUICBarV) hc->scrollFlags |= kUICBarShownV;
  if (hc->scrollFlags & kUICBarH) hc->scrollFlags |= kUICBarShownH;
}

// Inverts a one-pixel frame around the display, so a second call at the same place removes it
// again.
void layoutrt::FFframeDisplay(UIManager* d, UIObject* display) {
  if (!d || !d->dc || !display) return;
  LongRect box{};
  GlobalObjectBounds(display, &box);
  const RECT px = pixelRectOf(d, box);
  PatBlt(d->dc, px.left, px.top, px.right - px.left, 1, DSTINVERT);
  PatBlt(d->dc, px.left, px.bottom - 1, px.right - px.left, 1, DSTINVERT);
  // The upright lines leave out the top and bottom pixel. A corner inverted by both lines would
  // return to its old colour and leave a gap.
  PatBlt(d->dc, px.left, px.top + 1, 1, px.bottom - px.top - 2, DSTINVERT);
  PatBlt(d->dc, px.right - 1, px.top + 1, 1, px.bottom - px.top - 2, DSTINVERT);
}

UINT FMrealizeFormPalette(UIManager* form, int repaint) {
  HDC dc = form ? FMgetDC(form) : nullptr;
  if (!dc) return 0;
  const bool palette = GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE;
  FMreleaseDC(form);
  if (!palette) return 0;
  // Not built: choosing the picture whose palette a palette device realises (the drawing layer
  // has true-colour devices only, which map no palette).
  return 0;
}

int KELopenGraphic(FormField* f, UIObject* region, int load) {
  // The edit bits are cleared before anything can fail, so a field that could not be opened does
  // not count as edited.
  f->state &= ~(kFFStateEdited | kFFStateModified);
  BitmapRec* picture = nullptr;
  if (load)
    if (int rc = readPicture(f, &picture)) return rc;
  int rc = 0;
  FormBitmap* b = makeDisplay(f, region, &rc);
  if (!b) {
    if (picture) Bitmap_free(picture);
    return rc;
  }
  UIContainer* hc = scrollHost(f);
  hc->scrollFlags &= ~(kUICBarShownH | kUICBarShownV);
  // The display takes the picture over here, which is why only the failure path above frees it.
  if (picture) FormBitmapSetImage(b, picture);
  // An empty display cannot become the active object. Clear and paste keep this bit in step with
  // the image.
  if (!Bitmap_blank(FMbitmapImage(b))) b->formFlags |= kDisplayActivatable;
  // Loading is no change by the user: a commit straight after opening finds the bit clear and
  // stores nothing.
  b->state &= ~kDisplayModified;
  f->editor = b;
  f->editorFlags = (f->editorFlags & ~(kFEEditorMask | kFERefreshPending)) | kFEGraphicEditor;
  f->state |= kFFStateEdited;
  return 0;
}

// Unlike KELopenGraphic this leaves the field's edit state and scroll bars alone, and an
// unreadable value does not stop it.
int KELattachGraphic(FormField* f, UIObject* region, int load) {
  BitmapRec* picture = nullptr;
  if (load && readPicture(f, &picture)) picture = Bitmap_new();  // an unreadable value shows empty
  int rc = 0;
  FormBitmap* b = makeDisplay(f, region, &rc);
  if (!b) {
    if (picture) Bitmap_free(picture);
    return rc;
  }
  if (picture) FormBitmapSetImage(b, picture);
  f->editor = b;
  f->editorFlags = (f->editorFlags & ~kFEEditorMask) | kFEGraphicEditor;
  return 0;
}

void KELcloseGraphic(FormField* f) {
  dropDisplay(f);
  f->state &= ~(kFFStateEdited | kFFStateModified);
  restoreBars(f);
  const FormMgr* m = FMrecord(fieldDocument(f));
  // While the form is painting no redraw is requested, since that would ask for another paint from
  // inside the current one.
  if (!(m && (m->run.windowBits & kFDMPainting))) FFinvalidate(f, 0);
}

// The counterpart of KELattachGraphic: the edit state bits stay as they are and no redraw is
// requested.
void KELdetachGraphic(FormField* f) {
  dropDisplay(f);
  restoreBars(f);
}

void KELgraphicReplaced(FormField* f) {
  // The refit marks the display as modified, so the replaced image is stored by the next commit.
  if (FormBitmap* b = displayOf(f)) refit(f, b);
}

void KELgraphicSetFocus(FormField* f) { FormBitmapSetActive(f, 1, 0); }
void KELgraphicRemoveFocus(FormField* f) { FormBitmapSetActive(f, 0, 0); }

int KELcommitGraphic(FormField* f, int asData) {
  FormBitmap* b = displayOf(f);
  if (!b) return 0;
  // The field is modified exactly when its display object is (a refused clear marked it).
  f->state = (b->state & kDisplayModified) ? (f->state | kFFStateModified) : (f->state & ~kFFStateModified);
  if (!(f->state & kFFStateModified)) return 0;
  const bool wasActive = b->state & kDisplayActive;
  if (wasActive) FormBitmapSetActive(f, 0, 0);
  ValueProp value{};
  NewValueProp(&value);
  int rc = 0;
  if (asData) {
    BitmapRec* copy = Bitmap_new();
    if (!copy) return kFMOutOfMemory;
    // The value gets a copy because it is freed below while the display goes on showing its own
    // image. For a blank display the copy stays empty and the value is flagged kVPBlank.
    if (!Bitmap_blank(FMbitmapImage(b))) Bitmap_clone(copy, FMbitmapImage(b), 1, GMEM_MOVEABLE);
    value.type = kVTGraphic;
    VPset(&value, copy);
    value.flags = kVPOwns | (Bitmap_blank(copy) ? kVPBlank : 0);
  } else {
    rc = UIOgetProperty(b, kPRidValue, &value);
  }
  if (!rc) {
    rc = FFsetValue(f, &value);
  }
  FreeValueProp(&value);
  // Both marks go only after the value was stored. After a refused store the display stays
  // modified, so a later commit tries again.
  if (!rc) {
    f->state &= ~kFFStateModified;
    b->state &= ~kDisplayModified;
  }
  if (wasActive) FormBitmapSetActive(f, 1, 0);
  return rc;
}

// ---- The editing actions --------------------------------------------------------------------------
// Each opens the field's editor first when the field has none.
static FormBitmap* openDisplay(FormField* f) {
  // The result of opening is not used; asking displayOf again tells whether a graphic display now
  // exists.
  if (!displayOf(f)) FFopenEditor(f);
  return displayOf(f);
}

int FFgraphicClear(FormField* f) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  FormBitmap* b = openDisplay(f);
  if (!b) return kCannotCut;
  if (Bitmap_blank(FMbitmapImage(b))) return kFieldBlank;
  // The image is emptied in the display only. The field's value changes when KELcommitGraphic
  // finds the modified mark that refit sets.
  Bitmap_unbind(FMbitmapImage(b));
  b->formFlags &= ~kDisplayActivatable;
  refit(f, b);
  return 0;
}

int FFgraphicCopy(FormField* f) {
  // Copying changes nothing, so FFcanEdit is not asked and a field closed to editing can still be
  // copied.
  FormBitmap* b = openDisplay(f);
  if (!b || Bitmap_blank(FMbitmapImage(b))) return kCannotCopy;
  return Bitmap_copy(FMbitmapImage(b), ownerWindow(f), 1) ? 0 : kCannotCopy;
}

int FFgraphicCut(FormField* f) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  int rc = FFgraphicCopy(f);
  // The copy comes first, so the picture is not cleared unless it reached the clipboard. A blank
  // field therefore answers kCannotCut here, where FFgraphicClear answers kFieldBlank.
  if (rc == kCannotCopy) return kCannotCut;
  if (rc) return rc;
  return FFgraphicClear(f);
}

int FFgraphicPaste(FormField* f) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  FormBitmap* b = openDisplay(f);
  if (!b) return kCannotPaste;
  BitmapRec* picture = Bitmap_new();
  if (!picture) return kFMOutOfMemory;
  // The clipboard is read into a separate record, so a failed or blank paste leaves the shown
  // image as it was.
  if (!Bitmap_paste(picture, ownerWindow(f)) || Bitmap_blank(picture)) {
    Bitmap_free(picture);
    return kCannotPaste;
  }
  FormBitmapSetImage(b, picture);
  b->formFlags |= kDisplayActivatable;
  refit(f, b);
  return 0;
}

// The in-memory save of the display object (its phase 2) carries the two handles.
int FFgraphicWriteHandles(FormField* f, BIOSTRUCT* s) {
  // This does not open an editor: without a display there are no handles to save.
  FormBitmap* b = displayOf(f);
  if (!b) return kCannotCopy;
  return UIop<UIOsaveOp>(b, kSlotSave)(b, s, 2);
}

int FFgraphicReadHandles(FormField* f, BIOSTRUCT* s) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  FormBitmap* b = displayOf(f);
  if (!b) return kCannotPaste;
  if (int rc = UIop<UIOloadOp>(b, kSlotLoad)(b, s, 2)) return rc;
  b->formFlags |= kDisplayActivatable;
  refit(f, b);
  return 0;
}

// The picture files: a dialog for one file kind under a title, answering the full name, an empty
// name when cancelled.
static int askPictureFile(FormField* f, bool save, unsigned titleId, LONG kind, char* path) {
  return FMaskPictureFile(ownerWindow(f), save, titleId, kind, path);
}
int layoutrt::FMaskPictureFile(HWND owner, bool save, unsigned titleId, std::int32_t kind, char* path) {
  // The path is emptied first. Cancelling answers 0 like a choice does, so callers must test the
  // path; its buffer needs room for MAX_PATH characters.
  path[0] = 0;
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : nullptr;
  FSINFO* fs = FScreateFSinfo(desktop, FSF_DATABASES | FSF_NOSERVERS, 1, 0, 0);
  if (!fs) return kFMOutOfMemory;
  fs->types[0] = kind;
  fs->curKind = kind;
  char title[128] = {};
  loadText(titleId, title, sizeof title);
  fs->title = title;
  const int answer = save ? FSfileSave(owner, fs) : FSfileSelect(owner, fs);
  // If no full name can be formed, the name is used as the dialog gave it, cut to MAX_PATH.
  if (answer > 0 && VNMfullPathname(fs->session, fs->fileName, path) != 0) lstrcpynA(path, fs->fileName, MAX_PATH);
  // The title is a local buffer, so it is detached before the structure that points to it is
  // destroyed.
  fs->title = nullptr;
  FSdestroyFSinfo(fs);
  return answer < 0 ? answer : 0;
}

int FFgraphicCopyToFile(FormField* f, int cut) {
  if (cut)
    if (int rc = FFcanEdit(f, 1)) return rc;
  FormBitmap* b = openDisplay(f);
  if (!b) return cut ? kCannotCut : kCannotCopy;
  // A blank picture is refused before the dialog, so the user is not asked for a name in vain.
  if (Bitmap_blank(FMbitmapImage(b))) return kFieldBlank;
  char path[MAX_PATH + 1] = {};
  constexpr LONG kBitmapFiles = 23;
  if (int rc = askPictureFile(f, true, cut ? 28110 : 28109, kBitmapFiles, path)) return rc;
  if (!path[0]) return 0;
  // The file is written before a cut clears the picture; a cancelled dialog or a failed write
  // leaves the picture in place.
  if (int rc = Bitmap_writeBmpFile(FMbitmapImage(b), path)) {
    FMerror(fieldDocument(f), f, rc, 1);
    return rc;
  }
  return cut ? FFgraphicClear(f) : 0;
}

int FFgraphicPasteFromFile(FormField* f) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  FormBitmap* b = openDisplay(f);
  if (!b) return kCannotPaste;
  char path[MAX_PATH + 1] = {};
  constexpr LONG kPictureFiles = 7;
  if (int rc = askPictureFile(f, false, 28111, kPictureFiles, path)) return rc;
  if (!path[0]) return 0;
  BitmapRec* picture = Bitmap_new();
  if (!picture) return kFMOutOfMemory;
  if (int rc = Bitmap_readBmpFile(picture, path)) {
    Bitmap_free(picture);
    // The reader's reason first, then the stream's read error.
    UIManager* d = fieldDocument(f);
    FMerror(d, f, rc, 1);
    FMerror(d, f, BIOERR_READ, 1);
    return BIOERR_READ;
  }
  // Blankness is asked before the record is handed to the display. Unlike the clipboard paste, a
  // blank picture is accepted here and replaces the image.
  const bool blank = Bitmap_blank(picture);
  FormBitmapSetImage(b, picture);
  if (blank)
    b->formFlags &= ~kDisplayActivatable;
  else
    b->formFlags |= kDisplayActivatable;
  refit(f, b);
  return 0;
}

int FFgraphicScroll(FormField* f, int action) {
  FormBitmap* b = displayOf(f);
  LongPoint step{};
  // An action that is no scroll, or a field without a display, is quietly ignored with 0.
  if (!b || !FFdisplayScrollStep(b, action, &step)) return 0;
  const bool active = b->state & kDisplayActive;
  // The inverted frame is taken off before the content moves. Left on, it would be shifted with
  // the pixels, and the later inversion would no longer match it.
  if (active) FormBitmapSetActive(f, 0, 1);
  using ScrollBarOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, void*);
  if (auto scroll = UIop<ScrollBarOp>(b, kSlotScrollBar)) scroll(b, kScrollByOffsets, step.x, step.y, nullptr);
  // The uncovered strip is painted at once, so the frame below is inverted over finished content.
  if (HWND w = ownerWindow(f)) UpdateWindow(w);
  if (active) FormBitmapSetActive(f, 1, 1);
  return 0;
}

// The typing actions (deleting a word or line, inserting a line, replacing, and the like) that a
// picture cannot take.
static bool typingAction(int action) {
  return (action >= 2562 && action <= 2567) || action == 2571 || action == 2572 || action == 2576 ||
         action == 2585 || action == 2593;
}
// Outside field view the move, select and field actions belong to the container.
static bool passedOn(FormField* f, kelActionEvent* e) {
  // The family is the high byte of the 16-bit action code. Paste, 2573, gives 2573 >> 8 = 10, so
  // the editing actions are never passed on here.
  const int family = (e->actionId & 0xFFFF) >> 8;
  if (fieldView(f) || (family != 8 && family != 9 && family != 11)) return false;
  dsvtPass(f, e);
  return true;
}

int KELactionGraphic(FormField* f, kelActionEvent* e) {
  // An event that already carries an error is returned untouched. One that was passed on answers
  // with whatever error the container left in it.
  if (e->errorCode || passedOn(f, e)) return e->errorCode;
  const int action = e->actionId & 0xFFFF;
  int rc = 0;
  if (typingAction(action)) {
    rc = kUnable;
  } else if (action >= kActMoveScrollLeft && action <= kActMoveScrollPageDown) {
    rc = FFgraphicScroll(f, action);
  } else {
    switch (action) {
      case 2560:
      case 2561:
      // A picture has no partial selection, so these three codes all clear the whole of it.
      case 2568: rc = FFgraphicClear(f); break;
      case kActEditLaunchServer: rc = kUnable; break;
      case 2569: rc = FFgraphicCut(f); break;
      case 2570: rc = FFgraphicCopy(f); break;
      case 2573: rc = FFgraphicPaste(f); break;
      case 2578: rc = FFgraphicCopyToFile(f, 1); break;
      case 2579: rc = FFgraphicCopyToFile(f, 0); break;
      case 2580: rc = FFgraphicPasteFromFile(f); break;
      case kActEditEnterMemoView:
      case kActEditExitMemoView: rc = kFDMNoMemoEdit; break;
      // Returning here skips the assignment below, which would overwrite the container's answer
      // with 0.
      default: dsvtPass(f, e); return e->errorCode;
    }
  }
  e->errorCode = rc;
  return rc;
}

int KELactionOle(FormField* f, kelActionEvent* e) {
  if (e->errorCode || passedOn(f, e)) return e->errorCode;
  const int action = e->actionId & 0xFFFF;
  // Refusal is the starting answer: the file actions and the typing actions break out without
  // setting rc and so end as kUnable.
  int rc = kUnable;
  if (action >= kActMoveScrollLeft && action <= kActMoveScrollPageDown) {
    rc = FFoleScroll(f, action);
  } else {
    switch (action) {
      case 2560:
      case 2561:
      case 2568: rc = FFoleClear(f); break;
      case 2569: rc = FFoleCut(f); break;
      case 2570: rc = FFoleCopy(f); break;
      case 2573: rc = FFolePaste(f, 0); break;
      case 2595: rc = FFolePaste(f, 1); break;
      case 2596: rc = FFoleInsertObject(f); break;
      case 2597: rc = FFoleUpdateNow(f); break;
      case kActEditLaunchServer: rc = FFoleLaunchServer(f); break;
      case 2578:
      case 2579:
      case 2580: break;
      case kActEditEnterMemoView:
      case kActEditExitMemoView: rc = kFDMNoMemoEdit; break;
      default:
        if (typingAction(action)) break;
        dsvtPass(f, e);
        return e->errorCode;
    }
  }
  e->errorCode = rc;
  return rc;
}
