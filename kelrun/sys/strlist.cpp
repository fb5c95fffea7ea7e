// The StringList class: numbered strings kept by the value, their ids, the walks that locate
// a pattern, and the copies to and from a DynArray.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "RTL/pattern.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/strings.h"
#include "sys/sysvalues.h"

#pragma pack(push, 1)
struct kelStringListValue : kelDatum {
  std::uint32_t object;  // handle of the list, 0 while the value owns none (unassigned)
  std::uint8_t reserved[26];
};
#pragma pack(pop)
static_assert(sizeof(kelStringListValue) == 36);

namespace kelsys {

namespace {

using D = kelDatum;
using A = kelDatum* const*;

struct StrList {
  std::map<std::int16_t, std::string> items;
  std::string fileName;
  std::string pattern;  // of the last locate
  bool positioned = false;
  std::int16_t position = 0;  // the id the last walk stopped on
};

kelHandleTable<StrList> gLists;

StrList* listOf(D* v, bool make) {
  v = kelResolveOperand(v);
  if (!v || v->classId != kelClassStringList) kelTFError1(34818, "kelstrl", __LINE__);
  auto* s = static_cast<kelStringListValue*>(v);
  StrList* l = s->object ? gLists.get(s->object) : nullptr;
  if (!l && make) {
    l = new StrList;
    s->object = gLists.add(l);
    if (!s->object) {
      delete l;
      kelTFError1(33025, "kelstrl", __LINE__);
    }
    kelSetPlainAssigned(v);
  }
  return l;
}
// A list the method needs: without one, 34832.
StrList* needList(D* v) {
  StrList* l = listOf(v, false);
  if (!l) {
    kelScriptError e{136, 34832};
    kelRaise(e);
  }
  return l;
}
std::int16_t idArg(D* a) { return std::int16_t(smallArg(a)); }

void clearList(D* v) {
  auto* s = static_cast<kelStringListValue*>(v);
  if (s->object) delete gLists.release(s->object);
  s->object = 0;
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}

// The first free id from 1.
std::int16_t freeId(const StrList* l) {
  std::int16_t id = 1;
  while (l->items.count(id) && id < 32767) ++id;
  return id;
}

int addString(int, A a, D* r) {
  setSmall(r, 0);
  const std::string text = textArg(a[1]);
  StrList* l = listOf(a[0], true);
  if (l->items.size() >= 32767) raise(39425);
  const std::int16_t id = freeId(l);
  l->items[id] = text;
  return setSmall(r, id);
}
int setString(int, A a, D* r) {
  setLogical(r, false);
  const std::int16_t id = idArg(a[1]);
  const std::string text = textArg(a[2]);
  listOf(a[0], true)->items[id] = text;
  return setLogical(r, true);
}
int getString(int, A a, D* r) {
  setText(r, "");
  StrList* l = needList(a[0]);
  const std::int16_t id = idArg(a[1]);
  auto it = l->items.find(id);
  if (it == l->items.end()) raise(39425);
  return setText(r, it->second);
}
int deleteString(int, A a, D* r) {
  setLogical(r, false);
  StrList* l = needList(a[0]);
  const std::int16_t id = idArg(a[1]);
  if (!l->items.erase(id)) {
    warn(39425);
    return 1;
  }
  return setLogical(r, true);
}
int empty(int, A a, D* r) {
  needList(a[0])->items.clear();
  return setLogical(r, true);
}
int isEmpty(int, A a, D* r) { return setLogical(r, needList(a[0])->items.empty()); }
int isAssigned(int, A a, D* r) { return setLogical(r, listOf(a[0], false) != nullptr); }
int getFileName(int, A a, D* r) { return setText(r, needList(a[0])->fileName); }

// Whether a text matches the remembered pattern (the simple style, case as the locate setting).
bool matches(kelPattern& p, const std::string& text) { return p.exec(text.data(), text.size()); }

// The walks: from the first string forwards, or from where the last one stopped.
template <int Direction, bool FromStart>
int locate(int n, A a, D* r) {
  setSmall(r, 0);
  StrList* l = needList(a[0]);
  if (n > 1) l->pattern = textArg(a[1]);
  kelPattern p;
  if (int rc = p.compile(l->pattern.c_str(), true)) raise(rc);
  p.setIgnoreCase(kelIsIgnoreCase());
  if (l->items.empty()) return 1;
  auto it = l->items.begin();
  if (!FromStart) {
    if (!l->positioned) return 1;
    it = l->items.find(l->position);
    if (it == l->items.end()) return 1;
    if (Direction > 0) {
      ++it;
    } else {
      if (it == l->items.begin()) return 1;
      --it;
    }
  }
  for (;;) {
    if (it == l->items.end()) return 1;
    if (matches(p, it->second)) {
      l->positioned = true;
      l->position = it->first;
      return setSmall(r, it->first);
    }
    if (Direction > 0) {
      ++it;
    } else {
      if (it == l->items.begin()) return 1;
      --it;
    }
  }
}

int copyToArray(int, A a, D* r) {
  StrList* l = needList(a[0]);
  D* d = kelResolveOperand(a[1]);
  kelDynEmpty(d);
  Temp t(kelInitString);
  for (const auto& [id, text] : l->items) {
    char key[8];
    std::snprintf(key, sizeof key, "%d", int(id));
    kelStringSetText(t.v(), text.data(), text.size(), false);
    kelDynSetItem(d, key, t.v());
  }
  return setLogical(r, true);
}
int copyFromArray(int, A a, D* r) {
  setLogical(r, false);
  D* d = kelResolveOperand(a[1]);
  D* update = kelResolveOperand(a[2]);
  if (!kelIsAssigned(d) || !kelIsAssigned(update)) {
    kelScriptError e{136, 34832};
    kelRaise(e);
  }
  Temp flag(kelInitLogical);
  convertArg(update, flag.v());
  const bool replace = static_cast<kelLogical*>(flag.v())->value != 0;
  StrList* l = listOf(a[0], true);
  alignas(8) unsigned char storage[64] = {};
  D* it = reinterpret_cast<D*>(storage);
  kelInitDynIterator(it);
  kelDynIteratorAttach(it, d);
  const char* key = nullptr;
  D* value = nullptr;
  while (kelDynIteratorNext(it, &key, &value)) {
    const std::int16_t id = std::int16_t(std::atoi(key ? key : ""));
    std::string text;
    if (!tryTextArg(value, &text)) continue;
    if (l->items.count(id) && !replace) continue;
    l->items[id] = text;
  }
  kelDestroy(it);
  return setLogical(r, true);
}

void destructor(D* v, int flags) {
  clearList(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
kelDatum* refuseCopy(D*, void*) { kelTFError1(34818, "kelstrl", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelTFError1(34818, "kelstrl", __LINE__); }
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
// Not built: load, save and attach, with the string-list file and the forms' string lists.
const kelRoutineBinding kBindings[] = {
    {SL, 0, "addString", addString},
    {SL, 4, "copyToArray", copyToArray},
    {SL, 5, "copyFromArray", copyFromArray},
    {SL, 6, "deleteString", deleteString},
    {SL, 7, "empty", empty},
    {SL, 8, "getFileName", getFileName},
    {SL, 9, "getString", getString},
    {SL, 11, "isAssigned", isAssigned},
    {SL, 12, "isEmpty", isEmpty},
    {SL, 14, "locate", locate<1, true>},
    {SL, 15, "locateNext", locate<1, false>},
    {SL, 16, "locateNext", locate<1, false>},
    {SL, 17, "locatePrior", locate<-1, false>},
    {SL, 18, "locatePrior", locate<-1, false>},
    {SL, 21, "setString", setString},
};

}  // namespace

const kelRoutineBinding* kelStringListBindings(int* count) {
  *count = int(sizeof kBindings / sizeof kBindings[0]);
  return kBindings;
}

}  // namespace kelsys
