// The file-object dialogs: save as, save a table as, borrow a table structure, add records,
// copy to, paste from, select a file, select a query or SQL file, over the common file dialog
// with a template of the resource library and the hook of the file-object dialogs; the
// chosen names go back into the caller's file-selection record.
#include <windows.h>

#include "win32/commdlg.h"

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/bitmap.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/fsselect.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "fsdlg.h"

namespace csfcdialogs {

constexpr WORD kNoMemory = 33025, kBadName = 33067, kTooMany = 33103, kTooLong = 33066, kCancelled = 33091;
constexpr LONG kGraphics = 7;
constexpr DWORD kSaveBuffer = 2080, kTableBuffer = 260;

enum class Entry { Save, TableSave, Borrow, AddRec, CopyTo, PasteFrom, Select, Query, OpenDocument };

struct EntryInfo {
  LONG help;
  UINT title;  // 0: the common dialog's own
  bool owned;
  WORD child, old;
  bool save;
};

EntryInfo InfoOf(Entry e, const FSINFO* fs, LONG variant) {
  switch (e) {
    case Entry::Save: return {115, 7012, true, 24808, 24807, true};
    case Entry::TableSave: return {114, 24814, false, 24810, 24809, true};
    case Entry::Borrow: return {116, 14052, true, 24814, 24813, false};
    case Entry::AddRec: return {115, 16419, true, 24817, 24818, false};
    case Entry::CopyTo: return {21, 24818, true, 24855, 24807, true};
    case Entry::PasteFrom: return {116, 24819, true, 24854, 24801, false};
    case Entry::Query: return {51, 0, false, WORD(variant == 8 ? 24856 : 24850), 24851, false};
    case Entry::OpenDocument: return {51, 24813, false, WORD(variant == FSOD_SCRIPT ? 24819 : 24803), 24804, false};
    case Entry::Select: break;
  }
  bool dataModel = fs->flags & FSF_DATAMODEL;
  if (fs->ofnFlags & OFN_ALLOWMULTISELECT) return {116, 24813, false, 24852, 24853, false};
  return {116, 24813, false, WORD(dataModel ? 24821 : 24802), WORD(dataModel ? 24820 : 24801), false};
}

std::string Load(UINT id) {
  LPSTR s = GetRCString(nullptr, id);
  return s ? s : "";
}

std::string ExtensionList(LONG kind) {
  char list[96] = {};
  VNMfileObjExtension(kind, list);
  return list;
}

// The list with the pattern of the preferred extension moved to its front.
std::string Preferred(const std::string& list, const char* defExt) {
  if (!defExt || !*defExt) return list;
  std::vector<std::string> parts;
  std::string part;
  for (char c : list + ";") {
    if (c == ';') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  std::string wanted = std::string("*.") + defExt;
  for (size_t i = 0; i < parts.size(); i++) {
    if (lstrcmpiA(parts[i].c_str(), wanted.c_str()) != 0) continue;
    std::string moved = parts[i];
    parts.erase(parts.begin() + long(i));
    parts.insert(parts.begin(), moved);
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ";") + p;
    return out;
  }
  return list;
}

// Description and pattern per offered kind, then the parts of the extra filter text, then an
// empty string.
std::string BuildFilter(const FSINFO* fs) {
  std::string out;
  for (DWORD i = 0; i < fs->typeCount; i++) {
    LONG kind = fs->types[i];
    char name[96] = {};
    VNMfileObjName(kind, name);
    std::string display = name;
    if (!display.empty() && display.front() == '<') display.erase(0, 1);
    if (!display.empty() && display.back() == '>') display.pop_back();
    std::string list = Preferred(ExtensionList(kind), fs->defExt);
    out += display + " (" + list + ")";
    out += '\0';
    out += list;
    out += '\0';
  }
  if (fs->filterText && *fs->filterText) {
    std::string extra = fs->filterText;
    char split = extra.back();
    std::string part;
    for (char c : extra) {
      if (c == split) {
        out += part.substr(0, 79);
        out += '\0';
        part.clear();
      } else {
        part += c;
      }
    }
    if (!part.empty()) {
      out += part.substr(0, 79);
      out += '\0';
    }
  }
  out += '\0';
  return out;
}

std::string DefaultExtension(const FSINFO* fs) {
  if (fs->defExt && *fs->defExt) return fs->defExt;
  std::string list = ExtensionList(fs->curKind);
  std::string first = list.substr(0, list.find(';'));
  if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && first.find_first_of("*?", 2) == std::string::npos)
    return first.substr(2);
  return "";
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string Relative(FSINFO* fs, const std::string& full) {
  char out[FS_NAME_MAX * 2] = {};
  FSaliasRelative(fs, full.c_str(), out);
  return out;
}

void SetName(FSINFO* fs, DWORD index, const std::string& name) { lstrcpynA(fs->names[index], name.c_str(), FS_NAME_MAX); }

// The result of the dialog into the record.
void StoreResult(FSINFO* fs, FSDLGSTATE& st, const OPENFILENAMEA& o, bool save, bool explorer,
                 const std::string& defExt) {
  if ((st.flags & FSD_TABLEACCEPTED) && fs->nameCount > 0 && (fs->flags & FSF_MULTISELECT)) return;
  const char* file = o.lpstrFile;
  if (!(st.flags & FSD_TABLEACCEPTED) && o.nFileOffset > 0 && file[o.nFileOffset - 1] == 0) {
    std::vector<std::string> names;
    for (const char* p = file + o.nFileOffset; *p; p += std::strlen(p) + 1) names.push_back(p);
    LPSTR* resized = FSresizeNames(fs->names, fs->nameCount, DWORD(names.empty() ? 1 : names.size()));
    fs->names = resized;
    fs->nameCount = resized ? DWORD(names.empty() ? 1 : names.size()) : 0;
    std::string dir = Relative(fs, file);
    char slashed[FS_NAME_MAX * 2] = {};
    lstrcpynA(slashed, dir.c_str(), FS_NAME_MAX);
    if (slashed[0] && slashed[std::strlen(slashed) - 1] != ':') VNMaddSlash(slashed);
    for (DWORD i = 0; i < fs->nameCount && i < names.size(); i++) SetName(fs, i, std::string(slashed) + names[i]);
    if (fs->nameCount) lstrcpynA(fs->fileName, fs->names[0], FS_NAME_MAX);
    return;
  }
  std::string chosen;
  if (!(st.flags & FSD_TABLEACCEPTED) && (!fs->fileName[0] || save)) {
    std::string name = Trim(file);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    chosen = Relative(fs, name);
    if (!explorer && chosen.find('.') != std::string::npos && !GetExtensionDot(chosen.c_str()) && !defExt.empty())
      chosen += "." + defExt;
  } else {
    chosen = Relative(fs, fs->fileName);
  }
  LPSTR* resized = FSresizeNames(fs->names, fs->nameCount, 1);
  fs->names = resized;
  fs->nameCount = resized ? 1 : 0;
  if (resized) SetName(fs, 0, chosen);
  lstrcpynA(fs->fileName, chosen.c_str(), FS_NAME_MAX);
}

struct Run {
  int answer = 0;
  DWORD error = 0;
};

Run RunDialog(HWND owner, FSINFO* fs, Entry e, FSDLGSTATE& st, LPCSTR tableName = nullptr) {
  Run run;
  bool pasteFrom = e == Entry::PasteFrom;
  HWND savedCurrent = FScurrentFileDialog();
  if (!pasteFrom) FSsetCurrentFileDialog(nullptr);
  EntryInfo info = InfoOf(e, fs, st.variant);
  if (!fs->helpId) fs->helpId = info.help;
  if (!fs->curKind && fs->typeCount) fs->curKind = fs->types[0];
  bool explorer = coresvc::NewShellFlag() != 0;
  bool save = info.save;

  // The initial name and directory.
  std::vector<char> file(e == Entry::TableSave ? kTableBuffer : kSaveBuffer, 0);
  std::string initialDir;
  auto splitName = [&](const char* name, bool starRule) {
    char alias[FS_NAME_MAX] = {}, rest[FS_NAME_MAX] = {};
    VNMparseDBname(fs->session, name, alias, rest);
    std::string r = rest;
    if (alias[0]) {
      initialDir = std::string(":") + alias + ":";
      if (starRule && r == "*.*") r.clear();
    }
    return r;
  };
  std::string initial;
  if (e == Entry::Select && fs->fileName[0] != ':') initial = fs->fileName;
  if ((e == Entry::Save || e == Entry::CopyTo) && fs->fileName[0] && fs->session) {
    initial = splitName(fs->fileName, true);
    if (initialDir.empty() && e == Entry::Save && (fs->curKind == 26 || fs->curKind == 27)) {
      char styles[FS_NAME_MAX] = {};
      if (coresvc::APgetStyleSheetDir(styles, sizeof styles) > 0 && styles[0]) {
        initialDir = styles;
        initial = initial.substr(initial.find_last_of("\\:") == std::string::npos ? 0 : initial.find_last_of("\\:") + 1);
      }
    }
  }
  if (e == Entry::TableSave && tableName && *tableName) initial = splitName(tableName, false);
  lstrcpynA(file.data(), initial.c_str(), int(file.size()));

  std::string title = fs->title ? fs->title : "";
  if (title.empty() && info.title) {
    title = Load(info.title);
    if (info.owned) {
      auto* copy = static_cast<LPSTR>(fastmalloc(title.size() + 1));
      if (copy) {
        std::strcpy(copy, title.c_str());
        fs->title = copy;
        fs->titleOwned = 1;
      }
    }
  }
  if (initialDir.empty() && fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount)
    initialDir = fs->paths[fs->curPath].path;
  if (!initialDir.empty() && initialDir[0] == ':') {
    lstrcpynA(st.aliasName, initialDir.c_str(), sizeof st.aliasName);
    char name[FS_NAME_MAX] = {}, full[FS_NAME_MAX * 2] = {};
    lstrcpynA(name, initialDir.c_str(), sizeof name);
    if (VNMfullPathname(fs->session, name, full) == 0) initialDir = full;
  }
  if (initialDir.size() > 256) initialDir.resize(255);

  std::string filter;
  char* pictureFilter = nullptr;
  if (e == Entry::Select && fs->curKind == kGraphics) pictureFilter = Bitmap_importFilterList();
  if (!pictureFilter) filter = BuildFilter(fs);
  std::string defExt = DefaultExtension(fs);
  char titleBuffer[256] = {};

  OPENFILENAMEA o = {};
  o.lStructSize = sizeof o;
  o.hwndOwner = owner;
  o.hInstance = coresvc::ResourceLibrary();
  o.lpstrFilter = pictureFilter ? pictureFilter : filter.c_str();
  o.nFilterIndex = 1;
  if (e == Entry::Select && fs->curKind) {
    DWORD at = 0;
    while (at < fs->typeCount && fs->types[at] != fs->curKind) at++;
    o.nFilterIndex = at + 1;
  }
  o.lpstrFile = file.data();
  o.nMaxFile = DWORD(file.size());
  o.lpstrFileTitle = titleBuffer;
  o.nMaxFileTitle = sizeof titleBuffer;
  o.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  o.lpstrTitle = title.empty() ? nullptr : title.c_str();
  o.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
  o.lpfnHook = e == Entry::OpenDocument ? fcOpenDocumentHook : FSfileDialogHook;
  o.lpTemplateName = MAKEINTRESOURCEA(explorer ? info.child : info.old);
  o.lCustData = reinterpret_cast<LPARAM>(&st);
  o.Flags = e == Entry::Select ? fs->ofnFlags : 0;
  o.Flags |= OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
  if (e != Entry::AddRec && e != Entry::Select && e != Entry::Query && !(fs->flags & FSF_NOOVERWRITEPROMPT))
    o.Flags |= OFN_OVERWRITEPROMPT;
  if (fs->flags & FSF_MULTISELECT) {
    if (explorer)
      o.Flags |= OFN_ALLOWMULTISELECT;
    else
      fs->flags &= ~FSF_MULTISELECT;
  }
  if (!explorer) o.Flags &= ~DWORD(OFN_ALLOWMULTISELECT);
  o.Flags |= explorer ? OFN_EXPLORER : (OFN_LONGNAMES | OFN_SHOWHELP);

  st.fs = fs;
  st.flags |= FSD_OWNCONTROLS | (save ? FSD_SAVE : 0) | (explorer ? FSD_EXPLORER : 0);
  BOOL ok = save ? GetSaveFileNameA(&o) : GetOpenFileNameA(&o);
  run.error = ok ? 0 : CommDlgExtendedError();
  if (ok || (e != Entry::Query && e != Entry::OpenDocument && (st.flags & FSD_TABLEACCEPTED))) {
    StoreResult(fs, st, o, save, explorer, defExt);
    run.answer = 1;
  }
  APupdateWindow(fs->owner);
  FSsetCurrentFileDialog(savedCurrent);
  if (pictureFilter) fastfree(pictureFilter);
  return run;
}

void ReportFailure(FSINFO* fs, DWORD error) {
  WORD code = FSdialogErrorCode(error, fs->flags);
  if (!code || !fs->app) return;
  OpenErrorStack(fs->app);
  LogErrorStack(fs->app, code, 1);
  CloseErrorStack(fs->app);
}

FSDLGSTATE NewState() {
  FSDLGSTATE st;
  std::memset(&st, 0, sizeof st);
  st.flags = FSD_OWNCONTROLS;
  return st;
}

}  // namespace csfcdialogs

int FSrunOpenDocument(HWND owner, FSINFO* fs, FSDLGSTATE& st) {
  csfcdialogs::Run run = csfcdialogs::RunDialog(owner, fs, csfcdialogs::Entry::OpenDocument, st);
  if (!run.answer) csfcdialogs::ReportFailure(fs, run.error);
  return run.answer;
}

SRVAPI WORD FSdialogErrorCode(DWORD extendedError, LONG flags) {
  switch (extendedError) {
    case FNERR_INVALIDFILENAME: return csfcdialogs::kBadName;
    case CDERR_MEMALLOCFAILURE:
    case CDERR_MEMLOCKFAILURE: return csfcdialogs::kNoMemory;
    case FNERR_BUFFERTOOSMALL: return (flags & FSF_MULTISELECT) ? csfcdialogs::kTooMany : csfcdialogs::kTooLong;
  }
  return 0;
}

SRVAPI void FSaliasRelative(FSINFO* fs, LPCSTR full, LPSTR out) {
  std::string path = full ? full : "";
  std::string result = path;
  if (fs && fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount) {
    const FSpathEntry& entry = fs->paths[fs->curPath];
    if (entry.kind == FSK_SERVER) {
      if (path.empty() || path[0] != ':') result = std::string(entry.path) + path;
    } else {
      char name[FS_NAME_MAX] = {}, dir[FS_NAME_MAX * 2] = {};
      lstrcpynA(name, entry.path, sizeof name);
      if (entry.path[0] && VNMfullPathname(fs->session, name, dir) == 0) {
        std::string d = dir;
        while (d.size() > 3 && d.back() == '\\') d.pop_back();
        if (!d.empty() && path.size() >= d.size() && lstrcmpiA(path.substr(0, d.size()).c_str(), d.c_str()) == 0 &&
            (path.size() == d.size() || path[d.size()] == '\\' || d.back() == '\\')) {
          std::string rest = path.substr(d.size());
          std::string head = entry.path;
          if (!rest.empty() && rest[0] == '\\' && !head.empty() && (head.back() == ':' || head.back() == '\\'))
            rest.erase(0, 1);
          result = head + rest;
        }
      }
    }
  }
  lstrcpynA(out, result.c_str(), FS_NAME_MAX);
}

SRVAPI int FSfileSave(HWND owner, FSINFO* record) { return FSfileSaveValidate(owner, record, nullptr, 0); }

SRVAPI int FSfileSaveValidate(HWND owner, FSINFO* record, FSacceptProc accept, LPARAM data) {
  if (!record) return 0;
  if (FSselectSeam seam = FSgetSelectSeam()) return seam(owner, record);
  FSDLGSTATE st = csfcdialogs::NewState();
  st.accept = accept;
  st.acceptData = data;
  return csfcdialogs::RunDialog(owner, record, csfcdialogs::Entry::Save, st).answer;
}

SRVAPI int FStableSave(HWND owner, FSINFO* record, LPSTR tableName, int* options) {
  return FStableSaveValidate(owner, record, tableName, options, nullptr, 0);
}

SRVAPI int FStableSaveValidate(HWND owner, FSINFO* record, LPSTR tableName, int* options, FSacceptProc accept,
                               LPARAM data) {
  if (!record) return 0;
  FSDLGSTATE st = csfcdialogs::NewState();
  st.options = options;
  st.accept = accept;
  st.acceptData = data;
  return csfcdialogs::RunDialog(owner, record, csfcdialogs::Entry::TableSave, st, tableName).answer;
}

SRVAPI int FSfileBorrow(HWND owner, FSINFO* record, int* options) {
  if (options) *options = 0;
  if (!record) return 0;
  FSDLGSTATE st = csfcdialogs::NewState();
  int answer = csfcdialogs::RunDialog(owner, record, csfcdialogs::Entry::Borrow, st).answer;
  if (answer && options) {
    if (st.flags & FSD_APPEND) *options |= 0x80;
    if (st.flags & FSD_UPDATE) *options |= 0x100;
    if (st.flags & FSD_LOOKUP) *options |= 0x200;
    if (st.flags & FSD_REFINTEGRITY) *options |= 0x400;
    if (st.flags & (FSD_SECONDARY | FSD_REFINTEGRITY)) *options |= 0x880;
  }
  return answer;
}

SRVAPI int FSfileAddRec(HWND owner, FSINFO* record, int* mode) {
  if (!record) return 0;
  FSDLGSTATE st = csfcdialogs::NewState();
  int given = mode ? *mode : 0;
  st.flags |= given == 1 ? 0x100 : given == 2 ? 0x180 : 0x80;
  int answer = csfcdialogs::RunDialog(owner, record, csfcdialogs::Entry::AddRec, st).answer;
  if (answer && mode) *mode = (st.flags & 0x180) == 0x180 ? 2 : (st.flags & 0x100) ? 1 : 0;
  return answer;
}

SRVAPI int FSfileCopyTo(HWND owner, FSINFO* record, int* charset) {
  if (!record) return 0;
  if (FSselectSeam seam = FSgetSelectSeam()) {
    if (charset) *charset = 0;
    return seam(owner, record);
  }
  FSDLGSTATE st = csfcdialogs::NewState();
  int answer = csfcdialogs::RunDialog(owner, record, csfcdialogs::Entry::CopyTo, st).answer;
  if (answer && charset) *charset = (st.flags & FSD_OEM) ? 4096 : 0;
  return answer;
}

SRVAPI int FSfilePasteFrom(HWND owner, FSINFO* record, int* charset) {
  if (charset) *charset = 0;
  if (!record) return 0;
  if (FSselectSeam seam = FSgetSelectSeam()) return seam(owner, record);
  // Saves and restores the current file dialog as its sisters do.
  HWND saved = FScurrentFileDialog();
  FSsetCurrentFileDialog(nullptr);
  FSDLGSTATE st = csfcdialogs::NewState();
  int answer = csfcdialogs::RunDialog(owner, record, csfcdialogs::Entry::PasteFrom, st).answer;
  FSsetCurrentFileDialog(saved);
  if (answer && charset) *charset = (st.flags & FSD_OEM) ? 4096 : 0;
  return answer;
}

SRVAPI int FSfileSelect(HWND owner, FSINFO* record) {
  if (!record) return 0;
  if (FSselectSeam seam = FSgetSelectSeam()) return seam(owner, record);
  bool dataModel = record->flags & FSF_DATAMODEL;
  FSDLGSTATE st = csfcdialogs::NewState();
  csfcdialogs::Run run = csfcdialogs::RunDialog(owner, record, csfcdialogs::Entry::Select, st);
  if (dataModel && !(record->flags & FSF_DATAMODEL)) return 1;
  if (!run.answer) csfcdialogs::ReportFailure(record, run.error);
  return run.answer;
}

SRVAPI int FSquerySelect(HWND owner, FSINFO* record, int* choice) {
  if (!record) return 0;
  FSDLGSTATE st = csfcdialogs::NewState();
  st.variant = choice && (*choice & 2) ? 7 : 8;
  record->flags &= ~(FSF_DESIGNMODE | FSF_VISUALQUERY);
  csfcdialogs::Run run = csfcdialogs::RunDialog(owner, record, csfcdialogs::Entry::Query, st);
  if (choice) *choice = (record->flags & FSF_VISUALQUERY) ? 8 : (record->flags & FSF_DESIGNMODE) ? 1 : 0;
  if (!run.answer) csfcdialogs::ReportFailure(record, run.error);
  return run.answer;
}

SRVAPI int FMSelectTextFile(APInfo* app, LPSTR path, int mode, LONG kind, int* charset) {
  if (mode < 0 || mode > 2) return 0;
  HWND desktop = app ? app->hwndDesktop : nullptr;
  FSINFO* fs = FScreateFSinfo(desktop, FSF_DATABASES | FSF_NOSERVERS, 1, 0, 0);
  if (!fs) return csfcdialogs::kNoMemory;
  fs->types[0] = kind;
  fs->curKind = kind;
  std::string saveAs = csfcdialogs::Load(28275);
  LPSTR title = nullptr;
  if (mode == 2) {
    title = static_cast<LPSTR>(fastmalloc(saveAs.size() + 1));
    if (title) std::strcpy(title, saveAs.c_str());
    fs->title = title;
    fs->titleOwned = 1;
  }
  HWND owner = VNMgetFocusWindow(desktop);
  int answer = mode == 0 ? FSfilePasteFrom(owner, fs, charset) : FSfileCopyTo(owner, fs, charset);
  int result = 0;
  if (answer > 0) {
    char name[FS_NAME_MAX] = {};
    lstrcpynA(name, fs->fileName, sizeof name);
    if (path && VNMfullPathname(fs->session, name, path) != 0) lstrcpynA(path, fs->fileName, FS_NAME_MAX);
  } else {
    result = answer < 0 ? answer : csfcdialogs::kCancelled;
  }
  FSdestroyFSinfo(fs);
  return result;
}

SRVAPI int fcTerminateOpenFileDialogs(HWND window) {
  for (int i = 0; i < 10 && FScurrentFileDialog(); i++) {
    PostMessageA(FScurrentFileDialog(), WM_COMMAND, IDCANCEL, 0);
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return 0;
}
