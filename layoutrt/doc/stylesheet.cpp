// Style sheets: the application record's list of style-sheet files, the cache of five loaded
// sheets with its ring of slots, and the prototype objects new objects are copied from.
#include <array>
#include <cstring>
#include <iterator>
#include <map>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "coresvc/fastmem.h"
#include "internal.h"

namespace layoutrt {
namespace {
// Turns a class and a document into the prototype that new objects are copied from. A file name
// becomes a list number through StyleSheetFindFile, the document keeps that number, and
// StyleSheetFetch turns it into a loaded sheet, reading the file on first use. The state is shared
// per application record: the file list and the ring live in the record, the five sheets in the
// map behind caches(). Each sheet owns the prototypes in its slots, so evicting or releasing a
// sheet destroys them and pointers to them must not be kept across a load.
constexpr const char* kDefaultSheet = "VUDOZUV.AD";

struct SlotMap {
  std::uint32_t type;
  int slot;
};
// The table include is expanded with only LRT_STYLE_SLOT producing text, so the array receives the
// style-slot rows and the other kinds of row vanish.
const SlotMap kSlots[] = {
#define LRT_OBJECT_CLASS(n, name, type, id, text)
#define LRT_DOCUMENT_CLASS(n, name, type, id, text, parent)
#define LRT_HANDLER_LIST(cls, count, own, nop)
#define LRT_TOOL(n, cls, cursor)
#define LRT_STYLE_SLOT(cls, type, slot) {type, slot},
#include "tables/formclasses.inc"
#undef LRT_OBJECT_CLASS
#undef LRT_DOCUMENT_CLASS
#undef LRT_HANDLER_LIST
#undef LRT_TOOL
#undef LRT_STYLE_SLOT
};

// The five loaded sheets of each application record (the record has words for the file list
// and the ring only).
std::map<const APInfo*, StyleSheet*>& caches() {
  static std::map<const APInfo*, StyleSheet*> c;
  return c;
}
StyleSheet* cacheOf(APInfo* app) {
  StyleSheet*& sheets = caches()[app];
  // The reference points into the map, so the new array is stored there at once. The trailing ()
  // zeroes the five sheets, which makes every prototype slot start as null.
  if (!sheets) sheets = new StyleSheet[5]();
  return sheets;
}
StyleSheetEntry* entries(APInfo* app) { return static_cast<StyleSheetEntry*>(app->styleSheets); }

// The file-name part of a path.
const char* fileNamePart(const char* path) {
  // "C:\forms\A.FT" gives "A.FT"; a path that ends in a separator gives an empty name.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// The output buffer must hold 260 bytes. A null name is treated as empty, and when the name cannot
// be resolved the cut name itself is used.
void fullPath(const char* name, char* out) {
  char work[264];
  std::strncpy(work, name ? name : "", sizeof work - 1);
  work[sizeof work - 1] = 0;
  char full[300] = {};
  if (VNMfullPathname(AppGetDefaultSession(), work, full) != 0 || !full[0]) std::strcpy(full, work);
  std::strncpy(out, full, 259);
  out[259] = 0;
}

// Clears the form links of a prototype and its children and marks them detached.
void detach(UIObject* o, bool top) {
  auto* f = static_cast<FormObj*>(o);
  if (DescendedFrom(o, kFMTypeFormObj)) {
    f->form = nullptr;
    // Attached and detached are separate bits, so one is cleared as the other is set; leaving both
    // would give a contradictory state.
    f->windowState = (f->windowState & ~kFOWindowAttached) | kFOWindowDetached;
  }
  // Only the root of the copy carries the prototype flag; the children are reached with top false.
  if (top) o->objectFlags |= kUIOPrototype;
  if (o->objectFlags & kUIOContainer) {
    auto* c = static_cast<UIContainer*>(o);
    c->manager = nullptr;
    for (UIObject* child = c->first; child; child = child->next) detach(child, false);
  }
}

// Carries the wanted class key into findFirst and the matching object back out; found stays null
// when nothing matches.
struct FirstOf {
  std::uint32_t type;
  UIObject* found;
};
std::uint16_t findFirst(UIObject* o, void* data) {
  auto* f = static_cast<FirstOf*>(data);
  // Managers and objects that are not stored are passed over before the class is compared, so
  // neither can become a prototype.
  if ((o->objectFlags & kUIOManager) || (o->modeBits & kUIMNotStored)) return 0;
  if (o->cls->key == f->type) {
    f->found = o;
    return 1;
  }
  return 0;
}

// Reads a style-sheet file: a form document whose first object of each class is that class's
// prototype; classes without one keep or get a fresh prototype.
int readStyleSheetFile(HWND desktop, const char* path, StyleSheet* sheet) {
  BIOSTRUCT* s = nullptr;
  if (bioOpen(0, path, &s, BIO_READ)) return kFMStyleSheetUnreadable;
  UIManager* holder = FMreadStandardFile(desktop, s, nullptr);
  if (!holder) return kFMStyleSheetUnreadable;
  // Not built: the needs-saving bit for files of Form versions before 26 (the Form's own records).
  int rc = 0;
  // A failure for one class does not stop the loop. The error is remembered, and
  // StyleSheetLoadSlot then destroys the partly filled sheet.
  for (int i = 0; i < kObjectClasses; ++i) {
    UIClassInfo* cls = objectClassAt(i);
    FirstOf f{cls->key, nullptr};
    UIOenumerate(holder, findFirst, &f, 0, 1);
    if (f.found) {
      UIObject* p = FMmakePrototype(f.found, 0);
      if (!p || StyleSheetStore(sheet, p)) {
        // StyleSheetStore takes the copy only when it returns 0, so a refused copy still belongs
        // here and has to be destroyed.
        if (p) UIOdestroy(p);
        rc = kFMInternal;
      }
    } else {
      StyleSheetGiveDefault(sheet, cls);
    }
  }
  // Text is taken a second time, now without its children. StyleSheetStore destroys a Text
  // prototype already in the slot when this one replaces it.
  FirstOf text{kFMTypeText, nullptr};
  UIOenumerate(holder, findFirst, &text, 0, 1);
  if (text.found) {
    UIObject* p = FMmakePrototype(text.found, 1);
    if (!p || StyleSheetStore(sheet, p)) {
      if (p) UIOdestroy(p);
      if (!rc) rc = kFMInternal;
    }
  }
  // The sheet holds clones, so the document they were taken from can go.
  UIOdestroy(holder);
  return rc;
}

FormDocument* documentOf(UIManager* document) {
  return document && DescendedFrom(document, kFMTypeForm) ? static_cast<FormDocument*>(static_cast<UIObject*>(document))
                                                          : nullptr;
}

// The extension of a path (after its last dot in the file-name part), or "".
const char* extensionOf(const char* path) {
  // Searching only the file-name part keeps a dot in a directory from counting: "a.b\sheet" has no
  // extension.
  const char* name = fileNamePart(path);
  const char* dot = std::strrchr(name, '.');
  return dot ? dot + 1 : "";
}
}  // namespace

void giveDefaultPrototypes(APInfo* app, HWND desktop, bool withTools) {
  if (!app) return;
  int number = 0;
  // Zero means success here. The default sheet is added to the list if it is not there yet, and
  // filling it leaves prototypes already loaded from its file untouched.
  if (StyleSheetFindFile(app, kDefaultSheet, &number)) return;
  StyleSheet* sheet = StyleSheetFetch(desktop, app, number);
  if (!sheet) return;
  static const char* const kTools[] = {"Box",   "Line",     "Ellipse",  "Text",       "Bitmap",
                                       "OLE",   "Button",   "Field",    "TableFrame", "Multirecord",
                                       "Graph", "Crosstab", "NotePage", "Notebook",   "PageBreak"};
  static const char* const kOthers[] = {"Record", "Page", "EditRegion", "Header", "List"};
  for (const char* name : kTools) StyleSheetGiveDefault(sheet, FMclassByName(name));
  // A later start leaves List to the tools' own filling, as the first start does not.
  for (const char* name : kOthers)
    if (withTools || std::strcmp(name, "List") != 0) StyleSheetGiveDefault(sheet, FMclassByName(name));
}
}  // namespace layoutrt

using namespace layoutrt;

// Slot 0 means that the type has no prototype; callers test for it before they index a sheet.
int StyleSheetSlotOf(std::uint32_t type) {
  if (type > 48) return 0;
  // Every object made for a document asks: the slots by type, put in order once.
  static const auto byType = [] {
    std::array<int, 49> slots{};
    // Walking backwards lets the first row for a type win, because it is written last: rows {5, 2}
    // and {5, 7} leave slot 2 for type 5.
    for (auto at = std::rbegin(kSlots); at != std::rend(kSlots); ++at)
      if (at->type <= 48) slots[at->type] = at->slot;
    return slots;
  }();
  return byType[type];
}

// Finds or adds a file, comparing full paths without regard to case. Entries are only appended, so
// a number already held by a document stays valid. The number is written only on success.
int StyleSheetFindFile(APInfo* app, const char* name, int* number) {
  if (!app || !name || !number) return kFMInternal;
  char path[260];
  fullPath(name, path);
  StyleSheetEntry* list = entries(app);
  for (int i = 0; i < app->styleSheetCount; ++i)
    if (compareNoCase(list[i].path, path) == 0) {
      *number = i;
      return 0;
    }
  const int n = app->styleSheetCount;
  auto* grown = static_cast<StyleSheetEntry*>(fastmalloc(DWORD(sizeof(StyleSheetEntry) * std::size_t(n + 1))));
  if (!grown) return kFMOutOfMemory;
  if (n) std::memcpy(grown, list, sizeof(StyleSheetEntry) * std::size_t(n));
  // -1 marks a file that is listed but not loaded.
  grown[n].cacheSlot = -1;
  std::memcpy(grown[n].path, path, sizeof path);
  // The list has moved to a new block, so entry pointers and references taken before this call are
  // stale. When the allocation above fails, the old list is still in place.
  fastfree(list);
  app->styleSheets = grown;
  app->styleSheetCount = n + 1;
  *number = n;
  return 0;
}

StyleSheet* StyleSheetCacheSlot(APInfo* app, int slot) {
  return app && slot >= 0 && slot < 5 ? &cacheOf(app)[slot] : nullptr;
}

int StyleSheetLoadSlot(HWND desktop, APInfo* app, int number) {
  if (!app || number < 0 || number >= app->styleSheetCount) return kFMInternal;
  StyleSheetEntry& entry = entries(app)[number];
  if (entry.cacheSlot >= 0) return 0;
  // The file is read into a local sheet first, so a failed read leaves the cache and the ring as
  // they were.
  StyleSheet fresh{};
  if (FileExists(entry.path)) {
    if (int rc = readStyleSheetFile(desktop, entry.path, &fresh)) {
      FMdestroyStyleSheet(&fresh);
      return rc;
    }
  } else if (compareNoCase(fileNamePart(entry.path), kDefaultSheet) != 0) {
    // Only the default sheet may be missing on disk; it then loads as an empty sheet that
    // giveDefaultPrototypes can fill.
    return kFMStyleSheetUnreadable;
  }
  // The front of the ring is the slot loaded longest ago. Its present owner loses its prototypes
  // and is marked as not loaded before the slot is used again.
  const int slot = int(app->styleSheetSlots[0]);
  StyleSheetEntry* list = entries(app);
  for (int i = 0; i < app->styleSheetCount; ++i)
    if (list[i].cacheSlot == slot) {
      FMdestroyStyleSheet(&cacheOf(app)[slot]);
      list[i].cacheSlot = -1;
      break;
    }
  // The plain copy hands the prototypes to the cache; fresh must not be passed to
  // FMdestroyStyleSheet after this.
  cacheOf(app)[slot] = fresh;
  entry.cacheSlot = slot;
  // The used slot moves to the back: 0 1 2 3 4 becomes 1 2 3 4 0. Fetching a loaded sheet does not
  // move it, so eviction follows load order and not use.
  for (int i = 0; i < 4; ++i) app->styleSheetSlots[i] = app->styleSheetSlots[i + 1];
  app->styleSheetSlots[4] = slot;
  return 0;
}

StyleSheet* StyleSheetFetch(HWND desktop, APInfo* app, int number) {
  if (!app) return nullptr;
  // A number outside the list, such as the -1 passed for a document without a sheet, gives
  // whatever cache slot 0 holds, which may be empty. A failed load below ends the same way.
  if (number < 0 || number >= app->styleSheetCount) return &cacheOf(app)[0];
  StyleSheetEntry& entry = entries(app)[number];
  if (entry.cacheSlot >= 0) return &cacheOf(app)[entry.cacheSlot];
  if (StyleSheetLoadSlot(desktop, app, number)) return &cacheOf(app)[0];
  return &cacheOf(app)[entries(app)[number].cacheSlot];
}

int StyleSheetFileName(HWND desktop, int number, char* buffer) {
  APInfo* app = desktop ? AppGetInfo() : nullptr;
  const char* path = kDefaultSheet;
  if (app && number >= 0 && number < app->styleSheetCount) path = entries(app)[number].path;
  std::strcpy(buffer, path);
  return int(std::strlen(buffer));
}

UIObject* FMmakePrototype(UIObject* o, int withoutChildren) {
  if (!o) return nullptr;
  // Bit 0x1 leaves out the children. Bit 0x20 makes a button's copy start with blank checked and
  // unchecked values, as buttonClone shows.
  UIObject* clone = UIop<UIOcloneOp>(o, kSlotClone)(o, 0x26u | (withoutChildren ? 1u : 0u), nullptr);
  if (!clone) return nullptr;
  // Not built: AfterClone (the finishing step of copies, with its data bindings) comes with the
  // placed-object base.
  detach(clone, true);
  return clone;
}

UIObject* FMfreshPrototype(UIClassInfo* cls) {
  UIObject* o = CreateObjectOfClass(0, cls);
  if (o) detach(o, true);
  return o;
}

int StyleSheetStore(StyleSheet* sheet, UIObject* prototype) {
  if (!sheet || !prototype) return kFMInternal;
  const int slot = StyleSheetSlotOf(prototype->cls->key);
  if (!slot) return kFMInternal;
  // Storing the prototype that is already there must not destroy it. On return 0 the sheet owns
  // the object; on an error the caller still does.
  if (sheet->slots[slot] && sheet->slots[slot] != prototype) UIOdestroy(sheet->slots[slot]);
  sheet->slots[slot] = prototype;
  return 0;
}

void StyleSheetGiveDefault(StyleSheet* sheet, UIClassInfo* cls) {
  if (!sheet || !cls) return;
  const int slot = StyleSheetSlotOf(cls->key);
  // Fills empty slots only, so a prototype read from a file or copied from an object survives.
  if (!slot || sheet->slots[slot]) return;
  sheet->slots[slot] = FMfreshPrototype(cls);
}

void FMdestroyStyleSheet(StyleSheet* sheet) {
  if (!sheet) return;
  for (UIObject*& o : sheet->slots) {
    if (o) UIOdestroy(o);
    o = nullptr;
  }
}

void FMreleaseStyleSheets(APInfo* app) {
  // The map is searched directly because cacheOf would create a cache just to release it.
  auto it = caches().find(app);
  if (it == caches().end()) return;
  for (int i = 0; i < 5; ++i) FMdestroyStyleSheet(&it->second[i]);
  delete[] it->second;
  caches().erase(it);
  StyleSheetEntry* list = entries(app);
  // The file list itself stays, so the numbers in documents remain usable and the sheets are read
  // again on the next fetch.
  for (int i = 0; list && i < app->styleSheetCount; ++i) list[i].cacheSlot = -1;
  for (int i = 0; i < 5; ++i) app->styleSheetSlots[i] = i;
}

UIObject* FMgetProto(UIManager* document, const UIClassInfo* cls) {
  FormDocument* d = documentOf(document);
  const int slot = cls ? StyleSheetSlotOf(cls->key) : 0;
  if (!d || !slot) return nullptr;
  // 0xFFFF is the document's mark for no sheet and becomes -1. The returned prototype still
  // belongs to the sheet and may be null.
  StyleSheet* sheet = StyleSheetFetch(d->owner, AppGetInfo(), d->styleSheet == 0xFFFF ? -1 : d->styleSheet);
  return sheet ? sheet->slots[slot] : nullptr;
}

int FMcopyObjectToProto(UIObject* object) {
  FormDocument* d = documentOf(object ? UIOmanager(object) : nullptr);
  const int slot = d ? StyleSheetSlotOf(object->cls->key) : 0;
  if (!slot) return kFMInternal;
  StyleSheet* sheet = StyleSheetFetch(d->owner, AppGetInfo(), d->styleSheet == 0xFFFF ? -1 : d->styleSheet);
  UIObject* p = sheet ? FMmakePrototype(object, 0) : nullptr;
  if (!p) return kFMInternal;
  if (int rc = StyleSheetStore(sheet, p)) {
    UIOdestroy(p);
    return rc;
  }
  return 0;
}

int FMloadTools(UIManager* document, const char* path) {
  FormDocument* d = documentOf(document);
  APInfo* app = AppGetInfo();
  if (!d || !path || !app) return kFMInternal;
  char full[260];
  fullPath(path, full);
  if (!FileExists(full)) return kFMFileMissing;
  const char* extension = extensionOf(full);
  // A screen layout takes "ft" and other documents "fp"; a path without an extension is accepted
  // as it is.
  if (*extension && compareNoCase(extension, d->screenLayout ? "ft" : "fp") != 0) return kFMBadExtension;
  int number = 0;
  if (int rc = StyleSheetFindFile(app, full, &number)) return rc;
  // Only the number is set; the file is read when a prototype is next fetched.
  d->styleSheet = std::uint16_t(number);
  return 0;
}

int FMsaveTools(UIManager* document, char* path) {
  FormDocument* d = documentOf(document);
  APInfo* app = AppGetInfo();
  if (!d || !path || !app) return kFMInternal;
  StyleSheet* sheet = StyleSheetFetch(d->owner, app, d->styleSheet == 0xFFFF ? -1 : d->styleSheet);
  if (!sheet) return kFMInternal;
  const char* wanted = d->screenLayout ? "ft" : "fp";
  const char* extension = extensionOf(path);
  if (*extension && compareNoCase(extension, wanted) != 0) return kFMBadExtension;
  if (!*extension) {
    // The extension is appended in the caller's buffer, which needs room for 260 bytes. Both
    // "tools" and "tools." become "tools.ft" for a screen layout.
    if (std::strlen(path) + 4 > 259) return kFMInternal;
    std::strcat(path, path[std::strlen(path) - 1] == '.' ? "" : ".");
    std::strcat(path, wanted);
  }
  // Not built: CreateDesignManager (documents with their windows); the holder is a bare Form.
  UIObject* holder = CreateObjectOfClass(0, FMclassByName("Form"));
  if (!holder) return kFMOutOfMemory;
  for (UIObject* p : sheet->slots) {
    if (!p) continue;
    // Flags 6 lack the 0x20 used for prototypes, so a button's values are copied into the file.
    // The sheet keeps its own objects and the holder gets the copies.
    UIObject* copy = UIop<UIOcloneOp>(p, kSlotClone)(p, 6, nullptr);
    if (copy) UICinsertChild(holder, copy, 1, nullptr, 0);
  }
  documentOf(static_cast<UIManager*>(holder))->styleSheet = 0xFFFF;
  const int saved = SaveForm(static_cast<UIManager*>(holder), path, 0);
  UIOdestroy(holder);
  if (!saved) return kFMStyleSheetUnsaved;
  sheet->flags &= ~kStyleNeedsSaving;
  int number = 0;
  // The document moves to the saved file's number; if the list cannot take the file, it keeps its
  // former sheet and the save still counts as done.
  if (StyleSheetFindFile(app, path, &number) == 0) d->styleSheet = std::uint16_t(number);
  return 0;
}
