// Print dialogs: the print, report print, listing print, printer set-up and page set-up
// dialogs of the print-setup component (mfcsvc, loaded from the program folder for each
// call), over the print-options and page-layout records, and what follows them.
#include <cstdio>
#include <cstring>
#include <string>
#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "ctlsvc.h"
#include "prnint.h"
#include "win32/file.h"
#include "win32/module.h"

using namespace coresvc::prn;

namespace {

// The component is taken from the program's own folder only: a library of that name
// elsewhere is never loaded.
HMODULE LoadComponent() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  if (n == 0 || n >= sizeof(path)) return nullptr;
  char* slash = std::strrchr(path, '\\');
  if (slash == nullptr || size_t(slash - path) + sizeof("\\libmfcsvc.so") > sizeof(path)) return nullptr;
  std::strcpy(slash, "\\libmfcsvc.so");
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return nullptr;
  return LoadLibraryA(path);
}

// The component's exports take the records untyped: they are called through the types they are
// defined with.
typedef int(WINAPI* DisplayDialog)(HWND, void*, LONG_PTR, LPCSTR);
typedef int(WINAPI* DisplayPageSetup)(HWND, void*);
typedef void(WINAPI* UpdateList)(LPCSTR);
typedef void(WINAPI* HandServices)(const void*);

// What the component's printer set-up makes a printer current with (its PrinterServices).
struct PrinterServices {
  int(WINAPI* setupDefaultPrinter)(HWND owner, HWND dialog, int mode, const char* text, const DEVMODEA* given);
  PrinterRecord*(WINAPI* currentPrinter)(HWND owner);
};
int WINAPI SetupDefaultPrinter(HWND owner, HWND dialog, int mode, const char* text, const DEVMODEA* given) {
  return prSetupDefaultPrinterNew(owner, dialog, mode, text, given);
}
const PrinterServices kPrinterServices{SetupDefaultPrinter, prGetPrinter};

DialogRunner g_runner = nullptr;  // tests only: stands in for the component

int RunDialog(HWND owner, PrintDialogBlock* block, LONG_PTR value, LPCSTR name) {
  if (g_runner != nullptr) return g_runner(owner, block, value, name);
  coresvc::RegisterTemplateClasses();  // the templates' button and edit classes
  HMODULE library = LoadComponent();
  if (library == nullptr) return -1;
  if (auto hand = reinterpret_cast<HandServices>(GetProcAddress(library, "SetSKPSPrinterServices")))
    hand(&kPrinterServices);
  int result = -1;
  if (auto proc = reinterpret_cast<DisplayDialog>(GetProcAddress(library, "DisplaySKPSDlg")))
    result = proc(owner, block, value, name);
  FreeLibrary(library);
  return result;
}

bool Accepted(int result) { return result == 0 || result == PRN_ERR_NOPRINTNOW || result == PRN_ERR_PRINT; }

// The options the user accepted. The file named through print to file was asked about there
// before it replaces a file (No lets the user name another), so a job to it asks no more.
void Take(const PrintDialogBlock& block, PrintOptions* options) {
  *options = block.options;
  char* chosen = coresvc::prn::S().chosenOutput;
  std::snprintf(chosen, sizeof coresvc::prn::S().chosenOutput, "%s", block.options.output);
}

}  // namespace

namespace coresvc::prn {
void SetDialogRunner(DialogRunner runner) { g_runner = runner; }
}  // namespace coresvc::prn

SRVAPI int prnPrint(HWND owner, LONG value, PrintOptions* options, ABORTPROC abortProc, DLGPROC abortDlg,
                    LPCSTR templateName, HDC* dc) {
  if (dc != nullptr) *dc = nullptr;
  if (options == nullptr) return PRN_ERR_BADPARAM;
  PrintDialogBlock block{};
  block.printer = prGetPrinter(owner);
  block.options = *options;
  int result = RunDialog(owner, &block, 0, "PRNPRINTDLG");
  if (Accepted(result)) Take(block, options);
  if (result == PRN_ERR_PRINT) result = 0;
  if (result != 0) return result;
  // The file the user named through the dialog's print to file is the job's output.
  if (block.options.output[0]) prnPrinterSetOutput(block.options.output);
  return prnBeginPrint(owner, value, abortProc, abortDlg, templateName, dc);
}

SRVAPI int prnPrintDialog(HWND owner, PrintOptions* options) {
  if (options == nullptr) return PRN_ERR_BADPARAM;
  PrintDialogBlock block{};
  block.printer = prGetPrinter(owner);
  block.options = *options;
  int result = RunDialog(owner, &block, 0, "PRNREPTPRINTDLG");
  if (Accepted(result)) Take(block, options);
  return result;
}

SRVAPI int prnCodePrintDialog(HWND owner, void* value) {
  PrintDialogBlock block{};
  block.printer = prGetPrinter(owner);
  return RunDialog(owner, &block, LONG_PTR(value), "PRNCODEPRINTDLG");
}

SRVAPI int prnPrinterSetup(HWND owner) {
  PrintDialogBlock block{};
  block.printer = prGetPrinter(owner);
  block.options.flags = 1;
  int result = RunDialog(owner, &block, 0, "PRNPRINTSET");
  if (Accepted(result)) BroadcastDevices();
  return result;
}

SRVAPI int LocalUpdateSKPSPrinterList(LPCSTR section) {
  HMODULE library = LoadComponent();
  if (library == nullptr) return 0;
  if (auto proc = reinterpret_cast<UpdateList>(GetProcAddress(library, "UpdateSKPSPrinterList"))) proc(section);
  FreeLibrary(library);
  return 1;
}

namespace {

// The custom page size dialog over a copy of the caller's layout.
constexpr int kWidthEdit = 14539, kHeightEdit = 14538, kUnitList = 14562;

struct PageSize {
  PrintLayout layout;
  HWND owner;
  char decimal = '.';
  bool showing = false;  // the dialog itself is writing the edits
  // Whether the user typed in the width and height edits since the dialog last showed their
  // values: a value shown and left alone is kept exactly, not read back from its rounded text.
  bool typed[2] = {false, false};
};

char LocaleDecimal() {
  char text[8] = "";
  return GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text) > 0 && text[0] ? text[0] : '.';
}

// The length in an edit, in twips; -1 when it is not a valid length (below 1 twip, 256 inches
// or more, or not a number).
LONG EditLength(HWND dialog, int id, const PageSize& s) {
  char text[64] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  LONG twips = prnParseLength(text, s.layout.unit == 2 ? 2 : 1, s.decimal);
  return twips < 1 || twips >= 368640 ? -1 : twips;
}

// Shows a length in the unit, except in an edit that has the focus (the user's text stays).
void ShowLength(HWND dialog, int id, LONG twips, PageSize& s) {
  if (GetFocus() == GetDlgItem(dialog, id)) return;
  char text[80] = "";
  prnTwips2UnitsStr(text, twips, s.layout.unit == 2 ? 2 : 1);
  s.showing = true;
  SetDlgItemTextA(dialog, id, text);
  s.showing = false;
  s.typed[id == kWidthEdit ? 0 : 1] = false;
}

// A typed width or height: the paper id goes when the length leaves the paper's (21 twips
// across, 41 down).
void Typed(HWND dialog, int id, PageSize& s) {
  s.typed[id == kWidthEdit ? 0 : 1] = true;
  LONG twips = EditLength(dialog, id, s);
  if (twips < 0) return;
  bool across = id == kWidthEdit;
  if (across) {
    s.layout.pageWidth = twips;
  } else {
    s.layout.pageHeight = twips;
  }
  if (s.layout.paper >= 1 && s.layout.paper <= 68) {
    const StandardPaper& p = kPapers[s.layout.paper];
    bool turned = s.layout.orientation == 2;
    LONG paper = across != turned ? p.width : p.height;
    LONG tolerance = across ? 21 : 41;
    if (twips - paper >= tolerance || paper - twips >= tolerance) s.layout.paper = 0;
  }
  ShowLength(dialog, across ? kHeightEdit : kWidthEdit, across ? s.layout.pageHeight : s.layout.pageWidth, s);
}

bool Refused(HWND dialog, UINT field) {
  std::string text = ResString(26721), name = ResString(field);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  MessageBoxA(dialog, text.c_str(), ResString(26711).c_str(), MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
  return false;
}

INT_PTR CALLBACK PageSizeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<PageSize*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      s = reinterpret_cast<PageSize*>(lParam);
      CenterWindow(dialog);
      PrintLayout& l = s->layout;
      if (l.target != 1 && l.target != 2) l.target = 1;
      s->decimal = LocaleDecimal();
      HWND list = GetDlgItem(dialog, kUnitList);
      for (int unit : {2, 1}) {
        LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(ResString(unit == 2 ? 26758 : 26757).c_str()));
        SendMessageA(list, LB_SETITEMDATA, WPARAM(at), unit);
      }
      if (l.unit == 0) {
        char measure[2] = "";
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, sizeof measure);
        l.unit = measure[0] == '0' ? 2 : 1;
      }
      if (l.target == 2) l.paper = WORD(prnPaperOfPage(l.pageWidth, l.pageHeight));
      SendMessageA(list, LB_SETCURSEL, l.unit == 2 ? 0 : 1, 0);
      ShowLength(dialog, kWidthEdit, l.pageWidth, *s);
      ShowLength(dialog, kHeightEdit, l.pageHeight, *s);
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kWidthEdit:
        case kHeightEdit:
          if (HIWORD(wParam) == EN_CHANGE && !s->showing) Typed(dialog, LOWORD(wParam), *s);
          return TRUE;
        case kUnitList:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessageA(dialog, kUnitList, LB_GETCURSEL, 0, 0);
            s->layout.unit = LONG(SendDlgItemMessageA(dialog, kUnitList, LB_GETITEMDATA, WPARAM(at), 0));
            SetFocus(GetDlgItem(dialog, kUnitList));
            ShowLength(dialog, kWidthEdit, s->layout.pageWidth, *s);
            ShowLength(dialog, kHeightEdit, s->layout.pageHeight, *s);
          }
          return TRUE;
        case IDOK: {
          PrintLayout& l = s->layout;
          l.borderLeft = l.borderTop = l.borderRight = l.borderBottom = 0;
          l.reserved52 = l.reserved56 = 0;
          LONG width = s->typed[0] ? EditLength(dialog, kWidthEdit, *s) : l.pageWidth;
          if (width < 1 || width >= 368640) return Refused(dialog, 26746);
          LONG height = s->typed[1] ? EditLength(dialog, kHeightEdit, *s) : l.pageHeight;
          if (height < 1 || height >= 368640) return Refused(dialog, 26744);
          l.pageWidth = width;
          l.pageHeight = height;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case 9:
          if (s->owner != nullptr) SendMessageA(s->owner, WM_DOHELP, 0, 268);
          return TRUE;
      }
      return FALSE;
    case WM_HELPKEY: SendMessageA(dialog, WM_COMMAND, 9, 0); return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

}  // namespace

SRVAPI int prnPageLayout(HWND owner, HWND dialogOwner, PrintLayout* layout) {
  if (layout == nullptr) return 0;
  coresvc::RegisterTemplateClasses();
  PageSize s;
  s.layout = *layout;
  s.owner = owner;
  INT_PTR result = DialogBoxParamA(GetResourceInst(), MAKEINTRESOURCEA(24121), dialogOwner ? dialogOwner : owner,
                                   PageSizeProc, reinterpret_cast<LPARAM>(&s));
  if (result != 1) return 0;
  *layout = s.layout;
  return 1;
}

SRVAPI int prnReptLayout(HWND owner, LONG, PrintLayout* layout) {
  if (layout == nullptr) return PRN_ERR_BADPARAM;
  coresvc::RegisterTemplateClasses();
  HMODULE library = LoadComponent();
  if (library == nullptr) return -1;
  int result = -1;
  PrintLayout copy = *layout;
  if (auto proc = reinterpret_cast<DisplayPageSetup>(GetProcAddress(library, "DisplaySKPSPageSetupDlg"))) {
    result = proc(owner, &copy);
    if (result == 0) {
      *layout = copy;
      result = 1;
    }
  }
  FreeLibrary(library);
  return result;
}
