// txtlist, the maker's string-list library: numbered lists of texts that a program keeps
// for its modules. Started and closed by the desktop; other users come later.
#pragma once
#include "win32/types.h"

// Starts the library (counted: each call needs a TxtListClose). Answers true.
BOOL TxtListInit();
// Closes one start; the last close frees every list.
void TxtListClose();
BOOL TxtListIsOpen();

// A list: made, filled, read and freed by handle (0 is no list).
typedef DWORD HTXTLIST;
HTXTLIST TxtListCreate();  // 0 when the library is not started
BOOL TxtListFree(HTXTLIST list);
int TxtListAdd(HTXTLIST list, LPCSTR text);  // the entry's index, -1 for a bad list
int TxtListCount(HTXTLIST list);             // -1 for a bad list
// Copies entry `index` (at most size - 1 characters, terminated): its length, -1 outside.
int TxtListGet(HTXTLIST list, int index, LPSTR buffer, int size);
