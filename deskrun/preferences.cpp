// The desktop's preferences: a property sheet of the desktop's General page (the default font
// of the system, its script, hyperlinks), the database services' two settings pages and the
// designer's page of the forms engine.
#include "preferences.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "desktop.h"
#include "layoutrt/designwin.h"
#include "winclasses.h"
#include "win32/commctrl.h"
#include "win32/commdlg.h"
#include "win32/user.h"

namespace deskrun {

namespace {

constexpr int kGeneralPage = 14004;
constexpr UINT kCaptionText = 14149;
constexpr int kFaceText = 30, kChangeButton = 31, kHyperlinksBox = 22, kScriptText = 74, kCharSetText = 75;
constexpr LPARAM kGeneralHelp = 85, kFontHelp = 55;
constexpr int kFontDialog = 14300, kFontDialogNew = 14301;
constexpr UINT kWarningCaption = 14138, kRestartWarning = 14139;
const char kDesktopProperty[] = "d";
const char kSection[] = "Properties";

// Valid only between WM_INITDIALOG, which sets the property, and WM_DESTROY, which removes it;
// outside that span the answer is null.
HWND desktopOf(HWND page) { return static_cast<HWND>(GetPropA(page, kDesktopProperty)); }

// A setting of section "Properties" as the desktop answers it (WM_GETPROJVAL), or nothing.
bool readSetting(HWND desktop, const char* key, std::string& value) {
  // The desktop answers by filling in `value`. A value left null means there is no such setting;
  // otherwise the buffer belongs to this function, which copies the text and releases it with
  // fastfree.
  ProjVal read{kSection, key, nullptr, 0};
  SendMessageA(desktop, WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&read));
  if (!read.value) return false;
  value = read.value;
  fastfree(read.value);
  return true;
}

// Fills the controls from the stored settings, with the default font standing in for what is
// missing. The desktop property must already be set, because the settings are asked of the window
// it names.
void loadPage(HWND page) {
  HWND desktop = desktopOf(page);
  std::string face;
  if (readSetting(desktop, "SystemFont", face)) {
    face = face.substr(0, 30);
  } else {
    const char* standard = fonGetFaceName(fonGetDefaultFont(1));
    face = standard ? standard : "";
  }
  SetDlgItemTextA(page, kFaceText, face.c_str());
  char script[64] = {};
  // Tells whether a script name was found for the stored character set; as long as it is false,
  // the default font's set is tried below.
  bool named = false;
  std::string charSet;
  if (readSetting(desktop, "ScriptFont", charSet)) {
    SetDlgItemTextA(page, kCharSetText, charSet.c_str());
    if (IsNewShell() == 1)
      named = fonGetScriptName(face.c_str(), static_cast<BYTE>(std::atoi(charSet.c_str())), script) != 0 && script[0];
  }
  if (!named) {
    // This replaces the number shown, so that the character set and the script name on the page
    // belong together.
    BYTE set = fonGetCharSet(fonGetDefaultFont(1));
    SetDlgItemInt(page, kCharSetText, set, FALSE);
    named = fonGetScriptName(face.c_str(), set, script) != 0 && script[0];
  }
  if (named && script[0]) SetDlgItemTextA(page, kScriptText, script);
  std::string links;
  // The box is checked only for a stored "True" in any case; a missing setting leaves it
  // unchecked.
  CheckDlgButton(page, kHyperlinksBox,
                 readSetting(desktop, "DisableHyperlinks", links) && EqualNoCase(links, "True") ? BST_CHECKED
                                                                                                 : BST_UNCHECKED);
}

// A new text of the run-time allocator, or null (which removes the key) for an empty one.
LPSTR newValue(const std::string& text) {
  // The caller owns the copy; savePage releases it once the desktop has handled the message. The
  // extra byte holds the terminator.
  if (text.empty()) return nullptr;
  auto* copy = static_cast<LPSTR>(fastmalloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Answers at most 63 characters; a longer control text is cut by the buffer.
std::string controlText(HWND page, int id) {
  char text[64] = {};
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

// The Change button: the font dialog from the shown face and character set; a font chosen is
// shown (and saved with the page), after the warning that it takes effect at the next start.
void chooseFont(HWND page) {
  // The structure serves as both input and output of the dialog, so it must live until the chosen
  // face and character set have been copied to the page.
  auto* font = static_cast<LOGFONTA*>(fastmalloc(sizeof(LOGFONTA)));
  if (!font) return;
  std::memset(font, 0, sizeof *font);
  font->lfHeight = 10;
  // The formatted copy cuts a face name that would not fit the fixed field and still terminates
  // it.
  std::snprintf(font->lfFaceName, sizeof font->lfFaceName, "%s", controlText(page, kFaceText).c_str());
  BOOL number = FALSE;
  const UINT set = GetDlgItemInt(page, kCharSetText, &number, FALSE);
  // `number` is FALSE when the control holds no valid number; character set 1 is used then.
  font->lfCharSet = number ? BYTE(set) : BYTE(1);
  CHOOSEFONTA c{};
  c.lStructSize = sizeof c;
  c.hwndOwner = page;
  // CF_BOTH and CF_WYSIWYG take in printer fonts, which the dialog lists from this printer
  // context.
  c.hDC = fonGetIC(FON_PRINTER);
  c.lpLogFont = font;
  // CF_INITTOLOGFONTSTRUCT makes the dialog start from `font`, and CF_ENABLETEMPLATE makes it use
  // the instance and template set below. CF_SHOWHELP needs an owner window, since the Help button
  // is reported to it by a registered message, which generalPageProc handles.
  c.Flags = CF_BOTH | CF_SHOWHELP | CF_INITTOLOGFONTSTRUCT | CF_WYSIWYG | CF_FORCEFONTEXIST | CF_ENABLETEMPLATE;
  c.hInstance = GetResourceInst();
  c.lpTemplateName = MAKEINTRESOURCEA(IsNewShell() == 1 ? kFontDialogNew : kFontDialog);
  // A cancelled dialog leaves the page as it was. Even a chosen font changes only the controls
  // here; nothing is stored until savePage runs.
  if (ChooseFontA(&c)) {
    // Both texts come through the one shared buffer: the caption is copied first.
    const std::string caption = GetRCString(nullptr, kWarningCaption);
    MessageBoxA(page, GetRCString(nullptr, kRestartWarning), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    SetDlgItemTextA(page, kFaceText, font->lfFaceName);
    SetDlgItemInt(page, kCharSetText, font->lfCharSet, FALSE);
    char script[64] = {};
    if (IsNewShell() == 1 && fonGetScriptName(font->lfFaceName, font->lfCharSet, script) && script[0])
      SetDlgItemTextA(page, kScriptText, script);
  }
  fastfree(font);
}

void savePage(HWND page) {
  // The three settings travel in one message, with their number in wParam. SendMessageA returns
  // only after the desktop has handled them, so the buffers can be released right afterwards.
  ProjVal writes[3] = {
      {kSection, "SystemFont", newValue(controlText(page, kFaceText)), 1},
      {kSection, "ScriptFont", newValue(controlText(page, kCharSetText)), 1},
      {kSection, "DisableHyperlinks", newValue(IsDlgButtonChecked(page, kHyperlinksBox) ? "True" : "False"), 1},
  };
  SendMessageA(desktopOf(page), WM_SETPROJVAL, 3, reinterpret_cast<LPARAM>(writes));
  for (ProjVal& w : writes) fastfree(w.value);
}

INT_PTR CALLBACK generalPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
      // For a property page, lParam points to its PROPSHEETPAGE, whose own lParam carries the
      // desktop handle put there by OpenPreferences. It has to be stored before loadPage, which
      // asks the desktop for the settings.
      SetPropA(page, kDesktopProperty, sheetPage ? reinterpret_cast<HANDLE>(sheetPage->lParam) : nullptr);
      loadPage(page);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lParam);
      if (!note) return FALSE;
      if (note->code == static_cast<UINT>(PSN_APPLY)) {
        savePage(page);
        // A dialog procedure hands a notification's result back through DWLP_MSGRESULT, which
        // counts only if the procedure returns TRUE.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
      if (note->code == static_cast<UINT>(PSN_HELP)) SendMessageA(desktopOf(page), WM_DOHELP, 0, kGeneralHelp);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != kChangeButton) return FALSE;
      chooseFont(page);
      return TRUE;
    case WM_HELP: SendMessageA(desktopOf(page), WM_DOHELP, 0, kGeneralHelp); return TRUE;
    case WM_DESTROY: RemovePropA(page, kDesktopProperty); return FALSE;
  }
  // The font dialog's Help button.
  if (message == RegisterWindowMessageA(HELPMSGSTRINGA)) SendMessageA(desktopOf(page), WM_DOHELP, 0, kFontHelp);
  return FALSE;
}

int CALLBACK sheetCallback(HWND sheet, UINT message, LPARAM) {
  if (message == PSCB_INITIALIZED && sheet) {
    SetWindowLongA(sheet, GWL_EXSTYLE, GetWindowLongA(sheet, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
    // Without WS_GROUP the Help button no longer starts a group of its own, so the arrow keys
    // reach it together with the buttons before it.
    if (HWND help = GetDlgItem(sheet, IDHELP))
      SetWindowLongA(help, GWL_STYLE, GetWindowLongA(help, GWL_STYLE) & ~WS_GROUP);
    ReplaceSheetButtons(sheet, message, 0);
  }
  return 1;
}

}  // namespace

INT_PTR OpenPreferences(HWND desktop, int startPage) {
  // The array order is the page numbering that callers use: startPage 0 is the General page and 3,
  // kPreferencesDesignerPage, the designer's. Moving a page means changing that constant too.
  PROPSHEETPAGEA pages[4];
  std::memset(pages, 0, sizeof pages);
  for (PROPSHEETPAGEA& p : pages) {
    p.dwSize = sizeof p;
    p.dwFlags = PSP_HASHELP;
    p.hInstance = GetResourceInst();
    p.lParam = reinterpret_cast<LPARAM>(desktop);
  }
  pages[0].pszTemplate = MAKEINTRESOURCEA(kGeneralPage);
  pages[0].pfnDlgProc = generalPageProc;
  GetDatabasePropPage(desktop, &pages[1]);
  GetZQEPropPage(desktop, &pages[2]);
  GetDesignerPropPage(desktop, &pages[3]);
  // Copied out of the shared resource buffer, because the header keeps a pointer to it until the
  // sheet closes.
  std::string caption = GetRCString(nullptr, kCaptionText);
  PROPSHEETHEADERA header;
  std::memset(&header, 0, sizeof header);
  header.dwSize = sizeof header;
  // PSH_PROPSHEETPAGE makes ppsp an array of page structures instead of handles. With
  // PSH_NOAPPLYNOW there is no Apply button, so savePage runs on OK.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | PSH_HASHELP;
  header.hwndParent = VNMgetFocusWindow(desktop);
  header.hInstance = GetResourceInst();
  header.pszCaption = caption.c_str();
  header.nPages = 4;
  // A page number out of range opens the General page: both -1 and 4 become 0.
  header.nStartPage = UINT(startPage >= 0 && startPage < 4 ? startPage : 0);
  header.ppsp = pages;
  header.pfnCallback = sheetCallback;
  // The sheet is modal, so the local pages, header and caption outlive it. A positive result means
  // that changes were saved; cancelling gives 0 and a failure -1, and both skip the steps below.
  INT_PTR result = PropertySheetA(&header);
  if (result > 0) {
    APdeskPropChange(desktop);
    SendMessageA(desktop, kMsgSaveNow, 1, 0);
  }
  return result;
}

}  // namespace deskrun
