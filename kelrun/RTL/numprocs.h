// The built-in procedures of the numeric classes, in the routine form of the registry
// (routines.h): the script arguments first to last, the receiver first, then the result.
#pragma once
#include "kelrun/kelrunapi.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/fastops.h"

// Operand classes of an overload: SmallInt, LongInt, Number, Currency, AnyType.
enum kelNumArg { kelArgSmall, kelArgLong, kelArgNumber, kelArgMoney, kelArgAny };

// The one-argument functions of the Number class by their name index (Cos ... Sqrt, Ceil, Floor).
enum kelMathFunction {
  kelFnCos,
  kelFnACos,
  kelFnSin,
  kelFnASin,
  kelFnTan,
  kelFnATan,
  kelFnCosh,
  kelFnSinh,
  kelFnTanh,
  kelFnExp,
  kelFnCeil,
  kelFnFloor,
  kelFnLn,
  kelFnLog,
  kelFnSqrt,
};
int kelApplyMath1(kelMathFunction f, kelNumArg receiver, kelDatum* x, kelDatum* result);
enum kelMathFunction2 { kelFnPow, kelFnMod, kelFnAtan2 };
int kelApplyMath2(kelMathFunction2 f, kelNumArg receiver, kelNumArg argument, kelDatum* x, kelDatum* y,
                  kelDatum* result);
// Mod of two SmallInts or two LongInts (classId says which).
int kelProcIntegerMod(unsigned classId, kelDatum* x, kelDatum* y, kelDatum* result);
int kelProcPow10(kelNumArg receiver, kelDatum* x, kelDatum* result);
int kelProcFraction(kelNumArg receiver, kelDatum* x, kelDatum* result);
// Round (truncate false) and Truncate: receiver N or A, places S or A.
int kelApplyPlaces(bool truncate, kelNumArg receiver, kelNumArg places, kelDatum* x, kelDatum* p, kelDatum* result);
int kelProcAbs(kelNumArg receiver, kelDatum* x, kelDatum* result);
int kelProcMaxMin(bool max, kelDatum* x1, kelDatum* x2, kelDatum* result);
int kelProcRand(kelDatum* result);
double kelRoundPlaces(double x, int places);
double kelTruncatePlaces(double x, int places);

// Date: the methods by procedure number (0 isLeapYear, 1 daysInMonth, 2 dowOrd, 3 doy, 4 dow,
// 5 moy, 6 day, 7 month, 8 year) and the procedures Date(), Today(), Date(value), DateVal(value)
// and Date(month, day, year).
int kelDateMethod(int number, kelDatum* receiver, kelDatum* result);
int kelProcToday(kelDatum* result);
int kelProcDateOf(kelDatum* value, kelDatum* result);
int kelProcDateOfParts(kelDatum* month, kelDatum* day, kelDatum* year, kelDatum* result);
int kelDateSetToday(kelDatum* v);
// DateTime from a Date (midnight of its day) and from a Time (on the day that contributes
// nothing); a day the engine does not hold raises 33555.
int kelDateTimeSetDatePart(kelDatum* target, kelDatum* date);
int kelDateTimeSetTimePart(kelDatum* target, kelDatum* time);

// DateTime: the methods hour (0), minute (1), second (2) and milliSec (3); DateTime(value);
// DateTime() and CurrentDateTime() (the present moment).
int kelDateTimeMethod(int number, kelDatum* receiver, kelDatum* result);
int kelProcDateTimeOf(kelDatum* value, kelDatum* result);
int kelProcNow(kelDatum* result);

// Time: Time(value), Time() (the time of day now), TimeTick and DateTimeTick.
int kelProcTimeOf(kelDatum* value, kelDatum* result);
int kelProcTimeNow(kelDatum* result);
int kelProcTimeTick(kelDatum* result);
int kelProcDateTimeTick(kelDatum* result);

// Point: a value stored into a Point as both coordinates (the direct copy into a Point of the
// other classes), and the procedures of the class by number (0 Point(p), 1 Point(x, y),
// 2 distance, 3 isBelow, 4 isAbove, 5 isLeft, 6 isRight, 7 X, 8 Y, 9 setX, 10 setY, 11 setXY).
int kelPointAssignNumber(kelDatum* value, kelDatum* point);
int kelPointProcedure(int number, int cArgs, kelDatum* const* args, kelDatum* result);

// PV, FV and PMT of pay (the receiver), irate and nper: three Numbers or three AnyType values.
enum kelFinance { kelFinancePV, kelFinanceFV, kelFinancePMT };
double kelFinanceValue(kelFinance f, double pay, double irate, double nper);
int kelApplyFinance(kelFinance f, bool any, kelDatum* pay, kelDatum* irate, kelDatum* nper, kelDatum* result);

// The conversion procedures Logical, Int and SmallInt, LongInt, NumVal and Number, Currency.
int kelProcConvert(unsigned classId, kelDatum* value, kelDatum* result);
// bitAND, bitOR, bitXOR and bitIsSet of two SmallInts, two LongInts (any false) or two values
// of any class (any true); hiWord and loWord of a LongInt.
enum kelBitOp { kelBitAnd, kelBitOr, kelBitXor, kelBitIsSet };
int kelProcBits(kelBitOp op, bool any, kelDatum* x, kelDatum* value, kelDatum* result);
int kelProcWord(bool high, kelDatum* x, kelDatum* result);

// The property-value holder: resolved in place into a value of the class its record stands
// for (answers the class id the storage has then), or of a wanted class (or the class the
// promotion table gives); copied into a receiver that becomes a holder (flag 1: a move).
KELTESTAPI unsigned kelValuePropResolve(kelDatum* holder);
KELTESTAPI unsigned kelValuePropResolveAs(kelDatum* holder, unsigned wantedClass);
KELTESTAPI int kelValuePropCopyTo(kelDatum* holder, kelDatum* receiver, int flags);

// The registry's bindings of the numeric classes' procedures.
const kelRoutineBinding* kelNumericBindings(int* count);
// What the interpreter computes inline of a routine of those bindings (integer Mod and Abs).
kelFastProc kelNumericFastProcedure(kelRoutine routine);

// A text parsed by a format specification into a Date, DateTime, Time or Number (Date(text,
// spec), Number(text, spec) and the System procedures formatStringTo...): a result that cannot
// take the class raises 35133; either argument blank clears the result; a parse failure raises
// the parameter error with the class's reason.
int kelProcFormatStringTo(unsigned classId, kelDatum* text, kelDatum* spec, kelDatum* result);
// The registry's bindings of the System procedures over named formats.
const kelRoutineBinding* kelFormatBindings(int* count);
