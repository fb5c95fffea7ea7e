// The printer's properties dialog (DocumentPropertiesA with DM_IN_PROMPT), a window of the
// spooler's own: paper, orientation, copies and, where the printer has them, colour and
// two-sided printing, over a device mode that OK writes back.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "spooler.h"
#include "win32/dlgtemplate.h"

namespace vrspool {

namespace {

using namespace vrplat::dialogs::atoms;

// CheckRadioButton takes the two orientation buttons as a range of ids, so kPortrait and
// kLandscape must stay next to each other, in this order.
constexpr WORD kPaper = 101, kPortrait = 102, kLandscape = 103, kCopies = 104, kColour = 105, kTwoSided = 106;

// Both pointers are borrowed from the caller of PropertiesDialog. They hold for the dialog's whole
// life because the call is modal and returns only once the dialog has ended.
struct Properties {
  const Printer* printer;
  DEVMODEA* mode;
};

// A paper's name as the printer reports it, else its number.
std::string PaperName(const Printer& p, size_t i) {
  // The names may be fewer than the ids, or blank. An id of 300 without a name is then listed as
  // "Paper 300". The index must be valid for the ids.
  if (i < p.names.size() && !p.names[i].empty()) return p.names[i];
  char text[32];
  std::snprintf(text, sizeof text, "Paper %u", unsigned(p.ids[i]));
  return text;
}

// Fills the controls from the mode and greys those the printer does not support. Take later relies
// on the greyed state of the copies field.
void Show(HWND dialog, const Properties& s) {
  const Printer& p = *s.printer;
  const DEVMODEA& m = *s.mode;
  HWND paper = GetDlgItem(dialog, kPaper);
  for (size_t i = 0; i < p.ids.size(); i++) {
    std::string name = PaperName(p, i);
    LRESULT at = SendMessageA(paper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The paper's id travels with the list item, so Take reads it back without depending on the
    // item's position.
    SendMessageA(paper, CB_SETITEMDATA, WPARAM(at), LPARAM(p.ids[i]));
    // The mode keeps the id in a signed short: 40000 is stored as -25536, and the cast to WORD
    // makes it match again. With no match nothing is selected, and Take then leaves the paper as
    // it was.
    if (p.ids[i] == WORD(m.dmPaperSize)) SendMessageA(paper, CB_SETCURSEL, WPARAM(at), 0);
  }
  EnableWindow(paper, (p.fields & DM_PAPERSIZE) && !p.ids.empty());
  bool landscape = m.dmOrientation == DMORIENT_LANDSCAPE;
  CheckRadioButton(dialog, kPortrait, kLandscape, landscape ? kLandscape : kPortrait);
  bool turns = (p.fields & DM_ORIENTATION) && p.forcedOrientation == 0;
  EnableWindow(GetDlgItem(dialog, kPortrait), turns);
  EnableWindow(GetDlgItem(dialog, kLandscape), turns);
  char copies[16];
  std::snprintf(copies, sizeof copies, "%d", m.dmCopies > 0 ? int(m.dmCopies) : 1);
  SetDlgItemTextA(dialog, kCopies, copies);
  EnableWindow(GetDlgItem(dialog, kCopies), (p.fields & DM_COPIES) && p.copies > 1);
  CheckDlgButton(dialog, kColour, m.dmColor == DMCOLOR_COLOR ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, kColour), (p.fields & DM_COLOR) != 0);
  // Either kind of two-sided printing, long edge or short edge, ticks the one box.
  CheckDlgButton(dialog, kTwoSided, m.dmDuplex > DMDUP_SIMPLEX ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, kTwoSided), (p.fields & DM_DUPLEX) != 0);
}

// The choices into the device mode; false (nothing written) when the copies are not a whole
// number from 1 to the printer's limit.
bool Take(HWND dialog, const Properties& s) {
  const Printer& p = *s.printer;
  // The changes are made on a copy, so a refused entry leaves the caller's mode untouched, and
  // members without a control here keep their values.
  DEVMODEA m = *s.mode;
  if (IsWindowEnabled(GetDlgItem(dialog, kCopies))) {
    char text[16] = {};
    GetDlgItemTextA(dialog, kCopies, text, sizeof text);
    char* end = nullptr;
    long copies = std::strtol(text, &end, 10);
    // The first character must be a digit because strtol would also accept leading blanks or a
    // sign, and gives 0 for an empty field. The end test refuses trailing text such as "3x".
    if (text[0] < '0' || text[0] > '9' || *end != 0 || copies < 1 || copies > p.copies) {
      char message[80];
      std::snprintf(message, sizeof message, "Copies must be a number from 1 to %d.", p.copies);
      MessageBoxA(dialog, message, p.name.c_str(), MB_OK | MB_ICONWARNING);
      SetFocus(GetDlgItem(dialog, kCopies));
      return false;
    }
    m.dmCopies = short(copies);
  }
  LRESULT at = SendDlgItemMessageA(dialog, kPaper, CB_GETCURSEL, 0, 0);
  if (at != CB_ERR) {
    WORD id = WORD(SendDlgItemMessageA(dialog, kPaper, CB_GETITEMDATA, WPARAM(at), 0));
    m.dmPaperSize = short(id);
    // Width and length follow the chosen paper in tenths of a millimetre, 2100 by 2970 for A4.
    if (const SPOOLPOINT* size = p.SizeOf(id)) {
      m.dmPaperWidth = short(size->x);
      m.dmPaperLength = short(size->y);
    }
  }
  // A printer with a forced orientation keeps the mode's value, as its buttons are greyed.
  if (p.forcedOrientation == 0)
    m.dmOrientation = IsDlgButtonChecked(dialog, kLandscape) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if (p.fields & DM_COLOR)
    m.dmColor = IsDlgButtonChecked(dialog, kColour) == BST_CHECKED ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  if (p.fields & DM_DUPLEX)
    m.dmDuplex = IsDlgButtonChecked(dialog, kTwoSided) == BST_CHECKED ? DMDUP_VERTICAL : DMDUP_SIMPLEX;
  *s.mode = m;
  return true;
}

INT_PTR CALLBACK PropertiesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Messages can arrive before that, so only
  // initialisation and OK use it.
  auto* s = reinterpret_cast<Properties*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      s = reinterpret_cast<Properties*>(lParam);
      SetWindowTextA(dialog, (s->printer->name + " Properties").c_str());
      Show(dialog, *s);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // A refused entry keeps the dialog open for correction.
          if (Take(dialog, *s)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

}  // namespace

bool PropertiesDialog(HWND owner, const Printer& p, DEVMODEA& mode) {
  vrplat::dialogs::TemplateWriter t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_3DLOOK, 200, 132);
  t.Item(kStatic, "Paper &size:", 0xFFFF, SS_LEFT, 8, 10, 50, 8);
  t.Item(kCombo, "", kPaper, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 8, 132, 100);
  t.Item(kButton, "Orientation", 0xFFFF, BS_GROUPBOX, 8, 26, 184, 38);
  // WS_GROUP here and on the copies field bounds the radio group, so the arrow keys move between
  // the two orientations only.
  t.Item(kButton, "&Portrait", kPortrait, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 16, 38, 80, 10);
  t.Item(kButton, "&Landscape", kLandscape, BS_AUTORADIOBUTTON, 16, 50, 80, 10);
  t.Item(kStatic, "&Copies:", 0xFFFF, SS_LEFT, 8, 72, 50, 8);
  t.Item(kEdit, "", kCopies, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 60, 70, 40, 12);
  t.Item(kButton, "Co&lour", kColour, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 88, 80, 10);
  t.Item(kButton, "Print on &both sides", kTwoSided, BS_AUTOCHECKBOX | WS_TABSTOP, 96, 88, 96, 10);
  t.Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 84, 110, 52, 14);
  t.Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 110, 52, 14);
  Properties state{&p, &mode};
  // Cancelling gives IDCANCEL and a dialog that cannot be created gives -1, so both return false
  // with the mode unchanged.
  return DialogBoxIndirectParamA(nullptr, t.Done(), owner, PropertiesProc, reinterpret_cast<LPARAM>(&state)) == IDOK;
}

}  // namespace vrspool
