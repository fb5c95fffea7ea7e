// The window messages of a running document (the FormData class's window operation): which it
// answers itself, which become key, menu and action events, how commands are routed, and how
// painting waits for the deferred data update.
#include <strings.h>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/forms.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "kelexec/kelexec.h"
#include "internal.h"
#include "displaycalls.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runmode.h"
#include "win32/commctrl.h"
#include "layoutrt/status.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"
#include "designwindowcalls.h"

using namespace layoutrt;

namespace {
constexpr UINT kHelpKey = WM_HELPKEY, kKeyDownEvent = WM_KEYDNEVENT, kMenuEvent = WM_MENUEVENT, kWantMenuEvent = WM_WANTMENUEVENT, kButtonHelp = WM_BUTTONHELP,
               kStatusWarning = WM_STATUSWARNING, kWorkChange = WM_WORKCHG, kPrivChange = WM_PRIVCHG;
constexpr std::uint32_t kMinimisedMarker = 0x12345678;

// A message of a native control placed on the form goes back to that control; only to a window
// inside the form, and never while it is already being handed back (a control that passes it to
// its parent again would send it round for ever).
LRESULT reflect(HWND form, HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  static bool reflecting = false;
  if (!control || control == form || !IsChild(form, control) || reflecting) return 0;
  reflecting = true;
  const LRESULT r = SendMessageA(control, message, wParam, lParam);
  reflecting = false;
  return r;
}

LRESULT passOn(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto form = reinterpret_cast<UIMwndProcOp>(FindUIClassInfo("Form")->ops[kSlotWndProc]);
  return form(m, window, message, wParam, lParam);
}
bool busyOrInUse(UIManager* m, const FormMgr* f) {
  return (f->run.modeFlags & (kFDMBusy | kFDMCloseDeferred)) || UICinUse(m);
}
bool tablesOpen(const FormMgr* f) { return (f->run.runFlags & kFDMTablesOpen) != 0; }

// An object of this document by its identifier, or null: only the document's own objects.
UIObject* ownObject(UIManager* m, std::uint32_t id) {
  if (!m->ids || id == 0) return nullptr;
  UIObject* o = UIDtoUIO(m, id);
  return o && o != static_cast<UIObject*>(m) && UIOmanager(o) == m ? o : nullptr;
}

// Messages 7374 and 7375 are private to this process: a sender in another process (posting
// with its own window) is not taken.
bool fromThisProcess() { return vrplat::MessageSenderProcess() == GetCurrentProcessId(); }

LRESULT command(UIManager* m, FormMgr* f, HWND window, WPARAM wParam, LPARAM lParam) {
  const std::uint32_t id = LOWORD(wParam);
  // A held notebook arrow's repeat (its lParam is the notebook, no control).
  if (id == 7523) return passOn(m, window, WM_COMMAND, wParam, lParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  if (control && IsWindow(control) && control != GetParent(window) && GetParent(control) == window)
    SendMessageA(control, WM_COMMAND, wParam, lParam);
  if (!(f->deferredFlags & kFMDefScrollUpdate) && id != 7101 && id != 7102 && id != 7400 && id != 7464 && id != 7521)
    FDMclearErrors(m);
  switch (id) {
    case 7101: return 0;
    case 7102:
      // Whether the form refuses to close: its menu action's answer (its objects' canDepart by
      // default), nonzero when it refuses.
      return FDMmenuEvent(m, WM_COMMAND, id, lParam) != 0;
    case 7360: return passOn(m, window, WM_COMMAND, wParam, lParam);
    case 7400:
      if (f->run.modeFlags & kFDMBusy) KelExitModal(m);
      if (busyOrInUse(m, f)) {
        f->run.modeFlags |= kFDMCloseRequested;
        return 0;
      }
      if (FDMcanDepartAll(m)) return 0;
      return passOn(m, window, WM_COMMAND, wParam, lParam);
    case 7394:
      if (f->runState & kFMRunEditing) return 0;
      FDMmenuEvent(m, WM_COMMAND, 7409, lParam);
      return 0;
    case 7420:
    case 7421:
    case 7422:
    case 7423:
    case 7424:
    case 7425:
      if (lParam & 1) {
        FMbeginScrollUpdate(m, 2);
      } else if (f->deferredFlags & kFMDefScrollUpdate) {
        FMendScrollUpdate(m, 2);
        return 0;
      }
      FDMmenuEvent(m, WM_COMMAND, id, lParam);
      return 0;
    case 7459: {
      // A refresh of a link of this data model that was put off (found by its address alone,
      // never read first): once the tables are open the objects hear of it and the form reads
      // the link and its dependants again.
      auto* link = reinterpret_cast<TableLink*>(lParam);
      if (!link || !f->dataModel || !FMtablePointerWalk(f->dataModel, link)) return 0;
      link->notifyState &= ~DWORD(TLN_RECORDS_POSTED);
      layoutrt::linkRun(link).runState &= ~layoutrt::kRunRedisplayPosted;
      // A record being edited keeps its changes: the refresh stays owed, and the first read after
      // the edit makes it.
      if ((link->openState & TLS_RECORDS_PENDING) && tablesOpen(f) && !layoutrt::FMfindEditedLink(f->dataModel)) {
        FOnotice n{};
        n.code = 31;
        n.link = link;
        FMnotify(m, &n);
        layoutrt::FDMrecordObjectRefresh(m, link, 0);
      }
      return 0;
    }
    case 7463: {
      // Another user changed a shown table: once the tables are open the objects hear of it and
      // the form refreshes the link from outside.
      auto* link = reinterpret_cast<TableLink*>(lParam);
      if (!link || !f->dataModel || !FMtablePointerWalk(f->dataModel, link)) return 0;
      if (!(link->openState & TLS_STRUCTURE_PENDING)) return 0;
      link->notifyState &= ~DWORD(TLN_STRUCTURE_POSTED);
      if (tablesOpen(f)) {
        FOnotice n{};
        n.code = 38;
        n.link = link;
        FMnotify(m, &n);
        FDMrecordObjectRefresh(m, link, 1);
      }
      return 0;
    }
    case 7464:
      f->run.mouseFlags |= kFDMToolbarGuard;
      FDMmenuEvent(m, WM_COMMAND, id, lParam);
      f->run.mouseFlags &= ~kFDMToolbarGuard;
      return 0;
    case 7521:
      if (busyOrInUse(m, f)) {
        f->run.modeFlags |= kFDMExitRequested;
        return 0;
      }
      FDMexitDataMode(m, 1);
      return passOn(m, window, WM_COMMAND, wParam, lParam);
    case 7522: {
      const bool topLevel = (f->windowState & kFMWinTopLevel) != 0;
      HWND owner = GetWindow(window, GW_OWNER);
      FDMexitDataMode(m, 1);
      KelExitModal(m);
      if (owner && IsWindow(owner)) SendMessageA(owner, kFDMModalClosed, 0, 0);
      // The status line is the focused document's: a document closing without the focus (a
      // library a method opened and let go) leaves what the focused one shows.
      if (formHasFocus(f)) FMshowStatus(m, "");
      if (!FMdisplayCallsOf().deferForcedClose(m)) UIOdestroy(m);
      if (topLevel && IsWindow(window)) DestroyWindow(window);
      return 1;
    }
    case 7523:
      if (UIObject* o = UIOfromHandle(std::uint32_t(lParam))) UIop<UIOmenuCommandOp>(o, kSlotMenuCommand)(o, id, 0);
      return 0;
    case DESKCMD_FILE_SAVE:
    case DESKCMD_FILE_SAVE_AS:
      if (static_cast<FormDocument*>(static_cast<UIObject*>(m))->documentFlags & kFMDelivered) {
        FMerror(m, nullptr, 33871, 1);
        return 33871;
      }
      if (f->run.runWord & kFDMMayDesign) {
        f->run.modeFlags |= kFDMDesignRequested;
        if (f->frame) EnableWindow(f->frame, FALSE);
        PostMessageA(window, WM_COMMAND, 7400, 1);
      }
      return 0;
    default: FDMmenuEvent(m, WM_COMMAND, id, lParam); return 0;
  }
}

LRESULT paint(UIManager* m, FormMgr* f, HWND window, WPARAM wParam, LPARAM lParam) {
  if (IsIconic(window)) return DefWindowProcA(window, WM_PAINT, wParam, lParam);
  if ((f->run.windowBits & kFDMModeSwitch) || (f->run.modeFlags & kFDMClosing)) {
    ValidateRect(window, nullptr);
    return 0;
  }
  // While the document draws its pages for a printer its scale and fonts are the printer's: the
  // window is drawn again once the pages are done.
  if ((f->run.runFlags & kFDMUpdating) || !tablesOpen(f) || (f->windowState & kFMWinPrinting)) {
    ValidateRect(window, nullptr);
    if (!(f->run.windowBits & kFDMRepaintAll)) {
      f->run.windowBits |= kFDMRepaintAll;
      InvalidateRect(window, nullptr, FALSE);
    }
    return 0;
  }
  if (f->run.windowBits & kFDMUpdatePending) {
    MSG queued{};
    // The queue answers whether the update is still waiting in it.
    const bool stillQueued =
        PeekMessageA(&queued, window, kFDMDeferredUpdate, kFDMDeferredUpdate, PM_NOREMOVE | PM_NOYIELD) != 0;
    if ((f->run.modeFlags & kFDMUpdatePosted) && !stillQueued) f->run.modeFlags &= ~kFDMUpdatePosted;
    if (!(f->run.modeFlags & kFDMUpdatePosted) && PostMessageA(window, kFDMDeferredUpdate, 0, 0))
      f->run.modeFlags |= kFDMUpdatePosted;
    // The picture is owed whether the update was posted now or before: the update paints it.
    f->run.windowBits |= kFDMRepaintAll;
    ValidateRect(window, nullptr);
    return 0;
  }
  if (f->run.windowBits & kFDMPainting) {
    OutputDebugStringA("FDM recursive paint -- cancelled\r\n");
    ValidateRect(window, nullptr);
    return 0;
  }
  f->run.windowBits = (f->run.windowBits | kFDMPainting) & ~kFDMRepaintAll;
  const LRESULT r = passOn(m, window, WM_PAINT, wParam, lParam);
  f->run.windowBits &= ~kFDMPainting;
  if (f->run.windowBits & kFDMRepaintAll) InvalidateRect(window, nullptr, FALSE);
  return r;
}

LRESULT keyDown(UIManager* m, FormMgr* f, HWND window, WPARAM wParam, LPARAM lParam) {
  if (wParam == VK_SHIFT || wParam == VK_CONTROL || wParam == VK_MENU) return 0;
  if (wParam == VK_RETURN && f->frame && IsIconic(f->frame) && !(f->windowState & kFMWinTopLevel)) {
    ShowWindow(f->frame, SW_RESTORE);
    return 0;
  }
  // Ctrl+Break stops a running script at its next statement; the key is translated as well.
  if (wParam == VK_CANCEL) kelexec::kelSetControlBreakHit();
  if (f->run.deferFlags & kFDMKeyDownGuard) {
    OutputDebugStringA("Recursive keydown!\n\r");
    return 0;
  }
  f->run.deferFlags |= kFDMKeyDownGuard;
  FMbeginScrollUpdate(m, 1);
  FDMclearErrors(m);
  FDMtranslateKey(m, int(wParam), lParam);
  f->run.deferFlags &= ~kFDMKeyDownGuard;
  (void)window;
  return 0;
}

LRESULT sysKeyDown(UIManager* m, FormMgr* f, HWND window, WPARAM wParam, LPARAM lParam) {
  FDMclearErrors(m);
  f->run.mouseFlags &= ~kFDMSysKeyPass;
  bool toSystem = false;
  if (wParam == VK_F10) {
    FDMtranslateKey(m, int(wParam), lParam);
    return 0;
  }
  if ((lParam & (1 << 29)) && wParam != VK_MENU) {
    if (wParam >= VK_PRIOR && wParam <= VK_DOWN) {
      // With Alt key-pad characters on, these are the key-pad digits of a character being typed.
      const APInfo* app = AppGetInfo();
      if (app && (app->flags & APF_ALTKEYPAD))
        toSystem = true;
      else
        FDMtranslateKey(m, int(wParam), lParam);
    } else if (wParam >= VK_NUMPAD0 && wParam <= VK_NUMPAD9) {
      toSystem = true;
    } else {
      FDMtranslateKey(m, int(wParam), lParam);
    }
  } else {
    toSystem = true;
  }
  if (!toSystem) return 0;
  f->run.mouseFlags |= kFDMSysKeyPass;
  return passOn(m, window, WM_SYSKEYDOWN, wParam, lParam);
}
}  // namespace

LRESULT FDMwndProc(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FormMgr* f = FMrecord(m);
  if (!f) return DefWindowProcA(window, message, wParam, lParam);
  if ((f->run.modeFlags & kFDMBusy) && message >= WM_MOUSEFIRST && message <= 0x206) return 1;
  switch (message) {
    case WM_DESTROY:
      FMgetDC(m);
      FDMexitDataMode(m, 1);
      FMreleaseDC(m);
      return passOn(m, window, message, wParam, lParam);
    case WM_SETFOCUS:
      // A form whose frame is hidden under a shown desktop passes the activation on.
      if (HWND desktop = display::desktopWindow(); f->frame && desktop && !IsZoomed(f->frame) && !IsWindowVisible(f->frame) &&
                                                   IsWindowVisible(desktop) && !(f->run.mouseFlags & kFDMActivationGuard)) {
        f->run.mouseFlags |= kFDMActivationGuard;
        APactivateNextWindow(f->frame);
        f->run.mouseFlags &= ~kFDMActivationGuard;
        return 0;
      }
      APformOnTop(nullptr, window);
      f->run.windowBits &= ~kFDMLostFocus;
      FMformatStatusLine(m);
      if (f->activeObject || (f->run.windowBits & kFDMFormArrived))
        KELsetFocus(f->activeObject ? f->activeObject : static_cast<UIObject*>(m), nullptr);
      return 0;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wParam);
      if (!to || !IsChild(window, to)) {
        KELremoveFocus(f->activeObject ? f->activeObject : static_cast<UIObject*>(m), nullptr);
        f->run.windowBits |= kFDMLostFocus;
      }
      // Not built: a native control's window inside the form (OLE sites take the focus there).
      return passOn(m, window, message, wParam, lParam);
    }
    case WM_PAINT: return paint(m, f, window, wParam, lParam);
    case WM_CLOSE:
      KelExitModal(m);
      if (busyOrInUse(m, f)) {
        f->run.modeFlags |= kFDMExitRequested;
        return 0;
      }
      return passOn(m, window, message, wParam, lParam);
    case WM_SETCURSOR:
      if (f->run.mouseWithinObject && f->run.mouseWithinObject != static_cast<UIObject*>(m)) return 0;
      if (f->run.arrowCursor) SetCursor(f->run.arrowCursor);
      return 1;
    case WM_MOUSEACTIVATE:
      if (f->run.modeFlags & kFDMBusy) return MA_NOACTIVATEANDEAT;
      return passOn(m, window, message, wParam, lParam);
    case WM_MOUSEMOVE:
      // A release that happened outside the window arrives before the move.
      if (f->run.mouseDownObject && !(wParam & MK_LBUTTON)) FDMmouseMessage(m, 12, WM_LBUTTONUP, wParam, lParam);
      if (f->run.rightDownObject && !(wParam & MK_RBUTTON)) FDMmouseMessage(m, 15, WM_RBUTTONUP, wParam, lParam);
      FDMmouseMessage(m, 10, message, wParam, lParam);
      // While a list is dragged through past its edge and the button is held, the same move
      // comes again (unless another waits), so that the list goes on scrolling.
      if ((f->run.mouseFlags & kFDMDragRepeat) && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        MSG queued{};
        if (!PeekMessageA(&queued, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE | PM_NOYIELD)) {
          UpdateWindow(window);
          PostMessageA(window, WM_MOUSEMOVE, wParam, lParam);
        }
      }
      return 0;
    case WM_LBUTTONDOWN: FDMmouseMessage(m, 11, message, wParam, lParam); return 0;
    case WM_LBUTTONUP: FDMmouseMessage(m, 12, message, wParam, lParam); return 0;
    case WM_LBUTTONDBLCLK: FDMmouseMessage(m, 13, message, wParam, lParam); return 0;
    case WM_RBUTTONDOWN: FDMmouseMessage(m, 14, message, wParam, lParam); return 0;
    case WM_RBUTTONUP: FDMmouseMessage(m, 15, message, wParam, lParam); return 0;
    case WM_RBUTTONDBLCLK: FDMmouseMessage(m, 16, message, wParam, lParam); return 0;
    case WM_HELP: return 0;
    case WM_NOTIFY: {
      // An up-down control's position change goes back to the control that sent it.
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == UINT(UDN_DELTAPOS)) reflect(window, header->hwndFrom, message, wParam, lParam);
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      HWND control = reinterpret_cast<HWND>(lParam);
      char name[32] = "";
      if (!control || !GetClassNameA(control, name, sizeof name) || strcasecmp(name, "msctls_trackbar32")) return 0;
      reflect(window, control, message, wParam, lParam);
      return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: return reflect(window, reinterpret_cast<HWND>(lParam), message, wParam, lParam);
    case WM_KEYDOWN: return keyDown(m, f, window, wParam, lParam);
    case WM_KEYUP: FMendScrollUpdate(m, 1); return 0;
    case WM_CHAR:
      FDMclearErrors(m);
      FDMkeyEvent(m, 0, int(wParam & 0xFF), 0, lParam);
      return 0;
    case WM_SYSKEYDOWN: return sysKeyDown(m, f, window, wParam, lParam);
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      if (f->run.mouseFlags & kFDMSysKeyPass) return passOn(m, window, message, wParam, lParam);
      return 0;
    case WM_COMMAND: return command(m, f, window, wParam, lParam);
    case kFDMEndModalWait:
      // The end of this form's wait, taken from the queue by a loop that runs inside the wait (a
      // message box of the waited-on form's default, say): the wait ends at its next look at the
      // wait record, the value formReturn handed over already in place.
      FMdisplayCallsOf().endWait(window, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_SYSCOMMAND:
      FDMclearErrors(m);
      FDMmenuEvent(m, WM_SYSCOMMAND, std::uint32_t(wParam), lParam);
      return 0;
    case WM_INITMENU:
      if (std::uint32_t(lParam) == kMinimisedMarker) {
        FMdesignWindowCallsOf().updateMenus(m, reinterpret_cast<HMENU>(wParam));
        return 0;
      }
      FDMmenuEvent(m, WM_COMMAND, 7462, LPARAM(wParam));
      return 0;
    case kFDMObjectAction:
      // Only the document's own objects, only from this process.
      if (!fromThisProcess() || !tablesOpen(f)) return 0;
      if (UIObject* o = ownObject(m, std::uint32_t(wParam & 0xFFFF))) FDMdoAction(m, o, int(lParam & 0xFFFF));
      return 0;
    case kFDMLockLost: {
      // Only a table link of the document's own data model (found by its address alone, never
      // read first), only from this process.
      auto* link = reinterpret_cast<TableLink*>(lParam);
      if (!fromThisProcess() || !link || !f->dataModel || !FMtablePointerWalk(f->dataModel, link)) return 0;
      FDMlinkLockLost(m, link);
      return 0;
    }
    case kFDMDeferredUpdate:
      f->run.modeFlags &= ~kFDMUpdatePosted;
      FDMdeferredUpdate(m, 0);
      return 0;
    case kHelpKey: FDMdoActionEx(m, nullptr, kActEditHelp, int(wParam), std::uint32_t(lParam)); return 1;
    case kKeyDownEvent:
      if (wParam == VK_F1 || wParam == VK_TAB) {
        FDMtranslateKey(m, int(wParam), lParam);
        return 1;
      }
      return 0;
    case kMenuEvent: {
      FDMclearErrors(m);
      std::uint32_t id = std::uint32_t(wParam) & 0xFFFF;
      if (id == 7521 || id == 7522 || id == DESKCMD_FILE_EXIT || id == DESKCMD_FILE_CLOSE)
        return passOn(m, window, message, wParam, lParam);
      if (id == 7394) {
        if (f->runState & kFMRunEditing) return 0;
        id = 7409;
      } else if (id == 7410) {
        if (!(f->runState & kFMRunEditing)) return 0;
        id = 7409;
      }
      FDMmenuEvent(m, kMenuEvent, id, lParam);
      return 0;
    }
    case kWantMenuEvent: return 1;
    case kButtonHelp:
      if (!(f->run.deferFlags & kFDMStatusHeld)) {
        FMsetStatusText(m, reinterpret_cast<const char*>(lParam), 0, 0);
        f->errorState |= kFMErrButtonHelp;
      }
      return 1;
    case kStatusWarning:
      FMsetStatusText(m, reinterpret_cast<const char*>(lParam), 0, 0);
      f->run.deferFlags |= kFDMStatusHeld;
      return 1;
    case kWorkChange: SendMessageA(window, WM_COMMAND, wParam == 0 ? 7466 : 7467, 0); return 0;
    case kPrivChange: SendMessageA(window, WM_COMMAND, wParam == 0 ? 7468 : 7469, 0); return 0;
    default: return passOn(m, window, message, wParam, lParam);
  }
}
