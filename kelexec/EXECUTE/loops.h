// Loops run in translated form. A loop whose body is made of the sequences the interpreter
// computes inline (the operators, stores, steps, Mod and Abs of plain numbers, the loop test and
// the jumps) and of calls of slot routines and procedures is translated, on its second pass, into
// a short list of operations over the values its cells address, and runs there until it ends or
// meets anything else; the interpreter then goes on at that instruction with the stack as the
// instructions one by one would have left it.
#pragma once
#include <cstdint>

#include "EXECUTE/interp.h"

namespace kelexec {

// At the jump at `jump` back to `head` (the loop's first instruction), in the frame at cell
// `frame` with the module data at `dataBase`: runs the loop in translated form from its head,
// translating it on first use, when it can. Answers the instruction the interpreter goes on at,
// with *sp its stack top there; null, with nothing changed, when the interpreter runs the loop.
// The code area that holds the loop lies from `area` to `areaEnd`.
KX_LOCAL const std::uint8_t* kelRunLoop(const std::uint8_t* head, const std::uint8_t* jump, const std::uint8_t* area,
                                       const std::uint8_t* areaEnd, std::uint32_t frame, std::uint32_t dataBase,
                                       std::uint32_t* sp);

// The loops left to the interpreter, by the place of their head in the cache of translations:
// the interpreter asks here first, so that such a loop costs no call at its jump back.
constexpr int kLoopCacheSize = 1024;
extern const std::uint8_t* gRefusedLoops[kLoopCacheSize] KX_LOCAL;
inline int kelLoopIndex(const std::uint8_t* head) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(head);
  return int(((a >> 3) ^ (a >> 11)) & (kLoopCacheSize - 1));
}
inline bool kelLoopRefused(const std::uint8_t* head) { return gRefusedLoops[kelLoopIndex(head)] == head; }

}  // namespace kelexec
