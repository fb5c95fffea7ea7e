// Caller storage for one value image, as interpreter frames provide it. What the value in it
// owns is released when the storage goes (a stale or foreign image releases nothing), so the
// tests run clean under the leak checker. And the message a call raises.
#pragma once
#include <cstddef>
#include "kelrun/RTL/datum.h"

template <std::size_t N>
struct kelTestStorage {
  alignas(8) unsigned char bytes[N] = {};
  kelDatum* v() { return reinterpret_cast<kelDatum*>(bytes); }
  kelTestStorage() = default;
  kelTestStorage(const kelTestStorage&) = delete;
  kelTestStorage& operator=(const kelTestStorage&) = delete;
  ~kelTestStorage() {
    if (!v()->table.handle) return;
    try {
      kelDestroy(v());
    } catch (const kelScriptError&) {}
  }
};

// The raised message, or a message id of 0 when nothing was raised.
template <class F>
kelScriptError kelRaised(F f) {
  try {
    f();
  } catch (const kelScriptError& e) {
    return e;
  }
  return kelScriptError{0, 0};
}
