// txtlist, the maker's string-list library: numbered lists of texts that a program keeps
// for its modules, and string-list files (".vnr") whose texts are found by their ids.
// Started and closed by the desktop; string-list files need no start.
#pragma once
#include <cstddef>

#include "win32/types.h"

// What the library exports; everything else in it is its own.
#define TXTLISTAPI __attribute__((visibility("default")))

// Starts the library (counted: each call needs a TxtListClose). Answers true.
TXTLISTAPI BOOL TxtListInit();
// Closes one start; the last close frees every list.
TXTLISTAPI void TxtListClose();
TXTLISTAPI BOOL TxtListIsOpen();

// A list: made, filled, read and freed by handle (0 is no list).
typedef DWORD HTXTLIST;
TXTLISTAPI HTXTLIST TxtListCreate();  // 0 when the library is not started
TXTLISTAPI BOOL TxtListFree(HTXTLIST list);
TXTLISTAPI int TxtListAdd(HTXTLIST list, LPCSTR text);  // the entry's index, -1 for a bad list
TXTLISTAPI int TxtListCount(HTXTLIST list);             // -1 for a bad list
// Copies entry `index` (at most size - 1 characters, terminated): its length, -1 outside.
TXTLISTAPI int TxtListGet(HTXTLIST list, int index, LPSTR buffer, int size);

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
#define SL_ERR_ID_USED 7   // adding by id: the id holds a text already
#define SL_END 8           // a walk went past the first or the last text
#define SL_ERR_NAME 9      // the list has no file name, or the name is not a file's
#define SL_ERR_TEMP_FILE 10  // the file to write cannot be made beside the list's file
#define SL_ERR_SAVE 11     // the file cannot be written or put in place
// Loads a file into a new list (*list gets its handle; 0 on failure). The three options are
// kept for the callers' sake and change nothing.
TXTLISTAPI int SLloadStrList(LPCSTR path, HTXTLIST* list, int option1, int option2, int option3);
TXTLISTAPI int SLfreeStrList(HTXTLIST list);
// The length of the text with an id (without its terminating zero).
TXTLISTAPI int SLgetStrLen(HTXTLIST list, DWORD id, DWORD* length);
// Copies the text with an id: at most size - 1 characters and the zero.
TXTLISTAPI int SLgetStr(HTXTLIST list, DWORD id, LPSTR buffer, DWORD size);
// Reads string-list text from memory into a new list (what SLloadStrList does with the file).
TXTLISTAPI int SLparseStrList(const char* data, size_t size, HTXTLIST* list);

// Lists that a program edits and writes back. A new list is empty and has no file name; a list
// loaded from a file keeps the file's name, and saving it under another name takes that name.
// The option of SLcreateStrList, SLsaveStrList and SLsaveStrListAs is kept for the callers' sake.
TXTLISTAPI int SLcreateStrList(HTXTLIST* list, int option);
// Adds a text under the first free id from 1 (*id gets it).
TXTLISTAPI int SLaddStr(HTXTLIST list, LPCSTR text, DWORD* id);
// Adds a text under an id (from 1); SL_ERR_ID_USED when the id holds a text.
TXTLISTAPI int SLaddStrByID(HTXTLIST list, LPCSTR text, DWORD id);
// Replaces the text of an id; SL_ERR_NO_STRING when the id holds none.
TXTLISTAPI int SLsetStr(HTXTLIST list, DWORD id, LPCSTR text);
TXTLISTAPI int SLremoveStr(HTXTLIST list, DWORD id);
TXTLISTAPI int SLemptyStrList(HTXTLIST list);
TXTLISTAPI int SLgetStrCount(HTXTLIST list, DWORD* count);
// The list's file name (at most size - 1 characters and the zero; empty for a new list).
TXTLISTAPI int SLgetStrName(HTXTLIST list, LPSTR buffer, DWORD size);
// The walks, in the order of the ids: the first text, or the one after or before where the last
// walk stopped (or the first or last when none has). Each gives the text's length and id and
// stays on it; past either end SL_END, and the walk stays where it was.
TXTLISTAPI int SLgetFirstStrID(HTXTLIST list, DWORD* length, DWORD* id);
TXTLISTAPI int SLgetNextStrID(HTXTLIST list, DWORD* length, DWORD* id);
TXTLISTAPI int SLgetPrevStrID(HTXTLIST list, DWORD* length, DWORD* id);
// Writes the list to its file (SL_ERR_NAME for a list without one), or to another file, which
// becomes the list's. The file is written beside the old one and then put in its place, so a
// failed save leaves the old file as it was.
TXTLISTAPI int SLsaveStrList(HTXTLIST list, int option);
TXTLISTAPI int SLsaveStrListAs(LPCSTR path, HTXTLIST list, int option);
// The text of a string-list file for a list (what the saves write): *size gets its length. With
// a buffer of at least that size it is copied there; without one only the size is answered.
TXTLISTAPI int SLformatStrList(HTXTLIST list, char* buffer, size_t* size);
