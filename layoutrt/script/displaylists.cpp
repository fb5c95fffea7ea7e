// The listings of a running form's objects that scripts have written into new tables or Arrays:
// the design-object classes with the properties they offer, every object with its class, every
// readable property of every object with its type and value (or of one object into a DynArray),
// a selection of them by class and property, and the titles of the open forms and reports.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/forms.h"
#include "coresvc/tablelink.h"
#include "displayint.h"
#include "graphrecords.h"
#include "kelcomp/kelcomp.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "objsvc/props.h"

namespace layoutrt::display {
namespace lrlists {

constexpr int kClassName = 27214, kPropertyName = 27215, kObjectName = 27216, kObjectClass = 27217,
              kPropertyType = 27218, kPropertyValue = 27219;
constexpr std::uint32_t kFastTextType = 46;
constexpr int kSelectableClasses = 48;

using Rows = std::vector<std::vector<std::string>>;

// The object a listing starts from: a UIObject value (attached, raising), a Form value's
// document, or the form of the current self; null for none.
enum Of { kSelfsForm, kObjectValue, kFormValue };
UIObject* startOf(kelDatum* arg, Of of) {
  if (of == kSelfsForm) return runningForm();
  if (of == kFormValue) {
    kelDisplay* v = kelDisplayOf(arg);
    return v && kelDisplay::hasDocumentWindow(v) ? documentOf(v->scope) : nullptr;
  }
  return kelAttachReference(arg, 2) ? UIOfromHandle(static_cast<kelReference*>(arg)->object) : nullptr;
}
// A table name argument as text; false when it gives none.
bool nameOf(kelDatum* arg, std::string& out) {
  kelDatum* v = arg ? kelResolveOperand(arg) : nullptr;
  return v && kelIsPlainAssigned(v) && argText(arg, out);
}
// The object and every object inside it, each container before its contents.
template <class Visit>
void walk(UIObject* o, Visit& visit) {
  visit(o);
  if (!(o->objectFlags & kUIOContainer)) return;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) walk(c, visit);
}
std::string fullNameOf(UIObject* o) {
  char name[256] = {};
  UIOfullName(o, nullptr, name);
  return name;
}
std::vector<std::uint32_t> propertiesOf(UIObject* o) {
  const int n = PRenumObjectProperties(o, nullptr);
  std::vector<std::uint32_t> codes(std::size_t(n > 0 ? n : 0));
  if (n > 0) PRenumObjectProperties(o, codes.data());
  return codes;
}
std::string propertyNameOf(std::uint32_t code) {
  char name[256] = {};
  kelGetFullPropertyName(code, name);
  return name;
}
bool valueTextOf(UIObject* o, std::uint32_t code, std::string& out) {
  char text[256] = {};
  if (PRgetPropString(o, code, text) != 0) return false;
  out = text;
  return true;
}
std::string typeNameOf(UIObject* o, std::uint32_t code) {
  unsigned classId = kelValuePropClassIdOfType(PRgetPropType(o, code), 0);
  if (!classId) classId = kelClassAnyType;
  const char* name = kelGetClassNameOf(classId);
  return name ? name : "";
}
std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}
// The newest code of the running form's error stack, when a listing failed with none of its own.
int newestCode(int code) {
  if (!code) return 0;
  DWORD newest = 0;
  if (APInfo* app = AppGetInfo(); app && app->errorStack.count) GetErrorStack(app, 0, &newest, nullptr, nullptr, nullptr);
  return newest ? int(newest) : code;
}
// The method's answer: a failure is warned and fails a script that traps warnings.
int answerCode(kelDatum* r, int code) {
  if (code) {
    warn(code);
    kelexec::kelTFPass();
  }
  return answer(r, code == 0);
}

// EnumUIClasses(table): every registered class but FastText with every property it offers.
int enumUIClasses(int, kelDatum* const* a, kelDatum* r) {
  std::string table;
  if (!nameOf(a[0], table)) return answer(r, true);
  Rows rows;
  for (int i = 0, n = GetUIClassInfoCount(); i < n; ++i) {
    UIClassInfo* c = GetUIClassInfoAtIndex(i);
    if (!c || !c->className || strcasecmp(c->className, "FastText") == 0) continue;
    const int count = PRcountEnumProperties(c->properties, c->propertyCount, 1);
    std::vector<std::uint32_t> codes(std::size_t(count > 0 ? count : 0));
    if (count > 0) PRenumProperties(0, c->properties, c->propertyCount, codes.data(), 1);
    for (std::uint32_t code : codes) rows.push_back({cut(c->className, 32), cut(propertyNameOf(code), 64)});
  }
  return answerCode(r, newestCode(kelWriteEnumTable(table.c_str(), {{kClassName, 32}, {kPropertyName, 64}}, 2, rows)));
}

// The rows of every readable property of the objects walked, as EnumUIObjectProperties writes
// them; the record refresh of the document's model is held off while the values are read.
template <class Row>
void propertyRows(UIObject* start, Row row) {
  UIManager* document = UIOmanager(start);
  FormMgr* f = document ? FMrecord(document) : nullptr;
  TableLink* root = f ? f->dataModel : nullptr;
  const bool bracket = root && !(root->recordState & TLR_BRACKET);
  if (bracket) FDMenterRefresh(root);
  auto visit = [&](UIObject* o) {
    const std::string name = fullNameOf(o);
    for (std::uint32_t code : propertiesOf(o)) {
      std::string value;
      if (valueTextOf(o, code, value)) row(o, name, code, value);
    }
  };
  walk(start, visit);
  if (bracket) FDMexitRefresh(root);
}

template <Of O>
int enumObjectProperties(int, kelDatum* const* a, kelDatum* r) {
  UIObject* start = startOf(a[0], O);
  std::string table;
  if (!nameOf(a[O == kSelfsForm ? 0 : 1], table) || !start) return answer(r, true);
  Rows rows;
  propertyRows(start, [&](UIObject* o, const std::string& name, std::uint32_t code, const std::string& value) {
    rows.push_back({cut(name, 128), cut(propertyNameOf(code), 64), cut(typeNameOf(o, code), 48), cut(value, 255)});
  });
  return answerCode(r, newestCode(kelWriteEnumTable(
                           table.c_str(), {{kObjectName, 128}, {kPropertyName, 64}, {kPropertyType, 48}, {kPropertyValue, 255}},
                           0, rows)));
}

// EnumUIObjectProperties(o, DynArray): the object's own readable properties by their names.
int enumPropertiesInto(int, kelDatum* const* a, kelDatum* r) {
  answer(r, true);
  UIObject* o = startOf(a[0], kObjectValue);
  kelDatum* d = kelResolve(a[1]);
  if (!o || !d || d->classId != kelClassDynArray) return 1;
  kelDynEmpty(d);
  alignas(8) unsigned char storage[64] = {};
  auto* text = reinterpret_cast<kelDatum*>(storage);
  kelInitString(text);
  for (std::uint32_t code : propertiesOf(o)) {
    std::string value;
    if (!valueTextOf(o, code, value)) continue;
    kelAssignString(text, value.c_str());
    kelDynSetItem(d, propertyNameOf(code).c_str(), text);
  }
  kelDestroy(text);
  return 1;
}

template <Of O>
int enumObjectNames(int, kelDatum* const* a, kelDatum* r) {
  UIObject* start = startOf(a[0], O);
  std::string table;
  if (!nameOf(a[O == kSelfsForm ? 0 : 1], table) || !start) return answer(r, true);
  Rows rows;
  auto visit = [&](UIObject* o) {
    const char* cls = o->cls && o->cls->className ? o->cls->className : " ";
    rows.push_back({cut(fullNameOf(o), 128), cut(cls, 32)});
  };
  walk(start, visit);
  return answerCode(r, newestCode(kelWriteEnumTable(table.c_str(), {{kObjectName, 128}, {kObjectClass, 32}}, 0, rows)));
}

// Whether an Array argument is empty or holds the text (compared without case).
struct Selection {
  std::vector<std::string> texts;
  explicit Selection(kelDatum* arg) {
    kelDatum* v = arg ? kelResolve(arg) : nullptr;
    if (!v || v->classId != kelClassArray) return;
    for (std::uint32_t i = 0, n = kelArrayCount(v); i < n; ++i) {
      std::string t;
      if (kelDatum* e = kelArrayElementAt(v, i, 0); e && argText(e, t)) texts.push_back(t);
    }
  }
  bool takes(const char* text) const {
    if (texts.empty()) return true;
    for (const std::string& t : texts)
      if (text && strcasecmp(t.c_str(), text) == 0) return true;
    return false;
  }
};

// QAEnumProps(o, table, classes, properties, create): the selected properties of the objects
// of the selected classes (FastText objects always), into a new table or appended to one.
template <Of O>
int qaEnumProps(int, kelDatum* const* a, kelDatum* r) {
  answer(r, false);
  UIObject* start = startOf(a[0], O);
  std::string table;
  if (!nameOf(a[1], table)) return answer(r, true);
  kelDatum* create = kelResolveOperand(a[4]);
  if (!kelCheckAssigned(create)) return 1;
  kelLogical yes;
  kelInitLogical(&yes);
  kelAssign(&yes, create, 0);
  if (!start) return answer(r, true);
  const Selection classes(a[2]), properties(a[3]);
  std::vector<UIClassInfo*> selected;
  for (int i = 0, n = GetUIClassInfoCount(); i < n && i < kSelectableClasses; ++i)
    if (UIClassInfo* c = GetUIClassInfoAtIndex(i)) selected.push_back(classes.takes(c->className) ? c : nullptr);
  const int catalog = PRgetPropertyCatalogCount();
  std::vector<bool> wanted(std::size_t(catalog > 0 ? catalog : 0));
  for (int id = 0; id < catalog; ++id) {
    char name[48] = {};
    PRgetKELPropName(id, name);
    wanted[std::size_t(id)] = properties.takes(name);
  }
  auto listed = [&](UIObject* o) {
    if (o->cls && o->cls->key == kFastTextType) return true;
    for (int i = 0, n = GetUIClassInfoCount(); i < n; ++i) {
      UIClassInfo* c = GetUIClassInfoAtIndex(i);
      if (c && o->cls && c->key == o->cls->key) return i < int(selected.size()) && selected[std::size_t(i)];
    }
    return false;
  };
  Rows rows;
  propertyRows(start, [&](UIObject* o, const std::string& name, std::uint32_t code, const std::string& value) {
    const std::uint32_t id = code & 0xFFFF;
    if (listed(o) && id < wanted.size() && wanted[id])
      rows.push_back({cut(name, 128), cut(propertyNameOf(code), 64), cut(value, 255)});
  });
  const std::vector<kelEnumField> fields{{kObjectName, 128}, {kPropertyName, 64}, {kPropertyValue, 255}};
  const int code = kelWriteEnumTable(table.c_str(), fields, 0, rows, yes.value == 0);
  return answerCode(r, newestCode(code));
}

// EnumFormNames and EnumReportNames(var Array): the titles of the open documents of the kind.
template <std::uint32_t Kind>
int enumDocumentNames(int, kelDatum* const* a, kelDatum*) {
  kelClearErrorStack();
  kelDatum* array = kelResolve(a[0]);
  if (!array || array->classId != kelClassArray) return 1;
  if (kelArrayIsResizable(array)) kelArrayReSize(array, 0);
  struct Visit {
    kelDatum* array;
  } visit{array};
  APenumForms(
      nullptr,
      [](HWND window, LONG_PTR data) -> LONG {
        UIManager* d = IsWindow(window) ? FDMdocumentOfWindow(window) : nullptr;
        if (!d) return 0;
        if (static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType != Kind) return 0;
        char title[256] = {};
        if (HWND frame = frameOf(d)) GetWindowTextA(frame, title, int(sizeof title));
        alignas(8) unsigned char storage[64] = {};
        auto* text = reinterpret_cast<kelDatum*>(storage);
        kelInitString(text);
        kelAssignString(text, title);
        kelArrayAddLast(reinterpret_cast<Visit*>(data)->array, text);
        kelDestroy(text);
        return 0;
      },
      reinterpret_cast<LONG_PTR>(&visit));
  return 1;
}

// EnumDataPoints(var Array): the data points of a chart of a running form, appended as Numbers.
// Anything but a chart, and a chart in design, answers False and leaves the Array.
int enumDataPoints(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  answer(r, false);
  UIObject* o = startOf(a[0], kObjectValue);
  if (!o || !o->cls || o->cls->key != kFMTypeGraph) return 1;
  const FormMgr* f = FMrecord(UIOmanager(o));
  if (!f || (f->documentFlags & kFMDocDesign)) return 1;
  std::vector<double> points;
  kelDatum* array = kelResolve(a[1]);
  if (!array || array->classId != kelClassArray || !FMgraphDataPoints(o, &points)) return 1;
  for (double v : points) {
    kelNumber number;
    kelInitNumberWith(&number, v);
    kelArrayAddLast(array, &number);
    kelDestroy(&number);
  }
  return answer(r, true);
}

constexpr std::uint8_t U = kelClassUIObject, Fm = kelClassForm, Rp = kelClassReport, Sys = kelClassSystem;
const kelRoutineBinding kListBindings[] = {
    {U, 171, "EnumUIClasses", enumUIClasses},
    {U, 172, "EnumUIObjectProperties", enumObjectProperties<kSelfsForm>},
    {U, 173, "EnumUIObjectProperties", enumObjectProperties<kObjectValue>},
    {U, 174, "EnumUIObjectProperties", enumPropertiesInto},
    {U, 175, "QAEnumProps", qaEnumProps<kObjectValue>},
    {U, 176, "EnumUIObjectNames", enumObjectNames<kObjectValue>},
    {U, 177, "EnumUIObjectNames", enumObjectNames<kSelfsForm>},
    {U, 183, "EnumDataPoints", enumDataPoints},
    {Fm, 101, "EnumUIObjectProperties", enumObjectProperties<kFormValue>},
    {Fm, 102, "QAEnumProps", qaEnumProps<kFormValue>},
    {Fm, 103, "EnumUIObjectNames", enumObjectNames<kFormValue>},
    {Rp, 75, "EnumUIObjectProperties", enumObjectProperties<kFormValue>},
    {Rp, 76, "QAEnumProps", qaEnumProps<kFormValue>},
    {Rp, 77, "EnumUIObjectNames", enumObjectNames<kFormValue>},
    {Sys, 127, "EnumFormNames", enumDocumentNames<1>},
    {Sys, 128, "EnumReportNames", enumDocumentNames<2>},
};
[[gnu::constructor]] void bindLists() {
  kelAddRoutineBindings(kListBindings, int(sizeof kListBindings / sizeof kListBindings[0]));
}

}  // namespace lrlists
}  // namespace layoutrt::display
