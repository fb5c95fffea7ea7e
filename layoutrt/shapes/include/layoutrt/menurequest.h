// The records of an object's property-menu operation: the menu record its menu steps fill, the
// sheet record of its property-sheet steps and the entries of the menu-info table that maps a
// menu's item commands (10240-10539) to properties and values. Every kind of placed object fills
// them in its own steps; the designer runs the operation.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"
#include "win32/commctrl.h"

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
