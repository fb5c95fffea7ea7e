// The resource compiler: the binary formats it writes, its preprocessor, the files it
// takes in, the resource block, and its errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rc_compiler.h"

namespace rc_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Expected bytes, written field by field as the formats define them.
class Le {
 public:
  // Keeps the low 8 bits of v. The other writers end up here, and each returns the object so that
  // a record can be written as one chain.
  Le& B(uint32_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Low byte first: W(300) writes 2C 01. Bits above the low 16 are dropped.
  Le& W(uint32_t v) { return B(v & 0xFF).B((v >> 8) & 0xFF); }
  // Low word first, so D(0x80C00040) writes 40 00 C0 80.
  Le& D(uint32_t v) { return W(v & 0xFFFF).W(v >> 16); }
  // An empty text is a single zero word, which is how the dialog and menu tests write a missing
  // caption or item text.
  Le& S(const std::u16string& s) {  // text with its terminating zero
    for (char16_t c : s) W(c);
    return W(0);
  }
  // Copies the bytes without a terminator or a length, as the four-letter tag of the resource
  // block needs.
  Le& Raw(const std::string& s) {
    for (char c : s) B(static_cast<uint8_t>(c));
    return *this;
  }
  // Pads to a multiple of 4 counted from the start of this buffer, and adds nothing when the size
  // already is one. A part built in its own buffer therefore pads correctly only if it will start
  // at a multiple of 4 in the whole.
  Le& Align() {
    while (b_.size() % 4) B(0);
    return *this;
  }
  // Implicit, so that a finished chain can initialize a Bytes. The comparisons spell out
  // Bytes(...) because the EXPECT_EQ template would not convert by itself.
  operator Bytes() const { return b_; }
  size_t size() const { return b_.size(); }

 private:
  Bytes b_;
};

// The name "test.rc" is the one the error tests expect to get back from Error::file().
vrrc::Compilation Compile(const std::string& source, const vrrc::Options& options = {}) {
  return vrrc::CompileText(source, "test.rc", options);
}

// Returns the first resource with this type and name and ignores its language. The pointer leads
// into c.resources, so it is good for as long as the compilation lives and the list is unchanged.
const vrrc::Resource* Find(const vrrc::Compilation& c, vrrc::ResourceId type, vrrc::ResourceId name) {
  for (const vrrc::Resource& r : c.resources) {
    if (r.type == type && r.name == name) return &r;
  }
  return nullptr;
}
// Shorthand for numeric ids. Names given as text go through the overload above with
// ResourceId::Of.
const vrrc::Resource* Find(const vrrc::Compilation& c, uint16_t type, uint16_t name) {
  return Find(c, vrrc::ResourceId::Of(type), vrrc::ResourceId::Of(name));
}

// A folder of its own for tests that compile files.
class TempDir {
 public:
  // The process id keeps test programs that run side by side apart, and the counter separates
  // folders within one process. A process id can come round again, so a folder left by an earlier
  // run is removed before the new one is made.
  TempDir() {
    path_ = fs::temp_directory_path() / ("vrrc_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The overload with an error code does not throw. An exception leaving a destructor would end
    // the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& content) const {
    std::string p = (path_ / name).string();
    // Binary mode keeps line ends and image bytes as given. The stream is a temporary, so the file
    // is flushed and closed at the end of this statement, before a caller can compile it.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  // Builds the string from a range rather than from a C string, so zero bytes within an image
  // survive.
  std::string Write(const std::string& name, const Bytes& content) const {
    return Write(name, std::string(content.begin(), content.end()));
  }
  std::string Path() const { return path_.string(); }

 private:
  fs::path path_;
  // Shared by all instances, so two folders in one test do not collide.
  static inline int counter_ = 0;
};

// A string id selects block id / 16 + 1 and slot id % 16. Ids 1 and 2 go to block 1, while 17 goes
// to slot 1 of block 2, so two resources come out.
TEST(RcStringTable, BlocksOfSixteenCountedStrings) {
  vrrc::Compilation c = Compile(
      "STRINGTABLE\n"
      "BEGIN\n"
      "  1 \"A\"\n"
      "  2, \"BC\"\n"
      "  17 \"x\\ty\"\n"
      "END\n");
  ASSERT_EQ(c.resources.size(), 2u);
  Le block1;
  // Slot 0 is unused and holds just a zero length. The used slots hold a count of UTF-16 units and
  // then the text, with no terminator.
  block1.W(0).W(1).W('A').W(2).W('B').W('C');
  for (int i = 3; i < 16; ++i) block1.W(0);
  Le block2;
  // The escape \t becomes one character, so the count is 3.
  block2.W(0).W(3).W('x').W('\t').W('y');
  for (int i = 2; i < 16; ++i) block2.W(0);
  ASSERT_NE(Find(c, vrrc::kRtString, 1), nullptr);
  ASSERT_NE(Find(c, vrrc::kRtString, 2), nullptr);
  EXPECT_EQ(Find(c, vrrc::kRtString, 1)->data, Bytes(block1));
  EXPECT_EQ(Find(c, vrrc::kRtString, 2)->data, Bytes(block2));
}

// Covers the ways a character can be written: doubled quotes, escapes, hexadecimal and octal
// codes, UTF-8 text and a line continued by a backslash.
TEST(RcStringTable, TextsAreUtf16WithEscapesAndContinuations) {
  vrrc::Compilation c = Compile(
      "STRINGTABLE BEGIN\n"
      "  0 \"q\"\"\\\"\\\\\\n\\x41\\xE9\\x80\\101\"\n"
      "  1 \"caf\xC3\xA9 \xE2\x82\xAC \\\n"
      "next\"\n"
      "  2 L\"\\x20AC\"\n"
      "END\n");
  const vrrc::Resource* r = Find(c, vrrc::kRtString, 1);
  ASSERT_NE(r, nullptr);
  Le expected;
  // In a plain string \x80 is a Windows-1252 byte and becomes the euro sign 0x20AC. Octal \101 is
  // 65, the letter A.
  expected.W(9).W('q').W('"').W('"').W('\\').W('\n').W('A').W(0xE9).W(0x20AC).W('A');
  // The backslash and the line end after it disappear, so "next" follows the space directly and
  // the count is 11.
  expected.W(11).W('c').W('a').W('f').W(0xE9).W(' ').W(0x20AC).W(' ').W('n').W('e').W('x').W('t');
  // In an L string the hexadecimal code is already a UTF-16 unit and is stored unchanged.
  expected.W(1).W(0x20AC);
  for (int i = 3; i < 16; ++i) expected.W(0);
  EXPECT_EQ(r->data, Bytes(expected));
}

TEST(RcDialog, TemplateWithAlignedItemsClassAtomsAndNames) {
  vrrc::Compilation c = Compile(
      "#define IDC_NAME 101\n"
      "10 DIALOG 1, 2, 100, 50\n"
      "STYLE WS_POPUP | WS_CAPTION\n"
      "CAPTION \"Hi!\"\n"
      "FONT 8, \"Tahoma\"\n"
      "BEGIN\n"
      "  LTEXT \"&Name:\", -1, 5, 6, 30, 8\n"
      "  CONTROL \"\", IDC_NAME, \"VandrelEdit\", WS_BORDER | NOT WS_VISIBLE, 40, 5, 50, 12\n"
      "  EDITTEXT 102, 1, 2, 3, 4, ES_AUTOHSCROLL | NOT WS_BORDER\n"
      "  CONTROL \"Go\", 103, \"button\", BS_DEFPUSHBUTTON, 7, 8, 9, 10\n"
      "END\n");
  const vrrc::Resource* r = Find(c, vrrc::kRtDialog, 10);
  ASSERT_NE(r, nullptr);
  Le t;
  // WS_POPUP 0x80000000, WS_CAPTION 0x00C00000 and 0x40 make up the style. The extended style, the
  // item count and the rectangle follow.
  t.D(0x80C00040).D(0).W(4).W(1).W(2).W(100).W(50);  // style gets DS_SETFONT from FONT
  // The two zero words stand for no menu and the default dialog class.
  t.W(0).W(0).S(u"Hi!").W(8).S(u"Tahoma");
  // Each item starts at a multiple of 4.
  t.Align().D(0x50020000).D(0).W(5).W(6).W(30).W(8).W(0xFFFF).W(0xFFFF).W(0x0082).S(u"&Name:").W(0);
  // NOT takes WS_VISIBLE out of the base style: 0x50000000 | 0x00800000 without 0x10000000 is
  // 0x40800000. The class has no atom, so its name is written as text. The last word is the length
  // of the creation data.
  t.Align().D(0x40800000).D(0).W(40).W(5).W(50).W(12).W(101).S(u"VandrelEdit").S(u"").W(0);
  // NOT also removes a default of the statement: EDITTEXT starts from 0x50810000, loses WS_BORDER
  // and gains 0x80.
  t.Align().D(0x50010080).D(0).W(1).W(2).W(3).W(4).W(102).W(0xFFFF).W(0x0081).S(u"").W(0);
  // The lower-case class name still becomes atom 0x0080. CONTROL adds no tab stop, so the style is
  // the base plus BS_DEFPUSHBUTTON.
  t.Align().D(0x50000001).D(0).W(7).W(8).W(9).W(10).W(103).W(0xFFFF).W(0x0080).S(u"Go").W(0);
  EXPECT_EQ(r->data, Bytes(t));
}

TEST(RcDialog, ExtendedTemplate) {
  vrrc::Compilation c = Compile(
      "5 DIALOGEX 0, 0, 10, 10, 77\n"
      "STYLE DS_SETFONT | WS_CHILD\n"
      "EXSTYLE WS_EX_TOOLWINDOW\n"
      "FONT 9, \"Arial\", 700, 1, 0\n"
      "CLASS \"MyDlg\"\n"
      "MENU 42\n"
      "BEGIN\n"
      "  PUSHBUTTON \"Go\", IDOK, 1, 2, 3, 4, 0, WS_EX_CLIENTEDGE, 555\n"
      "  ICON 7, -1, 5, 6\n"
      "END\n");
  const vrrc::Resource* r = Find(c, vrrc::kRtDialog, 5);
  ASSERT_NE(r, nullptr);
  Le t;
  // The extended header starts with version 1, the mark 0xFFFF and the help id. The extended style
  // comes before the style, the reverse of the classic template.
  t.W(1).W(0xFFFF).D(77).D(0x80).D(0x40000040).W(2).W(0).W(0).W(10).W(10);
  // A numbered menu is 0xFFFF and the number, a named class is text, and the missing caption is an
  // empty text.
  t.W(0xFFFF).W(42).S(u"MyDlg").S(u"");
  // Point size, weight, then italic and character set as one byte each, then the face name.
  t.W(9).W(700).B(1).B(0).S(u"Arial");
  // Items start with their help id, and the control id is 32 bits wide here. The explicit style 0
  // leaves the default tab stop in place.
  t.Align().D(555).D(0x200).D(0x50010000).W(1).W(2).W(3).W(4).D(1).W(0xFFFF).W(0x0080).S(u"Go").W(0);
  // An ICON without a size gets 0 by 0, and id -1 fills all 32 bits. Its image is named by number,
  // so 0xFFFF and 7 stand where the text would be.
  t.Align().D(0).D(0).D(0x50000003).W(5).W(6).W(0).W(0).D(0xFFFFFFFF).W(0xFFFF).W(0x0082);
  t.W(0xFFFF).W(7).W(0);
  EXPECT_EQ(r->data, Bytes(t));
}

// The last item of each level carries 0x0080, which is how a reader knows that a popup ends. A
// popup has flag 0x0010 and no id word.
TEST(RcMenu, PopupsItemsSeparatorsAndEndFlags) {
  vrrc::Compilation c = Compile(
      "1 MENU\n"
      "BEGIN\n"
      "  POPUP \"&File\"\n"
      "  BEGIN\n"
      "    MENUITEM \"&Open...\\tCtrl+O\", 100\n"
      "    MENUITEM SEPARATOR\n"
      "    MENUITEM \"E&xit\", 101, GRAYED CHECKED\n"
      "  END\n"
      "  MENUITEM \"&Help\", 102, HELP\n"
      "END\n");
  const vrrc::Resource* r = Find(c, vrrc::kRtMenu, 1);
  ASSERT_NE(r, nullptr);
  Le m;
  m.W(0).W(0);
  m.W(0x0010).S(u"&File");
  m.W(0).W(100).S(u"&Open...\tCtrl+O");
  // A separator is an item with no flags, no id and an empty text.
  m.W(0).W(0).W(0);
  // The end flag, GRAYED and CHECKED add up to 0x0089. This item closes the popup, and the next
  // one closes the menu bar.
  m.W(0x0080 | 0x0001 | 0x0008).W(101).S(u"E&xit");
  m.W(0x0080 | 0x4000).W(102).S(u"&Help");
  EXPECT_EQ(r->data, Bytes(m));
}

TEST(RcMenu, ExtendedMenuWithAlignedItems) {
  vrrc::Compilation c = Compile(
      "2 MENUEX\n"
      "BEGIN\n"
      "  POPUP \"&Edit\", 200, MFT_STRING, MFS_ENABLED, 9\n"
      "  BEGIN\n"
      "    MENUITEM \"&Undo\", 201, , MFS_GRAYED\n"
      "    MENUITEM SEPARATOR\n"
      "  END\n"
      "END\n");
  const vrrc::Resource* r = Find(c, vrrc::kRtMenu, 2);
  ASSERT_NE(r, nullptr);
  Le m;
  // Version 1, then the offset 4, which skips the 4-byte help id that follows it.
  m.W(1).W(4).D(0);
  // Type, state and id come first. The flag word 0x81 means a popup (0x01) that is last on its
  // level (0x80). Its help id 9 follows the padded text, a field that plain items lack.
  m.D(0).D(0).D(200).W(0x81).S(u"&Edit").Align().D(9);
  // The empty place between the commas leaves the type at 0, and MFS_GRAYED still lands in the
  // state.
  m.D(0).D(3).D(201).W(0).S(u"&Undo").Align();
  m.D(0x800).D(0).D(0).W(0x80).S(u"").Align();
  EXPECT_EQ(r->data, Bytes(m));
}

// An entry is four words: flags, key, command and padding.
TEST(RcAccelerators, EntriesOfEightBytesWithTheLastFlagged) {
  vrrc::Compilation c = Compile(
      "3 ACCELERATORS\n"
      "BEGIN\n"
      "  \"^C\", 300\n"
      "  \"a\", 301, VIRTKEY, CONTROL, SHIFT\n"
      "  VK_F1, 302, VIRTKEY, NOINVERT\n"
      "  \"\xC3\xA9\", 303\n"
      "  65, 304, ASCII, ALT\n"
      "END\n");
  const vrrc::Resource* r = Find(c, vrrc::kRtAccelerator, 3);
  ASSERT_NE(r, nullptr);
  Le a;
  // "^C" means the control character: 'C' is 67, and 67 - 64 = 3.
  a.W(0x00).W(3).W(300).W(0);
  // VIRTKEY 1, SHIFT 4 and CONTROL 8 make 0x0D. Letter keys have upper-case codes, so "a" is
  // stored as 'A'.
  a.W(0x0D).W('A').W(301).W(0);
  a.W(0x03).W(0x70).W(302).W(0);
  a.W(0x00).W(0xE9).W(303).W(0);
  // ALT 0x10 plus 0x80, the mark of the last entry.
  a.W(0x90).W(65).W(304).W(0);
  EXPECT_EQ(r->data, Bytes(a));
}

TEST(RcData, InlineItemsAndTypesOfTheProgramsOwn) {
  vrrc::Compilation c = Compile(
      "4 RCDATA\n"
      "BEGIN\n"
      "  1, -1, 0x10000L, \"ab\\0\" L\"c\"\n"
      "END\n"
      "Sample MyType BEGIN 5 END\n"
      "6 300 { 7 }\n");
  const vrrc::Resource* r = Find(c, vrrc::kRtRcData, 4);
  ASSERT_NE(r, nullptr);
  // Plain numbers take a word, so -1 becomes 0xFFFF, and the L suffix makes a double word. A plain
  // string is stored as bytes with no terminator of its own, so the zero comes from the written
  // \0, while an L string takes a word per character.
  EXPECT_EQ(r->data, Bytes(Le().W(1).W(0xFFFF).D(0x10000).B('a').B('b').B(0).W('c')));
  // Names given as words are stored in upper case, so the search has to use upper case too.
  const vrrc::Resource* own = Find(c, vrrc::ResourceId::Of(u"MYTYPE"), vrrc::ResourceId::Of(u"SAMPLE"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->data, Bytes(Le().W(5)));
  ASSERT_NE(Find(c, 300, 6), nullptr);
}

TEST(RcData, VersionInformation) {
  vrrc::Compilation c = Compile(
      "1 VERSIONINFO\n"
      "FILEVERSION 1, 2, 3, 4\n"
      "PRODUCTVERSION 5, 6\n"
      "FILEOS VOS_NT_WINDOWS32\n"
      "FILETYPE VFT_DLL\n"
      "BEGIN\n"
      "  BLOCK \"StringFileInfo\"\n"
      "  BEGIN\n"
      "    VALUE \"Name\", \"Vandrel\"\n"
      "  END\n"
      "  VALUE \"Translation\", 0x409, 1252\n"
      "END\n");
  const vrrc::Resource* r = Find(c, vrrc::kRtVersion, 1);
  ASSERT_NE(r, nullptr);
  Le name;  // VALUE "Name", "Vandrel"
  // Length 6 + 10 + 16 = 32, covering the header, the key and the text, each with its terminator.
  // For text (type 1) the value length counts characters, 8 with the final zero, and not bytes.
  name.W(6 + 10 + 16).W(8).W(1).S(u"Name").Align().S(u"Vandrel");
  Le block;
  block.W(0).W(0).W(1).S(u"StringFileInfo").Align();
  // 36 bytes of header and key plus 32 bytes of value, 68 in all.
  size_t blockLength = block.size() + name.size();
  Le translation;
  // Key and header take 30 bytes and are padded to 32 before the 4-byte value, which gives 36. For
  // binary data (type 0) the value length counts bytes.
  translation.W(6 + 24 + 2 + 4).W(4).W(0).S(u"Translation").Align().W(0x409).W(1252);

  Le v;
  size_t rootHead = 6 + 32 + 2;  // header and key, padded to 4
  // The middle terms round the block up to a multiple of 4 before the translation follows. Here 68
  // needs no padding, so the total is 40 + 52 + 68 + 36 = 196.
  size_t total = rootHead + 52 + blockLength + ((blockLength + 3) & ~size_t{3}) - blockLength + translation.size();
  v.W(static_cast<uint32_t>(total)).W(52).W(0).S(u"VS_VERSION_INFO").Align();
  // Versions are stored as pairs, the higher part in the high word: 1, 2, 3, 4 becomes 0x00010002
  // and 0x00030004. The two parts missing from PRODUCTVERSION count as 0.
  v.D(0xFEEF04BD).D(0x00010000).D(0x00010002).D(0x00030004).D(0x00050006).D(0);
  // With the six values above this makes 13 double words, the 52 bytes announced as the value
  // length.
  v.D(0).D(0).D(0x00040004).D(2).D(0).D(0).D(0);
  v.W(static_cast<uint32_t>(blockLength)).W(0).W(1).S(u"StringFileInfo").Align();
  v.W(6 + 10 + 16).W(8).W(1).S(u"Name").Align().S(u"Vandrel").Align();
  v.W(6 + 24 + 2 + 4).W(4).W(0).S(u"Translation").Align().W(0x409).W(1252);
  EXPECT_EQ(r->data, Bytes(v));
}

TEST(RcPreprocessor, HeadersDefinesAndConditionals) {
  TempDir dir;
  std::string header = dir.Write("ids.h",
                                 "#pragma once\n"
                                 "#define IDS_A 10\n"
                                 "#define IDS_B (IDS_A + 1)   /* derived */\n"
                                 "#ifdef RC_INVOKED\n"
                                 "#define IN_RC 1\n"
                                 "#endif\n"
                                 "int ignored(const char* c = \"#error not a directive\");\n"
                                 "/* a comment over lines\n"
                                 "#error inside a comment\n"
                                 "*/\n");
  std::string source = dir.Write("main.rc",
                                 "#include \"ids.h\"\n"
                                 "#include \"ids.h\"\n"
                                 "#if IDS_B == 11 && defined(IN_RC) && EXTRA == 5\n"
                                 "STRINGTABLE BEGIN IDS_B \"eleven\" END\n"
                                 "#elif 1\n"
                                 "#error wrong branch\n"
                                 "#else\n"
                                 "#error wrong branch\n"
                                 "#endif\n"
                                 "#ifndef IDS_A\n"
                                 "#error IDS_A is defined\n"
                                 "#endif\n"
                                 "#undef IDS_A\n"
                                 "#ifdef IDS_A\n"
                                 "#error IDS_A was removed\n"
                                 "#endif\n");
  vrrc::Options options;
  // Stands in for a definition given from outside the source; without it the #if would not choose
  // the first branch.
  options.defines.emplace_back("EXTRA", "5");
  vrrc::Compilation c = vrrc::CompileFile(source, options);
  const vrrc::Resource* r = Find(c, vrrc::kRtString, 1);
  ASSERT_NE(r, nullptr);
  Le block;
  // IDS_B expands to (10 + 1), so the text sits in slot 11 of block 1, after eleven empty slots.
  for (int i = 0; i < 11; ++i) block.W(0);
  block.W(6).W('e').W('l').W('e').W('v').W('e').W('n');
  for (int i = 12; i < 16; ++i) block.W(0);
  EXPECT_EQ(r->data, Bytes(block));
  ASSERT_EQ(c.dependencies.size(), 2u) << "the header is read once";
  // The source itself is entry 0. Header paths are kept absolute and normalized, so the expected
  // path is brought to the same form.
  EXPECT_EQ(c.dependencies[1], fs::absolute(header).lexically_normal().string());
}

// Builds a 40-byte bitmap header followed by pixel bytes 0, 1, 2 and so on, which makes lost or
// shifted data show up in a comparison.
Bytes Dib(int32_t width, int32_t height, uint16_t bits, size_t pixels) {
  Le d;
  d.D(40).D(static_cast<uint32_t>(width)).D(static_cast<uint32_t>(height)).W(1).W(bits);
  d.D(0).D(static_cast<uint32_t>(pixels)).D(0).D(0).D(0).D(0);
  Bytes b = d;
  for (size_t i = 0; i < pixels; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

TEST(RcFiles, BitmapsIconsAndCursorsFromTheirFiles) {
  TempDir dir;
  // A row of two 24-bit pixels takes 6 bytes and is padded to 8, so two rows need 16.
  Bytes dib = Dib(2, 2, 24, 16);
  // The 14-byte file header ends with the offset of the pixels, 14 + 40 = 54.
  Bytes bmp = Le().B('B').B('M').D(14 + dib.size()).D(0).D(54);
  bmp.insert(bmp.end(), dib.begin(), dib.end());
  dir.Write("pic.bmp", bmp);

  // An icon whose directory leaves planes and bits to the image.
  Bytes icon = Dib(16, 32, 4, 8);
  // The image starts at 22, after a 6-byte header and one 16-byte entry.
  Bytes ico = Le().W(0).W(1).W(1).B(16).B(16).B(16).B(0).W(0).W(0).D(icon.size()).D(22);
  ico.insert(ico.end(), icon.begin(), icon.end());
  dir.Write("app.ico", ico);

  Bytes cursorImage = Dib(32, 64, 1, 8);
  // Type 2 marks a cursor, and the entry holds the hot spot 3, 5 where an icon has planes and
  // bits.
  Bytes cur = Le().W(0).W(2).W(1).B(32).B(32).B(0).B(0).W(3).W(5).D(cursorImage.size()).D(22);
  cur.insert(cur.end(), cursorImage.begin(), cursorImage.end());
  dir.Write("hand.cur", cur);

  std::string source = dir.Write("files.rc",
                                 "100 BITMAP \"pic.bmp\"\n"
                                 "AppIcon ICON \"app.ico\"\n"
                                 "101 ICON \"app.ico\"\n"
                                 "102 CURSOR \"hand.cur\"\n");
  vrrc::Compilation c = vrrc::CompileFile(source);

  ASSERT_NE(Find(c, vrrc::kRtBitmap, 100), nullptr);
  // The resource is the file without its 14-byte file header.
  EXPECT_EQ(Find(c, vrrc::kRtBitmap, 100)->data, dib);

  // Every image gets its own number; the group names it.
  ASSERT_NE(Find(c, vrrc::kRtIcon, 1), nullptr);
  ASSERT_NE(Find(c, vrrc::kRtIcon, 2), nullptr);
  EXPECT_EQ(Find(c, vrrc::kRtIcon, 1)->data, icon);
  const vrrc::Resource* group = Find(c, vrrc::ResourceId::Of(vrrc::kRtGroupIcon), vrrc::ResourceId::Of(u"APPICON"));
  ASSERT_NE(group, nullptr);
  // Planes 1 and bits 4 come from the image header, as the entry in the file has zeros there. The
  // last word is the image number and replaces the file offset.
  EXPECT_EQ(group->data, Bytes(Le().W(0).W(1).W(1).B(16).B(16).B(16).B(0).W(1).W(4).D(icon.size()).W(1)));
  ASSERT_NE(Find(c, vrrc::kRtGroupIcon, 101), nullptr);
  EXPECT_EQ(Find(c, vrrc::kRtGroupIcon, 101)->data.back(), 0);  // names image 2
  // The number starts at byte 18: 6 bytes of header and 12 of the entry.
  EXPECT_EQ(Find(c, vrrc::kRtGroupIcon, 101)->data[18], 2);

  // A cursor image starts with its hot spot.
  ASSERT_NE(Find(c, vrrc::kRtCursor, 1), nullptr);
  Bytes cursorData = Le().W(3).W(5);
  cursorData.insert(cursorData.end(), cursorImage.begin(), cursorImage.end());
  EXPECT_EQ(Find(c, vrrc::kRtCursor, 1)->data, cursorData);
  ASSERT_NE(Find(c, vrrc::kRtGroupCursor, 102), nullptr);
  // Width and height are words here, with the doubled height of the image. The size includes the 4
  // bytes of hot spot: 4 + 48 = 52.
  EXPECT_EQ(Find(c, vrrc::kRtGroupCursor, 102)->data,
            Bytes(Le().W(0).W(2).W(1).W(32).W(64).W(1).W(1).D(cursorData.size()).W(1)));
  // The source plus one entry for each of the four statements, so app.ico, which two of them name,
  // counts twice.
  EXPECT_EQ(c.dependencies.size(), 5u);
}

TEST(RcBlock, DirectorySortedWithNamesAndAlignedPayloads) {
  auto res = [](vrrc::ResourceId type, vrrc::ResourceId name, uint16_t lang, size_t size) {
    vrrc::Resource r;
    r.type = type;
    r.name = name;
    r.language = lang;
    // Filling the data with its own size makes each payload recognizable in the block: three bytes
    // of 3, for instance.
    r.data.assign(size, static_cast<uint8_t>(size));
    return r;
  };
  using vrrc::ResourceId;
  std::vector<vrrc::Resource> in = {
      res(ResourceId::Of(10), ResourceId::Of(u"B"), 0, 3),
      res(ResourceId::Of(u"ZT"), ResourceId::Of(1), 0, 4),
      res(ResourceId::Of(10), ResourceId::Of(5), 0x409, 2),
      res(ResourceId::Of(10), ResourceId::Of(5), 0, 1),
  };
  Bytes block = vrrc::BuildBlock(in);
  Le e;
  // The 16-byte header is followed by four entries of 20 bytes, so the names begin at 96. The last
  // value is the length of the whole block, 124.
  e.Raw("VRES").W(1).W(16).D(4).D(124);
  // Entries are ordered by type, name and language, with numbers before names. An entry holds
  // these three, a zero word, and the offset and size of its data.
  e.D(10).D(5).W(0).W(0).D(108).D(1);
  e.D(10).D(5).W(0x409).W(0).D(112).D(2);
  // The high bit says that the rest is the offset of a name in the block and not a number.
  e.D(10).D(0x80000000u | 96).W(0).W(0).D(116).D(3);
  e.D(0x80000000u | 100).D(1).W(0).W(0).D(120).D(4);
  // Names have a length word and no terminator. "B" takes 96..99 and "ZT" 100..105, and padding to
  // 108 gives the offset of the first payload.
  e.W(1).W('B').W(2).W('Z').W('T').Align();
  e.B(1).Align().B(2).B(2).Align().B(3).B(3).B(3).Align().B(4).B(4).B(4).B(4);
  EXPECT_EQ(block, Bytes(e));

  // Repeats type, name and language of the first resource with other data. The file and line are
  // set on this copy alone, so the checks show that the later definition is the one blamed.
  in.push_back(res(ResourceId::Of(10), ResourceId::Of(u"B"), 0, 1));
  in.back().file = "two.rc";
  in.back().line = 7;
  try {
    vrrc::BuildBlock(in);
    FAIL() << "a resource defined twice must be refused";
  } catch (const vrrc::Error& err) {
    EXPECT_EQ(err.file(), "two.rc");
    EXPECT_EQ(err.line(), 7);
    EXPECT_NE(err.message().find("defined twice"), std::string::npos) << err.message();
  }
}

TEST(RcErrors, BadSourcesAreReportedAtTheirFileAndLine) {
  struct Case {
    const char* source;
    int line;
    // A part of the expected message, so the rest of the wording may change without breaking the
    // test.
    const char* message;
  };
  const Case cases[] = {
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"x\", 1, 2, 3\nEND\n", 3, "expected ','"},
      {"\n1 FOO 0, 0\n", 2, "unknown resource type 'FOO'"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", 4, "defined twice"},
      {"1 DIALOG 0, 0, 10, 10\nSTYLE WS_BOGUS\nBEGIN\nEND\n", 2, "undefined symbol 'WS_BOGUS'"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  BUTTONX \"a\", 1, 2, 3, 4, 5\nEND\n", 3, "unknown control statement"},
      {"1 DIALOG 0, 0, 40000, 10\nBEGIN\nEND\n", 1, "out of range"},
      {"1 DIALOG 0, 0, 10, 10\nSTYLE DS_SETFONT\nBEGIN\nEND\n", 1, "FONT"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 2, 3, 4, 5, 0, 0, 9\nEND\n", 3, "DIALOGEX"},
      {"STRINGTABLE\nBEGIN\n1 \"abc\nEND\n", 3, "newline in string"},
      {"STRINGTABLE BEGIN\n1 \"\xE4\xB8\xAD\"\nEND\n", 2, "U+4E2D"},
      {"STRINGTABLE BEGIN\n1 \"\xC3\x28\"\nEND\n", 2, "invalid UTF-8"},
      {"STRINGTABLE BEGIN\n1 \"\\q\"\nEND\n", 2, "unknown escape"},
      {"STRINGTABLE BEGIN\n1 \"ok\"\n", 3, "END"},
      {"#include \"nope.h\"\n", 1, "file not found: nope.h"},
      {"\n#error stop here\n", 2, "#error stop here"},
      {"#if 1\n", 1, "#if without #endif"},
      {"#endif\n", 1, "#endif without #if"},
      {"#define F(x) x\n", 1, "not supported"},
      {"#define A B\n#define B A\n1 RCDATA BEGIN A END\n", 3, "expands into itself"},
      {"#frobnicate\n", 1, "unknown directive"},
      {"1 RCDATA BEGIN 70000 END\n", 1, "WORD"},
      {"1 RCDATA BEGIN 1 / 0 END\n", 1, "division by zero"},
      {"1 RCDATA BEGIN 0x1FFFFFFFF END\n", 1, "32 bits"},
      {"0 RCDATA BEGIN 1 END\n", 1, "out of range"},
      {"1 ACCELERATORS\nBEGIN\n  \"^C\", 1, VIRTKEY\nEND\n", 3, "VIRTKEY"},
      {"1 ACCELERATORS\nBEGIN\n  \"C\", 1, SHIFT\nEND\n", 3, "SHIFT and CONTROL need VIRTKEY"},
      {"1 ACCELERATORS\nBEGIN\n  \"abc\", 1\nEND\n", 3, "one character"},
      {"1 ACCELERATORS\nBEGIN\n  \"a\", 1, WHATEVER\nEND\n", 3, "expected ASCII"},
      {"1 MENU\nBEGIN\n  POPUP \"x\"\n  BEGIN\n  END\nEND\n", 3, "POPUP without items"},
      {"1 MENU\nBEGIN\n  MENUITEM \"x\", 1, BOLD\nEND\n", 3, "expected a menu option"},
      {"1 MENU\nBEGIN\n  MENUITEM \"x\", 1\n  BOLD\nEND\n", 4, "expected MENUITEM"},
      {"1 BITMAP \"missing.bmp\"\n", 1, "file not found"},
      {"1 RCDATA BEGIN 1 ) END\n", 1, "expected a number"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\" 1, 2, 3, 4, 5\nEND\n", 3, "after the control text"},
      {"LANGUAGE 0x400, 1\n", 1, "language out of range"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Enough brackets to exhaust the stack of a recursive parser that has no depth limit, so an
  // ordinary error must come first.
  const std::string deep = "1 RCDATA BEGIN " + std::string(100000, '(') + "1 END\n";
  // Case keeps a bare pointer, so deep and popups have to outlive the list and stay unchanged once
  // they are added.
  all.push_back({deep.c_str(), 1, "nested too deeply"});
  std::string popups = "1 MENU BEGIN\n";
  for (int i = 0; i < 100; ++i) popups += "POPUP \"x\" BEGIN\n";
  all.push_back({popups.c_str(), 66, "nested too deeply"});
  for (const Case& c : all) {
    // Cut to 80 characters, since one of the sources is longer than 100000.
    SCOPED_TRACE(std::string(c.source).substr(0, 80));
    try {
      Compile(c.source);
      // Does not leave the function, unlike FAIL, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const vrrc::Error& e) {
      EXPECT_EQ(e.file(), "test.rc");
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(RcErrors, ErrorsInsideAHeaderNameTheHeader) {
  TempDir dir;
  std::string header = dir.Write("bad.h", "#define OK 1\n\n#define F(x) (x)\n");
  std::string source = dir.Write("main.rc", "#include \"bad.h\"\n");
  try {
    vrrc::CompileFile(source);
    FAIL() << "no error";
  } catch (const vrrc::Error& e) {
    // Compares just the last part of the path, because the folder is a new one for each run.
    EXPECT_EQ(fs::path(e.file()).filename(), "bad.h");
    // The macro with parameters stands on the third line of the header, while the source has a
    // single line, so the line number must be the header's own.
    EXPECT_EQ(e.line(), 3);
  }
}

}  // namespace rc_test
