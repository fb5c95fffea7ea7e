// The Library class: a value that opens a script library (a library document) and through which
// scripts call the library's methods. Libraries are shared: the first open of a name in a scope
// makes one shared library object, kept in that scope's list, and every Library variable that
// opens the name becomes one counted reference to it; the document closes with the last
// reference, or with the whole group when only libraries of a closed group still hold it. The
// class library holds the values and the lists; what opens and closes documents is registered
// from above through the hooks.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>

#include "kelrun/RTL/routines.h"

#pragma pack(push, 1)
struct kelLibraryValue : kelDatum {
  std::uint32_t document;   // the library's document, 0 when the value designates none
  std::uint32_t owner;      // the shared library object the variable holds a reference to, 0 for none
  std::uint32_t openScope;  // 1 PrivateToForm, 2 GlobalToDesktop; 0 until opened
  std::uint8_t reserved[4];
};
#pragma pack(pop)

// Scopes of a library's open.
constexpr int kelLibraryPrivateToForm = 1;
constexpr int kelLibraryGlobalToDesktop = 2;
// The longest library name or path, in characters.
constexpr std::size_t kelLibraryNameMax = 260;

// What opens, closes and looks into library documents (registered by the executor, or by the
// forms engine once it opens library documents itself).
struct kelLibraryHooks {
  // Opens the library document of a full name for a scope: 0 and the document, 35002 when the
  // document has compile errors, else the code of the failure.
  int (*open)(const char* fullName, int scope, std::uint32_t* document);
  // Closes a library document; false when it refuses (the document stays open).
  bool (*close)(std::uint32_t document);
  // The full path of a name, into `out` of `room` characters; false when it does not fit.
  bool (*fullPath)(const char* name, char* out, std::size_t room);
  // The head word of a scope's list for the running form: PrivateToForm in its scripting
  // environment, GlobalToDesktop in its application record; null when there is none.
  std::uint32_t* (*listHead)(int scope);
  // The Library variables among a document's global variables, into `out` (at most `room`);
  // answers how many the document has.
  int (*variables)(std::uint32_t document, kelLibraryValue** out, int room);
  // Whether a document has completed its open (its close event has not run yet).
  bool (*openCompleted)(std::uint32_t document);
  // Raises the close event on a document and clears its open-completed state.
  void (*closeEvent)(std::uint32_t document);
  // A script's own library documents, outside the scope lists. create: a new library document
  // in design mode; load: the library of a name opened in design mode. Both answer 0 and the
  // document, or the code of the failure.
  int (*create)(std::uint32_t* document);
  int (*load)(const char* name, std::uint32_t* document);
  // Saves the document under its own name (name null) or a new one; true when saved.
  bool (*save)(std::uint32_t document, const char* name);
  // Delivers the document: 0 or the code of the failure.
  int (*deliver)(std::uint32_t document);
  bool (*isDelivered)(std::uint32_t document);
  // The document's file name into `out` of `room` characters; false when it has none.
  bool (*fileName)(std::uint32_t document, char* out, std::size_t room);
  // The document's compile-with-debug option: read, and set.
  bool (*compileWithDebug)(std::uint32_t document);
  void (*setCompileWithDebug)(std::uint32_t document, bool on);
};
// Registers the hooks (null withdraws them: open then says it is not available yet).
KELCPPAPI void kelSetLibraryHooks(const kelLibraryHooks* hooks);
KELCPPAPI const kelLibraryHooks* kelGetLibraryHooks();

// The document of a Library value; 0 for none or another class.
KELCPPAPI std::uint32_t kelLibraryDocument(const kelDatum* v);
// Builds an unattached Library value in caller storage (room for a kelLibraryValue).
KELCPPAPI void kelInitLibrary(kelDatum* storage);
// Copies a Library value into another: the destination becomes one more reference to the
// source's shared library.
KELCPPAPI int kelLibraryDup(kelDatum* source, kelDatum* destination);

// The shared library objects of a list head, in list order (for the lists' owners and tests):
// their documents into `out` (at most `room`); answers how many the list holds.
KELCPPAPI int kelLibraryListDocuments(const std::uint32_t* head, std::uint32_t* out, int room);
// The number of references a document's shared library object holds, 0 when it has none.
KELCPPAPI int kelLibraryReferences(std::uint32_t document);
// A list head goes away (its scripting environment or application record): its shared objects
// stay with their variables but leave the list.
KELCPPAPI void kelDetachLibraryList(std::uint32_t* head);

// The registry's bindings of the Library class's procedures.
KELCPPAPI const kelRoutineBinding* kelLibraryBindings(int* count);
// Installs the Library class's constructors into the class records (done at start-up).
void kelInstallLibraryClass();
