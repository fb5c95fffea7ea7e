// What the file-object dialogs, their hook and the open-document dialog share inside the
// library.
#pragma once
#include <windows.h>

#include "coresvc/fsselect.h"

// The file dialog that is showing (the entry points save and restore it around theirs).
void FSsetCurrentFileDialog(HWND window);
// The open-document dialog's part of the hook: the options of its variant at the start, and
// its own commands (true when handled).
void FSopenDocumentOptions(FSDLGSTATE* state);
bool FSopenDocumentCommand(FSDLGSTATE* state, HWND dialog, WORD id, WORD code);
// Runs the open-document dialog's common dialog over a prepared state; 1 when a name was chosen.
int FSrunOpenDocument(HWND owner, FSINFO* record, FSDLGSTATE& state);
