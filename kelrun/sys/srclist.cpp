// Source listings of scripts: the methods of a design object (and of what it contains) as rows
// of a table or as a text file with a marker line before and after each method.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/ansidrv.h"
#include "coresvc/fastmem.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/RTL/library.h"
#include "kelrun/sys/sourcelists.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "sys/envsave.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"
#include "win32/file.h"

namespace kelsys {

namespace krsrclist {

using D = kelDatum;
using A = kelDatum* const*;

const kelSourceObjects* gObjects = nullptr;

// One listed method: the object's full name, the method's name and its source as stored.
struct Method {
  std::string object, name, source;
};

// The module sections first, then every method id up to the object's highest.
constexpr std::uint32_t kSections[] = {32769, 32770, 32771, 32772};

void listObject(std::uint32_t object, std::vector<Method>* out) {
  if (!object || gObjects->isSkipped(object)) return;
  char full[256] = "";
  gObjects->fullName(object, full);
  if (!full[0]) return;
  auto add = [&](std::uint32_t id) {
    const char* source = gObjects->source(object, id);
    if (!source || !*source) return;
    std::string name = gObjects->methodName(object, id) ? gObjects->methodName(object, id) : "";
    for (std::size_t i = 0; i < name.size(); ++i)
      if (static_cast<unsigned char>(name[i]) < 32) {
        name.resize(i);
        break;
      }
    out->push_back({full, name, source});
  };
  for (std::uint32_t id : kSections) add(id);
  const std::uint32_t highest = gObjects->highestMethodId(object);
  for (std::uint32_t id = 0; id <= highest; ++id) add(id);
}

// The methods of the object's tree, in listing order.
std::vector<Method> methodsOf(std::uint32_t object, bool recurse) {
  std::vector<Method> out;
  if (!gObjects) return out;
  gObjects->walk(
      object, recurse ? 1 : 0,
      [](std::uint32_t o, void* data) { listObject(o, static_cast<std::vector<Method>*>(data)); }, &out);
  return out;
}

// A listing runs on the listed object's behalf: it is the current self, with its form's context,
// until the listing ends, when the caller's state comes back.
class ListedSelf {
 public:
  explicit ListedSelf(std::uint32_t object) {
    const kelInterpreterHooks* h = keldb::kelInterpreter();
    if (h && h->setSelf) h->setSelf(object);
  }

 private:
  SavedEnv saved_;
};

int writeTable(std::uint32_t object, const std::string& table, bool recurse) {
  ListedSelf self(object);
  std::vector<ResultRow> rows;
  for (const Method& m : methodsOf(object, recurse)) {
    // Tabs are written as spaces to the next column of three.
    std::string text = m.source;
    if (char* expanded = ExpandTabs(m.source.c_str(), 3)) {
      if (*expanded) text = expanded;
      fastfree(expanded);
    }
    rows.push_back({m.object, m.name, text});
  }
  return writeResultTable(
      table, {{resultFieldName(27191), 'A', 128}, {resultFieldName(27192), 'A', 128}, {resultFieldName(27193), 'M', 64}},
      0, rows);
}

// The file is made anew (or emptied) and written in one pass.
int writeFile(std::uint32_t object, const std::string& name, bool recurse) {
  ListedSelf self(object);
  std::string full;
  if (int rc = expandName(name, &full)) return rc;
  const HFILE file = _lcreat(full.c_str(), 0);
  if (file == HFILE_ERROR) {
    warn(34877, "System", "enumSourceToFile", name.c_str(), 27461);
    return 33026;
  }
  bool written = true;
  auto put = [&](const std::string& text) {
    if (!text.empty() && _lwrite(file, text.data(), UINT(text.size())) != text.size()) written = false;
  };
  for (const Method& m : methodsOf(object, recurse)) {
    put(";|BeginMethod|" + m.object + "|" + m.name + "|\r\n");
    put(m.source);
    put("\r\n;|EndMethod|" + m.object + "|" + m.name + "|\r\n");
  }
  _lclose(file);
  return written ? 0 : 33026;
}

// The arguments from `at` on: the table or file name and the recurse flag (True when omitted);
// false when one cannot be read.
bool listingArgs(A a, int at, int count, std::string* name, bool* recurse) {
  if (!tryTextArg(a[at], name) || name->size() > 260) return false;
  *recurse = true;
  if (count < 2) return true;
  Temp flag(kelInitLogical);
  try {
    convertArg(kelResolveOperand(a[at + 1]), flag.v());
  } catch (const kelScriptError&) {
    return false;
  }
  *recurse = static_cast<kelLogical*>(flag.v())->value != 0;
  return true;
}

// Lists from an object: False for a document loaded in compiled form, without a message.
int listFrom(D* r, std::uint32_t object, bool toFile, const std::string& name, bool recurse) {
  const std::uint32_t document = object && gObjects ? gObjects->documentOf(object) : 0;
  if (!document || gObjects->isDelivered(document)) return 1;
  return answerCode(r, toFile ? writeFile(object, name, recurse) : writeTable(object, name, recurse));
}

// EnumSource and EnumSourceToFile of the running form's document: False for an argument that
// cannot be read, without a message.
template <bool ToFile, int N>
int enumSource(int, A a, D* r) {
  setLogical(r, false);
  std::string name;
  bool recurse = true;
  if (!listingArgs(a, 0, N, &name, &recurse)) return 1;
  const std::uint32_t document = gObjects ? gObjects->documentOf(kelHostCurrentSelf()) : 0;
  return listFrom(r, document, ToFile, name, recurse);
}

// The object a Form, Script, Library or UIObject value designates (a document value: its
// document), 0 for none.
std::uint32_t designated(D* receiver) {
  // A UIObject value stands for its object here, not for the object's Value.
  D* v = receiver && receiver->classId != kelClassUIObject ? kelResolveOperand(receiver) : receiver;
  if (!v) return 0;
  if (v->classId == kelClassLibrary) return kelLibraryDocument(v);
  if (kelDisplay* d = kelDisplayOf(v)) return d->object && gObjects ? gObjects->documentOf(d->object) : 0;
  if (v->classId != kelClassUIObject) return 0;
  kelUIObject plain;  // other values of the class (ports, bindings) keep other records
  kelInitUIObject(&plain);
  if (v->table.get() != plain.table.get()) return 0;
  // Bound to its object, or named: resolved relative to its scope or the running self as the
  // value resolves itself.
  const kelDisplayServices* forms = kelGetDisplayServices();
  std::uint32_t object = forms && forms->resolve ? forms->resolve(v) : 0;
  if (!object && !(forms && forms->resolve)) object = static_cast<kelReference*>(v)->object;
  return object && gObjects && gObjects->documentOf(object) ? object : 0;
}

// EnumSource and EnumSourceToFile of the value's document or object.
template <bool ToFile, int N>
int enumSourceOf(int, A a, D* r) {
  setLogical(r, false);
  std::string name;
  bool recurse = true;
  if (!listingArgs(a, 1, N, &name, &recurse)) return 1;
  return listFrom(r, designated(a[0]), ToFile, name, recurse);
}

constexpr std::uint8_t F = kelClassForm, L = kelClassLibrary, S = kelClassScript, U = kelClassUIObject;
const kelRoutineBinding kBindings[] = {
    {F, 2, "EnumSource", enumSource<false, 1>},
    {F, 3, "EnumSourceToFile", enumSource<true, 1>},
    {F, 4, "EnumSource", enumSource<false, 2>},
    {F, 5, "EnumSourceToFile", enumSource<true, 2>},
    {F, 6, "EnumSource", enumSourceOf<false, 2>},
    {F, 7, "EnumSourceToFile", enumSourceOf<true, 2>},
    {F, 8, "EnumSource", enumSourceOf<false, 1>},
    {F, 9, "EnumSourceToFile", enumSourceOf<true, 1>},
    {S, 4, "EnumSource", enumSourceOf<false, 2>},
    {S, 5, "EnumSource", enumSourceOf<false, 1>},
    {S, 6, "EnumSourceToFile", enumSourceOf<true, 2>},
    {S, 7, "EnumSourceToFile", enumSourceOf<true, 1>},
    {L, 14, "EnumSource", enumSourceOf<false, 2>},
    {L, 15, "EnumSourceToFile", enumSourceOf<true, 2>},
    {L, 16, "EnumSource", enumSourceOf<false, 1>},
    {L, 17, "EnumSourceToFile", enumSourceOf<true, 1>},
    {U, 193, "EnumSource", enumSourceOf<false, 2>},
    {U, 194, "EnumSourceToFile", enumSourceOf<true, 2>},
    {U, 195, "EnumSource", enumSourceOf<false, 1>},
    {U, 196, "EnumSourceToFile", enumSourceOf<true, 1>},
};

}  // namespace krsrclist

const kelRoutineBinding* kelSourceListingBindings(int* count) {
  *count = int(sizeof krsrclist::kBindings / sizeof krsrclist::kBindings[0]);
  return krsrclist::kBindings;
}

}  // namespace kelsys

void kelSetSourceObjects(const kelSourceObjects* objects) { kelsys::krsrclist::gObjects = objects; }
const kelSourceObjects* kelSourceObjectEntries() { return kelsys::krsrclist::gObjects; }

std::uint16_t PrintSourceToTable(std::uint32_t object, const char* tableName, int recurse) {
  if (!object) return 33026;
  return std::uint16_t(kelsys::krsrclist::writeTable(object, tableName ? tableName : "", recurse != 0));
}
