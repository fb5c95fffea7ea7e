// The desktop's own entries in the registry: the settings root and the toolbar-objects list, the
// classes of the automation server, of the insertable table document and of the OLE bridge's
// font, their removal, the self-registration of control libraries and the add-in list.
#pragma once
#include <string>

#include "win32/types.h"

namespace deskrun {

// "/REGISTER": the settings root, an empty toolbar-objects list, the font class, and (the
// installation step this program chose for them) the automation class and the table document
// type. 0, or 1 when a key could not be created.
int RegisterSystem();
// "/UNREGISTER": every entry of the program, whatever of it exists; failures are passed over.
void UnregisterSystem();
void RegisterFontClass();
// S_OK or E_FAIL (what was written so far stays).
HRESULT RegisterAutomationClass();
HRESULT RegisterTableDocumentType();
// "/OCX:<path>": the library's DllRegisterServer; 1 registered, else 0 after a message box
// captioned with the path says why.
int RegisterControlFile(const std::string& libraryPath);
// The library's DllRegisterServer or DllUnregisterServer when it has one; nothing is shown.
int RegisterServerSilently(const std::string& libraryPath);
int UnregisterServerSilently(const std::string& libraryPath);
// Appends the library to the user's add-in list ("Count" and "1", "2", ...); 1 when written.
int AddAddinToList(const std::string& libraryPath);

// Asks for an add-in library in the file dialog over the owner, loads it as an add-in and, when
// it is one, appends it to the add-in list; a message box says how it went.
void RegisterAddinByDialog(HWND owner);
// The add-in manager (command 30705): the loaded add-ins in a dialog that registers more and
// takes entries out of the add-in list.
void RunAddinManager();
// What the manager's dialog asks for: 1 register one through the file dialog, 2 the entries
// were edited (the list is written again from them), 3 help.
void AddinManagerCallback(int code, HWND window);

// The program's path as the registration writes it (its short form).
std::string RegisteredProgramPath();

}  // namespace deskrun
