// Global and local atom tables: integer and string atoms, reference counts, names.
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace atoms_test {

struct NameCase {
  const char* name;
  ATOM expected;  // 0: refused
  DWORD error;    // last error when refused
};

TEST(Atoms, IntegerNamesAndRefusedNames) {
  const std::string longest(255, 'x'), tooLong(256, 'x');
  const NameCase cases[] = {
      {"#123", 123, 0},
      {"#1", 1, 0},
      {"#49151", 0xBFFF, 0},
      {"#0", 0, ERROR_INVALID_PARAMETER},
      {"#49152", 0, ERROR_INVALID_PARAMETER},
      {"#99999999999", 0, ERROR_INVALID_PARAMETER},
      {"", 0, ERROR_INVALID_NAME},
      {tooLong.c_str(), 0, ERROR_INVALID_PARAMETER},
  };
  for (const NameCase& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GlobalAddAtomA(c.name), c.expected) << c.name;
    if (c.expected == 0) {
      EXPECT_EQ(GetLastError(), DWORD(c.error)) << c.name;
    }
    EXPECT_EQ(AddAtomA(c.name), c.expected) << c.name;
  }
  EXPECT_EQ(GlobalAddAtomA(MAKEINTATOM(77)), 77);
  EXPECT_EQ(GlobalAddAtomA(MAKEINTATOM(0)), 0);
  EXPECT_EQ(GlobalAddAtomA(MAKEINTATOM(0xC001)), 0);  // not an integer atom
  EXPECT_EQ(GlobalFindAtomA("#500"), 500);            // integer atoms need no adding

  ATOM longAtom = GlobalAddAtomA(longest.c_str());
  EXPECT_GE(longAtom, 0xC000);
  EXPECT_EQ(GlobalDeleteAtom(longAtom), 0);
  // "#" with anything but digits is a string.
  ATOM notNumber = GlobalAddAtomA("#12a");
  EXPECT_GE(notNumber, 0xC000);
  EXPECT_EQ(GlobalDeleteAtom(notNumber), 0);
}

TEST(Atoms, StringAtomsAreCaseBlindAndCounted) {
  ATOM first = GlobalAddAtomA("Vandrel Atom");
  ASSERT_GE(first, 0xC000);
  EXPECT_EQ(GlobalAddAtomA("VANDREL ATOM"), first);
  EXPECT_EQ(GlobalFindAtomA("vandrel atom"), first);
  // The name keeps the spelling it was first added with.
  char name[64];
  EXPECT_EQ(GlobalGetAtomNameA(first, name, sizeof name), 12u);
  EXPECT_STREQ(name, "Vandrel Atom");

  EXPECT_EQ(GlobalDeleteAtom(first), 0);  // two references, one left
  EXPECT_EQ(GlobalFindAtomA("Vandrel Atom"), first);
  EXPECT_EQ(GlobalDeleteAtom(first), 0);
  SetLastError(0);
  EXPECT_EQ(GlobalFindAtomA("Vandrel Atom"), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(GlobalDeleteAtom(first), first);  // gone: the delete fails
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalGetAtomNameA(first, name, sizeof name), 0u);

  // Windows-1252 letters fold too: e acute and E acute.
  ATOM accented = GlobalAddAtomA("caf\xe9");
  EXPECT_EQ(GlobalFindAtomA("CAF\xc9"), accented);
  EXPECT_EQ(GlobalDeleteAtom(accented), 0);
}

TEST(Atoms, NamesOfIntegerAtomsAndTruncation) {
  char name[16];
  EXPECT_EQ(GlobalGetAtomNameA(123, name, sizeof name), 4u);
  EXPECT_STREQ(name, "#123");
  EXPECT_EQ(GetAtomNameA(0xBFFF, name, sizeof name), 6u);
  EXPECT_STREQ(name, "#49151");

  ATOM atom = AddAtomA("LongerName");
  EXPECT_EQ(GetAtomNameA(atom, name, 5), 4u);
  EXPECT_STREQ(name, "Long");
  SetLastError(0);
  EXPECT_EQ(GetAtomNameA(atom, name, 0), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetAtomNameA(0, name, sizeof name), 0u);
  EXPECT_EQ(GetAtomNameA(atom, nullptr, 5), 0u);
  EXPECT_EQ(DeleteAtom(atom), 0);
  EXPECT_EQ(DeleteAtom(123), 0);  // integer atoms are never counted
}

TEST(Atoms, GlobalAndLocalTablesAreSeparate) {
  ATOM local = AddAtomA("OnlyLocal");
  ASSERT_NE(local, 0);
  EXPECT_EQ(GlobalFindAtomA("OnlyLocal"), 0);
  EXPECT_EQ(FindAtomA("onlylocal"), local);
  EXPECT_EQ(DeleteAtom(local), 0);
  EXPECT_EQ(FindAtomA("OnlyLocal"), 0);
}

TEST(Atoms, FreedAtomsAreReused) {
  ATOM a = GlobalAddAtomA("Reuse A");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  ATOM b = GlobalAddAtomA("Reuse B");
  EXPECT_EQ(a, b);
  char name[16];
  GlobalGetAtomNameA(b, name, sizeof name);
  EXPECT_STREQ(name, "Reuse B");
  EXPECT_EQ(GlobalFindAtomA("Reuse A"), 0);
  GlobalDeleteAtom(b);
}

}  // namespace atoms_test
