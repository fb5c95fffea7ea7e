// The byte-code instruction set, generated from EXECUTE/data/opcodes.txt: opcode numbers and
// the operand layout of each instruction, which the interpreter and the checker share.
#pragma once
#include <cstdint>

#include "kelexec/kxapi.h"

namespace kelexec {

enum kelOpcode : std::uint8_t {
#define KX_OP(number, name, operands) name = number,
#include "kelexec_opcodes.inc"
#undef KX_OP
};

constexpr int kOpcodeCount = 46;

struct kelOpcodeInfo {
  const char* name;
  const char* operands;  // as in the data file
};
extern KXAPI const kelOpcodeInfo kelOpcodeTable[kOpcodeCount];

// Operand kinds of the layout strings.
enum kelOperandType : std::uint8_t { kU8, kU16, kU32, kS16, kS32, kBytes, kList, kRepeatU16, kRepeatS32 };
struct kelOperand {
  kelOperandType type;
  char role[12];
};
struct kelOpcodeLayout {
  int count;
  kelOperand operand[6];
  int fixedBytes;  // bytes of the instruction without its variable part, opcode included
};
// The decoded layout of an opcode (parsed once from the table).
KXAPI const kelOpcodeLayout& kelLayoutOf(int opcode);

}  // namespace kelexec
