// Fonts for PostScript printers: their names, the downloader's once-only sending, font files
// sent as text and the Type 1 format's numbers and encryption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printhost/psfonts.h"

using namespace printhost;

TEST(PostScriptFonts, NamesFollowFaceWeightItalicAndSize) {
  struct Case {
    const char* what;
    PsFont font;
    uint32_t options;
    const char* name;
  };
  const Case cases[] = {
      {"bold italic outline", {4, "Times New Roman", 700, true, 240}, 0, "TimesNewRoman-BoldItalic"},
      {"as a bitmap font", {2, "Times New Roman", 700, true, 240}, 0, "TimesNewRoman-BoldItalic-240"},
      {"outlines sent as bitmaps", {4, "Times New Roman", 700, true, 240}, kPsOutlinesAsBitmaps, "TimesNewRoman-BoldItalic-240"},
      {"normal italic once", {4, "Times New Roman", 400, true, 240}, 0, "TimesNewRoman-NormalItalic"},
      {"normal upright", {4, "Arial", 400, false, 240}, 0, "Arial"},
      {"a weight of no name", {4, "Arial", 450, true, 240}, 0, "ArialItalic"},
      {"light", {5, "Arial", 300, false, 100}, 0, "Arial-Light-100"},
      {"a face cannot end the name", {4, "Evil) show /x (\n%", 400, false, 10}, 0, "Evilshowx"},
      {"resident: the driver's name", {3, "Ignored", 700, false, 10, 0, 0, "Helvetica-Bold"}, 0, "Helvetica-Bold"},
      {"another kind has none", {1, "Arial", 400, false, 10}, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PostScriptFontName(c.font, c.options), c.name) << c.what;
  EXPECT_EQ(PostScriptFontKey("aB", 4), uint32_t(('a' + 32) * 33 + 'b' + 32));
}

TEST(PostScriptFonts, EachCharacterGoesOnceAndResidentFontsNever) {
  FontDownloader d;
  std::vector<std::string> sent;
  bool fail = false;
  d.send = [&](const PsFont&, const std::string& name, const std::vector<uint8_t>& codes, bool define, bool type1) {
    if (fail) return false;
    sent.push_back(std::string(define ? "define " : "add ") + (type1 ? "1 " : "3 ") + name + " " +
                   std::string(codes.begin(), codes.end()));
    return true;
  };
  PsFont outline{4, "Arial", 400, false, 240};
  PsFont bitmap{2, "Arial", 700, false, 240};
  PsFont resident{3, "Helvetica", 400, false, 240, 0, 0, "Helvetica"};
  EXPECT_EQ(d.Prepare(outline, "   "), 1);
  EXPECT_TRUE(sent.empty()) << "spaces alone send nothing";
  EXPECT_EQ(d.Prepare(outline, "Hello"), 1);
  EXPECT_EQ(d.Prepare(outline, "Hole"), 1);
  fail = true;
  EXPECT_EQ(d.Prepare(outline, "Help"), 0);
  EXPECT_FALSE(d.Sent(outline, 'p')) << "a failed download counts nothing";
  fail = false;
  EXPECT_EQ(d.Prepare(outline, "Help me"), 1);
  EXPECT_EQ(d.Prepare(bitmap, "ab"), 1);
  EXPECT_EQ(d.Prepare(resident, "xyz"), 1);
  EXPECT_EQ(sent, (std::vector<std::string>{"define 1 Arial Helo", "add 1 Arial pm", "define 3 Arial-Bold-240 ab"}));
  EXPECT_TRUE(d.Sent(outline, 'm'));
  EXPECT_TRUE(d.Sent(resident, 'q'));
  // Without a text the font's whole range goes, and the font counts as wholly sent.
  PsFont range{2, "Symbol", 400, false, 100, 65, 67};
  EXPECT_EQ(d.Prepare(range, ""), 1);
  EXPECT_EQ(sent.back(), "define 3 Symbol-100 ABC");
  EXPECT_EQ(d.Prepare(range, "xyz"), 1);
  EXPECT_EQ(sent.size(), 4u);
}

TEST(PostScriptFonts, FontFilesGoWholeOrNotAtAll) {
  auto segment = [](std::vector<uint8_t>& f, uint8_t type, const std::vector<uint8_t>& bytes) {
    uint32_t n = uint32_t(bytes.size());
    f.insert(f.end(), {0x80, type, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    f.insert(f.end(), bytes.begin(), bytes.end());
  };
  std::vector<uint8_t> text = {'%', '!', 'P', 'S'}, binary(300, 0xAB);
  binary[0] = 0x01;
  std::vector<uint8_t> whole;
  segment(whole, 1, text);
  segment(whole, 2, binary);
  whole.insert(whole.end(), {0x80, 0x03});
  std::string out;
  auto write = [&](const std::string& s) {
    out += s;
    return true;
  };
  ASSERT_TRUE(SendPrinterFontBinary(whole, write));
  std::string hex = "01" + std::string(510, ' ');
  for (int i = 1; i < 256; ++i) hex.replace(size_t(2 * i), 2, "AB");
  std::string rest;
  for (int i = 256; i < 300; ++i) rest += "AB";
  EXPECT_EQ(out, "%!PS\n" + hex + "\n" + rest + "\n");

  struct Bad {
    const char* what;
    size_t keep;
    std::vector<uint8_t> tail;
  };
  const Bad bad[] = {
      {"no end segment", whole.size() - 2, {}},
      {"a segment past the end", 10, {}},
      {"a segment of another type", whole.size() - 2, {0x80, 0x05, 0, 0, 0, 0, 0x80, 0x03}},
      {"not a segment header", whole.size() - 2, {0x00, 0x03}},
  };
  for (const Bad& b : bad) {
    std::vector<uint8_t> file(whole.begin(), whole.begin() + ptrdiff_t(b.keep));
    file.insert(file.end(), b.tail.begin(), b.tail.end());
    out.clear();
    EXPECT_FALSE(SendPrinterFontBinary(file, write)) << b.what;
    EXPECT_EQ(out, "") << b.what << ": nothing of it is sent";
  }
}

TEST(PostScriptFonts, Type1NumbersAndEncryption) {
  struct Case {
    int32_t value;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {{0, {139}},          {-107, {32}},         {107, {246}},       {108, {247, 0}},
                        {1131, {250, 255}},  {-108, {251, 0}},     {-1131, {254, 255}}, {1132, {255, 0, 0, 4, 108}},
                        {-1132, {255, 255, 255, 251, 148}}};
  for (const Case& c : cases) {
    std::string out;
    AppendCharstringNumber(out, c.value);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.bytes) << c.value;
  }
  std::string plain = "dup /Private 9 dict dup begin\r", bytes = plain;
  uint16_t r = 55665;
  Type1Encrypt(bytes, r);
  EXPECT_EQ(uint8_t(bytes[0]), uint8_t('d' ^ 0xD9));
  // Decrypted with the same key, the bytes come back.
  uint16_t k = 55665;
  std::string back;
  for (char ch : bytes) {
    uint8_t c = uint8_t(ch);
    back += char(c ^ (k >> 8));
    k = uint16_t((c + k) * 52845u + 22719u);
  }
  EXPECT_EQ(back, plain);
  EXPECT_EQ(r, k) << "the key runs on across calls";
}
