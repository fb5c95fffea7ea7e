// Shared steps of the numeric value classes: property records, the floating-point guard, the
// mathematical error flag, payload readers and the operand state steps.
#include "kelrun/RTL/numeric.h"
#include <cfenv>
#include <cmath>
#include <cstdio>
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/routines.h"
#include "windows.h"
#include "zqe/zqe.h"

std::int32_t kelMathErrorFlag = 0;

std::int32_t kelStateToValuePropFlags(std::uint8_t state) {
    std::int32_t f = 0;
    if (!(state & kelFlagAssigned)) f |= kelRec::Unassigned;
    if (state & kelFlagBlank) f |= kelRec::Blank;
    if (state & kelFlagError) f |= kelRec::Failed;
    return f;
}

void kelNewValueProp(std::uint8_t* record, const kelDatum* v, std::int32_t type, int formatKind) {
    std::memset(record, 0, kelRec::Size);
    kelRec::setWord(record, kelRec::Flags, kelStateToValuePropFlags(v->flags));
    kelRec::setWord(record, kelRec::Type, type);
    kelRec::setFormat(record, fmtGetDefaultFormat(formatKind));
}

namespace {
bool numericRecord(const std::uint8_t* r, double* out) {
    switch (kelRec::word(r, kelRec::Type)) {
    case kelRec::Logical: *out = kelRec::word(r, kelRec::Data) != 0 ? 1 : 0; return true;
    case kelRec::Short: case 13: *out = kelRec::shortDatum(r); return true;
    case kelRec::Long: *out = kelRec::word(r, kelRec::Data); return true;
    case kelRec::Float: case kelRec::Double: case kelRec::Stamp: *out = kelRec::doubleDatum(r); return true;
    // A date is its day number and a time its milliseconds, as the promotion of numbers reads them.
    case kelRec::Date: case kelRec::Time: *out = kelRec::word(r, kelRec::Data); return true;
    default: return false;
    }
}
void logCode(int code) {
    kelScriptError e{136, code};
    kelLogWarning(e);
}
}  // namespace

// The record conversion of the data services (texts, dates and times into numbers and back) is
// not built yet: numbers convert among the numeric types here; every other pair says that the
// conversion is not available yet.
int kelFillFromValueProp(const std::uint8_t* source, std::uint8_t* out, std::int32_t wanted, int format) {
    std::int32_t flags = kelRec::word(source, kelRec::Flags);
    if (flags & kelRec::Unassigned) kelTFError(136, 34832);
    std::memset(out, 0, kelRec::Size);
    kelRec::setWord(out, kelRec::Type, wanted);
    kelRec::setFormat(out, format);
    if (flags & kelRec::Blank) {
        kelRec::setWord(out, kelRec::Flags, kelRec::Blank);
        return 1;
    }
    // Dates, times and timestamps among each other, by the engine's encodings.
    std::int32_t type = kelRec::word(source, kelRec::Type);
    bool calendar = type == kelRec::Date || type == kelRec::Time || type == kelRec::Stamp;
    if (calendar && (wanted == kelRec::Date || wanted == kelRec::Time || wanted == kelRec::Stamp)) {
        LONG date = 0, time = 0;
        double stamp = 0;
        if ((type == kelRec::Date && wanted == kelRec::Time) || (type == kelRec::Time && wanted == kelRec::Date)) {
            logCode(34835);  // a date holds no time of day, a time no day
            return 0;
        }
        if (type == kelRec::Stamp) {
            if (ZqeTimeStampDecode(kelRec::doubleDatum(source), &date, &time) != ZQE_OK) {
                logCode(33555);
                return 0;
            }
            stamp = kelRec::doubleDatum(source);
        } else if (type == kelRec::Date) {
            date = kelRec::word(source, kelRec::Data);
            if (wanted == kelRec::Stamp && ZqeTimeStampEncode(date, 0, &stamp) != ZQE_OK) {
                logCode(33555);
                return 0;
            }
        } else {
            time = kelRec::word(source, kelRec::Data);
            stamp = time;  // on the day that contributes nothing to a timestamp
        }
        if (wanted == kelRec::Stamp)
            kelRec::setDouble(out, stamp);
        else
            kelRec::setWord(out, kelRec::Data, wanted == kelRec::Date ? date : time);
        return 1;
    }
    // Points, pictures, OLE objects and binary data convert into nothing else.
    auto opaque = [](std::int32_t t) { return t == 10 || t == 11 || t == 12 || t == 20; };
    if (opaque(type) || opaque(wanted)) {
        logCode(34835);
        return 0;
    }
    double d;
    if (!numericRecord(source, &d)) {
        kelScriptError e{136, kelErrNotAvailableYet};
        e.text = "Converting this value";
        kelRaise(e);
    }
    switch (wanted) {
    case kelRec::Logical: kelRec::setWord(out, kelRec::Data, (d < 0 || d > 0) ? 1 : 0); return 1;
    case kelRec::Short:
        if (!(d >= -32768.0 && d <= 32767.0)) break;
        kelRec::setWord(out, kelRec::Data, std::int32_t(std::int16_t(d)));
        return 1;
    case kelRec::Long:
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) break;
        kelRec::setWord(out, kelRec::Data, std::int32_t(d));
        return 1;
    case kelRec::Float: case kelRec::Double: case kelRec::Stamp: kelRec::setDouble(out, d); return 1;
    case kelRec::Date: case kelRec::Time:
        if (!(d > -2147483649.0 && d < 2147483648.0)) break;
        kelRec::setWord(out, kelRec::Data, std::int32_t(d));
        return 1;
    default: {
        kelScriptError e{136, kelErrNotAvailableYet};
        e.text = "Converting this value";
        kelRaise(e);
    }
    }
    logCode(34834);
    return 0;
}

// Freeing a record leaves it empty and blank. The data that records of texts, pictures and OLE
// objects own is allocated by the design-object runtime, which is not built yet: no record
// made here owns any, so there is nothing more to free.
void kelFreeValueProp(std::uint8_t* record) {
    std::memset(record, 0, kelRec::Size);
    kelRec::setWord(record, kelRec::Flags, kelRec::Blank);
}

int kelMathErrorPending() {
    if (kelMathErrorFlag != 1) return 0;
    kelMathErrorFlag = 0;
    return 1;
}

void kelFloatBegin() {
    std::feclearexcept(FE_ALL_EXCEPT);
    kelMathErrorFlag = 0;
}

void kelFloatCheckOverflow() {
    if (std::fetestexcept(FE_OVERFLOW)) kelTFError(136, 34834);
}

void kelMathError(const char* name) {
    kelScriptError e{136, 34848};
    e.text = name;
    e.number = 27545;
    kelRaise(e);
}

void kelFloatCheckMath(const char* name) {
    int status = std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO | FE_UNDERFLOW);
    if (status & (FE_INVALID | FE_DIVBYZERO | FE_UNDERFLOW)) kelMathErrorFlag = 1;
    if (status & FE_OVERFLOW) kelTFError(136, 34834);
    if (kelMathErrorPending()) kelMathError(name);
}

bool kelIsZeroOrSubnormal(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return ((bits >> 52) & 0x7FF) == 0;
}

bool kelIntegerPayload(const kelDatum* v, std::int64_t* out) {
    switch (v->classId) {
    case kelClassSmallInt: *out = static_cast<const kelSmallInt*>(v)->value; return true;
    case kelClassLongInt: *out = static_cast<const kelLongInt*>(v)->value; return true;
    case kelClassLogical: *out = static_cast<const kelLogical*>(v)->value; return true;
    case kelClassDate: *out = static_cast<const kelDate*>(v)->value; return true;
    case kelClassTime: *out = static_cast<const kelTime*>(v)->value; return true;
    default: return false;
    }
}

double kelDoubleOf(const kelDatum* v) {
    std::int64_t n;
    if (kelIntegerPayload(v, &n)) return double(n);
    switch (v->classId) {
    case kelClassNumber: return static_cast<const kelNumber*>(v)->value;
    case kelClassDateTime: return static_cast<const kelDateTime*>(v)->value;
    case kelClassCurrency: return static_cast<const kelMoney*>(v)->value / 1000000.0;
    default: kelTFError1(34818, __FILE__, __LINE__);
    }
}

void kelExpectClass(const kelDatum* v, unsigned classId) {
    if (v->classId != classId) kelTFError1(34818, __FILE__, __LINE__);
}

bool kelStartBinary(kelDatum* l, kelDatum* r, kelDatum* z, int kind) {
    if (kelIsPlainAssigned(l) && kelIsPlainAssigned(r)) {
        kelSetPlainAssigned(z);
        return true;
    }
    return kelResolveOperandStates(l, r, z, kind) != 0 && !kelIsBlank(z);
}

bool kelStartUnary(kelDatum* x, kelDatum* z, int kind) {
    if (kelIsPlainAssigned(x)) {
        kelSetPlainAssigned(z);
        return true;
    }
    return kelResolveOperandState(x, z, kind) != 0 && !kelIsBlank(z);
}

int kelDivideByZero(kelDatum* z) {
    if (kelIsBlank(z)) return 1;
    kelClear(z);
    kelTFError(136, 34849);
}

int kelStoreTruth(kelDatum* z, bool b) {
    if (z->classId == kelClassLogical) {
        static_cast<kelLogical*>(z)->value = b ? 1 : 0;
        kelSetStateFlags(z, std::uint8_t((z->flags | kelFlagAssigned) & ~kelFlagError));
        return 1;
    }
    return kelAssignLong(z, b ? 1 : 0);
}

int kelConvertStart(kelDatum* s, kelDatum* t) {
    if (!kelCheckSelf(s, t)) return 0;
    if (!kelIsFixedClass(t) && t->classId != s->classId) {
        kelClear(t);
        std::memcpy(static_cast<void*>(t), static_cast<const void*>(s), std::size_t(kelObjectSize(s)));
        t->flags = std::uint8_t((t->flags & ~kelFlagFixedClass) | kelFlagOwnsStorage);
        return 2;
    }
    return 1;
}

void kelConvertRefused(kelDatum* s, kelDatum* t) {
    kelResultConversionError(t, s, t->classId, 0);
    kelTFError1(34818, __FILE__, __LINE__);  // not reached: flags 0 raise
}

int kelConvertIntoUIObject(kelDatum* s, kelDatum* t) { return kelCallProperty(kelSlotPutPropertyAny, t, 88, s); }

void kelWriteDump(kelDatum* v, const char* payloadText) {
    char text[160];
    const kelClassDescription* d = kelClassDescriptionOf(v);
    kelFormatStateDump(v, d ? d->name : "", text, sizeof text);
    OutputDebugStringA(text);
    if (v->flags == 0) return;
    if (kelIsAssigned(v) && payloadText)
        OutputDebugStringA(payloadText);
    else
        OutputDebugStringA("\r\n");
}

double kelMoneyEncode(double x) {
    std::feclearexcept(FE_OVERFLOW);
    volatile double scaled = std::floor(x * 1000000.0 + 0.5);
    if (std::fetestexcept(FE_OVERFLOW) || std::isinf(scaled)) kelTFError(136, 34834);
    return scaled;
}

int kelAssignHeld(kelDatum* result, kelDatum* value, int flags) {
    std::uint8_t fixed = result->flags & kelFlagFixedClass;
    result->flags |= kelFlagFixedClass;
    int r;
    try {
        r = kelAssign(result, value, flags);
    } catch (...) {
        result->flags = std::uint8_t((result->flags & ~kelFlagFixedClass) | fixed);
        throw;
    }
    result->flags = std::uint8_t((result->flags & ~kelFlagFixedClass) | fixed);
    return r;
}
