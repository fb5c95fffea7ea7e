// The design window's calls that the families below it make: the data layer asks for the field
// that holds the focus, the documents whether one may close, and they hand the design window
// their system commands, menus and F1 key, have it measure and draw the owner-drawn menu entries,
// register and open design windows, make an object the one that edits in place, make a new named
// document, and ask a report's design what its data model allows and to fit its bands to the
// page. The designer registers this table when the library loads. Until it is there the calls
// do the least that makes sense: no field has the focus, a document may close, nothing is
// handled, measured, drawn, opened, made or fitted, no object edits in place, and a data model
// allows no report copies and no restarts.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct TableLink;

struct FMdesignWindowCalls {
  UIObject* (*focusField)(UIManager* document);                           // FMfocusField
  int (*canClose)(UIManager* document);                                   // DSGNcanClose
  int (*sysCommand)(HWND frame, WPARAM wParam, LPARAM lParam);            // DSGNsysCommand
  void (*updateMenus)(UIManager* document, HMENU menu);                   // FMupdateMenus
  void (*helpKey)(UIManager* document, int kind, std::uint32_t command);  // FMhelpKey
  int (*setMenuSize)(HWND window, MEASUREITEMSTRUCT* item);               // CTRLsetMenuSize
  int (*menuDrawItem)(HWND window, const DRAWITEMSTRUCT* item);           // CTRLmenuDrawItem
  void (*registerWindowClasses)();                                        // DSGNregisterWindowClasses
  HWND (*openWindow)(HWND desktop, UIManager* document, int mode, const FMplacement* placement);  // CreateDsgnCtn
  int (*activate)(UIManager* document, UIObject* object, LongPoint point);                        // FMactivate
  UIManager* (*newNamedDocument)(HWND desktop, const char* name, int kind, const char* table, int* exists);
  std::uint32_t (*dataModelCaps)(TableLink* link);                              // RMdataModelCaps
  void (*fitBandsToPage)(UIManager* report, std::int32_t dx, std::int32_t dy);  // RMfitBandsToPage
};
void FMsetDesignWindowCalls(const FMdesignWindowCalls* calls);
// The registered calls, or the ones that do the least.
const FMdesignWindowCalls& FMdesignWindowCallsOf();
