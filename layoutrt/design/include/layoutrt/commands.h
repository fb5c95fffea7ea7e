// The commands of a document window outside run mode, the states of its menu entries and the
// help topics of its commands.
#pragma once
#include <cstdint>

#include "layoutrt/docwindow.h"
#include "layoutrt/layoutrt.h"

// Carries out a command of a form, report, script or library window: the command's answer. For
// 2501 lParam, when not 0, points at a LongPoint that gets the last mouse position.
LRTAPI int FMformCommand(UIManager* document, std::uint32_t command, std::intptr_t lParam);
// The design services of a document's design window: its view commands (non-zero when it
// handled one), its system commands (non-zero when handled) and its agreement to close.
LRTAPI int DSGNhandleCmd(HWND frame, UIManager* document, std::uint32_t command);
LRTAPI int DSGNsysCommand(HWND frame, WPARAM wParam, LPARAM lParam);
LRTAPI int DSGNcanClose(UIManager* document);
// Sets the states of the document's menu and toolbar entries (the menu flag words).
LRTAPI void FMupdateMenus(UIManager* document, HMENU menu);
// The help topic of a command, 0 when it has none; F1 help posted to the desktop (kind 1: on a
// menu entry, else on the document).
LRTAPI int FMcommandHelpId(UIManager* document, std::uint32_t command);
LRTAPI void FMhelpKey(UIManager* document, int kind, std::uint32_t command);
// The greatest right or bottom edge of the document's pages (at least 5).
LRTAPI std::int32_t FMmaxPageRight(UIManager* document);
LRTAPI std::int32_t FMmaxPageBottom(UIManager* document);
// F1 on a menu item (context type 2): the help topic of the item posted to the desktop.
struct FMhelpRecord {
  int contextType;  // 2: a menu item
  int id;           // the item's command
};
LRTAPI void FMmenuHelp(UIManager* document, const FMhelpRecord* help);
// Writes the displayed contents as plain text (refused in design mode with 33026).
LRTAPI int FMwriteAsTextFile(UIManager* document, const char* fileName);
LRTAPI int FMwriteTextFileCommand(UIManager* document);
// 1 when spell checking can run on what the document has in focus.
LRTAPI int FormCanSpellCheck(UIManager* document);
// The Field that holds the document's active object (the object itself or its nearest
// enclosing Field), or none.
LRTAPI UIObject* FMfocusField(UIManager* document);
