// The instruction table and its decoded operand layouts.
#include "kelexec/EXECUTE/opcodes.h"

#include <cstring>
#include <mutex>

namespace kelexec {

const kelOpcodeInfo kelOpcodeTable[kOpcodeCount] = {
#define KX_OP(number, name, operands) {#name, operands},
#include "kelexec_opcodes.inc"
#undef KX_OP
};

namespace {
kelOpcodeLayout gLayouts[kOpcodeCount];

void parse(const char* text, kelOpcodeLayout& out) {
  out.count = 0;
  out.fixedBytes = 1;
  if (std::strcmp(text, "-") == 0) return;
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    std::string_view word(p, std::size_t(end - p));
    kelOperand op{};
    auto role = [&](std::string_view w) {
      auto colon = w.find(':');
      std::string_view r = colon == std::string_view::npos ? std::string_view() : w.substr(colon + 1);
      std::size_t n = r.size() < sizeof op.role - 1 ? r.size() : sizeof op.role - 1;
      std::memcpy(op.role, r.data(), n);
      op.role[n] = 0;
    };
    if (word == "bytes") {
      op.type = kBytes;
    } else if (word == "list") {
      op.type = kList;
    } else if (word == "u16*n") {
      op.type = kRepeatU16;
    } else if (word == "s32*(n+1)") {
      op.type = kRepeatS32;
    } else {
      if (word.substr(0, 3) == "u16")
        op.type = kU16, out.fixedBytes += 2;
      else if (word.substr(0, 3) == "u32")
        op.type = kU32, out.fixedBytes += 4;
      else if (word.substr(0, 3) == "s16")
        op.type = kS16, out.fixedBytes += 2;
      else if (word.substr(0, 3) == "s32")
        op.type = kS32, out.fixedBytes += 4;
      else
        op.type = kU8, out.fixedBytes += 1;
      role(word);
    }
    if (out.count < 6) out.operand[out.count++] = op;
    p = end;
  }
}
}  // namespace

const kelOpcodeLayout& kelLayoutOf(int opcode) {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < kOpcodeCount; ++i) parse(kelOpcodeTable[i].operands, gLayouts[i]);
  });
  return gLayouts[opcode];
}

}  // namespace kelexec
