// What the Field's sources share: the field's document and mode, and each source's class set-up.
#pragma once
#include <cstdint>
#include <string>

#include "internal.h"
#include "layoutrt/field.h"
#include "shapeops.h"

namespace layoutrt {
// A field editor's text, caret and selection, kept before text is put into it at once (a paste,
// a file read in) when the field's characters keep to a picture; `checked` says it was kept.
struct KELeditorText {
  bool checked = false;
  std::string picture, text;
  std::int32_t caret = 0, anchor = 0;
};
KELeditorText KELsaveEditorText(FormField* field);
// The typed keys' character check for text put in at once: 0 when what the editor holds now
// fits the kept picture; else the kept text, caret and selection are put back and the answer is
// "Invalid character(s) in this field." (33798).
int KELcheckEditorPicture(FormField* field, const KELeditorText& before);
UIClassInfo* fieldClass();
const PRchoiceRow* fieldDisplayChoices();
const PRchoiceRow* fieldSpecialChoices();
// The field's document (null for a prototype), and whether it is designed, runs, is a report.
UIManager* fieldDocument(const FormField* f);
// Whether the field's binding names a table link, and the binding of the link number it was read
// with to that link of the document (none: the field becomes undefined).
bool FFneedsLink(const FormField* f);
void FFbindReadLink(FormField* f, UIManager* d);
bool fieldInDesign(const FormField* f);
bool fieldRunning(const FormField* f);
bool fieldInReport(const FormField* f);
int fieldReadsValues(const FormField* f);
LANGID fieldLanguage(const FormField* f);
// Whether the object's properties are read by the Field's own getProperty (no class derived
// from it reads them otherwise): its Value is then FFgetValue's answer.
bool FFreadsOwnValue(const UIObject* o);
// Whether the object is a Field whose Fit Height, Shrinkable and Breakable are read as the
// Field's class reads them: Fit Height and Breakable the bits of its layout word, Shrinkable no
// property of a field (always off).
bool FFlayoutLogicalsOwn(const UIObject* o);
// FFgetValue, which may read a short text into `*spare` (a text buffer of the caller's from an
// earlier read, given over) instead of a new one: a buffer it takes, it sets to null.
int FFgetValueReusing(FormField* field, ValueProp* value, char** spare);
// What a field's read of a number, date, time, logical or untranslated text column went
// through: kept to read the column again straight from its link's record buffer while all of it
// stays as it was.
struct FFcolumnRead {
  const FormField* field = nullptr;
  const UIManager* document = nullptr;
  std::uint32_t fieldState = 0, editorFlags = 0;
  const TableLink* link = nullptr;
  std::uint16_t fieldNumber = 0, valueType = 0;
  std::int32_t recordIndex = 0;
  const ZqeFieldDesc* descs = nullptr;
  std::uint32_t fields = 0;
  std::uint16_t type = 0, subType = 0, offset = 0, length = 0, nullOffset = 0;
  const std::uint8_t* buffer = nullptr;
  std::uint32_t recordState = 0, openState = 0, linkOptions = 0;
  std::uint64_t languageDriver = 0;  // the link's language driver's handle
  std::uint32_t read = 0;  // the value's type
};
// Keeps in `site` what the field's read (FFgetValue, just now, giving `value`) went through,
// when it was a column's own datum read plainly from the record the link stands on; else
// keeps nothing but the field.
void FFlearnColumnRead(FormField* field, const ValueProp* value, FFcolumnRead* site);
// The value FFgetValue would read for the field, read straight from the record buffer as the
// site learned it; false (nothing read) when anything it went through is not as it was, the
// column is blank here or the engine reports a failure since.
bool FFreadColumnAgain(FormField* field, const FFcolumnRead& site, ValueProp* value);
// Whether what a site learned of the field's read, up to the record its link stands on, is as it
// was (the field's record not yet made current), in two halves: the link's (its record buffer,
// state and columns as they were) and the field's own (its state, binding and column's
// description, which is read from the columns the link held: checked after the link's), the
// document's mode checked by neither.
bool FFcolumnLinkHolds(const FFcolumnRead& site);
bool FFcolumnFieldHolds(const FormField* field, const FFcolumnRead& site);
// Whether the engine reports no failure (a read is not taken straight while one stands).
bool FFcolumnClear();
// A value the field read (FFgetValue) as the text the field shows, at most 255 characters (text
// holds 256); empty on error. The value stays the caller's. `bindingType`: the binding's type
// as FFbindingType gives it, when the caller has it.
int FFvalueText(FormField* field, const ValueProp* read, char* text, const std::uint16_t* bindingType = nullptr);
// The operations of drawing and layout, and of the properties.
void setupFieldDisplayOps(UIClassInfo* c);
void setupFieldPropertyOps(UIClassInfo* c);
// The base rebind operation of placed objects and the Field's own.
void setupRebindOps(UIClassInfo* formObj);
void setupFieldRebind(UIClassInfo* field);
// The record source of an object's place: walking up its containers to the first that answers
// with its final bit (0x800) or names a source (mapped into the form's data model when `map` is
// set), the form and its root (0x400) at the top. The answer, the governing object and link.
std::uint32_t FOBrecordSource(UIObject* object, int map, UIObject** governing, TableLink** link);
// The object's rebind operation: non-zero when it accepts the link.
int FOBrebindTo(UIObject* object, UIObject* governing, TableLink* link, TableLink* governingLink, std::uint32_t own,
                std::uint32_t answer, std::uint32_t mode);
// Whether the column of a table field is a BLOB, and its subtype.
bool fieldIsBlob(const FormField* f, std::uint16_t* subType = nullptr);
bool fieldSummarised(const FormField* f);
// The part of the given class that a new part of a field copies: the first such child of the
// field's own prototype when that shows the given display type, else of the document's
// prototype field; null when neither has one.
UIObject* FFprototypePart(FormField* f, UIManager* document, std::uint32_t classKey, int displayType);
// The prototype operation of the parts of a field (edit region, list, button): the part of the
// same class in its field's prototype, else the base's answer.
UIObject* FFpartPrototype(UIObject* part);
// A copy for the document of that part, else a new object of the class for the document.
UIObject* FFnewPart(FormField* f, UIManager* document, UIClassInfo* cls, int displayType);
// A copy of a value of the same kind (a picture with a bitmap of its own); 0 or the error.
int FFcopyValue(ValueProp* from, ValueProp* to, std::uint32_t format, HWND window);
// The text in a field's text editor; empty when it has none.
std::string FFeditorText(UIObject* editor);
// The display object of a graphic or OLE field: made of the class in the field's inner
// rectangle (inside its edit region when it has one) as that region's child; the container
// whose scroll bars it draws while open, which the field draws again after; its bounds framed
// by inverting on the document's drawing context.
UIObject* FFplaceDisplayObject(FormField* f, UIObject* region, UIClassInfo* cls);
UIContainer* FFdisplayScrollHost(FormField* f);
// The scroll offsets of a display object's scroll move: a pixel for the line moves, its own
// width or height for the page and screen moves; 0 for any other action.
int FFdisplayScrollStep(UIObject* display, int action, LongPoint* step);
void FFrestoreDisplayBars(FormField* f);
void FFframeDisplay(UIManager* d, UIObject* display);
// The field's OLE command: its open editor's (a paste first switches an undefined field to the
// OLE editor); 0 in design or without an editor.
int FFoleCommand(UIObject* field, int code, void* arg);

}  // namespace layoutrt
