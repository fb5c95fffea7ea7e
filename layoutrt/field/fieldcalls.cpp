// The Field's calls for the families below it, registered when the library loads.
#include "fieldcalls.h"

#include "layoutrt/calc.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/listbutton.h"
#include "objsvc/props.h"

namespace lrfieldregister {
int binding(UIObject* o, TableLink** link, std::uint16_t* fieldNumber) {
  FormField* f = o ? FFfield(o) : nullptr;
  if (link) *link = f ? f->binding.tableLink : nullptr;
  if (fieldNumber) *fieldNumber = f && f->binding.kind == kFBTable ? f->binding.fieldNumber : 0;
  return f ? f->binding.kind : -1;
}
void renumber(UIObject* o, std::uint16_t fieldNumber) {
  if (FormField* f = o ? FFfield(o) : nullptr) f->binding.fieldNumber = fieldNumber;
}
void unbind(UIObject* o) {
  if (FormField* f = o ? FFfield(o) : nullptr) {
    FieldBinding none{};
    FFdefineField(f, &none);
  }
}
const ValueFormat* formats(UIObject* o) {
  FormField* f = o ? FFfield(o) : nullptr;
  return f ? &f->formats : nullptr;
}
void invalidate(UIObject* o, int mode) {
  if (FormField* f = o ? FFfield(o) : nullptr) FFinvalidate(f, mode);
}
int makeRecordCurrent(UIObject* o, int full) {
  FormField* f = o ? FFfield(o) : nullptr;
  return f ? FFmakeRecordCurrent(f, full) : 0;
}
int putTyped(UIObject* o, ValueProp* value) {
  FormField* f = o ? FFfield(o) : nullptr;
  if (!f) return 0;
  int r = FFcanEdit(f, 1);
  if (r) return r;
  if (FFhasTextEditor(f)) {
    ValueProp text{};
    NewValueProp(&text);
    r = ConvertValueProp(value, &text, kVTText, FFgetFormat(f), nullptr);
    if (r == 0) r = KELeditSetText(f, VPtext(&text) ? VPtext(&text) : "");
    FreeValueProp(&text);
  } else {
    r = UIOputProperty(f, kPRidValue, value);
  }
  if (r == 0) FFsetModified(f, 1);
  return r;
}

int wordWrap(UIObject* o) {
  const FormField* f = o ? FFfield(o) : nullptr;
  return f ? (f->fieldFlags & kFFWordWrap) != 0 : -1;
}
UIObject* linked(UIObject* o) {
  const FormField* f = o ? FFfield(o) : nullptr;
  return f ? f->linked : nullptr;
}

const FMfieldCalls kFieldCalls = {binding,  renumber,         unbind,        formats,        invalidate, makeRecordCurrent,
                                  putTyped, FFcalcHearNotice, FMsetModified, FMopenDropDown, wordWrap,   linked};
[[gnu::constructor]] void announce() { FMsetFieldCalls(&kFieldCalls); }
}  // namespace lrfieldregister
