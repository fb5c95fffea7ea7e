// A spelling dictionary of the machine (hunspell's affix and word files), asked in the ANSI code
// page: words are converted to the dictionary's own encoding and suggestions back. The text
// objects' spelling component and the table view's check both speak to it.
#pragma once
#include <string>
#include <vector>

#include "richtext/rtapi.h"

class RTAPI SpellDictionary {
 public:
  SpellDictionary() = default;
  ~SpellDictionary();
  SpellDictionary(const SpellDictionary&) = delete;
  SpellDictionary& operator=(const SpellDictionary&) = delete;

  // Whether base + ".aff" and base + ".dic" are both there to be read.
  static bool filesExist(const std::string& base);
  // Opens the dictionary of those files (closing one open before); false when it cannot.
  bool open(const std::string& base);
  void close();
  bool isOpen() const { return handle_ != nullptr; }

  // Without an open dictionary every word is taken and none is suggested.
  bool check(const char* word) const;
  std::vector<std::string> suggest(const char* word) const;
  // Adds the word for this process; answers hunspell's code (0 when it was added).
  int add(const char* word);

 private:
  std::string toDictionary(const char* word) const;
  std::string fromDictionary(const char* word) const;
  void* handle_ = nullptr;
  bool utf8_ = false;
};
