// The byte-code checker over a module at the compiler's code limit (2 MB less 2 KB): many small
// methods, each calling every method before it once more and the first one many times, so that
// calls times methods is large. The checker's time grows with the code alone; the figure is the
// CPU seconds of one check.
#include <cstdio>
#include <vector>

#include "kelexec/EXECUTE/opcodes.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "peer_run.h"

using namespace kelexec;
using benchpeer::cpuSeconds;

namespace {
std::vector<std::uint8_t> code;
void u8(std::uint8_t v) { code.push_back(v); }
void u16(std::uint16_t v) { u8(std::uint8_t(v)), u8(std::uint8_t(v >> 8)); }
void u32(std::uint32_t v) { u16(std::uint16_t(v)), u16(std::uint16_t(v >> 16)); }
}  // namespace

int main() {
  std::vector<std::uint32_t> starts;
  while (code.size() + 4096 < kMaxModuleCode) {
    starts.push_back(std::uint32_t(code.size()));
    u8(0xE8), u32(0);  // native entry
    u8(opStart), u32(16);
    u8(opPushRefStack), u32(0);
    u8(opInitList), u16(0), u32(0);
    // Calls of the first method and of the one before.
    for (int k = 0; k < 200; ++k) {
      const std::uint32_t target = k % 2 || starts.size() < 2 ? starts[0] : starts[starts.size() - 2];
      const std::int64_t rel = std::int64_t(target) - std::int64_t(code.size() + 5);
      u8(opCall), u32(std::uint32_t(std::int32_t(rel)));
    }
    u8(opReturn), u16(0);
  }
  // Only the first method is listed: the others are reached by calls, as procedures are.
  const double t0 = cpuSeconds();
  const kelCheckReport r = kelCheckCode(code.data(), std::uint32_t(code.size()), starts.data(), 1, 0, nullptr, 0);
  const double t1 = cpuSeconds();
  std::printf("kelexec_check_bench: %zu bytes of code, %zu methods, %zu calls: checked in %.3f s (%s)\n", code.size(),
              starts.size(), starts.size() * 200, t1 - t0, r.result == kCheckOk ? "passed" : "refused");
  return r.result == kCheckOk ? 0 : 1;
}
