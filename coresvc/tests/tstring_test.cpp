// TString and its shared buffer TUString: kinds, sharing, reuse, in-place conversion and
// lent BSTRs.
#include "tstring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

namespace tstring_test {

// "Grüße €" in code page 1252 and in UTF-16: conversions go through the code page.
const char kAnsi[] =
    "Gr\xFC\xDF"
    "e \x80";
const WCHAR kWide[] = u"Gr\u00FC\u00DFe \u20AC";
const int kLength = 7;

std::u16string Wide(LPCWSTR text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// The buffer's fields, read by value (they are packed).
DWORD Kind(const TUString* b) { return b->kind; }
LONG Count(const TUString* b) { return b->count; }
const void* Data(const TUString* b) { return b->data; }

// Whether a BSTR is still allocated, as the heap beneath answers (a BSTR's block starts at its
// length word). The heap keeps its blocks reachable, so a lost BSTR never shows to a leak
// checker; it shows here. Asked right after the call that should free it, before anything
// else is allocated, so the address cannot have been handed out again.
bool Alive(BSTR b) {
  return HeapSize(GetProcessHeap(), 0, reinterpret_cast<BYTE*>(b) - sizeof(DWORD)) != static_cast<SIZE_T>(-1);
}

// A TString whose buffer holds kAnsi / kWide in the given kind. Lent BSTRs stay alive (and
// are freed) with the fixture.
class TStringKinds : public ::testing::Test {
 protected:
  ~TStringKinds() override {
    for (BSTR b : lent_) SysFreeString(b);
  }

  TString Make(DWORD kind) {
    switch (kind) {
      case TUString::kindAnsiRef: return TString(kAnsi);
      case TUString::kindAnsi: {
        TString s;
        s = ansiCopy_;
        return s;
      }
      case TUString::kindWideRef: return TString(kWide);
      case TUString::kindWide: {
        TString s;
        s = wideCopy_;
        return s;
      }
      case TUString::kindBstr: return TString(SysAllocString(kWide), FALSE);
      case TUString::kindBstrLent: {
        BSTR b = SysAllocString(kWide);
        lent_.push_back(b);
        TString s(b, TRUE);
        --*s.Buffer();  // the test plays no lender: give up the lender's reference
        return s;
      }
      case TUString::kindString: {
        TString inner(kAnsi);
        TString s;
        s = inner;
        return s;
      }
      default: return TString();
    }
  }

  char ansiCopy_[16] =
      "Gr\xFC\xDF"
      "e \x80";
  WCHAR wideCopy_[16] = u"Gr\u00FC\u00DFe \u20AC";
  std::vector<BSTR> lent_;
};

TEST_F(TStringKinds, EveryKindIsMadeAsAsked) {
  for (DWORD kind = TUString::kindAnsiRef; kind <= TUString::kindString; ++kind) {
    TString s = Make(kind);
    EXPECT_EQ(Kind(s.Buffer()), kind);
    EXPECT_EQ(s.Length(), kLength) << "kind " << kind;
    EXPECT_FALSE(s.IsNull()) << "kind " << kind;
  }
  TString empty;
  EXPECT_EQ(Kind(empty.Buffer()), TUString::kindNull);
  EXPECT_EQ(empty.Length(), 0);
}

TEST_F(TStringKinds, ConversionsFollowTheTable) {
  struct Row {
    DWORD kind;
    DWORD afterConstAnsi, afterAnsi, afterConstWide, afterWide;
  } rows[] = {
      {1, 1, 2, 4, 4}, {2, 2, 2, 4, 4}, {3, 2, 2, 3, 4}, {4, 2, 2, 4, 4},
      {5, 2, 2, 5, 4}, {6, 2, 2, 6, 4}, {7, 7, 2, 4, 4},
  };
  for (const Row& r : rows) {
    {
      TString s = Make(r.kind);
      EXPECT_STREQ(static_cast<LPCSTR>(s), kAnsi) << "kind " << r.kind;
      EXPECT_EQ(Kind(s.Buffer()), r.afterConstAnsi) << "kind " << r.kind;
    }
    {
      TString s = Make(r.kind);
      EXPECT_STREQ(static_cast<LPSTR>(s), kAnsi) << "kind " << r.kind;
      EXPECT_EQ(Kind(s.Buffer()), r.afterAnsi) << "kind " << r.kind;
    }
    {
      TString s = Make(r.kind);
      EXPECT_EQ(Wide(static_cast<LPCWSTR>(s)), kWide) << "kind " << r.kind;
      EXPECT_EQ(Kind(s.Buffer()), r.afterConstWide) << "kind " << r.kind;
    }
    {
      TString s = Make(r.kind);
      EXPECT_EQ(Wide(static_cast<LPWSTR>(s)), kWide) << "kind " << r.kind;
      EXPECT_EQ(Kind(s.Buffer()), r.afterWide) << "kind " << r.kind;
      EXPECT_EQ(s.Length(), kLength);
    }
  }
  TString empty("");
  EXPECT_EQ(static_cast<LPCSTR>(empty), nullptr);
  EXPECT_EQ(static_cast<LPSTR>(empty), nullptr);
  EXPECT_EQ(static_cast<LPCWSTR>(empty), nullptr);
  EXPECT_EQ(static_cast<LPWSTR>(empty), nullptr);
  EXPECT_EQ(empty.Buffer(), &TUString::Null);
  EXPECT_EQ(Kind(&TUString::Null), TUString::kindNull);
}

TEST_F(TStringKinds, ConstantAnsiOfAWrappedStringConvertsTheWrappedOne) {
  TString inner(kWide);
  TString outer;
  outer = inner;
  ASSERT_EQ(Kind(outer.Buffer()), TUString::kindString);
  EXPECT_STREQ(static_cast<LPCSTR>(outer), kAnsi);
  EXPECT_EQ(Kind(outer.Buffer()), TUString::kindString);
  EXPECT_EQ(Kind(inner.Buffer()), TUString::kindAnsi);  // shared with the wrapped copy
}

TEST(TString, CopiesShareOneBufferAndSeeItsConversion) {
  TString first("hello");
  TUString* buffer = first.Buffer();
  EXPECT_EQ(Count(buffer), 1);
  {
    TString copy(first);
    EXPECT_EQ(copy.Buffer(), buffer);
    EXPECT_EQ(Count(buffer), 2);
    LPWSTR wide = copy;
    EXPECT_EQ(Kind(buffer), TUString::kindWide);
    // The first string is served the same wide text without a new conversion.
    EXPECT_EQ(static_cast<LPCWSTR>(first), wide);
    EXPECT_EQ(Wide(wide), u"hello");
  }
  EXPECT_EQ(Count(buffer), 1);
  EXPECT_EQ(first.Buffer(), buffer);
}

TEST(TString, AssignmentReusesAnUnsharedBuffer) {
  TString s("constant");
  TUString* buffer = s.Buffer();
  char writable[] = "writable";
  s = writable;
  EXPECT_EQ(s.Buffer(), buffer);
  EXPECT_EQ(Kind(buffer), TUString::kindAnsi);
  EXPECT_NE(Data(buffer), writable);
  writable[0] = 'W';
  EXPECT_STREQ(static_cast<LPCSTR>(s), "writable");

  s = u"wide";  // still the same buffer, now borrowing
  EXPECT_EQ(s.Buffer(), buffer);
  EXPECT_EQ(Kind(buffer), TUString::kindWideRef);
  EXPECT_EQ(s.Length(), 4);
}

TEST(TString, AssignmentOfASharedBufferMakesANewOne) {
  TString s("one");
  TString keep(s);
  TUString* shared = s.Buffer();
  char writable[] = "two";
  s = writable;
  EXPECT_NE(s.Buffer(), shared);
  EXPECT_EQ(Count(shared), 1);
  EXPECT_STREQ(static_cast<LPCSTR>(keep), "one");
  EXPECT_STREQ(static_cast<LPCSTR>(s), "two");
}

TEST(TString, AssigningEmptyTextGivesNull) {
  const LONG before = Count(&TUString::Null);
  TString s("text");
  s = "";
  EXPECT_EQ(s.Buffer(), &TUString::Null);
  EXPECT_TRUE(s.IsNull());
  char nothing[] = "";
  s = nothing;
  s = static_cast<LPCWSTR>(nullptr);
  EXPECT_EQ(s.Buffer(), &TUString::Null);
  EXPECT_EQ(Count(&TUString::Null), before + 1);
}

TEST(TString, AssigningTheBuffersOwnTextKeepsItValid) {
  char writable[] = "abcdef";
  TString s;
  s = writable;  // an owned copy
  s = static_cast<LPCSTR>(s);
  EXPECT_STREQ(static_cast<LPCSTR>(s), "abcdef");
  s = static_cast<LPCSTR>(s) + 2;  // borrowing from storage the assignment frees
  EXPECT_STREQ(static_cast<LPCSTR>(s), "cdef");
  s = static_cast<LPSTR>(s) + 1;
  EXPECT_STREQ(static_cast<LPCSTR>(s), "def");

  WCHAR wide[] = u"uvwxyz";
  s = wide;
  s = static_cast<LPCWSTR>(s) + 3;
  EXPECT_EQ(Wide(static_cast<LPCWSTR>(s)), u"xyz");
}

TEST(TString, AssignmentFromAnotherStringWrapsACopy) {
  TString source("source");
  TString target("target");
  TUString* targetBuffer = target.Buffer();
  target = source;
  EXPECT_EQ(target.Buffer(), targetBuffer);  // reused: count 1
  EXPECT_EQ(Kind(targetBuffer), TUString::kindString);
  EXPECT_EQ(Count(source.Buffer()), 2);  // the wrapped copy shares the source's buffer
  EXPECT_EQ(target.Length(), 6);
  EXPECT_STREQ(static_cast<LPCSTR>(target), "source");

  target = target;  // itself: nothing changes
  EXPECT_EQ(target.Buffer(), targetBuffer);
  EXPECT_EQ(Kind(targetBuffer), TUString::kindString);

  TString empty;
  target = empty;
  EXPECT_EQ(target.Buffer(), &TUString::Null);
  EXPECT_EQ(Count(source.Buffer()), 1);
}

TEST(TString, EmptyTextsShareNull) {
  const LONG before = Count(&TUString::Null);
  EXPECT_GE(before, 1);
  {
    TString a("");
    TString b(static_cast<LPCWSTR>(nullptr));
    TString c;
    EXPECT_EQ(a.Buffer(), &TUString::Null);
    EXPECT_EQ(b.Buffer(), &TUString::Null);
    EXPECT_EQ(c.Buffer(), &TUString::Null);
    EXPECT_EQ(Count(&TUString::Null), before + 3);
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(b.IsNull());
  }
  EXPECT_EQ(Count(&TUString::Null), before);
  EXPECT_FALSE(TString("x").IsNull());
}

TEST(TString, LanguageIsKeptByTheBuffer) {
  TString s("text");
  TString copy(s);
  s.SeLANGID(0x0407);
  EXPECT_EQ(copy.GeLANGID(), 0x0407);
  TString empty;
  empty.SeLANGID(0x040C);  // the shared empty text keeps language 0
  EXPECT_EQ(TUString::Null.GeLANGID(), 0);
}

TEST(TString, AdoptingABufferTakesItsReference) {
  TUString* buffer = TUString::Create(u"adopted");
  ASSERT_EQ(Count(buffer), 1);
  {
    TString s(buffer);
    EXPECT_EQ(s.Buffer(), buffer);
    EXPECT_EQ(Count(buffer), 1);
    TUString* other = TUString::Create("other");
    TUString* result = other->Assign(buffer);
    EXPECT_EQ(result, buffer);
    EXPECT_EQ(Count(buffer), 2);
    EXPECT_EQ(buffer->Assign(buffer), buffer);  // itself: no change
    EXPECT_EQ(Count(buffer), 2);
    EXPECT_EQ(--*result, buffer);
  }
}

TEST(TString, LastReleaseGivesNull) {
  TUString* buffer = TUString::Create("gone");
  ++*buffer;
  EXPECT_EQ(--*buffer, buffer);
  EXPECT_EQ(--*buffer, &TUString::Null);
  const LONG before = Count(&TUString::Null);
  TUString* null = TUString::Create("");
  EXPECT_EQ(null, &TUString::Null);
  EXPECT_EQ(--*null, &TUString::Null);
  EXPECT_EQ(Count(&TUString::Null), before);
}

TEST(TString, LengthCountsCharactersOfEveryKind) {
  BSTR embedded = SysAllocStringLen(u"a\0b", 3);
  TString owned(embedded, FALSE);
  EXPECT_EQ(Kind(owned.Buffer()), TUString::kindBstr);
  EXPECT_EQ(owned.Length(), 3);  // BSTRs count by their length, zeros included
  EXPECT_EQ(std::string(static_cast<LPCSTR>(owned), 3), std::string("a\0b", 3));
  EXPECT_EQ(TString(u"four").Length(), 4);
  EXPECT_EQ(TString("three").Length(), 5);
  EXPECT_EQ(TString().Length(), 0);
}

TEST(TString, EmptyOwnedBstrIsFreedAndGivesNull) {
  BSTR empty = SysAllocString(u"");
  ASSERT_TRUE(Alive(empty));
  TString s(empty, FALSE);
  EXPECT_FALSE(Alive(empty));
  EXPECT_EQ(s.Buffer(), &TUString::Null);
  TString none(static_cast<BSTR>(nullptr), FALSE);
  EXPECT_EQ(none.Buffer(), &TUString::Null);
}

TEST(TString, RevokingALentBstrLeavesSharersACopy) {
  BSTR lent = SysAllocString(u"lent text");
  TString s(lent, TRUE);
  TUString* buffer = s.Buffer();
  EXPECT_EQ(Kind(buffer), TUString::kindBstrLent);
  EXPECT_EQ(Count(buffer), 2);
  EXPECT_EQ(static_cast<LPCWSTR>(s), lent);

  buffer->RevokeBstr(lent);
  EXPECT_EQ(Kind(buffer), TUString::kindWide);
  EXPECT_EQ(Count(buffer), 1);
  EXPECT_NE(Data(buffer), lent);
  SysFreeString(lent);
  EXPECT_EQ(Wide(static_cast<LPCWSTR>(s)), u"lent text");
}

TEST(TString, RevokingAfterTheLastSharerFreesTheBuffer) {
  BSTR lent = SysAllocString(u"short lived");
  TUString* buffer;
  {
    TString s(lent, TRUE);
    buffer = s.Buffer();
  }
  EXPECT_EQ(Count(buffer), 1);
  buffer->RevokeBstr(lent);  // the buffer goes; the BSTR stays the lender's
  EXPECT_TRUE(Alive(lent));
  EXPECT_EQ(SysStringLen(lent), 11u);
  SysFreeString(lent);
}

TEST(TString, RevokeAndReleaseIgnoreOtherBstrs) {
  BSTR lent = SysAllocString(u"mine");
  BSTR stranger = SysAllocString(u"other");
  TString s(lent, TRUE);
  TUString* buffer = s.Buffer();
  buffer->RevokeBstr(stranger);
  EXPECT_EQ(Kind(buffer), TUString::kindBstrLent);
  EXPECT_EQ(Count(buffer), 2);
  buffer->ReleaseBstr(stranger);  // not the buffer's: freed as the caller's
  EXPECT_FALSE(Alive(stranger));
  EXPECT_EQ(Kind(buffer), TUString::kindBstrLent);
  buffer->RevokeBstr(lent);
  SysFreeString(lent);
}

TEST(TString, ReleasingALentBstrHandsItOver) {
  BSTR lent = SysAllocString(u"handed over");
  {
    TString s(lent, TRUE);
    TUString* buffer = s.Buffer();
    buffer->ReleaseBstr(lent);
    EXPECT_EQ(Kind(buffer), TUString::kindBstr);
    EXPECT_EQ(Count(buffer), 1);
    buffer->ReleaseBstr(lent);  // a second release must not free what the buffer now owns
    EXPECT_TRUE(Alive(lent));
    EXPECT_EQ(Wide(static_cast<LPCWSTR>(s)), u"handed over");
  }  // s frees the BSTR with the buffer
  EXPECT_FALSE(Alive(lent));
}

TEST(TString, ReleasingAfterTheLastSharerFreesEverything) {
  BSTR lent = SysAllocString(u"all gone");
  TUString* buffer;
  {
    TString s(lent, TRUE);
    buffer = s.Buffer();
  }
  buffer->ReleaseBstr(lent);  // buffer and BSTR are freed (ASan reports a double free)
  EXPECT_FALSE(Alive(lent));
}

TEST(TString, BstrAssignmentReusesAndSetsTheLanguage) {
  TUString* buffer = TUString::Create("plain");
  BSTR owned = SysAllocString(u"owned");
  EXPECT_EQ(buffer->Assign(owned, FALSE, 0x0409), buffer);
  EXPECT_EQ(Kind(buffer), TUString::kindBstr);
  EXPECT_EQ(buffer->GeLANGID(), 0x0409);

  BSTR lent = SysAllocString(u"lent");
  EXPECT_EQ(buffer->Assign(lent, TRUE, 0x0407), buffer);  // frees the owned BSTR
  EXPECT_FALSE(Alive(owned));
  EXPECT_EQ(Kind(buffer), TUString::kindBstrLent);
  EXPECT_EQ(Count(buffer), 2);  // the caller's and the lender's
  EXPECT_EQ(buffer->GeLANGID(), 0x0407);

  // A lent buffer is not reused: the caller's reference goes, the empty BSTR is freed.
  BSTR empty = SysAllocString(u"");
  TUString* result = buffer->Assign(empty, FALSE, 0);
  EXPECT_FALSE(Alive(empty));
  EXPECT_EQ(result, &TUString::Null);
  EXPECT_EQ(Count(buffer), 1);
  --*result;
  buffer->RevokeBstr(lent);  // the lender's reference was the last
  SysFreeString(lent);
}

TEST(TUString, ConvertsThroughTheAnsiCodePage) {
  LPWSTR wide = TUString::ConvertAtoW(kAnsi, -1);
  EXPECT_EQ(Wide(wide), kWide);
  delete[] wide;
  wide = TUString::ConvertAtoW("abcdef", 3);
  EXPECT_EQ(Wide(wide), u"abc");
  delete[] wide;
  wide = TUString::ConvertAtoW("abc", 0);
  EXPECT_EQ(Wide(wide), u"");
  delete[] wide;

  LPSTR ansi = TUString::ConvertWtoA(kWide, -1);
  EXPECT_STREQ(ansi, kAnsi);
  delete[] ansi;
  ansi = TUString::ConvertWtoA(kWide, 4);
  EXPECT_STREQ(ansi, "Gr\xFC\xDF");
  delete[] ansi;
}

TEST(TUString, WideTextHelpers) {
  EXPECT_EQ(tlstrlenW(u"seven!!"), 7);
  EXPECT_EQ(tlstrlenW(u""), 0);
  EXPECT_EQ(TUString::tlstrlenW(nullptr), 0);
  WCHAR target[8];
  EXPECT_EQ(tlstrcpyW(target, u"copy"), target);
  EXPECT_EQ(Wide(target), u"copy");
  EXPECT_EQ(TUString::tlstrcpyW(target, u""), target);
  EXPECT_EQ(target[0], 0);
}

// Where a virtual member sits in the table: a pointer to a virtual member holds its byte
// offset in the table plus one.
template <typename F>
unsigned SlotOf(F member) {
  static_assert(sizeof(F) == 2 * sizeof(uintptr_t));
  uintptr_t words[2];
  memcpy(words, &member, sizeof words);
  return static_cast<unsigned>((words[0] - 1) / sizeof(void*));
}

TEST(TString, VirtualSlotsStandInTheirOrder) {
  // Slots 0 and 1 are the destructor's (complete and deleting).
  EXPECT_EQ(SlotOf(&TString::Length), 2u);
  EXPECT_EQ(SlotOf(&TString::IsNull), 3u);
  EXPECT_EQ(SlotOf(static_cast<TString& (TString::*)(LPWSTR)>(&TString::operator=)), 4u);
  EXPECT_EQ(SlotOf(static_cast<TString& (TString::*)(LPCWSTR)>(&TString::operator=)), 5u);
  EXPECT_EQ(SlotOf(static_cast<TString& (TString::*)(LPSTR)>(&TString::operator=)), 6u);
  EXPECT_EQ(SlotOf(static_cast<TString& (TString::*)(LPCSTR)>(&TString::operator=)), 7u);
  EXPECT_EQ(SlotOf(static_cast<TString& (TString::*)(const TString&)>(&TString::operator=)), 8u);
  EXPECT_EQ(SlotOf(&TString::GeLANGID), 9u);
  EXPECT_EQ(SlotOf(&TString::SeLANGID), 10u);
}

}  // namespace tstring_test
