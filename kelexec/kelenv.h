// The form scripting environment: what belongs to one running document (module, data block,
// script options, menus, title, toolbar inhibition, `Uses` libraries).
#pragma once
#include <windows.h>

#include <cstdint>

#include "kelexec/kelexec.h"
#include "deskproto/messages.h"

namespace kelexec {
class kelDLL;
// The class type (kelFormServices::classType) of a library document.
constexpr int kLibraryDocument = 42;
}

// One node of a menu description: an item's text, its menu state flags (the low byte only for
// an item that opens a submenu), its sub-items and its command id.
struct kelMenuNode {
  char* text = nullptr;
  UINT state = 0;
  int count = 0;
  kelMenuNode* items = nullptr;
  UINT id = 0;
  UINT commandId = 0;
};

struct KXTESTAPI kelEnvironment {
  kelEnvironment(std::uint32_t document);
  virtual ~kelEnvironment();
  kelEnvironment(const kelEnvironment&) = delete;
  kelEnvironment& operator=(const kelEnvironment&) = delete;

  // Data block: allocated by the module loader, freed here; mapped into the cell address space.
  void setDataBlock(void* block, std::uint32_t size);
  void setTitle(const char* text);
  // The loaded compiled module: the environment holds one reference (the previous module's is
  // given back after the new one is taken); null detaches it.
  void setModule(kelexec::kelDLL* m);
  // Libraries of `Uses` blocks, freed when the environment goes.
  void addLibrary(HMODULE library);
  // The menu bar a script installs (null: the document's own menu again). A document without a
  // menu bar destroys the menu it is given.
  void setMenuPointer(HMENU menu);
  // The pop-up menu a script is showing, or null.
  void setPopUpMenuPointer(HMENU menu) { popUpMenu = menu; }

  std::uint32_t scriptOptions = 0;  // bit 0: trap on warnings
  std::uint32_t document = 0;
  kelexec::kelDLL* module = nullptr;
  void* dataBlock = nullptr;
  std::uint32_t dataSize = 0;
  std::uint32_t dataAddress = 0;  // the module data base as a cell address
  char* title = nullptr;
  int toolbarInhibited = 0;
  HMODULE* libraries = nullptr;  // zero-terminated
  int libraryCount = 0;
  kelMenuNode* menuDescription = nullptr;  // the top level: a node whose items are the menu bar's
  HMENU popUpMenu = nullptr;
  kelexec::kelMenuCallback menuCallback = nullptr;
  // The form's return value: what formReturn hands to the form waiting on this one.
  kelAnyType returnValue{};
  std::uint32_t privateLibraries = 0;  // head of the list of libraries opened PrivateToForm
};

namespace kelexec {
KXAPI void kelDestroyKelEnv(std::uint32_t document);
// The description of a menu (walked position by position, submenus recursively) and its end.
KXAPI kelMenuNode* kelDescribeMenu(HMENU menu);
KXAPI void kelFreeMenuDescription(kelMenuNode* node);
// The menu-flag words of the items of a menu (grayed, disabled, checked), submenus included.
KXAPI void InitMenuFlagFromMenu(HMENU menu);
// The message that puts a script's menu bar up in the running form's window: wParam 3, lParam
// the address of the pair (the document's default menu, the new menu).
constexpr UINT kMsgSetScriptMenu = WM_CHANGEMENU;
}  // namespace kelexec
