// Mouse tracking on the scroll bars of a document's objects: the press, the repeat while the
// mouse holds a part (the repeat command posts itself), and the release.
#include "internal.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runmode.h"
#include "layoutrt/data.h"
#include "objsvc/scroll_forms.h"

namespace lrscrolling {
constexpr UINT kRepeatCommand = 7360;
constexpr std::uint32_t kRepeatDelay = 200;
// The update kinds: keys (1), record moves (2) and a drag of a scroll bar.
constexpr std::uint32_t kAllKinds = 0x1 | 0x2 | kFMDefScrollUpdate;  // ms after the press before an arrow or page tracks
static_assert(sizeof(UIScrollBarRecord) == sizeof(FormMgr::scrollRecord), "the kept record");

bool buttonDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }
int scrollRequest(UIObject* target, std::uint32_t code, LongPoint p, UIScrollBarRecord* r) {
  return UIop<int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*)>(target, kSlotScrollBar)(
      target, code, p.x, p.y, r);
}
void updateWindow(UIManager* d) { UIop<UIMupdateWindowOp>(d, kSlotUpdateWindow)(d); }
void deselectAll(UIObject* o) {
  if (!(o->objectFlags & kUIOContainer)) return;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    if (DescendedFrom(c, kFMTypeFormObj)) layoutrt::selectPlaced(static_cast<FormObj*>(c), 0);
    deselectAll(c);
  }
}
}  // namespace lrscrolling

void FMbeginScrollUpdate(UIManager* document, std::uint32_t bits) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  if (f->deferredFlags & bits) f->deferredFlags |= kFMDefScrollReopened;
  f->deferredFlags |= bits;
  // Not built: the run-mode layer's deferred painting of the record objects' bars.
}

void FMendScrollUpdate(UIManager* document, std::uint32_t bits) {
  FormMgr* f = FMrecord(document);
  if (!f || (f->deferredFlags & bits) != bits) return;
  // The burst of keys, record moves or a drag is over: every kind closes, and the record status
  // the burst held back shows now.
  f->deferredFlags &= ~(lrscrolling::kAllKinds | kFMDefScrollReopened);
  if ((f->runState & kFMRunMode) && (f->run.deferFlags & kFDMStatusPending) && !(f->run.deferFlags & kFDMStatusHeld))
    FDMupdateRecordStatus(document, nullptr);
}

void FMscrolling(UIManager* document, LongPoint point, int phase) {
  FormMgr* f = FMrecord(document);
  UIObject* target = f ? f->mouseObject : nullptr;
  if (!target) return;
  auto* record = reinterpret_cast<UIScrollBarRecord*>(f->scrollRecord);
  const std::uint32_t part = f->scrollHit & 0xF, axis = f->scrollHit & ~std::uint32_t(0xF);
  auto request = [&](std::uint32_t nibble) { return lrscrolling::scrollRequest(target, axis | nibble, point, record); };
  switch (phase) {
    case 0:
      if (f->runState & kFMRunMode) {
        if (UIObject* open = FMopenDropDown(document); open && open != target) FormListCloseDropDown(open, target);
      } else if (f->activeObject && f->activeObject != target) {
        f->activeObject = nullptr;
      }
      if (!(target->objectFlags & kUIOManager)) lrscrolling::deselectAll(document);
      FMbeginScrollUpdate(document, kFMDefScrollUpdate);
      f->pressTick = GetTickCount();
      *record = UIScrollBarRecord{};
      request(9);
      if (part != kSBThumb && document->window) {
        f->deferredFlags |= kFMDefRepeatPosted;
        PostMessageA(document->window, WM_COMMAND, lrscrolling::kRepeatCommand, 0);
      }
      return;
    case 1:
    case 3: {
      if (!(f->deferredFlags & kFMDefScrollUpdate) || !lrscrolling::buttonDown()) return;
      bool track = part == kSBThumb || (f->deferredFlags & kFMDefScrollReopened);
      if (!track) {
        lrscrolling::updateWindow(document);
        track = GetTickCount() - f->pressTick >= lrscrolling::kRepeatDelay;
      }
      if (track && lrscrolling::buttonDown()) {
        request(14);
        if (!(f->deferredFlags & kFMDefScrollReopened)) lrscrolling::updateWindow(document);
        if (lrscrolling::buttonDown()) FMbeginScrollUpdate(document, kFMDefScrollUpdate);
      }
      // A held arrow or page part repeats; a held thumb follows the mouse's moves alone, and a
      // repeat of it would only post itself again and again at the same place.
      if (part != kSBThumb && !(f->deferredFlags & kFMDefRepeatPosted) && document->window) {
        const std::uint32_t under = std::uint32_t(request(12));
        if (under == f->scrollHit) {
          f->deferredFlags |= kFMDefRepeatPosted;
          PostMessageA(document->window, WM_COMMAND, lrscrolling::kRepeatCommand, 0);
        }
      }
      return;
    }
    case 2: {
      request(8);
      FMendScrollUpdate(document, kFMDefScrollUpdate);
      if ((f->documentFlags & kFMDocDesign) && target != document && DescendedFrom(target, kFMTypeFormObj)) {
        auto* o = static_cast<FormObj*>(target);
        layoutrt::selectPlaced(o, (o->selectState & kFOSelEditing) ? 1 : 3);
        if (f->displayFlags & kFMDispShowGrid) UIop<UIOinvalidateOp>(target, kSlotInvalidate)(target, nullptr, 0);
      }
      f->mouseObject = nullptr;
      lrscrolling::updateWindow(document);
      f->trackDelta[0] = f->trackDelta[1] = 0;
      return;
    }
    default: return;
  }
}

// The repeat tick: once more at the cursor, while the mouse holds the part.
void layoutrt::scrollRepeat(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  f->deferredFlags &= ~kFMDefRepeatPosted;
  if (!f->mouseObject || !(f->deferredFlags & kFMDefScrollUpdate) || !document->window) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(document->window, &cursor);
  LongPoint in{cursor.x, cursor.y}, at{};
  UIop<UIMpointsOp>(document, kSlotPix2Pos)(document, &at, &in, 1);
  FMgetDC(document);
  FMscrolling(document, at, 3);
  FMreleaseDC(document);
}
