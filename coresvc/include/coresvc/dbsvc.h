// The database services: engine start-up and language drivers, sessions and their table
// locks, alias records and the databases opened through them, alias names and database
// paths, file-object kinds and path specifications. Names and paths are Windows ANSI
// inside the system and go to the engine in the OEM set or the table's language driver.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "zqe/zqe.h"

// ---- Codes of the database category (146) ------------------------------------------------
enum : WORD {
  VNM_INVALID_ALIAS = 37376,
  VNM_CANNOT_OPEN_DB = 37377,
  VNM_OPEN_CANCELLED = 37378,
  VNM_DUPLICATE_ALIAS = 37379,
  VNM_INVALID_DRIVER = 37380,
  VNM_NO_DRIVE = 37381,
  VNM_INVALID_PATH = 37382,
  VNM_ALIAS_IS_SERVER = 37383,
  VNM_NAME_IS_DIRECTORY = 37384,
  VNM_INVALID_TABLE = 37385,
  VNM_CHARS_NOT_SUPPORTED = 37386,
  VNM_DATA_TOO_LONG = 37387,
  VNM_PASSWORD_CANCELLED = 37388,
  VNM_ILLEGAL_ALIAS_CHARS = 37389,
  VNM_TABLE_IN_USE = 37390,
  VNM_ALIAS_IN_USE = 37391,
  VNM_ALIASES_DEFINED = 37392,
  VNM_UNRECOGNIZED_TABLE = 37393,
  VNM_PASSWORD_REQUIRED = 37394,
  VNM_START_FAILED = 38146,
};
// General codes used here.
enum : WORD {
  VNM_NO_MEMORY = 33025,
  VNM_INVALID_ARGUMENT = 33026,
  VNM_NO_NAME = 33049,
  VNM_NAME_TOO_LONG = 33066,
  VNM_DIALOG_CANCELLED = 33091,
};
// The answer of an enumeration callback that found what it looked for.
#define VNM_FOUND 0xFFFE

// ---- Alias records -------------------------------------------------------------------------
#define VNMA_HIDDEN 0x001
#define VNMA_NEW 0x002
#define VNMA_PROJECT 0x004
#define VNMA_HELD_OPEN 0x008
#define VNMA_CHANGED 0x010
#define VNMA_PRIVATE 0x020
#define VNMA_BUILTIN 0x040
#define VNMA_REMOVED 0x080
#define VNMA_MANAGER_NEW 0x100
#define VNMA_PROJECT_FILE 0x200
#define VNMA_SWITCHED 0x400
#define VNMA_WAS_PROJECT_FILE 0x800

#define VNM_ALIAS_MAX 31
#define VNM_PATH_MAX 260

struct VNMAlias {
  VNMAlias* next;
  ZqeDbDesc desc;  // name, description, path and driver type (ANSI)
  DWORD flags;
  LPSTR password;  // the password of the open database, wiped and freed on close
  LONG paramCount;
  ZqeFieldDesc* paramDescs;
  BYTE* paramValues;  // 128 bytes per parameter
  LONG openMode;
  LONG shareMode;
  hZqeDb db;
  LONG openCount;
  DWORD ld;           // the language driver of a server alias
  DWORD cursorValue;  // when nonzero, property 0x04050002 of its table cursors
};

// ---- Sessions --------------------------------------------------------------------------------
#define VNMS_ADOPTED 0x001
#define VNMS_CFG_CHANGED 0x002
#define VNMS_IN_IDLE 0x004
#define VNMS_IN_REFRESH 0x008
#define VNMS_REFRESH_PENDING 0x010
#define VNMS_OPENING_TABLE 0x020
#define VNMS_PROJECT_MODE 0x040
#define VNMS_PROJECT_CHANGED 0x080
#define VNMS_BULK_UPDATE 0x100

#pragma pack(push, 1)
// A table named in full: path and alias.
struct VNMTableName {
  char path[261];
  char alias[31];
};
static_assert(sizeof(VNMTableName) == 292, "table-name record");
#pragma pack(pop)

struct VNMtbl {
  VNMtbl* next;
  VNMTableName name;
  char tag[32];
  LONG lockType;  // 0 none, 1 or 2 a table lock, 3 open shared, 4 open exclusively
  hZqeDb db;
  hZqeCur cursor;
};

struct VNMClientDBs {
  HWND window;
  LONG count;
  hZqeDb* handles;
};

struct VNMSession {
  VNMAlias* aliases;
  hZqeSes engineSession;
  DWORD flags;
  HWND desktop;
  SHORT retryPeriod;
  VNMtbl* locks;
  LONG blankAsZero;
  LONG ownedTextCount;
  LPSTR* ownedTexts;
  LPSTR configFile;
  BYTE* inputRequestBuffer;
  LONG clientCount;
  VNMClientDBs* clients;
  LPSTR projectAliasFile;
  BYTE* loginBuffer;  // the engine's database-login buffer (80 bytes)
};

// For the life of a table open that deals with a missing table itself: the session answers the
// engine's table-not-found request without a dialog. An open within another such open leaves
// the mark to the outer one.
class VNMOpeningTable {
 public:
  explicit VNMOpeningTable(VNMSession* s, bool wanted = true)
      : marked_(wanted && s && !(s->flags & VNMS_OPENING_TABLE) ? s : nullptr) {
    if (marked_) marked_->flags |= VNMS_OPENING_TABLE;
  }
  ~VNMOpeningTable() {
    if (marked_) marked_->flags &= ~DWORD(VNMS_OPENING_TABLE);
  }
  VNMOpeningTable(const VNMOpeningTable&) = delete;
  VNMOpeningTable& operator=(const VNMOpeningTable&) = delete;

 private:
  VNMSession* marked_;
};

// The database-login buffer of the engine's callback kind 28.
#pragma pack(push, 1)
struct VNMLoginBuffer {
  char alias[32];
  DWORD openMode;     // 32
  DWORD shareMode;    // 36
  char password[32];  // 40
  DWORD opened;       // 72
  DWORD db;           // 76
};
static_assert(sizeof(VNMLoginBuffer) == 80, "login buffer");
#pragma pack(pop)
#define VNM_CB_DBLOGIN 28

// Table options of the callers: index name, number and tag.
#pragma pack(push, 1)
struct VNMTableOptions {
  char indexName[261];
  WORD indexId;       // 261
  char tagName[630];  // 263
};
static_assert(sizeof(VNMTableOptions) == 893, "table options");
#pragma pack(pop)

// ---- Path specifications ---------------------------------------------------------------------
struct PathSpec {
  LONG kind;
  char directory[260];
  char alias[32];
  char pattern[260];
  LONG singleMatch;
  LONG exactRequest;
  LONG hasExtension;
  LONG matchCount;
  LONG server;
  LONG skipServerNames;
};

#define FILEOBJ_KINDS 53
#define FILEOBJ_FILES 0
#define FILEOBJ_TABLES 1
#define FILEOBJ_TEXT 8
#define FILEOBJ_ALL_TABLES 9
#define FILEOBJ_INI 21

// ---- Engine start-up, shut-down and language drivers -------------------------------------------
SRVAPI WORD VNMinit(VNMSession** session, HWND desktop, LPCSTR configFile, LPCSTR workDir, LPCSTR privateDir);
SRVAPI void VNMexit(VNMSession* session);
SRVAPI DWORD VNMansiLD(void);
SRVAPI DWORD VNMoemLD(void);
SRVAPI WORD VNMoemToAnsiLd(LPCSTR source, LPSTR destination, DWORD ld);
SRVAPI WORD VNMansiToOemLd(LPCSTR source, LPSTR destination, DWORD ld);
SRVAPI void VNMoemToAnsi(LPCSTR source, LPSTR destination);
SRVAPI void VNMansiToOem(LPCSTR source, LPSTR destination);
SRVAPI int VNMoemStrcmpLd(LPCSTR a, LPCSTR b, DWORD ld);
SRVAPI int VNMoemStrcmpiLd(LPCSTR a, LPCSTR b, DWORD ld);
SRVAPI LONG VNMblockEngine(VNMSession* session, LONG direction);
SRVAPI void VNMautoRefresh(VNMSession* session);
SRVAPI WORD VNMuseIdleTime(LONG_PTR session);

// ---- Sessions and table locks -------------------------------------------------------------------
SRVAPI VNMSession* VNMnewSession(LPCSTR name, LONG adopt, HWND desktop);
SRVAPI void VNMfreeSession(VNMSession* session);
SRVAPI WORD VNMsetCurrSession(VNMSession* session);
SRVAPI WORD VNMsetRetryPeriod(VNMSession* session, SHORT period);
SRVAPI SHORT VNMgetRetryPeriod(VNMSession* session);
SRVAPI void VNMsetBlankAsZero(VNMSession* session, LONG flag);
SRVAPI LONG VNMgetBlankAsZero(VNMSession* session);
// The passwords of the session's engine session: added, dropped one by one, or all dropped.
SRVAPI WORD VNMaddPassword(VNMSession* session, LPCSTR text);
// The session's password question for a protected table: 1 when a password was given.
SRVAPI LONG VNMaskPassword(VNMSession* session, LPCSTR table);
SRVAPI WORD VNMdropPassword(VNMSession* session, LPCSTR text);
SRVAPI WORD VNMdropAllPasswords(VNMSession* session);
SRVAPI VNMSession* VNMgetSession(HWND window);
SRVAPI WORD VNMlockTable(VNMSession* session, LPCSTR table, LPCSTR tag, LONG lockType, LONG prompt);
SRVAPI WORD VNMtableLockType(VNMSession* session, LPCSTR table, LONG* lockType);
SRVAPI VNMtbl* VNMfindTbl(VNMSession* session, LPCSTR table);
SRVAPI void VNMfreeAllTables(VNMSession* session);
typedef LONG (*VNMtblEnumProc)(LONG_PTR user, VNMtbl* lock);
SRVAPI LONG VNMenumVNMtbls(VNMSession* session, VNMtblEnumProc callback, LONG_PTR user);
SRVAPI WORD VNMfullNameOf2nd(VNMSession* session, LPCSTR first, LPCSTR second, LPSTR out);
SRVAPI LPSTR VNMlogicalNameOf2nd(VNMSession* session, LPCSTR first, LPCSTR second, LPSTR out);
SRVAPI WORD VNMstrip2ndName(VNMSession* session, LPCSTR first, LPCSTR second, LPSTR out);
SRVAPI WORD VNMfieldInfo(hZqeCur cursor, WORD field, WORD table, BYTE* descriptor);
// One field of a table link's record buffer: texts pass through the link's language
// driver, BCD fields as numbers (double). FPgetField adds VNM_BLANK_UNTRANSLATED to *blank
// when a text held characters the ANSI set lacks; FPputField blanks the field for a null
// value. The kind questions answer 0 for a null link or one without descriptors.
struct TableLink;
#define VNM_BLANK_UNTRANSLATED 0x40
SRVAPI WORD FPgetField(TableLink* link, WORD field, BYTE* record, void* value, WORD* blank);
SRVAPI WORD FPputField(TableLink* link, WORD field, BYTE* record, const void* value);
SRVAPI LONG VNMfieldIsBlob(TableLink* link, WORD field);
SRVAPI LONG VNMfieldIsBinary(TableLink* link, WORD field);

// ---- Database handles ---------------------------------------------------------------------------
SRVAPI VNMAlias* VNMfindDB(VNMSession* session, LPCSTR name);
SRVAPI VNMAlias* VNMfindDBbyHandle(VNMSession* session, hZqeDb db);
SRVAPI VNMAlias* VNMnewAlias(VNMSession* session);
SRVAPI WORD VNMgetDBs(VNMSession* session);
SRVAPI void VNMfreeDBs(VNMAlias* first);
SRVAPI void VNMremoveAlias(VNMSession* session, VNMAlias* alias);
SRVAPI WORD VNMopenDBinternal(VNMSession* session, LPCSTR alias, LPCSTR driverType, LONG openMode, LONG shareMode,
                              LPCSTR password, LONG paramCount, const ZqeFieldDesc* descs, const BYTE* values,
                              hZqeDb* db, LONG ask);
SRVAPI WORD VNMopenDBextended(VNMSession* session, LPCSTR alias, LPCSTR driverType, LONG openMode, LONG shareMode,
                              LPCSTR password, LONG paramCount, const ZqeFieldDesc* descs, const BYTE* values,
                              hZqeDb* db);
SRVAPI WORD VNMopenDatabase(VNMSession* session, LPCSTR alias, LPCSTR driverType, LONG openMode, LONG shareMode,
                            LONG ignored, LPCSTR password, hZqeDb* db);
SRVAPI WORD VNMopenDB(VNMSession* session, LPCSTR alias, LONG ask);
SRVAPI LONG VNMcloseDatabase(VNMSession* session, hZqeDb db);
SRVAPI WORD VNMreOpenDatabase(VNMSession* session, hZqeDb db);
// The database of a server alias that has one open: one more is held for the session (alias
// flag VNMA_HELD_OPEN), so that the connection, and the login that made it, outlives the
// tables opened through it; nothing for any other database.
SRVAPI void VNMholdServerDatabase(VNMSession* session, hZqeDb db);
SRVAPI WORD VNMopenClientDB(VNMSession* session, HWND client, LPCSTR alias, hZqeDb* db);
SRVAPI void VNMcloseClientDBs(VNMSession* session, HWND client);
SRVAPI void VNMreassignClientDBs(VNMSession* session, HWND from, HWND to);
SRVAPI void VNMcloneClientDBs(VNMSession* session, HWND from, HWND to);
SRVAPI DWORD VNMgetDBldObj(VNMSession* session, hZqeDb db);
SRVAPI DWORD VNMgetAliasLdObj(VNMSession* session, LPCSTR alias);
SRVAPI WORD VNMopenDBandTable(VNMSession* session, LPCSTR table, const VNMTableOptions* options, hZqeDb* db,
                              hZqeCur* cursor, LONG ask);
SRVAPI WORD VNMopenDBandTableEx(VNMSession* session, LPCSTR table, const VNMTableOptions* options, hZqeDb* db,
                                hZqeCur* cursor, LONG openMode, LONG shareMode, LONG ask);

// ---- Aliases and database paths -----------------------------------------------------------------
SRVAPI LONG VNMcheckAlias(LPCSTR name, LPSTR out);
SRVAPI VNMAlias* VNMcreateAlias(VNMSession* session, LPCSTR name, LPCSTR driverType, LPCSTR path, LONG validate);
SRVAPI VNMAlias* VNMaddAlias(VNMSession* session, LPCSTR name, LPCSTR driverType, LPCSTR path);
SRVAPI WORD VNMaddAliasLike(VNMSession* session, LPCSTR name, LPCSTR model);
SRVAPI WORD VNMsetDBPassword(VNMSession* session, LPCSTR alias, LPCSTR password);
SRVAPI WORD VNMgetDBpath(VNMSession* session, LPCSTR alias, LPSTR out);
SRVAPI WORD VNMsetDBpath(VNMSession* session, LPCSTR alias, LPCSTR path);
SRVAPI WORD VNMsetProjectAlias(VNMSession* session, LPCSTR directory);
SRVAPI WORD VNMsetPrivateAlias(VNMSession* session, LPCSTR directory);
SRVAPI WORD VNMaddExpertsAlias(VNMSession* session);
SRVAPI LONG VNMdbServer(const VNMAlias* alias);
SRVAPI LONG VNMisDBserver(VNMSession* session, LPCSTR alias);
SRVAPI LONG VNMisServer(VNMSession* session, hZqeDb db);
SRVAPI LONG VNMdbPureServer(const VNMAlias* alias);
SRVAPI LONG VNMisDBpureServer(VNMSession* session, LPCSTR alias);
SRVAPI LONG VNMisPureServer(VNMSession* session, hZqeDb db);
SRVAPI VNMAlias* VNMisServerPath(VNMSession* session, LPCSTR name);
SRVAPI VNMAlias* VNMisPureServerPath(VNMSession* session, LPCSTR name);
SRVAPI LONG VNMcheckDriverName(VNMSession* session, LPCSTR driverType);
SRVAPI LPCSTR VNMdbType(VNMSession* session, LPCSTR alias);
SRVAPI LPCSTR VNMdriverType(VNMSession* session, hZqeDb db, LPCSTR defaultType);
SRVAPI LONG VNMisOracle(VNMSession* session, LPCSTR alias);
SRVAPI LONG VNMisSyBase(VNMSession* session, LPCSTR alias);
SRVAPI LONG VNMgetAliasTypeFromPath(LPCSTR path);
SRVAPI LONG VNMgetAliasType(const VNMAlias* alias);
SRVAPI void VNMdecomposeAlias(LPCSTR name, LPSTR alias, LPSTR rest);
SRVAPI LONG VNMparseDBname(VNMSession* session, LPCSTR name, LPSTR alias, LPSTR rest);
SRVAPI LONG VNMparseTableName(VNMSession* session, LPCSTR name, VNMTableName* table);
SRVAPI WORD VNMfullPathname(VNMSession* session, LPSTR name, LPSTR out);
// The window that should own dialogs for the desktop (its active modal window, else the desktop).
SRVAPI HWND VNMgetFocusWindow(HWND window);
// The request of a desktop operation on a table: the table, its new name (a rename), the
// operation (0 restructure, 1 empty, 2 rename, 3 sort, 4 query, 5 save).
struct VNMTransRequest {
  LPCSTR table;
  LPCSTR newName;
  LONG operation;
};
// Logs that a table in use refuses the operation (user: the window using it); answers 37390.
SRVAPI WORD VNMlogTransError(HWND window, const VNMTransRequest* request, HWND user);
SRVAPI WORD VNMfullDBpathname(VNMSession* session, LPSTR name, LPSTR out);
SRVAPI void VNMlogicalName(VNMSession* session, LPCSTR name, LPSTR out);
SRVAPI LPCSTR VNMbaseName(VNMSession* session, LPCSTR name);
SRVAPI LPCSTR VNMtableName(LPCSTR name);
SRVAPI WORD VNMinternalizeAlias(LPCSTR name, LPSTR out);
SRVAPI WORD VNMexternalizeAlias(LPCSTR name, LPSTR out);

// ---- File objects and path specifications -------------------------------------------------------
SRVAPI int VNMfileObjName(LONG kind, LPSTR out);
SRVAPI int VNMfileObjExtension(LONG kind, LPSTR out);
SRVAPI LONG VNMfileObjFromString(LPCSTR text);
SRVAPI void VNMfileObjDBextension(VNMSession* session, LPCSTR alias, LONG kind, LPSTR out);
SRVAPI LONG VNMmatchFileObjExtension(LONG kind, LPCSTR extension);
SRVAPI LONG VNMfileObjFromName(VNMSession* session, LPCSTR alias, LPCSTR name, LONG suggested);
typedef LONG (*VNMfileObjEnumProc)(LONG_PTR user, LONG kind, LPCSTR name);
SRVAPI LONG VNMenumFileObjects(VNMSession* session, LPCSTR alias, VNMfileObjEnumProc callback, LONG_PTR user);
SRVAPI WORD VNMdecomposePathSpec(HWND window, PathSpec* spec, LONG kind, LPCSTR name, LPCSTR base);
SRVAPI WORD VNMcomposePathSpec(const PathSpec* spec, LPSTR out);
SRVAPI WORD VNMbuildFileFilter(HWND window, PathSpec* spec, LONG kind, LPCSTR location, LPCSTR subdirectory,
                               LPCSTR pattern);
typedef LONG (*VNMfileEnumProc)(void* context, LONG_PTR user, LPCSTR name);
SRVAPI WORD VNMenumFiles(HWND window, VNMfileEnumProc callback, LONG_PTR user, PathSpec* spec);
SRVAPI LONG VNMmatchFilter(VNMSession* session, const PathSpec* spec, LPCSTR name);
SRVAPI LONG VNMhasWildCards(LPCSTR name);
SRVAPI LONG VNMisDirectory(VNMSession* session, LPCSTR name);
SRVAPI LPCSTR VNMprojectString(void);
SRVAPI LPCSTR VNMprivateString(void);
SRVAPI void VNMstripColons(LPCSTR alias, LPSTR out);
SRVAPI WORD VNMaddColons(LPSTR alias);
SRVAPI WORD VNMcombineAlias(LPCSTR alias, LPCSTR rest, LPSTR out);
SRVAPI WORD VNMaddPaths(LPSTR path, LPCSTR rest);
SRVAPI void VNMaddSlash(LPSTR path);
SRVAPI void VNMstripSlash(LPSTR path);
SRVAPI void VNMstripPath(LPCSTR name, LPSTR out, LPCSTR directory);
SRVAPI WORD VNMstripAliasOrPath(VNMSession* session, LPCSTR aliasOrDirectory, LPCSTR name, LPSTR out);
SRVAPI void VNMstripProject(HWND window, LPCSTR name, LPSTR out);
SRVAPI void VNMstripPrivate(HWND window, LPCSTR name, LPSTR out);
SRVAPI WORD VNMcheckPath(LPCSTR directory);
SRVAPI LONG VNMfileExists(VNMSession* session, LPCSTR name, LONG suggested, LPSTR found);
SRVAPI void VNMuniquePrivName(VNMSession* session, LPCSTR prefix, LPCSTR extension, LPSTR out, LONG asAlias);
SRVAPI void VNMabrevPathName(HWND window, LPSTR name, LONG maximum);
SRVAPI WORD VNMaddExtension(VNMSession* session, LPSTR out, LPCSTR name, LPCSTR extension);
SRVAPI WORD VNMaddTableToCatalog(HWND window, LPCSTR table, LONG flag);

// ---- Later parts: prompts, callbacks and error texts (the least form until they are built) ----
SRVAPI LPSTR VNMengineErrorToString(WORD code);

// The alias manager over a session: 1 when it was closed with OK after a successful save.
SRVAPI LONG VNMdbDlg(VNMSession* session);
// The desktop preferences' database and engine settings pages (nothing is filled when the
// record is null).
struct _PROPSHEETPAGEA;
SRVAPI void GetDatabasePropPage(HWND desktop, struct _PROPSHEETPAGEA* page);
SRVAPI void GetZQEPropPage(HWND desktop, struct _PROPSHEETPAGEA* page);
// The menus of the desktop's network and engine information commands: for query 0 a new
// popup menu that the caller destroys; for a command of that menu (any other query) 1.
SRVAPI LONG_PTR VNSRVNetMsg(HWND window, LONG query);
SRVAPI LONG_PTR VNSRVInfoMsg(HWND window, LONG query);
