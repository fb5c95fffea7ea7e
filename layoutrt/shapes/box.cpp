// The Box: a fill colour, a pattern and a frame around an area that may hold other objects;
// its record in documents, its copy, drawing with its contents clipped to the frame, and the
// properties it refuses or checks. Also what the simple objects share (records, units).
#include <algorithm>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/drawprim.h"
#include "coresvc/startup.h"
#include "layoutrt/rtfdoc.h"
#include "objsvc/props.h"
#include "fasttext.h"
#include "shapeops.h"
#include "reportcalls.h"

namespace layoutrt {
namespace lrbox {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Builds the class record of the box and holds record, unit and export helpers that other shapes
// share. FMsetupShapeClass picks a setup routine by the class key, and setupBox puts the box's
// functions into the operation slots. Most of those do the box's own share and then call the base
// operation of the same slot through baseOp. Loading and saving must agree on one order: the
// placed part, sixteen packed bytes, then the bytes left in the record. For RTF, boxRtf hands
// FOshapeRtf a callback that draws into a metafile.
PRpropEntry gBoxProperties[] = {
    {37, std::uint32_t(offsetof(FormBox, fill)), nullptr, 0xB07},
    {36, std::uint32_t(offsetof(FormBox, fill) + 3), nullptr, 0xB03},
    {2, std::uint32_t(offsetof(FormBox, pattern)), nullptr, 0xB07},
    {5, std::uint32_t(offsetof(FormBox, frame)), nullptr, 0xB07},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {181, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {55, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
};
#pragma GCC diagnostic pop

FormBox* asBox(UIObject* o) { return static_cast<FormBox*>(o); }

// The base allocates and fills the object; only then are the box's fields set. The layout flags
// are added with OR, so those the base chose stay set.
UIObject* boxCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormBox* b = asBox(o);
  b->fill = 0xFFFFFFFFu;
  // No frame until one is given: in design the grey frame shows where the box is.
  b->frame = FormFrame{5, 0, 0};
  b->pattern = FormPattern{0, 0};
  o->layoutFlags |= kFOFitWidth | kFOFitHeight | kFOShrinkable;
  return o;
}
// Reads in the same order as boxSave writes, and only in phase 1. The first nonzero code ends the
// load, leaving the later fields as they were.
int boxLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  std::uint8_t bytes[16];
  if (int rc = readBytes(s, bytes, sizeof bytes)) return rc;
  unpackBox(asBox(o), bytes);
  return keepRecordRest(o, s);
}
int boxSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  std::uint8_t bytes[16];
  packBox(asBox(o), bytes);
  if (int rc = writeStream(s, bytes, sizeof bytes)) return rc;
  return writeRecordRest(o, s);
}
// The base makes the copy and cloneBoxFields adds the box's fields; a null copy comes back as
// null.
UIObject* boxClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  return cloneBoxFields(baseOp<UIOcloneOp>(kSlotClone)(o, flags, target), o);
}

bool isFrameId(std::uint32_t code) { return FOBisFrameProperty(code); }
// Refusal comes first, then the check of a frame property. A frame property that passes still goes
// on to the base, like any other code.
int boxPut(UIObject* o, std::uint32_t code, void* value) {
  if (plainShapeRefuses(code)) return kPRNotValid;
  if (isFrameId(code)) {
    FormBox* b = asBox(o);
    if (!FOBputFrameProperty(o, &b->frame, code, value, 3)) return kPRIllegalValue;
  }
  return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
}
int boxGet(UIObject* o, std::uint32_t code, void* value) {
  const std::uint16_t refused[] = {33, 97, 139, 141, 144, 187};
  // Only the low 16 bits are compared here, so 139 is refused with or without an outer part, while
  // boxPut refuses it only under outer part 9.
  if (refusedId(code, refused, 6)) return kPRNotValid;
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}
// The area inside the frame (the scroll bars not taken off).
void frameInner(UIObject* o, LongRect* r) {
  FormBox* b = asBox(o);
  std::uint8_t bytes[16];
  packBox(b, bytes);
  // The two words are bytes 4 to 11 of the packed record: the frame style and three bytes of its
  // colour, then the last colour byte, the thickness and the first byte of the pattern colour. A
  // change to packBox's layout therefore changes what FOBinnerBox receives.
  std::uint32_t first, second;
  std::memcpy(&first, bytes + 4, 4);
  std::memcpy(&second, bytes + 8, 4);
  FOBinnerBox(o, r, first, second);
}
void boxInnerRect(UIObject* o, LongRect* r) {
  frameInner(o, r);
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
}
void boxDraw(UIObject* o, const LongRect* area) {
  FormBox* b = asBox(o);
  UIManager* m = shapeForm(o);
  const FormMgr* f = FMrecord(m);
  // Such a box in a running report paints neither fill nor frame; with the design flag and a
  // device context its area is inverted instead. Its contents are still drawn further down.
  const bool invisibleReport = f && (f->documentFlags & kFMDocReport) && (f->runState & kFMRunMode) &&
                               (o->layoutFlags & kFOInvisible);
  if (invisibleReport) {
    if ((f->documentFlags & kFMDocDesign) && m->dc) {
      RECT px = pixelRectOf(m, *area);
      UIxorRect(m->dc, &px);
    }
  } else {
    // A pattern colour of -1 draws the pattern in the fill colour.
    const std::uint32_t patternColour =
        b->pattern.colour == 0xFFFFFFFFu && b->fill != 0xFFFFFFFFu ? b->fill : b->pattern.colour;
    FOBdrawBox(o, area, b->fill, patternColour, b->pattern.style, b->frame);
  }
  // Without a device context there is nothing to clip, so the base draws directly.
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  LongRect clip = *area;
  // On a printer the contents are clipped to the whole area, elsewhere to the inside of the frame.
  if (!(m->managerFlags & kUIMgrPrinter)) frameInner(o, &clip);
  RECT px = pixelRectOf(m, clip), saved{};
  // The contents are drawn only if the intersection answers nonzero, but the saved region is put
  // back either way, so the clip never leaks into the next object.
  if (UIMintersectClipRgn(m, &px, &saved)) baseOp<UIOdrawOp>(kSlotDraw)(o, area);
  UIMrestoreClipRgn(m, &saved);
}
// A childless box takes part in the RTF and XML exports of report pages as itself (unless kept
// out by its flag), in HTML publishing not at all; a box with children passes on its children
// in those exports and takes part in HTML publishing as itself with them.
int boxExportDispatch(UIObject* o, std::uint32_t kinds, void* node, void* buffer) {
  const bool children = static_cast<UIContainer*>(o)->first != nullptr;
  // Tested before publishing, so a call carrying both kinds is answered as a page export.
  if (kinds & kFOExportPages) {
    if (children) return FOexportBase(o, kinds & ~kFOExportSelf, node, buffer);
    if (static_cast<FormObj*>(o)->formFlags & kFOKeptFromExports) return 0;
    return FOexportBase(o, kinds | kFOExportSelf, node, buffer);
  }
  if (kinds & kFOExportPublish) return children ? FOexportBase(o, kinds | kFOExportSelf, node, buffer) : 0;
  return FOexportBase(o, kinds, node, buffer);
}
// A childless box's frame and fill as a metafile picture at its size on the page.
int boxRtf(UIObject* o, BIOSTRUCT* s, RtfDoc*, std::uint32_t) {
  // A box with children writes no picture and reports success.
  if (static_cast<UIContainer*>(o)->first) return 0;
  const FormBox* b = asBox(o);
  return FOshapeRtf(o, s, [b](HDC dc, const RECT& page) {
    FrameRec frame{b->frame.style, b->frame.colour, b->frame.thickness};
    // Styles up to 4 are drawn one pixel wide and style 5 keeps the stored number. Higher styles
    // turn twips into device pixels: 30 twips at 96 dots per inch give 30 * 96 / 1440 = 2.
    if (b->frame.style <= 4)
      frame.width = 1;
    else if (b->frame.style > 5)
      frame.width = SHORT(std::int32_t(b->frame.thickness) * GetDeviceCaps(dc, LOGPIXELSX) / 1440);
    // The page rectangle lies at the object's place on the form, so it is shifted to start at 0, 0
    // in the picture.
    RECT box{0, 0, page.right - page.left, page.bottom - page.top};
    DrawBox(dc, &box, b->fill, b->pattern.colour, b->pattern.style, frame);
  });
}
}  // namespace lrbox

// Also requires a filled dispatch slot, which lets FOshapeExportKinds call it without a further
// test.
bool FOisShape(const UIObject* o) {
  if (!o || !o->cls || !o->cls->ops[kFOSlotExportDispatch]) return false;
  const std::uint32_t key = o->cls->key;
  return key == kFMTypeBox || key == kFMTypeEllipse || key == kFMTypeLine;
}

std::uint32_t FOshapeExportKinds(UIObject* o, std::uint32_t kinds) {
  if (!o || !o->cls) return 0;
  if (!FOisShape(o)) return kinds | kFOExportSelf;
  // With null node and buffer the dispatch is used only for the kinds it returns.
  return std::uint32_t(reinterpret_cast<FOexportDispatchOp>(o->cls->ops[kFOSlotExportDispatch])(o, kinds, nullptr, nullptr));
}

std::uint32_t FOexportBase(UIObject* o, std::uint32_t kinds, void* node, void* buffer) {
  // Without a dispatch of the base the answer is the kinds the object takes part with.
  auto base = baseOp<FOexportDispatchOp>(kFOSlotExportDispatch);
  return base ? std::uint32_t(base(o, kinds, node, buffer)) : kinds;
}

int FOshapeRtf(UIObject* o, BIOSTRUCT* s, const std::function<void(HDC, const RECT&)>& draw) {
  UIManager* m = shapeForm(o);
  if (!m) return 0;
  LongRect bounds{};
  GlobalObjectBounds(o, &bounds);
  LongPoint p[2] = {{bounds.left, bounds.top}, {bounds.right, bounds.bottom}};
  UIM_def_pos2Pix(m, p, p, 2);
  // The figure needs both sizes: pixels for the recording and the unconverted bounds for its size
  // on the page.
  const RECT px{p[0].x, p[0].y, p[1].x, p[1].y};
  // The object's name describes the picture (a description ends with two zeros).
  char name[64] = {};
  UIOgetName(o, name);
  // The added zero and the one c_str() supplies make the two that end the description.
  const std::string description = std::string(name) + '\0';
  HDC dc = GetDC(m->window);
  // The result is kept in rc so that the device context is released after a failure too.
  const int rc = WriteRtfMetafileFigure(s, dc, description.c_str(), px.right - px.left, px.bottom - px.top,
                                        bounds.right - bounds.left, bounds.bottom - bounds.top,
                                        [&](HDC recording) { draw(recording, px); });
  ReleaseDC(m->window, dc);
  return rc;
}

bool plainShapeRefuses(std::uint32_t code) {
  // The low 16 bits are the property, the next five the outer part. 0x8008D has outer part 8 and
  // property 141 and is refused; plain 141 is not.
  const std::uint32_t id = code & 0xFFFF, outer = (code >> 16) & 31;
  if (code <= 0xFFFF) return id == 33;
  if (outer == 8) return id == 97 || id == 141 || id == 144 || id == 187;
  if (outer == 9) return id == 139;
  return false;
}

std::int32_t penPixels(UIManager* m, std::int32_t twips) {
  // Without a manager a pixel counts as 15 twips: 45 give 3, 10 are raised to 1, and zero or less
  // gives 0.
  if (!m) return twips > 0 ? std::max(1, twips / 15) : 0;
  LongPoint t{twips, twips};
  toPixels(m, &t, 1);
  // A positive thickness must not round away to nothing, or a thin line would vanish.
  if (twips >= 1 && t.x <= 0) t.x = 1;
  return t.x;
}
int readBytesCalled(BIOSTRUCT* s, void* to, LONG n) {
  if (int rc = bioRead(s, to, n)) return rc;
  // A short read is an error even when bioRead itself reports success.
  return s->transferCount == n ? 0 : BIOERR_READ;
}
// Must run after the known fields are read, since it takes everything left in the record.
// writeRecordRest writes these bytes back, so data this code does not interpret survives a load
// and save.
int keepRecordRest(UIObject* o, BIOSTRUCT* s) {
  const LONG n = recordBytesLeft(s);
  if (n <= 0) return 0;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
  if (int rc = readBytes(s, bytes.data(), n)) return rc;
  keepBytes(&static_cast<FormObj*>(o)->kept, bytes.data(), bytes.size());
  return 0;
}
int writeRecordRest(UIObject* o, BIOSTRUCT* s) {
  const FMkeptBytes* k = static_cast<FormObj*>(o)->kept;
  const std::vector<std::uint8_t>* bytes = keptBytesOf(k);
  return bytes && !bytes->empty() ? writeStream(s, bytes->data(), LONG(bytes->size())) : 0;
}
bool refusedId(std::uint32_t code, const std::uint16_t* ids, int n) {
  const std::uint16_t id = std::uint16_t(code & 0xFFFF);
  for (int i = 0; i < n; ++i)
    if (ids[i] == id) return true;
  return false;
}
// Layout: fill at 0, frame style at 4, frame colour at 5, thickness at 9, pattern colour at 11,
// pattern style at 15. Several fields are unaligned, hence memcpy. unpackBox and frameInner rely
// on these offsets.
void packBox(const FormBox* b, std::uint8_t* out) {
  std::memcpy(out, &b->fill, 4);
  out[4] = b->frame.style;
  const std::uint32_t colour = b->frame.colour;
  const std::int16_t thickness = b->frame.thickness;
  std::memcpy(out + 5, &colour, 4);
  std::memcpy(out + 9, &thickness, 2);
  const std::uint32_t pattern = b->pattern.colour;
  std::memcpy(out + 11, &pattern, 4);
  out[15] = b->pattern.style;
}
void unpackBox(FormBox* b, const std::uint8_t* in) {
  std::memcpy(&b->fill, in, 4);
  std::uint32_t colour, pattern;
  std::int16_t thickness;
  std::memcpy(&colour, in + 5, 4);
  std::memcpy(&thickness, in + 9, 2);
  std::memcpy(&pattern, in + 11, 4);
  b->frame = FormFrame{in[4], colour, thickness};
  b->pattern = FormPattern{pattern, in[15]};
}
UIObject* cloneBoxFields(UIObject* copy, const UIObject* from) {
  if (!copy) return nullptr;
  const FormBox* a = static_cast<const FormBox*>(from);
  FormBox* b = lrbox::asBox(copy);
  b->fill = a->fill;
  b->frame = a->frame;
  b->pattern = a->pattern;
  // A zero thickness is replaced by the default of the copy's own document, not the source's.
  if (b->frame.thickness == 0) b->frame.thickness = FMgetDefaultThickness(shapeForm(copy));
  return copy;
}

void setupBox(UIClassInfo* c) {
  // Entry 0 must stay property 37, because the colour choices are attached by position.
  lrbox::gBoxProperties[0].choices = PRchoiceTable("PRcolorValue");
  c->objectSize = sizeof(FormBox);
  c->flags = 0x801;
  c->properties = lrbox::gBoxProperties;
  c->propertyCount = int(std::size(lrbox::gBoxProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrbox::boxCreate);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrbox::boxLoad);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrbox::boxSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrbox::boxClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrbox::boxDraw);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrbox::boxPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrbox::boxGet);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(lrbox::boxInnerRect);
  // Runs before the export slots are set, so the box's own export functions stand whatever this
  // call stores.
  FMreportCallsOf().setupPlacedOps(c);
  c->ops[kFOSlotExportDispatch] = reinterpret_cast<UIOpSlot>(lrbox::boxExportDispatch);
  c->ops[kFOSlotExportHtml] = reinterpret_cast<UIOpSlot>(FOboxHtml);
  c->ops[kFOSlotExportRtf] = reinterpret_cast<UIOpSlot>(lrbox::boxRtf);
  c->ops[kFOSlotExportXml] = reinterpret_cast<UIOpSlot>(FOshapeXmlElement);
  c->ops[kFOSlotExportIndented] = reinterpret_cast<UIOpSlot>(FOboxIndentedHtml);
}
}  // namespace layoutrt

using namespace layoutrt;

std::int16_t FMgetDefaultThickness(UIManager* document) {
  const FormMgr* f = FMrecord(document);
  // Off screen the default is a fixed 20 twips. On screen, or without a form record, it is one
  // pixel: 1440 / 96 = 15, or 12 at 120 dots per inch.
  if (f && !(f->displayFlags & kFMDispScreen)) return 20;
  return std::int16_t(1440 / std::max(1, ScreenLogPixelsX ? ScreenLogPixelsX : 96));
}

// A null class or a key not listed is left unchanged.
void FMsetupShapeClass(UIClassInfo* cls) {
  if (!cls) return;
  switch (cls->key) {
    case kFMTypeBox: setupBox(cls); break;
    case kFMTypeEllipse: setupEllipse(cls); break;
    case kFMTypeLine: setupLine(cls); break;
    case 15: setupGroup(cls); break;
    case 27: setupBitmap(cls); break;
    case 47: setupNotebook(cls); break;
    case 48: setupNotePage(cls); break;
    case kFMTypeButton: setupButton(cls); break;
    case 28: setupList(cls); break;
    case kFMTypeFastText: setupFastText(cls); break;
    default: break;
  }
}
