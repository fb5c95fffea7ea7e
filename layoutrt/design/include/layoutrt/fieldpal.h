// The field palette: a floating window that lists the tables of a folder or alias and the
// fields of one table, from which a field is dragged onto a form in design (or placed on the
// active one with "Add") as a labeled field bound to it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "layoutrt/layoutrt.h"

// The palette's children.
constexpr int kFPAdd = 1, kFPCancel = 2, kFPFields = 3, kFPInfo = 4, kFPBrowse = 5, kFPTables = 6, kFPHelp = 7;

LRTAPI void FPregister();
// Opens the palette (callers ask FPisActive first).
LRTAPI void FPactivate();
LRTAPI void FPkill();
LRTAPI bool FPisActive();
// The check mark of the desktop's Field Palette command.
LRTAPI void FPadjustMenu();
// Refills the table list, keeping the chosen table.
LRTAPI void FPresynch();
// The open palette's window, or null.
LRTAPI HWND FPwindow();

// The folder the palette lists (":ALIAS:path", ":ALIAS:" or a plain folder) and its parts: the
// alias (31 characters) and the path (259); a folder without a leading colon is all path.
LRTAPI void FPsetFolder(const char* folder);
LRTAPI const char* FPfolder();
LRTAPI void FPsplitFolder(const char* folder, char* alias, char* path);
// The tables of a folder (as FPsetFolder takes it), named without the working folder, in the
// order the folder lists them.
LRTAPI std::vector<std::string> FPtableNames(const char* folder);
// A folder the browser chose: a server alias loses a trailing backslash, other folders keep it.
LRTAPI void FPtakeBrowsedFolder(VNMSession* session, char* folder);
// Places a field of a table on the design window's document at a screen point, after adding
// the table to the data model when it lacks it (asking first, owned by `owner`): the placed
// field, or null when nothing was placed.
LRTAPI UIObject* FPplaceField(HWND designWindow, POINT screen, const char* table, const char* field, HWND owner);
