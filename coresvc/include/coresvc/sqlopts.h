// The options block at the head of an .SQL file: a comment of "Key: value" lines that names the
// answer table and sets the query options. One reader serves the SQL runner, the script run
// time's SQL values and the table links.
#pragma once
#include <windows.h>

#include <string>

#include "coresvc/coresvcapi.h"

// Flags of the options that a text did not give (SqlFileOptions::defaulted).
enum : DWORD {
  SQLOPT_UNUSED = 1,
  SQLOPT_AUXTABLES = 2,
  SQLOPT_RUNMODE = 4,
  SQLOPT_CONSTRAINED = 8,
  SQLOPT_ANSWER = 16,
  SQLOPT_TYPE = 32,
  SQLOPT_ALL = 63,
};

// The longest answer table name, as the block reads it and as the runner takes it back from the
// engine.
constexpr size_t kSqlAnswerNameMax = 259;

struct SqlFileOptions {
  char answer[kSqlAnswerNameMax + 1] = "";  // answer table name
  char type[32] = "";     // answer table type ("VANDREL", "DBASE")
  char alias[32] = "";    // database the statement runs against
  int liveAnswer = 0;
  int auxTables = 1;
  int runMode = 0;  // 0 Default, 1 Local, 2 Remote
  int constrained = 0;
  DWORD defaulted = SQLOPT_ALL;
};

// Reads the options block at the head of a writable text into the options (only the options the
// text gives are changed; a NUL is written over the colon of each recognised key) and answers
// the offset where reading stopped: the start of the statement text.
SRVCPPAPI size_t SqlReadOptions(char* text, SqlFileOptions* options);
// The same on a copy: the statement text after the block goes to rest (may be null).
SRVCPPAPI void SqlReadOptionsOf(const std::string& text, SqlFileOptions* options, std::string* rest);
// The block the options write in front of a statement text (empty when nothing is to be written).
SRVCPPAPI std::string SqlOptionsBlock(const SqlFileOptions& options);
// The run-mode names (resource texts 13712-13714: "Default", "Local", "Remote").
SRVCPPAPI std::string SqlRunModeName(int mode);

// Loads a library of the program's own folder only (null when it is not there): the outside
// libraries that SQL runs call are never taken from another folder.
SRVCPPAPI HMODULE LoadProgramLibrary(LPCSTR file);
