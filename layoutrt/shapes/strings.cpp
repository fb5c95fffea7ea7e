// Object creation from the style sheet's prototype, the undo stack's clearing, the tab-order
// caches, and the document's string list (title text by id).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/startup.h"
#include "internal.h"
#include "maker/txtlist.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace {
constexpr int kUnexpected = 34818;

bool isTabCacheClass(std::uint32_t key) {
  return key == kFMTypeField || key == kFMTypeButton || key == kFMTypeGraph;
}

// The string-list file's full path, ".vnr" added to a name without an extension.
int stringListPath(FormDocument* d, char* out) {
  FormMgr* f = d->record;
  char given[300];
  std::snprintf(given, sizeof given, "%s", f->stringListFile ? f->stringListFile : "");
  auto* session = static_cast<VNMSession*>(d->session ? d->session : AppGetDefaultSession());
  if (!session || VNMfullPathname(session, given, out) != 0) std::snprintf(out, 300, "%s", given);
  const char* base = std::strrchr(out, '\\');
  base = base ? base + 1 : out;
  if (!std::strchr(base, '.')) {
    if (std::strlen(out) + 4 >= 300) return 39429;
    std::strcat(out, ".vnr");
  }
  return 0;
}

struct DiscardWalk {
  UIObject* kept;
  const std::vector<UIObject*>* going = nullptr;
};
bool inside(const UIObject* o, const UIObject* outer) {
  for (; o; o = o->container)
    if (o == outer) return true;
  return false;
}
// The outermost container of an object.
const UIObject* topOf(const UIObject* o) {
  while (o->container) o = o->container;
  return o;
}
// Whether an object lies within one of a batch's objects that go, all of them out of their
// document already (each is the top of its own tree), sorted.
bool insideGoing(const UIObject* o, const std::vector<UIObject*>& going) {
  return std::binary_search(going.begin(), going.end(), const_cast<UIObject*>(topOf(o)));
}
bool insideKept(const UIObject* o, const DiscardWalk& w) {
  return w.going ? insideGoing(o, *w.going) : inside(o, w.kept);
}
void discardIn(UIObject* o, DiscardWalk& w) {
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    if (c == w.kept || (c->objectFlags & kUIODeferred)) continue;
    if (!(c->objectFlags & kUIOManager) && DescendedFrom(c, kFMTypeFormObj)) {
      auto* f = static_cast<FormObj*>(c);
      const bool toKept = (w.kept || w.going) && f->nextTab && insideKept(f->nextTab, w);
      if (!(f->formFlags & kFOHasNextTab) || toKept) f->nextTab = nullptr;
      const bool fromKept = (w.kept || w.going) && f->prevTab && insideKept(f->prevTab, w);
      if (!(f->formFlags & kFOTabTarget) || fromKept) f->prevTab = nullptr;
      std::free(f->orderList);
      f->orderList = nullptr;
    }
    if (c->objectFlags & kUIOContainer) discardIn(c, w);
  }
}
}  // namespace

void dropTwin(FormObj* o) {
  if (!o) return;
  UIObject* t = o->twin;
  o->twin = nullptr;
  if (t && !(t->objectFlags & kUIOManager) && DescendedFrom(t, kFMTypeFormObj)) {
    auto* p = static_cast<FormObj*>(t);
    if (p->twin == o) p->twin = nullptr;
  }
}

void dropTwins(UIObject* container) {
  if (!container || !(container->objectFlags & kUIOContainer)) return;
  for (UIObject* c = static_cast<UIContainer*>(container)->first; c; c = c->next) {
    if (!(c->objectFlags & kUIOManager) && DescendedFrom(c, kFMTypeFormObj)) dropTwin(static_cast<FormObj*>(c));
    dropTwins(c);
  }
}
}  // namespace layoutrt

using namespace layoutrt;

int FMcategorizeSLErr(int error, int* fatal) {
  *fatal = 1;
  switch (error) {
    case SL_OK: return 0;
    case SL_ERR_NO_FILE: return 39426;
    case SL_ERR_FORMAT: return 39427;
    case SL_ERR_NO_MEMORY: return kFMOutOfMemory;
    case SL_ERR_NO_STRING: *fatal = 0; return 39425;
    case SL_ERR_BAD_LIST:
    case SL_ERR_ARGUMENT: return kUnexpected;
    default: return kFMInternal;
  }
}

UIObject* FMcopyPrototype(UIManager* document, UIObject* proto) {
  if (!proto) return nullptr;
  // The copy is made as if the prototype belonged to the document (its defaults, such as the
  // frame thickness, are the document's); neither keeps a link to the other afterwards.
  UIObject* top = proto;
  while (top->container) top = top->container;
  auto* p = static_cast<UIContainer*>(top);
  UIManager* had = p->manager;
  p->manager = document;
  UIObject* o = UIop<UIOcloneOp>(proto, kSlotClone)(proto, 7, nullptr);
  p->manager = had;
  if (DescendedFrom(proto, kFMTypeFormObj)) static_cast<FormObj*>(proto)->twin = nullptr;
  if (o) {
    static_cast<UIContainer*>(o)->manager = nullptr;
    if (DescendedFrom(o, kFMTypeFormObj)) static_cast<FormObj*>(o)->twin = nullptr;
  }
  return o;
}

UIObject* FMcreateObjectOfClass(UIManager* document, UIClassInfo* cls) {
  if (!cls) return nullptr;
  UIObject* o = nullptr;
  // Only the classes of a style sheet's slots have a prototype.
  UIObject* proto = document && StyleSheetSlotOf(cls->key) ? FMgetProto(document, cls) : nullptr;
  if (!document) {
    o = CreateObjectOfClass(0, cls);
  } else if (!proto) {
    o = reinterpret_cast<UIOcreateOp>(cls->ops[kSlotCreate])(cls);
  } else {
    o = FMcopyPrototype(document, proto);
  }
  if (o) {
    const FormMgr* f = FMrecord(document);
    const bool report = f && (f->documentFlags & kFMDocReport);
    if (report ? (f->documentFlags & kFMDocDesign) != 0 : isTabCacheClass(cls->key)) FMdiscardObjectCaches(document, nullptr);
  }
  return o;
}

void FMdiscardObjectCaches(UIManager* document, UIObject* kept) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  // An object of a batch that goes was discarded from the caches with the batch.
  if (kept && CachesGoingBatch::covers(document, kept)) return;
  // Not built: the run-mode flag 0x2000 that holds the caches (run mode).
  const bool form = !(f->documentFlags & kFMDocReport);
  if ((f->state & (0x8 | kFMStCachesStale)) && !(form && kept)) return;
  DiscardWalk w{kept};
  discardIn(document, w);
  f->state |= kFMStCachesStale;
}

CachesGoingBatch::CachesGoingBatch(UIManager* document, std::vector<UIObject*> going)
    : document_(document), going_(std::move(going)), outer_(current_) {
  std::sort(going_.begin(), going_.end());
  FormMgr* f = FMrecord(document);
  if (!f) return;
  DiscardWalk w{nullptr, &going_};
  discardIn(document, w);
  f->state |= kFMStCachesStale;
  current_ = this;
}

CachesGoingBatch::~CachesGoingBatch() {
  if (current_ == this) current_ = outer_;
}

bool CachesGoingBatch::covers(const UIManager* document, const UIObject* o) {
  for (const CachesGoingBatch* b = current_; b; b = b->outer_)
    if (b->document_ == document && insideGoing(o, b->going_)) return true;
  return false;
}

void FMbeforeUndoableChange(UIManager* document) {
  // Every object loses its clone twin, and a twin outside the document (a style sheet's
  // prototype, a copy) loses the object, so that neither keeps a link to the other once one of
  // them is gone.
  FormMgr* f = FMrecord(document);
  if (!f) return;
  const std::uint32_t saved = f->interactionFlags;
  f->interactionFlags |= 0x100000;
  dropTwins(document);
  f->interactionFlags = saved;
}

void FMclearUndoStack(UIManager* document) {
  // A change the stack does not record makes the steps before it meaningless.
  if (!FMrecord(document)) return;
  FMbeforeUndoableChange(document);
  FMforgetUndoSteps(document);
}

int FMdeleteToUndoStack(UIManager*, UIObject* o) {
  if (o) UIOdestroy(o);
  return 0;
}
int FMcloneToUndoStack(UIManager*, UIObject*) { return 0; }

int FMCheckStringList(UIManager* document) {
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  FormMgr* f = FMrecord(document);
  if (!f || !f->stringList || (f->optionFlags & kFMOptStringListRefresh) || !f->stringListFile || !AppGetInfo())
    return 1;
  char path[300];
  if (stringListPath(d, path)) return 1;
  FILETIME time{};
  if (!DosGetFILETIME(path, &time)) return 1;  // a missing file
  const std::uint64_t t = std::uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  return t == f->stringListTime ? 0 : 1;
}

int FMLoadStringList(UIManager* document) {
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  int fatal = 0;
  if (f->stringList) {
    const int rc = SLfreeStrList(HTXTLIST(std::uintptr_t(f->stringList)));
    f->stringList = nullptr;
    if (rc) return FMcategorizeSLErr(rc, &fatal);
  }
  if (!f->stringListFile || !*f->stringListFile || !AppGetInfo()) return 0;
  char path[300];
  if (int rc = stringListPath(d, path)) return rc;
  HTXTLIST list = 0;
  if (int rc = SLloadStrList(path, &list, 0, 1, 1)) return FMcategorizeSLErr(rc, &fatal);
  f->stringList = reinterpret_cast<void*>(std::uintptr_t(list));
  FILETIME time{};
  if (DosGetFILETIME(path, &time)) f->stringListTime = std::uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  return 0;
}

int FMapplyStringListText(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !f->titleStringId || !f->stringList) return 0;
  const HTXTLIST list = HTXTLIST(std::uintptr_t(f->stringList));
  int fatal = 0;
  auto failed = [&](int rc) {
    const int code = FMcategorizeSLErr(rc, &fatal);
    if (fatal) return code;
    if (APInfo* app = AppGetInfo()) {
      OpenErrorStack(app);
      LogErrorStack(app, DWORD(code), 1);
      CloseErrorStackNoShow(app, nullptr);
    }
    return 0;
  };
  DWORD length = 0;
  if (int rc = SLgetStrLen(list, f->titleStringId, &length)) return failed(rc);
  char* text = static_cast<char*>(std::malloc(length + 1));
  if (!text) return kFMOutOfMemory;
  int answer = 0;
  if (int rc = SLgetStr(list, f->titleStringId, text, length + 1)) {
    answer = failed(rc);
  } else {
    const std::uint32_t id = f->titleStringId;
    f->titleStringId = 0;
    char value[300];
    std::snprintf(value, sizeof value, "%s", text);
    answer = UIOputProperty(document, 197, value);
    f->titleStringId = id;
  }
  std::free(text);
  return answer;
}

int FMSetSLIDTextAll(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMOutOfMemory;
  if (!f->stringListFile || !f->stringList) return 0;
  // The placed objects' tooltip texts by string id, then the title.
  for (UIObject* page = document->first; page; page = page->next)
    if (DescendedFrom(page, kFMTypeFormObj))
      if (int rc = UIop<int (*)(UIObject*)>(page, kFOSlotReloadToolTips)(page)) return rc;
  // Not built: the other texts by string id of fields and text objects (their classes).
  return FMapplyStringListText(document);
}

void layoutrt::freeStringList(FormMgr* f) {
  if (f && f->stringList) SLfreeStrList(HTXTLIST(std::uintptr_t(f->stringList)));
  if (f) f->stringList = nullptr;
}
