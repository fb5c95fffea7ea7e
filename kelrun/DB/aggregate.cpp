// Column statistics of TCursor and Table (cAverage, cSum, cCount, cVar, cSamVar, cStd, cSamStd,
// cNpv, cMin, cMax): one scan of the records a cursor sees, through a read-only engine clone, so
// the script's cursor keeps its record; cMin and cMax read one record of an index that leads
// with the field instead of scanning.
#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "kelrun/RTL/common.h"

namespace keldb {

namespace kraggregate {

using A = kelDatum* const*;
using D = kelDatum;

constexpr int kReadLockFailed = 35208;
constexpr int kNotNumeric = 35088;
constexpr int kCFunctionProblem = 35153;

const char* tableNameOf(CursorObj* c) { return c->link && c->link->tableName ? c->link->tableName : ""; }

bool blankAsZero(CursorObj* c) {
  VNMSession* s = c->link ? c->link->session : nullptr;
  SessionObj* so = kelGetDefaultSession();
  if (!s && so) s = so->session;
  return (s && VNMgetBlankAsZero(s) == 1) || (so && so->blankAsZeroSet);
}

bool numericType(WORD t) {
  return t == ZQE_FLD_SHORT || t == ZQE_FLD_LONG || t == ZQE_FLD_NUMBER || t == ZQE_FLD_BCD || t == ZQE_FLD_USHORT ||
         t == ZQE_FLD_ULONG || t == ZQE_FLD_FLOATIEEE;
}

// A field of a record buffer read as a number; *blank tells a blank (or unreadable) value.
double numberAt(CursorObj* c, WORD n, WORD type, BYTE* rec, bool* blank) {
  WORD b = 0;
  double v = 0;
  WORD r;
  switch (type) {
    case ZQE_FLD_SHORT: {
      SHORT x = 0;
      r = FPgetField(c->link, n, rec, &x, &b);
      v = x;
      break;
    }
    case ZQE_FLD_USHORT: {
      WORD x = 0;
      r = FPgetField(c->link, n, rec, &x, &b);
      v = x;
      break;
    }
    case ZQE_FLD_LONG: {
      LONG x = 0;
      r = FPgetField(c->link, n, rec, &x, &b);
      v = x;
      break;
    }
    case ZQE_FLD_ULONG: {
      DWORD x = 0;
      r = FPgetField(c->link, n, rec, &x, &b);
      v = x;
      break;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME:
    case ZQE_FLD_TIMESTAMP:
    case ZQE_FLD_LOGICAL: {
      if (type == ZQE_FLD_DATE || type == ZQE_FLD_TIME) {
        LONG x = 0;
        r = FPgetField(c->link, n, rec, &x, &b);
        v = x;
      } else if (type == ZQE_FLD_LOGICAL) {
        WORD x = 0;
        r = FPgetField(c->link, n, rec, &x, &b);
        v = x;
      } else {
        r = FPgetField(c->link, n, rec, &v, &b);
      }
      break;
    }
    default: r = FPgetField(c->link, n, rec, nullptr, &b); break;
  }
  *blank = r != 0 || (b & 1);
  return *blank ? 0.0 : v;
}

// work(clone) over a clone of the cursor that holds the table's read lock meanwhile (nobody
// writes). 0, or 33026 when no clone can be made or no read lock had (35208 reported).
template <class F>
int withReadClone(CursorObj* c, F work) {
  EngineOps& e = Engine();
  hZqeCur clone = 0;
  if (e.cloneCursor(c->cursor(), 1, 0, &clone) != 0) return kInternal;
  int lock = e.acquireTableLock(clone, 2);
  if (lock != 0 && lock != 10756) {
    kelWarnCode(kMsgClass, kReadLockFailed, tableNameOf(c));
    e.closeCursor(&clone);
    return kInternal;
  }
  work(clone);
  if (lock == 0) e.releaseTableLock(clone, 0, 2);
  e.closeCursor(&clone);
  return 0;
}

// The records the cursor sees, each handed to each(record) until it answers false.
template <class F>
int scanRecords(CursorObj* c, F each) {
  EngineOps& e = Engine();
  std::vector<BYTE> rec(std::size_t(c->link->cursorProps.recBufSize) + 8u, 0);
  return withReadClone(c, [&](hZqeCur clone) {
    e.setToBegin(clone);
    while (e.nextRecord(clone, ZQE_RLOCK_NONE, rec.data(), nullptr) == 0) {
      if (!each(rec.data())) break;
    }
  });
}

// The engine's summary of numeric field n over the records the cursor sees, in one
// statement; false where it needs the walk instead (or cannot be had), with nothing reported.
bool summaryOf(CursorObj* c, WORD n, ZqeColumnSummary* s) {
  EngineOps& e = Engine();
  int answer = -1;
  if (withReadClone(c, [&](hZqeCur clone) { answer = e.columnSummary(clone, n, s); }) != 0) return false;
  return answer == 0;
}

struct Sums {
  double sum = 0, squares = 0, npv = 0;
  std::int32_t n = 0;
};

// The numeric check: field 0 or a field that is not a number records the method's error.
bool numericField(const char* method, CursorObj* c, WORD n) {
  if (n == 0) {
    kelErrorCode(kMsgClass, kCtxTCursor, method);
    return false;
  }
  if (!numericType(FMfieldType(c->link, n))) {
    const char* name = FMnameOfField(c->link, n);
    kelWarnCode2(kMsgClass, kNotNumeric, name ? name : "", tableNameOf(c));
    kelErrorCode(kMsgClass, kCtxTCursor, method);
    return false;
  }
  return true;
}

// The sums of a numeric column (count, sum, squares and, with a rate, the net present value);
// false after a failed check or scan (reported with 35153 and the method's error).
bool columnSums(const char* method, CursorObj* c, WORD n, Sums* s, const double* rate = nullptr) {
  if (!numericField(method, c, n)) {
    kelWarnCode(kMsgClass, kCFunctionProblem);
    kelErrorCode(kMsgClass, kCtxTCursor, method);
    return false;
  }
  const bool zero = blankAsZero(c);
  ZqeColumnSummary sum;
  if (!rate && summaryOf(c, n, &sum)) {  // the order of the records does not count
    s->n = std::int32_t(zero ? sum.records : sum.values);
    s->sum = sum.sum;
    s->squares = sum.squares;
    return true;
  }
  const WORD type = FMfieldType(c->link, n);
  const double base = rate ? *rate + 1.0 : 1.0;
  const bool npvZero = rate && base > -1e-08 && base < 1e-08;
  double factor = 1.0;
  const int res = scanRecords(c, [&](BYTE* rec) {
    bool blank = false;
    const double v = numberAt(c, n, type, rec, &blank);
    if (blank && !zero) return true;
    s->n++;
    s->sum += v;
    s->squares += v * v;
    if (rate) {
      factor *= base;
      if (!npvZero) s->npv += v / factor;
    }
    return true;
  });
  if (res) {
    kelWarnCode(kMsgClass, kCFunctionProblem);
    kelErrorCode(kMsgClass, kCtxTCursor, method);
    return false;
  }
  return true;
}

std::int32_t columnCount(CursorObj* c, WORD n) {
  const bool zero = blankAsZero(c);
  const WORD type = FMfieldType(c->link, n);
  ZqeColumnSummary sum;
  if (numericType(type) && summaryOf(c, n, &sum)) return std::int32_t(zero ? sum.records : sum.values);
  std::int32_t count = 0;
  std::vector<char> text;
  scanRecords(c, [&](BYTE* rec) {
    bool blank = false;
    if (type == ZQE_FLD_ALPHA || type == ZQE_FLD_BLOB || type == ZQE_FLD_BYTES || type == ZQE_FLD_VARBYTES) {
      WORD b = 0;
      blank = FPgetField(c->link, n, rec, nullptr, &b) != 0 || (b & 1);
    } else {
      numberAt(c, n, type, rec, &blank);
    }
    if (!blank || zero) count++;
    return true;
  });
  return count;
}

enum class Agg { average, sum, var, samVar, std, samStd };

double aggregate(Agg what, const char* method, CursorObj* c, WORD n) {
  Sums s;
  if (!columnSums(method, c, n, &s)) return 0.0;
  const double count = s.n;
  const double d = s.n > 0 ? count * s.squares - s.sum * s.sum : 0.0;
  switch (what) {
    case Agg::average: return s.n ? s.sum / count : 0.0;
    case Agg::sum: return s.sum;
    case Agg::var: return s.n ? d / (count * count) : 0.0;
    case Agg::std: return s.n ? std::sqrt(d / (count * count)) : 0.0;
    case Agg::samVar: return s.n > 1 ? d / (count * (count - 1.0)) : 0.0;
    case Agg::samStd: return s.n > 1 ? std::sqrt(d / (count * (count - 1.0))) : 0.0;
  }
  return 0.0;
}

// ---- Minimum and maximum ----------------------------------------------------------------------

// -1, 0 or 1 for two values of a field of the type read from record buffers; 2 when the type
// has no order (bytes, memos and the like).
int compareAt(CursorObj* c, WORD n, WORD type, BYTE* a, BYTE* b) {
  if (type == ZQE_FLD_ALPHA) {
    const WORD len = FMfieldLength(c->link, n);
    std::vector<char> x(std::size_t(len) + 2u, 0), y(std::size_t(len) + 2u, 0);
    WORD bx = 0, by = 0;
    FPgetField(c->link, n, a, x.data(), &bx);
    FPgetField(c->link, n, b, y.data(), &by);
    // The system's string comparison, which orders words as the language driver does.
    const int r = lstrcmpA(x.data(), y.data());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  if (!numericType(type) && type != ZQE_FLD_DATE && type != ZQE_FLD_TIME && type != ZQE_FLD_TIMESTAMP &&
      type != ZQE_FLD_LOGICAL)
    return 2;
  bool blank = false;
  const double x = numberAt(c, n, type, a, &blank);
  const double y = numberAt(c, n, type, b, &blank);
  return x < y ? -1 : x > y ? 1 : 0;
}

bool blankAt(CursorObj* c, WORD n, BYTE* rec) {
  WORD b = 0;
  return FPgetField(c->link, n, rec, nullptr, &b) != 0 || (b & 1);
}

// An index of the table that leads with field n, the cursor's own first.
bool indexForField(CursorObj* c, WORD n, ZqeIndexDesc* out) {
  const ZqeIndexDesc& own = c->link->indexDesc;
  if (own.keyFieldCount > 0 && own.keyFields[0] == n && !own.expIdx) {
    *out = own;
    return true;
  }
  // A cursor on an index of its own that does not lead with the field scans.
  if (own.name[0] && !own.primary) return false;
  EngineOps& e = Engine();
  for (WORD i = 1; i <= c->link->cursorProps.indexes; ++i) {
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    if (e.indexDescAt(c->cursor(), i, &d) == 0 && d.keyFieldCount > 0 && d.keyFields[0] == n && !d.expIdx) {
      *out = d;
      return true;
    }
  }
  return false;
}

// Number v into field n of a record buffer as the field's type; false when it cannot be put.
bool putNumber(CursorObj* c, WORD n, WORD type, double v, BYTE* rec) {
  switch (type) {
    case ZQE_FLD_SHORT: {
      const SHORT x = SHORT(v);
      return FPputField(c->link, n, rec, &x) == 0;
    }
    case ZQE_FLD_USHORT: {
      const WORD x = WORD(v);
      return FPputField(c->link, n, rec, &x) == 0;
    }
    case ZQE_FLD_LONG: {
      const LONG x = LONG(v);
      return FPputField(c->link, n, rec, &x) == 0;
    }
    case ZQE_FLD_ULONG: {
      const DWORD x = DWORD(v);
      return FPputField(c->link, n, rec, &x) == 0;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE: return FPputField(c->link, n, rec, &v) == 0;
    default: return false;
  }
}

// The record holding the minimum or maximum into best; 0 found, 8706 none (no value), else a
// failure code.
int extremeRecord(CursorObj* c, WORD n, bool minimum, std::vector<BYTE>* best) {
  const bool zero = blankAsZero(c);
  const WORD type = FMfieldType(c->link, n);
  best->assign(std::size_t(c->link->cursorProps.recBufSize) + 8u, 0);
  ZqeIndexDesc ix;
  if (indexForField(c, n, &ix)) {
    EngineOps& e = Engine();
    hZqeCur clone = 0;
    int r = e.cloneCursor(c->cursor(), 1, 0, &clone);
    if (r) return r;
    const ZqeIndexDesc& own = c->link->indexDesc;
    const bool same =
        strcasecmp(own.name, ix.name) == 0 && strcasecmp(own.tagName, ix.tagName) == 0 && own.primary == ix.primary;
    if (!same) r = e.switchToIndex(clone, ix.primary ? "" : ix.name, ix.tagName, ix.indexId, 0);
    const bool descending = ix.descending || ix.descFields[0];
    const bool fromStart = minimum != descending;
    if (r == 0) {
      r = fromStart ? e.setToBegin(clone) : e.setToEnd(clone);
      // A blank leads an ascending order; like the scan, it counts only with blank-as-zero.
      do {
        r = fromStart ? e.nextRecord(clone, ZQE_RLOCK_NONE, best->data(), nullptr)
                      : e.priorRecord(clone, ZQE_RLOCK_NONE, best->data(), nullptr);
      } while (r == 0 && !zero && blankAt(c, n, best->data()));
      if (r == ZQE_EOF || r == ZQE_BOF) r = ZQE_EOF;
    }
    e.closeCursor(&clone);
    return r;
  }
  // A number's least or greatest from the engine's summary, put into a record as the field's
  // own type; with blank-as-zero only when no record holds a blank.
  ZqeColumnSummary sum;
  if (numericType(type) && summaryOf(c, n, &sum) && (!zero || sum.values == sum.records)) {
    if (sum.values == 0) return ZQE_EOF;
    return putNumber(c, n, type, minimum ? sum.least : sum.greatest, best->data()) ? 0 : int(kInternal);
  }
  bool seen = false;
  int r = scanRecords(c, [&](BYTE* rec) {
    if (!zero && blankAt(c, n, rec)) return true;
    if (!seen) {
      std::memcpy(best->data(), rec, best->size());
      seen = true;
      return true;
    }
    const int k = compareAt(c, n, type, rec, best->data());
    if (k != 2 && ((minimum && k < 0) || (!minimum && k > 0))) std::memcpy(best->data(), rec, best->size());
    return true;
  });
  if (r) return r;
  return seen ? 0 : ZQE_EOF;
}

// The field of a record buffer read into target as the cursor reads its own record.
int readFromRecord(CursorObj* c, WORD n, BYTE* rec, D* target) {
  TableLink* l = c->link;
  const std::size_t size = l->cursorProps.recBufSize;
  std::vector<BYTE> own(l->recordBuffer, l->recordBuffer + size);
  const DWORD state = l->recordState;
  const bool wasNew = c->isNew;
  std::memcpy(l->recordBuffer, rec, size);
  l->recordState |= TLR_CURRENT;
  c->isNew = false;
  const int r = c->readField(n, target);
  std::memcpy(l->recordBuffer, own.data(), size);
  l->recordState = state;
  c->isNew = wasNew;
  return r;
}

// cMin or cMax into target (left blank when there is no value); 0 or the failing code.
int columnExtreme(CursorObj* c, WORD n, bool minimum, D* target) {
  const char* method = minimum ? "cMin" : "cMax";
  std::vector<BYTE> best;
  int r = n ? extremeRecord(c, n, minimum, &best) : int(kInternal);
  if (r == ZQE_EOF) {
    kelSetToBlankValue(target);
    return 0;
  }
  if (r == 0) r = readFromRecord(c, n, best.data(), target);
  if (r) {
    kelWarnCode(kMsgClass, kCFunctionProblem);
    kelErrorCode(kMsgClass, kCtxTCursor, method);
    return minimum ? r : kCFunctionProblem;
  }
  return 0;
}

// ---- Script entry points ------------------------------------------------------------------------

const char* const kNames[] = {"cAverage", "cSum", "cVar", "cSamVar", "cStd", "cSamStd"};

int setNumber(D* r, double v) {
  if (!r) return 1;
  kelRetype(r, kelClassNumber);
  kelAssignDouble(r, v);
  return 1;
}

// The work of a method on an open cursor: the aggregate's value into r.
int onCursor(int which, CursorObj* c, D* field, D* rate, D* r) {
  if (which < 6) {
    const Agg what = Agg(which);
    const WORD n = c->fieldNumber(field, true);
    return setNumber(r, aggregate(what, kNames[which], c, n));
  }
  if (which == 6) {
    const WORD n = c->fieldNumber(field, true);
    if (!n) {
      kelErrorCode(kMsgClass, kCtxTCursor, "cCount");
      return setLong(r, 0);
    }
    return setLong(r, columnCount(c, n));
  }
  if (which == 7) {
    const double rt = kelConvertToCDouble(kelResolveOperand(rate));
    const WORD n = c->fieldNumber(field, true);
    Sums s;
    if (!columnSums("cNpv", c, n, &s, &rt)) return setNumber(r, 0.0);
    return setNumber(r, s.npv);
  }
  return 1;
}

// 8 cMin, 9 cMax; AsNumber stores into a Number result.
int extremeInto(int which, CursorObj* c, D* field, D* r, bool asNumber, int context) {
  const bool minimum = which == 8;
  const char* method = minimum ? "cMin" : "cMax";
  const WORD n = c->fieldNumber(field, true);
  if (!n) {
    kelErrorCode(kMsgClass, kCtxTCursor, method);
    return 0;
  }
  Temp value(kelInitAnyType);
  const int res = columnExtreme(c, n, minimum, value.v());
  if (res) {
    kelWarnMethodResult(res, context, method);
    return 0;
  }
  if (asNumber) {
    kelRetype(r, kelClassNumber);
    if (kelIsBlank(value.v()) || !kelIsAssigned(value.v()))
      kelSetToBlankValue(r);
    else
      kelAssign(r, value.v(), 0);
  } else {
    kelAssign(r, value.v(), 0);
  }
  return 1;
}

template <int Which>
int tcAggregate(int, A a, D* r) {
  MethodBracket bracket;
  const char* method = Which < 6 ? kNames[Which] : Which == 6 ? "cCount" : "cNpv";
  CursorObj* c = ready(a[0], method);
  return onCursor(Which, c, a[1], Which == 7 ? a[2] : nullptr, r);
}
template <int Which, bool AsNumber>
int tcExtreme(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], Which == 8 ? "cMin" : "cMax");
  if (!extremeInto(Which, c, a[1], r, AsNumber, kCtxTCursor)) {
    if (AsNumber) setNumber(r, 0.0);
  }
  return 1;
}

const char* methodName(int which) {
  return which < 6 ? kNames[which] : which == 6 ? "cCount" : which == 7 ? "cNpv" : which == 8 ? "cMin" : "cMax";
}

void zeroResult(int which, D* r) {
  if (which == 6)
    setLong(r, 0);
  else if (which < 8)
    setNumber(r, 0.0);
  else
    kelSetToBlankValue(r);
}

// The Table forms: a cursor opened on the attached table for the call.
template <int Which>
int tbAggregate(int, A a, D* r) {
  MethodBracket bracket;
  const char* method = methodName(Which);
  TableObj* t = tableReady(a[0], method);
  TableCursor tc(t);
  if (tc.res) {
    kelWarnMethodResult(tc.res, kCtxTable, method);
    zeroResult(Which, r);
    return 1;
  }
  if (Which >= 8) {
    if (!extremeInto(Which, &tc.c, a[1], r, false, kCtxTable)) zeroResult(Which, r);
    return 1;
  }
  return onCursor(Which, &tc.c, a[1], Which == 7 ? a[2] : nullptr, r);
}

// The procedures on a table name: a table that does not open answers 0 (blank) quietly.
template <int Which>
int tbAggregateByName(int, A a, D* r) {
  MethodBracket bracket;
  const char* method = methodName(Which);
  const std::string name = textArg(a[0], method);
  TableObj t;
  bool exists = false;
  int res = t.attach(nullptr, name.c_str(), "");
  if (res == 0) res = kelProbeTable(&t, &exists);
  if (res == 0 && exists) {
    TableCursor tc(&t);
    if (tc.res == 0) {
      if (Which >= 8) {
        if (!extremeInto(Which, &tc.c, a[1], r, false, kCtxTable)) zeroResult(Which, r);
      } else {
        onCursor(Which, &tc.c, a[1], Which == 7 ? a[2] : nullptr, r);
      }
      t.unAttach(false);
      return 1;
    }
  }
  t.unAttach(false);
  zeroResult(Which, r);
  return 1;
}

constexpr std::uint8_t T = kelClassTCursor, Tb = kelClassTable;
// The TCursor's and the Table's numbers list the statistics in the same order: cAverage, cNpv,
// cStd, cSamStd, cVar, cSamVar, cCount, cSum.
const kelRoutineBinding kBindings[] = {
    {T, 37, "cAverage", tcAggregate<0>},
    {T, 38, "cNpv", tcAggregate<7>},
    {T, 39, "cStd", tcAggregate<4>},
    {T, 40, "cSamStd", tcAggregate<5>},
    {T, 41, "cVar", tcAggregate<2>},
    {T, 42, "cSamVar", tcAggregate<3>},
    {T, 43, "cCount", tcAggregate<6>},
    {T, 44, "cSum", tcAggregate<1>},
    {T, 177, "cMax", tcExtreme<9, false>},
    {T, 178, "cMin", tcExtreme<8, false>},
    {T, 179, "cMax", tcExtreme<9, true>},
    {T, 180, "cMin", tcExtreme<8, true>},
    {Tb, 13, "cAverage", tbAggregate<0>},
    {Tb, 14, "cNpv", tbAggregate<7>},
    {Tb, 15, "cStd", tbAggregate<4>},
    {Tb, 16, "cSamStd", tbAggregate<5>},
    {Tb, 17, "cVar", tbAggregate<2>},
    {Tb, 18, "cSamVar", tbAggregate<3>},
    {Tb, 19, "cCount", tbAggregate<6>},
    {Tb, 20, "cSum", tbAggregate<1>},
    {Tb, 132, "cMax", tbAggregate<9>},
    {Tb, 133, "cMin", tbAggregate<8>},
    {Tb, 88, "cAverage", tbAggregateByName<0>},
    {Tb, 89, "cNpv", tbAggregateByName<7>},
    {Tb, 90, "cStd", tbAggregateByName<4>},
    {Tb, 91, "cSamStd", tbAggregateByName<5>},
    {Tb, 92, "cVar", tbAggregateByName<2>},
    {Tb, 93, "cSamVar", tbAggregateByName<3>},
    {Tb, 94, "cCount", tbAggregateByName<6>},
    {Tb, 95, "cSum", tbAggregateByName<1>},
    {Tb, 134, "cMax", tbAggregateByName<9>},
    {Tb, 135, "cMin", tbAggregateByName<8>},
};

}  // namespace kraggregate

const kelRoutineBinding* kelAggregateBindings(int* count) {
  *count = int(std::size(kraggregate::kBindings));
  return kraggregate::kBindings;
}

}  // namespace keldb
