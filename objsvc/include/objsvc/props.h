// Properties of design objects: the typed value record ValueProp with its conversions and
// stored form, the property catalog (ids 0-297, compound properties, choice tables and names),
// and the generic property access that the base classes' get and put operations use.
#pragma once
#include <cstdint>

#include "objsvc/objsvc.h"
#include "objsvc/propids.h"

// ---------------------------------------------------------------------------------------------
// ValueProp: 32 bytes; inline data, or a pointer in the first bytes of the data field.
constexpr std::uint32_t kVPBlank = 0x1, kVPError = 0x2, kVPNA = 0x4, kVPOwns = 0x8, kVPFormatBack = 0x10,
                        kVPShared = 0x20, kVPEmpty = 0x7;
enum ValueType : std::uint32_t {
  kVTNone = 0,
  kVTLogical = 1,
  kVTShort = 2,
  kVTLong = 3,
  kVTNumber = 4,
  kVTNumber5 = 5,
  kVTDate = 6,
  kVTTime = 7,
  kVTText = 8,
  kVTMemo = 9,
  kVTGraphic = 10,
  kVTOle = 11,
  kVTPoint = 12,
  kVTByte = 13,
  kVTCompound = 14,
  kVTTimestamp = 15,
  kVTFormat = 16,
  kVTField = 17,
  kVTUnsupported = 18,
  kVTObject = 19,
  kVTBinary = 20
};
constexpr int kVPOutOfRange = 33539;  // 0x8303

#pragma pack(push, 1)
struct ValueFormat {
  std::uint16_t date, number, time, timestamp, logical;
};
struct ValueProp {
  std::uint32_t type;
  std::uint32_t reserved;
  std::uint32_t flags;
  ValueFormat format;
  std::uint8_t data[10];
};
#pragma pack(pop)
static_assert(sizeof(ValueProp) == 32 && offsetof(ValueProp, format) == 12 && offsetof(ValueProp, data) == 22);

// Typed views of the data field.
template <typename T>
inline T VPget(const ValueProp* v) {
  T t;
  __builtin_memcpy(&t, v->data, sizeof t);
  return t;
}
template <typename T>
inline void VPset(ValueProp* v, T t) {
  __builtin_memcpy(v->data, &t, sizeof t);
}
inline char* VPtext(const ValueProp* v) { return VPget<char*>(v); }

OBJAPI ValueProp* NewValueProp(ValueProp* v);
OBJAPI ValueFormat* NewValueFormat(ValueFormat* f);
OBJAPI void FreeValueProp(ValueProp* v);
OBJAPI void* ValuePropData(ValueProp* v, int textByPointer);
OBJAPI int ConvertValueProp(ValueProp* source, ValueProp* target, std::uint32_t type, std::uint32_t format,
                            HWND context);
// The text ConvertValueProp gives a scalar value (a number, date, time, timestamp, logical, point
// or format; not blank or empty), written into the caller's 256 bytes: 0 or the formatter's error
// (the text then empty). -1 for any other value, which takes ConvertValueProp.
OBJAPI int ValuePropScalarText(const ValueProp* source, std::uint32_t format, char* text);
OBJAPI std::uint32_t DB2valType(int engineType, int subType);
OBJAPI int ValType2DB(std::uint32_t valueType, int* subType);
OBJAPI void PRbufferToValueProp(std::uint32_t type, ValueProp* v, const void* buffer);
OBJAPI int PRvaluePropToBuffer(const ValueProp* v, void* buffer);
OBJAPI int PRequalValue(const ValueProp* a, const ValueProp* b);
OBJAPI int PRequalVPconvert(ValueProp* a, ValueProp* b, std::uint32_t format);
OBJAPI int PRcloneValueProp(ValueProp* target, ValueProp* source);
OBJAPI int PRgetValueAsText(ValueProp* v, char* buffer, int size);
// Memo values (type 9) hold a store of the rich-text engine. The Text library, which lies above
// this one, makes, reads, writes and releases those stores; it gives these calls when it starts.
// Without them no memo value can be made or converted (33026).
struct RichTextStore;
struct BIOSTRUCT;
struct PRmemoCalls {
  // A new store, empty without a stream, else read from it in a text kind (7 plain memo, 8
  // formatted memo, 9 dBASE memo) through a language driver (0 none); *lost tells of characters
  // the driver could not convert.
  int (*load)(BIOSTRUCT* stream, int kind, std::int32_t length, DWORD driver, RichTextStore** out, int* lost);
  // The whole store written in a text kind.
  int (*save)(RichTextStore* store, BIOSTRUCT* stream, int kind, DWORD driver, int* lost);
  void (*close)(RichTextStore* store);
  int (*duplicate)(RichTextStore* store, RichTextStore** out);
  std::int32_t (*size)(RichTextStore* store);
  // The plain text into a buffer (*length in: its size, out: the characters copied).
  int (*toText)(RichTextStore* store, char* buffer, std::int32_t* length);
  // Characters inserted at the caret (length -1: up to the terminating zero).
  int (*fromText)(RichTextStore* store, const char* text, std::int32_t length);
  // 1 when the store holds no text.
  int (*blank)(RichTextStore* store);
};
OBJAPI void PRsetMemoCalls(const PRmemoCalls* calls);
OBJAPI const PRmemoCalls* PRmemoCallsOf();  // null until the Text library starts
OBJAPI void PRblankToZero(ValueProp* v);
// The stored form in a memory block: the record, with a text's length in place of its pointer,
// then the text's bytes. Values that point elsewhere (memo, graphic, OLE, binary) are not
// stored (33026) and read back as blank.
OBJAPI int PRwriteValuePropMem(std::uint8_t* block, std::uint32_t room, const ValueProp* v, std::uint32_t* bytes);
OBJAPI int PRreadValuePropMem(const std::uint8_t* block, std::uint32_t size, ValueProp* v, std::uint32_t* bytes);
OBJAPI int PRwriteValueProp(HANDLE file, const ValueProp* v, std::uint32_t* bytes);
OBJAPI int PRreadValueProp(HANDLE file, ValueProp* v, std::uint32_t* bytes);

// List value of a List property.
struct PRlistValue {
  std::uint32_t count;
  std::uint32_t current;  // 1-based, 0 none
  ValueProp* items;
  ValueProp currentCopy;  // does not own its data
};
OBJAPI int PRcloneListProp(PRlistValue* target, const PRlistValue* source);
OBJAPI void PRfreeListProp(PRlistValue* list);

// ---------------------------------------------------------------------------------------------
// The catalog.
// Entry flags.
constexpr std::uint32_t kPRScriptRead = 0x1, kPRScriptWrite = 0x2, kPRInMenus = 0x4, kPRIndirect = 0x8,
                        kPRRunOuter = 0x10, kPRNotInForms = 0x20, kPRDefaultGet = 0x100, kPRDefaultPut = 0x200,
                        kPRNotInReports = 0x400;
// Errors of the property operations.
constexpr int kPRReadOnly = 33855, kPRWriteOnly = 33856, kPRNotValid = 33857, kPRIllegalValue = 33858,
              kPRCannotAccess = 33859;

struct PRcatalogRecord {
  std::uint32_t size;
  std::uint32_t type;
  std::uint32_t flags;
  std::uint32_t accessor;
  std::uint32_t validator;
  std::uint32_t mask;  // accessor kinds 3 and 11: the flag's mask; compound: component count
  const PRpropEntry* components;
};
// Row of a choice table; a row whose textId is -1 ends it.
struct PRchoiceRow {
  std::int32_t textId;
  std::uintptr_t value;  // the value, or a routine for rows with flags 0x100 / 0x800 / "..."
  std::uint32_t flags;
  std::uint32_t kind;
  const char* label;  // the label and script name of the text id
  const char* script;
};
constexpr std::uint32_t kPRRowScript = 0x1, kPRRowHidden = 0x2, kPRRowSwatch = 0x8, kPRRowNotInMenu = 0x80,
                        kPRRowMenuRoutine = 0x100, kPRRowPalette = 0x800, kPRRowFlags = 0x4000, kPRRowColumn = 0x8000;

extern "C" {
OBJAPI const PRcatalogRecord* PRgetPropertyCatalog();
OBJAPI int PRgetPropertyCatalogCount();
OBJAPI char* PRgetKELPropName(int id, char* buffer);  // 48-byte buffer
// The full script names of the properties of the classes the compiler sees (flag 0x400 clear).
OBJAPI int PRgetCompilerPropertyNames(void (*add)(const char* name, std::uint32_t code, void* data), void* data);
}
OBJAPI std::uint32_t GetCatalogEntryInfo(std::uint32_t id);
OBJAPI std::uint32_t PRgetPropAccess(std::uint32_t id);
OBJAPI std::uint32_t PRgetPropCompNumber(std::uint32_t id);
OBJAPI const PRpropEntry* PRgetPropCompProperty(std::uint32_t id);
OBJAPI int PRgetPropType(UIObject* o, std::uint32_t code);
OBJAPI char* PRgetPropName(int id, char* buffer);
OBJAPI int PRgetFullPropName(std::uint32_t code, char* buffer);
OBJAPI void PRgetKELFullPropName(std::uint32_t code, char* buffer);
OBJAPI int PRgetPropIndex(const char* displayName);
OBJAPI int PRgetKELpropIndex(const char* scriptName);
OBJAPI char* PRmethodName(char* buffer, int id);
OBJAPI std::uint32_t PRfullPropIncLevel(std::uint32_t code);
OBJAPI std::uint32_t PRfullPropDecLevel(std::uint32_t code);
OBJAPI const PRpropEntry* PRfindPropInfo(std::uint32_t code, const PRpropEntry* entries, int count);
OBJAPI const PRpropEntry* PRpropInfo(UIObject* o, std::uint32_t code);
OBJAPI int PRisValidProperty(UIObject* o, std::uint32_t code, std::uint32_t required, std::uint32_t* flags);
OBJAPI int PRcountEnumProperties(const PRpropEntry* entries, int count, int minimumLevel);
OBJAPI int PRenumProperties(std::uint32_t code, const PRpropEntry* entries, int count, std::uint32_t* out,
                            int minimumLevel);
OBJAPI int PRcountEnumCategories(const PRpropEntry* entries, int count, int minimumLevel);
OBJAPI int PRenumCategories(std::uint32_t code, const PRpropEntry* entries, int count, std::uint32_t* out,
                            int minimumLevel);
// The full codes of the properties an object answers (out may be null to count them).
OBJAPI int PRenumObjectProperties(UIObject* o, std::uint32_t* out);
OBJAPI int PRchoice2Value(UIObject* o, std::uint32_t code, const char* text, ValueProp* v);
OBJAPI int PRchoice2ValueFromInfo(const PRpropEntry* entry, std::uint32_t code, const char* text, ValueProp* v);
OBJAPI int PRvalue2ChoiceFromInfo(const PRpropEntry* entry, std::uint32_t code, const ValueProp* v, char* buffer);
OBJAPI int PRvalue2Choice(UIObject* o, std::uint32_t code, const ValueProp* v, char* buffer);
// A choice table exported by name (PRcolorValue ...), or null.
OBJAPI const PRchoiceRow* PRchoiceTable(const char* name);
// The custom colours of the colour table (its rows of kind 5, slots 0 to 7), which every colour
// list and property menu offers: a slot's colour (white outside them), and its change (0, or -1
// outside them).
constexpr int kPRCustomColors = 8;
OBJAPI std::uint32_t PRcustomColor(int slot);
OBJAPI int PRsetCustomColor(int slot, std::uint32_t colour);
// The label and the script name of a choice row by its text id (48-byte buffers).
OBJAPI char* PRloadPropValue(std::int32_t textId, char* buffer);
OBJAPI char* PRloadKELPropValue(std::int32_t textId, char* buffer);
OBJAPI void PRputLine();
OBJAPI void PRdebugSave();

// ---------------------------------------------------------------------------------------------
// Property access.
OBJAPI int PRdefaultPut(UIObject* o, std::uint32_t code, void* value);
OBJAPI int PRdefaultGet(UIObject* o, std::uint32_t code, void* value);
OBJAPI int PRgetPropValue(UIObject* o, std::uint32_t code, ValueProp* v);
OBJAPI int PRputPropValue(UIObject* o, std::uint32_t code, ValueProp* v);
OBJAPI int PRgetPropString(UIObject* o, std::uint32_t code, char* buffer);  // 256 bytes
OBJAPI int PRputPropString(UIObject* o, std::uint32_t code, const char* text);
// A text as the property's raw data (a buffer of at least 256 bytes); for Value (88) a text
// value pointing at the given text, which is not copied.
OBJAPI int PRstringToPropData(UIObject* o, std::uint32_t code, const char* text, void* buffer);
OBJAPI void PRfreeProp(void* data, std::uint32_t id);
OBJAPI int XPCstyle(int kind, int style);
// The object's getProperty / putProperty operations.
inline int UIOgetProperty(UIObject* o, std::uint32_t code, void* value) {
  return UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, code, value);
}
inline int UIOputProperty(UIObject* o, std::uint32_t code, void* value) {
  return UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, code, value);
}
