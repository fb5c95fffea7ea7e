// What the interpreter's files share: the interpreter's registers and the cell helpers.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kelexec/kelexec.h"
#include "vrplat/lebytes.h"

namespace kelexec {

class kelDLL;

// What the executor's own files share without exporting it: the dispatch loop then reaches it
// directly instead of through the symbol tables of the shared library.
#define KX_LOCAL __attribute__((visibility("hidden")))

struct Interp {
  std::uint32_t sp = 0;            // stack offset of the top word in area 0
  std::uint32_t frame = 0;         // cell address of the running frame, 0 outside methods
  std::uint32_t registration = 0;  // the newest armed frame, 0 for none
  int depth = 0;                   // method activations running
  // The code cell of the instruction at which the failure now unwinding arose (0: none or
  // caught by a try block); the guarded call that the failure leaves reports it.
  std::uint32_t failedAt = 0;
  // The code cell of the instruction that last called out of the interpreter (0: none yet).
  std::uint32_t calledAt = 0;
};
extern Interp gInterp KX_LOCAL;
// The registers, for the tests and tools outside the library.
KXAPI Interp& kelInterpState();

// The areas of the cell address space.
struct Area {
  std::uint8_t* base = nullptr;
  std::uint32_t size = 0;
  bool writable = false;
};
extern Area gAreas[kAreaCount] KX_LOCAL;
// Counts the changes of the areas (each map and unmap), so that a pointer into one can be kept
// while the count stays.
extern std::uint32_t gAreaChanges KX_LOCAL;
inline void* kelCellPointerInline(std::uint32_t address, std::uint32_t bytes) {
  if ((address & 0xC0000000u) != kAddressBase) return nullptr;
  const Area& a = gAreas[(address >> 24) & 63];
  const std::uint32_t off = address & 0x00FFFFFFu;
  if (!a.base || off > a.size || bytes > a.size - off) return nullptr;
  return a.base + off;
}

// The interpreter stack (area 0): one block, always mapped.
extern std::uint8_t kelStackMemory[kStackBytes] KX_LOCAL;
// The kind of each word of the interpreter stack: 1 for a cell that the interpreter pushed as
// the address of a value, an argument or a temporary (or that a native caller passed), 0 for a
// number. Only cells become pointers for native routines.
extern std::uint8_t kelStackTags[kStackBytes / 4] KX_LOCAL;
KXTESTAPI std::uint8_t* kelStackBase();
// The memory of a cell range; raises the internal error when it is outside every area.
KX_LOCAL void* kelCellOrFail(std::uint32_t address, std::uint32_t bytes);
// The same for memory that is written: the range lies in a writable area.
KX_LOCAL void* kelWritableCellOrFail(std::uint32_t address, std::uint32_t bytes);
KX_LOCAL const kelExternalEntry* kelExternalAt(std::uint32_t index);
KXTESTAPI std::uint32_t kelValueSizeOf(int classId);

inline std::uint32_t stackAddress(std::uint32_t offset) { return kAddressBase | offset; }
// Operands, stack words and cells are little-endian.
inline constexpr auto& rd32 = vrplat::le::Get32;
inline constexpr auto& rd16 = vrplat::le::Get16;
inline constexpr auto& wr32 = vrplat::le::Put32;

// Slots a class table has: whatever the value layer's table holds (the shared operation slots
// and the element slots after them), so byte-code may name any of them.
constexpr unsigned kSlotExtent = unsigned(std::extent_v<decltype(kelSlotTable::slot)>);

// The place in code whose module's names are meant (null otherwise): the datum-list entry of
// a String constant being built, an automation call naming its member. The name is read from
// the module whose code holds it.
extern const void* gConstantSite KX_LOCAL;
// The module whose code block is mapped at an area (for the String constants of its code).
KX_LOCAL void kelSetAreaModule(std::uint32_t base, kelDLL* module);

// The break flag that the watcher raises.
extern std::atomic<std::uint32_t> gBreakFlag KX_LOCAL;

// The native answer of an outside procedure or a conversion: a word or a real.
struct NativeResult {
  std::uint32_t word = 0;
  double real = 0;
};
// Converts a native result of a C result kind into a script value of the conversion
// procedure's result class; answers the cell address of the value.
KX_LOCAL std::uint32_t kelConvertFromNative(std::uint16_t selector, int kind, const NativeResult& native);
// Converts a 64-bit double into the 10-byte extended real of the outside-call format.
void kelDoubleToExtended(double d, std::uint8_t out[10]);

}  // namespace kelexec
