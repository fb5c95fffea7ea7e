// The string lists of form documents as the script class library reads them (StringList's
// attach and the getString procedure): given to the library when this engine loads.
#include <cstdio>

#include "internal.h"
#include "kelrun/sys/formlists.h"

namespace layoutrt {
namespace {

int listOf(std::uint32_t object, char* fileName, int size, HTXTLIST* list) {
  if (size > 0) fileName[0] = 0;
  *list = 0;
  UIObject* o = UIOfromHandle(object);
  const FormMgr* f = o ? FMrecord(UIOmanager(o)) : nullptr;
  if (!f) return 34818;
  if (!f->stringList) return 34832;
  if (size > 0) std::snprintf(fileName, size_t(size), "%s", f->stringListFile ? f->stringListFile : "");
  *list = HTXTLIST(std::uintptr_t(f->stringList));
  return 0;
}

const kelFormStringLists kLists{listOf};

struct Registration {
  Registration() { kelSetFormStringLists(&kLists); }
  ~Registration() {
    if (kelFormStringListEntries() == &kLists) kelSetFormStringLists(nullptr);
  }
} gRegistration;

}  // namespace
}  // namespace layoutrt
