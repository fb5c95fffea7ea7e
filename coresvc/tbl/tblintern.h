// Helpers that the table-link files share among themselves.
#pragma once
#include <windows.h>

#include <string>

#include "coresvc/tablelink.h"

namespace coresvc::tbl {

SRVTESTAPI LPSTR DupText(LPCSTR text);
void* DupBlock(const void* block, size_t size);
void FreeText(LPSTR& text);
bool IsTextMoniker(ULONG_PTR moniker);
// The key under which the session keeps the client databases of a link.
HWND ClientKey(TableLink* link);
void CallRemoveLocate(TableLink* link);
void FreeSavedStructure(TLSavedStructure*& saved);
SRVTESTAPI void FreeFieldNameIndex(TableLink* link);
// The window for prompts and the error stack of a link: the session's desktop window.
HWND LinkWindow(TableLink* link);
// The full name of a link's table with the extension its driver gives a local table (a link
// read from a file keeps its name without one until its table opens).
int DriverFullName(TableLink* link, LPSTR out);
// The base name of a link's table (monikers).
void BaseName(TableLink* link, LPSTR out);

// The alias that the opening comment of an SQL text names ("" when none).
SRVTESTAPI void SqlAlias(const std::string& text, LPSTR alias, size_t size);
// The hooks the forms engine installed (all null when none).
const TableLinkOwnerHooks& OwnerHooks();
// Sets bits of the owner's state word through the owner hooks.
void OwnerSetState(TableLink* link, DWORD bits);
// The working record buffers of a link's range: low and high (either may be null, both may
// be one buffer), the number of key fields and the partial length of the last one; `none`
// answers true for the range of a detail whose master has no current record (no records).
SRVTESTAPI int BuildRangeBuffers(TableLink* link, BYTE** low, BYTE** high, WORD* fields, WORD* partial,
                                 bool* none = nullptr);

// Details that follow their masters' records (tbldetail.cpp).
// 0 when the detail's link fields can hold its cursor on the master's record, else the
// engine's code of what stands in the way.
int CheckLinkFields(TableLink* link);
// Puts the master's link-field values of its current record into the leading key fields of
// a record buffer of the detail (when `work` is given); `fields` the key fields, `empty`
// true when the master has no current record, `key` the values for comparison.
int LinkedKeyFields(TableLink* link, BYTE* work, WORD* fields, bool* empty, std::string* key);
void NoteLinkedKey(TableLink* link, const std::string& key);
// Whether a detail links on an expression (its index's or its own), and its range set from
// its master's current record: the keys of the expression index that begin with the value.
bool LinksOnExpression(const TableLink* link);
int SetExpressionRange(TableLink* link);
void ForgetLinkedKey(TableLink* link);
// Sets a linked detail's range again when its master stands on a record with other values.
void FollowMaster(TableLink* link);

}  // namespace coresvc::tbl
