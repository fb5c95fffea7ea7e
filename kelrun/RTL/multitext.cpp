// The text collector of the variable-argument procedures.
#include "RTL/multitext.h"

#include <cstdlib>
#include <cstring>

#include "kelrun/RTL/strings.h"

namespace {
constexpr std::size_t kFirstBuffer = 80;
}  // namespace

kelMultiText::kelMultiText(std::uint32_t owner) : owner_(owner) {
  buffer_ = static_cast<char*>(std::malloc(kFirstBuffer));
  // When this allocation fails, capacity_ stays 0 and the next append allocates instead, as
  // realloc of a null pointer does.
  if (buffer_) {
    buffer_[0] = '\0';
    capacity_ = kFirstBuffer;
  }
}

kelMultiText::~kelMultiText() { std::free(buffer_); }

bool kelMultiText::append(const char* text, std::size_t n) {
  if (!text || n == 0) return true;
  const std::size_t room = limit() > 0 ? limit() - 1 : 0;  // the terminating zero counts
  if (length_ >= room) return true;
  // With a limit of 256, room is 255: at length 250 a text of 10 characters adds 5, and later
  // calls add nothing but still answer true.
  if (n > room - length_) n = room - length_;  // cut off without an error
  if (length_ + n + 1 > capacity_) {
    std::size_t grown = capacity_ ? capacity_ : kFirstBuffer;
    while (grown < length_ + n + 1) grown *= 2;
    // Doubling 80 gives 160, then 320, cut here to 256; that still holds the text, since n was
    // already fitted to the limit.
    if (grown > limit()) grown = limit();
    char* b = static_cast<char*>(std::realloc(buffer_, grown));
    // A failed realloc leaves buffer_ valid, so the text collected so far is kept.
    if (!b) return false;
    buffer_ = b;
    capacity_ = grown;
  }
  std::memcpy(buffer_ + length_, text, n);
  length_ += n;
  buffer_[length_] = '\0';
  return true;
}

bool kelMultiText::appendValue(kelDatum* v) {
  v = kelResolveOperand(v);
  if (kelIsBlank(v)) return true;
  kelScratchString scratch;
  kelDatum* t = kelAsString(v, &scratch);
  if (!t) return false;
  const char* text = kelStringText(t);
  return append(text, text ? kelStringLength(t) : 0);
}
