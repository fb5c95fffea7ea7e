// The desktop's add-ins: the libraries the registry names, loaded at the deferred start, each
// handed the desktop's interface object; the add-in objects and their command interfaces, kept
// in the application's add-in lists (which the design-services library shares); the add-ins'
// entries in the module menus, whose commands and help run under the desktop's add-in guard.
#pragma once
#include <string>

#include "deskrun/addin.h"
#include "deskrun/menutree.h"

namespace deskrun {

// The desktop's one interface object for every add-in.
IVandrel* VandrelInterface();
// The reference count of the interface object (it is never deleted).
LONG VandrelInterfaceCount();

// Creates the add-in lists, hands them to the design-services library and loads the add-ins of
// the registry.
void StartAddins();
// Loads the libraries named by "1" to "Count" of the registry's add-in key, in order (missing
// values are skipped); the number of add-ins loaded.
int LoadAddinsFromRegistry();
// Whether the registry's add-in key names any add-in to load ("Count" above 0).
bool AddinsRegistered();
// 0 loaded; 1 a library of that name is loaded already; 2 the library cannot be loaded; 3 it
// has no VandrelRegisterAddin; 4 its VandrelRegisterAddin declined.
int LoadAddin(const std::string& path);
// Releases every command interface and add-in object, last first; when final, the two object
// lists too, else they are emptied.
void ReleaseAddins(bool final);
// Releases the add-ins, frees their libraries and the library lists.
void UnloadAddins();
// Asks every loaded library for its add-in object again.
void ReregisterAddins();
// The number of libraries loaded, of add-in objects and of command interfaces.
int AddinLibraryCount();
int AddinObjectCount();
int AddinCommandCount();

// Appends to a module menu slot's tree the entries of every add-in whose items belong to the
// slot's menu kind (0 New to 8 Help); the entries name their command interface.
void AppendAddinMenus(MenuEntry& tree, int menuKind);
// Runs an add-in entry's command, or its help, under the add-in guard: an error the add-in
// raises, or an exception that escapes it, is shown from the error stack and the desktop goes
// on. False when the entry is no add-in's.
bool RunAddinCommand(const MenuEntry& entry);
bool RunAddinHelp(const MenuEntry& entry);

}  // namespace deskrun
