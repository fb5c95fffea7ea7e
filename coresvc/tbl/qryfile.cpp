// Query and SQL files: reading them, preparing engine statements from their text with the
// two cures a prompt offers (a password, a database to open), and the SQL-options hook.
#include <cstring>

#include "dbengine.h"
#include "dbprompt.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/sqlopts.h"
#include "coresvc/tablelink.h"
#include "tblengine.h"
#include "tblintern.h"

using namespace coresvc::tbl;
using coresvc::db::CopyText;

namespace {

constexpr WORD kNeedPassword = 10498;
constexpr WORD kOpenDatabaseFirst = 10044;

// Cuts a context text at the first character that cannot be part of a path.
void CutPath(LPSTR text) {
  for (LPSTR p = text; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || std::strchr("\"<>|*?,;", c)) {
      *p = 0;
      return;
    }
  }
}

// Prepares text on the database (QBE) or on the statement (SQL) until the engine answers
// something no prompt can cure.
int Prepare(HWND window, hZqeDb database, LPCSTR text, bool sql, hZqeStmt* statement, WORD option = 0) {
  VNMSession* s = VNMgetSession(window);
  for (;;) {
    int r;
    if (sql) {
      r = Calls().sqlPrepare(*statement, text);
    } else {
      hZqeStmt made = 0;
      r = Calls().qryPrepare(database, ZQE_LANG_QBE, text, option, &made);
      if (r == 0) *statement = made;
    }
    if (r == kNeedPassword) {
      char context[130] = "";
      if (Calls().errorContext(11, context) == 0 && context[0] && s && VNMisDBserver(s, context)) return r;
      context[0] = 0;
      Calls().errorContext(3, context);
      if (!context[0]) Calls().errorContext(7, context);
      CutPath(context);
      if (VNMaskPassword(s, context)) continue;
      return r;
    }
    if (r == kOpenDatabaseFirst) {
      char context[130] = "";
      if (Calls().errorContext(11, context) != 0 || !context[0]) return r;
      if (LPSTR colon = std::strchr(context + (context[0] == ':' ? 1 : 0), ':')) *colon = 0;
      char alias[130];
      CopyText(alias, context[0] == ':' ? context + 1 : context, 128);
      hZqeDb db = 0;
      if (s && VNMopenClientDB(s, window, alias, &db) == 0) continue;
      return r;
    }
    return r;
  }
}

LPSTR LoadFrom(HWND window, LPCSTR name, int* error) {
  char path[VNM_PATH_MAX + 2];
  char full[VNM_PATH_MAX + 2];
  CopyText(path, name, VNM_PATH_MAX);
  int r = VNMfullPathname(VNMgetSession(window), path, full);
  if (r) {
    *error = r;
    return nullptr;
  }
  return LoadQBEFile(full, error);
}

}  // namespace

SRVAPI LPSTR LoadQBEFile(LPCSTR path, int* error) {
  int dummy = 0;
  if (!error) error = &dummy;
  *error = 0;
  HANDLE f = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                  : INVALID_HANDLE_VALUE;
  if (f == INVALID_HANDLE_VALUE) {
    *error = TL_QUERY_OPEN_FAILED;
    return nullptr;
  }
  DWORD high = 0;
  DWORD size = GetFileSize(f, &high);
  if (high || size > TL_QUERY_MAX) {
    CloseHandle(f);
    *error = TL_QUERY_TOO_LONG;
    return nullptr;
  }
  auto* text = static_cast<LPSTR>(fastmalloc(size + 3));
  if (!text) {
    CloseHandle(f);
    *error = TL_NO_MEMORY;
    return nullptr;
  }
  DWORD got = 0;
  BOOL ok = ReadFile(f, text, size, &got, nullptr);
  CloseHandle(f);
  if (!ok || got < size) {
    fastfree(text);
    *error = TL_QUERY_READ_FAILED;
    return nullptr;
  }
  text[size] = '\r';
  text[size + 1] = '\n';
  text[size + 2] = 0;
  return text;
}

SRVAPI int ReadQry(HWND window, hZqeDb database, LPCSTR textOrName, LONG fromFile, LONG option, hZqeStmt* statement,
                   LONG) {
  if (!textOrName || !statement) return TL_INTERNAL_ERROR;
  LPSTR loaded = nullptr;
  if (fromFile) {
    int r = 0;
    loaded = LoadFrom(window, textOrName, &r);
    if (!loaded) return r;
  }
  hZqeStmt made = 0;
  int r = Prepare(window, database, loaded ? loaded : textOrName, false, &made, WORD(option));
  if (loaded) fastfree(loaded);
  if (r == 0) *statement = made;
  return r;
}

SRVAPI int ReadSql(HWND window, hZqeDb database, LPCSTR textOrName, LONG fromFile, hZqeStmt* statement, LONG,
                   LPSTR* text) {
  if (text) *text = nullptr;
  if (!textOrName || !statement) return TL_INTERNAL_ERROR;
  LPSTR loaded = nullptr;
  if (fromFile) {
    int r = 0;
    loaded = LoadFrom(window, textOrName, &r);
    if (!loaded) return r;
  }
  LPCSTR query = loaded ? loaded : textOrName;
  hZqeStmt made = 0;
  int r = Calls().sqlAllocStmt(database, ZQE_LANG_SQL, &made);
  if (r == 0) r = Prepare(window, database, query, true, &made);
  if (r == 0) r = TLsetSqlOptions(window, made, query);
  if (loaded) {
    if (text && r == 0)
      *text = loaded;
    else
      fastfree(loaded);
  }
  if (r == 0) {
    *statement = made;
  } else if (made) {
    Calls().sqlFreeStmt(made);
  }
  return r;
}

SRVAPI int TLsetSqlOptions(HWND window, hZqeStmt statement, LPCSTR text) {
  char name[VNM_PATH_MAX + 2] = "";
  if (APloadStringA(nullptr, 14142, name, sizeof name) <= 0 || !name[0]) return 0;
  HMODULE library = LoadProgramLibrary(name);
  if (!library) return 0;
  using Hook = int (*)(HWND, hZqeStmt, LPCSTR);
  auto hook = reinterpret_cast<Hook>(reinterpret_cast<void*>(GetProcAddress(library, "SetSqlOptions")));
  int r = hook ? hook(window, statement, text) : 0;
  FreeLibrary(library);
  return r;
}

SRVCPPAPI HMODULE LoadProgramLibrary(LPCSTR file) {
  if (!file || !*file || std::strpbrk(file, "\\/:")) return nullptr;
  char program[VNM_PATH_MAX + 2] = "";
  DWORD n = GetModuleFileNameA(nullptr, program, VNM_PATH_MAX);
  if (n == 0 || n >= VNM_PATH_MAX) return nullptr;
  LPSTR cut = std::strrchr(program, '\\');
  if (!cut) return nullptr;
  cut[1] = 0;
  if (std::strlen(program) + std::strlen(file) > VNM_PATH_MAX) return nullptr;
  std::strcat(program, file);
  return LoadLibraryA(program);
}

// ---- The options block ----------------------------------------------------------------------

namespace {

// Blanks of the block: every byte from 1 to 32 and every byte of 0x80 and above.
bool OptionBlank(char c) { return c != 0 && (static_cast<signed char>(c) < 0 || static_cast<signed char>(c) <= 32); }

// Copies a value: control characters and blanks (line ends too) are skipped first, then
// characters of 32 and above until the limit, a control character or the end. Answers the
// position after the value: the part of a value beyond the limit is passed over, so that it is
// neither taken for the next key nor left in front of the statement.
char* CopyValue(char* from, char* out, size_t limit) {
  while (*from && static_cast<unsigned char>(*from) <= 32) from++;
  size_t n = 0;
  while (*from && static_cast<unsigned char>(*from) >= 32 && n < limit) out[n++] = *from++;
  out[n] = 0;
  while (*from && static_cast<unsigned char>(*from) >= 32) from++;
  return from;
}

bool SameNoCase(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

}  // namespace

SRVCPPAPI std::string SqlRunModeName(int mode) {
  static const char* const kFallback[3] = {"Default", "Local", "Remote"};
  if (mode < 0 || mode > 2) mode = 0;
  char text[64] = "";
  if (APloadStringA(nullptr, UINT(13712 + mode), text, sizeof text) > 0 && text[0]) return text;
  return kFallback[mode];
}

SRVCPPAPI size_t SqlReadOptions(char* text, SqlFileOptions* o) {
  if (!text || !o) return 0;
  char* at = text;
  char work[1024];
  for (;;) {
    while (OptionBlank(*at)) at++;
    if ((at[0] == '/' && at[1] == '*') || (at[0] == '*' && at[1] == '/')) {
      at += 2;
      while (OptionBlank(*at)) at++;
    }
    char* colon = std::strchr(at, ':');
    if (!colon) break;
    *colon = 0;
    const char* key = at;
    char* value = colon + 1;
    if (SameNoCase(key, "Answer")) {
      at = CopyValue(value, o->answer, sizeof o->answer - 1);
      if (o->answer[0]) o->defaulted &= ~DWORD(SQLOPT_ANSWER);
    } else if (SameNoCase(key, "Type")) {
      at = CopyValue(value, o->type, sizeof o->type - 1);
      if (o->type[0]) o->defaulted &= ~DWORD(SQLOPT_TYPE);
    } else if (SameNoCase(key, "Constrained")) {
      at = CopyValue(value, work, sizeof work - 1);
      if (work[0]) {
        o->constrained = SameNoCase(work, "TRUE") ? 1 : 0;
        o->defaulted &= ~DWORD(SQLOPT_CONSTRAINED);
      }
    } else if (SameNoCase(key, "RunMode")) {
      at = CopyValue(value, work, sizeof work - 1);
      if (work[0]) {
        o->runMode = 0;
        for (int m = 1; m < 3; m++)
          if (SameNoCase(work, SqlRunModeName(m).c_str())) o->runMode = m;
        o->defaulted &= ~DWORD(SQLOPT_RUNMODE);
      }
    } else if (SameNoCase(key, "AuxTables")) {
      at = CopyValue(value, work, sizeof work - 1);
      if (work[0]) {
        o->auxTables = SameNoCase(work, "TRUE") ? 1 : 0;
        o->defaulted &= ~DWORD(SQLOPT_AUXTABLES);
      }
    } else if (SameNoCase(key, "Alias")) {
      at = CopyValue(value, o->alias, sizeof o->alias - 1);
    } else if (SameNoCase(key, "LiveAnswer")) {
      char live[10];
      at = CopyValue(value, live, sizeof live - 1);
      o->liveAnswer = SameNoCase(live, "TRUE") ? 1 : 0;
    } else {
      *colon = ':';
      break;
    }
  }
  return size_t(at - text);
}

SRVCPPAPI void SqlReadOptionsOf(const std::string& text, SqlFileOptions* options, std::string* rest) {
  std::string copy(text.c_str());  // the text ends at its first NUL, as a file's text does
  size_t at = SqlReadOptions(copy.data(), options);
  if (rest) *rest = text.c_str() + at;
}

SRVCPPAPI std::string SqlOptionsBlock(const SqlFileOptions& o) {
  std::string out;
  const auto part = [&out](const std::string& text) {
    if (out.empty()) out = "/*\r\n";
    out += text;
  };
  const auto flag = [&o](DWORD f) { return (o.defaulted & f) == 0; };
  if (o.answer[0] && flag(SQLOPT_ANSWER)) part(std::string("\r\nAnswer: ") + o.answer + "\r\n");
  if (o.type[0] && flag(SQLOPT_TYPE)) part(std::string("Type: ") + o.type + "\r\n");
  if (flag(SQLOPT_CONSTRAINED)) part(std::string("Constrained: ") + (o.constrained ? "True" : "False") + "\r\n");
  if (flag(SQLOPT_AUXTABLES)) part(std::string("AuxTables: ") + (o.auxTables ? "True" : "False") + "\r\n");
  if (flag(SQLOPT_RUNMODE)) part("RunMode: " + SqlRunModeName(o.runMode) + "\r\n");
  if (o.alias[0])
    part(std::string("Alias: ") + o.alias + "\r\nLiveAnswer: " + (o.liveAnswer ? "TRUE" : "FALSE") + "\r\n\r\n");
  if (!out.empty()) out += "*/\r\n\r\n";
  return out;
}
