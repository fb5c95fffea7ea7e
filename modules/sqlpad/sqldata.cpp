// The SQL runner: the options of an .SQL file, loading and saving the file, and running its
// statement on the database the options name, with the answer written as a table.
#include <strings.h>

#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "coresvc/sqlopts.h"
#include "coresvc/strutil.h"
#include "coresvc/tablelink.h"
#include "sqlpad/sqlpad.h"

namespace sqlpaddata {

constexpr WORD kOpenDatabaseFirst = 10044;
constexpr WORD kNeedPassword = 10498;
constexpr WORD kInvalidAlias = 37376;
constexpr WORD kCannotCreateFile = 37640;
constexpr UINT kTextAnswerNative = 13700;
constexpr UINT kTextAnswerOther = 13701;
constexpr UINT kTextExecuted = 12032;
constexpr UINT kTextWorkAlias = 24481;
constexpr size_t kLargestFile = 65535;

std::string Text(UINT id, const char* fallback) {
  char text[300] = "";
  if (APloadStringA(nullptr, id, text, sizeof text) > 0 && text[0]) return text;
  return fallback;
}

void CopyTo(char* out, const std::string& text, size_t size) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// A name expanded to a full path through the session's aliases ("" when it cannot be).
std::string FullPath(VNMSession* session, const std::string& name) {
  char in[VNM_PATH_MAX + 2];
  char out[VNM_PATH_MAX + 2] = "";
  CopyTo(in, name, sizeof in);
  if (!session || VNMfullPathname(session, in, out) != 0) return "";
  return out;
}

std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Cuts a context text at the first character that cannot be part of a path.
void CutPath(char* text) {
  for (char* p = text; *p; p++)
    if (static_cast<unsigned char>(*p) < 32 || std::strchr("\"<>|*?,;", *p)) {
      *p = 0;
      return;
    }
}

// The setting of section "Query" (null when the desktop gives none).
std::string Setting(HWND desktop, const char* key, bool* given) {
  LPSTR value = coresvc::ReadDesktopSetting(desktop, "Query", key);
  *given = value != nullptr;
  std::string out = value ? value : "";
  if (value) fastfree(value);
  return out;
}

// Whether the program runs as a packaged application (the framework library says so).
bool RunsAsApplication() {
  HMODULE framework = LoadProgramLibrary("VdlFwApi.dll");
  if (!framework) return false;
  using Proc = LONG (*)();
  auto isApplication = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(framework, "IsApplication")));
  bool yes = isApplication && isApplication() != 0;
  FreeLibrary(framework);
  return yes;
}

// The query builder's working and private aliases are reset before every run.
void ResetQueryBuilder() {
  HMODULE builder = LoadProgramLibrary("Vvqb.dll");
  if (!builder) return;
  using Proc = LONG (*)();
  if (auto reset = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(builder, "VqbResetWorkPrivAlias"))))
    reset();
  FreeLibrary(builder);
}

// The desktop's session: the owner's, else the application record's.
VNMSession* Session(APInfo* app, HWND owner) {
  if (VNMSession* s = VNMgetSession(owner)) return s;
  if (app && app->hwndDesktop)
    if (VNMSession* s = VNMgetSession(app->hwndDesktop)) return s;
  return app ? app->session : nullptr;
}

bool StartsWithSelect(const char* text) {
  while (*text && static_cast<unsigned char>(*text) <= 32) text++;
  return strncasecmp(text, "select", 6) == 0 || strncasecmp(text, "with", 4) == 0;
}

}  // namespace sqlpaddata

using namespace sqlpaddata;

SqlData::SqlData(HWND ownerWindow, int runMode) : mode(runMode), owner(ownerWindow) {
  app = AppGetInfo();
  CopyTo(options.answer, ":" + std::string(VNMprivateString()) + ":" + Text(kTextAnswerNative, "answer.db"),
         sizeof options.answer);
  CopyTo(options.type, "VANDREL", sizeof options.type);
  CopyTo(options.alias, RunsAsApplication() ? "tables" : Text(kTextWorkAlias, "WORK"), sizeof options.alias);
  HWND desktop = app && app->hwndDesktop ? app->hwndDesktop : owner;
  bool given = false;
  std::string v = Setting(desktop, "RunOpts", &given);
  runOptions = given && !v.empty() && v[0] >= '1' && v[0] <= '3' ? v[0] - '0' : 0;
  v = Setting(desktop, "CreateAux", &given);
  options.auxTables = given && lstrcmpiA(v.c_str(), "FALSE") == 0 ? 0 : 1;
  v = Setting(desktop, "SqlRunMode", &given);
  options.runMode = 0;
  for (int m = 1; given && m < 3; m++)
    if (lstrcmpiA(v.c_str(), SqlRunModeName(m).c_str()) == 0) options.runMode = m;
  v = Setting(desktop, "SQLConstrained", &given);
  options.constrained = given && lstrcmpiA(v.c_str(), "True") == 0 ? 1 : 0;
  options.defaulted = SQLOPT_ALL;
}

SqlData::~SqlData() {
  if (sqlText) fastfree(sqlText);
  sqlText = nullptr;
}

char* SqlData::ParseInfo(char* text) {
  if (!text) return nullptr;
  size_t at = SqlReadOptions(text, &options);
  return P_Strdup(text + at);
}

int SqlData::LoadFile(const char* name) {
  if (!name || lstrcmpiA(name, "____NEW_.SQL") == 0) return 0;
  CopyTo(fileName, name, sizeof fileName);
  VNMSession* session = Session(app, owner);
  std::string full = FullPath(session, name);
  int code = 0;
  HANDLE f = full.empty() ? INVALID_HANDLE_VALUE
                          : CreateFileA(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::string bytes;
  if (f == INVALID_HANDLE_VALUE) {
    code = TL_QUERY_OPEN_FAILED;
  } else {
    DWORD high = 0;
    DWORD size = GetFileSize(f, &high);
    if (high || size > kLargestFile) {
      code = TL_QUERY_TOO_LONG;
    } else {
      bytes.assign(size, '\0');
      DWORD got = 0;
      if (!ReadFile(f, bytes.data(), size, &got, nullptr) || got != size) code = TL_QUERY_READ_FAILED;
    }
    CloseHandle(f);
  }
  // Whatever happens the old statement goes: a file that cannot be read leaves nothing to run
  // under the new name.
  if (sqlText) fastfree(sqlText);
  sqlText = nullptr;
  if (code) {
    OpenErrorStack(app);
    LogErrorStack(app, DWORD(code), 1);
    CloseErrorStack(app);
    return code;
  }
  sqlText = ParseInfo(bytes.data());
  return 0;
}

int SqlData::SaveFile(const char* sql) {
  VNMSession* session = Session(app, owner);
  std::string full = FullPath(session, fileName);
  HANDLE f = full.empty() ? INVALID_HANDLE_VALUE
                          : CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    LogErrorStack(app, kCannotCreateFile, 1);
    ShowErrorStack(app, 0);
    return 0;
  }
  std::string out = OptionsBlock() + (sql ? sql : "");
  DWORD wrote = 0;
  BOOL ok = WriteFile(f, out.data(), DWORD(out.size()), &wrote, nullptr);
  CloseHandle(f);
  if (!ok || wrote != out.size()) {
    LogErrorStack(app, kCannotCreateFile, 1);
    ShowErrorStack(app, 0);
    return 0;
  }
  FileSystemNotifyChange(app ? app->hwndDesktop : owner, 1, 24, full.c_str());
  return 1;
}

int SqlData::ApplyOptions(hZqeStmt stmt, const char* text) {
  if (text) {
    std::string rest;
    SqlReadOptionsOf(text, &options, &rest);
  }
  if (!options.answer[0]) {
    bool native = !options.type[0] || lstrcmpiA(options.type, "VANDREL") == 0;
    CopyTo(options.answer,
           ":" + std::string(VNMprivateString()) + ":" +
               (native ? Text(kTextAnswerNative, "answer.db") : Text(kTextAnswerOther, "ANSWER.DBF")),
           sizeof options.answer);
  }
  VNMSession* session = Session(app, owner);
  std::string full = FullPath(session, options.answer);
  if (full.empty()) full = options.answer;
  // The engine takes the answer's name and type together; the other options of the block have
  // no property in this engine and are kept with the runner only.
  int r = ZqeQrySetAnswer(stmt, full.c_str(), options.type, 0, nullptr, 0, nullptr);
  if (r == 0) r = ZqeSetProp(stmt, ZQE_SPROP_ANSWERTYPE, 2);
  return r;
}

int SqlData::askRetry(WORD* code, bool* cancelled) {
  VNMSession* session = Session(app, owner);
  if (*code == kOpenDatabaseFirst) {
    char context[130] = "";
    if (WORD r = ZqeGetErrorContext(11, context)) {
      *code = r;
      return 0;
    }
    if (!context[0]) {
      *code = kInvalidAlias;
      return 0;
    }
    char* start = context[0] == ':' ? context + 1 : context;
    if (char* colon = std::strchr(start, ':')) *colon = 0;
    hZqeDb db = 0;
    *code = session ? VNMopenClientDB(session, owner, start, &db) : kInvalidAlias;
    return *code == 0;
  }
  if (*code == kNeedPassword) {
    char context[262] = "";
    if (ZqeGetErrorContext(11, context) == 0 && context[0] && session && VNMisDBserver(session, context)) {
      *cancelled = true;
      return 0;
    }
    context[0] = 0;
    ZqeGetErrorContext(3, context);
    if (!context[0]) ZqeGetErrorContext(7, context);
    CutPath(context);
    if (session && VNMaskPassword(session, context) == 1) return 1;
    *cancelled = true;
    return 0;
  }
  return 0;
}

// An answer that would overwrite a table outside the working and private folders is written
// only when the user says so.
bool SqlData::confirmOverwrite(const std::string& fullAnswer) {
  if (mode != 1 || fullAnswer.empty()) return true;
  if (GetFileAttributesA(fullAnswer.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  VNMSession* session = Session(app, owner);
  const std::string folder = FolderOf(fullAnswer);
  for (const std::string& alias : {Text(kTextWorkAlias, "WORK"), std::string(VNMprivateString())}) {
    std::string own = FolderOf(FullPath(session, ":" + alias + ":x"));
    if (!own.empty() && lstrcmpiA(own.c_str(), folder.c_str()) == 0) return true;
  }
  std::string question = "The table " + fullAnswer + " already exists. Overwrite it with the answer?";
  return MessageBoxA(owner, question.c_str(), "Run SQL File", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

unsigned SqlData::SQLExecute(const char* sql, int keepAnswer) {
  if (!sql) return 0;
  ResetQueryBuilder();
  OpenErrorStack(app);
  // A run for the desktop says nothing yet: an earlier run's success text does not stand over
  // this run's failure.
  if (mode == 1 && !keepAnswer && app && app->hwndDesktop) SendMessageA(app->hwndDesktop, WM_SETSTATUS, 1, LPARAM(""));
  VNMSession* session = Session(app, owner);
  WORD code = 0;
  hZqeDb db = 0;
  bool opened = false;
  while (!keepAnswer && !options.alias[0]) {
    if (SqlSelectAlias(owner, options.alias) != 1) {
      CloseErrorStack(app);
      return 0;
    }
  }
  code = session ? VNMopenDatabase(session, options.alias, nullptr, 0, 0, 0, nullptr, &db) : WORD(kInvalidAlias);
  if (code == 0) {
    opened = true;
    if (VNMAlias* record = VNMfindDBbyHandle(session, db))
      if (record->openCount == 1) {
        record->openCount = 2;  // the database stays open after this run
        record->flags |= 8;
      }
    code = ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &statement);
  }
  bool cancelled = false;
  if (code == 0) {
    bool retried = false;
    for (;;) {
      code = ZqeSqlPrepare(statement, sql);
      if (code == 0) break;
      const bool once = code == kOpenDatabaseFirst;
      if (once && retried) break;
      if (!askRetry(&code, &cancelled)) break;
      retried = retried || once;
    }
    if (cancelled) {
      ZqeSqlFreeStmt(statement);
      statement = 0;
      VNMcloseDatabase(session, db);
      CloseErrorStack(app);
      return 0;
    }
  }
  if (code == 0) code = WORD(ApplyOptions(statement, nullptr));
  std::string answerShown;  // the answer table the desktop shows once it is written
  if (code == 0 && !keepAnswer && StartsWithSelect(sql)) {
    std::string full = FullPath(session, options.answer);
    answerShown = full;
    if (!confirmOverwrite(full)) {
      ZqeSqlFreeStmt(statement);
      statement = 0;
      VNMcloseDatabase(session, db);
      CloseErrorStack(app);
      return 0;
    }
  }
  if (code == 0) {
    // The run may take long: the wait cursor shows until it has ended.
    const HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    hZqeCur cursor = 0;
    code = ZqeSqlExecute(statement, &cursor);
    if (keepAnswer) {
      answerCursor = cursor;
    } else {
      if (cursor) ZqeCloseCursor(&cursor);
      if (code == 0 && mode == 1 && app && app->hwndDesktop) {
        std::string done = Text(kTextExecuted, "SQL statements executed.");
        SendMessageA(app->hwndDesktop, WM_SETSTATUS, 1, reinterpret_cast<LPARAM>(done.c_str()));
        // The answer of a query shows in a table window of the desktop.
        if (!answerShown.empty() && GetFileAttributesA(answerShown.c_str()) != INVALID_FILE_ATTRIBUTES)
          SendMessageA(app->hwndDesktop, WM_DODEFAULT, 0, reinterpret_cast<LPARAM>(answerShown.c_str()));
      }
    }
    SetCursor(previous);
  }
  // The error is logged while the engine still holds its context (the table and field it names):
  // freeing the statement clears it.
  if (code) LogErrorStack(app, code, 1);
  if (statement) ZqeSqlFreeStmt(statement);
  statement = 0;
  if (opened) VNMcloseDatabase(session, db);
  CloseErrorStack(app);
  return code;
}

extern "C" SQLPADAPI LONG CreateSQLTable(HWND window, LPCSTR fileName) {
  SqlData runner(window, 1);
  if (fileName) runner.LoadFile(fileName);
  if (runner.sqlText && runner.sqlText[0]) runner.SQLExecute(runner.sqlText, 0);
  return 0;
}

extern "C" SQLPADAPI int SetSqlOptions(HWND window, hZqeStmt stmt, LPCSTR text) {
  SqlData runner(window, 0);
  return runner.ApplyOptions(stmt, text);
}
