// The engine's least password-hashing work for a test program: set when the program starts,
// so that the many protected tables of the tests stay quick. Every test program that links the
// engine links this whole (nothing refers to it).
#include "zqe/zqe.h"

namespace {
const int kLeastWork = ZqeTestSetLeastHashWork(1);
}  // namespace
