// The hook of the file-object dialogs: the Alias box over the session's aliases, the table
// list that stands for the folder and file lists while a server alias is chosen, the option
// buttons, help through the desktop, the hiding of temporary files, and the checks of a
// name before the common dialog accepts it.
#include <windows.h>

#include "win32/commctrl.h"
#include "win32/commdlg.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/dlgutil.h"
#include "coresvc/errstack.h"
#include "coresvc/fsdrag.h"
#include "coresvc/fsselect.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "fsdlg.h"
#include "deskproto/messages.h"

namespace csfshook {

constexpr char kProp[] = "FSL";
constexpr int kAliasBox = 1138, kTypeBox = 1136, kTypeLabel = 1089, kFolderText = 1088, kHelpButton = 1038;
constexpr int kTableList = 4002, kOwnName = 4007, kOwnNewName = 4012, kTableCaption = 4009, kTableKindLabel = 4028,
              kTableKind = 4029, kDataModel = 4008, kOwnNameLabel = 4011;
constexpr UINT kMsgInitialServer = 1025, kMsgLatch = 1026, kMsgRemoveTemps = 1027;
constexpr UINT kDoHelp = WM_DOHELP;
constexpr UINT kNone = 24815, kRunSql = 24816, kEditSql = 24817, kUserTables = 24850, kAllTables = 24852;
constexpr UINT kWorkName = 24481, kPrivName = 24637, kOverwrite = 25002, kWarning = 25001;
constexpr WORD kBadExtension = 33055, kNotFound = 33049, kBadName = 33067, kCharset = 37386;

HWND g_current = nullptr;

FSDLGSTATE* StateOf(HWND w) {
  auto* ofn = static_cast<OPENFILENAMEA*>(GetPropA(w, kProp));
  return ofn ? reinterpret_cast<FSDLGSTATE*>(ofn->lCustData) : nullptr;
}

bool Explorer(const FSDLGSTATE* st) { return st->flags & FSD_EXPLORER; }
bool TableMode(const FSDLGSTATE* st) { return st->flags & FSD_TABLELIST; }

// A control of the hook's dialog, else of the dialog that holds the common controls.
HWND Control(const FSDLGSTATE* st, int id) {
  HWND w = GetDlgItem(st->dialog, id);
  return w ? w : GetDlgItem(st->mainDialog, id);
}

HWND OwnNameEdit(const FSDLGSTATE* st) {
  HWND w = GetDlgItem(st->dialog, kOwnName);
  return w ? w : GetDlgItem(st->dialog, kOwnNewName);
}

std::string Text(HWND w, int size = 1028) {
  std::vector<char> buffer(size_t(size) + 1, 0);
  if (w) GetWindowTextA(w, buffer.data(), size);
  return buffer.data();
}

std::string Load(UINT id) {
  LPSTR s = GetRCString(nullptr, id);
  return s ? s : "";
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Trimmed, with one pair of enclosing quotes removed.
std::string Unquote(const std::string& text) {
  std::string t = Trim(text);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"' && t.find('"', 1) == t.size() - 1)
    t = t.substr(1, t.size() - 2);
  return t;
}

bool SeveralNames(const std::string& t) {
  size_t quotes = 0;
  for (char c : t) quotes += c == '"';
  return quotes > 2;
}

std::string Extension(const std::string& name) {
  size_t slash = name.find_last_of("\\:"), dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

bool IsServerEntry(const FSINFO* fs, LONG index) {
  return index >= 0 && DWORD(index) < fs->pathCount && fs->paths[index].kind == FSK_SERVER;
}

std::string FullPath(FSINFO* fs, const std::string& text) {
  char name[FS_NAME_MAX] = {}, full[FS_NAME_MAX * 2] = {};
  lstrcpynA(name, text.c_str(), sizeof name);
  if (VNMfullPathname(fs->session, name, full)) return text;
  return full;
}

void SetEdit(HWND edit, const std::string& text) {
  if (edit) SetWindowTextA(edit, text.c_str());
}

// The code's own message, followed by the name or extension it is about on a line of its own:
// a text given to the error stack is the whole message.
void ShowError(FSINFO* fs, WORD code, const std::string& data) {
  OpenErrorStack(fs->app);
  if (data.empty()) {
    LogErrorStack(fs->app, code, 1);
  } else {
    LPSTR text = ErrorToString(fs->app, code);
    const std::string message = (text && text[0] ? std::string(text) + "\r\n" : std::string()) + data;
    if (text) fastfree(text);
    LogErrorStackString(fs->app, code, 1, message.c_str());
  }
  CloseErrorStack(fs->app);
}

void Help(FSINFO* fs) {
  if (fs->helpId) SendMessageA(fs->owner, kDoHelp, 0, fs->helpId);
}

// Every item of the file and folder lists whose name begins with two underscores goes.
void RemoveTemporaries(FSDLGSTATE* st) {
  for (int id : {lst1, lst2}) {
    HWND list = GetDlgItem(st->mainDialog, id);
    if (!list) continue;
    for (LRESULT i = SendMessageA(list, LB_GETCOUNT, 0, 0) - 1; i >= 0; i--) {
      char text[MAX_PATH] = {};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      if (std::strlen(text) > 2 && text[0] == '_' && text[1] == '_') SendMessageA(list, LB_DELETESTRING, WPARAM(i), 0);
    }
  }
}

void PumpMain(FSDLGSTATE* st) {
  MSG msg;
  for (int n = 0; n < 64 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); n++) {
    if (!IsDialogMessageA(st->mainDialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// The index of the path entry shown by an Alias box item.
LONG EntryOfItem(HWND box, LRESULT item) {
  return item < 0 ? -1 : LONG(SendMessageA(box, CB_GETITEMDATA, WPARAM(item), 0));
}

void SelectEntryInBox(FSDLGSTATE* st, LONG entry) {
  HWND box = GetDlgItem(st->dialog, kAliasBox);
  for (LRESULT i = 0; i < SendMessageA(box, CB_GETCOUNT, 0, 0); i++)
    if (EntryOfItem(box, i) == entry) {
      SendMessageA(box, CB_SETCURSEL, WPARAM(i), 0);
      return;
    }
}

// The kind of the selected file type: the record's kinds by position, 0 beyond them.
LONG KindOfType(const FSINFO* fs, LONG position) {
  return position >= 0 && DWORD(position) < fs->typeCount ? fs->types[position] : 0;
}

// The table list emptied and filled again from the selected alias; false when that failed.
// Explorer-style dialogs show it in the list view, old-style ones in the list box.
bool RefillTableList(FSDLGSTATE* st) {
  if (st->tableView) return FSfillShellList(st, st->tableView) == 0;
  HWND list = GetDlgItem(st->dialog, kTableList);
  if (!list) return false;
  DLGdestroyHLB(list);
  DLGinitHLB(list);
  OpenErrorStack(st->fs->app);
  bool ok = FSfillFileList(st->dialog, st->fs) != 0;
  CloseErrorStack(st->fs->app);
  return ok;
}

void TableKindFromBox(FSDLGSTATE* st, bool refill) {
  LRESULT sel = SendMessageA(Control(st, kTableKind), CB_GETCURSEL, 0, 0);
  LONG kind = sel == 1 ? FILEOBJ_ALL_TABLES : FILEOBJ_TABLES;
  bool changed = kind != st->fs->curKind;
  st->fs->curKind = kind;
  if (refill && changed) RefillTableList(st);
}

void ShowMode(FSDLGSTATE* st, bool on) {
  for (int id : {kOwnName, kOwnNewName, kOwnNameLabel, kTableList, kTableCaption, kTableKind, kTableKindLabel}) {
    if (HWND w = GetDlgItem(st->dialog, id)) {
      ShowWindow(w, on ? SW_SHOW : SW_HIDE);
      EnableWindow(w, on);
    }
  }
  if (st->tableView) {
    ShowWindow(st->tableView, on ? SW_SHOW : SW_HIDE);
    EnableWindow(st->tableView, on);
  }
  for (int id : {edt1, lst1, lst2, kFolderText, kTypeBox, kTypeLabel, stc3}) {
    if (HWND w = GetDlgItem(st->mainDialog, id)) {
      if (!Explorer(st) && id == stc3) continue;
      ShowWindow(w, on ? SW_HIDE : SW_SHOW);
      EnableWindow(w, !on);
    }
  }
}

// The list view takes the table list's place in the hook's child, between the table caption
// and the label of the table name (the child lies below the common controls, so the folder
// list's own place is outside it); hidden until the mode is shown.
void PlaceTableView(FSDLGSTATE* st) {
  HWND caption = GetDlgItem(st->dialog, kTableCaption), label = GetDlgItem(st->dialog, kOwnNameLabel);
  if (!caption || !label) return;
  RECT c{}, l{};
  GetWindowRect(caption, &c);
  GetWindowRect(label, &l);
  MapWindowPoints(nullptr, st->dialog, reinterpret_cast<POINT*>(&c), 2);
  MapWindowPoints(nullptr, st->dialog, reinterpret_cast<POINT*>(&l), 2);
  int top = c.bottom + 2, bottom = l.top - 4;
  if (bottom <= top) return;
  ShowWindow(st->tableView, SW_HIDE);
  SetWindowPos(st->tableView, nullptr, c.left, top, c.right - c.left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CheckRadioGroup(FSDLGSTATE* st) {
  HWND d = st->dialog;
  LONG f = st->fs->flags;
  int last = GetDlgItem(d, 4030) ? 4030 : 4020;
  CheckRadioButton(d, 4019, last, (f & FSF_VISUALQUERY) && last == 4030 ? 4030 : (f & FSF_DESIGNMODE) ? 4020 : 4019);
}

void Option(FSDLGSTATE* st, int id, DWORD bit) {
  st->flags &= ~bit;
  if (IsDlgButtonChecked(st->dialog, id)) st->flags |= bit;
}

LRESULT CALLBACK NameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

void FillAliasBox(FSDLGSTATE* st, HWND box, FSINFO* fs) {
  SendMessageA(box, CB_RESETCONTENT, 0, 0);
  LRESULT selected = -1;
  for (DWORD i = 0; i < fs->pathCount; i++) {
    const char* path = fs->paths[i].path;
    if (path[0] != ':' && !(LONG(i) == fs->curPath && !st->aliasName[0])) continue;
    LRESULT item = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path));
    SendMessageA(box, CB_SETITEMDATA, WPARAM(item), LPARAM(i));
    if (st->aliasName[0] ? lstrcmpiA(path, st->aliasName) == 0 : (LONG(i) == fs->curPath && i > 0)) selected = item;
  }
  std::string none = Load(kNone);
  LRESULT item = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
  SendMessageA(box, CB_SETITEMDATA, WPARAM(item), LPARAM(fs->pathCount));
  if (selected < 0) selected = FSfindAlias(st->dialog, ":WORK:");
  if (selected >= 0) {
    SendMessageA(box, CB_SETCURSEL, WPARAM(selected), 0);
  } else {
    SelectEntryInBox(st, fs->curPath);
  }
}

}  // namespace csfshook

void FSsetCurrentFileDialog(HWND window) { csfshook::g_current = window; }
SRVAPI HWND FScurrentFileDialog(void) { return csfshook::g_current; }

SRVAPI LONG FSfindAlias(HWND dialog, LPCSTR alias) {
  FSDLGSTATE* st = csfshook::StateOf(dialog);
  HWND box = GetDlgItem(st ? st->dialog : dialog, csfshook::kAliasBox);
  if (!box || !alias) return -1;
  LONG at = LONG(SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(alias)));
  if (at >= 0) return at;
  UINT other = lstrcmpiA(alias, ":WORK:") == 0 ? csfshook::kWorkName : lstrcmpiA(alias, ":PRIV:") == 0 ? csfshook::kPrivName : 0;
  if (!other) return -1;
  std::string name = ":" + csfshook::Load(other) + ":";
  at = LONG(SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str())));
  return at >= 0 ? at : -1;
}

SRVAPI BOOL FSshowTableList(FSDLGSTATE* st, HWND dialog, BOOL on) {
  if (!st) return FALSE;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (on && st->tableView && (st->flags & FSD_OWNCONTROLS)) csfshook::PlaceTableView(st);
  if (on) {
    HWND kinds = csfshook::Control(st, csfshook::kTableKind);
    if (kinds && SendMessageA(kinds, CB_GETCOUNT, 0, 0) <= 0) {
      for (UINT id : {csfshook::kUserTables, csfshook::kAllTables}) {
        std::string t = csfshook::Load(id);
        SendMessageA(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
      }
      SendMessageA(kinds, CB_SETCURSEL, 0, 0);
    }
  }
  csfshook::ShowMode(st, on);
  if (on) {
    csfshook::TableKindFromBox(st, false);
  } else if (HWND types = GetDlgItem(st->mainDialog, csfshook::kTypeBox)) {
    st->fs->curKind = csfshook::KindOfType(st->fs, LONG(SendMessageA(types, CB_GETCURSEL, 0, 0)));
  }
  st->nameEdit = on ? csfshook::OwnNameEdit(st) : GetDlgItem(st->mainDialog, edt1);
  if (st->nameEdit) SetFocus(st->nameEdit);
  BOOL ok = TRUE;
  if (on) {
    ok = csfshook::RefillTableList(st) ? TRUE : FALSE;
    if (!ok) {
      csfshook::ShowMode(st, false);
      st->nameEdit = GetDlgItem(st->mainDialog, edt1);
    }
  }
  SetCursor(old);
  return ok;
}

SRVAPI BOOL FSselectAlias(HWND dialog, LONG index, FSINFO* fs, BOOL typed) {
  FSDLGSTATE* st = csfshook::StateOf(dialog);
  if (!st || !fs) return FALSE;
  if (st->flags & FSD_SWITCHING) return TRUE;
  if (index < 0 || DWORD(index) >= fs->pathCount) return TRUE;
  LONG previous = fs->curPath;
  bool wasTable = csfshook::TableMode(st), server = fs->paths[index].kind == FSK_SERVER;
  if (server)
    st->flags |= FSD_TABLELIST;
  else
    st->flags &= ~FSD_TABLELIST;
  fs->curPath = index;
  BOOL ok = TRUE;
  if (server && !wasTable) {
    if (!csfshook::Text(st->nameEdit).empty()) {
      csfshook::SetEdit(st->nameEdit, "");
      st->flags |= FSD_EMPTIED;
      PostMessageA(st->dialog, csfshook::kMsgLatch, 1, reinterpret_cast<LPARAM>(st));
    }
    ok = FSshowTableList(st, st->dialog, TRUE);
    if (!ok) st->flags &= ~DWORD(FSD_EMPTIED);
  } else if (!server && wasTable) {
    csfshook::SetEdit(st->nameEdit, "");
    FSshowTableList(st, st->dialog, FALSE);
  }
  if (ok) {
    if (server) {
      csfshook::SetEdit(st->nameEdit, "");
      if (wasTable) ok = csfshook::RefillTableList(st) ? TRUE : FALSE;
    } else {
      std::string full = csfshook::FullPath(fs, fs->paths[index].path);
      HWND edit = GetDlgItem(st->mainDialog, edt1);
      std::string kept = typed ? std::string() : csfshook::Text(edit);
      DWORD saved = st->flags;
      st->flags |= FSD_CHECKING;  // the dialog reads the path without a check
      csfshook::SetEdit(edit, full);
      PostMessageA(st->mainDialog, WM_COMMAND, IDOK, 0);
      csfshook::PumpMain(st);
      csfshook::RemoveTemporaries(st);
      st->flags = (st->flags & ~DWORD(FSD_CHECKING)) | (saved & FSD_CHECKING);
      if (!typed) csfshook::SetEdit(edit, kept);
    }
  }
  if (!ok) {
    if (server && !wasTable) {
      csfshook::ShowMode(st, false);
      st->nameEdit = GetDlgItem(st->mainDialog, edt1);
    } else if (!server && wasTable) {
      csfshook::SetEdit(st->nameEdit, "");
    }
    fs->curPath = previous;
  }
  if (typed || !ok) {
    st->flags |= FSD_SWITCHING;
    csfshook::SelectEntryInBox(st, ok ? index : previous);
    st->flags &= ~DWORD(FSD_SWITCHING);
  }
  if (!ok) {
    if (csfshook::IsServerEntry(fs, previous))
      st->flags |= FSD_TABLELIST;
    else
      st->flags &= ~FSD_TABLELIST;
  }
  return ok;
}

SRVAPI BOOL FSkindAccepts(FSINFO* fs, const PathSpec* spec, LPCSTR text) {
  if (!fs || !text) return TRUE;
  if (spec && (spec->server || !spec->hasExtension)) return TRUE;
  if (FSkindHasNoExtension(fs->curKind)) return TRUE;
  std::string ext = csfshook::Extension(text);
  if (ext.empty()) return TRUE;
  ext = ext.substr(1);
  bool wild = ext.find_first_of("*?") != std::string::npos;
  for (DWORD i = 0; i < fs->typeCount; i++) {
    char list[96] = {};
    VNMfileObjExtension(fs->types[i], list);
    std::string part;
    for (char c : std::string(list) + ";") {
      if (c != ';' && c != ' ') {
        part += c;
        continue;
      }
      size_t dot = part.rfind('.');
      std::string entry = dot == std::string::npos ? std::string() : part.substr(dot + 1);
      part.clear();
      if (entry.empty()) continue;
      if (entry == "*") return TRUE;
      if (wild ? WildcardMatch(entry.c_str(), ext.c_str()) != 0 : lstrcmpiA(entry.c_str(), ext.c_str()) == 0) return TRUE;
    }
  }
  return FALSE;
}

SRVAPI WORD FScheckName(FSINFO* fs, LPSTR text, PathSpec* spec) {
  if (!fs || !text || !spec) return csfshook::kBadName;
  const char* base = fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount ? fs->paths[fs->curPath].path : "";
  std::memset(spec, 0, sizeof *spec);
  if (WORD r = VNMdecomposePathSpec(fs->owner, spec, fs->curKind, text, base)) return r;
  PathSpec b{};
  VNMdecomposePathSpec(fs->owner, &b, fs->curKind, base, "");
  if (spec->alias[0]) {
    if (!VNMfindDB(fs->session, spec->alias)) return 37376;
    if (spec->server && (fs->flags & FSF_NOSERVERS)) return 37383;
  }
  auto isDirectory = [&](PathSpec s) {
    if (s.pattern[0] == '*') s.pattern[0] = 0;
    char composed[FS_NAME_MAX * 2] = {};
    VNMcomposePathSpec(&s, composed);
    std::string full = csfshook::FullPath(fs, composed);
    return !full.empty() && VNMcheckPath(full.c_str()) == 0;
  };
  if (!spec->alias[0] && !spec->directory[0]) {
    std::strcpy(spec->alias, b.alias);
    std::strcpy(spec->directory, b.directory);
    spec->server = b.server;
    if (spec->pattern[0] && spec->pattern[0] != '*') {
      PathSpec d = *spec;
      std::string dir = std::string(d.directory);
      if (!dir.empty() && dir.back() != '\\') dir += '\\';
      dir += d.pattern;
      if (dir.size() < sizeof d.directory) {
        std::strcpy(d.directory, dir.c_str());
        d.pattern[0] = 0;
        if (isDirectory(d)) *spec = d;
      }
    }
  } else if (spec->directory[0] && !spec->alias[0] && !isDirectory(*spec)) {
    PathSpec d = *spec;
    d.pattern[0] = 0;
    if (!isDirectory(d)) {
      std::strcpy(spec->alias, b.alias);
      spec->server = b.server;
    }
  }
  if (spec->server) {
    DWORD ld = VNMgetAliasLdObj(fs->session, spec->alias);
    char there[FS_NAME_MAX * 2] = {}, back[FS_NAME_MAX * 2] = {};
    VNMansiToOemLd(text, there, ld);
    VNMoemToAnsiLd(there, back, ld);
    if (std::strcmp(back, text) != 0) {
      lstrcpynA(text, back, FS_NAME_MAX);
      return csfshook::kCharset;
    }
  } else if (spec->pattern[0] && !std::strchr(spec->pattern, ';') && !VNMhasWildCards(spec->pattern)) {
    char out[FS_NAME_MAX * 2] = {};
    if (!ValidateFileName(nullptr, spec->pattern, out)) return csfshook::kBadName;
  }
  if (fs->flags & FSF_DIRONLY) spec->pattern[0] = 0;
  char composed[FS_NAME_MAX * 2] = {};
  if (WORD r = VNMcomposePathSpec(spec, composed)) return r;
  lstrcpynA(text, composed, FS_NAME_MAX);
  return 0;
}

namespace csfshook {

// The start of a check: null (accept at once) without a state or while a check runs; else the
// state, now marked as checking, with a typed name passed on to the record.
FSDLGSTATE* BeginCheck(HWND dialog) {
  FSDLGSTATE* st = StateOf(dialog);
  if (!st || (st->flags & FSD_CHECKING)) return nullptr;
  st->flags |= FSD_CHECKING;
  if (st->flags & FSD_TYPED) st->fs->editChanged = 1;
  return st;
}

}  // namespace csfshook

SRVAPI BOOL FSvalidateFileName(HWND dialog, WPARAM wParam, LPARAM lParam, BOOL full) {
  FSDLGSTATE* st = csfshook::BeginCheck(dialog);
  if (!st) return TRUE;
  FSINFO* fs = st->fs;
  BOOL verdict = TRUE;
  auto done = [&](BOOL v) {
    if (v && (st->flags & FSD_TYPED)) {
      fs->editChanged = 1;
      st->flags &= ~DWORD(FSD_TYPED);
    }
    st->flags &= ~DWORD(FSD_CHECKING);
    return v;
  };
  if (csfshook::TableMode(st)) {
    fs->lastError = 0;
    if (wParam && FScommandMsg(st->dialog, wParam, lParam, fs) == 0) {
      std::string name = csfshook::Unquote(csfshook::Text(st->nameEdit));
      if (st->accept && !st->accept(fs, csfshook::FullPath(fs, name).c_str(), st->acceptData)) return done(FALSE);
      st->flags |= FSD_TABLEACCEPTED;
      st->rejectLatch = 1;
      PostMessageA(st->mainDialog, WM_COMMAND, IDCANCEL, 0);
    }
    // The common dialog never opens a table list's name itself.
    return done(FALSE);
  }
  PostMessageA(st->dialog, csfshook::kMsgRemoveTemps, 0, reinterpret_cast<LPARAM>(st));
  if (!full || csfshook::IsServerEntry(fs, fs->curPath)) return done(verdict);
  char spec[2100] = {};
  if (csfshook::Explorer(st))
    SendMessageA(st->mainDialog, CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
  else
    GetWindowTextA(st->nameEdit, spec, sizeof spec);
  std::string raw = spec, name = csfshook::Unquote(raw);
  bool changed = name != raw;
  if (name.empty()) return done(TRUE);
  if (csfshook::SeveralNames(raw)) return done((fs->flags & FSF_MULTISELECT) ? TRUE : FALSE);
  std::string ext = csfshook::Extension(name);
  if (!ext.empty() && !FSkindAccepts(fs, nullptr, name.c_str()) && !FSkindHasNoExtension(fs->curKind)) {
    csfshook::ShowError(fs, csfshook::kBadExtension, ext);
    return done(FALSE);
  }
  // Away from the selected alias's folder the name becomes a full one.
  HWND box = GetDlgItem(st->dialog, csfshook::kAliasBox);
  LONG entry = csfshook::EntryOfItem(box, SendMessageA(box, CB_GETCURSEL, 0, 0));
  char folder[MAX_PATH * 2] = {};
  if (csfshook::Explorer(st))
    SendMessageA(st->mainDialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
  else
    GetCurrentDirectoryA(sizeof folder, folder);
  std::string aliasDir = entry >= 0 && DWORD(entry) < fs->pathCount ? csfshook::FullPath(fs, fs->paths[entry].path) : "";
  while (aliasDir.size() > 3 && aliasDir.back() == '\\') aliasDir.pop_back();
  if (lstrcmpiA(aliasDir.c_str(), folder) != 0) {
    if (csfshook::Explorer(st)) {
      char path[MAX_PATH * 2] = {};
      SendMessageA(st->mainDialog, CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
      name = path;
    } else if (!IsAbsPath(name.c_str()) && !(name.size() > 1 && name[1] == ':')) {
      name = std::string(folder) + (std::strlen(folder) && folder[std::strlen(folder) - 1] == '\\' ? "" : "\\") + name;
    }
    changed = true;
  }
  if (changed) csfshook::SetEdit(st->nameEdit, name);
  char text[FS_NAME_MAX] = {};
  lstrcpynA(text, name.c_str(), sizeof text);
  PathSpec ps{};
  WORD r = FScheckName(fs, text, &ps);
  if (r) {
    if (r == csfshook::kCharset) csfshook::SetEdit(st->nameEdit, text);
    csfshook::ShowError(fs, csfshook::kBadName, "");
    fs->lastError = r;
    return done(FALSE);
  }
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  LONG kind = ext.empty() ? fs->curKind : ps.kind;
  if (st->accept && !st->accept(fs, csfshook::FullPath(fs, text).c_str(), st->acceptData)) {
    SetCursor(old);
    return done(FALSE);
  }
  char found[FS_NAME_MAX * 2] = {};
  if (VNMfileExists(fs->session, text, kind, found)) {
    if (FSkindAccepts(fs, nullptr, found)) lstrcpynA(fs->fileName, found, sizeof fs->fileName);
    std::string foundExt = csfshook::Extension(found);
    if (ext.empty() && !foundExt.empty()) csfshook::SetEdit(st->nameEdit, csfshook::Text(st->nameEdit) + foundExt);
    if ((st->flags & FSD_SAVE) && !(fs->flags & FSF_NOOVERWRITEPROMPT) && ps.server) {
      std::string message = csfshook::Load(csfshook::kOverwrite);
      size_t at = message.find("%s");
      if (at != std::string::npos) message.replace(at, 2, text);
      if (MessageBoxA(st->mainDialog, message.c_str(), csfshook::Load(csfshook::kWarning).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        SetCursor(old);
        return done(FALSE);
      }
    }
  } else if (st->flags & (FSD_SAVE | FSD_NEWNAME)) {
    if (!ext.empty() && !FSkindAccepts(fs, nullptr, name.c_str())) {
      SetCursor(old);
      csfshook::ShowError(fs, csfshook::kBadExtension, ext);
      return done(FALSE);
    }
  } else {
    std::string n = text;
    DWORD a = GetFileAttributesA(csfshook::FullPath(fs, n).c_str());
    bool isDirectory = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    if (ext.empty() && found[0]) {
      DWORD fa = GetFileAttributesA(csfshook::FullPath(fs, found).c_str());
      if (fa != INVALID_FILE_ATTRIBUTES && (fa & FILE_ATTRIBUTE_DIRECTORY)) {
        n = found;
        isDirectory = true;
      } else {
        n += ".*";
      }
    }
    if (!VNMhasWildCards(n.c_str()) && !isDirectory) {
      SetCursor(old);
      csfshook::ShowError(fs, csfshook::kNotFound, n);
      return done(FALSE);
    }
  }
  SetCursor(old);
  return done(TRUE);
}

SRVAPI BOOL FScheckFileName(HWND dialog, WPARAM wParam, LPARAM lParam, int mode) {
  FSDLGSTATE* st = csfshook::BeginCheck(dialog);
  if (!st) return TRUE;
  FSINFO* fs = st->fs;
  std::string raw = csfshook::Trim(csfshook::Text(st->nameEdit)), text = csfshook::Unquote(raw);
  if (!raw.empty() && raw[0] == '"' && csfshook::SeveralNames(raw)) {
    st->flags &= ~DWORD(FSD_CHECKING);
    return csfshook::TableMode(st) ? FALSE : TRUE;
  }
  if (!text.empty() && text[0] == ':') {
    size_t close = text.find(':', 1);
    std::string alias = close == std::string::npos ? std::string() : text.substr(1, close - 1);
    LONG item = alias.size() >= 1 && alias.size() <= 31 ? FSfindAlias(dialog, (":" + alias + ":").c_str()) : -1;
    if (item >= 0) {
      HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
      LONG entry = csfshook::EntryOfItem(GetDlgItem(st->dialog, csfshook::kAliasBox), item);
      if (FSselectAlias(dialog, entry, fs, TRUE)) {
        std::string rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
        csfshook::SetEdit(st->nameEdit, rest);
        fs->editChanged = 1;
        st->flags &= ~DWORD(FSD_TYPED);
      }
      SetCursor(old);
    }
  }
  st->flags &= ~DWORD(FSD_CHECKING);
  if (mode == 0 || (mode == 1 && !csfshook::TableMode(st))) return TRUE;
  // A shortcut is resolved by the common dialog itself; ".lnk" names are checked as others.
  return FSvalidateFileName(dialog, wParam, lParam, TRUE);
}

namespace csfshook {

// The table list: a press that moves more than a few pixels with its button held drags the
// pressed table.
struct ListDrag {
  WNDPROC previous;
  POINT press;
  LRESULT item;
  bool armed;
};

LRESULT CALLBACK TableListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* drag = static_cast<ListDrag*>(GetPropA(list, "FSLD"));
  if (!drag) return DefWindowProcA(list, message, wParam, lParam);
  WNDPROC previous = drag->previous;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      drag->press = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, lParam);
      drag->item = HIWORD(hit) ? -1 : LOWORD(hit);
      drag->armed = drag->item >= 0;
      break;
    }
    case WM_MOUSEMOVE:
      if (drag->armed && (wParam & (MK_LBUTTON | MK_RBUTTON)) &&
          (std::abs(short(LOWORD(lParam)) - drag->press.x) > 4 || std::abs(short(HIWORD(lParam)) - drag->press.y) > 4)) {
        drag->armed = false;
        char text[FS_NAME_MAX + 4] = {};
        if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(drag->item), 0) < LRESULT(sizeof text) &&
            SendMessageA(list, LB_GETTEXT, WPARAM(drag->item), reinterpret_cast<LPARAM>(text)) > 0) {
          if (char* tab = std::strchr(text, '\t')) *tab = 0;
          ReleaseCapture();
          FSdragFileObject(text, nullptr);
        }
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: drag->armed = false; break;
    case WM_DESTROY: {
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(list, "FSLD");
      delete drag;
      break;
    }
  }
  return CallWindowProcA(previous, list, message, wParam, lParam);
}

LRESULT CALLBACK NameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  FSDLGSTATE* st = static_cast<FSDLGSTATE*>(GetPropA(edit, "FSLE"));
  if (!st) return DefWindowProcA(edit, message, wParam, lParam);
  WNDPROC previous = st->prevEditProc;
  switch (message) {
    case WM_GETTEXT:
      // In the table list the common dialog's reading of the name is its OK.
      if (Explorer(st) && !st->rejectLatch && !(st->flags & FSD_CHECKING) &&
          !FScheckFileName(st->dialog, TableMode(st) ? IDOK : 0, 0, 1)) {
        st->rejectLatch = 1;
        PostMessageA(st->dialog, kMsgLatch, 1, reinterpret_cast<LPARAM>(st));
      }
      break;
    case WM_KEYDOWN:
    case WM_CHAR:
      st->flags |= FSD_TYPED;
      st->flags &= ~DWORD(FSD_EMPTIED);
      st->rejectLatch = 0;
      break;
    case WM_DESTROY:
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(edit, "FSLE");
      break;
  }
  return CallWindowProcA(previous, edit, message, wParam, lParam);
}

void Initialise(HWND dialog, OPENFILENAMEA* ofn, bool openDocument) {
  auto* st = reinterpret_cast<FSDLGSTATE*>(ofn->lCustData);
  FSINFO* fs = st->fs;
  st->dialog = dialog;
  st->mainDialog = Explorer(st) ? GetParent(dialog) : dialog;
  SetWindowLongPtrA(st->mainDialog, GWL_EXSTYLE,
                    GetWindowLongPtrA(st->mainDialog, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CONTEXTHELP));
  SetPropA(dialog, kProp, ofn);
  if (Explorer(st)) SetPropA(st->mainDialog, kProp, ofn);
  FSsetCurrentFileDialog(st->mainDialog);
  st->rejectLatch = 0;
  if (GetDlgItem(dialog, 4019)) CheckRadioGroup(st);
  if (fs->okText) {
    if (Explorer(st))
      SendMessageA(st->mainDialog, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(fs->okText));
    else
      SetDlgItemTextA(dialog, IDOK, fs->okText);
  }
  if (st->options) {
    EnableWindow(GetDlgItem(dialog, 1050), (*st->options & 1) != 0);
    CheckDlgButton(dialog, 1050, (*st->options & 2) ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, 1049), (*st->options & 4) != 0);
    CheckDlgButton(dialog, 1049, (*st->options & 8) ? BST_CHECKED : BST_UNCHECKED);
  } else {
    EnableWindow(GetDlgItem(dialog, 1050), FALSE);
    EnableWindow(GetDlgItem(dialog, 1049), FALSE);
  }
  st->nameEdit = GetDlgItem(st->mainDialog, edt1);
  st->tableView = Explorer(st) ? FScreateShellList(dialog, st) : nullptr;
  if (st->tableView) ShowWindow(st->tableView, SW_HIDE);
  if (HWND box = GetDlgItem(dialog, kAliasBox)) {
    FillAliasBox(st, box, fs);
    FSshowTableList(st, dialog, FALSE);
    LONG entry = EntryOfItem(box, SendMessageA(box, CB_GETCURSEL, 0, 0));
    if (IsServerEntry(fs, entry)) {
      fs->curPath = LONG(fs->pathCount);
      st->aliasName[0] = 0;
      lstrcpynA(st->aliasName, fs->paths[entry].path, sizeof st->aliasName);
      PostMessageA(dialog, kMsgInitialServer, 0, reinterpret_cast<LPARAM>(st));
    } else {
      PostMessageA(dialog, kMsgRemoveTemps, 0, reinterpret_cast<LPARAM>(st));
    }
  }
  if (!openDocument) {
    if (GetDlgItem(dialog, 4023))
      CheckRadioButton(dialog, 4023, 4025,
                       (st->flags & 0x180) == 0x180 ? 4025 : (st->flags & FSD_UPDATE) ? 4024 : 4023);
    if (GetDlgItem(dialog, 4026)) CheckRadioButton(dialog, 4026, 4027, 4026);
    if (st->variant == 8 && GetDlgItem(dialog, 4019)) {
      SetDlgItemTextA(dialog, 4019, Load(kRunSql).c_str());
      SetDlgItemTextA(dialog, 4020, Load(kEditSql).c_str());
    }
  }
  HWND typing = Explorer(st) ? GetDlgItem(st->mainDialog, edt1) : OwnNameEdit(st);
  if (typing) {
    SetPropA(typing, "FSLE", st);
    st->prevEditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(typing, GWLP_WNDPROC));
    SetWindowLongPtrA(typing, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NameEditProc));
  }
  if (!Explorer(st) && st->nameEdit) SendMessageA(st->nameEdit, EM_SETSEL, 0, -1);
  if (HWND list = GetDlgItem(dialog, kTableList)) {
    auto* drag = new ListDrag{reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_WNDPROC)), {}, -1, false};
    SetPropA(list, "FSLD", drag);
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TableListProc));
  }
}

void DrawAliasItem(FSDLGSTATE* st, DRAWITEMSTRUCT* d) {
  if (int(d->itemID) < 0) return;
  char text[FS_NAME_MAX] = {};
  SendMessageA(d->hwndItem, CB_GETLBTEXT, d->itemID, reinterpret_cast<LPARAM>(text));
  LONG entry = LONG(d->itemData);
  LONG kind = entry >= 0 && DWORD(entry) < st->fs->pathCount ? st->fs->paths[entry].kind : FSK_FIXED;
  DLGdrawDeviceIcon(d, text[0] == ':' ? text + 1 : text, kind);
}

bool Command(FSDLGSTATE* st, HWND dialog, WORD id, WORD code, LPARAM lParam, bool openDocument) {
  FSINFO* fs = st->fs;
  switch (id) {
    case IDOK:
      if (Explorer(st)) return false;
      if (st->rejectLatch || !FScheckFileName(dialog, IDOK, lParam, 2)) {
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
        return true;
      }
      return false;
    case kTableList:
      if (code == LBN_SELCHANGE) {
        HWND list = GetDlgItem(dialog, kTableList);
        int items[1000];
        LRESULT n = SendMessageA(list, LB_GETSELITEMS, 1000, reinterpret_cast<LPARAM>(items));
        if (n == LB_ERR) {
          // A list of one selection tells it by its current item.
          items[0] = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
          n = items[0] >= 0 ? 1 : 0;
        }
        std::vector<std::string> names;
        for (LRESULT i = 0; i < n; i++) {
          char text[FS_NAME_MAX + 4] = {};
          SendMessageA(list, LB_GETTEXT, WPARAM(items[i]), reinterpret_cast<LPARAM>(text));
          if (char* tab = std::strchr(text, '\t')) *tab = 0;
          names.push_back(text);
        }
        std::string joined;
        if (names.size() == 1) joined = names[0];
        else
          for (const std::string& s : names) joined += (joined.empty() ? "\"" : " \"") + s + "\"";
        SetEdit(st->nameEdit, joined);
      } else if (code == LBN_DBLCLK) {
        FScheckFileName(dialog, IDOK, 0, 2);
      }
      return true;
    case kAliasBox: {
      HWND box = GetDlgItem(dialog, kAliasBox);
      if (code == CBN_DROPDOWN) {
        fs->flags |= FSF_DROPPEDDOWN;
        return true;
      }
      if (code == CBN_SELCHANGE && (fs->flags & FSF_DROPPEDDOWN)) return true;
      if (code == CBN_CLOSEUP) fs->flags &= ~FSF_DROPPEDDOWN;
      if (code == CBN_SELCHANGE || code == CBN_CLOSEUP) {
        LONG entry = EntryOfItem(box, SendMessageA(box, CB_GETCURSEL, 0, 0));
        if (entry >= 0 && DWORD(entry) < fs->pathCount && !(st->flags & FSD_CHECKING)) {
          st->flags |= FSD_CHECKING;
          FSselectAlias(dialog, entry, fs, FALSE);
          st->flags &= ~DWORD(FSD_CHECKING);
        }
        PostMessageA(dialog, kMsgRemoveTemps, 0, reinterpret_cast<LPARAM>(st));
      }
      return true;
    }
    case kTypeBox:
      if (code == CBN_SELCHANGE) fs->curKind = KindOfType(fs, LONG(SendMessageA(HWND(lParam), CB_GETCURSEL, 0, 0)));
      return false;
    case kTableKind:
      if (code == CBN_SELCHANGE) TableKindFromBox(st, true);
      return true;
    case kDataModel:
      fs->flags &= ~FSF_DATAMODEL;
      PostMessageA(st->mainDialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    case 9:
    case kHelpButton: Help(fs); return true;
  }
  if (openDocument) return false;
  switch (id) {
    case 4019:
      fs->flags &= ~(FSF_DESIGNMODE | FSF_VISUALQUERY);
      CheckRadioGroup(st);
      return true;
    case 4020:
      fs->flags = (fs->flags & ~FSF_VISUALQUERY) | FSF_DESIGNMODE;
      CheckRadioGroup(st);
      return true;
    case 4030:
      fs->flags |= FSF_VISUALQUERY;
      CheckRadioGroup(st);
      return true;
    case 4023:
    case 4024:
    case 4025:
      st->flags = (st->flags & ~DWORD(0x180)) | (id == 4023 ? 0x80 : id == 4024 ? 0x100 : 0x180);
      return true;
    case 4026:
    case 4027:
      st->flags = (st->flags & ~DWORD(FSD_OEM)) | (id == 4027 ? FSD_OEM : 0);
      return true;
    case 301: Option(st, 301, FSD_APPEND); return true;
    case 303: Option(st, 303, FSD_UPDATE); return true;
    case 271: Option(st, 271, FSD_LOOKUP); return true;
    case 302:
      Option(st, 302, FSD_SECONDARY);
      if (IsDlgButtonChecked(dialog, 302)) {
        CheckDlgButton(dialog, 301, BST_CHECKED);
        st->flags |= FSD_APPEND;
      }
      return true;
    case 304:
      st->flags &= ~DWORD(FSD_REFINTEGRITY);
      if (IsDlgButtonChecked(dialog, 304)) {
        st->flags |= FSD_REFINTEGRITY | FSD_SECONDARY | FSD_APPEND;
        CheckDlgButton(dialog, 302, BST_CHECKED);
        CheckDlgButton(dialog, 301, BST_CHECKED);
      }
      return true;
    case 1049:
    case 1050:
      if (st->options) {
        int bit = id == 1049 ? 8 : 2;
        *st->options = IsDlgButtonChecked(dialog, id) ? (*st->options | bit) : (*st->options & ~bit);
      }
      return true;
  }
  if (id >= 4000 && id < 4100) FScommandMsg(dialog, MAKEWPARAM(id, code), lParam, fs);
  return false;
}

std::string ViewItemText(HWND view, int index) {
  char text[MAX_PATH + 1] = {};
  LVITEMA lv{};
  lv.pszText = text;
  lv.cchTextMax = sizeof text;
  SendMessageA(view, LVM_GETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&lv));
  return text;
}

// The notices of the table list view: a drag takes the item's table along, a deleted item's
// record is freed, a change of selection goes to the name, a right click shows the item's
// menu and a double click is OK.
bool TableViewNotice(FSDLGSTATE* st, HWND dialog, const NMHDR* h) {
  HWND view = h->hwndFrom;
  switch (h->code) {
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG: {
      int index = reinterpret_cast<const NMLISTVIEW*>(h)->iItem;
      if (index < 0) return true;
      std::string name = ViewItemText(view, index);
      if (!name.empty()) FSdragFileObject(name.c_str(), nullptr);
      return true;
    }
    case LVN_DELETEITEM: return FSshellListNotify(h) != FALSE;
    case LVN_ITEMCHANGED: {
      auto* n = reinterpret_cast<const NMLISTVIEW*>(h);
      if (n->iItem < 0 || !(n->uChanged & LVIF_STATE)) return true;
      LONG selected = LONG(SendMessageA(view, LVM_GETSELECTEDCOUNT, 0, 0));
      if (selected == 0) {
        st->fs->fileName[0] = 0;
      } else if (selected > 1) {
        std::vector<char> names(2049, 0);
        if (FSshellListSelection(view, names.data(), 2048, TRUE) > 0) SetEdit(st->nameEdit, names.data());
      } else if ((n->uNewState & LVIS_SELECTED) && !(n->uOldState & LVIS_SELECTED)) {
        std::string name = ViewItemText(view, n->iItem);
        lstrcpynA(st->fs->fileName, name.c_str(), sizeof st->fs->fileName);
        SetEdit(st->nameEdit, name);
      }
      return true;
    }
    case NM_RCLICK: FSshellListClick(dialog, h); return true;
    case NM_DBLCLK:
      // As OK with the chosen table, which ends the dialog when the name is good.
      if (SendMessageA(view, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) >= 0) FScheckFileName(dialog, IDOK, 0, 2);
      return true;
  }
  return false;
}

bool Notice(FSDLGSTATE* st, HWND dialog, const OFNOTIFYA* n) {
  FSINFO* fs = st->fs;
  switch (n->hdr.code) {
    case CDN_TYPECHANGE:
      if (!TableMode(st)) fs->curKind = KindOfType(fs, LONG(n->lpOFN->nFilterIndex) - 1);
      return true;
    case CDN_FILEOK:
      if (st->rejectLatch || !FScheckFileName(dialog, 0, 0, 2)) {
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
        return true;
      }
      return false;
    case CDN_HELP: Help(fs); return true;
    case CDN_FOLDERCHANGE: {
      if (TableMode(st)) return true;
      HWND box = GetDlgItem(dialog, kAliasBox);
      LONG entry = EntryOfItem(box, SendMessageA(box, CB_GETCURSEL, 0, 0));
      if (entry < 0 || DWORD(entry) >= fs->pathCount) return true;
      std::string dir = FullPath(fs, fs->paths[entry].path);
      while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
      char folder[MAX_PATH * 2] = {};
      SendMessageA(st->mainDialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
      std::string f = folder;
      if (lstrcmpiA(f.c_str(), dir.c_str()) == 0) {
        if (st->flags & FSD_CHECKING) SetEdit(GetDlgItem(st->mainDialog, edt1), "");
      } else if (!(f.size() > dir.size() && lstrcmpiA(f.substr(0, dir.size()).c_str(), dir.c_str()) == 0 &&
                   f[dir.size()] == '\\')) {
        SelectEntryInBox(st, LONG(fs->pathCount));
      }
      PostMessageA(dialog, kMsgRemoveTemps, 0, reinterpret_cast<LPARAM>(st));
      return true;
    }
  }
  return false;
}

UINT_PTR Hook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool openDocument) {
  if (message == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
    if (!ofn || !ofn->lCustData) return FALSE;
    Initialise(dialog, ofn, openDocument);
    if (openDocument) FSopenDocumentOptions(reinterpret_cast<FSDLGSTATE*>(ofn->lCustData));
    return TRUE;
  }
  FSDLGSTATE* st = StateOf(dialog);
  if (!st) return FALSE;
  switch (message) {
    case kMsgInitialServer: {
      FSINFO* fs = st->fs;
      if (openDocument) {
        SetEdit(st->nameEdit, fs->fileName);
      } else {
        std::string text = std::string(st->aliasName) + Text(st->nameEdit);
        if (text.size() >= FS_NAME_MAX) text.resize(FS_NAME_MAX - 1);
        SetEdit(st->nameEdit, text);
      }
      FScheckFileName(dialog, 0, 0, 0);
      return TRUE;
    }
    case kMsgLatch:
      if (wParam) {
        PostMessageA(dialog, kMsgLatch, wParam - 1, lParam);
      } else {
        st->rejectLatch = 0;
        if (!openDocument) st->flags &= ~DWORD(FSD_EMPTIED);
      }
      return TRUE;
    case kMsgRemoveTemps: RemoveTemporaries(st); return TRUE;
    case WM_COMMAND:
      if (openDocument) {
        if (FSopenDocumentCommand(st, dialog, LOWORD(wParam), HIWORD(wParam))) return TRUE;
      }
      return Command(st, dialog, LOWORD(wParam), HIWORD(wParam), lParam, openDocument) ? TRUE : FALSE;
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<const NMHDR*>(lParam);
      if (st->tableView && h->hwndFrom == st->tableView) return TableViewNotice(st, dialog, h) ? TRUE : FALSE;
      return Notice(st, dialog, reinterpret_cast<const OFNOTIFYA*>(lParam)) ? TRUE : FALSE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (d->CtlID == kAliasBox) DrawAliasItem(st, d);
      else if (d->CtlID == kTableList && !openDocument) FSdrawFileList(dialog, d);
      else return FALSE;
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (m->CtlType != ODT_COMBOBOX && !(m->CtlID == kTableList && !openDocument)) return FALSE;
      DLGmeasureList(GetDlgItem(dialog, int(m->CtlID)), m);
      m->itemHeight += 2;
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return TRUE;
    case WM_SYSCOLORCHANGE:
      if (openDocument) FSsysColorChangeMsg(dialog);
      return FALSE;
    case WM_DESTROY:
      FSsetCurrentFileDialog(nullptr);
      // The items' records go while the hook still hears their deletion.
      if (st->tableView) SendMessageA(st->tableView, LVM_DELETEALLITEMS, 0, 0);
      if (HWND list = GetDlgItem(dialog, kTableList)) DLGdestroyHLB(list);
      RemovePropA(dialog, kProp);
      if (Explorer(st)) RemovePropA(st->mainDialog, kProp);
      return FALSE;
  }
  return FALSE;
}

}  // namespace csfshook

SRVAPI UINT_PTR CALLBACK FSfileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return csfshook::Hook(dialog, message, wParam, lParam, false);
}

SRVAPI UINT_PTR CALLBACK fcOpenDocumentHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return csfshook::Hook(dialog, message, wParam, lParam, true);
}
