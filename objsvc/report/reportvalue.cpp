// Typed report values: one class per report value type, each computing in its own width (the
// width ladder: a read narrower than a class's width gives 0), with blank-aware arithmetic,
// comparison for Min and Max, conversion into value properties and the payload's spool image.
#include "objsvc/reportvalue.h"

#include <windows.h>

#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/kelclass.h"
#include "internal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

RPReadable::~RPReadable() = default;
RPValue::~RPValue() = default;

// The virtual clearPayload lets the concrete class zero or release what it holds; both state flags
// are set here, so an override deals with its payload only.
void RPValue::clear() {
  clearPayload();
  unset_ = 1;
  blank_ = 1;
}
// Returns the number of bytes appended to the spool buffer; 0 means the class put nothing there.
int RPValue::writeSpool(std::vector<std::uint8_t>&) { return 0; }
void RPValue::readSpool(const std::uint8_t*, int) { blank_ = 0; }
void RPValue::copyOut(void*) const {}
void RPValue::fillValueProp(ValueProp* out) {
  FreeValueProp(out);
  out->flags |= kVPBlank;
}
int RPValue::payloadSize() const { return 0; }
// A class without a script form.
int RPValue::storeScript(kelDatum*) const { return 33026; }

namespace objsvc {

// Puts a value property into a script value without giving up ownership: v is const and stays the
// caller's to free, whatever the target does. PropValue and ScriptValue both store through here.
void StoreValuePropInto(kelDatum* target, const ValueProp& v, bool blank) {
  // An untyped value takes the class of the value property's type first.
  const unsigned cls = kelValuePropClassIdOfType(std::int32_t(v.type), 0);
  // A class id of 0 means the property's type names no class, so the target keeps its own. Targets
  // of an object class or fixed to a class are not re-typed either. An assigned value is cleared
  // while it still has its old class, since kelRetype then changes what the cell is taken to hold.
  if (cls && target->classId < kelClassUIObject && !kelIsFixedClass(target)) {
    if (kelIsAssigned(target)) kelClear(target);
    kelRetype(target, cls);
  }
  // The value property is lent: the script value takes a copy of its own.
  std::uint8_t record[sizeof(ValueProp)];
  ValueProp lent = v;
  // Only the local record loses the owning flag. With the flag left on, two records would claim
  // the same text or store, and it could be released twice.
  lent.flags &= ~kVPOwns;
  if (blank) lent.flags |= kVPBlank;
  std::memcpy(record, &lent, sizeof record);
  // The slot is looked up on the target after any re-typing, so the assignment runs in the class
  // the target has now, not the one it came with.
  kelSlotOf<int (*)(kelDatum*, std::uint8_t*, int)>(target, kelSlotAssignValueProp)(target, record, 0);
}

}  // namespace objsvc
// These defaults leave payload and blank state untouched, so a class without arithmetic can be
// driven through the same calls as a numeric one with no effect.
void RPValue::add(const RPReadable&, const RPReadable&) {}
void RPValue::subtract(const RPReadable&, const RPReadable&) {}
void RPValue::multiply(const RPReadable&, const RPReadable&) {}
void RPValue::divide(const RPReadable&, const RPReadable&) {}
void RPValue::squareRoot(const RPReadable&) {}
void RPValue::accumulateSquare(const RPReadable&) {}
void RPValue::takeSquareOut(const RPReadable&) {}
void RPValue::accumulate(const RPReadable&) {}
void RPValue::takeOut(const RPReadable&) {}
void RPValue::increment() {}
void RPValue::decrement() {}
void RPValue::assign(const RPReadable&) {}
// With both comparisons false, a value that does not override them is never ahead of another in
// either direction.
bool RPValue::greaterThan(const RPReadable&) const { return false; }
bool RPValue::lessThan(const RPReadable&) const { return false; }

namespace objsvc {
namespace {

// Re-types a script value for a store: a value of an object class is left alone; an assigned
// one is cleared first; its assigned, blank and null states go; unless it is fixed to a class it
// takes the wanted one.
void retype(kelDatum* t, unsigned classId) {
  // Object class ids start at kelClassUIObject, hence the range test. Clearing comes before the
  // class change so that the old contents are released under the class that made them.
  if (t->classId >= kelClassUIObject) return;
  if (kelIsAssigned(t)) kelClear(t);
  kelSetUnassigned(t);
  if (t->classId != classId && !kelIsFixedClass(t)) kelRetype(t, classId);
}

// The widths, narrowest first.
enum Width { kShort, kLong, kUnsigned, kNumber, kWide };

// The numeric classes: payload P computed in C, read from operands at width W.
template <typename P, typename C, Width W, int Type, std::uint32_t PropType>
class NumericValue : public RPValue {
 public:
  int type() const override { return Type; }

  // Picks the one accessor that matches this class's width. As a narrower accessor gives 0 for a
  // wider source, a LongIntValue adding a NumberValue of 2.5 adds 0, while a NumberValue adding a
  // LongIntValue of 2 adds 2. The tests with <= further down rely on the order of the Width
  // enumerators.
  static C read(const RPReadable& r) {
    if constexpr (W == kShort) return C(r.asShort());
    if constexpr (W == kLong) return C(r.asLong());
    if constexpr (W == kUnsigned) return C(r.asUnsigned());
    if constexpr (W == kNumber) return C(r.asNumber());
    if constexpr (W == kWide) return C(r.asWide());
  }
  // Brings a result computed in C back to the payload's width, keeping the low bits. A
  // SmallIntValue at 32767 plus 1 computes 32768 in 32 bits and stores -32768.
  static P store(C c) {
    if constexpr (W == kShort) return P(std::uint16_t(std::uint32_t(c)));
    else if constexpr (W == kLong) return P(std::uint32_t(c));
    else return P(c);
  }
  // Integer arithmetic wraps in 32 bits.
  static C plus(C a, C b) {
    // The detour through unsigned keeps overflow defined; signed overflow would be undefined
    // behaviour in C++.
    if constexpr (W <= kUnsigned) return C(std::uint32_t(a) + std::uint32_t(b));
    else return a + b;
  }
  static C minus(C a, C b) {
    if constexpr (W <= kUnsigned) return C(std::uint32_t(a) - std::uint32_t(b));
    else return a - b;
  }
  static C times(C a, C b) {
    if constexpr (W <= kUnsigned) return C(std::uint32_t(a) * std::uint32_t(b));
    else return a * b;
  }

  // A sum is blank only when both operands are: 5 plus a cleared value gives 5, not blank, because
  // the cleared payload reads 0. Operands are read before payload_ is written, so this object may
  // be one of them.
  void add(const RPReadable& a, const RPReadable& b) override {
    payload_ = store(plus(read(a), read(b)));
    setBlank(a.isBlank() && b.isBlank());
  }
  void subtract(const RPReadable& a, const RPReadable& b) override {
    payload_ = store(minus(read(a), read(b)));
    setBlank(a.isBlank() && b.isBlank());
  }
  // Unlike a sum, a product is blank as soon as one operand is. The payload is still computed, so
  // test the blank state before using it.
  void multiply(const RPReadable& a, const RPReadable& b) override {
    payload_ = store(times(read(a), read(b)));
    setBlank(a.isBlank() || b.isBlank());
  }
  void divide(const RPReadable& a, const RPReadable& b) override {
    bool byZero = false;
    // With a blank divisor no division takes place: payload_ keeps its former value and the result
    // is marked blank below.
    if (!b.isBlank()) {
      const C d = read(b);
      if constexpr (W <= kUnsigned) {
        // An integer divide by zero has no quotient: the payload stays and the result is blank.
        byZero = d == 0;
        // INT32_MIN / -1 would be 2147483648, which does not fit and traps on x86, so it is
        // skipped: payload_ keeps its value and this case alone does not make the result blank.
        // Unsigned is exempt, since there C(-1) is simply the largest divisor.
        if (d != 0 && !(W != kUnsigned && d == C(-1) && read(a) == C(INT32_MIN))) payload_ = store(read(a) / d);
      } else {
        // Floating division by zero is let through and yields an infinity or a NaN; byZero stays
        // false, so the result is not blank for that reason.
        payload_ = store(read(a) / d);
      }
    }
    setBlank(a.isBlank() || b.isBlank() || byZero);
  }
  void squareRoot(const RPReadable& a) override {
    // The integer classes take the argument as a double rather than in their own width, so a
    // LongIntValue given 10.0 from a NumberValue computes 3.16 and stores 3.
    const double x = a.asNumber();
    if constexpr (W == kWide) {
      // Zero, negative and NaN arguments leave payload_ as it was, whereas the number width stores
      // the NaN that sqrt gives for a negative argument.
      if (a.asWide() > 0.0) payload_ = std::sqrt(a.asWide());
    } else if constexpr (W == kNumber) {
      payload_ = P(std::sqrt(x));
    } else {
      // The integer roots of negative arguments are 0.
      payload_ = x > 0 ? store(C(std::sqrt(x))) : P(0);
    }
    setBlank(a.isBlank());
  }
  // The square is formed in C and cut to the payload only after the addition: 200 squared is
  // 40000, which a SmallIntValue starting from 0 stores as -25536.
  void accumulateSquare(const RPReadable& x) override {
    const C v = read(x);
    payload_ = store(plus(C(payload_), times(v, v)));
    setBlank(x.isBlank());
  }
  void takeSquareOut(const RPReadable& x) override {
    const C v = read(x);
    payload_ = store(minus(C(payload_), times(v, v)));
    setBlank(x.isBlank());
  }
  // payload_ is the running total, but the blank state comes from x alone, so after each call it
  // tells whether the latest operand was blank.
  void accumulate(const RPReadable& x) override {
    payload_ = store(plus(C(payload_), read(x)));
    setBlank(x.isBlank());
  }
  void takeOut(const RPReadable& x) override {
    payload_ = store(minus(C(payload_), read(x)));
    setBlank(x.isBlank());
  }
  void increment() override {
    payload_ = store(plus(C(payload_), C(1)));
    setBlank(false);
  }
  void decrement() override {
    payload_ = store(minus(C(payload_), C(1)));
    setBlank(false);
  }
  void assign(const RPReadable& s) override {
    payload_ = store(read(s));
    setBlank(s.isBlank());
  }
  bool greaterThan(const RPReadable& x) const override {
    // Written as a negated >= so that a NaN on either side makes greaterThan true, while lessThan
    // is then false. Rewriting it as a plain > would change that. Blank states are not looked at;
    // a blank value compares by its payload.
    if constexpr (W >= kNumber) return !(read(x) >= C(payload_));
    else return C(payload_) > read(x);
  }
  bool lessThan(const RPReadable& x) const override {
    if constexpr (W >= kNumber) return read(x) > C(payload_);
    else return C(payload_) < read(x);
  }

  std::int16_t asShort() const override {
    if constexpr (W == kShort) return payload_;
    return 0;
  }
  // Answers for payloads of this width or narrower, so a SmallIntValue of 7 reads 7 here and a
  // NumberValue of 7.0 reads 0.
  std::int32_t asLong() const override {
    if constexpr (W <= kLong) return std::int32_t(payload_);
    return 0;
  }
  std::uint32_t asUnsigned() const override {
    if constexpr (W <= kUnsigned) return std::uint32_t(payload_);
    return 0;
  }
  double asNumber() const override {
    if constexpr (W <= kNumber) return double(payload_);
    return 0;
  }
  // The one accessor without a width test: each numeric class answers it, which lets WideValue
  // take operands from all of them.
  double asWide() const override { return double(payload_); }

  // The image is the payload's raw bytes in machine order: 2 for a small integer, 4 for the 32-bit
  // classes, 8 for a double. Blankness is not part of it.
  int writeSpool(std::vector<std::uint8_t>& out) override {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&payload_);
    out.insert(out.end(), b, b + sizeof payload_);
    return int(sizeof payload_);
  }
  void readSpool(const std::uint8_t* bytes, int n) override {
    // Zeroing first matters when n is less than the payload size: the bytes not supplied then stay
    // 0 instead of keeping parts of the old value.
    payload_ = P(0);
    if (bytes) std::memcpy(&payload_, bytes, std::size_t(n) < sizeof payload_ ? std::size_t(n) : sizeof payload_);
    setBlank(false);
  }
  // No length is passed, so the buffer must have room for payloadSize() bytes.
  void copyOut(void* buffer) const override { std::memcpy(buffer, &payload_, sizeof payload_); }
  int payloadSize() const override { return int(sizeof payload_); }
  int storeScript(kelDatum* t) const override {
    if (!t) return 33026;
    if constexpr (Type == kRPDate || Type == kRPTime) {
      // A date or a time makes the target a Date or a Time, blank or not.
      retype(t, Type == kRPDate ? kelClassDate : kelClassTime);
      if (isBlank()) kelSetToBlankValue(t);
      else kelAssignLong(t, std::int32_t(payload_));
    } else if constexpr (Type == kRPSmallInt || Type == kRPLongInt) {
      // kelSetToBlankValue takes no class, so the target has to be re-typed beforehand to become a
      // blank of the right kind.
      if (isBlank()) {
        retype(t, Type == kRPSmallInt ? kelClassSmallInt : kelClassLongInt);
        kelSetToBlankValue(t);
      } else {
        kelAssignLong(t, std::int32_t(payload_));
      }
    } else {
      // Unsigned, number, wide number and timestamp go as a Number.
      if (isBlank() || Type == kRPUnsigned) retype(t, kelClassNumber);
      if (isBlank()) kelSetToBlankValue(t);
      else kelAssignDouble(t, double(payload_));
    }
    return 0;
  }
  void fillValueProp(ValueProp* out) override {
    FreeValueProp(out);
    out->type = PropType;
    if constexpr (PropType == kVTLong && W == kUnsigned) {
      // The unsigned payload goes into a long value property.
      VPset(out, std::int32_t(payload_));
    } else {
      VPset(out, payload_);
    }
    if (isBlank()) out->flags |= kVPBlank;
  }

 protected:
  void clearPayload() override { payload_ = P(0); }

 private:
  P payload_ = P(0);
};

using SmallIntValue = NumericValue<std::int16_t, std::int32_t, kShort, kRPSmallInt, kVTShort>;
using LongIntValue = NumericValue<std::int32_t, std::int32_t, kLong, kRPLongInt, kVTLong>;
using DateValue = NumericValue<std::int32_t, std::int32_t, kLong, kRPDate, kVTDate>;
using TimeValue = NumericValue<std::int32_t, std::int32_t, kLong, kRPTime, kVTTime>;
using UnsignedValue = NumericValue<std::uint32_t, std::uint32_t, kUnsigned, kRPUnsigned, kVTLong>;
using NumberValue = NumericValue<double, double, kNumber, kRPNumber, kVTNumber>;
using TimestampValue = NumericValue<double, double, kNumber, kRPTimestamp, kVTNumber>;
using WideValue = NumericValue<double, double, kWide, kRPWide, kVTNumber5>;

// Text: an owned buffer of 256 bytes; no arithmetic; compared as the locale compares texts.
class TextValue : public RPValue {
 public:
  // If the allocation fails, text_ stays null and the capacity 0; the methods test text_ before
  // they use the buffer, which also keeps capacity_ - 1 from wrapping around.
  TextValue() {
    text_ = static_cast<char*>(std::calloc(1, kCapacity));
    capacity_ = text_ ? kCapacity : 0;
  }
  ~TextValue() override { std::free(text_); }
  int type() const override { return kRPText; }
  const char* asText() const override { return text_; }
  void assign(const RPReadable& s) override {
    setBlank(s.isBlank());
    if (!text_) return;
    const char* from = s.asText();
    // A source with no text form counts as blank, whatever its own state: assigning a ScriptValue
    // that holds a number leaves an empty, blank text.
    if (s.isBlank() || !from) {
      text_[0] = 0;
      setBlank(true);
      return;
    }
    std::size_t n = std::strlen(from);
    // One byte is kept for the terminator, so a text of 300 bytes is cut to its first 255.
    if (n > capacity_ - 1) n = capacity_ - 1;
    std::memcpy(text_, from, n);
    text_[n] = 0;
  }
  bool greaterThan(const RPReadable& x) const override {
    const char* o = x.asText();
    // A missing buffer or operand text makes both comparisons false. lstrcmpA sorts by locale, not
    // by byte value, so strcmp would order some texts differently.
    return text_ && o && lstrcmpA(text_, o) > 0;
  }
  bool lessThan(const RPReadable& x) const override {
    const char* o = x.asText();
    return text_ && o && lstrcmpA(text_, o) < 0;
  }
  int writeSpool(std::vector<std::uint8_t>& out) override {
    if (!text_) return 0;
    // The terminator is spooled too: "abc" takes 4 bytes, the same count payloadSize() reports.
    const std::size_t n = std::strlen(text_) + 1;
    out.insert(out.end(), text_, text_ + n);
    return int(n);
  }
  void readSpool(const std::uint8_t* bytes, int n) override {
    setBlank(false);
    if (!text_ || !bytes || n <= 0) return;
    // An image of 256 bytes or more is cut to 255, leaving index 255 for the terminator set below.
    std::size_t k = std::size_t(n) < capacity_ ? std::size_t(n) : capacity_ - 1;
    std::memcpy(text_, bytes, k);
    text_[k < capacity_ ? k : capacity_ - 1] = 0;
  }
  void copyOut(void* buffer) const override {
    if (text_) std::strcpy(static_cast<char*>(buffer), text_);
  }
  int payloadSize() const override { return text_ ? int(std::strlen(text_)) + 1 : 0; }
  int storeScript(kelDatum* t) const override {
    if (!t) return 33026;
    if (isBlank() || !text_) {
      retype(t, kelClassString);
      kelSetToBlankValue(t);
    } else {
      kelAssignString(t, text_);
    }
    return 0;
  }
  void fillValueProp(ValueProp* out) override {
    FreeValueProp(out);
    out->type = kVTText;
    if (text_) {
      char* copy = static_cast<char*>(std::malloc(std::strlen(text_) + 1));
      if (copy) {
        // The receiver gets a heap copy of its own, so it can outlive this value and later changes
        // to text_ do not reach it.
        std::strcpy(copy, text_);
        VPset(out, copy);
        out->flags |= kVPOwns;
      }
    }
    if (isBlank() || !text_) out->flags |= kVPBlank;
  }

 protected:
  void clearPayload() override {
    if (text_) text_[0] = 0;
  }

 private:
  static constexpr std::size_t kCapacity = 256;
  char* text_ = nullptr;
  std::size_t capacity_ = 0;
};

// A value property held whole: no arithmetic, never greater or less, reads 0.
class PropValue : public RPValue {
 public:
  PropValue() { NewValueProp(&value_); }
  ~PropValue() override { FreeValueProp(&value_); }
  int type() const override { return kRPProp; }
  const ValueProp* asValueProp() const override { return &value_; }
  // Starts from a flat copy of the source's record, which is enough for numbers and dates, then
  // replaces the pointer of each type that has one by a duplicate. When a duplicate cannot be
  // made, the pointer becomes null and the record is marked blank.
  void assign(const RPReadable& s) override {
    FreeValueProp(&value_);
    if (const ValueProp* v = s.asValueProp()) {
      ValueProp copy = *v;
      // The flag is dropped before anything can fail and set again only once copy holds its own
      // duplicate, so value_ never claims to own the source's storage.
      copy.flags &= ~kVPOwns;
      // A text is copied so that the value owns its own.
      if (copy.type == kVTText && VPtext(v)) {
        char* t = static_cast<char*>(std::malloc(std::strlen(VPtext(v)) + 1));
        if (t) {
          std::strcpy(t, VPtext(v));
          VPset(&copy, t);
          copy.flags |= kVPOwns;
        } else {
          VPset(&copy, static_cast<char*>(nullptr));
          copy.flags |= kVPBlank;
        }
      } else if (copy.type == kVTMemo && VPget<RichTextStore*>(v)) {
        // A memo is a copy of its store, with its formatting.
        const PRmemoCalls* m = PRmemoCallsOf();
        RichTextStore* store = nullptr;
        // Success takes three things: the call table is there, duplicate returns 0, and it
        // delivered a store.
        if (m && m->duplicate(VPget<RichTextStore*>(v), &store) == 0 && store) {
          VPset(&copy, store);
          copy.flags |= kVPOwns;
        } else {
          VPset(&copy, static_cast<void*>(nullptr));
          copy.flags |= kVPBlank;
        }
      } else if (copy.type == kVTGraphic && VPget<BitmapRec*>(v)) {
        // A picture and a binary block are copied whole, so that the value outlives its source.
        BitmapRec* picture = Bitmap_new();
        if (picture && Bitmap_clone(picture, VPget<BitmapRec*>(v), 1, GMEM_MOVEABLE)) {
          VPset(&copy, picture);
          copy.flags |= kVPOwns;
        } else {
          // The new record was made here, so it is freed here when cloning into it fails.
          if (picture) Bitmap_free(picture);
          VPset(&copy, static_cast<void*>(nullptr));
          copy.flags |= kVPBlank;
        }
      } else if (copy.type == kVTBinary && VPget<Blob*>(v)) {
        Blob* block = Blob_new();
        if (block && Blob_clone(block, VPget<Blob*>(v), 1)) {
          VPset(&copy, block);
          copy.flags |= kVPOwns;
        } else {
          if (block) Blob_free(block);
          VPset(&copy, static_cast<void*>(nullptr));
          copy.flags |= kVPBlank;
        }
      } else if (copy.type == kVTText || copy.type == kVTMemo || copy.type == kVTGraphic || copy.type == kVTOle ||
                 copy.type == kVTBinary) {
        // Not built: copies of OLE storages.
        VPset(&copy, static_cast<void*>(nullptr));
        copy.flags |= kVPBlank;
      }
      value_ = copy;
    }
    setBlank(s.isBlank());
  }
  // The buffer receives the record itself, pointer included; what it points to is not duplicated
  // and value_ still holds it.
  void copyOut(void* buffer) const override { std::memcpy(buffer, &value_, sizeof value_); }
  int payloadSize() const override { return int(sizeof value_); }
  int storeScript(kelDatum* t) const override {
    if (!t) return 33026;
    StoreValuePropInto(t, value_, isBlank());
    return 0;
  }
  // The value hands its contents over.
  void fillValueProp(ValueProp* out) override {
    FreeValueProp(out);
    *out = value_;
    if (isBlank()) out->flags |= kVPBlank;
    // Reset rather than freed, as out now holds the same pointers. A second call therefore yields
    // an empty property, and anything else that needs the contents must run before this one.
    NewValueProp(&value_);
  }
  int writeSpool(std::vector<std::uint8_t>& out) override {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&value_);
    out.insert(out.end(), b, b + sizeof value_);
    // Not built: the spool's own value-property form (texts by value); the held value goes.
    FreeValueProp(&value_);
    return int(sizeof value_);
  }

 protected:
  void clearPayload() override { FreeValueProp(&value_); }

 private:
  ValueProp value_;
};

// A script value of its own type, held in an untyped script value: it converts through value
// properties and reads as its value does. Its arithmetic is not built (the summaries compute in
// the typed classes).
class ScriptValue : public RPValue {
 public:
  ScriptValue() { kelInitAnyType(held()); }
  ~ScriptValue() override { kelDestroy(held()); }
  int type() const override { return kRPScript; }
  int payloadSize() const override { return int(sizeof(ValueProp)); }
  int storeScript(kelDatum* t) const override {
    if (!t) return 33026;
    if (isBlank()) {
      kelSetToBlankValue(t);
      return 0;
    }
    // kelAssign is handed a non-const source, hence the const_cast.
    kelAssign(t, const_cast<ScriptValue*>(this)->held(), 0);
    return 0;
  }
  void fillValueProp(ValueProp* out) override {
    FreeValueProp(out);
    NewValueProp(out);
    // An unassigned value leaves out as the fresh property made above. Unlike in PropValue, the
    // held value is not reset here, so the accessors can call this again and again through read().
    if (kelIsAssigned(held())) {
      kelDatum* v = kelResolveOperand(held());
      if (v) kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(v, kelSlotToValueProp)(v, reinterpret_cast<std::uint8_t*>(out));
    }
    if (isBlank()) out->flags |= kVPBlank;
  }
  void readSpool(const std::uint8_t* bytes, int n) override {
    ValueProp v;
    NewValueProp(&v);
    std::uint32_t used = 0;
    // The held value is replaced only if the image was read successfully (0). StoreValuePropInto
    // lends v, so v is still freed here in either case.
    if (n > 0 && PRreadValuePropMem(bytes, std::uint32_t(n), &v, &used) == 0) {
      clearPayload();
      StoreValuePropInto(held(), v, false);
    }
    FreeValueProp(&v);
    setBlank(false);
  }
  void assign(const RPReadable& s) override {
    clearPayload();
    // The richest form wins: a value property keeps its type, then text, and what is left goes
    // through asWide, so a long 7 arrives as the double 7.0.
    if (const ValueProp* v = s.asValueProp()) StoreValuePropInto(held(), *v, s.isBlank());
    else if (const char* t = s.asText()) kelAssignString(held(), t);
    else kelAssignDouble(held(), s.asWide());
    setBlank(s.isBlank());
  }
  std::int16_t asShort() const override { return std::int16_t(asLong()); }
  std::int32_t asLong() const override {
    const ValueProp v = read();
    switch (v.type) {
      case kVTLogical:
      case kVTShort: return VPget<std::int16_t>(&v);
      case kVTLong:
      case kVTDate:
      case kVTTime: return VPget<std::int32_t>(&v);
      // asLong and asNumber pass types to each other, and this ends because read() lets through
      // only types that one of the two handles directly, or an empty property, which asNumber
      // answers with 0. A type added to read() needs a direct case in one of them.
      default: return std::int32_t(asNumber());
    }
  }
  // Going through a 64-bit integer gives negative numbers a defined result: -1.0 becomes
  // 4294967295.
  std::uint32_t asUnsigned() const override { return std::uint32_t(std::int64_t(asNumber())); }
  double asNumber() const override {
    ValueProp v = read();
    switch (v.type) {
      case kVTNumber:
      case kVTNumber5:
      case kVTTimestamp: return VPget<double>(&v);
      case kVTNone: return 0;
      default: return double(asLong());
    }
  }
  double asWide() const override { return asNumber(); }
  // Null unless a String is held; numbers are not formatted. The pointer belongs to the held
  // value, so use it before that value is changed or cleared.
  const char* asText() const override {
    const kelDatum* v = kelIsAssigned(held_) ? kelResolveOperand(const_cast<kelDatum*>(held_)) : nullptr;
    return v && v->classId == kelClassString ? kelTextOf(v) : nullptr;
  }

 protected:
  void clearPayload() override {
    // Destroying and initialising again drops the class along with the contents, so the next store
    // starts from an untyped value, as after construction.
    kelDestroy(held());
    kelInitAnyType(held());
  }

 private:
  kelDatum* held() { return held_; }
  // The held value as a value property, when it is a number, a date or a time (anything else is
  // released at once and reads 0).
  ValueProp read() const {
    ValueProp v;
    NewValueProp(&v);
    // fillValueProp is not const in the base class, though this override leaves the held value in
    // place.
    const_cast<ScriptValue*>(this)->fillValueProp(&v);
    switch (v.type) {
      case kVTLogical: case kVTShort: case kVTLong: case kVTDate: case kVTTime:
      // Callers drop the returned record without freeing it, so a type that owns storage must not
      // be added to these cases.
      case kVTNumber: case kVTNumber5: case kVTTimestamp: return v;
      default: FreeValueProp(&v); NewValueProp(&v); return v;
    }
  }
  // The script value lives inside this object, so cell_ must be large and aligned enough for it.
  // held_ points at it, and a memberwise copy would keep pointing into the source object.
  alignas(8) std::uint8_t cell_[64] = {};
  kelDatum* const held_ = reinterpret_cast<kelDatum*>(cell_);
};

}  // namespace
}  // namespace objsvc

// The caller owns the result and must test for null, which stands for a summary kind above 10, an
// unknown type or failed allocation.
RPValue* RPNewValue(int type, int summaryKind) {
  using namespace objsvc;
  if (summaryKind > 10) return nullptr;
  if (type == kRPText) return new (std::nothrow) TextValue();
  // These summary kinds compute in a WideValue whatever the field's type, so kRPSmallInt with kind
  // 5 gives a WideValue. Text was settled on the line before, so kRPText with kind 5 is still a
  // TextValue.
  if (summaryKind == 1 || summaryKind == 5 || summaryKind == 6 || summaryKind == 7) return new (std::nothrow) WideValue();
  switch (type) {
    case kRPSmallInt: return new (std::nothrow) SmallIntValue();
    case kRPDate: return new (std::nothrow) DateValue();
    case kRPLongInt: return new (std::nothrow) LongIntValue();
    case kRPUnsigned: return new (std::nothrow) UnsignedValue();
    case kRPNumber: return new (std::nothrow) NumberValue();
    case kRPWide: return new (std::nothrow) WideValue();
    case kRPProp: return new (std::nothrow) PropValue();
    case kRPTimestamp: return new (std::nothrow) TimestampValue();
    case kRPTime: return new (std::nothrow) TimeValue();
    case kRPScript: return new (std::nothrow) ScriptValue();
    default: return nullptr;
  }
}

// Translates the low 16 bits through the table and carries the high 16 over unchanged: 0x00010003
// becomes 0x00010006. Low values above 10 become 0.
std::uint32_t RPFieldTypeOf(std::uint32_t type) {
  static const std::uint16_t kTypes[11] = {0, 5, 2, 6, 13, 7, 14, 1, 0, 11, 10};
  const std::uint32_t low = type & 0xFFFF;
  return (type & 0xFFFF0000u) | (low <= 10 ? kTypes[low] : 0u);
}

// The whole number is compared, so high bits such as RPFieldTypeOf preserves must be masked off
// first, or the type falls to kRPProp like any code not listed.
int RPValueTypeOfField(int engineType) {
  switch (engineType) {
    case 1: return kRPText;
    case 2: return kRPDate;
    case 4:
    case 5: return kRPSmallInt;
    case 6:
    case 12: return kRPLongInt;
    case 7:
    case 8: return kRPNumber;
    case 10: return kRPTime;
    case 11: return kRPTimestamp;
    case 13: return kRPUnsigned;
    case 14: return kRPWide;
    default: return kRPProp;
  }
}
