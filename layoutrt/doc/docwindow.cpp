// The document's window: made for a document (CreateFormMgrWindow), attached to it, painted
// through the document's draw with its pages' backgrounds, and titled.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/apputil.h"
#include "coresvc/drawprim.h"
#include "coresvc/fonts.h"
#include "coresvc/forms.h"
#include "dataint.h"
#include "internal.h"
#include "reportcalls.h"
#include "designcalls.h"
#include "designwindowcalls.h"
#include "fieldcalls.h"
#include "shapecalls.h"
#include "layoutrt/docwindow.h"
#include "layoutrt/data.h"
#include "layoutrt/status.h"
#include "objsvc/methods.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"

namespace layoutrt {
namespace lrdocwindow {
constexpr UINT kTableOperation = 27004, kTableClosing = 27005, kTableOperationEnd = 27006;
constexpr UINT kSelectToolCommand = 7600;  // a design tool chosen for the next click
constexpr UINT kButtonHelp = WM_BUTTONHELP, kMenuCommand = WM_DESKMENUCOMMAND, kMenuEvent = WM_MENUEVENT, kWantMenuEvent = WM_WANTMENUEVENT, kHelpKey = WM_HELPKEY,
               kErrorReport = WM_ERRORREPORT;
constexpr std::uint32_t kOwnWindow = 0x200, kClosing = 0x2000;  // window state
UIMwndProcOp parentWndProc() {
  return reinterpret_cast<UIMwndProcOp>(FindUIClassInfo("UIManager")->ops[kSlotWndProc]);
}
// The desktop whose menu-info tables the document's property menus use.
HWND menuDesktop(UIManager* m) {
  if (HWND owner = static_cast<FormDocument*>(static_cast<UIObject*>(m))->owner) return owner;
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
UIOdrawOp parentDrawOf(const char* cls) { return reinterpret_cast<UIOdrawOp>(FindUIClassInfo(cls)->ops[kSlotDraw]); }

RECT pixelsOf(UIManager* m, const LongRect& r) {
  LongPoint in[2] = {{r.left, r.top}, {r.right, r.bottom}}, out[2];
  UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, out, in, 2);
  return RECT{out[0].x, out[0].y, out[1].x, out[1].y};
}
}  // namespace lrdocwindow

namespace {
constexpr std::uint32_t kDialogModal = 0x2;

UIManager* documentOfRecord(void* record) {
  auto* view = static_cast<FormMgrView*>(record);
  auto* document = view ? static_cast<UIManager*>(view->document) : nullptr;
  return document && FMrecord(document) ? document : nullptr;
}

// The desktop repaints a registered form through its document's own update.
LONG WINAPI repaintForDesktop(void* record) {
  UIManager* document = documentOfRecord(record);
  if (!document || !document->window) return 0;
  UIop<UIMupdateWindowOp>(document, kSlotUpdateWindow)(document);
  return 1;
}

// The desktop closes a registered form as the user would: the form's close checks run and may
// keep it open.
LONG WINAPI closeForDesktop(void* record) {
  UIManager* document = documentOfRecord(record);
  if (!document || !document->window) return 0;
  return KelDestroyDisplay(document->window, 0) ? 1 : 0;
}

const FormOperation* desktopOperations() {
  static const auto table = [] {
    static FormOperation operations[FORM_OPERATION_COUNT] = {};
    operations[FORM_OPERATION_REPAINT] = repaintForDesktop;
    operations[FORM_OPERATION_CLOSE] = closeForDesktop;
    return operations;
  }();
  return table;
}

FormMgrView* desktopRecordOf(const UIManager* document) {
  if (!document || !document->window) return nullptr;
  auto* view = reinterpret_cast<FormMgrView*>(GetWindowLongPtrA(document->window, FORM_WORD_DESKTOP));
  return view && view->document == document ? view : nullptr;
}
}  // namespace

void registerWithDesktop(UIManager* document, HWND window) {
  if (!document || !window || GetWindowLongPtrA(window, FORM_WORD_DESKTOP)) return;
  auto* view = static_cast<FormMgrView*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FormMgrView)));
  if (!view) return;
  view->operations = const_cast<FormOperation*>(desktopOperations());
  view->document = document;
  SetWindowLongPtrA(window, FORM_WORD_DESKTOP, reinterpret_cast<LONG_PTR>(view));
  APformRegister(nullptr, window);
  APformOnTop(nullptr, window);
  syncDesktopRecord(document);
}

void syncDesktopRecord(UIManager* document) {
  FormMgrView* view = desktopRecordOf(document);
  const FormMgr* f = FMrecord(document);
  if (!view || !f) return;
  view->formWindow = document->window;
  view->frameWindow = f->frame ? f->frame : document->window;
  // The frame's kind and the close under way are the document's window-manager bits; a form in
  // run mode turns its records under the wheel.
  view->stateFlags = (f->windowState & (FORM_STATE_NOT_MDI | FORM_STATE_CLOSING)) |
                     ((f->runState & kFMRunMode) ? FORM_STATE_RECORD_WHEEL : 0);
  view->modalFlag = ((f->windowState & kFMWinPopup) && (f->windowStyle & kDialogModal)) ? FORM_MODAL_SHOWN : 0;
  // A form whose menus the data views keep sets up the desktop's menu itself (command 7464).
  // Not built: a form standing for the desktop's document, and a form refusing the desktop's
  // close by its flags; the form answers command 7102 itself.
  view->desktopFlags = 0;
  view->commandFlags = (f->commandFlags & kFMCmdMenusKept) ? FORM_COMMAND_BUILDS_MENU : 0;
}

// The document draws its own background over what is asked, then its pages.
void fmDraw(UIObject* o, const LongRect* area) {
  auto* d = static_cast<FormDocument*>(o);
  FormMgr* f = d->record;
  const bool printing = (d->managerFlags & kUIMgrPrinter) != 0;
  if (f && d->dc &&
      ((!printing && !(d->managerFlags & kFMMgrMemoWindow)) ||
       (f->patternStyle && f->colour != (0x40000000u | 0xFFFFFF)))) {
    RECT r = lrdocwindow::pixelsOf(d, *area);
    InflateRect(&r, 5, 5);
    FrameRec none{FRAME_NONE, 0, 0};
    // The default colour is the window's.
    const DWORD colour = f->colour == 0xFFFFFFFF ? COLOUR_SYSTEM(COLOR_WINDOW) : f->colour;
    DrawBox(d->dc, &r, colour, f->pattern, f->patternStyle, none);
  }
  lrdocwindow::parentDrawOf("UIManager")(o, area);
}

// The design grid over a page in design: a dot on every grid line crossing, the lines where
// snapping puts an edge (origin + k x interval). Where the crossings would lie closer than a few
// pixels only those of every major division are drawn.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
void drawDesignGrid(UIManager* m, const FormMgr* f, UIObject* page, const LongRect* area) {
  constexpr int kClosest = 4;  // pixels
  if (!(f->documentFlags & kFMDocDesign) || (f->runState & kFMRunMode) || !(f->displayFlags & kFMDispShowGrid) ||
      (m->managerFlags & kUIMgrPrinter) || f->gridX <= 0 || f->gridY <= 0)
    return;
  LongRect b{};
  GlobalObjectBounds(page, &b);
  if (area) {
    b.left = std::max(b.left, area->left), b.top = std::max(b.top, area->top);
    b.right = std::min(b.right, area->right), b.bottom = std::min(b.bottom, area->bottom);
  }
  if (b.left >= b.right || b.top >= b.bottom) return;
  // The step in grid lines: 1, else a major division, else as many divisions as it takes.
  constexpr std::int32_t kSpan = 14400;  // ten inches, measured once
  const RECT span = lrdocwindow::pixelsOf(m, LongRect{0, 0, kSpan, kSpan});
  const double perTwip = double(std::min(span.right - span.left, span.bottom - span.top)) / kSpan;
  if (perTwip <= 0) return;
  const double spacing = double(std::min(f->gridX, f->gridY)) / 16 * perTwip;  // pixels a line
  std::int64_t step = 1;
  if (spacing < kClosest) {
    const std::int64_t major = std::max<std::int64_t>(1, f->gridSubdivisions);
    const double majors = std::ceil(kClosest / (spacing * double(major)));
    step = major * std::int64_t(std::min(majors, double(1 << 20)));
  }
  // Grid lines in the document's own coordinates (the window's plus the scroll position).
  struct Lines {
    std::int64_t origin, interval, first, last;
    std::int64_t at(std::int64_t k) const { return origin + floorDiv(k * interval, 16); }
  };
  auto linesOver = [&](std::int32_t lo, std::int32_t hi, std::int32_t origin, std::int32_t interval) {
    Lines l{origin, interval, 0, 0};
    l.first = floorDiv((std::int64_t(lo) - origin) * 16, interval * step) * step;
    while (l.at(l.first) < lo) l.first += step;
    l.last = floorDiv((std::int64_t(hi) - origin) * 16, interval * step) * step;
    return l;
  };
  const Lines xs = linesOver(b.left + m->scrollX, b.right + m->scrollX, f->gridOrigin[0], f->gridX);
  const Lines ys = linesOver(b.top + m->scrollY, b.bottom + m->scrollY, f->gridOrigin[1], f->gridY);
  if (xs.last < xs.first || ys.last < ys.first) return;
  const COLORREF dot = GetSysColor(COLOR_BTNSHADOW);
  std::vector<int> columns;
  for (std::int64_t i = xs.first; i <= xs.last; i += step) {
    const RECT r = lrdocwindow::pixelsOf(m, LongRect{std::int32_t(xs.at(i) - m->scrollX), 0, 0, 0});
    columns.push_back(r.left);
  }
  for (std::int64_t j = ys.first; j <= ys.last; j += step) {
    const RECT r = lrdocwindow::pixelsOf(m, LongRect{0, std::int32_t(ys.at(j) - m->scrollY), 0, 0});
    for (int x : columns) SetPixel(m->dc, x, r.top, dot);
  }
}

// A page shows its background (and then its objects) unless another page is the one shown.
void pageDraw(UIObject* o, const LongRect* area) {
  auto* p = static_cast<FormPage*>(o);
  UIManager* m = UIOmanager(o);
  const FormMgr* f = FMrecord(m);
  if (f && (f->displayFlags & kFMDispStacked) && !(p->pageState & kFPCurrentPage)) return;
  if (m && m->dc) {
    const bool printing = (m->managerFlags & kUIMgrPrinter) != 0;
    const bool drawn = !printing || (p->patternStyle && p->colour != (0x40000000u | 0xFFFFFF));
    FOBdrawBox(o, drawn ? area : nullptr, p->colour & 0x40FFFFFF, p->patternColour, p->patternStyle,
               FormFrame{FRAME_NONE, 0, 0});
    if (f) drawDesignGrid(m, f, o, area);
  }
  lrdocwindow::parentDrawOf("FormObj")(o, area);
}

LRESULT fmWndProc(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // In design mode the mouse and the keys select, move and size the objects.
  if (const FormMgr* f = FMrecord(m); f && (f->documentFlags & kFMDocDesign) && !(m->managerFlags & kFMMgrMemoWindow)) {
    bool handled = false;
    const LRESULT result = FMdesignInput(m, window, message, wParam, lParam, &handled);
    if (handled) return result;
  }
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      HDC saved = m->dc;
      m->dc = dc;
      LongPoint in[2] = {{ps.rcPaint.left, ps.rcPaint.top}, {ps.rcPaint.right, ps.rcPaint.bottom}}, out[2];
      UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, out, in, 2);
      // The document's own coordinates: its content from the scroll position on.
      LongRect whole{0, 0, out[1].x + m->scrollX, out[1].y + m->scrollY};
      // An open drop-down list reaches past its field: the form is drawn when the update reaches
      // outside the list, and the list last, over it.
      UIObject* open = FMfieldCallsOf().openDropDown(m);
      LongRect list{};
      if (open) GlobalObjectBounds(open, &list);
      const LongRect update{out[0].x + m->scrollX, out[0].y + m->scrollY, out[1].x + m->scrollX, out[1].y + m->scrollY};
      if (!open || update.left < list.left || update.top < list.top || update.right > list.right ||
          update.bottom > list.bottom)
        UIop<UIOdrawOp>(m, kSlotDraw)(m, &whole);
      if (open) UIop<UIOdrawOp>(open, kSlotDraw)(open, &list);
      m->dc = saved;
      EndPaint(window, &ps);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kNotebookRepeatCommand) {
        FMshapeCallsOf().notebookRepeat(m, std::uint32_t(lParam));
        return 0;
      }
      // The design tool's command carries the tool (times 65536) as its value.
      FMrouteCommand(m, std::uint32_t(LOWORD(wParam)),
                     LOWORD(wParam) == lrdocwindow::kSelectToolCommand ? std::uint32_t(lParam) : 0);
      return 0;
    case lrdocwindow::kMenuCommand:
      FMrouteCommand(m, std::uint32_t(LOWORD(wParam)), 0);
      return 0;
    case lrdocwindow::kMenuEvent: {
      // The desktop's menus and buttons for its active document: the window's system commands
      // go to its frame; in design the others go to the desktop first (its own commands, such
      // as Tools|Experts, are its to run) and to the document's commands when the desktop leaves
      // them (-2). Close is the document's. Exit is the desktop's in every mode: a running form
      // hands it on here, and its own commands have nothing to do with it. A command the desktop
      // hands back to its active document while it is being offered goes to the document's
      // commands at once.
      const FormMgr* f = FMrecord(m);
      if (wParam >= 0xF000 && wParam <= 0xF150)
        return SendMessageA(f && f->frame ? f->frame : window, WM_SYSCOMMAND, wParam, lParam);
      const std::uint32_t command = std::uint32_t(LOWORD(wParam));
      static UIManager* offering = nullptr;
      HWND desktop = lrdocwindow::menuDesktop(m);
      const bool designing = f && (f->documentFlags & kFMDocDesign) && !(f->runState & kFMRunMode);
      if ((designing || command == DESKCMD_FILE_EXIT) && command != DESKCMD_FILE_CLOSE && desktop && desktop != window &&
          offering != m) {
        UIManager* outer = offering;
        offering = m;
        const std::uint32_t handle = UIOhandle(m);
        const LRESULT answer = SendMessageA(desktop, lrdocwindow::kMenuEvent, wParam, lParam);
        offering = outer;
        if (answer != -2) return answer;
        if (!UIOfromHandle(handle)) return 0;  // the desktop's command closed the document
      }
      return FMrouteCommand(m, command, 0);
    }
    case lrdocwindow::kWantMenuEvent: return 1;
    case WM_INITMENU: FMdesignWindowCallsOf().updateMenus(m, reinterpret_cast<HMENU>(wParam)); return 0;
    case WM_SIZE:
      // The document follows its window: zoomed again at its zoom, so that its extent and
      // scroll bars are those of the new client area.
      if (FormMgr* f = FMrecord(m)) {
        f->windowState &= ~kFMWinMade;
        FMzoom(m, f->zoom);
        // Not built: the OLE container's layout refresh (no OLE container is made yet).
        FMnotifyObjectChange(m, 32);
        FMnotifyObjectChange(m, 34);
      }
      return 0;
    // The owner-drawn items of the property menus, whose entries the desktop's tables hold.
    case WM_MEASUREITEM:
      if (FMdesignWindowCallsOf().setMenuSize(lrdocwindow::menuDesktop(m), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return 1;
      return lrdocwindow::parentWndProc()(m, window, message, wParam, lParam);
    case WM_DRAWITEM:
      if (FMdesignWindowCallsOf().menuDrawItem(lrdocwindow::menuDesktop(m), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return 1;
      return lrdocwindow::parentWndProc()(m, window, message, wParam, lParam);
    case lrdocwindow::kTableOperation:
    case lrdocwindow::kTableClosing: {
      // The desktop is about to work on a table (27005: one that must be closed for it): a
      // running form that uses the table refuses.
      const auto* operation = reinterpret_cast<const VNMTransRequest*>(lParam);
      if (FormMgr* f = FMrecord(m); f && (f->runState & kFMRunMode)) return FMrefuseTableOperation(m, operation);
      if (message == lrdocwindow::kTableOperation) return 0;
      // A design view closes its cursors on the table until the operation ends.
      return FMtableOperationBegin(m, operation);
    }
    case lrdocwindow::kTableOperationEnd:
      if (FormMgr* f = FMrecord(m); f && f->tableOperations > 0)
        return FMtableOperationEnd(m, reinterpret_cast<const VNMTransRequest*>(lParam));
      return lrdocwindow::parentWndProc()(m, window, message, wParam, lParam);
    case lrdocwindow::kHelpKey: FMdesignWindowCallsOf().helpKey(m, 0, 0); return 0;
    case lrdocwindow::kErrorReport: dsvtCompileErrors(m); return 0;
    case WM_ACTIVATE:
      // The form activated comes first in the desktop's list of forms.
      if (LOWORD(wParam) != WA_INACTIVE) APformOnTop(nullptr, window);
      return lrdocwindow::parentWndProc()(m, window, message, wParam, lParam);
    case WM_SETFOCUS:
      APformOnTop(nullptr, window);
      FMformatStatusLine(m);
      FMshowStatus(m, "");
      // The tear-off palette shows this document's selection, or the document itself.
      if (const FormMgr* f = FMrecord(m)) FMdesignCallsOf().refreshTearOff(f->currentSelection ? f->currentSelection : m, 0, 1);
      return lrdocwindow::parentWndProc()(m, window, message, wParam, lParam);
    case WM_CLOSE:
      // A document whose window is its own closes with it, once it agrees (or its close was
      // asked already); another's window closes with its frame.
      if (FormMgr* f = FMrecord(m); f && (f->windowState & lrdocwindow::kOwnWindow)) {
        if ((f->windowState & lrdocwindow::kClosing) || FMdesignWindowCallsOf().canClose(m)) {
          f->windowState |= lrdocwindow::kClosing;
          syncDesktopRecord(m);
          SendMessageA(window, WM_COMMAND, 7522, 0);
        }
      }
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        KelDestroyDisplay(window, 0);
        return 0;
      }
      if (const FormMgr* f = FMrecord(m); f && f->frame && f->frame != window &&
          FMdesignWindowCallsOf().sysCommand(f->frame, wParam, lParam))
        return 0;
      return lrdocwindow::parentWndProc()(m, window, message, wParam, lParam);
    case lrdocwindow::kButtonHelp:
      if (FormMgr* f = FMrecord(m)) f->errorState |= kFMErrButtonHelp;
      return 0;
    case WM_KEYDOWN:
      // Ctrl+C and Ctrl+X: copy and cut.
      if ((GetKeyState(VK_CONTROL) & 0x8000) && (wParam == 'C' || wParam == 'X')) {
        UIop<UIOmenuCommandOp>(m, kSlotMenuCommand)(m, wParam == 'C' ? DESKCMD_EDIT_COPY : DESKCMD_EDIT_CUT, 0);
        return 0;
      }
      return lrdocwindow::parentWndProc()(m, window, message, wParam, lParam);
    default: return lrdocwindow::parentWndProc()(m, window, message, wParam, lParam);
  }
}
}  // namespace layoutrt

using namespace layoutrt;

HWND CreateFormMgrWindow(HWND parent, HINSTANCE instance, int id, UIManager* document, int modeFlags,
                         const FMplacement* placement) {
  FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  // Without a parent no window can be made: the document goes, as it does when its window fails.
  if (!parent) {
    UIOdestroy(document);
    return nullptr;
  }
  const HWND desktop = GetDesktop(parent);
  FMplacement at = placement ? *placement : FMplacement{0x2000, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  const bool hidden = (f->windowState & kFMWinHidden) != 0;
  std::uint32_t style = (at.style & 0x2000) ? FMwinStyle(document, std::uint32_t(at.style)) : std::uint32_t(at.style);
  if (!(at.style & 0x2000) && (at.style & 0x4000)) style &= ~std::uint32_t(WS_VISIBLE);
  const bool report = (f->documentFlags & kFMDocReport) != 0;
  const bool dialog = (modeFlags & 1) && (f->documentFlags & kFMDocDialog) && !report;
  if (hidden) {
    style = (style & ~std::uint32_t(WS_VISIBLE)) | WS_DISABLED;
  } else if ((f->documentFlags & kFMDocSizeToFit) && (at.left == int(CW_USEDEFAULT) || at.width == int(CW_USEDEFAULT))) {
    at.style = std::int32_t(style);
    FMwinSizeAndStyle(document, &at, dialog ? nullptr : parent, 0);
    style = std::uint32_t(at.style);
  }
  style &= ~std::uint32_t(WS_HSCROLL | WS_VSCROLL);
  if (!((f->windowState & kFMWinTopLevel) && parent == desktop) && !hidden) style |= WS_VISIBLE;
  HWND window = nullptr;
  if (dialog) {
    at.style = std::int32_t(style);
    window = CreateDialogWindow(document, &at, nullptr);
  } else {
    RECT client{};
    GetClientRect(parent, &client);
    const int x = at.left == int(CW_USEDEFAULT) ? 0 : at.left, y = at.top == int(CW_USEDEFAULT) ? 0 : at.top;
    const int w = at.width == int(CW_USEDEFAULT) ? client.right - x : at.width;
    const int h = at.height == int(CW_USEDEFAULT) ? client.bottom - y : at.height;
    const DWORD childStyle = (style & (WS_CHILD | WS_VISIBLE | WS_DISABLED)) | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    f->windowState |= kFMWinCreating;
    window = CreateWindowExA(0, "RT-FormMgr32", nullptr, childStyle, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    f->windowState &= ~kFMWinCreating;
  }
  if (!window) {
    UIOdestroy(document);
    return nullptr;
  }
  UIMattachWindow(document, window);
  f->frame = (parent != desktop && !(f->windowState & kFMWinTopLevel)) ? parent : window;
  registerWithDesktop(document, window);
  f->windowState |= kFMWinMade;
  SetWindowLongPtrA(window, FORM_WORD_MODAL, 0);
  FMzoom(document, f->zoom);
  APInfo* app = AppGetInfo();
  if (app) OpenErrorStack(app);
  int rc = 0;
  if (modeFlags & 2) {
    if (FMCheckStringList(document) && FMLoadStringList(document) == 0 && (f->optionFlags & kFMOptStringListRefresh))
      FMSetSLIDTextAll(document);
    // A report enters its design through the report's own mode change, a form its design mode.
    rc = report ? FMreportCallsOf().modeChange(document, 0, 0, nullptr) : FMdesignMode(document);
  } else if (!(modeFlags & 0x20)) {
    // A report runs as its preview, which opens the tables of its run itself.
    rc = report ? FMreportCallsOf().modeChange(document, 2, 0, nullptr) : enterRunMode(document);
  }
  if (!rc && !(modeFlags & 0x20) && !(report && !(modeFlags & 2))) {
    rc = openAllTables(document);
    if (rc == 33091) rc = 0;
    if (rc && app) LogErrorStack(app, DWORD(rc), 1);
    // A design stays open after a table that cannot be opened is reported: there its data model
    // can be put right.
    if (rc && (modeFlags & 2)) rc = 0;
    if (!rc && !f->dataModel) f->state &= ~kFMStModified;
  }
  if (app) CloseErrorStack(app);
  if (rc) {
    f->windowState |= kFMWinHidden | kFMWinMade;
    // Not built: KelDestroyDisplay (the document's agreement and the desktop's next window).
    DestroyWindow(window);
    return nullptr;
  }
  FMsetTitle(document, nullptr);
  syncDesktopRecord(document);
  InvalidateRect(window, nullptr, TRUE);
  return window;
}

HDC FMgetDC(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  if (f->dcCount > 0 && document->dc) {
    ++f->dcCount;
    return document->dc;
  }
  document->dc = GetDC(document->window);
  f->dcCount = 1;
  fonSetDesignContext(nullptr, (f->displayFlags & kFMDispScreen) ? 1 : 2);
  // Not built: the object's GDI cache (UIinitGDIcache).
  return document->dc;
}

int FMreleaseDC(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  if (!document->dc) {
    f->dcCount = 0;
    return 1;
  }
  if (--f->dcCount > 0) return 0;
  ReleaseDC(document->window, document->dc);
  document->dc = nullptr;
  f->dcCount = 0;
  return 1;
}

std::uint32_t FMwinStyle(UIManager* document, std::uint32_t style) {
  FormMgr* f = FMrecord(document);
  if (!f) return style;
  constexpr std::uint32_t kFromDocument = 0x2000, kHidden = 0x4000;
  constexpr std::uint32_t pairH = 0x04 | 0x10, pairV = 0x08 | 0x20;
  const bool popup = (f->windowState & kFMWinPopup) != 0;
  if (!(style & ~std::uint32_t(WS_CHILD | kHidden))) style |= kFromDocument;
  if (!(style & kFromDocument)) {
    document->scrollFlags = (style & WS_HSCROLL) ? document->scrollFlags | pairH : document->scrollFlags & ~pairH;
    document->scrollFlags = (style & WS_VSCROLL) ? document->scrollFlags | pairV : document->scrollFlags & ~pairV;
    if (style & kHidden) style &= ~std::uint32_t(WS_VISIBLE);
  } else {
    style = (document->scrollFlags & kUICBarH) ? style | WS_HSCROLL : style & ~std::uint32_t(WS_HSCROLL);
    style = (document->scrollFlags & kUICBarV) ? style | WS_VSCROLL : style & ~std::uint32_t(WS_VSCROLL);
    if (popup)
      style = (style & (WS_MINIMIZE | 0x20FF0000u)) | WS_POPUP | f->windowStyle;
    else
      style |= WS_CHILD;
  }
  if ((style & kHidden) || (f->windowState & kFMWinHidden)) style &= ~std::uint32_t(WS_VISIBLE);
  if (popup) style |= WS_POPUP;
  return style;
}

namespace layoutrt::lrdocwindow {
std::uint16_t collectDeleted(UIObject* o, void* data) {
  if (!(o->objectFlags & kUIODeferred) || (o->objectFlags & kUIOManager)) return 0;
  static_cast<std::vector<UIObject*>*>(data)->push_back(o);
  return 0xFFFF;  // its contents go with it
}
}  // namespace layoutrt::lrdocwindow

int FMdeleteDeferred(UIManager* document) {
  constexpr std::uint32_t kLocked = 0x400, kDestroyDeferred = 0x10, kWaiting = 0x4;
  if (!document || (document->deferral & kLocked)) return 0;
  document->deferral &= ~kDestroyDeferred;
  if (!(document->deferral & kWaiting)) return 0;
  std::vector<UIObject*> deleted;
  UIOenumerate(document, lrdocwindow::collectDeleted, &deleted, 0, 1);
  for (UIObject* o : deleted) {
    UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
    if (o->container) UICinsertChild(o->container, o, 0, nullptr, 0);
    UIOdestroy(o);
  }
  document->deferral &= ~kWaiting;
  return 1;
}

int DSGNisRunOnly(HWND desktop) {
  LONG design = 0;
  if (!desktop || SendMessageA(desktop, WM_GETDESKINFOLEN, DESKINFO_DESIGN, 0) != LRESULT(sizeof design)) return 1;
  if (SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_DESIGN, reinterpret_cast<LPARAM>(&design)) != LRESULT(sizeof design))
    return 1;
  return design == 1 ? 0 : 1;
}
