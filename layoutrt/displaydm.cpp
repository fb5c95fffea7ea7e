// The data-model methods of forms and reports that read and change the model's tables while the
// document runs: dmAddTable, dmRemoveTable, dmHasTable, dmPut, dmGet and dmGetProperty, each on
// a Form value or, without one, on the running form. A table is named by its name or moniker in
// the model.
#include <cstring>
#include <strings.h>

#include "coresvc/tablelink.h"
#include "displayint.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "layoutrt/data.h"
#include "objsvc/props.h"

namespace layoutrt::display {
namespace {

// Carries out script calls against a running document's data model, and each method follows the
// same path: modelOf picks the document, the arguments become text, the table is looked up by
// name, and the outcome goes into the result datum r. Failures take two routes: warnCode logs a
// code and the method answers false, while notText and fieldFailed raise a script error and do not
// return. dmPut and dmGet share fieldOf for the lookup and a ValueProp as the carrier between
// datum and field. The templates are instantiated with and without a leading Form argument, and
// bindModel registers them all when the library loads.
constexpr int kInvalidTable = 33090, kInvalidField = 33089, kStringTooLong = 35066, kNoSuchProperty = 33859;
constexpr std::size_t kNameLimit = 260;

// The document a data-model method acts on: the Form value's, or the running form's; null when
// the value's window is gone (the method then does nothing).
UIManager* modelOf(kelDatum* const* a, bool withForm) {
  // Without a Form argument a[0] is already the method's first real argument, so it must not be
  // read as a form here.
  if (!withForm) return realSelfForm();
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v || !kelDisplay::hasDocumentWindow(v)) return nullptr;
  return documentOf(v->scope);
}
// 34840: a parameter of the method that gives no text.
[[noreturn]] void notText(const char* method, const char* parameter) {
  kelScriptError e{136, 34840};
  e.texts[0] = "Form";
  e.texts[1] = "Method";
  e.texts[2] = method;
  e.texts[3] = parameter;
  e.number = 27431;
  kelRaise(e);
}
// A name argument as text, else 34840 naming the method's parameter.
std::string nameArg(kelDatum* arg, const char* method, const char* parameter) {
  std::string text;
  if (!argText(arg, text)) notText(method, parameter);
  return text;
}
// Zero means success and logs nothing, so callers can pass a result code straight through.
void warnCode(int code) {
  if (code) kelexec::kelTFWarning(136, code);
}

template <bool WithForm>
int dmAddTable(int, kelDatum* const* a, kelDatum* r) {
  UIManager* d = modelOf(a, WithForm);
  // The document is checked before the name, so a Form value whose window is gone answers true
  // even when the name gives no text.
  if (!d) return answer(r, true);
  kelDatum* name = a[WithForm ? 1 : 0];
  std::string text;
  if (!argText(name, text)) notText("dmAddTable", "tableName");
  auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
  TableLink* link = FMcreateTableLink(static_cast<VNMSession*>(doc->session), text.c_str());
  if (!link) {
    warnCode(kInvalidTable);
    return answer(r, false);
  }
  // Catches a name that is over the limit or that the link holds only in part. A 300-character
  // name fails on size alone; a shorter one fails if link->tableName came out shorter than the
  // text passed in. The link is not in the model yet, so it is freed here directly.
  if (text.size() > kNameLimit || !link->tableName || std::strlen(link->tableName) < std::strlen(text.c_str())) {
    kelexec::kelTFWarning(136, kStringTooLong, std::int32_t(kNameLimit));
    FMfreeTableLink(link);
    return answer(r, false);
  }
  int code = KELaddTableLink(d, nullptr, link);
  // A table that joins the model but leaves the tables unable to open is taken out again, and the
  // remaining ones are reopened. When that removal succeeds, code is 0 and has to be set to 33090,
  // or the method would answer true for a table that is no longer there.
  if (code == 0 && FMopenAllTables(d) != 0) {
    code = KELcloseTable(d, link);
    FMopenAllTables(d);
    if (code == 0) code = kInvalidTable;
  }
  warnCode(code);
  return answer(r, code == 0);
}

template <bool WithForm>
int dmRemoveTable(int, kelDatum* const* a, kelDatum* r) {
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, true);
  const std::string name = nameArg(a[WithForm ? 1 : 0], "dmRemoveTable", "tableName");
  TableLink* link = FMtableFromName(d, name.c_str(), 1);
  // An unknown name becomes 33090, so it is logged and answers false like a failed close.
  const int code = link ? KELcloseTable(d, link) : kInvalidTable;
  warnCode(code);
  return answer(r, code == 0);
}

template <bool WithForm>
int dmHasTable(int, kelDatum* const* a, kelDatum* r) {
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, false);
  const std::string name = nameArg(a[WithForm ? 1 : 0], "dmHasTable", "tableName");
  // An unknown name is an ordinary answer here, so nothing is logged.
  return answer(r, FMtableFromName(d, name.c_str(), 1) != nullptr);
}

// The link and field a dmPut or dmGet names; a missing one is logged and answers false.
bool fieldOf(UIManager* d, const std::string& table, const std::string& field, TableLink** link, WORD* number) {
  *link = FMtableFromName(d, table.c_str(), 1);
  if (!*link) {
    warnCode(kInvalidTable);
    return false;
  }
  *number = FMfieldNumber(*link, field.c_str(), 0);
  // Field number 0 stands for "no such field".
  if (!*number) {
    warnCode(kInvalidField);
    return false;
  }
  return true;
}
// Logs the underlying code first, then raises the given message with the table and field as its
// texts. The static strings are overwritten by the next failure.
[[noreturn]] void fieldFailed(int message, int code, const std::string& table, const std::string& field) {
  warnCode(code);
  static std::string t, f;  // the message is written after this frame has gone
  t = table, f = field;
  kelScriptError e{136, message};
  e.texts[0] = t.c_str();
  e.texts[1] = f.c_str();
  e.text = t.c_str();
  kelRaise(e);
}

template <bool WithForm>
int dmPut(int, kelDatum* const* a, kelDatum* r) {
  // False is stored up front, so the early returns below need only return 1.
  answer(r, false);
  UIManager* d = modelOf(a, WithForm);
  if (!d) return 1;
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  kelDatum* value = kelResolveOperand(p[2]);
  // An unassigned value ends the call before the names are read, so a bad name raises nothing in
  // that case.
  if (!kelCheckAssigned(value)) return 1;
  const std::string table = nameArg(p[0], "DMPut", "tableName"), field = nameArg(p[1], "DMPut", "fieldName");
  TableLink* link = nullptr;
  WORD number = 0;
  if (!fieldOf(d, table, field, &link, &number)) return 1;
  ValueProp v;
  // The conversion is found through the value's own class slot, so this method needs no case for
  // each type.
  kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(value, kelSlotToValueProp)(value, reinterpret_cast<std::uint8_t*>(&v));
  const int code = FMfieldPutValueProp(link, number, &v);
  if (code) fieldFailed(35008, code, table, field);
  return answer(r, true);
}

template <bool WithForm>
int dmGet(int, kelDatum* const* a, kelDatum* r) {
  answer(r, false);
  UIManager* d = modelOf(a, WithForm);
  if (!d) return 1;
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  const std::string table = nameArg(p[0], "DMGet", "tableName"), field = nameArg(p[1], "DMGet", "fieldName");
  TableLink* link = nullptr;
  WORD number = 0;
  if (!fieldOf(d, table, field, &link, &number)) return 1;
  ValueProp v;
  NewValueProp(&v);
  const int code = FMfieldGetValueProp(link, number, &v);
  // fieldFailed does not return, so the ValueProp has to be freed before it is called.
  if (code) {
    FreeValueProp(&v);
    fieldFailed(35009, code, table, field);
  }
  kelDatum* out = kelResolve(p[2]);
  // A variable of a fixed class keeps it and the assignment goes through that class's slot; any
  // other is first retyped to hold a ValueProp.
  if (!kelIsFixedClass(out)) kelRetype(out, kelClassValueProp);
  kelSlotOf<int (*)(kelDatum*, std::uint8_t*, int)>(out, kelSlotAssignValueProp)(
      out, reinterpret_cast<std::uint8_t*>(&v), 0x05);
  FreeValueProp(&v);
  return answer(r, true);
}

// A table link's property: Name, FullName, Readonly, and the model's words Parent, Index and
// LinkType; 0 or the code of the failure.
int linkProperty(TableLink* link, const std::string& name, kelDatum* out) {
  auto text = [&](const char* t) {
    kelRetype(out, kelClassString);
    kelAssignString(out, t ? t : "");
    return 0;
  };
  auto truth = [&](bool b) {
    kelRetype(out, kelClassLogical);
    kelAssignLong(out, b ? 1 : 0);
    return 0;
  };
  char buffer[300] = {};
  // Property names match without regard to case.
  if (strcasecmp(name.c_str(), "Name") == 0) {
    FMgetTableMonicker(link, buffer);
    return text(buffer);
  }
  if (strcasecmp(name.c_str(), "FullName") == 0) {
    const char* table = link->tableName ? link->tableName : "";
    // A table name that contains a colon is returned as it stands; otherwise the work alias is put
    // in front, so "orders.db" gives ":Work:orders.db".
    if (std::strchr(table, ':')) return text(table);
    return text((std::string(":Work:") + table).c_str());
  }
  if (strcasecmp(name.c_str(), "Readonly") == 0) return truth((link->linkOptions & TLO_READ_ONLY) != 0);
  if (strcasecmp(name.c_str(), "Parent") == 0) {
    // A link without a master leaves the buffer empty, so Parent is then an empty string.
    if (link->master) FMgetTableMonicker(link->master, buffer);
    return text(buffer);
  }
  if (strcasecmp(name.c_str(), "LinkType") == 0) {
    if (!link->master) return text("None");
    return text((link->linkOptions & TLO_ONE_TO_ONE) ? "One-to-one" : "One-to-many");
  }
  // Nothing has been written to out on this path, so it keeps what the caller put there.
  return kNoSuchProperty;
}

template <bool WithForm, bool IntoVariable>
int dmGetProperty(int, kelDatum* const* a, kelDatum* r) {
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  answer(r, false);
  // The variable is set to a logical false before anything can fail, so it does not keep an old
  // value after an early return or a raised error.
  if (IntoVariable) {
    kelDatum* v = kelResolve(p[2]);
    kelRetype(v, kelClassLogical);
    kelAssignLong(v, 0);
  }
  UIManager* d = modelOf(a, WithForm);
  if (!d) return 1;
  const std::string table = nameArg(p[0], "DMgetProp", "tableName");
  std::string property;
  // Unlike the table name, a property argument that gives no text raises nothing; the lookup goes
  // ahead with what the string holds.
  argText(p[1], property);
  TableLink* link = FMtableFromName(d, table.c_str(), 1);
  kelDatum* out = IntoVariable ? kelResolve(p[2]) : r;
  int code = kInvalidTable;
  if (link && out) code = linkProperty(link, property, out);
  if (code) {
    warnCode(code);
    if (!IntoVariable) answer(r, false);
  }
  // With a variable, r reports success or failure. Without one, r already holds the property
  // itself and must not be overwritten.
  return IntoVariable ? answer(r, code == 0) : 1;
}

constexpr std::uint8_t Fm = kelClassForm;
// In 113 to 122 the variant without a Form argument comes first in each pair; in 131 to 134 the
// one with it does. A number paired with the wrong variant would shift every argument by one.
const kelRoutineBinding kModelBindings[] = {
    {Fm, 113, "dmAddTable", dmAddTable<false>},
    {Fm, 114, "dmAddTable", dmAddTable<true>},
    {Fm, 115, "dmRemoveTable", dmRemoveTable<false>},
    {Fm, 116, "dmRemoveTable", dmRemoveTable<true>},
    {Fm, 117, "dmHasTable", dmHasTable<false>},
    {Fm, 118, "dmHasTable", dmHasTable<true>},
    {Fm, 119, "dmPut", dmPut<false>},
    {Fm, 120, "dmPut", dmPut<true>},
    {Fm, 121, "dmGet", dmGet<false>},
    {Fm, 122, "dmGet", dmGet<true>},
    {Fm, 131, "dmGetProperty", dmGetProperty<true, false>},
    {Fm, 132, "dmGetProperty", dmGetProperty<false, false>},
    {Fm, 133, "dmGetProperty", dmGetProperty<true, true>},
    {Fm, 134, "dmGetProperty", dmGetProperty<false, true>},
};
[[gnu::constructor]] void bindModel() {
  kelAddRoutineBindings(kModelBindings, int(sizeof kModelBindings / sizeof kModelBindings[0]));
}

}  // namespace
}  // namespace layoutrt::display
