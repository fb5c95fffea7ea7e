// The constructor entries a class record of the vocabulary holds for a class built here: build a
// value in caller storage, build it and answer its size, no extra hook, destroy it in place.
#pragma once
#include <cstdint>

#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/datum.h"

template <void* (*Construct)(void*, std::uintptr_t), int Size>
struct kelClassConstructors {
  static int sized(void* storage, const void*) {
    Construct(storage, 0);
    return Size;
  }
  static int none() { return 0; }
  static void release(void* storage) { kelDestroy(static_cast<kelDatum*>(storage)); }
  static inline const kelEntryPoint entries[4] = {
      reinterpret_cast<kelEntryPoint>(Construct),
      reinterpret_cast<kelEntryPoint>(&sized),
      reinterpret_cast<kelEntryPoint>(&none),
      reinterpret_cast<kelEntryPoint>(&release),
  };
  // Puts the entries into the class record of the class id.
  static void install(std::uint8_t classId) {
    kelExternalClassDefinition* c = kelBuiltinClassInfo[classId];
    if (c && c->classId == classId) {
      c->classConstructors = entries;
      c->cConstructors = 4;
    }
  }
};
