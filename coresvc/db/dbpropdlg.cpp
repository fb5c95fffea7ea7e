// The database pages of the desktop's properties dialog: the database page (network user,
// current users, the private directory) and the engine page (the engine's configuration,
// read only); and the menus of the desktop's network and engine information commands.
#include <cctype>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbconfig.h"
#include "dbengine.h"
#include "dbprompt.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "win32/commctrl.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;

namespace csdbpropdlg {

const char kDesktopProperty[] = "VrDeskWnd";
const UINT kNoUserName = 24071, kShareOn = 24051, kShareOff = 24052, kNoValue = 24054;
const LPARAM kDatabaseHelp = 81, kEngineHelp = 124;
const DWORD kInvalidPrivateDir = 33102;

std::string Load(UINT id) {
  char text[256] = "";
  APloadStringA(nullptr, id, text, sizeof text);
  return text;
}

HWND DesktopOf(HWND page) { return static_cast<HWND>(GetPropA(page, kDesktopProperty)); }

APInfo* AppOf(HWND desktop) {
  APInfo* app = desktop ? reinterpret_cast<APInfo*>(GetWindowLongPtrA(desktop, DESKTOP_WORD_APINFO)) : nullptr;
  return app ? app : AppGetInfo();
}

std::string DesktopPrivateDir(HWND desktop) {
  char dir[MAX_PATH + 2] = "";
  if (desktop) SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_PRIVDIR, reinterpret_cast<LPARAM>(dir));
  dir[MAX_PATH] = 0;
  return dir;
}

std::string WithoutSlash(std::string path) {
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

bool SameTextNoCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

void Help(HWND page, LPARAM context) {
  if (HWND desktop = DesktopOf(page)) SendMessageA(desktop, WM_DOHELP, 0, context);
}

// Whether every document window of the desktop may close. The desktop's own question to its
// documents is not reached from here yet: no document is asked, so the answer is yes only
// while the desktop lists no document window.
bool CanCloseAll(HWND desktop, int) {
  if (!desktop) return false;
  HWND* children = nullptr;
  LRESULT count = SendMessageA(desktop, WM_GETCHILDLIST, 0, reinterpret_cast<LPARAM>(&children));
  return count == 0;
}

void SetResult(HWND page, LONG_PTR result) { SetWindowLongPtrA(page, DWLP_MSGRESULT, result); }

}  // namespace csdbpropdlg

namespace coresvc::db {

// Checks a text as a private directory: 0 unusable, 1 usable as it is, 2 usable after being
// rewritten (the text then holds its normal form).
int CheckPrivateDirectory(VNMSession* session, std::string& text) {
  std::string t = text;
  for (char& c : t) c = char(toupper(static_cast<unsigned char>(c)));
  size_t start = t.find_first_not_of(' ');
  t = start == std::string::npos ? std::string() : t.substr(start);
  if (t.size() > 1 && t[0] == ':' && t.find(':', 1) != std::string::npos) {
    char name[MAX_PATH + 2], full[MAX_PATH + 2] = "";
    CopyText(name, t.c_str(), MAX_PATH);
    if (!session || VNMfullPathname(session, name, full) || !VNMisDirectory(session, full)) return 0;
    text = csdbpropdlg::WithoutSlash(full);
    return 2;
  }
  if (t.size() <= 3) {
    if (!t.empty() && t.back() == '\\') t.pop_back();
    if (t.size() == 2 && t[0] >= 'A' && t[0] <= 'Z' && t[1] == ':') {
      char root[4] = {t[0], ':', '\\', 0};
      if (GetDriveTypeA(root) >= 2) {
        text = t;
        return 1;
      }
    }
    return 0;
  }
  std::string withSlash = t.back() == '\\' ? t : t + "\\";
  char canonical[MAX_PATH + 2] = "";
  if (!ValidateDirectory(nullptr, withSlash.c_str(), canonical)) return 0;
  DWORD attributes = GetFileAttributesA(withSlash.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  std::string normal = csdbpropdlg::WithoutSlash(canonical);
  if (!csdbpropdlg::SameTextNoCase(normal, csdbpropdlg::WithoutSlash(t))) {
    text = normal;
    return 2;
  }
  text = csdbpropdlg::WithoutSlash(t);
  return 1;
}

}  // namespace coresvc::db

namespace csdbpropdlg {

// ---- Database page ----------------------------------------------------------------------

LONG FillUsers(HWND list) {
  auto& e = Engine();
  hZqeCur users = 0;
  if (e.openUserList(&users) != ZQE_OK) return 0;
  BYTE record[256];
  LONG r = 0;
  while (e.nextRecord(users, 0, record, nullptr) == ZQE_OK) {
    char name[16];
    CopyText(name, reinterpret_cast<const char*>(record), 14);
    OemToCharA(name, name);
    if (SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name) < 0) {
      r = VNM_NO_MEMORY;
      break;
    }
  }
  e.closeCursor(&users);
  return r;
}

INT_PTR CALLBACK DatabasePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const PROPSHEETPAGEA* p = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
      HWND desktop = p ? reinterpret_cast<HWND>(p->lParam) : nullptr;
      SetPropA(page, kDesktopProperty, desktop);
      APInfo* app = AppOf(desktop);
      OpenErrorStack(app);
      std::string dir = DesktopPrivateDir(desktop);
      if (dir.size() == 2 && dir[1] == ':') dir += "\\";
      SendDlgItemMessageA(page, IDC_VNM_PPPRIVDIR, EM_LIMITTEXT, 259, 0);
      SetDlgItemTextA(page, IDC_VNM_PPPRIVDIR, dir.c_str());
      char user[40] = "";
      if (Engine().netUserName(user) != ZQE_OK) user[0] = 0;
      user[31] = 0;
      OemToCharA(user, user);
      SetDlgItemTextA(page, IDC_VNM_PPUSERNAME, user[0] ? user : Load(kNoUserName).c_str());
      if (FillUsers(GetDlgItem(page, IDC_VNM_PPUSERS)) == VNM_NO_MEMORY && app) {
        SendDlgItemMessageA(page, IDC_VNM_PPUSERS, LB_RESETCONTENT, 0, 0);
        LogErrorStack(app, VNM_NO_MEMORY, 1);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_VNM_PPBROWSE) {
        // The directory browser starts at the edit's text; its choice replaces the text.
        char text[FS_NAME_MAX] = {};
        GetDlgItemTextA(page, IDC_VNM_PPPRIVDIR, text, sizeof text);
        if (CommonBrowserDialog(page, text, sizeof text)) SetDlgItemTextA(page, IDC_VNM_PPPRIVDIR, text);
        return TRUE;
      }
      break;
    case WM_NOTIFY: {
      const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
      if (!n) break;
      HWND desktop = DesktopOf(page);
      if (n->code == PSN_KILLACTIVE) {
        char text[MAX_PATH + 2] = "";
        GetDlgItemTextA(page, IDC_VNM_PPPRIVDIR, text, MAX_PATH);
        std::string dir = text;
        VNMSession* s = desktop ? VNMgetSession(desktop) : nullptr;
        int usable = coresvc::db::CheckPrivateDirectory(s, dir);
        if (usable) {
          SetDlgItemTextA(page, IDC_VNM_PPPRIVDIR, dir.c_str());
          SetResult(page, FALSE);
        } else {
          APInfo* app = AppOf(desktop);
          if (app) {
            LogErrorStack(app, kInvalidPrivateDir, 1);
            ShowErrorStack(app, 0);
            ClearErrorStack(app);
          }
          SetResult(page, TRUE);
        }
        return TRUE;
      }
      if (n->code == PSN_APPLY) {
        char text[MAX_PATH + 2] = "";
        GetDlgItemTextA(page, IDC_VNM_PPPRIVDIR, text, MAX_PATH);
        if (!SameTextNoCase(text, DesktopPrivateDir(desktop)) && CanCloseAll(desktop, 0))
          SendMessageA(desktop, WM_SETPRIVDIR, 0, reinterpret_cast<LPARAM>(text));
        CloseErrorStack(AppOf(desktop));
        SetResult(page, PSNRET_NOERROR);
        return TRUE;
      }
      if (n->code == PSN_HELP) {
        Help(page, kDatabaseHelp);
        return TRUE;
      }
      break;
    }
    case WM_HELPKEY: Help(page, kDatabaseHelp); return TRUE;
    case WM_DESTROY: RemovePropA(page, kDesktopProperty); break;
  }
  return FALSE;
}

// ---- Engine page ----------------------------------------------------------------------------

// The named values of a configuration node built from up to three names.
std::string ConfigValue(const char* a, const char* b, const char* c, const char* name) {
  auto& e = Engine();
  char path[262] = "";
  if (e.cfgBuildPath(0, a, b, c, path) != ZQE_OK) return "";
  ZqeFieldDesc* descs = static_cast<ZqeFieldDesc*>(fastmalloc(VNM_PARAM_MAX * sizeof(ZqeFieldDesc)));
  BYTE* values = static_cast<BYTE*>(fastmalloc(VNM_PARAM_MAX * VNM_PARAM_VALUE));
  std::string out;
  if (descs && values) {
    std::memset(descs, 0, VNM_PARAM_MAX * sizeof(ZqeFieldDesc));
    std::memset(values, 0, VNM_PARAM_MAX * VNM_PARAM_VALUE);
    WORD count = VNM_PARAM_MAX;
    if (e.cfgGetValues(0, path, &count, descs, values) == ZQE_OK) {
      char text[VNM_PARAM_VALUE + 1] = "";
      if (count > VNM_PARAM_MAX) count = VNM_PARAM_MAX;
      if (VNMgetNamedParam(descs, values, count, name, text, VNM_PARAM_VALUE - 1) >= 0) out = text;
    }
  }
  fastfree(descs);
  fastfree(values);
  return out;
}

void ShowValue(HWND page, int id, const std::string& value) {
  SetDlgItemTextA(page, id, value.empty() ? Load(kNoValue).c_str() : value.c_str());
}

LONG AddDriver(HWND list) {
  auto& e = Engine();
  hZqeCur drivers = 0;
  if (e.openDriverList(&drivers) != ZQE_OK) return 0;
  BYTE record[512];
  while (e.nextRecord(drivers, 0, record, nullptr) == ZQE_OK) {
    char name[33];
    CopyText(name, reinterpret_cast<const char*>(record), 31);
    if (SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name) < 0) break;
  }
  e.closeCursor(&drivers);
  return 0;
}

INT_PTR CALLBACK EnginePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const PROPSHEETPAGEA* p = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
      HWND desktop = p ? reinterpret_cast<HWND>(p->lParam) : nullptr;
      SetPropA(page, kDesktopProperty, desktop);
      VNMSession* s = desktop ? VNMgetSession(desktop) : nullptr;
      char dir[262] = "";
      WORD length = 0;
      if (s && s->engineSession &&
          Engine().getProp(hZqeObj(s->engineSession), ZQE_PROP_NETDIR, dir, sizeof dir - 1, &length) == ZQE_OK) {
        dir[sizeof dir - 1] = 0;
        OemToCharA(dir, dir);
      } else {
        dir[0] = 0;
      }
      ShowValue(page, IDC_VNM_PPNETDIR, dir);
      ShowValue(page, IDC_VNM_PPSYSLD, ConfigValue("SYSTEM", "INIT", nullptr, "LANGDRIVER"));
      SetDlgItemTextA(page, IDC_VNM_PPMINBUF, ConfigValue("SYSTEM", "INIT", nullptr, "MINBUFSIZE").c_str());
      SetDlgItemTextA(page, IDC_VNM_PPMAXBUF, ConfigValue("SYSTEM", "INIT", nullptr, "MAXBUFSIZE").c_str());
      std::string share = ConfigValue("SYSTEM", "INIT", nullptr, "LOCAL SHARE");
      SetDlgItemTextA(page, IDC_VNM_PPSHARE, Load(share == "TRUE" ? kShareOn : kShareOff).c_str());
      ShowValue(page, IDC_VNM_PPNATIVELD, ConfigValue("DRIVERS", "VANDREL", "INIT", "LANGDRIVER"));
      ShowValue(page, IDC_VNM_PPDBASELD, ConfigValue("DRIVERS", "DBASE", "INIT", "LANGDRIVER"));
      AddDriver(GetDlgItem(page, IDC_VNM_PPDRIVERS));
      return TRUE;
    }
    case WM_NOTIFY: {
      const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
      if (!n) break;
      if (n->code == PSN_APPLY || n->code == PSN_KILLACTIVE) {
        SetResult(page, PSNRET_NOERROR);
        return TRUE;
      }
      if (n->code == PSN_HELP) {
        Help(page, kEngineHelp);
        return TRUE;
      }
      break;
    }
    case WM_HELPKEY: Help(page, kEngineHelp); return TRUE;
    case WM_DESTROY: RemovePropA(page, kDesktopProperty); break;
  }
  return FALSE;
}

void FillPage(HWND desktop, PROPSHEETPAGEA* page, UINT templ, DLGPROC proc) {
  if (!page) return;
  std::memset(page, 0, sizeof *page);
  page->dwSize = sizeof *page;
  page->dwFlags = PSP_HASHELP;
  page->hInstance = coresvc::ResourceLibrary();
  page->pszTemplate = MAKEINTRESOURCEA(templ);
  page->pfnDlgProc = proc;
  page->lParam = reinterpret_cast<LPARAM>(desktop);
}

// The menu resource holds its entries under one untitled popup: that popup is the menu handed over.
LONG_PTR MenuOrQuery(LONG query, UINT menu) {
  if (query) return 1;
  return reinterpret_cast<LONG_PTR>(coresvc::ResourcePopupMenu(menu));
}

}  // namespace csdbpropdlg

SRVAPI void GetDatabasePropPage(HWND desktop, struct _PROPSHEETPAGEA* page) {
  csdbpropdlg::FillPage(desktop, page, IDD_VNM_DATABASEPAGE, csdbpropdlg::DatabasePageProc);
}

SRVAPI void GetZQEPropPage(HWND desktop, struct _PROPSHEETPAGEA* page) {
  csdbpropdlg::FillPage(desktop, page, IDD_VNM_ENGINEPAGE, csdbpropdlg::EnginePageProc);
}

SRVAPI LONG_PTR VNSRVNetMsg(HWND, LONG query) { return csdbpropdlg::MenuOrQuery(query, IDM_VNM_NETMENU); }
SRVAPI LONG_PTR VNSRVInfoMsg(HWND, LONG query) { return csdbpropdlg::MenuOrQuery(query, IDM_VNM_INFOMENU); }
