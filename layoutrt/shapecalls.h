// The shapes' calls that the documents make: a document window hands a notebook its repeated
// scroll command, and the engine's stop empties the application's list of object experts,
// through this table, which the shapes' family registers when the library loads. Until it is
// there no notebook repeats and there is no list to empty.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct APInfo;

struct FMshapeCalls {
  void (*notebookRepeat)(UIManager* document, std::uint32_t notebook);  // NotebookRepeatCommand
  void (*expertsFini)(APInfo* app);                                     // ObjExpFini
  int (*isOleControl)(UIObject* object);                                // OLE2isOLEControlUIO
};
void FMsetShapeCalls(const FMshapeCalls* calls);
// The registered calls, or the ones that do the least.
const FMshapeCalls& FMshapeCallsOf();
