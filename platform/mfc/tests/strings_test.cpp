// The text class: parts, finding, changing, comparing, formatting by the Windows rules and
// loading from resources.
#include <gtest/gtest.h>

#include <cstring>

#include "mfc/mfc.h"

namespace strings_test {

// Pins down what callers of CString may rely on, one group of operations to a test. The early
// tests work on values alone and compare each result with a literal, so most edge cases (negative,
// oversized, empty and null arguments) sit next to the ordinary ones. The resource tests share one
// library, loaded once for their suite, and reach its texts either by making its module state
// current or by naming the module. Steps within a test often build on the text the previous step
// left, so their order matters.
struct PartCase {
  const char* what;
  CString result;
  const char* expected;
};

TEST(CStringTest, PartsClipToTheText) {
  CString s("Vandrel");
  // A negative start is moved to 0 before the count is applied: Mid(-3,2) still gives two
  // characters, "Va", rather than losing the part before the text.
  const PartCase cases[] = {
      {"Mid(2)", s.Mid(2), "ndrel"},
      {"Mid(2,3)", s.Mid(2, 3), "ndr"},
      {"Mid(-3,2) starts at 0", s.Mid(-3, 2), "Va"},
      {"Mid(5,100) stops at the end", s.Mid(5, 100), "el"},
      {"Mid(7) at the end", s.Mid(7), ""},
      {"Mid(50) beyond the end", s.Mid(50), ""},
      {"Mid(1,-2)", s.Mid(1, -2), ""},
      {"Left(3)", s.Left(3), "Van"},
      {"Left(-1)", s.Left(-1), ""},
      {"Left(99)", s.Left(99), "Vandrel"},
      {"Right(3)", s.Right(3), "rel"},
      {"Right(0)", s.Right(0), ""},
      {"Right(99)", s.Right(99), "Vandrel"},
      {"SpanIncluding", CString("aabbcx").SpanIncluding("ab"), "aabb"},
      {"SpanExcluding", CString("key=value").SpanExcluding("=;"), "key"},
  };
  for (const PartCase& c : cases) EXPECT_STREQ(c.result, c.expected) << c.what;
}

TEST(CStringTest, FindingGivesMinusOneWhenAbsent) {
  CString s("a.b.c");
  EXPECT_EQ(s.Find('.'), 1);
  // The start index is included in the search: from 2 the next dot is at 3, and from 4 only "c" is
  // left.
  EXPECT_EQ(s.Find('.', 2), 3);
  EXPECT_EQ(s.Find('.', 4), -1);
  EXPECT_EQ(s.Find('.', 99), -1);
  EXPECT_EQ(s.Find("b.c"), 2);
  EXPECT_EQ(s.Find("", 5), 5);
  EXPECT_EQ(s.Find("x"), -1);
  EXPECT_EQ(s.Find(static_cast<LPCSTR>(nullptr)), -1);
  EXPECT_EQ(s.ReverseFind('.'), 3);
  EXPECT_EQ(s.ReverseFind('z'), -1);
  // The earliest position in the text wins, not the order of the set: 'b' at 2 comes before 'c' at
  // 4.
  EXPECT_EQ(s.FindOneOf("cb"), 2);
  EXPECT_EQ(s.FindOneOf(""), -1);
}

TEST(CStringTest, ChangingOperations) {
  CString s("  one two one  ");
  s.Trim();
  EXPECT_STREQ(s, "one two one");
  EXPECT_EQ(s.Replace("one", "three"), 2);
  EXPECT_STREQ(s, "three two three");
  EXPECT_EQ(s.Replace("", "x"), 0);
  // Replacing with a text that holds the old one does not loop.
  CString grow("aa");
  EXPECT_EQ(grow.Replace("a", "aa"), 2);
  EXPECT_STREQ(grow, "aaaa");
  EXPECT_EQ(s.Remove('e'), 4);
  EXPECT_STREQ(s, "thr two thr");
  s.Insert(0, "<");
  s.Insert(999, '>');
  EXPECT_STREQ(s, "<thr two thr>");
  // Removes the four characters "thr " from index 1; the next call starts at 7 and its count of
  // 100 stops at the end.
  s.Delete(1, 4);
  EXPECT_STREQ(s, "<two thr>");
  s.Delete(7, 100);
  EXPECT_STREQ(s, "<two th");
  CString t("xx-value-xx");
  t.Trim('x');
  EXPECT_STREQ(t, "-value-");
  // The argument is a set of characters, not a suffix: '-' goes, then 'e', and 'u' ends the
  // trimming.
  t.TrimRight("-e");
  EXPECT_STREQ(t, "-valu");
  CString w("Caf\xE9");
  w.MakeUpper();
  EXPECT_STREQ(w, "CAF\xC9");  // upper case by the ANSI code page
  w.MakeReverse();
  // The literal is split because a hex escape takes every hex digit that follows, and F, A and C
  // are hex digits.
  EXPECT_STREQ(w,
               "\xC9"
               "FAC");
}

TEST(CStringTest, Comparing) {
  EXPECT_EQ(CString("abc").Compare("abd"), -1);
  EXPECT_EQ(CString("abc").Compare("abc"), 0);
  EXPECT_EQ(CString("b").Compare("B"), 1);  // exact: byte order
  EXPECT_EQ(CString("caf\xE9").CompareNoCase("CAF\xC9"), 0);
  EXPECT_EQ(CString("a").CompareNoCase("B"), -1);
  EXPECT_TRUE(CString("x") == "x");
  EXPECT_TRUE(CString("x") != CString("y"));
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_EQ(CString("x").Compare(nullptr), 1);
}

TEST(CStringTest, FormatFollowsTheWindowsLengthRules) {
  CString s;
  LONG negative = -5;
  DWORD big = 0xFFFFFFFFu;
  s.Format("%ld|%lu|%lx", negative, big, big);  // "l" is 32 bits, as on Windows
  EXPECT_STREQ(s, "-5|4294967295|ffffffff");
  s.Format("%I64d|%I64u|%lld", static_cast<LONGLONG>(-1234567890123LL), static_cast<ULONGLONG>(1ULL << 40),
           static_cast<LONGLONG>(7));
  EXPECT_STREQ(s, "-1234567890123|1099511627776|7");
  s.Format("[%5s][%-4d][%04X][%.2f][%c%%]", "ab", 7, 255u, 3.14159, 'z');
  EXPECT_STREQ(s, "[   ab][7   ][00FF][3.14][z%]");
  // Each star takes its own int ahead of the value: width 4 for 9, then precision 2 for "abcdef".
  s.Format("%*d|%.*s", 4, 9, 2, "abcdef");
  EXPECT_STREQ(s, "   9|ab");
  s.Format("%s", static_cast<LPCSTR>(nullptr));
  EXPECT_STREQ(s, "(null)");
  const WCHAR wide[] = {u'W', u'i', 0xE9, 0};
  s.Format("%S|%ls|%C", wide, wide, static_cast<int>(u'Q'));
  EXPECT_STREQ(s, "Wi\xE9|Wi\xE9|Q");
  // 70000 - 65536 = 4464.
  s.Format("%hd|%hu", 70000, 70000);  // truncated to 16 bits
  EXPECT_STREQ(s, "4464|4464");
  s.AppendFormat("+%d", 1);
  EXPECT_STREQ(s, "4464|4464+1");
  std::string longText(3000, 'x');
  s.Format("<%s>", longText.c_str());
  EXPECT_EQ(s.GetLength(), 3002);
}

TEST(CStringTest, IndexOutOfRangeRaisesInvalidArgument) {
  CString s("ab");
  EXPECT_EQ(s[1], 'b');
  // Index 2 equals the length, so even the position of the terminator is refused.
  for (int index : {-1, 2, 100}) {
    bool raised = false;
    try {
      (void)s.GetAt(index);
    } catch (CException* e) {
      raised = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
      // The exception arrives as a pointer and the catcher has to dispose of it.
      e->Delete();
    }
    EXPECT_TRUE(raised) << index;
  }
}

TEST(CStringTest, BufferAccess) {
  CString s;
  LPSTR p = s.GetBuffer(10);
  std::strcpy(p, "abc");
  // Without an argument the length is taken from the terminator that strcpy wrote; the later
  // ReleaseBuffer(1) sets it outright.
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 3);
  p = s.GetBufferSetLength(2);
  s.ReleaseBuffer(1);
  EXPECT_STREQ(s, "a");
  BSTR b = CString("\xE9t\xE9").AllocSysString();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[0], 0xE9);
  SysFreeString(b);
}

class CStringResourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = LoadLibraryA("VRMFCTST.DLL"); }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
  }
  static HMODULE module_;
};
HMODULE CStringResourceTest::module_ = nullptr;

TEST_F(CStringResourceTest, LoadsFromTheCurrentResourceModule) {
  ASSERT_NE(module_, nullptr);
  AFX_MODULE_STATE library(module_, "test library");
  CString s;
  {
    AFX_MANAGE_STATE(&library);
    EXPECT_EQ(AfxGetResourceHandle(), module_);
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_STREQ(s, "Value %d of %s");
    // The format itself comes from text 101, so this too needs the library's state to be current.
    s.Format(101, 3, "four");
    EXPECT_STREQ(s, "Value 3 of four");
    // A missing text gives false and an empty string.
    EXPECT_FALSE(s.LoadString(9999));
    EXPECT_TRUE(s.IsEmpty());
  }
  // Outside the scope the program's module state is current again.
  EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
  {
    AFX_MANAGE_STATE(&library);
    // The pointer carries a number instead of an address, and the constructor loads that text.
    CString byId(MAKEINTRESOURCEA(101));
    EXPECT_STREQ(byId, "Value %d of %s");
  }
  EXPECT_TRUE(s.LoadString(module_, 100));
  EXPECT_STREQ(s, "Test Desktop\nDesk");
}

}  // namespace strings_test
