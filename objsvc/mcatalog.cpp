// The method catalog of a document: every method name of its objects with its method id, the
// built-in event names and the module section names, and the document records beside it.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "internal.h"
#include "kelexec/module.h"

namespace objsvc {
namespace {
int gInitCount = 0;
char* gBuiltins[kDsvtBuiltIns + 1];

const char* const kSections[12] = {"init",    "uses",    "type",    "var",   "const",     "protos",
                                   "exports", "forward", "methods", "strip", "calcfield", "proc"};

std::map<UIManager*, DsvtDocumentInfo>& documents() {
  static std::map<UIManager*, DsvtDocumentInfo> d;
  return d;
}
}  // namespace

const char* const* builtinNames() { return gBuiltins; }

DsvtDocumentInfo* documentHoldingCode(std::uint32_t cell, UIManager** document) {
  for (auto& [m, d] : documents()) {
    const kelexec::kelBoundModule* b = d.bound;
    if (b && b->codeBase && cell >= b->codeBase && cell - b->codeBase < b->header.codeSize) {
      if (document) *document = m;
      return &d;
    }
  }
  return nullptr;
}

void documentsRelease() {
  for (auto& [m, d] : documents()) DsvtDeleteCatalog(d.catalog), releaseBound(d);
  documents().clear();
}

}  // namespace objsvc

using namespace objsvc;

std::uint32_t DsvtNameHash(const char* name) {
  std::uint32_t h = 0;
  for (int i = 0; name && name[i] && i < 31; ++i) {
    const unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[i])));
    h = ((h << 5) | (h >> 11)) & 0xFFFF;
    h ^= c;
  }
  return h;
}

std::uint32_t DsvtSectionId(const char* name) {
  if (!name) return 0;
  if (compareNoCase(name, "Uses") == 0) return 0x8001;
  if (compareNoCase(name, "Type") == 0) return 0x8002;
  if (compareNoCase(name, "Var") == 0) return 0x8003;
  if (compareNoCase(name, "Const") == 0) return 0x8004;
  if (compareNoCase(name, "Proc") == 0) return 27;
  if (compareNoCase(name, "CalcField") == 0) return 24;
  return 0;
}

int dsvtInit() {
  if (gInitCount++) return 0;
  for (int i = 0; i < kDsvtBuiltIns; ++i) {
    char text[32];
    if (!loadString(4700u + unsigned(i), text, 31)) {
      --gInitCount;
      for (int k = 0; k < i; ++k) std::free(gBuiltins[k]), gBuiltins[k] = nullptr;
      return kUIRefused;
    }
    gBuiltins[i] = static_cast<char*>(std::calloc(1, 32));
    if (!gBuiltins[i]) return kUIRefused;
    std::snprintf(gBuiltins[i], 32, "%s", text);
  }
  gBuiltins[kDsvtBuiltIns] = nullptr;
  return 0;
}

void dsvtFini() {
  if (gInitCount <= 0 || --gInitCount) return;
  for (int i = 0; i < kDsvtBuiltIns; ++i) {
    std::free(gBuiltins[i]);
    gBuiltins[i] = nullptr;
  }
}

const char* dsvtBuiltinName(int id) { return id >= 0 && id < kDsvtBuiltIns ? gBuiltins[id] : nullptr; }

DsvtCatalog::DsvtCatalog(std::uint32_t n) {
  if (n && reserve(n) == 0) addDefaults();
}

DsvtCatalog::~DsvtCatalog() { release(); }

void DsvtCatalog::release() {
  for (std::uint32_t i = 0; i < count; ++i) std::free(names ? names[i] : nullptr);
  std::free(hashes);
  std::free(uses);
  std::free(ids);
  std::free(names);
  hashes = uses = ids = nullptr;
  names = nullptr;
  count = capacity = 0;
}

int DsvtCatalog::reserve(std::uint32_t n) {
  if (n <= capacity) return 0;
  auto* h = static_cast<std::uint32_t*>(std::realloc(hashes, sizeof(std::uint32_t) * n));
  if (h) hashes = h;
  auto* u = static_cast<std::uint32_t*>(std::realloc(uses, sizeof(std::uint32_t) * n));
  if (u) uses = u;
  auto* d = static_cast<std::uint32_t*>(std::realloc(ids, sizeof(std::uint32_t) * n));
  if (d) ids = d;
  auto* s = static_cast<char**>(std::realloc(names, sizeof(char*) * n));
  if (s) names = s;
  if (!h || !u || !d || !s) return kUIOutOfMemory;
  capacity = n;
  return 0;
}

int DsvtCatalog::addDefaults() {
  builtIns = kDsvtBuiltIns;
  for (int i = 0; i < kDsvtBuiltIns; ++i) {
    const char* name = gBuiltins[i];
    if (!name) return 0;
    std::uint32_t id;
    if (!addName(name, &id, true) || id != std::uint32_t(i)) return 0;
  }
  std::uint32_t id;
  for (const char* s : {"Uses", "Type", "Var", "Const", "Proc"}) addName(s, &id, true);
  return 1;
}

void DsvtCatalog::reset() {
  release();
  if (reserve(33) == 0) addDefaults();
}

int DsvtCatalog::indexOf(const char* name) const {
  if (!name || !names) return -1;
  const std::uint32_t h = DsvtNameHash(name);
  for (std::uint32_t i = 0; i < count; ++i)
    if (hashes[i] == h && names[i] && compareNoCase(names[i], name) == 0) return int(i);
  return -1;
}

std::uint32_t DsvtCatalog::methodIdOf(const char* name) const {
  if (!names || !name) return kDsvtNone;
  const int i = indexOf(name);
  if (i >= 0) return ids[i];
  const std::uint32_t s = DsvtSectionId(name);
  return s ? s : kDsvtNone;
}

const char* DsvtCatalog::nameForMethodId(std::uint32_t id) const {
  if (!names) return "";
  for (std::uint32_t i = 0; i < count; ++i)
    if (ids[i] == id && names[i]) return names[i];
  switch (id) {
    case 0x8001: return "Uses";
    case 0x8002: return "Type";
    case 0x8003: return "Var";
    case 0x8004: return "Const";
    default: return "";
  }
}

bool DsvtCatalog::isBuiltIn(const char* name, std::uint32_t* id) const {
  *id = kDsvtNone;
  if (!name || !*name) return false;
  *id = methodIdOf(name);
  return *id != kDsvtNone;
}

int DsvtCatalog::addName(const char* name, std::uint32_t* id, bool builtIn) {
  if (!name || !*name) return 0;
  if (!names && reserve(33)) return 0;
  const int at = indexOf(name);
  if (at >= 0) {
    ++uses[at];
    *id = ids[at];
    return 1;
  }
  if (count == capacity && reserve(capacity + 16)) return 0;
  std::uint32_t newId;
  if (builtIn) {
    const std::uint32_t s = DsvtSectionId(name);
    newId = s ? s : count;
  } else {
    newId = count + 254;
  }
  char* copy = heapCopy(name);
  if (!copy) return 0;
  names[count] = copy;
  hashes[count] = DsvtNameHash(name);
  uses[count] = 1;
  ids[count] = newId;
  ++count;
  *id = newId;
  return 1;
}

int DsvtCatalog::rebuildId(const char* name, std::uint32_t* id) {
  if (*id < 33 || (*id & 0x8000)) return 1;
  if (!name || !*name) return 0;
  return addName(name, id, false);
}

bool DsvtCatalog::findNameFor(std::uint32_t id, char* buffer, int size) const {
  std::snprintf(buffer, size_t(size), "%s", nameForMethodId(id));
  return buffer[0] != 0;
}

bool DsvtCatalog::findNameAt(std::uint32_t position, char* buffer, int size) const {
  if (size > 0) buffer[0] = 0;
  if (position >= count || !names[position]) return false;
  std::snprintf(buffer, size_t(size), "%s", names[position]);
  return true;
}

namespace {
int dropAt(DsvtCatalog* c, int at) {
  if (at < 0) return 0;
  if (c->uses[at] < 2) {
    std::free(c->names[at]);
    c->names[at] = nullptr;
    c->hashes[at] = 0;
    c->uses[at] = 0;
  } else {
    --c->uses[at];
  }
  return 1;
}
}  // namespace

int DsvtCatalog::removeByName(const char* name) { return dropAt(this, indexOf(name)); }

int DsvtCatalog::removeById(std::uint32_t id) {
  for (std::uint32_t i = 0; i < count; ++i)
    if (ids[i] == id && names[i]) return dropAt(this, int(i));
  return 0;
}

DsvtCatalog* DsvtCatalog::clone() const {
  if (!count) return nullptr;
  auto* c = new (std::nothrow) DsvtCatalog(0);
  if (!c) return nullptr;
  if (c->reserve(capacity)) {
    delete c;
    return nullptr;
  }
  c->builtIns = builtIns;
  std::memcpy(c->hashes, hashes, sizeof(std::uint32_t) * count);
  std::memcpy(c->uses, uses, sizeof(std::uint32_t) * count);
  std::memcpy(c->ids, ids, sizeof(std::uint32_t) * count);
  for (std::uint32_t i = 0; i < count; ++i) c->names[i] = names[i] ? heapCopy(names[i]) : nullptr;
  c->count = count;
  return c;
}

DsvtCatalog* DsvtNewCatalog() { return new (std::nothrow) DsvtCatalog(33); }
void DsvtDeleteCatalog(DsvtCatalog* c) { delete c; }
DsvtCatalog* DsvtCloneCatalog(const DsvtCatalog* c) { return c ? c->clone() : nullptr; }
const char* DsvtNameForMethodId(const DsvtCatalog* c, std::uint32_t id) { return c ? c->nameForMethodId(id) : nullptr; }
void DsvtUnMangledNameForMethodId(const DsvtCatalog* c, std::uint32_t id, char* buffer) {
  buffer[0] = 0;
  if (c) dsvtUnMangleName(c->nameForMethodId(id), buffer);
}

DsvtDocumentInfo::DsvtDocumentInfo() : designInfo(kelexec::kelCreateKelDI()) {}
DsvtDocumentInfo::~DsvtDocumentInfo() { kelexec::kelDestroyKelDI(&designInfo); }

DsvtDocumentInfo* DsvtDocumentOf(UIObject* o) {
  UIManager* m = UIOmanager(o);
  if (!m) return nullptr;
  // Not built: the forms engine's document class keeps these fields in its own record.
  return &documents()[m];
}

void DsvtForgetDocument(UIManager* m) {
  auto it = documents().find(m);
  if (it == documents().end()) return;
  DsvtDeleteCatalog(it->second.catalog);
  releaseBound(it->second, m);
  documents().erase(it);
}

DsvtCatalog* DsvtCatalogOf(UIObject* o) {
  DsvtDocumentInfo* d = o ? DsvtDocumentOf(o) : nullptr;
  return d ? d->catalog : nullptr;
}
