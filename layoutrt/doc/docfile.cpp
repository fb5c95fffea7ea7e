// Document files: the header, the section directory, the class table, the object tree and the
// method, ruler, font and format sections, written by SaveForm and read by FMreadStandardFile.
#include <strings.h>

#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "featlog/featlog.h"
#include "internal.h"
#include "richtext/richtext.h"
#include "privatefile.h"
#include "objtree.h"

namespace layoutrt {
namespace lrdocfile {
constexpr std::uint16_t kFileCode = 0xFE01;
constexpr std::uint16_t kClassTableTag = 0xFE03, kFormatsTag = 0xFE04, kFontsTag = 0xFE05, kRulersTag = 0xFE06,
                        kObjectTreeTag = 0xFE07, kOldTag = 0xFE08, kMethodsTag = 0xFE09;
constexpr std::uint16_t kSectionOrder[6] = {kClassTableTag, kMethodsTag, kObjectTreeTag,
                                            kRulersTag,     kFontsTag,   kFormatsTag};
const char kSignature[] = "Kaldorn Standard File";

// The version table of the read in progress: current, in the file, oldest read, file's minimum.
struct VersionTable {
  std::uint16_t rows[4][kFMMaxClasses];
};
VersionTable* gVersions = nullptr;
int gLastReadError = 0;
LONG gRecordEnd = -1;  // end of the object record being loaded

const CatVersionInfo* catalogue(std::uint16_t tag) { return GetCatInfo(SHORT(tag)); }

LONG recordEnd(const BIORECORD& r) {
  std::int64_t end = -1;  // the padded forms of old streams: the close knows their length
  if (r.shortLength > 0)
    end = std::int64_t(r.start) + r.shortLength;
  else if (r.shortLength == 0)
    end = std::int64_t(r.start) + r.longLength;
  return end > 0x7FFFFFFF ? LONG(0x7FFFFFFF) : LONG(end);
}
// Closes a read record, passing over what its reader left unread.
int closeRead(BIOSTRUCT* s, BIORECORD* r) {
  const LONG end = recordEnd(*r);
  const LONG at = bioGetPosition(s);
  if (end >= 0 && at < end) {
    if (int rc = bioSeekForRead(s, end - at)) return rc;
    if (s->transferCount != end - at) return BIOERR_READ;
  }
  return bioCloseRecord(s, r);
}

// ---------------------------------------------------------------------------------------------
// Writing.
struct Collect {
  FMclassTable* table;
  std::uint32_t sources = 0, compiled = 0;
  bool full = false;
  // The classes found listed in the table, by key: their objects skip the table's search.
  const UIClassInfo* listed[64] = {};
};

void markTransient(UIObject* o) {
  o->modeBits |= kUIMNotStored;
  o->fileNumber = 0;
  if (o->objectFlags & kUIOContainer)
    for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) markTransient(c);
}

std::uint16_t collectClasses(UIObject* o, void* data) {
  auto* k = static_cast<Collect*>(data);
  if ((o->modeBits & kUIMNotStored) || (o->container && (o->container->modeBits & kUIMNotStored))) {
    markTransient(o);
    return 0xFFFF;  // nothing inside it is saved either
  }
  FMclassTable* t = k->table;
  o->fileNumber = ++t->objectCount;
  if (o->sources)
    for (std::uint32_t i = 0; i < o->sources->count; ++i)
      if (o->sources->slots[i].id != kDsvtNone && o->sources->slots[i].source && *o->sources->slots[i].source)
        ++k->sources;
  if (o->methods) k->compiled += o->methods->count;
  const UIClassInfo* const cls = o->cls;
  const bool keyed = cls && cls->key < std::size(k->listed);
  if (keyed && k->listed[cls->key] == cls) return 0;
  for (UIClassInfo* c = o->cls; c; c = c->parent) {
    bool listed = false;
    for (int i = 0; i < t->classCount && !listed; ++i) listed = t->classes[i] == c;
    if (listed) break;
    if (t->classCount >= kFMMaxClasses) {
      k->full = true;
      return 1;
    }
    t->classes[t->classCount++] = c;
  }
  if (keyed) k->listed[cls->key] = cls;
  return 0;
}

int classIndex(const FMclassTable* t, const UIClassInfo* c) {
  for (int i = 0; i < t->classCount; ++i)
    if (t->classes[i] == c) return i;
  return -1;
}

struct SaveWalk {
  FMclassTable* table;
  int rc = 0;
};
std::uint16_t saveObjectRecord(UIObject* o, void* data) {
  auto* w = static_cast<SaveWalk*>(data);
  if (o->modeBits & kUIMNotStored) return 0xFFFF;
  const int index = classIndex(w->table, o->cls);
  BIORECORD r{};
  r.tag = SHORT(0xFF00 + index);
  int rc = index < 0 ? kFMInternal : bioOpenRecord(w->table->stream, &r);
  if (!rc) rc = UIop<UIOsaveOp>(o, kSlotSave)(o, w->table->stream, 1);
  if (!rc) rc = bioCloseRecord(w->table->stream, &r);
  if (rc) {
    w->rc = kFMInternal;
    return 1;
  }
  return 0;
}



// ---------------------------------------------------------------------------------------------
// Reading.
int loadClassTable(BIOSTRUCT* s, const BIORECORD& r, FMclassTable* t, int count) {
  const LONG end = recordEnd(r);
  const LONG body = end >= 0 ? end - bioGetPosition(s) : bioGetRestSize(s);
  if (body < 0) return kFMClassTableUnreadable;
  if (body > BIO_RESERVE_MAX) return BIOERR_RESERVE;
  BYTE* p = nullptr;
  if (int rc = bioReserve(s, body, &p)) return rc;
  if (s->reserveCount != body) return kFMClassTableUnreadable;
  LONG left = body;
  if (count > kFMMaxClasses) return kFMClassTableUnreadable;
  for (int i = 0; i < count; ++i) {
    LONG n = 0;
    while (n < left && p[n]) ++n;
    left -= n + 5;
    if (left < 0) return kFMClassTableUnreadable;
    char name[BIO_RESERVE_MAX + 1];
    std::memcpy(name, p, std::size_t(n));
    name[n] = 0;
    // The engine's own class of the name first: the Text class registered after the engine's
    // stand-in for it (when the forms engine started before the text objects) is the real one.
    UIClassInfo* cls = FMclassByName(name);
    if (!cls || !(cls->flags & kUIClassRegistered)) cls = FindUIClassInfo(name);
    if (!cls || cls->key >= kFMMaxClasses) return kFMClassTableUnreadable;
    t->classes[i] = cls;
    const BYTE* v = p + n + 1;
    gVersions->rows[1][cls->key] = v[0];  // the low bytes only
    gVersions->rows[3][cls->key] = v[2];
    gVersions->rows[2][cls->key] = cls->oldestVersion;
    gVersions->rows[0][cls->key] = cls->version;
    p += n + 5;
  }
  t->classCount = std::uint16_t(count);
  return 0;
}

int loadObjectTree(BIOSTRUCT* s, FMclassTable* t, std::vector<UIObject*>& objects) {
  // The container and manager bits of each class of the table, found once for its objects.
  const UIClassInfo* kindsClass[kFMMaxClasses] = {};
  std::uint32_t kindsOf[kFMMaxClasses] = {};
  for (std::size_t i = 0; i < objects.size(); ++i) {
    BIORECORD r{};
    if (int rc = bioOpenRecord(s, &r)) return rc;
    const int index = std::uint16_t(r.tag) & 0xFF;
    if ((std::uint16_t(r.tag) & 0xFF00) != 0xFF00 || index >= t->classCount) return kFMBadFile;
    // Not built: FMcreateObjectOfClass (object creation from the prototype); the object's load
    // sets what the record holds, so a fresh object of the class is made.
    UIObject* o = CreateObjectOfClass(0, t->classes[index]);
    if (!o) return kFMOutOfMemory;
    objects[i] = o;
    if (i == 0 && DescendedFrom(o, kFMTypeForm)) {
      auto* d = static_cast<FormDocument*>(o);
      d->owner = t->owner;
      d->session = AppGetDefaultSession();
    }
    gRecordEnd = recordEnd(r);
    const int rc = UIop<UIOloadOp>(o, kSlotLoad)(o, s, 1);
    gRecordEnd = -1;
    // The container and manager bits follow the class, whatever the record says.
    if (kindsClass[index] != o->cls) {
      kindsClass[index] = o->cls;
      kindsOf[index] = (DescendedFrom(o, 1) ? kUIOContainer : 0) | (DescendedFrom(o, 2) ? kUIOManager : 0);
    }
    o->objectFlags = (o->objectFlags & ~std::uint32_t(kUIOContainer | kUIOManager)) | kindsOf[index];
    if (rc == kFMContinueRead) {
      closeRead(s, &r);
      continue;
    }
    if (rc) return rc;
    if (int c = closeRead(s, &r)) return c;
  }
  return 0;
}

// The objects met on the walk of the tree: open addressing over a table at least twice the
// objects' count, grown if the tree holds more than the read made.
class SeenSet {
 public:
  explicit SeenSet(std::size_t count) { resize(count); }
  // Adds an object; false if it was met before.
  bool insert(const UIObject* o) {
    std::size_t i = slot(o);
    for (; slots_[i]; i = (i + 1) & mask_)
      if (slots_[i] == o) return false;
    slots_[i] = o;
    if (++count_ * 2 > slots_.size()) resize(count_);
    return true;
  }
  bool contains(const UIObject* o) const {
    for (std::size_t i = slot(o); slots_[i]; i = (i + 1) & mask_)
      if (slots_[i] == o) return true;
    return false;
  }

 private:
  std::size_t slot(const UIObject* o) const {
    return std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(o)) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void resize(std::size_t count) {
    unsigned bits = 4;
    while ((std::size_t(1) << bits) < count * 2 + 2) ++bits;
    std::vector<const UIObject*> old(std::size_t(1) << bits, nullptr);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    shift_ = 64 - bits;
    count_ = 0;
    for (const UIObject* o : old)
      if (o) insert(o);
  }
  std::vector<const UIObject*> slots_;
  std::size_t mask_ = 0, count_ = 0;
  unsigned shift_ = 0;
};

// After the links are resolved the objects must form one tree under the document: it stands
// alone, each child names its container, no object is met twice, every object read is reached
// and none lies deeper than the nesting bound. The first child's previous link is closed into the ring on the way.
bool treeIsWhole(UIObject* document, const std::vector<UIObject*>& objects) {
  // The document heads the tree: it has no container and no siblings.
  if (document->container || document->next) return false;
  if (!nestsWithinBound(document, objects.size())) return false;
  SeenSet seen(objects.size() + 1);
  std::vector<UIObject*> todo{document};
  seen.insert(document);
  while (!todo.empty()) {
    UIObject* o = todo.back();
    todo.pop_back();
    if (!(o->objectFlags & kUIOContainer)) continue;
    UIObject* first = static_cast<UIContainer*>(o)->first;
    UIObject* previous = nullptr;
    for (UIObject* c = first; c; c = c->next) {
      if (c->container != o || (c->objectFlags & kUIOManager)) return false;
      if (previous && c->prev != previous) return false;
      if (!previous && c->prev && c->prev->container != o) return false;
      if (!seen.insert(c)) return false;
      todo.push_back(c);
      previous = c;
    }
    // The file gives the first child no previous sibling; in memory it points at the last.
    if (first && first->prev && first->prev != previous) return false;
    if (first) first->prev = previous;
  }
  for (UIObject* o : objects)
    if (o && !seen.contains(o)) return false;
  return true;
}

// Destroys the objects of a failed read one by one, whatever their links say: the links between
// them (file numbers still, or objects destroyed before them) are cleared first, the placed
// objects' too, so that no destroy follows one.
void dismantle(std::vector<UIObject*>& objects) {
  for (UIObject* o : objects) {
    if (!o) continue;
    o->container = o->next = o->prev = nullptr;
    if (o->objectFlags & kUIOContainer) {
      auto* c = static_cast<UIContainer*>(o);
      c->first = nullptr;
      c->manager = (o->objectFlags & kUIOManager) ? static_cast<UIManager*>(o) : nullptr;
    }
    if (!(o->objectFlags & kUIOManager) && DescendedFrom(o, kFMTypeFormObj)) {
      auto* f = static_cast<FormObj*>(o);
      f->owner = f->dataOwner = f->twin = f->nextTab = f->prevTab = nullptr;
      if (f->orderList)
        for (auto* e = static_cast<FOlayoutEntry*>(f->orderList); !(e->flags & kFOLayoutEnd); ++e) e->object = nullptr;
    }
  }
  for (UIObject*& o : objects) {
    if (o) UIOdestroy(o);
    o = nullptr;
  }
}

DWORD messageFor(int error) {
  switch (error) {
    case 0: return 0;
    case 33040:
    case 33043:
    case kFMBadFile:
    case kFMMethodsUnreadable: return kFMNotInterpretable;
    case 33041:
    case 33047: return kFMInvalidAccess;
    case 33044: return kFMCannotWrite;
    case 30: return 33096;
    case kFMOutOfMemory: return kFMOutOfMemory;
    case kFMVersionTooHigh: return kFMVersionTooHigh;
    case 33099: return 33099;
    default: return kFMDiskReadError;
  }
}
}  // namespace lrdocfile

LONG currentRecordEnd() { return lrdocfile::gRecordEnd; }

int numberTree(UIObject* root, FMclassTable* t) {
  lrdocfile::Collect k{t};
  UIOenumerate(root, lrdocfile::collectClasses, &k, 0, 1);
  if (k.full || t->classCount >= kFMMaxClasses) return 33043;
  t->sourceTotal = std::uint16_t(k.sources);
  t->compiledTotal = std::uint16_t(k.compiled);
  return 0;
}
int writeTreeRecords(UIObject* root, FMclassTable* t) {
  lrdocfile::SaveWalk w{t};
  UIOenumerate(root, lrdocfile::saveObjectRecord, &w, 0, 1);
  return w.rc;
}
int readTreeRecords(BIOSTRUCT* s, FMclassTable* t, std::vector<UIObject*>& objects) {
  return lrdocfile::loadObjectTree(s, t, objects);
}
void dismantleObjects(std::vector<UIObject*>& objects) { lrdocfile::dismantle(objects); }
bool nestsWithinBound(UIObject* root, std::size_t count) {
  // Children by their first and next links, each with its depth; a walk that meets more objects
  // than were read has met one twice (a ring), and is refused as well.
  std::vector<std::pair<UIObject*, int>> todo{{root, 0}};
  std::size_t met = 0;
  while (!todo.empty()) {
    auto [o, depth] = todo.back();
    todo.pop_back();
    if (!(o->objectFlags & kUIOContainer)) continue;
    for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
      if (depth >= kUIMaxNesting || ++met > count) return false;
      todo.push_back({c, depth + 1});
    }
  }
  return true;
}
}  // namespace layoutrt

using namespace layoutrt;

LONG FMrecordBytesLeft(BIOSTRUCT* s) {
  if (!s || lrdocfile::gRecordEnd < 0) return 0;
  LONG left = lrdocfile::gRecordEnd - bioGetPosition(s);
  // A record claiming more than the stream holds gives what is there; its close then fails.
  if (!(s->flags & BIO_SRC_MODULE) && left > bioGetRestSize(s)) left = bioGetRestSize(s);
  return left > 0 ? left : 0;
}

std::uint16_t FMgetLoadVersion(std::uint32_t key) {
  if (!lrdocfile::gVersions) {
    const UIClassInfo* c = GetUIClassInfo(key);
    return c ? c->version : 0;
  }
  if (key >= kFMMaxClasses) return 0;
  const std::uint16_t inFile = lrdocfile::gVersions->rows[1][key];
  if (inFile >= lrdocfile::gVersions->rows[2][key] &&
      lrdocfile::gVersions->rows[0][key] >= lrdocfile::gVersions->rows[3][key])
    return inFile;
  return 0;
}

int FMwriteStandardFile(UIManager* document, BIOSTRUCT* s) {
  if (!document || !s) return kFMInternal;
  FMclassTable t{};
  t.stream = s;
  lrdocfile::Collect k{&t};
  UIOenumerate(document, lrdocfile::collectClasses, &k, 0, 1);
  if (k.full || t.classCount >= kFMMaxClasses) return kFMInternal;
  // A document carries its method catalog (the built-in names at least), as a read one has.
  if (DsvtDocumentInfo* info = DsvtDocumentOf(document); info && !info->catalog) info->catalog = DsvtNewCatalog();
  t.sourceTotal = std::uint16_t(k.sources);
  t.compiledTotal = std::uint16_t(k.compiled);
  auto* doc =
      DescendedFrom(document, kFMTypeForm) ? static_cast<FormDocument*>(static_cast<UIObject*>(document)) : nullptr;
  // Header.
  std::uint8_t signature[32] = {};
  std::memcpy(signature, lrdocfile::kSignature, sizeof lrdocfile::kSignature - 1);
  int rc = bioWrite(s, signature, 32);
  if (!rc) rc = put16(s, lrdocfile::kFileCode);
  const std::uint8_t zeros[10] = {};
  if (!rc) rc = bioWrite(s, zeros, 8);  // two reserved bytes and three reserved words
  if (!rc) rc = put16(s, 6);
  if (!rc) rc = put32(s, 64);
  if (!rc) rc = put32(s, 124);
  if (!rc) rc = put16(s, std::uint16_t(lrdocfile::catalogue(0xFE00)->current));
  if (!rc) rc = bioWrite(s, zeros, 10);
  // Directory.
  if (!rc)
    rc = section(s, lrdocfile::kFileCode, [&] {
      for (int i = 0; i < 6; ++i) {
        const std::uint16_t tag = lrdocfile::kSectionOrder[i];
        const CatVersionInfo* v = lrdocfile::catalogue(tag);
        std::uint16_t count = tag == lrdocfile::kClassTableTag   ? t.classCount
                              : tag == lrdocfile::kObjectTreeTag ? t.objectCount
                                                                 : 0;
        int e = put16(s, tag);
        if (!e) e = put16(s, 0);
        if (!e) e = put16(s, std::uint16_t(v->current));
        if (!e) e = put16(s, std::uint16_t(v->oldest));
        if (!e) e = put16(s, std::uint16_t(v->required));
        if (!e) e = put16(s, count);
        if (!e) e = put32(s, i == 0 ? 64 : 0);
        if (!e) e = put32(s, 0);
        if (e) return e;
      }
      return 0;
    });
  // Class table.
  if (!rc)
    rc = section(s, lrdocfile::kClassTableTag, [&] {
      for (int i = 0; i < t.classCount; ++i) {
        const UIClassInfo* c = t.classes[i];
        int e = bioWrite(s, c->className, LONG(std::strlen(c->className) + 1));
        if (!e) e = put16(s, c->version);
        if (!e) e = put16(s, c->minReader);
        if (e) return e;
      }
      return 0;
    });
  if (!rc)
    rc =
        section(s, lrdocfile::kMethodsTag, [&] { return dsvtBeginWrite(document, s, t.sourceTotal, t.compiledTotal); });
  if (rc) return rc;
  fonPreSave();
  // The texts' rulers, when the rich text engine has its catalogues (it started).
  const bool rulers = ruParagraphCount() > 0 && ruPreSave() == 0;
  FmtPreSave();
  if (doc) doc->stream = s;
  lrdocfile::SaveWalk w{&t};
  rc = section(s, lrdocfile::kObjectTreeTag, [&] {
    UIOenumerate(document, lrdocfile::saveObjectRecord, &w, 0, 1);
    return w.rc;
  });
  if (doc) doc->stream = nullptr;
  if (!rc && PutV10Disk(s) != 0) rc = kFMInternal;
  dsvtCloseWrite(document);
  if (!rc) rc = section(s, lrdocfile::kRulersTag, [&] { return rulers ? ruSave(s) : 0; });
  if (rulers) ruSaveDone();
  if (!rc) rc = section(s, lrdocfile::kFontsTag, [&] { return fonSave(fontWriter, s); });
  fonSaveDone();
  if (!rc) rc = section(s, lrdocfile::kFormatsTag, [&] { return int(FmtSave(s)); });
  FmtSaveDone();
  return rc;
}

int SaveForm(UIManager* document, const char* fileName, int adoptName) {
  if (!document || !fileName) return 0;
  APInfo* app = AppGetInfo();
  // Fifty classes or more: nothing is written; the refusal is logged (it would otherwise pass
  // without a word).
  {
    FMclassTable t{};
    lrdocfile::Collect k{&t};
    UIOenumerate(document, lrdocfile::collectClasses, &k, 0, 1);
    if (k.full || t.classCount >= kFMMaxClasses) {
      if (app) LogErrorStack(app, kFMCannotWrite, 1);
      return 0;
    }
  }
  if (app) OpenErrorStack(app);
  // Not built: DSGNfullName (the design-time interface's rule with the working folder and the
  // type's default extension); the database services' full-path rule expands the name.
  char name[264], path[300] = {};
  std::strncpy(name, fileName, sizeof name - 1);
  name[sizeof name - 1] = 0;
  if (VNMfullPathname(AppGetDefaultSession(), name, path) != 0 || !path[0]) std::strcpy(path, name);
  // The document goes into a new file that takes the old one's place only when written whole:
  // a save that fails leaves the file the user had as it was.
  ReplacementFile target(path);
  BIOSTRUCT* s = nullptr;
  int rc = target.made() ? bioOpen(0, target.dos(), &s, BIO_WRITE) : kFMCannotWrite;
  if (!rc) rc = FMwriteStandardFile(document, s);
  if (s) {
    const int closed = bioClose(s, nullptr);
    if (!rc) rc = closed;
  }
  if (!rc && !target.replace()) rc = kFMCannotWrite;
  if (rc) {
    if (app) {
      LogErrorStack(app, kFMCannotWrite, 1);
      CloseErrorStackNoShow(app, nullptr);
    }
    return 0;
  }
  if (app) CloseErrorStackNoShow(app, nullptr);
  if (adoptName) FMsetDocumentPath(document, fileName, path);
  return 1;
}

UIManager* FMreadStandardFile(HWND owner, BIOSTRUCT* s, const char* tableName) {
  APInfo* app = HWNDtoAPInfo(owner);
  if (app) OpenErrorStack(app);
  FMclassTable t{};
  t.owner = owner;
  t.stream = s;
  int error = 0;
  std::vector<UIObject*> objects;
  bool haveObjects = false;
  bool methodsStarted = false, methodsRead = false;
  // Header.
  std::uint8_t header[64];
  error = s ? readExact(s, header, 64) : kFMInternal;
  std::uint16_t entries = 0;
  if (!error) {
    s->version = header[52] | header[53] << 8;
    if (std::uint16_t(header[32] | header[33] << 8) != lrdocfile::kFileCode) error = kFMBadFile;
    entries = std::uint16_t(header[42] | header[43] << 8);
  }
  struct Entry {
    std::uint16_t tag, version, count;
  };
  std::vector<Entry> directory;
  if (!error) {
    BIORECORD r{};
    error = bioOpenRecord(s, &r);
    for (int i = 0; !error && i < entries; ++i) {
      std::uint8_t e[20];
      error = readExact(s, e, 20);
      if (!error)
        directory.push_back(
            {std::uint16_t(e[0] | e[1] << 8), std::uint16_t(e[4] | e[5] << 8), std::uint16_t(e[10] | e[11] << 8)});
    }
    if (!error) error = lrdocfile::closeRead(s, &r);
  }
  // The method reading state begins with the methods section (or the first object's method
  // records); it is ended below whatever happens.
  if (!error) methodsStarted = true;
  DsvtReadResult methods{};
  for (std::size_t i = 0; !error && i < directory.size(); ++i) {
    BIORECORD r{};
    if ((error = bioOpenRecord(s, &r)) != 0) break;
    const std::uint16_t tag = std::uint16_t(r.tag);
    const CatVersionInfo* v = (tag >= 0xFE00 && tag <= 0xFE09) ? lrdocfile::catalogue(tag) : nullptr;
    if (!v) {
      error = kFMUnknownSection;
      break;
    }
    if (v->oldest > SHORT(directory[i].version)) {
      error = kFMVersionTooHigh;
      break;
    }
    const int version = directory[i].version;
    switch (tag) {
      case lrdocfile::kClassTableTag:
        if (!lrdocfile::gVersions) lrdocfile::gVersions = new (std::nothrow) lrdocfile::VersionTable{};
        error = lrdocfile::gVersions ? lrdocfile::loadClassTable(s, r, &t, directory[i].count) : kFMOutOfMemory;
        break;
      case lrdocfile::kFormatsTag: error = int(FmtLoad(s, version)); break;
      case lrdocfile::kFontsTag: error = fonLoad(fontReader, s, version); break;
      case lrdocfile::kRulersTag: {
        // The rulers of the texts; an empty section (a document without texts) reads nothing.
        const LONG end = lrdocfile::recordEnd(r);
        const LONG n = end >= 0 ? end - bioGetPosition(s) : 0;
        if (!(s->flags & BIO_SRC_MODULE) && n > bioGetRestSize(s))
          error = BIOERR_READ;  // a length past the end of the file
        else if (n > 0)
          error = ruLoad(s, version);
        break;
      }
      case lrdocfile::kObjectTreeTag:
        if (haveObjects) {  // one object tree to a file
          error = kFMBadFile;
          break;
        }
        t.objectCount = directory[i].count;
        objects.assign(t.objectCount, nullptr);
        haveObjects = true;
        error = lrdocfile::loadObjectTree(s, &t, objects);
        if (!error) error = lrdocfile::closeRead(s, &r);
        if (!error && GetV10Disk(s, 11) != 0) error = kFMDiskReadError;
        break;
      case lrdocfile::kOldTag: {
        BIORECORD inner{};
        error = bioOpenRecord(s, &inner);
        if (!error && inner.tag != 35) error = kFMBadFile;
        if (!error) error = lrdocfile::closeRead(s, &inner);
        break;
      }
      case lrdocfile::kMethodsTag:
        // One methods section to a file: a second would drop the first one's catalog.
        if (methodsRead || dsvtBeginRead(0, nullptr, s, &methods)) error = kFMMethodsUnreadable;
        methodsRead = true;
        break;
      default: break;
    }
    if (!error && tag != lrdocfile::kObjectTreeTag) error = lrdocfile::closeRead(s, &r);
  }
  delete lrdocfile::gVersions;
  lrdocfile::gVersions = nullptr;
  if (s) bioClose(s, nullptr);

  UIManager* document = nullptr;
  if (haveObjects && !objects.empty() && objects[0]) {
    UIObject* first = objects[0];
    if (!error && !DescendedFrom(first, kFMTypeForm)) error = kFMBadFile;
    if (!error) {
      auto* d = static_cast<FormDocument*>(first);
      UIMsetScaleFactors(d, 96, 96, 0);
      for (UIObject* o : objects)
        if (o) {
          const int rc = UIop<UIOresolveIdsOp>(o, kSlotResolveIds)(o, objects.data(), std::uint32_t(objects.size()));
          if (rc && !error) error = rc;
        }
      if (!error && !lrdocfile::treeIsWhole(first, objects)) error = kFMBadFile;
      if (!error) {
        document = d;
        pagesLinked(d);
      }
    }
  }
  if (!document) lrdocfile::dismantle(objects);
  if (methodsStarted) dsvtCloseRead(document, nullptr);
  fonLoadDone();
  ruLoadDone();
  FmtLoadDone();
  // A data-model table given with the open takes the place of the saved one; a document whose
  // data model cannot take it is not opened.
  if (document && tableName && *tableName && FMuseDataModelTable(document, tableName) != 0) {
    UIOdestroy(document);
    document = nullptr;
  }
  // Not built: the rest of the completion of a loaded document (window, session, mode change)
  // belongs to the document loader.
  lrdocfile::gLastReadError = error;
  if (app) {
    if (const DWORD message = lrdocfile::messageFor(error)) LogErrorStack(app, message, 1);
    CloseErrorStackNoShow(app, nullptr);
  }
  return document;
}

int FMlastReadError() { return lrdocfile::gLastReadError; }

int FMuseDataModelTable(UIManager* document, const char* tableName) {
  FormMgr* f = FMrecord(document);
  if (!f || !tableName || !*tableName) return 0;
  if (f->dataModel) return TLmorphTable(f->dataModel, tableName);
  TableLink* link = FMnewTableLink(tableName);
  if (!link) return kFMOutOfMemory;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  link->session = d->session ? static_cast<VNMSession*>(d->session) : AppGetDefaultSession();
  // The master link; a query or an SQL file by its extension.
  link->linkOptions |= 0x0001;
  const char* dot = std::strrchr(tableName, '.');
  if (dot && strcasecmp(dot, ".qbe") == 0) link->linkOptions |= TLO_QBE;
  if (dot && strcasecmp(dot, ".sql") == 0) link->linkOptions |= TLO_SQL;
  FMsetLinkOwner(link, f);
  f->dataModel = link;
  return 0;
}

int FMuseDataModelQuery(UIManager* document, const char* text, int isSql) {
  FormMgr* f = FMrecord(document);
  if (!f || !text || !*text || !f->dataModel) return 0;
  TableLink* master = f->dataModel;
  const std::size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(fastmalloc(DWORD(n)));
  if (!copy) return kFMOutOfMemory;
  std::memcpy(copy, text, n);
  // The statement is made from the text when the tables open: one prepared from the saved
  // table's file before goes.
  FMcloseTable(master);
  if (master->queryText) fastfree(master->queryText);
  master->queryText = copy;
  master->linkOptions = (master->linkOptions & ~DWORD(TLO_QUERY_KINDS)) | (isSql ? TLO_SQL : TLO_QBE);
  master->openState = (master->openState & ~DWORD(TLS_OPEN_FAILED)) | TLS_QUERY_TEXT;
  return 0;
}
