// The Library class: a value that opens a script library (a compiled library document) and
// through which scripts call the library's methods. The class library holds the value; the
// executor loads the library and gives it a document, through the hooks it registers here.
#pragma once
#include <cstdint>

#include "kelrun/RTL/routines.h"

#pragma pack(push, 1)
struct kelLibraryValue : kelDatum {
  std::uint32_t document;  // the open library's document, 0 when none is open
  std::uint8_t reserved[12];
};
#pragma pack(pop)

// What opens and releases libraries. open answers 0 and the library's document (one reference
// taken for the value), or an error code; release gives a value's reference back.
struct kelLibraryHooks {
  int (*open)(const char* name, std::uint32_t* document);
  void (*release)(std::uint32_t document);
};
// Registers the hooks (null withdraws them: open then says it is not available yet).
void kelSetLibraryHooks(const kelLibraryHooks* hooks);

// The document of a Library value's open library; 0 for none or another class.
std::uint32_t kelLibraryDocument(const kelDatum* v);

// The registry's bindings of the Library class's procedures.
const kelRoutineBinding* kelLibraryBindings(int* count);
// Installs the Library class's constructors into the class records (done at start-up).
void kelInstallLibraryClass();
