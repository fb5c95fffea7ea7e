// The common font dialog: the faces of the screen (or of the caller's device), their styles,
// sizes and scripts, a sample in the font chosen, OK, Cancel and, when asked, Help. A caller may
// give a template of its own that holds the same controls by id.
#include <windows.h>

#include "cdlgerror.h"
#include "win32/commdlg.h"
#include "win32/dlgtemplate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace fontdlg {

// Window property that ties a dialog to its FontDialog. DialogProc sets it at WM_INITDIALOG and
// removes it at WM_DESTROY, and Of reads it in between.
constexpr const char* kProperty = "VRCFONT";
constexpr const char* kSample = "AaBbYyZz";
// Offered in this order, because the size list is not sorted. They are suggestions only: another
// whole number can be typed, and ChosenPoints decides whether it counts.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
struct Style {
  const char* name;
  LONG weight;
  BYTE italic;
};
// The order matters: Start computes an index into this table as 2 for bold plus 1 for italic, and
// uses it directly as the position in the style list.
constexpr Style kStyles[] = {{"Regular", FW_NORMAL, 0}, {"Italic", FW_NORMAL, 1}, {"Bold", FW_BOLD, 0}, {"Bold Italic", FW_BOLD, 1}};

// State of one call. It lives on the stack of ChooseFontA, which is enough because the dialog is
// modal: the window that points to it is gone before that function returns. The face map compares
// without regard to case, so "arial" and "Arial" are one entry.
struct FontDialog {
  CHOOSEFONTA* cf = nullptr;
  HDC dc = nullptr;  // the device whose faces are offered
  // Each face with its scripts: character set and script name, in the order they came.
  std::map<std::string, std::vector<std::pair<BYTE, std::string>>, bool (*)(const std::string&, const std::string&)> faces{
      [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }};
  // Owned here: ShowSample replaces it and WM_DESTROY deletes it, since a static control does not
  // take ownership of the font it is given.
  HFONT sample = nullptr;
  UINT helpMessage = 0;
};

// a * b / c, rounded to the nearest.
int Scale(int a, int b, int c) { return c ? int((long long)a * b / c + ((long long)a * b % c * 2 >= c ? 1 : 0)) : 0; }

// Null until WM_INITDIALOG has stored the property, so messages that arrive earlier, such as
// WM_SETFONT, must be expected to find nothing.
FontDialog* Of(HWND dialog) { return static_cast<FontDialog*>(GetPropA(dialog, kProperty)); }

// Called once per face and character set during the enumeration in ChooseFontA. Returning 1 keeps
// the enumeration going, also for entries that are skipped.
int CALLBACK CollectFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
  auto* d = reinterpret_cast<FontDialog*>(data);
  const auto* ex = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  if (font->lfFaceName[0] == '@') return 1;  // vertical faces are not offered
  auto& scripts = d->faces[font->lfFaceName];
  const BYTE set = font->lfCharSet;
  // The same face and character set can be reported more than once, for example for several
  // styles. Only the first report adds an entry, so the script list gets no duplicates.
  if (std::none_of(scripts.begin(), scripts.end(), [&](const auto& s) { return s.first == set; }))
    scripts.emplace_back(set, reinterpret_cast<const char*>(ex->elfScript));
  return 1;
}

std::string TextOf(HWND dialog, int id) {
  char text[LF_FACESIZE + 16] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// The face typed or chosen, as the list spells it; empty when the list has no such face.
std::string KnownFace(FontDialog& d, HWND dialog) {
  const std::string typed = TextOf(dialog, cmb1);
  auto it = d.faces.find(typed);
  return it == d.faces.end() ? std::string() : it->first;
}

// The search begins at the top (-1) and matches the whole string without regard to case. CB_ERR
// means the list has no such entry.
int ComboFind(HWND dialog, int id, const std::string& text) {
  return int(SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())));
}
void ComboChoose(HWND dialog, int id, int index) {
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(index), 0);
}

// The scripts of the face in the script list, the given character set chosen when it has it.
void FillScripts(FontDialog& d, HWND dialog, BYTE wanted) {
  // A caller's template may lack the script list; then nothing is filled and ChosenSet returns its
  // fallback.
  HWND list = GetDlgItem(dialog, cmb5);
  if (!list) return;
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  auto it = d.faces.find(TextOf(dialog, cmb1));
  // A name typed halfway matches no face, and the list stays empty after the reset above.
  // ChosenSet then finds no selection and returns its fallback.
  if (it == d.faces.end()) return;
  int chosen = 0;
  for (const auto& [set, name] : it->second) {
    const int at = int(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.empty() ? "Western" : name.c_str())));
    // The character set travels as item data, because the script name shown does not give it back.
    // ChosenSet reads it from there.
    SendMessageA(list, CB_SETITEMDATA, WPARAM(at), set);
    if (set == wanted) chosen = at;
  }
  SendMessageA(list, CB_SETCURSEL, WPARAM(chosen), 0);
}

BYTE ChosenSet(HWND dialog, BYTE fallback) {
  HWND list = GetDlgItem(dialog, cmb5);
  const LRESULT at = list ? SendMessageA(list, CB_GETCURSEL, 0, 0) : CB_ERR;
  return at == CB_ERR ? fallback : BYTE(SendMessageA(list, CB_GETITEMDATA, WPARAM(at), 0));
}

// Returns 0 for anything that is not a whole number from 1 to 1638. "12" gives 12; "10.5" gives 0
// because parsing stops at the point, empty text gives 0 because nothing was parsed, and a number
// too big for a long is clamped by strtol and fails the upper bound.
int ChosenPoints(HWND dialog) {
  const std::string text = TextOf(dialog, cmb3);
  char* end = nullptr;
  const long points = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && *end == 0 && points > 0 && points <= 1638 ? int(points) : 0;
}

// Matches the text of the style box without regard to case. Text that names no style, such as a
// half-typed one, counts as Regular, so the result is always an entry of kStyles.
const Style& ChosenStyle(HWND dialog) {
  const std::string text = TextOf(dialog, cmb2);
  for (const Style& s : kStyles)
    if (lstrcmpiA(s.name, text.c_str()) == 0) return s;
  return kStyles[0];
}

// The font the controls describe, at the caller's device resolution.
LOGFONTA Described(FontDialog& d, HWND dialog, int points) {
  LOGFONTA f{};
  const Style& s = ChosenStyle(dialog);
  // A negative height asks for the character height rather than the cell height. For 10 points at
  // 96 dots per inch, 960 / 72 is 13.33, so the height is -13.
  f.lfHeight = -Scale(points, GetDeviceCaps(d.dc, LOGPIXELSY), 72);
  f.lfWeight = s.weight;
  f.lfItalic = s.italic;
  f.lfCharSet = ChosenSet(dialog, d.cf->lpLogFont ? d.cf->lpLogFont->lfCharSet : ANSI_CHARSET);
  f.lfOutPrecision = OUT_DEFAULT_PRECIS;
  f.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  f.lfQuality = DEFAULT_QUALITY;
  f.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  const std::string face = KnownFace(d, dialog);
  // A name the list does not know is passed on as typed, cut to fit lfFaceName. The temporary
  // string from TextOf lives until the call ends, so its pointer is good inside snprintf.
  std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", face.empty() ? TextOf(dialog, cmb1).c_str() : face.c_str());
  return f;
}

// The sample in the font described (at the screen's resolution, as it is shown).
void ShowSample(FontDialog& d, HWND dialog) {
  HWND sample = GetDlgItem(dialog, stc5);
  if (!sample) return;
  // While the size box holds no usable number, the sample is drawn at 10 points instead of
  // vanishing.
  const int points = ChosenPoints(dialog);
  LOGFONTA f = Described(d, dialog, points ? points : 10);
  HDC screen = GetDC(dialog);
  // Replaces the height computed for the caller's device. At 600 dots per inch 10 points are 83
  // units, which would look far too big on a 96 dpi screen, where they are 13.
  f.lfHeight = -Scale(points ? points : 10, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(dialog, screen);
  HFONT font = CreateFontIndirectA(&f);
  SendMessageA(sample, WM_SETFONT, WPARAM(font), TRUE);
  SetWindowTextA(sample, kSample);
  // The old font goes only after the control has the new one; deleting it earlier would leave the
  // control holding a dead handle.
  if (d.sample) DeleteObject(d.sample);
  d.sample = font;
}

void Start(FontDialog& d, HWND dialog) {
  CHOOSEFONTA& cf = *d.cf;
  // A title from the caller's template is kept; the default is for a dialog without one.
  if (GetWindowTextLengthA(dialog) == 0) SetWindowTextA(dialog, "Font");
  for (const auto& [face, scripts] : d.faces)
    SendDlgItemMessageA(dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
  for (const Style& s : kStyles) SendDlgItemMessageA(dialog, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.name));
  for (int size : kSizes) {
    // Both limits are inclusive: a range of 10 to 14 leaves 10, 11, 12 and 14.
    if ((cf.Flags & CF_LIMITSIZE) && (size < cf.nSizeMin || size > cf.nSizeMax)) continue;
    const std::string text = std::to_string(size);
    SendDlgItemMessageA(dialog, cmb3, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (HWND help = GetDlgItem(dialog, pshHelp)) ShowWindow(help, (cf.Flags & CF_SHOWHELP) ? SW_SHOW : SW_HIDE);
  if (cf.Flags & CF_NOSCRIPTSEL) EnableWindow(GetDlgItem(dialog, cmb5), FALSE);
  // The starting point: the caller's font, else the first face, regular, 10 points.
  BYTE set = ANSI_CHARSET;
  int face = 0, style = 0, points = 10;
  if ((cf.Flags & CF_INITTOLOGFONTSTRUCT) && cf.lpLogFont) {
    const LOGFONTA& f = *cf.lpLogFont;
    const int at = ComboFind(dialog, cmb1, f.lfFaceName);
    if (at != CB_ERR) face = at;
    // Weights from semibold up count as bold. Weight 700 with italic gives 2 + 1 = 3, Bold Italic
    // in kStyles.
    style = (f.lfWeight >= FW_SEMIBOLD ? 2 : 0) + (f.lfItalic ? 1 : 0);
    if (f.lfHeight) {
      const int h = std::abs(f.lfHeight);
      // The inverse of the conversion in Described, with the sign of the height dropped. A height
      // of -13 at 96 dots per inch is 936 / 96 = 9.75, which rounds back to 10 points; a tiny
      // height still gives at least 1.
      points = std::max(1, Scale(h, 72, GetDeviceCaps(d.dc, LOGPIXELSY)));
    } else if (cf.iPointSize > 0) {
      // iPointSize counts tenths of a point, so 120 means 12. It is consulted only when the font
      // has no height.
      points = cf.iPointSize / 10;
    }
    set = f.lfCharSet;
  }
  ComboChoose(dialog, cmb1, face);
  ComboChoose(dialog, cmb2, style);
  const std::string size = std::to_string(points);
  const int sizeAt = ComboFind(dialog, cmb3, size);
  // A size outside the list, such as 13, is put into the edit field as text.
  if (sizeAt != CB_ERR) ComboChoose(dialog, cmb3, sizeAt);
  else SetDlgItemTextA(dialog, cmb3, size.c_str());
  // Must follow the choices above: FillScripts reads the face from its box, and ShowSample reads
  // all the boxes, including the script just selected.
  FillScripts(d, dialog, set);
  ShowSample(d, dialog);
}

// OK: a face the device has (when asked) and a size; the caller's record filled in.
bool Finish(FontDialog& d, HWND dialog) {
  CHOOSEFONTA& cf = *d.cf;
  // Without CF_FORCEFONTEXIST an unknown name is accepted and returned as typed.
  if ((cf.Flags & CF_FORCEFONTEXIST) && KnownFace(d, dialog).empty()) {
    MessageBoxA(dialog, "There is no font with that name.\nChoose a font from the list of fonts.", "Font",
                MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, cmb1));
    return false;
  }
  const int points = ChosenPoints(dialog);
  if (!points || ((cf.Flags & CF_LIMITSIZE) && (points < cf.nSizeMin || points > cf.nSizeMax))) {
    MessageBoxA(dialog, "The size must be a whole number of points.", "Font", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, cmb3));
    return false;
  }
  const LOGFONTA f = Described(d, dialog, points);
  if (cf.lpLogFont) *cf.lpLogFont = f;
  // Reported in tenths of a point: 12 points become 120.
  cf.iPointSize = points * 10;
  const Style& s = ChosenStyle(dialog);
  cf.nFontType = WORD((s.weight >= FW_BOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE) | (s.italic ? ITALIC_FONTTYPE : 0) |
                      (cf.hDC ? PRINTER_FONTTYPE : SCREEN_FONTTYPE));
  return true;
}

// The caller's hook (CF_ENABLEHOOK), or none.
LPCFHOOKPROC HookOf(const FontDialog& d) { return (d.cf->Flags & CF_ENABLEHOOK) ? d.cf->lpfnHook : nullptr; }

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The dialog is set up first; the hook then hears WM_INITDIALOG with the caller's record,
    // and its answer decides the focus.
    auto* d = reinterpret_cast<FontDialog*>(lParam);
    SetPropA(dialog, kProperty, d);
    Start(*d, dialog);
    if (LPCFHOOKPROC hook = HookOf(*d)) return INT_PTR(hook(dialog, message, wParam, reinterpret_cast<LPARAM>(d->cf)));
    return TRUE;
  }
  FontDialog* d = Of(dialog);
  // Covers messages that come before WM_INITDIALOG or after the property has been removed.
  if (!d) return FALSE;
  // Every other message goes to the hook first: an answer other than 0 is its handling. The
  // dialog's own state goes with the window whatever the hook answers.
  if (LPCFHOOKPROC hook = HookOf(*d))
    if (hook(dialog, message, wParam, lParam) && message != WM_DESTROY) return TRUE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK) {
        // The value given to EndDialog becomes the answer in ChooseFontA: 1 is success, and 0 from
        // Cancel returns FALSE with no error set.
        if (Finish(*d, dialog)) EndDialog(dialog, 1);
        return TRUE;
      }
      // Esc and the close box also arrive as IDCANCEL, so they need no handling of their own.
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (id == pshHelp) {
        if (d->cf->hwndOwner)
          SendMessageA(d->cf->hwndOwner, d->helpMessage, WPARAM(dialog), reinterpret_cast<LPARAM>(d->cf));
        return TRUE;
      }
      if ((id == cmb1 || id == cmb2 || id == cmb3 || id == cmb5) &&
          (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
        // The list's choice is its text only after the notice: read it from the list.
        if (code == CBN_SELCHANGE) {
          const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
          char text[LF_FACESIZE + 16] = {};
          // The length excludes the terminating null, so it must be strictly less than the 48
          // bytes of the buffer. CB_GETLBTEXT takes no buffer size, which makes this check the
          // only bound.
          if (at != CB_ERR && SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof text)) {
            SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
            // Writing the choice into the edit field lets TextOf see it in FillScripts and
            // ShowSample below. The script list is left out: it is a drop-down list without an
            // edit field, and is read by its selection.
            if (id != cmb5) SetDlgItemTextA(dialog, id, text);
          }
        }
        // The current character set is read before FillScripts empties the list, so the script
        // survives a change of face whenever the new face has it too.
        if (id == cmb1) FillScripts(*d, dialog, ChosenSet(dialog, ANSI_CHARSET));
        ShowSample(*d, dialog);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      if (d->sample) DeleteObject(d->sample);
      d->sample = nullptr;
      RemovePropA(dialog, kProperty);
      return FALSE;
  }
  return FALSE;
}

// Builds the dialog in memory with the control ids DialogProc expects. Each label stands directly
// before its box, so that its shortcut key moves the focus there, and the order of items is also
// the tab order. Help is always included, and Start hides it unless asked for.
INT_PTR RunOwnLook(FontDialog& d) {
  using namespace vrplat::dialogs;
  using namespace vrplat::dialogs::atoms;
  TemplateWriter t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 264, 150);
  t.Item(kStatic, "&Font:", stc1, SS_LEFT, 6, 6, 94, 9);
  t.Item(kCombo, "", cmb1, CBS_SIMPLE | CBS_AUTOHSCROLL | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 6, 16, 94, 76);
  t.Item(kStatic, "Font st&yle:", stc2, SS_LEFT, 108, 6, 58, 9);
  // Neither this list nor the size list has CBS_SORT, unlike the faces: Start selects styles by
  // their index in kStyles.
  t.Item(kCombo, "", cmb2, CBS_SIMPLE | WS_VSCROLL | WS_TABSTOP, 108, 16, 58, 76);
  t.Item(kStatic, "&Size:", stc3, SS_LEFT, 174, 6, 30, 9);
  t.Item(kCombo, "", cmb3, CBS_SIMPLE | WS_VSCROLL | WS_TABSTOP, 174, 16, 30, 76);
  t.Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 212, 16, 46, 14);
  t.Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 212, 34, 46, 14);
  t.Item(kButton, "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 212, 52, 46, 14);
  t.Item(kButton, "Sample", 1073, BS_GROUPBOX, 108, 96, 150, 48);
  t.Item(kStatic, kSample, stc5, SS_CENTER | SS_CENTERIMAGE, 114, 106, 138, 34);
  t.Item(kStatic, "Sc&ript:", stc4, SS_LEFT, 6, 98, 94, 9);
  t.Item(kCombo, "", cmb5, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 6, 108, 94, 60);
  return DialogBoxIndirectParamA(nullptr, t.Done(), d.cf->hwndOwner, fontdlg::DialogProc, reinterpret_cast<LPARAM>(&d));
}

}  // namespace fontdlg



WINBASEAPI BOOL WINAPI ChooseFontA(LPCHOOSEFONTA cf) {
  // Cleared first, so that after FALSE a caller can tell a cancelled dialog (0) from a failure.
  vrplat::dialogs::SetCommonDialogError(0);
  if (!cf || cf->lStructSize != sizeof(CHOOSEFONTA)) {
    vrplat::dialogs::SetCommonDialogError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) {
    vrplat::dialogs::SetCommonDialogError(CDERR_NOHOOK);
    return FALSE;
  }
  if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && !cf->lpLogFont) {
    vrplat::dialogs::SetCommonDialogError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (cf->Flags & CF_ENABLETEMPLATE) {
    if (!cf->hInstance) {
      vrplat::dialogs::SetCommonDialogError(CDERR_NOHINSTANCE);
      return FALSE;
    }
    // Looked up beforehand so that a missing template gets its own error code instead of the
    // general dialog failure.
    if (!FindResourceA(cf->hInstance, cf->lpTemplateName, RT_DIALOG)) {
      vrplat::dialogs::SetCommonDialogError(CDERR_FINDRESFAILURE);
      return FALSE;
    }
  }
  fontdlg::FontDialog d;
  d.cf = cf;
  HDC screen = nullptr;
  // The variable screen is set only when the DC is obtained here, so the release at the end never
  // touches the caller's DC. Printer fonts requested without a DC fall back to the screen.
  d.dc = (cf->Flags & CF_PRINTERFONTS) && cf->hDC ? cf->hDC : (screen = GetDC(nullptr));
  LOGFONTA all{};
  // DEFAULT_CHARSET asks for all character sets, so that a face is reported once for each script
  // it supports.
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(d.dc, &all, fontdlg::CollectFace, reinterpret_cast<LPARAM>(&d), 0);
  INT_PTR answer = -1;
  if (d.faces.empty()) {
    vrplat::dialogs::SetCommonDialogError(CFERR_NOFONTS);
  } else {
    d.helpMessage = RegisterWindowMessageA(HELPMSGSTRINGA);
    answer = (cf->Flags & CF_ENABLETEMPLATE)
                 ? DialogBoxParamA(cf->hInstance, cf->lpTemplateName, cf->hwndOwner, fontdlg::DialogProc, reinterpret_cast<LPARAM>(&d))
                 : fontdlg::RunOwnLook(d);
    // A negative answer means the dialog could not be created. The check sits in this branch so
    // that it does not overwrite CFERR_NOFONTS, where the answer is also -1.
    if (answer < 0) vrplat::dialogs::SetCommonDialogError(CDERR_DIALOGFAILURE);
  }
  // Released only after the dialog has closed, because Start and Described query d.dc while it is
  // open.
  if (screen) ReleaseDC(nullptr, screen);
  return answer == 1;
}
