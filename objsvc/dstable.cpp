// The method tables of a design object: compiled methods sorted by id for dispatch, and the
// method sources with their names, including the resolution of duplicate names and ids.
#include <cstdio>
#include <cstdlib>

#include "coresvc/biostream.h"
#include "internal.h"
#include "kelcomp/kelcomp.h"

using namespace objsvc;

namespace {
std::uint32_t gNextToken = 1;
}

DsvtHandler DsvtNativeHandlerOf(DsvtNativeHandler routine) {
  DsvtHandler h{};
  if (!routine) return h;
  h.kind = kHandlerNative;
  h.token = gNextToken++;
  h.native = routine;
  return h;
}

DsvtHandler DsvtScriptHandlerOf(const kelexec::kelCompiledMethod& method) {
  DsvtHandler h{};
  h.kind = kHandlerScript;
  h.token = gNextToken++;
  h.method = method;
  return h;
}

// ---------------------------------------------------------------------------------------------
void DVtrio::init() {
  std::memset(this, 0, sizeof *this);
  id = kDsvtNone;
}

void DVtrio::fini() {
  // The parameter description is the compiler's aggregate record, owned by the entry.
  delete static_cast<AggregatorInfo*>(parameters);
  parameters = nullptr;
  std::free(lineTable);
  lineTable = nullptr;
  id = kDsvtNone;
}

int DVtrio::clone(const DVtrio& from) {
  *this = from;
  parameters = nullptr;
  lineTable = nullptr;
  if (from.parameters) {
    parameters = new (std::nothrow) AggregatorInfo(*static_cast<const AggregatorInfo*>(from.parameters));
    if (!parameters) return kUIOutOfMemory;
  }
  if (from.lineTable && from.lineTable[0]) {
    const size_t bytes = size_t(from.lineTable[0]) * 4 + 8;
    lineTable = static_cast<std::uint32_t*>(std::malloc(bytes));
    if (!lineTable) return kUIOutOfMemory;
    std::memcpy(lineTable, from.lineTable, bytes);
  }
  return 0;
}

int DVtable::init(std::uint32_t n) {
  count = 0;
  shares = 0;
  hooked = 0;
  entries = nullptr;
  if (!n) return 0;
  entries = static_cast<DVtrio*>(std::calloc(n, sizeof(DVtrio)));
  if (!entries) return kUIOutOfMemory;
  for (std::uint32_t i = 0; i < n; ++i) entries[i].init();
  count = n;
  return 0;
}

void DVtable::fini() {
  for (std::uint32_t i = 0; i < count; ++i) entries[i].fini();
  std::free(entries);
  entries = nullptr;
  count = 0;
}

int DVtable::clone(const DVtable& from) {
  fini();
  if (int rc = init(from.count)) return rc;
  hooked = from.hooked;
  for (std::uint32_t i = 0; i < count; ++i)
    if (int rc = entries[i].clone(from.entries[i])) return rc;
  return 0;
}

DVtrio* DVtable::findI(std::uint32_t id, std::uint32_t* insertAt) {
  if (insertAt) *insertAt = 0;
  if (!count) return nullptr;
  std::uint32_t lo = 0, hi = count, mid = 0;
  for (;;) {
    mid = (lo + hi) / 2;
    if (lo >= mid) break;
    if (id < entries[mid].id)
      hi = mid;
    else if (id == entries[mid].id)
      return &entries[mid];
    else
      lo = mid;
  }
  if (entries[mid].id == id) return &entries[mid];
  if (insertAt) *insertAt = mid + (entries[mid].id < id ? 1 : 0);
  return nullptr;
}

int DVtable::add(const DVtrio& entry) {
  std::uint32_t at = 0;
  // An id the table already holds is refused: ids stay unique.
  if (findI(entry.id, &at)) return kUIRefused;
  auto* grown = static_cast<DVtrio*>(std::malloc(sizeof(DVtrio) * (count + 1)));
  if (!grown) return kUIOutOfMemory;
  if (at) std::memcpy(grown, entries, sizeof(DVtrio) * at);
  if (count > at) std::memcpy(grown + at + 1, entries + at, sizeof(DVtrio) * (count - at));
  setHooked(entry.id);
  std::free(entries);
  entries = grown;
  ++count;
  return entries[at].clone(entry);
}

void DVtable::setHooked(std::uint32_t id) {
  if (id <= 32) hooked |= 1u << (id % 32);
}

int DVtable::scan(int (*callback)(void*, DVtrio*), void* info) {
  for (std::uint32_t i = 0; i < count; ++i)
    if (entries[i].id != kDsvtNone)
      if (int r = callback(info, &entries[i])) return r;
  return 0;
}

// ---------------------------------------------------------------------------------------------
void DStrio::init() {
  std::memset(this, 0, sizeof *this);
  id = kDsvtNone;
}

void DStrio::fini() {
  delete messages;
  std::free(name);
  std::free(source);
  init();
}

int DStrio::setSource(std::uint32_t newId, const char* newName, const char* newSource) {
  delete messages;
  messages = nullptr;
  prototypeToken = 0;
  sourceLength = 0;
  char* s = newSource && *newSource ? heapCopy(newSource) : nullptr;
  if (newSource && *newSource && !s) return kUIOutOfMemory;
  std::free(source);
  source = s;
  if (s) sourceLength = std::uint32_t(std::strlen(s));
  if (newName != name) {
    char* n = newName && *newName ? heapCopy(newName) : nullptr;
    if (newName && *newName && !n) return kUIOutOfMemory;
    std::free(name);
    name = n;
  }
  id = newId;
  return 0;
}

int DStrio::readSource(BIOSTRUCT* stream, std::uint32_t newId, std::uint32_t nameLength, std::uint32_t length) {
  std::free(name);
  std::free(source);
  name = source = nullptr;
  sourceLength = 0;
  id = kDsvtNone;
  if (length > 0x7FFFFFF || nameLength > 0xFFFF) return kUIRefused;
  // More than the stream holds (module block streams do not know their size).
  if (!(stream->flags & BIO_SRC_MODULE) && LONG(length) >= bioGetRestSize(stream)) return kUIRefused;
  char* s = static_cast<char*>(std::malloc(length + 1));
  if (!s) return kUIOutOfMemory;
  if (int rc = bioRead(stream, s, LONG(length + 1))) {
    std::free(s);
    return rc;
  }
  s[length] = 0;
  char* n = nullptr;
  if (nameLength) {
    n = static_cast<char*>(std::malloc(nameLength + 1));
    if (!n) {
      std::free(s);
      return kUIOutOfMemory;
    }
    if (int rc = bioRead(stream, n, LONG(nameLength + 1))) {
      std::free(s);
      std::free(n);
      return rc;
    }
    n[nameLength] = 0;
  }
  source = s;
  sourceLength = std::uint32_t(std::strlen(s));
  name = n;
  id = newId;
  return 0;
}

int DStable::init(std::uint32_t n) {
  count = 0;
  shares = 0;
  slots = nullptr;
  if (!n) return 0;
  slots = static_cast<DStrio*>(std::calloc(n, sizeof(DStrio)));
  if (!slots) return kUIOutOfMemory;
  for (std::uint32_t i = 0; i < n; ++i) slots[i].init();
  count = n;
  return 0;
}

void DStable::fini() {
  for (std::uint32_t i = 0; i < count; ++i) slots[i].fini();
  std::free(slots);
  slots = nullptr;
  count = 0;
}

int DStable::findSlot(std::uint32_t id, std::uint32_t* index) {
  // The slot holding the id wins over a free slot before it, so an id is never held twice.
  std::int64_t firstFree = -1;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (slots[i].id == id) {
      *index = i;
      return 0;
    }
    if (slots[i].id == kDsvtNone && firstFree < 0) firstFree = i;
  }
  if (firstFree >= 0) {
    *index = std::uint32_t(firstFree);
    slots[firstFree].id = id;
    return 0;
  }
  *index = 0;
  return kUIRefused;
}

DStrio* DStable::find(std::uint32_t id) {
  std::uint32_t i;
  return findSlot(id, &i) ? nullptr : &slots[i];
}
const char* DStable::source(std::uint32_t id) {
  DStrio* s = find(id);
  return s ? s->source : nullptr;
}
const char* DStable::name(std::uint32_t id) {
  DStrio* s = find(id);
  return s ? s->name : nullptr;
}
DSTerrors* DStable::errors(std::uint32_t id) {
  DStrio* s = find(id);
  return s ? s->messages : nullptr;
}
void DStable::resetErrors() {
  for (std::uint32_t i = 0; i < count; ++i) {
    delete slots[i].messages;
    slots[i].messages = new (std::nothrow) DSTerrors();
  }
}
int DStable::catalog(UIObject* o) {
  DsvtCatalog* c = DsvtCatalogOf(o);
  if (!c) return kUIRefused;
  for (std::uint32_t i = 0; i < count; ++i) {
    const DStrio& s = slots[i];
    if (s.id == kDsvtNone || s.id <= 33 || !s.name || c->hasName(s.name)) continue;
    std::uint32_t id;
    if (!c->addName(s.name, &id, false)) return kUIOutOfMemory;
  }
  return 0;
}
char* DStable::copyOfSource(std::uint32_t id) {
  const char* s = source(id);
  return s && *s ? heapCopy(s) : nullptr;
}

int DStable::findName(std::uint32_t id, char* buffer, int size) {
  if (size > 0) buffer[0] = 0;
  DStrio* s = find(id);
  if (!s) return kUIRefused;
  std::snprintf(buffer, size_t(size), "%s", s->name ? s->name : "");
  return 0;
}

int DStable::findByName(const char* wanted, std::uint32_t* id, int mangled) {
  *id = kDsvtNone;
  if (!wanted) return kUIRefused;
  char a[260], b[260];
  if (mangled)
    std::snprintf(a, sizeof a, "%s", wanted);
  else
    dsvtUnMangleName(wanted, a);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (slots[i].id == kDsvtNone || !slots[i].name) continue;
    if (mangled)
      std::snprintf(b, sizeof b, "%s", slots[i].name);
    else
      dsvtUnMangleName(slots[i].name, b);
    if (compareNoCase(a, b) == 0) {
      *id = slots[i].id;
      return 0;
    }
  }
  return kUIRefused;
}

int DStable::add(std::uint32_t id, const char* n, const char* s) {
  auto* grown = static_cast<DStrio*>(std::realloc(slots, sizeof(DStrio) * (count + 1)));
  if (!grown) return kUIOutOfMemory;
  slots = grown;
  slots[count].init();
  ++count;
  return slots[count - 1].setSource(id, n, s);
}

int DStable::replace(std::uint32_t id, const char* n, const char* s) {
  std::uint32_t i;
  if (findSlot(id, &i)) return add(id, n, s);
  return slots[i].setSource(id, n, s);
}

int DStable::remove(std::uint32_t id) {
  std::uint32_t i;
  if (findSlot(id, &i)) return kUIRefused;
  return removeSlot(i);
}

int DStable::removeSlot(std::uint32_t index) {
  if (index >= count) return kUIRefused;
  slots[index].fini();
  std::memmove(&slots[index], &slots[index + 1], sizeof(DStrio) * (count - index - 1));
  --count;
  slots[count].init();
  return 0;
}

int DStable::setFlags(std::uint32_t id, std::uint32_t bits, int on) {
  DStrio* s = find(id);
  if (!s) return kUIRefused;
  if (on)
    s->flags |= bits;
  else
    s->flags &= ~bits;
  return 0;
}

bool DStable::canDelete(std::uint32_t id) {
  for (std::uint32_t i = 0; i < count; ++i)
    if (slots[i].id == id) return !(slots[i].flags & 1);
  return true;
}

void DStable::removeEmpties() {
  for (std::uint32_t i = 0; i < count;) {
    if (!(slots[i].flags & 1) && (!slots[i].source || !*slots[i].source)) {
      removeSlot(i);
      i = 0;
    } else {
      ++i;
    }
  }
}

int DStable::clone(const DStable& from) {
  fini();
  if (int rc = init(from.count)) return rc;
  scopeToken = from.scopeToken;
  for (std::uint32_t i = 0; i < count; ++i)
    if (int rc = slots[i].setSource(from.slots[i].id, from.slots[i].name, from.slots[i].source)) return rc;
  return 0;
}

int DStable::scan(int (*callback)(void*, DStrio*), void* info) {
  for (std::uint32_t i = 0; i < count; ++i)
    if (slots[i].id != kDsvtNone)
      if (int r = callback(info, &slots[i])) return r;
  return 0;
}

int DStable::rename(std::uint32_t id, const char* newName, DsvtCatalog* catalog) {
  std::uint32_t i;
  if (findSlot(id, &i)) return 0;
  std::uint32_t newId = kDsvtNone;
  if (catalog && !catalog->addName(newName, &newId, false)) return kUIOutOfMemory;
  DStrio& slot = slots[i];
  if (!slot.name || std::strcmp(slot.name, newName) != 0) {
    char* copy = heapCopy(newName);
    if (!copy) return kUIRefused;
    std::free(slot.name);
    slot.name = copy;
  }
  const std::uint32_t oldId = slot.id;
  slot.id = 0xFFFFFFFFu;
  std::uint32_t other = 0;
  bool found = false;
  for (std::uint32_t k = 0; k < count; ++k)
    if (slots[k].id == newId) {
      other = k;
      found = true;
      break;
    }
  slot.id = newId;
  if (found) slots[other].id = oldId;
  return 0;
}

int DStable::renumber(std::uint32_t id, DsvtCatalog* catalog) {
  if (id < 34) return 0;
  DStrio* s = find(id);
  if (!s || !s->name || !catalog) return 0;
  std::uint32_t newId;
  if (!catalog->addName(s->name, &newId, false)) return kUIOutOfMemory;
  s->id = newId;
  return 0;
}

int DStable::cleanup(DsvtCatalog* catalog) {
  if (!count) return 0;
  for (std::uint32_t i = 0; i < count; ++i)
    if (slots[i].name && slots[i].id != kDsvtNone) {
      char name[260];
      std::snprintf(name, sizeof name, "%s", slots[i].name);
      rename(slots[i].id, name, catalog);
    }
  int resolved = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    std::int64_t a = -1, b = -1;
    for (std::uint32_t i = 0; i < count && a < 0; ++i) {
      if (slots[i].id == kDsvtNone) continue;
      char x[260], y[260];
      dsvtUnMangleName(slots[i].name, x);
      for (std::uint32_t j = i + 1; j < count; ++j) {
        if (slots[j].id == kDsvtNone) continue;
        dsvtUnMangleName(slots[j].name, y);
        if (slots[j].id == slots[i].id || (x[0] && compareNoCase(x, y) == 0)) {
          a = i;
          b = j;
          break;
        }
      }
    }
    if (a < 0) break;
    char na[300], nb[300];
    std::snprintf(na, sizeof na, "Dup%d_%s", int(a), slots[a].name ? slots[a].name : "");
    std::snprintf(nb, sizeof nb, "Dup%d_%s", int(b), slots[b].name ? slots[b].name : "");
    // The second slot takes a name of its own first, so the two no longer share an id.
    std::uint32_t ida = kDsvtNone, idb = kDsvtNone;
    if (catalog) {
      catalog->addName(na, &ida, false);
      catalog->addName(nb, &idb, false);
    }
    std::free(slots[a].name);
    slots[a].name = heapCopy(na);
    std::free(slots[b].name);
    slots[b].name = heapCopy(nb);
    if (catalog) {
      slots[a].id = ida;
      slots[b].id = idb;
    }
    resolved = 1;
  }
  return resolved;
}

int DStable::readSource(BIOSTRUCT* stream, std::uint32_t n) {
  if (int rc = init(n)) return rc;
  for (std::uint32_t e = 0; e < n; ++e) {
    std::uint16_t head[3];
    if (int rc = bioRead(stream, head, 6)) return rc;
    std::uint32_t i;
    if (findSlot(head[0], &i)) {
      if (int rc = add(kDsvtNone, nullptr, nullptr)) return rc;
      i = count - 1;
    }
    if (int rc = slots[i].readSource(stream, head[0], head[2], head[1])) return rc;
  }
  return 0;
}

int DStable::readSource32(BIOSTRUCT* stream, std::uint32_t n) {
  for (std::uint32_t e = 0; e < n; ++e) {
    std::uint8_t head[8];
    if (int rc = bioRead(stream, head, 8)) return rc;
    const std::uint32_t id = std::uint32_t(head[0] | head[1] << 8);
    const std::uint32_t nameLength = std::uint32_t(head[2] | head[3] << 8);
    std::uint32_t length;
    std::memcpy(&length, head + 4, 4);
    std::uint32_t i;
    if (findSlot(id, &i)) {
      if (int rc = add(kDsvtNone, nullptr, nullptr)) return rc;
      i = count - 1;
    }
    if (int rc = slots[i].readSource(stream, id, nameLength, length)) return rc;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
namespace {
void releaseDVT(DVtable*& t) {
  if (!t) return;
  if (t->shares)
    --t->shares;
  else
    deleteDVT(t);
  t = nullptr;
}
void releaseDST(DStable*& t) {
  if (!t) return;
  if (t->shares) {
    --t->shares;
  } else {
    t->fini();
    delete t;
  }
  t = nullptr;
}
}  // namespace

DVtable* createDVT() { return new (std::nothrow) DVtable(); }

void deleteDVT(DVtable* t) {
  if (!t) return;
  t->fini();
  delete t;
}

void dsvtRemove(UIObject* o) {
  if (!o) return;
  releaseDVT(o->methods);
  releaseDST(o->sources);
}

std::uint16_t dsvtRemoveDVTNode(UIObject* o, void*) {
  if (o) releaseDVT(o->methods);
  return 0;
}

std::uint16_t dsvtRemoveDSTNode(UIObject* o, void*) {
  if (o) releaseDST(o->sources);
  return 0;
}

int dsvtClone(UIObject* from, UIObject* to, std::uint32_t flags) {
  dsvtRemove(to);
  if (flags & 0x10) {
    to->methods = from->methods;
    to->sources = from->sources;
    if (to->methods) ++to->methods->shares;
    if (to->sources) ++to->sources->shares;
    return 0;
  }
  if (!from->sources || !from->sources->count) return 0;
  if (from->methods) {
    to->methods = createDVT();
    if (!to->methods) return kUIOutOfMemory;
    if (int rc = to->methods->clone(*from->methods)) return rc;
  }
  to->sources = new (std::nothrow) DStable();
  if (!to->sources) return kUIOutOfMemory;
  return to->sources->clone(*from->sources);
}

int dsvtCopySource(UIObject* from, UIObject* to) {
  if (!from->sources) {
    releaseDST(to->sources);
    return 0;
  }
  if (!to->sources) to->sources = new (std::nothrow) DStable();
  if (!to->sources) return kUIOutOfMemory;
  return to->sources->clone(*from->sources);
}

void dsvtCount(UIObject* o, std::uint32_t* sources, std::uint32_t* compiled) {
  if (!o) return;
  if (o->sources) *sources += o->sources->count;
  if (o->methods) *compiled += o->methods->count;
}

std::uint32_t dsvtGetMethodCount(UIObject* o) { return o && o->sources ? o->sources->count : 0; }

int dsvtHasKelMethods(UIObject* o) { return dsvtGetMethodCount(o) != 0; }
