// Texts of Text objects for the tests of the writers that read them, given as the text editor
// gives them (the editor itself is not linked into these tests).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "layoutrt/fieldedit.h"

namespace texts_fixture {

using namespace layoutrt;

// While it lives, the Text objects named in texts() read those texts.
class TextsOfTextObjects {
 public:
  TextsOfTextObjects() {
    if (const FMtextEditorHooks* h = FMtextEditorHooksOf()) saved_ = *h, had_ = true;
    FMtextEditorHooks hooks = had_ ? saved_ : FMtextEditorHooks{};
    hooks.storeOf = [](UIObject* o) {
      auto it = texts().find(o);
      return it == texts().end() ? nullptr : reinterpret_cast<RichTextStore*>(&it->second);
    };
    hooks.textLength = [](RichTextStore* s) { return std::int32_t(reinterpret_cast<std::string*>(s)->size()); };
    hooks.memoToText = [](RichTextStore* s, char* out, std::int32_t* size) {
      const std::string& text = *reinterpret_cast<std::string*>(s);
      if (*size <= std::int32_t(text.size())) return 1;
      std::memcpy(out, text.c_str(), text.size() + 1);
      return 0;
    };
    FMsetTextEditorHooks(&hooks);
  }
  ~TextsOfTextObjects() {
    FMsetTextEditorHooks(had_ ? &saved_ : nullptr);
    texts().clear();
  }
  static std::map<UIObject*, std::string>& texts() {
    static std::map<UIObject*, std::string> t;
    return t;
  }

 private:
  FMtextEditorHooks saved_{};
  bool had_ = false;
};

}  // namespace texts_fixture
