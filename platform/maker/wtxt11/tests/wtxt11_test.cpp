// Texts of document characters in ANSI: characters without an ANSI form, buffers too small,
// and no buffer.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "maker/wtxt11.h"

namespace wtxt11_test {

TEST(DocumentText, AnsiFormCutToItsBufferAndMeasuredWithout) {
  const WORD text[] = {'R', 0x00E9, 's', 0x0141, 'u', 0};
  char out[16];
  EXPECT_EQ(W6wzToaz(text, out, sizeof out), 5);
  EXPECT_EQ(std::string(out), "R\xE9s?u") << "a character of another set has no ANSI form";
  EXPECT_EQ(W6wzToaz(text, nullptr, 0), 5) << "measured without a buffer";
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(W6wzToaz(text, small, sizeof small), 5);
  EXPECT_EQ(std::string(small), "R\xE9s") << "cut, and terminated";
  const WORD empty[] = {0};
  out[0] = 'x';
  EXPECT_EQ(W6wzToaz(empty, out, sizeof out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(W6wzToaz(nullptr, out, sizeof out), 0);
  EXPECT_EQ(W6wzToaz(text, out, 0), 5) << "no room: nothing written";
}

}  // namespace wtxt11_test
