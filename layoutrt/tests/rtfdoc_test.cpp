// The RTF document context: font and colour tables in order of first use, the formatting of a
// text run, border groups, vertical space and pictures as Windows metafiles.
#include <cstring>
#include <string>
#include <vector>

#include "docfixture.h"
#include "layoutrt/rtfdoc.h"
#include "win32/metafile.h"

namespace rtfdoc_test {
using namespace layoutrt;

// Checks the RTF text and metafile bytes the document context produces, by exact comparison. Each
// test gets a fresh document, whose font and colour tables start empty and grow as indexes are
// asked for or as the style and border writers need them. The order of calls inside a test
// therefore decides the numbers expected later, and the tables are written out last. Writers run
// against a memory stream whose bytes come back as a string, while the metafile is also parsed and
// played directly.
class Rtf : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    doc = CreateRtfDoc();
    ASSERT_TRUE(doc);
  }
  // The document goes before the base fixture is torn down, the reverse of the order in SetUp.
  void TearDown() override {
    FreeRtfDoc(doc);
    DocFileBase::TearDown();
  }
  static FontId font(const char* face, int points, BYTE attributes = FONATTR_REGULAR,
                     BYTE pitchAndFamily = VARIABLE_PITCH | FF_SWISS) {
    return docfile_test::CatalogFont(face, points, attributes, pitchAndFamily);
  }
  // What a writer puts into a stream, as text.
  template <typename F>
  static std::string written(F writer) {
    // A writer has to answer 0 even when it writes nothing, so the tests that expect an empty
    // string also check that skipping is no error.
    const docfile_test::Bytes b = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, writer(s)); });
    return std::string(b.begin(), b.end());
  }
  RtfDoc* doc = nullptr;
};

TEST_F(Rtf, OneFacePerFontEntryAndColoursFromIndexOne) {
  const FontId small = font("Arial", 10), large = font("Arial", 14, FONATTR_BOLD);
  const FontId mono = font("Courier New", 10, FONATTR_REGULAR, FIXED_PITCH | FF_MODERN);
  ASSERT_NE(small, large);
  EXPECT_EQ(0, GetDocFontIndex(doc, small));
  EXPECT_EQ(0, GetDocFontIndex(doc, large)) << "a face in another size shares its entry";
  EXPECT_EQ(1, GetDocFontIndex(doc, mono));
  // Font 0 gets no entry, so the lookup leaves the table as it is.
  EXPECT_EQ(-1, GetDocFontIndex(doc, 0));
  EXPECT_EQ(1, GetDocColorIndex(doc, 0x0000FF));
  // Colours hold red in the low byte: 0x102030 becomes red 48 (0x30), green 32 (0x20), blue 16
  // (0x10) in the table below. Index 0 is the empty entry before the first semicolon, so the
  // document's own colours count from 1.
  EXPECT_EQ(2, GetDocColorIndex(doc, 0x102030));
  EXPECT_EQ(1, GetDocColorIndex(doc, 0x0000FF));
  EXPECT_EQ(
      "{\\fonttbl{\\f0\\fprq2\\fswiss Arial;}{\\f1\\fprq1\\fmodern Courier New;}}\r\n"
      "{\\colortbl;\\red255\\green0\\blue0;\\red48\\green32\\blue16;}\r\n"
      "{\\stylesheet}\r\n\r\n",
      written([&](BIOSTRUCT* s) { return WriteRtfDocTables(doc, s); }));
}

TEST_F(Rtf, ATextRunNamesItsFontSizeAttributesAndColour) {
  struct Case {
    BYTE attributes;
    const char* keywords;
  };
  const Case cases[] = {
      {FONATTR_REGULAR | FONATTR_BOLD | FONATTR_UNDERLINE, ""},  // regular: nothing else counts
      {FONATTR_BOLD, "\\b"},
      {FONATTR_BOLD | FONATTR_ITALIC, "\\b\\i"},
      {FONATTR_BOLDITALIC | FONATTR_BOLD, "\\b\\i"},
      {FONATTR_UNDERLINE | FONATTR_STRIKEOUT, "\\ul\\strike"},
      {0x20, "\\ulw"},
      {0x40 | FONATTR_ITALIC, "\\i\\uldb"},
  };
  for (const Case& c : cases) {
    // All cases share one document: the face stays entry 0 whatever its attributes, and black
    // stays colour 1. RTF counts font sizes in half points, so 9 points give \fs18.
    const FontId f = font("Arial", 9, c.attributes);
    EXPECT_EQ("\\f0\\fs18" + std::string(c.keywords) + "\\cf1",
              written([&](BIOSTRUCT* s) { return ApplyRtfStyleBegin(s, doc, nullptr, f, 0x000000, 0); }))
        << int(c.attributes);
  }
  // Without a font only the colour is written; green is the second colour this document meets,
  // hence 2.
  EXPECT_EQ("\\cf2", written([&](BIOSTRUCT* s) { return ApplyRtfStyleBegin(s, doc, nullptr, 0, 0x00FF00, 0); }));
  // With 1 as the last argument nothing is written, though a font and a colour are given.
  EXPECT_EQ("", written([&](BIOSTRUCT* s) { return ApplyRtfStyleBegin(s, doc, nullptr, 1, 0x00FF00, 1); }));
}

// The words a writer keeps for a run are ApplyRtfStyleBegin's after the font's line spacing, and
// give way to new ones when the font or the colour is another; the fonts and colours enter the
// document's tables in the order they are first written either way.
TEST_F(Rtf, TheRunWordsKeptGiveWayToAnotherFontOrColour) {
  const FontId small = font("Arial", 9), bold = font("Arial", 12, FONATTR_BOLD);
  const FontId mono = font("Courier New", 10, FONATTR_REGULAR, FIXED_PITCH | FF_MODERN);
  // Besides building the text, each call enters the font and colour into doc, which makes doc's
  // tables the reference for the comparison at the end.
  auto expected = [&](FontId f, std::uint32_t colour) {
    return "\\sl" + std::to_string(GetLineHeight(f)) +
           written([&](BIOSTRUCT* s) { return ApplyRtfStyleBegin(s, doc, nullptr, f, colour, 0); });
  };
  RtfRunStyle kept;
  // The second run repeats the first, then the font, the colour and the font change one at a time.
  // The last run returns to a pair used before, but not just before, so words kept from the run in
  // between must not be reused.
  const struct {
    FontId font;
    std::uint32_t colour;
  } runs[] = {{small, 0}, {small, 0}, {bold, 0}, {bold, 0x0000FF}, {mono, 0x0000FF}, {small, 0}};
  // A document of its own: sharing doc would let the reference calls enter a font or colour that
  // RtfRunStyleOf had missed.
  RtfDoc* other = CreateRtfDoc();
  for (const auto& r : runs) {
    const std::string words = RtfRunStyleOf(other, r.font, r.colour, kept);
    EXPECT_EQ(expected(r.font, r.colour), words) << r.font << " " << r.colour;
  }
  const std::string tables = written([&](BIOSTRUCT* s) { return WriteRtfDocTables(other, s); });
  FreeRtfDoc(other);
  EXPECT_EQ(written([&](BIOSTRUCT* s) { return WriteRtfDocTables(doc, s); }), tables);
}

// A writer's pieces land in the stream as bioWrite puts them, across the stream's buffer and
// its flushes too; a stream that cannot be written answers its error and takes nothing more.
TEST_F(Rtf, AWritersPiecesAreTheStreamsBytesAndItsFirstFailureIsKept) {
  std::string whole;
  const docfile_test::Bytes viaWriter = intoMemory([&](BIOSTRUCT* s) {
    RtfOut out(s);
    for (int i = 0; i < 3000; ++i) {
      out << "\\cell";
      // The numbers run from -50000 to 23699081; those for i from 0 to 6 are negative, so the sign
      // is covered too.
      out.num(i * 7919 - 50000);
      whole += "\\cell" + std::to_string(i * 7919 - 50000);
      if (i % 500 == 0) {
        // Longer than the stream's buffer by 17 bytes, so one piece alone cannot fit into it.
        const std::string block(BIO_BUFFER_SIZE + 17, char('a' + i % 26));
        out << block;
        whole += block;
      }
    }
    EXPECT_EQ(0, out.rc());
  });
  const docfile_test::Bytes viaStream =
      intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, bioWrite(s, whole.data(), LONG(whole.size()))); });
  EXPECT_EQ(docfile_test::difference(viaStream, viaWriter), "same");

  const docfile_test::Bytes text{'a', 'b', 'c'};
  fromMemory(text, [](BIOSTRUCT* s, bool*) {
    RtfOut out(s);
    out << "\\par";
    EXPECT_EQ(BIOERR_NOTWRITE, out.rc());
    // The error must survive a further piece, so a caller may write many pieces and ask for rc()
    // once at the end.
    out << "x";
    EXPECT_EQ(BIOERR_NOTWRITE, out.rc());
    return 0;
  });
  RtfOut none(nullptr);
  none << "";
  EXPECT_EQ(0, none.rc()) << "an empty piece writes nothing";
  none << "\\par";
  EXPECT_EQ(BIOERR_NOTWRITE, none.rc());
}

TEST_F(Rtf, BordersFollowTheFrameStyle) {
  const std::uint32_t shadow = GetSysColor(COLOR_BTNSHADOW), face = GetSysColor(COLOR_BTNFACE);
  // Equal colours would share one table entry, and the indexes 1 and 2 expected below would not
  // hold.
  ASSERT_NE(shadow, face);
  // Text for the sides in the order top, left, right, bottom; the top and left take the first
  // colour, the other two the second.
  auto sides = [](const char* keyword, int width, int first, int second) {
    std::string out;
    const char* s[4] = {"\\brdrt", "\\brdrl", "\\brdrr", "\\brdrb"};
    for (int i = 0; i < 4; ++i)
      out += std::string(s[i]) + keyword + "\\brdrw" + std::to_string(width) + "\\brdrcf" +
             std::to_string(i < 2 ? first : second);
    return out;
  };
  FormFrame inside{10, 0x123456, 15};
  EXPECT_EQ(sides("\\brdrs", 15, 1, 2), written([&](BIOSTRUCT* s) { return WriteRtfBorder(s, doc, &inside); }));
  // A lookup enters a colour it does not know, so these follow the writer; asked earlier, they
  // would set the order themselves.
  EXPECT_EQ(1, GetDocColorIndex(doc, shadow)) << "the shadow colour came first";
  EXPECT_EQ(2, GetDocColorIndex(doc, face));
  // This style writes twice the frame's width (20 gives 40) and the frame's own colour, the third
  // in the table, on every side.
  FormFrame dbl{6, 0x0000FF, 20};
  EXPECT_EQ(sides("\\brdrdb", 40, 3, 3), written([&](BIOSTRUCT* s) { return WriteRtfBorder(s, doc, &dbl); }));
  FormFrame none{5, 0x0000FF, 20};
  EXPECT_EQ("", written([&](BIOSTRUCT* s) { return WriteRtfBorder(s, doc, &none); }));
  FormFrame windows{12, 0x0000FF, 20};
  EXPECT_EQ("", written([&](BIOSTRUCT* s) { return WriteRtfBorder(s, doc, &windows); }));
}

TEST_F(Rtf, VerticalSpaceIsMadeOfEmptyParagraphsOfTheLineHeight) {
  const std::int32_t line = GetLineHeight(1);
  ASSERT_GT(line, 0);
  const std::string head = "\\sb0\\sl-" + std::to_string(line) + "\\slmult1\\f0\\fs24";
  EXPECT_EQ(head, written([&](BIOSTRUCT* s) { return WriteRtfVerticalSpace(s, doc, line); })) << "one line: no \\par";
  // Each paragraph takes 1.05 lines of the gap.
  std::string expected = head;
  // The step is cut to a whole number as it is subtracted. With a line of 240 the step is 252 and
  // the gap goes 960, 708, 456, 204: three paragraphs, as 204 is less than a line.
  for (std::int32_t left = 4 * line; line < left; left -= std::int32_t(line * 1.05)) expected += "\\par";
  EXPECT_EQ(expected, written([&](BIOSTRUCT* s) { return WriteRtfVerticalSpace(s, doc, 4 * line); }));
  EXPECT_EQ(3u, (expected.size() - head.size()) / 4);
}

TEST_F(Rtf, APictureIsAMetafileOfItsSizeInHundredthsOfAMillimetre) {
  // A 2 x 2 24-bit bitmap: rows of 8 bytes (6 padded to 8).
  std::vector<std::uint8_t> dib(sizeof(BITMAPINFOHEADER) + 16, 0x7F);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 24;
  std::memcpy(dib.data(), &h, sizeof h);
  // In twips: 1440 are an inch, or 2540 hundredths of a millimetre, and 720 are 1270. Both units
  // appear in the picture's head.
  const SIZE size{1440, 720};
  const std::string text = written([&](BIOSTRUCT* s) { return WriteRtfDibPicture(s, doc, dib.data(), &size, nullptr); });
  const std::string head =
      "{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\\picscalex100\\picscaley100\\picbmp"
      "\\picbpp24 ";
  ASSERT_EQ(head, text.substr(0, head.size()));
  EXPECT_EQ('}', text.back());
  std::uint8_t* bits = nullptr;
  std::uint32_t n = 0;
  // The same bitmap and size converted directly, to compare with the hexadecimal text. The buffer
  // belongs to the caller and is released with free.
  ASSERT_EQ(0, RtfMetafileOfDib(dib.data(), 2540, 1270, &bits, &n));
  ASSERT_EQ(std::size_t(n) * 2, text.size() - head.size() - 1) << "every byte as two hexadecimal digits";
  char first[3];
  std::snprintf(first, sizeof first, "%02x", bits[0]);
  EXPECT_EQ(std::string(first), text.substr(head.size(), 2));
  // The metafile: its header's size in words, the records chained to the end record.
  std::uint32_t words = 0;
  std::memcpy(&words, bits + 6, 4);
  EXPECT_EQ(n / 2, words);
  std::vector<int> functions;
  // Records follow the 18-byte header, each opening with a 32-bit size in 16-bit words and a
  // 16-bit function number, hence the 6 bytes that must remain.
  for (std::uint32_t at = 18; at + 6 <= n;) {
    std::uint32_t size = 0;
    std::memcpy(&size, bits + at, 4);
    functions.push_back(bits[at + 4] | bits[at + 5] << 8);
    // A size below 3 words could not cover the record's own head, and a size of 0 would keep this
    // loop in place for ever.
    ASSERT_GE(size, 3u);
    at += 2 * size;
  }
  EXPECT_EQ(std::vector<int>({0x0103, 0x020B, 0x020C, 0x0F43, 0x0000}), functions);
  std::free(bits);
  // Played through a viewport of the window's size, the bottom-up rows land bottom-up: the
  // first row of the bits is the picture's lower half.
  {
    std::vector<std::uint8_t> two(sizeof(BITMAPINFOHEADER) + 16, 0);
    std::memcpy(two.data(), &h, sizeof h);
    // Each row is two pixels of blue, green, red and two bytes of padding.
    const std::uint8_t rows[16] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    std::memcpy(two.data() + sizeof h, rows, sizeof rows);  // bottom: red, blue; top: green, white
    std::uint8_t* wmf = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(0, RtfMetafileOfDib(two.data(), 2540, 1270, &wmf, &size));
    HMETAFILE m = SetMetaFileBitsEx(size, wmf);
    ASSERT_TRUE(m);
    BITMAPINFO info{};
    // The negative height makes the section top-down, so px[y * 40 + x] counts rows from the top.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, section);
    // The viewport extent only counts in a mapping mode that lets it be set. At 40 by 20, each
    // bitmap pixel covers 20 by 10, and the four points read below lie well inside one each.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, 40, 20, nullptr);
    ASSERT_TRUE(PlayMetaFile(dc, m));
    const auto* px = static_cast<const std::uint32_t*>(bits);
    auto at = [&](int x, int y) { return px[y * 40 + x] & 0xFFFFFF; };
    // Pixels of the section hold red in the high byte of the three, the other way round from the
    // colours of the tables.
    EXPECT_EQ(0x00FF00u, at(5, 5));
    EXPECT_EQ(0xFFFFFFu, at(35, 5));
    EXPECT_EQ(0xFF0000u, at(5, 15));
    EXPECT_EQ(0x0000FFu, at(35, 15));
    // The pixels are read before this point, as they go with the section; the section has to leave
    // the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
    DeleteMetaFile(m);
    std::free(wmf);
  }
  // A bitmap that does not read as one is skipped.
  h.biBitCount = 7;
  // The vector holds a copy of the header, so the changed bit count must be copied in again.
  std::memcpy(dib.data(), &h, sizeof h);
  EXPECT_EQ("", written([&](BIOSTRUCT* s) { return WriteRtfDibPicture(s, doc, dib.data(), &size, nullptr); }));
}
}  // namespace rtfdoc_test
