// Fonts for PostScript printers: their names, the downloader's once-only sending, font files
// sent as text and the Type 1 format's numbers and encryption.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "printhost/psfonts.h"
#include "testsupport/child.h"
#include "win32/gdi.h"
#include "win32/gditext.h"

using namespace printhost;

// Each case is a row of the table, and `what` names the row when its comparison fails. The rows
// differ in few fields at a time, so a failure points to the rule that broke.
TEST(PostScriptFonts, NamesFollowFaceWeightItalicAndSize) {
  struct Case {
    const char* what;
    // The braces fill the font in order: kind, face, weight, italic and size, then a first and
    // last code, and last the name used for a resident font.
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
  // Spaces, brackets, the slash, the percent sign and the newline drop out of the face, because
  // PostScript would end a name at them: "Evil) show /x (\n%" becomes Evilshowx. The size is added
  // for kinds 2 and 5, and for kind 4 when outlines go as bitmaps.
  for (const Case& c : cases) EXPECT_EQ(PostScriptFontName(c.font, c.options), c.name) << c.what;
  // The capital B counts as a small b. Worked out: (97 + 32) * 33 = 4257, and 98 + 32 = 130 more
  // gives 4387.
  EXPECT_EQ(PostScriptFontKey("aB", 4), uint32_t(('a' + 32) * 33 + 'b' + 32));
}

TEST(PostScriptFonts, EachCharacterGoesOnceAndResidentFontsNever) {
  FontDownloader d;
  std::vector<std::string> sent;
  bool fail = false;
  // This callback takes the place of the real download. It answers false before recording, so a
  // refused attempt leaves no entry in `sent` and the list holds what the printer would have
  // received.
  d.send = [&](const PsFont&, const std::string& name, const std::vector<uint8_t>& codes, bool define, bool type1) {
    if (fail) return false;
    sent.push_back(std::string(define ? "define " : "add ") + (type1 ? "1 " : "3 ") + name + " " +
                   std::string(codes.begin(), codes.end()));
    return true;
  };
  PsFont outline{4, "Arial", 400, false, 240};
  PsFont bitmap{2, "Arial", 700, false, 240};
  PsFont resident{3, "Helvetica", 400, false, 240, 0, 0, "Helvetica"};
  // Text made of spaces succeeds without defining the font. That is why the entry for "Hello"
  // below still begins with "define".
  EXPECT_EQ(d.Prepare(outline, "   "), 1);
  EXPECT_TRUE(sent.empty()) << "spaces alone send nothing";
  // The second l is dropped, so the codes go as Helo.
  EXPECT_EQ(d.Prepare(outline, "Hello"), 1);
  // H, o, l and e are known from "Hello". The call answers 1 without reaching the callback.
  EXPECT_EQ(d.Prepare(outline, "Hole"), 1);
  fail = true;
  // The p is new, so the callback is asked and refuses. Were p marked as sent before the answer
  // came, later texts would print without it.
  EXPECT_EQ(d.Prepare(outline, "Help"), 0);
  EXPECT_FALSE(d.Sent(outline, 'p')) << "a failed download counts nothing";
  fail = false;
  // The p goes again after the failure, together with the new m. "pm" follows the order in the
  // text and not the order of the codes, and the space between the words is left out.
  EXPECT_EQ(d.Prepare(outline, "Help me"), 1);
  // Kind 2 goes as a Type 3 font with its size in the name, and the characters already sent for
  // the outline font do not count for it.
  EXPECT_EQ(d.Prepare(bitmap, "ab"), 1);
  EXPECT_EQ(d.Prepare(resident, "xyz"), 1);
  EXPECT_EQ(sent, (std::vector<std::string>{"define 1 Arial Helo", "add 1 Arial pm", "define 3 Arial-Bold-240 ab"}));
  EXPECT_TRUE(d.Sent(outline, 'm'));
  // No text has asked for q. A resident font answers true for it because its characters are in the
  // printer already.
  EXPECT_TRUE(d.Sent(resident, 'q'));
  // Without a text the font's whole range goes, and the font counts as wholly sent.
  PsFont range{2, "Symbol", 400, false, 100, 65, 67};
  // The range 65 to 67 is expanded to the codes A, B and C.
  EXPECT_EQ(d.Prepare(range, ""), 1);
  EXPECT_EQ(sent.back(), "define 3 Symbol-100 ABC");
  // x, y and z lie outside 65 to 67, yet nothing is sent: once the range has gone, the font is not
  // asked about single characters. The count stays at the four entries made so far.
  EXPECT_EQ(d.Prepare(range, "xyz"), 1);
  EXPECT_EQ(sent.size(), 4u);
}

TEST(PostScriptFonts, FontFilesGoWholeOrNotAtAll) {
  // Builds a segment of a PFB file: the marker 0x80, the type, the length as four bytes with the
  // lowest first, then the data. For 300 bytes the length is 2C 01 00 00. Type 1 is text, 2 is
  // binary and 3 is the end.
  auto segment = [](std::vector<uint8_t>& f, uint8_t type, const std::vector<uint8_t>& bytes) {
    uint32_t n = uint32_t(bytes.size());
    f.insert(f.end(), {0x80, type, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    f.insert(f.end(), bytes.begin(), bytes.end());
  };
  std::vector<uint8_t> text = {'%', '!', 'P', 'S'}, binary(300, 0xAB);
  // A first byte below 0x10 shows that the hex keeps its leading zero, and its place in the output
  // shows where the binary part starts.
  binary[0] = 0x01;
  std::vector<uint8_t> whole;
  segment(whole, 1, text);
  segment(whole, 2, binary);
  // The end segment is two bytes long and carries no length. The whole file is 10 + 306 + 2 = 318
  // bytes.
  whole.insert(whole.end(), {0x80, 0x03});
  std::string out;
  auto write = [&](const std::string& s) {
    out += s;
    return true;
  };
  ASSERT_TRUE(SendPrinterFontBinary(whole, write));
  // The binary part is written 256 bytes to a line, which is 512 digits. The spaces are
  // placeholders for the other 255 bytes, and the loop overwrites them in pairs from position 2.
  std::string hex = "01" + std::string(510, ' ');
  for (int i = 1; i < 256; ++i) hex.replace(size_t(2 * i), 2, "AB");
  // 300 - 256 leaves 44 bytes, so the second line has 88 digits.
  std::string rest;
  for (int i = 256; i < 300; ++i) rest += "AB";
  EXPECT_EQ(out, "%!PS\n" + hex + "\n" + rest + "\n");

  // A damaged file is the first `keep` bytes of the good one followed by `tail`. Keeping all but
  // two bytes removes the end segment, so the tail is read where that segment stood.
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
    // `write` appends to the same string on each round, so it has to be emptied first. These files
    // begin with a sound text segment, so an empty result means the segments are checked to the
    // end before the first write.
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
  // Values from -107 to 107 take one byte, the value plus 139. Up to 1131 either way take two:
  // 1131 - 108 = 1023 = 3 * 256 + 255, so 247 + 3 and 255. Anything larger is 255 and four bytes
  // with the highest first: 1132 is 4 * 256 + 108. The rows sit on both sides of each border.
  const Case cases[] = {{0, {139}},          {-107, {32}},         {107, {246}},       {108, {247, 0}},
                        {1131, {250, 255}},  {-108, {251, 0}},     {-1131, {254, 255}}, {1132, {255, 0, 0, 4, 108}},
                        {-1132, {255, 255, 255, 251, 148}}};
  for (const Case& c : cases) {
    std::string out;
    AppendCharstringNumber(out, c.value);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.bytes) << c.value;
  }
  std::string plain = "dup /Private 9 dict dup begin\r", bytes = plain;
  // The starting key of the Type 1 format's eexec section, 0xD971. It is a variable because
  // Type1Encrypt takes it by reference and moves it on.
  uint16_t r = 55665;
  Type1Encrypt(bytes, r);
  // The first byte is combined with the key's high byte: 0x64 ^ 0xD9 = 0xBD.
  EXPECT_EQ(uint8_t(bytes[0]), uint8_t('d' ^ 0xD9));
  // Decrypted with the same key, the bytes come back.
  uint16_t k = 55665;
  std::string back;
  for (char ch : bytes) {
    uint8_t c = uint8_t(ch);
    back += char(c ^ (k >> 8));
    // The next key depends on the encrypted byte, not on the plain one. Taking the plain byte here
    // would give a wrong key from the second character on.
    k = uint16_t((c + k) * 52845u + 22719u);
  }
  EXPECT_EQ(back, plain);
  // Equal keys mean that a text encrypted in several calls with the same variable decrypts as one
  // stream.
  EXPECT_EQ(r, k) << "the key runs on across calls";
}

namespace {

// A charstring's numbers and commands as text, as t1disasm shows them.
std::vector<std::string> Disassembled(const std::string& cs) {
  // The commands this reader knows. A byte missing here makes `at` throw, so an unexpected command
  // fails the test and is not passed over.
  static const std::map<int, std::string> names = {{4, "vmoveto"},  {5, "rlineto"},   {6, "hlineto"},   {7, "vlineto"},
                                                   {8, "rrcurveto"}, {9, "closepath"}, {13, "hsbw"},     {14, "endchar"},
                                                   {21, "rmoveto"},  {22, "hmoveto"},  {30, "vhcurveto"}, {31, "hvcurveto"}};
  std::vector<std::string> out;
  std::string line;
  // The loop has no step of its own, because a number takes one, two or five bytes and a command
  // one.
  for (size_t i = 0; i < cs.size();) {
    int v = uint8_t(cs[i]);
    // Bytes from 32 up begin a number and lower ones are commands. The branches below undo the
    // coding: 247, 0 is 108, and 254, 255 is -(3 * 256) - 255 - 108 = -1131.
    if (v >= 32) {
      int32_t n;
      if (v <= 246) n = v - 139, i += 1;
      else if (v <= 250) n = (v - 247) * 256 + uint8_t(cs[i + 1]) + 108, i += 2;
      else if (v <= 254) n = -(v - 251) * 256 - uint8_t(cs[i + 1]) - 108, i += 2;
      else n = int32_t(uint32_t(uint8_t(cs[i + 1])) << 24 | uint32_t(uint8_t(cs[i + 2])) << 16 | uint32_t(uint8_t(cs[i + 3])) << 8 | uint8_t(cs[i + 4])), i += 5;
      line += std::to_string(n) + " ";
    } else {
      // Numbers come before their command, so they wait in `line` until it arrives: 10, 520 and
      // byte 13 give "10 520 hsbw". Numbers with no command after them are not returned.
      out.push_back(line + names.at(v));
      line.clear();
      ++i;
    }
  }
  return out;
}

// The lines of the charstring `label` in t1disasm's listing.
std::vector<std::string> Listed(const std::string& listing, const std::string& label) {
  std::vector<std::string> out;
  // The brace is part of the search because the name also stands in the encoding, as in "dup 65
  // /uni0041 put", where no charstring follows.
  size_t at = listing.find(label + " {");
  if (at == std::string::npos) return out;
  std::istringstream in(listing.substr(at + label.size() + 2));
  for (std::string l; std::getline(in, l);) {
    // The listing indents its lines and may leave blank ones. Both are removed so that the lines
    // compare equal to those of Disassembled.
    size_t s = l.find_first_not_of(" \t");
    if (s == std::string::npos) continue;
    l = l.substr(s);
    if (l.rfind("}", 0) == 0) break;
    out.push_back(l);
  }
  return out;
}

// The page a PostScript job shows, rendered by ghostscript at 72 dpi in grey: its width and
// pixels; false with the interpreter's messages in `log` when it fails.
bool Rendered(const std::string& job, int* width, int* height, std::vector<unsigned char>* grey, std::string* log) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // files.
  std::string base = "/tmp/phpsfonts." + std::to_string(getpid());
  { std::ofstream(base + ".ps", std::ios::binary) << job; }
  // The job's stream was a temporary, so the file is closed and complete before ghostscript opens
  // it. At 72 dpi one pixel is one point, so the tests can use page coordinates as columns.
  int rc = std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -sOutputFile='" + base + ".pgm' '" + base +
                        ".ps' > '" + base + ".log' 2>&1")
                           .c_str());
  std::ifstream in(base + ".pgm", std::ios::binary);
  // The header's fields, past the comments ghostscript puts in it.
  auto field = [&](auto& value) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 16, '\n');
    in >> value;
  };
  std::string magic;
  int maxval = 0;
  *width = *height = 0;
  // The order is that of the PGM header. If ghostscript wrote no file, the reads fail and the
  // sizes end up 0.
  field(magic), field(*width), field(*height), field(maxval);
  // Exactly one white-space byte parts the header from the pixels. Skipping white space in general
  // would swallow pixels whose value happens to be that of a space or newline.
  in.get();
  grey->assign(size_t(std::max(0, *width)) * size_t(std::max(0, *height)), 0);
  in.read(reinterpret_cast<char*>(grey->data()), std::streamsize(grey->size()));
  std::ifstream logIn(base + ".log");
  log->assign((std::istreambuf_iterator<char>(logIn)), std::istreambuf_iterator<char>());
  std::remove((base + ".ps").c_str()), std::remove((base + ".pgm").c_str()), std::remove((base + ".log").c_str());
  // Reading exactly the expected count leaves the stream good, while a missing or short file does
  // not. A page cut off is therefore a failure even when ghostscript returns 0.
  return rc == 0 && in.good();
}

// Dark pixels in the columns from `from` to `to`.
int Inked(const std::vector<unsigned char>& grey, int width, int height, int from, int to) {
  int n = 0;
  // Column `to` itself is not counted. The range has to stay within the width, since a larger x
  // would run on into the next row. In grey 0 is black, so below 128 is the darker half.
  for (int y = 0; y < height; ++y)
    for (int x = from; x < to; ++x) n += grey[size_t(y) * size_t(width) + size_t(x)] < 128;
  return n;
}

}  // namespace

TEST(PostScriptFonts, Type1FontBuiltFromOutlinesDecodesToItsCharstrings) {
  if (std::system("command -v t1disasm > /dev/null 2>&1") != 0) GTEST_SKIP() << "t1utils is not installed";
  HDC dc = CreateCompatibleDC(nullptr);
  // A negative height asks GDI for an em of 200 pixels rather than a cell of that height.
  HFONT font = CreateFontA(-200, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  ASSERT_TRUE(font);
  std::vector<uint8_t> file = BuildType1Font(dc, font, "DejaVuSans", 0, 0, {'A', 'o', ' '}, true);
  ASSERT_FALSE(file.empty());
  std::string pfb = "/tmp/phtype1." + std::to_string(getpid()) + ".pfb";
  { std::ofstream(pfb, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size())); }
  // t1disasm undoes the encryption of the private part and of the charstrings, so a wrong key
  // anywhere would spoil the names and commands looked for below.
  const std::string listing = testsupport::RunShell("t1disasm '" + pfb + "'").output;
  std::remove(pfb.c_str());
  EXPECT_NE(listing.find("/FontName /DejaVuSans def"), std::string::npos) << listing.substr(0, 400);
  EXPECT_NE(listing.find("/lenIV 4 def"), std::string::npos);
  // The encoding is written beyond the characters asked for: code 150 has its name here although
  // the font was built with A, o and the space.
  EXPECT_NE(listing.find("dup 65 /uni0041 put"), std::string::npos);
  EXPECT_NE(listing.find("dup 150 /uni2013 put"), std::string::npos) << "the code page's en dash";
  EXPECT_EQ(Listed(listing, "/.notdef"), Disassembled(Type1NotdefCharstring()));
  EXPECT_EQ(Listed(listing, "/.notdef").front(), "10 520 hsbw");
  // The letters as the outlines give them: the same charstrings come out of the file.
  // The face's em square is the font's: 2048 units, outlines at 512 pixels scaled by 4.
  EXPECT_NE(listing.find("/FontMatrix [1 2048 div 0 0 1 2048 div 0 0]"), std::string::npos);
  MAT2 identity{};
  int em = 0;
  // This has to come before the outlines are fetched. GetGlyphOutlineA works on the font selected
  // in the device context, and the test selects none itself. The call also fills the matrix and
  // the em size.
  HFONT emFont = Type1EmFont(dc, font, &identity, &em);
  ASSERT_NE(emFont, nullptr);
  EXPECT_EQ(em, 2048);
  EXPECT_EQ(identity.eM11.value, 4);
  for (char c : std::string("Ao")) {
    GLYPHMETRICS gm{};
    // The first call passes no buffer and returns the size needed, and the second one fills the
    // outline and the metrics.
    DWORD size = GetGlyphOutlineA(dc, UINT(uint8_t(c)), GGO_NATIVE, &gm, 0, nullptr, &identity);
    ASSERT_NE(size, GDI_ERROR);
    std::vector<uint8_t> outline(size);
    GetGlyphOutlineA(dc, UINT(uint8_t(c)), GGO_NATIVE, &gm, size, outline.data(), &identity);
    std::vector<std::string> built = Disassembled(Type1Charstring(outline.data(), size, gm.gmptGlyphOrigin.x, gm.gmCellIncX));
    EXPECT_EQ(Listed(listing, "/" + PostScriptGlyphName(uint8_t(c))), built) << c;
    // More than four lines rules out an empty glyph, which has just its width and endchar.
    EXPECT_GT(built.size(), 4u) << c << ": its contours";
  }
  EXPECT_EQ(Listed(listing, "/uni0020").size(), 2u) << "the space: its width and endchar";
  // A character added later: the font is found in the printer and extended.
  std::vector<uint8_t> more = BuildType1Font(dc, font, "DejaVuSans", 0, 0, {'x'}, false);
  std::string added(more.begin(), more.end());
  EXPECT_NE(added.find("currentfile eexec"), std::string::npos);
  // Without /FontType the text defines no second font.
  EXPECT_EQ(added.find("/FontType"), std::string::npos);
  // The stock font is selected first because a GDI object must not be deleted while a device
  // context holds it.
  DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
  DeleteObject(font);
  DeleteDC(dc);
}

TEST(PostScriptFonts, DownloadedType1FontShowsItsTextInAnInterpreter) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-200, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  std::string job;
  auto write = [&](const std::string& s) {
    job += s;
    return true;
  };
  job += "%!PS\n";
  ASSERT_TRUE(DownloadType1Font(dc, font, "DejaVuSans", 0, 0, {'H', 'I'}, true, write));
  // The addition has to follow the definition in the job, as it looks the font up by name when the
  // interpreter reaches it.
  ASSERT_TRUE(DownloadType1Font(dc, font, "DejaVuSans", 0, 0, {'L'}, false, write));
  // Three letters 100 points high along a 300 x 150 page: H and I from the font, L added.
  job += "<< /PageSize [300 150] >> setpagedevice /DejaVuSans findfont 100 scalefont setfont 10 30 moveto (HIL) show showpage\n";
  DeleteObject(font);
  DeleteDC(dc);
  int width = 0, height = 0;
  std::vector<unsigned char> grey;
  std::string log;
  ASSERT_TRUE(Rendered(job, &width, &height, &grey, &log)) << log;
  ASSERT_EQ(width, 300);
  // Ink in each letter's band: H, I and L each leave dark columns.
  EXPECT_GT(Inked(grey, width, height, 10, 80), 500) << "H";
  EXPECT_GT(Inked(grey, width, height, 90, 120), 300) << "I";
  EXPECT_GT(Inked(grey, width, height, 125, 190), 300) << "L";
  // The blank strip at the right shows that the counts above do not come from a page that is dark
  // all over.
  EXPECT_EQ(Inked(grey, width, height, 260, 300), 0);
}

TEST(PostScriptFonts, Type3FontOfGlyphBitmapsShowsItsTextInAnInterpreter) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-60, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  // The device at 72 dots per inch: a glyph pixel is a point once the font is scaled by 72 / 1200.
  for (bool hex : {false, true}) {
    std::string job = "%!PS\n<< /PageSize [300 100] >> setpagedevice\n";
    std::string defined = BuildType3Font(dc, font, "DejaVuSans-Bold-720", 0, 0, {'H', 'I'}, true, 72, 72, hex);
    std::string added = BuildType3Font(dc, font, "DejaVuSans-Bold-720", 0, 0, {'L'}, false, 72, 72, hex);
    ASSERT_FALSE(defined.empty());
    EXPECT_EQ(defined.rfind("%%BeginFont: DejaVuSans-Bold-720\r", 0), 0u);
    // The bitmaps are PostScript strings, opened by < for hex and by <~ for ASCII85. Both forms
    // must give the same picture.
    EXPECT_NE(defined.find(hex ? " {<" : " {<~\n"), std::string::npos);
    EXPECT_NE(added.find("/DejaVuSans-Bold-720 findfont begin\r"), std::string::npos);
    EXPECT_EQ(added.find("/FontType"), std::string::npos);
    job += defined + added;
    job += "/DejaVuSans-Bold-720 findfont 0.06 scalefont setfont 10 20 moveto (HIL) show showpage\n";
    int width = 0, height = 0;
    std::vector<unsigned char> grey;
    std::string log;
    ASSERT_TRUE(Rendered(job, &width, &height, &grey, &log)) << log;
    ASSERT_EQ(width, 300);
    // Each letter's columns, from its advance on the device.
    int ink = 0, left = width, right = -1;
    // `left` starts at the width and `right` at -1, so the first dark pixel replaces both.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (grey[size_t(y) * size_t(width) + size_t(x)] < 128) ++ink, left = std::min(left, x), right = std::max(right, x);
    // GetCharWidth32A measures the selected font, so the widths would be those of another face
    // without this line.
    SelectObject(dc, font);
    INT advances[3] = {};
    GetCharWidth32A(dc, 'H', 'H', &advances[0]);
    GetCharWidth32A(dc, 'I', 'I', &advances[1]);
    GetCharWidth32A(dc, 'L', 'L', &advances[2]);
    EXPECT_GT(ink, 600) << (hex ? "hex" : "ascii85");
    EXPECT_NEAR(left, 10, 8);
    // The right edge is expected near 10 plus three advances. A page without the L would end about
    // one advance too early.
    EXPECT_NEAR(right, 10 + advances[0] + advances[1] + advances[2], 12) << "the L added after the font was made";
  }
  DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
  DeleteDC(dc);
}

TEST(PostScriptFonts, DownloaderSendsEachTextsNewCharactersToTheInterpreter) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT outline = CreateFontA(-200, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  HFONT bitmap = CreateFontA(-60, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  std::string job = "%!PS\n<< /PageSize [400 100] >> setpagedevice\n";
  size_t writes = 0;
  FontDownloader d;
  // The first callback picks the GDI font for a downloader font and the second receives the
  // PostScript. Both refer to local variables, so the Prepare calls come before the fonts are
  // deleted.
  d.UseDevice(dc, [&](const PsFont& f) { return f.kind == 4 ? outline : bitmap; },
              [&](const std::string& s) {
                ++writes;
                job += s;
                return true;
              },
              72, 72);
  PsFont type1{4, "DejaVu Sans", 400, false, 200}, type3{2, "DejaVu Sans", 400, false, 720};
  EXPECT_EQ(d.Prepare(type1, "Hi"), 1);
  // The H and i are in the printer, so the t alone is added to the font.
  EXPECT_EQ(d.Prepare(type1, "Hit"), 1);
  size_t before = writes;
  EXPECT_EQ(d.Prepare(type1, "it Hi"), 1);
  EXPECT_EQ(writes, before) << "known characters send nothing";
  EXPECT_EQ(d.Prepare(type3, "ok"), 1);
  // The names must match those the downloader gave: the outline font has no size in its name,
  // while the bitmap font carries 720, the size in its PsFont and not the 60 pixels of the GDI
  // font.
  job += "/DejaVuSans findfont 60 scalefont setfont 10 20 moveto (Hit) show\n";
  job += "/DejaVuSans-720 findfont 0.06 scalefont setfont 200 20 moveto (ok) show showpage\n";
  DeleteObject(outline);
  DeleteObject(bitmap);
  DeleteDC(dc);
  int width = 0, height = 0;
  std::vector<unsigned char> grey;
  std::string log;
  ASSERT_TRUE(Rendered(job, &width, &height, &grey, &log)) << log;
  ASSERT_EQ(width, 400);
  // H and i end before column 80, so this ink belongs to the t.
  EXPECT_GT(Inked(grey, width, height, 80, 140), 100) << "the t sent with the second text";
  EXPECT_GT(Inked(grey, width, height, 200, 280), 300) << "the bitmap font's text";
}
