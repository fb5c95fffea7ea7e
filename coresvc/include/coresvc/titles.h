// File-name legality, document window titles and the names typed into file fields.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

#define SRVERR_NO_FILE_NAME 33074
#define SRVERR_ILLEGAL_NAME_CHARS 33076
#define SRVERR_ILLEGAL_PATH_CHARS 33077
#define SRVERR_TABLE_LANGUAGE 37386

#define TITLE_SHORTEN 1
#define TITLE_UPPER 2

SRVAPI DWORD InvalidCharInFileName(LPCSTR name);
SRVAPI DWORD InvalidCharInPathName(LPCSTR path);
SRVAPI LONG FileIsValidLength(LPCSTR path);
SRVAPI DWORD LegalizeFileName(LPSTR name);
struct VNMSession;
SRVAPI DWORD ExpandAndLegalizeFileName(VNMSession* session, LPSTR name);
// 0 when the engine refuses the directory as its working directory, else 1.
SRVAPI LONG IsGoodWorkDir(LPCSTR directory);
// The path with its last component in its short (8.3) or long form on disk, else the path
// unchanged, into an output of size bytes (it may be the path's own buffer). An answer that
// does not fit is cut to size - 1 characters and terminated (nothing is written for size 0);
// the result is the whole answer's length, so a result of size or more says it was cut.
SRVAPI int Get8dot3Name(LPCSTR path, LPSTR output, DWORD size);
SRVAPI int GetLongFileName(LPCSTR path, LPSTR output, DWORD size);
// The title of a document window, "kind : name", into an output of maximum bytes: cut to
// maximum - 1 characters and terminated. The result is the whole title's length, so a result
// of maximum or more says it was cut.
SRVAPI int FormatWindowTitle(HWND window, DWORD flags, LPCSTR kind, LPSTR name, LPSTR output, int maximum);
SRVAPI int CountFileNames(LPCSTR text);
SRVAPI void TrimBlanks(LPSTR text);
SRVAPI void StripFileNameQuotes(LPSTR text);

namespace coresvc {
// Abbreviates a path for a title into at most n - 1 characters (see FormatWindowTitle).
SRVTESTAPI void AbbreviateName(LPCSTR name, int n, LPSTR output);
}  // namespace coresvc
