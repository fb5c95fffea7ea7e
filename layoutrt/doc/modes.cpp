// A document's class and mode: switching its class record, its mode change, the notifications
// it hands to its pages, and the return to design mode.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "coresvc/appinfo.h"
#include "internal.h"
#include "deskproto/commands.h"

SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra);

namespace lrmodes {
constexpr std::uint32_t kDefClassSwitch = 0x100, kDefNotifying = 0x4000;
constexpr std::uint32_t kSuspendPaint = 0x2000;
constexpr std::uint32_t kNoticeLinkOfObject = 3;
constexpr std::uint32_t kSwitching = 0x20000;  // window state: the mode is being switched
constexpr UINT kSaveCommand = DESKCMD_FILE_SAVE, kRulerName = 7007;

// A run started from design ends by saving the document and closing its display.
int fromDesign(UIManager* document, FormMgr* f, int rc) {
  f->runState &= ~kFMRunFromDesign;
  if (document->window) SendMessageA(document->window, WM_COMMAND, kSaveCommand, 0);
  f->state &= ~kFMStModified;
  HWND frame = f->frame ? f->frame : document->window;
  // Not built: KelDestroyDisplay (the document's agreement and the desktop's next window).
  if (frame && IsWindow(frame)) DestroyWindow(frame);
  return rc;
}

FormDocument* docOf(UIManager* m) { return FMrecord(m) ? static_cast<FormDocument*>(static_cast<UIObject*>(m)) : nullptr; }

void deselectTree(UIObject* o) {
  if (!(o->objectFlags & kUIOContainer)) return;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    if (DescendedFrom(c, kFMTypeFormObj)) layoutrt::selectPlaced(static_cast<FormObj*>(c), 0);
    deselectTree(c);
  }
}

// The document's own handling of a notice.
std::uint32_t documentNotice(FormDocument* d, FOnotice* n) {
  FormMgr* f = d->record;
  switch (n->code) {
    case kNoticeLinkOfObject:
      // The data model's root; a running report's run reads the same master link.
      n->link = f->dataModel;
      return 0;
    case 6:
      if (f->documentFlags & kFMDocDesign) {
        FMclearUndoStack(d);
        f->state |= kFMStModified;
      }
      return 0;
    default:
      // Not built: the summaries of calculated fields and the refresh of record objects
      // (fields and run mode).
      return 0;
  }
}
}  // namespace lrmodes

int layoutrt::fmModeChange(UIObject* o, int phase) {
  auto* d = static_cast<FormDocument*>(o);
  if (phase && d->record) {
    d->record->state &= ~kFMStCachesStale;
    APInfo* app = AppGetInfo();
    if (app && !(d->record->state & kFMStNotifyHeld)) APNnotifyEx(app, 1, LONG(o->cls->key), 2, LONG(UIOhandle(o)), 0);
  }
  return reinterpret_cast<UIOmodeChangeOp>(FindUIClassInfo("UIManager")->ops[kSlotModeChange])(o, phase);
}

int FMchangeClass(UIManager* document, UIClassInfo* cls) {
  if (!document || !cls) return kFMInternal;
  const std::uint32_t saved = document->deferral;
  document->deferral |= lrmodes::kDefClassSwitch;
  document->cls = cls;
  const int rc = UIop<UIOmodeChangeOp>(document, kSlotModeChange)(document, 1);
  layoutrt::dropTwins(document);
  document->deferral = saved;
  return rc;
}

std::uint32_t FMnotify(UIManager* document, FOnotice* n) {
  FormDocument* d = lrmodes::docOf(document);
  if (!d || !n) return 0;
  std::uint32_t answer = lrmodes::documentNotice(d, n);
  // Which link the document stands for is the document's own answer: its pages and bands would
  // each put theirs (none, or a group's table) in its place.
  if (n->code == lrmodes::kNoticeLinkOfObject) return answer;
  const std::uint32_t saved = document->deferral;
  document->deferral |= lrmodes::kDefNotifying;
  // The pages (a report's bands) that a notice marks as deleted go once the walk is over: one
  // that goes may take another with it (a band its partner), which the walk would still visit.
  std::vector<const UIObject*> markedBefore;
  for (UIObject* page = document->first; page; page = page->next)
    if (page->objectFlags & kUIODeferred) markedBefore.push_back(page);
  for (UIObject* page = document->first; page;) {
    UIObject* next = page->next;
    if (DescendedFrom(page, kFMTypeFormObj) && !(page->objectFlags & kUIODeferred)) answer |= FOnotify(page, n);
    page = next;
  }
  document->deferral = (document->deferral & ~lrmodes::kDefNotifying) | (saved & lrmodes::kDefNotifying);
  if (saved & lrmodes::kDefNotifying) return answer;  // the outer walk takes them out
  for (bool again = true; again;) {
    again = false;
    for (UIObject* page = document->first; page; page = page->next)
      if ((page->objectFlags & kUIODeferred) && DescendedFrom(page, kFMTypeFormObj) &&
          std::find(markedBefore.begin(), markedBefore.end(), page) == markedBefore.end()) {
        UIOdestroy(page);
        again = true;
        break;
      }
  }
  return answer;
}

std::uint32_t FOMnotify(UIObject* o, FOnotice* n) {
  if (!o) return 0;
  if (o->objectFlags & kUIOManager) return FMnotify(static_cast<UIManager*>(o), n);
  return DescendedFrom(o, kFMTypeFormObj) ? FOnotify(o, n) : 0;
}

int FMdesignMode(UIManager* document) {
  FormDocument* d = lrmodes::docOf(document);
  if (!d) return kFMInternal;
  FormMgr* f = d->record;
  const char* name = d->documentType == DOCKIND_SCRIPT    ? "Script"
                     : d->documentType == DOCKIND_LIBRARY ? "Library"
                                                          : "Form";
  UIClassInfo* design = FindUIClassInfo(name);
  if (!design) return kFMInternal;
  document->objectFlags |= lrmodes::kSuspendPaint;
  if (!(f->documentFlags & kFMDocDesign)) layoutrt::leaveRunMode(document, 1);
  // Not built: the document's script environment (the run-mode layer makes it when the document
  // runs); the module bound to the objects stays for the next run.
  f->documentFlags = (f->documentFlags & ~kFMDocReport) | kFMDocDesign;
  if (d->documentType == DOCKIND_REPORT) f->documentFlags |= kFMDocReport;
  f->runState &= ~kFMRunMode;
  layoutrt::syncDesktopRecord(document);
  f->windowState |= lrmodes::kSwitching;
  f->interactionFlags &= ~std::uint32_t(0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x4000);
  const int rc = FMchangeClass(document, design);
  if ((d->documentFlags & kFMDelivered) || (f->runState & kFMRunCloseAfter)) {
    f->windowState &= ~lrmodes::kSwitching;
    // A delivered document cannot be designed: its display closes.
    document->objectFlags &= ~lrmodes::kSuspendPaint;
    HWND frame = f->frame && f->frame != d->owner ? f->frame : document->window;
    if (frame) DestroyWindow(frame);
    return 0;
  }
  f->windowState &= ~lrmodes::kSwitching;
  // Not built: the status line's layout (the desktop's active child).
  f->activeObject = f->mouseObject = f->currentSelection = nullptr;
  f->selectionCount = 0;
  lrmodes::deselectTree(document);
  if (d->documentType == DOCKIND_SCRIPT) {
    document->objectFlags &= ~lrmodes::kSuspendPaint;
    if (!(f->runState & kFMRunFromDesign)) return (f->runState & 0x10) ? 0 : kFMInternal;
    return lrmodes::fromDesign(document, f, rc);
  }
  document->managerFlags |= kUIMgrShowHidden;
  layoutrt::closeAllTables(document);
  // A table that cannot be opened again is reported by the reopening; the design stands, so that
  // its data model can be put right.
  layoutrt::openAllTables(document);
  document->objectFlags &= ~lrmodes::kSuspendPaint;
  FMloadToolbarObjects(document);
  if (f->frame && !IsWindowVisible(f->frame) && !(f->runState & 0x10)) ShowWindow(f->frame, SW_SHOW);
  if (document->window) UIop<UIOinvalidateOp>(document, kSlotInvalidate)(document, nullptr, 0);
  FMsetTitle(document, nullptr);
  char shown[264] = {};
  if (d->fileName) std::snprintf(shown, sizeof shown, "%s", d->fileName);
  FMframeMessage(document, lrmodes::kRulerName, 0, reinterpret_cast<LPARAM>(shown));
  if (f->runState & kFMRunFromDesign) return lrmodes::fromDesign(document, f, rc);
  return rc;
}
