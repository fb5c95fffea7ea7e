// Summary aggregators over typed report values: the factory behind FMcreateAgg and
// FMcreateAggExpr, the per-kind running values, accumulation, undo of one record's contribution,
// and reading the result.
#include "objsvc/aggregate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/tablelink.h"
#include "objsvc/reportvalue.h"
#include "objsvc/reportdata.h"

namespace objsvc {
namespace {

// Computes running summaries over records or calculated terms, one value at a time. A factory
// builds an aggregator from a descriptor: a reader turns the current record or term into a Raw,
// and typed running values are chosen by the summary kind. Accumulating fetches, filters blanks
// and repeated values as the kind requires, then updates the running values. The result is derived
// from them when it is asked for, so reading it midway leaves the totals intact. Undo puts a
// former record in the link's buffer, takes its value out and adds the current one.
RPCalcTermReader gTermReader = nullptr;

// A literal value read in every width (what a reader fetched).
struct Raw : RPReadable {
  // Starts true so that a fetch which gives up early reports a blank rather than a zero.
  bool blank = true;
  std::int64_t i = 0;
  double d = 0;
  // Borrowed: points into the reader's own buffer or property value, so it holds until that
  // reader's next fetch.
  const char* t = nullptr;
  const ValueProp* prop = nullptr;
  bool isBlank() const override { return blank; }
  std::int16_t asShort() const override { return std::int16_t(i); }
  std::int32_t asLong() const override { return std::int32_t(i); }
  std::uint32_t asUnsigned() const override { return std::uint32_t(i); }
  double asNumber() const override { return d; }
  double asWide() const override { return d; }
  const char* asText() const override { return t; }
  const ValueProp* asValueProp() const override { return prop; }
};

// Reads the summarised value: a field of the link's record buffer, or a calculated term.
class Reader {
 public:
  virtual ~Reader() = default;
  // Replaces raw_ completely. Failures are not returned to the caller; they show up as a blank
  // value.
  virtual void fetch() = 0;
  virtual int valueType() const = 0;
  // The longest text the reader holds: the length of a text field, else the engine's longest.
  virtual WORD textCapacity() const { return 255; }
  const Raw& value() const { return raw_; }

 protected:
  Raw raw_;
};

class FieldReader : public Reader {
 public:
  // Resolves the field's layout once, so that fetch needs no descriptor lookup per record. A field
  // without a descriptor gets engine type 0 and takes the path through the link.
  FieldReader(TableLink* link, std::uint16_t field) : link_(link), field_(field) {
    const ZqeFieldDesc* d = FMfldDesc(link, field);
    engineType_ = d ? d->type : 0;
    type_ = RPValueTypeOfField(engineType_);
    // Fixed-width numbers, dates and times are read straight from the record's bytes; texts and
    // BCD go through the link (language driver, conversion to a number).
    if (d && engineType_ != 1 && engineType_ != 8 && type_ != kRPProp && d->length <= 8) {
      // At most 8 bytes get here, which fits the buffer's minimum size, so fetch can copy without
      // a bounds check.
      direct_ = true;
      offset_ = d->offset;
      nullOffset_ = d->nullOffset;
      length_ = d->length;
    }
    // The two spare bytes keep a full-length text terminated: a 40-byte field gets 42 bytes, an
    // 8-byte one gets 18.
    buffer_.assign(std::size_t(d && d->length > 16 ? d->length : 16) + 2, 0);
    // The capacity becomes the key length of the unique filter, so a short text field gets a key
    // of its own size. Lengths outside 1 to 254 keep the default of 255.
    if (d && engineType_ == 1 && d->units1 > 0 && d->units1 < 255) capacity_ = WORD(d->units1);
    if (d && type_ == kRPProp) nullOffset_ = d->nullOffset, hasNullByte_ = true;
  }
  int valueType() const override { return type_; }
  WORD textCapacity() const override { return capacity_; }
  void fetch() override {
    raw_ = Raw{};
    // The link's buffer is looked up at each fetch, not cached, because undo swaps it for another
    // record.
    if (!link_ || !link_->recordBuffer) return;
    if (type_ == kRPProp) {
      // Memos, pictures and binary values are not read here; whether they are blank is known
      // from the record (a Count of them counts the records that hold one).
      if (hasNullByte_) raw_.blank = link_->recordBuffer[nullOffset_] != 0;
      return;
    }
    WORD blank = 1;
    if (direct_) {
      const BYTE* rec = link_->recordBuffer;
      // A nonzero null byte marks the field blank. The value bytes are then zeroed instead of
      // copied, so what the record holds there is not used.
      blank = rec[nullOffset_] != 0;
      if (blank)
        std::memset(buffer_.data(), 0, length_);
      else
        std::memcpy(buffer_.data(), rec + offset_, length_);
    } else {
      std::memset(buffer_.data(), 0, buffer_.size());
      // A failed read returns with raw_ as it was reset, that is blank.
      if (FPgetField(link_, field_, link_->recordBuffer, buffer_.data(), &blank) != 0) return;
    }
    // The lowest bit alone carries the blank state; other bits the engine sets are ignored.
    raw_.blank = (blank & 1) != 0;
    const std::uint8_t* b = buffer_.data();
    switch (engineType_) {
      // No copy is made; the pointer leads into buffer_, which the next fetch overwrites.
      case 1: raw_.t = reinterpret_cast<const char*>(b); break;
      case 4:
      case 5: raw_.i = read<std::int16_t>(b); break;
      case 12: raw_.i = read<std::uint16_t>(b); break;
      case 2:
      case 6:
      case 10: raw_.i = read<std::int32_t>(b); break;
      case 13: raw_.i = read<std::uint32_t>(b); break;
      case 7:
      case 8:
      case 11:
      case 14: raw_.d = read<double>(b); break;
      default: break;
    }
    // Integer kinds are mirrored into the double, so a short of 12 reads as 12 through asLong and
    // 12.0 through asNumber. For texts both stay 0.
    if (engineType_ != 7 && engineType_ != 8 && engineType_ != 11 && engineType_ != 14) raw_.d = double(raw_.i);
  }

 private:
  template <typename T>
  static T read(const std::uint8_t* b) {
    // Copied with memcpy because the byte buffer gives no typed object to dereference.
    T v;
    std::memcpy(&v, b, sizeof v);
    return v;
  }
  TableLink* link_;
  std::uint16_t field_;
  int engineType_ = 0;
  int type_ = kRPProp;
  bool direct_ = false;
  WORD offset_ = 0, nullOffset_ = 0, length_ = 0, capacity_ = 255;
  bool hasNullByte_ = false;
  std::vector<std::uint8_t> buffer_;
};

// Maps a term's property type to a running value type. Logicals share the small integer type, and
// an unlisted type becomes kRPProp, for which uniqueKeyType offers no key.
int valueTypeOfProp(std::uint32_t t) {
  switch (t) {
    case kVTLogical:
    case kVTShort: return kRPSmallInt;
    case kVTLong: return kRPLongInt;
    case kVTNumber: return kRPNumber;
    case kVTNumber5: return kRPWide;
    case kVTDate: return kRPDate;
    case kVTTime: return kRPTime;
    case kVTText: return kRPText;
    case kVTTimestamp: return kRPTimestamp;
    default: return kRPProp;
  }
}

// A term of a calculated expression, evaluated through the forms engine for each record.
class TermReader : public Reader {
 public:
  // The value type is fixed here from the descriptor's declared term type, since the running
  // values are created from it before any record is evaluated. fetch goes by the type the term
  // really returned.
  TermReader(UIObject* object, int term, const RPSummaryDescriptor& d)
      : object_(object), term_(term), type_(valueTypeOfProp(d.term.type)), reader_(d.termReader), data_(d.termData) {
    NewValueProp(&value_);
  }
  ~TermReader() override { FreeValueProp(&value_); }
  int valueType() const override { return type_; }
  void fetch() override {
    raw_ = Raw{};
    // Frees the previous record's value before the next evaluation. Texts handed out from it end
    // here.
    FreeValueProp(&value_);
    // A reader in the descriptor takes precedence over the global one. A nonzero answer, or no
    // reader at all, leaves the value blank.
    if (reader_ ? reader_(data_, object_, term_, &value_) != 0 : !gTermReader || gTermReader(object_, term_, &value_) != 0)
      return;
    // A term that evaluated to an error is treated as blank, so it drops out of sums and averages.
    raw_.blank = (value_.flags & (kVPBlank | kVPError)) != 0;
    raw_.prop = &value_;
    switch (value_.type) {
      case kVTLogical:
      case kVTShort: raw_.i = VPget<std::int16_t>(&value_); break;
      case kVTLong:
      case kVTDate:
      case kVTTime: raw_.i = VPget<std::int32_t>(&value_); break;
      case kVTNumber:
      case kVTNumber5:
      case kVTTimestamp: raw_.d = VPget<double>(&value_); break;
      case kVTText: raw_.t = VPtext(&value_); break;
      default: break;
    }
    if (value_.type != kVTNumber && value_.type != kVTNumber5 && value_.type != kVTTimestamp) raw_.d = double(raw_.i);
  }

 private:
  UIObject* object_;
  int term_;
  int type_;
  int (*reader_)(void*, UIObject*, int, ValueProp*);
  void* data_;
  ValueProp value_;
};

}  // namespace
}  // namespace objsvc

using namespace objsvc;

struct RPAggregator {
  // Borrowed, and still read after creation by blankAsZero, undo and FMgetAggValue, so it must
  // outlive the aggregator.
  RPSummaryDescriptor* descriptor = nullptr;
  std::uint32_t kind = 0;
  std::uint32_t expression = 0;
  std::unique_ptr<Reader> reader;
  std::unique_ptr<RPValue> operand;  // the operand's own value, of the reader's type
  // Roles depend on the kind. first holds the running total, count, extreme or kept value. second
  // counts the values for average, variance and deviation, but holds the newest value for kRPPrev.
  // third is the sum of squares.
  std::unique_ptr<RPValue> first, second, third;
  std::unique_ptr<RPValue> result;
  std::unique_ptr<UniqueTable> unique;  // the values taken so far (with the Unique bit)
  // Later errors do not replace it, and clear does not reset it.
  int error = 0;                        // the first engine error of the unique filter

  int operandType() const { return reader ? reader->valueType() : kRPProp; }
  bool blank() const { return reader->value().isBlank(); }
  // With the Unique bit: true only for a value not taken yet since the last clear. An engine
  // error other than the key violation is kept and the value not counted.
  bool passes() {
    if (!unique) return true;
    const Raw& r = reader->value();
    // Stays null for a blank, so blanks reach the table as a null key.
    const void* key = nullptr;
    std::int16_t s = 0;
    std::int32_t l = 0;
    double d = 0;
    char text[256];
    if (!r.isBlank()) {
      switch (unique->fieldType()) {
        case ZQE_FLD_ALPHA:
          std::strncpy(text, r.asText() ? r.asText() : "", sizeof text - 1);
          // strncpy may leave the text unterminated, so it is cut at the key length. With a key of
          // 10, texts that agree in their first 10 characters count as the same value.
          text[std::min<std::size_t>(sizeof text - 1, unique->keyLength())] = 0;
          key = text;
          break;
        case ZQE_FLD_SHORT: s = r.asShort(), key = &s; break;
        // Unsigned values above the signed range turn negative here but remain distinct, which is
        // enough for an equality key.
        case ZQE_FLD_DATE:
        case ZQE_FLD_TIME: l = std::int32_t(r.i), key = &l; break;
        default: d = r.asNumber(), key = &d; break;
      }
    }
    const int rc = unique->test(key);
    // The table answers 1 for a new value, 0 for one already taken and more than 1 for an engine
    // error.
    if (rc > 1) {
      if (!error) error = rc;
      return false;
    }
    return rc == 1;
  }
  // The unique filter's key field for the operand's type; 0: values of that type have none.
  static WORD uniqueKeyType(int type, WORD capacity, WORD* length) {
    *length = 0;
    switch (type) {
      case kRPText: *length = capacity; return ZQE_FLD_ALPHA;
      case kRPSmallInt: return ZQE_FLD_SHORT;
      // Long integers are keyed in a date field: only equality matters.
      case kRPLongInt:
      case kRPDate:
      case kRPUnsigned: return ZQE_FLD_DATE;
      case kRPTime: return ZQE_FLD_TIME;
      case kRPTimestamp: return ZQE_FLD_TIMESTAMP;
      case kRPNumber:
      case kRPWide: return ZQE_FLD_NUMBER;
      default: return 0;
    }
  }
  void load() { operand->assign(reader->value()); }
  // Without a link or session the setting cannot be read, and blanks are then left out.
  bool blankAsZero() const {
    return descriptor && descriptor->link && descriptor->link->session &&
           VNMgetBlankAsZero(descriptor->link->session) != 0;
  }
  // Whether the fetched value counts for the kinds that summarise values.
  bool counts(bool countKind) { return countKind && blankAsZero() ? passes() : !blank() && passes(); }

  // The reader must be built first: its type decides the types of the operand, the key and the
  // running values. Returns 0 or an error code, and makeAggregator deletes the half-built
  // aggregator on failure.
  int init(UIObject* object, int term) {
    if (descriptor->kind == kRPSourceExpression)
      reader = std::make_unique<TermReader>(object, term, *descriptor);
    else
      reader = std::make_unique<FieldReader>(descriptor->link, descriptor->field);
    const int t = operandType();
    WORD length = 0;
    // A type without a key gets no table even when the flag is set; passes then lets each value
    // through.
    if (const WORD keyType = uniqueKeyType(t, reader->textCapacity(), &length);
        (descriptor->flags & kRPUnique) && keyType) {
      // The table lives in the session of the summarised table, else in the report's.
      VNMSession* session = descriptor->link && descriptor->link->session ? descriptor->link->session
                                                                            : descriptor->session;
      UniqueTable* table = nullptr;
      if (const int rc = UniqueTable::make(session, keyType, length, &table)) return rc;
      unique.reset(table);
    }
    operand.reset(RPNewValue(t, 0));
    if (!operand) return kRPOutOfMemory;
    // Not built: a report run's summary level, context key and position keys, which only the report
    // data engine's run supplies (the entry points here never have a report).
    auto make = [&](std::unique_ptr<RPValue>& v, int type, int k) {
      v.reset(RPNewValue(type, k));
      return v != nullptr;
    };
    bool ok = true;
    switch (kind) {
      case kRPSum: ok = make(first, t, 1) && make(result, t, 1); break;
      case kRPCount: ok = make(first, kRPUnsigned, 2) && make(result, kRPUnsigned, 2); break;
      case kRPMin: ok = make(first, t, 3) && make(result, t, 3); break;
      case kRPMax: ok = make(first, t, 4) && make(result, t, 4); break;
      case kRPAvg: ok = make(first, t, 5) && make(second, kRPUnsigned, 2) && make(result, t, 5); break;
      case kRPVar:
      case kRPStd:
        // The variance needs just the sum, the count and the sum of squares, so no values have to
        // be stored and one can be taken out again.
        ok = make(first, t, 7) && make(second, kRPUnsigned, 2) && make(third, t, 7) && make(result, t, 7);
        break;
      case kRPFirst: ok = make(first, t, 8) && make(result, t, 8); break;
      case kRPLast: ok = make(first, t, 9) && make(result, t, 9); break;
      case kRPPrev: ok = make(first, t, 10) && make(second, t, 10) && make(result, t, 10); break;
      default: ok = false;
    }
    return ok ? 0 : kRPOutOfMemory;
  }

  void clear() {
    // kRPPrev keeps its two values across a clear, so the value before a boundary is still there
    // after it.
    if (kind == kRPPrev) return;
    for (RPValue* v : {first.get(), second.get(), third.get()})
      if (v) v->clear();
    operand->clear();
    if (unique) {
      // The filter starts afresh with the totals; otherwise a value seen before the clear would be
      // missing after it.
      const int rc = unique->empty();
      if (rc && !error) error = rc;
    }
    result->clear();
  }

  // Adds the fetched value by the kind's rule (the reader has fetched).
  void add() {
    switch (kind) {
      case kRPSum:
        // counts comes first and must run once per record: with the filter on, asking it also
        // records the value as taken, and a second call would answer false.
        if (counts(false)) load(), first->accumulate(*operand);
        break;
      case kRPCount:
        // Passing true lets blanks count when the session treats blanks as zero. For 5, blank, 7
        // the count is then 3, otherwise 2.
        if (counts(true)) first->increment();
        break;
      case kRPAvg:
        if (counts(false)) load(), second->increment(), first->accumulate(*operand);
        break;
      case kRPVar:
      case kRPStd:
        if (counts(false)) {
          load();
          second->increment();
          first->accumulate(*operand);
          third->accumulateSquare(*operand);
        }
        break;
      case kRPMin:
      case kRPMax:
        if (counts(false)) {
          load();
          // An unset value is replaced without comparing, so the initial content does not compete
          // with real values. For a minimum over 5, 3, 7 the kept value goes 5, 3, 3.
          const bool replace =
              first->isUnset() || (kind == kRPMin ? first->greaterThan(*operand) : first->lessThan(*operand));
          if (replace) first->assign(*operand), first->setUnset(false);
        }
        break;
      case kRPFirst:
        // Blanks are not filtered here, so a blank in the first record becomes the result. The
        // unset flag, not blankness, tells that a value was kept.
        if (first->isUnset() && passes()) load(), first->assign(*operand), first->setUnset(false);
        break;
      case kRPLast:
        if (passes()) load(), first->assign(*operand);
        break;
      case kRPPrev:
        // The order matters: the older value moves down before the newest overwrites it. After 4,
        // 7, 9 first holds 7 and second holds 9.
        if (passes()) load(), first->assign(*second), second->assign(*operand);
        break;
      default: break;
    }
  }
  // Takes the fetched value out by the same rule.
  void remove() {
    // Mirrors add for the kinds that can be reversed. undo turns away the others and unique
    // summaries before calling this.
    switch (kind) {
      case kRPSum:
        if (counts(false)) load(), first->takeOut(*operand);
        break;
      case kRPCount:
        if (counts(true)) first->decrement();
        break;
      case kRPAvg:
        if (counts(false)) load(), second->decrement(), first->takeOut(*operand);
        break;
      case kRPVar:
      case kRPStd:
        if (counts(false)) {
          load();
          second->decrement();
          first->takeOut(*operand);
          third->takeSquareOut(*operand);
        }
        break;
      default: break;
    }
  }

  void accumulate() {
    reader->fetch();
    add();
  }

  // Replaces one record's contribution after the record has changed. Returns 1 when done, or 0
  // with the running values untouched when the summary cannot be corrected this way.
  int undo(std::uint8_t* former) {
    // These keep single values, not history: once the smallest value is taken out, the next
    // smallest is unknown.
    if (kind == kRPMin || kind == kRPMax || kind == kRPFirst || kind == kRPLast || kind == kRPPrev) return 0;
    // The filter tells whether a value was seen, not how many records gave it, so one record's
    // share cannot be taken out.
    if (descriptor->flags & kRPUnique) return 0;
    TableLink* link = descriptor->link;
    if (!link) return 0;
    BYTE* saved = link->recordBuffer;
    // The reader looks at the link's buffer, so pointing it at the former bytes makes it read the
    // old value. The pointer must be restored before the second fetch, which reads the changed
    // record. A sum of 30 with 10 changed to 12 becomes 20, then 32.
    link->recordBuffer = former;
    reader->fetch();
    remove();
    link->recordBuffer = saved;
    reader->fetch();
    add();
    return 1;
  }

  void prepare() {
    switch (kind) {
      case kRPPrev: result->assign(*first); break;
      case kRPAvg:
      case kRPVar:
      case kRPStd:
        // A count that undo has taken back to 0 gives blank, not a quotient of nothing.
        if (!second->isBlank() && second->asUnsigned() == 0) {
          result->clear();
          break;
        }
        result->divide(*first, *second);
        if (kind == kRPAvg) break;
        // Variance is (sum of squares - count * mean * mean) / count, dividing by the full count.
        // For 2 and 4 the sum is 6, the count 2 and the squares 20: mean 3, squared 9, times 2 is
        // 18, 20 - 18 = 2, and 2 / 2 = 1.
        result->multiply(*result, *result);
        result->multiply(*result, *second);
        result->subtract(*third, *result);
        result->divide(*result, *second);
        // Rounding can leave a tiny negative variance, so the root is taken for positive values
        // alone.
        if (kind == kRPStd && !result->isBlank() && result->asWide() > 0.0) result->squareRoot(*result);
        break;
      default: result->assign(*first); break;
    }
  }

  // Sums, averages, variances and deviations are reported as wide numbers whatever the operand's
  // type; minimum, maximum and the positional kinds keep that type.
  int resultType() const {
    switch (kind) {
      case kRPSum:
      case kRPAvg:
      case kRPStd:
      case kRPVar: return kRPWide;
      case kRPCount: return kRPUnsigned;
      default: return operandType();
    }
  }
};

namespace objsvc {
namespace {

int makeAggregator(RPSummaryDescriptor* descriptor, RPAggregator** out, bool expression, UIObject* object, int term) {
  if (!out) return kRPOutOfMemory;
  *out = nullptr;
  if (!descriptor) return kRPOutOfMemory;
  const std::uint8_t kind = descriptor->kind;
  // init picks the reader by the descriptor's kind, so the kind is switched for the duration of
  // the call and put back below, on failure too. The descriptor must not be used elsewhere
  // meanwhile.
  if (expression) descriptor->kind = kRPSourceExpression;
  int rc = 0;
  // The low five bits select the kind, and values outside 1 to 10 are refused with the same code
  // as a failed allocation.
  const std::uint32_t summaryKind = descriptor->summaryKind & 0x1F;
  RPAggregator* a = summaryKind >= 1 && summaryKind <= 10 ? new (std::nothrow) RPAggregator() : nullptr;
  if (!a) {
    rc = kRPOutOfMemory;
  } else {
    a->descriptor = descriptor;
    a->kind = summaryKind;
    a->expression = expression ? 1 : 0;
    rc = a->init(expression ? object : nullptr, expression ? term : 0);
    if (rc) {
      delete a;
      a = nullptr;
    }
  }
  *out = a;
  if (expression) descriptor->kind = kind;
  return rc;
}

}  // namespace
}  // namespace objsvc

// Looked up at each evaluation, so a change also reaches aggregators that already exist.
void RPsetCalcTermReader(RPCalcTermReader reader) { gTermReader = reader; }

int RPreadCalcTerm(UIObject* object, int term, ValueProp* value) {
  if (!value) return kRPOutOfMemory;
  // Initialised before the reader is checked, so the caller holds a valid property value even when
  // 33026 comes back.
  NewValueProp(value);
  if (!gTermReader) return 33026;
  return gTermReader(object, term, value);
}

// Reads one field of the current record through the summaries' own reader, so both see the same
// value. The output is first set to a blank number, which is what remains on an error return.
int RPFieldValueProp(TableLink* link, std::uint16_t field, ValueProp* value) {
  if (!value) return kRPOutOfMemory;
  NewValueProp(value);
  value->type = kVTNumber;
  value->flags |= kVPBlank;
  if (!link || !link->recordBuffer || !FMfldDesc(link, field)) return 33026;
  FieldReader reader(link, field);
  // Memos, pictures and the other value-property fields are read as they are shown elsewhere.
  if (reader.valueType() == kRPProp) return 33026;
  std::unique_ptr<RPValue> v(RPNewValue(reader.valueType(), 0));
  if (!v) return kRPOutOfMemory;
  reader.fetch();
  v->assign(reader.value());
  // Releases the blank placeholder before the real value is filled in. A field that could not be
  // read arrives here as blank, and the call still returns 0.
  FreeValueProp(value);
  v->fillValueProp(value);
  return 0;
}

// On success the caller owns the aggregator and releases it with FMdestroyAgg; on failure the
// output is null.
int FMcreateAgg(RPSummaryDescriptor* descriptor, RPAggregator** aggregator) {
  return makeAggregator(descriptor, aggregator, false, nullptr, 0);
}

int FMcreateAggExpr(UIObject* object, RPSummaryDescriptor* descriptor, RPAggregator** aggregator, int term) {
  return makeAggregator(descriptor, aggregator, true, object, term);
}

void FMdestroyAgg(RPAggregator* aggregator) { delete aggregator; }

void FMclearAgg(RPAggregator* aggregator) {
  if (aggregator) aggregator->clear();
}

void FMaccumAgg(RPAggregator* aggregator) {
  if (aggregator) aggregator->accumulate();
}

// A null aggregator or record answers 0, the same as a kind that cannot be undone.
int FMundoAccumAgg(RPAggregator* aggregator, std::uint8_t* formerRecord) {
  return aggregator && formerRecord ? aggregator->undo(formerRecord) : 0;
}

namespace objsvc {
// The returned value belongs to the aggregator. Unlike the FMgetAgg readers this does not clear
// it, and the next prepare or clear overwrites it.
RPValue* AggregateResult(RPAggregator* aggregator) {
  if (!aggregator) return nullptr;
  aggregator->prepare();
  return aggregator->result.get();
}

// Answers -1 when there is no unique filter, which keeps that case apart from a key length of 0.
int RPuniqueKeyLength(RPAggregator* aggregator) {
  return aggregator && aggregator->unique ? aggregator->unique->keyLength() : -1;
}
}  // namespace objsvc

int FMgetAggError(RPAggregator* aggregator) { return aggregator ? aggregator->error : 0; }

int FMgetAggType(RPAggregator* aggregator) {
  return aggregator ? int(RPFieldTypeOf(std::uint32_t(aggregator->resultType()))) : 0;
}

// Can be called repeatedly while accumulating: each call derives the result again from the running
// values. The buffer must have room for the result type.
int FMgetAggValue(RPAggregator* aggregator, void* buffer, int* blank) {
  if (!aggregator) {
    if (blank) *blank = 1;
    return 0;
  }
  aggregator->prepare();
  RPValue& r = *aggregator->result;
  if (blank) *blank = r.isBlank() ? 1 : 0;
  if (buffer) {
    if (!r.isBlank()) {
      // For a blank result the buffer is left untouched, so the caller must check the blank flag.
      // The exception is kRPSourceCalc, where the buffer is a ValueProp and receives a blank one.
      r.copyOut(buffer);
    } else if (aggregator->descriptor->kind == kRPSourceCalc) {
      auto* v = static_cast<ValueProp*>(buffer);
      NewValueProp(v);
      v->flags |= kVPBlank;
    }
  }
  // Clears the derived result alone; the running values stay for further records.
  r.clear();
  return 0;
}

int FMgetAggValueProp(RPAggregator* aggregator, ValueProp* value) {
  if (!value) return 0;
  if (!aggregator) {
    // Without an aggregator the caller's old content is freed and the value marked blank, so it
    // must already be initialised on entry.
    FreeValueProp(value);
    value->flags |= kVPBlank;
    return 0;
  }
  aggregator->prepare();
  aggregator->result->fillValueProp(value);
  aggregator->result->clear();
  return 0;
}
