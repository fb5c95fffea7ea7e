// Property menus of a document's objects: the records the steps of an object's property-menu
// operation fill, the menu-info table that maps the menu's item commands (10240-10539) to
// properties and values, and the document's entry points that run a menu and apply its items.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"
#include "layoutrt/menurequest.h"

struct PRchoiceRow;

// The page table: the property a page belongs to, its dialog template and the help topic of the
// page (0: none), by row.
struct FMpageRow {
  std::uint16_t property;
  std::uint32_t dialog;
  std::uint32_t help;
};
LRTAPI const FMpageRow* FMpageTable();
// The first row of a property's page, or kFMNoPageRow.
LRTAPI std::uint32_t FMpageRowOf(std::uint32_t property);

// The menu-info tables of the menus being shown, the newest current (at most 300 entries each).
LRTAPI int CTRLpushMenuInfo(HWND desktop);
LRTAPI void CTRLpopMenuInfo(HWND desktop);
LRTAPI int CTRLaddMenuInfo(HWND desktop, const FMmenuInfo* entry);
// The entry of an item command of the current table: 0, or 33026 without a table or outside it.
LRTAPI int CTRLgetMenuInfo(HWND desktop, std::uint32_t command, FMmenuInfo* out);
// Replaces entry index (0 to 299) of the current table: 0, or 33026 without a table or entry,
// or outside the table.
LRTAPI int CTRLsetMenuInfo(HWND desktop, int index, const FMmenuInfo* entry);
// Applies one value the way a chosen property-menu item does: the entry becomes the first item of a
// table of its own while WM_COMMAND 10240 (with lParam) is sent to the window; the send's answer.
LRTAPI std::intptr_t CTRLsendMenuCommand(APInfo* app, LPARAM lParam, HWND window, const FMmenuInfo* entries);
// The owner-drawn items of property menus (the separator 10239, bitmap and colour items):
// WM_MEASUREITEM and WM_DRAWITEM answered, 1 when the item is one of them.
LRTAPI int CTRLsetMenuSize(HWND window, MEASUREITEMSTRUCT* item);
LRTAPI int CTRLmenuDrawItem(HWND window, const DRAWITEMSTRUCT* item);

// The 256-byte value that an entry holding a value gives its property (a pointer entry's bytes,
// else its 32-bit value); false for an entry that holds none.
LRTAPI bool FMmenuEntryValue(const FMmenuInfo* entry, void* value);
// Applies the chosen item of a property menu to the object (none: the document).
LRTAPI int FMapplyMenuProperty(UIManager* document, UIObject* object, std::uint32_t command);
// Runs an object's property menu at a point (pixels of the document window).
LRTAPI int FMpropertyMenu(UIManager* document, UIObject* object, int kind, int focus, const POINT* point,
                          std::uint32_t extra);
// The property menu of an object (none: the one the menu is for) at a screen point, or at its
// top right corner without one.
LRTAPI int FMpropertyMenuAt(UIManager* document, UIObject* object, const POINT* screen);
// The property sheet of the object in design mode.
LRTAPI int FMpropertySheet(UIManager* document, UIObject* object);
// The property menu of an object of a running form, at a point of the form (twips; null: at the
// mouse), opened from the keyboard when asked: the answer of the menu's item steps.
LRTAPI int FDMinspectObject(UIManager* document, UIObject* object, const LongPoint* point, int keyboard);
// The property menu of an object shown from its dialog (Properties).
LRTAPI void FMpropertyDialogForObject(UIManager* document, UIObject* object);

// The base steps of the property-menu operation of the engine's objects and documents: 0 begin
// (a popup and a menu-info table, the header item), 1 the items (the fixed object menu), 2 add
// the item the record describes (a check item, a plain item or a sub-menu of its choices), 4
// show, 5 end, 6 a plain command item, 7-11 the property sheet, 12 nothing; others 33026.
LRTAPI int FMbaseMenuStep(UIObject* o, int step, FMmenuRequest* request);
// The value menus of the choice tables with a routine row: formats, typefaces, scripts, font
// sizes and styles, line thicknesses and the combined justification. 0, or 33026 for a table of no menu
// or a failed append.
LRTAPI int FMvalueMenu(UIObject* o, FMmenuRequest* request, const void* current, HMENU popup);
// Fills the list box of a dialog with the rows of a choice table (the special rows left out):
// their names, or their values in an owner-drawn list that keeps no texts. 0 when the list is missing.
LRTAPI int PRfillChoiceList(HWND dialog, int id, const PRchoiceRow* table);
// The typeface items of a list of faces (at most 20, then "More Typefaces...").
LRTAPI int FMtypefaceItems(FMmenuRequest* request, HMENU popup, const char* current, const char* const* faces,
                           int count);
