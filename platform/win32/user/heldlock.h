// The window layer's locks, taken so that a fault cannot leave one held. A fault caught by a
// guarded call jumps out of the window layer past the destructors of its lock guards; each
// lock is therefore noted on the thread that takes it, and the guard's recovery gives back
// what the thread still holds (vrplat::ReleaseWindowLayerLocks).
#pragma once
#include <cstddef>

namespace vruser {

using UnlockProc = void (*)(void* lock);
void NoteLockTaken(void* lock, UnlockProc unlock);
void NoteLockGiven(void* lock);

// A scoped lock of the window layer: std::lock_guard's use, noted while held.
template <class Mutex>
class HeldLock {
 public:
  explicit HeldLock(Mutex& mutex) : mutex_(mutex) {
    mutex_.lock();
    NoteLockTaken(&mutex_, &Unlock);
  }
  ~HeldLock() {
    NoteLockGiven(&mutex_);
    mutex_.unlock();
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  static void Unlock(void* lock) { static_cast<Mutex*>(lock)->unlock(); }
  Mutex& mutex_;
};

}  // namespace vruser
