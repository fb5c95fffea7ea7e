// Group breaks of a report's group bands: the value, range, date, text-prefix and record-count
// groups, each telling whether the master's next record starts a new group.
#include <windows.h>

#include <cmath>
#include <cstring>
#include <new>

#include "objsvc/reportdata.h"

namespace objsvc {

GroupBreak::~GroupBreak() = default;

bool GroupBreak::read(const BYTE* record, std::vector<std::uint8_t>& buffer) const {
  const ZqeFieldDesc* d = fieldDesc();
  // Fixed-width numbers, dates and times are read straight from the record's bytes (as the
  // summaries read them); texts and BCD go through the link.
  if (d && record && d->type != ZQE_FLD_ALPHA && d->type != ZQE_FLD_BCD && d->length <= 8 &&
      RPValueTypeOfField(d->type) != kRPProp) {
    if (buffer.size() < 16) buffer.assign(16, 0);
    const bool blank = record[d->nullOffset] != 0;
    if (blank) std::memset(buffer.data(), 0, 8);
    else std::memcpy(buffer.data(), record + d->offset, d->length), std::memset(buffer.data() + d->length, 0, 8 - d->length);
    return !blank;
  }
  buffer.assign(std::size_t(d && d->length > 256 ? d->length : 256) + 8, 0);
  WORD blank = 0;
  // A failed read leaves the zeroed buffer as the value.
  if (FPgetField(link_, field_, const_cast<BYTE*>(record), buffer.data(), &blank) != 0) return true;
  return (blank & 1) == 0;
}

namespace {

template <typename T>
T as(const std::vector<std::uint8_t>& b) {
  T v;
  std::memcpy(&v, b.data(), sizeof v);
  return v;
}

// Two values of which one or both are blank: a blank beside a value breaks, two blanks do not.
// Answers -1 when both have values.
int blankBreak(bool a, bool b) { return a && b ? -1 : int(a != b); }

class ValueGroup : public GroupBreak {
 public:
  using GroupBreak::GroupBreak;
  bool breaks(const BYTE* current, const BYTE* next) override {
    const bool a = read(current, x_), b = read(next, y_);
    if (int r = blankBreak(a, b); r >= 0) return r == 1;
    const ZqeFieldDesc* d = fieldDesc();
    switch (d ? d->type : 0) {
      case ZQE_FLD_ALPHA: return lstrcmpA(reinterpret_cast<const char*>(x_.data()), reinterpret_cast<const char*>(y_.data())) != 0;
      case ZQE_FLD_LOGICAL: return (as<std::int16_t>(x_) != 0) != (as<std::int16_t>(y_) != 0);
      case ZQE_FLD_SHORT:
      case ZQE_FLD_USHORT: return as<std::int16_t>(x_) != as<std::int16_t>(y_);
      case ZQE_FLD_NUMBER:
      case ZQE_FLD_BCD:
      case ZQE_FLD_TIMESTAMP: {
        const double p = as<double>(x_), q = as<double>(y_);
        return p < q || p > q;  // unordered values count as equal
      }
      case ZQE_FLD_DATE:
      case ZQE_FLD_LONG:
      case ZQE_FLD_TIME:
      case ZQE_FLD_ULONG:
        if (d->length == 4) return as<std::int32_t>(x_) != as<std::int32_t>(y_);
        return as<double>(x_) < as<double>(y_) || as<double>(x_) > as<double>(y_);
      default: return false;
    }
  }

 private:
  std::vector<std::uint8_t> x_, y_;
};

// Number, short and long ranges: a boundary B that the next value must stay below (above when
// descending), set from the first value and moved at every break.
template <typename T>
class RangeGroup : public GroupBreak {
 public:
  RangeGroup(TableLink* link, WORD field, bool descending, T interval)
      : GroupBreak(link, field, descending), interval_(interval) {}
  bool breaks(const BYTE* current, const BYTE* next) override {
    // An interval of 0 cannot make ranges: every value is its own.
    if (interval_ == T(0)) return false;
    if (boundary_ == T(0) && read(current, x_)) boundary_ = boundaryOf(value(x_));
    if (!read(next, y_)) return false;
    const T w = value(y_);
    if (descending_ ? w > boundary_ : w < boundary_) return false;
    boundary_ = boundaryOf(w);
    return true;
  }
  void resetRange() override { boundary_ = T(0); }
  void saveRange() override { saved_ = boundary_; }
  void restoreRange() override { boundary_ = saved_, saved_ = T(0); }
  int storePageState() override {
    pages_.push_back(boundary_);
    return 0;
  }
  int restorePageState(int page) override {
    if (page >= 0 && std::size_t(page) < pages_.size()) boundary_ = pages_[std::size_t(page)];
    return 0;
  }

 private:
  T value(const std::vector<std::uint8_t>& b) const {
    const ZqeFieldDesc* d = fieldDesc();
    const int type = d ? d->type : 0;
    if constexpr (std::is_floating_point_v<T>) {
      return type == ZQE_FLD_SHORT || type == ZQE_FLD_LOGICAL ? T(as<std::int16_t>(b))
             : type == ZQE_FLD_LONG || type == ZQE_FLD_DATE || type == ZQE_FLD_TIME ? T(as<std::int32_t>(b))
             : type == ZQE_FLD_ULONG ? T(as<std::uint32_t>(b))
                                     : T(as<double>(b));
    } else if constexpr (sizeof(T) == 2) {
      return as<std::int16_t>(b);
    } else {
      return as<std::int32_t>(b);
    }
  }
  // Divisions truncate toward zero; the float kind's quotient is truncated to a whole number.
  T quotient(T a) const {
    if constexpr (std::is_floating_point_v<T>) return T(std::int64_t(a / interval_));
    else return T(a / interval_);
  }
  T boundaryOf(T v) const {
    if (!descending_) return v >= T(0) ? T(quotient(v) * interval_ + interval_) : T(quotient(T(v + 1)) * interval_);
    return v >= T(0) ? T(quotient(v) * interval_ - 1) : T((quotient(T(v + 1)) - 1) * interval_ - 1);
  }
  T interval_;
  T boundary_ = T(0), saved_ = T(0);
  std::vector<T> pages_;
  std::vector<std::uint8_t> x_, y_;
};

// Dates (and the date part of timestamps) by day, week, month, quarter or year.
class DateGroup : public GroupBreak {
 public:
  DateGroup(TableLink* link, WORD field, bool descending, int unit, bool stamp)
      : GroupBreak(link, field, descending), unit_(unit), stamp_(stamp) {}
  bool breaks(const BYTE* current, const BYTE* next) override {
    const bool a = read(current, x_), b = read(next, y_);
    if (int r = blankBreak(a, b); r >= 0) return r == 1;
    const LONG p = day(x_), q = day(y_);
    if (unit_ == 0) return p != q;
    if (unit_ == 1) {
      const LONG start = p - ((p % 7) + 7) % 7;
      return !(start <= q && q <= start + 6);
    }
    WORD m1 = 0, d1 = 0, m2 = 0, d2 = 0;
    SHORT y1 = 0, y2 = 0;
    ZqeDateDecode(p, &m1, &d1, &y1);
    ZqeDateDecode(q, &m2, &d2, &y2);
    if (unit_ == 2) return m1 != m2 || y1 != y2;
    if (unit_ == 3) return (m1 - 1) / 3 != (m2 - 1) / 3 || y1 != y2;
    return y1 != y2;
  }

 private:
  LONG day(const std::vector<std::uint8_t>& b) const {
    if (!stamp_) return as<std::int32_t>(b);
    const ZqeFieldDesc* d = fieldDesc();
    const double t = d && d->length == 4 ? double(as<std::int32_t>(b)) : as<double>(b);
    LONG date = 0, time = 0;
    ZqeTimeStampDecode(t, &date, &time);
    return date;
  }
  int unit_;
  bool stamp_;
  std::vector<std::uint8_t> x_, y_;
};

class PrefixGroup : public GroupBreak {
 public:
  PrefixGroup(TableLink* link, WORD field, bool descending, int length)
      : GroupBreak(link, field, descending), length_(length > 0 ? length : 0) {}
  bool breaks(const BYTE* current, const BYTE* next) override {
    const bool a = read(current, x_), b = read(next, y_);
    if (int r = blankBreak(a, b); r >= 0) return r == 1;
    return std::strncmp(reinterpret_cast<const char*>(x_.data()), reinterpret_cast<const char*>(y_.data()),
                        std::size_t(length_)) != 0;
  }

 private:
  int length_;
  std::vector<std::uint8_t> x_, y_;
};

// A fixed number of records per group: a counter k of the records in the current group.
class CountGroup : public GroupBreak {
 public:
  CountGroup(TableLink* link, int count) : GroupBreak(link, 0, false), count_(count > 0 ? count : 1) {}
  int groupsByField() const override { return 0; }
  bool breaks(const BYTE*, const BYTE*) override { return count_ == 1 || k_ == count_ || k_ == 0; }
  void recordAdvanced() override { k_ = k_ + 1 > count_ ? 1 : k_ + 1; }
  void recordSteppedBack() override { k_ = k_ == 0 ? count_ - 1 : k_ - 1; }
  void restartCount() override { k_ = 1; }
  void resetRange() override { k_ = 1; }
  void saveRange() override { saved_ = k_; }
  void restoreRange() override { k_ = saved_; }
  void rememberState(int position) override { positions_.push_back({k_, position}); }
  void restoreState(int position) override {
    for (const auto& p : positions_)
      if (p.second == position) k_ = p.first;
  }
  int storePageState() override {
    pages_.push_back(k_);
    return 0;
  }
  int restorePageState(int page) override {
    if (page >= 0 && std::size_t(page) < pages_.size()) k_ = pages_[std::size_t(page)];
    return 0;
  }

 private:
  int count_;
  int k_ = 0, saved_ = 0;
  std::vector<int> pages_;
  std::vector<std::pair<int, int>> positions_;
};

}  // namespace

int GroupBreak::make(TableLink* link, WORD field, int kind, double range, bool descending, GroupBreak** out) {
  *out = nullptr;
  const WORD type = link ? FMfieldType(link, field) : 0;
  GroupBreak* g = nullptr;
  switch (kind) {
    case kNumberRange: g = new (std::nothrow) RangeGroup<double>(link, field, descending, range); break;
    case kDateRange:
      // A date range on a field without dates groups on each value.
      if (type == ZQE_FLD_DATE || type == ZQE_FLD_TIMESTAMP)
        g = new (std::nothrow) DateGroup(link, field, descending, int(range), type == ZQE_FLD_TIMESTAMP);
      else
        g = new (std::nothrow) ValueGroup(link, field, descending);
      break;
    case kIntegerRange:
      if (type == ZQE_FLD_LONG || type == ZQE_FLD_ULONG)
        g = new (std::nothrow) RangeGroup<std::int32_t>(link, field, descending, std::int32_t(range));
      else
        g = new (std::nothrow) RangeGroup<std::int16_t>(link, field, descending, std::int16_t(range));
      break;
    case kLongRange: g = new (std::nothrow) RangeGroup<std::int32_t>(link, field, descending, std::int32_t(range)); break;
    case kTextPrefix: g = new (std::nothrow) PrefixGroup(link, field, descending, int(range)); break;
    case kRecordCount: g = new (std::nothrow) CountGroup(link, int(range)); break;
    default: g = new (std::nothrow) ValueGroup(link, field, descending); break;
  }
  if (!g) return 33025;
  *out = g;
  return 0;
}

int GroupBreak::breakLevel(const std::vector<GroupBreak*>& groups, const BYTE* current, const BYTE* next) {
  int level = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Every group is asked: a range moves its boundary when it breaks.
    const bool broke = groups[i]->breaks(current, next);
    if (level) groups[i]->resetRange();
    else if (broke) level = int(i) + 1;
  }
  return level;
}

}  // namespace objsvc
