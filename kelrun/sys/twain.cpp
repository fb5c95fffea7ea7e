// The scanner and tracer procedures of scripts.
#include "sys/sysvalues.h"

namespace kelsys {

const kelRoutineBinding* kelScannerAndTracerBindings(int* count) {
  *count = 0;
  return nullptr;
}

}  // namespace kelsys
