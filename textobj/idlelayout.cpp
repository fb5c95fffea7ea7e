// The re-layout of a large text left to idle time: after an edit the text round the caret is
// laid out at once and the rest a portion per idle call, so typing stays quick; the frame and
// extent follow each portion.
#include <map>

#include "coresvc/apputil.h"
#include "internal.h"
#include "layoutrt/layoutrt.h"

namespace textobj {
namespace {
// The texts waiting, with the window they were registered for.
std::map<const TEXTOBJ*, HWND>& waiting() {
  static auto* m = new std::map<const TEXTOBJ*, HWND>;
  return *m;
}
WORD idleCall(LONG_PTR user) { return WORD(txtIdleRelayout(reinterpret_cast<TEXTOBJ*>(user))); }

// The text waits while its design is being worked on (the document's state 0x10) and while the
// user drags a selection in it.
bool heldBack(const TEXTOBJ* t) {
  if (t->editWord & kTeSelecting) return true;
  const FormMgr* f = FMrecord(UIOmanager(const_cast<TEXTOBJ*>(t)));
  return f && (f->documentFlags & kFMDocDesign) && (f->state & 0x10);
}
}  // namespace
}  // namespace textobj

using namespace textobj;

void txtRequestIdleRelayout(TEXTOBJ* t, std::uint32_t flags) {
  flags &= kTxIdleRelayout;
  if (!t || !flags || (t->textFlags & kTxComposed)) return;
  if (!(t->textFlags & kTxIdleRelayout)) {
    UIManager* m = UIOmanager(t);
    HWND window = m ? m->window : nullptr;
    // Without a window to take idle time from, the text is laid out whole at once.
    if (!window || RegisterIdleFct(window, idleCall, reinterpret_cast<LONG_PTR>(t)) != 0) {
      txtRelayoutAll(t);
      return;
    }
    waiting()[t] = window;
  }
  t->textFlags |= flags;
}

int txtIdleRelayout(TEXTOBJ* t) {
  if (!t) return 2;
  if ((t->textFlags & kTxIdleRelayout) && !heldBack(t)) {
    int done = 0;
    if (esLayoutFromCaret(&t->store, &done) != 0) done = 1;
    txtComputeExtent(t, nullptr);
    if (done) {
      t->textFlags &= ~kTxIdleRelayout;
      txtPlaceEmbedded(t);
    }
    UIop<UIOinvalidateOp>(t, kSlotInvalidate)(t, nullptr, 0);
  }
  if (t->textFlags & kTxIdleRelayout) return 1;
  waiting().erase(t);
  return 2;
}

void txtCancelIdleRelayout(TEXTOBJ* t) {
  auto it = waiting().find(t);
  if (it != waiting().end()) {
    DeregisterIdleFct(it->second, idleCall, reinterpret_cast<LONG_PTR>(t));
    waiting().erase(it);
  }
  if (t) t->textFlags &= ~kTxIdleRelayout;
}

int txtIdleRelayoutCount() { return int(waiting().size()); }
