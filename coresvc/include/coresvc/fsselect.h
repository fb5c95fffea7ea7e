// File selection: the record every file dialog works on (the kinds offered, the list of
// aliases, history directories and drives, the chosen names), the browse requests that ask
// for a file or a directory with one call, and the drive functions other parts also use.
#pragma once
#include <windows.h>

#include "coresvc/appinfo.h"
#include "coresvc/coresvcapi.h"

struct VNMSession;
struct PathSpec;

#define FS_NAME_MAX 260

// Flags of an FSINFO.
#define FSF_MULTISELECT 0x0001
#define FSF_DATABASES 0x0002
#define FSF_NOSERVERS 0x0004
#define FSF_BROWSESTAY 0x0008
#define FSF_NOSESSIONDIRS 0x0020
#define FSF_DIRONLY 0x0040
#define FSF_DATAMODEL 0x0080
#define FSF_DESIGNMODE 0x0100
#define FSF_NOOVERWRITEPROMPT 0x0200
#define FSF_NOTREESYNC 0x0800
#define FSF_KEEPTYPE 0x1000
#define FSF_DROPPEDDOWN 0x2000
#define FSF_EXISTS 0x4000
#define FSF_REUSEADDED 0x8000

// Device kinds of a path entry.
#define FSK_OTHER 0
#define FSK_FIXED 1
#define FSK_REMOVABLE 2
#define FSK_NETWORK 3
#define FSK_CDROM 5
#define FSK_SERVER 6

// One entry of the drive-or-alias list: an alias in colons, a drive or a directory.
struct FSpathEntry {
  char path[FS_NAME_MAX];
  char label[FS_NAME_MAX];
  LONG kind;
  LONG added;  // a typed directory that FSF_REUSEADDED may replace
};

typedef BOOL(WINAPI* FSfilterProc)(void* data, HWND list, LPCSTR name);

struct FSgroup {
  LONG start;
  LONG count;
};

struct FSINFO {
  LONG curKind;
  DWORD typeCount;
  LONG* types;  // typeCount + 1 slots, the last one zero
  LONG curPath;
  DWORD pathCount;
  FSpathEntry* paths;
  char fileName[FS_NAME_MAX];
  FSfilterProc filterFn;
  void* filterData;
  LONG flags;
  DWORD nameCount;
  LPSTR* names;  // nameCount buffers of FS_NAME_MAX characters
  LONG editChanged;
  HWND owner;
  APInfo* app;
  LPSTR title;
  LPSTR filterText;
  LPSTR defExt;
  DWORD ofnFlags;
  LONG helpId;
  VNMSession* session;
  FSgroup groups[4];
  LONG titleOwned;
  LPSTR okText;
  LONG lastError;
};

// A new record for the desktop window `owner`, with `typeCount` type slots, `reserved`
// empty path entries after the aliases and history, and `nameCount` name buffers; null when
// memory runs out.
SRVAPI FSINFO* FScreateFSinfo(HWND owner, LONG flags, DWORD typeCount, DWORD reserved, DWORD nameCount);
SRVAPI void FSdestroyFSinfo(FSINFO* record);
// The record of an open file dialog (its window property "FSI").
SRVAPI FSINFO* FSgetFSINFO(HWND dialog);
// Nonzero when the user chose a file, whose name then stands in fileName (and, for several,
// in names); 0 when cancelled.
SRVAPI int FSfileSelect(HWND owner, FSINFO* record);
SRVAPI int FSfileSave(HWND owner, FSINFO* record);

// The open-document dialog: asks for a form, report, script or library document (the
// variant) and how to open it. Answers 1 view, 3 print, 2 a library, 0 none chosen; the table
// name (at least 260 characters) receives a replacement table chosen with Change table.
#define FSOD_FORM 1
#define FSOD_REPORT 2
#define FSOD_SCRIPT 4
#define FSOD_LIBRARY 5
SRVAPI int fcOpenDocumentDialog(HWND owner, LPSTR fileName, LPSTR tableName, int* variant);
// One table, or several with `multiple` (each name then appended to the text with "|"), chosen
// through FSfileSelect for the desktop of `window`; always 0. A cancel leaves the text.
SRVAPI int OpenTableDialog(HWND window, LPSTR result, int multiple);

// For tests: a seam that stands in for the user of FSfileSelect, FSfileSave, FSfileCopyTo and
// FSfilePasteFrom (null removes it; the character set chosen is then the ANSI one).
typedef int (*FSselectSeam)(HWND owner, FSINFO* record);
SRVAPI void FSsetSelectSeam(FSselectSeam seam);
SRVAPI FSselectSeam FSgetSelectSeam(void);

// ---- The path list (the file dialogs and their tests) ---------------------------------------
// The index of the entry whose path equals the text without regard to case, or -1.
SRVAPI LONG FSfindPath(const FSINFO* record, LPCSTR text);
// Selects, or adds, the entry of a typed or browsed directory; its index or -1. `dialog` may
// be null (no list to keep in step).
SRVAPI LONG FSselectPath(HWND dialog, FSINFO* record, LPCSTR text);
// The text an entry shows in the list: WORK: for :WORK:, a drive's label, else the path.
SRVAPI LPCSTR FSentryText(const FSpathEntry* entry);
// A full path shortened to at most `limit` characters as head\...\tail (lower case).
SRVAPI void FSabbreviatePath(LPCSTR full, LPSTR out, int limit);
// Appends one entry per drive; -1 when the list cannot grow.
SRVAPI LONG FSappendDrives(FSINFO* record);
SRVAPI void FSmakeDriveLabel(FSpathEntry* entry);
// Resizes an array of name buffers; null when it ends empty or memory runs out.
SRVAPI LPSTR* FSresizeNames(LPSTR* names, DWORD count, DWORD newCount);

// ---- The file list ---------------------------------------------------------------------------
// Inserts a name into its group of the file list (control 4002), sorted, with its kind's
// icon after a tab; its index, -2 when the filter skipped it, -1 when it could not be added.
SRVAPI LONG FSaddName(FSINFO* record, HWND list, LPCSTR name, LPCSTR alias);
// The extension list of a kind for an alias in colons, or for a plain directory ("" alias).
SRVAPI void FSkindPattern(VNMSession* session, LPCSTR alias, LONG kind, LPSTR out);
// Refills the file list from the selected entry and the pattern; 1 when the list is complete.
SRVAPI int FSfillFileList(HWND dialog, FSINFO* record);
// The selected file's index (-1 for none) and, with a buffer, its name without the icon.
SRVAPI LONG FSgetSelectedFile(HWND dialog, LPSTR buffer);
SRVAPI LONG FSremoveFile(HWND dialog, FSINFO* record, LONG index);

// ---- The dialog engine: the handlers a host dialog hands its messages to ---------------------
SRVAPI int FSinitDialogMsg(HWND dialog, WPARAM wParam, FSINFO* record);
// 0 when the host may end the dialog with OK (a name was accepted, or Data Model pressed).
SRVAPI int FScommandMsg(HWND dialog, WPARAM wParam, LPARAM lParam, FSINFO* record);
SRVAPI void FSdrawPathList(HWND dialog, const DRAWITEMSTRUCT* item);
SRVAPI void FSdrawFileList(HWND dialog, const DRAWITEMSTRUCT* item);
SRVAPI void FSsysColorChangeMsg(HWND dialog);
SRVAPI void FSdestroyMsg(HWND dialog);
SRVAPI void FSfillTypes(HWND dialog, FSINFO* record, LPCSTR alias);
SRVAPI int FSselectKind(HWND dialog, FSINFO* record, LONG kind);
SRVAPI void FSsetDefaultPattern(HWND edit, FSINFO* record, LPCSTR text);
// "Select File" (template 24700) or "Save File As" (24701) over a record: 1 when chosen.
SRVAPI int FSrunFileDialog(HWND owner, FSINFO* record, int save);

// ---- Browse requests -------------------------------------------------------------------------
struct BrowserInfo {
  HWND owner;
  POINT pos;
  POINT size;
  DWORD style;
  HWND parentWnd;
  HINSTANCE instance;
  LPSTR alias;  // at least 32 characters
  LONG kind;
  DWORD kindMask;
  LPSTR pattern;
  LPSTR dir;  // at least 260 characters
  LPSTR driveOut;
  LPSTR title;
  LPSTR filterText;
  LPSTR defExt;
  DWORD ofnFlags;
  LONG splitResult;
  LONG dirMode;
  LONG reserved;
  DWORD multiSelect;
  LONG noServers;
  LONG nameCount;  // in: room of `names`; out: the names stored
  LPSTR* names;
  DWORD saveMode;
};

SRVAPI FSINFO* FSinfoFromBrowser(BrowserInfo* request);
SRVAPI int FSbrowse(HWND owner, BrowserInfo* request);
SRVAPI int FSbrowseEx(HWND owner, BrowserInfo* request);
SRVAPI int MakeBrowser(BrowserInfo* request);
SRVAPI int MakeBrowserEx(BrowserInfo* request);
// The Browse button of the file-selection engine; always 1.
SRVAPI int FSbrowseCommand(HWND dialog, FSINFO* record);
// Asks for a directory starting at `path`; 1 with the chosen directory (no final backslash)
// in `path`, at most `size` characters with its zero.
SRVAPI int WINAPI CommonBrowserDialog(HWND owner, LPSTR path, int size);

// The text the directory chooser starts at for a request's alias and directory.
SRVAPI void FSbrowseStartText(LPCSTR alias, LPCSTR dir, LPSTR out);
// Removes "\.." with the component before it and "\." from a name, never above its start.
SRVAPI void FSremoveDots(LPSTR name);

// ---- Typed names -----------------------------------------------------------------------------
// True for the kinds without an extension of their own (files and the text kinds).
SRVAPI BOOL FSkindHasNoExtension(LONG kind);
// The extension rule of a save dialog: completes `text` (room for FS_NAME_MAX) with the
// kind's first extension; asks before it replaces a wrong one. 0 accepts, 1 refuses.
SRVAPI int FScheckSaveExtension(HWND dialog, VNMSession* session, LPSTR text, LONG kind);

// ---- File-object dialogs over the common file dialog -----------------------------------------
// The choice to edit an SQL file in the visual query builder (carried in FSINFO flags).
#define FSF_VISUALQUERY 0x10000

// Bits of an FSDLGSTATE.
#define FSD_TYPED 0x1
#define FSD_CHECKING 0x2
#define FSD_SWITCHING 0x4
#define FSD_TABLELIST 0x8
#define FSD_TABLEACCEPTED 0x10
#define FSD_EXPLORER 0x20
#define FSD_OWNCONTROLS 0x40
#define FSD_APPEND 0x80
#define FSD_UPDATE 0x100
#define FSD_LOOKUP 0x200
#define FSD_SAVE 0x400
#define FSD_SECONDARY 0x800
#define FSD_OEM 0x1000
// The borrow dialog's referential-integrity choice: a bit of its own, apart from FSD_SAVE.
#define FSD_REFINTEGRITY 0x2000
// Entering the table list emptied a typed name: a bit of its own, apart from FSD_SECONDARY.
#define FSD_EMPTIED 0x4000
// The open-document dialog edits a design: a name that no file has yet is taken (a new document).
#define FSD_NEWNAME 0x8000

// Called with the record, the full path of a name about to be accepted and the caller's
// data; zero refuses the name.
typedef BOOL(WINAPI* FSacceptProc)(FSINFO* record, LPCSTR fullPath, LPARAM data);

// The state of one file-object dialog, passed to the common dialog as its custom data.
struct FSDLGSTATE {
  HWND owner;
  HWND dialog;
  HWND mainDialog;
  HWND nameEdit;
  HWND tableView;
  LONG variant;
  LONG openMode;
  FSINFO* fs;
  LPSTR tableName;
  int* options;
  DWORD flags;
  WNDPROC prevEditProc;
  FSacceptProc accept;
  LPARAM acceptData;
  char aliasName[256];
  LONG rejectLatch;
};

SRVAPI int FSfileSaveValidate(HWND owner, FSINFO* record, FSacceptProc accept, LPARAM data);
SRVAPI int FStableSave(HWND owner, FSINFO* record, LPSTR tableName, int* options);
SRVAPI int FStableSaveValidate(HWND owner, FSINFO* record, LPSTR tableName, int* options, FSacceptProc accept,
                               LPARAM data);
SRVAPI int FSfileBorrow(HWND owner, FSINFO* record, int* options);
SRVAPI int FSfileAddRec(HWND owner, FSINFO* record, int* mode);
SRVAPI int FSfileCopyTo(HWND owner, FSINFO* record, int* charset);
SRVAPI int FSfilePasteFrom(HWND owner, FSINFO* record, int* charset);
SRVAPI int FSquerySelect(HWND owner, FSINFO* record, int* choice);
SRVAPI int FMSelectTextFile(APInfo* app, LPSTR path, int mode, LONG kind, int* charset);
SRVAPI int fcTerminateOpenFileDialogs(HWND window);

// The shell-style file list of the open-document dialog.
struct IShellFolder;
struct _SHFILEINFOA;
// The record of each item of the list: the folder (one reference held), the item's
// identifier (a counted name item and an ending zero count), and an attribute word.
struct FSshellItem {
  IShellFolder* folder;
  BYTE* id;
  DWORD attributes;
};
SRVAPI HWND FScreateShellList(HWND dialog, FSDLGSTATE* state);
// 0, 33025 or 33026.
SRVAPI WORD FSfillShellList(FSDLGSTATE* state, HWND list);
// The names of the selected items, quoted and blank-separated or each ending with a zero and
// the whole with one more; their number, or -1 when the buffer is too small.
SRVAPI LONG FSshellListSelection(HWND list, LPSTR buffer, LONG size, BOOL quote);
SRVAPI LONG FSshellListCount(HWND list);
// The item's context menu at the mouse; carries out the chosen command. 1.
SRVAPI LONG FSshellListMenu(HWND dialog, IShellFolder* folder, const BYTE* id);
// Carries out one command of that menu for an item. 1.
SRVAPI LONG FSshellListCommand(HWND dialog, const BYTE* id, UINT command);
// Releases an item's record (when the list reports its deletion).
SRVAPI void FSfreeShellItem(FSshellItem* item);
// The list's notice of an item's deletion releases the item's record; TRUE when it was one.
SRVAPI BOOL FSshellListNotify(const NMHDR* header);
// A right click on the list shows the selected item's menu; TRUE when it was one.
SRVAPI BOOL FSshellListClick(HWND dialog, const NMHDR* header);
// The shell's functions, bound by name at each use; -1 when the library or entry is missing.
SRVAPI HRESULT FSdesktopFolder(IShellFolder** folder);
SRVAPI DWORD_PTR FSgetFileInfo(LPCSTR path, DWORD attributes, struct _SHFILEINFOA* info, UINT size, UINT flags);
SRVAPI UINT FSextractIconEx(LPCSTR file, int index, HICON* large, HICON* small, UINT count);

// The error code that a failed common dialog's extended error gives (0: nothing to report).
SRVAPI WORD FSdialogErrorCode(DWORD extendedError, LONG flags);
// The alias-relative form of a full path by the record's current entry.
SRVAPI void FSaliasRelative(FSINFO* record, LPCSTR full, LPSTR out);
// The window of the file dialog that is showing, or null.
SRVAPI HWND FScurrentFileDialog(void);

// The hook of the file-object dialogs and its parts.
SRVAPI UINT_PTR CALLBACK FSfileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
SRVAPI UINT_PTR CALLBACK fcOpenDocumentHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
SRVAPI BOOL FSselectAlias(HWND dialog, LONG index, FSINFO* record, BOOL typed);
SRVAPI BOOL FSshowTableList(FSDLGSTATE* state, HWND dialog, BOOL on);
SRVAPI LONG FSfindAlias(HWND dialog, LPCSTR alias);
SRVAPI BOOL FScheckFileName(HWND dialog, WPARAM wParam, LPARAM lParam, int mode);
SRVAPI BOOL FSvalidateFileName(HWND dialog, WPARAM wParam, LPARAM lParam, BOOL full);
// Checks and completes a typed text against the selected entry (rewritten in place, room for
// FS_NAME_MAX); 0 or an error code.
SRVAPI WORD FScheckName(FSINFO* record, LPSTR text, PathSpec* spec);
// True when the text's extension fits one of the record's kinds.
SRVAPI BOOL FSkindAccepts(FSINFO* record, const PathSpec* spec, LPCSTR text);
