// The byte-code checker: code that comes from outside (module files) is walked instruction by
// instruction before any of it runs, so the interpreter never meets an undefined opcode, a jump
// between instructions or off the code, a frame or data offset outside its area, a selector
// without a procedure, a slot that no class table has or an outside entry the module does not
// import, and never resumes a failure at a handler it did not walk. It takes time linear in the
// code: every byte is walked once and every lookup is a mark or a sorted search.
#include <algorithm>
#include <vector>

#include "EXECUTE/interp.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/routines.h"

namespace kelexec {

namespace {
// Marks of the code bytes: what starts or lies at each offset.
enum : std::uint8_t { kFree = 0, kInstruction = 1, kMethodEntry = 2, kInside = 3, kRoutineEntry = 4 };

struct Checker {
  const std::uint8_t* code;
  std::uint32_t size;
  std::uint32_t dataSize;
  std::vector<std::uint32_t> imports;                           // imported entry indexes, sorted
  const std::vector<std::uint8_t>* importSites;                 // or: 1 at the operand offset of each import
  std::vector<std::uint8_t> start;                              // marks, one per code byte
  std::vector<std::pair<std::uint32_t, std::int64_t>> targets;  // (instruction, target)
  kelCheckReport report;
  std::uint32_t frameSize = 0;      // locals of the method being walked
  bool moduleRoutine = false;       // walking the module initialiser or finaliser
  std::uint32_t prologueStart = 0;  // where the method's opStart stands (its only one)
  // Of the method being walked: the argument bytes its returns remove (-1 before the first),
  // the end of the highest argument word it addresses, and its try records and the records
  // its try ends name.
  std::int64_t argBytes = -1;
  std::int64_t argEnd = 0;
  std::vector<std::int16_t> tryRecords, endRecords;

  bool fail(int result, std::uint32_t at) {
    if (report.result == kCheckOk) report = kelCheckReport{result, at};
    return false;
  }
  bool frameOffset(std::int32_t off, std::uint32_t at) {
    // Arguments above the frame (bounded by the method's own arguments when its walk ends), the
    // frame base (datum-list bases), or locals below the fixed part within the frame.
    if (off == 0) return true;
    if (off >= kFrameArgs && off <= 65536) {
      argEnd = std::max<std::int64_t>(argEnd, std::int64_t(off) + 4);
      return true;
    }
    if (off < -std::int32_t(kFrameFixedBytes) && -std::int64_t(off) <= std::int64_t(kFrameFixedBytes) + frameSize)
      return true;
    return fail(kCheckBadFrameOffset, at);
  }
  bool datumList(const std::uint8_t* list, std::uint32_t count, std::uint32_t at, std::uint32_t limit) {
    if (std::uint64_t(count) * 9 > limit) return fail(kCheckBadList, at);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = list + 9 * i;
      const std::int32_t off = std::int32_t(rd32(e));
      const int cls = e[4];
      const std::int32_t init = std::int32_t(rd32(e + 5));
      if (cls >= kelClassIdSlots || !GetRtlClassInfo()[cls]) return fail(kCheckBadList, at);
      const std::uint32_t bytes = kelValueSizeOf(cls);
      if (moduleRoutine) {  // module data: inside the data block
        if (off < 0 || std::int64_t(off) + bytes > std::int64_t(dataSize)) return fail(kCheckBadList, at);
      } else if (off >= 0 || -std::int64_t(off) < std::int64_t(kFrameFixedBytes) + bytes ||
                 -std::int64_t(off) > std::int64_t(kFrameFixedBytes) + frameSize)
        return fail(kCheckBadList, at);
      if (init != 0) {
        const std::int64_t img = std::int64_t(e + 5 - code) + init;
        if (img < 0 || img >= size) return fail(kCheckBadList, at);
      }
    }
    return true;
  }

  bool entryBytes(std::uint32_t entry) {
    if (entry >= size || size - entry < 5) return fail(kCheckTruncated, entry);
    for (std::uint32_t i = 1; i < 5; ++i) {
      if (start[entry + i] != kFree) return fail(kCheckBadJump, entry);
      start[entry + i] = kInside;
    }
    return true;
  }
  bool follow(std::uint32_t pc, std::uint32_t entry) {
    argBytes = -1, argEnd = 0;
    tryRecords.clear(), endRecords.clear();
    std::vector<std::uint32_t> pending{pc};
    while (!pending.empty()) {
      const std::uint32_t from = pending.back();
      pending.pop_back();
      if (!walk(from, pending)) return false;
    }
    // Arguments addressed lie within those the method removes when it returns and the result
    // word that its caller pushed before them and keeps.
    if (argEnd > 0 && argEnd > kFrameArgs + std::max<std::int64_t>(argBytes, 0) + 4)
      return fail(kCheckBadFrameOffset, entry);
    // Every try end names a try record of the method.
    std::sort(tryRecords.begin(), tryRecords.end());
    for (std::int16_t r : endRecords)
      if (!std::binary_search(tryRecords.begin(), tryRecords.end(), r)) return fail(kCheckBadFrameOffset, entry);
    return true;
  }
  // A module initialiser or finaliser: takes self as its one argument and has no frame of its own.
  bool routine(std::uint32_t entry) {
    if (!entryBytes(entry)) return false;
    const std::uint32_t p = entry + 5;
    if (size - p < 18) return fail(kCheckBadPrologue, p);
    if (code[p] != opPushRefStack || rd32(code + p + 1) != 8 || code[p + 5] != opSetSelf || rd16(code + p + 6) != 4 ||
        code[p + 8] != opPushRefData || rd32(code + p + 9) != 0 ||
        (code[p + 13] != opInitList && code[p + 13] != opUnInitList))
      return fail(kCheckBadPrologue, p);
    frameSize = 0;
    moduleRoutine = true;
    prologueStart = size;  // no opStart in a module routine
    const bool ok = follow(p, entry);
    moduleRoutine = false;
    return ok;
  }

  bool method(std::uint32_t entry) {
    if (!entryBytes(entry)) return false;
    std::uint32_t pc = entry + 5;
    // Prologue: optionally opPushRefStack + opSetSelf, optionally opDebug, then opStart (or
    // opJump 12), opPushRefStack 0, opInitList.
    auto at = [&](std::uint32_t p, std::uint32_t n) { return p < size && size - p >= n; };
    std::uint32_t p = pc;
    if (at(p, 8) && code[p] == opPushRefStack && code[p + 5] == opSetSelf) p += 8;
    if (at(p, 15) && code[p] == opDebug) p += 15;
    if (!at(p, 17)) return fail(kCheckBadPrologue, p);
    if (code[p] == opStart) {
      frameSize = rd32(code + p + 1);
      if (frameSize > kStackBytes / 4) return fail(kCheckBadPrologue, p);
      prologueStart = p;
    } else if (code[p] == opJump && rd32(code + p + 1) == 12) {
      frameSize = 0;
      prologueStart = size;
    } else {
      return fail(kCheckBadPrologue, p);
    }
    if (code[p + 5] != opPushRefStack || rd32(code + p + 6) != 0 || code[p + 10] != opInitList)
      return fail(kCheckBadPrologue, p);
    // Follow the control flow from the first instruction: every path ends in opReturn or an
    // unconditional jump; conditional targets, onfail targets and switch entries are walked too.
    return follow(pc, entry);
  }

  // Walks instructions from pc until the path ends; marks instruction starts (1) and the bytes
  // inside instructions (3), so no two instructions overlap and no target lands inside one.
  bool walk(std::uint32_t pc, std::vector<std::uint32_t>& pending) {
    for (;;) {
      if (pc >= size) return fail(kCheckTruncated, pc);
      if (start[pc] == kInstruction) return true;  // walked already
      if (start[pc] != kFree) return fail(kCheckBadJump, pc);
      const std::uint32_t at = pc;
      const int op = code[pc];
      if (op >= kOpcodeCount) return fail(kCheckBadOpcode, at);
      const kelOpcodeLayout& L = kelLayoutOf(op);
      if (size - pc < std::uint32_t(L.fixedBytes)) return fail(kCheckTruncated, at);
      const std::uint8_t* q = code + pc + 1;
      std::uint32_t len = std::uint32_t(L.fixedBytes);
      switch (op) {
        case opPushRefData: {
          const std::int32_t off = std::int32_t(rd32(q));
          if (off < 0 || std::uint32_t(off) > dataSize) return fail(kCheckBadDataOffset, at);
          break;
        }
        case opStart:  // only the prologue's sets up the frame
          if (pc != prologueStart) return fail(kCheckBadPrologue, at);
          break;
        case opReturn:
          if (argBytes >= 0 && argBytes != rd16(q)) return fail(kCheckBadFrameOffset, at);
          argBytes = rd16(q);
          break;
        case opCall:  // must reach a method entry (checked when every method is walked)
          targets.push_back({at, std::int64_t(pc) + 5 + std::int32_t(rd32(q))});
          break;
        case opPushRefCode: len += rd16(q); break;
        case opPushRefStack:
        case opPushValRef:
          if (!frameOffset(std::int32_t(rd32(q)), at)) return false;
          break;
        case opCallExt:
        case opCallExtRet: {
          const bool known =
              importSites ? (*importSites)[pc + 1] != 0 : std::binary_search(imports.begin(), imports.end(), rd32(q));
          if (!known) return fail(kCheckBadImport, at);
          if (op == opCallExtRet && !kelProcedureEntry(rd16(q + 5))) return fail(kCheckBadSelector, at);
          break;
        }
        case opInitList: {
          const std::int64_t list = std::int64_t(pc) + 7 + std::int32_t(rd32(q + 2));
          const std::uint32_t count = rd16(q);
          if (list < 0 || list > size) return fail(kCheckBadList, at);
          if (!datumList(code + list, count, at, size - std::uint32_t(list))) return false;
          break;
        }
        case opUnInitList: {
          const std::uint32_t listLen = rd32(q + 2);
          if (listLen > size - pc - 7) return fail(kCheckTruncated, at);
          if (std::uint64_t(rd16(q)) * 9 != listLen) return fail(kCheckBadList, at);
          if (!datumList(q + 6, rd16(q), at, listLen)) return false;
          len += listLen;
          break;
        }
        case opCallRun: {
          const std::uint16_t bytes = rd16(q);
          if (bytes < 4 || (bytes & 3) || bytes > 32) return fail(kCheckBadSlot, at);
          if (rd16(q + 2) % 4 || rd16(q + 2) / 4 >= kSlotExtent) return fail(kCheckBadSlot, at);
          break;
        }
        case opCallProc:
        case opForCompare:
        case opConvert: {
          const std::uint16_t sel = op == opConvert ? rd16(q) : rd16(q + 2);
          if (!kelProcedureEntry(sel)) return fail(kCheckBadSelector, at);
          break;
        }
        case opCallProp:
        case opCallONE:
        case opCallTWO:
        case opCallTHREE:
        case opCallSwitch:
          if (rd16(q) % 4 || rd16(q) / 4 >= kSlotExtent) return fail(kCheckBadSlot, at);
          break;
        case opCallTempONE:
        case opCallTempTWO:
          if (!frameOffset(std::int32_t(rd32(q)), at)) return false;
          if (rd16(q + 4) % 4 || rd16(q + 4) / 4 >= kSlotExtent) return fail(kCheckBadSlot, at);
          break;
        case opTry: {  // a try record is a local of the method
          std::int16_t rec;
          std::memcpy(&rec, q, 2);
          if (rec >= 0 || !frameOffset(rec, at)) return fail(kCheckBadFrameOffset, at);
          tryRecords.push_back(rec);
          break;
        }
        case opEndTry: {  // names one of the method's try records (checked when the walk ends)
          std::int16_t rec;
          std::memcpy(&rec, q, 2);
          if (rec >= 0 || !frameOffset(rec, at)) return fail(kCheckBadFrameOffset, at);
          endRecords.push_back(rec);
          break;
        }
        case opQuery:
          len += 2u * rd16(q);
          if (rd16(q) > 64) return fail(kCheckTruncated, at);
          break;
        case opSwitchMenu: {
          const std::uint32_t n = rd16(q);
          if (n > 64) return fail(kCheckTruncated, at);
          len += 4 * (n + 1);
          break;
        }
        case opPopStack:
          if (rd16(q) & 3) return fail(kCheckBadFrameOffset, at);
          break;
        case opCallDsvt:
          if (q[0] < 4 || (q[0] & 3)) return fail(kCheckBadSlot, at);
          break;
        case opCallDsvtName:
          if (q[0] < 4 || (q[0] & 3) || q[1] == 0) return fail(kCheckBadSlot, at);
          len += q[1];
          break;
        default: break;
      }
      if (size - pc < len) return fail(kCheckTruncated, at);
      start[pc] = kInstruction;
      for (std::uint32_t i = 1; i < len; ++i) {
        if (start[pc + i] != kFree) return fail(kCheckBadJump, at);
        start[pc + i] = kInside;
      }
      // Where control goes next.
      auto queue = [&](std::int64_t target) {
        if (target < 0 || target >= size) return fail(kCheckBadJump, at);
        pending.push_back(std::uint32_t(target));
        return true;
      };
      switch (op) {
        case opReturn: return true;
        case opJump: return queue(std::int64_t(pc) + 5 + std::int32_t(rd32(q)));
        case opJumpZ:
          if (!queue(std::int64_t(pc) + 5 + std::int32_t(rd32(q)))) return false;
          break;
        case opForCompare:
          if (!queue(std::int64_t(pc) + 9 + std::int32_t(rd32(q + 4)))) return false;
          break;
        case opTry:
          if (!queue(std::int64_t(pc) + 7 + std::int32_t(rd32(q + 2)))) return false;
          break;
        case opSwitchMenu: {
          const std::uint32_t n = rd16(q);
          for (std::uint32_t k = 0; k <= n; ++k) {
            const std::uint32_t e = pc + 3 + 4 * k;
            if (!queue(std::int64_t(e) + std::int32_t(rd32(code + e)))) return false;
          }
          return true;
        }
        default: break;
      }
      pc += len;
    }
  }
};
}  // namespace

namespace {
kelCheckReport checkModule(const std::uint8_t* code, std::uint32_t codeSize, const std::uint32_t* methodStarts,
                           int methodCount, const std::uint32_t* routineStarts, int routineCount,
                           std::uint32_t dataSize, const std::uint32_t* imports, int importCount,
                           const std::vector<std::uint8_t>* importSites) {
  if (!code || codeSize == 0 || codeSize > kAreaSpan || methodCount < 0 || routineCount < 0 || importCount < 0 ||
      methodCount + routineCount <= 0 || (methodCount && !methodStarts) || (routineCount && !routineStarts) ||
      (importCount && !imports) || (importSites && importSites->size() < codeSize))
    return kelCheckReport{kCheckTruncated, 0};
  Checker c{code,        codeSize,
            dataSize,    std::vector<std::uint32_t>(imports, imports + importCount),
            importSites, std::vector<std::uint8_t>(codeSize + 1, kFree),
            {},          {}};
  std::sort(c.imports.begin(), c.imports.end());
  for (int i = 0; i < methodCount; ++i) {
    if (methodStarts[i] >= codeSize) return kelCheckReport{kCheckTruncated, methodStarts[i]};
    if (c.start[methodStarts[i]] != kFree) return kelCheckReport{kCheckBadJump, methodStarts[i]};
    c.start[methodStarts[i]] = kMethodEntry;
  }
  for (int i = 0; i < routineCount; ++i) {
    if (routineStarts[i] >= codeSize) return kelCheckReport{kCheckTruncated, routineStarts[i]};
    if (c.start[routineStarts[i]] != kFree) return kelCheckReport{kCheckBadJump, routineStarts[i]};
    c.start[routineStarts[i]] = kRoutineEntry;
  }
  for (int i = 0; i < methodCount; ++i)
    if (!c.method(methodStarts[i])) return c.report;
  for (int i = 0; i < routineCount; ++i)
    if (!c.routine(routineStarts[i])) return c.report;
  // A call reaches a method entry: one of the given methods, or a routine of the module that
  // only calls reach (a procedure), which is checked as a method when its first call is met.
  for (size_t k = 0; k < c.targets.size(); ++k) {
    const auto [at, to] = c.targets[k];
    if (to < 0 || to >= std::int64_t(codeSize)) return kelCheckReport{kCheckBadJump, at};
    const std::uint32_t target = std::uint32_t(to);
    if (c.start[target] == kMethodEntry) continue;
    if (c.start[target] != kFree) return kelCheckReport{kCheckBadJump, at};
    c.start[target] = kMethodEntry;
    if (!c.method(target)) return c.report;
  }
  // Binding writes each import's entry into its call's operand: into no other walked byte.
  if (importSites)
    for (std::uint32_t at = 0; at < codeSize; ++at) {
      if (!(*importSites)[at]) continue;
      const bool call =
          at > 0 && c.start[at - 1] == kInstruction && (code[at - 1] == opCallExt || code[at - 1] == opCallExtRet);
      bool unwalked = at + 4 <= codeSize;
      for (std::uint32_t i = at; i < at + 4 && unwalked; ++i) unwalked = c.start[i] == kFree;
      if (!call && !unwalked) return kelCheckReport{kCheckBadImport, at};
    }
  return kelCheckReport{};
}
}  // namespace

kelCheckReport kelCheckCode(const std::uint8_t* code, std::uint32_t codeSize, const std::uint32_t* methodStarts,
                            int methodCount, std::uint32_t dataSize, const std::uint32_t* imports, int importCount) {
  if (methodCount <= 0 || !methodStarts) return kelCheckReport{kCheckTruncated, 0};
  return checkModule(code, codeSize, methodStarts, methodCount, nullptr, 0, dataSize, imports, importCount, nullptr);
}

kelCheckReport kelCheckModuleCode(const std::uint8_t* code, std::uint32_t codeSize, const std::uint32_t* methodStarts,
                                  int methodCount, const std::uint32_t* routineStarts, int routineCount,
                                  std::uint32_t dataSize, const std::uint32_t* imports, int importCount) {
  return checkModule(code, codeSize, methodStarts, methodCount, routineStarts, routineCount, dataSize, imports,
                     importCount, nullptr);
}

kelCheckReport kelCheckModuleCodeAt(const std::uint8_t* code, std::uint32_t codeSize, const std::uint32_t* methodStarts,
                                    int methodCount, const std::uint32_t* routineStarts, int routineCount,
                                    std::uint32_t dataSize, const std::vector<std::uint8_t>& importSites) {
  return checkModule(code, codeSize, methodStarts, methodCount, routineStarts, routineCount, dataSize, nullptr, 0,
                     &importSites);
}

}  // namespace kelexec
