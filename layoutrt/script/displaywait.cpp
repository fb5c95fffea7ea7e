// A form waiting on another: the wait record hung on both form windows, the wait (a message loop
// of its own inside the calling method, or the run of a script document), formReturn and
// formCaller, and the System procedures close and exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/formwords.h"
#include "displayint.h"
#include "layoutrt/status.h"
#include "maker/pretranslate.h"
#include "deskproto/commands.h"

namespace lrdisplaywait {
constexpr int kWaitWord = FORM_WORD_WAIT;
constexpr UINT kDesktopExit = DESKCMD_FILE_EXIT;

using namespace layoutrt;
using namespace layoutrt::display;

// A form window: one whose document word names this document (not the desktop that stands in
// for a document without a window of its own).
bool isFormWindow(UIManager* document) {
  HWND w = formWindowOf(document);
  if (!w || !IsWindow(w)) return false;
  char cls[32] = {};
  GetClassNameA(w, cls, int(sizeof cls));
  return std::strcmp(cls, "RT-FormMgr32") == 0 && FDMdocumentOfWindow(w) == document;
}
HWND windowOfWord(std::uint32_t word) { return static_cast<HWND>(LongToHandle(LONG(word))); }
std::uint32_t wordOf(HWND w) { return std::uint32_t(HandleToULong(w)); }

void setLogicalFalse(kelDatum* slot) {
  kelLogical f;
  kelInitLogicalWith(&f, 0);
  kelDestroy(slot);
  kelInitAnyType(slot);
  kelAssign(slot, &f, 0);
  kelDestroy(&f);
}
void clearSlot(kelDatum* slot) {
  kelDestroy(slot);
  kelInitAnyType(slot);
}
// What a running form's wait record says about its caller: the caller while its window lives, or
// a caller without a form window of its own (a hidden script document of the exports) while it
// lives; callerWindow is null for the latter.
UIManager* callerOf(UIManager* form, HWND* callerWindow) {
  kelWaitRecord* record = isFormWindow(form) ? kelWaitRecordOf(formWindowOf(form)) : nullptr;
  if (!record || !record->callerDocument) return nullptr;
  HWND w = windowOfWord(record->callerWindow);
  UIManager* caller = documentOf(record->callerDocument);
  if (!caller) return nullptr;
  if (w && !IsWindow(w)) return nullptr;
  if (!w && isFormWindow(caller)) return nullptr;
  if (callerWindow) *callerWindow = w;
  return caller;
}

// The wait loop: messages run until the waited-on window goes, the caller's wait record says it
// no longer waits, or the waited-on form ends the wait with formReturn (7372 to the caller's
// window, wParam the waited-on window: a 7372 from any other form does not end this wait).
bool runLoop(UIManager* caller, HWND callerWindow, HWND waitedWindow) {
  HWND client = nullptr;
  if (HWND desktop = desktopWindow())
    SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, reinterpret_cast<LPARAM>(&client));
  const int frameState = kelDisableFrame(caller);
  (void)frameState;
  bool byReturn = false;
  MSG m{};
  while (IsWindow(waitedWindow)) {
    const BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got <= 0) {
      // The program's end: the outer loop sees it again.
      if (got == 0) PostQuitMessage(int(m.wParam));
      break;
    }
    if (m.message == kFDMEndModalWait && m.hwnd == callerWindow && reinterpret_cast<HWND>(m.wParam) == waitedWindow) {
      byReturn = true;
      break;
    }
    if (!(client && TranslateMDISysAccel(client, &m)) && !CallPreTranslateMessage(&m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (!IsWindow(callerWindow)) break;
    kelWaitRecord* record = kelWaitRecordOf(callerWindow);
    if (!record || !record->waiting) break;
  }
  return byReturn;
}
}  // namespace lrdisplaywait

namespace lrdisplaywait {
// Documents whose forced close waits for their methods to return, by handle; a thread timer
// looks at them from the message loop.
constexpr UINT kForcedCloseTick = 20;
constexpr std::uint32_t kBeingDestroyed = 0x2000;
std::vector<std::uint32_t> gForcedCloses;
UINT_PTR gForcedCloseTimer = 0;

bool stillInUse(UIManager* document) {
  const FormMgr* f = FMrecord(document);
  return UICinUse(document) || (f->run.modeFlags & (kFDMBusy | kFDMCloseDeferred));
}
void CALLBACK forcedCloseTick(HWND, UINT, UINT_PTR, DWORD) {
  for (std::size_t i = 0; i < gForcedCloses.size();) {
    UIManager* d = documentOf(gForcedCloses[i]);
    if (d && FMrecord(d) && stillInUse(d)) {
      ++i;
      continue;
    }
    gForcedCloses.erase(gForcedCloses.begin() + std::ptrdiff_t(i));
    if (d && FMrecord(d)) UIOdestroy(d);
  }
  if (gForcedCloses.empty() && gForcedCloseTimer) {
    KillTimer(nullptr, gForcedCloseTimer);
    gForcedCloseTimer = 0;
  }
}
}  // namespace lrdisplaywait

int FDMdeferForcedClose(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !lrdisplaywait::stillInUse(document)) return 0;
  const std::uint32_t handle = layoutrt::display::handleOf(document);
  for (std::uint32_t h : lrdisplaywait::gForcedCloses)
    if (h == handle) return 1;
  // Its own wait ends with its window; nothing closes it a second time meanwhile.
  if (kelWaitRecord* r = kelWaitRecordOf(layoutrt::display::formWindowOf(document))) r->waiting = 0;
  f->windowState |= lrdisplaywait::kBeingDestroyed;
  layoutrt::syncDesktopRecord(document);
  lrdisplaywait::gForcedCloses.push_back(handle);
  if (!lrdisplaywait::gForcedCloseTimer)
    lrdisplaywait::gForcedCloseTimer =
        SetTimer(nullptr, 0, lrdisplaywait::kForcedCloseTick, lrdisplaywait::forcedCloseTick);
  return 1;
}

kelWaitRecord* kelWaitRecordOf(HWND formWindow) {
  if (!formWindow || !IsWindow(formWindow)) return nullptr;
  return reinterpret_cast<kelWaitRecord*>(GetWindowLongPtrA(formWindow, lrdisplaywait::kWaitWord));
}
kelWaitRecord* kelMakeWaitRecord(HWND formWindow) {
  if (kelWaitRecord* r = kelWaitRecordOf(formWindow)) return r;
  if (!formWindow || !IsWindow(formWindow)) return nullptr;
  auto* r = static_cast<kelWaitRecord*>(fastmalloc(sizeof(kelWaitRecord)));
  if (!r) return nullptr;
  *r = kelWaitRecord{};
  SetWindowLongPtrA(formWindow, lrdisplaywait::kWaitWord, reinterpret_cast<LONG_PTR>(r));
  return r;
}
void kelFreeWaitRecord(HWND formWindow) {
  kelWaitRecord* r = kelWaitRecordOf(formWindow);
  if (!r) return;
  SetWindowLongPtrA(formWindow, lrdisplaywait::kWaitWord, 0);
  fastfree(r);
}

namespace layoutrt::display {
int systemClose(int n, kelDatum* const* a, kelDatum* r);

kelDatum* waitOn(kelDisplay* v) {
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  UIManager* caller = runningForm();
  UIManager* waited = openDocumentOf(v);
  if (!waited || caller == waited) {
    kelexec::kelRestoreEnv(&saved);
    return nullptr;
  }
  kelDatum* slot = returnSlotOf(caller);
  if (slot) lrdisplaywait::setLogicalFalse(slot);
  HWND waitedWindow = formWindowOf(waited);
  if (!lrdisplaywait::isFormWindow(waited)) fail(kErrDocumentNotOpen);
  HWND callerWindow = lrdisplaywait::isFormWindow(caller) ? formWindowOf(caller) : nullptr;
  kelWaitRecord* mine = callerWindow ? kelMakeWaitRecord(callerWindow) : nullptr;
  if (callerWindow && !mine) fail(kErrWaitRecord);
  kelWaitRecord* theirs = kelMakeWaitRecord(waitedWindow);
  if (!theirs) {
    if (callerWindow) kelFreeWaitRecord(callerWindow);
    fail(kErrWaitRecord);
  }
  if (mine) {
    mine->waiting = 1;
    mine->waitedWindow = lrdisplaywait::wordOf(waitedWindow);
  }
  theirs->waiting = 0;
  theirs->callerWindow = lrdisplaywait::wordOf(callerWindow);
  theirs->callerDocument = handleOf(caller);
  APInfo* app = AppGetInfo();
  bool byReturn = false;
  FormMgr* wf = FMrecord(waited);
  const bool debugDialog = false;  // no document of this edition is compiled with trace or debug options
  if (static_cast<FormDocument*>(static_cast<UIObject*>(waited))->documentType == DOCKIND_SCRIPT) {
    const LONG nesting = app ? ResetErrorStackCount(app, 0) : 0;
    FMrunScript(waited);
    if (app) ResetErrorStackCount(app, nesting);
    MSG m{};
    if (callerWindow)
      while (PeekMessageA(&m, callerWindow, kFDMEndModalWait, kFDMEndModalWait, PM_NOREMOVE) &&
             reinterpret_cast<HWND>(m.wParam) == waitedWindow)
        PeekMessageA(&m, callerWindow, kFDMEndModalWait, kFDMEndModalWait, PM_REMOVE);
  } else {
    const int blocked = caller ? kelBlockFormClose(caller) : 0;
    const int drawing = caller ? kelReleaseDrawing(caller) : 0;
    const LONG nesting = app ? ResetErrorStackCount(app, 0) : 0;
    try {
      if ((wf->windowState & kFMWinPopup) && (wf->windowStyle & kWinStyleModal)) {
        if (!debugDialog) FDMmodalDialogWait(waited, 0);
      } else {
        byReturn = lrdisplaywait::runLoop(caller, callerWindow, waitedWindow);
      }
    } catch (...) {
      if (app) ResetErrorStackCount(app, nesting);
      if (caller) kelUnblockFormClose(caller, blocked);
      throw;
    }
    if (app) ResetErrorStackCount(app, nesting);
    kelexec::kelRestoreEnv(&saved);
    if (caller) {
      kelUnblockFormClose(caller, blocked);
      FormMgr* cf = FMrecord(caller);
      if (cf && !(cf->run.modeFlags & kFDMClosing)) kelEnableFrame(caller, 1);
      kelRetakeDrawing(caller, drawing);
    }
  }
  kelexec::kelRestoreEnv(&saved);
  if (IsWindow(waitedWindow)) kelFreeWaitRecord(waitedWindow);
  if (callerWindow && IsWindow(callerWindow)) {
    kelWaitRecord* record = kelWaitRecordOf(callerWindow);
    if (record && (record->callerWindow || record->callerDocument)) {
      record->waiting = 0;
      record->waitedWindow = 0;
    } else {
      kelFreeWaitRecord(callerWindow);
    }
    if (!byReturn && IsWindowVisible(callerWindow)) KelSetWindowFocus(caller);
  }
  return returnSlotOf(caller);
}

int formWait(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v || kelDisplay::checkOpen(v, 1)) return 1;
  kelDatum* slot = kelDisplay::waitFor(v);
  if (!slot) return 1;
  if (UIManager* running = runningForm(); running && returnSlotOf(running) && r) {
    kelDatum* held = returnSlotOf(running);
    kelAssign(r, held, 0);
    lrdisplaywait::clearSlot(held);
  }
  return 1;
}

int formReturn(int n, kelDatum* const* a, kelDatum*) {
  kelClearErrorStack();
  UIManager* form = runningForm();
  if (!form) return 1;
  HWND callerWindow = nullptr;
  if (UIManager* caller = lrdisplaywait::callerOf(form, &callerWindow)) {
    if (n > 0)
      if (kelDatum* slot = returnSlotOf(caller)) {
        lrdisplaywait::clearSlot(slot);
        kelAssign(slot, kelResolveOperand(a[0]), 0);
      }
    HWND mine = formWindowOf(form);
    // A caller without a form window of its own waits on the thread's queue.
    PostMessageA(callerWindow, kFDMEndModalWait, reinterpret_cast<WPARAM>(mine), 0);
    if (FMrecord(form)->run.runWord & kFDMModalWait)
      PostMessageA(mine, kFDMEndModalWait, reinterpret_cast<WPARAM>(mine), 0);
    return 1;
  }
  return systemClose(n, a, nullptr);
}

int formCaller(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v) return answer(r, false);
  UIManager* form = runningForm();
  UIManager* caller = form ? lrdisplaywait::callerOf(form, nullptr) : nullptr;
  if (!caller) {
    v->scope = v->object = 0;
    v->frameWindow = 0;
    return answer(r, false);
  }
  kelDisplay::bindDocument(v, handleOf(caller));
  return answer(r, true);
}

int systemClose(int n, kelDatum* const* a, kelDatum*) {
  kelClearErrorStack();
  UIManager* form = runningForm();
  if (!form) return 1;
  HWND callerWindow = nullptr;
  if (UIManager* caller = lrdisplaywait::callerOf(form, &callerWindow)) {
    if (n > 0)
      if (kelDatum* slot = returnSlotOf(caller)) {
        lrdisplaywait::clearSlot(slot);
        kelAssign(slot, kelResolveOperand(a[0]), 0);
      }
    if (callerWindow) kelEnableFrame(caller, 1);
  }
  if (closeDeferred(form)) fail(kErrFormWaiting);
  kelexec::kelSavedEnv saved{};
  if (n == 0) kelexec::kelSaveEnv(&saved);
  KelDestroyDisplay(formWindowOf(form), 0);
  if (n == 0) kelexec::kelRestoreEnv(&saved);
  return 1;
}

int systemExit(int, kelDatum* const*, kelDatum*) {
  kelClearErrorStack();
  UIManager* form = runningForm();
  HWND desktop = form ? static_cast<FormDocument*>(static_cast<UIObject*>(form))->owner : desktopWindow();
  if (desktop) PostMessageA(desktop, WM_COMMAND, lrdisplaywait::kDesktopExit, 0);
  return 1;
}

}  // namespace layoutrt::display
