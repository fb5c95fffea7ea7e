// Rulers: paragraph records and tab sets in two process-wide catalogues, handles that join
// their ids, merging for applying and for the ruler a selection shares, and the save and load
// protocol of documents.
#include <cstdlib>
#include <cstring>

#include "coresvc/catalog.h"
#include "coresvc/fastmem.h"
#include "internal.h"

namespace {

// Shares rulers between texts by storing paragraph records and tab sets as catalogue entries and
// handing out 32-bit handles: the low word is the paragraph id, the high word the tab set id, and
// a zero high word means no tabs. ruInsert and ruMerge build handles, and ruGetRuler turns them
// back into values. ruStartup must come first, though ruLoad calls it itself. Saving runs
// ruPreSave, then ruSave and ruSaveID, then ruSaveDone; loading runs ruLoad, ruMapLoaded for the
// handles read, then ruLoadDone.
struct RulerModule {
  Catalog paragraphs{};
  Catalog tabSets{};
  WORD defaultId = 0;
  Catalog paraSave{}, tabSave{};
  Catalog paraLoad{}, tabLoad{};
  // True between a successful ruLoad and ruLoadDone, the time in which ruMapLoaded may consult the
  // load catalogues.
  bool loading = false;
  bool started = false;
};
RulerModule g;

// A two-byte count and six bytes per stop, so three stops take 20 bytes. ruNewTabSet allocates by
// the same layout.
size_t tabBytes(const TabSet* t) { return 2 + size_t(t->count) * 6; }

// The catalogue item is a pointer to the tab set, not the set itself; memcpy fetches it whatever
// the item's alignment.
TabSet* tabOf(const void* item) {
  TabSet* t;
  std::memcpy(&t, item, sizeof t);
  return t;
}

void tabFree(void* data) { ruFreeTabSet(tabOf(data)); }
// Compares contents, so two separately allocated sets with the same stops count as one. The counts
// must agree before memcmp, which then stays within both blocks.
int tabEqual(const void* a, const void* b, DWORD) {
  TabSet* x = tabOf(a);
  TabSet* y = tabOf(b);
  if (x == y) return 1;
  if (!x || !y || x->count != y->count) return 0;
  return std::memcmp(x, y, tabBytes(x)) == 0;
}
DWORD tabSize(const void* data) { return DWORD(tabBytes(tabOf(data))); }
int tabWrite(CatIOFunc write, void* user, const void* data, DWORD) {
  TabSet* t = tabOf(data);
  return write(user, t, DWORD(tabBytes(t)));
}
// A stored length (an indent, a tab interval or a tab's position) kept within a range that the
// layout's sums and differences of a few of them stay inside 32 bits: about 11 650 inches either
// way, far beyond any page.
constexpr int32_t kStoredLengthBound = 1 << 24;
int32_t boundedLength(int32_t v) {
  return v > kStoredLengthBound ? kStoredLengthBound : v < -kStoredLengthBound ? -kStoredLengthBound : v;
}

// Mirrors tabWrite: the count first, then the stops. The buffer receives the new pointer only on
// success; every failure after the allocation frees the set here.
int tabRead(CatIOFunc read, void* user, void* buffer, DWORD) {
  uint16_t count = 0;
  int rc = read(user, &count, 2);
  if (rc) return rc;
  // Bounds the allocation before it is made: 4096 stops take 24578 bytes.
  if (count > 4096) return ESERR_INTERNAL;
  TabSet* t = ruNewTabSet(count);
  if (!t) return ESERR_NOMEM;
  if (count) rc = read(user, t->stops, DWORD(count) * 6);
  if (rc) {
    ruFreeTabSet(t);
    return rc;
  }
  for (uint16_t i = 0; i < count; ++i) t->stops[i].position = boundedLength(t->stops[i].position);
  std::memcpy(buffer, &t, sizeof t);
  return 0;
}
CatOps gTabOps = {tabFree, tabEqual, tabRead, tabSize, tabWrite};

// Clamps the five lengths as they come in, so later sums in the layout start from bounded values.
int paraRead(CatIOFunc read, void* user, void* buffer, DWORD size) {
  if (int rc = read(user, buffer, size)) return rc;
  ParagraphRecord p;
  std::memcpy(&p, buffer, sizeof p);
  for (int32_t* v : {&p.firstLine, &p.leftIndent, &p.rightIndent, &p.further, &p.tabInterval}) *v = boundedLength(*v);
  std::memcpy(buffer, &p, sizeof p);
  return 0;
}
CatOps gParaOps = {nullptr, nullptr, paraRead, nullptr, nullptr};

int streamWrite(void* user, void* data, DWORD count) {
  return bioWrite(static_cast<BIOSTRUCT*>(user), data, LONG(count));
}
// bioRead may succeed with fewer bytes than asked; 4 of 6 bytes becomes BIOERR_READ here instead
// of a half-filled record.
int streamRead(void* user, void* data, DWORD count) {
  BIOSTRUCT* s = static_cast<BIOSTRUCT*>(user);
  int rc = bioRead(s, data, LONG(count));
  if (rc) return rc;
  return s->transferCount == LONG(count) ? 0 : BIOERR_READ;
}

// Fields 0 to 4 are indexed as an array from firstLine, so those five members must stay adjacent
// 32-bit integers; 5 is the alignment and 6 the spacing.
bool isMixedPara(const ParagraphRecord& p, int field) {
  switch (field) {
    case 5: return p.alignment == RU_MIXED_ALIGN;
    case 6: return p.spacing == RU_MIXED_SPACING;
    default: return (&p.firstLine)[field] == RU_MIXED_VALUE;
  }
}

}  // namespace

// Room for at least one stop is allocated even for a count of zero. Zeroing the block gives
// tabEqual's byte comparison defined contents.
TabSet* ruNewTabSet(int count) {
  TabSet* t = static_cast<TabSet*>(fastmalloc(DWORD(2 + 6 * (count > 0 ? count : 1))));
  if (t) {
    std::memset(t, 0, 2 + 6 * (count > 0 ? count : 1));
    t->count = uint16_t(count);
  }
  return t;
}
void ruFreeTabSet(TabSet* t) {
  if (t) fastfree(t);
}

int rt::ruStartup() {
  if (g.started) return 0;
  int rc = catCreate(&g.paragraphs, sizeof(ParagraphRecord), 20, &gParaOps);
  if (!rc) rc = catCreate(&g.tabSets, sizeof(TabSet*), 20, &gTabOps);
  ParagraphRecord def{};
  def.tabInterval = 720;
  if (!rc) rc = catInsert(&g.paragraphs, &def, &g.defaultId);
  if (!rc) rc = catSetUsage(&g.paragraphs, g.defaultId, CAT_USAGE_PERMANENT);
  if (rc) {
    catDestroy(&g.paragraphs);
    catDestroy(&g.tabSets);
    return rc;
  }
  g.started = true;
  return 0;
}

void rt::ruShutdown() {
  if (!g.started) return;
  catDestroy(&g.paragraphs);
  catDestroy(&g.tabSets);
  g = RulerModule{};
}

int ruParagraphCount() {
  int n = 0;
  WORD pos = 0;
  void* data = nullptr;
  for (catEnum(&g.paragraphs, &pos, &data); data; catEnum(&g.paragraphs, &pos, &data)) ++n;
  return n;
}

// An unknown paragraph id yields the default paragraph along with the error, so a caller that
// ignores the result still has usable values. The tabs pointer refers to the catalogue's own set
// and must not be freed or changed. Handle 0x00030005 means paragraph 5 with tab set 3.
int ruGetRuler(uint32_t handle, RulerRecord* ruler) {
  std::memset(ruler, 0, sizeof *ruler);
  int rc = catGetData(&g.paragraphs, WORD(handle & 0xFFFF), &ruler->para);
  if (rc) {
    catGetData(&g.paragraphs, g.defaultId, &ruler->para);
    return rc;
  }
  if (handle > 0xFFFF) {
    void* item = nullptr;
    if (catGetDataPtr(&g.tabSets, WORD(handle >> 16), &item) == 0) ruler->tabs = tabOf(item);
  }
  return 0;
}

int ruDefaultRuler(uint32_t* handle) {
  *handle = g.defaultId;
  return catReUse(&g.paragraphs, g.defaultId);
}

// The tab set is copied because the catalogue keeps a pointer; the caller's set stays its own. If
// the tab half fails, the paragraph reference is given back.
int ruInsert(const RulerRecord* ruler, uint32_t* handle) {
  WORD para = 0, tabs = 0;
  int rc = catInsert(&g.paragraphs, &ruler->para, &para);
  if (rc) return rc;
  if (ruler->tabs && ruler->tabs->count) {
    TabSet* copy = ruNewTabSet(ruler->tabs->count);
    if (!copy) rc = ESERR_NOMEM;
    if (copy) {
      std::memcpy(copy, ruler->tabs, tabBytes(ruler->tabs));
      rc = catInsert(&g.tabSets, &copy, &tabs);
      if (rc) ruFreeTabSet(copy);
    }
    if (rc) {
      catRemove(&g.paragraphs, para);
      return rc;
    }
  }
  *handle = uint32_t(tabs) << 16 | para;
  return 0;
}

// Takes a reference on both halves or on neither; a zero half is skipped.
int ruReUse(uint32_t handle) {
  WORD para = WORD(handle & 0xFFFF), tabs = WORD(handle >> 16);
  if (para) {
    int rc = catReUse(&g.paragraphs, para);
    if (rc) return rc;
  }
  if (tabs) {
    int rc = catReUse(&g.tabSets, tabs);
    if (rc) {
      if (para) catRemove(&g.paragraphs, para);
      return rc;
    }
  }
  return 0;
}

// The run list's release hook does nothing: catalogue entries stay while the process runs, so
// handles kept in undo copies and saved selections stay valid.
void ruRelease(uint32_t) {}

void ruRemove(uint32_t handle) {
  if (handle & 0xFFFF) catRemove(&g.paragraphs, WORD(handle & 0xFFFF));
  if (handle >> 16) catRemove(&g.tabSets, WORD(handle >> 16));
}

// Merges newHandle into *oldHandle. References on replaced halves are given back and the new
// halves carry their own; newHandle's references are untouched. On an error *oldHandle and its
// references stay as they were.
int rt::ruMerge(uint32_t* oldHandle, uint32_t newHandle, bool apply) {
  RulerRecord o{}, n{};
  ruGetRuler(*oldHandle, &o);
  ruGetRuler(newHandle, &n);
  WORD oldPara = WORD(*oldHandle & 0xFFFF), newPara = oldPara;
  bool paraChanged = false;
  if ((*oldHandle & 0xFFFF) != (newHandle & 0xFFFF)) {
    ParagraphRecord t = o.para;
    for (int f = 0; f < 7; ++f) {
      int32_t* ov = f < 5 ? &(&t.firstLine)[f] : nullptr;
      const int32_t* nv = f < 5 ? &(&n.para.firstLine)[f] : nullptr;
      if (apply) {
        // When applying, a mixed value in the new ruler means "leave this field alone".
        if (isMixedPara(n.para, f)) continue;
        if (f < 5 && *ov != *nv) *ov = *nv, paraChanged = true;
        if (f == 5 && t.alignment != n.para.alignment) t.alignment = n.para.alignment, paraChanged = true;
        if (f == 6 && t.spacing != n.para.spacing) t.spacing = n.para.spacing, paraChanged = true;
      } else {
        // Once mixed, a field stays mixed: indents 360, 720, 360 give mixed at the second, and the
        // third cannot bring 360 back.
        if (isMixedPara(t, f)) continue;
        if (f < 5 && *ov != *nv) *ov = RU_MIXED_VALUE, paraChanged = true;
        if (f == 5 && t.alignment != n.para.alignment) t.alignment = RU_MIXED_ALIGN, paraChanged = true;
        if (f == 6 && t.spacing != n.para.spacing) t.spacing = RU_MIXED_SPACING, paraChanged = true;
      }
    }
    if (paraChanged) {
      int rc = catInsert(&g.paragraphs, &t, &newPara);
      if (rc) return rc;
    }
  }
  WORD oldTabs = WORD(*oldHandle >> 16), newTabs = oldTabs;
  if ((*oldHandle >> 16) != (newHandle >> 16)) {
    int oc = o.tabs ? o.tabs->count : 0, nc = n.tabs ? n.tabs->count : 0;
    TabSet* merged = ruNewTabSet(oc + nc);
    if (!merged) {
      if (paraChanged) catRemove(&g.paragraphs, newPara);
      return ESERR_NOMEM;
    }
    int k = 0, i = 0, j = 0;
    // Walks two lists that must be sorted by position. Applying {1440 removed, 2160} to {720,
    // 1440} keeps 720, drops 1440 and adds 2160. When looking for the common ruler, only stops
    // equal in all six bytes survive.
    while (i < oc || j < nc) {
      const TabStop* a = i < oc ? &o.tabs->stops[i] : nullptr;
      const TabStop* b = j < nc ? &n.tabs->stops[j] : nullptr;
      if (a && (!b || a->position < b->position)) {
        if (apply) merged->stops[k++] = *a;
        ++i;
      } else if (b && (!a || b->position < a->position)) {
        // A removal marker where the old set has no stop removes nothing and adds nothing.
        if (apply && (b->kind & 0x1F) != TAB_REMOVE) merged->stops[k++] = *b;
        ++j;
      } else {
        if (apply) {
          if ((b->kind & 0x1F) != TAB_REMOVE) merged->stops[k++] = *b;
        } else if (std::memcmp(a, b, 6) == 0) {
          merged->stops[k++] = *a;
        }
        ++i, ++j;
      }
    }
    merged->count = uint16_t(k);
    // An empty result becomes tab id 0, not a catalogue entry without stops.
    newTabs = 0;
    if (k) {
      int rc = catInsert(&g.tabSets, &merged, &newTabs);
      if (rc) {
        ruFreeTabSet(merged);
        if (paraChanged) catRemove(&g.paragraphs, newPara);
        return rc;
      }
    } else {
      ruFreeTabSet(merged);
    }
    // Released only now, because o.tabs pointed into this entry during the merge.
    if (oldTabs) catRemove(&g.tabSets, oldTabs);
  }
  if (paraChanged && oldPara) catRemove(&g.paragraphs, oldPara);
  *oldHandle = uint32_t(newTabs) << 16 | newPara;
  return 0;
}

bool rt::ruValid(uint32_t handle) {
  void* item = nullptr;
  if (catGetDataPtr(&g.paragraphs, WORD(handle & 0xFFFF), &item) != 0) return false;
  return (handle >> 16) == 0 || catGetDataPtr(&g.tabSets, WORD(handle >> 16), &item) == 0;
}

int ruApply(uint32_t* handle, uint32_t apply) { return rt::ruMerge(handle, apply, true); }

// Start with a zero handle and pass the rulers one by one: the first is taken over with a
// reference, later ones are merged in.
int ruCommon(uint32_t* handle, uint32_t next) {
  if (*handle == 0) {
    *handle = next;
    return ruReUse(next);
  }
  return rt::ruMerge(handle, next, false);
}

int ruPreSave() {
  int rc = catPreSave(&g.paragraphs, &g.paraSave);
  if (rc) return rc;
  rc = catPreSave(&g.tabSets, &g.tabSave);
  if (rc) catDestroy(&g.paraSave);
  return rc;
}

DWORD ruQuerySize() { return 2 + catQuerySize(&g.paragraphs, &g.paraSave) + 2 + catQuerySize(&g.tabSets, &g.tabSave); }

int ruSave(BIOSTRUCT* stream) {
  int rc = catSave(&g.paragraphs, &g.paraSave, streamWrite, stream);
  if (!rc) rc = catSave(&g.tabSets, &g.tabSave, streamWrite, stream);
  return rc;
}

int ruSaveDone() {
  catDestroy(&g.paraSave);
  catDestroy(&g.tabSave);
  return 0;
}

// Both halves are translated in local copies, so a failed lookup leaves the handle as it was.
int ruSaveID(uint32_t* handle) {
  WORD para = WORD(*handle & 0xFFFF), tabs = WORD(*handle >> 16);
  int rc = 0;
  if (para) rc = catGetSaveID(&g.paragraphs, &g.paraSave, &para);
  if (!rc && tabs) rc = catGetSaveID(&g.tabSets, &g.tabSave, &tabs);
  if (!rc) *handle = uint32_t(tabs) << 16 | para;
  return rc;
}

int ruLoad(BIOSTRUCT* stream, int) {
  // A document's rulers may be read before any text has started the module.
  if (int rc = rt::ruStartup()) return rc;
  int rc = catLoad(&g.paragraphs, &g.paraLoad, streamRead, stream);
  if (!rc) {
    rc = catLoad(&g.tabSets, &g.tabLoad, streamRead, stream);
    if (rc) catLoadDone(&g.paragraphs, &g.paraLoad);
  }
  g.loading = rc == 0;
  return rc;
}

int ruLoadDone() {
  if (!g.loading) return 0;
  g.loading = false;
  catLoadDone(&g.paragraphs, &g.paraLoad);
  catLoadDone(&g.tabSets, &g.tabLoad);
  return 0;
}

// Ids with the top bit set are load ids to be translated. The result is CAT_LOADID_MAPPED if the
// handle changed, 0 if nothing needed mapping, else an error. Outside a load such an id cannot be
// looked up, and the whole handle becomes the default ruler.
int ruMapLoaded(uint32_t* handle) {
  WORD para = WORD(*handle & 0xFFFF), tabs = WORD(*handle >> 16);
  if (!g.loading) {
    if (para & 0x8000) {
      ruDefaultRuler(handle);
      return CAT_LOADID_MAPPED;
    }
    return 0;
  }
  int answer = 0;
  if (para & 0x8000) {
    int rc = catGetLoadID(&g.paraLoad, &para);
    if (rc != CAT_LOADID_MAPPED) return rc ? rc : CATERR_BADID;
    answer = CAT_LOADID_MAPPED;
  }
  if (tabs & 0x8000) {
    int rc = catGetLoadID(&g.tabLoad, &tabs);
    if (rc != CAT_LOADID_MAPPED) return rc ? rc : CATERR_BADID;
    answer = CAT_LOADID_MAPPED;
  }
  *handle = uint32_t(tabs) << 16 | para;
  return answer;
}
