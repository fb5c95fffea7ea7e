// txtlist, the maker's string-list library: numbered lists of texts that a program keeps
// for its modules, and string-list files (".vnr") whose texts are found by their ids.
// Started and closed by the desktop; string-list files need no start.
#pragma once
#include <cstddef>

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

// String-list files. A ".vnr" file is text: the first line "VNR1", then one entry a line,
// "<id>=<text>" with the id a decimal number from 1 to 4294967295 and the text written with the
// escapes \\, \n, \r and \t; empty lines and lines starting with ';' are comments. A text holds
// at most 65535 characters; an id appears once.
#define SL_OK 0
#define SL_ERR_NO_FILE 1  // the file cannot be opened
#define SL_ERR_FORMAT 2   // not a string-list file, or a bad line (the list is not loaded)
#define SL_ERR_NO_MEMORY 3
#define SL_ERR_BAD_LIST 4   // no such list handle
#define SL_ERR_NO_STRING 5  // no text with that id
#define SL_ERR_ARGUMENT 6
// Loads a file into a new list (*list gets its handle; 0 on failure). The three options are
// kept for the callers' sake and change nothing.
int SLloadStrList(LPCSTR path, HTXTLIST* list, int option1, int option2, int option3);
int SLfreeStrList(HTXTLIST list);
// The length of the text with an id (without its terminating zero).
int SLgetStrLen(HTXTLIST list, DWORD id, DWORD* length);
// Copies the text with an id: at most size - 1 characters and the zero.
int SLgetStr(HTXTLIST list, DWORD id, LPSTR buffer, DWORD size);
// Reads string-list text from memory into a new list (what SLloadStrList does with the file).
int SLparseStrList(const char* data, size_t size, HTXTLIST* list);
