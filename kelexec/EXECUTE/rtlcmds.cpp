// The byte-code interpreter: the cell address space, the dispatch loop, frames, try blocks and
// unwinding, datum lists, outside entries.
//
// Operand stack and frames live in the interpreter stack (area 0 of the address space), which
// grows downward as a machine stack would, so frame offsets mean what the byte-code format says.
// Each method activation is one call of run(); a failure unwinds as a C++ exception through the
// activations to the nearest try block or to the native caller.
#include <cstdarg>
#include <cstring>
#include <new>

#include "coresvc/errstack.h"
#include "EXECUTE/interp.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/cells.h"
#include "kelrun/RTL/common.h"
#include "kelrun/RTL/routines.h"

namespace kelexec {

// ---------------------------------------------------------------------------------------------
// Address space.
Area gAreas[kAreaCount];
std::uint32_t gAreaChanges = 0;
alignas(16) std::uint8_t kelStackMemory[kStackBytes];
std::uint8_t kelStackTags[kStackBytes / 4];

Interp gInterp;
Interp& kelInterpState() { return gInterp; }
// The place of the call out to a native routine that is reporting a failure, noted under it.
void kelTFNoteCallPlace() {
  if (gInterp.depth > 0 && gInterp.calledAt) kelTFNoteWhere(gInterp.calledAt);
}

static void initStackArea() {
  if (gAreas[0].base) return;
  gAreas[0].base = kelStackMemory;
  gAreas[0].size = kStackBytes;
  gAreas[0].writable = true;
  gInterp.sp = kStackBytes;
}

std::uint32_t kelMapArea(void* block, std::uint32_t size, bool writable) {
  initStackArea();
  if (!block || size > kAreaSpan) return 0;
  for (int i = 1; i < kAreaCount; ++i) {
    if (!gAreas[i].base) {
      gAreas[i] = Area{static_cast<std::uint8_t*>(block), size, writable};
      ++gAreaChanges;
      return kAddressBase | (std::uint32_t(i) << 24);
    }
  }
  return 0;
}

void kelUnmapArea(std::uint32_t base) {
  if ((base & 0xC0FFFFFFu) != kAddressBase) return;
  int i = int((base >> 24) & 63);
  if (i > 0) gAreas[i] = Area{}, ++gAreaChanges;
}

void* kelCellPointer(std::uint32_t address, std::uint32_t bytes) { return kelCellPointerInline(address, bytes); }

std::uint32_t kelCellAddressOf(const void* p) {
  const std::uint8_t* q = static_cast<const std::uint8_t*>(p);
  for (int i = 0; i < kAreaCount; ++i) {
    const Area& a = gAreas[i];
    if (a.base && q >= a.base && q < a.base + a.size)
      return kAddressBase | (std::uint32_t(i) << 24) | std::uint32_t(q - a.base);
  }
  return 0;
}

// The value layer gives compiled code the cells of values outside these areas (the elements of
// an Array or a DynArray) through areas that it maps in turn.
namespace {
const bool gAreaMapperSet = (kelSetAreaMapper(&kelMapArea, &kelUnmapArea), true);
// It keeps a block in its area while a running method holds a cell into it: the live part of
// the stack is where compiled code holds its cells.
void liveStack(const unsigned char** from, std::size_t* bytes) {
  const std::uint32_t sp = gInterp.sp;
  *from = gAreas[0].base && sp < kStackBytes ? kelStackMemory + sp : nullptr;
  *bytes = *from ? kStackBytes - sp : 0;
}
bool repointArea(std::uint32_t base, void* block, std::uint32_t size, bool writable) {
  const int i = int((base >> 24) & 63);
  if ((base & 0xC0FFFFFFu) != kAddressBase || i == 0 || !gAreas[i].base || !block || size > kAreaSpan) return false;
  gAreas[i] = Area{static_cast<std::uint8_t*>(block), size, writable};
  return true;
}
const bool gCellKeeperSet = (kelSetCellKeeper(&liveStack, &repointArea), true);
}  // namespace

std::uint8_t* kelStackBase() {
  initStackArea();
  return kelStackMemory;
}

void* kelCellOrFail(std::uint32_t address, std::uint32_t bytes) {
  void* p = kelCellPointer(address, bytes);
  if (!p) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
  return p;
}

void* kelWritableCellOrFail(std::uint32_t address, std::uint32_t bytes) {
  void* p = kelCellPointer(address, bytes);
  if (!p || !gAreas[(address >> 24) & 63].writable) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
  return p;
}

// ---------------------------------------------------------------------------------------------
// Outside entries.
namespace {
constexpr int kExternalSlots = 4096;
kelExternalEntry gExternals[kExternalSlots];
}  // namespace

std::uint32_t kelRegisterExternal(const kelExternalEntry& e) {
  if (!e.procedure || e.words < 0 || e.words > 8) return 0;
  for (int i = 1; i < kExternalSlots; ++i)
    if (!gExternals[i].procedure) {
      gExternals[i] = e;
      return std::uint32_t(i);
    }
  return 0;
}

void kelUnregisterExternal(std::uint32_t index) {
  if (index > 0 && index < kExternalSlots) gExternals[index] = kelExternalEntry{};
}

const kelExternalEntry* kelExternalAt(std::uint32_t index) {
  if (index == 0 || index >= kExternalSlots || !gExternals[index].procedure) return nullptr;
  return &gExternals[index];
}

// ---------------------------------------------------------------------------------------------
// Datum lists.
namespace {
// Classes whose values own nothing, so a local of theirs needs no clean-up.
bool plainScalar(int classId) {
  switch (classId) {
    case kelClassLogical:
    case kelClassSmallInt:
    case kelClassLongInt:
    case kelClassNumber:
    case kelClassCurrency:
    case kelClassDate:
    case kelClassTime:
    case kelClassDateTime: return true;
    default: return false;
  }
}

std::int32_t rdS32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

kelInitEntry* kelPrototypes();

namespace {
[[noreturn]] void notBuilt(const char* what) {
  kelScriptError e{kelMsgClass, kErrNotBuilt};
  e.text = what;
  kelRaise(e);
}
}  // namespace

void kelInitDatum(int classId, kelDatum* destination, std::uint32_t extra) {
  if (classId < 0 || classId > 255) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
  if (classId <= 20) {
    kelInitEntry* protos = kelPrototypes();
    if (!protos || !protos[classId].value) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
    std::memcpy(destination, protos[classId].value, protos[classId].size);
    return;
  }
  // The classes above the value classes bring their constructors with them.
  const int built = kelConstructObjectValue(classId, destination, extra);
  if (built == 0) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
  if (built < 0) notBuilt(GetRtlClassInfo()[classId]->className);
}

void kelNewConstant(int classId, kelDatum* destination, const void* image) {
  const kelExternalClassDefinition* c =
      classId >= 0 && classId < kelClassIdSlots ? GetRtlClassInfo()[classId] : nullptr;
  if (!c || c->cConstructors < 2 || !c->classConstructors[1])
    kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
  // Not built: the constant forms (the constant pool's) of some classes; their constructors
  // answer 0.
  auto ctor = reinterpret_cast<int (*)(void*, const void*)>(c->classConstructors[1]);
  if (!ctor(destination, image)) notBuilt("Constants of this class");
}

namespace {
// The bytes a class's constant image takes (the compiler's images after a datum list; the
// largest is the 10-byte extended real).
std::uint32_t constantImageBytes(int classId) {
  switch (classId) {
    case kelClassSmallInt: return 2;
    case kelClassLongInt:
    case kelClassLogical:
    case kelClassDate:
    case kelClassTime:
    case kelClassString: return 4;
    case kelClassUIObject: return 1;  // a name and its zero (checked where it is read)
    case kelClassArray: return 5;
    case kelClassDynArray:
    case kelClassDynIterator: return 1;
    default: return 10;
  }
}
// The bytes of the area that holds `at`, from `at` to the area's end (0 when no area holds it).
std::uint32_t bytesLeftInArea(const std::uint8_t* at) {
  for (const Area& a : gAreas)
    if (a.base && at >= a.base && at < a.base + a.size) return std::uint32_t(a.base + a.size - at);
  return 0;
}
}  // namespace

void kelInitDatumList(const std::uint8_t* list, int count, std::uint32_t base) {
  // The list and every constant image it names lie in the area of the code that holds them.
  const std::uint32_t listBytes = bytesLeftInArea(list);
  if (count < 0 || std::uint64_t(count) * 9 > listBytes) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = list + 9 * i;
    const std::int32_t offset = rdS32(e);
    const int classId = e[4];
    const std::int32_t init = rdS32(e + 5);
    const std::uint32_t size = kelValueSizeOf(classId);
    auto* v = static_cast<kelDatum*>(kelWritableCellOrFail(base + std::uint32_t(offset), size));
    if (init == 0) {
      kelInitDatum(classId, v, 0);
    } else {
      struct Site {
        const void* saved = gConstantSite;
        ~Site() { gConstantSite = saved; }
      } site;
      gConstantSite = e;
      const std::int64_t at = std::int64_t(9) * i + 5 + init;  // from the list's start
      if (at < 0 || at >= std::int64_t(listBytes) ||
          std::int64_t(listBytes) - at < std::int64_t(constantImageBytes(classId)))
        kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
      // A UIObject constant is its object's name with its zero, which must end inside the area.
      if (classId == kelClassUIObject && !std::memchr(list + at, 0, std::size_t(std::int64_t(listBytes) - at)))
        kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
      kelNewConstant(classId, v, list + at);
      v->flags |= kelFlagReadOnly;
    }
  }
}

void kelUnInitDatumList(const std::uint8_t* list, int count, std::uint32_t base) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = list + 9 * i;
    const std::int32_t offset = rdS32(e);
    auto* v = static_cast<kelDatum*>(kelCellPointer(base + std::uint32_t(offset), kelValueSizeOf(e[4])));
    if (!v || !gAreas[((base + std::uint32_t(offset)) >> 24) & 63].writable || !(v->flags & kelFlagAssigned) ||
        plainScalar(v->classId))
      continue;
    kelClear(v);
  }
}

std::uint32_t kelValueSizeOf(int classId) {
  kelInitEntry* protos = kelPrototypes();
  if (classId <= 20 && protos && protos[classId].value) return protos[classId].size;
  if (classId < kelClassIdSlots) {
    const kelExternalClassDefinition* c = GetRtlClassInfo()[classId];
    if (c && c->classSize > 0) return std::uint32_t(c->classSize);
  }
  return sizeof(kelDatum);
}

// ---------------------------------------------------------------------------------------------
// Outside calls: their results as script values, reals in the extended format.
// Result values of outside calls: a few run-time temporaries that the byte-code copies from.
namespace {
constexpr int kResultTemps = 16;
struct alignas(8) ResultTemp {
  std::uint8_t bytes[64];
};
ResultTemp gResultTemps[kResultTemps];
std::uint32_t gResultArea = 0;
int gNextResult = 0;
}  // namespace

// Converts a native result of a C result kind into a script value of the conversion
// procedure's result class; answers the cell address of the value.
std::uint32_t kelConvertFromNative(std::uint16_t selector, int kind, const NativeResult& native) {
  const kelMethodEntry* e = kelProcedureEntry(selector);
  if (!e || e->resultClass == 0) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", 433);
  if (!gResultArea) gResultArea = kelMapArea(gResultTemps, sizeof gResultTemps, true);
  if (!gResultArea) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", 435);
  const int n = gNextResult;
  gNextResult = (gNextResult + 1) % kResultTemps;
  auto* v = reinterpret_cast<kelDatum*>(gResultTemps[n].bytes);
  if (v->table.handle) kelDestroy(v);
  std::memset(gResultTemps[n].bytes, 0, sizeof gResultTemps[n].bytes);
  const unsigned cls = e->resultClass;
  if (cls > 20 || cls == 0) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", 442);
  kelInitDatum(int(cls), v, 0);
  if (kelCKindIsReal(kind))
    kelConvertFromCDouble(native.real, v);
  else if (kelCKindIsWord16(kind))
    kelConvertFromCWord(std::uint16_t(native.word), v, cls);
  else
    kelConvertFromCLong(std::int32_t(native.word), v, cls);
  return gResultArea + std::uint32_t(n * sizeof(ResultTemp));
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

}  // namespace kelexec
