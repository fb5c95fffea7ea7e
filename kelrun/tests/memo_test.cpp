// The Memo value: the variadic memo procedure, append and "+", comparisons refused, plain and
// RTF files and the clipboard (RTF through the rich-text engine); Binary's and Graphic's files
// and clipboard procedures.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "RTL/strprocs.h"
#include "numeric_fixtures.h"
#include "richtext/richtext.h"
#include "testsupport/hostfiles.h"
#include "windows.h"

namespace memo_test {
using namespace kelnum;

kelDatum* text(Slot& s, const char* t) {
  if (s.v()->table.handle) kelDestroy(s.v());
  kelInitString(s.v());
  kelAssignString(s.v(), t);
  return s.v();
}
kelDatum* memoOf(Slot& s, const char* t) {
  if (s.v()->table.handle) kelDestroy(s.v());
  kelInitMemo(s.v());
  kelAssignString(s.v(), t);
  return s.v();
}
int call(int number, int n, kelDatum** args, kelDatum* result) {
  return kelCallProcedure(std::uint16_t(kelClassMemo * 256 + number), n, args, result);
}

TEST(MemoValue, VariadicMemoJoinsItsArguments) {
  Slot a, b, c, r, bin, num;
  text(a, "a");
  text(b, "b");
  text(c, "c");
  kelInitAnyType(r.v());
  kelDatum* args[3] = {a.v(), b.v(), c.v()};
  ASSERT_EQ(call(6, 3, args, r.v()), 1);
  EXPECT_EQ(r.v()->classId, kelClassMemo);
  EXPECT_STREQ(kelTextOf(r.v()), "abc");
  // Numbers join as their text; a Binary is refused.
  smallInt(num, 42);
  kelDatum* mixed[2] = {a.v(), num.v()};
  call(6, 2, mixed, r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "a42");
  kelInitBinary(bin.v());
  kelMarkAssigned(bin.v());
  kelDatum* refused[2] = {a.v(), bin.v()};
  EXPECT_EQ(raisedId([&] { call(6, 2, refused, r.v()); }), 34837);
  EXPECT_EQ(call(6, 0, nullptr, r.v()), 1);  // no arguments: nothing happens
}

TEST(MemoValue, PlusAppendAndComparisons) {
  Slot l, r, z, e;
  memoOf(l, "first ");
  memoOf(r, "second");
  kelInitMemo(z.v());
  ASSERT_EQ(kelCallBinary(100, l.v(), r.v(), z.v()), 1);
  EXPECT_STREQ(kelTextOf(z.v()), "first second");
  EXPECT_STREQ(kelTextOf(l.v()), "first ");
  // Appending a blank value to an assigned Memo makes it blank.
  text(e, "");
  ASSERT_TRUE(kelIsBlank(e.v()));
  kelMemoAppendValue(z.v(), e.v(), 0);
  EXPECT_TRUE(kelIsBlank(z.v()));
  Slot lg;
  kelInitLogical(lg.v());
  for (int kind : {kelOpEqual, kelOpNotEqual, kelOpLess, kelOpGreater, kelOpLessEqual, kelOpGreaterEqual})
    EXPECT_EQ(raisedId([&] { kelDispatchBinary(kind, l.v(), r.v(), lg.v()); }), 34838) << kind;
  // The copy owns its own store.
  Slot copy;
  kelInitAnyType(copy.v());
  kelConvertInto(l.v(), copy.v());
  ASSERT_EQ(copy.v()->classId, kelClassMemo);
  kelAssignString(l.v(), "changed");
  EXPECT_STREQ(kelTextOf(copy.v()), "first ");
}

TEST(MemoValue, FilesAndClipboard) {
  const char* home = std::getenv("VANDREL_HOME");
  std::string path = std::string(home ? home : "/tmp") + "/memo_round_trip.txt";
  Slot m, name, back, r;
  memoOf(m, "several\r\nlines");
  text(name, path.c_str());
  kelInitAnyType(r.v());
  kelDatum* w[2] = {m.v(), name.v()};
  call(1, 2, w, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  kelInitAnyType(back.v());
  kelDatum* rd[2] = {back.v(), name.v()};
  call(0, 2, rd, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_STREQ(kelTextOf(back.v()), "several\r\nlines");
  std::remove(path.c_str());
  // A missing file: false, the warning 35063, the Memo unassigned.
  kelClearErrorStack();
  call(0, 2, rd, r.v());
  EXPECT_EQ(lg(r.v()), 0u);
  EXPECT_FALSE(kelIsAssigned(back.v()));
  ASSERT_EQ(kelWarningCount(), 1);
  EXPECT_EQ(kelWarningAt(0).messageId, 35063);
  kelClearErrorStack();

  Slot clip;
  kelDatum* c[1] = {m.v()};
  call(2, 1, c, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  kelInitMemo(clip.v());
  kelDatum* cr[1] = {clip.v()};
  call(3, 1, cr, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_STREQ(kelTextOf(clip.v()), "several\r\nlines");
}
}  // namespace memo_test

namespace memo_test {
using namespace kelnum;

// Binary: operators refused without promotion, a blank size of 0, a file round trip.
TEST(BinaryValue, OperatorsSizeAndFiles) {
  Slot a, b, z, r, name, back;
  kelInitBinary(a.v());
  kelSetToBlankValue(a.v());
  kelInitBinary(b.v());
  kelSetToBlankValue(b.v());
  kelInitLogical(z.v());
  for (int kind : {kelOpEqual, kelOpNotEqual, kelOpAnd}) {
    kelScriptError e = kelRaised([&] { kelDispatchBinary(kind, a.v(), b.v(), z.v()); });
    EXPECT_EQ(e.messageId, 34838) << kind;
    EXPECT_STREQ(e.text, kelOperatorName(kind));
    EXPECT_EQ(e.classA, unsigned(kelClassBinary));
    EXPECT_EQ(e.classB, unsigned(kelClassBinary));
  }
  EXPECT_EQ(raisedId([&] { kelDispatchNot(kelOpNot, a.v(), z.v()); }), 34838);
  kelInitAnyType(r.v());
  kelDatum* s[1] = {a.v()};
  kelCallProcedure(kelClassBinary * 256 + 8, 1, s, r.v());
  EXPECT_EQ(li(r.v()), 0);

  const char* home = std::getenv("VANDREL_HOME");
  std::string path = std::string(home ? home : "/tmp") + "/binary_round_trip.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite("\x01\x02\x00\x03", 1, 4, f);
  std::fclose(f);
  kelInitString(name.v());
  kelAssignString(name.v(), path.c_str());
  kelInitAnyType(back.v());
  kelDatum* rd[2] = {back.v(), name.v()};
  kelCallProcedure(kelClassBinary * 256 + 0, 2, rd, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  ASSERT_EQ(back.v()->classId, kelClassBinary);
  kelDatum* sz[1] = {back.v()};
  kelCallProcedure(kelClassBinary * 256 + 8, 1, sz, r.v());
  EXPECT_EQ(li(r.v()), 4);
  // A copy owns its own Blob.
  Slot copy;
  kelInitAnyType(copy.v());
  kelConvertInto(back.v(), copy.v());
  kelClear(back.v());
  kelDatum* cz[1] = {copy.v()};
  kelCallProcedure(kelClassBinary * 256 + 8, 1, cz, r.v());
  EXPECT_EQ(li(r.v()), 4);
  std::remove(path.c_str());
  kelClearErrorStack();
}
}  // namespace memo_test

namespace memo_test {
using namespace kelnum;

std::string homePath(const char* name) {
  const char* home = std::getenv("VANDREL_HOME");
  return std::string(home ? home : "/tmp") + "/" + name;
}
void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// readFromRTFFile (7) reads a document into the engine's store with its fonts and formats;
// writeToRTFFile (8) writes the store through the engine's writer. Copies share the formatted
// form, and texts joined to it keep it.
TEST(MemoValue, RtfFilesGoThroughTheTextEngine) {
  const std::string in = homePath("memo_in.rtf"), out = homePath("memo_out.rtf");
  const std::string document =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs28 Dear \\b reader\\b0 ,"
      "\\line caf\\u233e}\r\n";
  writeFile(in, document);
  Slot m, name, outName, r, copy, back;
  kelInitMemo(m.v());
  kelInitString(name.v());
  kelAssignString(name.v(), in.c_str());
  kelInitString(outName.v());
  kelAssignString(outName.v(), out.c_str());
  kelInitAnyType(r.v());
  kelDatum* rd[2] = {m.v(), name.v()};
  ASSERT_EQ(call(7, 2, rd, r.v()), 1);
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_STREQ(kelTextOf(m.v()), "Dear reader,\r\ncaf\xe9");
  kelDatum* wr[2] = {m.v(), outName.v()};
  ASSERT_EQ(call(8, 2, wr, r.v()), 1);
  EXPECT_EQ(lg(r.v()), 1u);
  const std::string written = vrtest::ReadHostFile(out);
  EXPECT_EQ(0u, written.find("{\\rtf1\\ansi"));
  for (const char* kept : {"Times New Roman", "\\fs28", "\\b", "\\'E9"})
    EXPECT_NE(std::string::npos, written.find(kept)) << kept << " in " << written;
  // What the writer wrote reads back to the same text.
  kelInitMemo(back.v());
  kelDatum* rb[2] = {back.v(), outName.v()};
  ASSERT_EQ(call(7, 2, rb, r.v()), 1);
  EXPECT_STREQ(kelTextOf(back.v()), "Dear reader,\r\ncaf\xe9");
  // A copy writes the same document; a text joined to the Memo keeps its formatting.
  kelInitAnyType(copy.v());
  kelConvertInto(m.v(), copy.v());
  kelDatum* wc[2] = {copy.v(), outName.v()};
  call(8, 2, wc, r.v());
  EXPECT_EQ(vrtest::ReadHostFile(out), written);
  Slot more;
  kelInitString(more.v());
  kelAssignString(more.v(), "!");
  kelMemoAppendValue(m.v(), more.v(), 4);
  EXPECT_STREQ(kelTextOf(m.v()), "Dear reader,\r\ncaf\xe9!");
  call(8, 2, wr, r.v());
  const std::string joined = vrtest::ReadHostFile(out);
  EXPECT_NE(std::string::npos, joined.find("Times New Roman"));
  EXPECT_NE(std::string::npos, joined.find("\\b"));
  // "+" of a plain Memo and the formatted one keeps the right operand's formatting.
  Slot plain, sum;
  memoOf(plain, "P: ");
  kelInitMemo(sum.v());
  ASSERT_EQ(kelCallBinary(100, plain.v(), copy.v(), sum.v()), 1);
  EXPECT_STREQ(kelTextOf(sum.v()), "P: Dear reader,\r\ncaf\xe9");
  kelDatum* ws[2] = {sum.v(), outName.v()};
  call(8, 2, ws, r.v());
  EXPECT_NE(std::string::npos, vrtest::ReadHostFile(out).find("Times New Roman"));
  // Changing the text in place drops the formatted form: the text is written in the default font.
  kelAssignString(copy.v(), "plain now");
  call(8, 2, wc, r.v());
  EXPECT_EQ(std::string::npos, vrtest::ReadHostFile(out).find("Times New Roman"));
  // The plain-text write is the text.
  call(1, 2, wr, r.v());
  EXPECT_EQ(vrtest::ReadHostFile(out), "Dear reader,\r\ncaf\xe9!");
  // A plain text written as RTF reads back as the same text.
  Slot text;
  memoOf(text, "line one\r\n{x}\\y\ttab \xe9");
  kelDatum* wt[2] = {text.v(), outName.v()};
  ASSERT_EQ(call(8, 2, wt, r.v()), 1);
  ASSERT_EQ(call(7, 2, rb, r.v()), 1);
  EXPECT_STREQ(kelTextOf(back.v()), "line one\r\n{x}\\y\ttab \xe9");
  // Files that are no RTF document of the ANSI set: false and 34825 (27443) logged, the Memo
  // unassigned.
  for (const char* bad : {"just text", "{\\rtf1\\mac x}", "{\\rtf1\\ansi x}}"}) {
    SCOPED_TRACE(bad);
    kelClearErrorStack();
    writeFile(in, bad);
    ASSERT_EQ(call(7, 2, rd, r.v()), 1);
    EXPECT_EQ(lg(r.v()), 0u);
    EXPECT_FALSE(kelIsAssigned(m.v()));
    ASSERT_GE(kelWarningCount(), 1);
    EXPECT_EQ(kelWarningAt(0).messageId, 34825);
  }
  // A missing file: false and 35063.
  kelClearErrorStack();
  std::remove(in.c_str());
  call(7, 2, rd, r.v());
  EXPECT_EQ(lg(r.v()), 0u);
  ASSERT_EQ(kelWarningCount(), 1);
  EXPECT_EQ(kelWarningAt(0).messageId, 35063);
  std::remove(out.c_str());
  kelClearErrorStack();
}

// Formatted memo bytes: the engine's native layout of a text block (as the database's own
// conversion from plain memos writes it) or a whole save with its runs and catalogues; fewer
// than 2 bytes are blank; a damaged block table answers the engine's code and leaves the Memo.
TEST(MemoValue, FormattedMemoBytes) {
  Slot m;
  memoOf(m, "before");
  const std::string textBlock("\x01\x00\x00\x00\x05\x00\x00\x00"
                              "ab\r\nc",
                              13);
  ASSERT_EQ(0, kelMemoFromFormatted(m.v(), textBlock.data(), textBlock.size(), 0, nullptr));
  EXPECT_STREQ(kelTextOf(m.v()), "ab\r\nc");
  std::string saved;
  ASSERT_EQ(0, kelFormattedOfText(kelTextOf(m.v()), 0, &saved, nullptr));
  Slot back;
  kelInitMemo(back.v());
  ASSERT_EQ(0, kelMemoFromFormatted(back.v(), saved.data(), saved.size(), 0, nullptr));
  EXPECT_STREQ(kelTextOf(back.v()), "ab\r\nc");
  ASSERT_EQ(0, kelMemoFromFormatted(back.v(), "x", 1, 0, nullptr));
  EXPECT_TRUE(kelIsBlank(back.v()));
  const std::string damaged("\x01\x00\x00\x00\x00\x00\x00\x80"
                            "ab",
                            10);  // a block of negative size
  EXPECT_EQ(ESERR_BADBLOCK, kelMemoFromFormatted(m.v(), damaged.data(), damaged.size(), 0, nullptr));
  EXPECT_STREQ(kelTextOf(m.v()), "ab\r\nc");
}

// The Memo's clipboard holds the text and the RTF form; reading prefers the RTF form.
TEST(MemoValue, ClipboardCarriesTheRtfForm) {
  const std::string in = homePath("memo_clip.rtf");
  writeFile(in, "{\\rtf1\\ansi bold \\b words\\b0}");
  Slot m, name, r, back;
  kelInitMemo(m.v());
  kelInitString(name.v());
  kelAssignString(name.v(), in.c_str());
  kelInitAnyType(r.v());
  kelDatum* rd[2] = {m.v(), name.v()};
  call(7, 2, rd, r.v());
  kelDatum* w[1] = {m.v()};
  call(2, 1, w, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  const UINT rich = RegisterClipboardFormatA("Rich Text Format");
  HANDLE t = GetClipboardData(CF_TEXT), f = GetClipboardData(rich);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(t)), "bold words");
  GlobalUnlock(t);
  // The RTF form is the engine's writing of the store.
  const std::string placed = static_cast<const char*>(GlobalLock(f));
  GlobalUnlock(f);
  EXPECT_EQ(0u, placed.find("{\\rtf1\\ansi"));
  EXPECT_NE(std::string::npos, placed.find("\\b\\cf1 words")) << placed;
  CloseClipboard();
  kelInitMemo(back.v());
  kelDatum* rb[1] = {back.v()};
  call(3, 1, rb, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_STREQ(kelTextOf(back.v()), "bold words");
  // A blank Memo places an empty text and an empty document.
  Slot blank;
  kelInitMemo(blank.v());
  kelSetToBlankValue(blank.v());
  kelDatum* wb[1] = {blank.v()};
  call(2, 1, wb, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  call(3, 1, rb, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_TRUE(kelIsBlank(back.v()));
  std::remove(in.c_str());
  kelClearErrorStack();
}

int binaryCall(int number, int n, kelDatum** args, kelDatum* result) {
  return kelCallProcedure(std::uint16_t(kelClassBinary * 256 + number), n, args, result);
}
kelDatum* str(Slot& s, const char* t) {
  if (s.v()->table.handle) kelDestroy(s.v());
  kelInitString(s.v());
  kelAssignString(s.v(), t);
  return s.v();
}

// Binary's clipboard procedures 2-7 by format names.
TEST(BinaryValue, ClipboardByFormatName) {
  const std::string path = homePath("binary_clip.bin");
  writeFile(path, std::string("ab\0c", 4));
  Slot b, name, r, fmt, back, names;
  kelInitAnyType(b.v());
  kelInitAnyType(r.v());
  kelDatum* rd[2] = {b.v(), str(name, path.c_str())};
  binaryCall(0, 2, rd, r.v());
  ASSERT_EQ(b.v()->classId, kelClassBinary);
  // To the clipboard as CF_WAVE (the name ignores case), then found by name.
  kelDatum* w[2] = {b.v(), str(fmt, "cf_wave")};
  ASSERT_EQ(binaryCall(2, 2, w, r.v()), 1);
  EXPECT_EQ(lg(r.v()), 1u);
  kelDatum* has[1] = {str(fmt, "CF_WAVE")};
  binaryCall(5, 1, has, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  has[0] = str(fmt, "CF_DIB");
  binaryCall(5, 1, has, r.v());
  EXPECT_EQ(lg(r.v()), 0u);
  kelInitArrayOf(names.v(), kelClassString, 0);  // formatNames is an Array[] String
  kelDatum* en[2] = {b.v(), names.v()};
  binaryCall(6, 2, en, r.v());
  EXPECT_EQ(r.v()->classId, kelClassSmallInt);
  ASSERT_EQ(kelSmallIntValue(r.v()), 1);
  EXPECT_STREQ(kelTextOf(kelArrayElementAt(names.v(), 0, 0)), "CF_WAVE");
  // Back from the clipboard: the same four bytes.
  kelInitBinary(back.v());
  kelDatum* rc[2] = {back.v(), str(fmt, "CF_WAVE")};
  binaryCall(3, 2, rc, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  kelDatum* sz[1] = {back.v()};
  binaryCall(8, 1, sz, r.v());
  EXPECT_EQ(li(r.v()), 4);
  // A name that is no format: reading gives false and a cleared receiver; writing uses the
  // forms engine's format.
  rc[1] = str(fmt, "No Such Format");
  binaryCall(3, 2, rc, r.v());
  EXPECT_EQ(lg(r.v()), 0u);
  EXPECT_FALSE(kelIsAssigned(back.v()));
  w[1] = fmt.v();
  binaryCall(2, 2, w, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  has[0] = str(fmt, "kaldorn form object");
  binaryCall(5, 1, has, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  // Registered formats are found by their names while they are on the clipboard.
  rc[1] = str(fmt, "KALDORN FORM OBJECT");
  binaryCall(3, 2, rc, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  // Erase: nothing is left.
  kelDatum* er[1] = {b.v()};
  binaryCall(4, 1, er, nullptr);
  binaryCall(7, 2, en, r.v());
  EXPECT_EQ(kelSmallIntValue(r.v()), 0);
  EXPECT_EQ(kelArrayCount(names.v()), 0u);
  std::remove(path.c_str());
  kelClearErrorStack();
}

// A 2 x 2 picture of 24 bits a pixel as a BMP file.
std::string smallBmp() {
  std::string dib(40, '\0');
  auto put32 = [&](std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
  };
  put32(dib, 0, 40);
  put32(dib, 4, 2);
  put32(dib, 8, 2);
  dib[12] = 1;   // planes
  dib[14] = 24;  // bits a pixel
  // Rows of 6 bytes padded to 8.
  dib += std::string("\x00\x00\xff\xff\xff\xff\x00\x00", 8);
  dib += std::string("\x00\xff\x00\xff\x00\x00\x00\x00", 8);
  std::string file(14, '\0');
  file[0] = 'B', file[1] = 'M';
  put32(file, 2, std::uint32_t(14 + dib.size()));
  put32(file, 10, 54);
  return file + dib;
}
// The same file as the picture services write it back: the image size filled in.
std::string smallBmpAsWritten() {
  std::string file = smallBmp();
  file[14 + 20] = 16;
  return file;
}
int graphicCall(int number, int n, kelDatum** args, kelDatum* result) {
  return kelCallProcedure(std::uint16_t(kelClassGraphic * 256 + number), n, args, result);
}

// Graphic: BMP files in and out, the clipboard, copies, refused operators and other formats.
TEST(GraphicValue, FilesAndClipboard) {
  const std::string in = homePath("picture_in.bmp"), out = homePath("picture_out.bmp");
  writeFile(in, smallBmp());
  Slot g, name, outName, r, kind, copy, back, z;
  kelInitAnyType(g.v());
  kelInitAnyType(r.v());
  kelDatum* rd[2] = {g.v(), str(name, in.c_str())};
  ASSERT_EQ(graphicCall(0, 2, rd, r.v()), 1);
  EXPECT_EQ(lg(r.v()), 1u);
  ASSERT_EQ(g.v()->classId, kelClassGraphic);
  EXPECT_TRUE(kelIsAssigned(g.v()));
  // Written with a file type: still BMP, the file read with its image size filled in.
  kelInitSmallIntWith(kind.v(), 3);
  kelDatum* wr[3] = {g.v(), str(outName, out.c_str()), kind.v()};
  ASSERT_EQ(graphicCall(2, 3, wr, r.v()), 1);
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_EQ(vrtest::ReadHostFile(out), smallBmpAsWritten());
  // The String size of a Graphic is its image data size.
  kelDatum* sz[1] = {g.v()};
  kelCallProcedure(kelClassString * 256 + 17, 1, sz, r.v());
  EXPECT_EQ(li(r.v()), 16);
  // A copy owns its own picture.
  kelInitAnyType(copy.v());
  kelConvertInto(g.v(), copy.v());
  kelDatum* wc[2] = {copy.v(), outName.v()};
  std::remove(out.c_str());
  graphicCall(1, 2, wc, r.v());
  EXPECT_EQ(vrtest::ReadHostFile(out), smallBmpAsWritten());
  // Through the clipboard.
  kelDatum* wcb[1] = {g.v()};
  graphicCall(5, 1, wcb, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  kelInitGraphic(back.v());
  kelDatum* rcb[1] = {back.v()};
  graphicCall(4, 1, rcb, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  kelDatum* wb[2] = {back.v(), outName.v()};
  std::remove(out.c_str());
  graphicCall(1, 2, wb, r.v());
  EXPECT_EQ(vrtest::ReadHostFile(out), smallBmpAsWritten());
  // "=" between pictures is refused.
  kelInitLogical(z.v());
  kelScriptError e = kelRaised([&] { kelDispatchBinary(kelOpEqual, g.v(), back.v(), z.v()); });
  EXPECT_EQ(e.messageId, 34838);
  EXPECT_EQ(e.classA, unsigned(kelClassGraphic));
  // Formats without a decoder and unknown ones: false, 34825 logged, the receiver cleared.
  for (const char* other : {"picture.gif", "picture.png", "missing.bmp"}) {
    SCOPED_TRACE(other);
    kelClearErrorStack();
    const std::string p = homePath(other);
    if (std::string(other) != "missing.bmp") writeFile(p, "GIF89a");
    rd[1] = str(name, p.c_str());
    ASSERT_EQ(graphicCall(0, 2, rd, r.v()), 1);
    EXPECT_EQ(lg(r.v()), 0u);
    EXPECT_FALSE(kelIsAssigned(g.v()));
    ASSERT_GE(kelWarningCount(), 1);
    EXPECT_EQ(kelWarningAt(0).messageId, 34825);
    std::remove(p.c_str());
  }
  // Files whose header does not fit their bytes are refused like other files that hold no
  // picture: a colour count whose table size wraps in 32 bits, more colours than the pixels
  // name, a header that claims 1000 x 1000 pixels.
  struct Lie {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } lies[] = {{"colour count wrapping", 14 + 32, 0x40000001u},
              {"300 colours", 14 + 32, 300},
              {"1000 x 1000 pixels", 14 + 4, 1000}};
  for (const Lie& l : lies) {
    SCOPED_TRACE(l.what);
    kelClearErrorStack();
    std::string bad = smallBmp();
    for (int i = 0; i < 4; ++i) bad[l.at + i] = char(l.value >> (8 * i));
    if (l.at == 14 + 4)
      for (int i = 0; i < 4; ++i) bad[14 + 8 + i] = char(l.value >> (8 * i));
    const std::string p = homePath("lying.bmp");
    writeFile(p, bad);
    rd[1] = str(name, p.c_str());
    ASSERT_EQ(graphicCall(0, 2, rd, r.v()), 1);
    EXPECT_EQ(lg(r.v()), 0u);
    EXPECT_FALSE(kelIsAssigned(g.v()));
    std::remove(p.c_str());
  }
  // Writing an empty picture is the parameter error.
  kelClearErrorStack();
  Slot empty;
  kelInitGraphic(empty.v());
  kelSetToBlankValue(empty.v());
  kelDatum* we[2] = {empty.v(), outName.v()};
  EXPECT_EQ(raisedId([&] { graphicCall(1, 2, we, r.v()); }), 34840);
  std::remove(in.c_str());
  std::remove(out.c_str());
  kelClearErrorStack();
}
}  // namespace memo_test
