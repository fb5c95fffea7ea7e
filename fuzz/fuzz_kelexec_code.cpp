// The byte-code checker over module code from outside, and the interpreter over what it passes.
// Input: method count (1 byte), data-block size (4 bytes), import count (1 byte) and the
// imported entry indexes (4 bytes each), the method entry offsets (4 bytes each), then the code.
// Code that passes is mapped read-only and each method is run, in a child with a time limit,
// with a data block of its size and two argument words; it may fail, but never reach outside
// its areas or change its code.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kelexec/kelexec.h"
#include "kelexec_child.h"

namespace {
int outsideEntry(std::int32_t) { return 0; }

void runMethods(const std::vector<std::uint8_t>& code, const std::vector<std::uint32_t>& starts,
                std::uint32_t dataSize) {
  using namespace kelexec;
  const std::vector<std::uint8_t> before = code;
  std::vector<std::uint8_t> data(dataSize % 4096 + 16, 0);
  const std::uint32_t codeBase = kelMapArea(const_cast<std::uint8_t*>(code.data()), std::uint32_t(code.size()), false);
  const std::uint32_t dataBase = kelMapArea(data.data(), std::uint32_t(data.size()), true);
  if (!codeBase || !dataBase) return;
  for (std::uint32_t s : starts) {
    const kelCompiledMethod m{kelExecuteMethod, codeBase + s, dataBase};
    const std::uint32_t args[2] = {dataBase, 0};
    kelCallMethodGuarded(&m, 0, args, 2);
  }
  if (code != before) std::abort();  // the checked code was written
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  auto take = [&](void* out, std::size_t n) {
    if (size - at < n) return false;
    std::memcpy(out, data + at, n);
    at += n;
    return true;
  };
  std::uint8_t methods = 0, importCount = 0;
  std::uint32_t dataSize = 0;
  if (!take(&methods, 1) || !take(&dataSize, 4) || !take(&importCount, 1)) return 0;
  std::vector<std::uint32_t> imports(importCount), starts(methods % 9);
  for (auto& i : imports)
    if (!take(&i, 4)) return 0;
  for (auto& s : starts)
    if (!take(&s, 4)) return 0;
  std::vector<std::uint8_t> code(data + at, data + size);
  if (code.empty()) code.push_back(0);
  // The imported entries name one harmless outside procedure.
  static const std::uint32_t entry =
      kelexec::kelRegisterExternal({reinterpret_cast<void*>(outsideEntry), 1, kelexec::kExternalWord, 0});
  for (auto& i : imports) i = i % 2 ? entry : i;
  const kelexec::kelCheckReport r =
      kelexec::kelCheckCode(code.data(), std::uint32_t(size - at), starts.data(), int(starts.size()),
                            dataSize % 4096 + 16, imports.data(), int(imports.size()));
  if (r.result == kelexec::kCheckOk && !starts.empty() && size > at)
    fuzzchild::RunInChild([&] { runMethods(code, starts, dataSize); });
  return 0;
}
