// Typed report values: the small typed cells in which the report data engine, and the summaries of
// running forms, keep a field's value, a running sum, count or extreme and a summary's result.
// Each class computes in its own width with blank-aware arithmetic; callers never switch on the
// type.
#pragma once
#include <cstdint>
#include <vector>

#include "objsvc/props.h"

// Report value types.
enum RPValueType : int {
  kRPScript = 0,
  kRPSmallInt = 1,
  kRPDate = 2,
  kRPLongInt = 3,
  kRPUnsigned = 4,
  kRPNumber = 5,
  kRPWide = 6,
  kRPText = 7,
  kRPProp = 8,
  kRPTimestamp = 9,
  kRPTime = 10
};

// Anything a value reads from: another value, a summary's operand or a field reader. Each read is
// in one width; a value reads its operands in its own width.
class OBJAPI RPReadable {
 public:
  virtual ~RPReadable();
  virtual bool isBlank() const = 0;
  virtual std::int16_t asShort() const = 0;
  virtual std::int32_t asLong() const = 0;
  virtual std::uint32_t asUnsigned() const = 0;
  virtual double asNumber() const = 0;
  virtual double asWide() const = 0;
  virtual const char* asText() const = 0;
  // The held value property of a value-property source; null for the others.
  virtual const ValueProp* asValueProp() const { return nullptr; }
};

struct kelDatum;

class OBJAPI RPValue : public RPReadable {
 public:
  RPValue() = default;
  RPValue(const RPValue&) = delete;
  RPValue& operator=(const RPValue&) = delete;
  ~RPValue() override;

  virtual int type() const = 0;
  // Payload to zero (text emptied, value property released), unset and blank set.
  virtual void clear();
  void setUnset(bool on) { unset_ = on ? 1 : 0; }
  bool isUnset() const { return unset_ != 0; }
  void setBlank(bool on) { blank_ = on ? 1 : 0; }
  bool isBlank() const override { return blank_ != 0; }

  // The payload's image in a spool: appended to `out`, answering the bytes written; read back from
  // `n` bytes, which makes the value non-blank.
  virtual int writeSpool(std::vector<std::uint8_t>& out);
  virtual void readSpool(const std::uint8_t* bytes, int n);
  // The payload bytes into a caller buffer (text with its terminator, a value property as 32 bytes).
  virtual void copyOut(void* buffer) const;
  // Fills a value property from the payload (the property's old contents released).
  virtual void fillValueProp(ValueProp* out);
  virtual int payloadSize() const;
  // Stores the value into a script value, re-typed to the class of the value's type unless it is
  // fixed to one (a blank date makes a blank Date): 0, or 33026 for a class without the form.
  virtual int storeScript(kelDatum* target) const;

  // this := a op b.
  virtual void add(const RPReadable& a, const RPReadable& b);
  virtual void subtract(const RPReadable& a, const RPReadable& b);
  virtual void multiply(const RPReadable& a, const RPReadable& b);
  virtual void divide(const RPReadable& a, const RPReadable& b);
  virtual void squareRoot(const RPReadable& a);
  virtual void accumulateSquare(const RPReadable& x);
  virtual void takeSquareOut(const RPReadable& x);
  virtual void accumulate(const RPReadable& x);
  virtual void takeOut(const RPReadable& x);
  virtual void increment();
  virtual void decrement();
  // payload := the source read in the value's width; blank := the source's blank flag.
  virtual void assign(const RPReadable& source);
  virtual bool greaterThan(const RPReadable& x) const;
  virtual bool lessThan(const RPReadable& x) const;

  std::int16_t asShort() const override { return 0; }
  std::int32_t asLong() const override { return 0; }
  std::uint32_t asUnsigned() const override { return 0; }
  double asNumber() const override { return 0; }
  double asWide() const override { return 0; }
  const char* asText() const override { return nullptr; }

 protected:
  virtual void clearPayload() {}

 private:
  std::uint32_t unset_ = 1;
  std::uint32_t blank_ = 1;
};

// A new value of a type for a summary kind (0 for a plain value): text always a text value, Sum,
// Avg, Std and Var a wide number; null for a summary kind above 10 or an unknown type.
OBJAPI RPValue* RPNewValue(int type, int summaryKind);
// The database engine's logical field type of a report value type (high 16 bits kept).
OBJAPI std::uint32_t RPFieldTypeOf(std::uint32_t type);
// The report value type that holds an engine field type (the inverse of RPFieldTypeOf; logical and
// unsigned short widen, BCD reads as a number, other types are value properties).
OBJAPI int RPValueTypeOfField(int engineType);
