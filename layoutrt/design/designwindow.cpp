// Design windows: the desktop child window that holds a form, report, script or library with its
// engine window as work area, in design mode or in run mode. Its record keeps the placement for
// the desktop's saved state; the two mode counters say when the design tools may go.
#include <cstdio>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/closedlg.h"
#include "coresvc/fastmem.h"
#include "coresvc/startup.h"
#include "designmenus.h"
#include "internal.h"
#include "layoutrt/commands.h"
#include "layoutrt/designbars.h"
#include "layoutrt/designtools.h"
#include "layoutrt/designwin.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runcodes.h"
#include "maker/menuflags.h"
#include "win32/module.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"

namespace layoutrt {
namespace lrdesignwindow {
constexpr int kFirstClass = 27, kLastClass = 30, kEditClass = 23;
constexpr int kWorkAreaId = 1;
constexpr UINT kSavedRecord = WM_SAVESTATE, kIdentify = WM_ACCEPTTEAROFF, kCloseAllQuery = WM_CLOSEALL, kModeSwitch = 7007, kToolbarChoice = 7014,
               kWorkArea = 7008, kBarWindow = 7010, kNewFrame = 7011;
constexpr UINT kRunModeSwitch = 7400, kCloseCheck = 7102, kCloseDocument = 7522, kSave = DESKCMD_FILE_SAVE, kPropertyCommand = 10240;
constexpr std::int32_t kUseDefault = std::int32_t(0x80000000u);
constexpr std::uint32_t kDefaultStyle = 0x40302000u;
constexpr std::uint32_t kRunStateScript = 0x4000;
constexpr int kModeRun = 1, kModeDesign = 2, kModeView = 8;
constexpr LRESULT kHandshake = 0x4D4F4455L;

// What the window keeps about its document: the placement the desktop saves, the document and
// its mode, and the record handed to the desktop at the end of a session.
struct DesignWindowRecord {
  std::int32_t left, top, width, height, maximised, minimised;
  UIManager* document;
  std::uint32_t documentHandle;
  int openMode;
  bool countedDesign;  // which of the two counters holds the window
  bool closing;        // taken off its counter: a mode switch of its closing document counts no more
  bool creating;
  bool sessionAnswered;  // the end of the session asked about the document's changes and may go on
  bool runOverChanges;   // the form runs over a design with unsaved changes
  bool saveWhenDesigned; // back in design, the design is saved and the window closed
  DSGNsavedDocument* saved;
};

// What WM_MDICREATE hands to WM_CREATE.
struct Creation {
  UIManager* document;
  int openMode;
};

int gDesignWindows = 0, gRunWindows = 0;

DesignWindowRecord* recordOf(HWND window) {
  return reinterpret_cast<DesignWindowRecord*>(GetWindowLongPtrA(window, 0));
}
// The record's document while it lives.
UIManager* documentOf(const DesignWindowRecord* r) {
  if (!r || !r->documentHandle) return nullptr;
  UIObject* o = UIOfromHandle(r->documentHandle);
  return o && (o->objectFlags & kUIOManager) && FMrecord(o) ? static_cast<UIManager*>(o) : nullptr;
}
// The engine window of the document; a report that runs has handed it to the page document of
// its preview, and it is still the window's work area then.
HWND workAreaOf(HWND window) {
  UIManager* d = documentOf(recordOf(window));
  if (!d) return nullptr;
  if (d->window && IsWindow(d->window) && GetParent(d->window) == window) return d->window;
  return d->window ? nullptr : GetDlgItem(window, kWorkAreaId);
}
bool inDesignMode(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return f && (f->documentFlags & kFMDocDesign);
}
int& counterOf(bool design) { return design ? gDesignWindows : gRunWindows; }
void leaveCounter(bool design) {
  int& c = counterOf(design);
  if (c > 0) --c;
}

// The full path of the design-object runtime, the module that reopens a saved document.
void modulePath(char* buffer, DWORD size) {
  buffer[0] = 0;
  HMODULE runtime = vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&ObjSetFormsEngine));
  const DWORD n = GetModuleFileNameA(runtime, buffer, size);
  if (n == 0 || n >= size) buffer[0] = 0;
}
char* copyText(const char* text) {
  const std::size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(fastmalloc(DWORD(n)));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
int modeOf(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  if (!f) return kModeView;
  if (f->documentFlags & kFMDocDesign) return kModeDesign;
  return (f->runState & kFMRunEditing) ? kModeRun : kModeView;
}
void freeSaved(DSGNsavedDocument* s) {
  if (!s) return;
  fastfree(s->fileName);
  fastfree(s->modulePath);
  fastfree(s);
}

void layOut(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  if (UIManager* d = documentOf(recordOf(window)))
    DesignLayoutBars(window, d, r.right, r.bottom);
  else if (HWND work = workAreaOf(window))
    MoveWindow(work, 0, 0, r.right, r.bottom, TRUE);
  InvalidateRect(window, nullptr, FALSE);
}
bool hidden(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return !f || (f->displayFlags & 0x4000);
}

// The window shows a report's preview: the report has handed its engine window to the page
// document of its run.
bool previewing(const DesignWindowRecord* r, HWND window) {
  UIManager* d = documentOf(r);
  return d && !d->window && workAreaOf(window);
}
// The desktop's commands that a report's preview takes: the record and page moves, File|Print,
// the switch to the design, the maximised preview's toggle and publishing to a file.
bool previewCommand(UINT id) {
  constexpr UINT kPublish[] = {30643, 30644, 30645, 30647, 30648, 30649, 30618, 7105, DESKCMD_FILE_PUBLISH_HTML};
  for (UINT publish : kPublish)
    if (id == publish) return true;
  return (id >= 7420 && id <= 7425) || (id >= 7451 && id <= 7454) || id == 7400 || id == 7410 || id == 7520 ||
         id == DESKCMD_FILE_PRINT || id == 30646;
}

LRESULT forward(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND work = workAreaOf(window);
  return work ? SendMessageA(work, message, wParam, lParam) : 0;
}

// What the bars tell the window: a ruler's dropped marker goes to the text being edited, or else
// to the one object selected (whose answer keeps or refuses it), the format bar's tab kind becomes the kind of marker a click in
// the horizontal ruler makes. False for other commands.
bool barCommand(HWND window, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  UIManager* d = documentOf(recordOf(window));
  FormMgr* f = FMrecord(d);
  if (!f) return false;
  if (const RulerNotify* notice = RulerNotifying(); notice && lParam == reinterpret_cast<LPARAM>(notice)) {
    const FMtextEditorHooks* text = FMtextEditorHooksOf();
    UIObject* target = f->activeObject ? f->activeObject : f->selectionCount == 1 ? f->currentSelection : nullptr;
    *answer = text && text->rulerNotice && target ? text->rulerNotice(target, notice) : 0;
    const bool drop = notice->code == kRulerAdded || notice->code == kRulerMoved || notice->code == kRulerDeleted;
    if (drop && *answer == 1) FMsetModified(d, 1);
    return true;
  }
  // The format bar's alignment or spacing, set on the selection: the design has changed.
  if (LOWORD(wParam) == kPropertyCommand && f->formatBar &&
      HIWORD(lParam) == LOWORD(reinterpret_cast<std::uintptr_t>(f->formatBar))) {
    *answer = forward(window, WM_COMMAND, wParam, lParam);
    if (*answer == 0) FMsetModified(d, 1);
    return true;
  }
  if (HWND bar = FormatBarNotifying(); bar && bar == f->formatBar) {
    if (f->rulers[0]) SendMessageA(f->rulers[0], kRulerSetNewKind, WPARAM(lParam), 0);
    *answer = 0;
    return true;
  }
  return false;
}

// A design with unsaved changes is saved, or left, only as the user says: true when the window
// may close (saved, or not to be saved), false to keep it.
// A form run from a changed design is asked about in the same way: Yes takes it back to its
// design, which is then saved and closed, once the run has ended (the window stays until then).
bool querySave(HWND window, UIManager* d) {
  const FormMgr* f = FMrecord(d);
  if (!f) return true;
  DesignWindowRecord* r = recordOf(window);
  const bool design = f->documentFlags & kFMDocDesign;
  const bool running = !design && r && r->runOverChanges;
  if (!running && (!design || !(f->state & kFMStModified))) return true;
  switch (QuerySaveDialogWithHelp(window, 1, nullptr, nullptr, 0)) {
    case IDYES:
      if (running) {
        r->saveWhenDesigned = true;
        if (d->window) SendMessageA(d->window, WM_COMMAND, kRunModeSwitch, 1);
        // Left at once, or once the form is no longer in use; a refusal to leave keeps it
        // running and nothing is to follow.
        if ((r = recordOf(window)) && documentOf(r) == d && !inDesignMode(d) &&
            !(FMrecord(d)->run.modeFlags & kFDMCloseRequested))
          r->saveWhenDesigned = false;
        return false;
      }
      forward(window, WM_COMMAND, kSave, 0);
      return documentOf(recordOf(window)) != d || !(FMrecord(d)->state & kFMStModified);
    case IDNO: return true;
    default: return false;
  }
}

// The frame after WM_MDICREATE: the engine window of the document as work area, shown.
bool finishFrame(HWND window, UIManager* document, int mode, const FMplacement* placement) {
  FMplacement inner = placement ? *placement : FMplacement{0x2000, kUseDefault, kUseDefault, kUseDefault, kUseDefault};
  inner.left = inner.top = kUseDefault;
  inner.width = inner.height = kUseDefault;
  DSGNloadViewSettings(document);
  DesignCreateBars(window, document);
  HWND work = CreateFormMgrWindow(window, nullptr, kWorkAreaId, document, mode == kModeDesign ? 2 : 0, &inner);
  if (!work) return false;
  layOut(window);
  if (!IsWindowVisible(work)) ShowWindow(work, SW_SHOW);
  return true;
}

// The document moved between design and run mode: the window changes counters when the
// document's mode is no longer the one it is counted in.
LRESULT modeSwitched(HWND window, DesignWindowRecord* r) {
  UIManager* d = documentOf(r);
  if (r && r->closing) return 0;
  if (r && d && inDesignMode(d) != r->countedDesign) {
    leaveCounter(r->countedDesign);
    r->countedDesign = !r->countedDesign;
    ++counterOf(r->countedDesign);
    // A form that starts to run keeps its design's changes for the design it returns to, or for
    // the question when it is closed while running.
    const auto* doc = static_cast<const FormDocument*>(static_cast<UIObject*>(d));
    r->runOverChanges =
        !r->countedDesign && doc->documentType != DOCKIND_REPORT && (FMrecord(d)->state & kFMStModified);
    // The close that was asked to save: once the switch is over, saved and closed; a save that
    // does not happen leaves the close asking again.
    if (r->countedDesign && r->saveWhenDesigned) {
      r->saveWhenDesigned = false;
      PostMessageA(window, WM_COMMAND, kSave, 0);
      PostMessageA(window, WM_CLOSE, 0, 0);
    }
  }
  if (d) FMsetTitle(d, nullptr);
  if (d && GetParent(window) && reinterpret_cast<HWND>(SendMessageA(GetParent(window), WM_MDIGETACTIVE, 0, 0)) == window)
    DSGNshowDesignTools(window, d);
  layOut(window);
  return 0;
}

LRESULT CALLBACK designWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DesignWindowRecord* r = recordOf(window);
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      const auto* mdi = cs ? static_cast<const MDICREATESTRUCTA*>(cs->lpCreateParams) : nullptr;
      const auto* creation = mdi ? reinterpret_cast<const Creation*>(mdi->lParam) : nullptr;
      if (!creation || !creation->document) return -1;
      auto* record = static_cast<DesignWindowRecord*>(fastmalloc(sizeof(DesignWindowRecord)));
      if (!record) return -1;
      std::memset(record, 0, sizeof *record);
      record->document = creation->document;
      record->documentHandle = UIOhandle(creation->document);
      record->openMode = creation->openMode;
      record->creating = true;
      record->left = cs->x;
      record->top = cs->y;
      record->width = cs->cx;
      record->height = cs->cy;
      SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record));
      record->countedDesign = creation->openMode == kModeDesign;
      ++counterOf(record->countedDesign);
      break;
    }
    case WM_DESTROY: {
      if (!r) break;
      EnableWindow(window, FALSE);
      UIManager* d = documentOf(r);
      // The bars go with this window; the document may outlive it.
      if (FormMgr* f = FMrecord(d)) f->rulers[0] = f->rulers[1] = f->formatBar = nullptr;
      leaveCounter(r->countedDesign);
      r->closing = true;
      if (gDesignWindows == 0 && gRunWindows == 0) {
        DSGNremovePopup(window);
        DSGNremoveDesignToolbars();
      }
      if (HWND work = workAreaOf(window)) {
        FMdesignDocumentGone(d);
        SendMessageA(work, WM_COMMAND, kCloseDocument, 0);
      }
      freeSaved(r->saved);
      fastfree(r);
      SetWindowLongPtrA(window, 0, 0);
      break;
    }
    case WM_MOVE:
      if (r && !r->maximised && !r->minimised && !IsIconic(window) && !IsZoomed(window)) {
        RECT w{};
        GetWindowRect(window, &w);
        POINT at{w.left, w.top};
        ScreenToClient(GetParent(window), &at);
        r->left = at.x;
        r->top = at.y;
      }
      break;
    case WM_SIZE:
      if (r) {
        if (wParam == SIZE_MAXIMIZED || wParam == SIZE_RESTORED || wParam == SIZE_MINIMIZED) {
          r->maximised = wParam == SIZE_MAXIMIZED;
          r->minimised = wParam == SIZE_MINIMIZED;
        }
        if (wParam == SIZE_RESTORED) {
          RECT w{};
          GetWindowRect(window, &w);
          r->width = w.right - w.left;
          r->height = w.bottom - w.top;
        }
      }
      layOut(window);
      break;
    case WM_SETFOCUS:
      DefMDIChildProcA(window, message, wParam, lParam);
      if (HWND work = workAreaOf(window); work && IsWindowEnabled(window) && GetFocus() != work) SetFocus(work);
      return 0;
    case WM_CLOSE: {
      UIManager* d = documentOf(r);
      // A close under way (KelDestroyDisplay) was agreed to before it started, its save query
      // answered then.
      if (d && !(FMrecord(d)->windowState & kFMWinDestroying) && !DSGNcanClose(d)) return 0;
      break;
    }
    case WM_QUERYENDSESSION:
    case kCloseAllQuery: {
      UIManager* d = documentOf(r);
      if (!d) return 1;
      if (forward(window, WM_COMMAND, kCloseCheck, 0)) return 0;
      // Not built: the saved-document record of the end of a session (the desktop keeps none).
      const bool ends = querySave(window, d);
      r->sessionAnswered = ends;
      return ends ? 1 : 0;
    }
    case WM_PAINT: {
      UIManager* d = documentOf(r);
      if (!d || hidden(d)) break;
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(window, &ps)) {
        DesignPaintBarCorners(window, d, dc);
        EndPaint(window, &ps);
      }
      return 0;
    }
    case WM_GETMINMAXINFO: {
      UIManager* d = documentOf(r);
      const FormMgr* f = FMrecord(d);
      if (!f || !(f->rulerFlags & 0x40) || !workAreaOf(window) || !lParam) break;
      LRESULT result = DefMDIChildProcA(window, message, wParam, lParam);
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = DesignMinTrackWidth(d);
      return result;
    }
    case WM_ERASEBKGND:
      if (!r || r->creating || workAreaOf(window)) return 1;
      break;
    case WM_SYSCOMMAND:
      if (workAreaOf(window)) return forward(window, message, wParam, lParam);
      DSGNsysCommand(window, wParam, lParam);
      return 0;
    case WM_INITMENU: return forward(window, message, wParam, lParam);
    case WM_COMMAND:
      if (LRESULT answer = 0; barCommand(window, wParam, lParam, &answer)) return answer;
      return forward(window, message, wParam, lParam);
    case WM_WANTMENUEVENT:
      // A report's preview takes the commands of its preview; the desktop's other commands stay
      // the desktop's (those it leaves come back as document commands).
      if (previewing(r, window) && !previewCommand(LOWORD(wParam))) return 0;
      return forward(window, message, wParam, lParam);
    case 27003:
    case 27004:
    case 27005:
    case 27006:
    case WM_DESKMENUCOMMAND:
    case WM_HELPKEY:
    case WM_KEYDNEVENT:
    case WM_MENUEVENT:
    case WM_BUTTONHELP:
    case WM_STATUSWARNING:
    case WM_WORKCHG: return forward(window, message, wParam, lParam);
    case WM_MDIACTIVATE:
      // The desktop hears of every change of the active document (the window activated, the
      // one deactivated) and sets itself up for the window now active.
      if (HWND desktop = AppGetDesktop()) SendMessageA(desktop, WM_DOCACTIVATE, WPARAM(lParam), LPARAM(wParam));
      if (reinterpret_cast<HWND>(lParam) == window)
        DSGNshowDesignTools(window, documentOf(r));
      else if (reinterpret_cast<HWND>(wParam) == window)
        DSGNhideDesignTools(reinterpret_cast<HWND>(lParam));
      break;
    case WM_TOOLBUTTON:
      // The design tools are the key filter's; every other button (Run, Design, the record
      // buttons) is the document's command.
      if (DSGNtoolButton(documentOf(r), wParam, lParam)) return 0;
      return forward(window, WM_COMMAND, wParam, lParam);
    case WM_TOOLBARCONTEXT: return lrdesignmenus::toolbarContext(documentOf(r), wParam, lParam);
    case kSavedRecord: return reinterpret_cast<LRESULT>(DSGNsavedRecord(window));
    case kIdentify: return kHandshake;
    case kModeSwitch: return modeSwitched(window, r);
    case kToolbarChoice: {
      // Value 0: the document is back in design and the window takes its design toolbar (and
      // the desktop the design's tools) while it is the active one.
      UIManager* d = documentOf(r);
      if (wParam == 0 && r && !r->closing && d && GetParent(window) &&
          reinterpret_cast<HWND>(SendMessageA(GetParent(window), WM_MDIGETACTIVE, 0, 0)) == window)
        DSGNshowDesignTools(window, d);
      return 0;
    }
    case kWorkArea: return reinterpret_cast<LRESULT>(workAreaOf(window));
    case kBarWindow:
      return wParam >= WPARAM(kDesignHorzRulerId) && wParam <= WPARAM(kDesignFormatBarId)
                 ? reinterpret_cast<LRESULT>(GetDlgItem(window, int(wParam)))
                 : 0;
    case kNewFrame: layOut(window); return 0;
    default: break;
  }
  return DefMDIChildProcA(window, message, wParam, lParam);
}
}  // namespace lrdesignwindow
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrdesignwindow;

void DSGNregisterWindowClasses() {
  // Their icons are the resource library's.
  constexpr WORD kIcons[4] = {7000, 7001, 7003, 7004};
  for (int index = kFirstClass; index <= kLastClass; ++index)
    StoreClassInfo(index, designWindowProc, int(sizeof(void*)), coresvc::ResourceLibrary(), kIcons[index - kFirstClass],
                   WORD(ULONG_PTR(IDC_ARROW)), COLOR_APPWORKSPACE + 1, 0);
  DesignRegisterBarClasses();
}

namespace layoutrt::lrdesignwindow {
// A document opened to run, in a design window or as a dialog, sets the desktop's menu flags of
// the run commands: 7410 marked, 7394 plain.
constexpr UINT kRunMarked = 7410, kRunPlain = 7394;
HWND ranWith(HWND window) {
  SetMenuFlag(kRunMarked, MFLAG_GROUPCHECKED);
  SetMenuFlag(kRunPlain, 0);
  return window;
}
HWND openDesignWindow(HWND desktop, UIManager* document, int mode, const FMplacement* placement);
}  // namespace layoutrt::lrdesignwindow

HWND CreateDsgnCtn(HWND desktop, UIManager* document, int mode, const FMplacement* placement) {
  if (mode != kModeRun) return openDesignWindow(desktop, document, mode, placement);
  const bool known = FMrecord(document) && desktop;
  HWND window = openDesignWindow(desktop, document, mode, placement);
  return known ? ranWith(window) : window;
}

HWND layoutrt::lrdesignwindow::openDesignWindow(HWND desktop, UIManager* document, int mode,
                                                const FMplacement* placement) {
  FormMgr* f = FMrecord(document);
  if (!f || !desktop) return nullptr;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  if ((mode & 1) && (f->documentFlags & kFMDocDialog) && !(f->documentFlags & kFMDocReport))
    return FMopenAsDialog(document, nullptr);
  const int kind = int(d->documentType);
  const bool frameless = (kind == DOCKIND_SCRIPT || kind == DOCKIND_LIBRARY) && mode == kModeRun;
  if (frameless) {
    // A script or a library that runs has no frame: its engine window alone, 1 x 1 and disabled.
    f->windowState |= kFMWinHidden | kFMWinTopLevel;
    if (mode == kModeRun) f->runState |= kRunStateScript;
    const FMplacement tiny{0x48000000, 1, 1, 1, 1};
    HWND top = GetDesktop(desktop);
    return CreateFormMgrWindow(top ? top : desktop, nullptr, 1, document, mode == kModeDesign ? 2 : 0, &tiny);
  }
  HWND client = reinterpret_cast<HWND>(SendMessageA(desktop, WM_GETMDICLIENT, 0, 0));
  if (!client) {
    UIOdestroy(document);
    return nullptr;
  }
  char title[276] = {};
  DSGNbuildTitle(document, title, 275);
  const LPCSTR cls = QueryClassName(FMctnClass(document));
  Creation creation{document, mode};
  MDICREATESTRUCTA create{};
  create.szClass = cls;
  create.szTitle = title;
  create.hOwner = reinterpret_cast<HANDLE>(GetWindowLongPtrA(desktop, GWLP_HINSTANCE));
  const FMplacement at =
      placement ? *placement : FMplacement{std::int32_t(kDefaultStyle), kUseDefault, kUseDefault, kUseDefault, kUseDefault};
  std::uint32_t style = std::uint32_t(at.style);
  const bool maximised = (style & WS_MAXIMIZE) != 0, minimised = (style & WS_MINIMIZE) != 0;
  style = (style & 0x5ECF9FFFu) | 0x46CF0001u;
  style &= ~std::uint32_t(WS_VISIBLE);
  create.style = style | (maximised ? WS_MAXIMIZE : 0) | (minimised ? WS_MINIMIZE : 0);
  create.x = at.left == kUseDefault ? CW_USEDEFAULT : at.left;
  create.y = at.top == kUseDefault ? CW_USEDEFAULT : at.top;
  create.cx = at.width == kUseDefault ? CW_USEDEFAULT : at.width;
  create.cy = at.height == kUseDefault ? CW_USEDEFAULT : at.height;
  create.lParam = reinterpret_cast<LPARAM>(&creation);
  HWND window = cls ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)))
                    : nullptr;
  if (!window) {
    UIOdestroy(document);
    return nullptr;
  }
  DesignWindowRecord* r = recordOf(window);
  if (r) {
    r->maximised = maximised;
    r->minimised = minimised;
  }
  const std::uint32_t handle = UIOhandle(document);
  if (!finishFrame(window, document, mode, placement)) {
    // The engine window could not be made (the document is gone with it).
    if (r) r->documentHandle = 0;
    SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
    return nullptr;
  }
  if (r) r->creating = false;
  ShowWindow(window, maximised ? SW_SHOWMAXIMIZED : minimised ? SW_SHOWMINIMIZED : SW_SHOW);
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  if (UIOfromHandle(handle) && (kind == 1 || kind == 2)) f->designFlags2 &= ~0x20u;
  return window;
}

int DSGNisFormOrEdit(HWND window) {
  const int c = window ? QueryClass(window) : -1;
  return c == kEditClass || (c >= kFirstClass && c <= kLastClass) ? 1 : 0;
}

UIManager* DSGNgetFormMgr(HWND window) {
  const int c = window ? QueryClass(window) : -1;
  if (c < kFirstClass || c > kLastClass) return nullptr;
  return workAreaOf(window) ? documentOf(recordOf(window)) : nullptr;
}

DSGNsavedDocument* DSGNsavedRecord(HWND window) {
  DesignWindowRecord* r = window ? recordOf(window) : nullptr;
  if (!r) return nullptr;
  auto fill = [&](DSGNsavedDocument* s) {
    s->placement[0] = r->left;
    s->placement[1] = r->top;
    s->placement[2] = r->width;
    s->placement[3] = r->height;
    s->placement[4] = r->maximised;
    s->placement[5] = r->minimised;
  };
  if (r->saved) {
    fill(r->saved);
    return r->saved;
  }
  UIManager* d = documentOf(r);
  const auto* doc = d ? static_cast<const FormDocument*>(static_cast<UIObject*>(d)) : nullptr;
  if (!doc || !doc->fileName || !*doc->fileName) return nullptr;
  auto* s = static_cast<DSGNsavedDocument*>(fastmalloc(sizeof(DSGNsavedDocument)));
  if (!s) return nullptr;
  std::memset(s, 0, sizeof *s);
  s->fileName = copyText(doc->fileName);
  s->modulePath = static_cast<char*>(fastmalloc(MAX_PATH));
  if (!s->fileName || !s->modulePath) {
    freeSaved(s);
    return nullptr;
  }
  modulePath(s->modulePath, MAX_PATH);
  fill(s);
  s->openMode = modeOf(d);
  return s;
}

void DSGNfreeSavedRecord(DSGNsavedDocument* record) { freeSaved(record); }

int DSGNwindowCount(int design) { return design ? gDesignWindows : gRunWindows; }

int DSGNcanClose(UIManager* document) {
  if (!document || !document->window) return 1;
  if (SendMessageA(document->window, WM_COMMAND, kCloseCheck, 0) != 0) return 0;
  // A changed design asks to be saved before its window starts to close, so that Cancel leaves
  // the window, its document and the design tools as they were.
  const FormMgr* f = FMrecord(document);
  HWND frame = f ? f->frame : nullptr;
  // The end of the desktop's session has asked already.
  if (!frame || DSGNgetFormMgr(frame) != document || (f->windowState & kFMWinDestroying)) return 1;
  const APInfo* app = AppGetInfo();
  if (recordOf(frame)->sessionAnswered && app && (app->flags & (APF_CLOSING | APF_CLOSING_ALL))) return 1;
  if (!querySave(frame, document)) return 0;
  return 1;
}

int DSGNsysCommand(HWND window, WPARAM command, LPARAM lParam) {
  DesignWindowRecord* r = window ? recordOf(window) : nullptr;
  if (!r) return 0;
  switch (command & 0xFFF0) {
    case SC_MINIMIZE: r->maximised = 0, r->minimised = 1; break;
    case SC_MAXIMIZE: r->maximised = 1, r->minimised = 0; break;
    case SC_RESTORE: r->maximised = r->minimised = 0; break;
    default: break;
  }
  // Then the command is carried out on the window as on any document window.
  DefMDIChildProcA(window, WM_SYSCOMMAND, command, lParam);
  return 1;
}

int DSGNhandleCmd(HWND window, UIManager* document, std::uint32_t command) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  const bool design = (f->documentFlags & kFMDocDesign) != 0;
  // The ruler flags of the current mode: the low byte in design mode, the high byte in run mode.
  auto toggle = [&](std::uint32_t bit) {
    f->rulerFlags ^= design ? bit : bit << 8;
    if (window) layOut(window);
    return 1;
  };
  switch (command) {
    case 7309: return toggle(0x20);
    case 7319: return toggle(0x40);
    case 7320: {
      // Shown bars go and the view fills the window; with none shown the option comes back.
      bool shown = false;
      for (HWND bar : {f->rulers[0], f->rulers[1], f->formatBar}) shown = shown || (bar && IsWindowVisible(bar));
      if (shown) {
        f->displayFlags &= ~kFMDispRulers;
        for (HWND bar : {f->rulers[0], f->rulers[1], f->formatBar})
          if (bar) ShowWindow(bar, SW_HIDE);
      } else {
        f->displayFlags |= kFMDispRulers;
      }
      if (window) layOut(window);
      return 1;
    }
    case 7227:
      DSGNdocumentSetup(window, document);
      return 1;
    case 7901:
    case 7902: return lrdesignmenus::toggleDesktopToolbar(document, command);
    default: return 0;
  }
}

HWND DSGNopenDesignWindow(HWND desktop, UIManager* document, const FMplacement* placement) {
  return CreateDsgnCtn(desktop, document, kModeDesign, placement);
}
