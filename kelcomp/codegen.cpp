// Code generation: the code buffer, method frames, jumps, temporaries, the constant pool, datum
// lists, operators and the module's initialisation and release routines.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/datum.h"

namespace kelcomp {

using namespace kelexec;

namespace {
constexpr std::int32_t kMaxLocals = 32767;

int valueBytes(int classId) {
  switch (classId) {
    case kelClassSmallInt: return 2;
    case kelClassLongInt:
    case kelClassLogical:
    case kelClassDate:
    case kelClassTime:
    case kelClassString: return 4;
    case kelClassNumber:
    case kelClassCurrency:
    case kelClassDateTime: return 10;
    default: return -1;
  }
}

void putExtended(long double d, std::uint8_t out[10]) {
#if defined(__x86_64__) || defined(__i386__)
  std::memcpy(out, &d, 10);
#else
  // Targets without the 80-bit format: sign, 15-bit exponent and a 64-bit mantissa with the
  // explicit integer bit, from the value's binary form.
  std::memset(out, 0, 10);
  if (d == 0) return;
  const bool negative = d < 0;
  if (negative) d = -d;
  int e = 0;
  long double m = frexpl(d, &e);  // d = m * 2^e, 0.5 <= m < 1
  std::uint64_t mant = std::uint64_t(ldexpl(m, 64));
  const int exp = e - 1 + 16383;
  std::memcpy(out, &mant, 8);
  out[8] = std::uint8_t(exp);
  out[9] = std::uint8_t((exp >> 8) | (negative ? 0x80 : 0));
#endif
}
}  // namespace

void putExtendedValue(long double d, std::uint8_t out[10]) { putExtended(d, out); }

// ---------------------------------------------------------------------------------------------
// Instructions and jumps.
void Compiler::flushDebug() {}

std::uint32_t Compiler::jumpForward(int opcode) {
  flushDebug();
  if (opcode == opJumpZ)
    emitJumpZ(0);
  else if (opcode == opJump)
    emitJump(0);
  else
    internalError("Jump");
  return here() - 4;
}

void Compiler::jumpBack(std::uint32_t target) {
  flushDebug();
  // The displacement counts from the end of the instruction (its opcode and four bytes).
  emitJump(std::int32_t(target) - std::int32_t(here() + 5));
}

void Compiler::patch(std::uint32_t operand, std::uint32_t target) {
  if (get32(operand) != 0) internalError("Assertion");
  put32(operand, std::uint32_t(std::int32_t(target) - std::int32_t(operand + 4)));
}

// Moves the code of [b, end) in front of the code of [a, b); recorded call positions inside the
// range move with it. Relative jumps inside either part stay valid, since each part moves whole.
void Compiler::swapSpans(std::uint32_t a, std::uint32_t b, std::uint32_t end) {
  if (a >= b || b >= end) return;
  std::rotate(code.begin() + a, code.begin() + b, code.begin() + end);
  const std::uint32_t first = b - a, second = end - b;
  for (auto& r : routines) {
    for (std::uint32_t& at : r->callFixups) {
      if (at >= a && at < b)
        at += second;
      else if (at >= b && at < end)
        at -= first;
    }
  }
  for (ImportSite& site : importSites) {
    if (site.offset >= a && site.offset < b)
      site.offset += second;
    else if (site.offset >= b && site.offset < end)
      site.offset -= first;
  }
}

// Puts the code spans [starts[0], starts[1]) ... [starts[n-1], end) in reverse order (procedure
// arguments are taken first on top).
void Compiler::reorderSpans(const std::vector<std::uint32_t>& starts, std::uint32_t end) {
  if (starts.size() < 2) return;
  const std::uint32_t base = starts.front();
  std::vector<std::uint8_t> out;
  out.reserve(end - base);
  std::vector<std::pair<std::uint32_t, std::int64_t>> moves;  // span start, shift
  for (size_t k = starts.size(); k-- > 0;) {
    const std::uint32_t s = starts[k], e = k + 1 < starts.size() ? starts[k + 1] : end;
    moves.push_back({s, std::int64_t(base + out.size()) - std::int64_t(s)});
    out.insert(out.end(), code.begin() + s, code.begin() + e);
  }
  for (auto& r : routines) {
    for (std::uint32_t& at : r->callFixups) {
      if (at < base || at >= end) continue;
      for (size_t k = 0; k < starts.size(); ++k) {
        const std::uint32_t s = starts[k], e = k + 1 < starts.size() ? starts[k + 1] : end;
        if (at >= s && at < e) {
          at = std::uint32_t(std::int64_t(at) + moves[starts.size() - 1 - k].second);
          break;
        }
      }
    }
  }
  for (ImportSite& site : importSites) {
    if (site.offset < base || site.offset >= end) continue;
    for (size_t k = 0; k < starts.size(); ++k) {
      const std::uint32_t s = starts[k], e = k + 1 < starts.size() ? starts[k + 1] : end;
      if (site.offset >= s && site.offset < e) {
        site.offset = std::uint32_t(std::int64_t(site.offset) + moves[starts.size() - 1 - k].second);
        break;
      }
    }
  }
  std::copy(out.begin(), out.end(), code.begin() + base);
}

// ---------------------------------------------------------------------------------------------
// Frames.
std::int32_t Compiler::allocLocal(int size) {
  size = (size + 3) / 4 * 4;
  if (!rs) {
    const std::int32_t at = std::int32_t(dataSize);
    dataSize += std::uint32_t(size);
    return at;
  }
  if (rs->localsSize + rs->tempsSize + size > kMaxLocals) error(mTooManyLocals);
  rs->localsSize += size;
  return -(std::int32_t(kFrameFixedBytes) + rs->localsSize + rs->tempsSize);
}

// The initial image of a value whose type has a shape: an Array's or DynArray's element class
// and size; a Record's descriptor, the field count, then per field its class and its name. A
// field whose own type has a shape marks its class byte with kelShapedField and follows its name
// with that shape's image, so a nested record and a sized array field are built whole.
// Other values start blank.
std::vector<std::uint8_t> shapeImage(const TypeRef& t) {
  std::vector<std::uint8_t> image;
  if (t.rec && (t.classId == kelClassArray || t.classId == kelClassDynArray)) {
    image.resize(5);
    image[0] = std::uint8_t(t.rec->element.classId);
    const std::uint32_t count = std::uint32_t(t.rec->count);
    std::memcpy(image.data() + 1, &count, 4);
  }
  if (t.rec && t.classId == kelClassRecord) {
    const std::uint32_t count = std::uint32_t(t.rec->fields.size());
    image.resize(4);
    std::memcpy(image.data(), &count, 4);
    for (const auto& f : t.rec->fields) {
      const std::vector<std::uint8_t> shape = shapeImage(f.second);
      image.push_back(std::uint8_t(f.second.classId | (shape.empty() ? 0 : kelShapedField)));
      image.insert(image.end(), f.first.begin(), f.first.end());
      image.push_back(0);
      image.insert(image.end(), shape.begin(), shape.end());
    }
  }
  return image;
}

// A temporary of the routine: one of its class set free by an earlier statement, or a new one.
// A temporary with a shape (a record's fields, an array's size) is made with it and is not
// shared with values of another shape.
std::int32_t Compiler::temp(const TypeRef& t) {
  if (!rs) internalError("genstart");
  std::vector<std::uint8_t> image = shapeImage(t);
  if (!image.empty()) {
    const int size = sizeOf(t);
    if (rs->localsSize + rs->tempsSize + size > kMaxLocals) error(mTooManyLocals);
    rs->tempsSize += size;
    const std::int32_t at = -(std::int32_t(kFrameFixedBytes) + rs->localsSize + rs->tempsSize);
    rs->data.push_back(Datum{at, t.classId, std::move(image)});
    return at;
  }
  auto& free = rs->freeTemps[t.classId];
  std::int32_t at;
  if (!free.empty()) {
    at = free.back();
    free.pop_back();
  } else {
    const int size = sizeOf(t);
    if (rs->localsSize + rs->tempsSize + size > kMaxLocals) error(mTooManyLocals);
    rs->tempsSize += size;
    at = -(std::int32_t(kFrameFixedBytes) + rs->localsSize + rs->tempsSize);
    Datum d{at, t.classId, {}};
    rs->data.push_back(d);
  }
  rs->usedTemps[t.classId].push_back(at);
  return at;
}

void Compiler::releaseTemps() {
  if (!rs) return;
  for (auto& [cls, list] : rs->usedTemps) {
    auto& free = rs->freeTemps[cls];
    free.insert(free.end(), list.begin(), list.end());
    list.clear();
  }
}

void Compiler::pushRef(const Symbol* v) {
  flushDebug();
  if (!v->local)
    emitPushRefData(v->offset);
  else if (v->byRef)
    emitPushValRef(v->offset);
  else
    emitPushRefStack(v->offset);
}

// ---------------------------------------------------------------------------------------------
// Constants: one data slot per distinct value and class.
void Compiler::codeFull() { error(mOutOfMemory); }

std::int32_t Compiler::constant(int classId, std::int64_t i, long double d, const std::string& text) {
  const int bytes = valueBytes(classId);
  if (bytes < 0) internalError("Generating Constant");
  // The key: the class, then the text, the 10-byte real (compared as a real: both zeros are one;
  // a NaN equals nothing and has no key) or the integer.
  std::string key(1, char(classId));
  if (classId == kelClassString) {
    key += text;
  } else if (bytes == 10) {
    if (d != d) key.clear();
    const long double real = d == 0 ? 0.0L : d;
    char image[10];
    std::memcpy(image, &real, 10);
    if (!key.empty()) key.append(image, 10);
  } else {
    key.append(reinterpret_cast<const char*>(&i), sizeof i);
  }
  if (!key.empty()) {
    const auto found = poolIndex.find(key);
    if (found != poolIndex.end() && found->second < pool.size()) {
      const PoolEntry& p = pool[found->second];
      if (p.classId == classId && (classId == kelClassString ? p.text == text : (bytes == 10 ? p.d == d : p.i == i)))
        return p.offset;
    }
  }
  // The module's datum list counts its entries in 16 bits.
  if (moduleData.size() >= 0xFFFF) error(mOutOfMemory);
  if (!key.empty()) poolIndex[key] = pool.size();
  const std::int32_t at = std::int32_t(dataSize);
  dataSize += std::uint32_t((sizeOf(TypeRef{classId, nullptr}) + 3) / 4 * 4);
  pool.push_back(PoolEntry{classId, i, d, text, at});
  Datum datum{at, classId, {}};
  std::uint8_t image[10] = {};
  if (classId == kelClassString) {
    const std::uint32_t v = addName(text);
    if (!v) error(mOutOfMemory);
    std::memcpy(image, &v, 4);
  } else if (bytes == 10) {
    putExtended(d, image);
  } else if (bytes == 2) {
    const std::int16_t v = std::int16_t(i);
    std::memcpy(image, &v, 2);
  } else {
    const std::int32_t v = std::int32_t(i);
    std::memcpy(image, &v, 4);
  }
  datum.image.assign(image, image + bytes);
  moduleData.push_back(datum);
  return at;
}

// ---------------------------------------------------------------------------------------------
// Datum lists: 9-byte entries (offset, class, initialiser offset) then the images.
// The images follow the list after a gap of `gap` bytes (the opReturn that ends the routine).
std::vector<std::uint8_t> Compiler::datumBytes(const std::vector<Datum>& list, std::uint32_t* length) {
  const std::int32_t gap = 3;
  std::vector<std::uint8_t> out(9 * list.size());
  std::vector<std::uint8_t> images;
  (void)gap;
  for (size_t k = 0; k < list.size(); ++k) {
    const Datum& d = list[list.size() - 1 - k];  // last first
    std::uint8_t* e = &out[9 * k];
    std::memcpy(e, &d.offset, 4);
    e[4] = std::uint8_t(d.classId);
    std::int32_t init = 0;
    if (!d.image.empty()) {
      const std::int32_t imageAt = std::int32_t(9 * list.size() + gap + images.size());
      init = imageAt - std::int32_t(9 * k + 5);
      images.insert(images.end(), d.image.begin(), d.image.end());
    }
    std::memcpy(e + 5, &init, 4);
  }
  out.insert(out.end(), images.begin(), images.end());
  *length = std::uint32_t(out.size());
  return out;
}

// ---------------------------------------------------------------------------------------------
// Routines.
void Compiler::beginRoutine(Routine* r) {
  rs = std::make_unique<RoutineState>();
  rs->routine = r;
  rs->argBytes = std::int32_t(4 * (r->params.size() + (r->method ? 1 : 0)));
  flushDebug();
  rs->entry = here();
  r->entry = std::int32_t(rs->entry);
  // The native entry: a relative call that reaches the stub's jump at offset 3.
  u8(0xE8);
  u32(std::uint32_t(3 - std::int32_t(rs->entry + 5)));
  if (r->method) {
    emitPushRefStack(rs->argBytes + 4);
    emitSetSelf(rs->argBytes);
  }
  if (debug && kind != kelRequestCalcField) {
    emitDebug(0, 0, 0, 0, 0);
  }
  emitStart(0);
  rs->startOperand = here() - 4;
  emitPushRefStack(0);
  emitInitList(0, 0);
}

void Compiler::endRoutine() {
  Routine* r = rs->routine;
  for (std::uint32_t at : rs->returns) patchHere(at);
  if (r->hasResult && !rs->returned) error(mFunctionReturn);
  // A built-in event method runs the event's default behaviour at its end; under the control
  // of the method's flag when the method uses the default-control statements.
  const bool eventMethod =
      r->method && builtIn && methodId >= 0 && methodId <= 32 && methodId != 27 && kind != kelRequestCalcField;
  Symbol* e = eventMethod && rs->scope ? rs->scope->find("EVENTINFO") : nullptr;
  if (e && e->kind == kVar) {
    std::uint32_t skip = 0;
    if (rs->defaultFlag) {
      emitPushRefStack(rs->defaultFlag);
      skip = jumpForward(opJumpZ);
    }
    Value ev{e->type, e, true, true, false, here()};
    pushRef(e);
    callIntrinsicProc("KEL$DEFAULT", {ev}, false, 0, ev.codeStart);
    if (rs->defaultFlag) patchHere(skip);
  }
  const std::int32_t frame = (rs->localsSize + rs->tempsSize + 3) / 4 * 4;
  if (frame != 0 || r->method || debug) {
    put32(rs->startOperand, std::uint32_t(frame));
    std::uint32_t length = 0;
    std::vector<std::uint8_t> list = datumBytes(rs->data, &length);
    const std::uint32_t entries = std::uint32_t(9 * rs->data.size());
    emitPushRefStack(0);
    emitUnInitList(rs->data.size(), entries);
    const std::uint32_t listAt = here();
    code.insert(code.end(), list.begin(), list.begin() + entries);
    images.assign(list.begin() + entries, list.end());
    // The prologue's opInitList: count and displacement to the list.
    const std::uint32_t initAt = rs->startOperand + 4 + 5;  // the opInitList opcode
    const std::uint16_t count = std::uint16_t(rs->data.size());
    std::memcpy(&code[initAt + 1], &count, 2);
    put32(initAt + 3, std::uint32_t(std::int32_t(listAt) - std::int32_t(initAt + 3 + 4)));
  } else {
    // A procedure without locals, temporaries or debugging needs no frame: skip the prologue.
    const std::uint32_t at = rs->startOperand - 1;
    code[at] = opJump;
    put32(at + 1, 12);
  }
  emitReturn(rs->argBytes);
  // The initial-value images follow the routine, where no path runs.
  code.insert(code.end(), images.begin(), images.end());
  images.clear();
  // The routine's scope stays for the symbol block (the debugger finds its locals there).
  if (rs->routine && rs->scope) rs->routine->locals = std::move(rs->scope);
  rs.reset();
}

// ---------------------------------------------------------------------------------------------
// The catalog lookups.
bool Compiler::lookupOperator(int opKind, int left, int right, int* slot, int* result) {
  kelSearchOperator q{};
  q.operatorKind = opKind;
  q.leftClass = std::uint8_t(left);
  q.rightClass = std::uint8_t(right);
  kelSearchOperatorReturn out{};
  if (!kelHasClassName(std::uint8_t(left))) return false;
  if (kelLookupOperator(&q, &out) != 0 || out.dispatchId < 0) return false;
  *slot = out.dispatchId;
  *result = out.resultClass;
  return true;
}

int Compiler::lookupMethod(const char* name, const std::vector<std::uint8_t>& args, int* dispatch, int* result,
                           int* flags) {
  kelSearchMethod q{};
  q.searchName = name;
  q.cSearchArgs = std::uint8_t(std::min<size_t>(args.size(), 15));
  for (size_t i = 0; i < q.cSearchArgs; ++i) q.searchArgClasses[i] = args[i];
  kelSearchMethodReturn out{};
  const int rc = kelLookupMethod(&q, &out, 0);
  if (rc != 0) return rc;
  *dispatch = out.dispatchId;
  *result = out.resultClass;
  *flags = out.methodFlags;
  return 0;
}

// target = value with the target pushed first: the assignment operator of the two classes. The
// catalog keys it by (value class, target class) and its slot is called on the value with the
// target as argument, so the two words go as they stand (opCallSwitch).
void Compiler::emitAssign(const Value& target, const Value& value) {
  if (!target.assignable) error(mAssignConst);
  if (value.noValue) error(noValueMessage(value));
  const int tc = target.type.classId, vc = value.type.classId;
  if (target.property) {
    // The object, the property id and the value: the object's property store.
    int dispatch = 0, result = 0, flags = 0;
    if (lookupMethod("KEL$PUTPROPERTY",
                     {std::uint8_t(target.propertyObject), kelClassCLONG,
                      std::uint8_t(vc == kelClassUIObject ? kelClassAnyType : vc)},
                     &dispatch, &result, &flags) != 0 ||
        !(flags & kelMethodVirtual))
      error(mAssignProperty);
    flushDebug();
    emitCallTHREE(dispatch, 0);
    return;
  }
  if (value.lateRead && assignsLateReadInPlace(target, value)) return;
  if ((tc == kelClassArray || tc == kelClassDynArray) && tc == vc) {
    if (target.type.rec && value.type.rec && !(target.type.rec->element == value.type.rec->element))
      error(mIncompatible);
    // Two arrays of fixed sizes must have the same size.
    if (tc == kelClassArray && target.type.rec && value.type.rec && target.type.rec->count && value.type.rec->count &&
        target.type.rec->count != value.type.rec->count)
      error(mIncompatible);
  }
  emitStore(tc, vc, true);
}

// `local = automation.property` where the local is of a scalar class: the read's call takes the
// local itself as its result cell (with the id marked so), in place of its AnyType temporary, and
// the store after it goes; the two words left, the target and the result, are dropped. The run
// time stores the answer as the store from an AnyType does, with its conversions and errors.
bool Compiler::assignsLateReadInPlace(const Value& target, const Value& value) {
  const Symbol* v = target.sym;
  const int tc = target.type.classId;
  if (target.property || !v || !v->local || v->byRef || here() != value.lateCallAt + 8 ||
      code[value.lateCallAt] != kelexec::opCallTempTWO || target.codeStart + 5 > code.size() ||
      code[target.codeStart] != kelexec::opPushRefStack || get32(target.codeStart + 1) != std::uint32_t(v->offset))
    return false;
  if (tc != kelClassLogical && tc != kelClassSmallInt && tc != kelClassLongInt && tc != kelClassNumber &&
      tc != kelClassString)
    return false;
  // The store the read stands for: the value's conversion into the target's class.
  int slot = 0, result = 0;
  if (!lookupOperator(5, kelClassAnyType, tc, &slot, &result) || slot != 4 * kelSlotConvertInto) return false;
  put32(value.lateIdAt, get32(value.lateIdAt) | kLateReadIntoTarget);
  put32(value.lateCallAt + 1, std::uint32_t(v->offset));
  flushDebug();
  emitPopStack(8);
  return true;
}

void Compiler::emitStore(int targetClass, int valueClass, bool valueOnTop) {
  int slot = 0, result = 0;
  // A UIObject target (a bound field or object) takes the value's own store into a UIObject
  // where the class has one, else the store into an AnyType.
  if (!(targetClass == kelClassUIObject && lookupOperator(5, valueClass, targetClass, &slot, &result)) &&
      !lookupOperator(5, valueClass, targetClass == kelClassUIObject ? kelClassAnyType : targetClass, &slot, &result))
    error(mIncompatible);
  flushDebug();
  u8(valueOnTop ? opCallSwitch : opCallTWO), u16(std::uint16_t(slot)), u8(0);
}

bool Compiler::canStore(int targetClass, int valueClass) {
  if (targetClass == kelClassUIObject) targetClass = kelClassAnyType;
  int slot = 0, result = 0;
  return lookupOperator(5, valueClass, targetClass, &slot, &result);
}

// ---------------------------------------------------------------------------------------------
// Closing the module: the initialisation and release routines over the module datum list.
void Compiler::finishModule(kelModuleOutput& out) {
  for (auto& r : routines) {
    if (!r->callFixups.empty()) {
      if (r->entry < 0) {
        tok = Token{};
        haveLast = false;
        internalError("SetProcedure");
      }
      for (std::uint32_t at : r->callFixups) put32(at, std::uint32_t(r->entry - std::int32_t(at + 4)));
      r->callFixups.clear();
    }
  }
  // The list's count is a 16-bit operand: a module with more variables and constants than that
  // cannot be finished.
  if (moduleData.size() > 0xFFFF) error(mOutOfMemory);
  std::uint32_t length = 0;
  std::vector<std::uint8_t> list = datumBytes(moduleData, &length);
  const std::uint16_t count = std::uint16_t(moduleData.size());
  // Initialiser.
  out.initStart = here();
  u8(0xE8), u32(std::uint32_t(3 - std::int32_t(out.initStart + 5)));
  emitPushRefStack(8);
  emitSetSelf(4);
  emitPushRefData(0);
  emitInitList(count, 0);
  const std::uint32_t initRel = here() - 4;
  emitReturn(4);
  // Release routine, with the list inline.
  out.releaseStart = here();
  u8(0xE8), u32(std::uint32_t(3 - std::int32_t(out.releaseStart + 5)));
  emitPushRefStack(8);
  emitSetSelf(4);
  emitPushRefData(0);
  const std::uint32_t entries = 9u * count;
  emitUnInitList(count, entries);
  const std::uint32_t listAt = here();
  code.insert(code.end(), list.begin(), list.begin() + entries);
  emitReturn(4);
  code.insert(code.end(), list.begin() + entries, list.end());
  put32(initRel, std::uint32_t(std::int32_t(listAt) - std::int32_t(initRel + 4)));
  out.datumCount = count;
  out.datumOffset = listAt;
  out.dataSize = dataSize + 10;
  // The module stub: three no-operation bytes and a jump the loader points at the interpreter.
  out.code = code;
  if (writer) {
    for (std::uint32_t i = 1; i < writer->module.names.count(); ++i) out.names.push_back(*writer->module.names.at(i));
  } else {
    out.names = ownNames;
  }
  for (auto& r : routines)
    if (r->entry >= 0) out.methods.push_back({r->mangled, std::uint32_t(r->entry)});
}

}  // namespace kelcomp
