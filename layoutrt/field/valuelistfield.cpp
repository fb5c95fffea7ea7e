// What lists and buttons ask of their Field and what the Field asks of them: the parts' view of
// the field (display type, edit check, value, modified mark, format) and the field's entries for
// value lists, filled when the engine builds its classes.
#include "coresvc/fonts.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/listbutton.h"

namespace lrvaluelistfield {
FormField* asField(UIObject* o) { return FFfield(o); }

int displayType(UIObject* o) {
  FormField* f = asField(o);
  return f ? FFrealDisplayType(f) : 0;
}
int canEdit(UIObject* o, int report) {
  FormField* f = asField(o);
  return f && FFfieldParts().canEdit ? FFfieldParts().canEdit(f, report) : 0;
}
// The part writes the field's value with the field told that the value comes from its part.
int setValue(UIObject* o, ValueProp* value) {
  FormField* f = asField(o);
  if (!f) return 0;
  const std::uint32_t was = f->editorFlags & kFEReading;
  f->editorFlags |= kFEReading;
  const int rc = FFsetValue(f, value);
  f->editorFlags = (f->editorFlags & ~kFEReading) | was;
  return rc;
}
int valueAsText(UIObject* o, char* buffer, int size) {
  FormField* f = asField(o);
  if (!f || size < 256) return 1;
  if (int rc = FFgetValueText(f, buffer)) return rc;
  return buffer[0] ? 0 : 1;
}
void setModified(UIObject* o, int on) {
  FormField* f = asField(o);
  if (!f) return;
  if (FFfieldParts().setModified)
    FFfieldParts().setModified(f, on);
  else
    f->state = on ? f->state | kFFStateModified : f->state & ~kFFStateModified;
}
std::uint32_t valueType(UIObject* o) {
  FormField* f = asField(o);
  return f ? FFvalueType(f, 1, nullptr) : kVTText;
}
std::uint32_t format(UIObject* o) {
  FormField* f = asField(o);
  return f ? FFgetFormat(f) : 0;
}
void openEditor(UIObject* o) {
  if (FormField* f = asField(o)) FFopenEditor(f);
}
void setFieldView(UIObject* o, int on) {
  FormField* f = asField(o);
  if (f && FFfieldParts().setFieldView) FFfieldParts().setFieldView(f, on);
}
// A choice made in the field's list or buttons is an edit of its value.
void newValue(UIObject* o) {
  if (FormField* f = asField(o)) FFcallNewValue(f, 1);
}
// The field's font for its lists, for the context's device at the form's zoom (the caller
// deletes it).
HFONT font(UIObject* o, HDC) {
  FormField* f = asField(o);
  if (!f || !f->font) return nullptr;
  UIManager* m = UIOmanager(f);
  const FormMgr* record = FMrecord(m);
  const int device = m && (m->managerFlags & kUIMgrPrinter) ? 2 : 1;
  return fonOpenFont(FontId(f->font), device, record ? record->zoomScale : 1024);
}
int isModified(UIObject* o) {
  FormField* f = asField(o);
  return f ? FFisModified(f) : 0;
}
void refreshDisplay(UIObject* o) {
  if (FormField* f = asField(o)) FFrefreshDisplay(f);
}
const FMfieldPartHooks kHooks = {displayType, canEdit,      setValue, valueAsText, setModified, newValue,
                                 valueType,   format,       openEditor, setFieldView, font,      nullptr,
                                 isModified,  refreshDisplay};

int controlsList(FormField* f, PRlistValue* list) { return FCcontrolsList(f, list); }
int buildChildren(FormField* f, int type, PRlistValue* list) {
  const int rc = FFbuildDisplayChildren(f, type, list);
  // The List of a combo or list display is the field's linked object.
  if (!rc && (type == kFDCombo || type == kFDList)) f->linked = FFlistOf(f);
  return rc;
}
int selectListValue(FormField* f, ValueProp* v) {
  FFselectListValue(f, v);
  return 0;
}
int syncButtonsTo(FormField* f, ValueProp* v) { return FFsyncButtonsTo(f, v); }
int listValue(FormField* f, ValueProp* v) { return FormListValue(f, v); }
int buttonsValue(FormField* f, ValueProp* v) { return ButtonGroupValue(f, v); }
int commitChoice(FormField* f) {
  switch (FFrealDisplayType(f)) {
    case kFDList: return FormListCommit(f);
    case kFDRadio:
    case kFDCheckBox: return ButtonGroupCommit(f);
    default: return 0;
  }
}
UIObject* focusPart(FormField* f) {
  switch (FFrealDisplayType(f)) {
    case kFDList: return FFlistOf(f);
    case kFDRadio:
    case kFDCheckBox: return ButtonGroupFindChecked(f);
    default: return nullptr;
  }
}
void followText(FormField* f) {
  if (UIObject* list = FFlistOf(f)) FormListSyncToField(list);
}
void showChoice(FormField* f) {
  switch (FFrealDisplayType(f)) {
    case kFDList:
    case kFDCombo:
      if (UIObject* list = FFlistOf(f)) {
        FFsyncList(f);
        static_cast<FormList*>(list)->partState &= ~kFPModified;
      }
      break;
    case kFDRadio:
    case kFDCheckBox: FFsyncButtons(f, 1); break;
    default: break;
  }
}
}  // namespace lrvaluelistfield

namespace layoutrt {
void installFieldParts() {
  if (!FMfieldPartHooksOf()) FMsetFieldPartHooks(&lrvaluelistfield::kHooks);
  FFparts& p = FFfieldParts();
  p.controlsList = lrvaluelistfield::controlsList;
  p.buildChildren = lrvaluelistfield::buildChildren;
  p.selectListValue = lrvaluelistfield::selectListValue;
  p.syncButtonsTo = lrvaluelistfield::syncButtonsTo;
  p.listValue = lrvaluelistfield::listValue;
  p.buttonsValue = lrvaluelistfield::buttonsValue;
  p.commitChoice = lrvaluelistfield::commitChoice;
  p.showChoice = lrvaluelistfield::showChoice;
  p.focusPart = lrvaluelistfield::focusPart;
  p.followText = lrvaluelistfield::followText;
}
}  // namespace layoutrt
