// The stack check: the floor of the thread's stack and the warning word that the
// interpreter and the deep recursions of the libraries compare against.
#include "coresvc/apputil.h"

#include <pthread.h>

#include <cstdint>

// Two separate tests tell how near the running code is to the end of its stack.
// SetThreadStackCheckVar estimates a floor from the current frame address and sets stk_MIN one
// page above it; CheckStack then compares against both. StackNearItsEnd uses neither value and
// asks pthread for the bounds of the current thread.
__attribute__((visibility("default"))) ULONG_PTR stk_MIN = 0;

namespace {
const ULONG_PTR kPage = 4096;
ULONG_PTR stackFloor = 0;
ULONG_PTR StackPosition() { return reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0)); }
}  // namespace

SRVAPI ULONG_PTR SetThreadStackCheckVar(void) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  stackFloor = StackPosition() - 0xFFFFF + info.dwAllocationGranularity + 10 * kPage;
  stk_MIN = stackFloor + kPage;
  return stk_MIN;
}

SRVAPI DWORD CheckStack(void) {
  ULONG_PTR position = StackPosition();
  if (stk_MIN == stackFloor + kPage) {
    // One page above the floor means armed, three pages means already warned; a position more than
    // two pages above the floor arms it again.
    stk_MIN = stackFloor + 3 * kPage;
    return SRVERR_STACK_LOW;
  }
  if (position < stackFloor) return SRVERR_STACK_LOW;
  if (position > stk_MIN - kPage) stk_MIN -= 2 * kPage;
  return 0;
}

SRVCPPAPI bool StackNearItsEnd() {
  constexpr std::uintptr_t kReserve = 256 * 1024;
  thread_local const std::uintptr_t floor = [] {
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    // A floor of 0 makes the test answer false for this thread from then on.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return std::uintptr_t(0);
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    return reinterpret_cast<std::uintptr_t>(low) + kReserve;
  }();
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < floor;
}
