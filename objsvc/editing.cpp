// Method source editing and lookup by id and by name, for the method editor, the script run
// time and the delivery of forms without their sources.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "internal.h"

using namespace objsvc;

namespace {
const char* const kSectionNames[12] = {"init",    "uses",    "type",    "var",   "const",     "protos",
                                       "exports", "forward", "methods", "strip", "calcfield", "proc"};

DStable* tableOf(UIObject* o) {
  if (!o->sources) o->sources = new (std::nothrow) DStable();
  return o->sources;
}

void markChange(UIObject* o) {
  // Not built: the designer's change mark of the document (it does nothing in this edition).
  if (DsvtDocumentInfo* d = DsvtDocumentOf(o)) d->state |= kDocNeedsCompile;
}

DsvtCatalog* catalogOf(UIObject* o) {
  DsvtDocumentInfo* d = o ? DsvtDocumentOf(o) : nullptr;
  if (!d) return nullptr;
  if (!d->catalog) d->catalog = DsvtNewCatalog();
  return d->catalog;
}

// The hidden sources, at most 8000, in object-walk order.
constexpr size_t kHideLimit = 8 * 1000;
std::vector<char*> gHidden;
bool gHiding = false;
size_t gRestoreAt = 0;
int gHideResult = 0;
char gBlank[] = " ";  // the text a hidden slot shows; not owned by the slot

int hideSlot(void*, DStrio* slot) {
  if (!slot->source) return 0;
  if (gHidden.size() >= kHideLimit) {
    gHideResult = kUIRefused;
    return 0;  // beyond the store the source stays in place
  }
  gHidden.push_back(slot->source);
  slot->source = gBlank;
  slot->sourceLength = 1;
  return 0;
}

int restoreSlot(void*, DStrio* slot) {
  if (!slot->source || gRestoreAt >= gHidden.size()) return 0;
  if (slot->source != gBlank) return 0;
  slot->source = gHidden[gRestoreAt++];
  slot->sourceLength = std::uint32_t(std::strlen(slot->source));
  return 0;
}

std::uint16_t hideNode(UIObject* o, void*) {
  if (o->sources) o->sources->scan(hideSlot, nullptr);
  return 0;
}

std::uint16_t restoreNode(UIObject* o, void*) {
  if (o->sources) o->sources->scan(restoreSlot, nullptr);
  return 0;
}
}  // namespace

char* dsvtUnMangleName(const char* name, char* buffer) {
  if (!name) {
    if (buffer) buffer[0] = 0;
    return nullptr;
  }
  size_t n = 0;
  while (name[n] && static_cast<unsigned char>(name[n]) >= 32 && n < 259) {
    buffer[n] = name[n];
    ++n;
  }
  buffer[n] = 0;
  return buffer + n;
}

std::uint32_t dsvtGetIndex(UIObject* o, const char* name) {
  DsvtCatalog* c = catalogOf(o);
  return c ? c->methodIdOf(name) : kDsvtNone;
}

int dsvtLookupName(UIObject* o, std::uint32_t id, char* buffer, int size) {
  if (size > 0) buffer[0] = 0;
  DsvtCatalog* c = catalogOf(o);
  if (!c) return kUIRefused;
  const char* name = c->nameForMethodId(id);
  if (!name || !*name) return kUIRefused;
  std::snprintf(buffer, size_t(size), "%s", name);
  if (id > 32 && !(id & 0x8000) && o->sources) {
    for (std::uint32_t i = 0; i < o->sources->count; ++i)
      if (o->sources->slots[i].id == id) return 0;
    return kUIRefused;
  }
  return 0;
}

int dsvtLookupUnMangledName(UIObject* o, std::uint32_t id, char* buffer, int size) {
  if (size <= 0) return kUIRefused;
  char name[260];
  if (dsvtLookupName(o, id, name, sizeof name)) {
    buffer[0] = 0;
    return kUIRefused;
  }
  char plain[260];
  dsvtUnMangleName(name, plain);
  std::snprintf(buffer, size_t(size), "%s", plain);
  return 0;
}

int dsvtIsBuiltinIndex(const char* name, std::uint32_t* id, int mangled) {
  *id = kDsvtNone;
  if (!name) return 0;
  char plain[260];
  if (mangled)
    std::snprintf(plain, sizeof plain, "%s", name);
  else
    dsvtUnMangleName(name, plain);
  for (int i = 0; i < kDsvtBuiltIns; ++i)
    if (builtinNames()[i] && compareNoCase(plain, builtinNames()[i]) == 0) {
      *id = std::uint32_t(i);
      return 1;
    }
  for (int k = 0; k < 12; ++k)
    if (compareNoCase(plain, kSectionNames[k]) == 0) {
      *id = 0x8000u + std::uint32_t(k);
      return 1;
    }
  return 0;
}

int dsvtFindDsvtIndexOf(UIObject* o, const char* name, std::uint32_t* id, int mangled) {
  *id = kDsvtNone;
  if (!o || !name) return 0;
  if (o->sources && o->sources->findByName(name, id, mangled) == 0) return 1;
  std::uint32_t b;
  if (dsvtIsBuiltinIndex(name, &b, mangled) && b <= 32 && o->cls->baseMethods &&
      o->cls->baseMethods[b].kind != kHandlerNone) {
    *id = b;
    return 1;
  }
  *id = kDsvtNone;
  return 0;
}

int dsvtCatalogMethod(UIObject* o, const char* name, std::uint32_t* id) {
  DsvtCatalog* c = catalogOf(o);
  if (!c) return kUIRefused;
  return c->addName(name, id, false) ? 0 : kUIRefused;
}

int dsvtForgetMethod(UIObject* o, std::uint32_t id) {
  DsvtCatalog* c = catalogOf(o);
  if (c) c->removeById(id);
  return 0;
}

int dsvtLookupDetails(UIObject* o, std::uint32_t id, const char** source) {
  *source = o && o->sources ? o->sources->source(id) : nullptr;
  return *source ? 0 : kUIRefused;
}

int dsvtScanSource(UIObject* o, void* data, int (*callback)(void* info, DStrio* slot)) {
  if (!o || !o->sources || !callback) return 0;
  DsvtScanInfo info{data, o, o->sources};
  return o->sources->scan(callback, &info);
}

int dsvtNewSource(UIObject* o, std::uint32_t id, const char* name, const char* source) {
  if (!o) return 0;
  DStable* t = tableOf(o);
  if (!t) return kUIOutOfMemory;
  char catalogName[260] = {};
  if (!name || !*name) {
    DsvtCatalog* c = catalogOf(o);
    if (!c || !c->findNameFor(id, catalogName, sizeof catalogName)) return kUIRefused;
    name = catalogName;
  }
  markChange(o);
  return t->replace(id, name, source);
}

int dsvtReserveName(UIObject* o, const char* name, std::uint32_t* id) {
  if (!o) return kUIRefused;
  DStable* t = tableOf(o);
  DsvtCatalog* c = catalogOf(o);
  if (!t || !c) return kUIRefused;
  if (name && *name) {
    if (t->findByName(name, id, 0) == 0) return 0;
    std::uint32_t b;
    if (dsvtIsBuiltinIndex(name, &b, 0)) {
      std::uint32_t index;
      if (t->findSlot(b, &index) == 0) {
        *id = b;
        t->slots[index].setSource(b, name, nullptr);
        return 0;
      }
    }
  } else {
    if (*id > 32 && !(*id & 0x8000)) return kUIRefused;
    name = c->nameForMethodId(*id);
    if (!name || !*name) return kUIRefused;
    if (t->source(*id)) return 0;
  }
  std::uint32_t newId = c->methodIdOf(name);
  if (newId == kDsvtNone && !c->addName(name, &newId, false)) return kUIRefused;
  *id = newId;
  return t->add(newId, name, nullptr);
}

int dsvtReplaceSource(UIObject* o, std::uint32_t id, const char* source) {
  DStable* t = tableOf(o);
  if (!t) return kUIOutOfMemory;
  markChange(o);
  return t->replace(id, nullptr, source);
}

int dsvtRemoveSource(UIObject* o, std::uint32_t id) {
  if (!o || !o->sources) return 0;
  markChange(o);
  return o->sources->remove(id);
}

int dsvtDeleteMethod(UIObject* o, std::uint32_t id) {
  if (!o || !o->sources) return 0;
  if (o->sources->canDelete(id)) {
    markChange(o);
    return o->sources->remove(id);
  }
  char text[80];
  if (!loadString(4817, text, sizeof text)) return kUIRefused;
  MessageBoxA(nullptr, text, nullptr, MB_TASKMODAL);
  return 0;
}

int dsvtDeleteCalcField(UIObject* o) { return dsvtDeleteMethod(o, 24); }

int dsvtGetSource(UIObject* o, std::uint32_t id, const char** source) {
  *source = o && o->sources ? o->sources->source(id) : nullptr;
  return *source ? 0 : kUIRefused;
}

void dsvtGetSourceLine(UIObject* o, std::uint32_t id, int line, char* buffer, int size) {
  if (size <= 0) return;
  buffer[0] = 0;
  const char* s = o && o->sources ? o->sources->source(id) : nullptr;
  if (!s || line < 1) return;
  for (int n = 1; n < line; ++n) {
    const char* cr = std::strchr(s, '\r');
    if (!cr) return;
    s = cr + 1;
    if (*s == '\n') ++s;
  }
  int k = 0;
  while (s[k] && s[k] != '\r' && s[k] != '\n' && k < size - 1) {
    buffer[k] = s[k];
    ++k;
  }
  buffer[k] = 0;
}

void dsvtRemoveAllMethods(UIObject* document) {
  if (document) UIOenumerate(document, dsvtRemoveDVTNode, nullptr, 0, 1);
}

int dsvtGetMethodByName(UIObject* o, const char* name, const char** source) {
  *source = nullptr;
  std::uint32_t id;
  if (!dsvtFindDsvtIndexOf(o, name, &id, 0)) return kUIRefused;
  return dsvtGetSource(o, id, source);
}

int dsvtSetMethodByName(UIObject* o, const char* name, const char* source) {
  if (!o || !name) return kUIRefused;
  markChange(o);
  std::uint32_t id;
  if (!dsvtFindDsvtIndexOf(o, name, &id, 0))
    if (int rc = dsvtCatalogMethod(o, name, &id)) return rc;
  DStable* t = tableOf(o);
  if (!t) return kUIOutOfMemory;
  return t->replace(id, name, source);
}

int dsvtDeleteMethodByName(UIObject* o, const char* name) {
  if (!o) return kUIRefused;
  std::uint32_t id;
  if (!dsvtFindDsvtIndexOf(o, name, &id, 0)) return kUIRefused;
  if (!o->sources) return 0;
  markChange(o);
  return o->sources->remove(id);
}

int dsvtHideSource(UIObject* document) {
  gHidden.clear();
  gRestoreAt = 0;
  gHideResult = 0;
  gHiding = true;
  if (document) UIOenumerate(document, hideNode, nullptr, 0, 1);
  return gHideResult;
}

int dsvtRestoreSource(UIObject* document) {
  if (!gHiding) return 0;
  gRestoreAt = 0;
  if (document) UIOenumerate(document, restoreNode, nullptr, 0, 1);
  gHidden.clear();
  gHiding = false;
  return 0;
}
