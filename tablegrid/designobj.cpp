// The view's design objects: the classes TableView, TVHeading, TVData and DataDependent, the
// objects of a bound view, their property access by id, their property menus and the modeless
// property sheet. Property values cross in their raw catalogue form: logical and small integers
// as 16 bits, long integers and colours as 32 bits, texts zero-terminated; lengths in twips.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/blob.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"
#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "objsvc/props.h"
#include "tgdatadep.h"
#include "tgdesign.h"
#include "tgedit.h"
#include "tgspell.h"
#include "vrplat/lebytes.h"
#include "deskproto/commands.h"

// The application's notices (the desktop's services).
SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra);

namespace tablegrid {

namespace {

// The design object behind each of the three view classes. The view pointer is set by NewObject
// and is not owned; the view drops these objects itself in DestroyDesignObjects. No column index
// is kept here: DesignObjectColumn looks it up each time by searching the columns for the object,
// so columns may be moved or inserted without touching the objects.
struct ViewObject : FormObj {
  TVWindow* view;
  LONG allColumns;  // 1: the object of all columns
};

using DataDependentRecord = DataDependent;

// The id that names no property.
constexpr std::uint32_t kPNone = kPRCount;

constexpr int kCannotAccess = 33859;

// The property tables, in enumeration order; the choice tables are filled at registration.
PRpropEntry gDataProps[] = {
    {kPRidFormat, 0, nullptr, 0x307},        {kPRidCompleteDisplay, 0, nullptr, 0x307},
    {kPRidMagnification, 0, nullptr, 0x307}, {kPRidAlignment, 0, nullptr, 0x307},
    {kPRidColor, 0, nullptr, 0x307},         {kPRidFont, 0, nullptr, 0x307},
    {kPRidWidth, 0, nullptr, 0x303},         {kPRidBlankRecord, 0, nullptr, 0x101},
    {kPRidSeqNo, 0, nullptr, 0x303},         {kPRidRecNo, 0, nullptr, 0x303},
    {kPRidEditing, 0, nullptr, 0x101},       {kPRidFieldUnits2, 0, nullptr, 0x101},
    {kPRidFieldName, 0, nullptr, 0x101},     {kPRidFieldNo, 0, nullptr, 0x101},
    {kPRidFieldRights, 0, nullptr, 0x101},   {kPRidFieldSize, 0, nullptr, 0x101},
    {kPRidFieldType, 0, nullptr, 0x101},     {kPRidIndexField, 0, nullptr, 0x101},
    {kPRidInserting, 0, nullptr, 0x101},     {kPRidKeyField, 0, nullptr, 0x101},
    {kPRidNRecords, 0, nullptr, 0x101},      {kPRidDeleted, 0, nullptr, 0x101},
    {kPRidLocked, 0, nullptr, 0x101},        {kPRidRowNo, 0, nullptr, 0x101},
    {kPRidRefresh, 0, nullptr, 0x101},       {kPRidTableName, 0, nullptr, 0x101},
    {kPRidTouched, 0, nullptr, 0x303},       {kPRidValue, 0, nullptr, 0x303},
    {kPRidDefault, 0, nullptr, 0x101},       {kPRidLookupTable, 0, nullptr, 0x101},
    {kPRidLookupType, 0, nullptr, 0x101},    {kPRidMaximum, 0, nullptr, 0x101},
    {kPRidMinimum, 0, nullptr, 0x101},       {kPRidPicture, 0, nullptr, 0x101},
    {kPRidRequired, 0, nullptr, 0x101},
};
// The offsets are 0 because GridPut and GridGet compute every value from the view instead of
// reading it out of the object. RegisterTableViewClasses fills the choice tables of entries 0 and
// 3 by position, so a new entry placed before those must move the indexes there too.
PRpropEntry gGridProps[] = {
    {kPRidColor, 0, nullptr, 0x307},
    {kPRidGridLines, 0, nullptr, 0x307},
    {kPRidCurrentRecordMarker, 0, nullptr, 0x307},
    {kPRidLineStyle, 0, nullptr, 0x304},
    {kPRidFieldName, 0, nullptr, 0x303},
    {kPRidFieldNo, 0, nullptr, 0x303},
    {kPRidRowHeight, 0, nullptr, 0x303},
    {kPRidHeadingHeight, 0, nullptr, 0x303},
    {kPRidBlankRecord, 0, nullptr, 0x101},
    {kPRidSeqNo, 0, nullptr, 0x303},
    {kPRidRecNo, 0, nullptr, 0x303},
    {kPRidMemoView, 0, nullptr, 0x101},
    {kPRidEditing, 0, nullptr, 0x101},
    {kPRidFieldView, 0, nullptr, 0x101},
    {kPRidInserting, 0, nullptr, 0x101},
    {kPRidNCols, 0, nullptr, 0x101},
    {kPRidNRecords, 0, nullptr, 0x101},
    {kPRidNRows, 0, nullptr, 0x101},
    {kPRidPersistView, 0, nullptr, 0x101},
    {kPRidReadonly, 0, nullptr, 0x101},
    {kPRidDeleted, 0, nullptr, 0x101},
    {kPRidLocked, 0, nullptr, 0x101},
    {kPRidRowNo, 0, nullptr, 0x303},
    {kPRidRefresh, 0, nullptr, 0x101},
    {kPRidTableName, 0, nullptr, 0x101},
    {kPRidTouched, 0, nullptr, 0x303},
};
// Positions 0 and 1 share their choice tables with the alignment and colour entries of gDataProps;
// the registration sets them by index.
PRpropEntry gHeadingProps[] = {
    {kPRidAlignment, 0, nullptr, 0x307},
    {kPRidColor, 0, nullptr, 0x307},
    {kPRidFont, 0, nullptr, 0x307},
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Unlike the other tables, these entries carry real offsets into the record. The class sets no put
// or get slot of its own, so colour and font are plain stored members, not messages to a view.
PRpropEntry gDataDependentProps[] = {
    {kPRidColor, std::uint32_t(offsetof(DataDependentRecord, color)), nullptr, 0x307},
    {kPRidFont, std::uint32_t(offsetof(DataDependentRecord, font)), nullptr, 0x307},
};
#pragma GCC diagnostic pop
// The class records below repeat these two counts as plain numbers. Adding or removing an entry
// stops the build here until both the check and the MakeClass call are brought into line.
static_assert(sizeof gDataProps / sizeof gDataProps[0] == 35 && sizeof gGridProps / sizeof gGridProps[0] == 26);

int DataPut(UIObject* o, std::uint32_t code, void* value);
int DataGet(UIObject* o, std::uint32_t code, void* value);
int GridPut(UIObject* o, std::uint32_t code, void* value);
int GridGet(UIObject* o, std::uint32_t code, void* value);
int HeadingPut(UIObject* o, std::uint32_t code, void* value);
int HeadingGet(UIObject* o, std::uint32_t code, void* value);
int ViewMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t lParam);
// Filters are set on fields of the types 1 to 13 other than BLOBs and bytes.
bool TakesFilter(const ZqeFieldDesc& d) {
  return d.type >= 1 && d.type <= 13 && d.type != ZQE_FLD_BLOB && d.type != ZQE_FLD_BYTES;
}

int DataMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t lParam);
int DataDependentMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t lParam);
int DataDependentDestroy(UIObject* o);
int ViewMenuStep(UIObject* o, int step, void* request);

// Fills what the four classes have in common; the operations not set by the caller stay null, and
// the parent is still missing. RegisterOne supplies it, so no object may be created from a record
// before it has been registered.
UIClassInfo MakeClass(const char* name, std::uint32_t key, std::uint16_t flags, PRpropEntry* props, int count,
                      std::uint32_t size) {
  UIClassInfo c{};
  c.className = name;
  c.key = key;
  c.objectSize = size;
  c.slotCount = 57;
  c.propertyCount = count;
  c.properties = props;
  c.flags = flags;
  c.version = c.oldestVersion = c.minReader = 1;
  return c;
}
// Operations of different signatures share one slot type. A slot must be cast back to the
// signature it was stored with before the call, which is what UIop and ParentOp do with their
// template argument.
template <typename F>
UIOpSlot Slot(F f) {
  return reinterpret_cast<UIOpSlot>(f);
}

// The view classes take over four slots: put, get, menu command and menu step. TVData has its own
// menu command because its menu carries three items that are not properties; the grid and heading
// classes use the common ViewMenuCommand.
UIClassInfo gData = [] {
  UIClassInfo c = MakeClass("TVData", kTVDataKey, 0x1002, gDataProps, 35, sizeof(ViewObject));
  c.ops[kSlotPutProperty] = Slot(DataPut);
  c.ops[kSlotGetProperty] = Slot(DataGet);
  c.ops[kSlotMenuCommand] = Slot(DataMenuCommand);
  c.ops[kSlotPropertyMenu] = Slot(ViewMenuStep);
  return c;
}();
UIClassInfo gGrid = [] {
  UIClassInfo c = MakeClass("TableView", kTVTableViewKey, 0x1002, gGridProps, 26, sizeof(ViewObject));
  c.ops[kSlotPutProperty] = Slot(GridPut);
  c.ops[kSlotGetProperty] = Slot(GridGet);
  c.ops[kSlotMenuCommand] = Slot(ViewMenuCommand);
  c.ops[kSlotPropertyMenu] = Slot(ViewMenuStep);
  return c;
}();
UIClassInfo gHeading = [] {
  UIClassInfo c = MakeClass("TVHeading", kTVHeadingKey, 0x1002, gHeadingProps, 3, sizeof(ViewObject));
  c.ops[kSlotPutProperty] = Slot(HeadingPut);
  c.ops[kSlotGetProperty] = Slot(HeadingGet);
  c.ops[kSlotMenuCommand] = Slot(ViewMenuCommand);
  c.ops[kSlotPropertyMenu] = Slot(ViewMenuStep);
  return c;
}();
// This class has no view behind it: it overrides destruction, to tell the application first, and
// the menu command, to repaint its sample window.
UIClassInfo gDataDependent = [] {
  UIClassInfo c =
      MakeClass("DataDependent", kTVDataDependentKey, 0x402, gDataDependentProps, 2, sizeof(DataDependentRecord));
  c.ops[kSlotDestroy] = Slot(DataDependentDestroy);
  c.ops[kSlotMenuCommand] = Slot(DataDependentMenuCommand);
  return c;
}();

// Reaches the base operation that a class here has replaced. It needs the parent pointer set by
// RegisterOne, and Op must match the slot, for example UIOpropertyOp for kSlotPutProperty.
template <typename Op>
Op ParentOp(const UIObject* o, int slot) {
  return reinterpret_cast<Op>(o->cls->parent->ops[slot]);
}

// Registers one class under its localised name, or under the built-in class name when the resource
// text is empty. A class already registered returns 0 at once, so the registration can be asked
// for before each use.
int RegisterOne(HWND desktop, UIClassInfo& c, UINT nameId) {
  if (c.flags & kUIClassRegistered) return 0;
  UIClassInfo* base = FOBregister(desktop);
  if (!base) return 33025;
  c.parent = base;
  char name[30] = "";
  APloadStringA(nullptr, nameId, name, sizeof name);
  return RegisterUIClass(&c, name[0] ? name : c.className);
}

// ---- Units and small values -------------------------------------------------------------------
int LogPixels(bool vertical) {
  // The resolution is that of the screen, not of the view's window. A result of 0 or less falls
  // back to 96, which also keeps the divisor in PixelsToTwips from being zero.
  HDC dc = GetDC(nullptr);
  int n = GetDeviceCaps(dc, vertical ? LOGPIXELSY : LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return n > 0 ? n : 96;
}
// Twips to pixels in 16.16 fixed point, rounded; pixels to twips truncated.
LONG TwipsToPixels(LONG twips, bool vertical) {
  // At 96 pixels per inch the scale is 6291456 / 1440 = 4369. For 100 twips that gives 436900 +
  // 32768 = 469668, shifted down to 7 pixels; the added 0x8000 is the half that rounds. The
  // product is 64 bits wide so that large lengths do not overflow.
  const long long scale = (static_cast<long long>(LogPixels(vertical)) << 16) / 1440;
  return LONG((twips * scale + 0x8000) >> 16);
}
// The two directions are not exact inverses: 100 twips become 7 pixels at 96 per inch, and 7
// pixels read back as 7 * 1440 / 96 = 105 twips.
LONG PixelsToTwips(LONG pixels, bool vertical) { return LONG(static_cast<long long>(pixels) * 1440 / LogPixels(vertical)); }

// Copies the value out byte by byte, so the caller's pointer needs no alignment. T decides how
// many bytes are read and must be the property's catalogue width: a logical read as DWORD would
// take in two bytes that do not belong to it.
template <typename T>
T In(const void* value) {
  T t{};
  std::memcpy(&t, value, sizeof t);
  return t;
}
// Writes exactly sizeof T bytes, so the type is part of the contract with the caller. Where a
// member is wider than the catalogue form, the callers name the type, as in Out<WORD>.
template <typename T>
int Out(void* value, T t) {
  std::memcpy(value, &t, sizeof t);
  return 0;
}
int OutLogical(void* value, bool on) { return Out<WORD>(value, on ? 1 : 0); }
// A text is cut to 255 characters and its end, so a caller that asks for a text property has to
// bring a buffer of 256 bytes. A null text comes out as an empty one.
int OutText(void* value, const char* text) {
  lstrcpynA(static_cast<char*>(value), text ? text : "", 256);
  return 0;
}

ViewObject* AsView(UIObject* o) { return static_cast<ViewObject*>(o); }
TVWindow* ViewOfObject(UIObject* o) { return o ? AsView(o)->view : nullptr; }

// Calls the view's message handler directly, without going through the window. The column travels
// as WPARAM, and -1 stands for all columns; some grid messages carry a colour or a style in that
// place instead.
LRESULT Message(TVWindow* v, UINT message, LONG column, LPARAM lParam) {
  return DispatchTableViewMessage(v, message, WPARAM(column), lParam);
}

// The subtype is compared only after the type, since a field of another type may carry the same
// subtype number with a different meaning.
bool IsBlobSub(const ZqeFieldDesc& d, std::initializer_list<int> subs) {
  if (d.type != ZQE_FLD_BLOB) return false;
  for (int s : subs)
    if (d.subType == s) return true;
  return false;
}
bool IsMemoColumn(const ZqeFieldDesc& d) { return IsBlobSub(d, {22, 24}); }
bool IsPictureColumn(const ZqeFieldDesc& d) { return IsBlobSub(d, {25, 26, 27}); }

// Whether a format kind suits a field type.
bool FormatSuits(std::uint32_t kind, WORD type) {
  switch (kind) {
    case kPRidDateFormat: return type == 2;
    case kPRidTimeFormat: return type == 10;
    case kPRidNumberFormat: return type == 5 || type == 6 || type == 7 || type == 8 || type == 12 || type == 13;
    case kPRidLogicalFormat: return type == 4;
    case kPRidTimeStampFormat: return type == 11;
    // The general format suits a type when one of the five special kinds does. The call goes one
    // level deep only, as the list does not contain kPRidFormat itself.
    case kPRidFormat:
      for (std::uint32_t k :
           {kPRidDateFormat, kPRidTimeFormat, kPRidNumberFormat, kPRidLogicalFormat, kPRidTimeStampFormat})
        if (FormatSuits(k, type)) return true;
      return false;
    default: return false;
  }
}
bool IsFormatCode(std::uint32_t code, std::uint32_t* kind) {
  const std::uint32_t id = code & 0xFFFF, outer = code >> 16;
  // A component code holds the component in the low 16 bits and its compound property in the high
  // 16. A format kind is accepted alone or as a component of kPRidFormat; under any other compound
  // property the same low half is refused.
  if (outer != 0 && outer != kPRidFormat) return false;
  if (id != kPRidDateFormat && id != kPRidTimeFormat && id != kPRidNumberFormat && id != kPRidLogicalFormat &&
      id != kPRidTimeStampFormat)
    return false;
  *kind = id;
  return true;
}

// A Font component applied to a column's font: the new font-catalogue id.
WORD FontWith(WORD id, std::uint32_t component, const void* value) {
  // Id 0 means that the column has no font of its own. The default screen font is then the
  // starting point, so that setting only a size still has a face and a style to go with it.
  if (id == 0) id = WORD(fonGetDefaultFont(FON_SCREEN));
  switch (component) {
    case kPRidFontHandle: return In<WORD>(value);  // font-catalogue ids are 16-bit
    case kPRidTypeface: return WORD(fonPutFaceName(id, static_cast<const char*>(value)));
    case kPRidFontSize: return WORD(fonPutSize(id, In<WORD>(value)));
    case kPRidFontStyle: return WORD(fonPutAttributes(id, In<BYTE>(value)));
    default: return id;
  }
}
int FontComponentOut(WORD id, DWORD color, std::uint32_t component, void* value) {
  if (id == 0) id = WORD(fonGetDefaultFont(FON_SCREEN));
  switch (component) {
    case kPRidColor: return Out(value, color);
    case kPRidFontHandle: return Out<WORD>(value, id);
    case kPRidTypeface: return OutText(value, fonGetFaceName(id));
    case kPRidFontSize: return Out<WORD>(value, WORD(fonGetPointSize(id)));
    case kPRidFontStyle: return Out<BYTE>(value, BYTE(fonGetAttributes(id)));
    default: return TV_BAD_PROPERTY;
  }
}

// Sets a Font component of the data or heading font of column c (all for -1), changing only the
// columns whose font differs.
int SetFontComponent(TVWindow* v, LONG c, bool heading, std::uint32_t component, const void* value) {
  if (c >= v->columnCount) return TV_BAD_COLUMN;
  // The text colour is not part of the font-catalogue entry. It goes by message, which takes -1
  // for all columns itself, so the loop below is not needed for it.
  if (component == kPRidColor)
    return int(Message(v, heading ? TVM_SET_HEADING_TEXT_COLOR : TVM_SET_DATA_TEXT_COLOR, c, In<DWORD>(value)));
  if (component != kPRidFontHandle && component != kPRidTypeface && component != kPRidFontSize &&
      component != kPRidFontStyle)
    return TV_BAD_PROPERTY;
  const LONG first = c < 0 ? 0 : c, last = c < 0 ? v->columnCount - 1 : c;
  // Each column starts from its own present font, so a new typeface for all columns leaves their
  // different sizes and styles alone. The first column that fails ends the loop with its code, and
  // the columns before it keep the new font. A view without columns returns 0.
  for (LONG i = first; i <= last; ++i) {
    const TVColumnProps& p = v->columns[i].props;
    const WORD now = heading ? p.headingFontId : p.dataFontId;
    if (int r = SetColumnFont(v, i, FontWith(now, component, value), heading)) return r;
  }
  return 0;
}

// The value of the field behind a column: its value type, or a code.
int ValueTypeOf(const ZqeFieldDesc& d, std::uint32_t* type) {
  // Type 0 is a column with no table field behind it; GetColumnValue gives the current record's
  // number for it. Its subtypes 1 and 2 have a value, other subtypes do not. Types outside the
  // cases, such as 9, have no value form and are refused.
  switch (d.type) {
    case 0:
      if (d.subType != 1 && d.subType != 2) return TV_NOT_MAGNIFIABLE;  // 34323: the subtype
      *type = kVTLong;
      return 0;
    case 3:
      *type = DB2valType(3, d.subType);
      if (*type == 0 || d.subType == 28) return TV_NOT_MAGNIFIABLE;
      return 0;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13: *type = DB2valType(d.type, d.subType); return 0;
    default: return TV_BAD_FIELD_TYPE;
  }
}

// A column stores one format number, while a value record has one place per kind. The number is
// put in the place that goes with the field's type; types without a case of their own use the
// number format, and the other places keep what NewValueFormat gave them.
ValueFormat FormatOf(const TVColumn& c) {
  ValueFormat f{};
  NewValueFormat(&f);
  const WORD format = WORD(c.props.format);
  switch (c.desc.type) {
    case 2: f.date = format; break;
    case 10: f.time = format; break;
    case 11: f.timestamp = format; break;
    case 4: f.logical = format; break;
    default: f.number = format; break;
  }
  return f;
}

// While an edit is pending, values come from the edit buffer, so that property reads agree with
// what the user sees before the record is posted.
BYTE* RecordShown(TVWindow* v) { return v->pendingRecord ? v->pendingRecord : v->record; }

// A BLOB field's value: a memo's rich-text store, a binary value or a picture, owned by the value.
int GetBlobValue(TVWindow* v, const TVColumn& col, std::uint32_t type, ValueProp* out) {
  TableLink* link = v->link;
  BYTE* record = RecordShown(v);
  const WORD field = col.fieldNumber;
  std::uint32_t flags = 0;
  int r = 0;
  void* held = nullptr;
  switch (type) {
    case kVTMemo: {
      RichTextStore* store = nullptr;
      r = FPgetMemoBlob(link, field, record, col.desc.subType, &store, &flags, 1);
      held = store;
      break;
    }
    case kVTBinary: {
      Blob* blob = nullptr;
      r = FBreadBinaryBlob(std::uint32_t(link->cursor), record, field, col.desc.subType, &blob, &flags, 1, link);
      held = blob;
      break;
    }
    case kVTGraphic: {
      BitmapRec* picture = nullptr;
      r = FBreadBitmapBlob(std::uint32_t(link->cursor), record, field, col.desc.subType, &picture, &flags, 1);
      held = picture;
      break;
    }
    default:
      // Not built: OLE storages in values (the OLE field's reader).
      return 33026;
  }
  if (r == kFDMBlobChanged) r = 0;  // read again from the table: the value is current
  // NewValueProp resets the whole record, including the format that GetColumnValue has already put
  // there, so the format is carried across the reset.
  const ValueFormat format = out->format;
  NewValueProp(out);
  out->type = type;
  out->format = format;
  VPset(out, held);
  // Ownership passes to the value here: from now on FreeValueProp releases the store, blob or
  // picture. This has to come before the error check below, which relies on it to release what a
  // failed read still handed over.
  if (held) out->flags |= kVPOwns;
  if (r) {
    FreeValueProp(out);
    return r;
  }
  // Blank has several sources: the reader's flag bit, no object at all, or an object that is empty
  // inside, such as a binary value of size 0. The memo test needs the memo calls to be installed;
  // without them a memo that was read counts as filled.
  bool blank = (flags & 0x01) || !held;
  if (!blank && type == kVTBinary) blank = Blob_blank(static_cast<Blob*>(held)) || !static_cast<Blob*>(held)->size;
  if (!blank && type == kVTGraphic) blank = Bitmap_blank(static_cast<BitmapRec*>(held)) != 0;
  if (!blank && type == kVTMemo && PRmemoCallsOf()) blank = PRmemoCallsOf()->blank(static_cast<RichTextStore*>(held)) != 0;
  if (blank) out->flags |= kVPBlank;
  return 0;
}

// Writes a BLOB value (converted to the field's type) into the edit buffer's field.
int PutBlobValue(TVWindow* v, const TVColumn& col, ValueProp* value) {
  TableLink* link = v->link;
  // A blank value is written as a null object, whatever its pointer holds. The target is the
  // pending record, so the caller must hold the record lock already; PutColumnValue takes it
  // before coming here.
  const bool blank = (value->flags & kVPBlank) != 0;
  void* held = blank ? nullptr : VPget<void*>(value);
  switch (value->type) {
    case kVTMemo:
      return FPputMemoBlob(link, col.fieldNumber, v->pendingRecord, col.desc.subType, static_cast<RichTextStore*>(held));
    case kVTBinary:
      return FBwriteBinaryBlob(std::uint32_t(link->cursor), v->pendingRecord, col.fieldNumber, col.desc.subType,
                               static_cast<const Blob*>(held), link);
    case kVTGraphic:
      return FBwriteBitmapBlob(std::uint32_t(link->cursor), v->pendingRecord, col.fieldNumber, col.desc.subType,
                               static_cast<const BitmapRec*>(held));
    default: return 33026;
  }
}

// Reads the current record's field into a value record.
// The table driver's own name of a field's type and subtype, from the driver's list of its
// field types; empty when the driver lists none that match.
void DriverTypeName(TVWindow* v, const ZqeFieldDesc& d, char* out) {
  out[0] = 0;
  if (!v->link) return;
  EngineCalls& e = Engine();
  // The table type from the cursor's properties is preferred; the link's own type serves while
  // that is empty.
  const char* driver = v->link->cursorProps.tableType[0] ? v->link->cursorProps.tableType : v->link->tableType;
  hZqeCur list = 0;
  if (e.openFieldTypes(driver, driver, &list) != 0 || !list) return;
  ZqeCursorProps props{};
  // A driver's records may be longer than the structure known here. The buffer grows to the size
  // the cursor reports, since nextRecord fills a whole record, and only the leading structure is
  // then copied out. It never gets smaller than the structure.
  std::vector<BYTE> record(sizeof(ZqeFieldTypeRec));
  if (e.cursorProps(list, &props) == 0 && props.recBufSize > record.size()) record.resize(props.recBufSize);
  while (e.nextRecord(list, 0, record.data(), nullptr) == 0) {
    ZqeFieldTypeRec r;
    std::memcpy(&r, record.data(), sizeof r);
    if (r.type != d.type || r.subType != d.subType) continue;
    lstrcpynA(out, r.name, int(sizeof r.name));
    break;
  }
  e.closeCursor(&list);
}

// Expects a valid column index; DataGet has refused -1 before calling. On success the caller has
// to release the value with FreeValueProp, because a BLOB value owns its object.
int GetColumnValue(TVWindow* v, LONG c, ValueProp* out) {
  const TVColumn& col = v->columns[c];
  std::uint32_t type = 0;
  if (int r = ValueTypeOf(col.desc, &type)) return r;
  NewValueProp(out);
  out->format = FormatOf(col);
  // The number is not read from the record: the type is set up as a long with no buffer, and the
  // current number stored into it. The number 0 means there is none and is marked blank.
  if (col.desc.type == 0) {
    PRbufferToValueProp(kVTLong, out, nullptr);
    const DWORD n = CurrentNumber(v);
    VPset<LONG>(out, LONG(n));
    if (!n) out->flags |= kVPBlank;
    return 0;
  }
  // The record is read again without a lock, so the value follows the table. With an edit pending
  // this is skipped, since RecordShown then gives the edit buffer.
  if (!v->pendingRecord) Engine().getRecord(v->cursor, 0, v->record, nullptr);
  if (col.desc.type == ZQE_FLD_BLOB) return GetBlobValue(v, col, type, out);
  BYTE buffer[512] = {};
  WORD blank = 0;
  if (WORD r = FPgetField(v->link, col.fieldNumber, RecordShown(v), buffer, &blank)) return r;
  // The conversion fills the same value record, so the column's format is saved before it and put
  // back after it. The blank flag is also set only now, or the conversion could overwrite it.
  const ValueFormat format = out->format;
  PRbufferToValueProp(type, out, buffer);
  out->format = format;
  if (blank) out->flags |= kVPBlank;
  return 0;
}

// Writes a value into the current record's field: the record is locked and marked changed.
int PutColumnValue(TVWindow* v, LONG c, ValueProp* given) {
  const TVColumn& col = v->columns[c];
  // The field's rights lie in the descriptor's reserved bytes as a little-endian 32-bit number at
  // offset 4, the same place DataGet reads for the rights text. The values 1 and 2 refuse the
  // write before anything is converted or locked.
  const DWORD rights = vrplat::le::Get32(col.desc.reserved + 4);
  if (rights == 1 || rights == 2) return TV_CANNOT_EDIT_FIELD;
  std::uint32_t type = 0;
  if (int r = ValueTypeOf(col.desc, &type)) return r;
  if (col.desc.type == 0) return TV_CANNOT_EDIT_FIELD;
  if (type == kVTOle) {
    // Not built: OLE storages in values (the OLE field's writer).
    return 33026;
  }
  ValueProp converted{};
  NewValueProp(&converted);
  const WORD format = WORD(col.props.format);
  if (given->type == type) {
    // A value of the field's own type is written as it is (the converter knows no pictures or
    // binary values); the copy does not own what it points to.
    std::memcpy(&converted, given, sizeof converted);
    // Without this, freeing the copy at the end would also free the object that the caller's value
    // still points to.
    converted.flags &= ~(kVPOwns | kVPShared);
  } else if (int r = ConvertValueProp(given, &converted, type, format, v->window)) {
    return r;
  }
  // The lock comes after the conversion, so a value that cannot be converted leaves the record
  // neither locked nor marked. When the lock is refused, nothing is written and only the converted
  // value is released.
  int r = LockRecord(v);
  if (r == 0) {
    // The record counts as changed from here even if the field write then fails; the error code
    // still goes back to the caller.
    v->viewFlags |= RS_CHANGED;
    const bool blank = (converted.flags & kVPBlank) != 0;
    if (col.desc.type == ZQE_FLD_BLOB) {
      r = PutBlobValue(v, col, &converted);
    } else {
      BYTE buffer[512] = {};
      // A blank value skips the buffer, and FPputField gets a null pointer instead of a buffer of
      // zeros, which keeps an empty number apart from the number 0.
      if (!blank) PRvaluePropToBuffer(&converted, buffer);
      r = FPputField(v->link, col.fieldNumber, v->pendingRecord, blank ? nullptr : buffer);
    }
    // The cell is repainted and an open editor on that column reloaded, so that neither goes on
    // showing the old value. Without the reload the editor's old text could be committed over the
    // new value.
    InvalidateCell(v, v->currentRow, c);
    if (v->child && c == v->currentColumn) ReloadEditor(v);
  }
  FreeValueProp(&converted);
  return r;
}

// Touched of a column: true locks the record and marks the field changed; false clears it.
int SetTouched(TVWindow* v, LONG c, bool on) {
  // Touched belongs to the field being edited, so just the current column can have it set, and
  // only when it may be edited.
  if (c != v->currentColumn || !ColumnEditable(v, c)) return TV_NOT_CURRENT_FIELD;
  if (!on) {
    v->editorFlags &= ~DWORD(ES_CHANGED | ES_COMMIT_FAILED);
    return 0;
  }
  // The flags are set once the lock is held, so a refused lock leaves the field untouched.
  // Clearing above needs no lock and leaves the record's own changed mark as it was.
  if (int r = LockRecord(v)) return r;
  v->editorFlags |= ES_CHANGED;
  v->viewFlags |= RS_CHANGED;
  PlaceEditor(v);
  return 0;
}

// A bound of a validity check as text: empty for none, the special date and time texts, else the
// stored value in the column's format.
int BoundText(const TVColumn& col, WORD kind, const BYTE* stored, void* out) {
  if (kind == ZQE_VCHK_NONE) return OutText(out, "");
  if (kind != ZQE_VCHK_VALUE) {
    char text[256] = "";
    FFvChkDateTime(text, kind);
    return OutText(out, text);
  }
  std::uint32_t type = 0;
  if (ValueTypeOf(col.desc, &type) || col.desc.type == ZQE_FLD_BLOB) return OutText(out, "");
  ValueProp bound{};
  PRbufferToValueProp(type, &bound, stored);
  // The column's format is applied after the conversion for the same reason as in GetColumnValue;
  // it decides how the bound reads as text, for instance the order of day and month.
  bound.format = FormatOf(col);
  char text[256] = "";
  PRgetValueAsText(&bound, text, sizeof text);
  FreeValueProp(&bound);
  return OutText(out, text);
}

// The validity items of a column: all empty or false when its field has no check.
int ValidityItem(TVWindow* v, const TVColumn& col, std::uint32_t code, void* out) {
  // A column without a field number has no checks to look up. Required is answered first because
  // it is a logical value of 16 bits, while the rest are texts; a missing check must not write a
  // text where a logical is expected.
  const ZqeValCheckDesc* check = col.fieldNumber ? Validity(v, col.fieldNumber) : nullptr;
  if (code == kPRidRequired) return OutLogical(out, check && check->required);
  if (!check) return OutText(out, "");
  switch (code) {
    case kPRidMinimum: return BoundText(col, check->hasMin, check->minValue, out);
    case kPRidMaximum: return BoundText(col, check->hasMax, check->maxValue, out);
    case kPRidDefault: return BoundText(col, check->hasDefault, check->defaultValue, out);
    case kPRidPicture: return OutText(out, check->picture);
    case kPRidLookupTable: return OutText(out, check->lookupType ? check->lookupTable : "");
    default: return OutText(out, GetLkupTypeString(int(check->lookupType)));
  }
}

// ---- TVData ---------------------------------------------------------------------------------
int DataPut(UIObject* o, std::uint32_t code, void* value) {
  // The name is kept by the base class and needs no view, so it is passed on before the view is
  // checked. The other five accessors below do the same; NewObject relies on it to name an object.
  if (code == kPRidName) return ParentOp<UIOpropertyOp>(o, kSlotPutProperty)(o, code, value);
  TVWindow* v = ViewOfObject(o);
  if (!v || !value) return 33026;
  const LONG c = DesignObjectColumn(o);
  std::uint32_t kind = 0;
  // For all columns, the format goes only to those whose type it suits and the call returns 0, so
  // a date format set on the whole view skips number columns quietly. For a single column an
  // unsuitable type is an error.
  if (IsFormatCode(code, &kind)) {
    const WORD format = In<WORD>(value);
    if (c < 0) {
      for (LONG i = 0; i < v->columnCount; ++i)
        if (FormatSuits(kind, v->columns[i].desc.type)) Message(v, TVM_SET_FORMAT, i, format);
      return 0;
    }
    if (!FormatSuits(kind, v->columns[c].desc.type)) return TV_BAD_FIELD_TYPE;
    return int(Message(v, TVM_SET_FORMAT, c, format));
  }
  switch (code) {
    case kPRidColor: return int(Message(v, TVM_SET_DATA_COLOR, c, In<DWORD>(value)));
    case kPRidAlignment: return int(Message(v, TVM_SET_DATA_ALIGN, c, In<WORD>(value)));
    case kPRidCompleteDisplay: return TVSetCompleteDisplay(v->window, c, In<WORD>(value) != 0);
    case kPRidMagnification: return TVSetMagnification(v->window, c, In<LONG>(value));
    case kPRidWidth: return SetColumnWidth(v, c, TwipsToPixels(In<LONG>(value), false), 0);
    // Moving to a record is a matter of the whole view, so the data object hands it to the grid
    // object. That object must exist, which holds while the view has its design objects.
    case kPRidSeqNo:
    case kPRidRecNo: return GridPut(v->gridObject, code, value);
    case kPRidTouched:
      if (c < 0) return TV_NOT_CURRENT_FIELD;
      return SetTouched(v, c, In<WORD>(value) != 0);
    case kPRidValue:
      if (c < 0) return TV_BAD_COLUMN;
      return PutColumnValue(v, c, static_cast<ValueProp*>(value));
    default:
      // Font components arrive with kPRidFont in the high half and the component in the low half.
      // The colour is one of them and sets the text colour, unlike the plain kPRidColor above,
      // which sets the cells' background.
      if ((code >> 16) == kPRidFont) return SetFontComponent(v, c, false, code & 0xFFFF, value);
      return TV_BAD_PROPERTY;
  }
}

int DataGet(UIObject* o, std::uint32_t code, void* value) {
  if (code == kPRidName) return ParentOp<UIOpropertyOp>(o, kSlotGetProperty)(o, code, value);
  TVWindow* v = ViewOfObject(o);
  if (!v || !value) return 33026;
  const LONG c = DesignObjectColumn(o);
  switch (code) {
    // These describe the view or its current record rather than a column. They are answered before
    // the column check, so the object of all columns can give them too.
    case kPRidSeqNo:
    case kPRidRecNo:
    case kPRidBlankRecord:
    case kPRidEditing:
    case kPRidInserting:
    case kPRidNRecords:
    case kPRidDeleted:
    case kPRidLocked:
    case kPRidRowNo:
    case kPRidRefresh:
    case kPRidTableName: return GridGet(v->gridObject, code, value);
    // Only the current column can be touched. For the object of all columns c is -1, and the
    // answer is false instead of an error.
    case kPRidTouched: return OutLogical(value, c >= 0 && c == v->currentColumn && (v->editorFlags & ES_CHANGED));
    default: break;
  }
  // The rest describe one column.
  if (c < 0) return TV_BAD_COLUMN;
  const TVColumn& col = v->columns[c];
  const TVColumnProps& p = col.props;
  std::uint32_t kind = 0;
  if (IsFormatCode(code, &kind)) {
    if (!FormatSuits(kind, col.desc.type)) return TV_BAD_FIELD_TYPE;
    return Out<WORD>(value, WORD(p.format));
  }
  // The whole font crosses as 8 bytes: the font id as 32 bits, then the text colour at offset 4. A
  // column without its own font reports the default screen font rather than 0.
  if (code == kPRidFont) {
    Out<DWORD>(value, p.dataFontId ? p.dataFontId : WORD(fonGetDefaultFont(FON_SCREEN)));
    std::memcpy(static_cast<BYTE*>(value) + 4, &p.dataTextColor, 4);
    return 0;
  }
  if ((code >> 16) == kPRidFont) return FontComponentOut(p.dataFontId, p.dataTextColor, code & 0xFFFF, value);
  switch (code) {
    case kPRidColor: return Out(value, p.dataColor);
    // Just the low four bits of the text flags are the alignment; the others are masked off so
    // that the answer matches the choice table.
    case kPRidAlignment: return Out<WORD>(value, WORD(p.dataTextFlags & 0x0F));
    case kPRidCompleteDisplay:
      if (col.desc.type != ZQE_FLD_BLOB) return TV_BAD_FIELD_TYPE;
      return OutLogical(value, p.completeDisplay != 0);
    case kPRidMagnification:
      if (col.desc.type != ZQE_FLD_BLOB) return TV_BAD_FIELD_TYPE;
      if (!IsPictureColumn(col.desc)) return TV_NOT_MAGNIFIABLE;
      return Out<LONG>(value, p.magnification);
    case kPRidWidth: return Out<LONG>(value, PixelsToTwips(LONG(p.width), false));
    case kPRidFieldName: return OutText(value, col.desc.name);
    case kPRidFieldNo: return Out<WORD>(value, col.fieldNumber);
    case kPRidFieldSize: return Out<WORD>(value, WORD(col.desc.units1));
    case kPRidFieldUnits2: return Out<WORD>(value, WORD(col.desc.units2));
    case kPRidValue: return GetColumnValue(v, c, static_cast<ValueProp*>(value));
    // A column of type 0 has no field, so its rights are an empty text and the reserved bytes are
    // not read for it.
    case kPRidFieldRights: {
      const char* text = col.desc.type == 0 ? "" : GetFldRightsString(int(vrplat::le::Get32(col.desc.reserved + 4)));
      return OutText(value, text);
    }
    case kPRidKeyField: return OutLogical(value, col.fieldNumber && v->link && FMisKeyField(v->link, col.fieldNumber));
    case kPRidIndexField:
      return OutLogical(value, col.fieldNumber && v->link && FMisIndexField(v->link, col.fieldNumber));
    case kPRidRequired:
    case kPRidMinimum:
    case kPRidMaximum:
    case kPRidDefault:
    case kPRidPicture:
    case kPRidLookupTable:
    case kPRidLookupType: return ValidityItem(v, col, code, value);
    case kPRidFieldType: {
      char name[sizeof(ZqeFieldTypeRec::name)] = "";
      if (col.desc.type != 0) DriverTypeName(v, col.desc, name);
      return OutText(value, name);
    }
    default: return TV_BAD_PROPERTY;
  }
}

// ---- TableView ------------------------------------------------------------------------------
int SetLineStyle(TVWindow* v, UINT message, std::uint32_t style) {
  // The style is unsigned, so the one comparison limits it to 0 through 4. The message carries it
  // in the place where column messages carry the column.
  if (style > 4) return TV_BAD_LINE_STYLE;
  return int(Message(v, message, LONG(style), 0));
}

// Goes to the first match from the left. A name may match either the field's name or the heading,
// without regard to case. A search by number skips the record-number column, whose place at index
// 0 holds no field of the table.
int FindColumn(TVWindow* v, bool byName, const void* value) {
  for (LONG i = 0; i < v->columnCount; ++i) {
    const TVColumn& c = v->columns[i];
    if (byName ? lstrcmpiA(c.desc.name, static_cast<const char*>(value)) == 0 || lstrcmpiA(c.heading, static_cast<const char*>(value)) == 0
               : c.fieldNumber == In<WORD>(value) && !(v->hasRecordNumberColumn && i == 0))
      return GoToColumn(v, i, true);
  }
  return byName ? TV_BAD_FIELD_NAME : TV_BAD_FIELD_NUMBER;
}

int GridPut(UIObject* o, std::uint32_t code, void* value) {
  if (code == kPRidName) return ParentOp<UIOpropertyOp>(o, kSlotPutProperty)(o, code, value);
  TVWindow* v = ViewOfObject(o);
  if (!v || !value) return 33026;
  switch (code) {
    case kPRidPosition:
    case kPRidSize: {
      // A quiet view, or one without a parent window, leaves its frame alone and reports success,
      // so setting a position there is not an error.
      if (v->quietFlags & TV_QUIET) return 0;
      HWND frame = v->parent;
      if (!frame) return 0;
      const LONG x = TwipsToPixels(In<LONG>(value), false);
      const LONG y = TwipsToPixels(In<LONG>(static_cast<BYTE*>(value) + 4), true);
      const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (code == kPRidPosition ? SWP_NOSIZE : SWP_NOMOVE);
      // The pair is passed both as position and as size; SWP_NOSIZE or SWP_NOMOVE then makes the
      // system ignore the half that was not asked for.
      SetWindowPos(frame, nullptr, x, y, x, y, flags);
      return 0;
    }
    // One colour sets the grid, the background and the highlight together. GridGet reports the
    // background as the colour, so the three have to be kept the same here.
    case kPRidColor: {
      const DWORD color = In<DWORD>(value);
      Message(v, TVM_SET_GRID_COLOR, LONG(color), 0);
      Message(v, TVM_SET_BACK_COLOR, LONG(color), 0);
      v->highlightColor = color;
      return 0;
    }
    case kPRidLineStyle:
    case PRcomponentCode(kPRidGridLines, kPRidLineStyle): return SetLineStyle(v, TVM_SET_LINE_STYLE, In<WORD>(value));
    case PRcomponentCode(kPRidGridLines, kPRidColor): return int(Message(v, TVM_SET_LINE_COLOR, 0, In<DWORD>(value)));
    // The spacing crosses as 16 bits but is signed: 0xFFFF arrives as -1, and GridGet narrows it
    // back the same way.
    case PRcomponentCode(kPRidGridLines, kPRidSpacing): return SetGridSpacing(v, SHORT(In<WORD>(value)));
    // The line switches take the value given (0 off, 1 on, 2 toggles).
    case PRcomponentCode(kPRidGridLines, kPRidHeadingLines): return SetGridLines(v, 0, In<WORD>(value));
    case PRcomponentCode(kPRidGridLines, kPRidRowLines): return SetGridLines(v, 1, In<WORD>(value));
    case PRcomponentCode(kPRidGridLines, kPRidColumnLines): return SetGridLines(v, 2, In<WORD>(value));
    case PRcomponentCode(kPRidGridLines, kPRidQueryLook): {
      // Any value other than 0 counts as on. The layout is marked as changed and the window
      // repainted only when the setting really differs.
      const LONG on = In<WORD>(value) ? 1 : 0;
      if (v->gridLines.queryLook != on) {
        v->gridLines.queryLook = on;
        v->layoutState |= TV_LAYOUT_CHANGED;
        if (v->window) InvalidateRect(v->window, nullptr, FALSE);
      }
      return 0;
    }
    case PRcomponentCode(kPRidCurrentRecordMarker, kPRidColor):
      return int(Message(v, TVM_SET_MARKER_COLOR, 0, In<DWORD>(value)));
    case PRcomponentCode(kPRidCurrentRecordMarker, kPRidLineStyle):
      return SetLineStyle(v, TVM_SET_MARKER_STYLE, In<WORD>(value));
    case PRcomponentCode(kPRidCurrentRecordMarker, kPRidShow):
      return int(Message(v, TVM_SET_MARKER, In<WORD>(value) ? 1 : 0, 0));
    case kPRidRowHeight: return SetHeight(v, false, DWORD(TwipsToPixels(In<LONG>(value), true)));
    case kPRidHeadingHeight: return SetHeight(v, true, DWORD(TwipsToPixels(In<LONG>(value), true)));
    case kPRidSeqNo: return GoToSequenceNumber(v, In<LONG>(value));
    case kPRidRecNo: return GoToRecordNumber(v, In<LONG>(value));
    // Rows are numbered from 1 for the caller and from 0 in the view, so row 1 goes to index 0.
    // The column stays where it is; GridGet adds the 1 back.
    case kPRidRowNo: return GoToRowColumn(v, LONG(In<WORD>(value)) - 1, v->currentColumn);
    case kPRidTouched:
      // This is the mark of the whole record, where SetTouched handles a single field. Clearing it
      // also forgets a failed post, but the record stays locked and the edit buffer is kept.
      if (In<WORD>(value)) {
        if (int r = LockRecord(v)) return r;
        v->viewFlags |= RS_CHANGED;
      } else {
        v->viewFlags &= ~DWORD(RS_CHANGED | RS_POST_FAILED);
      }
      return 0;
    case kPRidFieldName: return FindColumn(v, true, value);
    case kPRidFieldNo: return FindColumn(v, false, value);
    default: return TV_BAD_PROPERTY;
  }
}

int GridGet(UIObject* o, std::uint32_t code, void* value) {
  if (code == kPRidName) return ParentOp<UIOpropertyOp>(o, kSlotGetProperty)(o, code, value);
  TVWindow* v = ViewOfObject(o);
  if (!v || !value) return 33026;
  const LONG c = v->currentColumn;
  const bool haveColumn = c >= 0 && c < v->columnCount;
  switch (code) {
    case kPRidPosition:
    case kPRidSize: {
      // With no frame to ask, the call returns 0 and leaves the caller's buffer as it was.
      if ((v->quietFlags & TV_QUIET) || !v->parent) return 0;
      RECT r;
      GetWindowRect(v->parent, &r);
      POINT at{r.left, r.top};
      // The position is given relative to the outer window's client area, the coordinates
      // SetWindowPos takes for a child, so a value read here can be put back through GridPut.
      // Without an outer window it stays in screen coordinates.
      if (HWND outer = GetParent(v->parent)) ScreenToClient(outer, &at);
      const LONG x = code == kPRidPosition ? at.x : r.right - r.left,
                 y = code == kPRidPosition ? at.y : r.bottom - r.top;
      const LONG twips[2] = {PixelsToTwips(x, false), PixelsToTwips(y, true)};
      std::memcpy(value, twips, sizeof twips);
      return 0;
    }
    case kPRidColor: return Out(value, v->backgroundColor);
    case kPRidLineStyle:
    case PRcomponentCode(kPRidGridLines, kPRidLineStyle): return Out<WORD>(value, WORD(v->gridLines.lineStyle));
    case PRcomponentCode(kPRidGridLines, kPRidColor): return Out(value, v->gridLines.color);
    case PRcomponentCode(kPRidGridLines, kPRidSpacing): return Out<WORD>(value, WORD(SHORT(v->gridLines.spacing)));
    case PRcomponentCode(kPRidGridLines, kPRidHeadingLines): return OutLogical(value, v->gridLines.headingLines != 0);
    case PRcomponentCode(kPRidGridLines, kPRidRowLines): return OutLogical(value, v->gridLines.rowLines != 0);
    case PRcomponentCode(kPRidGridLines, kPRidColumnLines): return OutLogical(value, v->gridLines.columnLines != 0);
    case PRcomponentCode(kPRidGridLines, kPRidQueryLook): return OutLogical(value, v->gridLines.queryLook != 0);
    case PRcomponentCode(kPRidCurrentRecordMarker, kPRidColor): return Out(value, v->marker.color);
    case PRcomponentCode(kPRidCurrentRecordMarker, kPRidLineStyle): return Out<WORD>(value, WORD(v->marker.lineStyle));
    case PRcomponentCode(kPRidCurrentRecordMarker, kPRidShow): return OutLogical(value, v->marker.show != 0);
    case kPRidReadonly: {
      bool any = false;
      // The search ends at the first editable column. The view reads as read-only when its link
      // is, or when no column at all can be edited.
      for (LONG i = 0; i < v->columnCount && !any; ++i) any = ColumnEditable(v, i);
      return OutLogical(value, (v->link && (v->link->linkOptions & TLO_READ_ONLY)) || !any);
    }
    case kPRidTableName: return OutText(value, v->link && v->link->tableName ? v->link->tableName : "");
    case kPRidEditing: return OutLogical(value, InEditMode(v));
    case kPRidNRecords: return Out<LONG>(value, RecordCount(v));
    case kPRidSeqNo: return Out<LONG>(value, GetSequenceNumber(v));
    case kPRidRecNo: return Out<LONG>(value, LONG(CurrentNumber(v)));
    case kPRidRowNo: return Out<WORD>(value, WORD(v->currentRow + 1));
    case kPRidTouched: return OutLogical(value, v->viewFlags & RS_CHANGED);
    case kPRidLocked: return OutLogical(value, v->pendingRecord != nullptr);
    case kPRidFieldView: return OutLogical(value, v->editorFlags & ES_FIELD_VIEW);
    case kPRidMemoView:
      return OutLogical(value, (v->editorFlags & ES_FIELD_VIEW) && haveColumn && IsMemoColumn(v->columns[c].desc));
    // A blank record is one that was inserted but not yet changed. Inserting, below, leaves out
    // records appended at the end.
    case kPRidBlankRecord: return OutLogical(value, (v->viewFlags & RS_INSERTED) && !(v->viewFlags & RS_CHANGED));
    case kPRidInserting: return OutLogical(value, (v->viewFlags & RS_INSERTED) && !(v->viewFlags & RS_APPENDED));
    case kPRidFieldName: return OutText(value, haveColumn ? v->columns[c].desc.name : "");
    case kPRidFieldNo: return Out<WORD>(value, haveColumn ? v->columns[c].fieldNumber : 0);
    case kPRidDeleted: return OutLogical(value, v->link && v->link->cursorProps.softDeletes && v->recordProps.deleted);
    case kPRidRowHeight: return Out<LONG>(value, PixelsToTwips(LONG(v->rowHeight), true));
    case kPRidHeadingHeight: return Out<LONG>(value, PixelsToTwips(LONG(v->headingHeight), true));
    case kPRidPersistView: return OutLogical(value, v->editorFlags & ES_PERSISTENT);
    case kPRidNCols: return Out<WORD>(value, WORD(v->columnCount));
    case kPRidNRows: return Out<WORD>(value, WORD(v->rowsInView));
    case kPRidRefresh: return OutLogical(value, v->link && (v->link->openState & TLS_REFRESH));
    case kPRidScroll: {
      // The columns scrolled out to the left and the rows above the top row, in twips.
      const DWORD number = CurrentNumber(v);
      // The current record's number less the rows above it on screen gives the rows scrolled away.
      // Record 25 shown in row 4, counted from 0, gives 25 - 4 - 1 = 20; with a Pitch of 20 that
      // is 400 pixels, or 6000 twips at 96 per inch. A number too small for the row, or 0 for
      // none, gives 0 instead of going negative.
      const LONG above = number > DWORD(v->currentRow) ? LONG(number) - v->currentRow - 1 : 0;
      long long y = static_cast<long long>(above) * Pitch(v);
      // The limit is applied in pixels, before the change to twips, so the vertical value can
      // still come out larger than 32767.
      if (y > 32767) y = 32767;
      const LONG twips[2] = {PixelsToTwips(-v->scrollOffset, false), PixelsToTwips(LONG(y), true)};
      std::memcpy(value, twips, sizeof twips);
      return 0;
    }
    default: return TV_BAD_PROPERTY;
  }
}

// ---- TVHeading -------------------------------------------------------------------------------
int HeadingPut(UIObject* o, std::uint32_t code, void* value) {
  if (code == kPRidName) return ParentOp<UIOpropertyOp>(o, kSlotPutProperty)(o, code, value);
  TVWindow* v = ViewOfObject(o);
  if (!v || !value) return 33026;
  const LONG c = DesignObjectColumn(o);
  if (c >= v->columnCount) return TV_BAD_COLUMN;
  switch (code) {
    case kPRidColor: return int(Message(v, TVM_SET_HEADING_COLOR, c, In<DWORD>(value)));
    case kPRidAlignment: return int(Message(v, TVM_SET_HEADING_ALIGN, c, In<WORD>(value)));
    default:
      if ((code >> 16) == kPRidFont) return SetFontComponent(v, c, true, code & 0xFFFF, value);
      return TV_BAD_PROPERTY;
  }
}

int HeadingGet(UIObject* o, std::uint32_t code, void* value) {
  if (code == kPRidName) return ParentOp<UIOpropertyOp>(o, kSlotGetProperty)(o, code, value);
  TVWindow* v = ViewOfObject(o);
  if (!v || !value) return 33026;
  LONG c = DesignObjectColumn(o);
  // The object of all headings answers with the first column's values, where DataGet refuses the
  // object of all columns for such properties. In a view without columns index 0 fails the next
  // check.
  if (c < 0) c = 0;
  if (c >= v->columnCount) return TV_BAD_COLUMN;
  const TVColumnProps& p = v->columns[c].props;
  if (code == kPRidFont) {
    Out<DWORD>(value, p.headingFontId ? p.headingFontId : WORD(fonGetDefaultFont(FON_SCREEN)));
    std::memcpy(static_cast<BYTE*>(value) + 4, &p.headingTextColor, 4);
    return 0;
  }
  if ((code >> 16) == kPRidFont) return FontComponentOut(p.headingFontId, p.headingTextColor, code & 0xFFFF, value);
  switch (code) {
    case kPRidColor: return Out(value, p.headingColor);
    case kPRidAlignment: return Out<WORD>(value, WORD(p.headingTextFlags & 0x0F));
    default: return TV_BAD_PROPERTY;
  }
}

// ---- Menus ------------------------------------------------------------------------------------
HWND MenuDesktop() {
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}

int ViewMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t) {
  TVWindow* v = ViewOfObject(o);
  return TVApplyMenuProperty(v ? v->window : nullptr, o, command);
}

int DataMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t lParam) {
  TVWindow* v = ViewOfObject(o);
  if (!v) return 0;
  const LONG c = DesignObjectColumn(o);
  // The numbers 2521, 7470 and 30767 are the commands ViewMenuStep adds to the TVData menu. They
  // are handled here since they name no property; other commands go on to TVApplyMenuProperty. The
  // filter's field is tested again, so a command that arrives without the menu's greying still
  // does nothing on an unsuitable one.
  if (command == 2521) return c >= 0 ? RunDataDependentDialog(v, c) : 0;
  if (command == 7470) {
    if (c < 0 || !v->columns[c].fieldNumber || !TakesFilter(v->columns[c].desc)) return 0;
    return TableFilter(v, v->columns[c].fieldNumber);
  }
  if (command == 30767 && c >= 0 && c == v->currentColumn) RunGridSpellCheck(v);
  return ViewMenuCommand(o, command, lParam);
}

int DataDependentMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t) {
  auto* d = static_cast<DataDependentRecord*>(o);
  const int r = TVApplyMenuProperty(d->menuWindow, o, command);
  // The property has been put into the object by now, so the sample is repainted, background
  // included, with the new colour or font.
  if (d->sample) InvalidateRect(d->sample, nullptr, TRUE);
  return r;
}

int DataDependentDestroy(UIObject* o) {
  o->objectFlags |= 0x04;
  // The application is told while the object and its handle are still valid; the base operation
  // that ends the object comes last.
  if (APInfo* app = AppGetInfo()) APNnotifyEx(app, 4, 0, 0, LONG(UIOhandle(o)), 0);
  return ParentOp<UIOdestroyOp>(o, kSlotDestroy)(o);
}

// Whether the object offers a property on its menu and sheet: 0, or 33859.
int Offered(UIObject* o, std::uint32_t code) {
  // The bare line style stays off the menu and sheet although GridPut accepts it; as a component
  // of the grid lines or the marker it has a high half and is offered.
  if (o->cls == &gGrid) return (code & 0xFFFF) == kPRidLineStyle && (code >> 16) == 0 ? kCannotAccess : 0;
  if (o->cls != &gData) return 0;
  TVWindow* v = ViewOfObject(o);
  const LONG c = DesignObjectColumn(o);
  // The object of all columns offers everything, since its columns may differ in type. The
  // refusals below need one column to judge by.
  if (!v || c < 0 || c >= v->columnCount) return 0;
  const ZqeFieldDesc& d = v->columns[c].desc;
  const std::uint32_t id = code & 0xFFFF;
  if (id == kPRidFormat && !FormatSuits(kPRidFormat, d.type)) return kCannotAccess;
  if (id == kPRidAlignment && IsMemoColumn(d) && d.units1 != 0) return kCannotAccess;
  if (id == kPRidMagnification && !IsPictureColumn(d)) return kCannotAccess;
  bool font = id == kPRidFont || id == kPRidAlignment;
  // Walks the 16-bit halves from the low one up. For the font's size the first half is the size
  // and the second is kPRidFont, so a component is refused along with the font itself.
  for (std::uint32_t level = code; level && !font; level >>= 16) font = (level & 0xFFFF) == kPRidFont;
  if (font && d.type == 0 && d.subType == 0) return kCannotAccess;
  return 0;
}

// Adds the items of the class's menu properties (those the object offers), a compound one as a
// submenu of its components.
int AddPropertyItems(UIObject* o, FMmenuRequest* r) {
  for (int i = 0; i < o->cls->propertyCount; ++i) {
    const PRpropEntry& e = o->cls->properties[i];
    if (!(e.flags & kPRInMenus) || !(e.flags & kPRScriptRead) || Offered(o, e.id)) continue;
    // Each item is built in a copy of the request, so the caller's menu handle and fields are not
    // disturbed. Only the item count is carried back, because the next item has to continue from
    // it.
    FMmenuRequest item = *r;
    item.property = e.id;
    item.choices = e.choices;
    item.entryFlags = 0;
    item.itemFlags = 0;
    PRgetPropName(int(e.id), item.text);
    const std::uint32_t parts = PRgetPropCompNumber(e.id);
    const PRpropEntry* components = parts ? PRgetPropCompProperty(e.id) : nullptr;
    if (!components) {
      if (int rc = FMbaseMenuStep(o, 2, &item)) return rc;
      r->itemCount = item.itemCount;
      continue;
    }
    HMENU popup = CreatePopupMenu();
    if (!popup) return 33026;
    // The components are added to the popup through the same base step; only the menu handle in
    // the copy differs.
    item.menu = popup;
    for (std::uint32_t k = 0; k < parts; ++k) {
      const std::uint32_t code = PRcomponentCode(e.id, components[k].id);
      // A component the object does not keep (the font's script, a format of another type)
      // is not offered.
      alignas(8) BYTE current[256] = {};
      // The property is read as a test and the value thrown away: a component the object cannot
      // answer for is left out. The buffer has the 256 bytes that a text answer may need.
      if (Offered(o, code) || UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, code, current) != 0) continue;
      item.property = code;
      item.choices = components[k].choices;
      item.entryFlags = 0;
      item.itemFlags = 0;
      PRgetPropName(int(components[k].id), item.text);
      if (int rc = FMbaseMenuStep(o, 2, &item)) {
        DestroyMenu(popup);
        return rc;
      }
    }
    r->itemCount = item.itemCount;
    char text[48];
    PRgetPropName(int(e.id), text);
    // Until this succeeds the popup is a loose menu and must be destroyed here on failure.
    // Afterwards it belongs to the parent menu, and destroying that one destroys it as well.
    if (!AppendMenuA(r->menu, MF_POPUP | MF_STRING, UINT_PTR(popup), text)) {
      DestroyMenu(popup);
      return 33026;
    }
  }
  return 0;
}

// A plain item of the TVData menu, added through the base step.
int AddDataItem(UIObject* o, const FMmenuRequest* r, UINT command, UINT textId, bool grey) {
  // In step 6 the itemCount member holds the command of the item being added, not a count. The
  // call goes straight to the base step, so it does not pass through ViewMenuStep again.
  FMmenuRequest item = *r;
  item.itemCount = command;
  item.entryFlags = 0;
  item.itemFlags = grey ? MF_GRAYED : 0;
  item.text[0] = 0;
  APloadStringA(nullptr, textId, item.text, sizeof item.text);
  return FMbaseMenuStep(o, 6, &item);
}

int ViewMenuStep(UIObject* o, int step, void* request) {
  auto* r = static_cast<FMmenuRequest*>(request);
  // Step 6 comes once for an item about to be added. The grid and heading menus keep just the item
  // 7225 of the base set and mark the others to be left out.
  if (step == 6 && o->cls != &gData) {
    if (r->itemCount != 7225) r->entryFlags |= kFMEntryLeftOut;
  } else if (step == 6) {
    TVWindow* v = ViewOfObject(o);
    const LONG c = DesignObjectColumn(o);
    // The item 7225 is the anchor for the three extra TVData items. The filter goes in before it,
    // then the base adds 7225 itself, then the data-dependent and spelling items follow. Returning
    // here matters, since falling through would add 7225 a second time. Items that do not apply
    // are greyed, not left out.
    if (v && c >= 0 && c < v->columnCount && r->itemCount == 7225 && (v->style & TV_STYLE_WINDOW)) {
      const ZqeFieldDesc& d = v->columns[c].desc;
      if (int rc = AddDataItem(o, r, 7470, 10071, !TakesFilter(d))) return rc;
      if (int rc = FMbaseMenuStep(o, 6, r)) return rc;
      const bool ranges = FieldAllowsRanges(d);
      if (int rc = AddDataItem(o, r, 2521, 10070, !ranges)) return rc;
      const bool spell = IsSpellCheckerAvailable() && InEditMode(v) && ColumnEditable(v, c) &&
                         (d.type == ZQE_FLD_ALPHA || IsMemoColumn(d));
      return AddDataItem(o, r, 30767, 10072, !spell);
    }
    if (r->itemCount == DESKCMD_EDIT_PASTE && c >= 0 && v && c < v->columnCount &&
        IsBlobSub(v->columns[c].desc, {25, 27})) {
      // Not built: pasting an OLE object (no OLE site): the item is greyed.
      r->itemFlags |= MF_GRAYED;
    }
  } else if (step == 9) {
    // In this step the request is the sheet's own structure, so the menu request pointer r must
    // not be read. A refusal returned here keeps the property off the sheet by the same rules as
    // the menu.
    auto* sheet = static_cast<FMsheetRequest*>(request);
    if (int rc = Offered(o, sheet->property)) return rc;
  } else if (step == 1) {
    // The base builds its own part of the menu first, and the property items are appended after
    // it.
    if (int rc = FMbaseMenuStep(o, 1, r)) return rc;
    return AddPropertyItems(o, r);
  }
  return FMbaseMenuStep(o, step, r);
}

// ---- Objects ---------------------------------------------------------------------------------
UIObject* NewObject(TVWindow* v, UIClassInfo& cls, bool all, const char* name) {
  UIObject* o = CreateObjectOfClass(0, &cls);
  if (!o) return nullptr;
  AsView(o)->view = v;
  AsView(o)->allColumns = all ? 1 : 0;
  // The object joins the view's container before it is named. The container must exist by then, so
  // MakeDesignObjects creates it first.
  UICaddObject(v->designObjects, o, 1);
  char legal[100];
  // The name is copied because a put takes a writable pointer, while the callers pass headings and
  // temporary strings. It is cut to 99 characters and its end.
  lstrcpynA(legal, name, sizeof legal);
  UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, kPRidName, legal);
  return o;
}

// Builds the name of a heading object from the column's heading, such as Amount.Heading with the
// built-in suffix. The whole is held to 99 characters, the length NewObject keeps: a heading of 95
// leaves room for four characters of the suffix.
std::string HeadingName(const char* text) {
  char suffix[40] = "";
  APloadStringA(nullptr, 10081, suffix, sizeof suffix);
  if (!suffix[0]) std::strcpy(suffix, ".Heading");
  std::string name(text, strnlen(text, 99));
  name += std::string(suffix).substr(0, 99 - name.size() < std::strlen(suffix) ? 99 - name.size() : std::strlen(suffix));
  return name;
}

// Does nothing for null and sets the caller's pointer to null afterwards, so it can be run over
// columns that never got an object, or run twice.
void Destroy(UIObject*& o) {
  if (!o) return;
  // The property sheet may show the object: it lets go of it while the object still hangs in
  // the view's container, which is how the sheet knows it for one of its own.
  if (APInfo* app = AppGetInfo()) APNnotifyEx(app, 4, LONG(o->cls->key), 0, LONG(UIOhandle(o)), 0);
  if (o->container) UICremoveObject(o->container, o);
  UIOdestroy(o);
  o = nullptr;
}

}  // namespace

// The indexes follow the order of the entries in the property tables; for example gDataProps[2] is
// the magnification. The choice tables must be in place before any menu or sheet reads the
// classes. Calling again is harmless, since the same tables are set and registered classes are
// skipped.
int RegisterTableViewClasses(HWND desktop) {
  gDataProps[0].choices = PRchoiceTable("PRformatValue");
  gDataProps[2].choices = PRchoiceTable("PRbmpMagValue");
  gDataProps[3].choices = gHeadingProps[0].choices = PRchoiceTable("PRtvJustValue");
  gDataProps[4].choices = gHeadingProps[1].choices = gGridProps[0].choices = gDataDependentProps[0].choices =
      PRchoiceTable("PRcolorValue");
  gGridProps[3].choices = PRchoiceTable("PRlineStyleValue");
  if (int r = RegisterOne(desktop, gDataDependent, 10046)) return r;
  if (int r = RegisterOne(desktop, gGrid, 10047)) return r;
  if (int r = RegisterOne(desktop, gHeading, 10048)) return r;
  return RegisterOne(desktop, gData, 10045);
}

// The object is put in no container and belongs to the caller. The sample is the window repainted
// after a menu change. The menu window starts as null, in which case TVApplyMenuProperty uses the
// desktop as the parent of a chooser.
DataDependent* NewDataDependentObject(HWND sample) {
  if (RegisterTableViewClasses(nullptr) != 0) return nullptr;
  auto* o = static_cast<DataDependent*>(CreateObjectOfClass(0, &gDataDependent));
  if (!o) return nullptr;
  o->sample = sample;
  o->menuWindow = nullptr;
  char name[32] = "";
  APloadStringA(nullptr, 10066, name, sizeof name);
  UIOputName(o, name[0] ? name : "FontSample");
  return o;
}

// Creates the container first, then the grid object and the two objects of all columns, and the
// column objects last. A view that has its container returns 0 without doing anything.
int MakeDesignObjects(TVWindow* v) {
  if (v->designObjects) return 0;
  if (int r = RegisterTableViewClasses(v->desktop)) return r;
  v->designObjects = static_cast<UIContainer*>(CreateObjectOfClass(0, UICregister()));
  if (!v->designObjects) return 33025;
  char text[100] = "";
  APloadStringA(nullptr, 10080, text, sizeof text);
  v->gridObject = NewObject(v, gGrid, true, text[0] ? text : "Grid");
  text[0] = 0;
  APloadStringA(nullptr, 10082, text, sizeof text);
  const char* all = text[0] ? text : "All";
  v->allData = NewObject(v, gData, true, all);
  v->allHeadings = NewObject(v, gHeading, true, HeadingName(all).c_str());
  if (!v->gridObject || !v->allData || !v->allHeadings) return 33025;
  MakeColumnObjects(v);
  return 0;
}

// Fills only the places that are still empty, so it can be called again after columns were added;
// existing objects and the pointers others hold to them stay as they are.
void MakeColumnObjects(TVWindow* v) {
  if (!v->designObjects || !v->columns) return;
  for (LONG i = 0; i < v->columnCount; ++i) {
    TVColumn& c = v->columns[i];
    if (!c.dataObject) c.dataObject = NewObject(v, gData, false, c.heading);
    if (!c.headingObject) c.headingObject = NewObject(v, gHeading, false, HeadingName(c.heading).c_str());
  }
}

void DropColumnObjects(TVWindow* v) {
  if (!v->columns) return;
  // Runs to the capacity, not the count, so objects left in places beyond the columns now in use
  // are dropped as well. Unused places have to hold null for this.
  for (LONG i = 0; i < v->columnCapacity; ++i) {
    // The view must not remember an object that is about to go, so the sheet's object is forgotten
    // before the two are destroyed.
    if (v->sheetSite && (v->sheetSite == v->columns[i].dataObject || v->sheetSite == v->columns[i].headingObject))
      v->sheetSite = nullptr;
    Destroy(v->columns[i].dataObject);
    Destroy(v->columns[i].headingObject);
  }
}

// The objects go before their container, because Destroy takes each one out of it. Column objects,
// the two for all columns and the grid object are all null afterwards, and MakeDesignObjects can
// start afresh.
void DestroyDesignObjects(TVWindow* v) {
  if (!v->designObjects) return;
  v->sheetSite = nullptr;
  DropColumnObjects(v);
  Destroy(v->allData);
  Destroy(v->allHeadings);
  Destroy(v->gridObject);
  UIObject* c = v->designObjects;
  // The member is cleared before the container is destroyed, so that calls coming back into the
  // view meanwhile find no design objects.
  v->designObjects = nullptr;
  UIOdestroy(c);
}

// The grid object ignores the column. For the other two kinds a negative column picks the object
// of all columns, and one past the end gives null, which callers have to expect.
UIObject* TVDesignObject(TVWindow* v, int kind, LONG column) {
  if (!v || !v->designObjects) return nullptr;
  if (kind == int(kTVTableViewKey)) return v->gridObject;
  if (kind != int(kTVHeadingKey) && kind != int(kTVDataKey)) return nullptr;
  if (column < 0) return kind == int(kTVHeadingKey) ? v->allHeadings : v->allData;
  if (column >= v->columnCount) return nullptr;
  return kind == int(kTVHeadingKey) ? v->columns[column].headingObject : v->columns[column].dataObject;
}

// A result of -1 has several causes: the object of all columns, an object of another class, or one
// that no column holds. The accessors take it to mean all columns. The search is linear over the
// columns, for either of a column's two objects.
LONG DesignObjectColumn(const UIObject* o) {
  if (!o || (o->cls != &gData && o->cls != &gHeading)) return -1;
  const auto* vo = static_cast<const ViewObject*>(o);
  if (vo->allColumns || !vo->view) return -1;
  for (LONG i = 0; i < vo->view->columnCount; ++i)
    if (vo->view->columns[i].dataObject == o || vo->view->columns[i].headingObject == o) return i;
  return -1;
}

namespace {
// The guard of the sheet and the menus: an embedded view shows why nothing happens.
bool PropertyUiAllowed(TVWindow* v) {
  // Only a quiet view gets a message. The other refusals are silent: a property menu already up, a
  // view that is not active, or an editor that covers the view.
  if (v->quietFlags & TV_QUIET) {
    ShowStatusMessage(v, 10377, 3);
    return false;
  }
  return !v->propertyMenuActive && v->active && !(v->editorFlags & ES_COVERS);
}
}  // namespace

int TVOpenPropertySheet(TVWindow* v, int kind, LONG column) {
  if (!v || !PropertyUiAllowed(v)) return 0;
  UIObject* o = TVDesignObject(v, kind, column);
  // The object is noted even before the sheet is known to open, and a null one clears the note.
  v->sheetSite = o;
  APInfo* app = AppGetInfo();
  if (!o || !app) return 0;
  // The fonts are listed and measured for the screen while the sheet is created. The former
  // context is put back after the call, whatever its result; the property menu and the choosers do
  // likewise.
  const int context = fonSetDesignContext(nullptr, FON_SCREEN);
  const int shown = PRSHTcreateModeless(app, o);
  fonSetDesignContext(nullptr, context);
  return shown;
}

POINT PropertyMenuPoint(TVWindow* v, LPARAM point, LONG column) {
  // A point of -1 is the system's sign for a menu opened from the keyboard. Otherwise both halves
  // are taken as signed, since coordinates left of or above the origin are negative.
  if (point != -1) return POINT{SHORT(LOWORD(point)), SHORT(HIWORD(point))};
  // Without a mouse position the menu opens at the top right corner of the current row's cell, in
  // the given column or, for a negative one, in the current column.
  const RECT cell = CellRect(v, v->currentRow, column < 0 ? v->currentColumn : column, true);
  return POINT{cell.right, cell.top};
}

int TVPropertyMenu(TVWindow* v, LPARAM point, int kind, LONG column) {
  if (!v || !PropertyUiAllowed(v)) return 0;
  UIObject* o = TVDesignObject(v, kind, column);
  if (!o) return 0;
  v->sheetSite = o;
  APInfo* app = AppGetInfo();
  // A sheet that is already open is pointed at the same object, so menu and sheet do not show
  // different ones.
  if (app && PRSHTmodelessWindow(app)) PRSHTupdateModeless(app, o);
  v->propertyColumn = column;
  // Set while the menu is up, so PropertyUiAllowed refuses a second menu or sheet started from
  // inside this one. It is cleared at the end on every path from here.
  v->propertyMenuActive = 1;
  const POINT at = PropertyMenuPoint(v, point, column);
  FMmenuRequest request{};
  request.window = v->window;
  request.point[0] = at.x;
  request.point[1] = at.y;
  request.mode = (v->style & TV_STYLE_DIALOG_BITS) ? kFMMenuModeNoDesign : 0;
  const int context = fonSetDesignContext(nullptr, FON_SCREEN);
  auto step = UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu);
  // The menu runs in steps: 0 begins, 1 adds the items and 4 follows it even when adding failed.
  // Step 5 closes the sequence in every case, also after a failed step 0. The result is that of
  // step 0 or 1.
  int r = step(o, 0, &request);
  if (r == 0) {
    r = step(o, 1, &request);
    step(o, 4, &request);
  }
  step(o, 5, &request);
  fonSetDesignContext(nullptr, context);
  v->propertyMenuActive = 0;
  return r;
}

LRESULT TVMenuItemMessage(UINT message, LPARAM lParam) {
  // The menus' entries are in the desktop's tables, where the objects' menu steps put them.
  if (message == WM_MEASUREITEM) return CTRLsetMenuSize(MenuDesktop(), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
  if (message == WM_DRAWITEM) return CTRLmenuDrawItem(MenuDesktop(), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  return 0;
}

// Turns a chosen menu command into a property put. The entry that the menu step stored for the
// command says where the value comes from: kept in the entry, behind a pointer, or asked for by a
// chooser. A return of 0 covers both success and nothing to do.
int TVApplyMenuProperty(HWND window, UIObject* o, std::uint32_t command) {
  if (!o) return 0;
  FMmenuInfo entry{};
  HWND desktop = MenuDesktop();
  if (CTRLgetMenuInfo(desktop, command, &entry) != 0 || (entry.flags & kFMInfoNothing)) return 0;
  alignas(8) BYTE value[256] = {};
  if (entry.flags & kFMInfoValue) {
    if (entry.flags & kFMInfoPointer) {
      if (entry.value) std::memcpy(value, reinterpret_cast<const void*>(entry.value), sizeof value);
    } else {
      const std::uint32_t v32 = std::uint32_t(entry.value);
      // A small value is stored in the first four bytes, low byte first. An alignment of 2 becomes
      // 02 00 00 00, which reads as 2 whether the put takes 16 or 32 bits.
      std::memcpy(value, &v32, 4);
    }
  } else if (entry.flags & kFMInfoChooser) {
    // The chooser gets the present value and changes it in place, so its dialog opens on the
    // current setting. An answer of 0 means that it was cancelled, and the put is skipped.
    UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, entry.property, value);
    auto chooser = reinterpret_cast<FMmenuChooser>(entry.value);
    const int context = fonSetDesignContext(nullptr, FON_SCREEN);
    const int answer = chooser ? chooser(window ? window : desktop, value, entry.property, o) : 0;
    fonSetDesignContext(nullptr, context);
    if (entry.flags & kFMInfoPage) {
      // A page entry does not reach the put at the end; an open sheet is only refreshed to show
      // the new state.
      APInfo* app = AppGetInfo();
      if (answer && app && PRSHTmodelessWindow(app)) PRSHTupdateModeless(app, o);
      return 0;
    }
    if (!answer) return 0;
  } else {
    return 0;
  }
  if ((entry.property & 0xFFFF) == kPNone) return 0;
  return UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, entry.property, value);
}

// Lets an open sheet follow the user from cell to cell. It differs from TVOpenPropertySheet in
// never creating a sheet and in showing no message for a quiet view. The object and column are
// noted even when no sheet is open.
void TVPointPropertySheet(TVWindow* v, int kind, LONG column) {
  if (!v || (v->quietFlags & TV_QUIET)) return;
  // While an editor covers the view on a field of BLOB subtype 24, the sheet is left as it is and
  // the noted object does not change.
  if (kind == int(kTVDataKey) && column >= 0 && column < v->columnCount &&
      IsBlobSub(v->columns[column].desc, {24}) && (v->editorFlags & ES_COVERS))
    return;
  UIObject* o = TVDesignObject(v, kind, column);
  if (!o) return;
  v->propertyColumn = column;
  v->sheetSite = o;
  APInfo* app = AppGetInfo();
  if (!app || !PRSHTmodelessWindow(app)) return;
  if ((v->style & TV_STYLE_WINDOW) && !(v->editorFlags & ES_COVERS)) PRSHTupdateModeless(app, o);
}

}  // namespace tablegrid
