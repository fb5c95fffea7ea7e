// The EditRegion: the value area of a labeled field. It keeps its own colour and frame and
// shows every other property of its parent Field, read and written through the field; it draws
// its box and the field's value inside it.
#include <algorithm>
#include <cstring>

#include "coresvc/biostream.h"
#include "layoutrt/field.h"
#include "fieldint.h"
#include "layoutrt/fieldedit.h"
#include "objsvc/props.h"
#include "shapeops.h"
#include "layoutrt/menurequest.h"

namespace layoutrt {
namespace lreditregion {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The region's own properties keep their storage here; the field's are answered by the field
// (their entries only make them known to the catalog and the menus).
PRpropEntry gRegionProperties[] = {
    {135, 0, nullptr, 0x7},
    {37, std::uint32_t(offsetof(FormEditRegion, colour)), nullptr, 0xB07},
    {36, std::uint32_t(offsetof(FormEditRegion, colour) + 3), nullptr, 0xB03},
    {5, std::uint32_t(offsetof(FormEditRegion, frame)), nullptr, 0xB07},
    {3, 0, nullptr, 0x7},
    {131, 0, nullptr, 0x7},
    {84, 0, nullptr, 0x7},
    {138, 0, nullptr, 0x7},
    {206, 0, nullptr, 0x7},
    {70, 0, nullptr, 0x7},
    {6, 0, nullptr, 0x7},
    {65, 0, nullptr, 0x3},
    {188, 0, nullptr, 0x3},
    {88, 0, nullptr, 0x3},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {97, 0, nullptr, 0x7},
    {141, 0, nullptr, 0x7},
    {144, 0, nullptr, 0x7},
    {187, 0, nullptr, 0x7},
    {57, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x303},
    {58, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x303},
    {252, 0, nullptr, 0x1},
    {265, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x303},
};
#pragma GCC diagnostic pop
// The setup function fills in the choices of entry 1 by its index. This check catches an added or
// lost row but not a reordered one, so entry 37 has to stay second.
static_assert(std::size(gRegionProperties) == 28, "the region's property count");

// The field's option that lets a formatted memo take the region's font and alignment.
constexpr std::uint32_t kFieldOwnDisplay = 0x80;
// A compound code holds the outer property in its high 16 bits and the inner one in its low 16:
// 0x30025 is outer 3, inner 0x25 = 37. Plain 37 is the region's own colour, so only the whole code
// goes to the field.
constexpr std::uint32_t kFontColour = 0x30025;  // the font's colour, answered by the field
constexpr std::uint32_t kFieldSuppressesText = kFFTextDrawn;  // the field drew the value text itself
constexpr std::uint32_t kFieldFitsContents = kFOSizeToFit;
// 4 bytes of colour, 1 of frame style, 4 of frame colour, 2 of thickness and 2 of frameExtra make
// 13; packRecord and unpackRecord use the same offsets.
constexpr std::uint16_t kRecordBytes = 13;

FormEditRegion* asRegion(UIObject* o) { return static_cast<FormEditRegion*>(o); }
// Matches the container's own class key and does not walk up parent classes as FFisField does. The
// result is null for a region outside a field, and callers have to handle that.
UIObject* fieldOf(UIObject* o) {
  UIObject* p = o->container;
  return p && p->cls && p->cls->key == kFMTypeField ? p : nullptr;
}
bool isIn(std::uint32_t id, const std::uint16_t* ids, std::size_t n) { return std::find(ids, ids + n, id) != ids + n; }

// What the field answers for the region.
bool fieldAnswersGet(std::uint32_t code) {
  // The list holds plain codes only, those with nothing in the high 16 bits. It differs from the
  // put list in three ids: 53 and 252 are read from the field but not written to it, and 70 is
  // written to it but not read here.
  static const std::uint16_t ids[] = {3,   6,   41,  42,  43,  53,  65,  84,  85,  86,  87,  88,  89,  97,
                                      128, 131, 134, 135, 138, 139, 141, 142, 143, 144, 187, 188, 206, 252, 283};
  if (code == kFontColour) return true;
  const std::uint32_t outer = code >> 16;
  if (outer == kPRidFont || outer == kPRidFormat) return true;
  return outer == 0 && isIn(code, ids, std::size(ids));
}
bool fieldTakesPut(std::uint32_t code) {
  // An id left out here falls through regionPut to the frame, scroll bar or size handling, or to
  // the base class. Id 53 is such a case: it is read from the field but put into the region's own
  // layoutFlags.
  static const std::uint16_t ids[] = {3,   6,   41,  42,  43,  65,  70,  84,  85,  86,  87,  88,  89,  97, 128,
                                      131, 134, 135, 138, 139, 141, 142, 143, 144, 187, 188, 206, 283};
  if (code == kFontColour) return true;
  const std::uint32_t outer = code >> 16;
  if (outer == kPRidFont || outer == kPRidFormat) return true;
  return outer == 0 && isIn(code, ids, std::size(ids));
}
// Both regionGet and regionPut test these first, so neither the field nor the base class gets a
// chance to answer them.
bool refusedProperty(std::uint32_t code) { return code == 55 || code == 127 || code == 181; }
// Accepts the whole frame, a bare style or thickness, and the same two parts addressed through the
// frame. A bare frame colour is not matched, since plain 37 means the fill colour.
bool isFrameCode(std::uint32_t code) {
  const std::uint32_t id = code & 0xFFFF, outer = code >> 16;
  return (outer == 0 && (id == kPRidFrame || id == kPRidStyle || id == kPRidThickness)) ||
         (outer == kPRidFrame && (id == kPRidStyle || id == kPRidThickness));
}

// The frame as the two words the frame helpers take.
void frameWords(const FormFrame& f, std::uint32_t* first, std::uint32_t* second) {
  *first = f.style | (f.colour & 0xFFFFFF) << 8;
  *second = (f.colour >> 24) | std::uint32_t(std::uint16_t(f.thickness)) << 8;
}
// Narrows the caller's rectangle in place, so r must hold the outer box on entry.
void regionInnerBox(UIObject* o, LongRect* r) {
  // The frame is packed across two words. Style 5, colour 0x12345678 and thickness 15 give first =
  // 0x34567805 and second = 0xF12: the colour's top byte moves into the second word, below the
  // thickness.
  std::uint32_t first, second;
  frameWords(asRegion(o)->frame, &first, &second);
  FOBinnerBox(o, r, first, second);
}

// Writes each member at a fixed offset (0, 4, 5, 9, 11), so padding inside the structures never
// reaches the stream. The caller supplies at least kRecordBytes.
void packRecord(const FormEditRegion* r, std::uint8_t* out) {
  std::memcpy(out, &r->colour, 4);
  out[4] = r->frame.style;
  const std::uint32_t colour = r->frame.colour;
  const std::int16_t thickness = r->frame.thickness;
  std::memcpy(out + 5, &colour, 4);
  std::memcpy(out + 9, &thickness, 2);
  std::memcpy(out + 11, &r->frameExtra, 2);
}
// The exact reverse of packRecord. The frame's parts go through locals because they sit unaligned
// in the record.
void unpackRecord(FormEditRegion* r, const std::uint8_t* in) {
  std::uint32_t colour;
  std::int16_t thickness;
  std::memcpy(&r->colour, in, 4);
  std::memcpy(&colour, in + 5, 4);
  std::memcpy(&thickness, in + 9, 2);
  std::memcpy(&r->frameExtra, in + 11, 2);
  r->frame = FormFrame{in[4], colour, thickness};
}

// A hot key that names the region moves the focus to its field.
int regionHotKey(UIObject* o) {
  UIObject* field = fieldOf(o);
  // A region without a field still answers its hot key, through the base class.
  if (!field) return baseOp<int (*)(UIObject*)>(kFOSlotHotKey)(o);
  return UIop<int (*)(UIObject*)>(field, kFOSlotHotKey)(field);
}
// A new region starts with every colour bit set and frame style 5 at thickness 0. The zero
// thickness is a placeholder that regionClone replaces with the form's default.
UIObject* regionCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormEditRegion* r = asRegion(o);
  r->colour = 0xFFFFFFFFu;
  r->frame = FormFrame{5, 0, 0};
  r->frameExtra = 0;
  // The base class's defaults are taken back here: the region is marked as part of a field, does
  // not contain objects and cannot be removed on its own.
  r->formFlags = (r->formFlags & ~(kFOContainObjects | kFONewBit | kFORemovable)) | kERPartOfField | kERInField;
  o->layoutFlags |= (kFOFitWidth | kFOFitHeight | kFOBreakable);
  return o;
}
// Reads in the order regionSave writes: the placed part, the 13 bytes, then the remainder. Only
// phase 1 carries anything for the region; other phases succeed without touching the stream.
int regionLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  // Set after the placed part has been read, so it holds whatever flags that step left behind.
  asRegion(o)->formFlags |= kERInField;
  std::uint8_t bytes[kRecordBytes];
  if (int rc = readBytes(s, bytes, sizeof bytes)) return rc;
  unpackRecord(asRegion(o), bytes);
  // Anything beyond the 13 known bytes goes to keepRecordRest, and regionSave calls
  // writeRecordRest at the same point in the stream.
  return keepRecordRest(o, s);
}
// Unlike the load, this passes each phase to the placed part and returns afterwards unless the
// phase is 1.
int regionSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  std::uint8_t bytes[kRecordBytes];
  packRecord(asRegion(o), bytes);
  if (int rc = bioWrite(s, bytes, sizeof bytes)) return rc;
  return writeRecordRest(o, s);
}
// The base makes the copy; the region's own members are then set from the source. A null from the
// base means there is no copy, and nothing else is done.
UIObject* regionClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormEditRegion* from = asRegion(o);
  FormEditRegion* to = asRegion(copy);
  to->formFlags &= ~kFORemovable;
  to->colour = from->colour;
  to->frame = from->frame;
  // The default is taken from the form the copy belongs to, which need not be the source's. A
  // source thickness of 0 therefore becomes a real value in the copy, while the source keeps its
  // 0.
  if (to->frame.thickness == 0) to->frame.thickness = FMgetDefaultThickness(shapeForm(copy));
  if (!(flags & 0x20)) to->frameExtra = from->frameExtra;
  return copy;
}

// A manager without a form record counts as designing, so regionDraw shows no value text for it.
bool designing(UIManager* m) {
  const FormMgr* f = FMrecord(m);
  return !f || !(f->runState & kFMRunMode);
}
// Paints from back to front: the box, the value text, the base class's drawing clipped to the
// inner box, the scroll bars and last the field's cursor. Changing the order would let a later
// layer cover an earlier one.
void regionDraw(UIObject* o, const LongRect* area) {
  FormEditRegion* r = asRegion(o);
  UIManager* m = shapeForm(o);
  UIObject* field = fieldOf(o);
  if (r->formFlags & kERHoverHighlight) {
    // The highlight works on a copy of the frame, so the stored style survives. It is 12 with the
    // mouse over the region and 14 otherwise.
    FormFrame hover = r->frame;
    hover.style = (r->formFlags & kERMouseOver) ? 12 : 14;
    FOBdrawBox(o, area, r->colour, 0xFFFFFFFFu, 0, hover);
  } else if (field && r->colour == FFfield(field)->colour &&
             (r->frame.colour == r->colour || r->frame.thickness == 0)) {
    // The box would not show against the field: the fill matches the field's colour, and the frame
    // either matches the fill or has no thickness. The region is marked transparent and no box is
    // drawn.
    r->formFlags |= kERTransparent;
  } else {
    FOBdrawBox(o, area, r->colour, 0xFFFFFFFFu, 0, r->frame);
  }
  // The steps below need a device context. Without one the base class alone draws, and text,
  // clipping, scroll bars and cursor are skipped.
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  LongRect inner = *area;
  regionInnerBox(o, &inner);
  // The text is drawn here only while running and only if the field has not drawn it already;
  // otherwise it would appear twice.
  if (field && !designing(m) && !(FFfield(field)->fieldFlags & kFieldSuppressesText)) {
    ValueProp value{};
    // NewValueProp is paired with the FreeValueProp below, which is reached whether or not the
    // value could be fetched or was empty.
    NewValueProp(&value);
    if (FFgetValueAs(FFfield(field), &value, kVTText) == 0 && VPtext(&value) && VPtext(&value)[0]) {
      char text[256] = {};
      // At most 255 bytes are copied into a zero-filled buffer of 256, so the text always ends in
      // a zero. A value of 300 bytes shows its first 255.
      std::strncpy(text, VPtext(&value), 255);
      RECT px = pixelRectOf(m, inner);
      KELdrawText(FFfield(field), m->dc, text, &px);
    }
    FreeValueProp(&value);
  }
  RECT px = pixelRectOf(m, inner), saved{};
  // The base gets the full area but can paint only inside the frame. If nothing of the inner box
  // is visible its drawing is skipped, yet the saved clip region is still put back.
  if (UIMintersectClipRgn(m, &px, &saved)) baseOp<UIOdrawOp>(kSlotDraw)(o, area);
  UIMrestoreClipRgn(m, &saved);
  using ScrollBarOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, void*);
  // The class may leave this slot empty, so it is tested before the two calls.
  if (UIop<ScrollBarOp>(o, kSlotScrollBar)) {
    UIop<ScrollBarOp>(o, kSlotScrollBar)(o, 32781, 0, 0, nullptr);
    UIop<ScrollBarOp>(o, kSlotScrollBar)(o, 16397, 0, 0, nullptr);
  }
  // The paint went over the field's inverted cursor: it is drawn again while the field holds it.
  if (field) FFcursorAfterPaint(FFfield(field));
}

int regionGet(UIObject* o, std::uint32_t code, void* value) {
  if (refusedProperty(code)) return kPRNotValid;
  UIObject* field = fieldOf(o);
  // The answer is the constant 5, the value of the "Labeled" row in the field's display choices. A
  // region without a field refuses the question instead.
  if (code == kPRidDisplayType) {
    if (!field) return kPRCannotAccess;
    // The copy is held between 1 and 4 bytes because its source is a 4-byte integer: a catalogue
    // size of 0 copies 1 byte, 2 copies 2, and 8 copies 4.
    const std::uint32_t size = std::max<std::uint32_t>(1, std::min<std::uint32_t>(4, catalogSize(kPRidDisplayType)));
    const std::uint32_t five = 5;
    std::memcpy(value, &five, size);
    return 0;
  }
  if (fieldAnswersGet(code)) {
    if (!field) return kPRCannotAccess;
    return UIop<UIOpropertyOp>(field, kSlotGetProperty)(field, code, value);
  }
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}

// After a change of the frame or the scroll bars: the parent field is redrawn, and a field
// that fits its contents keeps the region's value area by correcting its size for the change
// of the frame margins.
int refit(UIObject* o, std::uint32_t code, void* value) {
  LongRect before{0, 0, o->width, o->height};
  regionInnerBox(o, &before);
  const int rc = baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  UIObject* field = fieldOf(o);
  // The field is invalidated even when the put failed; the size correction below needs a put that
  // succeeded.
  if (field) UIop<UIOinvalidateOp>(field, kSlotInvalidate)(field, nullptr, 0);
  if (rc == 0 && field && (static_cast<FormObj*>(field)->formFlags & kFieldFitsContents) &&
      !(o->objectFlags & kUIOPrototype)) {
    LongRect after{0, 0, o->width, o->height};
    regionInnerBox(o, &after);
    // If the inner width measures 970 before the put and 940 after it, the region grows by 30 to
    // make up the difference. Height works the same way, and the field is autosized only once both
    // are settled.
    o->width += (before.right - before.left) - (after.right - after.left);
    o->height += (before.bottom - before.top) - (after.bottom - after.top);
    FFautoSize(FFfield(field), 0);
  }
  return rc;
}
// The order of the tests decides who owns a code: refused ones first, then the field's, then the
// frame, the scroll bars and the size. What remains goes to the base class.
int regionPut(UIObject* o, std::uint32_t code, void* value) {
  if (refusedProperty(code)) return kPRNotValid;
  UIObject* field = fieldOf(o);
  if (fieldTakesPut(code)) {
    if (!field) return kPRCannotAccess;
    return UIop<UIOpropertyOp>(field, kSlotPutProperty)(field, code, value);
  }
  if (isFrameCode(code)) {
    FormEditRegion* r = asRegion(o);
    const int options = field && (static_cast<FormObj*>(field)->formFlags & kFieldFitsContents) ? 2 : 3;
    // A rejected frame value returns before refit, so there is no redraw and no change of size.
    if (!FOBputFrameProperty(o, &r->frame, code, value, options)) return kPRIllegalValue;
    return refit(o, code, value);
  }
  // These are the three table entries stored in scrollFlags. The base class writes them, and refit
  // surrounds that write because bars can change the inner area.
  if (code == 57 || code == 58 || code == 265) return refit(o, code, value);
  if (code == kPRidSize && field) {
    // A field editing in the region hands a new size to its editor first.
    UIObject* editor = nullptr;
    for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
      if (c->cls && c->cls->key == kFMTypeText) editor = c;
    // If the editor refuses the new size, its error is returned and the region keeps its old size,
    // so the two do not drift apart.
    if (editor)
      if (int rc = UIop<UIOpropertyOp>(editor, kSlotPutProperty)(editor, code, value)) return rc;
  }
  return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
}
// Only the value's type depends on the field's binding. The other codes keep the base class's
// answer, even those whose values the field supplies.
int regionPropertyType(UIObject* o, std::uint32_t code) {
  UIObject* field = fieldOf(o);
  if (code == kPRidValue && field) return UIop<UIOpropertyTypeOp>(field, kSlotPropertyType)(field, code);
  return baseOp<UIOpropertyTypeOp>(kSlotPropertyType)(o, code);
}
// The region's own frame comes off first; the base class then works on the rectangle that is left.
void regionInnerRect(UIObject* o, LongRect* r) {
  regionInnerBox(o, r);
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
}

// The property menu and sheet: the item steps are the field's; of the sheet's pages, the field
// offers Format and Picture, the column decides font, alignment, magnification and raster
// operation.
int regionPropertyMenu(UIObject* o, int n, void* request) {
  auto base = baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu);
  UIObject* field = fieldOf(o);
  if (!field) return base(o, n, request);
  auto parent = [&] { return UIop<UIOpropertyMenuOp>(field, kSlotPropertyMenu)(field, n, request); };
  // Step 6 goes to the field before request is looked at, so it may arrive there with a null
  // request.
  if (n == 6) return parent();
  if (n != 9 || !request) return base(o, n, request);
  FormField* f = FFfield(field);
  std::uint16_t sub = 0;
  const bool blob = fieldIsBlob(f, &sub);
  const FormMgr* m = FMrecord(shapeForm(o));
  const bool report = m && (m->documentFlags & kFMDocReport);
  // Only the low 16 bits are compared, so a compound code is judged by its inner property.
  switch (static_cast<FMsheetRequest*>(request)->property & 0xFFFF) {
    case kPRidFont:
    case kPRidAlignment84:
      // A formatted memo carries its own font and alignment, so these pages are refused unless the
      // field's option is set or the document is a report.
      if (blob && sub == kFSubFormattedMemo && !(f->formFlags & kFieldOwnDisplay) && !report) return kPRCannotAccess;
      break;
    case kPRidFormat:
    case kPRidPicture: return parent();
    case kPRidMagnification:
      if (!blob || (sub != kFSubGraphic && sub != kFSubOle && sub != kFSubOle2)) return kPRCannotAccess;
      break;
    case kPRidRasterOperation:
      // Allowed for an unbound field and for a table field holding a graphic. A table field with
      // plain text, or a calculated one, is refused.
      if (!(f->binding.kind == kFBUnbound || (f->binding.kind == kFBTable && blob && sub == kFSubGraphic)))
        return kPRCannotAccess;
      break;
    default: break;
  }
  return base(o, n, request);
}

// Binding to a table link is the field's question, unless the field itself asks.
int regionRebind(UIObject* o, UIObject* governing, TableLink* link, TableLink* governingLink, std::uint32_t own,
                 std::uint32_t answer, std::uint32_t mode) {
  UIObject* field = fieldOf(o);
  if (!field || governing == field) return 1;
  using RebindOp = int (*)(UIObject*, UIObject*, TableLink*, TableLink*, std::uint32_t, std::uint32_t, std::uint32_t);
  auto op = reinterpret_cast<RebindOp>(field->cls->ops[kFOSlotRebind]);
  // The slot is read straight from the class so that an empty one can be tested. The answer is
  // then 1, the same as for a region without a field.
  return op ? op(field, governing, link, governingLink, own, answer, mode) : 1;
}
}  // namespace lreditregion
}  // namespace layoutrt

using namespace layoutrt;

// Overrides only the slots named here; the others keep what the class record already held. The
// property table is shared by every region, so the choices set in it apply to them all.
void FMsetupEditRegionClass(UIClassInfo* c) {
  lreditregion::gRegionProperties[1].choices = PRchoiceTable("PRcolorValue");
  c->objectSize = sizeof(FormEditRegion);
  c->properties = lreditregion::gRegionProperties;
  c->propertyCount = int(std::size(lreditregion::gRegionProperties));
  c->version = 1;
  c->oldestVersion = 1;
  c->minReader = 1;
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lreditregion::regionCreate);
  c->ops[kFOSlotHotKey] = reinterpret_cast<UIOpSlot>(lreditregion::regionHotKey);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lreditregion::regionLoad);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lreditregion::regionSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lreditregion::regionClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lreditregion::regionDraw);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lreditregion::regionPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lreditregion::regionGet);
  c->ops[kSlotPropertyType] = reinterpret_cast<UIOpSlot>(lreditregion::regionPropertyType);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(lreditregion::regionInnerRect);
  c->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(lreditregion::regionPropertyMenu);
  c->ops[kFOSlotRebind] = reinterpret_cast<UIOpSlot>(lreditregion::regionRebind);
  // The region lives only inside fields; their editing parts come with it.
  FFsetupEditingParts();
  c->ops[kFOSlotPrototype] = reinterpret_cast<UIOpSlot>(FFpartPrototype);
  // Not built: the publishing operations (HTML, indented HTML, RTF).
}
