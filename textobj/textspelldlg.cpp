// The spell-check dialog: one modal dialog for every spelling check, driven by the caller's
// word call-backs, over the check of the spelling component (connecting, the checking loop,
// replacing, skipping and adding words), with its button states and the Add Word dialog.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "textspell.h"

namespace textobj {

namespace {

constexpr UINT kFillSuggestions = 1035, kFinished = 1036, kGoOn = 1037;
enum ButtonState { kStart = 7594, kReplace = 7595, kStop = 7609 };
constexpr int kScopes[] = {7598, 7599, 7610, 7611, 7597, 7613};

// The dialog's state: one check runs at a time in the process.
struct SpellDialog {
  SpellCheckState check;
  SpellWordCallbacks callbacks;
  int scopeKind, autostart;
  ButtonState state;
  bool userTyped;
  char lastSuggestion[128];
};
SpellDialog* gDialog = nullptr;

std::string loadString(UINT id) {
  char s[256] = {};
  APloadStringA(nullptr, id, s, sizeof s);
  return s;
}

void showMessage(HWND dialog, UINT text, UINT buttons = MB_OK | MB_ICONEXCLAMATION) {
  MessageBoxA(dialog, loadString(text).c_str(), loadString(7584).c_str(), buttons);
}

void setState(HWND dialog, SpellDialog* d, ButtonState state) {
  d->state = state;
  if (state == kStart || state == kStop) {
    SendDlgItemMessageA(dialog, 7525, LB_RESETCONTENT, 0, 0);
    d->lastSuggestion[0] = 0;
    SetDlgItemTextA(dialog, 7524, "");
    SetDlgItemTextA(dialog, 7526, "");
  }
  EnableWindow(GetDlgItem(dialog, 7528), state == kReplace);
  EnableWindow(GetDlgItem(dialog, 7529), state == kReplace);
  EnableWindow(GetDlgItem(dialog, 7530), state != kStop);
  const char* caption = state == kStart ? "&Start" : state == kReplace ? "&Replace" : "&Stop";
  HWND button = GetDlgItem(dialog, 7527);
  EnableWindow(button, TRUE);
  SetWindowTextA(button, caption);
  for (int id : {7528, 7529, 7530}) SendDlgItemMessageA(dialog, id, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendMessageA(dialog, DM_SETDEFID, 7527, 0);
}

// The selected suggestion (or the text given) into the replacement box, unless the user has
// typed there.
void suggestionToBox(HWND dialog, SpellDialog* d, const char* text) {
  if (d->userTyped) {
    d->lastSuggestion[0] = 0;
    return;
  }
  HWND list = GetDlgItem(dialog, 7525);
  const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
  char entry[128] = {};
  if (at != LB_ERR && SendMessageA(list, LB_GETTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof entry)) {
    SendMessageA(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(entry));
  } else if (text) {
    std::snprintf(entry, sizeof entry, "%s", text);
  } else {
    return;
  }
  std::snprintf(d->lastSuggestion, sizeof d->lastSuggestion, "%s", entry);
  SetDlgItemTextA(dialog, 7524, entry);
}

void fillSuggestions(HWND dialog, SpellDialog* d, const char* word) {
  HWND list = GetDlgItem(dialog, 7525);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& s : d->check.suggestions) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  if (!d->check.suggestions.empty()) SendMessageA(list, LB_SETCURSEL, 0, 0);
  suggestionToBox(dialog, d, word);
}

// Runs the check to the next misspelled word (the dialog shows it) or to the end.
void checkingLoop(HWND dialog, SpellDialog* d, const char* start) {
  if (d->check.busy) return;
  d->userTyped = false;
  setState(dialog, d, kStop);
  d->check.dialog = dialog;
  if (spellCheckLoop(&d->check, start)) {
    SetDlgItemTextA(dialog, 7526, d->check.notFound);
    fillSuggestions(dialog, d, d->check.notFound);
    setState(dialog, d, kReplace);
  } else if (d->check.interrupted) {
    setState(dialog, d, kStart);
  } else {
    PostMessageA(dialog, kFinished, 0, 0);
  }
  SetFocus(GetDlgItem(dialog, 7524));
}

void replace(HWND dialog, SpellDialog* d) {
  char text[128] = {};
  GetDlgItemTextA(dialog, 7524, text, sizeof text);
  if (!*text || !d->check.callbacks.replaceWord) return;
  if (d->check.callbacks.replaceWord(text) != 0) return;
  PostMessageA(dialog, d->check.pending ? kGoOn : kFinished, 0, 0);
}

INT_PTR CALLBACK addWordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    CenterWindow(dialog);
    SendDlgItemMessageA(dialog, 7593, EM_LIMITTEXT, 127, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    char word[128] = {};
    GetDlgItemTextA(dialog, 7593, word, sizeof word);
    if (*word && gDialog) spellAdd(&gDialog->check, word);
    EndDialog(dialog, 1);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK noWordListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindow(dialog);
    SetDlgItemTextA(dialog, 7591, reinterpret_cast<const char*>(lParam));
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

// The name of a language code: "English-U.S.  (US)", or "- Other -  (??)" when the code has
// no name of its own.
std::string languageName(const char* code) {
  for (UINT id = 7550; id <= 7582; ++id) {
    const std::string name = loadString(id);
    const std::size_t open = name.rfind('(');
    if (open != std::string::npos && name.compare(open + 1, 2, code) == 0 && std::strlen(code) == 2) return name;
  }
  return loadString(7549);
}

// Help of the spelling dialogs from the help file the registry names.
// Not built: the check that the help feature is installed (the feature installer); help counts
// as installed.
void ShowSpellHelp(HWND window, DWORD context) {
  char path[144];
  if (!FindHelpFile(path, sizeof path)) return;
  DoCallHelp(window, path, context ? HELP_CONTEXT : HELP_FINDER, context);
}

INT_PTR CALLBACK languageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  SpellDialog* d = gDialog;
  HWND list = GetDlgItem(dialog, 7535);
  if (message == WM_HELP) {
    ShowSpellHelp(dialog, 2637);
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    CenterWindow(dialog);
    for (UINT id = 7549; id <= 7582; ++id) {
      const std::string name = loadString(id);
      if (name.empty()) continue;
      const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(id));
    }
    SendDlgItemMessageA(dialog, 7536, EM_LIMITTEXT, 2, 0);
    SetDlgItemTextA(dialog, 7536, d->check.language);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == 7535 && code == LBN_SELCHANGE) {
    char entry[128] = {};
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at != LB_ERR && SendMessageA(list, LB_GETTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof entry)) {
      SendMessageA(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(entry));
      const char* open = std::strrchr(entry, '(');
      const char* close = open ? std::strchr(open, ')') : nullptr;
      if (open && close) SetDlgItemTextA(dialog, 7536, std::string(open + 1, close).c_str());
    }
    return TRUE;
  }
  if (id == 7536 && code == EN_CHANGE) {
    char typed[8] = {};
    GetDlgItemTextA(dialog, 7536, typed, sizeof typed);
    SendMessageA(list, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(languageName(typed).c_str()));
    return TRUE;
  }
  if (id == 7538) {
    char typed[8] = {};
    GetDlgItemTextA(dialog, 7536, typed, sizeof typed);
    if (std::strlen(typed) != 2 || !std::isalnum(static_cast<unsigned char>(typed[0])) ||
        !std::isalnum(static_cast<unsigned char>(typed[1]))) {
      showMessage(dialog, 7588);
      return TRUE;
    }
    const bool changed = std::strcmp(typed, d->check.language) != 0;
    if (changed) {
      // The check starts over in the new language; its place (the word not found) is kept.
      char old[3], notFound[128];
      std::memcpy(old, d->check.language, sizeof old);
      std::memcpy(notFound, d->check.notFound, sizeof notFound);
      const bool beep = d->check.beep, numbers = d->check.numbers, capitals = d->check.capitals;
      spellDisconnect(&d->check);
      const int rc = spellConnect(&d->check, &d->callbacks, typed);
      if (rc) {
        showMessage(dialog, rc == kSpellNoWordList ? 7587 : 7586);
        spellConnect(&d->check, &d->callbacks, old);
      }
      std::memcpy(d->check.notFound, notFound, sizeof notFound);
      d->check.beep = beep, d->check.numbers = numbers, d->check.capitals = capitals;
      if (rc) return TRUE;
      // Not built: the writing-tools library that keeps the current and the default language.
    }
    EndDialog(dialog, changed ? 1 : 0);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (id == 7540) {
    ShowSpellHelp(dialog, 2637);
    return TRUE;
  }
  return FALSE;
}

// The Options button: an edge after its state, the button face, its caption and a black
// triangle pointing down at its right.
void drawOptions(const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  const RECT whole = r;
  int inset = 1;
  if (item->itemState & ODS_DISABLED) {
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  } else if (item->itemState & ODS_SELECTED) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  } else if (item->itemState & ODS_FOCUS) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT);
    inset = 2;
  } else {
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  }
  InflateRect(&r, -inset, -inset);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (item->itemState & ODS_FOCUS) {
    RECT focus = r;
    InflateRect(&focus, -1, -1);
    DrawFocusRect(dc, &focus);
  }
  char caption[101] = {};
  GetWindowTextA(item->hwndItem, caption, sizeof caption);
  RECT text = r;
  OffsetRect(&text, 0, -1);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(item->hwndItem, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  DrawTextA(dc, caption, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  if (oldFont) SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  const POINT triangle[3] = {{whole.right - 19, whole.top + 2}, {whole.right - 9, whole.top + 2}, {whole.right - 14, whole.top + 7}};
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Polygon(dc, triangle, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

void options(HWND dialog, SpellDialog* d) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 7541, "&Language...");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (d->check.beep ? MF_CHECKED : 0), 7542, "&Beep on misspelled");
  AppendMenuA(menu, MF_STRING | (d->check.numbers ? MF_CHECKED : 0), 7543, "Check words with &numbers");
  AppendMenuA(menu, MF_STRING | (d->check.capitals ? MF_CHECKED : 0), 7544, "Check &irregular capitalization");
  RECT r{};
  GetWindowRect(dialog, &r);
  TrackPopupMenu(menu, TPM_LEFTALIGN, r.right - 208, r.top + 58, 0, dialog, nullptr);
  DestroyMenu(menu);
}

void fillScopes(HWND dialog, SpellDialog* d) {
  HWND list = GetDlgItem(dialog, 7596);
  const int first = d->scopeKind == 0 ? 0 : 1;
  for (int i = first; i < 6; ++i) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(loadString(UINT(kScopes[i])).c_str()));
  int chosen = 0;  // "Field"
  if (d->scopeKind == 1) chosen = (d->autostart ? 3 : 5) - first;
  SendMessageA(list, CB_SETCURSEL, WPARAM(chosen), 0);
  if (d->scopeKind == 0) {
    EnableWindow(list, FALSE);
    EnableWindow(GetDlgItem(dialog, 7600), FALSE);
  }
}

bool start(HWND dialog, SpellDialog* d) {
  CenterWindow(dialog);
  // Not built: the writing-tools language library; the language starts as "US".
  const int rc = spellConnect(&d->check, &d->callbacks, "US");
  if (rc == 7586) {
    showMessage(dialog, 7586);
    return false;
  }
  if (rc == kSpellNoWordList) {
    std::string name = loadString(7559);
    APdialogBoxParam(nullptr, MAKEINTRESOURCEA(7590), dialog, noWordListProc, reinterpret_cast<LPARAM>(name.c_str()));
    return false;
  }
  if (rc) {
    showMessage(dialog, 7587);
    return false;
  }
  d->check.pending = false;
  d->check.capitals = true;
  d->check.numbers = d->check.beep = false;
  EnableWindow(GetDlgItem(dialog, 7527), FALSE);
  fillScopes(dialog, d);
  setState(dialog, d, d->autostart ? kStop : kStart);
  if (d->autostart) PostMessageA(dialog, kGoOn, 0, 0);
  return true;
}

void scopeChosen(HWND dialog, SpellDialog* d) {
  if (!d->check.callbacks.setScope) return;
  char text[64] = {};
  const int n = GetDlgItemTextA(dialog, 7596, text, sizeof text);
  int scope = -1;
  if (n <= 49)
    for (int id : kScopes)
      if (loadString(UINT(id)) == text) scope = id;
  d->check.callbacks.setScope(&scope);
}

void typed(HWND dialog, SpellDialog* d) {
  char text[128] = {};
  GetDlgItemTextA(dialog, 7524, text, sizeof text);
  if (*text) EnableWindow(GetDlgItem(dialog, 7527), TRUE);
  if (*text && std::strcmp(text, d->lastSuggestion) != 0) {
    d->userTyped = true;
    // Suggestions for the typed text, whatever the check of it says.
    if (auto* c = static_cast<SpellComponent*>(d->check.component)) {
      std::vector<std::string> out;
      if (c->suggestions(text, &out) == 0) {
        d->check.suggestions = out;
        fillSuggestions(dialog, d, nullptr);
      } else {
        showMessage(dialog, 7589);
      }
    }
  } else if (*text) {
    d->userTyped = false;
  }
  if (!*text && d->state == kReplace) {
    EnableWindow(GetDlgItem(dialog, 7527), FALSE);
    SendDlgItemMessageA(dialog, 7525, LB_RESETCONTENT, 0, 0);
  }
}

INT_PTR CALLBACK spellProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SpellDialog* d = gDialog;
  if (message == WM_INITDIALOG) {
    if (!start(dialog, d)) EndDialog(dialog, 0);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    spellDisconnect(&d->check);
    return FALSE;
  }
  if (message == kGoOn) {
    checkingLoop(dialog, d, nullptr);
    return TRUE;
  }
  if (message == WM_HELP) {
    ShowSpellHelp(dialog, 2630);
    return TRUE;
  }
  if (message == WM_DRAWITEM && wParam == 7531) {
    drawOptions(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  if (message == kFinished) {
    UpdateWindow(dialog);
    if (MessageBoxA(dialog, loadString(7585).c_str(), loadString(7584).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
      EndDialog(dialog, 1);
    else
      setState(dialog, d, kStart);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case 7527:
      if (d->state == kStart) {
        setState(dialog, d, kStop);
        if (d->check.callbacks.restart) d->check.callbacks.restart();
        checkingLoop(dialog, d, nullptr);
      } else if (d->state == kReplace) {
        replace(dialog, d);
      } else {
        d->check.busy = false;
        setState(dialog, d, kStart);
      }
      return TRUE;
    case 7528: checkingLoop(dialog, d, nullptr); return TRUE;
    case 7529:
      if (auto* c = static_cast<SpellComponent*>(d->check.component)) c->addWord(d->check.notFound, 0);
      checkingLoop(dialog, d, nullptr);
      return TRUE;
    case 7530: {
      char word[128] = {};
      GetDlgItemTextA(dialog, 7526, word, sizeof word);
      if (!*word) {
        APdialogBoxParam(nullptr, MAKEINTRESOURCEA(7592), dialog, addWordProc, 0);
      } else {
        spellAdd(&d->check, word);
        checkingLoop(dialog, d, nullptr);
      }
      return TRUE;
    }
    case 7531: options(dialog, d); return TRUE;
    case 7541: {
      char word[128] = {};
      GetDlgItemTextA(dialog, 7526, word, sizeof word);
      if (APdialogBoxParam(nullptr, MAKEINTRESOURCEA(7534), dialog, languageProc, 0) && *word) {
        const std::string start = word;
        checkingLoop(dialog, d, start.c_str());
      }
      return TRUE;
    }
    // The options are the check's own: the word list behind it has none to keep.
    case 7542: d->check.beep = !d->check.beep; return TRUE;
    case 7543: d->check.numbers = !d->check.numbers; return TRUE;
    case 7544: d->check.capitals = !d->check.capitals; return TRUE;
    case 7533: ShowSpellHelp(dialog, 2630); return TRUE;
    case IDCANCEL:
      d->check.busy = false;
      EndDialog(dialog, 2);
      return TRUE;
    case 7525:
      if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
        d->userTyped = false;
        suggestionToBox(dialog, d, nullptr);
        if (code == LBN_DBLCLK) replace(dialog, d);
      }
      return TRUE;
    case 7524:
      if (code == EN_CHANGE) typed(dialog, d);
      return TRUE;
    case 7596:
      if (code == CBN_SELENDOK || code == CBN_SELCHANGE) scopeChosen(dialog, d);
      return TRUE;
  }
  return FALSE;
}

}  // namespace
}  // namespace textobj

using namespace textobj;

int StartSpellCheck(HWND owner, HINSTANCE module, int scopeKind, int autostart, const SpellWordCallbacks* callbacks) {
  if (gDialog || !callbacks) return 0;  // one check at a time
  APregisterDialogClasses();
  SpellDialog d{};
  d.callbacks = *callbacks;
  d.scopeKind = scopeKind;
  d.autostart = autostart;
  gDialog = &d;
  const INT_PTR rc = APdialogBoxParam(module, MAKEINTRESOURCEA(7523), owner, spellProc, MAKELPARAM(scopeKind, autostart));
  gDialog = nullptr;
  return int(rc);
}
