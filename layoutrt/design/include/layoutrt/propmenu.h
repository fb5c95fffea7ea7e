// Property menus of a document's objects: the records the steps of an object's property-menu
// operation fill, the menu-info table that maps the menu's item commands (10240-10539) to
// properties and values, and the document's entry points that run a menu and apply its items.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"
#include "win32/commctrl.h"

struct PRchoiceRow;

// The menu record the property-menu steps of menus fill (steps 0-6).
struct FMmenuRequest {
  HMENU menu;
  std::uint32_t itemCount;   // the next item's command is 10240 + count; step 6: the item's command
  std::uint32_t itemFlags;   // menu item flags of the item being added
  char text[48];
  std::uint32_t property;    // full property code of the item
  std::uint32_t entryFlags;  // kFMEntryLeftOut ...
  const void* choices;
  std::int32_t point[2];     // where the menu opens, in the window's client pixels
  HWND window;
  std::uint32_t target;
  std::uint32_t mode;        // kFMMenuModeNoDesign ...
  void* menuInfo;
  std::uint32_t extra;
  std::uint32_t propertyEntryFlags;
};
constexpr std::uint32_t kFMEntryLeftOut = 0x80;
// Menu record modes: 0x4 the object is a prototype, 0x8 report items, 0x20 no design items.
constexpr std::uint32_t kFMMenuModePrototype = 0x4, kFMMenuModeReport = 0x8, kFMMenuModeNoDesign = 0x20;

// The sheet record the property-sheet steps fill (steps 7-11): step 7 sets up the header, step 8
// adds one page per page template of the object's properties (asking step 9 for each), step 10
// runs the sheet modally when it has pages, step 11 frees the page array.
struct FMsheetRequest {
  UIObject* object;
  std::uint32_t reserved;
  std::int32_t page;      // the current page, -1 when the last page was refused
  std::uint32_t property; // the property being offered a page
  std::uint32_t row;      // the current row of the page table (42: none)
  PROPSHEETHEADERA header;
  std::uintptr_t parameter;  // handed to every page as its parameter
  char caption[256];
};
constexpr std::uint32_t kFMNoPageRow = 42;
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

// One entry of a menu-info table: what a chosen item does.
struct FMmenuInfo {
  std::uint32_t property;
  std::uint32_t flags;  // kFMInfoValue ...
  std::uintptr_t value; // the value, a pointer to a 256-byte value, or the chooser
  std::uint32_t extra;
};
// Entry flags: 0x1 the value is in the entry (0x1000: through a pointer to 256 bytes), 0x2 a
// chooser supplies it, 0x4 the item does nothing, 0x800 the chooser applies the value itself
// (the object's sheet on a page), so that a choice only refreshes the tear-off palette.
constexpr std::uint32_t kFMInfoValue = 0x1, kFMInfoChooser = 0x2, kFMInfoNothing = 0x4, kFMInfoPage = 0x800,
                        kFMInfoPointer = 0x1000;
// The value is a text (fastmalloc) that the table owns and frees with it.
constexpr std::uint32_t kFMInfoOwnedText = 0x400;
// A chooser: offers the current value (256 bytes) of the object's property and answers 0 when
// the user cancelled, else leaves the chosen value in the buffer.
typedef int (*FMmenuChooser)(HWND desktop, void* value, std::uint32_t property, UIObject* object);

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
