// What the value layer takes from the executor that runs it: the string constants of the
// running module, and cells (the executor's 32-bit addresses) for values that live outside its
// stack and data areas, such as the elements of an Array or a DynArray that the index operators
// hand to compiled code.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>

// String constants: the text of constant `id` (from 1) of the running module, whole and ending
// in a zero, where the module keeps it (it stays valid while the module lives), or null when the
// running module has no such constant (or no module runs). The executor sets the source; null
// withdraws it.
typedef const char* (*kelStringConstSource)(std::uint32_t id);
KELCPPAPI void kelSetStringConstSource(kelStringConstSource source);
// The text of a string constant of the running module, in place. Without a source, a running
// module or the constant, and for id 0, it raises the internal error 34818.
KELCPPAPI const char* kelStringConstText(std::uint32_t id);
// Copies a string constant of the running module into the buffer (emptied first; at most
// size - 1 characters and a zero); answers 1. It fails as kelStringConstText does (the answer
// is then 0 for callers that catch it).
KELCPPAPI int kelLoadStringConst(std::uint32_t id, char* buffer, int size);

// Cells: the executor's area mapper (give a block an area, answer its base cell or 0 when no
// area is left; take an area back). The executor sets it when it starts.
typedef std::uint32_t (*kelAreaMapper)(void* block, std::uint32_t size, bool writable);
typedef void (*kelAreaUnmapper)(std::uint32_t base);
KELCPPAPI void kelSetAreaMapper(kelAreaMapper map, kelAreaUnmapper unmap);
// What keeps a cell valid while compiled code holds it: the memory where running methods keep
// their words (frames and operand stacks, the only place compiled code holds a cell), and a way
// to give an area another block in place (answers false when the base names no mapped area).
typedef void (*kelLiveWords)(const unsigned char** from, std::size_t* bytes);
typedef bool (*kelAreaRepointer)(std::uint32_t base, void* block, std::uint32_t size, bool writable);
KELCPPAPI void kelSetCellKeeper(kelLiveWords live, kelAreaRepointer repoint);
// The cell of `at`, which lies in the block [base, base + size) of value storage. The value
// layer keeps kelReferenceAreas mapped blocks: a block mapped already is reused, else the least
// recently used mapping that no live word names gives way. A block stays in its area while a
// running method holds a cell into it, so a held cell never names another block; when every
// mapping is held, another area is taken (up to kelMaxReferenceAreas). Without a mapper:
// 36001; no area left: 34818.
constexpr int kelReferenceAreas = 16;
constexpr int kelMaxReferenceAreas = 48;
std::uint32_t kelReferenceCell(void* base, std::uint32_t size, const void* at);
// Withdraws the mappings of blocks inside [p, p + size): storage that is freed or moved calls
// this first, so that no cell reaches memory that is gone. An area that a live word still names
// is kept, empty, until no live word names it: a cell held over the block's end then fails
// (34818) instead of reaching whatever block the area would be given next.
void kelForgetReferenceCells(const void* p, std::size_t size);
// The areas the value layer holds now (for tests and diagnostics).
KELCPPAPI int kelReferenceAreasInUse();
