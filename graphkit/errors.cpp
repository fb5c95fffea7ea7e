// The engine's state record, error recording, catch levels and the number stack on which
// the passes and call-backs keep what they change for a while.
#include <cmath>

#include "engine.h"

// Keeps one engine record for the whole process, built on the first call, and the routines below
// work on its fields. Error codes go to the current chart, so without one they are dropped. Values
// on the stack come back last in, first out, so every push needs its pop in reverse order.
GKEngine& gkEngine() {
  static GKEngine engine;
  return engine;
}

void gkResetEngine() { gkEngine() = GKEngine(); }

void setChartError(int code) {
  // Only the low 16 bits are stored, and a later error replaces an earlier one.
  if (GraphRec* g = gkChart()) g->errorCode = code & 0xFFFF;
}

int checkFinite(double v, int code) {
  if (!std::isfinite(v)) setChartError(code);
  return 1;
}

double log10OfValue(double v) {
  if (!(v > 0)) {
    setChartError(GKERR_LOG);
    return 0;
  }
  return std::log10(v);
}

void increment_catch_level() {
  GKEngine& e = gkEngine();
  if (e.catchLevel >= 4) {
    OutputDebugStringA("increment_catch_level():  too many.\n\r");
    return;
  }
  e.catchLevel++;
}

void decrement_catch_level() {
  GKEngine& e = gkEngine();
  if (--e.catchLevel < 0) OutputDebugStringA("decrement_catch_level():  not enough\n\r");
}

void pushSaved(int v) {
  GKEngine& e = gkEngine();
  // Slots 0 to 23 hold values, so the 25th push is refused and the stack stays as it was.
  if (e.top >= 23) {
    setChartError(GKERR_PUSH);
    return;
  }
  e.stack[++e.top] = v;
}

int popSaved() {
  GKEngine& e = gkEngine();
  if (e.top < 0) {
    setChartError(GKERR_POP);
    return 0;
  }
  return e.stack[e.top--];
}

bool savedEmpty() { return gkEngine().top == -1; }
void resetSaved() { gkEngine().top = -1; }

int setCatchState(int v) {
  int old = gkEngine().catchState;
  gkEngine().catchState = v;
  return old;
}
