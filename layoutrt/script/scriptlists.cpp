// What the script class library reads of form documents: their string lists (StringList's
// attach and the getString procedure) and their objects' script sources (the source
// listings). Both are given to the library when this engine loads.
#include <cstdio>

#include "internal.h"
#include "kelrun/sys/formlists.h"
#include "kelrun/sys/sourcelists.h"
#include "objsvc/methods.h"

namespace layoutrt {
namespace lrscriptlists {

// Answers the script library's questions about form documents through two tables of functions,
// kLists and kSources. Objects pass in and out as handles, and each function looks its handle up
// again, so no object pointer is kept between calls. The static gRegistration hands both tables
// over when it is constructed and withdraws them when it is destroyed.
int listOf(std::uint32_t object, char* fileName, int size, HTXTLIST* list) {
  if (size > 0) fileName[0] = 0;
  *list = 0;
  UIObject* o = UIOfromHandle(object);
  const FormMgr* f = o ? FMrecord(UIOmanager(o)) : nullptr;
  // Both outputs are cleared by now, so either error leaves a null list and, given a buffer, an
  // empty name.
  if (!f) return 34818;
  if (!f->stringList) return 34832;
  if (size > 0) std::snprintf(fileName, size_t(size), "%s", f->stringListFile ? f->stringListFile : "");
  *list = HTXTLIST(std::uintptr_t(f->stringList));
  return 0;
}
const kelFormStringLists kLists{listOf};

// ---- Script sources ---------------------------------------------------------------------------

constexpr std::uint32_t kModeUnlisted = 0x2;  // mode bit of an object the listings leave out

std::uint32_t documentOf(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  return o ? UIOhandle(UIOmanager(o)) : 0;
}
int isDelivered(std::uint32_t document) {
  UIObject* d = UIOfromHandle(document);
  // The FMrecord test must come before the cast: only an object with a form record is read as a
  // FormDocument.
  return d && FMrecord(d) && (static_cast<FormDocument*>(d)->documentFlags & kFMDelivered) ? 1 : 0;
}
std::uint16_t anyMethods(UIObject* o, void* found) {
  if (!dsvtHasKelMethods(o)) return 0;
  *static_cast<bool*>(found) = true;
  return 1;  // found: the walk stops
}
struct Walk {
  void (*visit)(std::uint32_t, void*);
  void* data;
};
std::uint16_t visitOne(UIObject* o, void* walk) {
  auto* w = static_cast<Walk*>(walk);
  w->visit(UIOhandle(o), w->data);
  return 0;
}
void walk(std::uint32_t object, int recurse, void (*visit)(std::uint32_t, void*), void* data) {
  UIObject* o = UIOfromHandle(object);
  if (!o) return;
  bool found = false;
  // The first pass only asks whether any object reached has methods; without one, nothing is
  // visited.
  UIOenumerate(o, anyMethods, &found, 0, 1);
  if (!found) return;
  Walk w{visit, data};
  // The second pass visits objects with and without methods alike; with recurse 0 the caller's own
  // handle is the single visit.
  if (recurse)
    UIOenumerate(o, visitOne, &w, 1, recurse);
  else
    visit(object, data);
}
int isSkipped(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  // A handle that no longer leads to an object counts as skipped.
  return !o || (o->modeBits & kModeUnlisted) ? 1 : 0;
}
void fullName(std::uint32_t object, char* buffer) { UIOfullName(UIOfromHandle(object), nullptr, buffer); }
const char* source(std::uint32_t object, std::uint32_t id) {
  UIObject* o = UIOfromHandle(object);
  return o && o->sources ? o->sources->source(id) : nullptr;
}
std::uint32_t highestMethodId(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  std::uint32_t highest = 0;
  if (!o || !o->sources) return 0;
  for (std::uint32_t i = 0; i < o->sources->count; ++i) {
    const DStrio& slot = o->sources->slots[i];
    // Slots may stand in any order. With sources under ids 3, 7 and 0x8005 the answer is 7; an id
    // whose text is empty does not count, and 0 means none.
    if (!(slot.id & 0x8000) && slot.source && *slot.source && slot.id > highest) highest = slot.id;
  }
  return highest;
}
const char* methodName(std::uint32_t object, std::uint32_t id) {
  DsvtCatalog* c = DsvtCatalogOf(UIOfromHandle(object));
  return c ? c->nameForMethodId(id) : nullptr;
}
const kelSourceObjects kSources{documentOf, isDelivered, walk, isSkipped, fullName, source, highestMethodId, methodName};

struct Registration {
  Registration() {
    kelSetFormStringLists(&kLists);
    kelSetSourceObjects(&kSources);
  }
  ~Registration() {
    // Withdrawn only while still the current table, so that one set later by other code survives.
    if (kelFormStringListEntries() == &kLists) kelSetFormStringLists(nullptr);
    if (kelSourceObjectEntries() == &kSources) kelSetSourceObjects(nullptr);
  }
} gRegistration;

}  // namespace lrscriptlists
}  // namespace layoutrt
