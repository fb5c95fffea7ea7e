// The text collector of the variable-argument procedures: the texts of values appended one after
// another into a buffer that grows up to the collector's limit; what does not fit is cut off.
#pragma once
#include <cstddef>
#include <cstdint>
#include "kelrun/RTL/datum.h"

class kelMultiText {
 public:
  // The owner is the current self of the running script.
  explicit kelMultiText(std::uint32_t owner);
  virtual ~kelMultiText();
  kelMultiText(const kelMultiText&) = delete;
  kelMultiText& operator=(const kelMultiText&) = delete;

  // The buffer size the text may reach, its terminating zero counted.
  virtual std::size_t limit() const { return 256; }
  // Appends a value's text (a blank value adds nothing); false when the value has no text
  // form (its error raised) or memory ran out.
  bool appendValue(kelDatum* v);
  // Appends n characters, as many as fit.
  bool append(const char* text, std::size_t n);
  const char* text() const { return buffer_ ? buffer_ : ""; }
  std::size_t length() const { return length_; }
  std::uint32_t owner() const { return owner_; }

 private:
  std::uint32_t owner_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0, length_ = 0;
};

// tracerWrite's collector.
class kelTracerMultiText : public kelMultiText {
 public:
  using kelMultiText::kelMultiText;
  std::size_t limit() const override { return 256; }
};
// WinDebugWrite's collector.
class kelDebugMultiText : public kelMultiText {
 public:
  using kelMultiText::kelMultiText;
  std::size_t limit() const override { return 256; }
};
// The variable-argument String procedure's collector.
class kelStringMultiText : public kelMultiText {
 public:
  using kelMultiText::kelMultiText;
  std::size_t limit() const override { return 32768; }
};
