// The print-setup component: the print dialogs of forms, reports and script listings over a
// print dialog block, the printer set-up dialog (which makes the chosen printer current through
// the printing services), the report page set-up dialog over a page layout, and the printer
// list it keeps from the profile's [devices] section.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "maker/printsetup.h"
#include "win32/commdlg.h"
#include "maker/tlvctl90.h"
#include "deskproto/messages.h"

namespace mfprintdlg {

using namespace mfcsvc::printsetup;

constexpr int kCancelled = 35853;
constexpr int kPrint = 35863;
constexpr int kBadParameter = 35857;
constexpr int kNoPrinter = 35845;

// Controls of the templates.
constexpr int kPrinterText = 14572, kAll = 14574, kRange = 14576, kFromLabel = 14577, kToLabel = 14578, kFrom = 14579,
              kTo = 14580, kNumberLabel = 14581, kNumber = 14582, kCopies = 14584, kCollate = 14585, kClip = 14587,
              kWarning = 14506, kPrinterList = 14511, kModify = 14504, kToFile = 14592;
constexpr int kLeft = 14602, kTop = 14604, kRight = 14606, kBottom = 14608, kPortrait = 14611, kLandscape = 14612,
              kUnits = 14614;

HINSTANCE Resources() { return GetModuleHandleA("VRRES09.DLL"); }

// Help: the desktop's help request with the dialog's help context, sent to the dialog's owner
// (the desktop, or a window of it that passes the request on); the desktop's help key asks
// for the same.
constexpr UINT kDoHelp = WM_DOHELP, kHelpKey = WM_HELPKEY;
constexpr DWORD kPrintHelp = 91, kReportPrintHelp = 49, kSetupHelp = 1042, kPageSetupHelp = 217;

void Help(HWND dialog, DWORD context) {
  if (HWND owner = GetWindow(dialog, GW_OWNER)) SendMessageA(owner, kDoHelp, 0, LPARAM(context));
}

// The printers of the profile's [devices] section. The component is loaded for each call, so
// it reads them for each dialog and keeps no list between calls.
struct DeviceLine {
  std::string name, driver, port;
};

std::vector<DeviceLine> DeviceLines() {
  std::vector<DeviceLine> lines;
  std::vector<char> names(8192);
  DWORD n = GetProfileStringA("devices", nullptr, "", names.data(), DWORD(names.size()));
  for (const char* name = names.data(); name < names.data() + n && *name != 0; name += std::strlen(name) + 1) {
    char value[600] = {};
    GetProfileStringA("devices", name, "", value, sizeof value);
    const char* comma = std::strchr(value, ',');
    lines.push_back({name, comma ? std::string(value, size_t(comma - value)) : value, comma ? comma + 1 : ""});
  }
  return lines;
}

// The printing services' set-up of a printer, as the services handed it over. A printer made
// current replaces the record the block shows, which then points at the new one.
PrinterServices gPrinterServices{};
int MakeCurrent(HWND owner, HWND dialog, const DeviceLine& line, Block& block) {
  if (gPrinterServices.setupDefaultPrinter == nullptr || gPrinterServices.currentPrinter == nullptr) return kNoPrinter;
  std::string text = line.name + "=" + line.driver + "," + line.port;
  int result = gPrinterServices.setupDefaultPrinter(owner, dialog, 3, text.c_str(), nullptr);
  block.printer = gPrinterServices.currentPrinter(owner);
  return result;
}

// A whole number typed into an edit (digits only): false when the text is anything else.
bool NumberOf(HWND dialog, int id, long& value) {
  char text[32] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  if (text[0] == 0) return false;
  char* end = nullptr;
  for (const char* c = text; *c; c++)
    if (*c < '0' || *c > '9') return false;
  value = std::strtol(text, &end, 10);
  return true;
}

void SetNumber(HWND dialog, int id, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  SetDlgItemTextA(dialog, id, text);
}

// The print dialogs of forms and reports.
struct PrintState {
  Block* block;
  bool report;
  HWND owner;
};

void EnableRange(HWND dialog, bool fixed) {
  bool range = !fixed && IsDlgButtonChecked(dialog, kRange) == BST_CHECKED;
  EnableWindow(GetDlgItem(dialog, kAll), !fixed);
  EnableWindow(GetDlgItem(dialog, kRange), !fixed);
  for (int id : {kFromLabel, kFrom, kToLabel, kTo}) EnableWindow(GetDlgItem(dialog, id), range);
}

void ShowPrintOptions(HWND dialog, const PrintState& s) {
  const Options& o = s.block->options;
  const Record* r = s.block->printer;
  std::string printer = r ? std::string(r->device) + " on " + r->port : "No printer";
  SetDlgItemTextA(dialog, kPrinterText, printer.c_str());
  bool fixed = (o.flags & 1) != 0;
  // Flag 4: the caller knows the document's last page and gives it as the last page of a range
  // that is the whole document (All), for the To edit to show.
  bool whole = (o.flags & 4) != 0;
  bool range = !fixed && !whole && (o.lastPage != 0 || o.firstPage > 1);
  CheckRadioButton(dialog, kAll, kRange, range ? kRange : kAll);
  LONG first = o.firstPage > 0 ? o.firstPage : 1, last = o.lastPage > 0 ? o.lastPage : first;
  if (o.flags & 8) std::swap(first, last);  // given from the higher page down
  SetNumber(dialog, kFrom, first);
  SetNumber(dialog, kTo, last);
  SetNumber(dialog, kNumber, o.firstNumber > 0 ? o.firstNumber : 1);
  SetNumber(dialog, kCopies, o.copies > 0 ? o.copies : 1);
  CheckDlgButton(dialog, kCollate, (o.flags & 16) ? BST_UNCHECKED : BST_CHECKED);
  if (s.report) CheckRadioButton(dialog, kClip, kClip + 2, kClip + ((o.flags >> 5) & 3) % 3);
  EnableRange(dialog, fixed);
  // A printer on the port "FILE:" prints to a file only: the choice is made and cannot be undone.
  const bool fileOnly = r && lstrcmpiA(r->port, "FILE:") == 0;
  CheckDlgButton(dialog, kToFile, fileOnly ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, kToFile), !fileOnly);
}

// Print to file: the name of the file the job writes, asked in the save dialog "Print to File"
// (the caller's offered name, else "Printer document.pdf"); false when the user cancels.
bool AskOutputFile(HWND dialog, Options& o) {
  char file[260] = {};
  std::snprintf(file, sizeof file, "%s", o.output[0] ? o.output : "Printer document.pdf");
  char title[64] = "Print to File";
  if (HINSTANCE resources = Resources()) LoadStringA(resources, 26771, title, sizeof title);
  OPENFILENAMEA ask{};
  ask.lStructSize = sizeof ask;
  ask.hwndOwner = dialog;
  ask.lpstrFilter = "PDF files (*.pdf)\0*.pdf\0PostScript files (*.ps)\0*.ps\0All files (*.*)\0*.*\0";
  ask.nFilterIndex = 1;
  ask.lpstrFile = file;
  ask.nMaxFile = sizeof file;
  ask.lpstrTitle = title;
  ask.lpstrDefExt = "pdf";
  // A file that exists is replaced only when the user says so; No leaves the dialog open for
  // another name (or Cancel, back to the print dialog).
  ask.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameA(&ask)) return false;
  std::snprintf(o.output, sizeof o.output, "%s", file);
  return true;
}

// Reads the controls into the block's options; false (with a warning shown) when an entry is
// not valid, and nothing is changed then.
bool TakePrintOptions(HWND dialog, PrintState& s) {
  Options o = s.block->options;
  long copies = 0, number = 0, from = 0, to = 0;
  if (!NumberOf(dialog, kCopies, copies) || copies < 1 || copies > 32767) {
    SetDlgItemTextA(dialog, kWarning, "Copies must be a number from 1 to 32767.");
    return false;
  }
  if (!NumberOf(dialog, kNumber, number) || number < 1) {
    SetDlgItemTextA(dialog, kWarning, "The number on the first page must be 1 or more.");
    return false;
  }
  bool fixed = (o.flags & 1) != 0;
  if (!fixed) {
    if (IsDlgButtonChecked(dialog, kRange) == BST_CHECKED) {
      if (!NumberOf(dialog, kFrom, from) || !NumberOf(dialog, kTo, to) || from < 1 || to < 1) {
        SetDlgItemTextA(dialog, kWarning, "Pages are numbered from 1.");
        return false;
      }
    } else {
      from = 1;
      to = 0;
    }
    o.flags = BYTE(o.flags & ~8);
    if (to != 0 && from > to) {
      std::swap(from, to);
      o.flags |= 8;
    }
    o.firstPage = LONG(from);
    o.lastPage = LONG(to);
    o.step = 1;
    o.pageRange[0] = 0;  // the range is the controls' now
  }
  o.copies = WORD(copies);
  o.firstNumber = LONG(number);
  bool collate = IsDlgButtonChecked(dialog, kCollate) == BST_CHECKED;
  LONG limit = s.block->printer ? s.block->printer->copyLimit : 1;
  o.flags = BYTE(o.flags & ~16);
  if (!collate && copies <= limit) o.flags |= 16;
  if (s.report) {
    int overflow = 0;
    for (int i = 0; i < 3; i++)
      if (IsDlgButtonChecked(dialog, kClip + i) == BST_CHECKED) overflow = i;
    o.flags = BYTE((o.flags & ~(32 | 64)) | (overflow << 5));
  }
  // Print to file names the job's output; without it the job goes to the printer's port and the
  // offered name is dropped.
  if (GetDlgItem(dialog, kToFile) != nullptr) {
    if (IsDlgButtonChecked(dialog, kToFile) != BST_CHECKED)
      o.output[0] = 0;
    else if (!AskOutputFile(dialog, o))
      return false;
  }
  o.flags = BYTE((o.flags | 2) & ~4);
  o.okMark = 1024;
  o.callerA = 0;
  o.callerB = 0;
  s.block->options = o;
  return true;
}

INT_PTR CALLBACK PrintProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<PrintState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      ShowPrintOptions(dialog, *reinterpret_cast<PrintState*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAll:
        case kRange: EnableRange(dialog, (s->block->options.flags & 1) != 0); return TRUE;
        case IDOK:
          if (TakePrintOptions(dialog, *s)) EndDialog(dialog, kPrint);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, kCancelled); return TRUE;
        case IDHELP: Help(dialog, s->report ? kReportPrintHelp : kPrintHelp); return TRUE;
      }
      return FALSE;
    case kHelpKey: Help(dialog, s->report ? kReportPrintHelp : kPrintHelp); return TRUE;
    case WM_CLOSE: EndDialog(dialog, kCancelled); return TRUE;
  }
  return FALSE;
}

// The printer set-up dialog: the profile's printers, the current one selected.
struct SetupState {
  Block* block;
  HWND owner;
  std::vector<DeviceLine> lines;
};

int SelectedLine(HWND dialog) {
  LRESULT i = SendDlgItemMessageA(dialog, kPrinterList, LB_GETCURSEL, 0, 0);
  return i == LB_ERR ? -1 : int(i);
}

INT_PTR CALLBACK SetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<SetupState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      s = reinterpret_cast<SetupState*>(lParam);
      s->lines = DeviceLines();
      const auto& lines = s->lines;
      int current = lines.empty() ? -1 : 0;
      for (size_t i = 0; i < lines.size(); i++) {
        std::string shown = lines[i].name + " on " + lines[i].port;
        SendDlgItemMessageA(dialog, kPrinterList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        if (s->block->printer && lstrcmpiA(lines[i].name.c_str(), s->block->printer->device) == 0) current = int(i);
      }
      SendDlgItemMessageA(dialog, kPrinterList, LB_SETCURSEL, WPARAM(current), 0);
      EnableWindow(GetDlgItem(dialog, kModify), current >= 0);
      return TRUE;
    }
    case WM_COMMAND: {
      int line = SelectedLine(dialog);
      const auto& lines = s->lines;
      switch (LOWORD(wParam)) {
        case kPrinterList:
          if (HIWORD(wParam) == LBN_DBLCLK) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
          EnableWindow(GetDlgItem(dialog, kModify), line >= 0);
          return TRUE;
        case kModify:
          // The printer with its driver's settings dialog.
          if (line >= 0 && size_t(line) < lines.size()) MakeCurrent(s->owner, dialog, lines[size_t(line)], *s->block);
          return TRUE;
        case IDOK: {
          int result = 0;
          bool other = line >= 0 && size_t(line) < lines.size() &&
                       (s->block->printer == nullptr ||
                        lstrcmpiA(lines[size_t(line)].name.c_str(), s->block->printer->device) != 0);
          if (other) result = MakeCurrent(s->owner, nullptr, lines[size_t(line)], *s->block);
          EndDialog(dialog, result);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, kCancelled); return TRUE;
        case IDHELP: Help(dialog, kSetupHelp); return TRUE;
      }
      return FALSE;
    }
    case kHelpKey: Help(dialog, kSetupHelp); return TRUE;
    case WM_CLOSE: EndDialog(dialog, kCancelled); return TRUE;
  }
  return FALSE;
}

// The script-listing print dialog, a window of the component's own over the listing's print
// layout: the margins in lines and characters, line numbers and the page header. OK answers 0,
// on which the listing prints; an entry that is not a number from 0 to 999 keeps the dialog.
constexpr int kListingTop = 101, kListingLeft = 102, kListingRight = 103, kListingBottom = 104, kListingNumbers = 105,
              kListingHeader = 106, kListingWarning = 107;
constexpr DWORD kListingHelp = 1482;  // the help of the listing's Print command

struct ListingState {
  ListingLayout* layout;  // the caller's (null: none to change)
};

INT_PTR CALLBACK ListingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<ListingState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  const int edits[] = {kListingTop, kListingLeft, kListingRight, kListingBottom};
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      s = reinterpret_cast<ListingState*>(lParam);
      ListingLayout l{3, 5, 5, 3, 0, 1};  // the listing's own defaults
      if (s->layout != nullptr) std::memcpy(&l, s->layout, sizeof l);
      const LONG values[] = {l.topLines, l.leftCharacters, l.rightCharacters, l.bottomLines};
      for (int i = 0; i < 4; i++) SetNumber(dialog, edits[i], values[i]);
      CheckDlgButton(dialog, kListingNumbers, l.lineNumbers ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kListingHeader, l.header ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          long values[4] = {};
          for (int i = 0; i < 4; i++) {
            if (!NumberOf(dialog, edits[i], values[i]) || values[i] > 999) {
              SetDlgItemTextA(dialog, kListingWarning, "Margins must be numbers from 0 to 999.");
              SetFocus(GetDlgItem(dialog, edits[i]));
              return TRUE;
            }
          }
          if (s->layout != nullptr) {
            ListingLayout l{LONG(values[0]), LONG(values[1]), LONG(values[2]), LONG(values[3]),
                            IsDlgButtonChecked(dialog, kListingNumbers) == BST_CHECKED ? 1 : 0,
                            IsDlgButtonChecked(dialog, kListingHeader) == BST_CHECKED ? 1 : 0};
            std::memcpy(s->layout, &l, sizeof l);
          }
          EndDialog(dialog, 0);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, kCancelled); return TRUE;
        case IDHELP: Help(dialog, kListingHelp); return TRUE;
      }
      return FALSE;
    case kHelpKey: Help(dialog, kListingHelp); return TRUE;
    case WM_CLOSE: EndDialog(dialog, kCancelled); return TRUE;
  }
  return FALSE;
}

// Lengths of the page set-up dialog: twips shown in inches or centimetres with two decimals.
double PerTwip(LONG unit) { return unit == 2 ? 2.54 / 1440.0 : 1.0 / 1440.0; }

void SetLength(HWND dialog, int id, LONG twips, LONG unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", twips * PerTwip(unit));
  SetDlgItemTextA(dialog, id, text);
}

// A length typed: a number of the unit, not negative; false for anything else.
bool LengthOf(HWND dialog, int id, LONG unit, LONG& twips) {
  char text[32] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != 0 || value < 0 || value > 200) return false;
  twips = LONG(value / PerTwip(unit) + 0.5);
  return true;
}

struct LayoutState {
  Layout* layout;
  LONG unit;
};

void ShowMargins(HWND dialog, const LayoutState& s) {
  const Layout& l = *s.layout;
  SetLength(dialog, kLeft, l.marginLeft, s.unit);
  SetLength(dialog, kTop, l.marginTop, s.unit);
  SetLength(dialog, kRight, l.pageWidth - l.marginRight, s.unit);
  SetLength(dialog, kBottom, l.pageHeight - l.marginBottom, s.unit);
}

bool TakeLayout(HWND dialog, LayoutState& s) {
  Layout l = *s.layout;
  LONG left, top, right, bottom;
  if (!LengthOf(dialog, kLeft, s.unit, left) || !LengthOf(dialog, kTop, s.unit, top) ||
      !LengthOf(dialog, kRight, s.unit, right) || !LengthOf(dialog, kBottom, s.unit, bottom)) {
    SetDlgItemTextA(dialog, kWarning, "Margins are lengths of 0 or more.");
    return false;
  }
  WORD orientation = IsDlgButtonChecked(dialog, kLandscape) == BST_CHECKED ? 2 : 1;
  if (orientation != (l.orientation == 2 ? 2 : 1) && l.orientation != 0) {
    LONG width = l.pageWidth;  // turned
    l.pageWidth = l.pageHeight;
    l.pageHeight = width;
  }
  l.orientation = orientation;
  if (left + right >= l.pageWidth || top + bottom >= l.pageHeight) {
    SetDlgItemTextA(dialog, kWarning, "The margins leave no room on the page.");
    return false;
  }
  l.marginLeft = left;
  l.marginTop = top;
  l.marginRight = l.pageWidth - right;
  l.marginBottom = l.pageHeight - bottom;
  l.reserved52 = 0;
  l.reserved56 = 0;
  l.unit = s.unit;
  *s.layout = l;
  return true;
}

INT_PTR CALLBACK LayoutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<LayoutState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      s = reinterpret_cast<LayoutState*>(lParam);
      SendDlgItemMessageA(dialog, kUnits, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Inches"));
      SendDlgItemMessageA(dialog, kUnits, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Centimeters"));
      SendDlgItemMessageA(dialog, kUnits, LB_SETCURSEL, s->unit == 2 ? 1 : 0, 0);
      CheckRadioButton(dialog, kPortrait, kLandscape, s->layout->orientation == 2 ? kLandscape : kPortrait);
      ShowMargins(dialog, *s);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kUnits:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            LayoutState shown = *s;
            Layout typed = *s->layout;
            shown.layout = &typed;
            if (TakeLayout(dialog, shown)) *s->layout = typed;  // keep what was typed
            s->unit = SendDlgItemMessageA(dialog, kUnits, LB_GETCURSEL, 0, 0) == 1 ? 2 : 1;
            ShowMargins(dialog, *s);
          }
          return TRUE;
        case IDOK:
          if (TakeLayout(dialog, *s)) EndDialog(dialog, 0);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, kCancelled); return TRUE;
        case IDHELP: Help(dialog, kPageSetupHelp); return TRUE;
      }
      return FALSE;
    case kHelpKey: Help(dialog, kPageSetupHelp); return TRUE;
    case WM_CLOSE: EndDialog(dialog, kCancelled); return TRUE;
  }
  return FALSE;
}

}  // namespace mfprintdlg

extern "C" {

__attribute__((visibility("default"))) void WINAPI SetSKPSPrinterServices(const void* services) {
  mfprintdlg::gPrinterServices =
      services ? *static_cast<const mfcsvc::printsetup::PrinterServices*>(services) : mfcsvc::printsetup::PrinterServices{};
}

__attribute__((visibility("default"))) int WINAPI DisplaySKPSDlg(HWND owner, void* block, LONG_PTR value, LPCSTR name) {
  if (block == nullptr || name == nullptr) return mfprintdlg::kBadParameter;
  auto* b = static_cast<mfcsvc::printsetup::Block*>(block);
  if (std::strcmp(name, "PRNPRINTDLG") == 0 || std::strcmp(name, "PRNREPTPRINTDLG") == 0) {
    mfcsvc::printsetup::Block copy = *b;  // the caller's block changes only on acceptance
    mfprintdlg::PrintState s{&copy, name[3] == 'R', owner};
    INT_PTR result =
        DialogBoxParamA(mfprintdlg::Resources(), name, owner, mfprintdlg::PrintProc, reinterpret_cast<LPARAM>(&s));
    if (result == -1) return mfprintdlg::kBadParameter;
    if (result == mfprintdlg::kPrint) b->options = copy.options;
    return int(result);
  }
  if (std::strcmp(name, "PRNPRINTSET") == 0) {
    mfprintdlg::SetupState s{b, owner};
    INT_PTR result =
        DialogBoxParamA(mfprintdlg::Resources(), name, owner, mfprintdlg::SetupProc, reinterpret_cast<LPARAM>(&s));
    return result == -1 ? mfprintdlg::kBadParameter : int(result);
  }
  if (std::strcmp(name, "PRNCODEPRINTDLG") == 0) {
    WDialogTemplate dialog("Print Script", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200,
                           112);
    const char* labels[] = {"&Top lines:", "&Left characters:", "&Right characters:", "&Bottom lines:"};
    for (int i = 0; i < 4; i++) {
      dialog.AddItem(0x0082, labels[i], 0, 6, 10 + 16 * i, 66, 8, 0xFFFF);
      dialog.AddItem(0x0081, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 74, 8 + 16 * i, 30, 12,
                     mfprintdlg::kListingTop + i);
    }
    dialog.AddItem(0x0080, "Line &numbers", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 72, 98, 10, mfprintdlg::kListingNumbers);
    dialog.AddItem(0x0080, "Page &header", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 84, 98, 10, mfprintdlg::kListingHeader);
    dialog.AddItem(0x0082, "", 0, 6, 98, 188, 8, mfprintdlg::kListingWarning);
    dialog.AddItem(0x0080, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 144, 6, 50, 14, IDOK);
    dialog.AddItem(0x0080, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 144, 24, 50, 14, IDCANCEL);
    dialog.AddItem(0x0080, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 144, 42, 50, 14, IDHELP);
    // The value is the caller's listing layout, which the dialog shows and changes on OK.
    mfprintdlg::ListingState s{reinterpret_cast<mfcsvc::printsetup::ListingLayout*>(value)};
    INT_PTR result =
        DialogBoxIndirectParamA(nullptr, dialog.Get(), owner, mfprintdlg::ListingProc, reinterpret_cast<LPARAM>(&s));
    return result == -1 ? mfprintdlg::kBadParameter : int(result);
  }
  return mfprintdlg::kBadParameter;
}

__attribute__((visibility("default"))) int WINAPI DisplaySKPSPageSetupDlg(HWND owner, void* layout) {
  if (layout == nullptr) return mfprintdlg::kBadParameter;
  auto* l = static_cast<mfcsvc::printsetup::Layout*>(layout);
  mfcsvc::printsetup::Layout copy = *l;
  mfprintdlg::LayoutState s{&copy, l->unit == 2 ? 2 : 1};
  INT_PTR result = DialogBoxParamA(mfprintdlg::Resources(), MAKEINTRESOURCEA(24122), owner, mfprintdlg::LayoutProc,
                                   reinterpret_cast<LPARAM>(&s));
  if (result == -1) return mfprintdlg::kBadParameter;
  if (result == 0) *l = copy;
  return int(result);
}

// Told after a change of the profile's printers: the set-up dialog reads them each time it
// opens, so there is nothing kept to refresh.
__attribute__((visibility("default"))) void WINAPI UpdateSKPSPrinterList(LPCSTR) {}

}  // extern "C"
