// Shared inside the engine: the error state and the names its table files carry.
#pragma once
#include <string>
#include "zqe/zqe.h"

namespace zqe {

// The format tag a table file carries in its description.
inline constexpr const char* kFormat = "ZQE native 1";
inline constexpr const char* kAnsiDriver = "ANSI1252";

// Records the result of the operation that runs (with a context such as the table name)
// and answers it.
ZqeResult Report(ZqeResult code, const std::string& context);
// The same with a context given as a C text: a success records itself without building a
// string (the common case of every field read and write).
ZqeResult Report(ZqeResult code, const char* context);
// The same for a conflict with another user: the context names the table, and the error
// context kinds 3 (table) and 6 (user) answer the table and the user in the way.
ZqeResult ReportConflict(ZqeResult code, const std::string& table, const std::string& user);
// The table and the user of the last conflict reported.
const std::string& ConflictTable();
const std::string& ConflictUser();
// Further context of the last error by kind (operation 299), set after its Report: a
// query's table (3), field (4), text (1) or the database it needs (11).
void SetErrorContextEntry(WORD kind, const std::string& text);
const std::string* ErrorContextEntry(WORD kind);
// The properties of a statement (operations 1071, 1072); false when obj is no statement.
bool StatementProperty(DWORD obj, DWORD prop, void* buffer, WORD size, WORD* length, bool set, ULONG_PTR value,
                       ZqeResult* result);
WORD LastErrorCode();
const std::string& LastErrorContext();

// The name of the user running the process (UTF-8), "user" when the host gives none.
std::string HostUserName();

// Copies text into a fixed field of a record, cut to size - 1 characters, ending with a NUL.
void CopyText(char* dest, const std::string& text, size_t size);
// The digits and decimal exponent of the shortest text that reads back as the value (not
// negative): value = 0.d1d2d3... * 10^exponent.
void ShortestDigits(double v, std::string& digits, int& exponent);
// Whether a name matches a table-list pattern: '*' any run, '?' one character, without case.
bool WildMatch(const char* pattern, const char* name);

}  // namespace zqe
