// The registry's bindings of the procedures of the numeric classes: Logical, Number and the
// conversion and bit procedures of the integer and Currency classes.
#include "RTL/numeric.h"
#include "RTL/numprocs.h"

namespace krnumbind {
using A = kelDatum* const*;
using R = kelDatum*;

// kel$SetTrue and kel$SetFalse store through assignLong: the argument becomes assigned.
template <int Value>
int setLogical(int, A a, R) {
  // The argument itself is the target of the store, so the call changes a[0] in place and writes
  // nothing to the result datum, which is why that parameter has no name.
  kelAssignLong(a[0], Value);
  return 1;
}

// The function and the operand kind are template arguments, so each pair used in kBindings becomes
// a plain function of its own. That gives the rows one common signature without storing extra
// parameters in them. The argument count goes unused because the row's routine already fixes how
// many entries of the array are read.
template <kelMathFunction F, kelNumArg K>
int math1(int, A a, R r) {
  return kelApplyMath1(F, K, a[0], r);
}
// K describes the first operand and G the second, so mixed pairs get their own instance:
// math2<kelFnPow, N, S> reads a[0] as N and a[1] as S. Swapping the two would misread the
// operands.
template <kelMathFunction2 F, kelNumArg K, kelNumArg G>
int math2(int, A a, R r) {
  return kelApplyMath2(F, K, G, a[0], a[1], r);
}
// The class constant separates the two integer forms of Mod. kelNumericFastProcedure recognises
// these instances by address, so rebinding a Mod row to another wrapper also takes it off the fast
// path.
template <unsigned C>
int integerMod(int, A a, R r) {
  return kelProcIntegerMod(C, a[0], a[1], r);
}
template <kelNumArg K>
int pow10(int, A a, R r) {
  return kelProcPow10(K, a[0], r);
}
template <kelNumArg K>
int fraction(int, A a, R r) {
  return kelProcFraction(K, a[0], r);
}
// One wrapper serves both names: Truncate is false in the Round rows and true in the Truncate
// rows. K is the kind of the value in a[0] and P the kind of the second argument.
template <bool Truncate, kelNumArg K, kelNumArg P>
int places(int, A a, R r) {
  return kelApplyPlaces(Truncate, K, P, a[0], a[1], r);
}
template <kelNumArg K>
int absolute(int, A a, R r) {
  return kelProcAbs(K, a[0], r);
}
// No operand kind is passed here, so the one Max row and the one Min row must serve whatever
// classes the two arguments have.
template <bool Max>
int maxMin(int, A a, R r) {
  return kelProcMaxMin(Max, a[0], a[1], r);
}
// A procedure without arguments must not touch the array; it works through the result datum alone.
int rand(int, A, R r) { return kelProcRand(r); }

// Number selects the method inside kelDateMethod. In the table it equals the row's index for Date
// rows 0 to 8, so renumbering one side needs the same change on the other.
template <int Number>
int dateMethod(int, A a, R r) {
  return kelDateMethod(Number, a[0], r);
}
int today(int, A, R r) { return kelProcToday(r); }
int dateOf(int, A a, R r) { return kelProcDateOf(a[0], r); }
int dateOfParts(int, A a, R r) { return kelProcDateOfParts(a[0], a[1], a[2], r); }
template <unsigned C>
int fromText(int, A a, R r) {
  return kelProcFormatStringTo(C, a[0], a[1], r);
}
template <int Number>
int dateTimeMethod(int, A a, R r) {
  return kelDateTimeMethod(Number, a[0], r);
}
int dateTimeOf(int, A a, R r) { return kelProcDateTimeOf(a[0], r); }
int now(int, A, R r) { return kelProcNow(r); }
// Unlike the other wrappers, this one hands on the argument count and the whole array, so
// kelPointProcedure picks its arguments by Number and count. Both rows named Point go through it,
// as numbers 0 and 1.
template <int Number>
int pointProc(int c, A a, R r) {
  return kelPointProcedure(Number, c, a, r);
}
// Any is a bool parameter of this template, not the operand kind constant of the same name
// declared further down. The array must hold three arguments.
template <kelFinance F, bool Any>
int finance(int, A a, R r) {
  return kelApplyFinance(F, Any, a[0], a[1], a[2], r);
}
template <unsigned C>
int convert(int, A a, R r) {
  return kelProcConvert(C, a[0], r);
}
// As in finance, Any is a bool here. The table passes false in the first two rows of each
// operation and true in the third.
template <kelBitOp Op, bool Any>
int bits(int, A a, R r) {
  return kelProcBits(Op, Any, a[0], a[1], r);
}
template <bool High>
int word(int, A a, R r) {
  return kelProcWord(High, a[0], r);
}
int timeOf(int, A a, R r) { return kelProcTimeOf(a[0], r); }
int timeNow(int, A, R r) { return kelProcTimeNow(r); }
int timeTick(int, A, R r) { return kelProcTimeTick(r); }
int dateTimeTick(int, A, R r) { return kelProcDateTimeTick(r); }

// Short names for the class ids, to keep a table row on one line. They are local to the namespace,
// so code outside must qualify them or use the full constants.
constexpr std::uint8_t Lg = kelClassLogical, Num = kelClassNumber, Dt = kelClassDate, Ts = kelClassDateTime,
                       Tm = kelClassTime, Pt = kelClassPoint, Si = kelClassSmallInt, Li = kelClassLongInt,
                       Mo = kelClassCurrency;
// Operand kinds for the template arguments above. They differ from the class ids: a row pairs one
// class id, which says where the procedure is registered, with the kinds its wrapper reads.
constexpr kelNumArg S = kelArgSmall, L = kelArgLong, N = kelArgNumber, Cy = kelArgMoney, Any = kelArgAny;

// Expands to four rows with consecutive indices, in the order small, long, number, any. MATH1(8,
// "Cos", kelFnCos) fills 8 to 11, so the next use must start at 12. The last row carries no
// trailing comma; the table supplies it after the macro call.
#define MATH1(first, name, f)                                                                                  \
  {Num, first, name, math1<f, S>}, {Num, first + 1, name, math1<f, L>}, {Num, first + 2, name, math1<f, N>}, { \
    Num, first + 3, name, math1<f, Any>                                                                        \
  }

// A row holds the class, the index within that class, the name and the routine. Indices start
// again at 0 for each class and a name may repeat for its overloads, so class and index together
// identify a row. The rows of one class need not be adjacent: Number has index 0 near the top and
// 1 and 2 after the LongInt conversion. Its indices run from 0 to 100 without a gap, and an
// inserted row must keep them unique.
const kelRoutineBinding kBindings[] = {
    {Lg, 0, "Logical", convert<kelClassLogical>},
    {Num, 0, "Number", fromText<kelClassNumber>},
    {Si, 0, "Int", convert<kelClassSmallInt>},
    {Si, 1, "SmallInt", convert<kelClassSmallInt>},
    {Li, 0, "LongInt", convert<kelClassLongInt>},
    {Num, 1, "NumVal", convert<kelClassNumber>},
    {Num, 2, "Number", convert<kelClassNumber>},
    {Mo, 0, "Currency", convert<kelClassCurrency>},
    {Li, 1, "bitAND", bits<kelBitAnd, false>},
    {Li, 2, "bitAND", bits<kelBitAnd, false>},
    {Li, 3, "bitAND", bits<kelBitAnd, true>},
    {Li, 4, "bitOR", bits<kelBitOr, false>},
    {Li, 5, "bitOR", bits<kelBitOr, false>},
    {Li, 6, "bitOR", bits<kelBitOr, true>},
    {Li, 7, "bitXOR", bits<kelBitXor, false>},
    {Li, 8, "bitXOR", bits<kelBitXor, false>},
    {Li, 9, "bitXOR", bits<kelBitXor, true>},
    {Li, 10, "bitIsSet", bits<kelBitIsSet, false>},
    {Li, 11, "bitIsSet", bits<kelBitIsSet, false>},
    {Li, 12, "bitIsSet", bits<kelBitIsSet, true>},
    {Li, 13, "HasMenuChoiceAttribute", bits<kelBitIsSet, false>},
    {Li, 14, "HasMenuChoiceAttribute", bits<kelBitIsSet, false>},
    {Li, 15, "HasMenuChoiceAttribute", bits<kelBitIsSet, true>},
    {Li, 16, "hiWord", word<true>},
    {Li, 17, "loWord", word<false>},
    {Lg, 1, "kel$SetTrue", setLogical<1>},
    {Lg, 2, "kel$SetFalse", setLogical<0>},
    {Num, 3, "Abs", absolute<S>},
    {Num, 4, "Abs", absolute<L>},
    {Num, 5, "Abs", absolute<N>},
    {Num, 6, "Abs", absolute<Cy>},
    {Num, 7, "Abs", absolute<Any>},
    MATH1(8, "Cos", kelFnCos),
    MATH1(12, "ACos", kelFnACos),
    MATH1(16, "Sin", kelFnSin),
    MATH1(20, "ASin", kelFnASin),
    MATH1(24, "Tan", kelFnTan),
    MATH1(28, "ATan", kelFnATan),
    MATH1(32, "Cosh", kelFnCosh),
    MATH1(36, "Sinh", kelFnSinh),
    MATH1(40, "Tanh", kelFnTanh),
    MATH1(44, "Exp", kelFnExp),
    MATH1(48, "Ceil", kelFnCeil),
    MATH1(52, "Floor", kelFnFloor),
    MATH1(56, "Ln", kelFnLn),
    MATH1(60, "Log", kelFnLog),
    MATH1(64, "Sqrt", kelFnSqrt),
    {Num, 68, "Pow", math2<kelFnPow, N, S>},
    {Num, 69, "Pow", math2<kelFnPow, N, L>},
    {Num, 70, "Pow", math2<kelFnPow, N, N>},
    {Num, 71, "Pow", math2<kelFnPow, Any, Any>},
    {Num, 72, "Pow10", pow10<S>},
    {Num, 73, "Pow10", pow10<L>},
    {Num, 74, "Pow10", pow10<N>},
    {Num, 75, "Pow10", pow10<Any>},
    {Num, 76, "Mod", integerMod<kelClassSmallInt>},
    {Num, 77, "Mod", integerMod<kelClassLongInt>},
    {Num, 78, "Mod", math2<kelFnMod, N, S>},
    {Num, 79, "Mod", math2<kelFnMod, N, L>},
    {Num, 80, "Mod", math2<kelFnMod, N, N>},
    {Num, 81, "Mod", math2<kelFnMod, Any, Any>},
    {Num, 82, "Atan2", math2<kelFnAtan2, N, N>},
    {Num, 83, "Atan2", math2<kelFnAtan2, Any, Any>},
    {Num, 84, "Fraction", fraction<N>},
    {Num, 85, "Fraction", fraction<Any>},
    {Num, 86, "Round", places<false, N, S>},
    {Num, 87, "Round", places<false, Any, S>},
    {Num, 88, "Round", places<false, Any, Any>},
    {Num, 89, "Truncate", places<true, N, S>},
    {Num, 90, "Truncate", places<true, Any, S>},
    {Num, 91, "Truncate", places<true, Any, Any>},
    {Num, 92, "PV", finance<kelFinancePV, false>},
    {Num, 93, "PV", finance<kelFinancePV, true>},
    {Num, 94, "FV", finance<kelFinanceFV, false>},
    {Num, 95, "FV", finance<kelFinanceFV, true>},
    {Num, 96, "PMT", finance<kelFinancePMT, false>},
    {Num, 97, "PMT", finance<kelFinancePMT, true>},
    {Num, 98, "rand", rand},
    {Num, 99, "Max", maxMin<true>},
    {Num, 100, "Min", maxMin<false>},
    {Dt, 0, "isLeapYear", dateMethod<0>},
    {Dt, 1, "daysInMonth", dateMethod<1>},
    {Dt, 2, "dowOrd", dateMethod<2>},
    {Dt, 3, "doy", dateMethod<3>},
    {Dt, 4, "dow", dateMethod<4>},
    {Dt, 5, "moy", dateMethod<5>},
    {Dt, 6, "day", dateMethod<6>},
    {Dt, 7, "month", dateMethod<7>},
    {Dt, 8, "year", dateMethod<8>},
    {Dt, 9, "Date", today},
    {Dt, 10, "Today", today},
    {Dt, 11, "Date", dateOf},
    {Dt, 12, "Date", fromText<kelClassDate>},
    {Dt, 13, "DateVal", dateOf},
    {Dt, 14, "Date", dateOfParts},
    {Ts, 0, "hour", dateTimeMethod<0>},
    {Ts, 1, "minute", dateTimeMethod<1>},
    {Ts, 2, "second", dateTimeMethod<2>},
    {Ts, 3, "milliSec", dateTimeMethod<3>},
    {Ts, 4, "DateTime", dateTimeOf},
    {Ts, 5, "CurrentDateTime", now},
    {Ts, 6, "DateTime", now},
    {Tm, 0, "Time", timeOf},
    {Tm, 1, "Time", timeNow},
    {Tm, 2, "DateTimeTick", dateTimeTick},
    {Tm, 3, "TimeTick", timeTick},
    {Pt, 0, "Point", pointProc<0>},
    {Pt, 1, "Point", pointProc<1>},
    {Pt, 2, "distance", pointProc<2>},
    {Pt, 3, "isBelow", pointProc<3>},
    {Pt, 4, "isAbove", pointProc<4>},
    {Pt, 5, "isLeft", pointProc<5>},
    {Pt, 6, "isRight", pointProc<6>},
    {Pt, 7, "X", pointProc<7>},
    {Pt, 8, "Y", pointProc<8>},
    {Pt, 9, "setX", pointProc<9>},
    {Pt, 10, "setY", pointProc<10>},
    {Pt, 11, "setXY", pointProc<11>},
};
#undef MATH1
}  // namespace krnumbind

// The count comes from the size of the array, so a new row is counted without further change. The
// pointer is written without a test and must not be null.
const kelRoutineBinding* kelNumericBindings(int* count) {
  *count = int(sizeof krnumbind::kBindings / sizeof krnumbind::kBindings[0]);
  // The table is a constant with static storage: the caller may keep the pointer and must not free
  // it.
  return krnumbind::kBindings;
}

// Maps a bound routine to an inline equivalent by comparing function addresses. This works because
// different template instances are different functions, and the ones named here are the same
// instances that kBindings holds.
kelFastProc kelNumericFastProcedure(kelRoutine routine) {
  if (routine == krnumbind::integerMod<kelClassSmallInt>) return {kelFastProcMod, kelClassSmallInt};
  if (routine == krnumbind::integerMod<kelClassLongInt>) return {kelFastProcMod, kelClassLongInt};
  // Only the two integer forms of Abs have an entry. The N, Cy and Any forms fall through to the
  // empty answer at the end.
  if (routine == krnumbind::absolute<krnumbind::S>) return {kelFastProcAbs, kelClassSmallInt};
  if (routine == krnumbind::absolute<krnumbind::L>) return {kelFastProcAbs, kelClassLongInt};
  // The row of any two values too: it is what a LongInt or SmallInt receiver with an argument
  // of the other integer class (a literal) binds to; the inline Mod takes numbers alone.
  if (routine == krnumbind::math2<kelFnMod, krnumbind::N, krnumbind::S> ||
      routine == krnumbind::math2<kelFnMod, krnumbind::N, krnumbind::L> ||
      routine == krnumbind::math2<kelFnMod, krnumbind::N, krnumbind::N> ||
      routine == krnumbind::math2<kelFnMod, krnumbind::Any, krnumbind::Any>)
    return {kelFastProcModNumber, kelClassNumber};
  // A value-initialised answer stands for no inline form, and the routine is then called through
  // its binding.
  return {};
}
