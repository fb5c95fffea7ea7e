// The SQL module's dialogs: choosing the alias a run goes to, the New SQL choice, the answer
// table's name and type, and the tables of an alias to add to an SQL text; and the document
// actions of .SQL files.
#include <cctype>
#include <cstdio>
#include <new>
#include <cstring>
#include <string>

#include "coresvc/appauto.h"
#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "coresvc/sqlopts.h"
#include "sqlpad/sqlpad.h"
#include "deskproto/messages.h"

namespace sqlpaddialogs {

constexpr UINT kSelectAliasTemplate = 12004;
constexpr UINT kAnswerOptionsTemplate = 12003;
constexpr UINT kAddTableTemplate = 12005;
constexpr UINT kNewSqlTemplate = 17032;
constexpr int kAliasBox = 1109, kTableList = 1111, kAnswerName = 1105, kFirstType = 1106;
constexpr int kBlankEditor = 100, kQueryExpert = 101, kVisualBuilder = 17031, kPicture = 106, kHelpButton = 9;
constexpr UINT kAddTableToText = 3071;  // the SQL editor window's message for a chosen table
constexpr UINT kTextBlankEditor = 12041, kTextDefaultNative = 12030, kTextDefaultDbase = 12031;
constexpr LONG kSqlKind = 24;

std::string ResText(UINT id, const char* fallback) {
  char text[300] = "";
  if (APloadStringA(nullptr, id, text, sizeof text) > 0 && text[0]) return text;
  return fallback;
}

void Help(HWND dialog, LPARAM context) {
  if (HWND desktop = GetDesktop(dialog)) SendMessageA(desktop, WM_DOHELP, 0, context);
}

VNMSession* SessionOf(HWND window) {
  if (VNMSession* s = VNMgetSession(window)) return s;
  APInfo* app = AppGetInfo();
  if (app && app->hwndDesktop)
    if (VNMSession* s = VNMgetSession(app->hwndDesktop)) return s;
  return app ? app->session : nullptr;
}

// Every database of the session into a combo box, in the session's order.
void FillAliases(HWND dialog, HWND box) {
  VNMSession* session = SessionOf(GetParent(dialog) ? GetParent(dialog) : dialog);
  for (const VNMAlias* a = session ? session->aliases : nullptr; a; a = a->next)
    aliascb(a, box);
}

std::string SelectedText(HWND box) {
  const LRESULT at = SendMessageA(box, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return "";
  const LRESULT length = SendMessageA(box, CB_GETLBTEXTLEN, WPARAM(at), 0);
  if (length == CB_ERR) return "";
  std::string text(size_t(length) + 1, '\0');
  SendMessageA(box, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

void SelectEntry(HWND box, const char* text) {
  LRESULT at = text && text[0] ? SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text))
                               : CB_ERR;
  SendMessageA(box, CB_SETCURSEL, at == CB_ERR ? 0 : WPARAM(at), 0);
}

// The answer types by index: the type's name and its file extension.
struct AnswerType {
  const char* name;
  const char* extension;
};
constexpr AnswerType kTypes[3] = {{"VANDREL", "DB"}, {"DBASE", "DBF"}, {"SQL", ""}};

int TypeIndex(const char* type) {
  for (int i = 0; i < 3; i++)
    if (lstrcmpiA(type, kTypes[i].name) == 0) return i;
  return 0;
}

// The name's extension: what follows the last dot after the last folder or alias separator.
std::string ExtensionOf(const std::string& name, size_t* dot) {
  const size_t cut = name.find_last_of("\\:");
  const size_t at = name.rfind('.');
  if (at == std::string::npos || (cut != std::string::npos && at < cut)) {
    *dot = std::string::npos;
    return "";
  }
  *dot = at;
  return name.substr(at + 1);
}

// The answer name made to carry the type's extension.
std::string WithExtension(std::string name, int type) {
  const std::string wanted = kTypes[type].extension;
  if (name.empty() || name[0] == '.') return name;
  size_t dot = 0;
  const std::string extension = ExtensionOf(name, &dot);
  if (lstrcmpiA(extension.c_str(), wanted.c_str()) == 0 && dot != std::string::npos) return name;
  if (wanted.empty()) return dot == std::string::npos ? name : name.substr(0, dot);
  if (dot != std::string::npos) return name.substr(0, dot + 1) + wanted;
  if (name.size() > wanted.size() && lstrcmpiA(name.c_str() + name.size() - wanted.size(), wanted.c_str()) == 0)
    return name.substr(0, name.size() - wanted.size()) + "." + wanted;
  return name + "." + wanted;
}

// An answer name the run can write: a local database's alias, a full path with a drive and no
// wildcards.
bool AnswerNameValid(HWND dialog, const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  VNMSession* session = SessionOf(GetParent(dialog) ? GetParent(dialog) : dialog);
  if (!session) return false;
  char alias[VNM_PATH_MAX + 2] = "", rest[VNM_PATH_MAX + 2] = "";
  VNMdecomposeAlias(name.c_str(), alias, rest);
  if (alias[0]) {
    const VNMAlias* db = VNMfindDB(session, alias);
    if (!db || VNMdbServer(db)) return false;
  }
  char in[VNM_PATH_MAX + 2] = "", full[VNM_PATH_MAX + 2] = "";
  std::snprintf(in, sizeof in, "%s", name.c_str());
  if (VNMfullPathname(session, in, full) != 0) return false;
  if (std::strpbrk(full, "?*")) return false;
  if (!(std::isalpha(static_cast<unsigned char>(full[0])) && full[1] == ':' && full[2] == '\\')) return false;
  return ValidateFileName(nullptr, full, nullptr) != 0;
}

// The tables of an alias into the list; the database is opened for the listing only when nothing
// else had it open.
void ListTables(HWND dialog, const char* alias) {
  HWND list = GetDlgItem(dialog, kTableList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  VNMSession* session = SessionOf(GetParent(dialog) ? GetParent(dialog) : dialog);
  VNMAlias* record = session && alias[0] ? VNMfindDB(session, alias) : nullptr;
  if (!record) return;
  hZqeDb db = 0;
  bool opened = false;
  if (record->openCount > 0 && record->db) {
    db = record->db;
    VNMreOpenDatabase(session, db);
    opened = true;
  } else if (VNMopenDatabase(session, alias, nullptr, 0, 0, 0, nullptr, &db) == 0) {
    opened = true;
  }
  if (!opened) return;
  hZqeCur tables = 0;
  if (ZqeOpenTableList(db, 0, 0, nullptr, &tables) == ZQE_OK) {
    ZqeTableListRec entry{};
    while (ZqeGetNextRecord(tables, 0, reinterpret_cast<BYTE*>(&entry), nullptr) == ZQE_OK) {
      // The engine's entry names the file with its extension; an extension given apart is added.
      std::string name = entry.name, extension = entry.ext[0] == '.' ? entry.ext + 1 : entry.ext;
      const std::string suffix = "." + extension;
      if (!extension.empty() && (name.size() < suffix.size() ||
                                 lstrcmpiA(name.c_str() + name.size() - suffix.size(), suffix.c_str()) != 0))
        name += suffix;
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    ZqeCloseCursor(&tables);
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  VNMcloseDatabase(session, db);
}

// The SQL editor window the Add Table dialog adds to: the desktop's active document window.
void AddSelectedTable(HWND dialog, char* alias) {
  HWND list = GetDlgItem(dialog, kTableList);
  const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return;
  char name[300] = "";
  if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(at), 0) >= LRESULT(sizeof name)) return;
  SendMessageA(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(name));
  HWND client = AppGetDesktopClient();
  HWND active = client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  if (active) SendMessageA(active, kAddTableToText, reinterpret_cast<WPARAM>(alias), reinterpret_cast<LPARAM>(name));
}

// What the module's dialogs do alike: WM_HELPKEY sends the dialog's help context to the desktop,
// and WM_DESTROY lets go of the creation parameter kept in the window property.
INT_PTR SharedMessage(HWND dialog, UINT message, LPARAM helpContext) {
  if (message == WM_HELPKEY) {
    Help(dialog, helpContext);
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  if (message == WM_DESTROY) RemovePropA(dialog, "l");
  return FALSE;
}

// The query expert of the design services, when that library is present.
void RunQueryExpert(HWND dialog) {
  HMODULE services = LoadProgramLibrary("vndsrv32.dll");
  if (!services) return;
  using RunExpertProc = HWND (*)(HWND, LPCSTR, LPCSTR);
  if (auto run = reinterpret_cast<RunExpertProc>(reinterpret_cast<void (*)()>(GetProcAddress(services, "RunExpert"))))
    (void)run(dialog, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Document\\Query", nullptr);
  FreeLibrary(services);
}

INT_PTR CALLBACK NewSqlProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: CenterWindow(dialog); return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dialog, &ps);
      HWND frame = GetDlgItem(dialog, kPicture);
      auto picture = static_cast<HBITMAP>(APloadBitmap(GetResourceInst(), "BMP_TABLENEW"));
      BITMAP info{};
      if (frame && picture && GetObjectA(picture, sizeof info, &info)) {
        RECT r{};
        GetWindowRect(frame, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ was = SelectObject(memory, picture);
        StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, info.bmWidth, info.bmHeight,
                   SRCCOPY);
        SelectObject(memory, was);
        DeleteDC(memory);
      }
      if (picture) DeleteObject(picture);
      EndPaint(dialog, &ps);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kBlankEditor:
        case kVisualBuilder: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        case kQueryExpert:
          EndDialog(dialog, kQueryExpert);
          RunQueryExpert(dialog);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kHelpButton: Help(dialog, 275); return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_HELPKEY: {
      char text[64] = "";
      LPARAM context = GetDlgItem(dialog, 104) ? 69 : 67;
      if (GetDlgItemTextA(dialog, kBlankEditor, text, sizeof text) > 0 &&
          std::strcmp(text, ResText(kTextBlankEditor, "&Blank Editor").c_str()) == 0)
        context = 220;
      Help(dialog, context);
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  return FALSE;
}

// Documents of kind SQL: opening runs the file; a new or designed SQL document has no window in
// this edition.
class SqlAuto : public AppAuto {
 public:
  DWORD New(APInfo*, HWND* result) override {
    if (result) *result = nullptr;
    return 0;
  }
  DWORD Open(APInfo* app, LPCSTR name, HWND*) override {
    CreateSQLTable(app ? app->hwndDesktop : nullptr, name);
    return 0;
  }
  DWORD Design(APInfo*, LPCSTR, HWND* result) override {
    if (result) *result = nullptr;
    return 0;
  }
};

}  // namespace sqlpaddialogs

using namespace sqlpaddialogs;

extern "C" SQLPADAPI LONG aliascb(const VNMAlias* alias, HWND box) {
  if (alias && box && alias->desc.name[0])
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(alias->desc.name));
  return 0;
}

extern "C" SQLPADAPI INT_PTR CALLBACK SelectDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetPropA(dialog, "l", reinterpret_cast<HANDLE>(lParam));
      CenterWindow(dialog);
      HWND box = GetDlgItem(dialog, kAliasBox);
      FillAliases(dialog, box);
      SelectEntry(box, reinterpret_cast<const char*>(lParam));
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          auto* alias = reinterpret_cast<char*>(GetPropA(dialog, "l"));
          const std::string chosen = SelectedText(GetDlgItem(dialog, kAliasBox));
          if (chosen.empty() || !alias) {
            MessageBeep(0);
            return TRUE;
          }
          std::snprintf(alias, 32, "%s", chosen.c_str());
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kHelpButton: Help(dialog, 218); return TRUE;
      }
      return FALSE;
  }
  return SharedMessage(dialog, message, 218);
}

extern "C" SQLPADAPI INT_PTR CALLBACK EditAnswerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* block = reinterpret_cast<char*>(GetPropA(dialog, "l"));  // name (260 bytes), then type (260)
  switch (message) {
    case WM_INITDIALOG: {
      block = reinterpret_cast<char*>(lParam);
      SetPropA(dialog, "l", reinterpret_cast<HANDLE>(lParam));
      CenterWindow(dialog);
      SendDlgItemMessageA(dialog, kAnswerName, EM_LIMITTEXT, 259, 0);
      if (!block) return TRUE;
      block[259] = block[519] = 0;
      SetDlgItemTextA(dialog, kAnswerName, block);
      const int type = TypeIndex(block + 260);
      CheckRadioButton(dialog, kFirstType, kFirstType + 1, kFirstType + type);
      SendMessageA(dialog, WM_COMMAND, WPARAM(kFirstType + type), 0);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!block) return FALSE;
      const int id = LOWORD(wParam);
      char text[260] = "";
      if (id == kAnswerName && HIWORD(wParam) == EN_CHANGE) {
        GetDlgItemTextA(dialog, kAnswerName, text, sizeof text);
        const std::string name = text, made = WithExtension(name, TypeIndex(block + 260));
        if (made != name) {
          DWORD from = 0, to = 0;
          SendDlgItemMessageA(dialog, kAnswerName, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                              reinterpret_cast<LPARAM>(&to));
          SetDlgItemTextA(dialog, kAnswerName, made.c_str());
          SendDlgItemMessageA(dialog, kAnswerName, EM_SETSEL, from, to);
        }
        // An empty name stands for the private folder's answer table.
        EnableWindow(GetDlgItem(dialog, IDOK), made.empty() || AnswerNameValid(dialog, made));
        return TRUE;
      }
      if (id == kFirstType || id == kFirstType + 1) {
        const int type = id - kFirstType;
        CheckRadioButton(dialog, kFirstType, kFirstType + 1, id);
        if (type == TypeIndex(block + 260)) return TRUE;
        std::snprintf(block + 260, 260, "%s", kTypes[type].name);
        GetDlgItemTextA(dialog, kAnswerName, text, sizeof text);
        const std::string made = WithExtension(text, type);
        if (made != text) SetDlgItemTextA(dialog, kAnswerName, made.c_str());
        EnableWindow(GetDlgItem(dialog, IDOK), made.empty() || AnswerNameValid(dialog, made));
        return TRUE;
      }
      if (id == IDOK) {
        GetDlgItemTextA(dialog, kAnswerName, text, sizeof text);
        std::string name = text;
        if (name.empty()) {
          const int type = TypeIndex(block + 260);
          std::string file = type == 1 ? ResText(kTextDefaultDbase, "ANSWER.DBF") : ResText(kTextDefaultNative, "answer.db");
          if (type == 2) file = file.substr(0, file.rfind('.'));
          name = ":" + std::string(VNMprivateString()) + ":" + file;
        }
        char logical[VNM_PATH_MAX + 2] = "";
        if (VNMSession* session = SessionOf(GetParent(dialog) ? GetParent(dialog) : dialog))
          VNMlogicalName(session, name.c_str(), logical);
        std::snprintf(block, 260, "%s", logical[0] ? logical : name.c_str());
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (id == kHelpButton) {
        Help(dialog, 1398);
        return TRUE;
      }
      return FALSE;
    }
  }
  return SharedMessage(dialog, message, 1398);
}

extern "C" SQLPADAPI INT_PTR CALLBACK AddTableDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* alias = reinterpret_cast<char*>(GetPropA(dialog, "l"));  // the runner's alias, 32 bytes
  switch (message) {
    case WM_INITDIALOG: {
      alias = reinterpret_cast<char*>(lParam);
      SetPropA(dialog, "l", reinterpret_cast<HANDLE>(lParam));
      CenterWindow(dialog);
      HWND box = GetDlgItem(dialog, kAliasBox);
      FillAliases(dialog, box);
      SelectEntry(box, alias);
      if (alias) {
        std::snprintf(alias, 32, "%s", SelectedText(box).c_str());
        ListTables(dialog, alias);
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAliasBox:
          if (HIWORD(wParam) == CBN_SELENDOK && alias) {
            std::snprintf(alias, 32, "%s", SelectedText(GetDlgItem(dialog, kAliasBox)).c_str());
            ListTables(dialog, alias);
          }
          return TRUE;
        case kTableList:
          if (HIWORD(wParam) == LBN_DBLCLK) AddSelectedTable(dialog, alias);
          return TRUE;
        case IDOK: AddSelectedTable(dialog, alias); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kHelpButton: Help(dialog, 284); return TRUE;
      }
      return FALSE;
  }
  return SharedMessage(dialog, message, 218);
}

int SqlSelectAlias(HWND owner, char* alias) {
  return int(APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kSelectAliasTemplate), owner, SelectDlgProc,
                              reinterpret_cast<LPARAM>(alias)));
}

int SqlEditAnswer(HWND owner, char* block) {
  char kept[520];
  std::memcpy(kept, block, sizeof kept);
  const int result = int(APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kAnswerOptionsTemplate), owner, EditAnswerDlgProc,
                                          reinterpret_cast<LPARAM>(block)));
  if (result == 0) std::memcpy(block, kept, sizeof kept);
  return result;
}

int SqlAddTable(HWND owner, char* alias) {
  return int(APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kAddTableTemplate), owner, AddTableDlgProc,
                              reinterpret_cast<LPARAM>(alias)));
}

int SqlNewDialog(HWND desktop) {
  return int(APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kNewSqlTemplate), desktop, NewSqlProc, 0));
}

void SqlRegisterDocumentActions(bool on) {
  // The application record owns its handlers; the module's own goes before the module is
  // unloaded, leaving the default actions (a null handler stands for them).
  if (APInfo* app = AppGetInfo()) AppAutoRegister(app, kSqlKind, on ? new (std::nothrow) SqlAuto : nullptr);
}
