// Editing values in fields: the EditRegion (the value area of a labeled field), the in-place
// editor of a field over a Text object, the field's editing permission and field view, and the
// field's built-in event handlers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layoutrt/layoutrt.h"
#include "layoutrt/texteditorhooks.h"
#include "objsvc/props.h"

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


// ---------------------------------------------------------------------------------------------
// Editing permission: 0 when the field may be edited (its editor is then open), else the error,
// reported. FFcheckWritable decides the same without reporting and without opening.
struct FormField;
constexpr int kFFCannotModify = 33797, kFFCannotInsertHere = 33806, kFFCannotBeBlank = 33795,
              kFFNoEditor = 34366, kFFBadChars = 33798, kFFNoProperties = 33859,
              kFFWontFit = 34387;  // "Text will not fit in field."
LRTAPI int FFcanEdit(FormField* field, int markModified);
LRTAPI int FFcheckWritable(FormField* field);
// The property pop-up of the field's value at a point of the form (null: at the mouse): 0, the
// menu's answer, or 33859 (status 28325) for a value without properties.
LRTAPI int FFinspect(FormField* field, const LongPoint* point);
// The record a table field shows read again from the engine: 0 or the engine's error.
LRTAPI int FFresyncRecord(FormField* field, int force);
// Whether a lookup action applies to the field: DataLookup (3086) for a column whose validity
// checks name a lookup table, DataLookupMove (3099) when the field has a lookup source.
LRTAPI int FFcanDoCommand(FormField* field, int action);
// The text of the field's open text editor replaced, as typed (the editor marks itself changed).
LRTAPI int KELeditSetText(FormField* field, const char* text);
LRTAPI int FFisModified(FormField* field);
LRTAPI void FFsetModified(FormField* field, int on);
LRTAPI int FFhasTextEditor(FormField* field);
LRTAPI UIObject* FFgetEditor(FormField* field);
// The rich text of a field that formatting acts on: the open text editor of a Field being edited
// and bound to a formatted memo column (BLOB, subtype 24); null for any other object.
LRTAPI UIObject* FFformattedMemoEditor(UIObject* object);
// Reads a text file's contents into the field's open text editor (format 3 plain text, 4 native,
// 5 RTF; oem: a plain text in the OEM character set): 0, also when no text editor is open, or the
// error. *changed is set when the text changed.
LRTAPI int FFreadTextFile(FormField* field, BIOSTRUCT* stream, int format, int oem, int* changed);
// The required-field rule of leaving a field: 33795 when, in edit mode, a required column is
// blank in a field being edited whose value is modified or whose record is being inserted.
LRTAPI int FFrequiredCheck(FormField* field);
// The departure test (commit of the editor, then the required rule): 0 or the error.
LRTAPI int FFcanDepartCheck(FormField* field, int report);
// The focused field's edit committed into its record before the record is posted or left: 0 or
// the error.
LRTAPI int FFcommitFocusField(UIManager* document);
// Brings a pending display refresh up to date: an open editor takes the field's value again.
LRTAPI void FFrefreshDisplay(FormField* field);
// The record's value shown by a list's selection or by the buttons that are on.
LRTAPI void FFshowChoice(FormField* field);
// 1 when the field is a linking field of the detail that, on the masters of link, hangs directly
// under master.
LRTAPI int FMisLinkField(TableLink* master, TableLink* link, std::uint16_t field);
// Tells the form that the field's value changed (21, 42 for a key field of the link's index) or
// was only touched (39).
LRTAPI void FFnotifyFieldChange(FormField* field, int changed);
// Raises the field's newValue event with its reason (0 the data changed, 1 an edit, 3 at start);
// nothing while the field's newValue event runs.
constexpr std::uint32_t kFFInNewValue = 0x8;
constexpr int kEvNewValue = 26;
LRTAPI void FFcallNewValue(FormField* field, int reason);
// Sets or clears the document's unsaved-changes mark.
LRTAPI void FMsetModified(UIManager* document, int on);
// Gives the Field its editing parts (permission, modified marks, field view, the editor).
LRTAPI void FFsetupEditingParts();
// The Field's notifications from the data model, set into its class record.
LRTAPI void FMsetupFieldEditingClass(UIClassInfo* cls);
// Gives the Field its own handlers of the built-in events.
LRTAPI void FFsetupFieldEvents();

// ---------------------------------------------------------------------------------------------
// The in-place editor.
struct kelKeyEvent;
struct kelActionEvent;
struct kelMouseEvent;
LRTAPI int KELopenEdit(FormField* field, UIObject* editRegion);
LRTAPI int KELcanCloseEdit(FormField* field, int asInteger, int keepView);
LRTAPI void KELcloseEdit(FormField* field);
LRTAPI void KELeditSetFocus(FormField* field);
LRTAPI void KELeditRemoveFocus(FormField* field);
LRTAPI void KELeditSelect(FormField* field, int start, int end);
LRTAPI int KELkeyEdit(FormField* field, kelKeyEvent* event);
LRTAPI int KELactionEdit(FormField* field, kelActionEvent* event);
LRTAPI void KELeditMouseDown(FormField* field, kelMouseEvent* event);
LRTAPI void KELeditMouseUp(FormField* field, kelMouseEvent* event);
LRTAPI void KELeditMouseMove(FormField* field, kelMouseEvent* event);
// The graphic editor: a Bitmap object placed in the field (or its edit region) shows its value.
// Open reads the value for editing; attach makes the object for drawing only; commit writes the
// object's picture into the field when it changed (asData: the picture itself); close and detach
// destroy it. The actions answer their error (34366 for the typing actions, 33804 memo view).
LRTAPI int KELopenGraphic(FormField* field, UIObject* editRegion, int load);
LRTAPI int KELattachGraphic(FormField* field, UIObject* editRegion, int load);
LRTAPI void KELcloseGraphic(FormField* field);
LRTAPI void KELdetachGraphic(FormField* field);
LRTAPI void KELgraphicSetFocus(FormField* field);
LRTAPI void KELgraphicRemoveFocus(FormField* field);
LRTAPI int KELcommitGraphic(FormField* field, int asData);
// The display object's picture was replaced (a Value written to the field while it is edited):
// it counts as changed, so that the commit writes it, and fits the new picture.
LRTAPI void KELgraphicReplaced(FormField* field);
LRTAPI int KELactionGraphic(FormField* field, kelActionEvent* event);
LRTAPI int KELactionOle(FormField* field, kelActionEvent* event);
// The OLE editor: an OLE object placed in the field (or its edit region) shows its value, the
// stored object and its cached picture. Open reads the value for editing (a blank field gives
// an empty object; 33026 when the value cannot be read); attach makes the object for drawing
// only (none for a blank field); commit writes it back when it changed (asData: the object's
// storage itself); close and detach destroy it.
LRTAPI int KELopenOle(FormField* field, UIObject* editRegion, int load);
LRTAPI int KELattachOle(FormField* field, UIObject* editRegion, int load);
LRTAPI void KELcloseOle(FormField* field);
LRTAPI void KELdetachOle(FormField* field);
LRTAPI void KELoleSetFocus(FormField* field);
LRTAPI void KELoleRemoveFocus(FormField* field);
LRTAPI int KELcommitOle(FormField* field, int asData);
LRTAPI int FormOleSetActive(FormField* field, int show, int frame);
// The OLE editing actions: clear (33811 without a display object, 34316 when it holds nothing),
// copy onto the clipboard of OLE objects (33812 when it cannot), cut (33811 when the copy
// fails), paste and paste link (33068 when the clipboard holds no object of the kind; a link
// also logs 33069), insert object (33070), update now
// (33073), launch server (the primary verb: 33051), the scroll moves.
LRTAPI int FFoleClear(FormField* field);
LRTAPI int FFoleCopy(FormField* field);
LRTAPI int FFoleCut(FormField* field);
LRTAPI int FFolePaste(FormField* field, int link);
LRTAPI int FFoleInsertObject(FormField* field);
LRTAPI int FFoleUpdateNow(FormField* field);
LRTAPI int FFoleLaunchServer(FormField* field);
LRTAPI int FFoleScroll(FormField* field, int action);
// The display object marked active or not, its bounds framed on the screen with frame: 1, or 0
// when the field has none.
LRTAPI int FormBitmapSetActive(FormField* field, int show, int frame);
// Realises the palette of the form's picture on the form's device when that device maps colours
// through a palette; with repaint the picture is drawn again when colours changed. The number of
// changed entries.
LRTAPI UINT FMrealizeFormPalette(UIManager* form, int repaint);
// The graphic editing actions: clear (33811 without a display object, 34316 for a blank
// picture), copy (33812), cut (33811 when the copy fails), paste from the clipboard (33813), and
// scrolling the picture by one of the scroll moves.
LRTAPI int FFgraphicClear(FormField* field);
LRTAPI int FFgraphicCopy(FormField* field);
LRTAPI int FFgraphicCut(FormField* field);
LRTAPI int FFgraphicPaste(FormField* field);
// The display object's picture as a bitmap handle and a palette handle, for a transfer within
// this process, written (33812 without a display object) or read back into it after the field's
// edit check (33813 without a display object).
LRTAPI int FFgraphicWriteHandles(FormField* field, BIOSTRUCT* stream);
LRTAPI int FFgraphicReadHandles(FormField* field, BIOSTRUCT* stream);
// The picture written to a bitmap file the user names (with cut, then cleared), or read from a
// picture file: 0 also when the user cancels, 34316 for a blank picture, else the error.
LRTAPI int FFgraphicCopyToFile(FormField* field, int cut);
LRTAPI int FFgraphicPasteFromFile(FormField* field);
LRTAPI int FFgraphicScroll(FormField* field, int action);
// 0 refused (error set), 1 editing opened now, 2 no editing needed.
LRTAPI int FFeditGate(FormField* field, int action, int* error);
LRTAPI void FFsetFieldView(FormField* field, int wholeValue, int force);
// What an edited field keeps over a refresh of its record (its editor closed and opened again):
// the binding it showed, the edited value, the views, the caret, marker and scroll positions and
// the object state with its modified mark.
struct FFeditSnapshot {
  TableLink* link;
  std::uint16_t fieldNumber;
  ValueProp value;  // the editor's value when kept (owned)
  std::int32_t fieldView, memoView, textEditor, valueKept;
  std::int32_t cursor, marker;
  std::uint32_t objectState;
  std::int32_t scroll[2];
  std::uint32_t oleValue;  // Not built: the OLE value of an OLE column
};
LRTAPI int FFsaveEditState(UIObject* object, FFeditSnapshot* snapshot, int keepValue);
LRTAPI void FFrestoreEditState(UIObject* object, FFeditSnapshot* snapshot);
LRTAPI void FFsetFormFieldView(FormField* field, int on);
