// The constructor entries of a value class that the library builds in: construct, construct
// answering the image size, the unused hook and release, given to the class's definition when
// the library loads.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kelrun/Grammar/kellibry.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/datum.h"

// Gives the four entries to the definition of the class, when the class table has it.
inline void kelInstallConstructors(unsigned classId, const kelEntryPoint* hooks) {
  kelExternalClassDefinition* c = kelBuiltinClassInfo[classId];
  if (c && c->classId == int(classId)) {
    c->classConstructors = hooks;
    c->cConstructors = 4;
  }
}

// The entries of a class whose images are `Size` bytes made by `Construct`; an object of this
// type installs them for `ClassId` when it is made (a static object: when the library loads).
template <unsigned ClassId, std::size_t Size, void* (*Construct)(void*, std::uintptr_t)>
struct kelConstructorHooks {
  static int constructSized(void* storage, const void*) {
    Construct(storage, 0);
    return int(Size);
  }
  static int noHook() { return 0; }
  static void release(void* storage) { kelDestroy(static_cast<kelDatum*>(storage)); }
  static inline const kelEntryPoint entries[4] = {
      reinterpret_cast<kelEntryPoint>(Construct),
      reinterpret_cast<kelEntryPoint>(&constructSized),
      reinterpret_cast<kelEntryPoint>(&noHook),
      reinterpret_cast<kelEntryPoint>(&release),
  };
  kelConstructorHooks() { kelInstallConstructors(ClassId, entries); }
};
