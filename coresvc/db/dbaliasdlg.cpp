// The alias manager: the user picks, defines, changes, removes, connects and disconnects
// the session's database aliases, switches them between public (the persistent
// configuration) and project (the project-alias file) aliases, and saves both sets. It
// works on the session's alias records and their flags and writes through the
// configuration services.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbconfig.h"
#include "dbengine.h"
#include "dbenum.h"
#include "dbfiles.h"
#include "dbprompt.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/titles.h"

using coresvc::db::CopyText;
using coresvc::db::SameText;
using coresvc::db::Wipe;

namespace csdbaliasdlg {

const char kProperty[] = "l";
const char kStandard[] = "STANDARD";
const char kNative[] = "VANDREL";

// Dialog flags.
enum : DWORD {
  kDefining = 0x001,
  kServer = 0x002,
  kEdited = 0x004,
  kDriverChanged = 0x008,
  kPasswordRow = 0x010,
  kListPublic = 0x020,
  kListProject = 0x040,
  kSwitched = 0x080,
  kFilling = 0x100,
  kPasswordEdited = 0x200,
  kStarting = 0x400,
};

enum : UINT {
  kPathLabel = 24620,
  kExists = 24621,
  kNoDriver = 24622,
  kNoName = 24623,
  kNewText = 24624,
  kKeepNewText = 24625,
  kCreateFailed = 24626,
  kConnecting = 24627,
  kConnected = 24628,
  kNotConnected = 24629,
  kAvailable = 24630,
  kRemoved = 24631,
  kDefiningText = 24632,
  kOpenText = 24633,
  kNotInUse = 24634,
  kBorrowing = 24635,
  kIllegal = 24613,
  kBadPath = 24606,
  kSaved = 24590,
  kSaveConfigTitle = 24765,
  kPublicCaption = 24760,
  kProjectCaption = 24761,
  kPublicQuestion = 24762,
  kProjectQuestion = 24763,
};

const int kRowCount = 9;
const int kParamRows = 8;

bool accessLoadFailed = false;  // loading the driver "MSACCESS" failed in this process

struct AliasDialog {
  HWND dialog = nullptr;
  VNMSession* s = nullptr;
  DWORD flags = 0;
  LONG paramCount = 0;
  ZqeFieldDesc* descs = nullptr;  // the dialog's own parameter lists
  BYTE* values = nullptr;
  char shownName[32] = "";
  VNMAlias* shown = nullptr;
  LONG lastIndex = 0;
  LONG rows = 0;
  bool pathRow = false;
  LONG rowParam[kRowCount] = {};
  std::vector<VNMAlias*> passwordsGiven;  // aliases the manager gave a password
};

// The alias forgets its stored password (wiped first).
void ForgetPassword(VNMAlias* a) {
  if (!a || !a->password) return;
  Wipe(a->password, std::strlen(a->password));
  fastfree(a->password);
  a->password = nullptr;
}

std::string Load(UINT id) {
  char text[512] = "";
  APloadStringA(nullptr, id, text, sizeof text);
  return text;
}

std::string TextOf(HWND dialog, int id) {
  char text[300] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void Status(AliasDialog& d, UINT id) { SetDlgItemTextA(d.dialog, IDC_VNM_AMSTATUS, Load(id).c_str()); }

// A refusal: its text in a warning box without a caption of its own (the system's default
// caption), the focus on the offending control.
void Refuse(AliasDialog& d, UINT id, int control) {
  MessageBoxA(d.dialog, Load(id).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
  if (HWND c = GetDlgItem(d.dialog, control)) SetFocus(c);
}

bool Builtin(const VNMAlias* a) { return a && (a->flags & VNMA_BUILTIN); }
bool Project(const VNMAlias* a) { return a && (a->flags & VNMA_PROJECT_FILE); }

// The driver name as the box shows it: the engine's native driver is "STANDARD".
std::string DriverShown(const char* type) {
  if (!type || !type[0] || SameText(type, kNative)) return kStandard;
  return type;
}

std::string DriverChosen(AliasDialog& d) {
  std::string t = TextOf(d.dialog, IDC_VNM_AMDRIVER);
  return t.empty() ? kStandard : t;
}

bool IsServerDriver(AliasDialog& d, const std::string& driver) {
  return !SameText(driver.c_str(), kStandard) && VNMcheckDriverName(d.s, driver.c_str());
}

// The alias the alias box names, unless it is the hidden default entry.
VNMAlias* ShownAlias(AliasDialog& d) {
  std::string name = TextOf(d.dialog, IDC_VNM_AMALIAS);
  VNMAlias* a = name.empty() ? nullptr : VNMfindDB(d.s, name.c_str());
  return a && !(a->flags & VNMA_HIDDEN) ? a : nullptr;
}

bool OpenByOthers(const VNMAlias* a) { return a && a->db && !(a->openCount == 1 && (a->flags & VNMA_HELD_OPEN)); }

void FreeLists(AliasDialog& d) {
  fastfree(d.descs);
  fastfree(d.values);
  d.descs = nullptr;
  d.values = nullptr;
  d.paramCount = 0;
}

bool AllocLists(AliasDialog& d) {
  if (!d.descs) d.descs = static_cast<ZqeFieldDesc*>(fastmalloc(VNM_PARAM_MAX * sizeof(ZqeFieldDesc)));
  if (!d.values) d.values = static_cast<BYTE*>(fastmalloc(VNM_PARAM_MAX * VNM_PARAM_VALUE));
  if (!d.descs || !d.values) return false;
  std::memset(d.descs, 0, VNM_PARAM_MAX * sizeof(ZqeFieldDesc));
  std::memset(d.values, 0, VNM_PARAM_MAX * VNM_PARAM_VALUE);
  d.paramCount = 0;
  return true;
}

// ---- Lists ---------------------------------------------------------------------------------

void FillAliasList(AliasDialog& d) {
  HWND box = GetDlgItem(d.dialog, IDC_VNM_AMALIAS);
  d.flags |= kFilling;
  SendMessageA(box, CB_RESETCONTENT, 0, 0);
  for (VNMAlias* a = d.s->aliases; a; a = a->next) {
    if (a->flags & (VNMA_HIDDEN | VNMA_REMOVED)) continue;
    bool listed = Builtin(a) || (Project(a) ? (d.flags & kListProject) : (d.flags & kListPublic));
    if (listed) SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)a->desc.name);
  }
  LRESULT at = d.shownName[0] ? SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)d.shownName) : CB_ERR;
  if (at < 0) at = SendMessageA(box, CB_GETCOUNT, 0, 0) > 0 ? 0 : -1;
  SendMessageA(box, CB_SETCURSEL, WPARAM(at), 0);
  if (at < 0) SetWindowTextA(box, "");
  d.lastIndex = LONG(at);
  d.flags &= ~DWORD(kFilling);
}

LONG AddDriver(LONG_PTR user, const BYTE* record) {
  char name[33];
  CopyText(name, reinterpret_cast<const char*>(record), 31);
  if (SameText(name, "DBASE")) return 0;
  std::string shown = DriverShown(name);
  SendMessageA(reinterpret_cast<HWND>(user), CB_ADDSTRING, 0, (LPARAM)shown.c_str());
  return 0;
}

void FillDriverList(AliasDialog& d) {
  HWND box = GetDlgItem(d.dialog, IDC_VNM_AMDRIVER);
  SendMessageA(box, CB_RESETCONTENT, 0, 0);
  VNMenumDrivers(d.s, AddDriver, reinterpret_cast<LONG_PTR>(box));
}

void ShowDriverOf(AliasDialog& d, const VNMAlias* a) {
  d.flags |= kFilling;
  HWND box = GetDlgItem(d.dialog, IDC_VNM_AMDRIVER);
  std::string shown = DriverShown(a ? a->desc.dbType : "");
  LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)shown.c_str());
  SendMessageA(box, CB_SETCURSEL, WPARAM(at), 0);
  if (at < 0) SetWindowTextA(box, shown.c_str());
  d.flags &= ~DWORD(kFilling);
}

// ---- Rows and buttons ----------------------------------------------------------------------

void MoveOnto(HWND dialog, int control, int place) {
  HWND c = GetDlgItem(dialog, control), p = GetDlgItem(dialog, place);
  if (!c || !p) return;
  RECT cr, pr;
  GetWindowRect(c, &cr);
  GetWindowRect(p, &pr);
  POINT at = {pr.left, pr.top};
  ScreenToClient(dialog, &at);
  MoveWindow(c, at.x, at.y, cr.right - cr.left, cr.bottom - cr.top, TRUE);
}

bool ReadOnly(AliasDialog& d) {
  if (d.flags & kDefining) return false;
  return Builtin(d.shown) || (d.shown && d.shown->db);
}

void FillRows(AliasDialog& d) {
  HWND w = d.dialog;
  d.flags |= kFilling;
  std::string driver = DriverChosen(d);
  bool server = IsServerDriver(d, driver);
  d.flags = server ? d.flags | kServer : d.flags & ~DWORD(kServer);
  bool defining = d.flags & kDefining;
  if (!(defining && !(d.flags & kDriverChanged))) d.shown = ShownAlias(d);
  CopyText(d.shownName, d.shown && !defining ? d.shown->desc.name : "", 31);
  VNMAlias* a = d.shown;
  if (!a || !SameText(DriverShown(a->desc.dbType).c_str(), driver.c_str())) {
    if (AllocLists(d) && server) {
      WORD n = 0;
      char oem[33];
      CopyText(oem, driver.c_str(), 31);
      VNMansiToOem(oem, oem);
      if (coresvc::db::Engine().driverOptParams(ZQE_OPTPARAM_DBOPEN, oem, &n, d.descs, d.values) == ZQE_OK)
        d.paramCount = n > VNM_PARAM_MAX ? VNM_PARAM_MAX : n;
      VNMconvertOptParams(d.descs, d.values, d.paramCount, 0, 1);
    }
  } else if (AllocLists(d) && VNMdbServer(a) && a->paramDescs && a->paramValues) {
    d.paramCount = a->paramCount > VNM_PARAM_MAX ? VNM_PARAM_MAX : a->paramCount;
    std::memcpy(d.descs, a->paramDescs, size_t(d.paramCount) * sizeof(ZqeFieldDesc));
    std::memcpy(d.values, a->paramValues, size_t(d.paramCount) * VNM_PARAM_VALUE);
  }
  bool readOnly = ReadOnly(d);
  int row = 0;
  d.pathRow = !server;
  if (d.pathRow) {
    SetDlgItemTextA(w, IDC_VNM_AMROWLABEL, Load(kPathLabel).c_str());
    SetDlgItemTextA(w, IDC_VNM_AMROWEDIT, a ? a->desc.phyName : "");
    d.rowParam[row++] = -1;
  }
  for (LONG i = 0; i < d.paramCount && row < kParamRows; ++i, ++row) {
    char name[33];
    CopyText(name, d.descs[i].name, 31);
    std::string label = std::string(name) + ":";
    SetDlgItemTextA(w, IDC_VNM_AMROWLABEL + row, label.c_str());
    const char* value = reinterpret_cast<const char*>(d.values + d.descs[i].offset);
    std::string text(value, strnlen(value, d.descs[i].length ? d.descs[i].length : VNM_PARAM_VALUE));
    SetDlgItemTextA(w, IDC_VNM_AMROWEDIT + row, text.c_str());
    d.rowParam[row] = i;
  }
  d.rows = row;
  d.flags &= ~DWORD(kPasswordRow);
  bool password = server && !defining && !readOnly;
  if (password) {
    MoveOnto(w, IDC_VNM_AMPASSLABEL, IDC_VNM_AMROWLABEL + row);
    MoveOnto(w, IDC_VNM_AMPASSEDIT, IDC_VNM_AMROWEDIT + row);
    SetDlgItemTextA(w, IDC_VNM_AMPASSEDIT, "");
    d.flags |= kPasswordRow;
  }
  ShowWindow(GetDlgItem(w, IDC_VNM_AMPASSLABEL), password ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(w, IDC_VNM_AMPASSEDIT), password ? SW_SHOW : SW_HIDE);
  for (int r = 0; r < kRowCount; ++r) {
    bool used = r < d.rows;
    ShowWindow(GetDlgItem(w, IDC_VNM_AMROWLABEL + r), used ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(w, IDC_VNM_AMROWEDIT + r), used ? SW_SHOW : SW_HIDE);
    SendDlgItemMessageA(w, IDC_VNM_AMROWEDIT + r, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
  }
  EnableWindow(GetDlgItem(w, IDC_VNM_AMDRIVER), !readOnly);
  EnableWindow(GetDlgItem(w, IDC_VNM_AMROWEDIT), !readOnly);
  EnableWindow(GetDlgItem(w, IDC_VNM_AMBROWSE), !readOnly);
  d.flags &= ~DWORD(kEdited);
  Status(d, defining ? kBorrowing : a && a->db ? kOpenText : kNotInUse);
  d.flags &= ~DWORD(kFilling);
}

bool AnythingToSave(AliasDialog& d) {
  if ((d.flags & (kEdited | kDriverChanged | kSwitched)) || (d.s->flags & VNMS_CFG_CHANGED)) return true;
  for (VNMAlias* a = d.s->aliases; a; a = a->next)
    if (!Builtin(a) && (a->flags & (VNMA_NEW | VNMA_CHANGED | VNMA_REMOVED))) return true;
  return false;
}

void UpdateButtons(AliasDialog& d) {
  HWND w = d.dialog;
  bool defining = d.flags & kDefining;
  VNMAlias* a = d.shown;
  d.flags |= kFilling;
  EnableWindow(GetDlgItem(w, IDC_VNM_AMPUBLIC), defining || (a && !Builtin(a)));
  if (!defining) CheckDlgButton(w, IDC_VNM_AMPUBLIC, a && !Project(a) && !Builtin(a) ? BST_CHECKED : BST_UNCHECKED);
  bool notOpen = a && !a->db;
  EnableWindow(GetDlgItem(w, IDC_VNM_AMDRIVER), defining || (a && !Builtin(a) && notOpen));
  EnableWindow(GetDlgItem(w, IDC_VNM_AMBROWSE), !(d.flags & kServer) && (defining || (a && !Builtin(a) && notOpen)));
  bool connectGroup = (d.flags & kServer) && !defining && a;
  for (int id : {IDC_VNM_AMGROUP, IDC_VNM_AMCONNECT, IDC_VNM_AMDISCONNECT})
    ShowWindow(GetDlgItem(w, id), connectGroup ? SW_SHOW : SW_HIDE);
  if (connectGroup) {
    bool access = SameText(a->desc.dbType, "MSACCESS") && accessLoadFailed;
    EnableWindow(GetDlgItem(w, IDC_VNM_AMCONNECT), !a->db && !access);
    EnableWindow(GetDlgItem(w, IDC_VNM_AMDISCONNECT), a->openCount == 1 && (a->flags & VNMA_HELD_OPEN));
  }
  EnableWindow(GetDlgItem(w, IDC_VNM_AMSAVEAS), AnythingToSave(d));
  SetDlgItemTextA(w, IDC_VNM_AMNEW, Load(defining ? kKeepNewText : kNewText).c_str());
  d.flags &= ~DWORD(kFilling);
}

void Refill(AliasDialog& d) {
  FillRows(d);
  UpdateButtons(d);
}

// A change by the user: edits of the rows, the password, the driver, the public state.
void Mark(AliasDialog& d, DWORD bits) {
  if (d.flags & (kFilling | kStarting)) return;
  bool first = !(d.flags & (kEdited | kDriverChanged | kSwitched));
  d.flags |= bits;
  bool defining = d.flags & kDefining;
  if ((bits & kSwitched) && !defining) d.s->flags |= VNMS_PROJECT_CHANGED | VNMS_CFG_CHANGED;
  if (d.shown && !defining && (bits & (kEdited | kDriverChanged | kSwitched))) {
    d.shown->flags |= VNMA_CHANGED;
    if (bits & kSwitched) d.shown->flags |= VNMA_SWITCHED;
    d.s->flags |= Project(d.shown) ? VNMS_PROJECT_CHANGED : VNMS_CFG_CHANGED;
  }
  if (first) {
    d.flags = IsServerDriver(d, DriverChosen(d)) ? d.flags | kServer : d.flags & ~DWORD(kServer);
    UpdateButtons(d);
  }
}

// ---- Cleaning and applying ---------------------------------------------------------------

bool CleanAlias(const std::string& text, std::string* out) {
  char checked[33];
  if (!VNMcheckAlias(text.substr(0, 31).c_str(), checked)) return false;
  std::string name = std::string(checked).substr(0, 31);
  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u >= 0xC0;
    if (!ok) c = '_';
  }
  *out = name;
  return true;
}

std::string CleanPath(const std::string& text) {
  size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  std::string path = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  char buffer[VNM_PATH_MAX + 2];
  CopyText(buffer, path.c_str(), VNM_PATH_MAX);
  LegalizeFileName(buffer);
  return buffer;
}

// Stores the dialog's rows into the alias shown; false when a refusal stopped it.
bool Apply(AliasDialog& d) {
  VNMAlias* a = d.shown;
  if (!a || !(d.flags & (kDefining | kEdited | kDriverChanged | kPasswordEdited))) return true;
  if (Builtin(a) || OpenByOthers(a)) return true;
  std::string name = TextOf(d.dialog, IDC_VNM_AMALIAS), clean;
  if (!CleanAlias(name, &clean)) {
    Refuse(d, kIllegal, IDC_VNM_AMALIAS);
    return false;
  }
  SetDlgItemTextA(d.dialog, IDC_VNM_AMALIAS, a->desc.name);  // the record keeps its name
  std::string driver = DriverChosen(d);
  bool server = IsServerDriver(d, driver);
  if (d.flags & kDriverChanged) {
    bool wasServer = VNMdbServer(a) != 0;
    CopyText(a->desc.dbType, driver.c_str(), sizeof a->desc.dbType - 1);
    if (server && !wasServer) {
      WORD count = 0;
      fastfree(a->paramDescs);
      fastfree(a->paramValues);
      a->paramDescs = nullptr;
      a->paramValues = nullptr;
      VNMloadOptParams(d.s, &a->paramDescs, &a->paramValues, &count, a->desc.dbType, 1);
      a->paramCount = count;
    } else if (!server) {
      fastfree(a->paramDescs);
      fastfree(a->paramValues);
      a->paramDescs = nullptr;
      a->paramValues = nullptr;
      a->paramCount = 0;
    }
  }
  if (!server) {
    std::string path = CleanPath(TextOf(d.dialog, IDC_VNM_AMROWEDIT));
    if (VNMcheckPath(path.c_str())) {
      Refuse(d, kBadPath, IDC_VNM_AMROWEDIT);
      return false;
    }
    CopyText(a->desc.phyName, path.c_str(), sizeof a->desc.phyName - 1);
  } else if (d.paramCount > 0 && d.descs && d.values) {
    // The dialog's lists replace the alias's, with each shown row's text.
    ZqeFieldDesc* descs = static_cast<ZqeFieldDesc*>(fastmalloc(DWORD(d.paramCount * sizeof(ZqeFieldDesc))));
    BYTE* values = static_cast<BYTE*>(fastmalloc(DWORD(d.paramCount * VNM_PARAM_VALUE)));
    if (descs && values) {
      std::memcpy(descs, d.descs, size_t(d.paramCount) * sizeof(ZqeFieldDesc));
      std::memcpy(values, d.values, size_t(d.paramCount) * VNM_PARAM_VALUE);
      for (LONG row = 0; row < d.rows; ++row) {
        LONG i = d.rowParam[row];
        if (i < 0) continue;
        std::string text = TextOf(d.dialog, IDC_VNM_AMROWEDIT + int(row)).substr(0, 255);
        WORD length = descs[i].length ? descs[i].length : VNM_PARAM_VALUE;
        std::memset(values + descs[i].offset, 0, length);
        CopyText(reinterpret_cast<char*>(values + descs[i].offset), text.c_str(), length - 1u);
      }
      fastfree(a->paramDescs);
      fastfree(a->paramValues);
      a->paramDescs = descs;
      a->paramValues = values;
      a->paramCount = d.paramCount;
    } else {
      fastfree(descs);
      fastfree(values);
    }
  }
  if (d.flags & kPasswordRow) {
    char password[64] = "";
    GetDlgItemTextA(d.dialog, IDC_VNM_AMPASSEDIT, password, 32);
    if (password[0] || (d.flags & kPasswordEdited)) {
      VNMsetDBPassword(d.s, a->desc.name, password);
      d.passwordsGiven.push_back(a);
    }
    Wipe(password, sizeof password);
    SetDlgItemTextA(d.dialog, IDC_VNM_AMPASSEDIT, "");
  }
  if (d.flags & (kEdited | kDriverChanged | kSwitched)) a->flags |= VNMA_CHANGED;
  d.flags &= ~DWORD(kEdited | kDriverChanged | kPasswordEdited);
  return true;
}

// ---- Commands ----------------------------------------------------------------------------

void StartNew(AliasDialog& d) {
  if (!Apply(d)) return;
  d.flags |= kDefining | kStarting;
  d.flags |= kFilling;
  SetDlgItemTextA(d.dialog, IDC_VNM_AMALIAS, "");
  d.flags &= ~DWORD(kFilling);
  Refill(d);
  Status(d, kDefiningText);
  d.flags &= ~DWORD(kStarting);
  SetFocus(GetDlgItem(d.dialog, IDC_VNM_AMALIAS));
}

bool KeepNew(AliasDialog& d) {
  std::string clean;
  if (!CleanAlias(TextOf(d.dialog, IDC_VNM_AMALIAS), &clean)) {
    Refuse(d, kIllegal, IDC_VNM_AMALIAS);
    return false;
  }
  if (clean.empty()) {
    Refuse(d, kNoName, IDC_VNM_AMALIAS);
    return false;
  }
  if (VNMfindDB(d.s, clean.c_str())) {
    Refuse(d, kExists, IDC_VNM_AMALIAS);
    return false;
  }
  std::string driver = DriverChosen(d);
  bool standard = SameText(driver.c_str(), kStandard);
  if (!standard && !VNMcheckDriverName(d.s, driver.c_str())) {
    Refuse(d, kNoDriver, IDC_VNM_AMDRIVER);
    return false;
  }
  std::string path;
  if (standard) {
    path = CleanPath(TextOf(d.dialog, IDC_VNM_AMROWEDIT));
    if (VNMcheckPath(path.c_str())) {
      Refuse(d, kBadPath, IDC_VNM_AMROWEDIT);
      return false;
    }
  }
  VNMAlias* a = VNMaddAlias(d.s, clean.c_str(), standard ? kStandard : driver.c_str(), path.c_str());
  if (!a) {
    Refuse(d, kCreateFailed, IDC_VNM_AMALIAS);
    return false;
  }
  bool publicAlias = IsDlgButtonChecked(d.dialog, IDC_VNM_AMPUBLIC) == BST_CHECKED;
  a->flags = publicAlias ? a->flags & ~DWORD(VNMA_PROJECT_FILE) : a->flags | VNMA_PROJECT_FILE;
  a->flags |= VNMA_MANAGER_NEW | VNMA_NEW;
  d.s->flags |= publicAlias ? VNMS_CFG_CHANGED : VNMS_PROJECT_CHANGED;
  d.flags &= ~DWORD(kDefining);
  d.flags |= kEdited | kDriverChanged | kPasswordEdited;
  d.flags |= kFilling;
  FillAliasList(d);
  LRESULT at = SendDlgItemMessageA(d.dialog, IDC_VNM_AMALIAS, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)a->desc.name);
  SendDlgItemMessageA(d.dialog, IDC_VNM_AMALIAS, CB_SETCURSEL, WPARAM(at), 0);
  d.flags &= ~DWORD(kFilling);
  d.shown = a;
  Apply(d);
  Refill(d);
  Status(d, kAvailable);
  return true;
}

void Remove(AliasDialog& d) {
  if (d.flags & kDefining) {
    d.flags &= ~DWORD(kDefining);
    FillAliasList(d);
    ShowDriverOf(d, ShownAlias(d));
    Refill(d);
    return;
  }
  VNMAlias* a = d.shown;
  if (!a || Builtin(a)) return;
  a->flags |= VNMA_CHANGED | VNMA_REMOVED;
  d.s->flags |= Project(a) ? VNMS_PROJECT_CHANGED : VNMS_CFG_CHANGED;
  if (a->flags & VNMA_MANAGER_NEW) VNMremoveAlias(d.s, a);
  d.shown = nullptr;
  d.shownName[0] = 0;
  FillAliasList(d);
  ShowDriverOf(d, ShownAlias(d));
  Refill(d);
  Status(d, kRemoved);
}

void Connect(AliasDialog& d) {
  if (!Apply(d)) return;
  VNMAlias* a = d.shown;
  if (a && (a->flags & (VNMA_CHANGED | VNMA_MANAGER_NEW))) VNMupdateCfg(d.s);
  if (!a || !(d.flags & kServer) || a->db) return;
  Status(d, kConnecting);
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  WORD r = VNMopenDB(d.s, a->desc.name, 0);
  SetCursor(old);
  if (r) {
    MessageBeep(MB_OK);
    LPSTR text = ErrorToString(AppGetInfo(), r);
    std::string shown = text && text[0] ? text : Load(kNotConnected);
    if (text) fastfree(text);
    SetDlgItemTextA(d.dialog, IDC_VNM_AMSTATUS, shown.c_str());
    if (r == VNM_PASSWORD_REQUIRED || r == 10036) SetFocus(GetDlgItem(d.dialog, IDC_VNM_AMPASSEDIT));
    if (SameText(a->desc.dbType, "MSACCESS") && coresvc::db::Engine().loadDriver("MSACCESS") != ZQE_OK) {
      accessLoadFailed = true;
      UpdateButtons(d);
    }
    return;
  }
  a->flags |= VNMA_HELD_OPEN;
  ForgetPassword(a);
  Refill(d);
  Status(d, kConnected);
}

void Disconnect(AliasDialog& d) {
  if (!Apply(d)) return;
  VNMAlias* a = d.shown;
  if (!a || !(a->openCount == 1 && (a->flags & VNMA_HELD_OPEN))) return;
  VNMcloseDatabase(d.s, a->db);
  a->flags &= ~DWORD(VNMA_HELD_OPEN);
  ForgetPassword(a);
  Refill(d);
}

void TogglePublic(AliasDialog& d) {
  if (d.flags & kDefining) return;
  VNMAlias* a = d.shown;
  if (!a || Builtin(a)) return;
  a->flags ^= VNMA_PROJECT_FILE;
  d.s->flags |= VNMS_PROJECT_CHANGED | VNMS_CFG_CHANGED;
  Mark(d, kSwitched);
  Apply(d);
  FillAliasList(d);
  Refill(d);
}

void AliasChosen(AliasDialog& d) {
  if (!(d.flags & kDefining) && !Apply(d)) return;
  d.flags &= ~DWORD(kDefining);
  HWND box = GetDlgItem(d.dialog, IDC_VNM_AMALIAS);
  LRESULT at = SendMessageA(box, CB_GETCURSEL, 0, 0);
  if (at >= 0) {
    char name[64] = "";
    SendMessageA(box, CB_GETLBTEXT, WPARAM(at), (LPARAM)name);
    d.flags |= kFilling;
    SetWindowTextA(box, name);
    d.flags &= ~DWORD(kFilling);
    d.lastIndex = LONG(at);
  }
  ShowDriverOf(d, ShownAlias(d));
  Refill(d);
}

// Typing in the alias box (not while defining) moves to the first entry that starts with
// the text; without one the last selection comes back.
void AliasTyped(AliasDialog& d) {
  if (d.flags & (kDefining | kFilling)) return;
  HWND box = GetDlgItem(d.dialog, IDC_VNM_AMALIAS);
  std::string typed = TextOf(d.dialog, IDC_VNM_AMALIAS);
  d.flags |= kFilling;
  SetWindowTextA(box, d.shownName);
  d.flags &= ~DWORD(kFilling);
  if (!Apply(d)) return;
  LRESULT at = typed.empty() ? CB_ERR : SendMessageA(box, CB_FINDSTRING, WPARAM(-1), (LPARAM)typed.c_str());
  d.flags |= kFilling;
  if (at < 0) {
    SendMessageA(box, CB_SETCURSEL, WPARAM(d.lastIndex), 0);
    SendMessageA(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    d.flags &= ~DWORD(kFilling);
    return;
  }
  SendMessageA(box, CB_SETCURSEL, WPARAM(at), 0);
  SendMessageA(box, CB_SETEDITSEL, 0, MAKELPARAM(typed.size(), -1));
  d.flags &= ~DWORD(kFilling);
  d.lastIndex = LONG(at);
  ShowDriverOf(d, ShownAlias(d));
  Refill(d);
}

void DriverChanged(AliasDialog& d) {
  if (d.flags & kFilling) return;
  Mark(d, kDriverChanged);
  Refill(d);
}

void Help(AliasDialog& d) {
  LPARAM context = 2;
  if (d.flags & kDefining) {
    context = 271;
  } else if (d.flags & kServer) {
    std::string driver = DriverChosen(d);
    context = SameText(driver.c_str(), "INFORMIX")   ? 6
              : SameText(driver.c_str(), "STRMBASE") ? 5
              : SameText(driver.c_str(), "SYBASE")   ? 8
              : SameText(driver.c_str(), "ORACLE")   ? 7
                                                     : 4;
  }
  if (d.s->desktop) SendMessageA(d.s->desktop, WM_DOHELP, 0, context);
}

int Ask(AliasDialog& d, UINT caption, UINT question, const char* file) {
  std::string q = Load(question);
  size_t at = q.find("%s");
  if (at != std::string::npos) q.replace(at, 2, file ? file : "");
  return MessageBoxA(d.dialog, q.c_str(), Load(caption).c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
}

// Saves what changed; Save As forces the file dialogs.
WORD Save(AliasDialog& d, bool forced) {
  VNMSession* s = d.s;
  if ((s->flags & VNMS_CFG_CHANGED) || forced) {
    if (!s->configFile || !s->configFile[0] || forced) {
      std::string name = s->configFile ? s->configFile : "";
      if (!coresvc::db::ChooseConfigFile(s, false, kSaveConfigTitle, name)) return VNM_DIALOG_CANCELLED;
      WORD r = VNMsaveCfg(s, name.c_str());
      if (r) return r;
      if (LPSTR copy = static_cast<LPSTR>(fastmalloc(DWORD(name.size() + 1)))) {
        std::strcpy(copy, name.c_str());
        fastfree(s->configFile);
        s->configFile = copy;
      }
      Status(d, kSaved);
    } else {
      int answer = Ask(d, kPublicCaption, kPublicQuestion, s->configFile);
      if (answer == IDCANCEL) return VNM_DIALOG_CANCELLED;
      if (answer == IDYES) {
        WORD r = VNMsaveCfg(s, s->configFile);
        if (r) return r;
        Status(d, kSaved);
      }
    }
  }
  if (s->flags & VNMS_PROJECT_CHANGED) {
    if (!s->projectAliasFile || !s->projectAliasFile[0] || forced) return VNMsaveAsSessionAliases(s, nullptr);
    int answer = Ask(d, kProjectCaption, kProjectQuestion, s->projectAliasFile);
    if (answer == IDCANCEL) return VNM_DIALOG_CANCELLED;
    if (answer == IDYES) return VNMsaveSessionAliases(s, nullptr);
  }
  return 0;
}

void Close(AliasDialog& d, INT_PTR result) {
  g_CurrentAlias.aliasGeneration++;
  g_CurrentAlias.secondCounter++;
  EndDialog(d.dialog, result);
}

void Ok(AliasDialog& d) {
  if (d.flags & kDefining) {
    if (!KeepNew(d)) return;
  } else if (!Apply(d)) {
    return;
  }
  VNMAlias* a = d.shown;
  if (a && VNMdbServer(a) && !a->db && a->password && a->password[0]) {
    Connect(d);
    return;
  }
  VNMupdateCfg(d.s);
  if (Save(d, false) == 0) Close(d, 1);
}

void Open(HWND dialog, AliasDialog& d) {
  d.dialog = dialog;
  SetPropA(dialog, kProperty, &d);
  d.flags = kFilling | kStarting;
  for (VNMAlias* a = d.s->aliases; a; a = a->next) {
    a->flags =
        (a->flags & VNMA_PROJECT_FILE) ? a->flags | VNMA_WAS_PROJECT_FILE : a->flags & ~DWORD(VNMA_WAS_PROJECT_FILE);
    a->flags &= ~DWORD(VNMA_MANAGER_NEW);
  }
  CenterWindow(dialog);
  SendDlgItemMessageA(dialog, IDC_VNM_AMALIAS, CB_LIMITTEXT, 31, 0);
  SendDlgItemMessageA(dialog, IDC_VNM_AMDRIVER, CB_LIMITTEXT, 31, 0);
  SendDlgItemMessageA(dialog, IDC_VNM_AMPASSEDIT, EM_LIMITTEXT, 31, 0);
  d.flags |= kListPublic | kListProject;
  CheckRadioButton(dialog, IDC_VNM_AMSHOWPUBLIC, IDC_VNM_AMSHOWALL, IDC_VNM_AMSHOWALL);
  FillAliasList(d);
  FillDriverList(d);
  ShowDriverOf(d, ShownAlias(d));
  Refill(d);
  SetFocus(GetDlgItem(dialog, IDC_VNM_AMALIAS));
  d.flags &= ~DWORD(kFilling | kStarting);
}

INT_PTR CALLBACK AliasProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  AliasDialog* d = static_cast<AliasDialog*>(GetPropA(dialog, kProperty));
  switch (message) {
    case WM_INITDIALOG: Open(dialog, *reinterpret_cast<AliasDialog*>(lParam)); return FALSE;
    case WM_COMMAND: {
      if (!d) return FALSE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDOK: Ok(*d); return TRUE;
        case IDCANCEL:
          // Nothing typed here stays: passwords given to aliases that did not open are forgotten.
          for (VNMAlias* a = d->s->aliases; a; a = a->next)
            if (!a->db && std::find(d->passwordsGiven.begin(), d->passwordsGiven.end(), a) != d->passwordsGiven.end())
              ForgetPassword(a);
          SetDlgItemTextA(dialog, IDC_VNM_AMPASSEDIT, "");
          VNMdiscardAliasChanges(d->s);
          Close(*d, 0);
          return TRUE;
        case IDC_VNM_HELP: Help(*d); return TRUE;
        case IDC_VNM_AMNEW:
          if (d->flags & kDefining)
            KeepNew(*d);
          else
            StartNew(*d);
          return TRUE;
        case IDC_VNM_AMREMOVE: Remove(*d); return TRUE;
        case IDC_VNM_AMCONNECT: Connect(*d); return TRUE;
        case IDC_VNM_AMDISCONNECT: Disconnect(*d); return TRUE;
        case IDC_VNM_AMSAVEAS:
          if (Apply(*d)) {
            VNMupdateCfg(d->s);
            Save(*d, true);
            UpdateButtons(*d);
          }
          return TRUE;
        case IDC_VNM_AMBROWSE: {
          // The directory browser starts at the path; its choice, as a full path, fills it.
          char path[FS_NAME_MAX] = {};
          GetDlgItemTextA(d->dialog, IDC_VNM_AMROWEDIT, path, sizeof path);
          if (CommonBrowserDialog(d->dialog, path, sizeof path)) {
            char full[FS_NAME_MAX * 2] = {};
            if (VNMfullPathname(d->s, path, full) == 0) lstrcpynA(path, full, sizeof path);
            SetDlgItemTextA(d->dialog, IDC_VNM_AMROWEDIT, path);
          }
          return TRUE;
        }
        case IDC_VNM_AMPUBLIC:
          if (code == BN_CLICKED && !(d->flags & kFilling)) TogglePublic(*d);
          return TRUE;
        case IDC_VNM_AMSHOWPUBLIC:
        case IDC_VNM_AMSHOWPROJECT:
        case IDC_VNM_AMSHOWALL:
          if (code == BN_CLICKED && Apply(*d)) {
            d->flags &= ~DWORD(kListPublic | kListProject);
            d->flags |= id == IDC_VNM_AMSHOWPUBLIC    ? kListPublic
                        : id == IDC_VNM_AMSHOWPROJECT ? kListProject
                                                      : kListPublic | kListProject;
            FillAliasList(*d);
            ShowDriverOf(*d, ShownAlias(*d));
            Refill(*d);
          }
          return TRUE;
        case IDC_VNM_AMALIAS:
          if (code == CBN_SELCHANGE && !(d->flags & kFilling)) AliasChosen(*d);
          if (code == CBN_EDITCHANGE) AliasTyped(*d);
          return TRUE;
        case IDC_VNM_AMDRIVER:
          if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) DriverChanged(*d);
          return TRUE;
        case IDC_VNM_AMPASSEDIT:
          if (code == EN_CHANGE) Mark(*d, kPasswordEdited);
          return TRUE;
      }
      if (id >= IDC_VNM_AMROWEDIT && id < IDC_VNM_AMROWEDIT + kRowCount && code == EN_CHANGE) {
        Mark(*d, kEdited);
        return TRUE;
      }
      break;
    }
    case WM_HELPKEY:
      if (d) Help(*d);
      return TRUE;
    case WM_ENTERIDLE:
      // F1 held while the dialog is idle asks for help.
      if (wParam == 0 && (GetKeyState(VK_F1) & 0x8000)) PostMessageA(reinterpret_cast<HWND>(lParam), WM_HELPKEY, 0, 0);
      break;
    case WM_DESTROY: RemovePropA(dialog, kProperty); break;
  }
  return FALSE;
}

}  // namespace csdbaliasdlg

SRVAPI LONG VNMdbDlg(VNMSession* s) {
  if (!s) return 0;
  csdbaliasdlg::AliasDialog d;
  d.s = s;
  INT_PTR answer = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(IDD_VNM_ALIASMANAGER), VNMgetFocusWindow(s->desktop),
                                    csdbaliasdlg::AliasProc, reinterpret_cast<LPARAM>(&d));
  csdbaliasdlg::FreeLists(d);
  return answer == 1 ? 1 : 0;
}
