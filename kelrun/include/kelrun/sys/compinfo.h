// The record of the last compile of a document's scripts, process-wide: the compile of a
// document fills it, the System procedures compilerTimeInfo and compileInformation report it to
// scripts and resetCompileInformation clears it.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>

struct kelCompilerTimeInfo {
  std::uint32_t MethodCount, SourceSize, CodeSize, DataSize, SymbolSize;
  std::uint32_t BuildNodes, SymbolTable, Constants, Types, Imports, Vars, ForwardDecls, Procs, Methods;
  std::uint32_t zTotal;  // the whole compile, milliseconds
  std::uint32_t Warnings, Errors, ErrorLine, ErrorColumn, ErrorIsError;
  char ErrorMessage[80];  // terminated within its 80 bytes
};
static_assert(sizeof(kelCompilerTimeInfo) == 160);
static_assert(offsetof(kelCompilerTimeInfo, zTotal) == 56 && offsetof(kelCompilerTimeInfo, ErrorMessage) == 80);

// The record (never null). Not built: the compile of a document, which fills it; until then it
// stays as resetCompileInformation leaves it.
KELCPPAPI kelCompilerTimeInfo* kelCompileTimes();
