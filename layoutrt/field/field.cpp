// The Field class: its class record and property table, create and destroy, the records it
// writes into documents and reads back (versions 3 to 13), resolving its ids, its copy and its
// mode change.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/fltstruct.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/tablelink.h"
#include "fieldcompose.h"
#include "fieldint.h"
#include "layoutrt/data.h"
#include "layoutrt/datadefine.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runcodes.h"
#include "objsvc/propids.h"
#include "vrplat/lebytes.h"

namespace layoutrt {
namespace {
// Each record is a 16-bit tag, a 16-bit length that counts these 4 header bytes, and a body. A
// save writes head, display, then table, special or picture where they apply, and the end tag. The
// filter tag is only read.
constexpr std::uint16_t kTagEnd = 0, kTagHead = 2, kTagTable = 3, kTagSpecial = 5, kTagDisplay = 19,
                        kTagFilter = 51, kTagPicture = 54;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Entries with storage hold an offset into FormField. AT(colour) + 3 addresses the top byte of the
// 32-bit colour, so translucency and colour share one member.
#define AT(member) std::uint32_t(offsetof(FormField, member))
// The property table in its order; computed properties have no storage (0).
PRpropEntry gFieldProperties[] = {
    {kPRidDefineField, 0, nullptr, 0xB84},
    {kPRidColor, AT(colour), nullptr, 0xB07},
    {kPRidTranslucent, AT(colour) + 3, nullptr, 0x1303},
    {kPRidPattern, AT(pattern), nullptr, 0x1307},
    {kPRidFrame, AT(frame), nullptr, 0xB07},
    {kPRidFont, AT(font), nullptr, 0xB47},
    {kPRidWordWrap, 0, nullptr, 0x1307},
    {kPRidAlignment84, AT(alignment), nullptr, 0x1307},
    {kPRidMagnification, AT(magnification), nullptr, 0x1307},
    {kPRidRasterOperation, AT(rasterOp), nullptr, 0x307},
    {kPRidDisplayType, 0, nullptr, 0x303},
    {266, 0, nullptr, 0x304},
    {kPRidFormat, AT(formats), nullptr, 0x1307},
    {kPRidDeleteWhenEmpty, 0, nullptr, 0x327},
    {kPRidGraph_TitleText, 0, nullptr, 0xB00},
    {kPRidText, 0, nullptr, 0x303},
    {kPRidValue, 0, nullptr, 0x303},
    {kPRidLabelText, 0, nullptr, 0x3},
    {kPRidOverStrike, 0, nullptr, 0x303},
    {kPRidCursorLine, 0, nullptr, 0x303},
    {kPRidCursorColumn, 0, nullptr, 0x303},
    {kPRidCursorPos, 0, nullptr, 0x303},
    {kPRidMarkerPos, 0, nullptr, 0x303},
    {kPRidTopLine, 0, nullptr, 0x303},
    {kPRidSelectedText, 0, nullptr, 0x303},
    {kPRidFieldType, 0, nullptr, 0x901},
    {kPRidFieldRights, 0, nullptr, 0x901},
    {kPRidRequired, 0, nullptr, 0x901},
    {kPRidMinimum, 0, nullptr, 0x901},
    {kPRidMaximum, 0, nullptr, 0x901},
    {kPRidDefault, 0, nullptr, 0x901},
    {kPRidPicture, 0, nullptr, 0x707},
    {kPRidLookupTable, 0, nullptr, 0x901},
    {kPRidLookupType, 0, nullptr, 0x101},
    {kPRidFieldSize, 0, nullptr, 0x901},
    {kPRidFieldUnits2, 0, nullptr, 0x101},
    {kPRidFieldName, 0, nullptr, 0x303},
    {kPRidFieldNo, 0, nullptr, 0x303},
    {kPRidTableName, 0, nullptr, 0x303},
    {kPRidEditing, 0, nullptr, 0x101},
    {kPRidTouched, 0, nullptr, 0x303},
    {kPRidFlyAway, 0, nullptr, 0x101},
    {kPRidLocked, 0, nullptr, 0x901},
    {kPRidNRecords, 0, nullptr, 0x901},
    {kPRidRowNo, 0, nullptr, 0x901},
    {kPRidSeqNo, 0, nullptr, 0x901},
    {kPRidRecNo, 0, nullptr, 0x901},
    {kPRidBlankRecord, 0, nullptr, 0x901},
    {kPRidInserting, 0, nullptr, 0x901},
    {kPRidDeleted, 0, nullptr, 0x901},
    {kPRidKeyField, 0, nullptr, 0x901},
    {kPRidIndexField, 0, nullptr, 0x901},
    {kPRidFieldValid, 0, nullptr, 0x901},
    {kPRidPinHorizontal, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {kPRidPinVertical, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {kPRidFitWidth, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {kPRidFitHeight, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {kPRidBreakable, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {kPRidVisible, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {kPRidReadonly, 0, nullptr, 0xF03},
    {kPRidTabStop, AT(formFlags), nullptr, 0xF03},
    {kPRidNoEcho, 0, nullptr, 0x703},
    {kPRidCompleteDisplay, 0, nullptr, 0x703},
    {kPRidHorizontalScrollBar, AT(scrollFlags), nullptr, 0x707},
    {kPRidVerticalScrollBar, AT(scrollFlags), nullptr, 0x707},
    {kPRidRefresh, 0, nullptr, 0x101},
    {kPRidAutoAppend, 0, nullptr, 0x303},
    {kPRidSummaryModifier, 0, nullptr, 0x323},
    {kPRidSpecialField, 0, nullptr, 0x303},
    {kPRidCalculatedField, 0, nullptr, 0x303},
    {kPRidAvgCharSize, 0, nullptr, 0x101},
    {kPRidWideScrollBar, AT(scrollFlags), nullptr, 0x707},
    {kPRidFlatLook, 0, nullptr, 0x303},
};
#undef AT
#pragma GCC diagnostic pop
// Entries 1 and 10 get their choices by index in the setup function. The check catches a changed
// count but not two rows that swapped places.
static_assert(std::size(gFieldProperties) == 73);

// The display-type choices (after one all-zero row) and the special values.
PRchoiceRow gDisplayChoices[] = {
    {0, 0, 0, 0, nullptr, nullptr},        {4855, 5, 0, 2, "Labeled", "LabeledField"},
    {4850, 0, 0, 2, "Edit", "EditField"},   {4851, 1, 0, 2, "Combo", "ComboField"},
    {4852, 2, 0, 2, "List", "ListField"},   {4853, 3, 0, 2, "Radio Buttons", "RadioButtonField"},
    {4854, 4, 0, 2, "Check Box", "CheckBoxField"}, {-1, 0, 0, 0, nullptr, nullptr},
};
// There is no leading zero row here, unlike the display choices. The first column runs on in
// sequence but the values do not: the third row is 8, and 2 to 7 follow it. A row starting with -1
// ends the list.
PRchoiceRow gSpecialChoices[] = {
    {4832, 0, 0, 2, nullptr, nullptr}, {4833, 1, 0, 2, nullptr, nullptr}, {4834, 8, 0, 2, nullptr, nullptr},
    {4835, 2, 0, 2, nullptr, nullptr}, {4836, 3, 0, 2, nullptr, nullptr}, {4837, 4, 0, 2, nullptr, nullptr},
    {4838, 5, 0, 2, nullptr, nullptr}, {4839, 6, 0, 2, nullptr, nullptr}, {4840, 7, 0, 2, nullptr, nullptr},
    {-1, 0, 0, 0, nullptr, nullptr},
};

// Null until FMsetupFieldClass has run.
UIClassInfo* gFieldClass = nullptr;

// Keeps the low 16 bits, so a negative number survives as two's complement: a recordIndex of -1 is
// written as FF FF, and the load's cast to int16 turns it back into -1.
inline void put16(SmallBytes& b, std::uint32_t v) {
  std::uint8_t w[2];
  vrplat::le::Put16(w, std::uint16_t(v));
  b.append(w, 2);
}
inline void put32(SmallBytes& b, std::uint32_t v) {
  std::uint8_t w[4];
  vrplat::le::Put32(w, v);
  b.append(w, 4);
}
std::uint32_t get16(const std::uint8_t* p) { return vrplat::le::Get16(p); }
std::uint32_t get32(const std::uint8_t* p) { return vrplat::le::Get32(p); }
// The length written includes the 4 header bytes: the 17-byte head body is stored with length 21.
// An empty body gives length 4.
void frameRecord(SmallBytes& out, std::uint16_t tag, const SmallBytes& body) {
  put16(out, tag);
  put16(out, std::uint32_t(body.size() + 4));
  out.append(body.data(), body.size());
}

// ---- create and destroy -----------------------------------------------------------------------------
UIObject* fieldCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormField* f = static_cast<FormField*>(o);
  // A new field is a tab stop, takes the focus and sizes itself to its contents; the base class's
  // container and new-object bits are taken off.
  f->formFlags = (f->formFlags & ~(kFOContainObjects | kFONewBit)) | kFOTabStop | kFOSizeToFit | kFOFocusable;
  f->colour = 0xFFFFFFFFu;
  f->magnification = 100;
  f->rasterOp = kFFSourceCopy;
  f->displayType = kFDLabeled;
  f->frame = FormFrame{5, 0, 0};
  f->pattern = FormPattern{0, 0};
  // The binding is cleared before FFbindingFormat is called, since that call works from the
  // binding to settle the formats.
  FFclearBinding(&f->binding);
  NewValueFormat(&f->formats);
  FFbindingFormat(&f->binding, &f->formats);
  o->layoutFlags |= (kFOPinHorizontal | kFOFitWidth | kFOFitHeight | kFOBreakable);
  // Focusable: the focus walk lets a field take the focus, as it does a list or a button.
  f->modeBits |= kFDMAcceptsFocus;
  return o;
}

// A copied field may point at the source's picture, and the shared mark then keeps it from being
// freed here. Pointer and mark are both reset, so a second call does nothing and the next picture
// counts as owned.
void freePicture(FormField* f) {
  if (f->binding.picture && !(f->marks & kFFSharedPicture)) std::free(f->binding.picture);
  f->binding.picture = nullptr;
  f->marks &= ~kFFSharedPicture;
}
// Works with no filter pending, as free accepts null. The length is reset together with the
// pointer so that the two agree.
void freePendingFilter(FormField* f) {
  std::free(f->pendingFilter);
  f->pendingFilter = nullptr;
  f->pendingFilterLength = 0;
}

// What is released depends on the binding's kind: unbound fields own a value and a picture, table
// fields a picture, calculated fields a value and their calculation.
int fieldDestroy(UIObject* o) {
  FormField* f = static_cast<FormField*>(o);
  switch (f->binding.kind) {
    case kFBUnbound:
      FreeValueProp(&f->binding.value);
      freePicture(f);
      break;
    case kFBTable: freePicture(f); break;
    case kFBCalculated:
      // The calculated field is unregistered before its calculation is freed, so the registry
      // never holds a field whose calculation is gone. Both hooks may be unset and are tested
      // first.
      if (FFfieldParts().unregisterField) FFfieldParts().unregisterField(f);
      if (FFfieldParts().freeCalc) FFfieldParts().freeCalc(f, 1);
      FreeValueProp(&f->binding.value);
      break;
    default: break;
  }
  // The field's own memory goes before the base destroy, which is the last step to work on the
  // object.
  freePendingFilter(f);
  const int rc = baseOp<UIOdestroyOp>(kSlotDestroy)(o);
  // A report counts its Number of Pages fields when a run starts, so none is counted off here.
  return rc ? 1 : 0;
}

// ---- records ------------------------------------------------------------------------------------------
// A format id read back that does not suit its slot's type becomes 0.
void checkFormats(ValueFormat* formats) {
  // Types and ids run in parallel as date, number, time, timestamp, logical; a change of order in
  // one needs the same change in the other. An id of 0 means no format and is not tested.
  const int types[5] = {kFTDate, kFTNumber, kFTTime, kFTTimestamp, kFTLogical};
  std::uint16_t ids[5] = {formats->date, formats->number, formats->time, formats->timestamp, formats->logical};
  for (int i = 0; i < 5; ++i)
    if (ids[i] && !FmtFormatMatch(types[i], ids[i])) ids[i] = 0;
  *formats = ValueFormat{ids[0], ids[1], ids[2], ids[3], ids[4]};
}

// Members an older version does not store are set to fixed values here, except for the formats,
// which keep what the field already had.
int applyDisplayRecord(FormField* f, const std::uint8_t* p, std::size_t n, int version) {
  // The length of tag 19 by version: formats 2, 6 or 10 bytes; magnification from 2, frame from
  // 6, pattern from 9, raster operation from 10; version 12 carries a further word.
  std::size_t need = 2 + 4 + 1;
  // For version 10 the sum is 7 + 10 + 4 + 2 + 7 + 5 + 4 = 39 bytes, which is also the length of
  // the body fieldSave writes. Version 3 needs 7 + 2 + 4 + 2 = 15.
  const std::size_t formatBytes = version <= 3 ? 2 : version == 4 ? 6 : 10;
  need += formatBytes + 4;
  if (version >= 2) need += 2;
  if (version >= 6) need += 7;
  if (version >= 9) need += 5;
  if (version >= 10) need += 4;
  // The whole length is checked before the first member is set, so a short record leaves the field
  // as it was. Extra bytes at the end are ignored.
  if (n < need) return kFMContinueRead;
  std::size_t at = 0;
  f->font = get16(p);
  f->fontColour = get32(p + 2);
  f->alignment = p[6];
  at = 7;
  if (version <= 3) {
    // Up to version 3 one id serves both dates and numbers; time, timestamp and logical are left
    // alone.
    f->formats.date = f->formats.number = std::uint16_t(get16(p + at));
  } else {
    f->formats.date = std::uint16_t(get16(p + at));
    f->formats.number = std::uint16_t(get16(p + at + 2));
    f->formats.time = std::uint16_t(get16(p + at + 4));
    if (formatBytes == 10) {
      f->formats.timestamp = std::uint16_t(get16(p + at + 6));
      f->formats.logical = std::uint16_t(get16(p + at + 8));
    }
  }
  at += formatBytes;
  f->colour = get32(p + at);
  at += 4;
  f->magnification = 100;
  if (version >= 2) {
    f->magnification = std::int16_t(get16(p + at));
    at += 2;
  }
  // Records before version 6 hold no frame. They get this one, not the frame fieldCreate gave the
  // object.
  f->frame = FormFrame{0, 0xFFFFFFFFu, 15};
  if (version >= 6) {
    f->frame = FormFrame{p[at], get32(p + at + 1), std::int16_t(get16(p + at + 5))};
    at += 7;
  }
  f->pattern = FormPattern{0, 0};
  if (version >= 9) {
    f->pattern = FormPattern{get32(p + at), p[at + 4]};
    at += 5;
  }
  f->rasterOp = kFFSourceCopy;
  if (version >= 10) f->rasterOp = get32(p + at);
  return 0;
}

// Every case checks the least length it needs before reading. The table, special and filter
// records only store raw numbers and text; FFbindReadLink turns them into a live link later.
int applyFieldRecord(FormField* f, std::uint16_t tag, const std::uint8_t* p, std::size_t n, int version) {
  switch (tag) {
    case kTagHead:
      if (n < 17) return kFMContinueRead;
      f->displayType = std::int16_t(get16(p));
      // Only the low half of the flags is stored. The high half keeps its current bits.
      f->fieldFlags = (f->fieldFlags & 0xFFFF0000u) | get16(p + 2);
      f->binding.kind = p[4];
      f->binding.valueType = std::uint16_t(get16(p + 5));
      f->binding.summaryOp = p[7];
      f->binding.summaryModifiers = p[8];
      f->binding.summaryEntry = nullptr;  // the stored word has no meaning outside its run
      // Bytes 9 to 12 are the unused summary word, so the record index starts at 13 and the linked
      // object's id at 15.
      f->binding.recordIndex = std::int16_t(get16(p + 13));
      f->linkedId = std::uint16_t(get16(p + 15));
      f->scrollFlags |= kUICExtentIsInner;
      // A kind beyond the last known one is read as unbound, so the later switches on the kind
      // meet only values they handle.
      if (f->binding.kind > kFBSpecial) f->binding.kind = kFBUnbound;
      return 0;
    case kTagDisplay: return applyDisplayRecord(f, p, n, version);
    case kTagTable:
      if (n < 3) return kFMContinueRead;
      // A number, not a pointer: it waits in linkNumber until FFbindReadLink looks the table up in
      // the document.
      f->linkNumber = p[0];
      f->binding.fieldNumber = std::uint16_t(get16(p + 1));
      return 0;
    case kTagSpecial:
      if (n < 2) return kFMContinueRead;
      f->binding.specialCode = get16(p);
      // The link byte is optional. Codes that need no table are saved with two bytes, and then the
      // link number is 0.
      f->linkNumber = n >= 3 ? p[2] : 0;
      return 0;
    case kTagPicture: {
      if (n < 2) return kFMContinueRead;
      // The text stays within its record whatever its length word says.
      const std::size_t length = std::min<std::size_t>(get16(p), n - 2);
      // The old picture goes first, so a second picture record replaces it without leaking.
      freePicture(f);
      // The stored length counts the closing zero, so 1 means an empty picture and leaves the
      // pointer null. A length word of 500 in a 12-byte body is cut to 10, and the spare byte
      // allocated holds the final zero.
      if (length > 1) {
        char* text = static_cast<char*>(std::calloc(length + 1, 1));
        if (!text) return kFMOutOfMemory;
        std::memcpy(text, p + 2, length);
        text[length] = 0;
        f->binding.picture = text;
      }
      return 0;
    }
    case kTagFilter: {
      // A filter record too short to hold its length is passed over without an error, unlike the
      // other records, so the field still loads.
      if (n < 2) return 0;
      const std::size_t length = std::min<std::size_t>(get16(p), n - 2);
      freePendingFilter(f);
      // The first byte selects the filter structure and the text starts at offset 2, so fewer than
      // 3 bytes hold no expression. The extra zeroed byte ends the text.
      if (length >= 3) {
        f->pendingFilter = static_cast<char*>(std::calloc(length + 1, 1));
        if (!f->pendingFilter) return kFMOutOfMemory;
        std::memcpy(f->pendingFilter, p + 2, length);
        f->pendingFilterLength = std::uint16_t(length);
      }
      return 0;
    }
    default: return 0;  // unknown records are skipped
  }
}

// Reads until the end tag or until the record's bytes run out, so a missing end tag is accepted.
// The first error stops the loop, and records already applied stay in the field.
int loadFieldRecords(FormField* f, BIOSTRUCT* s, int version) {
  // One buffer serves each record in turn, so a body is good only until the next is taken. The
  // handlers copy any text they keep.
  std::vector<std::uint8_t> scratch;
  for (;;) {
    const LONG left = recordBytesLeft(s);
    if (left <= 0) return 0;
    std::uint16_t tag = 0;
    std::span<const std::uint8_t> body;
    if (int rc = takeRecord(s, left, scratch, &tag, &body)) return rc;
    if (tag == kTagEnd) return 0;
    if (int rc = applyFieldRecord(f, tag, body.data(), body.size(), version)) return rc;
  }
}

int fieldLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  FormField* f = static_cast<FormField*>(o);
  // Set on every call, whatever the phase, so a loaded field takes the focus just as a new one
  // does.
  f->formFlags |= kFOFocusable;
  f->modeBits |= kFDMAcceptsFocus;
  if (phase == 2) return baseOp<UIOloadOp>(kSlotLoad)(o, s, phase);
  // Text (3), the native rich text (4) and RTF (5) go to the field's text editor, switched to
  // for the kind; without one nothing is read.
  if (phase >= 3 && phase <= 5) return FFreadTextFile(f, s, phase, 0, nullptr);
  if (phase != 1) return 0;
  // The records may not be replaced under an open editor, so the load is refused before anything
  // is read.
  if (f->editorFlags & kFEEditorMask) return kFMInternal;
  const int version = FMgetLoadVersion(kFMTypeField);
  if (version == 0) return kFMContinueRead;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  if (int rc = loadFieldRecords(f, s, version)) return rc;
  // Wrapped text needs no horizontal bar. This has to follow the records, because the word wrap
  // flag comes from the head record.
  if (f->fieldFlags & kFFWordWrap) f->scrollFlags &= ~kUICBarH;
  return 0;
}

// Turns what the load left as stored numbers into live references: the table link, the linked
// object, the font and the formats. It needs the table of loaded objects, so it runs after the
// load.
int fieldResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  FormField* f = static_cast<FormField*>(o);
  const int rc = resolvePlacedPart(o, table, count);
  // A field read outside a document (a clip) binds its link once it is placed in one.
  if (UIManager* d = fieldDocument(f); d || !FFneedsLink(f)) FFbindReadLink(f, d);
  f->linked = nullptr;
  if (f->linkedId) {
    // Ids count from 1: linkedId 1 is table[0]. An id above count leaves the field with no linked
    // object, and the number is used up in either case.
    if (f->linkedId <= count) f->linked = table[f->linkedId - 1];
    f->linkedId = 0;
  }
  FontId font = FontId(f->font);
  // The stored font number is translated in place; fieldSave makes the opposite translation.
  fonGetLoadID(&font);
  f->font = font;
  WORD ids[5] = {f->formats.date, f->formats.number, f->formats.time, f->formats.timestamp, f->formats.logical};
  for (WORD& w : ids)
    if (w) FmtGetLoadID(&w);
  ValueFormat formats{ids[0], ids[1], ids[2], ids[3], ids[4]};
  // Checked only after the ids are translated, since a stored id means nothing to the catalogue of
  // this run.
  checkFormats(&formats);
  f->formats = formats;
  // A linked text object is the field's label, so it forces the labeled display type and the label
  // flag whatever was stored.
  if (f->linked && f->linked->cls && f->linked->cls->key == kFMTypeText) {
    f->displayType = kFDLabeled;
    f->fieldFlags |= kFFHasLabel;
  }
  // These two display types are not kept on a field; fieldModeChange makes the same replacement.
  if (f->displayType == kFDGraphic || f->displayType == kFDOle) f->displayType = kFDEdit;
  return rc;
}

int fieldSave(UIObject* o, BIOSTRUCT* s, int phase) {
  FormField* f = static_cast<FormField*>(o);
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  // The value's own kinds (plain text, native, RTF) are its open text editor's to write.
  if (phase >= 3 && phase <= 5)
    return FFhasTextEditor(f) ? UIop<UIOsaveOp>(f->editor, kSlotSave)(f->editor, s, phase) : 0;
  if (phase != 1) return 0;
  const FieldBinding& b = f->binding;
  // All records are gathered in out and written in one go at the end. An error found on the way
  // returns before any of them reaches the stream, although the placed part has been written by
  // then.
  SmallBytes out, body;
  put16(body, std::uint32_t(f->displayType));
  put16(body, f->fieldFlags & 0xFFFF);
  body.push_back(b.kind);
  put16(body, b.valueType);
  body.push_back(std::uint8_t(b.summaryOp));
  body.push_back(std::uint8_t(b.summaryModifiers));
  // Four zero bytes hold the place of the summary entry, a pointer good only within a run. Without
  // them the next two members would miss their offsets 13 and 15.
  put32(body, 0);
  put16(body, std::uint32_t(b.recordIndex));
  // The linked object is stored by its id, with 0 for none; fieldResolve reverses this.
  put16(body, f->linked ? UIOid(f->linked, 0) : 0);
  frameRecord(out, kTagHead, body);
  body.clear();
  FontId font = FontId(f->font);
  // If no save id can be given, the current id is written instead. The formats below follow the
  // same rule.
  if (fonGetSaveID(&font) != 0) font = FontId(f->font);
  put16(body, font);
  put32(body, f->fontColour);
  body.push_back(f->alignment);
  for (std::uint16_t id : {f->formats.date, f->formats.number, f->formats.time, f->formats.timestamp,
                           f->formats.logical}) {
    WORD w = id;
    if (w && FmtGetSaveID(&w) != 0) w = id;
    put16(body, w);
  }
  put32(body, f->colour);
  put16(body, std::uint32_t(f->magnification));
  body.push_back(f->frame.style);
  put32(body, f->frame.colour);
  put16(body, std::uint32_t(std::uint16_t(f->frame.thickness)));
  put32(body, f->pattern.colour);
  body.push_back(f->pattern.style);
  put32(body, f->rasterOp);
  frameRecord(out, kTagDisplay, body);
  body.clear();
  if (b.kind == kFBTable && b.tableLink) {
    body.push_back(std::uint8_t(b.tableLink->linkId));
    put16(body, b.fieldNumber);
    frameRecord(out, kTagTable, body);
    body.clear();
  }
  if (b.kind == kFBSpecial) {
    put16(body, b.specialCode);
    // The same range as in FFneedsLink: these codes ask about a table and carry its link id, or 0
    // without a link. The others end after two bytes.
    if (b.specialCode >= kFSTableName && b.specialCode <= kFSFieldCount)
      body.push_back(std::uint8_t(b.tableLink ? b.tableLink->linkId : 0));
    frameRecord(out, kTagSpecial, body);
    body.clear();
  }
  if ((b.kind == kFBUnbound || b.kind == kFBTable) && b.picture && b.picture[0]) {
    const std::size_t n = std::strlen(b.picture) + 1;
    // The record adds a 2-byte length word and a 4-byte header to the text, so 32761 bytes,
    // closing zero included, is the most that keeps its length within 0x7FFF.
    if (n > 0x7FFF - 6) return BIOERR_RECLEN;
    put16(body, std::uint32_t(n));
    body.append(b.picture, n);
    frameRecord(out, kTagPicture, body);
    body.clear();
  }
  // The body has been cleared by now, so this writes a bare header: tag 0, length 4.
  frameRecord(out, kTagEnd, body);
  return writeStream(s, out.data(), LONG(out.size()));
}

// ---- copy and mode change ------------------------------------------------------------------------------
UIObject* fieldClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  FormField* from = static_cast<FormField*>(o);
  if (from->binding.kind == kFBCalculated) flags &= ~std::uint32_t(0x10);
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  FormField* to = static_cast<FormField*>(copy);
  // The members are set one by one from the source. What belongs to the source's current session,
  // its editor, marks and pending filter, starts empty in the copy.
  to->fieldFlags = from->fieldFlags;
  to->font = from->font;
  to->fontColour = from->fontColour;
  to->alignment = from->alignment;
  to->formats = from->formats;
  to->colour = from->colour;
  to->magnification = from->magnification;
  to->rasterOp = from->rasterOp;
  to->frame = from->frame;
  to->pattern = from->pattern;
  to->displayType = from->displayType;
  to->editor = nullptr;
  to->editorFlags = 0;
  to->marks = 0;
  // The pending text stays the source's property. Were the pointer kept in the copy, both fields
  // would free the same block.
  to->pendingFilter = nullptr;
  to->pendingFilterLength = 0;
  if (to->frame.thickness == 0) to->frame.thickness = FMgetDefaultThickness(fieldDocument(to));
  // The base copies the record's bytes; the binding's own parts are made anew here.
  if (flags & 0x20) {
    // With flag 0x20 the copy comes out undefined: it has no binding at all, and its class option
    // is cleared too.
    FFclearBinding(&to->binding);
    to->formFlags &= ~kFOClassOption;
  } else {
    // This assignment copies pointers as they are. The lines after it replace those the copy may
    // not share with the source.
    to->binding = from->binding;
    to->binding.summaryEntry = nullptr;
    if (to->binding.kind == kFBUnbound || to->binding.kind == kFBCalculated) {
      // fieldDestroy frees the value of unbound and calculated fields, so the copy needs a fresh
      // one; two fields with one value would free it twice.
      NewValueProp(&to->binding.value);
      to->binding.summaryBindings = nullptr;
      to->binding.paramCopy = nullptr;
      to->binding.paramCount = 0;
    }
    // With flag 0x2 the copy gets its own string. Without it the copy borrows the source's pointer
    // and carries the shared mark so that freePicture leaves the string alone; the source's string
    // then has to outlive the copy's use of it.
    if (to->binding.kind == kFBUnbound || to->binding.kind == kFBTable) {
      if ((flags & 0x2) && from->binding.picture) {
        to->binding.picture = strdup(from->binding.picture);
      } else if (from->binding.picture) {
        to->marks |= kFFSharedPicture;
      }
    } else {
      to->binding.picture = nullptr;
    }
  }
  to->linked = nullptr;
  if (!(flags & 0x1) && from->linked) {
    // The children were copied with the field: the copy's linked object is the copy of the
    // source's (the same place among the children).
    UIObject* a = from->first;
    UIObject* b = to->first;
    // Both child lists are walked in step: if the source's linked object is its second child, the
    // copy's second child is taken. If the copy has too few children, linked stays null.
    while (a && b && a != from->linked) {
      // The sibling list is a ring, so coming back to the first child ends the walk.
      a = a->next == from->first ? nullptr : a->next;
      b = b->next == to->first ? nullptr : b->next;
    }
    if (a == from->linked) to->linked = b;
  }
  return copy;
}

// The base class changes first and its result is returned whatever follows. Phase 0 only clears
// the pending refresh; the rest runs in the other phases.
int fieldModeChange(UIObject* o, int phase) {
  FormField* f = static_cast<FormField*>(o);
  const int rc = baseOp<UIOmodeChangeOp>(kSlotModeChange)(o, phase);
  f->editorFlags &= ~kFERefreshPending;
  if (phase == 0) return rc;
  // No editor may live across a mode change. The pointer and bits are cleared even if no close
  // hook is set.
  if (f->editorFlags & kFEEditorMask) {
    if (FFfieldParts().closeEdit) FFfieldParts().closeEdit(f);
    f->editor = nullptr;
    f->editorFlags &= ~kFEEditorMask;
    OutputDebugStringA("FFnewContainer: discarding spurious transient\n");
  }
  // An unbound field starts each mode with a blank text value, so whatever was entered before is
  // dropped.
  if (f->binding.kind == kFBUnbound) {
    FreeValueProp(&f->binding.value);
    NewValueProp(&f->binding.value);
    f->binding.value.type = kVTText;
    f->binding.value.flags = kVPBlank;
  }
  if (f->displayType == kFDGraphic || f->displayType == kFDOle) f->displayType = kFDEdit;
  const FormMgr* m = FMrecord(fieldDocument(f));
  if (m && (m->documentFlags & kFMDocDesign)) {
    f->formFlags &= ~kFOClassOption;
    if (f->binding.kind == kFBCalculated) {
      // The second argument is 0 here and 1 in fieldDestroy: the field lives on after this call.
      // Its computed value is replaced by an empty one.
      if (FFfieldParts().freeCalc) FFfieldParts().freeCalc(f, 0);
      FreeValueProp(&f->binding.value);
      NewValueProp(&f->binding.value);
    }
  } else {
    if (f->binding.kind == kFBTable && (f->binding.summaryOp & kFBSummaryMask)) {
      // The entry belonged to the previous run's summaries and would be stale in the new one.
      f->binding.summaryEntry = nullptr;
      // In a report the run computes the summary; each band gives its value while it draws.
    }
    f->editorFlags &= ~std::uint32_t(0x1F8);
    f->eventState &= ~std::uint32_t(0x30);
    // A field that shows the time asks for timer notices through its document's run flags; other
    // fields leave the flags alone.
    if (FFshowsClock(f))
      if (FormMgr* r = FMrecord(fieldDocument(f))) r->run.runFlags |= kFDMTimerNotify;
  }
  return rc;
}

int fieldMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t data) {
  FormField* f = static_cast<FormField*>(o);
  switch (command) {
    case 2504: {
      UIObject* replacement = reinterpret_cast<UIObject*>(static_cast<std::uintptr_t>(data));
      // The old object is released from its owner before the new one takes its place. While the
      // layout state is set, its owner is left as it is.
      if (f->linked && !(f->state & kFFStateLayout)) static_cast<FormObj*>(f->linked)->owner = nullptr;
      f->linked = replacement;
      return 1;
    }
    case 2505: return FMdefineObjectDialog(fieldDocument(f), o);
    default: return baseOp<UIOmenuCommandOp>(kSlotMenuCommand)(o, command, data);
  }
}

int fieldPropertyType(UIObject* o, std::uint32_t code) {
  // The value's type depends on the binding and on whether the document is in design, so it is
  // worked out on each call. The second test keeps out compound codes: 0x30058 ends in 88 as well
  // but goes to the base class.
  if ((code & 0xFFFF) == 88 && code <= 0xFFFF) {
    std::uint16_t sub = 0;
    return int(FFvalueType(static_cast<FormField*>(o), fieldReadsValues(static_cast<FormField*>(o)), &sub));
  }
  return baseOp<UIOpropertyTypeOp>(kSlotPropertyType)(o, code);
}
}  // namespace

UIClassInfo* fieldClass() { return gFieldClass; }
// The list returned includes the all-zero first row, which the class record's own pointer skips.
const PRchoiceRow* fieldDisplayChoices() { return gDisplayChoices; }
const PRchoiceRow* fieldSpecialChoices() { return gSpecialChoices; }

// True for table fields and for the special codes that ask about a table. Other special codes need
// no link and can be resolved outside a document.
bool FFneedsLink(const FormField* f) {
  const FieldBinding& b = f->binding;
  return b.kind == kFBTable || (b.kind == kFBSpecial && b.specialCode >= kFSTableName && b.specialCode <= kFSFieldCount);
}

// Leaves no load-time leftovers: whatever the outcome, the link number is 0 and the pending filter
// is freed on return. A field that needs no link passes straight to that clean-up.
void FFbindReadLink(FormField* f, UIManager* d) {
  FieldBinding& b = f->binding;
  if (FFneedsLink(f)) {
    // Number 0 means no link was stored and is not looked up.
    b.tableLink = f->linkNumber ? FMtableFromID(d, f->linkNumber) : nullptr;
    if (!b.tableLink) {
      // A link that names no table: the field becomes undefined.
      freePicture(f);
      // The picture is freed just before this, while its pointer and shared mark are still there
      // to tell who owns it.
      FFclearBinding(&b);
      freePendingFilter(f);
    }
  }
  f->linkNumber = 0;
  if (f->pendingFilter && b.tableLink) {
    // The filter structure belongs to the link, so one that already exists is reused and only this
    // field's expression is set in it. The first byte of the pending text matters only when a new
    // one is made.
    if (!b.tableLink->filter)
      b.tableLink->filter = FLgetFilterStruct(b.tableLink, static_cast<std::uint8_t>(f->pendingFilter[0]));
    int position = 0;
    if (b.tableLink->filter)
      FLsetFldFilterExpr(b.tableLink->filter, AppGetInfo(), b.fieldNumber, f->pendingFilter + 2, &position);
  }
  freePendingFilter(f);
}

// Null for a null field, for one without a manager and for a manager that has no form record. The
// tests below rely on this one answer.
UIManager* fieldDocument(const FormField* f) {
  UIManager* m = f ? f->manager : nullptr;
  return FMrecord(m) ? m : nullptr;
}
// A field outside a document counts as being in design, so values are not read for it.
bool fieldInDesign(const FormField* f) {
  const FormMgr* m = FMrecord(fieldDocument(f));
  return !m || (m->documentFlags & kFMDocDesign);
}
// Not the opposite of fieldInDesign: it also asks for the run mode. A document that is neither in
// design nor running gives false for both.
bool fieldRunning(const FormField* f) {
  const FormMgr* m = FMrecord(fieldDocument(f));
  return m && !(m->documentFlags & kFMDocDesign) && (m->runState & kFMRunMode);
}
bool fieldInReport(const FormField* f) {
  const FormMgr* m = FMrecord(fieldDocument(f));
  return m && (m->documentFlags & kFMDocReport);
}
int fieldReadsValues(const FormField* f) { return fieldInDesign(f) ? 0 : 1; }
LANGID fieldLanguage(const FormField*) { return GetUserDefaultLangID(); }
}  // namespace layoutrt

using namespace layoutrt;

// Walks up the parent classes, so a class derived from the field counts too. A null object gives
// 0.
int FFisField(const UIObject* o) {
  for (const UIClassInfo* c = o ? o->cls : nullptr; c; c = c->parent)
    if (c->key == kFMTypeField) return 1;
  return 0;
}
// Gives null for anything that is not a field, so it can be used as a checked cast.
FormField* FFfield(UIObject* o) { return FFisField(o) ? static_cast<FormField*>(o) : nullptr; }

// One zero-filled table shared by the program and made on first use. A hook is null until someone
// sets it, which is why callers test each one before the call.
FFparts& FFfieldParts() {
  static FFparts parts{};
  return parts;
}

// Does nothing for a null record or one with another class key.
void FMsetupFieldClass(UIClassInfo* c) {
  if (!c || c->key != kFMTypeField) return;
  gFieldClass = c;
  gFieldProperties[1].choices = PRchoiceTable("PRcolorValue");
  // The pointer skips the all-zero row, so the property's choices start at "Labeled" and run to
  // the row with -1.
  gFieldProperties[10].choices = gDisplayChoices + 1;
  c->objectSize = sizeof(FormField);
  c->version = kFFClassVersion;
  c->oldestVersion = kFFOldestVersion;
  c->minReader = kFFMinReader;
  c->properties = gFieldProperties;
  c->propertyCount = int(std::size(gFieldProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(fieldCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(fieldDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(fieldLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(fieldResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(fieldSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(fieldClone);
  c->ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(fieldModeChange);
  c->ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(fieldMenuCommand);
  c->ops[kSlotPropertyType] = reinterpret_cast<UIOpSlot>(fieldPropertyType);
  // The remaining operations are filled in by the parts of the field that own them. They run last,
  // so a slot they set takes precedence over one assigned above.
  setupFieldDisplayOps(c);
  setupFieldPropertyOps(c);
  setupFieldRebind(c);
  FFsetupComposeOps(c);
}
