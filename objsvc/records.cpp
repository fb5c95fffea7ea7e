// Method records in documents: the catalog record of the methods section and the method record
// of every object, written and read through the tagged-record stream.
#include <cstdlib>
#include <vector>

#include "coresvc/biostream.h"
#include "internal.h"

namespace objsvc {
namespace {
constexpr std::uint16_t kCatalogTag = 28, kShortTag = 29, kLongTag = 63;
constexpr std::uint32_t kLongSource = 0xC000;

// Closes a record; a record being read is first passed over to its end, so that what was not
// read of it (or a record of another tag) is skipped.
int closeWith(BIOSTRUCT* s, BIORECORD* r, int rc) {
  if (s->flags & BIO_READ) {
    const LONG limit = r->shortLength > 0 ? r->shortLength : r->longLength;
    const LONG rest = limit - (bioGetPosition(s) - r->start);
    if (rest > 0) {
      const int skipped = bioSeekForRead(s, rest);
      if (!rc) rc = skipped;
    }
  }
  const int closed = bioCloseRecord(s, r);
  return rc ? rc : closed;
}

// The process-wide reading state: one document is read at a time.
struct OldTable {
  DStable table;
  std::uint16_t parent = 0xFFFF;
  std::uint16_t index = 0;
  bool read = false;
};
struct ReadState {
  DsvtCatalog* catalog = nullptr;
  bool noStream = false;
  bool belongsToDocument = false;
  bool older = false;
  std::vector<std::uint16_t> idTable;
  std::vector<OldTable> oldTables;
} gRead;

void freeOld() {
  for (OldTable& t : gRead.oldTables) t.table.fini();
  gRead.oldTables.clear();
  gRead.idTable.clear();
}

// Ends a read without closing it: the catalog it made for itself (a document's stays the
// document's) and its older tables go with it.
void dropRead() {
  freeOld();
  if (gRead.catalog && !gRead.belongsToDocument) DsvtDeleteCatalog(gRead.catalog);
  gRead = ReadState{};
}

// The older layout's catalog record: k names for the method ids 0 to k-1.
int oldBeginRead(BIOSTRUCT* s, BIORECORD* r, const std::uint8_t head[6], DsvtCatalog* catalog) {
  const std::uint32_t k = std::uint32_t(head[0] | head[1] << 8), t = std::uint32_t(head[2] | head[3] << 8);
  gRead.older = true;
  gRead.idTable.assign(k, 0xFFFF);
  gRead.oldTables.assign(t, OldTable{});
  LONG rest = (r->shortLength > 0 ? r->shortLength : r->longLength) - (bioGetPosition(s) - r->start);
  // A damaged length reaches no further than the stream does.
  if (!(s->flags & BIO_SRC_MODULE) && rest > bioGetRestSize(s)) return kUIRefused;
  std::vector<char> names(size_t(rest > 0 ? rest : 0));
  if (rest > 0)
    if (int rc = bioRead(s, names.data(), rest)) return rc;
  size_t at = 0;
  for (std::uint32_t i = 0; i < k; ++i) {
    if (at >= names.size()) return kUIRefused;
    const void* end = std::memchr(names.data() + at, 0, names.size() - at);
    if (!end) return kUIRefused;
    std::uint32_t id = i;
    if (i > 32 && names[at] && !catalog->addName(names.data() + at, &id, false)) return kUIRefused;
    gRead.idTable[i] = std::uint16_t(id);
    at = size_t(static_cast<const char*>(end) - names.data()) + 1;
  }
  return 0;
}

// Merges a table of the older layout with its parents: the parent's entries first, then its own.
int mergeOld(std::uint32_t index, DStable* into, int depth) {
  if (index >= gRead.oldTables.size() || depth > kUIMaxNesting) return 0;
  OldTable& t = gRead.oldTables[index];
  if (t.parent != 0xFFFF && t.parent != index)
    if (int rc = mergeOld(t.parent, into, depth + 1)) return rc;
  for (std::uint32_t i = 0; i < t.table.count; ++i) {
    const DStrio& e = t.table.slots[i];
    if (e.id == kDsvtNone || !e.source) continue;
    if (int rc = into->replace(e.id, e.name, e.source)) return rc;
  }
  return 0;
}

int oldLoad(UIObject* o, BIOSTRUCT* s) {
  int first = -1;
  for (;;) {
    std::uint16_t tag = 0;
    if (bioPeekNewRecord(s, &tag) || tag != kShortTag) break;
    BIORECORD r{};
    if (int rc = bioOpenRecord(s, &r)) return rc;
    std::uint16_t head[3];
    if (int rc = bioRead(s, head, 6)) return closeWith(s, &r, rc);
    if (head[0] & 0x8000) {
      // A closing record: its entries are skipped, and the record after it goes unread.
      closeWith(s, &r, 0);
      BIORECORD next{};
      if (bioOpenRecord(s, &next) == 0) closeWith(s, &next, 0);
      break;
    }
    if (head[0] >= gRead.oldTables.size()) return closeWith(s, &r, kUIRefused);
    OldTable& t = gRead.oldTables[head[0]];
    t.table.fini();
    t.index = head[0];
    t.parent = head[1];
    t.read = true;
    if (first < 0) first = head[0];
    int rc = 0;
    for (std::uint32_t e = 0; !rc && e < head[2]; ++e) {
      std::uint16_t eh[3];
      rc = bioRead(s, eh, 6);
      DStrio slot;
      slot.init();
      if (!rc) rc = slot.readSource(s, eh[0], eh[2], eh[1]);
      if (rc) break;
      std::uint32_t id = eh[0];
      if (id > 32 && !(id & 0x8000) && slot.name && gRead.catalog) {
        char plain[260];
        dsvtUnMangleName(slot.name, plain);
        gRead.catalog->addName(plain, &id, false);
        std::free(slot.name);
        slot.name = heapCopy(plain);
      }
      if (slot.source && *slot.source) rc = t.table.replace(id, slot.name, slot.source);
      slot.fini();
    }
    if (int closed = closeWith(s, &r, rc)) return closed;
  }
  if (first < 0) return 0;
  auto* merged = new (std::nothrow) DStable();
  if (!merged) return kUIOutOfMemory;
  const int rc = mergeOld(std::uint32_t(first), merged, 0);
  dsvtRemove(o);
  o->sources = merged;
  return rc;
}
DsvtCatalog* gWriteCatalog = nullptr;

// The ids stored with the sources are the writer's catalog positions; a catalog with removed
// names is read back without its holes, so a user method takes the id its name has now.
void idsFromNames(DStable* t, const DsvtCatalog* catalog) {
  if (!t || !catalog) return;
  for (std::uint32_t i = 0; i < t->count; ++i) {
    DStrio& slot = t->slots[i];
    if (slot.id == kDsvtNone || slot.id <= 32 || (slot.id & 0x8000) || !slot.name) continue;
    const std::uint32_t id = catalog->methodIdOf(slot.name);
    if (id != kDsvtNone) slot.id = id;
  }
}

}  // namespace
}  // namespace objsvc

using namespace objsvc;

int dsvtBeginWrite(UIManager* document, BIOSTRUCT* s, std::uint32_t sources, std::uint32_t compiled) {
  gWriteCatalog = DsvtCatalogOf(document);
  BIORECORD r{};
  r.tag = kCatalogTag;
  if (int rc = bioOpenRecord(s, &r)) return rc;
  std::uint8_t head[54] = {};
  const std::uint32_t n = gWriteCatalog ? gWriteCatalog->count : 0;
  head[0] = head[1] = head[2] = head[3] = head[4] = head[5] = 0xFF;
  head[6] = 0xB0;
  head[7] = 0x66;
  head[8] = std::uint8_t(n);
  head[9] = std::uint8_t(n >> 8);
  head[10] = std::uint8_t(sources);
  head[11] = std::uint8_t(sources >> 8);
  head[12] = std::uint8_t(compiled);
  head[13] = std::uint8_t(compiled >> 8);
  int rc = bioWrite(s, head, sizeof head);
  for (std::uint32_t i = 0; !rc && i < n; ++i)
    if (const char* name = gWriteCatalog->names[i]) rc = bioWrite(s, name, LONG(std::strlen(name) + 1));
  return closeWith(s, &r, rc);
}

int dsvtSaveDSVT(UIObject* o, BIOSTRUCT* s) {
  DStable* t = o->sources;
  std::uint32_t count = 0;
  bool longForm = false;
  for (std::uint32_t i = 0; t && i < t->count; ++i) {
    const DStrio& slot = t->slots[i];
    if (slot.id == kDsvtNone || !slot.source || !*slot.source) continue;
    ++count;
    if (slot.sourceLength > kLongSource) longForm = true;
  }
  // Without sources the record is 12 bytes, its long-form length known: written whole where the
  // buffer has room, the same bytes as opened, written and patched.
  if (count == 0 && s && (s->flags & BIO_WRITE) && s->room >= 12) {
    static const std::uint8_t kEmpty[12] = {kShortTag, 0, 0, 0x80, 12, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    return writeStream(s, kEmpty, 12);
  }
  BIORECORD r{};
  r.tag = std::int16_t(longForm ? kLongTag : kShortTag);
  if (int rc = bioOpenRecord(s, &r)) return rc;
  const std::uint16_t head[3] = {0, 0xFFFF, std::uint16_t(count)};
  int rc = bioWrite(s, head, 6);
  for (std::uint32_t i = 0; !rc && t && i < t->count; ++i) {
    const DStrio& slot = t->slots[i];
    if (slot.id == kDsvtNone || !slot.source || !*slot.source) continue;
    const std::uint32_t nameLength = slot.name ? std::uint32_t(std::strlen(slot.name)) : 0;
    if (longForm) {
      std::uint8_t e[8] = {std::uint8_t(slot.id), std::uint8_t(slot.id >> 8), std::uint8_t(nameLength),
                           std::uint8_t(nameLength >> 8)};
      std::memcpy(e + 4, &slot.sourceLength, 4);
      rc = bioWrite(s, e, 8);
    } else {
      const std::uint16_t e[3] = {std::uint16_t(slot.id), std::uint16_t(slot.sourceLength), std::uint16_t(nameLength)};
      rc = bioWrite(s, e, 6);
    }
    if (!rc) rc = bioWrite(s, slot.source, LONG(slot.sourceLength + 1));
    if (!rc && nameLength) rc = bioWrite(s, slot.name, LONG(nameLength + 1));
  }
  return closeWith(s, &r, rc);
}

int dsvtCloseWrite(UIManager*) {
  gWriteCatalog = nullptr;
  return 0;
}

DsvtCatalog* dsvtLoadInit(UIManager*, BIOSTRUCT*) {
  gRead.catalog = DsvtNewCatalog();
  gRead.belongsToDocument = false;
  return gRead.catalog;
}

int dsvtBeginRead(int, UIManager* document, BIOSTRUCT* s, DsvtReadResult* result) {
  if (result) *result = DsvtReadResult{};
  // Objects read before the methods section began a read of their own.
  dropRead();
  if (!s) {
    gRead.noStream = true;
    return 0;
  }
  BIORECORD r{};
  if (int rc = bioOpenRecord(s, &r)) return rc;
  if (r.tag != kCatalogTag) return closeWith(s, &r, kUIRefused);
  std::uint8_t head[6];
  if (int rc = bioRead(s, head, 6)) return closeWith(s, &r, rc);
  if (!(head[0] == 0xFF && head[1] == 0xFF)) {
    DsvtCatalog* catalog = document ? DsvtDocumentOf(document)->catalog : nullptr;
    if (document && !catalog) catalog = DsvtDocumentOf(document)->catalog = DsvtNewCatalog();
    gRead.belongsToDocument = document != nullptr;
    if (!catalog) catalog = DsvtNewCatalog();
    gRead.catalog = catalog;
    const int rc = catalog ? oldBeginRead(s, &r, head, catalog) : kUIOutOfMemory;
    if (rc) {
      dropRead();
    } else if (result) {
      result->catalog = catalog;
      result->idTable = gRead.idTable.data();
    }
    return closeWith(s, &r, rc);
  }
  std::uint8_t header[48];
  if (int rc = bioRead(s, header, 48)) return closeWith(s, &r, rc);
  const std::uint32_t n = std::uint32_t(header[2] | header[3] << 8);
  DsvtCatalog* catalog;
  if (document) {
    DsvtDocumentInfo* d = DsvtDocumentOf(document);
    if (!d->catalog) d->catalog = DsvtNewCatalog();
    catalog = d->catalog;
    gRead.belongsToDocument = true;
  } else {
    catalog = DsvtNewCatalog();
  }
  if (!catalog) return closeWith(s, &r, kUIRefused);
  const LONG rest = (r.shortLength > 0 ? r.shortLength : r.longLength) - (bioGetPosition(s) - r.start);
  int rc = (!(s->flags & BIO_SRC_MODULE) && rest > bioGetRestSize(s)) ? kUIRefused : 0;  // past the end
  if (!rc && rest > 0) {
    std::vector<char> names;
    try {
      names.resize(size_t(rest));
    } catch (...) {
      rc = kUIOutOfMemory;
    }
    if (!rc) rc = bioRead(s, names.data(), rest);
    // The first names repeat the defaults of a fresh catalog and only gain uses.
    size_t at = 0;
    for (std::uint32_t i = 0; !rc && i < n && at < names.size(); ++i) {
      const void* end = std::memchr(names.data() + at, 0, names.size() - at);
      if (!end) {
        rc = kUIRefused;
        break;
      }
      std::uint32_t id;
      if (names[at] && !catalog->addName(names.data() + at, &id, false)) rc = kUIRefused;
      at = size_t(static_cast<const char*>(end) - names.data()) + 1;
    }
  }
  if (rc) {
    if (document)
      DsvtForgetDocument(UIOmanager(document));
    else
      DsvtDeleteCatalog(catalog);
    gRead = ReadState{};
    return closeWith(s, &r, rc);
  }
  gRead.catalog = catalog;
  if (result) result->catalog = catalog;
  return closeWith(s, &r, 0);
}

int dsvtLoadDSVT(UIObject* o, BIOSTRUCT* s) {
  if (gRead.noStream) return 0;
  if (gRead.older) return oldLoad(o, s);
  if (!gRead.catalog) dsvtLoadInit(nullptr, s);
  // An object without sources has a record of 12 bytes whose count is 0; when the stream's buffer
  // holds it whole it is passed over there.
  if (s->version > 2 && s->room >= 12) {
    const BYTE* h = s->current;
    const std::uint32_t tag = std::uint32_t(h[0] | h[1] << 8), mark = std::uint32_t(h[2] | h[3] << 8);
    const std::uint32_t low = std::uint32_t(h[4] | h[5] << 8), count = std::uint32_t(h[10] | h[11] << 8);
    if ((tag == kShortTag || tag == kLongTag) && mark == 0x8000 && low == 12 && count == 0) {
      // Reserved in place, without a call: the buffer holds it.
      bioReserveBuffered(s, 12);
      return 0;
    }
  }
  BIORECORD r{};
  if (int rc = bioOpenRecord(s, &r)) return rc;
  int rc = 0;
  if (r.tag == kShortTag || r.tag == kLongTag) {
    std::uint16_t head[3];
    rc = bioRead(s, head, 6);
    if (!rc && head[2]) {
      auto* t = new (std::nothrow) DStable();
      if (!t) {
        rc = kUIOutOfMemory;
      } else {
        rc = r.tag == kShortTag ? t->readSource(s, head[2]) : t->readSource32(s, head[2]);
        idsFromNames(t, gRead.catalog);
        dsvtRemove(o);
        o->sources = t;
      }
    }
  }
  return closeWith(s, &r, rc);
}

int dsvtCloseRead(UIManager* document, DsvtCatalog** catalog) {
  if (gRead.noStream) {
    gRead = ReadState{};
    return 0;
  }
  if (!gRead.belongsToDocument && gRead.catalog) {
    if (document) {
      DsvtDocumentInfo* d = DsvtDocumentOf(document);
      DsvtDeleteCatalog(d->catalog);
      d->catalog = gRead.catalog;
      // Not built: the id check after reading, which belongs to the method compile.
    } else {
      DsvtDeleteCatalog(gRead.catalog);
    }
  }
  if (catalog) *catalog = document ? DsvtCatalogOf(document) : nullptr;
  freeOld();
  gRead = ReadState{};
  return 0;
}
