// The design window's calls that the families below it make: the data layer asks for the field
// that holds the focus, the documents whether one may close, and they hand the design window
// their system commands, menus and F1 key, have it measure and draw the owner-drawn menu entries,
// register and open design windows, make an object the one that edits in place, make a new named
// document, and ask a report's design what its data model allows and to fit its bands to the
// page, mark a design changed, say whether a window is a form's or an editor's, carry out a
// document's command, ask for a design's file name and a new document's name, write a form's text,
// say whether spell checking can run, read the custom colours and whether the text toolbar is
// shown. The designer registers this table when the library loads. Until it is there the calls
// do the least that makes sense: no field has the focus, a document may close, nothing is
// handled, measured, drawn, opened, made, named, written or fitted, no object edits in place, a
// data model allows no report copies and no restarts, no window is a form's or an editor's, no
// spell checking runs and no text toolbar is shown.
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
  void (*dirtyDesign)(UIManager* document);                                     // FMdirtyDesign
  int (*isFormOrEdit)(HWND window);                                             // DSGNisFormOrEdit
  int (*formCommand)(UIManager* document, std::uint32_t command, std::intptr_t lParam);  // FMformCommand
  int (*saveDesignDialog)(HWND desktop, HWND owner, char* name, int designType);  // SaveDesignDocumentDialog
  int (*giveName)(UIManager* document);                                           // DSGNgiveName
  int (*writeAsTextFile)(UIManager* document, const char* fileName);              // FMwriteAsTextFile
  int (*canSpellCheck)(UIManager* document);                                      // FormCanSpellCheck
  int (*loadCustomColors)(HWND desktop);                                          // DLGloadCustomColor
  int (*textToolbarShown)();  // 1 once the text toolbar has been shown (TextToolbarContext)
};
void FMsetDesignWindowCalls(const FMdesignWindowCalls* calls);
// The registered calls, or the ones that do the least.
const FMdesignWindowCalls& FMdesignWindowCallsOf();
