// The form scripting environment: what belongs to one running document (module, data block,
// script options, menus, title, toolbar inhibition, `Uses` libraries).
#pragma once
#include <windows.h>

#include <cstdint>

#include "kelexec/kelexec.h"

struct kelEnvironment {
  kelEnvironment(std::uint32_t document);
  virtual ~kelEnvironment();
  kelEnvironment(const kelEnvironment&) = delete;
  kelEnvironment& operator=(const kelEnvironment&) = delete;

  // Data block: allocated by the module loader, freed here; mapped into the cell address space.
  void setDataBlock(void* block, std::uint32_t size);
  void setTitle(const char* text);
  // Libraries of `Uses` blocks, freed when the environment goes.
  void addLibrary(HMODULE library);

  std::uint32_t scriptOptions = 0;  // bit 0: trap on warnings
  std::uint32_t document = 0;
  void* dataBlock = nullptr;
  std::uint32_t dataSize = 0;
  std::uint32_t dataAddress = 0;  // the module data base as a cell address
  char* title = nullptr;
  int toolbarInhibited = 0;
  HMODULE* libraries = nullptr;  // zero-terminated
  int libraryCount = 0;
};

namespace kelexec {
KXAPI int kelIsToolbarInhibited(kelEnvironment* env);
KXAPI void kelSetToolbarInhibited(kelEnvironment* env, int flag);
KXAPI void kelDestroyKelEnv(std::uint32_t document);
}  // namespace kelexec
