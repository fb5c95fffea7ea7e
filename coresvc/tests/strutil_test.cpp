// The C string functions and the two 1252 character tables.
#include "coresvc/strutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/fastmem.h"

namespace strutil_test {

TEST(StrUtil, P_StrdupCopiesIntoTheSharedAllocator) {
  const char* text = "Kunde";
  LPSTR copy = P_Strdup(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, "Kunde");
  EXPECT_EQ(fastsize(copy), 6u);
  fastfree(copy);

  LPSTR empty = P_Strdup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  fastfree(empty);

  EXPECT_EQ(P_Strdup(nullptr), nullptr);
}

TEST(StrUtil, StrncpyzCopiesAtMostNMinusOneAndTerminates) {
  struct Case {
    int n;
    const char* expected;
  } cases[] = {{1, ""}, {2, "a"}, {4, "abc"}, {6, "abcde"}, {7, "abcdef"}, {20, "abcdef"}};
  for (const Case& c : cases) {
    char buffer[24];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(strncpyz(buffer, "abcdef", c.n), buffer);
    EXPECT_STREQ(buffer, c.expected) << "n " << c.n;
    // Nothing beyond the n bytes allowed is touched.
    for (size_t i = strlen(c.expected) + 1; i < sizeof buffer; ++i)
      EXPECT_EQ(buffer[i], 'x') << "n " << c.n << " byte " << i;
  }
  char untouched[4] = {'q', 'q', 'q', 0};
  strncpyz(untouched, "abc", 0);  // no room at all: nothing is written
  EXPECT_STREQ(untouched, "qqq");
}

TEST(StrUtil, CharcatLastCharAndStrrcc) {
  char text[16] = "C:\\DATA";
  charcat(text, '\\');
  EXPECT_STREQ(text, "C:\\DATA\\");
  EXPECT_EQ(LastChar(text), '\\');
  EXPECT_EQ(LastChar("x"), 'x');
  EXPECT_EQ(LastChar(""), 0);

  char empty[4] = "";
  charcat(empty, 'z');
  EXPECT_STREQ(empty, "z");

  // Characters below 32 go; 1252 characters above 127 are not control characters.
  char mixed[] =
      "\ta\r\nb\x01\xE9\x1F"
      "c";
  strrcc(mixed);
  EXPECT_STREQ(mixed,
               "ab\xE9"
               "c");
}

TEST(StrUtil, CharacterAndPartSearches) {
  const char* text = "a.b.c\xE9";
  EXPECT_EQ(lstrchr(text, '.'), text + 1);
  EXPECT_EQ(lstrrchr(text, '.'), text + 3);
  EXPECT_EQ(lstrchr(text, 0xE9), text + 5);  // a high character given as its code
  EXPECT_EQ(lstrrchr(text, static_cast<char>(0xE9)), text + 5);
  EXPECT_EQ(lstrchr(text, 'z'), nullptr);
  EXPECT_EQ(lstrrchr(text, 'z'), nullptr);
  EXPECT_EQ(lstrchr(text, 0), nullptr);

  const char* path = "C:\\WORK\\WORKS";
  EXPECT_EQ(lstrstr(path, "WORK"), path + 3);
  EXPECT_EQ(lstrstr(path, "WORKS"), path + 8);
  EXPECT_EQ(lstrstr(path, "WORKSX"), nullptr);
  EXPECT_EQ(lstrstr(path, ""), path);
  EXPECT_EQ(lstrstr("", "a"), nullptr);
}

TEST(StrUtil, LstrncmpComparesBytesUpToN) {
  struct Case {
    const char* a;
    const char* b;
    int n;
    int sign;
  } cases[] = {
      {"abcX", "abcY", 3, 0}, {"abcX", "abcY", 4, -1}, {"abc", "abc", 10, 0},
      {"ab", "abc", 3, -1},   {"abc", "ab", 3, 1},     {"Abc", "abc", 3, -1},  // no case folding
      {"\xE9", "z", 1, 1},                                                     // unsigned bytes
      {"x", "y", 0, 0},
  };
  for (const Case& c : cases) {
    const int r = lstrncmp(c.a, c.b, c.n);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b << " n " << c.n;
  }
}

TEST(StrUtil, LstrtokSkipsDelimiterRunsAndContinues) {
  char text[] = ",,alpha,;beta;gamma,,";
  EXPECT_STREQ(lstrtok(text, ",;"), "alpha");
  EXPECT_STREQ(lstrtok(nullptr, ",;"), "beta");  // two delimiters in a row: no empty token
  EXPECT_STREQ(lstrtok(nullptr, ",;"), "gamma");
  EXPECT_EQ(lstrtok(nullptr, ",;"), nullptr);
  EXPECT_EQ(lstrtok(nullptr, ",;"), nullptr);  // stays at the end

  // The delimiters may change between calls; a new text starts over.
  char other[] = "one two,three";
  EXPECT_STREQ(lstrtok(other, " "), "one");
  EXPECT_STREQ(lstrtok(nullptr, ","), "two");
  EXPECT_STREQ(lstrtok(nullptr, ","), "three");
  EXPECT_EQ(lstrtok(nullptr, ","), nullptr);

  char onlyDelimiters[] = ";;;";
  EXPECT_EQ(lstrtok(onlyDelimiters, ";"), nullptr);
  char whole[] = "word";
  EXPECT_STREQ(lstrtok(whole, ";"), "word");
  EXPECT_EQ(lstrtok(nullptr, ";"), nullptr);
}

TEST(StrUtil, StcdIReadsSignedDecimals) {
  struct Case {
    const char* text;
    int value;
    int used;
  } cases[] = {
      {"+12", 12, 3}, {"-45x", -45, 3}, {"7", 7, 1},  {"0042 ", 42, 4}, {"abc", 0, 0},
      {"", 0, 0},     {"-", 0, 0},      {"+x", 0, 0}, {" 5", 0, 0},     {"2147483647", 2147483647, 10},
  };
  for (const Case& c : cases) {
    int value = -999;
    EXPECT_EQ(stcd_i(c.text, &value), c.used) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(StrUtil, CharIsTypeAsksTheUserLocale) {
  EXPECT_EQ(CharIsType('A', SRV_CT_UPPER | SRV_CT_LOWER), SRV_CT_UPPER);
  EXPECT_EQ(CharIsType('q', SRV_CT_UPPER), 0);
  EXPECT_EQ(CharIsType('5', SRV_CT_DIGIT | SRV_CT_HEX), SRV_CT_DIGIT | SRV_CT_HEX);
  EXPECT_EQ(CharIsType(' ', SRV_CT_SPACE), SRV_CT_SPACE);
  EXPECT_EQ(CharIsType(0xE9, SRV_CT_LOWER), SRV_CT_LOWER);  // e acute
}

TEST(StrUtil, InsensitiveHashIgnoresCaseAndLooksAt31Characters) {
  EXPECT_EQ(InsensitiveHash(""), 0);
  EXPECT_EQ(InsensitiveHash("A"), 0x41);
  // Rotations past bit 15 come round into bit 0: 0x41, 0x862, 0x0C02, 0x8005.
  EXPECT_EQ(InsensitiveHash("abcd"), 0x8005);
  EXPECT_EQ(InsensitiveHash("Customer_Orders"), InsensitiveHash("CUSTOMER_ORDERS"));
  EXPECT_EQ(InsensitiveHash("customer_orders"), InsensitiveHash("CUSTOMER_ORDERS"));
  EXPECT_EQ(InsensitiveHash("caf\xE9"), InsensitiveHash("CAF\xC9"));
  EXPECT_NE(InsensitiveHash("ab"), InsensitiveHash("ba"));

  const std::string base(30, 'k');
  EXPECT_EQ(InsensitiveHash((base + "x" + "tail one").c_str()), InsensitiveHash((base + "X" + "other").c_str()));
  EXPECT_NE(InsensitiveHash((base + "x").c_str()), InsensitiveHash((base + "y").c_str()));
}

TEST(StrUtil, AlternateCaseTable) {
  struct Row {
    int c;
    int alternate;
  } rows[] = {{'A', 'a'}, {'z', 'Z'}, {138, 154}, {154, 138}, {140, 156}, {156, 140}, {159, 255},
              {255, 159}, {192, 224}, {222, 254}, {254, 222}, {215, 215}, {247, 247}, {223, 223},
              {'1', '1'}, {0, 0},     {142, 142}, {181, 181}, {128, 128}};
  for (const Row& r : rows) EXPECT_EQ(__get_aalt(r.c), r.alternate) << r.c;
  // Negative char values index by their byte.
  EXPECT_EQ(__get_aalt(static_cast<char>(0xC9)), 0xE9);
  // Every swap goes both ways.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(__get_aalt(__get_aalt(c)), c) << c;
}

TEST(StrUtil, ClassTableRows) {
  auto classOf = [](int c) { return __get_atype(c + 1); };
  EXPECT_EQ(__get_atype(0), 0);  // end of file
  EXPECT_EQ(__get_atype(-1), 0);
  EXPECT_EQ(__get_atype(257), 0);
  struct Row {
    int c;
    WORD bits;
  } rows[] = {
      {'0', 0x04},   {'9', 0x04},   {'A', 0x81},   {'F', 0x81},   {'G', 0x01},   {'Z', 0x01},
      {'a', 0x82},   {'f', 0x82},   {'g', 0x02},   {'\t', 0x28},  {'\n', 0x28},  {'\r', 0x28},
      {' ', 0x08},   {160, 0x08},   {0, 0x20},     {8, 0x20},     {31, 0x20},    {127, 0x20},
      {128, 0x20},   {129, 0x20},   {'!', 0x10},   {'~', 0x10},   {130, 0x4010}, {138, 0x4001},
      {140, 0x4001}, {147, 0x4010}, {154, 0x4002}, {156, 0x4002}, {159, 0x4001}, {145, 0x10},
      {192, 0x01},   {215, 0x10},   {223, 0x02},   {224, 0x02},   {247, 0x10},   {255, 0x02},
  };
  for (const Row& r : rows) EXPECT_EQ(classOf(r.c), r.bits) << r.c;

  for (int c = 0; c < 256; ++c) {
    const bool marked = (c >= 130 && c <= 140) || (c >= 147 && c <= 156) || c == 159;
    EXPECT_EQ((classOf(c) & 0x4000) != 0, marked) << c;
    // A case pair has one upper and one lower letter.
    const int other = __get_aalt(c);
    if (other != c) {
      EXPECT_EQ(classOf(c) & 0x03, (classOf(other) & 0x03) ^ 0x03) << c;
      EXPECT_NE(classOf(c) & 0x03, 0) << c;
    }
  }
}

}  // namespace strutil_test
