// The Find and Replace dialog of text objects: the dialog over the find run, its status line,
// its enabling and what closing gives back.
#include <cstdio>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "coresvc/resload.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "deskproto/messages.h"

namespace textobj {

namespace {

constexpr UINT kSetStatus = WM_SETSTATUS, kHelpRequest = WM_HELPKEY, kDoHelp = WM_DOHELP;
constexpr int kFindEnd = 0, kFindCancelled = 33091;

// One instance lives in txtSearch's frame while the dialog runs, and the dialog window holds only
// a pointer to it under the property "l". shownStatus and shownError remember what the status line
// last received, so status can skip a repeat. field and document may both be null.
struct FindDialog {
  TxtFindRun run;
  UIObject* field;
  int lastFocus;
  int shownStatus, shownError;
  UIManager* document;
};

// Null until start has set the property and again once closeDialog has removed it; findProc leaves
// messages outside that span unhandled.
FindDialog* dialogOf(HWND dialog) { return static_cast<FindDialog*>(GetPropA(dialog, "l")); }

void status(HWND, FindDialog* d) {
  const int id = txtFindStatus(&d->run);
  // Id 7525 stands for any error, so the id alone does not show a change: two different errors in
  // a row both give 7525, and only the differing lastError gets the second one written.
  if (id == d->shownStatus && (id != 7525 || d->run.lastError == d->shownError)) return;
  d->shownStatus = id;
  d->shownError = d->run.lastError;
  char text[160] = {};
  if (id == 7525) {
    const char* own = ErrorToString(AppGetInfo(), DWORD(d->run.lastError));
    if (own && *own) std::snprintf(text, 128, "%s", own);
    else APloadStringA(nullptr, 7525, text, sizeof text);
  } else if (id == 7527) {
    // The loaded string is itself the printf format, so a translation of 7527 may hold at most one
    // conversion, and that one for an int.
    char format[128] = {};
    APloadStringA(nullptr, 7527, format, sizeof format);
    std::snprintf(text, sizeof text, format, int(d->run.count));
  } else {
    APloadStringA(nullptr, UINT(id), text, sizeof text);
  }
  if (d->document && d->document->window)
    SendMessageA(d->document->window, kSetStatus, 1, reinterpret_cast<LPARAM>(text));
}

// Editing may be restricted by the document (its edit flags and permission bit).
// Not built: the document's edit restrictions; every document allows replacing.
bool mayReplace(const FindDialog*) { return true; }

// The find button needs text in 7511. Button 7521 also needs option bit 0x20, the same test
// replace makes before a single replacement; 7522 does without it.
void enable(HWND dialog, FindDialog* d) {
  EnableWindow(GetDlgItem(dialog, 7520), GetWindowTextLengthA(GetDlgItem(dialog, 7511)) > 0);
  const bool replace = mayReplace(d);
  for (int id : {7512, 7513, 7522}) EnableWindow(GetDlgItem(dialog, id), replace);
  EnableWindow(GetDlgItem(dialog, 7521), replace && (d->run.options & 0x20));
}

void readTexts(HWND dialog, FindDialog* d) {
  GetDlgItemTextA(dialog, 7511, d->run.find, sizeof d->run.find);
  GetDlgItemTextA(dialog, 7513, d->run.replace, sizeof d->run.replace);
}

void scrollToCaret(FindDialog* d) {
  caretOnOff(d->run.text, 0, 0);
  caretOnOff(d->run.text, isEditing(d->run.text) ? 1 : 0, 1);
}

void find(HWND dialog, FindDialog* d) {
  readTexts(dialog, d);
  d->run.focus = 0;
  d->run.count = 0;
  HCURSOR was = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
  // progress is set before status and the search follows, so the line is written before the search
  // holds up this thread; it is back at 0 when status is asked for the result.
  d->run.progress = 0xFFFE;
  status(dialog, d);
  txtFindNext(&d->run);
  d->run.progress = 0;
  SetCursor(was);
  status(dialog, d);
  scrollToCaret(d);
  enable(dialog, d);
}

// A field's text is replaced only where the field may be edited; its refusal is the error the
// status line shows.
bool fieldAllows(HWND dialog, FindDialog* d) {
  // Without a field there is nothing to ask, and the text may be replaced.
  FormField* f = d->field ? FFfield(d->field) : nullptr;
  if (!f) return true;
  const int rc = FFcanEdit(f, 1);
  if (!rc) return true;
  d->run.lastError = rc;
  d->run.focus = 0;
  status(dialog, d);
  return false;
}

void replace(HWND dialog, FindDialog* d, bool all) {
  if (!mayReplace(d)) return;
  if (!all && !(d->run.options & 0x20)) return;
  if (!fieldAllows(dialog, d)) return;
  readTexts(dialog, d);
  d->run.focus = 0;
  if (all) {
    HCURSOR was = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
    d->run.progress = 0xFFFF;
    status(dialog, d);
    txtFindReplaceAll(&d->run);
    SetCursor(was);
  } else {
    d->run.count = 0;
    txtFindReplace(&d->run);
  }
  status(dialog, d);
  scrollToCaret(d);
  enable(dialog, d);
}

// Both OK and Cancel end here. The edit texts are read before the run is closed, so it closes with
// what was last typed, and code becomes the dialog's result.
void closeDialog(HWND dialog, FindDialog* d, INT_PTR code) {
  readTexts(dialog, d);
  txtFindClose(&d->run);
  if (d->document && d->document->window) SendMessageA(d->document->window, kSetStatus, 1, reinterpret_cast<LPARAM>(""));
  if (d->document) FMreleaseDC(d->document);
  RemovePropA(dialog, "l");
  EndDialog(dialog, code);
}

void start(HWND dialog, FindDialog* d) {
  // The property goes first: filling the edit controls below sends notifications back into
  // findProc, which finds its data only through it.
  SetPropA(dialog, "l", d);
  CenterWindow(dialog);
  // Pairs of control id and string id; a string that fails to load leaves the control's own text
  // standing.
  const int texts[][2] = {{7520, 7510}, {7510, 7502}, {7512, 7503}, {7514, 7504}, {7518, 7508}};
  for (auto& t : texts) {
    char s[128] = {};
    if (APloadStringA(nullptr, UINT(t[1]), s, sizeof s) > 0) SetDlgItemTextA(dialog, t[0], s);
  }
  // This limits typing only; text set by SetDlgItemTextA is not cut by it.
  SendDlgItemMessageA(dialog, 7511, EM_LIMITTEXT, 127, 0);
  SendDlgItemMessageA(dialog, 7513, EM_LIMITTEXT, 127, 0);
  TEXTOBJ* t = d->run.text;
  txtFindOpen(&d->run, t);
  d->run.focus = 7511;
  d->lastFocus = 7520;
  // No longer the 0 left by initialization, so that even a first status id of 0 would be written.
  d->shownStatus = -1;
  SetDlgItemTextA(dialog, 7511, d->run.find);
  SetDlgItemTextA(dialog, 7513, d->run.replace);
  // Set again because filling 7513 sends a change notification, whose handler moves focus to 7513.
  d->run.focus = 7511;
  status(dialog, d);
  // Held until closeDialog releases it under the same test for a document.
  if (d->document) FMgetDC(d->document);
  // Bit 0x8 is shown inverted and bit 0x1 directly: options 0x9 leaves 7514 unchecked and 7518
  // checked.
  CheckDlgButton(dialog, 7514, (d->run.options & 0x8) ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, 7518, (d->run.options & 0x1) ? BST_CHECKED : BST_UNCHECKED);
  enable(dialog, d);
  SetFocus(GetDlgItem(dialog, 7511));
}

INT_PTR CALLBACK findProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    start(dialog, reinterpret_cast<FindDialog*>(lParam));
    // FALSE keeps the focus start has put on 7511; TRUE would let Windows move it to the default
    // control.
    return FALSE;
  }
  FindDialog* d = dialogOf(dialog);
  if (!d) return FALSE;
  if (message == kHelpRequest) {
    SendMessageA(AppGetInfo()->hwndDesktop, kDoHelp, 0, 107);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDOK: closeDialog(dialog, d, kFindEnd); return TRUE;
    case IDCANCEL: closeDialog(dialog, d, kFindCancelled); return TRUE;
    case 9: SendMessageA(AppGetInfo()->hwndDesktop, kDoHelp, 0, 107); return TRUE;
    case 7511:
    case 7513:
      if (code == EN_SETFOCUS || code == EN_CHANGE || code == EN_UPDATE) {
        d->run.focus = id;
        // Only a change alters the text, so gaining the focus refreshes the status and buttons
        // without reading the controls again.
        if (code == EN_CHANGE) readTexts(dialog, d);
        status(dialog, d);
        enable(dialog, d);
      } else if (code == EN_KILLFOCUS) {
        d->run.focus = 0;
      }
      return TRUE;
    case 7514:
    case 7518:
      if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
        const bool on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        // Checking 7514 clears 0x8 and checking 7518 sets 0x1, matching how start shows them: from
        // options 0x1, unchecking 7514 gives 0x9.
        if (id == 7514) d->run.options = on ? d->run.options & ~0x8u : d->run.options | 0x8;
        else d->run.options = on ? d->run.options | 0x1 : d->run.options & ~0x1u;
      }
      return TRUE;
    case 7520: d->lastFocus = id; find(dialog, d); return TRUE;
    case 7521: d->lastFocus = id; replace(dialog, d, false); return TRUE;
    case 7522: d->lastFocus = id; replace(dialog, d, true); return TRUE;
  }
  return FALSE;
}

}  // namespace
}  // namespace textobj

using namespace textobj;

// Returns kTxtBadArgument when the object is no text, else the dialog's result: 0 after OK, 33091
// after Cancel.
int txtSearch(UIObject* text, UIObject* field) {
  TEXTOBJ* t = asText(text);
  if (!t) return kTxtBadArgument;
  APregisterDialogClasses();
  FindDialog d{};
  d.run.text = t;
  d.field = field;
  d.document = documentOf(t);
  HWND owner = d.document ? d.document->window : nullptr;
  return int(APdialogBoxParam(nullptr, MAKEINTRESOURCEA(7500), owner, findProc, reinterpret_cast<LPARAM>(&d)));
}
