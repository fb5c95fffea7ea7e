// The tracer window: a popup frame with a read-only multi-line edit that collects the trace
// while it is hidden and shows it when it is shown; its commands save, clear and switch the
// trace options of the application record.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "coresvc/printing.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "ideshell/ideshell.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"

namespace idetracer {

constexpr char kFrameClass[] = "VrTracerFrame";
constexpr char kOldProc[] = "l";
constexpr UINT kMenu = 15110;

std::map<APInfo*, KelTracer*>& Tracers() {
  static std::map<APInfo*, KelTracer*> tracers;
  return tracers;
}
APInfo* gLastRecord = nullptr;

std::string Text(UINT id, const char* fallback) {
  char text[300] = "";
  if (APloadStringA(nullptr, id, text, sizeof text) > 0 && text[0]) return text;
  return fallback;
}

// Lone line feeds and carriage returns become CR LF pairs.
std::string FixMissingCRLF(const char* text) {
  std::string out;
  for (const char* p = text; *p; p++) {
    if (*p == '\r' && p[1] == '\n') {
      out += "\r\n";
      p++;
    } else if (*p == '\r' || *p == '\n') {
      out += "\r\n";
    } else {
      out += *p;
    }
  }
  return out;
}

std::string ExpandTabs(const std::string& text, int size) {
  std::string out;
  int column = 0;
  for (char c : text) {
    if (c == '\t') {
      do out += ' ';
      while (++column % size);
    } else {
      out += c;
      column = c == '\n' || c == '\r' ? 0 : column + 1;
    }
  }
  return out;
}

KelTracer* OfFrame(HWND frame) { return reinterpret_cast<KelTracer*>(GetWindowLongPtrA(frame, 0)); }

// The edit shows the trace and lets the user select and copy it, nothing else.
LRESULT CALLBACK EditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(w, kOldProc));
  switch (m) {
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: return 0;
    case WM_NCDESTROY:
      RemovePropA(w, kOldProc);
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      break;
  }
  return old ? CallWindowProcA(old, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  KelTracer* t = OfFrame(w);
  switch (m) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lp);
      SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_SIZE:
      if (t && t->edit()) MoveWindow(t->edit(), 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (t && t->edit()) SetFocus(t->edit());
      return 0;
    case WM_COMMAND:
    case WM_DESKMENUCOMMAND:
      if (t) t->command(LOWORD(wp));
      return 0;
    case WM_INITMENU:
      if (t && t->app) {
        const DWORD f = t->app->traceOptions;
        HMENU menu = reinterpret_cast<HMENU>(wp);
        CheckMenuItem(menu, 15236, (f & TRACE_ENABLED) ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(menu, 15238, (f & TRACE_SHOW_CODE) ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(menu, 15239, (f & TRACE_PCODE) ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(menu, 15642, (f & TRACE_SQL) ? MF_CHECKED : MF_UNCHECKED);
      }
      return 0;
    case WM_HELPKEY: {
      static const struct {
        UINT id, context;
      } kHelp[] = {{DESKCMD_FILE_SAVE, 1484},
                   {DESKCMD_FILE_SAVE_AS, 1485},
                   {DESKCMD_FILE_CLOSE, 1481},
                   {DESKCMD_FILE_PRINT, 1482},
                   {DESKCMD_FILE_PRINTER_SETUP, 1483},
                   {15207, 262},
                   {30655, 1480},
                   {15236, 1488},
                   {15237, 1486},
                   {15238, 1487}};
      LPARAM context = 156;
      if (wp == 2)
        for (const auto& h : kHelp)
          if (h.id == LOWORD(lp)) context = h.context;
      if (t && t->app && t->app->hwndDesktop) SendMessageA(t->app->hwndDesktop, WM_DOHELP, 0, context);
      return 0;
    }
    case WM_ERASEBKGND: return 0;
    case WM_NCDESTROY:
      if (t) t->destroyed();
      SetWindowLongPtrA(w, 0, 0);
      break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

void RegisterFrameClass() {
  WNDCLASSA existing;
  if (GetClassInfoA(nullptr, kFrameClass, &existing)) return;
  WNDCLASSA c{};
  c.lpfnWndProc = FrameProc;
  c.cbWndExtra = sizeof(LONG_PTR);
  c.hIcon = APloadIcon(1, MAKEINTRESOURCEA(15104));
  c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  c.lpszClassName = kFrameClass;
  RegisterClassA(&c);
}

}  // namespace idetracer

using namespace idetracer;

KelTracer::KelTracer(APInfo* record) : app(record) {
  gLastRecord = record;
  // Tab size from the editor's settings; default placement in the bottom right corner.
  if (app && app->hwndDesktop) {
    if (LPSTR tab = coresvc::ReadDesktopSetting(app->hwndDesktop, "Editor Kernel", "Tab size")) {
      int n = std::atoi(tab);
      if (n >= 1 && n <= 32) tabSize = n;
      fastfree(tab);
    }
  }
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  place = RECT{width - width * 2 / 5, height - height / 3, width, height};
  // The placement saved for this screen size ("KEL<height>x<width>", key "Tracer": x y width
  // height show), when it lies on the screen.
  if (app && app->hwndDesktop) {
    char section[40];
    std::snprintf(section, sizeof section, "KEL%dx%d", height, width);
    if (LPSTR saved = coresvc::ReadDesktopSetting(app->hwndDesktop, section, "Tracer")) {
      char text[51] = "";
      std::snprintf(text, sizeof text, "%s", saved);
      fastfree(saved);
      int x = 0, y = 0, w = 0, h = 0;
      unsigned show = 0;
      const int read = std::sscanf(text, "%d %d %d %d %X", &x, &y, &w, &h, &show);
      if (read >= 4 && x + w > 0 && w > 0 && x < width && y + h > 0 && h > 0 && y < height)
        place = RECT{x, y, x + w, y + h};
    }
  }
}

KelTracer::~KelTracer() {
  if (frame_ && IsWindow(frame_)) {
    SetWindowLongPtrA(frame_, 0, 0);
    DestroyWindow(frame_);
  }
  if (sqlBuffer) fastfree(sqlBuffer);
}

HWND KelTracer::create() {
  if (app) app->traceOptions |= TRACE_ENABLED;
  if (frame_ && IsWindow(frame_)) return edit_;
  RegisterFrameClass();
  HMENU menu = static_cast<HMENU>(APloadMenu(nullptr, MAKEINTRESOURCEA(kMenu)));
  frame_ = CreateWindowExA(0, kFrameClass, "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW,
                           place.left, place.top, place.right - place.left, place.bottom - place.top,
                           app ? app->hwndDesktop : nullptr, menu, nullptr, this);
  if (!frame_) return nullptr;
  RECT client{};
  GetClientRect(frame_, &client);
  edit_ = CreateWindowExA(0, "EDIT", "",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_NOHIDESEL | ES_AUTOHSCROLL |
                              ES_AUTOVSCROLL | ES_MULTILINE,
                          0, 0, client.right, client.bottom, frame_, nullptr, nullptr, nullptr);
  if (edit_) {
    SetPropA(edit_, kOldProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(edit_, GWLP_WNDPROC)));
    SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc));
    int stop = int(LOWORD(GetDialogBaseUnits())) * tabSize / 2;
    SendMessageA(edit_, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    SendMessageA(edit_, EM_LIMITTEXT, 0, 0);  // the control's largest size, kept
  }
  std::string title = fileName[0] ? "Tracer - [" + std::string(fileName) + "]" : std::string("Tracer");
  SetWindowTextA(frame_, title.c_str());
  if (HICON icon = APloadIcon(1, MAKEINTRESOURCEA(15105))) {
    SendMessageA(frame_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(frame_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  ShowWindow(frame_, SW_SHOWNOACTIVATE);
  return edit_;
}

void KelTracer::destroyed() {
  if (app) app->traceOptions &= ~DWORD(TRACE_ENABLED);
  if (frame_) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    if (GetWindowPlacement(frame_, &p)) place = p.rcNormalPosition;
  }
  frame_ = nullptr;
  edit_ = nullptr;
}

bool KelTracer::isVisible() const { return frame_ && IsWindow(frame_) && IsWindowVisible(frame_); }

void KelTracer::putText(const char* text) {
  if (!text || !*text) return;
  std::string fixed = idetracer::FixMissingCRLF(text);
  if (silent_ || !edit_) {
    pending_ += fixed;
    return;
  }
  putTextToEditor(fixed);
}

// The edit keeps its largest limit; only when an append would pass it are whole lines taken
// from the top, as many as the new text needs.
void KelTracer::putTextToEditor(const std::string& text) {
  const size_t limit = size_t(SendMessageA(edit_, EM_GETLIMITTEXT, 0, 0));
  std::string add = text;
  if (limit && add.size() >= limit) {
    // More than the edit holds: its last lines that fit, from a line start.
    size_t from = add.size() - (limit - 1);
    size_t line = add.find("\r\n", from);
    add = line == std::string::npos ? add.substr(from) : add.substr(line + 2);
    SetWindowTextA(edit_, "");
  }
  size_t end = size_t(GetWindowTextLengthA(edit_));
  if (limit && end + add.size() > limit) {
    const size_t need = end + add.size() - limit;
    LRESULT lineOf = SendMessageA(edit_, EM_LINEFROMCHAR, need - 1, 0);
    LRESULT cut = SendMessageA(edit_, EM_LINEINDEX, lineOf + 1, 0);
    if (cut < 0 || size_t(cut) < need || size_t(cut) > end) cut = LRESULT(end);
    SendMessageA(edit_, EM_SETSEL, 0, cut);
    SendMessageA(edit_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    end = size_t(GetWindowTextLengthA(edit_));
  }
  SendMessageA(edit_, EM_SETSEL, end, end);
  SendMessageA(edit_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(add.c_str()));
  SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
}

void KelTracer::SetSilent(bool silent) {
  silent_ = silent;
  if (!silent_ && edit_ && !pending_.empty()) {
    std::string text;
    text.swap(pending_);
    putTextToEditor(text);
  }
}

void KelTracer::hide(bool hidden) {
  if (!frame_) return;
  if (hidden) {
    ShowWindow(frame_, SW_HIDE);
    return;
  }
  SetSilent(false);
  ShowWindow(frame_, SW_SHOWNORMAL);
  BringWindowToTop(frame_);
}

void KelTracer::showWindow(bool show) {
  if (!show) {
    hide(true);
    return;
  }
  if (!frame_ || !IsWindow(frame_)) create();
  hide(false);
}

void KelTracer::bringToTop() {
  if (isVisible()) {
    BringWindowToTop(frame_);
    SetFocus(edit_);
    return;
  }
  showWindow(true);
  SetSilent(false);
}

std::string KelTracer::GetText() const {
  if (!edit_) return pending_;
  int n = GetWindowTextLengthA(edit_);
  std::string text(size_t(n) + 1, '\0');
  GetWindowTextA(edit_, text.data(), n + 1);
  text.resize(size_t(n));
  return text;
}

bool KelTracer::writeToFile(const char* name) {
  HANDLE f = name && *name ? CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
  if (f == INVALID_HANDLE_VALUE) {
    MessageBoxA(frame_ ? frame_ : app ? app->hwndDesktop : nullptr,
                Text(15472, "Error occurred while reading file. Canceled operation.").c_str(),
                Text(15498, "Tracer").c_str(), MB_OK | MB_ICONERROR);
    return false;
  }
  std::string text = GetText();
  if (saveAsOem && !text.empty()) CharToOemBuffA(text.c_str(), text.data(), DWORD(text.size()));
  text = ExpandTabs(text, tabSize);
  DWORD wrote = 0;
  BOOL ok = WriteFile(f, text.data(), DWORD(text.size()), &wrote, nullptr);
  CloseHandle(f);
  return ok && wrote == text.size();
}

void KelTracer::cmdClear() {
  if (edit_) SetWindowTextA(edit_, "");
  pending_.clear();
}

bool KelTracer::print(const TracerPrintLayout& layout) {
  const std::string text = GetText();
  HWND owner = frame_ ? frame_ : app ? app->hwndDesktop : nullptr;
  HDC dc = nullptr;
  const int begun = prnBeginPrint(owner, 0, nullptr, nullptr, nullptr, &dc);
  if (begun == 35862 || begun == 35853) return false;  // cancelled: nothing to say
  if (begun != 0 || !dc) {
    MessageBoxA(app ? app->hwndDesktop : nullptr, Text(26715, "No printer installed or Windows cannot print.").c_str(),
                Text(26711, "Printer error.").c_str(), MB_OK);
    return false;
  }
  HFONT font = CreateFontA(-(9 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                           0x30, nullptr);
  HGDIOBJ was = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, was);
  const int lineHeight = tm.tmHeight + tm.tmExternalLeading + tm.tmExternalLeading / 2;
  const int charWidth = std::max(1, int(tm.tmAveCharWidth));
  const int left = layout.left * charWidth;
  const int right = GetDeviceCaps(dc, HORZRES) - layout.right * charWidth;
  const int bottom = GetDeviceCaps(dc, VERTRES) - layout.bottom * lineHeight;
  const std::string title = Text(15910, "Tracer Print");
  const int tab = std::max(1, tabSize);
  size_t at = 0;
  long lineNumber = 0;
  bool newSourceLine = true;
  bool done = text.empty();
  for (int page = 1; !done && prnNewPage(dc) > 0; page++) {
    SelectObject(dc, font);
    if (right - left < 2 * charWidth) {
      done = true;  // no room between the margins: nothing is printed
      prnEndPage(dc);
      break;
    }
    int y = layout.top * lineHeight;
    if (layout.header && y + lineHeight < bottom) {
      char header[400];
      std::snprintf(header, sizeof header, "Page %d:  %s", page, title.c_str());
      TextOutA(dc, left, 2 * lineHeight, header, int(std::strlen(header)));
      y += 3 * lineHeight;
    }
    while (!done && y + lineHeight < bottom) {
      std::string line;
      if (layout.lineNumbers) {
        char number[24];
        if (newSourceLine) lineNumber++;
        std::snprintf(number, sizeof number, "%4ld ", lineNumber);
        line = number;
      }
      // At most 512 characters of a source line; a longer one goes on on the next printed line.
      size_t taken = 0;
      newSourceLine = false;
      while (taken < 512) {
        if (at >= text.size() || text[at] == 0) {
          done = true;
          break;
        }
        const char c = text[at++];
        if (c == '\r') continue;
        if (c == '\n') {
          newSourceLine = true;
          break;
        }
        if (c == '\t') {
          do line += ' ';
          while (++taken % size_t(tab) && taken < 512);
        } else {
          line += c;
          taken++;
        }
      }
      // The line in parts as wide as the space between the margins.
      size_t from = 0;
      do {
        int fit = 0;
        SIZE size{};
        const int rest = int(line.size() - from);
        GetTextExtentExPointA(dc, line.c_str() + from, rest, right - left, &fit, nullptr, &size);
        if (fit <= 0) fit = std::min(rest, 1);
        if (rest > 0) TextOutA(dc, left, y, line.c_str() + from, fit);
        from += size_t(fit);
        y += lineHeight;
      } while (from < line.size());
    }
    prnEndPage(dc);
  }
  prnEndPrint(owner, dc, 1);
  DeleteObject(font);
  return true;
}

void KelTracer::command(UINT id) {
  DWORD* flags = app ? &app->traceOptions : nullptr;
  switch (id) {
    case DESKCMD_FILE_SAVE:
      if (fileName[0]) {
        writeToFile(fileName);
        break;
      }
      [[fallthrough]];
    case DESKCMD_FILE_SAVE_AS: {
      // Save As: the text-file dialog, with the tracer's frame disabled meanwhile.
      char name[VNM_PATH_MAX + 2] = "";
      int oem = 0;
      saveAsOem = false;
      if (frame_) EnableWindow(frame_, FALSE);
      const int chosen = FMSelectTextFile(app, name, 2, 32, &oem);
      if (frame_) EnableWindow(frame_, TRUE);
      if (chosen != 0 || !name[0]) break;
      std::snprintf(fileName, sizeof fileName - 1, "%s", name);
      saveAsOem = oem != 0;
      if (writeToFile(fileName) && frame_) SetWindowTextA(frame_, ("Tracer - [" + std::string(fileName) + "]").c_str());
      break;
    }
    case DESKCMD_FILE_CLOSE:
      if (frame_) DestroyWindow(frame_);
      break;
    case 30655: cmdClear(); break;
    case DESKCMD_FILE_PRINT: print(printLayout); break;  // the layout dialog is not built yet: the kept layout
    case DESKCMD_FILE_PRINTER_SETUP: prnPrinterSetup(app ? app->hwndDesktop : frame_); break;
    case 15236:
      if (flags) *flags ^= TRACE_ENABLED;
      break;
    case 15238:
      if (flags) *flags ^= TRACE_SHOW_CODE;
      break;
    case 15239:
      if (flags) *flags ^= TRACE_PCODE;
      break;
    case 15642:
      if (flags) *flags ^= TRACE_SQL;
      break;
    case 15237: cmdBuiltins(); break;
    default: break;
  }
}

namespace {

constexpr UINT kBuiltinsTemplate = 15018;
constexpr int kFirstMethodButton = 4700, kSelectAll = 15915, kSelectNone = 15916;
const struct {
  int button;
  DWORD flag;
} kFlagButtons[] = {{4732, TRACE_STRINGLIST}, {4733, TRACE_PREFILTER}, {15918, TRACE_OCX}};
constexpr DWORD kFlagsOfTheDialog = TRACE_STRINGLIST | TRACE_PREFILTER | TRACE_OCX;

void ShowBuiltins(HWND dialog, const KelTracer* t) {
  for (int k = 0; k < 32; k++)
    if (HWND button = GetDlgItem(dialog, kFirstMethodButton + k))
      SendMessageA(button, BM_SETCHECK, (t->tracedMethods >> k) & 1u ? BST_CHECKED : BST_UNCHECKED, 0);
  for (const auto& f : kFlagButtons)
    CheckDlgButton(dialog, f.button, t->app && (t->app->traceOptions & f.flag) ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR CALLBACK BuiltinsProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  auto* t = reinterpret_cast<KelTracer*>(GetPropA(dialog, "l"));
  switch (message) {
    case WM_INITDIALOG:
      t = reinterpret_cast<KelTracer*>(lp);
      SetPropA(dialog, "l", reinterpret_cast<HANDLE>(lp));
      CenterWindow(dialog);
      if (t) ShowBuiltins(dialog, t);
      return TRUE;
    case WM_COMMAND: {
      if (!t) return FALSE;
      const int id = LOWORD(wp);
      DWORD none = 0;
      DWORD& options = t->app ? t->app->traceOptions : none;
      if (id >= kFirstMethodButton && id < kFirstMethodButton + 32) {
        t->tracedMethods ^= 1u << (id - kFirstMethodButton);
        ShowBuiltins(dialog, t);
        return TRUE;
      }
      for (const auto& f : kFlagButtons)
        if (id == f.button) {
          options ^= f.flag;
          ShowBuiltins(dialog, t);
          return TRUE;
        }
      switch (id) {
        case kSelectAll:
          t->tracedMethods = 0xFFFFFFFFu;
          options |= kFlagsOfTheDialog;
          ShowBuiltins(dialog, t);
          return TRUE;
        case kSelectNone:
          t->tracedMethods = 0;
          options &= ~kFlagsOfTheDialog;
          ShowBuiltins(dialog, t);
          return TRUE;
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case 9:
          if (t->app && t->app->hwndDesktop) SendMessageA(t->app->hwndDesktop, WM_DOHELP, 0, 16);
          return TRUE;
      }
      return FALSE;
    }
    case WM_HELPKEY:
      if (t && t->app && t->app->hwndDesktop) SendMessageA(t->app->hwndDesktop, WM_DOHELP, 0, 16);
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_DESTROY: RemovePropA(dialog, "l"); return FALSE;
  }
  return FALSE;
}

}  // namespace

int KelTracer::cmdBuiltins() {
  HWND desktop = app ? app->hwndDesktop : nullptr;
  HWND owner = frame_ ? frame_ : desktop;
  // An owner outside the desktop leaves the desktop usable; it is held still while the dialog
  // runs.
  const bool holdDesktop = desktop && owner && owner != desktop && !IsChild(desktop, owner);
  HWND focus = GetFocus();
  if (holdDesktop) EnableWindow(desktop, FALSE);
  const DWORD kept = tracedMethods;
  const INT_PTR result =
      APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kBuiltinsTemplate), owner, BuiltinsProc, reinterpret_cast<LPARAM>(this));
  if (result != 1) tracedMethods = kept;
  if (holdDesktop) EnableWindow(desktop, TRUE);
  if (focus && IsWindow(focus)) SetFocus(focus);
  return result == 1 ? 1 : 0;
}

KelTracer* GetTracer(APInfo* app, bool enabledOnly) {
  if (!app) app = AppGetInfo();
  if (!app) app = gLastRecord;
  if (!app) return nullptr;
  if (enabledOnly && !(app->traceOptions & TRACE_ENABLED)) return nullptr;
  KelTracer*& t = Tracers()[app];
  if (!t) t = new KelTracer(app);
  return t;
}

void ReleaseTracers() {
  for (auto& [app, t] : Tracers()) delete t;
  Tracers().clear();
  gLastRecord = nullptr;
}

extern "C" {

IDESHELLAPI void TracerToTop() {
  if (KelTracer* t = GetTracer(nullptr, false)) t->bringToTop();
}
IDESHELLAPI void TracerShow() {
  if (KelTracer* t = GetTracer(nullptr, false)) {
    t->showWindow(true);
    t->hide(false);
  }
}
IDESHELLAPI void TracerHide() {
  if (KelTracer* t = GetTracer(nullptr, false)) t->hide(true);
}
IDESHELLAPI void TracerOn() {
  if (APInfo* app = AppGetInfo()) app->traceOptions |= TRACE_ENABLED;
}
IDESHELLAPI void TracerOff() {
  if (APInfo* app = AppGetInfo()) app->traceOptions &= ~DWORD(TRACE_ENABLED);
}
IDESHELLAPI void TracerClear() {
  if (KelTracer* t = GetTracer(nullptr, false)) t->cmdClear();
}
IDESHELLAPI void TracerSave(const char* name) {
  KelTracer* t = GetTracer(nullptr, false);
  if (!t || !name) return;
  char in[VNM_PATH_MAX + 2] = "";
  char full[VNM_PATH_MAX + 2] = "";
  std::strncpy(in, name, VNM_PATH_MAX);
  VNMSession* session = t->app && t->app->hwndDesktop ? VNMgetSession(t->app->hwndDesktop) : nullptr;
  if (!session || VNMfullPathname(session, in, full) != 0) std::strncpy(full, name, VNM_PATH_MAX);
  t->writeToFile(full);
}
IDESHELLAPI void TracerSilent(int flag) {
  if (KelTracer* t = GetTracer(nullptr, false)) t->SetSilent(flag != 0);
}
// A trace line of the run time: collected while the window is hidden, shown while it is shown.
IDESHELLAPI void TracerWriteText(const char* text) {
  KelTracer* t = GetTracer(nullptr, true);
  if (!t) return;
  t->SetSilent(!t->isVisible());
  t->putText(text);
}

}  // extern "C"
