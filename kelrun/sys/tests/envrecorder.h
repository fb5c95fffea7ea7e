// Records where the running script's environment is saved and restored: the interpreter's own
// hooks stay at work, with a mark added to a list at each save ("save") and restore ("restore").
#pragma once
#include <string>
#include <vector>

#include "DB/keldb.h"
#include "kelrun/DB/interpreter.h"

namespace kelsystest {

class EnvRecorder {
 public:
  explicit EnvRecorder(std::vector<std::string>* marks) {
    original_ = keldb::kelInterpreter();
    if (!original_) return;
    marks_() = marks;
    real_() = *original_;
    hooks_ = *original_;
    hooks_.saveEnv = [](kelEnvImage* image) {
      marks_()->push_back("save");
      real_().saveEnv(image);
    };
    hooks_.restoreEnv = [](const kelEnvImage* image) {
      marks_()->push_back("restore");
      real_().restoreEnv(image);
    };
    kelSetInterpreterHooks(&hooks_);
  }
  ~EnvRecorder() {
    if (original_) kelSetInterpreterHooks(original_);
  }
  bool active() const { return original_ && original_->saveEnv; }

 private:
  static std::vector<std::string>*& marks_() {
    static std::vector<std::string>* m = nullptr;
    return m;
  }
  static kelInterpreterHooks& real_() {
    static kelInterpreterHooks h{};
    return h;
  }
  const kelInterpreterHooks* original_ = nullptr;
  kelInterpreterHooks hooks_{};
};

}  // namespace kelsystest
