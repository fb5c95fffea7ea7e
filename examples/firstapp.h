// The first application that ships with the system: two tables of customers and their orders,
// a form over them, a library that totals the orders, and a script that runs it. Written by the
// system's own document writers into a folder, which then holds a working application.
#pragma once
#include <windows.h>

#include <string>

namespace examples {

// Writes the application into `folder` (a DOS path of an existing, empty folder), with the
// desktop window `desktop` whose working directory is that folder. True when every document
// was written and its scripts compiled; otherwise false and `error` says what failed.
bool WriteFirstApplication(HWND desktop, const std::string& folder, std::string& error);
// Registers the object classes of forms on the desktop window as the desktop program does: the
// rich text engine's Text class first, then the forms engine's classes. True when both took.
bool RegisterFormClasses(HWND desktop);
// Undoes RegisterFormClasses' start of the rich text engine.
void EndFormClasses();

}  // namespace examples
