// The framework library's one question: whether the program runs as a delivered application.
// This installation is the full program, never a delivered application.
#include <windows.h>

#define VDLFWAPI extern "C" __attribute__((visibility("default")))

VDLFWAPI LONG WINAPI IsApplication() { return 0; }
