// Editing values in fields: the EditRegion (the value area of a labeled field), the in-place
// editor of a field over a Text object, the field's editing permission and field view, and the
// field's built-in event handlers.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

// The value area of a labeled field: its own colour and frame, everything else is its field's.
struct FormEditRegion : FormObj {
  std::uint32_t colour;  // -1 transparent
  FormFrame frame;       // style 5 (none) and thickness 0 at creation
  std::uint16_t frameExtra;
};
// Option bits (the placed object's formFlags) of edit regions.
constexpr std::uint32_t kERTransparent = 0x1, kERPartOfField = 0x2000, kERHoverHighlight = 0x10000,
                        kERMouseOver = 0x20000, kERInField = 0x80000;
// The class record is filled in when the engine builds its classes.
LRTAPI void FMsetupEditRegionClass(UIClassInfo* cls);
// The edit region's width for a field of inner width d that does not fit to its contents.
LRTAPI std::int32_t FFeditRegionWidth(std::int32_t innerWidth);

// The Text object's editing interface as field editors use it. The Text library lies above the
// forms engine and registers these when it starts; without them no editor opens (33025).
struct RichTextStore;
struct FMtextEditorHooks {
  RichTextStore* (*storeOf)(UIObject* text);
  int (*activate)(RichTextStore* store, int on, int highlight);
  void (*select)(RichTextStore* store, int select, int redraw);
  // Keys and actions; *error is the event's error (1: the picture refused what was typed).
  int (*keyEdit)(RichTextStore* store, int character, int* error, const char* picture, void* pictureContext,
                 DWORD pictureOptions);
  int (*actionEdit)(RichTextStore* store, int action, int* error, const char* picture, void* pictureContext,
                    DWORD pictureOptions, int editable);
  int (*replace)(RichTextStore* store, const char* text, int keepSelection);
  int (*readyForFillIn)(RichTextStore* store, int* hasSelection);
  int (*memoToText)(RichTextStore* store, char* buffer, std::int32_t* length);
  void (*setCharLimit)(RichTextStore* store, std::int32_t limit);
  int (*mouseClick)(RichTextStore* store, int message, LongPoint point, int keys);
  int (*mouseMove)(RichTextStore* store, LongPoint point, int keys);
  int (*spellCheck)(UIObject* text, void* editingContext);
  int (*search)(UIObject* text, UIObject* field);
  // The Text object's edit word (kTeChanged 0x40: modified since the last clear).
  std::uint32_t* (*editWord)(UIObject* text);
  // Gives the text the keyboard focus (1) or takes it (0).
  void (*changeFocus)(UIObject* text, int on);
  // The length of the text in characters.
  std::int32_t (*textLength)(RichTextStore* store);
};
LRTAPI void FMsetTextEditorHooks(const FMtextEditorHooks* hooks);
LRTAPI const FMtextEditorHooks* FMtextEditorHooksOf();

// ---------------------------------------------------------------------------------------------
// What the editing of a field needs to know of the field. The Field object answers these
// through the provider it registers (FFsetEditFactsProvider); without one a field counts as
// unbound and not read-only.
struct TableLink;
struct FFeditFacts {
  bool readOnly = false;       // the field's read-only option
  bool computed = false;       // a calculated or special field, or a summary of its own
  bool tableField = false;     // bound to a column of a table
  bool noRecordHere = false;   // no record at the field's position
  bool kindWithoutLink = false;  // a table binding whose table is not in the data model
  TableLink* link = nullptr;
  std::uint16_t fieldNumber = 0;
  std::uint8_t displayType = 0;  // the real display type (0 edit ... 7 OLE)
  std::int32_t blobSubType = 0;  // the column's BLOB subtype, 0 for other columns
  bool dropDownWithList = false;  // a drop-down edit field with a list
};
using FFeditFactsProvider = void (*)(UIObject* field, FFeditFacts* facts);
LRTAPI void FFsetEditFactsProvider(FFeditFactsProvider provider);
LRTAPI FFeditFacts FFeditFactsOf(UIObject* field);

// What the editing keeps beside each field: the open editor and its kind, and the field's
// editing bits.
struct FFeditRun {
  UIObject* editor = nullptr;
  std::uint32_t state = 0;  // kFFs... below
  std::uint32_t objectState = 0;  // kFFo... below
};
// Editing state of a field (its run-time state word as editing uses it).
constexpr std::uint32_t kFFsReadingForEditor = 0x1, kFFsRefreshDisplay = 0x4, kFFsTextEditor = 0x8,
                        kFFsGraphicEditor = 0x10, kFFsOleEditor = 0x20, kFFsEditorKinds = 0x38,
                        kFFsWholeValue = 0x100, kFFsUntranslatable = 0x800, kFFsCommitting = 0x10000,
                        kFFsLockedSource = 0x20000, kFFsKeepEditing = 0x40000, kFFsMemoDisplay = 0x80000,
                        kFFsAligned = 0x100000, kFFsPlainText = 0x200000;
// Object state of a field as editing uses it.
constexpr std::uint32_t kFFoEditing = 0x8, kFFoModified = 0x40, kFFoNoRecordHere = 0x400;
LRTAPI FFeditRun& FFeditRunOf(UIObject* field);
LRTAPI void FFforgetEditRun(UIObject* field);

// Editing permission: 0 when the field may be edited (its editor is then open), else the error,
// reported. FFcheckWritable decides the same without reporting and without opening.
constexpr int kFFCannotModify = 33797, kFFCannotInsertHere = 33806, kFFCannotBeBlank = 33795,
              kFFNoEditor = 34366, kFFBadChars = 33798;
LRTAPI int FFcanEdit(UIObject* field, int markModified);
LRTAPI int FFcheckWritable(UIObject* field);
LRTAPI int FFisModified(UIObject* field);
LRTAPI void FFsetModified(UIObject* field, int on);
LRTAPI int FFhasTextEditor(UIObject* field);
LRTAPI UIObject* FFgetEditor(UIObject* field);
// The field's editor opened (a text editor for edit fields): 0, or the error.
LRTAPI int FFopenEditor(UIObject* field);
// The required-field rule of leaving a field: 33795 when, in edit mode, a required column is
// blank in a field being edited whose value is modified or whose record is being inserted.
LRTAPI int FFrequiredCheck(UIObject* field);
// The departure test (commit of the editor, then the required rule): 0 or the error.
LRTAPI int FFcanDepartCheck(UIObject* field, int report);
// Sets or clears the document's unsaved-changes mark.
LRTAPI void FMsetModified(UIManager* document, int on);

// ---------------------------------------------------------------------------------------------
// The in-place editor.
struct kelKeyEvent;
struct kelActionEvent;
struct kelMouseEvent;
LRTAPI int KELopenEdit(UIObject* field, UIObject* editRegion);
LRTAPI int KELcanCloseEdit(UIObject* field, int asInteger, int keepView);
LRTAPI void KELcloseEdit(UIObject* field);
LRTAPI void KELeditSetFocus(UIObject* field);
LRTAPI void KELeditRemoveFocus(UIObject* field);
LRTAPI void KELeditSelect(UIObject* field, int start, int end);
LRTAPI int KELkeyEdit(UIObject* field, kelKeyEvent* event);
LRTAPI int KELactionEdit(UIObject* field, kelActionEvent* event);
LRTAPI void KELeditMouseDown(UIObject* field, kelMouseEvent* event);
LRTAPI void KELeditMouseUp(UIObject* field, kelMouseEvent* event);
LRTAPI void KELeditMouseMove(UIObject* field, kelMouseEvent* event);
// 0 refused (error set), 1 editing opened now, 2 no editing needed.
LRTAPI int FFeditGate(UIObject* field, int action, int* error);
LRTAPI void FFsetFieldView(UIObject* field, int wholeValue, int force);
LRTAPI void FFsetFormFieldView(UIObject* field, int on);
