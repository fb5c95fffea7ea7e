// An optional module library as the start-up services load it: its entries record has
// a start procedure in the sixth word and a stop procedure in the seventh. Both count
// their calls in the integer the caller passes.
#include <windows.h>

namespace {
void WINAPI Start(LPVOID argument) { *(int*)argument += 1; }
void WINAPI Stop(LPVOID argument) { *(int*)argument += 100; }
LPVOID entries[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, (LPVOID)&Start, (LPVOID)&Stop};
}  // namespace

extern "C" __attribute__((visibility("default"))) LPVOID* WINAPI GetEntries() { return entries; }
