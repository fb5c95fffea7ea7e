// The StringList class: numbered strings in a list of the string-list library, their ids, the
// walks that locate a pattern, the copies to and from a DynArray, and the list's file.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "RTL/pattern.h"
#include "kelrun/ui/display.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/sys/formlists.h"
#include "kelrun/ui/events.h"
#include "maker/txtlist.h"
#include "sys/sysvalues.h"

#pragma pack(push, 1)
struct kelStringListValue : kelDatum {
  std::uint32_t object;  // the library's handle of the list, 0 while the value owns none (unassigned)
  std::uint8_t reserved[26];
};
#pragma pack(pop)
static_assert(sizeof(kelStringListValue) == 36);

namespace kelsys {

namespace krstrlist {

using D = kelDatum;
using A = kelDatum* const*;

// The pattern of the last locate of each list, by the list's handle.
std::map<HTXTLIST, std::string> gPatterns;

// The message of a library code. Every code the methods meet ends the method; deleteString
// alone only warns of an id that holds no text.
int messageOf(int code) {
  switch (code) {
    case SL_ERR_NO_MEMORY: return 33025;
    case SL_ERR_NO_STRING: return 39425;
    case SL_ERR_BAD_LIST:
    case SL_ERR_ARGUMENT:
    case SL_ERR_ID_USED:
    case SL_END: return 34818;
    case SL_ERR_NO_FILE: return 39426;
    case SL_ERR_FORMAT: return 39427;
    case SL_ERR_TEMP_FILE: return 39428;
    case SL_ERR_NAME: return 39429;
    case SL_ERR_SAVE: return 39430;
    default: return 33026;
  }
}
// A library code other than success raises its message. Answers true.
bool check(int code) {
  if (code != SL_OK) raise(messageOf(code));
  return true;
}

[[noreturn]] void unassigned() {
  kelScriptError e{kelMsgClass, 34832};
  kelRaise(e);
}

kelStringListValue* valueOf(D* v) {
  v = kelResolveOperand(v);
  if (!v || v->classId != kelClassStringList) kelValueInternalError(34818, "kelstrl", __LINE__);
  return static_cast<kelStringListValue*>(v);
}
// Frees the list the value owns (if any) and makes it unassigned.
void clearList(D* v) {
  auto* s = static_cast<kelStringListValue*>(v);
  if (const HTXTLIST list = s->object) {  // copied out of the packed value
    SLfreeStrList(list);
    gPatterns.erase(list);
  }
  s->object = 0;
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}
// The value takes a list handle and becomes assigned.
void takeList(kelStringListValue* s, HTXTLIST list) {
  s->object = list;
  kelSetPlainAssigned(s);
}
// The list of the value, made when it has none and `make` is set.
HTXTLIST listOf(D* v, bool make) {
  kelStringListValue* s = valueOf(v);
  if (!s->object && make) {
    HTXTLIST list = 0;
    check(SLcreateStrList(&list, 1));
    takeList(s, list);
  }
  return s->object;
}
// A list the method needs: without one, 34832.
HTXTLIST needList(D* v) {
  HTXTLIST l = listOf(v, false);
  if (!l) unassigned();
  return l;
}
// A script id: a SmallInt, kept by the library as the 16 bits unsigned.
DWORD idArg(D* a) { return DWORD(std::uint16_t(std::int16_t(smallArg(a)))); }
std::int16_t scriptId(DWORD id) { return std::int16_t(std::uint16_t(id)); }

std::string textOf(HTXTLIST l, DWORD id) {
  DWORD n = 0;
  check(SLgetStrLen(l, id, &n));
  std::string text(n + 1, '\0');
  check(SLgetStr(l, id, text.data(), n + 1));
  text.resize(n);
  return text;
}

int addString(int, A a, D* r) {
  setSmall(r, 0);
  const std::string text = textArg(a[1]);
  HTXTLIST l = listOf(a[0], true);
  DWORD id = 0;
  check(SLaddStr(l, text.c_str(), &id));
  if (id > 32767) {  // the library ran out of SmallInt ids
    SLremoveStr(l, id);
    raise(39425);
  }
  return setSmall(r, scriptId(id));
}
// Adds a text under an id, or replaces the id's text when `replace` is set; an id in use is
// kept otherwise. Answers the library's code.
int putString(HTXTLIST l, DWORD id, const std::string& text, bool replace) {
  const int rc = SLaddStrByID(l, text.c_str(), id);
  if (rc == SL_ERR_ID_USED) return replace ? SLsetStr(l, id, text.c_str()) : SL_OK;
  return rc;
}
int setString(int, A a, D* r) {
  setLogical(r, false);
  const DWORD id = idArg(a[1]);
  const std::string text = textArg(a[2]);
  return setLogical(r, check(putString(listOf(a[0], true), id, text, true)));
}
int getString(int, A a, D* r) {
  setText(r, "");
  HTXTLIST l = needList(a[0]);
  return setText(r, textOf(l, idArg(a[1])));
}
int deleteString(int, A a, D* r) {
  setLogical(r, false);
  HTXTLIST l = needList(a[0]);
  const int rc = SLremoveStr(l, idArg(a[1]));
  if (rc == SL_ERR_NO_STRING) {  // a missing id is told, and the method goes on
    warn(messageOf(rc));
    return 1;
  }
  return setLogical(r, check(rc));
}
int empty(int, A a, D* r) { return setLogical(r, check(SLemptyStrList(needList(a[0])))); }
int isEmpty(int, A a, D* r) {
  DWORD n = 0;
  check(SLgetStrCount(needList(a[0]), &n));
  return setLogical(r, n == 0);
}
int isAssigned(int, A a, D* r) { return setLogical(r, listOf(a[0], false) != 0); }
int getFileName(int, A a, D* r) {
  char name[261] = "";
  if (SLgetStrName(needList(a[0]), name, sizeof name)) name[0] = 0;
  return setText(r, name);
}

// The walks: from the first string forwards, or from where the library's last walk stopped.
template <int Direction, bool FromStart>
int locate(int n, A a, D* r) {
  setSmall(r, 0);
  HTXTLIST l = needList(a[0]);
  std::string& pattern = gPatterns[l];
  if (n > 1) pattern = textArg(a[1]);
  kelPattern p;
  if (int rc = p.compile(pattern.c_str(), true)) raise(rc);
  p.setIgnoreCase(kelIsIgnoreCase());
  DWORD length = 0, id = 0;
  int rc = FromStart ? SLgetFirstStrID(l, &length, &id)
                     : Direction > 0 ? SLgetNextStrID(l, &length, &id) : SLgetPrevStrID(l, &length, &id);
  while (rc == SL_OK) {
    const std::string text = textOf(l, id);
    if (p.exec(text.data(), text.size())) return setSmall(r, scriptId(id));
    rc = Direction > 0 ? SLgetNextStrID(l, &length, &id) : SLgetPrevStrID(l, &length, &id);
  }
  if (rc != SL_END) check(rc);
  return 1;
}

int copyToArray(int, A a, D* r) {
  HTXTLIST l = needList(a[0]);
  D* d = kelResolveOperand(a[1]);
  kelDynEmpty(d);
  Temp t(kelInitString);
  DWORD length = 0, id = 0;
  int rc = SLgetFirstStrID(l, &length, &id);
  for (; rc == SL_OK; rc = SLgetNextStrID(l, &length, &id)) {
    char key[8];
    std::snprintf(key, sizeof key, "%d", int(scriptId(id)));
    const std::string text = textOf(l, id);
    kelStringSetText(t.v(), text.data(), text.size(), false);
    kelDynSetItem(d, key, t.v());
  }
  if (rc != SL_END) {
    kelDynEmpty(d);
    return setLogical(r, check(rc));
  }
  return setLogical(r, true);
}
int copyFromArray(int, A a, D* r) {
  setLogical(r, false);
  D* d = kelResolveOperand(a[1]);
  D* update = kelResolveOperand(a[2]);
  if (!kelIsAssigned(d) || !kelIsAssigned(update)) unassigned();
  Temp flag(kelInitLogical);
  convertArg(update, flag.v());
  const bool replace = static_cast<kelLogical*>(flag.v())->value != 0;
  HTXTLIST l = listOf(a[0], true);
  alignas(8) unsigned char storage[64] = {};
  D* it = reinterpret_cast<D*>(storage);
  kelInitDynIterator(it);
  kelDynIteratorAttach(it, d);
  const char* key = nullptr;
  D* value = nullptr;
  while (kelDynIteratorNext(it, &key, &value)) {
    const DWORD id = DWORD(std::uint16_t(std::int16_t(std::atoi(key ? key : ""))));
    std::string text;
    if (!tryTextArg(value, &text)) continue;
    if (const int rc = putString(l, id, text, replace)) {
      kelDestroy(it);
      check(rc);
      return 1;
    }
  }
  kelDestroy(it);
  return setLogical(r, true);
}

// A file name as the running form's session expands it, with ".vnr" when it has no extension.
std::string fileName(const std::string& given) {
  std::string full;
  if (int rc = expandName(given, &full)) raise(rc);
  const std::size_t base = full.find_last_of("\\/:");
  const std::size_t dot = full.find('.', base == std::string::npos ? 0 : base + 1);
  if (dot == std::string::npos) full += ".vnr";
  return full;
}
std::string fileName(D* arg) { return fileName(textArg(arg)); }

// The forms engine's string lists, registered when it loads.
const kelFormStringLists* gFormLists = nullptr;

// The string list of a form (by default the running script's) and the name the form gives its
// file: 34818 without a form, 34832 when the form has no list loaded.
HTXTLIST runningFormList(std::string* file, std::uint32_t object = kelHostCurrentSelf()) {
  char name[VNM_PATH_MAX + 1] = "";
  HTXTLIST list = 0;
  const int rc = gFormLists && gFormLists->listOf ? gFormLists->listOf(object, name, sizeof name, &list) : 34818;
  if (rc == 34832) unassigned();
  if (rc) raise(rc);
  if (!list) unassigned();
  if (file) *file = name;
  return list;
}

int load(int, A a, D* r) {
  setLogical(r, false);
  kelStringListValue* s = valueOf(a[0]);
  const std::string name = fileName(a[1]);
  clearList(s);  // a failed load leaves the value unassigned
  HTXTLIST list = 0;
  check(SLloadStrList(name.c_str(), &list, 1, 1, 1));
  takeList(s, list);
  return setLogical(r, true);
}
// The running form's list, read again from its file into a list of the value's own; the list the
// value owned is freed only once the new one is read.
int attachToFormList(D* const* a, D* r, std::uint32_t form) {
  setLogical(r, false);
  kelStringListValue* s = valueOf(a[0]);
  std::string given;
  runningFormList(&given, form);
  const std::string name = fileName(given);
  HTXTLIST list = 0;
  check(SLloadStrList(name.c_str(), &list, 0, 1, 0));
  clearList(s);
  takeList(s, list);
  return setLogical(r, true);
}
int attachToRunningForm(int, A a, D* r) { return attachToFormList(a, r, kelHostCurrentSelf()); }
// attach(fm Form) and attach(rpt Report): the list of the document the value designates (open,
// else 34995).
int attachToDocumentList(int, A a, D* r) {
  kelDisplay* d = kelDisplayOf(a[1]);
  if (!d) kelValueInternalError(34818, "strlist", __LINE__);
  kelDisplay::isOpen(d, 1);
  return attachToFormList(a, r, d->scope);
}
// The procedure: a string of the running form's own list.
int getFormString(int, A a, D* r) {
  setText(r, "");
  const DWORD id = idArg(a[0]);
  return setText(r, textOf(runningFormList(nullptr), id));
}

int saveToItsFile(int, A a, D* r) {
  setLogical(r, false);
  HTXTLIST l = listOf(a[0], false);
  if (!l) return 1;  // nothing to save, and nothing told
  return setLogical(r, check(SLsaveStrList(l, 1)));
}
int saveAs(int, A a, D* r) {
  setLogical(r, false);
  HTXTLIST l = needList(a[0]);
  const std::string name = fileName(a[1]);
  return setLogical(r, check(SLsaveStrListAs(name.c_str(), l, 1)));
}

void destructor(D* v, int flags) {
  clearList(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
kelDatum* refuseCopy(D*, void*) { kelValueInternalError(34818, "kelstrl", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "kelstrl", __LINE__); }
int classIdOf(D*) { return kelClassStringList; }
int sizeOf(D*) { return int(sizeof(kelStringListValue)); }
const kelClassDescription kDesc{kelClassStringList, "StringList"};
const kelClassDescription* descOf(D*) { return &kDesc; }

const kelSlotTable kTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearList), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty)});
  return t;
}();

// A new StringList owns no list: it is unassigned.
void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<D*>(storage), &kTable, kelClassStringList, kelFlagFixedClass | kelFlagOwnsStorage,
                sizeof(kelStringListValue));
  return storage;
}
const kelConstructorHooks<kelClassStringList, sizeof(kelStringListValue), &construct> gInstaller;

constexpr std::uint8_t SL = kelClassStringList;
const kelRoutineBinding kBindings[] = {
    {SL, 0, "addString", addString},
    {SL, 1, "attach", attachToRunningForm},
    {SL, 2, "attach", attachToDocumentList},
    {SL, 3, "attach", attachToDocumentList},
    {SL, 4, "copyToArray", copyToArray},
    {SL, 5, "copyFromArray", copyFromArray},
    {SL, 6, "deleteString", deleteString},
    {SL, 7, "empty", empty},
    {SL, 8, "getFileName", getFileName},
    {SL, 9, "getString", getString},
    {SL, 10, "getString", getFormString},
    {SL, 11, "isAssigned", isAssigned},
    {SL, 12, "isEmpty", isEmpty},
    {SL, 13, "load", load},
    {SL, 14, "locate", locate<1, true>},
    {SL, 15, "locateNext", locate<1, false>},
    {SL, 16, "locateNext", locate<1, false>},
    {SL, 17, "locatePrior", locate<-1, false>},
    {SL, 18, "locatePrior", locate<-1, false>},
    {SL, 19, "save", saveToItsFile},
    {SL, 20, "save", saveAs},
    {SL, 21, "setString", setString},
};

}  // namespace krstrlist

}  // namespace kelsys

void kelSetFormStringLists(const kelFormStringLists* lists) { kelsys::krstrlist::gFormLists = lists; }
const kelFormStringLists* kelFormStringListEntries() { return kelsys::krstrlist::gFormLists; }

namespace kelsys {

const kelRoutineBinding* kelStringListBindings(int* count) {
  *count = int(sizeof krstrlist::kBindings / sizeof krstrlist::kBindings[0]);
  return krstrlist::kBindings;
}

}  // namespace kelsys
