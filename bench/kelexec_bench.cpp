// The dispatch loop of the script interpreter against Lua 5.4 and CPython on the same loop:
//   i = 0; sum = 0; while i < n: sum = i * 3 - sum; t = s + "x"; i = i + 1
// The byte-code is what the code generator emits for it (a comparison into a temporary and a
// conditional jump, arithmetic into temporaries stored back, a String concatenation); the
// interpreter may run such a loop in its translated form. The interpreter's loop and each peer
// run in processes of their own, alternating (peer_run.h); the peers time their own loops, and
// the figures are CPU seconds of the loop alone.
//
//   kelexec_bench [steps [rounds]]     the loop beside its peers, alternating
//   kelexec_bench --run <steps>        one run of the loop in this process: seconds, result
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// A whole number from min to max, or false when the text is not one.
bool wholeNumber(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return end != text && *end == 0 && errno == 0 && value >= min && value <= max;
}

// One run of the loop in this process: its CPU seconds first, then its result. Answers the
// exit status.
int runOnce(std::int32_t n) {
  const std::uint32_t keep = kelRegisterExternal({reinterpret_cast<void*>(keepResult), 1, kExternalWord, 0});
  const std::uint32_t base = build(n, keep);
  if (!base) {
    std::fprintf(stderr, "kelexec_bench: the byte-code could not be mapped\n");
    return 1;
  }
  const std::uint32_t starts[] = {0};
  if (kelCheckCode(code.data(), std::uint32_t(code.size()), starts, 1, 0, &keep, 1).result != kCheckOk) {
    std::fprintf(stderr, "kelexec_bench: the benchmark's byte-code does not pass the checker\n");
    return 1;
  }
  const kelCompiledMethod method{kelExecuteMethod, base, 0};
  const double t0 = cpuSeconds();
  const DWORD rc = kelCallMethodGuarded(&method, 0, nullptr, 0);
  const double t = cpuSeconds() - t0;
  if (rc != 0) {
    std::fprintf(stderr, "kelexec_bench: the loop failed (%u)\n", unsigned(rc));
    return 1;
  }
  std::printf("%.6f %d\n", t, gResult);
  kelUnmapArea(base);
  kelUnregisterExternal(keep);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long steps = 10000000, rounds = 7;
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc != 3 || !wholeNumber(argv[2], 1, 2147483647, steps)) {
      std::fprintf(stderr, "kelexec_bench: --run takes a step count from 1 to 2147483647\n");
      return 2;
    }
    return runOnce(std::int32_t(steps));
  }
  if (argc > 3 || (argc > 1 && !wholeNumber(argv[1], 1, 2147483647, steps)) ||
      (argc > 2 && !wholeNumber(argv[2], 1, 1000, rounds))) {
    std::fprintf(stderr, "usage: kelexec_bench [steps (1 to 2147483647) [rounds (1 to 1000)]]\n"
                         "       kelexec_bench --run <steps>\n");
    return 2;
  }
  const std::string self = benchpeer::selfPath(), n = std::to_string(steps), dir = KX_BENCH_DIR;
  const benchpeer::Alternation a = benchpeer::alternate(
      {{self, "--run", n}, {"lua5.4", dir + "/kelexec_loop.lua", n}, {"python3", dir + "/kelexec_loop.py", n}},
      int(rounds));
  std::printf("counted loop, %ld steps (arithmetic and a string append each), %ld alternating rounds (CPU seconds "
              "of the loop)\n",
              steps, rounds);
  benchpeer::printAlternation(a, {"Kelscript byte-code", "Lua 5.4", "CPython"});
  if (a.times[0].runs > 0) std::printf("  Kelscript: %.1f ns per step (median)\n", a.times[0].median * 1e9 / double(steps));
  if (a.times[1].runs == 0) std::printf("  (lua5.4 missing or failed)\n");
  if (a.times[2].runs == 0) std::printf("  (python3 missing or failed)\n");
  return a.times[0].runs > 0 ? 0 : 1;
}
