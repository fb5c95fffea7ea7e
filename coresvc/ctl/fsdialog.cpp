// The file-selection dialog engine: the handlers a host dialog hands its messages to (the
// kinds offered, the drive-or-alias list, the file list, the name edit, OK with its checks of
// a typed name), and the "Select File" and "Save File As" dialogs built on them.
#include <windows.h>

#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/bmpcache.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dlgutil.h"
#include "coresvc/drvtree.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "ctlsvc.h"
#include "fsdlg.h"

namespace csfsdialog {

// Drives a dialog from one FSINFO record: paths and curPath say where the user is, curKind what is
// listed, fileName what is chosen, and editChanged whether the name edit holds typed text or text
// put there by code. FSinitDialogMsg must run first, as it attaches the record and fills the
// controls. FileDialogProc then hands commands to FScommandMsg, whose result 0 for OK or the
// data-model button ends the dialog. OK goes through OkCommand, which checks typed text and falls
// back on fileName when nothing was typed. Choosing a place, kind or file updates the record first
// and then the controls that depend on it.
constexpr int kType = 4001, kFiles = 4002, kPaths = 4004, kName = 4007, kNewName = 4012, kDirectory = 4022;
constexpr int kDataModel = 4008, kPathLabel = 4009, kTree = 4013, kTreePath = 4015, kAliases = 4017;
constexpr int kViewData = 4019, kDesign = 4020;
constexpr WORD kSelectFile = 24700, kSaveFile = 24701;
constexpr WORD kNoMemory = 33025, kInternal = 33026, kNotFound = 33049, kBadName = 33067, kBadAlias = 37376;
constexpr WORD kIsServer = 37383, kCancelled = 37378, kNoName = 33074;
constexpr UINT kOverwrite = 25002, kWarningCaption = 25001;
// Window property under which FSinitDialogMsg hangs the FSINFO on the dialog; FSdestroyMsg removes
// it by the same name.
constexpr char kProp[] = "FSI";

// Yields an empty string, not null, when curPath is outside the list, so callers can pass the
// result straight to string functions.
const char* SelectedPath(const FSINFO* fs) {
  return fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount ? fs->paths[fs->curPath].path : "";
}

// The first of the three edits that exists in this template wins: open dialogs have kName, save
// dialogs kNewName, directory dialogs kDirectory. Null means the dialog has none of them.
HWND NameEdit(HWND dialog) {
  for (int id : {kName, kNewName, kDirectory})
    if (HWND e = GetDlgItem(dialog, id)) return e;
  return nullptr;
}

// Puts the alias of the selected path between colons, so a bare alias SALES becomes ":SALES:". A
// path without an alias leaves the result empty. The remainder of the path is split off into rest
// and dropped.
void Alias(const FSINFO* fs, char* alias) {
  char bare[40] = {}, rest[FS_NAME_MAX];
  VNMdecomposeAlias(SelectedPath(fs), bare, rest);
  alias[0] = 0;
  if (bare[0]) std::strcat(std::strcat(std::strcpy(alias, ":"), bare), ":");
}

// Leading and trailing blanks go.
void StrTrimBlanks(char* text) {
  // For "  AB " start ends at 2 and n at 4, so two characters move to the front and the terminator
  // goes to index 2. Text of blanks alone stops with start equal to n and becomes empty.
  size_t start = 0, n = std::strlen(text);
  while (start < n && (text[start] == ' ' || text[start] == '\t')) start++;
  while (n > start && (text[n - 1] == ' ' || text[n - 1] == '\t')) n--;
  // Source and target overlap in the same buffer, which memmove allows and memcpy does not.
  std::memmove(text, text + start, n - start);
  text[n - start] = 0;
}

// Puts text into an edit on the program's behalf. Setting the text makes the edit send EN_CHANGE,
// which FScommandMsg records as typing, so editChanged has to be cleared after the call and not
// before it. OkCommand then goes by fileName until the user really types.
void SetEditText(HWND edit, FSINFO* fs, const char* text) {
  SetWindowTextA(edit, text);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  fs->editChanged = 0;
}

// What AddType needs for each kind it is told of. It travels as a LONG_PTR and lives on the stack
// of FSfillTypes, so it is valid only until that function returns.
struct TypeFill {
  FSINFO* fs;
  HWND combo;
  bool isCombo;
};

// Adds a kind to the type control if the record offers it. Kinds 1 and 9 count as the same for
// this test, so a record offering only 1 still gets both "<User Tables>" and "<All Tables>" on a
// server. With a static control each match replaces the text, so the last one stays visible.
LONG AddType(LONG_PTR user, LONG kind, LPCSTR name) {
  auto* f = reinterpret_cast<TypeFill*>(user);
  LONG k = kind == 9 ? 1 : kind;
  for (DWORD i = 0; i < f->fs->typeCount; i++) {
    LONG offered = f->fs->types[i] == 9 ? 1 : f->fs->types[i];
    if (offered != k) continue;
    if (f->isCombo) {
      LRESULT at = SendMessageA(f->combo, CB_ADDSTRING, 0, (LPARAM)name);
      // The item data keeps the kind as it was passed, 9 staying 9, because the selection code
      // compares it with curKind. The index comes from CB_ADDSTRING, since a sorted combo may not
      // put the row at the end.
      SendMessageA(f->combo, CB_SETITEMDATA, WPARAM(at), kind);
    } else {
      SetWindowTextA(f->combo, name);
    }
    // One row per kind is enough, even when the record lists both 1 and 9 and each would match.
    break;
  }
  return 0;
}

// Accepts or navigates for a typed name of an open-style dialog: 0 accepted, 1 the dialog stays.
int AcceptOpenName(HWND dialog, HWND edit, char* text, FSINFO* fs) {
  PathSpec spec{};
  WORD r = VNMdecomposePathSpec(fs->owner, &spec, fs->curKind, text, SelectedPath(fs));
  // These checks run in order and the first failure is kept: the text must split into its parts,
  // its alias must be known to the session, and a server is refused when FSF_NOSERVERS is set.
  if (!r && spec.alias[0] && !VNMfindDB(fs->session, spec.alias)) r = kBadAlias;
  if (!r && spec.server && (fs->flags & FSF_NOSERVERS)) r = kIsServer;
  if (r) {
    // The particular reason is logged first and the general kBadName after it. When the reason
    // already is kBadName, the test keeps it from being logged twice.
    if (r != kBadName) LogErrorStack(fs->app, r, 1);
    LogErrorStack(fs->app, kBadName, 1);
    fs->lastError = r;
    return 1;
  }
  char composed[FS_NAME_MAX * 2] = {};
  VNMcomposePathSpec(&spec, composed);
  char full[FS_NAME_MAX * 2] = {};
  char name[FS_NAME_MAX];
  strncpyz(name, composed, sizeof name);
  bool haveFull = VNMfullPathname(fs->session, name, full) == 0;
  // A name that cannot be turned into a full path counts as having no attributes, and so as no
  // directory.
  DWORD attributes = haveFull ? GetFileAttributesA(full) : INVALID_FILE_ATTRIBUTES;
  bool isDirectory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  bool wild = VNMhasWildCards(spec.pattern) != 0;
  char found[FS_NAME_MAX] = {};
  // Wildcards and directories are ruled out first, because they mean a move within the dialog and
  // not a choice. Only an existing object of the current kind is accepted, and fileName receives
  // the composed form rather than the text as typed.
  if (!wild && !isDirectory && VNMfileExists(fs->session, composed, fs->curKind, found)) {
    strncpyz(fs->fileName, composed, sizeof fs->fileName);
    return 0;
  }
  // A server alias alone is a place; a name on it is one of its tables, which must exist.
  if (wild || isDirectory || (spec.server && !spec.pattern[0])) {
    // A place: the dialog moves there and lists it.
    std::string place = composed;
    std::string pattern;
    // The pattern is taken out before composing again, so that only the folder is left as the
    // place. Typing C:\DATA\*.DB lists C:\DATA and leaves *.DB in the edit; without wildcards the
    // edit is emptied.
    if (wild) {
      pattern = spec.pattern;
      spec.pattern[0] = 0;
      char dir[FS_NAME_MAX * 2] = {};
      VNMcomposePathSpec(&spec, dir);
      place = dir;
    }
    while (place.size() > 3 && place.back() == '\\') place.pop_back();
    // :AAA:\SUB names the folder below the alias as :AAA:SUB does.
    if (place[0] == ':')
      if (size_t close = place.find(':', 1);
          close != std::string::npos && place.size() > close + 1 && place[close + 1] == '\\')
        place.erase(close + 1, 1);
    // By now trailing backslashes have been cut, but only while more than three characters remain,
    // so "C:\DATA\" becomes "C:\DATA" and the root "C:\" keeps its backslash.
    if (!place.empty()) FSselectPath(dialog, fs, place.c_str());
    SetEditText(edit, fs, pattern.c_str());
    FSfillFileList(dialog, fs);
    return 1;
  }
  // Neither an existing file nor a place: the dialog stays open and lastError tells the host why.
  LogErrorStack(fs->app, kNotFound, 1);
  fs->lastError = kNotFound;
  return 1;
}

// Returns 0 when the name may be used and 1 when the dialog stays. Unlike an open name, it need
// not exist; FSF_EXISTS tells the caller afterwards whether it did.
int AcceptSaveName(HWND dialog, char* text, FSINFO* fs) {
  PathSpec spec{};
  WORD r = VNMdecomposePathSpec(fs->owner, &spec, fs->curKind, text, SelectedPath(fs));
  // A server table keeps its name: the extension rule is for files.
  if (!r && !spec.server) {
    if (FScheckSaveExtension(dialog, fs->session, text, fs->curKind)) return 1;
    // The text is split a second time so that spec follows whatever the buffer holds after the
    // extension check.
    r = VNMdecomposePathSpec(fs->owner, &spec, fs->curKind, text, SelectedPath(fs));
  }
  if (r) {
    LogErrorStack(fs->app, r, 1);
    return 1;
  }
  char composed[FS_NAME_MAX * 2] = {};
  VNMcomposePathSpec(&spec, composed);
  strncpyz(fs->fileName, composed, sizeof fs->fileName);
  char found[FS_NAME_MAX] = {};
  if (!VNMfileExists(fs->session, composed, fs->curKind, found)) {
    // The flag is cleared as well as set, because an earlier attempt in the same dialog may have
    // left it on.
    fs->flags &= ~FSF_EXISTS;
    return 0;
  }
  fs->flags |= FSF_EXISTS;
  // The caller has taken over the question of overwriting, and FSF_EXISTS is already set for it to
  // look at.
  if (fs->flags & FSF_NOOVERWRITEPROMPT) return 0;
  std::string shown = composed;
  char shortName[FS_NAME_MAX];
  strncpyz(shortName, composed, sizeof shortName);
  // Only the copy used in the message is shortened; fileName keeps the whole name.
  VNMabrevPathName(dialog, shortName, 26);
  std::string message = GetRCString(nullptr, kOverwrite);
  size_t at = message.find("%s");
  // The name is put in by replacing the marker, not by formatting, so percent signs in a file name
  // are shown as they are. A message without the marker appears unchanged.
  if (at != std::string::npos) message.replace(at, 2, shortName);
  std::string caption = GetRCString(nullptr, kWarningCaption);
  if (MessageBoxA(dialog, message.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) return 0;
  // Answering No keeps the dialog open for another name and records the refusal in lastError.
  fs->lastError = kCancelled;
  return 1;
}

// Returns 0 when fileName holds the accepted choice and 1 when the dialog must stay open. The
// cases are tried in order: focus in a combo, a save dialog, a dialog with neither name edit,
// typed text, and last the file picked from the list.
int OkCommand(HWND dialog, FSINFO* fs) {
  OpenErrorStack(fs->app);
  int result = 1;
  HWND focus = GetFocus();
  HWND edit = GetDlgItem(dialog, kName);
  // With the focus in the place or type combo, OK only closes its list. The result stays 1, so
  // pressing Enter to pick a row does not also accept a file.
  if (focus && (focus == GetDlgItem(dialog, kPaths) || focus == GetDlgItem(dialog, kType))) {
    SendMessageA(focus, CB_SHOWDROPDOWN, FALSE, 0);
  } else if (HWND save = GetDlgItem(dialog, kNewName)) {
    char text[FS_NAME_MAX] = {};
    // Typed text has precedence. If nothing was typed, the name from the list or from the caller
    // is checked in its place, since the edit may show only the last part of it.
    if (fs->editChanged)
      GetWindowTextA(save, text, sizeof text);
    else
      strncpyz(text, fs->fileName, sizeof text);
    StrTrimBlanks(text);
    result = AcceptSaveName(dialog, text, fs);
    edit = save;
  } else if (!edit) {
    // A dialog without either name edit has nothing to check: the path selection has already put
    // the chosen place into fileName.
    result = 0;
  } else if (fs->editChanged) {
    char text[FS_NAME_MAX] = {};
    GetWindowTextA(edit, text, sizeof text);
    StrTrimBlanks(text);
    result = text[0] ? AcceptOpenName(dialog, edit, text, fs) : 1;
    if (!text[0]) LogErrorStack(fs->app, kNoName, 1);
  } else {
    // The edit holds only text set by code, such as the default pattern, so the selection in the
    // list decides. An empty fileName means there is none.
    result = fs->fileName[0] ? 0 : 1;
    if (result) LogErrorStack(fs->app, kNoName, 1);
  }
  if (result && edit) {
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // The focus change is posted so that it happens after the present message is done.
    // WM_NEXTDLGCTL, unlike a bare SetFocus, also lets the dialog manager keep its default button
    // right.
    if (focus != edit) PostMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)edit, TRUE);
  }
  if (!result) {
    char stripped[FS_NAME_MAX] = {};
    // The result goes through a buffer of its own and is then copied back, so fileName is not
    // input and output of one call.
    VNMstripProject(fs->owner, fs->fileName, stripped);
    strncpyz(fs->fileName, stripped, sizeof fs->fileName);
  }
  CloseErrorStack(fs->app);
  return result;
}

// Shows the selected path shortened, or a blank label when it has no full path, and moves the tree
// to match. FSF_NOTREESYNC holds the tree still when the change came from the tree itself.
void ShowPathLabel(HWND dialog, FSINFO* fs) {
  char name[FS_NAME_MAX], full[FS_NAME_MAX] = {}, shown[FS_NAME_MAX] = {};
  strncpyz(name, SelectedPath(fs), sizeof name);
  if (VNMfullPathname(fs->session, name, full) == 0) FSabbreviatePath(full, shown, 26);
  SetDlgItemTextA(dialog, kPathLabel, shown);
  if (!(fs->flags & FSF_NOTREESYNC))
    if (HWND tree = GetDlgItem(dialog, kTree)) SendMessageA(tree, DTM_SETPATH, 0, (LPARAM)SelectedPath(fs));
}

// Rows are added in the order of fs->paths, so a row index, curPath and an itemID in
// FSdrawPathList all mean the same entry. Anything that reorders or replaces the paths must fill
// the combo again.
void FillPaths(HWND dialog, FSINFO* fs) {
  HWND combo = GetDlgItem(dialog, kPaths);
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (DWORD i = 0; i < fs->pathCount; i++) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)FSentryText(&fs->paths[i]));
  SendMessageA(combo, CB_SETCURSEL, WPARAM(fs->curPath), 0);
}

// The file list's kind strips, one for items of 16 pixels and more, one for lower items.
constexpr UINT kLargeKinds = 24906, kSmallKinds = 24907, kDeviceIcons = 24740;

}  // namespace csfsdialog

// Messages can arrive before WM_INITDIALOG has attached the record, so fs may be null here and the
// cases that use it test for that.
INT_PTR CALLBACK coresvc::FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  FSINFO* fs = FSgetFSINFO(dialog);
  switch (message) {
    case WM_INITDIALOG:
      FSinitDialogMsg(dialog, wParam, reinterpret_cast<FSINFO*>(lParam));
      return FALSE;  // the focus goes to the name edit
    case WM_COMMAND: {
      if (!fs) return FALSE;
      int id = LOWORD(wParam);
      // A double click on a file is treated as OK; its first click has already sent the selection
      // change that set fileName.
      if (id == csfsdialog::kFiles && HIWORD(wParam) == LBN_DBLCLK) id = IDOK;
      if (id == IDOK || id == csfsdialog::kDataModel) {
        // Only these two ids may end the dialog on a result of 0. FScommandMsg also returns 0 for
        // ids it does not know, which is why the general call further down ignores the result.
        if (FScommandMsg(dialog, id, lParam, fs) == 0) EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == csfsdialog::kViewData || id == csfsdialog::kDesign) {
        if (id == csfsdialog::kDesign)
          fs->flags |= FSF_DESIGNMODE;
        else
          fs->flags &= ~FSF_DESIGNMODE;
        CheckRadioButton(dialog, csfsdialog::kViewData, csfsdialog::kDesign, (fs->flags & FSF_DESIGNMODE) ? csfsdialog::kDesign : csfsdialog::kViewData);
        return TRUE;
      }
      FScommandMsg(dialog, wParam, lParam, fs);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (d->CtlType == ODT_BUTTON) DLGdrawButton(d);
      if (d->CtlID == UINT(csfsdialog::kPaths)) FSdrawPathList(dialog, d);
      if (d->CtlID == UINT(csfsdialog::kFiles)) FSdrawFileList(dialog, d);
      return TRUE;
    }
    // Does without the record, because owner-drawn controls can ask for their measures while they
    // are being created, before WM_INITDIALOG.
    case WM_MEASUREITEM:
      DLGmeasureList(GetDlgItem(dialog, int(wParam)), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      return TRUE;
    case DTN_SELCHANGED:
      if (fs) {
        // The two flags are on only while the tree's pick is handled. Afterwards just those two
        // bits return to their saved state; other flags that the command changed stay changed.
        LONG saved = fs->flags;
        fs->flags |= FSF_NOSESSIONDIRS | FSF_NOTREESYNC;
        FScommandMsg(dialog, csfsdialog::kTreePath, lParam, fs);
        fs->flags =
            (fs->flags & ~(FSF_NOSESSIONDIRS | FSF_NOTREESYNC)) | (saved & (FSF_NOSESSIONDIRS | FSF_NOTREESYNC));
      }
      return TRUE;
    case WM_SYSCOLORCHANGE: FSsysColorChangeMsg(dialog); return FALSE;
    case WM_DESTROY: FSdestroyMsg(dialog); return FALSE;
  }
  return FALSE;
}

namespace csfsdialog {

int Run(HWND owner, FSINFO* fs, WORD id) {
  // The classes must be registered before the dialog is made, since a template naming an unknown
  // control class fails to open.
  coresvc::RegisterTemplateClasses();
  INT_PTR answer = DialogBoxParamA(GetResourceInst(), MAKEINTRESOURCEA(id), owner, coresvc::FileDialogProc, (LPARAM)fs);
  // Cancel gives 0 and a dialog that could not be created gives -1; both come back as 0.
  return answer == IDOK ? 1 : 0;
}

}  // namespace csfsdialog

SRVAPI int FSrunFileDialog(HWND owner, FSINFO* record, int save) {
  if (!record) return 0;
  return csfsdialog::Run(owner, record, save ? csfsdialog::kSaveFile : csfsdialog::kSelectFile);
}

// Fills the edit with the given text or, for null, with the pattern of the current kind at the
// selected place. Since it goes through SetEditText, the pattern does not count as typed and OK
// will not act on it.
SRVAPI void FSsetDefaultPattern(HWND edit, FSINFO* fs, LPCSTR text) {
  if (!edit || !fs) return;
  if (text) {
    csfsdialog::SetEditText(edit, fs, text);
    return;
  }
  char alias[40];
  csfsdialog::Alias(fs, alias);
  char pattern[96] = {};
  FSkindPattern(fs->session, alias, fs->curKind, pattern);
  csfsdialog::SetEditText(edit, fs, pattern);
}

SRVAPI void FSfillTypes(HWND dialog, FSINFO* fs, LPCSTR alias) {
  HWND control = GetDlgItem(dialog, csfsdialog::kType);
  if (!control || !fs) return;
  bool isCombo = DLGgetControlClass(control) == 1;
  if (isCombo) SendMessageA(control, CB_RESETCONTENT, 0, 0);
  csfsdialog::TypeFill f{fs, control, isCombo};
  char bare[40] = {};
  VNMstripColons(alias, bare);
  // A database server has no files to enumerate, so it gets two fixed rows, still filtered by the
  // kinds the record offers.
  if (VNMisDBserver(fs->session, bare)) {
    csfsdialog::AddType(reinterpret_cast<LONG_PTR>(&f), 1, "<User Tables>");
    csfsdialog::AddType(reinterpret_cast<LONG_PTR>(&f), 9, "<All Tables>");
  } else {
    VNMenumFileObjects(fs->session, alias, csfsdialog::AddType, reinterpret_cast<LONG_PTR>(&f));
  }
  if (!isCombo) return;
  LRESULT n = SendMessageA(control, CB_GETCOUNT, 0, 0);
  // Selects the row of the current kind. If this place does not offer it, no row is selected and
  // curKind stays as it was. CB_SETCURSEL sends no CBN_SELCHANGE, so the command handler is not
  // entered from here.
  for (LRESULT i = 0; i < n; i++)
    if (LONG(SendMessageA(control, CB_GETITEMDATA, WPARAM(i), 0)) == fs->curKind)
      SendMessageA(control, CB_SETCURSEL, WPARAM(i), 0);
}

// Selects a kind from code and returns 0, or kInternal when there is no type control or no such
// row. It changes curKind and the pattern only: fileName and the file list are left for the caller
// to renew.
SRVAPI int FSselectKind(HWND dialog, FSINFO* fs, LONG kind) {
  HWND control = GetDlgItem(dialog, csfsdialog::kType);
  if (!control || !fs) return csfsdialog::kInternal;
  LRESULT n = SendMessageA(control, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; i++) {
    if (LONG(SendMessageA(control, CB_GETITEMDATA, WPARAM(i), 0)) != kind) continue;
    SendMessageA(control, CB_SETCURSEL, WPARAM(i), 0);
    fs->curKind = kind;
    FSsetDefaultPattern(GetDlgItem(dialog, csfsdialog::kName), fs, nullptr);
    return 0;
  }
  return csfsdialog::kInternal;
}

// Also runs a second time on a live dialog, after the alias command has renewed the paths, so each
// step must bear repeating.
SRVAPI int FSinitDialogMsg(HWND dialog, WPARAM, FSINFO* fs) {
  if (!fs) return csfsdialog::kInternal;
  SetPropA(dialog, csfsdialog::kProp, fs);
  if (fs->title) SetWindowTextA(dialog, fs->title);
  OpenErrorStack(fs->app);
  char alias[40];
  csfsdialog::Alias(fs, alias);
  FSfillTypes(dialog, fs, alias);
  int error = 0;
  // Drives have to be in the record before FillPaths copies it into the combo. Running out of
  // memory does not stop the set-up: the dialog opens with what there is and the error is returned
  // at the end.
  if (FSappendDrives(fs) < 0) error = csfsdialog::kNoMemory;
  csfsdialog::FillPaths(dialog, fs);
  if (!fs->fileName[0]) {
    csfsdialog::ShowPathLabel(dialog, fs);
  } else {
    std::string place;
    PathSpec spec{};
    // A name with neither colon nor backslash carries no place of its own and is looked for in the
    // project. Any other name is split, and composing it without its last part gives the folder to
    // select.
    if (!std::strpbrk(fs->fileName, ":\\")) {
      place = std::string(":") + VNMprojectString() + ":";
    } else if (VNMdecomposePathSpec(fs->owner, &spec, fs->curKind, fs->fileName, nullptr) == 0) {
      spec.pattern[0] = 0;
      char dir[FS_NAME_MAX * 2] = {};
      VNMcomposePathSpec(&spec, dir);
      place = dir;
    }
    if (!place.empty() && place.size() > 3 && place.back() == '\\') place.pop_back();
    if (!place.empty() && FSselectPath(dialog, fs, place.c_str()) >= 0) csfsdialog::ShowPathLabel(dialog, fs);
  }
  HWND edit = csfsdialog::NameEdit(dialog);
  if (edit) SendMessageA(edit, EM_LIMITTEXT, 259, 0);
  if (HWND name = GetDlgItem(dialog, csfsdialog::kName)) FSsetDefaultPattern(name, fs, nullptr);
  if (HWND save = GetDlgItem(dialog, csfsdialog::kNewName)) {
    PathSpec spec{};
    // The save edit shows only the last part of the proposed name, as its folder is already
    // selected above. SetEditText marks it as not typed, so OK takes the whole fileName.
    if (fs->fileName[0] && VNMdecomposePathSpec(fs->owner, &spec, fs->curKind, fs->fileName, nullptr) == 0)
      csfsdialog::SetEditText(save, fs, spec.pattern);
    else
      csfsdialog::SetEditText(save, fs, "");
  } else if (HWND directory = GetDlgItem(dialog, csfsdialog::kDirectory)) {
    csfsdialog::SetEditText(directory, fs, csfsdialog::SelectedPath(fs));
  }
  if (HWND list = GetDlgItem(dialog, csfsdialog::kFiles)) {
    // Anything left from an earlier initialisation of the same list is released before it is set
    // up anew.
    DLGdestroyHLB(list);
    DLGinitHLB(list);
    FSfillFileList(dialog, fs);
  }
  CloseErrorStack(fs->app);
  CheckRadioButton(dialog, csfsdialog::kViewData, csfsdialog::kDesign, (fs->flags & FSF_DESIGNMODE) ? csfsdialog::kDesign : csfsdialog::kViewData);
  if (edit) PostMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)edit, TRUE);
  if (!(fs->flags & FSF_DATAMODEL)) ShowDlgItem(dialog, csfsdialog::kDataModel, SW_HIDE);
  return error;
}

// Carries out a command on the record. For OK and the data-model button 0 means the dialog is to
// close; otherwise 1 means the command was dealt with, and 0 is also the answer for unknown ids.
SRVAPI int FScommandMsg(HWND dialog, WPARAM wParam, LPARAM lParam, FSINFO* fs) {
  if (!fs) return 1;
  int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDOK: return csfsdialog::OkCommand(dialog, fs);
    case IDCANCEL: EndDialog(dialog, 0); return 1;
    case IDHELP:
      if (fs->helpId && fs->owner) SendMessageA(fs->owner, WM_DOHELP, 0, fs->helpId);
      return 1;
    case csfsdialog::kType:
    case csfsdialog::kPaths: {
      // While the list is down, moving through it with the arrow keys sends CBN_SELCHANGE for each
      // row. Those are passed over and the row is acted on once, at CBN_CLOSEUP; with the list
      // closed, each change takes effect at once.
      if (code == CBN_DROPDOWN) {
        fs->flags |= FSF_DROPPEDDOWN;
        return 1;
      }
      if (code == CBN_CLOSEUP) {
        fs->flags &= ~FSF_DROPPEDDOWN;
      } else if (code != CBN_SELCHANGE || (fs->flags & FSF_DROPPEDDOWN)) {
        return 1;
      }
      HWND control = GetDlgItem(dialog, id);
      LONG at = LONG(SendMessageA(control, CB_GETCURSEL, 0, 0));
      if (id == csfsdialog::kType) {
        if (fs->flags & FSF_KEEPTYPE || at < 0) return 1;
        LONG kind = LONG(SendMessageA(control, CB_GETITEMDATA, WPARAM(at), 0));
        if (kind == fs->curKind) return 1;
        char alias[40], before[96] = {}, after[96] = {};
        csfsdialog::Alias(fs, alias);
        // Both patterns are taken for the same alias, before curKind changes. If they are equal,
        // the list and the chosen file are kept.
        FSkindPattern(fs->session, alias, fs->curKind, before);
        FSkindPattern(fs->session, alias, kind, after);
        fs->curKind = kind;
        HWND edit = GetDlgItem(dialog, csfsdialog::kName) ? GetDlgItem(dialog, csfsdialog::kName) : GetDlgItem(dialog, csfsdialog::kNewName);
        FSsetDefaultPattern(edit, fs, nullptr);
        if (std::strcmp(before, after) != 0) {
          fs->fileName[0] = 0;
          FSfillFileList(dialog, fs);
        }
        return 1;
      }
      // Closing the list without a new choice ends here, so the chosen file and the list are not
      // thrown away.
      if (at < 0 || at == fs->curPath) return 1;
      fs->curPath = at;
      if (!(fs->flags & FSF_KEEPTYPE)) csfsdialog::ShowPathLabel(dialog, fs);
      if (HWND edit = GetDlgItem(dialog, csfsdialog::kName) ? GetDlgItem(dialog, csfsdialog::kName) : GetDlgItem(dialog, csfsdialog::kNewName)) {
        // The old choice belongs to the former place. The kinds are filled again because another
        // alias may offer different ones, and the file list follows last, once path, pattern and
        // kinds are settled.
        fs->fileName[0] = 0;
        FSsetDefaultPattern(edit, fs, nullptr);
        char alias[40];
        csfsdialog::Alias(fs, alias);
        FSfillTypes(dialog, fs, alias);
        FSfillFileList(dialog, fs);
      } else if (HWND directory = GetDlgItem(dialog, csfsdialog::kDirectory)) {
        csfsdialog::SetEditText(directory, fs, csfsdialog::SelectedPath(fs));
        // In a directory dialog the place is itself the answer, which is why OkCommand can accept
        // it without a check.
        strncpyz(fs->fileName, csfsdialog::SelectedPath(fs), sizeof fs->fileName);
      }
      return 1;
    }
    case csfsdialog::kFiles:
      if (code == LBN_SELCHANGE) {
        char name[FS_NAME_MAX] = {};
        // With nothing selected fileName is emptied, so that OK reports a missing name instead of
        // returning an earlier choice.
        if (FSgetSelectedFile(dialog, name) < 0) {
          fs->fileName[0] = 0;
          return 1;
        }
        PathSpec spec{};
        if (VNMdecomposePathSpec(fs->owner, &spec, fs->curKind, name, csfsdialog::SelectedPath(fs)) == 0) {
          char composed[FS_NAME_MAX * 2] = {};
          VNMcomposePathSpec(&spec, composed);
          strncpyz(fs->fileName, composed, sizeof fs->fileName);
        }
        if (!(fs->flags & FSF_MULTISELECT)) {
          HWND edit = GetDlgItem(dialog, csfsdialog::kNewName) ? GetDlgItem(dialog, csfsdialog::kNewName) : GetDlgItem(dialog, csfsdialog::kName);
          // The edit shows the name as listed, while fileName holds it with its place. SetEditText
          // clears editChanged, so OK uses the full one.
          if (edit) csfsdialog::SetEditText(edit, fs, name);
        }
      }
      return 1;
    case csfsdialog::kName:
    case csfsdialog::kNewName:
      if (code == EN_CHANGE) fs->editChanged = 1;
      return 1;
    // The flag goes off and 0 closes the dialog, so after this button the caller finds
    // FSF_DATAMODEL cleared, while OK leaves it as it was.
    case csfsdialog::kDataModel: fs->flags &= ~FSF_DATAMODEL; return 0;
    case 4005: return FSbrowseCommand(dialog, fs);
    case csfsdialog::kTreePath: {
      // A folder picked in the tree: the selected entry's root and the folder below it.
      std::string root = csfsdialog::SelectedPath(fs);
      // Cuts the selected path down to its root: ":SALES:OLD" becomes ":SALES:" and "C:\DATA\OLD"
      // becomes "C:". With NEW picked in the tree, the text is then ":SALES:\NEW" or "C:\NEW".
      if (root[0] == ':') {
        size_t second = root.find(':', 1);
        if (second != std::string::npos) root.erase(second + 1);
      } else if (size_t slash = root.find('\\'); slash != std::string::npos) {
        root.erase(slash);
      }
      std::string text = root + "\\" + (lParam ? reinterpret_cast<const char*>(lParam) : "");
      if (HWND edit = csfsdialog::NameEdit(dialog)) {
        SetWindowTextA(edit, text.c_str());
        // The folder is handled as if it had been typed. Moving the focus to the edit matters too,
        // because OkCommand would only close a combo's list if the focus were still there.
        fs->editChanged = 1;
        SetFocus(edit);
        csfsdialog::OkCommand(dialog, fs);
      }
      return 1;
    }
    case csfsdialog::kAliases: {
      if (!VNMdbDlg(fs->session)) return 1;
      // The list is made again from the session's aliases; the selected alias is found by its
      // text.
      std::string selected = csfsdialog::SelectedPath(fs);
      LONG flags = fs->flags;
      for (DWORD i = 0; i < fs->pathCount; i++)
        if (fs->paths[i].path[0] == ':') flags |= FSF_DATABASES;
      FSINFO* fresh = FScreateFSinfo(fs->owner, flags, fs->typeCount, 0, 0);
      if (!fresh) return 1;
      // The new list moves into the live record and the old one into the temporary record, which
      // frees it. The dialog's property and the caller's pointer keep referring to the same
      // FSINFO.
      std::swap(fs->paths, fresh->paths);
      std::swap(fs->pathCount, fresh->pathCount);
      FSdestroyFSinfo(fresh);
      // The first entry is the fallback when the alias that was selected no longer exists.
      fs->curPath = 0;
      if (LONG at = FSfindPath(fs, selected.c_str()); at >= 0) fs->curPath = at;
      // The caption stays as it is shown: initialisation does not set it again.
      if (fs->titleOwned && fs->title) fastfree(fs->title);
      fs->title = nullptr;
      fs->titleOwned = 0;
      FSinitDialogMsg(dialog, 0, fs);
      return 1;
    }
  }
  return 0;
}

SRVAPI void FSdrawPathList(HWND dialog, const DRAWITEMSTRUCT* d) {
  FSINFO* fs = FSgetFSINFO(dialog);
  // An empty combo asks for its drawing with itemID -1, which has no entry behind it.
  if (!fs || int(d->itemID) < 0 || d->itemID >= fs->pathCount) return;
  // DrawFocusRect inverts, so a second call over the same rectangle removes it. A change of focus
  // alone therefore needs no repainting of the row.
  if (d->itemAction & ODA_FOCUS && !(d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  const FSpathEntry* e = &fs->paths[d->itemID];
  DLGdrawDeviceIcon(d, FSentryText(e), e->kind);
}

// Draws a row whose text is the name, a tab, and one character whose code is the number of the
// icon in the strip. A row without a tab is left undrawn.
SRVAPI void FSdrawFileList(HWND dialog, const DRAWITEMSTRUCT* d) {
  if (int(d->itemID) < 0) return;
  if (!(d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    if (d->itemAction & ODA_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  char text[FS_NAME_MAX + 4] = {};
  // LB_GETTEXTLEN does not count the terminator, so a length below the buffer size leaves room for
  // it. Longer text is not fetched, and the row then counts as having no tab.
  if (SendMessageA(d->hwndItem, LB_GETTEXTLEN, d->itemID, 0) < LONG(sizeof text))
    SendMessageA(d->hwndItem, LB_GETTEXT, d->itemID, (LPARAM)text);
  char* tab = std::strchr(text, '\t');
  if (!tab) return;
  // Read as unsigned, so that codes above 127 do not become negative positions in the strip.
  int icon = (unsigned char)tab[1];
  *tab = 0;
  UINT strip = d->rcItem.bottom - d->rcItem.top < 16 ? csfsdialog::kSmallKinds : csfsdialog::kLargeKinds;
  auto masked = static_cast<HBITMAP>(IsBitmapInCache(strip));
  if (!masked) {
    // Made once, with its background in the window colour, and put into the cache. The bitmap
    // belongs to the cache from then on and is not deleted here.
    masked = DLGcreateBitmapMask(d->hwndItem, GetSysColor(COLOR_WINDOW), strip, nullptr);
    if (masked) SetBitmap(strip, masked);
  }
  BITMAP info{};
  if (masked) GetObjectA(masked, sizeof info, &info);
  // The strip has two rows of square icons, plain above and selected below, so half its height is
  // the side of one. Icon 3 of a strip 32 pixels high is copied from x 48, at y 0 or, when
  // selected, y 16.
  int side = info.bmHeight / 2;
  bool selected = (d->itemState & ODS_SELECTED) != 0;
  COLORREF oldBack = SetBkColor(d->hDC, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(d->hDC));
  COLORREF oldText = SetTextColor(d->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // ETO_OPAQUE paints the whole row in the background colour along with the text, so this must
  // come before the icon is drawn.
  ExtTextOutA(d->hDC, d->rcItem.left + side + 4, d->rcItem.top, ETO_OPAQUE | ETO_CLIPPED, &d->rcItem, text,
              UINT(std::strlen(text)), nullptr);
  SetBkColor(d->hDC, oldBack);
  SetTextColor(d->hDC, oldText);
  if (masked && side > 0) {
    HDC images = CreateCompatibleDC(d->hDC);
    HGDIOBJ old = SelectObject(images, masked);
    int top = d->rcItem.top + (d->rcItem.bottom - d->rcItem.top - side) / 2;
    BitBlt(d->hDC, d->rcItem.left + 2, top, side, side, images, icon * side, selected ? side : 0, SRCCOPY);
    // The bitmap must leave the DC before the DC is deleted, as it stays in use in the cache.
    SelectObject(images, old);
    DeleteDC(images);
  }
  (void)dialog;
}

SRVAPI void FSsysColorChangeMsg(HWND dialog) {
  // The device icons are loaded again over the new colours when they are next drawn.
  SetBitmap(csfsdialog::kDeviceIcons, DLGcreateBitmapMask(dialog, GetSysColor(COLOR_WINDOW), csfsdialog::kDeviceIcons, nullptr));
}

// Runs at WM_DESTROY, when the child windows still exist and the list can be found. The FSINFO is
// only detached, not freed, since the caller reads the result from it.
SRVAPI void FSdestroyMsg(HWND dialog) {
  DLGdestroyHLB(GetDlgItem(dialog, csfsdialog::kFiles));
  RemovePropA(dialog, csfsdialog::kProp);
}
