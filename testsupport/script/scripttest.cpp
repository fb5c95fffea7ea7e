// What the compiler's tests and the script-running libraries' tests share: compile runs over one
// document, and the runner of the compiled module's routines.
#include "testsupport/scripttest.h"

#include "vrplat/lebytes.h"

namespace kctest {

namespace {
std::int32_t rd32(const std::uint8_t* p) { return std::int32_t(vrplat::le::Get32(p)); }
long double rdExtended(const std::uint8_t* p) {
  long double d = 0;
  std::memcpy(&d, p, 10);
  return d;
}
}  // namespace

// The module datum list is built here value by value.
// Not built: the class library's constructors from a constant image, so the module's own
// initialiser cannot run (see the test of the initialiser, which runs once they are).
Module::Module(const kelModuleOutput& m) : out(m) {
  code = out.code;
  codeBase = kelexec::kelMapArea(code.data(), std::uint32_t(code.size()), false);
  data.assign(out.dataSize + 16, 0);
  dataBase = kelexec::kelMapArea(data.data(), std::uint32_t(data.size()), true);
  scratchArea.assign(4096, 0);
  scratchBase = kelexec::kelMapArea(scratchArea.data(), std::uint32_t(scratchArea.size()), true);
  const std::uint8_t* list = code.data() + out.datumOffset;
  for (std::uint32_t i = 0; i < out.datumCount; ++i) {
    const std::uint8_t* e = list + 9 * i;
    const std::int32_t offset = rd32(e);
    const int cls = e[4];
    const std::int32_t init = rd32(e + 5);
    auto* v = reinterpret_cast<kelDatum*>(data.data() + offset);
    if (init == 0) {
      kelexec::kelInitDatum(cls, v, 0);
      continue;
    }
    const std::uint8_t* image = e + 5 + init;
    switch (cls) {
      case kelClassSmallInt: {
        std::int16_t n;
        std::memcpy(&n, image, 2);
        kelInitSmallIntWith(v, n);
        break;
      }
      case kelClassLongInt: kelInitLongIntWith(v, rd32(image)); break;
      case kelClassLogical: kelInitLogicalWith(v, rd32(image)); break;
      case kelClassNumber: kelInitNumberWith(v, double(rdExtended(image))); break;
      case kelClassString: {
        kelInitString(v);
        const std::uint32_t index = std::uint32_t(rd32(image));
        kelAssignString(v, index >= 1 && index <= out.names.size() ? out.names[index - 1].c_str() : "");
        break;
      }
      default: ADD_FAILURE() << "constant of class " << cls;
    }
  }
}

Module::~Module() {
  if (dataBase) {
    kelexec::kelUnInitDatumList(code.data() + out.datumOffset, int(out.datumCount), dataBase);
    kelexec::kelUnmapArea(dataBase);
  }
  for (auto& [cell, cls] : scratchValues) {
    auto* v = static_cast<kelDatum*>(kelexec::kelCellPointer(cell, 6));
    if (v && (v->flags & kelFlagAssigned)) kelClear(v);
  }
  if (scratchBase) kelexec::kelUnmapArea(scratchBase);
  if (codeBase) kelexec::kelUnmapArea(codeBase);
}

std::uint32_t Module::entryOf(const std::string& name) const {
  for (const auto& mth : out.methods)
    if (mth.mangled.compare(0, name.size(), name) == 0 && static_cast<unsigned char>(mth.mangled[name.size()]) < 32)
      return mth.entry;
  ADD_FAILURE() << "no routine " << name;
  return 0;
}

DWORD Module::call(const std::string& name, std::vector<std::uint32_t> args, std::uint32_t self) const {
  const kelexec::kelCompiledMethod m{kelexec::kelExecuteMethod, codeBase + entryOf(name), dataBase};
  return kelexec::kelCallMethodGuarded(&m, self, args.data(), int(args.size()));
}

kelDatum* Module::scratch(int classId, std::uint32_t* cell) {
  const std::uint32_t size = (std::uint32_t(kelDatumSize(unsigned(classId))) + 7) / 8 * 8;
  auto* v = reinterpret_cast<kelDatum*>(scratchArea.data() + scratchUsed);
  kelexec::kelInitDatum(classId, v, 0);
  *cell = scratchBase + scratchUsed;
  scratchValues.push_back({*cell, classId});
  scratchUsed += size;
  return v;
}

std::vector<Insn> decode(const std::vector<std::uint8_t>& code, std::uint32_t entry) {
  std::vector<Insn> out;
  std::uint32_t pc = entry + 5;  // the native entry
  while (pc < code.size()) {
    Insn in{pc, code[pc], {}, {}};
    const kelexec::kelOpcodeLayout& l = kelexec::kelLayoutOf(code[pc]);
    std::uint32_t q = pc + 1;
    std::int64_t last = 0;
    for (int i = 0; i < l.count; ++i) {
      std::int64_t v = 0;
      switch (l.operand[i].type) {
        case kelexec::kU8: v = code[q], q += 1; break;
        case kelexec::kU16: v = code[q] | code[q + 1] << 8, q += 2; break;
        case kelexec::kS16: v = std::int16_t(code[q] | code[q + 1] << 8), q += 2; break;
        case kelexec::kU32:
        case kelexec::kS32: {
          std::uint32_t w;
          std::memcpy(&w, &code[q], 4);
          v = l.operand[i].type == kelexec::kS32 ? std::int64_t(std::int32_t(w)) : std::int64_t(w);
          q += 4;
          break;
        }
        case kelexec::kBytes:
          in.bytes.assign(code.begin() + q, code.begin() + q + std::uint32_t(last)), q += std::uint32_t(last);
          break;
        case kelexec::kList: q += std::uint32_t(last); break;
        case kelexec::kRepeatU16:
          for (std::int64_t k = 0; k < last; ++k) in.operands.push_back(code[q] | code[q + 1] << 8), q += 2;
          break;
        case kelexec::kRepeatS32:
          for (std::int64_t k = 0; k <= last; ++k) {
            std::int32_t w;
            std::memcpy(&w, &code[q], 4);
            in.operands.push_back(w);
            q += 4;
          }
          break;
      }
      if (l.operand[i].type != kelexec::kRepeatU16 && l.operand[i].type != kelexec::kRepeatS32 &&
          l.operand[i].type != kelexec::kBytes && l.operand[i].type != kelexec::kList)
        in.operands.push_back(v);
      last = v;
    }
    out.push_back(in);
    if (in.op == kelexec::opReturn) break;
    pc = q;
  }
  return out;
}

}  // namespace kctest
