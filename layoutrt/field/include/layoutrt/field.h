// The Field object: a placed rectangle that shows one value. Its binding (nothing, a table
// field, a calculation or a special value), its display type (edit, drop-down, list, radio
// buttons, check box, labeled; graphic and OLE derived), its records in documents, its values
// read from and written to the tables, its properties, drawing and layout.
#pragma once
#include <cstdint>

#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/shapes.h"
#include "objsvc/props.h"

struct TableLink;
struct SummaryEntry;

// ---- The binding ----------------------------------------------------------------------------------
// Kinds of binding (kFBUnbound ... kFBAggregate, layoutrt/data.h).
// Summary operators (low five bits of summaryOp) and modifiers.
constexpr std::uint32_t kFBSumNone = 0, kFBSum = 1, kFBCount = 2, kFBMin = 3, kFBMax = 4, kFBAvg = 5, kFBStd = 6,
                        kFBVar = 7, kFBFirst = 8, kFBLast = 9, kFBPrev = 10, kFBSummaryMask = 0x1F;
constexpr std::uint32_t kFBUnique = 0x40, kFBCumulative = 0x80;
// Special-field codes.
constexpr std::uint32_t kFSToday = 0, kFSNow = 1, kFSTableName = 2, kFSRecordNumber = 3, kFSRecordCount = 4,
                        kFSFieldCount = 5, kFSPageNumber = 6, kFSPageCount = 7, kFSTimestamp = 8;
// Engine field types that bindings carry as their value type.
constexpr std::uint16_t kFTNone = 0, kFTAlpha = 1, kFTDate = 2, kFTBlob = 3, kFTLogical = 4, kFTShort = 5,
                        kFTLong = 6, kFTNumber = 7, kFTBcd = 8, kFTBytes = 9, kFTTime = 10, kFTTimestamp = 11,
                        kFTUnsigned16 = 12, kFTUnsigned32 = 13, kFTFloat = 14, kFTVarBytes = 15;
// BLOB subtypes (of type 3), money (of 7), auto-increment (of 6).
constexpr std::uint16_t kFSubMoney = 21, kFSubMemo = 22, kFSubFormattedMemo = 24, kFSubOle = 25, kFSubGraphic = 26,
                        kFSubOle2 = 27, kFSubAutoIncrement = 29;

struct FieldBinding {
  std::uint8_t kind;
  std::uint8_t reserved;
  std::uint16_t valueType;
  std::uint32_t summaryOp;
  std::uint32_t summaryModifiers;
  SummaryEntry* summaryEntry;
  std::int32_t recordIndex;
  char* picture;  // owned (unless the field shares it, kFFSharedPicture)
  TableLink* tableLink;
  union {
    std::uint16_t fieldNumber;  // kind 1, from 1
    std::uint32_t specialCode;  // kind 3
    ValueProp value;            // kinds 0 and 2: the own or last calculated value (owned)
  };
  std::int32_t paramIndex;
  FieldBinding* summaryBindings;
  std::int32_t paramCount;
  void* paramCopy;
};

// ---- The Field object -----------------------------------------------------------------------------
// Display types.
constexpr std::int32_t kFDEdit = 0, kFDCombo = 1, kFDList = 2, kFDRadio = 3, kFDCheckBox = 4, kFDLabeled = 5,
                       kFDGraphic = 6, kFDOle = 7;
// Field flags (the low word is stored in documents).
constexpr std::uint32_t kFFDeleteWhenEmpty = 0x1, kFFReadOnly = 0x4, kFFWordWrap = 0x10, kFFCompleteDisplay = 0x100,
                        kFFNoEcho = 0x200, kFFTextDrawn = 0x800, kFFHasLabel = 0x1000;
// Editor flags: the field's run-time state.
constexpr std::uint32_t kFEReading = 0x1, kFEAnnouncing = 0x2, kFERefreshPending = 0x4, kFETextEditor = 0x8,
                        kFEGraphicEditor = 0x10, kFEOleEditor = 0x20, kFEEditorMask = 0x38, kFECursorShown = 0x40,
                        kFERefersToSummaries = 0x80, kFEWholeValue = 0x100, kFEWalkingRefs = 0x200,
                        kFEContainerSummary = 0x400, kFEBadChars = 0x800, kFEInButton = 0x1000,
                        kFEInSetFocus = 0x2000;
// Marks of this build: the picture is the source's (a copy never frees it); the binding is
// computed (summary, calculation, special value or auto-increment).
constexpr std::uint32_t kFFSharedPicture = 0x1, kFFComputed = 0x2;
// Base words the Field uses (the base record's own words): the option word formFlags (kFO...,
// layoutrt.h), the scroll word scrollFlags (kUIC..., objsvc.h) and the object state `state`
// (0x8 being edited, 0x40 modified, 0x80 layout in progress).
// (kFFStateNoRecord, no record at the field's position, is the data layer's: layoutrt/data.h).
constexpr std::uint32_t kFFStateEdited = 0x8, kFFStateModified = 0x40, kFFStateLayout = 0x80;

struct FormField : FormObj {
  std::int32_t displayType;
  std::uint32_t fieldFlags;
  std::uint32_t font;
  std::uint32_t fontColour;
  std::uint8_t alignment;  // 0 left, 1 centre, 2 right, 3 justified
  ValueFormat formats;     // date, number, time, timestamp, logical
  std::uint32_t colour;    // all ones: no fill; bit 30 translucent
  FormFrame frame;
  std::int32_t magnification;  // percent, -1 best fit
  std::uint32_t rasterOp;
  FormPattern pattern;
  UIObject* editor;  // the open editor of run mode
  UIObject* linked;  // the List of a drop-down or list display, or the label of a labeled one
  void* group;       // the report group whose grouping field this is
  FieldBinding binding;
  std::uint32_t editorFlags;
  std::uint32_t marks;   // kFFSharedPicture ...
  char* pendingFilter;   // a per-field filter read from an old file, until resolve
  std::uint16_t pendingFilterLength;
  std::uint16_t linkedId;      // the linked object's id while the document is read
  std::uint32_t linkNumber;    // the table link's number while the document is read (0 none)
};

constexpr std::uint32_t kFFClassVersion = 13, kFFOldestVersion = 3, kFFMinReader = 10;
constexpr std::uint32_t kFFSourceCopy = 0xCC0020;

// Whether the object is a Field, and the object as one (null when it is not).
LRTAPI int FFisField(const UIObject* o);
LRTAPI FormField* FFfield(UIObject* o);
// The class record is completed here when the engine builds its classes.
LRTAPI void FMsetupFieldClass(UIClassInfo* cls);

// ---- Binding and values ------------------------------------------------------------------------
LRTAPI void FFclearBinding(FieldBinding* binding);
// The type and subtype the binding shows.
LRTAPI void FFbindingType(const FieldBinding* binding, std::uint16_t* type, std::uint16_t* subType);
// The result type of a summary operator over a column type.
LRTAPI std::uint16_t FFsummaryType(std::uint32_t op, std::uint16_t type, std::uint16_t subType);
// The format id for the binding's type from the set; an unsuitable slot gets the engine's default.
LRTAPI std::uint16_t FFbindingFormat(const FieldBinding* binding, ValueFormat* formats);
LRTAPI int FFformatMatches(const FieldBinding* binding, std::uint16_t format);
LRTAPI std::uint16_t FFgetFormat(FormField* field);
// The value type the field reads (kVT...); design mode without data reads text.
LRTAPI std::uint32_t FFvalueType(FormField* field, int readingValues, std::uint16_t* subType);
// The value the field shows (the caller frees it with FreeValueProp): 0 or an error.
LRTAPI int FFgetValue(FormField* field, ValueProp* value);
LRTAPI int FFgetValueAs(FormField* field, ValueProp* value, std::uint32_t wantedType);
// The value as text, at most 255 characters (text holds 256); empty on error.
LRTAPI int FFgetValueText(FormField* field, char* text);
LRTAPI void FFapplyBindingDefaults(FormField* field, int reset);
// A table field takes its column's rights (read-only unless read-write) and the word wrap of a
// memo column; nothing while the table is closed.
LRTAPI void FFtakeColumnRights(FormField* field);
LRTAPI int FFnameFromBinding(FormField* field);
// Whether the field's name is still one it was given rather than one its writer chose: none, a
// generated "#" name, or the name its binding gave it.
LRTAPI int FFhasDefaultName(FormField* field);
LRTAPI std::int32_t FFrecordIndex(FormField* field);
LRTAPI int FFbindingFollowsRecords(const FieldBinding* binding);
LRTAPI int FFmakeRecordCurrent(FormField* field, int full);
// The running document's answer to a field's value request (target: a ValueProp for kinds 0 and
// 2, a buffer of at least 256 bytes for kinds 1 and 3); the out flags carry blank (0x1) and error.
LRTAPI int FDMfieldValue(UIManager* document, FormField* field, FieldBinding* binding, void* target,
                         std::uint32_t size, std::uint32_t* flags);
// The display name of a binding ("Orders.Name", "Sum(Orders.Amount)", a special value's name).
LRTAPI int FMbindingName(FormField* field, const FieldBinding* binding, char* text, int size, std::uint32_t flags);

// ---- Value writing and binding replacement -------------------------------------------------------
LRTAPI int FFsetValue(FormField* field, ValueProp* value);
LRTAPI int FFputValue(FormField* field, ValueProp* value);
LRTAPI int FFwriteTableField(FormField* field, ValueProp* value, std::uint32_t flags);
LRTAPI int FFdefineField(FormField* field, const FieldBinding* binding);
// Turns the field into a calculated field of the expression: 33089 when it does not compile (the
// field keeps its binding).
LRTAPI int FFmakeCalculated(FormField* field, const char* expression, int repetition);
LRTAPI int FFrelink(FormField* field);
LRTAPI int FFrebind(FormField* field, const FieldBinding* binding);
LRTAPI int FFsetTableName(FormField* field, const char* name);
LRTAPI int FFsetFieldName(FormField* field, const char* name);
LRTAPI int FFsetFieldNo(FormField* field, int number);
LRTAPI int FFshowsClock(FormField* field);

// ---- Display types and layout --------------------------------------------------------------------
LRTAPI int FFrealDisplayType(FormField* field);
LRTAPI int FFsetDisplayType(FormField* field, int type);
LRTAPI UIObject* FFgetEditRegion(FormField* field);
LRTAPI int FFmakeEditRegion(UIManager* document, FormField* field, UIObject** region);
LRTAPI UIObject* FFmakeLabel(UIManager* document, FormField* field);
LRTAPI UIObject* FFupdateLabel(FormField* field);
// A labeled field's label names the field's edit region as the object its hot key goes to (with
// force, also when it names another); other fields hand this to the fields inside them.
LRTAPI void FFsetHotKeyTargets(FormField* field, int force);
// The two values of a check box: the new list unless one of the lists holds exactly two
// values, then "FALSE" and "TRUE".
LRTAPI void FFdefaultCheckValues(int newType, PRlistValue* oldList, PRlistValue* newList);
LRTAPI void FFautoSize(FormField* field, int widen);
// A labeled field sized around its edit region (or the child) a and its label b: to their lower
// and right edges, with a margin below and to the right as wide as b stands off the top and the
// left (at least the frame's inset, at most 144 twips or the inset). An undo step comes first.
LRTAPI void FFlayoutLabeled(FormField* field, UIObject* a, UIObject* b);
LRTAPI void FFchildrenExtent(FormField* field, LongPoint* size);
LRTAPI int FFeditCloseRepaints(FormField* field);
// The width of the edit region made for a field of an inner width (not sizing to fit).
LRTAPI std::int32_t FFeditRegionWidth(std::int32_t innerWidth);

// ---- Editors and redraw --------------------------------------------------------------------------
LRTAPI int FFopenEditor(FormField* field);
LRTAPI UIObject* FFswitchEditor(FormField* field, int kind);
LRTAPI int FFacceptValueKind(FormField* field, ValueProp* value);
// Invalidates the field (mode bit 0: its value changed).
LRTAPI void FFinvalidate(FormField* field, int mode);
LRTAPI void FFshowFieldCursor(FormField* field);
// The inverted rectangle over the value shown (1) or hidden (0); its mark is the field's state.
LRTAPI void FFinvertCursor(FormField* field, int show);
// A paint over the field (or its edit region drawn on its own) draws the rectangle again while
// the field holds its mark.
LRTAPI void FFcursorAfterPaint(FormField* field);

// ---- Properties -------------------------------------------------------------------------------------
constexpr std::uint32_t kFPEOwn = 1, kFPEEditor = 2, kFPEValue = 4;
LRTAPI std::uint32_t FFpropertyEffect(FormField* field, std::uint32_t id);
LRTAPI int FFpropertyFitsType(FormField* field, std::uint32_t id, std::uint16_t format);

// ---- Text drawing --------------------------------------------------------------------------------
LRTAPI void KELdrawText(FormField* field, HDC dc, const char* text, RECT* rect);
// Between these two, the texts drawn on the context keep their font selected from one text to
// the next while it stays the same (a page of many fields opens it once); the end puts the
// context's own font back. They do not nest: a second begin ends the first.
LRTAPI void KELbeginTextRun(HDC dc);
LRTAPI void KELendTextRun();
LRTAPI void KELdrawMemo(FormField* field, UIObject* region, HDC dc, const LongRect* update);
LRTAPI void KELdrawMemoExit(FormField* field);
// The one line a memo field shows when it is not edited (text holds 256): "[MEMO]" for a dBASE
// table or a memo shorter than 2 characters, else its leading text, followed by " . . . " when
// that has 1 to 248 characters. 0 or the read's error.
LRTAPI int KELmemoLine(FormField* field, char* text);

// ---- The binding context of an object ------------------------------------------------------------
struct FOBbindContext {
  UIObject* governing;
  TableLink* link;
  std::uint32_t containerFlags;
  std::uint32_t objectFlags;
  std::uint32_t resultFlags;  // 0x1 per-record detail, 0x2 must be rebound
};
LRTAPI UIObject* FOBbindingContext(TableLink* root, UIObject* object, FOBbindContext* context);

// ---- The data binding of placed objects ------------------------------------------------------------
// The rebind operation (governing object, link, governing link, own answer, governing answer,
// mode): non-zero when the object accepts the link. Modes: 0x1 the link is not of the form's data
// model, 0x2 map links first, 0x4 apply, 0x8 follow the data owners, 0x10 an explicit change.
constexpr int kFOSlotRebind = 59;
LRTAPI int FOBcanBindInto(UIObject* object, UIObject* governing, std::uint32_t answer);
// 0 when done, 32 when the link cannot be used.
LRTAPI int FOBlinkChange(UIObject* object, TableLink* link, std::uint32_t argument, int map);
LRTAPI int FOBcheckRebindInto(UIObject* container, UIObject* object);

// ---- What the other field parts give ---------------------------------------------------------------
// Editing, value lists, buttons, calculations and summaries are built beside the Field; each
// part fills its entries when the engine builds its classes. An empty entry takes the least form
// noted beside it.
struct FFparts {
  int (*canEdit)(FormField* field, int forValue);      // 0: allowed (empty: allowed)
  void (*setModified)(FormField* field, int on);       // empty: the state's modified bit
  void (*setFieldView)(FormField* field, int on);      // empty: nothing
  void (*refreshDisplay)(FormField* field);            // empty: the pending mark cleared
  int (*openEdit)(FormField* field, UIObject* region, int memo);  // empty: no text editor (0)
  void (*closeEdit)(FormField* field);
  // Value lists: the field's current list (the caller frees it), the children built from a list,
  // the selection of a value, the value of the list or buttons.
  int (*controlsList)(FormField* field, PRlistValue* list);  // empty: an empty list
  int (*buildChildren)(FormField* field, int realType, PRlistValue* list);  // empty: none made
  int (*selectListValue)(FormField* field, ValueProp* value);
  int (*syncButtonsTo)(FormField* field, ValueProp* value);
  int (*listValue)(FormField* field, ValueProp* value);
  int (*buttonsValue)(FormField* field, ValueProp* value);
  // A list's or the buttons' modified choice written to the field's value (0 or the error), and
  // the value shown again by them, their own modified marks cleared.
  int (*commitChoice)(FormField* field);
  void (*showChoice)(FormField* field);
  // The part that takes the focus on from the field: its List, or the button that is on (the
  // first one when none is).
  UIObject* (*focusPart)(FormField* field);
  // A drop-down's List selects the item that begins with the text typed into the field.
  void (*followText)(FormField* field);
  // Calculations and summaries.
  void (*unregisterField)(FormField* field);
  void (*freeCalc)(FormField* field, int deleteCompiled);
  int (*evaluate)(FormField* field);
  int (*setCalculation)(FormField* field, const char* expression);
  int (*summaryValue)(FormField* field, void* target, std::uint32_t* flags);
  int (*registerSummary)(FormField* field);
  // The changeValue event raised on the field with the value (its default writes it with
  // FFputValue); the event's error. Empty: the value is written directly.
  int (*changeValue)(FormField* field, ValueProp* value);
};
LRTAPI FFparts& FFfieldParts();
// Text-object files: the contents of a Text object or a field written to a file the user chooses
// (with cut, then deleted from the object), or a file read into one (a text-object file, RTF or
// plain text). A null object is the document's active object. 0 also when the user cancels,
// 33026 without an object, else the error, reported.
LRTAPI int FMwriteTextFile(UIManager* document, UIObject* object, int cut);
LRTAPI int FMreadTextFile(UIManager* document, UIObject* object);
