// The annuity procedures of the Number class: present value, future value and payment, in
// closed form under the floating-point guard.
#include <cfenv>
#include <cmath>
#include "RTL/numeric.h"
#include "RTL/numprocs.h"

namespace {
using D = kelDatum;

// pay and irate zero or subnormal: 0 without computing.
double core(kelFinance f, double pay, double irate, double nper) {
  // A zero rate would make all three formulas divide by zero, PV as (1 - 1) * pay / 0, so it
  // leaves before any arithmetic.
  if (kelIsZeroOrSubnormal(pay) || kelIsZeroOrSubnormal(irate)) return 0.0;
  kelFloatClearStatus();
  volatile double v;
  switch (f) {
    // For pay 100, irate 0.1 and nper 2, PV is (1 - 0.826446) * 100 / 0.1 = 173.55, FV is (1.21 -
    // 1) * 100 / 0.1 = 210, and the default is 10 / 0.173554 = 57.62.
    case kelFinancePV: v = (1.0 - std::pow(1.0 + irate, -nper)) * pay / irate; break;
    case kelFinanceFV: v = (std::pow(1.0 + irate, nper) - 1.0) * pay / irate; break;
    default: v = (pay * irate) / (1.0 - std::pow(1.0 + irate, -nper)); break;
  }
  kelFloatCheckOverflow();
  return v;
}
const char* nameOf(kelFinance f) { return f == kelFinancePV ? "PV" : f == kelFinanceFV ? "FV" : "PMT"; }
}  // namespace

double kelFinanceValue(kelFinance f, double pay, double irate, double nper) { return core(f, pay, irate, nper); }

int kelApplyFinance(kelFinance f, bool any, kelDatum* pay, kelDatum* irate, kelDatum* nper, kelDatum* result) {
  kelFloatClearStatus();
  D* operands[3] = {pay, irate, nper};
  double values[3];
  // Without any, an unassigned operand ends the call with 0 and no error; with it, operands
  // convert through a temporary Number and a failure is reported under the operand's name.
  if (!any) {
    kelRetype(result, kelClassNumber);
    for (int i = 0; i < 3; ++i) {
      if (!kelCheckAssigned(operands[i])) return 0;
      values[i] = kelDoubleOf(operands[i]);
    }
  } else {
    static const char* const kNames[3] = {"pay", "irate", "nper"};
    for (int i = 0; i < 3; ++i) {
      kelNumber n;
      kelInitNumber(&n);
      D* v = kelResolveOperand(operands[i]);
      if (!kelCheckAssigned(v) || !kelAssign(&n, v, 4)) {
        kelParameterError("Number", "Method", nameOf(f), kNames[i], 27429, 0);
        return 0;
      }
      values[i] = n.value;
    }
  }
  double v = core(f, values[0], values[1], values[2]);
  // core has checked its own arithmetic; clearing again makes the last check answer just for
  // storing v.
  kelFloatClearStatus();
  kelAssignDouble(result, v);
  kelFloatCheckOverflow();
  return 1;
}
