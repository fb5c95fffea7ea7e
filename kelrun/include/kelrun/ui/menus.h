// Menu and PopUpMenu values: the item lists a script builds, and the Windows menus built from
// them. A Menu becomes the menu bar of a form; the executor, which keeps each form's scripting
// environment, installs it there through the host it registers.
#pragma once
#include "kelrun/kelrunapi.h"
#include <windows.h>

#include "kelrun/RTL/datum.h"

// What the executor does for menu values: installs a built menu bar as the menu of the running
// form (null: the form's default menu again), answering false when the form has no scripting
// environment (the menu is then destroyed); and records the state flags of a menu item built.
// Shows a pop-up menu for the running form at a point in twips of its window's client area (-1
// for either: the mouse's), offering each command that arrives while it is up to `choose`; false
// when the form has no scripting environment (nothing is shown).
typedef bool (*kelMenuChoice)(void* context, UINT id);
struct kelMenuHost {
  bool (*installMenuBar)(HMENU menu);
  void (*recordMenuFlag)(UINT id, DWORD flags);
  bool (*trackPopUp)(HMENU menu, int x, int y, kelMenuChoice choose, void* context);
};
KELCPPAPI void kelSetMenuHost(const kelMenuHost* host);

// Whether a value is a Menu holding items, and the Windows menu bar built from it (null when it
// has no items or cannot be built). The caller owns the menu built.
KELCPPAPI bool kelMenuHasItems(kelDatum* menu);
KELCPPAPI HMENU kelBuildMenuBar(kelDatum* menu);

// The registry's bindings of the Menu and PopUpMenu routines.
const struct kelRoutineBinding* kelMenuBindings(int* count);
