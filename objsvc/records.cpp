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

// The process-wide reading state: one document is read at a time.
struct ReadState {
  DsvtCatalog* catalog = nullptr;
  bool noStream = false;
  bool belongsToDocument = false;
} gRead;
DsvtCatalog* gWriteCatalog = nullptr;

int closeWith(BIOSTRUCT* s, BIORECORD* r, int rc) {
  const int closed = bioCloseRecord(s, r);
  return rc ? rc : closed;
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
  gRead = ReadState{};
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
    // The older layout of the catalog record is not read by this build.
    return closeWith(s, &r, kUIRefused);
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
  int rc = 0;
  if (rest > 0) {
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
  if (!gRead.catalog) dsvtLoadInit(nullptr, s);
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
  gRead = ReadState{};
  return 0;
}
