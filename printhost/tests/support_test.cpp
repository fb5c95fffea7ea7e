// Fixed-point helpers, scaling, encodings, titles, the block array, the rounded-rectangle
// outline and OLE dates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "mfc/object.h"
#include "printhost/server.h"
#include "printhost/support.h"
#include "vrplat/hostpath.h"
#include "win32/file.h"
#include "win32/module.h"

namespace support_test {

using namespace printhost;

// Drives the helpers with inputs at their edges, where rounding, saturation, cut-off text and
// short reads show, and compares the answers with worked results. Arithmetic and encodings are
// plain calls without state. The tests of the default title, the chunked reads and the spool
// folder change the resource handle, a file on disk or the umask, and put that back at their end.
// Recorder turns the calls an outline makes into lines of text, so a whole path compares as one
// list.
TEST(FixedPoint, QuotientsAndProductsSaturateWithTheirStatus) {
  // A failed operation still stores a result, the limit on the side of the true value: 5/0 gives
  // 0x7FFFFFFF, -5/0 gives INT32_MIN. The second operand of RoundedQuotient and SaturatedProduct
  // counts by its low 16 bits, signed, so 0x10002 divides as 2 and 0x8000 multiplies as -32768.
  // FixedQuotient answers with 16 fraction bits: 2/3 is 43690.67, rounded to 0xAAAB.
  struct Case {
    const char* what;
    uint32_t (*op)(int32_t, int32_t, int32_t*);
    int32_t a, b, result;
    uint32_t status;
  } cases[] = {
      {"7/2", RoundedQuotient, 7, 2, 4, kFixedOk},
      {"-7/2", RoundedQuotient, -7, 2, -4, kFixedOk},
      {"5/0", RoundedQuotient, 5, 0, 0x7FFFFFFF, kFixedDivideByZero},
      {"-5/0", RoundedQuotient, -5, 0, INT32_MIN, kFixedDivideByZero},
      {"7/3", RoundedQuotient, 7, 3, 2, kFixedOk},
      {"divisor read as 16 bits", RoundedQuotient, 10, 0x10002, 5, kFixedOk},
      {"min/-1", RoundedQuotient, INT32_MIN, -1, 0x7FFFFFFF, kFixedOverflow},
      {"0x10000*-32768", SaturatedProduct, 0x10000, 0x8000, INT32_MIN, kFixedOk},
      {"0x10000*32767", SaturatedProduct, 0x10000, 0x7FFF, 0x7FFF0000, kFixedOk},
      {"0x10001*-32768", SaturatedProduct, 0x10001, 0x8000, INT32_MIN, kFixedOverflow},
      {"0x20000*0x4000", SaturatedProduct, 0x20000, 0x4000, 0x7FFFFFFF, kFixedOverflow},
      {"0*x", SaturatedProduct, 0, 5, 0, kFixedOk},
      {"1/2", FixedQuotient, 1, 2, 0x8000, kFixedOk},
      {"-3/2", FixedQuotient, -3, 2, -0x18000, kFixedOk},
      {"1/3 rounded", FixedQuotient, 1, 3, 0x5555, kFixedOk},
      {"2/3 rounded up", FixedQuotient, 2, 3, 0xAAAB, kFixedOk},
      {"0x8000/1", FixedQuotient, 0x8000, 1, 0x7FFFFFFF, kFixedOverflow},
      {"-0x8000/1", FixedQuotient, -0x8000, 1, INT32_MIN, kFixedOk},
      {"1/0", FixedQuotient, 1, 0, 0x7FFFFFFF, kFixedDivideByZero},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so an operation that answers a status without storing a result fails.
    int32_t result = 12345;
    EXPECT_EQ(c.op(c.a, c.b, &result), c.status) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
}

TEST(Scaling, HalvesRoundAwayFromZero) {
  // -2.5 goes to -3 as 2.5 goes to 3, so lengths on both sides of zero scale alike. The first and
  // fourth arguments multiply, the middle two divide: 1200 x 300 / 1200 is 300.
  EXPECT_EQ(ScaleRound(-5, 2, 1, 1), -3);
  EXPECT_EQ(ScaleRound(5, 2, 1, 1), 3);
  EXPECT_EQ(ScaleRound(1200, 1200, 1, 300), 300);  // spool units to a 300 dpi device
  EXPECT_EQ(ScaleRound(599, 1200, 1, 1), 0);
  EXPECT_EQ(ScaleRound(600, 1200, 1, 1), 1);
  EXPECT_EQ(ScaleRound(30, 2, 3, 1), 5);  // 30 / 3 / 2
  EXPECT_EQ(ScaleRound2(-5, 1, 0, 2), -3);
  EXPECT_EQ(ScaleRound2(3, 2, 2, 4), 3);
  // Zeros in the last two places leave the plain product of 7 and 3 instead of dividing by zero.
  EXPECT_EQ(ScaleRound2(7, 3, 0, 0), 21);
}

std::string Ascii85(const std::string& bytes, size_t capacity = 512) {
  // The text overwrites the bytes it is made from, so the buffer needs room for the longer result.
  // The filler 0xEE after the bytes ensures that the zero checked below was written by the
  // encoder.
  std::string buffer(capacity, '\xEE');
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  size_t n = Ascii85InPlace(buffer.data(), capacity, bytes.size());
  EXPECT_EQ(buffer[n], 0);
  return buffer.substr(0, n);
}

TEST(Encodings, Ascii85GroupsTailsAndLines) {
  EXPECT_EQ(Ascii85(std::string(4, '\0')), "z");
  // A short last group of n bytes gives n + 1 characters: one byte gives two, the three zero bytes
  // below give four.
  EXPECT_EQ(Ascii85("\x80"), "J,");
  EXPECT_EQ(Ascii85("Man "), "9jqo^");
  EXPECT_EQ(Ascii85(std::string(3, '\0')), "!!!!") << "a short last group is no z";
  // 64 bytes are 16 groups of five characters, 80 in all, and the line feed after the fifteenth
  // group makes 81.
  std::string long85 = Ascii85(std::string(64, '\xFF'));
  EXPECT_EQ(long85.size(), 80u + 1);
  EXPECT_EQ(long85[75], '\n') << "a line feed after the group that reaches 75";
  // Five characters and the closing zero need six bytes, one more than the capacity.
  EXPECT_EQ(Ascii85("Man ", 5), "") << "what does not fit leaves empty text";
}

TEST(Encodings, HexadecimalInPlace) {
  char buffer[8] = {'\xAB', '\x01', 'x', 'x', 'x'};
  // The 4 counts digits, so two bytes are read. The fifth place holds an x beforehand, so the zero
  // that ends the text must come from the call.
  HexInPlace(buffer, 4);
  EXPECT_STREQ(buffer, "AB01");
}

TEST(Titles, ShortenedToFitAndMarked) {
  EXPECT_EQ(ShortenTitle("abcdef", 6), "abcde") << "p characters without backslash lose one";
  EXPECT_EQ(ShortenTitle("abcde", 6), "abcde");
  EXPECT_EQ(ShortenTitle("folder\\document.txt", 10), "document.t");
  const std::string path = "C:\\data\\reports\\year\\march.rpt";  // 30 characters
  // With the last folder replaced by dots the path has 29 characters, which is under the limit of
  // 30. A limit of 25 needs a second folder gone, leaving 21.
  EXPECT_EQ(ShortenTitle(path, 30), "C:\\data\\reports\\...\\march.rpt");
  EXPECT_EQ(ShortenTitle(path, 25), "C:\\data\\...\\march.rpt") << "folders give way from the end";
  // This form has 16 characters: it passes under 17 but no longer under 16, the next case.
  EXPECT_EQ(ShortenTitle(path, 17), "C:\\...\\march.rpt");
  EXPECT_EQ(ShortenTitle(path, 16), "\\march.rpt") << "none short enough: the last part alone";
  EXPECT_EQ(ShortenTitle(path, 31), path);
  std::string marked = MarkedTitle("Letter", 7, 40);
  // The gap between title and mark is filled, so the mark ends at character 39 and leaves one of
  // the 40 places for the zero.
  EXPECT_EQ(marked.size(), 39u);
  EXPECT_EQ(marked.substr(0, 6), "Letter");
  EXPECT_EQ(marked.substr(39 - 7), "[SKP#7]");
  char copy[4];
  CodePageCopy(copy, "abcdef", sizeof(copy));
  EXPECT_STREQ(copy, "abc");
}

TEST(Titles, DefaultTitleIsTheBundlesTextCutToItsBuffer) {
  // The text is looked up in the module that is the resource handle at the time. The old handle is
  // kept here and set again before the bundle is freed, or later lookups would go to an unloaded
  // module.
  HINSTANCE before = AfxGetResourceHandle();
  HMODULE english = LoadLibraryExA("PrintHost110EN.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(english, nullptr);
  AfxSetResourceHandle(english);
  WCHAR title[64];
  EXPECT_EQ(DefaultJobTitle(title, sizeof title), 21);
  EXPECT_EQ(std::u16string(title), u"Tolvo Office Document");
  WCHAR small[8];
  EXPECT_EQ(DefaultJobTitle(small, 12), 5) << "12 bytes hold five characters and the zero";
  EXPECT_EQ(std::u16string(small), u"Tolvo");
  EXPECT_EQ(DefaultJobTitle(small, 1), 0);
  AfxSetResourceHandle(GetModuleHandleA(nullptr));  // the program, which has no texts
  // A character left in the buffer shows that a missing text still empties it.
  title[0] = u'x';
  EXPECT_EQ(DefaultJobTitle(title, sizeof title), 0) << "no bundle, no text";
  EXPECT_EQ(title[0], 0);
  AfxSetResourceHandle(before);
  FreeLibrary(english);
}

TEST(ChunkedReads, ReadWholeAcrossBoundariesAndStopAtTheEnd) {
  const char* path = "C:\\PHCHUNK.BIN";
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD wrote = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &wrote, nullptr);
  CloseHandle(f);
  std::vector<char> buffer(300000);
  f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(ChunkedRead(f, buffer.data() + 12345, 150000), 150000);
  EXPECT_EQ(std::memcmp(buffer.data() + 12345, bytes.data(), 150000), 0);
  // 150,000 of the 200,000 bytes were read through this handle, so 50,000 remain. Running out
  // answers the count that came, while a bad handle answers -1.
  EXPECT_EQ(ChunkedRead(f, buffer.data(), 100000), 50000) << "a short read ends it";
  CloseHandle(f);
  EXPECT_EQ(ChunkedRead(INVALID_HANDLE_VALUE, buffer.data(), 10), -1);
  DeleteFileA(path);
}

TEST(BlockArrays, AddReadTruncateAndClear) {
  // The block size is in bytes, so a block holds four ints and 300 of them fill 75 blocks.
  BlockArray a(sizeof(int), 4 * sizeof(int));
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(a.Add(&i));
  EXPECT_EQ(a.Count(), 300u);
  EXPECT_EQ(a.TableSize(), 128u);  // 75 blocks in a table grown by 64
  int v = -1;
  ASSERT_TRUE(a.CopyOut(299, &v));
  EXPECT_EQ(v, 299);
  EXPECT_EQ(a.At(300), nullptr);
  a.Truncate(10);
  EXPECT_EQ(a.Count(), 10u);
  // Ten elements need three blocks, so the table goes back to one step of 64.
  EXPECT_EQ(a.TableSize(), 64u);
  EXPECT_EQ(*static_cast<int*>(a.At(9)), 9);
  a.Clear();
  EXPECT_EQ(a.Count(), 0u);
}

// Keeps the end point of a call, rounded to whole units; the control points of a curve are dropped
// and so not checked.
struct Recorder : PathSink {
  std::vector<std::string> calls;
  double x = 0, y = 0;
  void NewPath() override { calls.push_back("new"); }
  void MoveTo(double px, double py) override {
    calls.push_back("move " + Point(px, py));
    x = px, y = py;
  }
  void LineTo(double px, double py) override {
    calls.push_back("line " + Point(px, py));
    x = px, y = py;
  }
  void CurveTo(double, double, double, double, double px, double py) override {
    calls.push_back("curve " + Point(px, py));
    x = px, y = py;
  }
  void ClosePath() override { calls.push_back("close"); }
  void Paint(uint32_t flags) override { calls.push_back("paint " + std::to_string(flags)); }
  static std::string Point(double px, double py) {
    return std::to_string(std::lround(px)) + "," + std::to_string(std::lround(py));
  }
};

TEST(RoundedRectangles, OutlineRunsRoundTheCornersBetweenItsSides) {
  Recorder r;
  ASSERT_EQ(RoundedRectangleOutline(r, 3, 100, 80, 0, 0, 10, 20), 0);  // corners given the wrong way round
  // The corners are put in order first, then the path starts below the top right corner by the
  // vertical radius of 20. The right side from 100,60 back to 100,20 has no line call, because
  // closing the path draws it.
  EXPECT_EQ(r.calls,
            (std::vector<std::string>{"new", "move 100,20", "curve 90,0", "line 10,0", "curve 0,20", "line 0,60",
                                      "curve 10,80", "line 90,80", "curve 100,60", "close", "paint 3"}));
  Recorder square;
  RoundedRectangleOutline(square, 0, 0, 0, 5, 5, 0, 0);
  // The eleven calls of the rounded outline less its four curves.
  EXPECT_EQ(square.calls.size(), 7u) << "no radius, no curves";
}

TEST(OleDates, ConvertBothWays) {
  SYSTEMTIME t{};
  t.wYear = 1899, t.wMonth = 12, t.wDay = 30;
  EXPECT_EQ(OleDateOf(t), 0.0);
  t = SYSTEMTIME{};
  t.wYear = 2026, t.wMonth = 12, t.wDay = 16, t.wHour = 18;
  double d = OleDateOf(t);
  // Whole days since 30 December 1899, plus 18 of 24 hours as 0.75.
  EXPECT_DOUBLE_EQ(d, 46372.75);
  SYSTEMTIME back = SystemTimeOfOleDate(d);
  EXPECT_EQ(back.wYear, 2026);
  EXPECT_EQ(back.wMonth, 12);
  EXPECT_EQ(back.wDay, 16);
  EXPECT_EQ(back.wHour, 18);
  EXPECT_EQ(back.wDayOfWeek, 3);  // a Wednesday
}

// The spool folder, for the jobs' copies, is its user's alone, also when it was there before
// with a wider mode.
TEST(SpoolFolder, IsItsUsersAlone) {
  // Under a umask of 022 a folder made with default rights would be open to reading by others, so
  // 0700 below shows that the mode is set on purpose. The mask belongs to the whole process and is
  // put back at the end.
  const mode_t umaskBefore = umask(022);
  std::string host;
  ASSERT_TRUE(vrplat::HostPathOf(SpoolFolder().c_str(), host));
  struct stat st {};
  ASSERT_EQ(0, stat(host.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777) << "made";
  ASSERT_EQ(0, chmod(host.c_str(), 0755));
  SpoolFolder();
  ASSERT_EQ(0, stat(host.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777) << "kept so";
  umask(umaskBefore);
}

}  // namespace support_test
