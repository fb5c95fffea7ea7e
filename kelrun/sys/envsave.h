// The interpreter's state saved for the length of a call that can run other scripts meanwhile
// (a dialog's message loop, a conversation's callbacks) and restored after it; without an
// interpreter there is nothing to save.
#pragma once
#include "DB/keldb.h"
#include "kelrun/DB/interpreter.h"

namespace kelsys {

class SavedEnv {
 public:
  SavedEnv() {
    const kelInterpreterHooks* h = keldb::kelInterpreter();
    if (h && h->saveEnv && h->restoreEnv) {
      h->saveEnv(&image_);
      restore_ = h->restoreEnv;
    }
  }
  ~SavedEnv() {
    if (restore_) restore_(&image_);
  }
  SavedEnv(const SavedEnv&) = delete;
  SavedEnv& operator=(const SavedEnv&) = delete;

 private:
  kelEnvImage image_{};
  void (*restore_)(const kelEnvImage*) = nullptr;
};

}  // namespace kelsys
