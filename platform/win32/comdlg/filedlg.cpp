// The common file dialogs. The dialog of our own look holds a folder box over the drives and
// the current folder's parents, a list of the folder's subfolders, a list of its files, the
// name and type boxes, OK, Cancel and, when asked, Help. An Explorer-style caller adds a
// child dialog of its own template below these controls, whose procedure is the caller's
// hook; it hears the CDN_ notices and asks the dialog with CDM_ requests. An old-style
// caller gives a whole template that holds the same controls by id, and its hook sees every
// message of the dialog before the dialog does.
#include <windows.h>

#include "cdlgerror.h"

#include "win32/commctrl.h"
#include "win32/commdlg.h"
#include "win32/dlgtemplate.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

thread_local DWORD g_error = 0;

constexpr const char* kProperty = "VRCDLG";

struct FileDialog {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  bool explorer = false;
  bool multi = false;
  HWND main = nullptr;
  HWND child = nullptr;     // the Explorer-style hook dialog
  UINT fileOkMessage = 0;   // old-style hooks hear the accepted name through this message
  std::string folder;       // full DOS path: "C:\" or "C:\A\B"
  std::string pattern;      // a typed pattern; empty: the current filter's
  std::string defExt;
  bool hasDefExt = false;   // a default extension was asked for, even an empty one
  std::vector<std::pair<std::string, std::string>> filters;
  size_t filterIndex = 0;   // 0-based
};

FileDialog* DialogOf(HWND w) { return static_cast<FileDialog*>(GetPropA(w, kProperty)); }

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool Absolute(const std::string& s) { return (s.size() > 1 && s[1] == ':') || (!s.empty() && s[0] == '\\'); }

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string FullOf(const std::string& folder, const std::string& name) {
  std::string full = Absolute(name) ? name : Join(folder, name);
  char out[MAX_PATH * 2] = {};
  if (GetFullPathNameA(full.c_str(), sizeof out, out, nullptr)) full = out;
  return full;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool IsDirectory(const std::string& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFile(const std::string& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

size_t FilePart(const std::string& path) {
  size_t at = path.find_last_of("\\:");
  return at == std::string::npos ? 0 : at + 1;
}

bool ValidName(const std::string& name) {
  for (unsigned char c : name)
    if (c < 32 || std::strchr("<>|\"", c)) return false;
  return true;
}

bool LessNoCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }

// The parts of a pattern list such as "*.db;*.dbf" or "*.txt *.asc".
std::vector<std::string> Patterns(const std::string& list) {
  std::vector<std::string> out;
  std::string part;
  for (char c : list + ";") {
    if (c == ';' || c == ' ') {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return out;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool Matches(const char* pattern, const char* name) {
  for (; *pattern; pattern++, name++) {
    if (*pattern == '*') {
      for (const char* rest = name;; rest++) {
        if (Matches(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != '?' && Upper(*pattern) != Upper(*name))
      return false;
  }
  return !*name;
}

// "*.*" and "*" take every name, also one without a dot.
bool MatchesAny(const std::vector<std::string>& patterns, const std::string& name) {
  for (const std::string& p : patterns)
    if (p == "*.*" || Matches(p.c_str(), name.c_str())) return true;
  return false;
}

std::string CurrentPattern(const FileDialog& d) {
  if (!d.pattern.empty()) return d.pattern;
  if (d.filterIndex < d.filters.size()) return d.filters[d.filterIndex].second;
  return "*.*";
}

// Sends a notice to the Explorer-style hook; its answer (DWLP_MSGRESULT) comes back.
LONG_PTR Notify(FileDialog& d, UINT code, LPSTR file = nullptr) {
  if (!d.child || !(d.ofn->Flags & OFN_ENABLEHOOK) || !d.ofn->lpfnHook) return 0;
  OFNOTIFYA n = {};
  n.hdr.hwndFrom = d.main;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = d.ofn;
  n.pszFile = file;
  SetWindowLongPtrA(d.child, DWLP_MSGRESULT, 0);
  SendMessageA(d.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  return GetWindowLongPtrA(d.child, DWLP_MSGRESULT);
}

std::vector<std::string> Drives() {
  std::vector<std::string> out;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; i++)
    if (mask & (1u << i)) out.push_back(std::string(1, char('A' + i)) + ":\\");
  return out;
}

void FillFolderBox(FileDialog& d) {
  HWND box = GetDlgItem(d.main, cmb2);
  if (!box) return;
  SendMessageA(box, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> items;
  for (const std::string& drive : Drives()) {
    items.push_back(drive);
    if (d.folder.size() > 3 && lstrcmpiA(d.folder.substr(0, 3).c_str(), drive.c_str()) == 0) {
      for (size_t at = d.folder.find('\\', 3);; at = d.folder.find('\\', at + 1)) {
        items.push_back(d.folder.substr(0, at));
        if (at == std::string::npos) break;
      }
    }
  }
  LRESULT selected = 0;
  for (const std::string& item : items) {
    LRESULT i = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (lstrcmpiA(item.c_str(), d.folder.c_str()) == 0) selected = i;
  }
  SendMessageA(box, CB_SETCURSEL, WPARAM(selected), 0);
  SetDlgItemTextA(d.main, stc1, d.folder.c_str());
}

void FillLists(FileDialog& d) {
  std::vector<std::string> folders, files;
  std::vector<std::string> patterns = Patterns(CurrentPattern(d));
  WIN32_FIND_DATAA found = {};
  HANDLE h = FindFirstFileA(Join(d.folder, "*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        folders.push_back(name);
      } else if (MatchesAny(patterns, name)) {
        files.push_back(name);
      }
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  std::sort(folders.begin(), folders.end(), LessNoCase);
  std::sort(files.begin(), files.end(), LessNoCase);
  if (d.folder.size() > 3) folders.insert(folders.begin(), "..");
  for (auto [id, names] : {std::pair<int, std::vector<std::string>*>{lst2, &folders}, {lst1, &files}}) {
    HWND list = GetDlgItem(d.main, id);
    if (!list) continue;
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& n : *names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
}

void EnterFolder(FileDialog& d, const std::string& folder, bool notify) {
  std::string full = FullOf(d.folder, folder);
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  d.folder = full;
  // An old-style dialog works in the current directory, which it puts back at the end.
  if (!d.explorer) SetCurrentDirectoryA(full.c_str());
  FillFolderBox(d);
  FillLists(d);
  if (notify) Notify(d, CDN_FOLDERCHANGE);
}

std::string EditText(HWND main) {
  char text[4096] = {};
  GetDlgItemTextA(main, edt1, text, sizeof text);
  return text;
}

// The names of a text: one, or several in double quotes.
std::vector<std::string> NamesOf(const std::string& text) {
  std::vector<std::string> out;
  std::string t = Trim(text);
  if (t.empty() || t[0] != '"') {
    if (!t.empty()) out.push_back(t);
    return out;
  }
  for (size_t at = 0; (at = t.find('"', at)) != std::string::npos;) {
    size_t end = t.find('"', at + 1);
    if (end == std::string::npos) {
      out.push_back(t.substr(at + 1));
      break;
    }
    if (end > at + 1) out.push_back(t.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return out;
}

void SelectionToEdit(FileDialog& d) {
  HWND list = GetDlgItem(d.main, lst1);
  if (!list) return;
  std::vector<std::string> names;
  if (d.multi) {
    LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    std::vector<int> items(count > 0 ? size_t(count) : 0);
    if (count > 0) SendMessageA(list, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(items.data()));
    for (int i : items) {
      char text[MAX_PATH] = {};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
  } else {
    LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (i >= 0) {
      char text[MAX_PATH] = {};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
  }
  if (names.empty()) return;
  std::string text;
  if (names.size() == 1) {
    text = names[0];
  } else {
    for (const std::string& n : names) text += (text.empty() ? "\"" : " \"") + n + "\"";
  }
  SetDlgItemTextA(d.main, edt1, text.c_str());
  Notify(d, CDN_SELCHANGE);
}

// Writes the accepted names into the caller's buffer; false (with the error set) when they
// do not fit.
bool WriteResult(FileDialog& d, const std::vector<std::string>& fulls) {
  OPENFILENAMEA* o = d.ofn;
  std::string block;
  WORD offset = 0, extension = 0;
  if (fulls.size() == 1) {
    block = fulls[0];
    offset = WORD(FilePart(block));
    size_t dot = block.rfind('.');
    extension = WORD(dot != std::string::npos && dot >= offset ? dot + 1 : block.size());
    block += '\0';
  } else {
    block = d.folder + '\0';
    offset = WORD(block.size());
    for (const std::string& f : fulls) block += f.substr(FilePart(f)) + '\0';
    block += '\0';
  }
  if (!o->lpstrFile || o->nMaxFile < block.size()) {
    g_error = FNERR_BUFFERTOOSMALL;
    if (o->lpstrFile && o->nMaxFile >= 2) {
      WORD need = WORD(std::min<size_t>(block.size(), 0xFFFF));
      std::memcpy(o->lpstrFile, &need, 2);
    }
    return false;
  }
  std::memcpy(o->lpstrFile, block.data(), block.size());
  o->nFileOffset = offset;
  o->nFileExtension = extension;
  if (o->lpstrFileTitle && o->nMaxFileTitle) {
    std::string title = fulls.size() == 1 ? fulls[0].substr(offset) : std::string();
    lstrcpynA(o->lpstrFileTitle, title.c_str(), int(o->nMaxFileTitle));
  }
  return true;
}

std::string Caption(const FileDialog& d) {
  if (d.ofn->lpstrTitle && *d.ofn->lpstrTitle) return d.ofn->lpstrTitle;
  return d.save ? "Save As" : "Open";
}

// The extension a bare name gets: the chosen filter's first one where it names one ("*.txt",
// "*.tar.gz"; "*." names the empty one, and the name stays bare), else the default extension.
std::string ChosenExtension(const FileDialog& d) {
  if (d.filterIndex < d.filters.size()) {
    std::vector<std::string> patterns = Patterns(d.filters[d.filterIndex].second);
    if (!patterns.empty() && patterns[0].size() >= 2 && patterns[0].compare(0, 2, "*.") == 0) {
      const std::string ext = patterns[0].substr(2);
      if (ext.empty() || (!HasWildcards(ext) && ext.front() != '.' && ext.back() != '.')) return ext;
    }
  }
  return d.defExt;
}

int Ask(FileDialog& d, const std::string& text, UINT type) { return MessageBoxA(d.main, text.c_str(), Caption(d).c_str(), type); }

// The hook's verdict on an accepted name: true refuses it. An Explorer-style hook's dialog
// hears CDN_FILEOK, then FILEOKSTRING as a message sent to it: a nonzero answer to either
// (the hook's DWLP_MSGRESULT, or what a window procedure put in its place answers) refuses.
bool HookRefuses(FileDialog& d) {
  if (d.explorer) {
    if (Notify(d, CDN_FILEOK, d.ofn->lpstrFile) != 0) return true;
    if (!d.child || !(d.ofn->Flags & OFN_ENABLEHOOK) || !d.ofn->lpfnHook) return false;
    SetWindowLongPtrA(d.child, DWLP_MSGRESULT, 0);
    return SendMessageA(d.child, RegisterWindowMessageA(FILEOKSTRINGA), 0, reinterpret_cast<LPARAM>(d.ofn)) != 0;
  }
  if (!(d.ofn->Flags & OFN_ENABLEHOOK) || !d.ofn->lpfnHook || !d.fileOkMessage) return false;
  SetWindowLongPtrA(d.main, DWLP_MSGRESULT, 0);
  UINT_PTR answer = d.ofn->lpfnHook(d.main, d.fileOkMessage, 0, reinterpret_cast<LPARAM>(d.ofn));
  return answer != 0 || GetWindowLongPtrA(d.main, DWLP_MSGRESULT) != 0;
}

void Ok(FileDialog& d) {
  std::string text = Trim(EditText(d.main));
  if (text.empty()) return;
  std::vector<std::string> names = NamesOf(text);
  if (names.empty()) return;
  if (names.size() > 1 && !d.multi) {
    Ask(d, text + "\nThe file name is not valid.", MB_OK | MB_ICONWARNING);
    return;
  }
  if (names.size() == 1) {
    const std::string& name = names[0];
    if (HasWildcards(name)) {
      size_t part = FilePart(name);
      if (part) EnterFolder(d, name.substr(0, part), true);
      d.pattern = name.substr(part);
      SetDlgItemTextA(d.main, edt1, d.pattern.c_str());
      FillLists(d);
      return;
    }
    std::string full = FullOf(d.folder, name);
    if (IsDirectory(full)) {
      EnterFolder(d, full, true);
      SetDlgItemTextA(d.main, edt1, "");
      return;
    }
  }
  std::vector<std::string> fulls;
  for (std::string name : names) {
    if (!ValidName(name)) {
      Ask(d, name + "\nThe file name is not valid.", MB_OK | MB_ICONWARNING);
      return;
    }
    std::string full = FullOf(d.folder, name);
    size_t part = FilePart(full);
    if (d.hasDefExt && full.find('.', part) == std::string::npos && !IsFile(full)) {
      std::string ext = ChosenExtension(d);
      if (!ext.empty()) full += "." + ext;
    }
    if ((d.ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && part && !IsDirectory(full.substr(0, part))) {
      Ask(d, full + "\nThe path does not exist.", MB_OK | MB_ICONWARNING);
      return;
    }
    bool exists = IsFile(full);
    if ((d.ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
      Ask(d, full.substr(part) + "\nFile not found.\nPlease verify the correct file name was given.", MB_OK | MB_ICONWARNING);
      return;
    }
    if (d.save && exists && (d.ofn->Flags & OFN_OVERWRITEPROMPT) &&
        Ask(d, full.substr(part) + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING) != IDYES)
      return;
    fulls.push_back(full);
  }
  if (!WriteResult(d, fulls)) {
    EndDialog(d.main, 0);
    return;
  }
  if (HookRefuses(d)) return;
  EndDialog(d.main, 1);
}

LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
  if (buffer && size > text.size()) std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return LRESULT(text.size() + 1);
}

// A request of the hook (CDM_); -1 when it is none.
bool Request(FileDialog& d, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
  switch (message) {
    case CDM_GETSPEC: answer = CopyOut(EditText(d.main), wParam, lParam); return true;
    case CDM_GETFILEPATH: {
      std::vector<std::string> names = NamesOf(EditText(d.main));
      std::string path = names.size() == 1 ? FullOf(d.folder, names[0]) : d.folder;
      answer = CopyOut(path, wParam, lParam);
      return true;
    }
    case CDM_GETFOLDERPATH: answer = CopyOut(d.folder, wParam, lParam); return true;
    case CDM_SETCONTROLTEXT:
      SetDlgItemTextA(d.main, int(wParam), reinterpret_cast<LPCSTR>(lParam));
      answer = 0;
      return true;
    case CDM_HIDECONTROL:
      ShowWindow(GetDlgItem(d.main, int(wParam)), SW_HIDE);
      answer = 0;
      return true;
    case CDM_SETDEFEXT:
      d.defExt = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      d.hasDefExt = lParam != 0;
      answer = 0;
      return true;
  }
  return false;
}

void Command(FileDialog& d, WORD id, WORD code) {
  switch (id) {
    case IDOK: Ok(d); return;
    case IDCANCEL: EndDialog(d.main, 0); return;
    case pshHelp:
      if (d.explorer) Notify(d, CDN_HELP);
      return;
    case cmb1:
      if (code == CBN_SELCHANGE) {
        LRESULT i = SendDlgItemMessageA(d.main, cmb1, CB_GETCURSEL, 0, 0);
        if (i >= 0) {
          d.filterIndex = size_t(i);
          d.ofn->nFilterIndex = DWORD(i + 1);
          d.pattern.clear();
          FillLists(d);
          Notify(d, CDN_TYPECHANGE);
        }
      }
      return;
    case cmb2:
      if (code == CBN_SELCHANGE) {
        HWND box = GetDlgItem(d.main, cmb2);
        LRESULT i = SendMessageA(box, CB_GETCURSEL, 0, 0);
        char text[MAX_PATH] = {};
        if (i >= 0 && SendMessageA(box, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text)) > 0)
          EnterFolder(d, text, true);
      }
      return;
    case lst2:
      if (code == LBN_DBLCLK) {
        HWND list = GetDlgItem(d.main, lst2);
        LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
        char text[MAX_PATH] = {};
        if (i >= 0 && SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text)) > 0)
          EnterFolder(d, Join(d.folder, text), true);
      }
      return;
    case lst1:
      if (code == LBN_SELCHANGE) SelectionToEdit(d);
      if (code == LBN_DBLCLK) {
        SelectionToEdit(d);
        Ok(d);
      }
      return;
  }
}

void ParseFilter(FileDialog& d) {
  const char* f = d.ofn->lpstrFilter;
  while (f && *f) {
    std::string text = f;
    f += text.size() + 1;
    std::string pattern = f;
    f += pattern.size() + 1;
    d.filters.emplace_back(text, pattern);
    if (pattern.empty()) break;
  }
  DWORD index = d.ofn->nFilterIndex;
  d.filterIndex = index >= 1 && index <= d.filters.size() ? index - 1 : 0;
}

void Initialise(FileDialog& d) {
  SetWindowTextA(d.main, Caption(d).c_str());
  ParseFilter(d);
  if (HWND types = GetDlgItem(d.main, cmb1)) {
    SendMessageA(types, CB_RESETCONTENT, 0, 0);
    for (auto& [text, pattern] : d.filters) SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(types, CB_SETCURSEL, WPARAM(d.filterIndex), 0);
  }
  if (d.ofn->lpstrDefExt) {
    d.defExt = d.ofn->lpstrDefExt;
    d.hasDefExt = true;
  }
  // The start: the initial folder, else the folder of the name given, else the current one.
  std::string name = d.ofn->lpstrFile ? d.ofn->lpstrFile : "";
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof current, current);
  std::string folder = current;
  size_t part = FilePart(name);
  if (part && IsDirectory(FullOf(folder, name.substr(0, part)))) {
    folder = FullOf(folder, name.substr(0, part));
    name = name.substr(part);
  }
  if (d.ofn->lpstrInitialDir && *d.ofn->lpstrInitialDir && IsDirectory(FullOf(folder, d.ofn->lpstrInitialDir)))
    folder = FullOf(folder, d.ofn->lpstrInitialDir);
  if (!HasWildcards(name)) {
    SetDlgItemTextA(d.main, edt1, name.c_str());
  } else {
    d.pattern = name;
    SetDlgItemTextA(d.main, edt1, name.c_str());
  }
  SendDlgItemMessageA(d.main, edt1, EM_LIMITTEXT, 4095, 0);
  if (!(d.ofn->Flags & OFN_SHOWHELP) && d.explorer) ShowWindow(GetDlgItem(d.main, pshHelp), SW_HIDE);
  EnterFolder(d, folder, false);
}

// The Explorer-style child's own procedure: the hook is of another type than a dialog
// procedure, so it is called through its own type, never through DLGPROC. The child keeps the
// OPENFILENAME it was made for (from its WM_INITDIALOG, or from its parent's dialog for the
// messages before it) until it goes.
constexpr const char* kHookProperty = "VRCDLGHOOK";
INT_PTR CALLBACK ChildHookProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* o = static_cast<OPENFILENAMEA*>(GetPropA(w, kHookProperty));
  if (!o) {
    if (message == WM_INITDIALOG) {
      o = reinterpret_cast<OPENFILENAMEA*>(lParam);
    } else if (FileDialog* d = DialogOf(GetParent(w))) {
      o = d->ofn;
    }
    if (o) SetPropA(w, kHookProperty, o);
  }
  INT_PTR answer = 0;
  if (o && (o->Flags & OFN_ENABLEHOOK) && o->lpfnHook) answer = INT_PTR(o->lpfnHook(w, message, wParam, lParam));
  if (message == WM_NCDESTROY) RemovePropA(w, kHookProperty);
  return answer;
}

// Places the Explorer-style hook dialog below the common controls and makes room for it.
void AddChild(FileDialog& d) {
  OPENFILENAMEA* o = d.ofn;
  DLGPROC proc = (o->Flags & OFN_ENABLEHOOK) && o->lpfnHook ? ChildHookProc : nullptr;
  if (!proc) proc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
  if (o->Flags & OFN_ENABLETEMPLATE) {
    d.child = CreateDialogParamA(o->hInstance, o->lpTemplateName, d.main, proc, reinterpret_cast<LPARAM>(o));
  } else if (o->Flags & OFN_ENABLEHOOK) {
    // A hook without a template gets an empty child of its own.
    struct {
      DLGTEMPLATE t;
      WORD menu, cls, title;
    } empty = {{WS_CHILD | WS_VISIBLE | DS_CONTROL | WS_CLIPSIBLINGS, 0, 0, 0, 0, 1, 1}, 0, 0, 0};
    d.child = CreateDialogIndirectParamA(nullptr, &empty.t, d.main, proc, reinterpret_cast<LPARAM>(o));
  }
  if (!d.child) return;
  RECT client = {}, child = {}, outer = {};
  GetClientRect(d.main, &client);
  GetWindowRect(d.child, &child);
  GetWindowRect(d.main, &outer);
  int w = child.right - child.left, h = child.bottom - child.top;
  SetWindowPos(d.child, nullptr, 0, client.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  int grow = std::max(0, w - (client.right - client.left));
  SetWindowPos(d.main, nullptr, 0, 0, outer.right - outer.left + grow, outer.bottom - outer.top + h,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(d.child, SW_SHOW);
}

// The dialog over the middle of its owner (of the screen without one), kept on the screen; the
// focus in the file name, where a user types.
void PlaceAndFocus(FileDialog& d) {
  RECT dialog{}, over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetWindowRect(d.main, &dialog);
  const RECT screen = over;
  if (HWND owner = GetWindow(d.main, GW_OWNER); owner && IsWindowVisible(owner) && !IsIconic(owner))
    GetWindowRect(owner, &over);
  const int width = dialog.right - dialog.left, height = dialog.bottom - dialog.top;
  int x = over.left + (over.right - over.left - width) / 2, y = over.top + (over.bottom - over.top - height) / 2;
  x = std::max<int>(screen.left, std::min<int>(x, screen.right - width));
  y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - height));
  SetWindowPos(d.main, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetFocus(GetDlgItem(d.main, edt1));
}

INT_PTR CALLBACK DialogProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  FileDialog* d = message == WM_INITDIALOG ? reinterpret_cast<FileDialog*>(lParam) : DialogOf(w);
  if (!d) return FALSE;
  LPOFNHOOKPROC oldHook = !d->explorer && (d->ofn->Flags & OFN_ENABLEHOOK) ? d->ofn->lpfnHook : nullptr;
  if (message == WM_INITDIALOG) {
    d->main = w;
    SetPropA(w, kProperty, d);
    Initialise(*d);
    if (d->explorer) {
      AddChild(*d);
      PlaceAndFocus(*d);
      // The hook hears the dialog ready, then the folder it opened on as its first change.
      Notify(*d, CDN_INITDONE);
      Notify(*d, CDN_FOLDERCHANGE);
      return FALSE;
    }
    PlaceAndFocus(*d);
    // An old-style hook that answers FALSE has set the focus itself.
    if (oldHook && !oldHook(w, message, wParam, reinterpret_cast<LPARAM>(d->ofn))) return FALSE;
    SetFocus(GetDlgItem(w, edt1));
    return FALSE;
  }
  if (oldHook && message != WM_DESTROY && oldHook(w, message, wParam, lParam)) return TRUE;
  LRESULT answer = 0;
  if (message >= CDM_FIRST && message <= CDM_SETDEFEXT) {
    if (!Request(*d, message, wParam, lParam, answer)) return FALSE;
    SetWindowLongPtrA(w, DWLP_MSGRESULT, answer);
    return TRUE;
  }
  switch (message) {
    case WM_COMMAND: Command(*d, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_DESTROY:
      if (oldHook) oldHook(w, message, wParam, lParam);
      RemovePropA(w, kProperty);
      return FALSE;
  }
  return FALSE;
}

using vrplat::dialogs::TemplateWriter;
using namespace vrplat::dialogs::atoms;

INT_PTR RunOwnLook(FileDialog& d) {
  TemplateWriter t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_3DLOOK | WS_CLIPCHILDREN, 282, 164);
  t.Item(kStatic, "Look &in:", stc4, SS_LEFT, 6, 8, 40, 8);
  t.Item(kCombo, "", cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 48, 6, 170, 100);
  t.Item(kStatic, "", stc1, SS_LEFT | SS_NOPREFIX, 6, 22, 270, 8);
  t.Item(kListBox, "", lst2, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, 6, 32, 96, 90);
  t.Item(kListBox, "", lst1,
         LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | (d.multi ? LBS_EXTENDEDSEL : 0), 106,
         32, 170, 90);
  t.Item(kStatic, "File &name:", stc3, SS_LEFT, 6, 130, 52, 8);
  t.Item(kEdit, "", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 128, 156, 12);
  t.Item(kStatic, "Files of &type:", stc2, SS_LEFT, 6, 148, 52, 8);
  t.Item(kCombo, "", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 146, 156, 80);
  t.Item(kButton, d.save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 222, 127, 54, 14);
  t.Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 222, 145, 54, 14);
  t.Item(kButton, "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 222, 6, 54, 14);
  return DialogBoxIndirectParamA(nullptr, t.Done(), d.ofn->hwndOwner, DialogProc, reinterpret_cast<LPARAM>(&d));
}

BOOL Run(OPENFILENAMEA* ofn, bool save) {
  g_error = 0;
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
    g_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    g_error = CDERR_NOHOOK;
    return FALSE;
  }
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    if (!ofn->hInstance) {
      g_error = CDERR_NOHINSTANCE;
      return FALSE;
    }
    if (!FindResourceA(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG)) {
      g_error = CDERR_FINDRESFAILURE;
      return FALSE;
    }
  }
  if (!ofn->lpstrFile || ofn->nMaxFile < 2) {
    g_error = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  if (!ValidName(std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)))) {
    g_error = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  d.explorer = (ofn->Flags & OFN_EXPLORER) || !(ofn->Flags & OFN_ENABLEHOOK);
  d.multi = (ofn->Flags & OFN_ALLOWMULTISELECT) && d.explorer;
  INT_PTR answer;
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof current, current);
  if (!d.explorer) {
    d.fileOkMessage = RegisterWindowMessageA(FILEOKSTRINGA);
    answer = ofn->Flags & OFN_ENABLETEMPLATE ? DialogBoxParamA(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner,
                                                               DialogProc, reinterpret_cast<LPARAM>(&d))
                                             : RunOwnLook(d);
  } else {
    answer = RunOwnLook(d);
  }
  if (!d.explorer) SetCurrentDirectoryA(current);
  if (answer < 0) {
    g_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  return answer == 1 && !g_error;
}

}  // namespace

WINBASEAPI BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, false); }
WINBASEAPI BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, true); }
WINBASEAPI DWORD WINAPI CommDlgExtendedError(void) { return g_error; }

namespace vrplat::dialogs {
void SetCommonDialogError(DWORD code) { g_error = code; }
DWORD CommonDialogError() { return g_error; }
}  // namespace vrplat::dialogs

WINBASEAPI short WINAPI GetFileTitleA(LPCSTR file, LPSTR title, WORD size) {
  if (!file) return -1;
  std::string name = file;
  name = name.substr(FilePart(name));
  if (name.empty()) return -1;
  if (!title || size <= name.size()) return short(name.size() + 1);
  std::memcpy(title, name.c_str(), name.size() + 1);
  return 0;
}
