// The dispatch loop of the script interpreter against Lua 5.4 and CPython on the same loop:
//   i = 0; sum = 0; while i < n: sum = i * 3 - sum; t = s + "x"; i = i + 1
// The byte-code is what the code generator emits for it (a comparison into a temporary and a
// conditional jump, arithmetic into temporaries stored back, a String concatenation). Each peer
// times its own loop; the figures are CPU seconds of the loop alone.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kelexec/EXECUTE/opcodes.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/datum.h"
#include "peer_run.h"

using namespace kelexec;
using benchpeer::cpuSeconds;

namespace {

std::vector<std::uint8_t> code;
void u8(std::uint8_t v) { code.push_back(v); }
void u16(std::uint16_t v) { u8(std::uint8_t(v)), u8(std::uint8_t(v >> 8)); }
void u32(std::uint32_t v) { u16(std::uint16_t(v)), u16(std::uint16_t(v >> 16)); }
void ref(std::int32_t off) { u8(opPushRefStack), u32(std::uint32_t(off)); }

std::int32_t gResult = 0;
// An outside procedure gets the number it is given: here the cell of the result value.
int keepResult(std::uint32_t cell) {
  gResult = kelLongIntValue(static_cast<kelDatum*>(kelCellPointer(cell, sizeof(kelDatum))));
  return 0;
}

// Frame offsets of the locals.
constexpr std::int32_t I = -82, N = -92, SUM = -102, THREE = -112, TMP = -122, TMP2 = -132, COND = -142, S = -168,
                       X = -194, T = -220, ONE = -230;
constexpr std::uint32_t kFrame = 160;
// Operator slots of the vocabulary (LongInt with LongInt, String with String).
constexpr std::uint16_t kLess = 225 * 4, kMultiply = 139 * 4, kSubtract = 107 * 4, kAdd = 77 * 4, kConcat = 74 * 4,
                        kStoreLongInt = 42 * 4;

void assignLong(std::int32_t local, std::int32_t n) {
  ref(local), u8(opPushLong), u32(std::uint32_t(n));
  u8(opCallTWO), u16(kelSlotAssignLong * 4), u8(0);
}
void assignText(std::int32_t local, const char* text) {
  ref(local);
  const std::uint16_t len = std::uint16_t(std::strlen(text) + 1);
  u8(opPushRefCode), u16(len);
  for (std::uint16_t k = 0; k < len; ++k) u8(std::uint8_t(text[k]));
  u8(opCallTWO), u16(kelSlotAssignString * 4), u8(0);
}
// result = left op right
void binary(std::int32_t result, std::int32_t left, std::int32_t right, std::uint16_t slot) {
  ref(right), ref(left);
  u8(opCallTempTWO), u32(std::uint32_t(result)), u16(slot), u8(0);
}
void store(std::int32_t target, std::int32_t source) {
  ref(source), ref(target);
  u8(opCallTWO), u16(kStoreLongInt), u8(0);
}
void patch(std::uint32_t at, std::uint32_t target) {
  const std::int32_t rel = std::int32_t(target) - std::int32_t(at + 4);
  std::memcpy(&code[at], &rel, 4);
}

std::uint32_t build(std::int32_t n, std::uint32_t keep) {
  code.clear();
  const std::pair<std::int32_t, int> locals[] = {
      {I, kelClassLongInt},   {N, kelClassLongInt},    {SUM, kelClassLongInt},  {THREE, kelClassLongInt},
      {TMP, kelClassLongInt}, {TMP2, kelClassLongInt}, {COND, kelClassLogical}, {S, kelClassString},
      {X, kelClassString},    {T, kelClassString},     {ONE, kelClassLongInt}};
  std::vector<std::uint8_t> list;
  for (auto [off, cls] : locals) {
    for (int k = 0; k < 4; ++k) list.push_back(std::uint8_t(std::uint32_t(off) >> (8 * k)));
    list.push_back(std::uint8_t(cls));
    for (int k = 0; k < 4; ++k) list.push_back(0);
  }
  u8(0xE8), u32(0);
  u8(opStart), u32(kFrame);
  ref(0);
  u8(opInitList), u16(std::uint16_t(sizeof locals / sizeof locals[0]));
  const std::uint32_t listRel = std::uint32_t(code.size());
  u32(0);
  assignLong(I, 0), assignLong(N, n), assignLong(SUM, 0), assignLong(THREE, 3), assignLong(ONE, 1);
  assignText(S, "abcdefghijklmnop"), assignText(X, "x");
  const std::uint32_t loop = std::uint32_t(code.size());
  binary(COND, I, N, kLess);
  u8(opJumpZ);
  const std::uint32_t exitRel = std::uint32_t(code.size());
  u32(0);
  binary(TMP, I, THREE, kMultiply), u8(opPopTemp);
  binary(TMP2, TMP, SUM, kSubtract), u8(opPopTemp);
  store(SUM, TMP2);
  binary(T, S, X, kConcat), u8(opPopTemp);
  binary(TMP2, I, ONE, kAdd), u8(opPopTemp);
  store(I, TMP2);
  u8(opJump);
  const std::uint32_t backRel = std::uint32_t(code.size());
  u32(0);
  patch(backRel, loop);
  patch(exitRel, std::uint32_t(code.size()));
  ref(SUM), u8(opCallExt), u32(keep);
  ref(0);
  u8(opUnInitList), u16(std::uint16_t(sizeof locals / sizeof locals[0])), u32(std::uint32_t(list.size()));
  for (std::uint8_t c : list) u8(c);
  u8(opReturn), u16(0);
  patch(listRel, std::uint32_t(code.size()));
  for (std::uint8_t c : list) u8(c);
  return kelMapArea(code.data(), std::uint32_t(code.size()), false);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t n = argc > 1 ? std::int32_t(std::atol(argv[1])) : 10000000;
  const std::uint32_t keep = kelRegisterExternal({reinterpret_cast<void*>(keepResult), 1, kExternalWord, 0});
  const std::uint32_t base = build(n, keep);
  if (!base) return 1;
  const std::uint32_t starts[] = {0};
  if (kelCheckCode(code.data(), std::uint32_t(code.size()), starts, 1, 0, &keep, 1).result != kCheckOk) {
    std::fprintf(stderr, "kelexec_bench: the benchmark's byte-code does not pass the checker\n");
    return 1;
  }
  const kelCompiledMethod method{kelExecuteMethod, base, 0};
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const double t0 = cpuSeconds();
    if (kelCallMethodGuarded(&method, 0, nullptr, 0) != 0) {
      std::fprintf(stderr, "kelexec_bench: the loop failed\n");
      return 1;
    }
    const double t = cpuSeconds() - t0;
    if (t < best) best = t;
  }
  const double lua = benchpeer::peer("lua5.4", KX_BENCH_DIR, "kelexec_loop.lua", n);
  const double python = benchpeer::peer("python3", KX_BENCH_DIR, "kelexec_loop.py", n);
  std::printf("counted loop, %d steps (arithmetic and a string append each)\n", n);
  std::printf("  Kelscript byte-code  %8.3f s  (%.1f ns per step, result %d)\n", best, best * 1e9 / n, gResult);
  if (lua > 0)
    std::printf("  Lua 5.4              %8.3f s  Kelscript / Lua     %.2f\n", lua, best / lua);
  else
    std::printf("  Lua 5.4              not run (lua5.4 missing)\n");
  if (python > 0)
    std::printf("  CPython              %8.3f s  Kelscript / CPython %.2f\n", python, best / python);
  else
    std::printf("  CPython              not run (python3 missing)\n");
  kelUnmapArea(base);
  kelUnregisterExternal(keep);
  return 0;
}
