// The design objects' script sources, as the forms engine gives them: a table the engine
// registers when it loads (it stands above the class library). The source listings (EnumSource,
// EnumSourceToFile, PrintSourceToTable) read through it; without it nothing is listed.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>

struct kelSourceObjects {
  std::uint32_t (*documentOf)(std::uint32_t object);  // 0 for none
  int (*isDelivered)(std::uint32_t document);         // loaded in compiled form, without sources
  // Visits the objects to list: when the object's tree has script methods, the object and (with
  // recurse) every object it contains; none otherwise.
  void (*walk)(std::uint32_t object, int recurse, void (*visit)(std::uint32_t object, void* data), void* data);
  int (*isSkipped)(std::uint32_t object);  // left out of listings
  // The full name (at most 254 characters) into a 256-byte buffer.
  void (*fullName)(std::uint32_t object, char* buffer);
  const char* (*source)(std::uint32_t object, std::uint32_t methodId);  // null or empty: none
  std::uint32_t (*highestMethodId)(std::uint32_t object);  // of the methods with source, 0 for none
  const char* (*methodName)(std::uint32_t object, std::uint32_t methodId);  // from its document's catalogue
};
// Registers the table (null withdraws it).
KELCPPAPI void kelSetSourceObjects(const kelSourceObjects* objects);
KELCPPAPI const kelSourceObjects* kelSourceObjectEntries();

// Writes the source table of a design object (one row per method) under the table name; 0 or a
// code.
extern "C" __attribute__((visibility("default"))) std::uint16_t PrintSourceToTable(std::uint32_t object,
                                                                                   const char* tableName, int recurse);
