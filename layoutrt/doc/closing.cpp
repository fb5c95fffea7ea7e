// Closing a document window for the script run time and the desktop (KelDestroyDisplay): the
// document agrees, its opener comes back, the close is posted to the document's own window so
// that its message handling ends it; and activating a document window (KelSetWindowFocus).
#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/forms.h"
#include "internal.h"
#include "displaycalls.h"
#include "designwindowcalls.h"
#include "reportcalls.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/status.h"

namespace lrclosing {
constexpr int kManagerWord = FORM_WORD_RECORD, kModalWord = FORM_WORD_MODAL;
constexpr UINT kCloseCommand = 7521;
constexpr std::uint32_t kInModalWait = 0x1;  // run state of a form waiting in its modal loop

UIManager* documentOfWindow(HWND window) {
  auto* m = reinterpret_cast<UIManager*>(GetWindowLongPtrA(window, kManagerWord));
  return m && FMrecord(m) ? m : nullptr;
}
}  // namespace lrclosing

using namespace layoutrt;

int KelDestroyDisplay(HWND window, int find) {
  if (!window && find) {
    window = FindWindowA("RT-FormMgr32", nullptr);
    if (!window) return 0;
  }
  if (!window || !IsWindow(window)) return 0;
  UIManager* d = lrclosing::documentOfWindow(window);
  if (!d) {
    OutputDebugStringA("KelDestroyDisplay: hWnd has NULL pFM\r\n");
    return 1;
  }
  FormMgr* f = FMrecord(d);
  if (f->windowState & kFMWinDestroying) return 1;
  if (!FMdesignWindowCallsOf().canClose(d)) return 0;
  if (f->runState & lrclosing::kInModalWait) {
    // Not built: the windows the modal wait disabled (the data views' FDMdisableOtherWindows).
  }
  if (auto* record = reinterpret_cast<FMmodalRecord*>(GetWindowLongPtrA(window, lrclosing::kModalWord))) {
    if (record->opener && IsWindow(record->opener)) {
      UIManager* opener = lrclosing::documentOfWindow(record->opener);
      const FormMgr* of = FMrecord(opener);
      if (of && !(of->windowState & kFMWinDestroying))
        EnableWindow(of->frame ? of->frame : record->opener, TRUE);
    }
  }
  const HWND desktop = GetDesktop(window);
  const HWND close = (f->windowState & kFMWinTopLevel) ? window : GetParent(window);
  const HWND frame = f->frame ? f->frame : window;
  const HWND focus = GetFocus();
  HWND client = nullptr;
  if (desktop) client = reinterpret_cast<HWND>(SendMessageA(desktop, WM_GETMDICLIENT, 0, 0));
  const bool focused = focus && (focus == frame || focus == window || focus == desktop || focus == client);
  if (close && IsWindow(close)) {
    EnableWindow(frame, FALSE);
    EnableWindow(window, FALSE);
    f->windowState |= kFMWinDestroying;
    // The other document of a running report goes with it.
    if (f->documentFlags & kFMDocReport)
      if (FormMgr* partner = FMrecord(FMreportCallsOf().partner(d))) partner->windowState |= kFMWinDestroying;
    syncDesktopRecord(d);
    // Not built: the notice 3028 of a run-mode form (the data views).
    PostMessageA(window, WM_COMMAND, lrclosing::kCloseCommand, 0);
  }
  if (focused || !close || !IsWindow(close)) {
    FMclearStatusReasons(d);
    APactivateNextWindow(window);
  }
  return 1;
}

namespace layoutrt {
int closeDocument(UIManager* d) {
  FormMgr* f = FMrecord(d);
  if (!f) return 0;
  const HWND window = d->window;
  const bool ownWindow = (f->windowState & kFMWinTopLevel) != 0;
  const bool focused = window && APhasFocus(window);
  HWND owner = window ? GetWindow(window, GW_OWNER) : nullptr;
  KelExitModal(d);
  if (owner && IsWindow(owner)) SendMessageA(owner, kFDMModalClosed, 1, 0);
  if (focused) FMshowStatus(d, "");
  if (!FMdisplayCallsOf().deferForcedClose(d)) UIOdestroy(d);
  if (ownWindow && window && IsWindow(window)) DestroyWindow(window);
  return 1;
}
}  // namespace layoutrt

int KelSetWindowFocus(UIManager* document) {
  if (!FMrecord(document) || !document->window) return 1;
  APactivateWindowOrNext(document->window);
  return 1;
}
