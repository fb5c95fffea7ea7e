// The operands of the interpreter's inline paths: the kinds of stack words, the values that
// cells of the stack and of mapped areas hold, and what the inline path computes for a slot of
// a value's class. The dispatch loop and the translated loops share them.
#pragma once
#include <cstdint>

#include "EXECUTE/interp.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/fastops.h"

namespace kelexec {

// The kinds of stack words (kelStackTags).
constexpr std::uint8_t kValueCell = 1, kCodeCell = 2;  // 0: a number

// A value on the stack (where locals and temporaries live) by its cell; null for any other cell.
[[gnu::always_inline]] inline kelDatum* stackDatum(std::uint32_t cell) {
  // One comparison: below the stack's area the difference wraps to a large number, and the
  // stack is smaller than an area.
  static_assert(kStackBytes <= 0x01000000u);
  const std::uint32_t off = cell - kAddressBase;
  if (off > kStackBytes - sizeof(kelNumber)) return nullptr;
  return reinterpret_cast<kelDatum*>(kelStackMemory + off);
}
// A value the fast path only reads: on the stack or in any mapped area (constants live in the
// module's data block); null when the cell does not hold a whole number value.
[[gnu::always_inline]] inline kelDatum* operandDatum(std::uint32_t cell) {
  if (kelDatum* d = stackDatum(cell)) return d;
  return static_cast<kelDatum*>(kelCellPointerInline(cell, sizeof(kelNumber)));
}
// What the fast path computes for a slot of the value's class, or null when it does not.
[[gnu::always_inline]] inline const kelFastOp* fastOpOf(const kelDatum* v, unsigned slotOffset) {
  const kelFastClass* c = kelFastClassOf(v->table.handle);
  const unsigned n = slotOffset / 4;
  if (!c || (slotOffset & 3) || n >= unsigned(kelSlotCount)) return nullptr;
  return &c->op[n];
}

// What the interpreter computes inline of the procedure of a selector already resolved: its
// kind (kelFastProcNone when the procedure is always called) and *words, the operand words of
// that inline form (the words of a loop test; a Mod's or Abs's operands, its result after them).
KX_LOCAL kelFastProc kelInlineProcedure(std::uint16_t selector, int* words);

// The calls the object-call and procedure instructions make, over the words on the stack from
// `at` (the first the receiver, or the procedure's first argument), as their handlers make them:
// the slot routine of the receiver's class table with `words` words; the procedure of a
// selector, answering the words it took. Each raises what the instruction raises.
KX_LOCAL void kelCallSlotAt(unsigned slotOffset, std::uint32_t at, int words);
KX_LOCAL int kelCallProcedureAt(std::uint16_t selector, std::uint32_t at);
// The words a procedure already resolved takes by the call protocol (its arguments and its
// result); -1 for one not resolved yet or with a variable argument list.
KX_LOCAL int kelFixedProcedureWords(std::uint16_t selector);

}  // namespace kelexec
