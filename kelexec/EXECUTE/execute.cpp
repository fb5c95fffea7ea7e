// The dispatch loop. Every handler decodes its operands once from the instruction bytes and
// dispatches the next opcode itself through the table of handler addresses; nothing is
// allocated per step.
#include <algorithm>
#include <new>

#include "EXECUTE/interp.h"
#include "EXECUTE/loops.h"
#include "EXECUTE/operands.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "coresvc/apputil.h"
#include "kelenv.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/common.h"
#include "kelrun/RTL/fastops.h"
#include "kelrun/RTL/routines.h"

namespace kelexec {

namespace {
constexpr const char* kSource = ".\\EXECUTE\\rtlcmds";
constexpr std::uint32_t kReturnToken = 0x7FFFFFF0u;  // the return-address word of a frame
constexpr std::uint32_t kStackMargin = 256;          // pushes stop this far from the stack's end
constexpr std::uint32_t kFrameRoom = 64 * 1024;      // room a new activation needs

// An inconsistency of the code or the stack: the place is a fixed number a site (the line it
// stood on when the numbers were given), so that what a report names does not move with edits.
[[noreturn]] void internalError(int place) { kelTFInternalError(34818, kSource, place); }

using Word = std::uintptr_t;

// The place in code and the frame's address, which every instruction reads, are asked to stay
// in registers of their own: with the jumps between handlers the compiler keeps a value either
// in one register all through the loop or in memory, and left alone it chose memory.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KX_REGISTER register
#define KX_IN(name) __asm__(name)
#else
#define KX_REGISTER
#define KX_IN(name)
#endif

// The sizes of the values of each class, read once from the value layer.
std::uint32_t gValueSizes[256];
void initValueSizes() {
  static bool done = false;
  if (done) return;
  for (int c = 0; c < 256; ++c) gValueSizes[c] = std::max<std::uint32_t>(kelValueSizeOf(c), sizeof(kelDatum));
  done = true;
}

// The value a cell addresses, for a routine that may write it: the whole value (by its class)
// lies in one writable area. Anything else (a number, code, a value cut by the area's end) is a
// run-time error.
inline kelDatum* valueAt(std::uint32_t cell) {
  const std::uint32_t off = cell & 0x00FFFFFFu;
  const Area& a = gAreas[(cell >> 24) & 63];
  if ((cell & 0xC0000000u) != kAddressBase || !a.writable || off > a.size || a.size - off < sizeof(kelDatum))
    internalError(56);
  auto* v = reinterpret_cast<kelDatum*>(a.base + off);
  if (a.size - off < gValueSizes[v->classId]) internalError(58);
  return v;
}

// A text that a cell addresses: it ends with a zero inside its area.
const char* textAt(std::uint32_t cell) {
  const std::uint32_t off = cell & 0x00FFFFFFu;
  const Area& a = gAreas[(cell >> 24) & 63];
  if ((cell & 0xC0000000u) != kAddressBase || !a.base || off >= a.size || !std::memchr(a.base + off, 0, a.size - off))
    internalError(67);
  return reinterpret_cast<const char*>(a.base + off);
}

// What the parameters of a slot routine are (parameter 0 being the receiver): bit k of numbers
// set when parameter k is a C number, text when parameter 1 is a C text (the slot that assigns
// one). Every other parameter is a value.
struct SlotParams {
  std::uint8_t numbers;
  bool text;
  std::uint8_t words;  // the words the slot's routine takes, where the value layer fixes them (0: not fixed)
};
SlotParams gSlotParams[kSlotExtent];
// Read once: the value layer's own slots that take integers (the destructor's and assignment's
// flags, a 32-bit integer, the pairs of a Point), and every virtual method of the vocabulary
// whose parameter is of a C type (the property ids of the property slots).
void initSlotParams() {
  static bool done = false;
  if (done) return;
  gSlotParams[kelSlotDestructor].numbers |= 1u << 1;
  gSlotParams[kelSlotAssign].numbers |= 1u << 2;
  gSlotParams[kelSlotAssignValueProp].numbers |= 1u << 2;
  gSlotParams[kelSlotAssignLong].numbers |= 1u << 1;
  gSlotParams[kelSlotAssignLongPair].numbers |= (1u << 1) | (1u << 2);
  gSlotParams[kelSlotAssignLongPair + 1].numbers |= (1u << 1) | (1u << 2);
  gSlotParams[kelSlotAssignString].text = true;
  // The value layer's own slots of more than one word: an instruction that gives such a routine
  // fewer words than it takes is refused, as the routine would read words nobody gave it.
  const struct {
    int slot;
    std::uint8_t words;
  } fixed[] = {{kelSlotDestructor, 2},      {kelSlotAssign, 3},        {kelSlotAssignValueProp, 3},
               {kelSlotAssignString, 2},    {kelSlotAssignDouble, 2},  {kelSlotAssignLong, 2},
               {kelSlotSetDatePart, 2},     {kelSlotSetTimePart, 2},   {kelSlotAssignLongPair, 3},
               {kelSlotAssignLongPair + 1, 3}, {kelSlotConvertInto, 2}, {kelSlotToValueProp, 2},
               {kelSlotFormatValue, 4},     {kelSlotGetLinkWords, 3},  {kelSlotSetLinkWords, 3}};
  for (const auto& f : fixed) gSlotParams[f.slot].words = f.words;
  kelExternalClassDefinition* const* classes = GetRtlClassInfo();
  for (int id = 0; classes && id < kelClassIdSlots; ++id) {
    const kelExternalClassDefinition* c = classes[id];
    if (!c || !c->classMethodVector) continue;
    for (int m = 0; m < c->cMethods; ++m) {
      const kelMethodEntry& e = c->classMethods[m];
      if (!(e.methodFlags & kelMethodVirtual) || e.methodNumber < 0 || e.methodNumber >= c->cMethodVector) continue;
      const std::int32_t dispatch = c->classMethodVector[e.methodNumber];
      if (dispatch < 0 || dispatch % kelDispatchSlotWidth || unsigned(dispatch / kelDispatchSlotWidth) >= kSlotExtent)
        continue;
      for (int i = 0; i < e.cArgs && i < 7; ++i) switch (e.argClasses[i]) {
          case kelClassCWORD:
          case kelClassCLONG:
          case kelClassCDOUBLE:
          case kelClassCPTR:
          case kelClassCLONGDOUBLE:
          case kelClassCHANDLE:
            // The argument classes begin with the receiver's, which is the slot's word 0.
            gSlotParams[dispatch / kelDispatchSlotWidth].numbers |= std::uint8_t(1u << i);
            break;
          default: break;
        }
    }
  }
  done = true;
}
inline SlotParams paramsOf(unsigned slotOffset) {
  const unsigned n = slotOffset / 4;
  return n < kSlotExtent ? gSlotParams[n] : SlotParams{};
}

// A word as parameter k of a slot routine: where the routine takes a C number, the number the
// word holds; where it takes a value, the checked pointer to the value of a value cell (a text
// of the code (opPushRefCode) only where it takes a C text). A number where a value belongs, or
// a text that the routine might write, is refused.
// Refuses a call of fewer words than the slot's routine takes.
inline void checkWords(SlotParams p, int n) {
  if (p.words > n) internalError(141);
}
inline Word nativeArg(std::uint32_t word, std::uint8_t kind, SlotParams p, int k) {
  if (k < 8 && (p.numbers >> k) & 1) return Word(std::intptr_t(std::int32_t(word)));
  if (kind == kValueCell) return reinterpret_cast<Word>(valueAt(word));
  if (kind == kCodeCell && p.text && k == 1) return reinterpret_cast<Word>(textAt(word));
  internalError(147);
}
inline Word nativeArg(std::uint32_t off, SlotParams p, int k) {
  return nativeArg(rd32(kelStackMemory + off), kelStackTags[off >> 2], p, k);
}
// The value of a stack word that must be a value cell.
inline kelDatum* valueWord(std::uint32_t off) {
  if (kelStackTags[off >> 2] != kValueCell) internalError(154);
  return valueAt(rd32(kelStackMemory + off));
}

// The calls of one, two and three words that the object-call instructions make (words at the
// stack offset given, the first one the receiver).
inline std::uint32_t call1(void* fn, std::uint32_t at, SlotParams p) {
  checkWords(p, 1);
  return std::uint32_t(reinterpret_cast<std::intptr_t (*)(Word)>(fn)(nativeArg(at, p, 0)));
}
inline std::uint32_t call2(void* fn, std::uint32_t at, SlotParams p) {
  checkWords(p, 2);
  const Word a = nativeArg(at, p, 0), b = nativeArg(at + 4, p, 1);
  return std::uint32_t(reinterpret_cast<std::intptr_t (*)(Word, Word)>(fn)(a, b));
}
inline std::uint32_t call3(void* fn, std::uint32_t at, SlotParams p) {
  checkWords(p, 3);
  const Word a = nativeArg(at, p, 0), b = nativeArg(at + 4, p, 1), c = nativeArg(at + 8, p, 2);
  return std::uint32_t(reinterpret_cast<std::intptr_t (*)(Word, Word, Word)>(fn)(a, b, c));
}

// Calls a slot routine with n words (1 to 8) from a stack offset; answers the low 32 bits of
// its result.
std::uint32_t callWords(void* fn, std::uint32_t at, int n, SlotParams p) {
  checkWords(p, n);
  Word a[8] = {};
  for (int i = 0; i < n; ++i) a[i] = nativeArg(at + 4 * std::uint32_t(i), p, i);
  using F8 = std::intptr_t (*)(Word, Word, Word, Word, Word, Word, Word, Word);
  return std::uint32_t(reinterpret_cast<F8>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
}


// Calls an outside procedure: its words are numbers by its declaration (C values), passed as
// they are, never as addresses; it answers by the kind it was declared with.
NativeResult callOutside(const kelExternalEntry& e, std::uint32_t at) {
  Word a[8] = {};
  for (int i = 0; i < e.words && i < 8; ++i) a[i] = Word(rd32(kelStackMemory + at + 4 * std::uint32_t(i)));
  NativeResult r;
  switch (e.kind) {
    case kExternalDouble:
      r.real = reinterpret_cast<double (*)(Word, Word, Word, Word, Word, Word, Word, Word)>(e.procedure)(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
      break;
    case kExternalExtended:
      r.real = double(reinterpret_cast<long double (*)(Word, Word, Word, Word, Word, Word, Word, Word)>(e.procedure)(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
      break;
    default:
      r.word = std::uint32_t(reinterpret_cast<std::intptr_t (*)(Word, Word, Word, Word, Word, Word, Word, Word)>(
          e.procedure)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
      break;
  }
  return r;
}

// The slot routine of a value's class table.
inline void* slotIn(const kelDatum* object, unsigned slotOffset) {
  const unsigned n = slotOffset / 4;
  if ((slotOffset & 3) || n >= kSlotExtent) internalError(232);
  kelSlot s = object->table->slot[n];
  if (!s) internalError(234);
  return reinterpret_cast<void*>(s);
}
// The same for an object word, which must be a cell.
inline void* slotOf(std::uint32_t objectCell, std::uint8_t kind, unsigned slotOffset) {
  if (kind != kValueCell) internalError(229);
  return slotIn(valueAt(objectCell), slotOffset);
}

// A slot call of two or three words at hand (the instruction has them and their kinds in
// registers), word 0 the receiver: its cell is checked once and its value gives both the
// routine and the receiver's argument.
inline kelDatum* receiverOf(std::uint32_t a, std::uint8_t ta) {
  if (ta != kValueCell) internalError(229);
  return valueAt(a);
}
inline Word receiverArg(kelDatum* receiver, std::uint32_t a, SlotParams p) {
  return (p.numbers & 1) ? Word(std::intptr_t(std::int32_t(a))) : reinterpret_cast<Word>(receiver);
}
inline void callOn(unsigned slot, std::uint32_t a, std::uint8_t ta, std::uint32_t b, std::uint8_t tb) {
  kelDatum* receiver = receiverOf(a, ta);
  void* fn = slotIn(receiver, slot);
  const SlotParams p = paramsOf(slot);
  checkWords(p, 2);
  const Word x = receiverArg(receiver, a, p), y = nativeArg(b, tb, p, 1);
  reinterpret_cast<std::intptr_t (*)(Word, Word)>(fn)(x, y);
}
inline void callOn(unsigned slot, std::uint32_t a, std::uint8_t ta, std::uint32_t b, std::uint8_t tb, std::uint32_t c,
                   std::uint8_t tc) {
  kelDatum* receiver = receiverOf(a, ta);
  void* fn = slotIn(receiver, slot);
  const SlotParams p = paramsOf(slot);
  checkWords(p, 3);
  const Word x = receiverArg(receiver, a, p), y = nativeArg(b, tb, p, 1), z = nativeArg(c, tc, p, 2);
  reinterpret_cast<std::intptr_t (*)(Word, Word, Word)>(fn)(x, y, z);
}

// Procedures by selector, resolved once.
struct Procedure {
  kelRoutine routine;
  std::int8_t cArgs;
  std::uint8_t hasResult;
  std::uint8_t resultClass;
  std::uint8_t state;    // 0 unresolved, 1 resolved
  std::uint8_t varArgs;  // takes a variable argument list
  kelFastProc fast;      // what the interpreter computes of it inline
  std::uint8_t fastWords;  // the operand words of an inline Mod or Abs (with a result after
                           // them) or of an inline loop test; 0 when it is always called
  // The words pushed just before an opForCompare (fusedFor) or an opCallProc (fusedCall) that a
  // sequence computes inline; 0 when none does (also while unresolved).
  std::uint8_t fusedFor;
  std::uint8_t fusedCall;
};
// The most words a variable argument list gives a procedure: 30 arguments and the receiver.
constexpr int kMaxListWords = 31;
Procedure gProcedures[65536];

const Procedure& procedureOf(std::uint16_t selector) {
  Procedure& p = gProcedures[selector];
  if (p.state) return p;
  const kelMethodEntry* e = kelProcedureEntry(selector);
  if (!e || e->cArgs < 0 || e->cArgs > 15) internalError(262);
  p.routine = kelProcedureRoutine(selector);
  p.cArgs = e->cArgs;
  p.hasResult = kelResultIsValue(e->resultClass);
  p.resultClass = e->resultClass;
  p.varArgs = (e->methodFlags & kelMethodVarArgs) ? 1 : 0;
  p.fast = p.varArgs ? kelFastProc{} : kelFastProcedureOf(p.routine);
  p.fastWords = 0;
  switch (p.fast.kind) {
    case kelFastProcMod:
    case kelFastProcModNumber:
      if (p.cArgs == 2 && p.hasResult) p.fastWords = 2;
      break;
    case kelFastProcAbs:
      if (p.cArgs == 1 && p.hasResult) p.fastWords = 1;
      break;
    case kelFastProcForCompare:
      if (!p.hasResult && (p.cArgs == 2 || p.cArgs == 3)) p.fastWords = std::uint8_t(p.cArgs);
      break;
    default: break;
  }
  p.fusedFor = p.fast.kind == kelFastProcForCompare ? p.fastWords : 0;
  p.fusedCall = p.fast.kind != kelFastProcForCompare && p.fastWords ? std::uint8_t(p.fastWords + 1) : 0;
  p.state = 1;
  return p;
}

// Calls a procedure with the call protocol: the top word is its first argument, the result
// value (when it has a result class) follows the arguments. A procedure with a variable
// argument list has the count of its argument words on top (opPushWord), then the arguments,
// and takes them all. Answers the routine's answer and the number of words it took.
int callProcedure(std::uint16_t selector, std::uint32_t at, int* taken) {
  const Procedure& p = procedureOf(selector);
  int n = p.cArgs, first = 0;
  const std::size_t room = std::size_t(kStackBytes - at) / 4;
  if (p.varArgs) {
    // The count says how many words follow; it never reaches past the stack's end.
    const std::uint32_t count = rd32(kelStackMemory + at);
    if (count < std::uint32_t(p.cArgs) || count > std::uint32_t(kMaxListWords) || 1 + count + p.hasResult > room)
      internalError(301);
    n = int(count), first = 1;
  } else if (std::size_t(n) + p.hasResult > room) {
    internalError(304);
  }
  kelDatum* args[kMaxListWords + 1];
  for (int i = 0; i < n; ++i) args[i] = valueWord(at + 4 * std::uint32_t(first + i));
  kelDatum* result = p.hasResult ? valueWord(at + 4 * std::uint32_t(first + n)) : nullptr;
  *taken = first + n + p.hasResult;
  if (!p.routine) return kelCallProcedure(selector, n, args, result);
  return p.routine(n, args, result);
}

// The value of the stack word at `off` for a procedure computed inline: a cell of a local,
// a temporary or a constant whose whole number value lies in a mapped area; null for
// anything else (the procedure is then called).
[[gnu::always_inline]] inline const kelDatum* fastOperand(std::uint32_t off) {
  if (kelStackTags[off >> 2] != kValueCell) return nullptr;
  return operandDatum(rd32(kelStackMemory + off));
}

// An integer Mod or Abs, or a Mod with a Number result, computed inline over the words from
// `at` (the operands, then the result, a local or temporary); false: call the procedure.
[[gnu::always_inline]] inline bool fastProcedure(const Procedure& p, std::uint32_t at, int* taken) {
  const int n = p.fastWords;
  if (std::size_t(kStackBytes - at) / 4 < std::size_t(n) + 1) return false;
  const kelDatum* x = fastOperand(at);
  const kelDatum* y = n > 1 ? fastOperand(at + 4) : nullptr;
  const std::uint32_t zo = at + 4 * std::uint32_t(n);
  kelDatum* z = kelStackTags[zo >> 2] == kValueCell ? stackDatum(rd32(kelStackMemory + zo)) : nullptr;
  if (!x || (n > 1 && !y) || !z) return false;
  if (p.fast.kind == kelFastProcModNumber ? !kelFastNumberMod(x, y, z) : !kelFastIntegerProc(p.fast, x, y, z))
    return false;
  kelClearErrorStackIfHeld();
  *taken = n + 1;
  return true;
}

// A counted loop's test computed inline over the words from `at`; false: call the procedure.
[[gnu::always_inline]] inline bool fastForCompare(const Procedure& p, std::uint32_t at, bool* runs) {
  const int n = p.fastWords;
  if (std::size_t(kStackBytes - at) / 4 < std::size_t(n)) return false;
  const kelDatum* counter = fastOperand(at);
  const kelDatum* end = fastOperand(at + 4);
  const kelDatum* step = n > 2 ? fastOperand(at + 8) : nullptr;
  return counter && end && (n < 3 || step) && kelFastForCompare(counter, end, step, runs);
}

// The cell that the push instruction at `p` (opPushRefStack or opPushRefData) makes.
[[gnu::always_inline]] inline std::uint32_t pushedCell(const std::uint8_t* p, std::uint32_t frame,
                                                       std::uint32_t dataBase) {
  return (*p == opPushRefStack ? frame : dataBase) + rd32(p + 1);
}

// The opCallTempTWO at `c` computed inline over the receiver y (of kind ty) and the value cell
// x into its temporary, as the instruction does after the pushes before it (the stack top then
// `syncSp`); false, with nothing changed, when the instruction must run itself.
[[gnu::always_inline]] inline bool fusedOperator(const std::uint8_t* c, std::uint32_t frame, std::uint32_t y,
                                                 std::uint8_t ty, std::uint32_t x, std::uint32_t syncSp) {
  const std::uint32_t t = frame + rd32(c + 1);
  kelDatum *l = ty == kValueCell ? operandDatum(y) : nullptr, *r, *z;
  const kelFastOp* f;
  // The receiver's class first: a String or another class leaves at once.
  if (!(l && (f = fastOpOf(l, rd16(c + 5))) && (r = operandDatum(x)) && (z = stackDatum(t)))) return false;
  gInterp.sp = syncSp;
  return kelFastBinary(*f, l, r, z);
}

// The opCallProc (an inline Mod or Abs) or opForCompare at `c` computed inline over the value
// cells that `count` pushes just before it made (top the last one); on success *next is the
// instruction to go on at. False, with nothing changed, when the instruction must run itself.
[[gnu::always_inline]] inline bool fusedProcedure(const std::uint8_t* c, int count, std::uint32_t top,
                                                  std::uint32_t second, std::uint32_t third,
                                                  const std::uint8_t** next) {
  const Procedure& p = gProcedures[rd16(c + 3)];
  const bool loopTest = *c == opForCompare;
  if ((loopTest ? p.fusedFor : p.fusedCall) != count) return false;
  const kelDatum* x = operandDatum(top);
  const kelDatum* y = operandDatum(second);
  if (!x || !y) return false;
  if (loopTest) {
    const kelDatum* step = count > 2 ? operandDatum(third) : nullptr;
    bool runs;
    if ((count > 2 && !step) || !kelFastForCompare(x, y, step, &runs)) return false;
    *next = c + 9 + (runs ? 0 : std::int32_t(rd32(c + 5)));
    return true;
  }
  kelDatum* z = stackDatum(count > 2 ? third : second);
  if (!z) return false;
  const kelDatum* operand = count > 2 ? y : nullptr;
  if (p.fast.kind == kelFastProcModNumber ? !kelFastNumberMod(x, operand, z)
                                          : !kelFastIntegerProc(p.fast, x, operand, z))
    return false;
  kelClearErrorStackIfHeld();
  *next = c + 5;
  return true;
}

// The native result of a conversion procedure (a script value into a C value).
NativeResult convertToNative(std::uint16_t selector, std::uint32_t at, int* taken) {
  const Procedure& p = procedureOf(selector);
  if (p.cArgs != 1) internalError(402);
  kelDatum* v = valueWord(at);
  *taken = 1;  // the result class names the C type of the native result
  NativeResult r;
  switch (p.resultClass) {
    case kelClassCWORD: r.word = kelConvertToCWord(v); break;
    case kelClassCLONG: r.word = std::uint32_t(kelConvertToCLong(v)); break;
    case kelClassCDOUBLE:
    case kelClassCLONGDOUBLE: r.real = kelConvertToCDouble(v); break;
    default: {
      kelScriptError e{kelMsgClass, kErrNotBuilt};
      e.text = "Passing this class to an outside procedure";
      kelRaise(e);
    }
  }
  return r;
}


// The module data base of the real self's form: its script environment's data block. The real
// self differs from the self while library code runs in its caller's context; the library's
// data is its own document's.
std::uint32_t dataBaseOfRealSelf() {
  const kelRunEnv* env = _get_gEnv();
  if (env->realSelf == env->self || !env->realSelf) return env->environment ? env->environment->dataAddress : 0;
  const kelFormServices* fs = kelGetFormServices();
  const std::uint32_t form = fs && fs->managerOf ? fs->managerOf(env->realSelf) : 0;
  kelEnvironment* own = form && fs->environmentOf ? fs->environmentOf(form) : nullptr;
  return own ? own->dataAddress : 0;
}

void run(std::uint32_t codeAddress, std::uint32_t self, std::uint32_t dataBase);

// An automation call names its member by the names of the module whose code holds the call.
void invokeAt(const std::uint8_t* site, int nameId, int count, const std::uint8_t* flags) {
  struct Site {
    const void* saved = gConstantSite;
    ~Site() { gConstantSite = saved; }
  } scope;
  gConstantSite = site;
  // The arguments from the last to the first, the OLE value, and the result when it is used.
  kelDatum* values[258];
  const bool used = (rd32(flags) & 0x80000000u) != 0;
  const std::uint32_t sp = gInterp.sp;
  const int n = count + (used ? 2 : 1);
  if (std::uint64_t(sp) + 4 * std::uint64_t(n) > kStackBytes) internalError(480);
  for (int i = 0; i < n; ++i) values[i] = valueWord(sp + 4 * std::uint32_t(i));
  kelInvoke(nameId, count, flags, values);
}

}  // namespace

void kelCallSlotAt(unsigned slotOffset, std::uint32_t at, int words) {
  if (words < 1 || words > 8 || std::size_t(kStackBytes - at) / 4 < std::size_t(words)) internalError(480);
  // The receiver's cell is checked once: its value gives both the routine and the first argument.
  const std::uint32_t first = rd32(kelStackMemory + at);
  kelDatum* receiver = receiverOf(first, kelStackTags[at >> 2]);
  void* fn = slotIn(receiver, slotOffset);
  const SlotParams p = paramsOf(slotOffset);
  checkWords(p, words);
  const Word a = receiverArg(receiver, first, p);
  switch (words) {
    case 1: reinterpret_cast<std::intptr_t (*)(Word)>(fn)(a); return;
    case 2: reinterpret_cast<std::intptr_t (*)(Word, Word)>(fn)(a, nativeArg(at + 4, p, 1)); return;
    case 3: {
      const Word b = nativeArg(at + 4, p, 1), c = nativeArg(at + 8, p, 2);
      reinterpret_cast<std::intptr_t (*)(Word, Word, Word)>(fn)(a, b, c);
      return;
    }
    default: callWords(fn, at, words, p);
  }
}

int kelCallProcedureAt(std::uint16_t selector, std::uint32_t at) {
  int taken = 0;
  callProcedure(selector, at, &taken);
  return taken;
}

int kelFixedProcedureWords(std::uint16_t selector) {
  const Procedure& p = gProcedures[selector];
  return p.state && !p.varArgs ? p.cArgs + p.hasResult : -1;
}

kelFastProc kelInlineProcedure(std::uint16_t selector, int* words) {
  const Procedure& p = gProcedures[selector];
  *words = p.state ? p.fastWords : 0;
  return *words ? p.fast : kelFastProc{};
}

int kelProcedureWords(std::uint16_t selector) {
  const kelMethodEntry* e = kelProcedureEntry(selector);
  if (!e || e->cArgs < 0 || e->cArgs > 15) return -1;
  return procedureOf(selector).cArgs + procedureOf(selector).hasResult;
}


namespace {

// Nested methods end with the script's stack overflow at the depth limit, or sooner where the
// thread's own stack runs short.
void run(std::uint32_t codeAddress, std::uint32_t selfIn, std::uint32_t dataBaseIn) {
  Interp& I = gInterp;
  std::uint8_t* const S = kelStackMemory;
  std::uint8_t* const T = kelStackTags;
  if (I.depth >= kMaxMethodDepth || I.sp < kFrameRoom || StackNearItsEnd()) kelTFStackOvr();
  kelFastInit();
  initValueSizes();
  initSlotParams();
  auto* code = static_cast<const std::uint8_t*>(kelCellOrFail(codeAddress, 1));
  const std::uint8_t* const area = code - (codeAddress & 0x00FFFFFFu);
  const std::uint32_t areaBase = codeAddress & 0xFF000000u;
  auto codeCell = [area, areaBase](const std::uint8_t* p) { return areaBase | std::uint32_t(p - area); };
  const std::uint8_t* const areaEnd = area + gAreas[(codeAddress >> 24) & 63].size;

  std::uint32_t sp = I.sp;
  sp -= 4, wr32(S + sp, kReturnToken);
  sp -= 4, wr32(S + sp, I.frame);
  const std::uint32_t fo = sp;  // the frame base's stack offset
  KX_REGISTER const std::uint32_t F KX_IN("r14") = stackAddress(fo);
  sp -= kFrameFixedBytes;
  std::memset(S + sp, 0, kFrameFixedBytes);
  std::memset(T + (sp >> 2), 0, (fo + 8 - sp) >> 2);  // the fixed part holds no operand cells
  std::uint8_t* const fb = S + fo;
  // The frame's state lives here, in the interpreter's own memory: its image in the frame is
  // written as the byte-code format lays it out, but never read back, so nothing the byte-code
  // writes into its frame changes where the interpreter goes or what it restores.
  std::uint32_t self = selfIn, dataBase = dataBaseIn;
  // Active try blocks, innermost last: the try record, the handler current before it and the
  // onfail target the checker walked.
  struct TryBlock {
    std::int32_t record;
    const std::uint8_t* onfail;
  };
  constexpr int kMaxTryBlocks = 32;
  // What unwinding reads and changes, kept together: the closures below refer to this record
  // only, so the registers of the dispatch loop (the place in code, the stack top, the frame)
  // stay in registers.
  struct Unwinding {
    std::uint32_t frame;                   // the frame's cell address
    std::uint32_t emptySp;                 // the empty operand stack
    bool armed = false;                    // the frame's handler is registered (after opStart)
    std::uint32_t link = 0;                // the previous registration
    const std::uint8_t* locals = nullptr;  // the prologue's datum list and its count
    std::uint16_t localCount = 0;
    const std::uint8_t* startAt = nullptr;  // the opStart instruction
    TryBlock tries[kMaxTryBlocks] = {};
    int tryCount = 0;
    kelSavedEnv saved = {};
    std::uint32_t callerFrame = 0;
  } u{F, sp};
  std::uint32_t& emptySp = u.emptySp;
  bool& armed = u.armed;
  std::uint32_t& link = u.link;
  const std::uint8_t*& locals = u.locals;
  std::uint16_t& localCount = u.localCount;
  const std::uint8_t*& startAt = u.startAt;
  TryBlock* const tries = u.tries;
  int& tryCount = u.tryCount;
  wr32(fb + kFrameRegState, 0xFFFFFFFFu);
  wr32(fb + kFrameSelf, self);
  wr32(fb + kFrameDataBase, dataBase);
  wr32(fb + kFrameEmptyStack, stackAddress(sp));
  kelSaveEnv(&u.saved);
  std::memcpy(fb + kFrameSavedEnv, &u.saved, sizeof u.saved);
  const std::uint32_t callerFrame = I.frame;
  u.callerFrame = callerFrame;
  I.frame = F;
  ++I.depth;
  struct Leave {
    ~Leave() { --gInterp.depth; }
  } leave;

  KX_REGISTER const std::uint8_t* ip KX_IN("r13") = code;
  auto frameCell = [fo, S](std::int32_t off) -> std::uint8_t* {
    const std::int64_t at = std::int64_t(fo) + off;
    if (at < 0 || at > std::int64_t(kStackBytes) - 4) internalError(613);
    return S + at;
  };
  auto restoreEnv = [&u] { kelRestoreEnv(&u.saved); };
  auto unlink = [&u, fb] {
    if (u.armed) {
      gInterp.registration = u.link;
      u.armed = false;
      wr32(fb + kFrameRegState, 0xFFFFFFFFu);
    }
  };
  // Unwinding: continue at the onfail target of the active try block (true, with the operand
  // stack and the place to go on at), or destroy the locals, restore the environment and leave
  // (false). The dispatch registers are not touched here, so they can stay in registers.
  struct Resume {
    bool ok;
    std::uint32_t sp;
    const std::uint8_t* ip;
  };
  auto recover = [&u, codeCell, restoreEnv, unlink]() -> Resume {
    Interp& I = gInterp;
    I.frame = u.frame;
    if (!u.armed) {
      I.frame = u.callerFrame;
      return {false, 0, nullptr};
    }
    if (u.tryCount > 0) {
      const TryBlock& t = u.tries[--u.tryCount];
      return {true, u.emptySp, t.onfail};
    }
    if (u.locals) {
      try {
        kelUnInitDatumList(u.locals, u.localCount, u.frame);
      } catch (const kelScriptError&) {
      } catch (const kelScriptFailure&) {}
    }
    IdePopDebugLevel(codeCell(u.startAt));
    restoreEnv();
    unlink();
    I.frame = u.callerFrame;
    return {false, 0, nullptr};
  };
#define KX_RESUME(...)          \
  do {                          \
    const Resume r = recover(); \
    if (!r.ok) __VA_ARGS__;     \
    gInterp.failedAt = 0;       \
    sp = r.sp;                  \
    ip = r.ip;                  \
  } while (0)
  // The innermost instruction of a failure is the one it is reported at: the instruction the
  // place in code has just passed.
#define noteFailure()                                                      \
  do {                                                                     \
    if (!gInterp.failedAt) gInterp.failedAt = codeCell(ip > code ? ip - 1 : ip); \
  } while (0)

// Pushes a word with its kind: a cell (the address of a value, argument or temporary, made
// here) or a number (anything else). Only cells ever become pointers for native routines.
#define KX_PUSH_AS(v, cell)                     \
  do {                                          \
    if (sp < kStackMargin + 4) kelTFStackOvr(); \
    sp -= 4;                                    \
    wr32(S + sp, (v));                          \
    T[sp >> 2] = (cell);                        \
  } while (0)
#define KX_PUSH(v) KX_PUSH_AS(v, 0)
#define KX_PUSH_CELL(v) KX_PUSH_AS(v, kValueCell)
#define KX_TOP() rd32(S + sp)
#define KX_WORD(i) rd32(S + sp + 4 * (i))
#define KX_TAG(i) T[(sp >> 2) + (i)]
// The operand stack holds at least n words (reads stay inside the stack).
#define KX_HAS(n)                                                                        \
  do {                                                                                   \
    if (std::uint64_t(sp) + 4 * std::uint64_t(n) > kStackBytes) internalError(__LINE__); \
  } while (0)
#define KX_SYNC() (I.sp = sp, I.calledAt = codeCell(ip - 1))
#define KX_BREAK()                                    \
  do {                                                \
    if (gBreakFlag.load(std::memory_order_relaxed)) { \
      KX_SYNC();                                      \
      kelCheckBreak();                                \
    }                                                 \
  } while (0)
#define KX_NEXT() goto* kTable[*ip++]
// After a sequence run in one step: the next push of a local or temporary (what the compiler
// puts after nearly every one) is reached by a plain jump.
#define KX_NEXT_AFTER_SEQUENCE()   \
  do {                             \
    if (*ip == opPushRefStack) {   \
      ++ip;                        \
      goto h_opPushRefStack;       \
    }                              \
    KX_NEXT();                     \
  } while (0)
// Words and tags that the last pushes stored one by one are read one by one: a wider read
// that joins two of them (the compiler would turn a swap into one rotate) waits until both
// stores have reached the cache.
#define KX_APART(a, b, c, d) __asm__("" : "+r"(a), "+r"(b), "+r"(c), "+r"(d))

// The loop from `head` to the jump back at `jump` in translated form, when it runs so: the
// interpreter goes on where it left it.
#define KX_RUN_LOOP(head, jump) \
  do { \
    std::uint32_t loopSp = sp; \
    const std::uint8_t* resume; \
    if (!kelLoopRefused(head) && (resume = kelRunLoop((head), (jump), area, areaEnd, F, dataBase, &loopSp))) { \
      sp = loopSp; \
      ip = resume; \
      KX_NEXT(); \
    } \
  } while (0)

// After a counted loop's step: the jump back to the loop's test (two pushes and an
// opForCompare) and the test itself run here too when the test takes the inline path, as
// the instructions one by one would; otherwise the jump is left to run. `ip` is at the jump.
#define KX_LOOP_BACK() \
  if (*ip == opJump && !gBreakFlag.load(std::memory_order_relaxed) && sp >= kStackMargin + 16) { \
    const std::uint8_t* const test = ip + 5 + std::int32_t(rd32(ip + 1)); \
    if (test < ip) KX_RUN_LOOP(test, ip); \
    const std::uint8_t* after; \
    if ((*test == opPushRefStack || *test == opPushRefData) && \
        (test[5] == opPushRefStack || test[5] == opPushRefData) && test[10] == opForCompare && \
        fusedProcedure(test + 10, 2, pushedCell(test + 5, F, dataBase), pushedCell(test, F, dataBase), 0, &after)) { \
      ip = after; \
      I.sp = sp - 8; \
      KX_NEXT_AFTER_SEQUENCE(); \
    } \
  }

// The compiler's common sequences that start with the push of a local, temporary or
// constant `cell` (the operands of an operator, of a Mod or Abs, of a loop test, of a step)
// run here in one step when every operand takes the inline path, with the effect of the
// instructions one by one; otherwise the push alone is made. The words the sequence pushes
// and pops again are not written out. `ip` is at the push's operand.
#define KX_FUSED_FROM(cell) \
  if (!gBreakFlag.load(std::memory_order_relaxed) && sp >= kStackMargin + 16) { \
    const std::uint32_t first = (cell); \
    const std::uint8_t* const q = ip + 4; /* the next instruction */ \
    switch (*q) { \
      case opCallTempTWO: /* this push is the receiver, the existing top its operand */ \
        if (KX_TAG(0) == kValueCell && fusedOperator(q, F, first, kValueCell, KX_TOP(), sp - 4)) { \
          fusedTemp = F + std::uint32_t(rd32(q + 1)); \
          ip = q + 8; \
          goto fusedOperatorTail; \
        } \
        break; \
      case opSwitchStack: /* the existing top is the receiver, this push its operand */ \
        if (q[1] == opCallTempTWO && fusedOperator(q + 1, F, KX_TOP(), KX_TAG(0), first, sp - 4)) { \
          fusedTemp = F + std::uint32_t(rd32(q + 2)); \
          ip = q + 9; \
          goto fusedOperatorTail; \
        } \
        break; \
      case opCallONE: { \
        kelDatum* v = stackDatum(first); \
        const kelFastOp* f = v ? fastOpOf(v, rd16(q + 1)) : nullptr; \
        if (f) { \
          I.sp = sp - 4; \
          if (kelFastStepBy(*f, v, nullptr)) { \
            KX_BREAK(); \
            ip = q + 4; \
            KX_LOOP_BACK(); \
            KX_NEXT(); \
          } \
        } \
        break; \
      } \
      case opPushRefStack: \
      case opPushRefData: { \
        const std::uint8_t* const r = q + 5; \
        const std::uint8_t* next; \
        switch (*r) { \
          case opCallTempTWO: /* the second push is the receiver */ \
            if (fusedOperator(r, F, pushedCell(q, F, dataBase), kValueCell, first, sp - 8)) { \
              sp -= 4; \
              fusedTemp = F + std::uint32_t(rd32(r + 1)); \
              ip = r + 8; \
              goto fusedOperatorTail; \
            } \
            break; \
          case opSwitchStack: /* this push is the receiver, the second its operand */ \
            if (r[1] == opCallTempTWO && fusedOperator(r + 1, F, first, kValueCell, pushedCell(q, F, dataBase), sp - 8)) { \
              sp -= 4; \
              fusedTemp = F + std::uint32_t(rd32(r + 2)); \
              ip = r + 9; \
              goto fusedOperatorTail; \
            } \
            break; \
          case opForCompare: \
          case opCallProc: \
            if (fusedProcedure(r, 2, pushedCell(q, F, dataBase), first, 0, &next)) { \
              ip = next; \
              I.sp = sp - 8; \
              KX_NEXT_AFTER_SEQUENCE(); \
            } \
            break; \
          case opPushRefStack: \
          case opPushRefData: { \
            const std::uint8_t* const t = r + 5; \
            if ((*t == opForCompare || *t == opCallProc) && \
                fusedProcedure(t, 3, pushedCell(r, F, dataBase), pushedCell(q, F, dataBase), first, &next)) { \
              ip = next; \
              I.sp = sp - 12; \
              KX_NEXT_AFTER_SEQUENCE(); \
            } \
            /* This push alone (or with the next), then the three of a procedure's sequence: \
               the target and the receiver of an operator pushed before its operand is \
               computed. */ \
            if (*t == opPushRefStack || *t == opPushRefData) { \
              if ((t[5] == opForCompare || t[5] == opCallProc) && \
                  fusedProcedure(t + 5, 3, pushedCell(t, F, dataBase), pushedCell(r, F, dataBase), \
                                 pushedCell(q, F, dataBase), &next)) { \
                sp -= 4; \
                wr32(S + sp, first), KX_TAG(0) = kValueCell; \
                ip = next; \
                I.sp = sp - 12; \
                KX_NEXT_AFTER_SEQUENCE(); \
              } \
              if ((t[5] == opPushRefStack || t[5] == opPushRefData) && \
                  (t[10] == opForCompare || t[10] == opCallProc) && sp >= kStackMargin + 20 && \
                  fusedProcedure(t + 10, 3, pushedCell(t + 5, F, dataBase), pushedCell(t, F, dataBase), \
                                 pushedCell(r, F, dataBase), &next)) { \
                sp -= 8; \
                wr32(S + sp + 4, first), KX_TAG(1) = kValueCell; \
                wr32(S + sp, pushedCell(q, F, dataBase)), KX_TAG(0) = kValueCell; \
                ip = next; \
                I.sp = sp - 12; \
                KX_NEXT_AFTER_SEQUENCE(); \
              } \
            } \
            break; \
          } \
          default: break; \
        } \
        break; \
      } \
      default: break; \
    } \
  }

  std::uint32_t fusedTemp = 0;  // the temporary of an operator computed in a sequence

  // The handler of each opcode, in the order of the opcode list.
  static void* kTable[256] = {
#define KX_OP(number, name, operands) &&h_##name,
#include "kelexec_opcodes.inc"
#undef KX_OP
  };
  static bool filled = false;
  if (!filled) {
    for (int i = kOpcodeCount; i < 256; ++i) kTable[i] = &&bad;
    filled = true;
  }

  for (;;) {
    try {
      KX_NEXT();

    h_opPushRefData : {
      const std::int32_t off = std::int32_t(rd32(ip));
      KX_FUSED_FROM(dataBase + std::uint32_t(off));
      ip += 4;
      KX_PUSH_CELL(dataBase + std::uint32_t(off));
      KX_NEXT();
    }
    h_opStart : {
      const std::uint32_t size = rd32(ip);
      const std::uint32_t base = fo - kFrameFixedBytes;
      if (size > base || base - size < kFrameRoom / 2) kelTFStackOvr();
      sp = base - size;
      std::memset(S + sp, 0, size);
      std::memset(T + (sp >> 2), 0, ((base + 3) >> 2) - (sp >> 2));
      link = I.registration;
      wr32(fb + kFrameLink, link);
      wr32(fb + kFrameScope, 1);
      wr32(fb + kFrameHandler, 1);
      I.registration = F;
      emptySp = sp;
      wr32(fb + kFrameEmptyStack, stackAddress(sp));
      armed = true;
      wr32(fb + kFrameRegState, 0);
      startAt = ip - 1;
      wr32(fb + kFrameCurrentHandler, codeCell(ip));
      // The fixed prologue follows: opPushRefStack 0, opInitList count rel; its list is what
      // unwinding destroys.
      if (ip[4] == opPushRefStack && ip[9] == opInitList) {
        localCount = rd16(ip + 10);
        locals = ip + 16 + std::int32_t(rd32(ip + 12));
      }
      tryCount = 0;
      ip += 4;
      KX_NEXT();
    }
    h_opJump : {
      const std::int32_t rel = std::int32_t(rd32(ip));
      // A jump back runs the loop in translated form when it has one.
      if (rel < 0) KX_RUN_LOOP(ip + 4 + rel, ip - 1);
      ip += 4 + rel;
      KX_NEXT();
    }
    h_opJumpZ : {
      const std::int32_t rel = std::int32_t(rd32(ip));
      ip += 4;
      const std::uint32_t v = KX_TOP();
      const std::uint8_t cell = KX_TAG(0);
      sp += 4;
      KX_SYNC();
      if (cell != kValueCell) internalError(914);
      // An assigned Logical local is tested here; anything else converts in the routine.
      const kelDatum* d = stackDatum(v);
      if (d && d->classId == kelClassLogical && (d->flags & kelFlagAssigned)) {
        KX_BREAK();
        if (static_cast<const kelLogical*>(d)->value == 0) ip += rel;
        KX_NEXT();
      }
      if (kelTestLogicalZero(valueAt(v))) ip += rel;
      KX_NEXT();
    }
    h_opReturn : {
      const std::uint16_t argBytes = rd16(ip);
      restoreEnv();
      unlink();
      I.sp = fo + 8 + argBytes;
      I.frame = callerFrame;
      return;
    }
    h_opCall : {
      const std::int32_t rel = std::int32_t(rd32(ip));
      ip += 4;
      const std::uint8_t* target = ip + rel + 5;
      KX_SYNC();
      run(codeCell(target), self, dataBase);
      sp = I.sp;
      KX_NEXT();
    }
    h_opPushRefCode : {
      const std::uint16_t len = rd16(ip);
      KX_PUSH_AS(codeCell(ip + 2), kCodeCell);
      ip += 2 + len;
      KX_NEXT();
    }
    h_opPushRefStack : {
      const std::int32_t off = std::int32_t(rd32(ip));
      KX_FUSED_FROM(F + std::uint32_t(off));
      ip += 4;
      KX_PUSH_CELL(F + std::uint32_t(off));
      KX_NEXT();
    }
    // After an operator computed inline into its temporary `fusedTemp`: the temporary goes on
    // top, as the instruction pushes it, and a JumpZ that tests a Logical result, or the store
    // of the result into the target below it, runs here too.
    fusedOperatorTail : {
      wr32(S + sp, fusedTemp), KX_TAG(0) = kValueCell;
      KX_BREAK();
      kelDatum* z = stackDatum(fusedTemp);
      if (*ip == opJumpZ && z->classId == kelClassLogical && (z->flags & kelFlagAssigned)) {
        const std::int32_t rel = std::int32_t(rd32(ip + 1));
        ip += 5;
        sp += 4;
        KX_SYNC();
        KX_BREAK();
        if (static_cast<const kelLogical*>(z)->value == 0) ip += rel;
        KX_NEXT_AFTER_SEQUENCE();
      }
      if (*ip == opCallSwitch && KX_TAG(1) == kValueCell) {
        kelDatum* target = stackDatum(KX_WORD(1));
        const kelFastOp* f = fastOpOf(z, rd16(ip + 1));
        KX_SYNC();
        if (target && f && kelFastStoreInto(*f, z, target)) {
          ip += 4;
          sp += 8;
          KX_BREAK();
          KX_NEXT_AFTER_SEQUENCE();
        }
      }
      KX_NEXT();
    }
    h_opPushValRef : {
      const std::int32_t off = std::int32_t(rd32(ip));
      ip += 4;
      // An argument word keeps the kind its caller pushed it with.
      const std::uint8_t* w = frameCell(off);
      const std::uint32_t at = std::uint32_t(w - S);
      KX_PUSH_AS(rd32(w), std::uint8_t(off >= kFrameArgs && (off & 3) == 0 ? T[at >> 2] : 0));
      KX_NEXT();
    }
    h_opCallExt : {
      const kelExternalEntry* e = kelExternalAt(rd32(ip));
      ip += 4;
      if (!e) internalError(996);
      KX_SYNC();
      KX_HAS(e->words);
      (void)callOutside(*e, sp);
      if (!e->callerPops) sp += 4 * std::uint32_t(e->words);
      KX_NEXT();
    }
    h_opPushConRef : {
      if (!KX_TAG(0)) internalError(1004);
      wr32(S + sp, rd32(kelCellOrFail(KX_TOP(), 4)));
      KX_TAG(0) = 0;
      KX_NEXT();
    }
    h_opInitList : {
      const std::uint16_t count = rd16(ip);
      const std::int32_t rel = std::int32_t(rd32(ip + 2));
      ip += 6;
      const std::uint32_t base = KX_TOP();
      if (KX_TAG(0) != kValueCell) internalError(1014);
      sp += 4;
      KX_SYNC();
      kelInitDatumList(ip + rel, count, base);
      KX_NEXT();
    }
    h_opUnInitList : {
      const std::uint16_t count = rd16(ip);
      const std::uint32_t len = rd32(ip + 2);
      const std::uint32_t base = KX_TOP();
      if (KX_TAG(0) != kValueCell) internalError(1024);
      sp += 4;
      KX_SYNC();
      kelUnInitDatumList(ip + 6, count, base);
      ip += 6 + len;
      KX_NEXT();
    }
    h_opSetSelf : {
      ip += 2;
      const std::uint32_t at = KX_TOP();
      if (!KX_TAG(0)) internalError(1034);
      sp += 4;
      KX_SYNC();
      const std::uint32_t object = rd32(kelCellOrFail(at, 4));
      ExecuteSetSelf(object);
      self = object;
      dataBase = dataBaseOfRealSelf();
      wr32(fb + kFrameSelf, self);
      wr32(fb + kFrameDataBase, dataBase);
      KX_NEXT();
    }
    h_opCallRun : {
      const std::uint16_t bytes = rd16(ip);
      const std::uint16_t slot = rd16(ip + 2);
      ip += 5;
      if (bytes < 4 || (bytes & 3) || bytes > 32) internalError(1049);
      KX_HAS(bytes / 4);
      KX_SYNC();
      callWords(slotOf(KX_WORD(bytes / 4 - 1), KX_TAG(bytes / 4 - 1), slot), sp, bytes / 4, paramsOf(slot));
      sp += bytes;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallProc : {
      const std::uint16_t selector = rd16(ip + 2);
      ip += 4;
      KX_BREAK();
      KX_SYNC();
      int taken = 0;
      const Procedure& p = gProcedures[selector].state ? gProcedures[selector] : procedureOf(selector);
      if (p.fast.kind == kelFastProcForCompare || !p.fastWords || !fastProcedure(p, sp, &taken))
        callProcedure(selector, sp, &taken);
      sp += 4 * std::uint32_t(taken);
      KX_NEXT();
    }
    h_opSwitchStack : {
      std::uint32_t a = KX_WORD(0), b = KX_WORD(1);
      std::uint8_t ta = KX_TAG(0), tb = KX_TAG(1);
      KX_APART(a, b, ta, tb);
      wr32(S + sp, b), KX_TAG(0) = tb;
      wr32(S + sp + 4, a), KX_TAG(1) = ta;
      KX_NEXT();
    }
    h_opDebug : {
      const std::uint16_t kind = rd16(ip), second = rd16(ip + 2), last = rd16(ip + 12);
      const std::uint32_t first32 = rd32(ip + 4), second32 = rd32(ip + 8);
      ip += 14;
      kelCallDebugger(last, ip, F, second32, first32, second, kind);
      KX_NEXT();
    }
    h_opSwitchAssign : {
      const std::uint32_t a = KX_WORD(0), b = KX_WORD(1), c = KX_WORD(2);
      const std::uint8_t ta = KX_TAG(0), tb = KX_TAG(1), tc = KX_TAG(2);
      wr32(S + sp, c), KX_TAG(0) = tc;
      wr32(S + sp + 4, a), KX_TAG(1) = ta;
      wr32(S + sp + 8, b), KX_TAG(2) = tb;
      KX_NEXT();
    }
    h_opPushLast : {
      const std::uint32_t v = KX_TOP();
      const std::uint8_t cell = KX_TAG(0);
      KX_PUSH_AS(v, cell);
      KX_NEXT();
    }
    h_opCallProp : {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      const std::uint32_t a = KX_WORD(0), b = KX_WORD(1);
      const std::uint8_t ta = KX_TAG(0), tb = KX_TAG(1);
      wr32(S + sp, b), KX_TAG(0) = tb;
      wr32(S + sp + 4, a), KX_TAG(1) = ta;
      KX_SYNC();
      const std::uint32_t r = call2(slotOf(b, tb, slot), sp, paramsOf(slot));
      sp += 8;
      KX_PUSH_CELL(r);  // the element's value
      KX_NEXT();
    }
    h_opPushLong : {
      const std::uint32_t v = rd32(ip);
      ip += 4;
      KX_PUSH(v);
      KX_NEXT();
    }
    h_opConvert : {
      const std::uint16_t selector = rd16(ip);
      const std::uint8_t kind = ip[2];
      ip += 3;
      KX_SYNC();
      int taken = 0;
      const NativeResult r = convertToNative(selector, sp, &taken);
      sp += 4 * std::uint32_t(taken);
      if (!kelCKindIsReal(kind)) {
        KX_PUSH(r.word);
      } else if (kind == kCKindDouble) {
        std::uint64_t bits;
        std::memcpy(&bits, &r.real, 8);
        KX_PUSH(std::uint32_t(bits >> 32));
        KX_PUSH(std::uint32_t(bits));
      } else {
        std::uint8_t x[12] = {};
        kelDoubleToExtended(r.real, x);
        KX_PUSH(rd32(x + 8));
        KX_PUSH(rd32(x + 4));
        KX_PUSH(rd32(x));
      }
      KX_NEXT();
    }
    h_opPushSelf : {
      KX_PUSH(self);
      KX_NEXT();
    }
    h_opTry : {
      std::int16_t rec;
      std::memcpy(&rec, ip, 2);
      const std::uint8_t* onfail = ip + 6 + std::int32_t(rd32(ip + 2));
      // A try block entered again (its end skipped) starts over where it first stood.
      int k = tryCount;
      while (k > 0 && tries[k - 1].record != rec) --k;
      if (k > 0) tryCount = k - 1;
      if (tryCount == kMaxTryBlocks) internalError(1153);
      tries[tryCount++] = TryBlock{rec, onfail};
      wr32(frameCell(rec), rd32(fb + kFrameCurrentHandler));
      wr32(fb + kFrameCurrentHandler, codeCell(ip));
      ip += 6;
      KX_NEXT();
    }
    h_opEndTry : {
      std::int16_t rec;
      std::memcpy(&rec, ip, 2);
      ip += 2;
      // Ends the innermost try block of that record and those inside it.
      int k = tryCount;
      while (k > 0 && tries[k - 1].record != rec) --k;
      if (k == 0) internalError(1167);
      tryCount = k - 1;
      wr32(fb + kFrameCurrentHandler, rd32(frameCell(rec)));
      KX_NEXT();
    }
    h_opClearErr : {
      kelTFClear();
      KX_NEXT();
    }
    h_opQuery : {
      const std::uint16_t n = rd16(ip);
      const std::uint8_t* operands = ip;
      ip += 2 + 2 * std::uint32_t(n);
      // Stack: the text (top), the n values (the last one nearest the top), the Query value.
      KX_SYNC();
      kelDatum* values[64];
      if (n > 64) internalError(1183);
      KX_HAS(n + 2);
      for (int i = 0; i < n; ++i) values[i] = valueWord(sp + 4 * std::uint32_t(n - i));
      kelDatum* query = valueWord(sp + 4 * std::uint32_t(n + 1));
      if (!KX_TAG(0)) internalError(1187);
      const char* text = textAt(KX_TOP());
      kelQuery(operands, text, values, n, query);
      sp += 4 * (std::uint32_t(n) + 2);
      KX_NEXT();
    }
    h_opSwitchMenu : {
      const std::uint16_t n = rd16(ip);
      kelDatum* values[64];
      if (n > 64) internalError(1196);
      KX_HAS(n);
      for (int i = 0; i < n; ++i) values[i] = valueWord(sp + 4 * std::uint32_t(n - 1 - i));
      KX_SYNC();
      int k = kelSwitchMenu(n, values);
      if (k < 0 || k > n) k = n;
      sp += 4 * std::uint32_t(n);
      const std::uint8_t* entry = ip + 2 + 4 * k;
      ip = entry + std::int32_t(rd32(entry));
      KX_NEXT();
    }
    h_opPopTemp : {
      sp += 4;
      KX_NEXT();
    }
    h_opGetSelf : {
      KX_SYNC();
      wr32(S + sp, kelGetSelf(valueWord(sp)));
      KX_TAG(0) = 0;
      KX_NEXT();
    }
    h_opRestoreSelf : {
      KX_SYNC();
      kelSetSelf(self);
      KX_NEXT();
    }
    h_opPushWord : {
      const std::uint16_t v = rd16(ip);
      ip += 2;
      KX_PUSH(v);
      KX_NEXT();
    }
    h_opPopStack : {
      const std::uint16_t bytes = rd16(ip);
      ip += 2;
      sp += bytes;
      if (sp > fo - kFrameFixedBytes) internalError(1232);
      KX_NEXT();
    }
    h_opForCompare : {
      const std::uint16_t selector = rd16(ip + 2);
      const std::int32_t rel = std::int32_t(rd32(ip + 4));
      ip += 8;
      KX_BREAK();
      KX_SYNC();
      int taken = 0;
      bool runs;
      const Procedure& p = gProcedures[selector].state ? gProcedures[selector] : procedureOf(selector);
      if (p.fast.kind == kelFastProcForCompare && p.fastWords && fastForCompare(p, sp, &runs))
        taken = p.cArgs;
      else
        runs = callProcedure(selector, sp, &taken) != 0;
      sp += 4 * std::uint32_t(taken);
      if (!runs) ip += rel;
      KX_NEXT();
    }
    h_opCallExtRet : {
      const kelExternalEntry* e = kelExternalAt(rd32(ip));
      const std::uint8_t kind = ip[4];
      const std::uint16_t selector = rd16(ip + 5);
      ip += 7;
      if (!e) internalError(1257);
      KX_SYNC();
      KX_HAS(e->words);
      // The procedure answers as its entry says; the result is read as the C result kind.
      const NativeResult answer = callOutside(*e, sp);
      NativeResult result;
      if (e->kind != kExternalWord) {
        if (kelCKindIsReal(kind))
          result.real = answer.real;
        else
          result.word = std::uint32_t(std::int32_t(answer.real));
      } else {
        const std::uint32_t w = kelCKindIsWord16(kind) ? answer.word & 0xFFFFu : answer.word;
        if (kelCKindIsReal(kind))
          result.real = double(std::int32_t(w));
        else
          result.word = w;
      }
      if (!e->callerPops) sp += 4 * std::uint32_t(e->words);
      const std::uint32_t value = kelConvertFromNative(selector, kind, result);
      KX_PUSH_CELL(value);
      KX_NEXT();
    }
    h_opCallDsvt : {
      const std::uint8_t bytes = ip[0];
      const std::uint16_t methodId = rd16(ip + 1);
      ip += 3;
      if (bytes < 4 || (bytes & 3)) internalError(1284);
      KX_SYNC();
      KX_HAS(bytes / 4);
      const std::uint32_t before = KX_WORD(bytes / 4 - 1);
      std::uint32_t slot = before;
      const std::uint32_t previousSubject = _get_gEnv()->subject;
      const kelCompiledMethod* m = kelGetMethodPtr(&slot, methodId);
      wr32(S + sp + bytes - 4, slot);
      if (slot != before) KX_TAG(bytes / 4 - 1) = 0;  // the object that owns the method
      if (!m) {
        sp += bytes;  // no method to enter: the call's words go
        KX_NEXT();
      }
      run(m->nativeEntry + 5, slot, m->dataBase);
      sp = I.sp;
      _get_gEnv()->subject = previousSubject;
      KX_NEXT();
    }
    h_opCallTempTWO : {
      const std::int32_t temp = std::int32_t(rd32(ip));
      const std::uint16_t slot = rd16(ip + 4);
      ip += 7;
      const std::uint32_t y = KX_WORD(0), x = KX_WORD(1), t = F + std::uint32_t(temp);
      const std::uint8_t ty = KX_TAG(0), tx = KX_TAG(1);
      // The slot takes (y, x, temporary) straight from the registers; the words it would read
      // from the stack are popped on return, so they are not written out. Plain numbers on the
      // stack are computed here.
      KX_SYNC();
      kelDatum *l = ty == kValueCell ? operandDatum(y) : nullptr, *r, *z;
      const kelFastOp* f;
      if (!(l && tx == kValueCell && (r = operandDatum(x)) && (z = stackDatum(t)) && (f = fastOpOf(l, slot)) &&
            kelFastBinary(*f, l, r, z)))
        callOn(slot, y, ty, x, tx, t, kValueCell);
      sp += 4;
      wr32(S + sp, t), KX_TAG(0) = kValueCell;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallTempONE : {
      const std::int32_t temp = std::int32_t(rd32(ip));
      const std::uint16_t slot = rd16(ip + 4);
      ip += 7;
      const std::uint32_t y = KX_WORD(0), t = F + std::uint32_t(temp);
      const std::uint8_t ty = KX_TAG(0);
      KX_SYNC();
      callOn(slot, y, ty, t, kValueCell);
      wr32(S + sp, t), KX_TAG(0) = kValueCell;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallONE : {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      KX_SYNC();
      // A counted loop's step of a local of a numeric class by one is made here.
      kelDatum* v = KX_TAG(0) == kValueCell ? stackDatum(KX_TOP()) : nullptr;
      const kelFastOp* f;
      if (!(v && (f = fastOpOf(v, slot)) && kelFastStepBy(*f, v, nullptr)))
        call1(slotOf(KX_TOP(), KX_TAG(0), slot), sp, paramsOf(slot));
      sp += 4;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallTWO : {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      const std::uint32_t a = KX_WORD(0), b = KX_WORD(1);
      const std::uint8_t ta = KX_TAG(0), tb = KX_TAG(1);
      KX_SYNC();
      // A plain number stored into a local of a numeric class is stored here, and a local of a
      // numeric class stepped by a plain number (a counted loop's step) is stepped here.
      kelDatum *s = tb == kValueCell ? operandDatum(b) : nullptr, *t;
      const kelFastOp* f;
      if (!(s && ta == kValueCell && (t = stackDatum(a)) && (f = fastOpOf(s, slot)) &&
            (f->kind == kelFastStore ? kelFastStoreInto(*f, s, t) : stackDatum(b) && kelFastStepBy(*f, s, t))))
        callOn(slot, b, tb, a, ta);
      sp += 8;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallTHREE : {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      const std::uint32_t a = KX_WORD(0), c = KX_WORD(2);
      const std::uint8_t ta = KX_TAG(0), tc = KX_TAG(2);
      wr32(S + sp, c), KX_TAG(0) = tc;
      wr32(S + sp + 8, a), KX_TAG(2) = ta;
      KX_SYNC();
      call3(slotOf(c, tc, slot), sp, paramsOf(slot));
      sp += 12;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallSwitch : {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      const std::uint32_t a = KX_WORD(0), b = KX_WORD(1);
      const std::uint8_t ta = KX_TAG(0), tb = KX_TAG(1);
      KX_SYNC();
      // The words are in call order, the receiver on top: a plain number stored into a local of
      // a numeric class (an assignment's value into its target) is stored here, as in opCallTWO.
      kelDatum *s = ta == kValueCell ? operandDatum(a) : nullptr, *t;
      const kelFastOp* f;
      if (!(s && tb == kValueCell && (t = stackDatum(b)) && (f = fastOpOf(s, slot)) && kelFastStoreInto(*f, s, t)))
        callOn(slot, a, ta, b, tb);
      sp += 8;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallDsvtName : {
      // The operand length counts the mangled name and its terminating zero; the name itself
      // holds a zero byte for each by-value argument, so it is passed with its length.
      const std::uint8_t bytes = ip[0];
      const std::uint8_t len = ip[1];
      const char* name = reinterpret_cast<const char*>(ip + 2);
      const std::size_t nameLength = len && ip[2 + len - 1] == 0 ? len - 1u : len;
      ip += 2 + len;
      if (bytes < 4 || (bytes & 3)) internalError(1401);
      KX_SYNC();
      KX_HAS(bytes / 4);
      const std::uint32_t before = KX_WORD(bytes / 4 - 1);
      std::uint32_t slot = before;
      const std::uint32_t previousSubject = _get_gEnv()->subject;
      const kelCompiledMethod* m = kelGetMethodPtrByName(&slot, name, nameLength);
      wr32(S + sp + bytes - 4, slot);
      if (slot != before) KX_TAG(bytes / 4 - 1) = 0;  // the object that owns the method
      if (!m) {
        sp += bytes;
        KX_NEXT();
      }
      run(m->nativeEntry + 5, slot, m->dataBase);
      sp = I.sp;
      _get_gEnv()->subject = previousSubject;
      KX_NEXT();
    }
    h_opPushRealSelf : {
      KX_PUSH(kelRealSelf());
      KX_NEXT();
    }
    h_opIDispatch : {
      const std::uint8_t count = ip[0];
      const std::uint8_t* flags = ip + 1;
      const std::uint16_t nameId = rd16(ip + 5);
      ip += 7;
      KX_SYNC();
      invokeAt(ip, nameId, count, flags);
      sp += 4 * (std::uint32_t(count) + 1);
      KX_NEXT();
    }
    bad:
      internalError(1434);
    } catch (const kelScriptFailure&) {
      noteFailure();
      KX_RESUME(throw);
    } catch (const kelScriptError& e) {
      kelLogValueError(e);
      noteFailure();
      KX_RESUME(throw kelScriptFailure{});
    } catch (const std::bad_alloc&) {
      kelTFRecordError(kelMsgClass, 33025);
      noteFailure();
      KX_RESUME(throw kelScriptFailure{});
    }
  }
#undef KX_PUSH
#undef KX_TOP
#undef KX_WORD
#undef KX_SYNC
#undef KX_BREAK
#undef KX_NEXT
#undef KX_RESUME
#undef noteFailure
}

}  // namespace

void kelExecuteMethod(const kelCompiledMethod* method, std::uint32_t self, const std::uint32_t* args, int argCount) {
  Interp& I = gInterp;
  std::uint8_t* const S = kelStackBase();
  if (!method) return;
  if (argCount < 0 || I.sp < kFrameRoom + 4 * std::uint32_t(argCount)) kelTFStackOvr();
  const std::uint32_t sp0 = I.sp, frame0 = I.frame;
  // The words of native callers are theirs: each may be the cell of a value.
  for (int i = argCount - 1; i >= 0; --i) {
    I.sp -= 4;
    wr32(S + I.sp, args[i]);
    kelStackTags[I.sp >> 2] = 1;
  }
  try {
    run(method->nativeEntry + 5, self, method->dataBase);
  } catch (...) {
    I.sp = sp0;
    I.frame = frame0;
    throw;
  }
  I.sp = sp0;
  I.frame = frame0;
}

int kelCurrentOperandDepth() {
  const Interp& I = gInterp;
  if (!I.frame) return 0;
  const std::uint8_t* fb = kelStackBase() + (I.frame & 0x00FFFFFFu);
  const std::uint32_t empty = rd32(fb + kFrameEmptyStack) & 0x00FFFFFFu;
  return int(empty - I.sp) / 4;
}

DWORD kelCallMethodGuarded(const kelCompiledMethod* m, std::uint32_t self, const std::uint32_t* args, int argCount) {
  Interp& I = gInterp;
  const std::uint32_t outer = I.failedAt;
  I.failedAt = 0;
  const DWORD failure = kelRunGuarded([&] { kelCallCompiledMethod(m, self, args, argCount); });
  if (failure && I.failedAt) kelTFNoteWhere(I.failedAt);
  I.failedAt = outer;
  return failure;
}

}  // namespace kelexec
