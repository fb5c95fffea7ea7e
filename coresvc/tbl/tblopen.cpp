// Table open and close: a table link's engine cursor (its database from the link's name or
// from the alias note of an SQL file; query and SQL links prepared and run; open and share
// modes; the structure, range and filter; the details), and the set-up steps a document runs
// on an opened data model: co-editing, linked cursors, refresh callbacks and data access.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "dbengine.h"
#include "dbprompt.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/sqlopts.h"
#include "coresvc/tablelink.h"
#include "tblengine.h"
#include "tblintern.h"

using namespace coresvc::tbl;
using coresvc::db::CopyText;
using coresvc::db::SameText;

namespace cstblopen {

// Starts zeroed, and each call through a member tests that member first, so table links also work
// in a program that sets no hooks.
TableLinkOwnerHooks g_hooks{};

// Answers 0 when the link has no owner or the hook is not set, which callers read as no owner flag
// being on.
DWORD OwnerFlags(TableLink* link) { return link->owner && g_hooks.flags ? g_hooks.flags(link->owner) : 0; }

HWND OwnerWindow(TableLink* link) { return link->owner && g_hooks.window ? g_hooks.window(link->owner) : nullptr; }

bool IsQuery(const TableLink* link) { return (link->linkOptions & TLO_QUERY_KINDS) != 0; }

// These two engine results, with ZQE_READONLYFIELD, make OpenTable try the same table again
// read-only.
constexpr WORD kReadOnlyRefusal1 = 10500;
constexpr WORD kReadOnlyRefusal2 = 10501;
constexpr WORD kNeedPassword = 10498;

// Reads a file whole (a DOS path); false when it cannot be opened.
bool ReadWhole(LPCSTR path, std::string& text) {
  // FILE_SHARE_READ makes this fail while another process holds the file open for writing; the
  // caller then keeps the alias it took from the name.
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(f);
  return true;
}

}  // namespace cstblopen

namespace coresvc::tbl {

const TableLinkOwnerHooks& OwnerHooks() { return cstblopen::g_hooks; }

void OwnerSetState(TableLink* link, DWORD bits) {
  if (link && link->owner && cstblopen::g_hooks.setState) cstblopen::g_hooks.setState(link->owner, bits);
}

// Window for the engine's and the reader's dialogs: the owner's if it has one, else the session's
// desktop, and null when there is neither.
HWND LinkWindow(TableLink* link) {
  if (!link) return nullptr;
  if (HWND w = cstblopen::OwnerWindow(link)) return w;
  return link->session ? link->session->desktop : nullptr;
}

// The alias an SQL text names in its options block (the block the SQL runner reads).
void SqlAlias(const std::string& text, LPSTR alias, size_t size) {
  SqlFileOptions options;
  SqlReadOptionsOf(text, &options, nullptr);
  // The limit is one less than the buffer, which leaves a byte for the terminator.
  CopyText(alias, options.alias, size - 1);
}

}  // namespace coresvc::tbl

// The structure is copied, so the caller's need not outlive the call; null puts the unset hooks
// back.
SRVAPI void TLsetOwnerHooks(const TableLinkOwnerHooks* hooks) { cstblopen::g_hooks = hooks ? *hooks : TableLinkOwnerHooks{}; }

namespace cstblopen {

// Code 0 is no error and does nothing. The link's own callback takes the error only when there is
// an owner to pass to it; otherwise the code goes to the application's error stack.
void Report(TableLink* link, int code) {
  if (!code) return;
  if (link->owner && link->callbacks && link->callbacks->error) {
    link->callbacks->error(link->owner, 0, WORD(code), 0);
    return;
  }
  APInfo* app = AppGetInfo();
  if (!app) return;
  OpenErrorStack(app);
  LogErrorStack(app, DWORD(code), 1);
  CloseErrorStack(app);
}

bool HasExtensionOf(LPCSTR name, LONG kind) {
  if (!name) return false;
  LPCSTR dot = std::strrchr(name, '.');
  LPCSTR slash = std::strrchr(name, '\\');
  // A dot before the last backslash belongs to a directory: in "C:\a.b\orders" the dot stands
  // before the slash, so the name has no extension.
  if (!dot || (slash && dot < slash)) return false;
  return VNMmatchFileObjExtension(kind, dot + 1) != 0;
}

// Runs the query of a query or SQL link into a private answer (open flag 0x04).
int RunQuery(TableLink* link);

// Looks for another index of a detail's table to open it with (step 13): the descriptors
// come from the link's cursor by number, or, when the table did not open, from an index list
// that the database opens for the table's full name.
bool ReplacementIndex(TableLink* link, bool& tried, LPCSTR fullName) {
  // One call picks one index, and tried carries the place between calls. With indexes A, B and C
  // and a failed X, the first call takes A and sets tried. If A fails too, the next call passes
  // entries until it meets A, clears tried there and takes B. When nothing is left it answers
  // false and OpenTable asks the user.
  if (!link->master) return false;
  hZqeCur list = 0;
  if (!link->cursor) {
    if (!link->database || Calls().openIndexList(link->database, fullName ? fullName : "",
                                                 link->tableType[0] ? link->tableType : nullptr, &list))
      return false;
  }
  bool taken = false;
  ZqeIndexDesc d;
  // Index numbers start at 1. A failed read, which includes the end of the list, stops the walk
  // sooner.
  for (WORD n = 1; n <= 101 && !taken; n++) {
    std::memset(&d, 0, sizeof d);
    ZqeResult read = link->cursor ? Calls().indexDesc(link->cursor, n, &d)
                                  : Calls().nextRecord(list, 0, reinterpret_cast<BYTE*>(&d), nullptr);
    if (read) break;
    if (d.expIdx) continue;
    if (SameText(d.name, link->indexDesc.name) && SameText(d.tagName, link->indexDesc.tagName) &&
        d.descending == link->indexDesc.descending) {
      // This is the index that has just failed. It is skipped itself, and the entries after it
      // become candidates.
      tried = false;
      continue;
    }
    if (tried) continue;
    bool all = true;
    // Each detail field must be somewhere among the index's key fields, in any position: key
    // fields 3, 1, 2 accept detail fields 1 and 3, but not 1 and 4. A link without link fields
    // accepts the first candidate.
    for (DWORD i = 0; i < link->linkFieldCount && all; i++) {
      bool in = false;
      for (WORD k = 0; k < d.keyFieldCount && k < 16; k++) in = in || d.keyFields[k] == link->detailFields[i];
      all = in;
    }
    if (!link->linkFieldCount || all) {
      link->indexDesc = d;
      // The range values were made for the old index, so they are freed and both range marks
      // cleared along with it.
      if (link->rangeValues) fastfree(link->rangeValues);
      link->rangeValues = nullptr;
      link->rangeValuesSize = 0;
      link->linkState &= ~DWORD(TLL_DERIVED_RANGE | TLL_LOADED_RANGE);
      tried = true;
      taken = true;
    }
  }
  // The list is open only when the link had no cursor; the link's own cursor must stay as it is.
  if (list) Calls().closeCursor(&list);
  return taken;
}

// A resource text with its "%s" replaced by the table name.
std::string Filled(UINT id, LPCSTR name) {
  // Stays empty if the text cannot be loaded, and the result is then empty too. The name is put in
  // by replacing text rather than by formatting, so a percent sign in a table name does no harm.
  char format[512] = "";
  APloadStringA(nullptr, id, format, sizeof format);
  std::string text = format;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name ? name : "");
  return text;
}

// The repair questions of an open that failed.
enum : UINT { kCannotOpen = 26030, kOpenWithoutIndex = 26031, kReplaceTable = 26032 };

// The question goes out as the error-report dialog over the failure: the error stack is
// opened, the code logged, the dialog shown with the two texts and Yes and No.
bool AskYes(TableLink* link, UINT question, int code) {
  APInfo* app = AppGetInfo();
  // Without application data no dialog can be shown, and the answer counts as No.
  if (!app) return false;
  std::string first = Filled(kCannotOpen, link->tableName);
  std::string second = Filled(question, link->tableName);
  OpenErrorStack(app);
  LogErrorStack(app, DWORD(WORD(code)), 1);
  LONG answer = ShowErrorStackDialog(app, ERRDLG_YES | ERRDLG_NO, first.c_str(), second.c_str(), nullptr, nullptr);
  CloseErrorStack(app);
  return answer == IDYES;
}

// Asks whether to replace the table of a link that cannot be opened and lets the user pick
// one; a picked table is bound to the link, whose database is closed, and the data model
// counts as changed. Answers 0 for a picked table (the open starts again), else the open's
// failure, with the link marked as failed.
int ReplaceOrFail(TableLink* link, int code) {
  // The three outcomes differ in their code: a No gives the cannot-open code for the link's kind,
  // a Yes without a pick gives TL_CANCELLED, and a pick gives 0.
  int r = 0;
  if (!AskYes(link, kReplaceTable, code)) {
    r = IsQuery(link) ? TL_CANNOT_OPEN_QUERY : TL_CANNOT_OPEN_TABLE;
  } else if (!FMgetNewTableDlg(link)) {
    r = TL_CANCELLED;
  } else {
    // The picked table may lie in another database, so the old one is closed and its handle
    // zeroed; the restarted open then opens the one the new name calls for.
    if (link->database && link->session) VNMcloseDatabase(link->session, link->database);
    link->database = 0;
    OwnerSetState(link, TLF_DM_CHANGED);
    return 0;
  }
  // The mark makes the next OpenTable on this link fail at once instead of putting the same
  // questions again.
  link->openState |= TLS_OPEN_FAILED;
  return r;
}

// The alias a table's name gives (an SQL file names its own), whether that alias is a server's,
// and whether the name is a query's file.
void NoteTableKind(TableLink* link, char* alias, char* part) {
  VNMSession* s = link->session;
  // Start with the alias in the table name; for an SQL file an alias in its options block takes
  // its place. If the file cannot be read or names none, the first one stands.
  VNMdecomposeAlias(link->tableName ? link->tableName : "", alias, part);
  if (HasExtensionOf(link->tableName, 24)) {
    char name[VNM_PATH_MAX + 2];
    char full[VNM_PATH_MAX + 2];
    CopyText(name, link->tableName, VNM_PATH_MAX);
    std::string text;
    if (VNMfullPathname(s, name, full) == 0 && ReadWhole(full, text)) {
      char named[VNM_PATH_MAX + 2];
      SqlAlias(text, named, sizeof named);
      if (named[0]) CopyText(alias, named, VNM_PATH_MAX);
    }
  }
  // Both server marks are set or cleared afresh, because a restart can come here with another
  // table in the link.
  if (alias[0] && VNMisDBserver(s, alias))
    link->openState |= TLS_SERVER;
  else
    link->openState &= ~DWORD(TLS_SERVER);
  if (alias[0] && VNMisDBpureServer(s, alias))
    link->linkState |= TLL_PURE_SERVER;
  else
    link->linkState &= ~DWORD(TLL_PURE_SERVER);
  // The name decides the query kind only while the link has no statement and no kind yet, and only
  // off a server.
  if (link->tableName && !link->qbeStatement && !link->sqlStatement && !IsQuery(link) &&
      !(link->openState & TLS_SERVER)) {
    if (HasExtensionOf(link->tableName, 2)) link->linkOptions |= TLO_QBE;
    if (HasExtensionOf(link->tableName, 24)) link->linkOptions |= TLO_SQL;
  }
}

// A query-by-example file's statement read, and its answer's properties and fields.
int ReadQbeAnswer(TableLink* link) {
  VNMSession* s = link->session;
  int r = 0;
  // A statement that is already there is used again, so a second open does not read the query file
  // twice.
  if (!link->qbeStatement) {
    bool fromText = link->openState & TLS_QUERY_TEXT;
    r = ReadQry(LinkWindow(link), link->database, fromText ? link->queryText : link->tableName, fromText ? 0 : 1, 0,
                &link->qbeStatement, 0);
    if (r == 0) {
      // Databases opened while reading the query are put under this link's client key, the key
      // with which FMcloseTable later closes them.
      VNMreassignClientDBs(s, LinkWindow(link), ClientKey(link));
      FMgetTableLD(link);
    }
  }
  if (r == 0) r = Calls().qryAnswerProps(link->qbeStatement, 0, &link->cursorProps);
  if (r == 0 && !link->fieldDescs) {
    // Room for at least one description is taken, so that an answer with no fields still gets a
    // non-null pointer and is not mistaken for one whose fields are unread.
    link->fieldDescs = static_cast<ZqeFieldDesc*>(
        fastmalloc(DWORD(link->cursorProps.fields ? link->cursorProps.fields : 1) * sizeof(ZqeFieldDesc)));
    if (!link->fieldDescs) r = TL_NO_MEMORY;
    // A cursor describes the fields if there is one; before the query has run, the statement does.
    if (r == 0)
      r = link->cursor ? Calls().fieldDescs(link->cursor, link->fieldDescs)
                       : Calls().qryAnswerDescs(link->qbeStatement, link->fieldDescs);
  }
  return r;
}

// An SQL file's statement read, and its answer's properties and fields.
int ReadSqlAnswer(TableLink* link) {
  int r = 0;
  if (!link->sqlStatement) {
    bool fromText = link->openState & TLS_QUERY_TEXT;
    // When the statement comes from the file and the link holds no text of its own, ReadSql hands
    // the text back here and the link keeps it.
    LPSTR kept = nullptr;
    r = ReadSql(LinkWindow(link), link->database, fromText ? link->queryText : link->tableName, fromText ? 0 : 1,
                &link->sqlStatement, 0, (!fromText && !link->queryText) ? &kept : nullptr);
    if (kept) link->queryText = kept;
    if (r == 0) Calls().setProp(link->sqlStatement, ZQE_SPROP_ANSWERTYPE, 2);
  }
  if (r == 0) {
    WORD length = 0;
    r = Calls().getProp(link->sqlStatement, ZQE_SPROP_CURPROPS, &link->cursorProps, sizeof link->cursorProps, &length);
  }
  if (r == 0 && !link->fieldDescs) {
    DWORD bytes = DWORD(link->cursorProps.fields ? link->cursorProps.fields : 1) * sizeof(ZqeFieldDesc);
    link->fieldDescs = static_cast<ZqeFieldDesc*>(fastmalloc(bytes));
    WORD length = 0;
    // The length goes as a WORD, so a larger count is held at 65535 instead of wrapping: 70000
    // bytes would otherwise be passed as 4464.
    r = link->fieldDescs ? Calls().getProp(link->sqlStatement, ZQE_SPROP_FIELDDESCS, link->fieldDescs,
                                           WORD(bytes > 0xFFFF ? 0xFFFF : bytes), &length)
                         : int(TL_NO_MEMORY);
  }
  return r;
}

// The filter switched in and the record buffer made when the table is opened for its data.
int PrepareDataAccess(TableLink* link, DWORD flags) {
  // Without TLOPEN_DATA nothing here happens, as an open for the structure reads no records. The
  // filter needs a cursor, so a query that is only prepared passes it by.
  if (link->cursor && link->filter && (flags & TLOPEN_DATA)) {
    int r = FLswitchFilterStruct(link, link->filter);
    if (r) return r;
  }
  // The buffer is made once and kept until FMcloseTable frees it; a record size of 0 still gets
  // one byte.
  if ((flags & TLOPEN_DATA) && !link->recordBuffer) {
    link->recordBuffer =
        static_cast<BYTE*>(fastmalloc(link->cursorProps.recBufSize ? link->cursorProps.recBufSize : 1));
    if (!link->recordBuffer) return TL_NO_MEMORY;
    link->recordState &= ~DWORD(0x0401);
  }
  return 0;
}

// Opens the link in steps, with restart as the way back after a repair. Failures of the table or
// database go to failed, those of a query file to queryFailed, where the user may be asked; other
// failures go straight to done. A null link answers 0, which lets the function call itself on
// details and following links without tests.
int OpenTable(TableLink* link, DWORD flags) {
  if (!link) return 0;
  // The stack check is asked only once the stack has gone below its mark.
  if (reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0)) < stk_MIN && CheckStack()) return TL_STACK_EXHAUSTED;
  int r = 0;
  // Declared outside the restarted part, because ReplacementIndex needs its value from the
  // previous round to move on to the next index.
  bool tried = false;
  // A detail that failed has reported its own error, so the links above it close without reporting
  // it again.
  bool detailsFailed = false;
  char enginePart[VNM_PATH_MAX + 2] = "";  // the table's name as the engine takes it
  char indexFile[VNM_PATH_MAX + 2] = "";   // the index name as the engine takes it
  if (!link->session) {
    r = TL_NO_DATABASE_INFO;
    goto done;
  }
  if (link->openState & TLS_OPEN_FAILED) {
    r = IsQuery(link) ? TL_CANNOT_OPEN_QUERY : TL_CANNOT_OPEN_TABLE;
    goto done;
  }
restart:
  r = 0;
  enginePart[0] = 0;
  {
    char alias[VNM_PATH_MAX + 2] = "";
    char part[VNM_PATH_MAX + 2] = "";
    VNMSession* s = link->session;
    // An open without TLOPEN_DATA wants just the structure and can therefore always be read-only.
    bool readOnlyWanted = !(flags & TLOPEN_DATA);
    if (!link->database || !link->cursor) {
      NoteTableKind(link, alias, part);
    }
    // RunQuery calls back into OpenTable without TLOPEN_RUN_QUERY, so the nesting ends there. On
    // success it leaves a cursor, and the table steps below are skipped.
    if ((flags & TLOPEN_RUN_QUERY) && IsQuery(link) && !link->cursor) {
      r = RunQuery(link);
      if (r) goto done;
    }
    if (link->database && link->cursor) goto structure;
    // A query whose name gives no alias, or a link marked for the working alias, uses the
    // project's database.
    if ((IsQuery(link) && !alias[0]) || (link->linkState & TLL_WORKING_ALIAS)) CopyText(alias, VNMprojectString(), 31);
    if (alias[0] && !VNMfindDB(s, alias)) {
      r = TL_UNKNOWN_ALIAS;
      goto failed;
    }
    // A link with neither a master nor an owner keeps the mark it has.
    if (link->master)
      link->openState |= TLS_HAS_MASTER;
    else if (link->owner)
      link->openState &= ~DWORD(TLS_HAS_MASTER);
    // The driver is needed before the open, since the name conversion just below works with it.
    if (!link->languageDriver && alias[0]) link->languageDriver = VNMgetAliasLdObj(s, alias);
    if (link->openState & TLS_SERVER) {
      // A server gets the bare table name in the OEM character set; a local table gets its full
      // path.
      VNMansiToOemLd(part, enginePart, link->languageDriver);
    } else {
      r = FMfullTableName(link, enginePart, 1);
      if (r == TL_NAME_TOO_LONG) goto failed;
      // Of the path's failures only a name that is too long stops the open; after others the
      // engine is given whatever name was made.
      r = 0;
    }
    // A dBASE index file is named relative to its table.
    if (FMisXbase(link) && link->indexDesc.name[0]) {
      r = VNMfullNameOf2nd(s, link->tableName, link->indexDesc.name, indexFile);
      if (r) goto failed;
    } else {
      CopyText(indexFile, link->indexDesc.name, sizeof indexFile - 1);
    }
    if (!link->database) {
      link->languageDriver = 0;
      r = VNMopenDBextended(s, alias, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &link->database);
      if (r) {
        // Zeroed so that later tests of the handle, here and after a restart, see the database as
        // not open.
        link->database = 0;
        goto failed;
      }
    } else if (flags & TLOPEN_REOPEN_DB) {
      r = VNMreOpenDatabase(s, link->database);
      if (r) goto failed;
    }
    // A server's database stays connected, with its login, beyond the tables opened on it.
    if (link->openState & TLS_SERVER) VNMholdServerDatabase(s, link->database);
    link->currentRow = 0;
    // Here the query is only prepared: its fields come from the statement and there is no cursor
    // yet. RunQuery makes the answer.
    if (link->linkOptions & TLO_QBE) {
      r = ReadQbeAnswer(link);
      if (r) goto queryFailed;
      link->openState |= TLS_STRUCTURE;
      goto structure;
    }
    if (link->linkOptions & TLO_SQL) {
      r = ReadSqlAnswer(link);
      if (r) goto queryFailed;
      link->openState |= TLS_STRUCTURE;
      goto structure;
    }
    {
      // These variables have a block of their own because C++ does not allow the jumps to
      // structure to pass their initialisation.
      bool readOnly = readOnlyWanted || (link->linkOptions & TLO_READ_ONLY) || (OwnerFlags(link) & TLF_VIEW_ONLY);
      bool exclusive = (flags & TLOPEN_DATA) && (link->linkOptions & TLO_EXCLUSIVE);
      // Goes round again in two cases: a read-only refusal, which can repeat the open once because
      // readOnly is then set, and a password the user has just given.
      for (;;) {
        WORD id = link->indexDesc.indexId;
        // Worked out on each round, since readOnly may have changed: a pure server's table without
        // an index goes out with id 0 on a writable try, and with 65535 if that is refused and
        // tried read-only.
        if ((link->openState & TLS_SERVER) && (link->linkState & TLL_PURE_SERVER) && readOnly && id == 0) id = 65535;
        VNMsetCurrSession(s);
        // A read-only open marks the session, so that the engine's table-not-found request is
        // answered without a dialog and this open deals with it.
        {
          const VNMOpeningTable opening(s, readOnly);
          r = Calls().openTable(link->database, enginePart, link->tableType[0] ? link->tableType : nullptr, indexFile,
                                link->indexDesc.tagName, id, readOnly ? 1 : 0, exclusive ? 1 : 0, 2,
                                (flags & TLOPEN_ONE_WAY) ? 1 : 0, nullptr, &link->cursor);
        }
        if (r == 0) {
          r = FMgetTableInfo(link, link->cursor, 0);
          if (r == 0 && (flags & TLOPEN_DATA)) {
            VNMAlias* a = VNMfindDBbyHandle(s, link->database);
            if (a && a->cursorValue) Calls().setProp(link->cursor, ZQE_PROP_CURUSERWORD, a->cursorValue);
            r = FMsetRangeCursor(link);
          }
          // The table itself did open, so a failure here ends the call without the repair
          // questions.
          if (r) goto done;
          break;
        }
        link->cursor = 0;
        if ((r == kReadOnlyRefusal1 || r == kReadOnlyRefusal2 || r == ZQE_READONLYFIELD) && !readOnly) {
          readOnly = true;
          continue;
        }
        // A quiet open leaves before the password dialog as well as before the repair questions.
        if (flags & TLOPEN_QUIET) goto done;
        if (r == kNeedPassword) {
          if (VNMaskPassword(s, part)) continue;
          goto failed;
        }
        goto failed;
      }
    }
    // Step 9: data access.
    r = PrepareDataAccess(link, flags);
    if (r) goto done;
    FMmarkTableAndDependents(link, TLR_BOF, 0x11);
  structure:
    // Links that were already open jump here and may lack their field descriptions, as may a link
    // opened without them.
    if (link->cursor && !link->fieldDescs) {
      r = FMgetTableInfo(link, link->cursor, (flags & TLOPEN_DATA) ? 1 : 0);
      if (r) goto done;
    }
    if (flags & TLOPEN_DETAILS) {
      // The link itself is open by now, as its details depend on it. The first failure stops the
      // chain, and r then closes this link too.
      if ((r = OpenTable(link->firstOneToOne, flags)) || (r = OpenTable(link->firstOneToMany, flags)) ||
          (r = OpenTable(link->next, flags)))
        detailsFailed = true;
    }
    goto done;
  }
queryFailed:
  // Replacement is offered only if the link's structure is already known from a saved copy or an
  // earlier open; otherwise the error is just reported.
  if (!link->savedStructure && !(link->openState & TLS_STRUCTURE)) goto done;
  if (!link->owner || (flags & TLOPEN_QUIET)) goto done;
  if ((r = ReplaceOrFail(link, r)) == 0) goto restart;
  goto done;
failed:
  if (!link->owner || (flags & TLOPEN_QUIET)) goto done;
  // An index failure is first mended without changing the table: another fitting index, then, if
  // the user agrees, no index at all. After that the description and range are empty, so this test
  // fails and a further index error leads to the question of another table.
  if ((r == ZQE_INDEXNOTFOUND || r == 10757 || r == ZQE_INDEXNOTMAINT) &&
      (link->indexDesc.indexId || link->indexDesc.name[0] || link->indexDesc.tagName[0] || link->rangeValues)) {
    if (ReplacementIndex(link, tried, enginePart)) goto restart;
    if (AskYes(link, kOpenWithoutIndex, r)) {
      std::memset(&link->indexDesc, 0, sizeof link->indexDesc);
      if (link->rangeValues) fastfree(link->rangeValues);
      link->rangeValues = nullptr;
      link->rangeValuesSize = 0;
      link->linkState &= ~DWORD(TLL_DERIVED_RANGE | TLL_LOADED_RANGE);
      goto restart;
    }
    link->openState |= TLS_OPEN_FAILED;
    r = TL_CANCELLED;
    goto done;
  }
  if (!link->savedStructure && !(link->openState & TLS_STRUCTURE)) goto done;
  if ((r = ReplaceOrFail(link, r)) == 0) goto restart;
  // Reached only when no replacement was picked; a picked table has gone back to restart.
  if (g_hooks.setState) g_hooks.setState(link->owner, TLF_TABLE_FAILED);
done:
  if (r) {
    if (!detailsFailed) Report(link, r);
    // This closes the links after this one and the details as well, so a failed open leaves no
    // cursor behind in that part of the tree.
    FMcloseTable(link);
  } else {
    link->openState &= ~DWORD(TLS_OPEN_FAILED);
  }
  return r;
}

int RunQuery(TableLink* link) {
  // Queries run to a private answer; their statements come from the query files.
  bool qbe = link->linkOptions & TLO_QBE;
  // Opens without the run flag, which reads the file and prepares the statement but makes no
  // cursor.
  int r = OpenTable(link, TLOPEN_DATA);
  if (r) return r;
  // If the link lost its query kind during that open, it is closed and 0 returned; the caller
  // finds no cursor and goes on to open it as a table.
  if (qbe ? !(link->linkOptions & TLO_QBE) : !(link->linkOptions & TLO_SQL)) {
    FMcloseTable(link);
    return 0;
  }
  // The answer's extension follows the link's table type: none or VANDREL gives DB, DBASE gives
  // DBF, and another type gets no extension.
  char ext[8] = "";
  if (SameText(link->tableType, "VANDREL") || !link->tableType[0])
    std::strcpy(ext, "DB");
  else if (SameText(link->tableType, "DBASE"))
    std::strcpy(ext, "DBF");
  char priv[VNM_PATH_MAX + 2] = "";
  VNMuniquePrivName(link->session, qbe ? "__Q" : "_SQ", ext, priv, 0);
  LPSTR& kept = qbe ? link->queryFileName : link->sqlFileName;
  if (!kept) {
    // While the answer is open, tableName holds the answer's private name and the query file's
    // name waits in queryFileName or sqlFileName. The pointer is moved, not copied, so one field
    // owns it at a time; FMcloseTable moves it back.
    kept = link->tableName;
    link->tableName = DupText(priv);
    FreeText(link->fullName);
    if (!link->tableName) {
      // With no memory for the new name the move is undone, so the link still names its query
      // file.
      link->tableName = kept;
      kept = nullptr;
      return TL_NO_MEMORY;
    }
  }
  char full[VNM_PATH_MAX + 2];
  CopyText(full, priv, VNM_PATH_MAX);
  if (qbe) {
    // The answer's name and the blank-as-zero setting must be given before the query is executed,
    // since they shape the answer it makes. The same holds for the SQL branch.
    r = Calls().qryNameAnswer(link->qbeStatement, "A", full);
    if (r == 0)
      Calls().qrySetProp(link->qbeStatement, ZQE_QPROP_BLANKASZERO, ULONG_PTR(VNMgetBlankAsZero(link->session)));
    if (r == 0) r = Calls().qryExecute(link->qbeStatement, &link->cursor);
  } else {
    Calls().setProp(link->sqlStatement, ZQE_SPROP_ANSWERNAME, reinterpret_cast<ULONG_PTR>(full));
    Calls().setProp(link->sqlStatement, ZQE_SPROP_BLANKASZERO, ULONG_PTR(VNMgetBlankAsZero(link->session)));
    Calls().setProp(link->sqlStatement, ZQE_SPROP_ANSWERTYPE, 2);
    r = Calls().sqlExecute(link->sqlStatement, &link->cursor);
    if (r == 0) Calls().setProp(link->cursor, ZQE_PROP_CURXLTMODE, 2);
  }
  // A statement can succeed without producing an answer; with no cursor there is nothing to open.
  if (r == 0 && !link->cursor) r = TL_CANNOT_OPEN_QUERY;
  if (r == 0) {
    // The fields and checks noted so far came from the prepared statement. They are dropped so
    // that the real answer's structure is read from its cursor.
    link->openState &= ~DWORD(TLS_STRUCTURE);
    if (link->fieldDescs) fastfree(link->fieldDescs);
    link->fieldDescs = nullptr;
    TLfreeValChecks(link);
    // FMgetTableInfo may write the index description, so the link's own is put back for
    // FMswitchIndex to apply to the answer.
    ZqeIndexDesc keep = link->indexDesc;
    r = FMgetTableInfo(link, link->cursor, 1);
    link->indexDesc = keep;
    if (r == 0) r = FMswitchIndex(link, 1);
  }
  // The query file's name goes back to the link here as well, so that a later open reads the file
  // and not the failed answer.
  if (r) {
    LPSTR& saved = link->queryFileName ? link->queryFileName : link->sqlFileName;
    if (saved) {
      FreeText(link->tableName);
      FreeText(link->fullName);
      link->tableName = saved;
      saved = nullptr;
    }
    link->queryFileName = link->sqlFileName = nullptr;
  }
  return r;
}

// Engine callback. It just notes the change and posts a message to the owner's window, so the work
// is done later and not inside the engine's call. While one message is outstanding further changes
// add none: ten changes in a row post one message.
DWORD WINAPI RecordsChanged(DWORD, ULONG_PTR client, void*) {
  auto* link = reinterpret_cast<TableLink*>(client);
  if (!link || (link->notifyState & TLN_RECORDS_POSTED)) return 0;
  link->notifyState |= TLN_RECORDS_POSTED;
  link->openState |= TLS_RECORDS_PENDING;
  if (HWND w = OwnerWindow(link)) PostMessageA(w, WM_COMMAND, 7459, reinterpret_cast<LPARAM>(link));
  return 0;
}

DWORD WINAPI StructureChanged(DWORD, ULONG_PTR client, void*) {
  auto* link = reinterpret_cast<TableLink*>(client);
  // Nothing is posted while a message of either kind is outstanding.
  if (!link || (link->notifyState & (TLN_RECORDS_POSTED | TLN_STRUCTURE_POSTED))) return 0;
  link->notifyState |= TLN_STRUCTURE_POSTED;
  link->openState |= TLS_STRUCTURE_PENDING;
  if (HWND w = OwnerWindow(link)) PostMessageA(w, WM_COMMAND, 7463, reinterpret_cast<LPARAM>(link));
  return 0;
}

}  // namespace cstblopen

SRVAPI int FMopenTable(TableLink* link, DWORD flags) { return cstblopen::OpenTable(link, flags); }

// Closes the link with its details and the links after it, and undoes what the open and set-up
// steps began. It is also called on half-opened links, so each step tests for what it undoes. The
// link's database handle is not reset here, so a later open can go on with it.
SRVAPI int FMcloseTable(TableLink* link) {
  if (!link) return 0;
  ForgetLinkedKey(link);
  // Goes first because the engine holds the link's address as callback data. An invalid-handle
  // answer means the engine no longer knows the cursor; zeroing it makes the steps below leave it
  // alone.
  if (link->cursor && FMregisterRefresh(link, 0) == ZQE_INVALIDHNDL) link->cursor = 0;
  if (link->hasLocateCursor) CallRemoveLocate(link);
  // Details are closed before their master, whose cursor theirs may be linked to.
  FMcloseTable(link->firstOneToOne);
  FMcloseTable(link->firstOneToMany);
  FMcloseTable(link->next);
  if (link->recordBuffer) fastfree(link->recordBuffer);
  link->recordBuffer = nullptr;
  if (link->detailBookmark) fastfree(link->detailBookmark);
  link->detailBookmark = nullptr;
  if (link->cursor) {
    // The engine calls get a copy of the handle, as they take its address and the handle itself is
    // still needed for the calls after them.
    hZqeCur c = link->cursor;
    if (link->openState & TLS_REFRESH) Calls().endRefresh(&c);
    c = link->cursor;
    if (link->openState & TLS_COEDIT) Calls().endCoed(&c);
    link->openState &= ~DWORD(TLS_REFRESH | TLS_LINKED | TLS_LINKED_MODE | TLS_COEDIT);
  }
  // Borrowed statements belong elsewhere: they are not freed, but the link still forgets them just
  // below.
  if (!(link->openState & TLS_BORROWED)) {
    if (link->qbeStatement) Calls().qryFree(&link->qbeStatement);
    if (link->sqlStatement) Calls().sqlFreeStmt(link->sqlStatement);
  }
  link->qbeStatement = link->sqlStatement = 0;
  FMfreeTableLD(link);
  if (link->cursor) Calls().closeCursor(&link->cursor);
  link->cursor = 0;
  link->languageDriver = 0;
  link->linkState &= ~DWORD(0x0180);
  if (link->session) VNMcloseClientDBs(link->session, ClientKey(link));
  // A query that was run gets its file's name back as the table name, and the answer's private
  // name is freed. The full name goes too, since it was worked out for the answer.
  if (link->queryFileName || link->sqlFileName) {
    LPSTR& saved = link->queryFileName ? link->queryFileName : link->sqlFileName;
    FreeText(link->tableName);
    link->tableName = saved;
    saved = nullptr;
    FreeText(link->queryFileName);
    FreeText(link->sqlFileName);
    FreeText(link->fullName);
  }
  return 0;
}

// Turning off passes a null function for both callbacks. The result is that of the records
// callback, which FMcloseTable tests to learn whether the cursor is still valid.
SRVAPI int FMregisterRefresh(TableLink* link, LONG on) {
  if (!link || !link->cursor) return 0;
  ULONG_PTR client = reinterpret_cast<ULONG_PTR>(link);
  Calls().registerCallback(link->cursor, ZQE_CB_STRUCTCHANGED, client, 0, nullptr, on ? &cstblopen::StructureChanged : nullptr);
  int r =
      Calls().registerCallback(link->cursor, ZQE_CB_RECORDSCHANGED, client, 0, nullptr, on ? &cstblopen::RecordsChanged : nullptr);
  if (on)
    link->notifyState &= ~DWORD(TLN_NO_CALLBACKS);
  else
    link->notifyState |= TLN_NO_CALLBACKS;
  return r;
}

// The loop takes the links of one level and the recursion their details. TLS_COEDIT keeps a second
// run from beginning twice on a cursor; on failure the cursors already begun stay so until
// FMcloseTable ends them.
SRVAPI int TLopenCoeditTable(TableLink* link) {
  for (; link; link = link->next) {
    if (!(link->openState & TLS_COEDIT) && !(link->linkOptions & TLO_NO_COEDIT) && link->cursor) {
      int r = Calls().beginCoed(link->cursor);
      if (r) return r;
      link->openState |= TLS_COEDIT;
    }
    if (int r = TLopenCoeditTable(link->firstOneToOne)) return r;
    if (int r = TLopenCoeditTable(link->firstOneToMany)) return r;
  }
  return 0;
}

namespace cstblopen {

// Links one detail's cursor to its master's: its range on its own index then follows the
// master's record (tbldetail.cpp).
int LinkToMaster(TableLink* link) {
  // The caller has made sure that there is a master.
  TableLink* m = link->master;
  if (m->cursor) m->openState |= TLS_LINKED_MODE;
  if (link->cursor) link->openState |= TLS_LINKED_MODE;
  int r = CheckLinkFields(link);
  if (r == 0) {
    // Set before the range is, so that FMsetRangeCursor sees a linked detail, and taken back if it
    // fails.
    link->openState |= TLS_LINKED;
    r = FMsetRangeCursor(link);
    if (r) link->openState &= ~DWORD(TLS_LINKED);
  }
  if (r) {
    ForgetLinkedKey(link);
    if (APInfo* app = AppGetInfo()) {
      OpenErrorStack(app);
      // Both codes go on one stack: the particular cause, then the general index error, which is
      // also what the caller gets.
      LogErrorStack(app, DWORD(r), 1);
      LogErrorStack(app, TL_INDEX_NOT_VALID, 1);
      CloseErrorStack(app);
    }
    return TL_INDEX_NOT_VALID;
  }
  // One autoincrement long among the master's link fields is enough to set the mark.
  bool autoInc = false;
  for (DWORD j = 0; j < link->linkFieldCount; j++) {
    const ZqeFieldDesc* d = FMfldDesc(m, link->masterFields[j]);
    autoInc = autoInc || (d && d->type == ZQE_FLD_LONG && d->subType == ZQE_SUB_AUTOINC);
  }
  if (autoInc)
    link->recordState |= TLR_AUTOINC_LINK;
  else
    link->recordState &= ~DWORD(TLR_AUTOINC_LINK);
  // The range put the cursor before its first record.
  FMmarkTableAndDependents(link, TLR_BOF, TLR_CURRENT);
  link->recordState |= TLR_BOF | TLR_ENGINE_BOF;
  return 0;
}

}  // namespace cstblopen

SRVAPI int TLopenLinkedTable(TableLink* link) {
  for (; link; link = link->next) {
    // A master is linked before its details, so each level follows a master already in place.
    // Links already marked are passed over, which allows repeated calls.
    if (link->master && !(link->openState & TLS_LINKED)) {
      if (int r = cstblopen::LinkToMaster(link)) return r;
    }
    if (int r = TLopenLinkedTable(link->firstOneToOne)) return r;
    if (int r = TLopenLinkedTable(link->firstOneToMany)) return r;
  }
  return 0;
}

SRVAPI int TLopenDataAccess(FormMgr* owner, TableLink* link) {
  for (; link; link = link->next) {
    // Taken from the owner passed in, because link->owner may not be set until a few lines below.
    DWORD flags = owner && cstblopen::g_hooks.flags ? cstblopen::g_hooks.flags(owner) : 0;
    bool viewOnly = flags & TLF_VIEW_ONLY;
    // For a view-only owner refresh is not begun and no record is read, but the filter is still
    // switched in.
    if (!(link->openState & TLS_REFRESH)) {
      if (!viewOnly) {
        link->owner = owner;
        // Applied before the first record is read below, so that deleted records count in that
        // read.
        if ((flags & TLF_SHOW_DELETED) && link->cursorProps.softDeletes && link->cursor) {
          Calls().setProp(link->cursor, ZQE_PROP_CURSOFTDEL, 1);
          link->cursorProps.deletedOn = 1;
        }
        if (link->cursor) {
          int r = Calls().beginRefresh(link->cursor);
          if (r) return r;
          link->openState |= TLS_REFRESH;
        }
      }
      if (link->filter) FLswitchFilterStruct(link, link->filter);
      if (!viewOnly && !(link->linkOptions & TLO_NO_COEDIT)) FMregisterRefresh(link, 1);
    }
    if (!viewOnly && !(link->recordState & TLR_CURRENT)) {
      int r = FMfirstRecord(link);
      // A missing password is the one result that stops the walk; others, such as that of an empty
      // table, let the remaining links go on.
      if (r == cstblopen::kNeedPassword) {
        if (link->owner && link->callbacks && link->callbacks->error) {
          link->callbacks->error(link->owner, 0, WORD(r), 1);
        } else if (APInfo* app = AppGetInfo()) {
          OpenErrorStack(app);
          LogErrorStack(app, DWORD(r), 1);
          CloseErrorStack(app);
        }
        return r;
      }
    }
    if (int r = TLopenDataAccess(owner, link->firstOneToOne)) return r;
    if (int r = TLopenDataAccess(owner, link->firstOneToMany)) return r;
  }
  return 0;
}
