// Error information: the code and context of the last operation, and the text of a code.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "zqe/zqe.h"
#include "config.h"
#include "pgsql.h"
#include "zqeinternal.h"

using namespace zqe;

namespace zqe {
// Declared ahead because the functions below use them before their definitions in the last part of
// the file.
const std::string& ConflictTable();
const std::string& ConflictUser();
}  // namespace zqe

namespace {

// Gives a fixed text for a code. A code without its own case is tried as part of the record-moved
// range and then handed to ConfigErrorText. The caller must be ready for a null result, which
// ZqeGetErrorString turns into a numbered message.
const char* TextOf(WORD code) {
  switch (code) {
    case ZQE_OK: return "Operation succeeded.";
    case ZQE_BOF: return "At beginning of table.";
    case ZQE_EOF: return "At end of table.";
    case ZQE_NOCURRREC: return "No current record.";
    case ZQE_NOTFOUND: return "Record not found.";
    case ZQE_INDEXNOTFOUND: return "Index not found.";
    case ZQE_NOMEMORY: return "Insufficient memory for this operation.";
    case ZQE_OPENTABLELIMIT: return "Too many tables open.";
    case ZQE_OPENFAILED: return "Cannot open file.";
    case ZQE_NOTATABLE: return "The file is not a table or it is damaged.";
    case ZQE_FILEEXISTS: return "Table already exists.";
    case ZQE_NOSUCHTABLE: return "Table does not exist.";
    case ZQE_WRITEFAILED: return "Cannot write to the table file.";
    case ZQE_INVALIDHNDL: return "Invalid handle.";
    case ZQE_INVALIDPARAM: return "Invalid parameter.";
    case ZQE_INVALIDFIELDNO: return "Invalid field number.";
    case ZQE_NOTINITIALIZED: return "The engine has not been started.";
    case ZQE_ALREADYINIT: return "The engine has already been started.";
    case ZQE_OPENDBFIRST: return "Open a database first.";
    case ZQE_LOCKED: return "Record locked by another user.";
    case ZQE_LOCKEDSESSION: return "Record locked in this session.";
    case ZQE_DIRBUSY: return "Directory is busy: another user has it as private directory.";
    case ZQE_CHANGED: return "Record changed by another user.";
    case ZQE_DELETED: return "Record deleted by another user.";
    case ZQE_UNLOCKFAILED: return "Unlock failed.";
    case ZQE_NOTLOCKED: return "The table or record is not locked.";
    case ZQE_KEYVIOL: return "Key violation.";
    case ZQE_REQUIRED: return "Field value required.";
    case ZQE_MINVALERR: return "Field value out of lower bound.";
    case ZQE_MAXVALERR: return "Field value out of upper bound.";
    case ZQE_FOREIGNKEYERR: return "Master record missing.";
    case ZQE_DETAILRECORDSEXIST: return "Master has detail records. Cannot delete or modify.";
    case ZQE_NOTINLOOKUP: return "Field value not in lookup table.";
    case ZQE_NOFIELDRIGHTS: return "Insufficient field rights for operation.";
    case ZQE_NOTABLERIGHTS: return "Insufficient table rights for operation. Password required.";
    case ZQE_NOFAMILYRIGHTS: return "Insufficient family rights for operation.";
    case ZQE_TABLEENCRYPTED: return "Table is encrypted.";
    case ZQE_INVALIDPASSWORD: return "Invalid password given.";
    case ZQE_BADFIELDTYPE: return "Invalid field type.";
    case ZQE_READONLYFIELD: return "Table is read only.";
    case ZQE_INDEXNOTMAINT: return "Index is not maintained.";
    case ZQE_NOTBUILT: return "Operation not built yet.";
    case ZQE_BLOBNOTOPEN: return "BLOB not opened.";
    case ZQE_BLOBOPENED: return "BLOB already opened.";
    case ZQE_BLOBREADONLY: return "BLOB opened in read-only mode.";
    case ZQE_TABLEINUSE: return "Table is in use.";
    case ZQE_INDEXEXISTS: return "Index already exists.";
    case ZQE_DIFFBOOKMARK: return "Bookmark of another table or order.";
    case ZQE_NOSUCHFILTER: return "Filter handle is invalid.";
    case ZQE_INVALIDFILTER: return "Invalid filter expression.";
    case ZQE_ACTIVETRAN: return "A transaction is already active.";
    case ZQE_NOTRANSACTION: return "No transaction is active.";
    case ZQE_QRYSYNTAX: return "The query cannot be read: check its syntax.";
    case ZQE_QRYFIELDNOTFOUND: return "The query names a field that is not in its table: check the field's name.";
    case ZQE_QRYTYPEMISMATCH: return "A value of the query does not suit the type of its field.";
    case ZQE_QRYEXAMPLE: return "The query uses an example element that no other row defines.";
    case ZQE_QRYMULTISTMT: return "Only one statement runs at a time: remove the text after the first statement.";
    case ZQE_QRYUNRELATED: return "The rows of the query ask for unrelated answers: join them with example elements.";
    case ZQE_QRYEMPTY: return "The query asks for nothing: check the fields to show in the answer.";
    case ZQE_QRYNOTPREPARED: return "The statement has no query yet.";
    case ZQE_QRYCANCELLED: return "The query was cancelled.";
    default:
      // Both ends of the range count, so every code in it shares one text.
      if (code >= ZQE_RECMOVED && code <= ZQE_RECMOVED_LAST) return "Record moved.";
      return ConfigErrorText(code);
  }
}

// Copies at most size - 1 characters and always ends the text: with size 128, a text of 200
// characters is cut to 127 plus the terminator. strncpy fills the unused rest with zeros, so dest
// must really have size bytes even for a short text. size must be at least 1, as size - 1 would
// wrap at 0.
void CopyText(char* dest, const char* text, size_t size) {
  std::strncpy(dest, text, size - 1);
  dest[size - 1] = 0;
}

}  // namespace

// The caller's buffer must hold 128 bytes, all of which are written. An unknown code is no failure
// here: it yields a text such as "Engine error 999." and ZQE_OK. The stored error state stays as
// it is.
ZQEAPI ZqeGetErrorString(WORD code, char* message) {
  if (!message) return ZQE_INVALIDPARAM;
  const char* t = TextOf(code);
  if (t) {
    CopyText(message, t, 128);
  } else {
    // Room enough: even the largest 32-bit number gives 24 characters and the terminator.
    char buf[64];
    std::snprintf(buf, sizeof buf, "Engine error %u.", unsigned(code));
    CopyText(message, buf, 128);
  }
  return ZQE_OK;
}

// Context kinds: 1 the table or object name of the last failing operation; for a conflict
// with another user 3 the table and 6 the user in the way.
ZQEAPI ZqeGetErrorContext(WORD kind, char* context) {
  if (!context) return ZQE_INVALIDPARAM;
  // Emptied first, so a kind that has no text, or a call when there is no error, returns an empty
  // string with ZQE_OK.
  context[0] = 0;
  if (LastErrorCode() == 0) return ZQE_OK;
  if (kind == 1) CopyText(context, LastErrorContext().c_str(), 128);
  if (kind == 3) CopyText(context, ConflictTable().c_str(), 128);
  if (kind == 6) CopyText(context, ConflictUser().c_str(), 128);
  const std::string* entry = ErrorContextEntry(kind);
  // A stored entry only fills a gap. For kind 1 the context given to Report wins, and entry 1
  // shows here only when that context is empty; kind 4 has no other source than its entry.
  if (entry && !context[0]) CopyText(context, entry->c_str(), 128);
  return ZQE_OK;
}

// Entry 1 is the last failing operation's; there is one entry.
ZQEAPI ZqeGetErrorEntry(WORD entry, WORD* code, char* message) {
  if (!code) return ZQE_INVALIDPARAM;
  // Asking for entry 2, or for entry 1 after a success, gives code 0 and an empty message, still
  // with ZQE_OK. A caller can therefore loop until the code is 0.
  if (entry != 1 || LastErrorCode() == 0) {
    *code = 0;
    if (message) message[0] = 0;
    return ZQE_OK;
  }
  *code = LastErrorCode();
  if (message) ZqeGetErrorString(*code, message);
  return ZQE_OK;
}

// Gathers the whole error state in one structure; the first parameter is ignored. After a success
// the structure is all zeros. Context slots hold, in order, the context of the failure, the user
// in the way, entry 4 and entry 1.
ZQEAPI ZqeGetErrorInfo(WORD, ZqeErrInfo* info) {
  if (!info) return ZQE_INVALIDPARAM;
  std::memset(info, 0, sizeof *info);
  WORD code = LastErrorCode();
  info->code = code;
  if (code) {
    char msg[128];
    ZqeGetErrorString(code, msg);
    // Copying all 128 bytes is fine because CopyText has filled msg to its end, padding included.
    std::memcpy(info->message, msg, sizeof msg);
    CopyText(info->context[0], LastErrorContext().c_str(), 128);
    // Empty unless the last failure came through ReportConflict, since each new report clears the
    // conflict texts.
    CopyText(info->context[1], ConflictUser().c_str(), 128);
    // A statement's error also names the field and gives the words of its failure.
    if (const std::string* field = ErrorContextEntry(4)) CopyText(info->context[2], field->c_str(), 128);
    // Entry 1 has a slot of its own here, so it is not hidden by the context as it can be in
    // ZqeGetErrorContext.
    if (const std::string* text = ErrorContextEntry(1)) CopyText(info->context[3], text->c_str(), 128);
  }
  return ZQE_OK;
}

// ---- The error state of the last operation (per thread) ------------------------------------
namespace zqe {
namespace {
// Plain words are cheap to reach; the context text is touched only when there is one.
__attribute__((tls_model("initial-exec"))) thread_local WORD g_code = 0;
// True while ContextText may hold something. A success tests this flag and leaves the string alone
// when there is nothing to clear.
__attribute__((tls_model("initial-exec"))) thread_local bool g_hasContext = false;
// The string is built at a thread's first call and lives until that thread ends, so threads never
// see each other's text.
std::string& ContextText() {
  thread_local std::string text;
  return text;
}
// Covers both conflict texts, which are set and cleared together.
__attribute__((tls_model("initial-exec"))) thread_local bool g_hasConflict = false;
std::string& ConflictTableText() {
  thread_local std::string text;
  return text;
}
std::string& ConflictUserText() {
  thread_local std::string text;
  return text;
}
// While false, the map is neither searched nor even built for the thread.
__attribute__((tls_model("initial-exec"))) thread_local bool g_hasEntries = false;
std::map<WORD, std::string>& EntryTexts() {
  thread_local std::map<WORD, std::string> texts;
  return texts;
}
}  // namespace

// Adds detail to a failure already reported, so it must come after Report: with code 0 it does
// nothing, and a later Report drops the entries. An empty text is ignored and does not erase an
// earlier one; a second text of the same kind replaces the first.
void SetErrorContextEntry(WORD kind, const std::string& text) {
  if (!g_code || text.empty()) return;
  EntryTexts()[kind] = text;
  g_hasEntries = true;
}
// Returns null when the kind has no entry. The pointer leads into the thread's map and holds only
// until the next report clears it.
const std::string* ErrorContextEntry(WORD kind) {
  if (!g_hasEntries) return nullptr;
  auto it = EntryTexts().find(kind);
  return it == EntryTexts().end() ? nullptr : &it->second;
}

// Reports the failure with the table as its context and keeps table and user for kinds 3 and 6.
// Returns the code, so a caller can return the call itself.
ZqeResult ReportConflict(ZqeResult code, const std::string& table, const std::string& user) {
  // Must run before the texts are set, because Report clears the conflict of the previous failure
  // and would wipe them.
  Report(code, table);
  if (!code) return code;
  ConflictTableText() = table;
  ConflictUserText() = user;
  g_hasConflict = true;
  return code;
}
const std::string& ConflictTable() { return ConflictTableText(); }
const std::string& ConflictUser() { return ConflictUserText(); }

namespace {
// Forgets the context of the last failure: a success leaves none behind.
void ClearFailure() {
  // The code and the context text are left to the callers, the two Report overloads, which set
  // them right after.
  if (g_hasEntries) {
    EntryTexts().clear();
    g_hasEntries = false;
  }
  if (g_hasConflict) {
    ConflictTableText().clear();
    ConflictUserText().clear();
    g_hasConflict = false;
  }
}
}  // namespace

// The short way for a plain success: no string is built. A failure, or a success with a server
// message pending, goes to the overload below, the explicit std::string choosing it; a null
// context counts as empty.
ZqeResult Report(ZqeResult code, const char* context) {
  if (code || ServerMessagePending()) return Report(code, std::string(context ? context : ""));
  ClearFailure();
  g_code = code;
  if (g_hasContext) {
    ContextText().clear();
    g_hasContext = false;
  }
  return code;
}

// Replaces the whole error state of the thread, so nothing of an earlier failure mixes with the
// new one. A pending server message is taken even when code is 0, and is then dropped.
ZqeResult Report(ZqeResult code, const std::string& context) {
  ClearFailure();
  g_code = code;
  // A server's message about the failure follows the context (a server table's name).
  std::string server = ServerMessagePending() ? TakeServerMessage() : std::string();
  if (code) {
    // Context "orders" and server text "timeout" give "orders: timeout"; if either is empty the
    // other stands alone, without the colon.
    ContextText() = server.empty() ? context : context.empty() ? server : context + ": " + server;
    g_hasContext = true;
  } else if (g_hasContext) {
    ContextText().clear();
    g_hasContext = false;
  }
  return code;
}
WORD LastErrorCode() { return g_code; }
// Refers to the thread's live string: the next report changes it, so copy the text to keep it.
const std::string& LastErrorContext() { return ContextText(); }
}  // namespace zqe
