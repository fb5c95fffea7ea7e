// Loops in translated form. At a loop's jump back, the instructions from the loop's head to
// that jump are walked once with a stack of the cells they push: each sequence the
// interpreter computes inline becomes one operation over the values of its cells, each call of
// a slot routine or a procedure a call with the same words, each branch a jump between
// operations, and anything else a place where the interpreter takes over.
//
// Each entry checks the loop's code against the translation and every value's class table,
// class and state in one comparison of its header; no operation changes any of them, so the
// operations check only what the values hold, and leave to the interpreter, before they change
// anything, wherever the instructions would raise an error. After a call every value is checked
// again. The interpreter then goes on at that instruction (or after the call) with the words the
// pushes before it would have left on the stack, so every result and every error comes from
// where it came before. A property read into a temporary with the store of that temporary after
// it is one operation, which the forms engine may answer at its place (kelReadSiteCalls) while
// nothing the read went through has changed; otherwise both calls run as above.
#include "EXECUTE/loops.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "EXECUTE/operands.h"
#include "kelexec/EXECUTE/opcodes.h"

namespace kelexec {

namespace loops {

constexpr int kMaxSlots = 32;               // cells a loop names
constexpr int kMaxOps = 128;                // operations of a loop
constexpr int kMaxExits = 96;               // places the interpreter takes over at
constexpr int kMaxDepth = 12;               // words the walk holds on its stack
constexpr std::uint32_t kMaxLength = 4096;  // bytes of code translated
// Stack room an entry needs: the words an exit writes, above the margin the pushes keep.
constexpr std::uint32_t kEntryRoom = 256 + 4 * kMaxDepth + 16;
// Entries after which a loop that rarely goes round in translated form is left to the
// interpreter.
constexpr std::uint32_t kTrialEntries = 64;

// The header of a value (its class table's handle, class and state flags) as one word, and the
// parts of it that the operations compare.
inline std::uint64_t header(const kelDatum* d) {
  std::uint64_t w;
  std::memcpy(&w, d, sizeof w);
  return w;
}
constexpr std::uint64_t kStateBits = std::uint64_t(kelFlagAssigned | kelFlagBlank | kelFlagError) << 40;
constexpr std::uint64_t kClassBits = std::uint64_t(0xFF) << 32;
constexpr std::uint64_t kTableBits = 0xFFFFFFFFull | kClassBits;
constexpr std::uint64_t kPlainBits = kTableBits | kStateBits;  // table, class, plainly assigned
constexpr std::uint64_t kAssignedBit = std::uint64_t(kelFlagAssigned) << 40;
// Every payload follows the six bytes of the header.
static_assert(sizeof(kelDatum) == 6 && sizeof(kelSmallInt) == 8 && sizeof(kelLongInt) == 10);

// Payloads by class (the operations know each operand's class once its header compared).
inline std::int64_t intOf(const kelDatum* d, std::uint8_t cls) {
  if (cls == kelClassSmallInt) {
    std::int16_t v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(d) + 6, 2);
    return v;
  }
  std::int32_t v;
  std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(d) + 6, 4);
  return v;
}
inline double realOf(const kelDatum* d, std::uint8_t cls) {
  if (cls == kelClassNumber) {
    double v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(d) + 6, 8);
    return v;
  }
  return double(intOf(d, cls));
}
inline void putInt(kelDatum* d, std::uint8_t cls, std::int64_t w) {
  if (cls == kelClassSmallInt) {
    const std::int16_t v = std::int16_t(std::uint16_t(std::uint64_t(w)));
    std::memcpy(reinterpret_cast<std::uint8_t*>(d) + 6, &v, 2);
  } else {
    const std::int32_t v = std::int32_t(std::uint32_t(std::uint64_t(w)));
    std::memcpy(reinterpret_cast<std::uint8_t*>(d) + 6, &v, 4);
  }
}
inline void putReal(kelDatum* d, double v) { std::memcpy(reinterpret_cast<std::uint8_t*>(d) + 6, &v, 8); }
inline bool isInteger(std::uint8_t cls) { return cls == kelClassSmallInt || cls == kelClassLongInt; }
inline bool isNumeric(std::uint8_t cls) { return isInteger(cls) || cls == kelClassNumber; }
inline bool inRange(std::uint8_t cls, std::int64_t w) {
  return cls == kelClassSmallInt ? w >= -32768 && w <= 32767 : w >= INT32_MIN && w <= INT32_MAX;
}

// Where a cell of the loop comes from.
enum SlotKind : std::uint8_t {
  kFrameSlot,  // a local or temporary: the frame's cell plus the offset
  kDataSlot,   // a constant or module variable: the data block's cell plus the offset
  kArgSlot,    // an argument: the cell its caller passed, in the frame's word at the offset
  kWordSlot,   // a plain number pushed as it stands (a property id): the offset is the word
};
struct Slot {
  std::uint8_t kind;
  bool written;  // written by an operation: it must be a value on the stack
  std::int32_t off;
  std::uint64_t expect;  // its value's header, plainly assigned, as the walk found it
  bool operand;          // an operation's operand (else only a word an exit writes)
};

enum OpKind : std::uint8_t {
  kBack,       // round again (the loop's jump back), unless a break is pending
  kExit,       // the interpreter takes over
  kJump,       // to another operation
  kJumpZ,      // x a Logical: on to `to` when false
  kForInt,     // the loop test over integers: x the counter, y the end, z the step (or none)
  kForReal,    // the same over numbers
  kModInt,     // z = x mod y, integers of one class
  kAbsInt,     // z = abs(x)
  kModNumber,  // z = x mod y into a Number
  kBinInt,     // z = x op y, integers into an integer class
  kBinReal,    // z = x op y into a Number
  kCompare,    // z = x op y, a Logical
  kStore,      // z = x
  kStepInt,    // z stepped by one or by y
  kStepReal,
  // The same for LongInt operands alone (no step of a loop test).
  kForLong,
  kModLong,
  kBinLong,
  kStoreLong,
  kStepLong,
  // Two operations in one: a comparison and the JumpZ after it on its result; an operator and
  // the store of its result after it; the step of a loop's counter, the jump back and the
  // loop test (a kForLong) of the first operation.
  kCompareJumpZ,
  kBinLongStore,
  kStepLongBack,
  // The same over Numbers: an operator into a Number and the store of it into a Number; a
  // Number counter's step by one, the jump back and the loop test (a kForReal) of the first.
  kBinRealStore,
  kStepRealBack,
  // A Mod into a Number of two integers (a LongInt beside a SmallInt): the integer remainder.
  kModIntNumber,
  // A routine the instruction calls (a slot routine of the receiver's class table, or a
  // procedure), with the words it takes; the interpreter takes over after it when the call
  // changed any value the operations use.
  kCallSlot,
  kCallProc,
  // A property read into a temporary (a kCallSlot) and the store of that temporary into a
  // variable after it (another): the place the forms engine answers both at.
  kCallRead,
  kOpKinds
};

struct Op {
  const void* go = nullptr;  // the handler, set on the first run
  kelDatum* x = nullptr;
  kelDatum* y = nullptr;
  kelDatum* z = nullptr;
  std::uint8_t kind = kExit;
  std::uint8_t sx = 0xFF, sy = 0xFF, sz = 0xFF;  // the operands' slots; 0xFF for none
  std::uint8_t fast = 0;                         // kelFastKind of an operator; a step's sign
  std::uint8_t cls = 0;                          // the result's class
  std::uint8_t cx = 0, cy = 0, cz = 0;           // the operands' classes
  std::uint8_t checked = 0;                      // an integer result out of range raises
  std::int16_t to = -1;                          // where a branch goes
  std::uint16_t exit = 0;                        // where the interpreter takes over
  std::uint16_t call = 0;                        // a call's slot offset or selector
  std::uint8_t count = 0;                        // and the slots of its words, the first on top
  std::uint8_t words[4] = {};
  std::uint8_t site = 0;                         // a read's place (kCallRead)
};
constexpr int kMaxCallWords = 4;
constexpr int kMaxReadSites = 4;  // reads of a loop answered at their places

// A place the interpreter takes over: the instruction (as an offset from the loop's head) and
// the slots of the words on the stack there, bottom first.
struct Exit {
  std::int32_t at;
  std::uint8_t depth;
  std::uint8_t words[kMaxDepth];
};

struct Loop {
  const std::uint8_t* head = nullptr;
  std::vector<std::uint8_t> code;  // the bytes from the head through the jump back
  bool usable = false;
  bool bound = false;  // the handlers are set
  Slot slots[kMaxSlots] = {};
  int slotCount = 0;
  Op ops[kMaxOps];
  int opCount = 0;
  Exit exits[kMaxExits] = {};
  int exitCount = 0;
  kelReadSite sites[kMaxReadSites] = {};
  int siteCount = 0;
  std::uint32_t cells[kMaxSlots] = {};  // the cells the operations were last set up over
  kelDatum* values[kMaxSlots] = {};      // and their values
  // The operations' values with the headers they must keep, for the check after a call.
  struct Check {
    const kelDatum* value;
    std::uint64_t expect;
  };
  Check checks[kMaxSlots] = {};
  int checkCount = 0;
  bool set = false;
  int running = 0;  // runs under way (a routine a loop calls may run the loop again)
  std::uint32_t setUps = 0;  // counts the set-ups (one in a routine's run of this loop shows)
  std::uint32_t entries = 0;
  std::uint32_t misses = 0;  // arrivals whose values the operations could not take
  std::uint64_t passes = 0;
};

std::unique_ptr<Loop> gCache[kLoopCacheSize];
bool gEnabled = true;
kelLoopCounts gCounts = {};
const kelReadSiteCalls* gReadCalls = nullptr;

// A property read (a slot call of the receiver, the property id and a temporary) followed by the
// store of that temporary into a variable becomes one operation whose place the forms engine
// may answer at. The store stays an operation of its own after it, for a branch that goes there.
void markReads(Loop& L) {
  for (int i = 0; i + 1 < L.opCount && L.siteCount < kMaxReadSites; ++i) {
    Op& read = L.ops[i];
    const Op& store = L.ops[i + 1];
    const unsigned slot = read.call / 4;
    if (read.kind != kCallSlot || store.kind != kCallSlot || (read.call & 3) || read.count != 3 ||
        (slot != kelSlotGetPropertyAny && slot != kelSlotGetPropertyAny + 1) || L.slots[read.words[1]].kind != kWordSlot ||
        store.call != 4 * kelSlotConvertInto || store.count != 2 || store.words[0] != read.words[2] ||
        L.slots[read.words[0]].kind == kWordSlot || L.slots[store.words[1]].kind == kWordSlot)
      continue;
    read.kind = kCallRead;
    read.site = std::uint8_t(L.siteCount++);
  }
}

// A translation refused, or given up: the loop stays with the interpreter.
void refuse(Loop& L) {
  L.usable = false;
  ++gCounts.refused;
  gRefusedLoops[kelLoopIndex(L.head)] = L.head;
}

// The length of the instruction at p, 0 when it does not end before `end`.
std::uint32_t instructionLength(const std::uint8_t* p, const std::uint8_t* end) {
  if (p >= end || *p >= kOpcodeCount) return 0;
  const kelOpcodeLayout& L = kelLayoutOf(*p);
  const std::size_t room = std::size_t(end - p);
  if (room < std::size_t(L.fixedBytes)) return 0;
  std::size_t n = std::size_t(L.fixedBytes);
  switch (*p) {
    case opPushRefCode: n += rd16(p + 1); break;
    case opUnInitList: n += rd32(p + 3); break;
    case opQuery: n += 2 * std::size_t(rd16(p + 1)); break;
    case opSwitchMenu: n += 4 * (std::size_t(rd16(p + 1)) + 1); break;
    case opCallDsvtName: n += p[2]; break;
    default: break;
  }
  return n <= room ? std::uint32_t(n) : 0;
}

// The cell of a slot in a frame, and the value it addresses (null when the cell holds none the
// operations may use).
kelDatum* resolve(const Slot& s, std::uint32_t frame, std::uint32_t dataBase, std::uint32_t* cell) {
  switch (s.kind) {
    case kFrameSlot: *cell = frame + std::uint32_t(s.off); break;
    case kDataSlot: *cell = dataBase + std::uint32_t(s.off); break;
    case kWordSlot: *cell = std::uint32_t(s.off); return nullptr;  // no value: never an operand
    default: {
      const std::int64_t at = std::int64_t(frame - kAddressBase) + s.off;
      if (at < 0 || at > std::int64_t(kStackBytes) - 4 || kelStackTags[at >> 2] != kValueCell) {
        *cell = 0;
        return nullptr;
      }
      *cell = rd32(kelStackMemory + at);
      break;
    }
  }
  return s.written ? stackDatum(*cell) : operandDatum(*cell);
}

// The walk that translates a loop.
struct Translator {
  Loop& L;
  const std::uint8_t* head;
  const std::uint8_t* jump;
  std::uint32_t frame, dataBase;
  std::uint8_t stack[kMaxDepth] = {};
  int depth = 0;
  bool live = true;
  struct Fixup {
    int op;
    const std::uint8_t* target;
  };
  std::vector<Fixup> fixups;  // branches forward inside the loop
  std::vector<Fixup> outs;    // branches out of the loop (the target's exit in `op`'s `to` later)
  std::vector<int> outExits;

  int slot(SlotKind kind, std::int32_t off) {
    for (int i = 0; i < L.slotCount; ++i)
      if (L.slots[i].kind == kind && L.slots[i].off == off) return i;
    if (L.slotCount == kMaxSlots) return -1;
    L.slots[L.slotCount] = Slot{kind, false, off, 0, false};
    return L.slotCount++;
  }
  kelDatum* observe(int s) {
    std::uint32_t cell;
    return resolve(L.slots[s], frame, dataBase, &cell);
  }
  bool push(int s) {
    if (s < 0 || depth == kMaxDepth) return false;
    stack[depth++] = std::uint8_t(s);
    return true;
  }
  int top(int k) const { return stack[depth - 1 - k]; }
  // A place the interpreter takes over at `at`, with the words the walk holds.
  int exitAt(const std::uint8_t* at) {
    if (L.exitCount == kMaxExits) return -1;
    Exit& e = L.exits[L.exitCount];
    e.at = std::int32_t(at - head);
    e.depth = std::uint8_t(depth);
    std::memcpy(e.words, stack, std::size_t(depth));
    return L.exitCount++;
  }
  int emit(const Op& op) {
    if (L.opCount == kMaxOps) return -1;
    L.ops[L.opCount] = op;
    return L.opCount++;
  }
  // An operation that leaves to the interpreter at `at` when it cannot run.
  bool emitAt(Op op, const std::uint8_t* at) {
    const int e = exitAt(at);
    if (e < 0) return false;
    op.exit = std::uint16_t(e);
    return emit(op) >= 0;
  }
  // The interpreter takes over at `at`; the walk goes on dead until a branch target.
  bool leaveAt(const std::uint8_t* at) {
    Op op;
    op.kind = kExit;
    if (!emitAt(op, at)) return false;
    live = false;
    return true;
  }
  // The branch of operation `op` to `target`, with the walk's stack as it is after the branch.
  bool branch(int op, const std::uint8_t* target) {
    if (target >= head && target <= jump) {
      if (depth != 0) return false;
      if (target == head) {
        L.ops[op].to = -2;  // round again: set to the jump back's operation at the end
        return true;
      }
      fixups.push_back({op, target});
      return true;
    }
    const int e = exitAt(target);
    if (e < 0) return false;
    outs.push_back({op, target});
    outExits.push_back(e);
    return true;
  }
  // Operand `which` (x, y, z) of an operation is slot s, whose value v the walk found.
  void operand(Op& op, int which, int s, const kelDatum* v) {
    const std::uint8_t cls = v->classId;
    L.slots[s].expect = (header(v) & kTableBits) | kAssignedBit;
    L.slots[s].operand = true;
    if (which == 0) op.sx = std::uint8_t(s), op.cx = cls;
    if (which == 1) op.sy = std::uint8_t(s), op.cy = cls;
    if (which == 2) op.sz = std::uint8_t(s), op.cz = cls;
  }
  // A slot whose value the instruction takes only from the stack (a result, a step, a tested
  // Logical): false, with nothing marked, when it is not there.
  bool onStack(int s) {
    if (L.slots[s].written) return true;
    L.slots[s].written = true;
    if (observe(s)) return true;
    L.slots[s].written = false;
    return false;
  }

  // One instruction; false when the loop cannot be translated.
  bool step(const std::uint8_t*& p) {
    const std::uint8_t* const at = p;
    const std::uint32_t len = instructionLength(p, jump);
    if (!len) return false;
    p += len;
    switch (*at) {
      case opPushRefStack:
        if (push(slot(kFrameSlot, std::int32_t(rd32(at + 1))))) return true;
        return leaveAt(at);
      case opPushRefData:
        if (push(slot(kDataSlot, std::int32_t(rd32(at + 1))))) return true;
        return leaveAt(at);
      case opPushLong:
        if (push(slot(kWordSlot, std::int32_t(rd32(at + 1))))) return true;
        return leaveAt(at);
      case opPushValRef: {
        const std::int32_t off = std::int32_t(rd32(at + 1));
        if (off >= kFrameArgs && (off & 3) == 0 && push(slot(kArgSlot, off))) return true;
        return leaveAt(at);
      }
      case opSwitchStack:
        if (depth < 2) return leaveAt(at);
        std::swap(stack[depth - 1], stack[depth - 2]);
        return true;
      case opPopTemp:
        if (depth < 1) return leaveAt(at);
        --depth;
        return true;
      case opPopStack: {
        const std::uint16_t bytes = rd16(at + 1);
        if ((bytes & 3) || bytes / 4 > depth) return leaveAt(at);
        depth -= bytes / 4;
        return true;
      }
      case opCallProc: return procedure(at);
      case opForCompare: return loopTest(at);
      case opCallTempTWO: return binary(at);
      case opCallSwitch:
        if (depth < 2) return leaveAt(at);
        return store(at, top(0), top(1), rd16(at + 1), 2);
      case opCallTWO: {
        if (depth < 2) return leaveAt(at);
        const int s = top(1);
        const kelDatum* v = observe(s);
        const kelFastOp* f = v ? fastOpOf(v, rd16(at + 1)) : nullptr;
        if (f && f->kind == kelFastStore) return store(at, s, top(0), rd16(at + 1), 2);
        if (f && (f->kind == kelFastStepUp || f->kind == kelFastStepDown)) return stepBy(at, s, top(0), *f, 2);
        return callSlot(at, rd16(at + 1), {s, top(0)}, 2, -1, at + 4);
      }
      case opCallONE: {
        if (depth < 1) return leaveAt(at);
        const kelDatum* v = observe(top(0));
        const kelFastOp* f = v ? fastOpOf(v, rd16(at + 1)) : nullptr;
        if (f && (f->kind == kelFastIncrement || f->kind == kelFastDecrement)) return stepBy(at, top(0), -1, *f, 1);
        return callSlot(at, rd16(at + 1), {top(0)}, 1, -1, at + 4);
      }
      case opJumpZ: {
        if (depth < 1 || !onStack(top(0))) return leaveAt(at);
        Op op;
        op.kind = kJumpZ;
        const kelDatum* v = observe(top(0));
        if (!v || v->classId != kelClassLogical) return leaveAt(at);
        operand(op, 0, top(0), v);
        const int e = exitAt(at);
        if (e < 0) return false;
        op.exit = std::uint16_t(e);
        const int k = emit(op);
        if (k < 0) return false;
        --depth;
        const std::uint8_t* target = p + std::int32_t(rd32(at + 1));
        if (target < at && target != head) return false;
        return branch(k, target);
      }
      case opJump: {
        const std::uint8_t* target = p + std::int32_t(rd32(at + 1));
        if (target < at && target != head) return leaveAt(at);
        Op op;
        op.kind = kJump;
        const int k = emit(op);
        if (k < 0 || !branch(k, target)) return false;
        live = false;
        return true;
      }
      default: return leaveAt(at);
    }
  }

  // A call of the instruction at `at` with the words `w` (the first on top of the stack); the
  // interpreter takes over after it, with the walk's stack as it is then, when the call changed
  // a value the operations use. The instruction pops `pops` words and pushes `pushed` (or none).
  bool call(const std::uint8_t* at, OpKind kind, std::uint16_t id, const int* w, int n, int pops, int pushed,
            const std::uint8_t* next) {
    if (n > kMaxCallWords || depth < pops) return leaveAt(at);
    Op op;
    op.kind = kind;
    op.call = id;
    for (int i = 0; i < n; ++i) {
      if (w[i] < 0) return leaveAt(at);
      op.words[op.count++] = std::uint8_t(w[i]);
    }
    depth -= pops;
    if (pushed >= 0 && !push(pushed)) return false;
    const int e = exitAt(next);
    if (e < 0) return false;
    op.exit = std::uint16_t(e);
    return emit(op) >= 0;
  }

  // A slot routine's call with the words given (the first the receiver).
  bool callSlot(const std::uint8_t* at, unsigned slotOffset, std::initializer_list<int> w, int pops, int pushed,
                const std::uint8_t* next) {
    return call(at, kCallSlot, std::uint16_t(slotOffset), w.begin(), int(w.size()), pops, pushed, next);
  }

  // An inline Mod or Abs: the operands from the top, the result below them.
  bool procedure(const std::uint8_t* at) {
    int words = 0;
    const std::uint16_t selector = rd16(at + 3);
    const kelFastProc fast = kelInlineProcedure(selector, &words);
    if (!words || depth < words + 1 || fast.kind == kelFastProcForCompare) {
      // Any other procedure of a fixed argument list is called.
      const int n = kelFixedProcedureWords(selector);
      if (n < 1 || n > kMaxCallWords || depth < n) return leaveAt(at);
      int w[kMaxCallWords];
      for (int i = 0; i < n; ++i) w[i] = top(i);
      return call(at, kCallProc, selector, w, n, n, -1, at + 5);
    }
    const int x = top(0), y = words > 1 ? top(1) : -1, z = top(words);
    if (!onStack(z)) return leaveAt(at);
    const kelDatum *vx = observe(x), *vy = y >= 0 ? observe(y) : nullptr, *vz = observe(z);
    if (!vx || (y >= 0 && !vy) || !vz) return leaveAt(at);
    Op op;
    switch (fast.kind) {
      case kelFastProcMod:
      case kelFastProcAbs:
        if (vx->classId != fast.classId || vz->classId != fast.classId || (vy && vy->classId != fast.classId))
          return leaveAt(at);
        op.kind = fast.kind == kelFastProcMod ? kModInt : kAbsInt;
        op.cls = fast.classId;
        operand(op, 0, x, vx);
        if (vy) operand(op, 1, y, vy);
        break;
      case kelFastProcModNumber:
        if (!vy) return leaveAt(at);
        if (!isNumeric(vx->classId) || !isNumeric(vy->classId) || vz->classId != kelClassNumber) return leaveAt(at);
        op.kind = kModNumber;
        operand(op, 0, x, vx);
        operand(op, 1, y, vy);
        break;
      default: return leaveAt(at);
    }
    operand(op, 2, z, vz);
    if (!emitAt(op, at)) return false;
    depth -= words + 1;
    return true;
  }

  // The loop test: the counter on top, the end below it, the step below that.
  bool loopTest(const std::uint8_t* at) {
    int words = 0;
    const kelFastProc fast = kelInlineProcedure(rd16(at + 3), &words);
    if (fast.kind != kelFastProcForCompare || depth < words) return leaveAt(at);
    const int c = top(0), e = top(1), s = words > 2 ? top(2) : -1;
    const kelDatum *vc = observe(c), *ve = observe(e), *vs = s >= 0 ? observe(s) : nullptr;
    if (!vc || !ve || (s >= 0 && !vs) || !isNumeric(vc->classId) || !isNumeric(ve->classId) ||
        (vs && !isNumeric(vs->classId)))
      return leaveAt(at);
    Op op;
    const bool integers = vc->classId != kelClassNumber && isInteger(ve->classId) && (!vs || isInteger(vs->classId));
    op.kind = integers ? kForInt : kForReal;
    operand(op, 0, c, vc);
    operand(op, 1, e, ve);
    if (vs) operand(op, 2, s, vs);
    const int ex = exitAt(at);
    if (ex < 0) return false;
    op.exit = std::uint16_t(ex);
    const int k = emit(op);
    if (k < 0) return false;
    depth -= words;
    return branch(k, at + 9 + std::int32_t(rd32(at + 5)));
  }

  // An operator into its temporary: the receiver on top, the operand below it.
  bool binary(const std::uint8_t* at) {
    if (depth < 2) return leaveAt(at);
    const int l = top(0), r = top(1);
    const int t = slot(kFrameSlot, std::int32_t(rd32(at + 1)));
    if (t < 0 || !onStack(t)) return leaveAt(at);
    const kelDatum *vl = observe(l), *vr = observe(r), *vz = observe(t);
    const kelFastOp* f = vl ? fastOpOf(vl, rd16(at + 5)) : nullptr;
    // An operator of another class (a String's, ...) calls its slot routine.
    if (!f || f->kind == kelFastNone) return callSlot(at, rd16(at + 5), {l, r, t}, 2, t, at + 8);
    if (!vr || !vz || f->kind == kelFastNone || f->kind >= kelFastStore || vz->classId != f->resultClass ||
        !isNumeric(vl->classId) || !isNumeric(vr->classId))
      return leaveAt(at);
    Op op;
    op.fast = f->kind;
    op.cls = f->resultClass;
    op.checked = f->checked;
    if (f->kind >= kelFastLess)
      op.kind = kCompare;
    else if (f->resultClass == kelClassNumber && f->kind != kelFastMul)
      op.kind = kBinReal;
    else if (isInteger(f->resultClass) && isInteger(vl->classId) && isInteger(vr->classId))
      op.kind = kBinInt;
    else
      return leaveAt(at);
    operand(op, 0, l, vl);
    operand(op, 1, r, vr);
    operand(op, 2, t, vz);
    if (!emitAt(op, at)) return false;
    depth -= 2;
    return push(t) || leaveAt(at);
  }

  // The value of slot s stored into slot t by a store slot (the instruction pops `words`).
  bool store(const std::uint8_t* at, int s, int t, unsigned slotOffset, int words) {
    const kelDatum* vs = observe(s);
    const kelFastOp* f = vs ? fastOpOf(vs, slotOffset) : nullptr;
    // A value of another class is stored by its slot routine (the value, then the target).
    if (!f || f->kind == kelFastNone) return callSlot(at, slotOffset, {s, t}, words, -1, at + 4);
    if (!onStack(t)) return leaveAt(at);
    const kelDatum* vt = observe(t);
    if (!f || !vt || f->kind != kelFastStore || vt->classId != f->resultClass) return leaveAt(at);
    const bool fits = f->resultClass == kelClassNumber     ? isNumeric(vs->classId)
                      : f->resultClass == kelClassLongInt ? isInteger(vs->classId)
                                                          : vs->classId == kelClassSmallInt;
    if (!fits) return leaveAt(at);
    Op op;
    op.kind = kStore;
    op.cls = f->resultClass;
    operand(op, 0, s, vs);
    operand(op, 2, t, vt);
    if (!emitAt(op, at)) return false;
    depth -= words;
    return true;
  }

  // The value of slot v stepped by one, or by the value of slot `by` (the instruction pops
  // `words`).
  bool stepBy(const std::uint8_t* at, int v, int by, const kelFastOp& f, int words) {
    if (!onStack(v) || (by >= 0 && !onStack(by))) return leaveAt(at);
    const kelDatum* vv = observe(v);
    const kelDatum* vb = by >= 0 ? observe(by) : nullptr;
    if (!vv || (by >= 0 && !vb) || vv->classId != f.resultClass || !isNumeric(f.resultClass) ||
        (vb && !isNumeric(vb->classId)) || (vb && isInteger(f.resultClass) && !isInteger(vb->classId)))
      return leaveAt(at);
    Op op;
    op.kind = f.resultClass == kelClassNumber ? kStepReal : kStepInt;
    op.cls = f.resultClass;
    op.checked = f.checked;
    op.fast = f.kind == kelFastIncrement || f.kind == kelFastStepUp ? 1 : 0;
    operand(op, 2, v, vv);  // the step keeps the value's state flags
    if (vb) operand(op, 1, by, vb);
    if (!emitAt(op, at)) return false;
    depth -= words;
    return true;
  }

  bool translate() {
    // Exit 0: a pending break, at the head.
    if (exitAt(head) != 0) return false;
    const std::uint8_t* p = head;
    while (p < jump) {
      bindAt(p);
      if (!live) {
        const std::uint32_t n = instructionLength(p, jump);
        if (!n) return false;
        p += n;
        continue;
      }
      if (!step(p)) return false;
    }
    if (p != jump) return false;
    bindAt(p);
    if (!live) return false;  // nothing in translated form reaches the jump back
    if (depth != 0) return false;
    Op back;
    back.kind = kBack;
    back.exit = 0;
    const int b = emit(back);
    if (b < 0 || !fixups.empty()) return false;  // a branch into the middle of an instruction
    for (int i = 0; i < L.opCount; ++i)
      if (L.ops[i].to == -2) L.ops[i].to = std::int16_t(b);
    shorten();
    for (std::size_t i = 0; i < outs.size(); ++i) {
      Op op;
      op.kind = kExit;
      op.exit = std::uint16_t(outExits[i]);
      const int k = emit(op);
      if (k < 0) return false;
      L.ops[outs[i].op].to = std::int16_t(k);
    }
    return true;
  }
  // The operations over LongInt values alone take their own forms, and pairs that follow each
  // other run as one (a branch to the second of a pair still finds it as it was).
  void shorten() {
    const auto longs = [](std::uint8_t a, std::uint8_t b) { return a == kelClassLongInt && b == kelClassLongInt; };
    for (int i = 0; i < L.opCount; ++i) {
      Op& op = L.ops[i];
      if (op.kind == kForInt && longs(op.cx, op.cy) && op.sz == 0xFF) op.kind = kForLong;
      if (op.kind == kModInt && op.cls == kelClassLongInt) op.kind = kModLong;
      if (op.kind == kModNumber && isInteger(op.cx) && isInteger(op.cy)) op.kind = kModIntNumber;
      if (op.kind == kBinInt && op.cls == kelClassLongInt && longs(op.cx, op.cy)) op.kind = kBinLong;
      if (op.kind == kStore && longs(op.cls, op.cx)) op.kind = kStoreLong;
      if (op.kind == kStepInt && op.cls == kelClassLongInt && op.sy == 0xFF) op.kind = kStepLong;
    }
    for (int i = 0; i + 1 < L.opCount; ++i) {
      Op &a = L.ops[i], &b = L.ops[i + 1];
      if (a.kind == kCompare && b.kind == kJumpZ && b.sx == a.sz) a.kind = kCompareJumpZ;
      if (a.kind == kBinLong && b.kind == kStoreLong && b.sx == a.sz) a.kind = kBinLongStore;
      if (a.kind == kStepLong && b.kind == kBack && L.ops[0].kind == kForLong) a.kind = kStepLongBack;
      if (a.kind == kBinReal && b.kind == kStore && b.sx == a.sz && b.cls == kelClassNumber) a.kind = kBinRealStore;
      if (a.kind == kStepReal && a.sy == 0xFF && b.kind == kBack && L.ops[0].kind == kForReal)
        a.kind = kStepRealBack;
    }
  }
  // The branches that reach `p` go to the next operation made; the walk is live there with an
  // empty stack.
  void bindAt(const std::uint8_t* p) {
    bool reached = false;
    for (std::size_t i = 0; i < fixups.size();) {
      if (fixups[i].target == p) {
        L.ops[fixups[i].op].to = std::int16_t(L.opCount);
        fixups.erase(fixups.begin() + std::ptrdiff_t(i));
        reached = true;
      } else {
        ++i;
      }
    }
    if (!reached) return;
    if (live && depth != 0) {
      // Reached with words held on both ways in: not translated (a later check refuses).
      fixups.push_back({-1, nullptr});
      return;
    }
    live = true;
    depth = 0;
  }
};

// Sets the operations over the values of this entry's cells; false when a cell holds no value
// the operations may use, or a value's class table, class or state is not what the loop was
// translated for. The cells are kept whichever way (an exit writes them).
bool setUp(Loop& L, std::uint32_t frame, std::uint32_t dataBase) {
  ++L.setUps;
  kelDatum* values[kMaxSlots];
  bool same = L.set, usable = true;
  for (int i = 0; i < L.slotCount; ++i) {
    const Slot& slot = L.slots[i];
    values[i] = resolve(slot, frame, dataBase, &L.cells[i]);
    if (!slot.operand) {
      usable = usable && !(slot.kind == kArgSlot && !L.cells[i]);
      continue;
    }
    usable = usable && values[i] && (header(values[i]) & kPlainBits) == slot.expect;
    same = same && values[i] == L.values[i];
  }
  if (!usable) return false;
  if (same) return true;
  for (int i = 0; i < L.opCount; ++i) {
    Op& op = L.ops[i];
    op.x = op.sx != 0xFF ? values[op.sx] : nullptr;
    op.y = op.sy != 0xFF ? values[op.sy] : nullptr;
    op.z = op.sz != 0xFF ? values[op.sz] : nullptr;
  }
  std::memcpy(L.values, values, sizeof(kelDatum*) * std::size_t(L.slotCount));
  L.checkCount = 0;
  for (int i = 0; i < L.slotCount; ++i)
    if (L.slots[i].operand) L.checks[L.checkCount++] = Loop::Check{values[i], L.slots[i].expect};
  L.set = true;
  return true;
}

// After a routine's call: the values the operations use are still what they were set up over
// (a value of the frame stays where it is; any other is looked up again, since a routine may
// change the areas) and still of their class tables, classes and states. When the routine ran
// this loop meanwhile, everything is set up again.
bool stillSet(Loop& L, std::uint32_t frame, std::uint32_t dataBase, std::uint32_t setUps, std::uint32_t areas) {
  if (L.setUps != setUps) return setUp(L, frame, dataBase);
  if (areas != gAreaChanges)
    for (int i = 0; i < L.slotCount; ++i) {
      const Slot& slot = L.slots[i];
      std::uint32_t cell;
      if (slot.operand && slot.kind != kFrameSlot &&
          (resolve(slot, frame, dataBase, &cell) != L.values[i] || cell != L.cells[i]))
        return setUp(L, frame, dataBase);
    }
  for (int k = 0; k < L.checkCount; ++k)
    if ((header(L.checks[k].value) & kPlainBits) != L.checks[k].expect) return false;
  return true;
}

// The tag a slot's word goes on the stack with, as its push gives it.
inline std::uint8_t tagOf(const Loop& L, int s) { return L.slots[s].kind == kWordSlot ? 0 : kValueCell; }

// Writes the words of a call below the stack top `sp`, as the instruction's pushes would have
// left them; answers where they begin.
std::uint32_t writeWords(const Loop& L, const Op& op, std::uint32_t sp) {
  const std::uint32_t at = sp - 4 * std::uint32_t(op.count);
  for (int i = 0; i < op.count; ++i) {
    wr32(kelStackMemory + at + 4 * std::uint32_t(i), L.cells[op.words[i]]);
    kelStackTags[(at >> 2) + std::uint32_t(i)] = tagOf(L, op.words[i]);
  }
  return at;
}

// A slot routine's call of an operation, its words written below the stack top `sp`; false when
// the loop leaves after it (a break is pending, or a value the operations use changed).
[[gnu::always_inline]] inline bool callSlotOf(Loop& L, const Op& op, std::uint32_t frame, std::uint32_t dataBase,
                                              std::uint32_t sp) {
  const std::uint32_t at = writeWords(L, op, sp), setUps = L.setUps, areas = gAreaChanges;
  gInterp.sp = at;
  kelCallSlotAt(op.call, at, op.count);
  gInterp.sp = sp;
  return !gBreakFlag.load(std::memory_order_relaxed) && stillSet(L, frame, dataBase, setUps, areas);
}

// A comparison of the kind (kelFastLess ... kelFastNotEqual).
template <class T>
inline bool compareAs(std::uint8_t kind, T a, T b) {
  switch (kind) {
    case kelFastLess: return a < b;
    case kelFastGreater: return a > b;
    case kelFastLessEqual: return a <= b;
    case kelFastGreaterEqual: return a >= b;
    case kelFastEqual: return a == b;
    default: return a != b;
  }
}
// The comparison of an operation's operands: integers as integers, anything else as numbers.
inline bool compare(const Op& op) {
  if (isInteger(op.cx) && isInteger(op.cy)) return compareAs(op.fast, intOf(op.x, op.cx), intOf(op.y, op.cy));
  return compareAs(op.fast, realOf(op.x, op.cx), realOf(op.y, op.cy));
}
// An operator's integer result before it is narrowed to its class.
inline std::int64_t arithmetic(std::uint8_t kind, std::int64_t a, std::int64_t b) {
  switch (kind) {
    case kelFastAdd: return a + b;
    case kelFastSub: return a - b;
    case kelFastSubRev: return b - a;
    default: return a * b;
  }
}
inline std::int32_t longOf(const kelDatum* d) {
  std::int32_t v;
  std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(d) + 6, 4);
  return v;
}
inline void putLong(kelDatum* d, std::int32_t v) { std::memcpy(reinterpret_cast<std::uint8_t*>(d) + 6, &v, 4); }
inline void putLogical(kelDatum* d, bool t) {
  const std::uint32_t v = t ? 1 : 0;
  std::memcpy(reinterpret_cast<std::uint8_t*>(d) + 6, &v, 4);
}

// Runs the operations from the first; answers the exit taken, and the passes round the loop.
// The entry has checked every value's class table, class and state (setUp): no operation
// changes any of them (every value an operation writes is plainly assigned already), so the
// operations check only what the values themselves hold (a divisor, a result's range).
[[gnu::noinline]] int runOps(Loop& L, std::uint32_t frame, std::uint32_t dataBase, std::uint32_t sp,
                             std::uint64_t* passes) {
  static const void* const kHandlers[kOpKinds] = {
      &&h_back,      &&h_exit,     &&h_jump,     &&h_jumpZ,      &&h_forInt,        &&h_forReal,
      &&h_modInt,    &&h_absInt,   &&h_modNumber, &&h_binInt,    &&h_binReal,       &&h_compare,
      &&h_store,     &&h_stepInt,  &&h_stepReal, &&h_forLong,    &&h_modLong,       &&h_binLong,
      &&h_storeLong, &&h_stepLong, &&h_compareJumpZ, &&h_binLongStore, &&h_stepLongBack,
      &&h_binRealStore, &&h_stepRealBack, &&h_modIntNumber, &&h_callSlot, &&h_callProc, &&h_callRead,
  };
  if (!L.bound) {
    for (int i = 0; i < L.opCount; ++i) L.ops[i].go = kHandlers[L.ops[i].kind];
    L.bound = true;
  }
  Op* const ops = L.ops;
  const Op* op = ops;
  // Counted where the caller finds it even when a routine the loop calls fails.
  std::uint64_t& n = *passes;
#define KL_NEXT() goto*(++op)->go
#define KL_GO(i)    \
  do {              \
    op = ops + (i); \
    goto* op->go;   \
  } while (0)
#define KL_LEAVE() return op->exit
  goto* op->go;

h_back:
  ++n;
  if (gBreakFlag.load(std::memory_order_relaxed)) KL_LEAVE();
  KL_GO(0);
h_exit:
  KL_LEAVE();
h_jump:
  KL_GO(op->to);
h_jumpZ:
  if (longOf(op->x) == 0) KL_GO(op->to);
  KL_NEXT();
h_forInt : {
  const std::int64_t by = op->z ? intOf(op->z, op->cz) : 1;
  const std::int64_t c = intOf(op->x, op->cx), e = intOf(op->y, op->cy);
  if (by < 0 ? e > c : e < c) KL_GO(op->to);
  KL_NEXT();
}
h_forReal : {
  const double by = op->z ? realOf(op->z, op->cz) : 1;
  const double c = realOf(op->x, op->cx), e = realOf(op->y, op->cy);
  if (!(by < 0 ? !(e > c) : e >= c)) KL_GO(op->to);
  KL_NEXT();
}
h_forLong:
  if (longOf(op->y) < longOf(op->x)) KL_GO(op->to);
  KL_NEXT();
h_modInt : {
  const std::int64_t a = intOf(op->x, op->cls), b = intOf(op->y, op->cls);
  if (b == 0 || (a == INT32_MIN && b == -1)) KL_LEAVE();
  putInt(op->z, op->cls, std::int32_t(a) % std::int32_t(b));
  kelClearErrorStackIfHeld();
  KL_NEXT();
}
h_modLong : {
  const std::int32_t a = longOf(op->x), b = longOf(op->y);
  if (b == 0 || (a == INT32_MIN && b == -1)) KL_LEAVE();
  putLong(op->z, a % b);
  kelClearErrorStackIfHeld();
  KL_NEXT();
}
h_absInt : {
  const std::int64_t a = intOf(op->x, op->cls), r = a < 0 ? -a : a;
  if (r > (op->cls == kelClassSmallInt ? 32767 : INT32_MAX)) KL_LEAVE();
  putInt(op->z, op->cls, r);
  kelClearErrorStackIfHeld();
  KL_NEXT();
}
h_modNumber : {
  double r;
  if (!kelFastNumberRemainder(realOf(op->x, op->cx), realOf(op->y, op->cy), &r)) KL_LEAVE();
  putReal(op->z, r);
  kelClearErrorStackIfHeld();
  KL_NEXT();
}
h_modIntNumber : {
  // The remainder of two integers is exact; a zero takes the receiver's sign, as the remainder
  // of the numbers does.
  const std::int64_t a = intOf(op->x, op->cx), b = intOf(op->y, op->cy);
  if (b == 0) KL_LEAVE();
  const std::int64_t q = a % b;
  putReal(op->z, q == 0 ? std::copysign(0.0, double(a)) : double(q));
  kelClearErrorStackIfHeld();
  KL_NEXT();
}
h_binInt : {
  const std::int64_t w = arithmetic(op->fast, intOf(op->x, op->cx), intOf(op->y, op->cy));
  // An integer out of its class's range raises in the interpreter (after storing it wrapped).
  if (op->checked && !inRange(op->cls, w)) KL_LEAVE();
  putInt(op->z, op->cls, w);
  KL_NEXT();
}
h_binLong : {
  const std::int64_t w = arithmetic(op->fast, longOf(op->x), longOf(op->y));
  if (op->checked && !inRange(kelClassLongInt, w)) KL_LEAVE();
  putLong(op->z, std::int32_t(std::uint32_t(std::uint64_t(w))));
  KL_NEXT();
}
h_binLongStore : {
  const std::int64_t w = arithmetic(op->fast, longOf(op->x), longOf(op->y));
  if (op->checked && !inRange(kelClassLongInt, w)) KL_LEAVE();
  const std::int32_t v = std::int32_t(std::uint32_t(std::uint64_t(w)));
  putLong(op->z, v);
  ++op;  // the store
  putLong(op->z, v);
  KL_NEXT();
}
h_binReal : {
  const double a = realOf(op->x, op->cx), b = realOf(op->y, op->cy);
  putReal(op->z, op->fast == kelFastAdd ? a + b : op->fast == kelFastSub ? a - b : b - a);
  KL_NEXT();
}
h_binRealStore : {
  const double a = realOf(op->x, op->cx), b = realOf(op->y, op->cy);
  const double v = op->fast == kelFastAdd ? a + b : op->fast == kelFastSub ? a - b : b - a;
  putReal(op->z, v);
  ++op;  // the store
  putReal(op->z, v);
  KL_NEXT();
}
h_stepRealBack : {
  putReal(op->z, realOf(op->z, kelClassNumber) + (op->fast ? 1.0 : -1.0));
  ++n;
  ++op;  // the jump back
  if (gBreakFlag.load(std::memory_order_relaxed)) KL_LEAVE();
  op = ops;  // the loop test
  const double by = op->z ? realOf(op->z, op->cz) : 1;
  const double c = realOf(op->x, op->cx), e = realOf(op->y, op->cy);
  if (!(by < 0 ? !(e > c) : e >= c)) KL_GO(op->to);
  KL_NEXT();
}
h_compare:
  putLogical(op->z, compare(*op));
  KL_NEXT();
h_compareJumpZ : {
  const bool t = compare(*op);
  putLogical(op->z, t);
  ++op;  // the JumpZ
  if (!t) KL_GO(op->to);
  KL_NEXT();
}
h_store:
  if (op->cls == kelClassNumber)
    putReal(op->z, realOf(op->x, op->cx));
  else
    putInt(op->z, op->cls, intOf(op->x, op->cx));
  KL_NEXT();
h_storeLong:
  putLong(op->z, longOf(op->x));
  KL_NEXT();
h_stepInt : {
  const std::int64_t by = op->y ? intOf(op->y, op->cy) : 1;
  const std::int64_t w = intOf(op->z, op->cls) + (op->fast ? by : -by);
  if (op->checked && !inRange(op->cls, w)) KL_LEAVE();
  putInt(op->z, op->cls, w);
  KL_NEXT();
}
h_stepLong : {
  const std::int64_t w = std::int64_t(longOf(op->z)) + (op->fast ? 1 : -1);
  if (op->checked && !inRange(kelClassLongInt, w)) KL_LEAVE();
  putLong(op->z, std::int32_t(std::uint32_t(std::uint64_t(w))));
  KL_NEXT();
}
h_stepLongBack : {
  const std::int64_t w = std::int64_t(longOf(op->z)) + (op->fast ? 1 : -1);
  if (op->checked && !inRange(kelClassLongInt, w)) KL_LEAVE();
  putLong(op->z, std::int32_t(std::uint32_t(std::uint64_t(w))));
  ++n;
  ++op;  // the jump back
  if (gBreakFlag.load(std::memory_order_relaxed)) KL_LEAVE();
  op = ops;  // the loop test
  if (longOf(op->y) < longOf(op->x)) KL_GO(op->to);
  KL_NEXT();
}
h_stepReal : {
  const double by = op->y ? realOf(op->y, op->cy) : 1;
  putReal(op->z, realOf(op->z, kelClassNumber) + (op->fast ? by : -by));
  KL_NEXT();
}
// A call: its words go on the stack below the loop's stack top, as the instruction finds them,
// and the stack top is theirs while it runs (a routine that runs script code builds its frames
// below them). After it every value is checked again, and the operations set over this frame's
// values again (a routine may have run this loop in another frame meanwhile).
h_callSlot:
  if (!callSlotOf(L, *op, frame, dataBase, sp)) KL_LEAVE();
  KL_NEXT();
// A property read and the store after it: answered at the read's place while what the forms
// engine keeps there holds; else both run as calls, and the place learns from what they did.
h_callRead : {
  kelReadSite* site = &L.sites[op->site];
  const Op* store = op + 1;
  const std::int32_t id = std::int32_t(L.cells[op->words[1]]);
  if (const kelReadSiteCalls* calls = gReadCalls) {
    kelDatum* receiver = operandDatum(L.cells[op->words[0]]);
    kelDatum* read = operandDatum(L.cells[op->words[2]]);
    kelDatum* target = operandDatum(L.cells[store->words[1]]);
    if (receiver && read && target && calls->answer(site, receiver, id, read, target)) {
      ++gCounts.reads;
      op = store + 1;
      goto* op->go;
    }
  }
  if (!callSlotOf(L, *op, frame, dataBase, sp)) KL_LEAVE();
  ++op;  // the store
  if (!callSlotOf(L, *op, frame, dataBase, sp)) KL_LEAVE();
  if (const kelReadSiteCalls* calls = gReadCalls) {
    const Op& read = op[-1];
    kelDatum* receiver = operandDatum(L.cells[read.words[0]]);
    kelDatum* into = operandDatum(L.cells[read.words[2]]);
    kelDatum* target = operandDatum(L.cells[op->words[1]]);
    if (receiver && into && target) calls->learn(site, receiver, id, into, target);
  }
  KL_NEXT();
}
h_callProc : {
  const std::uint32_t at = writeWords(L, *op, sp), setUps = L.setUps, areas = gAreaChanges;
  gInterp.sp = at;
  kelCallProcedureAt(op->call, at);
  gInterp.sp = sp;
  if (gBreakFlag.load(std::memory_order_relaxed) || !stillSet(L, frame, dataBase, setUps, areas)) KL_LEAVE();
  KL_NEXT();
}
#undef KL_NEXT
#undef KL_GO
#undef KL_LEAVE
}

}  // namespace loops

const std::uint8_t* gRefusedLoops[kLoopCacheSize];

const std::uint8_t* kelRunLoop(const std::uint8_t* head, const std::uint8_t* jump, const std::uint8_t* area,
                               const std::uint8_t* areaEnd, std::uint32_t frame, std::uint32_t dataBase,
                               std::uint32_t* sp) {
  using namespace loops;
  if (!gEnabled || head < area || head >= jump || jump + 5 > areaEnd || std::size_t(jump + 5 - head) > kMaxLength ||
      *sp < kEntryRoom || gBreakFlag.load(std::memory_order_relaxed))
    return nullptr;
  const std::size_t length = std::size_t(jump + 5 - head);
  const int index = kelLoopIndex(head);
  std::unique_ptr<Loop>& entry = gCache[index];
  const bool known = entry && entry->head == head && entry->code.size() == length;
  // A loop refused once stays with the interpreter (its code is not compared again).
  if (known && !entry->usable) return nullptr;
  if (!known || std::memcmp(entry->code.data(), head, length) != 0) {
    if (entry && entry->running) return nullptr;  // a loop that runs now is not replaced under it
    entry = std::make_unique<Loop>();
    Loop& L = *entry;
    L.head = head;
    L.code.assign(head, jump + 5);
    gRefusedLoops[index] = nullptr;
    Translator t{L, head, jump, frame, dataBase, {}, 0, true, {}, {}, {}};
    L.usable = t.translate();
    if (L.usable) markReads(L);
    if (L.usable)
      ++gCounts.translated;
    else
      refuse(L);
  }
  Loop& L = *entry;
  if (!L.usable) return nullptr;
  if (!setUp(L, frame, dataBase)) {
    // A loop whose values keep differing from what it was translated for is left alone.
    if (++L.misses >= kTrialEntries && L.misses > L.entries) refuse(L);
    return nullptr;
  }
  gInterp.sp = *sp;
  // The run's counts, kept also when a routine the loop calls fails.
  struct Running {
    Loop& loop;
    std::uint64_t passes = 0;
    explicit Running(Loop& l) : loop(l) { ++loop.running; }
    ~Running() {
      --loop.running;
      ++loop.entries, ++gCounts.entries;
      loop.passes += passes, gCounts.passes += passes;
    }
  };
  int exit;
  {
    Running running(L);
    exit = runOps(L, frame, dataBase, *sp, &running.passes);
  }
  const Exit& e = L.exits[exit];
  // A loop that leaves its translated form before going round is left to the interpreter.
  if (L.entries >= kTrialEntries && L.passes < L.entries) refuse(L);
  // The words the pushes before the exit would have left.
  std::uint32_t top = *sp;
  for (int i = 0; i < e.depth; ++i) {
    top -= 4;
    wr32(kelStackMemory + top, L.cells[e.words[i]]);
    kelStackTags[top >> 2] = tagOf(L, e.words[i]);
  }
  *sp = top;
  gInterp.sp = top;
  return head + e.at;
}

kelLoopCounts kelLoopStatistics() { return loops::gCounts; }
void kelSetReadSiteCalls(const kelReadSiteCalls* calls) { loops::gReadCalls = calls; }
void kelSetLoopTranslation(bool on) { loops::gEnabled = on; }

}  // namespace kelexec
