// The dispatch loop. Every handler decodes its operands once from the instruction bytes and
// dispatches the next opcode itself through the table of handler addresses; nothing is
// allocated per step.
#include <new>

#include "EXECUTE/interp.h"
#include "kelexec/EXECUTE/opcodes.h"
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

[[noreturn]] void internalError(int line) { kelTFError1(34818, kSource, line); }

using Word = std::uintptr_t;
// A word as a native argument: a mapped address becomes its pointer, anything else the number.
// Most words are addresses of locals, so the stack (area 0, always mapped) is tried first.
inline Word nativeArg(std::uint32_t cell) {
  if (__builtin_expect((cell & 0xFF000000u) == kAddressBase, 1) && (cell & 0x00FFFFFFu) < kStackBytes)
    return reinterpret_cast<Word>(kelStackMemory + (cell & 0x00FFFFFFu));
  void* p = kelCellPointerInline(cell, 1);
  return p ? reinterpret_cast<Word>(p) : Word(std::intptr_t(std::int32_t(cell)));
}

// The calls of one, two and three words that the object-call instructions make.
inline std::uint32_t call1(void* fn, const std::uint8_t* w) {
  return std::uint32_t(reinterpret_cast<std::intptr_t (*)(Word)>(fn)(nativeArg(rd32(w))));
}
inline std::uint32_t call2(void* fn, const std::uint8_t* w) {
  return std::uint32_t(
      reinterpret_cast<std::intptr_t (*)(Word, Word)>(fn)(nativeArg(rd32(w)), nativeArg(rd32(w + 4))));
}
inline std::uint32_t call3(void* fn, const std::uint8_t* w) {
  return std::uint32_t(reinterpret_cast<std::intptr_t (*)(Word, Word, Word)>(fn)(
      nativeArg(rd32(w)), nativeArg(rd32(w + 4)), nativeArg(rd32(w + 8))));
}

// The same with the words at hand (the instruction has them in registers already).
inline void callWith(void* fn, std::uint32_t a, std::uint32_t b) {
  reinterpret_cast<std::intptr_t (*)(Word, Word)>(fn)(nativeArg(a), nativeArg(b));
}
inline void callWith(void* fn, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  reinterpret_cast<std::intptr_t (*)(Word, Word, Word)>(fn)(nativeArg(a), nativeArg(b), nativeArg(c));
}

// Calls a native routine with n words (0 to 8); answers the low 32 bits of its result.
std::uint32_t callWords(void* fn, const std::uint8_t* words, int n) {
  Word a[8] = {};
  for (int i = 0; i < n; ++i) a[i] = nativeArg(rd32(words + 4 * i));
  using F0 = std::intptr_t (*)();
  using F1 = std::intptr_t (*)(Word);
  using F2 = std::intptr_t (*)(Word, Word);
  using F3 = std::intptr_t (*)(Word, Word, Word);
  using F4 = std::intptr_t (*)(Word, Word, Word, Word);
  using F8 = std::intptr_t (*)(Word, Word, Word, Word, Word, Word, Word, Word);
  std::intptr_t r;
  switch (n) {
    case 0: r = reinterpret_cast<F0>(fn)(); break;
    case 1: r = reinterpret_cast<F1>(fn)(a[0]); break;
    case 2: r = reinterpret_cast<F2>(fn)(a[0], a[1]); break;
    case 3: r = reinterpret_cast<F3>(fn)(a[0], a[1], a[2]); break;
    case 4: r = reinterpret_cast<F4>(fn)(a[0], a[1], a[2], a[3]); break;
    default: r = reinterpret_cast<F8>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
  }
  return std::uint32_t(r);
}

double callWordsDouble(void* fn, const std::uint8_t* words, int n) {
  Word a[8] = {};
  for (int i = 0; i < n; ++i) a[i] = nativeArg(rd32(words + 4 * i));
  using F8 = double (*)(Word, Word, Word, Word, Word, Word, Word, Word);
  return reinterpret_cast<F8>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

// A value on the stack (where locals and temporaries live) by its cell; null for any other cell.
inline kelDatum* stackDatum(std::uint32_t cell) {
  const std::uint32_t off = cell & 0x00FFFFFFu;
  if ((cell & 0xFF000000u) != kAddressBase || off > kStackBytes - sizeof(kelNumber)) return nullptr;
  return reinterpret_cast<kelDatum*>(kelStackMemory + off);
}
// A value the fast path only reads: on the stack or in any mapped area (constants live in the
// module's data block); null when the cell does not hold a whole number value.
inline kelDatum* operandDatum(std::uint32_t cell) {
  if (kelDatum* d = stackDatum(cell)) return d;
  return static_cast<kelDatum*>(kelCellPointerInline(cell, sizeof(kelNumber)));
}
// What the fast path computes for a slot of the value's class, or null when it does not.
inline const kelFastOp* fastOpOf(const kelDatum* v, unsigned slotOffset) {
  const kelFastClass* c = kelFastClassOf(v->table.handle);
  const unsigned n = slotOffset / 4;
  if (!c || (slotOffset & 3) || n >= unsigned(kelSlotCount)) return nullptr;
  return &c->op[n];
}

// The slot routine of a value's class table.
inline void* slotOf(std::uint32_t objectCell, unsigned slotOffset) {
  const std::uint32_t off = objectCell & 0x00FFFFFFu;
  auto* object = __builtin_expect((objectCell & 0xFF000000u) == kAddressBase, 1) && off <= kStackBytes - sizeof(kelDatum)
                     ? reinterpret_cast<kelDatum*>(kelStackMemory + off)
                     : static_cast<kelDatum*>(kelCellPointerInline(objectCell, sizeof(kelDatum)));
  if (!object) internalError(__LINE__);
  const unsigned n = slotOffset / 4;
  if ((slotOffset & 3) || n >= kSlotExtent) internalError(__LINE__);
  kelSlot s = object->table->slot[n];
  if (!s) internalError(__LINE__);
  return reinterpret_cast<void*>(s);
}

// Procedures by selector, resolved once.
struct Procedure {
  kelRoutine routine;
  std::int8_t cArgs;
  std::uint8_t hasResult;
  std::uint8_t resultClass;
  std::uint8_t state;  // 0 unresolved, 1 resolved
  std::uint8_t varArgs;  // takes a variable argument list
};
// The most words a variable argument list gives a procedure: 30 arguments and the receiver.
constexpr int kMaxListWords = 31;
Procedure gProcedures[65536];

const Procedure& procedureOf(std::uint16_t selector) {
  Procedure& p = gProcedures[selector];
  if (p.state) return p;
  const kelMethodEntry* e = kelProcedureEntry(selector);
  if (!e || e->cArgs < 0 || e->cArgs > 15) internalError(__LINE__);
  p.routine = kelProcedureRoutine(selector);
  p.cArgs = e->cArgs;
  p.hasResult = kelResultIsValue(e->resultClass);
  p.resultClass = e->resultClass;
  p.varArgs = (e->methodFlags & kelMethodVarArgs) ? 1 : 0;
  p.state = 1;
  return p;
}

// Calls a procedure with the call protocol: the top word is its first argument, the result
// value (when it has a result class) follows the arguments. A procedure with a variable
// argument list has the count of its argument words on top (opPushWord), then the arguments,
// and takes them all. Answers the routine's answer and the number of words it took.
int callProcedure(std::uint16_t selector, const std::uint8_t* words, int* taken) {
  const Procedure& p = procedureOf(selector);
  int n = p.cArgs, first = 0;
  if (p.varArgs) {
    // The count says how many words follow; it never reaches past the stack's end.
    const std::uint32_t count = rd32(words);
    const std::size_t room = std::size_t(kelStackMemory + kStackBytes - words) / 4;
    if (count < std::uint32_t(p.cArgs) || count > std::uint32_t(kMaxListWords) || 1 + count + p.hasResult > room)
      internalError(__LINE__);
    n = int(count), first = 1;
  }
  kelDatum* args[kMaxListWords + 1];
  for (int i = 0; i < n; ++i)
    args[i] = static_cast<kelDatum*>(kelCellOrFail(rd32(words + 4 * (first + i)), sizeof(kelDatum)));
  kelDatum* result =
      p.hasResult ? static_cast<kelDatum*>(kelCellOrFail(rd32(words + 4 * (first + n)), sizeof(kelDatum))) : nullptr;
  *taken = first + n + p.hasResult;
  if (!p.routine) return kelCallProcedure(selector, n, args, result);
  return p.routine(n, args, result);
}

// The native result of a conversion procedure (a script value into a C value).
struct NativeResult {
  std::uint32_t word = 0;
  double real = 0;
};
NativeResult convertToNative(std::uint16_t selector, const std::uint8_t* words, int* taken) {
  const Procedure& p = procedureOf(selector);
  if (p.cArgs != 1) internalError(__LINE__);
  auto* v = static_cast<kelDatum*>(kelCellOrFail(rd32(words), sizeof(kelDatum)));
  *taken = 1;  // the result class names the C type of the native result
  NativeResult r;
  switch (p.resultClass) {
    case kelClassCWORD: r.word = kelConvertToCWord(v); break;
    case kelClassCLONG: r.word = std::uint32_t(kelConvertToCLong(v)); break;
    case kelClassCDOUBLE:
    case kelClassCLONGDOUBLE: r.real = kelConvertToCDouble(v); break;
    default: {
      kelScriptError e{136, kErrNotBuilt};
      e.text = "Passing this class to an outside procedure";
      kelRaise(e);
    }
  }
  return r;
}

// Result values of outside calls: a few run-time temporaries that the byte-code copies from.
constexpr int kResultTemps = 16;
struct alignas(8) ResultTemp {
  std::uint8_t bytes[64];
};
ResultTemp gResultTemps[kResultTemps];
std::uint32_t gResultArea = 0;
int gNextResult = 0;

// Converts a native result (pushed by kind at `at`) into a script value through the conversion
// procedure's argument class; answers the cell address of the value.
std::uint32_t convertFromNative(std::uint16_t selector, int kind, const std::uint8_t* at) {
  const kelMethodEntry* e = kelProcedureEntry(selector);
  if (!e || e->resultClass == 0) internalError(__LINE__);
  if (!gResultArea) gResultArea = kelMapArea(gResultTemps, sizeof gResultTemps, true);
  if (!gResultArea) internalError(__LINE__);
  const int n = gNextResult;
  gNextResult = (gNextResult + 1) % kResultTemps;
  auto* v = reinterpret_cast<kelDatum*>(gResultTemps[n].bytes);
  if (v->table.handle) kelDestroy(v);
  std::memset(gResultTemps[n].bytes, 0, sizeof gResultTemps[n].bytes);
  const unsigned cls = e->resultClass;
  if (cls > 20 || cls == 0) internalError(__LINE__);
  kelInitDatum(int(cls), v, 0);
  if (kind == 4 || kind > 5 || kind == 3) {
    double d;
    std::memcpy(&d, at, 8);
    kelConvertFromCDouble(d, v);
  } else if (kind == 0 || kind == 1) {
    kelConvertFromCWord(std::uint16_t(rd32(at)), v, cls);
  } else {
    kelConvertFromCLong(std::int32_t(rd32(at)), v, cls);
  }
  return gResultArea + std::uint32_t(n * sizeof(ResultTemp));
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
  kelInvoke(nameId, count, flags);
}

}  // namespace

int kelProcedureWords(std::uint16_t selector) {
  const kelMethodEntry* e = kelProcedureEntry(selector);
  if (!e || e->cArgs < 0 || e->cArgs > 15) return -1;
  return procedureOf(selector).cArgs + procedureOf(selector).hasResult;
}

// 80-bit extended real: sign and 15-bit exponent, 64-bit mantissa with the explicit integer bit.
void kelDoubleToExtended(double d, std::uint8_t out[10]) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  const std::uint16_t sign = std::uint16_t((bits >> 63) << 15);
  const int exp = int((bits >> 52) & 0x7FF);
  std::uint64_t frac = bits & ((std::uint64_t(1) << 52) - 1);
  std::uint16_t e;
  std::uint64_t m;
  if (exp == 0 && frac == 0) {
    e = 0;
    m = 0;
  } else if (exp == 0x7FF) {
    e = 0x7FFF;
    m = (std::uint64_t(1) << 63) | (frac << 11);
  } else if (exp == 0) {  // subnormal: normalise
    int shift = 0;
    while (!(frac & (std::uint64_t(1) << 52))) frac <<= 1, ++shift;
    e = std::uint16_t(1 - 1023 + 16383 - shift);
    m = frac << 11;
  } else {
    e = std::uint16_t(exp - 1023 + 16383);
    m = (std::uint64_t(1) << 63) | (frac << 11);
  }
  std::memcpy(out, &m, 8);
  const std::uint16_t se = std::uint16_t(sign | e);
  std::memcpy(out + 8, &se, 2);
}

namespace {

void run(std::uint32_t codeAddress, std::uint32_t self, std::uint32_t dataBase) {
  Interp& I = gInterp;
  std::uint8_t* const S = kelStackMemory;
  if (I.depth >= kMaxMethodDepth || I.sp < kFrameRoom) kelTFStackOvr();
  kelFastInit();
  auto* code = static_cast<const std::uint8_t*>(kelCellOrFail(codeAddress, 1));
  const std::uint8_t* const area = code - (codeAddress & 0x00FFFFFFu);
  const std::uint32_t areaBase = codeAddress & 0xFF000000u;
  auto codeCell = [&](const std::uint8_t* p) { return areaBase | std::uint32_t(p - area); };

  std::uint32_t sp = I.sp;
  sp -= 4, wr32(S + sp, kReturnToken);
  sp -= 4, wr32(S + sp, I.frame);
  const std::uint32_t fo = sp;  // the frame base's stack offset
  const std::uint32_t F = stackAddress(fo);
  sp -= kFrameFixedBytes;
  std::memset(S + sp, 0, kFrameFixedBytes);
  std::uint8_t* const fb = S + fo;
  wr32(fb + kFrameRegState, 0xFFFFFFFFu);
  wr32(fb + kFrameSelf, self);
  wr32(fb + kFrameDataBase, dataBase);
  wr32(fb + kFrameEmptyStack, stackAddress(sp));
  {
    kelSavedEnv saved;
    kelSaveEnv(&saved);
    std::memcpy(fb + kFrameSavedEnv, &saved, sizeof saved);
  }
  const std::uint32_t callerFrame = I.frame;
  I.frame = F;
  ++I.depth;
  struct Leave {
    ~Leave() { --gInterp.depth; }
  } leave;

  const std::uint8_t* ip = code;
  auto frameCell = [&](std::int32_t off) -> std::uint8_t* {
    const std::int64_t at = std::int64_t(fo) + off;
    if (at < 0 || at > std::int64_t(kStackBytes) - 4) internalError(__LINE__);
    return S + at;
  };
  auto restoreEnv = [&] {
    kelSavedEnv saved;
    std::memcpy(&saved, fb + kFrameSavedEnv, sizeof saved);
    kelRestoreEnv(&saved);
  };
  auto unlink = [&] {
    if ((rd32(fb + kFrameRegState) & 0xFFFFu) != 0xFFFFu) {
      I.registration = rd32(fb + kFrameLink);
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
  auto recover = [&]() -> Resume {
    I.frame = F;
    if ((rd32(fb + kFrameRegState) & 0xFFFFu) == 0xFFFFu) {
      I.frame = callerFrame;
      return {false, 0, nullptr};
    }
    const std::uint32_t emptySp = rd32(fb + kFrameEmptyStack) & 0x00FFFFFFu;
    const std::uint32_t handler = rd32(fb + kFrameCurrentHandler);
    auto* h = static_cast<const std::uint8_t*>(kelCellPointer(handler, 1));
    if (h && h > area && h[-1] == opTry) {
      std::int16_t rec;
      std::memcpy(&rec, h, 2);
      const std::int32_t rel = std::int32_t(rd32(h + 2));
      wr32(fb + kFrameCurrentHandler, rd32(frameCell(rec)));
      return {true, emptySp, h + 6 + rel};
    }
    if (h && h > area && h[-1] == opStart) {
      // The fixed prologue follows: opPushRefStack 0, opInitList count rel.
      const std::uint8_t* init = h + 4 + 5;
      const std::uint16_t count = rd16(init + 1);
      const std::uint8_t* list = init + 7 + std::int32_t(rd32(init + 3));
      try {
        kelUnInitDatumList(list, count, F);
      } catch (const kelScriptError&) {
      } catch (const kelScriptFailure&) {
      }
      IdePopDebugLevel(codeCell(h - 1));
      restoreEnv();
    }
    unlink();
    I.frame = callerFrame;
    return {false, 0, nullptr};
  };
#define KX_RESUME(...) \
  do { \
    const Resume r = recover(); \
    if (!r.ok) __VA_ARGS__; \
    sp = r.sp; \
    ip = r.ip; \
  } while (0)

#define KX_PUSH(v) \
  do { \
    if (sp < kStackMargin + 4) kelTFStackOvr(); \
    sp -= 4; \
    wr32(S + sp, (v)); \
  } while (0)
#define KX_TOP() rd32(S + sp)
#define KX_WORD(i) rd32(S + sp + 4 * (i))
#define KX_SYNC() (I.sp = sp)
#define KX_BREAK() \
  do { \
    if (gBreakFlag.load(std::memory_order_relaxed)) { \
      KX_SYNC(); \
      kelCheckBreak(); \
    } \
  } while (0)
#define KX_NEXT() goto* kTable[*ip++]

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

    h_opPushRefData: {
      const std::int32_t off = std::int32_t(rd32(ip));
      ip += 4;
      KX_PUSH(rd32(fb + kFrameDataBase) + std::uint32_t(off));
      KX_NEXT();
    }
    h_opStart: {
      const std::uint32_t size = rd32(ip);
      const std::uint32_t base = fo - kFrameFixedBytes;
      if (size > base || base - size < kFrameRoom / 2) kelTFStackOvr();
      sp = base - size;
      std::memset(S + sp, 0, size);
      wr32(fb + kFrameLink, I.registration);
      wr32(fb + kFrameScope, 1);
      wr32(fb + kFrameHandler, 1);
      I.registration = F;
      wr32(fb + kFrameEmptyStack, stackAddress(sp));
      wr32(fb + kFrameRegState, 0);
      wr32(fb + kFrameCurrentHandler, codeCell(ip));
      ip += 4;
      KX_NEXT();
    }
    h_opJump: {
      const std::int32_t rel = std::int32_t(rd32(ip));
      ip += 4 + rel;
      KX_NEXT();
    }
    h_opJumpZ: {
      const std::int32_t rel = std::int32_t(rd32(ip));
      ip += 4;
      const std::uint32_t v = KX_TOP();
      sp += 4;
      KX_SYNC();
      // An assigned Logical local is tested here; anything else converts in the routine.
      const kelDatum* d = stackDatum(v);
      if (d && d->classId == kelClassLogical && (d->flags & kelFlagAssigned)) {
        KX_BREAK();
        if (static_cast<const kelLogical*>(d)->value == 0) ip += rel;
        KX_NEXT();
      }
      if (kelTestLogicalZero(static_cast<kelDatum*>(kelCellOrFail(v, sizeof(kelDatum))))) ip += rel;
      KX_NEXT();
    }
    h_opReturn: {
      const std::uint16_t argBytes = rd16(ip);
      restoreEnv();
      unlink();
      I.sp = fo + 8 + argBytes;
      I.frame = callerFrame;
      return;
    }
    h_opCall: {
      const std::int32_t rel = std::int32_t(rd32(ip));
      ip += 4;
      const std::uint8_t* target = ip + rel + 5;
      KX_SYNC();
      run(codeCell(target), rd32(fb + kFrameSelf), rd32(fb + kFrameDataBase));
      sp = I.sp;
      KX_NEXT();
    }
    h_opPushRefCode: {
      const std::uint16_t len = rd16(ip);
      KX_PUSH(codeCell(ip + 2));
      ip += 2 + len;
      KX_NEXT();
    }
    h_opPushRefStack: {
      const std::int32_t off = std::int32_t(rd32(ip));
      ip += 4;
      KX_PUSH(F + std::uint32_t(off));
      KX_NEXT();
    }
    h_opPushValRef: {
      const std::int32_t off = std::int32_t(rd32(ip));
      ip += 4;
      KX_PUSH(rd32(frameCell(off)));
      KX_NEXT();
    }
    h_opCallExt: {
      const kelExternalEntry* e = kelExternalAt(rd32(ip));
      ip += 4;
      if (!e) internalError(__LINE__);
      KX_SYNC();
      if (e->kind == kExternalDouble)
        (void)callWordsDouble(e->procedure, S + sp, e->words);
      else
        (void)callWords(e->procedure, S + sp, e->words);
      if (!e->callerPops) sp += 4 * std::uint32_t(e->words);
      KX_NEXT();
    }
    h_opPushConRef: {
      wr32(S + sp, rd32(kelCellOrFail(KX_TOP(), 4)));
      KX_NEXT();
    }
    h_opInitList: {
      const std::uint16_t count = rd16(ip);
      const std::int32_t rel = std::int32_t(rd32(ip + 2));
      ip += 6;
      const std::uint32_t base = KX_TOP();
      sp += 4;
      KX_SYNC();
      kelInitDatumList(ip + rel, count, base);
      KX_NEXT();
    }
    h_opUnInitList: {
      const std::uint16_t count = rd16(ip);
      const std::uint32_t len = rd32(ip + 2);
      const std::uint32_t base = KX_TOP();
      sp += 4;
      KX_SYNC();
      kelUnInitDatumList(ip + 6, count, base);
      ip += 6 + len;
      KX_NEXT();
    }
    h_opSetSelf: {
      ip += 2;
      const std::uint32_t at = KX_TOP();
      sp += 4;
      KX_SYNC();
      const std::uint32_t object = rd32(kelCellOrFail(at, 4));
      ExecuteSetSelf(object);
      wr32(fb + kFrameSelf, object);
      wr32(fb + kFrameDataBase, dataBaseOfRealSelf());
      KX_NEXT();
    }
    h_opCallRun: {
      const std::uint16_t bytes = rd16(ip);
      const std::uint16_t slot = rd16(ip + 2);
      ip += 5;
      if (bytes < 4 || (bytes & 3) || bytes > 32) internalError(__LINE__);
      KX_SYNC();
      callWords(slotOf(KX_WORD(bytes / 4 - 1), slot), S + sp, bytes / 4);
      sp += bytes;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallProc: {
      const std::uint16_t selector = rd16(ip + 2);
      ip += 4;
      KX_BREAK();
      KX_SYNC();
      int taken = 0;
      callProcedure(selector, S + sp, &taken);
      sp += 4 * std::uint32_t(taken);
      KX_NEXT();
    }
    h_opSwitchStack: {
      const std::uint32_t a = KX_WORD(0), b = KX_WORD(1);
      wr32(S + sp, b);
      wr32(S + sp + 4, a);
      KX_NEXT();
    }
    h_opDebug: {
      const std::uint16_t kind = rd16(ip), second = rd16(ip + 2), last = rd16(ip + 12);
      const std::uint32_t first32 = rd32(ip + 4), second32 = rd32(ip + 8);
      ip += 14;
      kelCallDebugger(last, ip, F, second32, first32, second, kind);
      KX_NEXT();
    }
    h_opSwitchAssign: {
      const std::uint32_t a = KX_WORD(0), b = KX_WORD(1), c = KX_WORD(2);
      wr32(S + sp, c);
      wr32(S + sp + 4, a);
      wr32(S + sp + 8, b);
      KX_NEXT();
    }
    h_opPushLast: {
      const std::uint32_t v = KX_TOP();
      KX_PUSH(v);
      KX_NEXT();
    }
    h_opCallProp: {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      const std::uint32_t a = KX_WORD(0), b = KX_WORD(1);
      wr32(S + sp, b);
      wr32(S + sp + 4, a);
      KX_SYNC();
      const std::uint32_t r = call2(slotOf(b, slot), S + sp);
      sp += 8;
      KX_PUSH(r);
      KX_NEXT();
    }
    h_opPushLong: {
      const std::uint32_t v = rd32(ip);
      ip += 4;
      KX_PUSH(v);
      KX_NEXT();
    }
    h_opConvert: {
      const std::uint16_t selector = rd16(ip);
      const std::uint8_t kind = ip[2];
      ip += 3;
      KX_SYNC();
      int taken = 0;
      const NativeResult r = convertToNative(selector, S + sp, &taken);
      sp += 4 * std::uint32_t(taken);
      if (kind <= 2) {
        KX_PUSH(r.word);
      } else if (kind == 4) {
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
    h_opPushSelf: {
      KX_PUSH(rd32(fb + kFrameSelf));
      KX_NEXT();
    }
    h_opTry: {
      std::int16_t rec;
      std::memcpy(&rec, ip, 2);
      wr32(frameCell(rec), rd32(fb + kFrameCurrentHandler));
      wr32(fb + kFrameCurrentHandler, codeCell(ip));
      ip += 6;
      KX_NEXT();
    }
    h_opEndTry: {
      std::int16_t rec;
      std::memcpy(&rec, ip, 2);
      ip += 2;
      wr32(fb + kFrameCurrentHandler, rd32(frameCell(rec)));
      KX_NEXT();
    }
    h_opClearErr: {
      kelTFClear();
      KX_NEXT();
    }
    h_opQuery: {
      const std::uint16_t n = rd16(ip);
      const std::uint8_t* operands = ip;
      ip += 2 + 2 * std::uint32_t(n);
      // Stack: the text (top), the n values (the last one nearest the top), the Query value.
      KX_SYNC();
      kelDatum* values[64];
      if (n > 64) internalError(__LINE__);
      for (int i = 0; i < n; ++i)
        values[i] = static_cast<kelDatum*>(kelCellOrFail(KX_WORD(n - i), sizeof(kelDatum)));
      auto* query = static_cast<kelDatum*>(kelCellOrFail(KX_WORD(n + 1), sizeof(kelDatum)));
      const std::uint32_t textCell = KX_TOP();
      auto* text = static_cast<const char*>(kelCellOrFail(textCell, 1));
      kelQuery(operands, text, values, n, query);
      sp += 4 * (std::uint32_t(n) + 2);
      KX_NEXT();
    }
    h_opSwitchMenu: {
      const std::uint16_t n = rd16(ip);
      kelDatum* values[64];
      if (n > 64) internalError(__LINE__);
      for (int i = 0; i < n; ++i)
        values[i] = static_cast<kelDatum*>(kelCellOrFail(KX_WORD(n - 1 - i), sizeof(kelDatum)));
      KX_SYNC();
      int k = kelSwitchMenu(n, values);
      if (k < 0 || k > n) k = n;
      sp += 4 * std::uint32_t(n);
      const std::uint8_t* entry = ip + 2 + 4 * k;
      ip = entry + std::int32_t(rd32(entry));
      KX_NEXT();
    }
    h_opPopTemp: {
      sp += 4;
      KX_NEXT();
    }
    h_opGetSelf: {
      KX_SYNC();
      wr32(S + sp, kelGetSelf(static_cast<kelDatum*>(kelCellOrFail(KX_TOP(), sizeof(kelDatum)))));
      KX_NEXT();
    }
    h_opRestoreSelf: {
      KX_SYNC();
      kelSetSelf(rd32(fb + kFrameSelf));
      KX_NEXT();
    }
    h_opPushWord: {
      const std::uint16_t v = rd16(ip);
      ip += 2;
      KX_PUSH(v);
      KX_NEXT();
    }
    h_opPopStack: {
      const std::uint16_t bytes = rd16(ip);
      ip += 2;
      sp += bytes;
      if (sp > fo - kFrameFixedBytes) internalError(__LINE__);
      KX_NEXT();
    }
    h_opForCompare: {
      const std::uint16_t selector = rd16(ip + 2);
      const std::int32_t rel = std::int32_t(rd32(ip + 4));
      ip += 8;
      KX_BREAK();
      KX_SYNC();
      int taken = 0;
      const int r = callProcedure(selector, S + sp, &taken);
      sp += 4 * std::uint32_t(taken);
      if (r == 0) ip += rel;
      KX_NEXT();
    }
    h_opCallExtRet: {
      const kelExternalEntry* e = kelExternalAt(rd32(ip));
      const std::uint8_t kind = ip[4];
      const std::uint16_t selector = rd16(ip + 5);
      ip += 7;
      if (!e) internalError(__LINE__);
      KX_SYNC();
      std::uint8_t result[12] = {};
      if (e->kind == kExternalDouble) {
        const double d = callWordsDouble(e->procedure, S + sp, e->words);
        if (kind == 4) std::memcpy(result, &d, 8);
        else if (kind > 4 || kind == 3) std::memcpy(result, &d, 8);
        else wr32(result, std::uint32_t(std::int32_t(d)));
      } else {
        std::uint32_t w = callWords(e->procedure, S + sp, e->words);
        if (kind <= 1) w &= 0xFFFFu;
        if (kind == 4 || kind > 4 || kind == 3) {
          const double d = double(std::int32_t(w));
          std::memcpy(result, &d, 8);
        } else {
          wr32(result, w);
        }
      }
      if (!e->callerPops) sp += 4 * std::uint32_t(e->words);
      const std::uint32_t value = convertFromNative(selector, kind, result);
      KX_PUSH(value);
      KX_NEXT();
    }
    h_opCallDsvt: {
      const std::uint8_t bytes = ip[0];
      const std::uint16_t methodId = rd16(ip + 1);
      ip += 3;
      if (bytes < 4 || (bytes & 3)) internalError(__LINE__);
      KX_SYNC();
      std::uint32_t slot = KX_WORD(bytes / 4 - 1);
      const std::uint32_t previousSubject = _get_gEnv()->subject;
      const kelCompiledMethod* m = kelGetMethodPtr(&slot, methodId);
      wr32(S + sp + bytes - 4, slot);
      if (!m) {
        sp += bytes;  // no method to enter: the call's words go
        KX_NEXT();
      }
      run(m->nativeEntry + 5, slot, m->dataBase);
      sp = I.sp;
      _get_gEnv()->subject = previousSubject;
      KX_NEXT();
    }
    h_opCallTempTWO: {
      const std::int32_t temp = std::int32_t(rd32(ip));
      const std::uint16_t slot = rd16(ip + 4);
      ip += 7;
      const std::uint32_t y = KX_WORD(0), x = KX_WORD(1), t = F + std::uint32_t(temp);
      // The slot takes (y, x, temporary) straight from the registers; the words it would read
      // from the stack are popped on return, so they are not written out. Plain numbers on the
      // stack are computed here.
      KX_SYNC();
      kelDatum *l = operandDatum(y), *r, *z;
      const kelFastOp* f;
      if (!(l && (r = operandDatum(x)) && (z = stackDatum(t)) && (f = fastOpOf(l, slot)) && kelFastBinary(*f, l, r, z)))
        callWith(slotOf(y, slot), y, x, t);
      sp += 4;
      wr32(S + sp, t);
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallTempONE: {
      const std::int32_t temp = std::int32_t(rd32(ip));
      const std::uint16_t slot = rd16(ip + 4);
      ip += 7;
      const std::uint32_t y = KX_WORD(0), t = F + std::uint32_t(temp);
      KX_SYNC();
      callWith(slotOf(y, slot), y, t);
      wr32(S + sp, t);
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallONE: {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      KX_SYNC();
      call1(slotOf(KX_TOP(), slot), S + sp);
      sp += 4;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallTWO: {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      const std::uint32_t a = KX_WORD(0), b = KX_WORD(1);
      KX_SYNC();
      // A plain number stored into a local of a numeric class is stored here.
      kelDatum *s = operandDatum(b), *t;
      const kelFastOp* f;
      if (!(s && (t = stackDatum(a)) && (f = fastOpOf(s, slot)) && kelFastStoreInto(*f, s, t)))
        callWith(slotOf(b, slot), b, a);
      sp += 8;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallTHREE: {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      const std::uint32_t a = KX_WORD(0), c = KX_WORD(2);
      wr32(S + sp, c);
      wr32(S + sp + 8, a);
      KX_SYNC();
      call3(slotOf(c, slot), S + sp);
      sp += 12;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallSwitch: {
      const std::uint16_t slot = rd16(ip);
      ip += 3;
      const std::uint32_t a = KX_WORD(0), b = KX_WORD(1);
      KX_SYNC();
      // The words are in call order, the receiver on top: a plain number stored into a local of
      // a numeric class (an assignment's value into its target) is stored here, as in opCallTWO.
      kelDatum *s = operandDatum(a), *t;
      const kelFastOp* f;
      if (!(s && (t = stackDatum(b)) && (f = fastOpOf(s, slot)) && kelFastStoreInto(*f, s, t)))
        callWith(slotOf(a, slot), a, b);
      sp += 8;
      KX_BREAK();
      KX_NEXT();
    }
    h_opCallDsvtName: {
      // The operand length counts the mangled name and its terminating zero; the name itself
      // holds a zero byte for each by-value argument, so it is passed with its length.
      const std::uint8_t bytes = ip[0];
      const std::uint8_t len = ip[1];
      const char* name = reinterpret_cast<const char*>(ip + 2);
      const std::size_t nameLength = len && ip[2 + len - 1] == 0 ? len - 1u : len;
      ip += 2 + len;
      if (bytes < 4 || (bytes & 3)) internalError(__LINE__);
      KX_SYNC();
      std::uint32_t slot = KX_WORD(bytes / 4 - 1);
      const std::uint32_t previousSubject = _get_gEnv()->subject;
      const kelCompiledMethod* m = kelGetMethodPtrByName(&slot, name, nameLength);
      wr32(S + sp + bytes - 4, slot);
      if (!m) {
        sp += bytes;
        KX_NEXT();
      }
      run(m->nativeEntry + 5, slot, m->dataBase);
      sp = I.sp;
      _get_gEnv()->subject = previousSubject;
      KX_NEXT();
    }
    h_opPushRealSelf: {
      KX_PUSH(kelRealSelf());
      KX_NEXT();
    }
    h_opIDispatch: {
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
      internalError(__LINE__);
    } catch (const kelScriptFailure&) {
      KX_RESUME(throw);
    } catch (const kelScriptError& e) {
      kelLogValueError(e);
      KX_RESUME(throw kelScriptFailure{});
    } catch (const std::bad_alloc&) {
      kelTFXError(136, 33025);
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
}

}  // namespace

void kelExecuteMethod(const kelCompiledMethod* method, std::uint32_t self, const std::uint32_t* args, int argCount) {
  Interp& I = gInterp;
  std::uint8_t* const S = kelStackBase();
  if (!method) return;
  if (argCount < 0 || I.sp < kFrameRoom + 4 * std::uint32_t(argCount)) kelTFStackOvr();
  const std::uint32_t sp0 = I.sp, frame0 = I.frame;
  for (int i = argCount - 1; i >= 0; --i) {
    I.sp -= 4;
    wr32(S + I.sp, args[i]);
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
  try {
    kelCallCompiledMethod(m, self, args, argCount);
    return 0;
  } catch (const kelScriptFailure& f) {
    return f.code;
  } catch (const kelScriptError& e) {
    kelLogValueError(e);
    return kScriptException;
  }
}

}  // namespace kelexec
