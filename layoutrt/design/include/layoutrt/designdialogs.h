// The file dialogs of design documents: naming a form, report, script or library to save it,
// choosing a document to open, and the two name functions the document-name services use.
#pragma once
#include <windows.h>

#include <cstddef>

#include "layoutrt/layoutrtapi.h"

struct FSINFO;
struct UIManager;

// The save-as dialog for a design document type (1 form, 2 report, 4 script, 5 library). The
// buffer (at least 260 characters) holds the proposed name and receives the dialog's name, also
// after a cancel; 1 when confirmed with a name that is not empty, else 0.
LRTAPI int SaveDesignDocumentDialog(HWND desktop, HWND owner, char* name, int designType);
// Makes sure a document has a file name: a document without one is named by the user through the
// save-as dialog of its kind, which proposes the document's title. 0 when the user gave none,
// 1 when it was named already, 2 when it is named now.
LRTAPI int DSGNgiveName(UIManager* document);
// The open-document dialog, its arguments handed on unchanged.
LRTAPI int OpenDesignDocumentDialog(HWND window, char* name, char* output, int* kind);
// 1 when the file-name part of the path matches one of the patterns (separated by ";" or
// blanks, 8.3 wildcards without regard to case), else 0; a list longer than 259 characters is
// refused (0).
LRTAPI int MatchFileNamePatterns(const char* path, const char* patterns);
// A path without a recognised extension gets "." and the first word of the extension list, when
// it fits the buffer of `size` characters; an empty path is left alone.
LRTAPI void AppendDefaultExtension(char* path, std::size_t size, const char* extensions);
// Makes ":App:" the current alias of a file-selection record when the framework library says an
// application is open; a missing library or export changes nothing.
LRTAPI void SelectApplicationAlias(FSINFO* record);
