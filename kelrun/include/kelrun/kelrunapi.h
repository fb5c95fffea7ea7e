// Export markers of the script run-time library: its C++ functions and classes that other
// libraries and tests call, and the internals that only its own tests call (declared in its
// private headers). Everything else in the library is its own.
#pragma once

#define KELCPPAPI __attribute__((visibility("default")))
#define KELTESTAPI __attribute__((visibility("default")))
