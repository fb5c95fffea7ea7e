// Language drivers: their orders, case tables, conversions, list, the SQLite collations
// and the sort keys that make index order the driver's order.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../src/langdrv.h"
#include "win32/textconv.h"
#include "zqe/zqe.h"

using namespace zqe;

namespace langdrv_test {

// Words in ANSI (1252) text.
const std::vector<std::string> kWords = {"apple", "Banana", "banana",   "Zebra",     "\xE9mile",
                                         "Eagle", "zoo",    "\xC4pfel", "\xE4hnlich"};

std::vector<std::string> ToDriver(const LangDriver* d, std::vector<std::string> words) {
  for (auto& w : words) w = AnsiToDriver(d, w.data(), w.size());
  return words;
}

std::vector<std::string> Sorted(const LangDriver* d, std::vector<std::string> words, bool caseBlind = false) {
  std::stable_sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
    return DriverCompare(d, a.c_str(), b.c_str(), size_t(-1), caseBlind) < 0;
  });
  return words;
}

hZqeLd Open(const char* name) {
  hZqeLd ld = 0;
  EXPECT_EQ(ZqeOpenLangDriver(name, &ld), ZQE_OK) << name;
  return ld;
}

TEST(LangDriver, EachDriverSortsInItsOwnOrder) {
  struct Case {
    const char* driver;
    std::vector<std::string> order;  // ANSI text
  } cases[] = {
      // Code order of 1252: capitals, small letters, then the accented letters by code.
      {"ANSI1252", {"Banana", "Eagle", "Zebra", "apple", "banana", "zoo", "\xC4pfel", "\xE4hnlich", "\xE9mile"}},
      // Code order of 437: the accented letters are é 0x82, ä 0x84, Ä 0x8E.
      {"ascii", {"Banana", "Eagle", "Zebra", "apple", "banana", "zoo", "\xE9mile", "\xE4hnlich", "\xC4pfel"}},
      // International order: by letter, then accent, then case with small letters first.
      {"ANSIINTL", {"\xE4hnlich", "\xC4pfel", "apple", "banana", "Banana", "Eagle", "\xE9mile", "Zebra", "zoo"}},
      {"intl", {"\xE4hnlich", "\xC4pfel", "apple", "banana", "Banana", "Eagle", "\xE9mile", "Zebra", "zoo"}},
  };
  for (auto& c : cases) {
    const LangDriver* d = FindDriver(c.driver);
    ASSERT_TRUE(d) << c.driver;
    EXPECT_EQ(Sorted(d, ToDriver(d, kWords)), ToDriver(d, c.order)) << c.driver;
  }
}

TEST(LangDriver, InternationalLevelsAndCaseBlindComparison) {
  const LangDriver* intl = FindDriver("ANSIINTL");
  struct Case {
    const char *a, *b;
    int withCase, caseBlind;
  } cases[] = {
      {"banana", "BANANA", -1, 0},         // case is the last level
      {"resume", "r\xE9sum\xE9", -1, -1},  // an accent outweighs case
      {"R\xC9SUM\xC9", "r\xE9sum\xE9", 1, 0},
      {"\xE6on", "aeon", 1, 1},  // æ weighs as a e, after the plain letters
      {"stra\xDF"
       "e",
       "strasse", 1, 1},  // ß as s s
      {"stra\xDF"
       "e",
       "strasze", -1, -1},
      {"9", "a", -1, -1},   // digits before letters
      {" z", "a", -1, -1},  // symbols before digits and letters
      {"abc", "ab", 1, 1},  // a longer text after its prefix
      {"\x9A"
       "ebel",
       "sz", -1, -1},  // š is s with an accent
  };
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (auto& c : cases) {
    EXPECT_EQ(sign(DriverCompare(intl, c.a, c.b, size_t(-1), false)), c.withCase) << c.a << " / " << c.b;
    EXPECT_EQ(sign(DriverCompare(intl, c.a, c.b, size_t(-1), true)), c.caseBlind) << c.a << " / " << c.b;
    EXPECT_EQ(sign(DriverCompare(intl, c.b, c.a, size_t(-1), false)), -c.withCase) << c.b << " / " << c.a;
  }
  // Code order ignores case only when asked, through the driver's case table.
  hZqeLd ascii = Open("ascii");
  EXPECT_LT(ZqeLdStrCmp(ascii, "ABC", "abc"), 0);
  EXPECT_EQ(ZqeLdStrCmpi(ascii, "ABC", "abc"), 0);
  EXPECT_EQ(ZqeLdStrCmpi(ascii, "\x84", "\x8E"), 0);  // ä and Ä of 437
  EXPECT_EQ(ZqeLdStrnCmp(ascii, "abcX", "abcY", 3), 0);
  EXPECT_LT(ZqeLdSortCmp(Open("intl"), "abcX", "abcY", 4), 0);
  EXPECT_EQ(ZqeLdSortCmpi(Open("intl"), "ABC", "abcY", 3), 0);
}

TEST(LangDriver, CaseTablesRoundTripForAllBytes) {
  for (size_t i = 0; const LangDriver* d = DriverAt(i); i++) {
    for (int b = 0; b < 256; b++) {
      BYTE up = DriverUpper(d, BYTE(b)), low = DriverLower(d, BYTE(b));
      EXPECT_EQ(DriverUpper(d, up), up) << DescriptionOf(d).name << " " << b;
      EXPECT_EQ(DriverLower(d, low), low) << DescriptionOf(d).name << " " << b;
      if (up != b) {
        EXPECT_EQ(DriverLower(d, up), b) << DescriptionOf(d).name << " " << b;
      }
      if (low != b) {
        EXPECT_EQ(DriverUpper(d, low), b) << DescriptionOf(d).name << " " << b;
      }
      if (up != b || low != b) {
        EXPECT_TRUE(DriverIsLetter(d, BYTE(b))) << DescriptionOf(d).name << " " << b;
      }
    }
  }
  struct Case {
    const char* driver;
    BYTE c, upper;
  } cases[] = {
      {"ANSI1252", 0xE9, 0xC9}, {"ANSI1252", 0xFF, 0x9F}, {"ANSI1252", 0x9A, 0x8A}, {"ANSI1252", 0xDF, 0xDF},
      {"ANSI1252", 0xF7, 0xF7}, {"ANSI1252", 'q', 'Q'},   {"ascii", 0x84, 0x8E},    {"ascii", 0x82, 0x90},
      {"ascii", 0x87, 0x80},    {"ascii", 0xA0, 0xA0},    {"intl", 0x94, 0x99},     {"intl", 0xB3, 0xB3},
  };
  for (auto& c : cases) {
    hZqeLd ld = Open(c.driver);
    EXPECT_EQ(ZqeLdCharUpper(ld, c.c), c.upper) << c.driver << " " << int(c.c);
  }
  hZqeLd ansi = Open("ANSI1252");
  char text[] = "Caf\xE9 \xDF!";
  ASSERT_EQ(ZqeLdStrUpr(ansi, text), ZQE_OK);
  EXPECT_STREQ(text, "CAF\xC9 \xDF!");
  ASSERT_EQ(ZqeLdStrnLwr(ansi, text, 2), ZQE_OK);
  EXPECT_STREQ(text, "caF\xC9 \xDF!");
  EXPECT_EQ(ZqeLdIsAlpha(ansi, 0xE9), 1);
  EXPECT_EQ(ZqeLdIsAlpha(ansi, '5'), 0);
  EXPECT_EQ(ZqeLdIsDigit(ansi, '5'), 1);
  EXPECT_EQ(ZqeLdIsDigit(ansi, 0xB2), 0);  // superscript two is no digit
  EXPECT_EQ(ZqeLdStrUpr(0x1234, text), ZQE_INVALIDLANGDRV);
}

TEST(LangDriver, UpperHalvesConvertBetweenThePages) {
  hZqeLd oem = Open("intl");
  const LangDriver* ansi = FindDriver("ANSI1252");
  const LangDriver* d437 = FindDriver("intl");
  int convertible = 0;
  for (int b = 0x80; b < 0x100; b++) {
    char src = char(b), dest = 0;
    WORD lost = 9;
    ASSERT_EQ(ZqeNativeToAnsi(oem, &dest, &src, 1, &lost), ZQE_OK);
    char16_t u = vrplat::OemCharToUnicode(BYTE(b));
    bool inAnsi = vrplat::UnicodeToAnsiChar(u) >= 0;
    EXPECT_EQ(lost, inAnsi ? 0 : 1) << b;
    if (!inAnsi) continue;
    convertible++;
    EXPECT_EQ(vrplat::AnsiCharToUnicode(BYTE(dest)), u) << b;
    char back = 0;
    ASSERT_EQ(ZqeAnsiToNative(oem, &back, &dest, 1, &lost), ZQE_OK);
    EXPECT_EQ(BYTE(back), b);
    EXPECT_EQ(lost, 0);
  }
  EXPECT_GT(convertible, 40);  // the accented letters and signs the two pages share
  // The ANSI upper half into 437: é is 0x82, the euro sign is missing there.
  char text[] = "\xE9\x80";
  WORD lost = 0;
  ASSERT_EQ(ZqeAnsiToNative(oem, text, text, 2, &lost), ZQE_OK);
  EXPECT_EQ(BYTE(text[0]), 0x82);
  EXPECT_EQ(lost, 1);
  // Every byte of both pages survives the way through Unicode and UTF-8.
  for (const LangDriver* d : {ansi, d437})
    for (int b = 0; b < 256; b++) {
      char c = char(b);
      std::string utf8 = DriverToUtf8(d, &c, 1);
      bool loss = true;
      EXPECT_EQ(Utf8ToDriver(d, utf8.data(), utf8.size(), &loss), std::string(1, c)) << b;
      EXPECT_FALSE(loss) << b;
    }
  bool loss = true;
  EXPECT_EQ(DriverToOem(ansi, "\xE9\x80", 2, &loss),
            "\x82"
            "E");  // the euro sign's closest form
  EXPECT_TRUE(loss);
  EXPECT_EQ(OemToDriver(ansi, "\x82", 1, &loss), "\xE9");
  EXPECT_FALSE(loss);
  // An ANSI driver passes ANSI text unchanged.
  hZqeLd a = Open("ANSIINTL");
  char same[] = "\x80\xE9";
  ASSERT_EQ(ZqeAnsiToNative(a, same, same, 2, &lost), ZQE_OK);
  EXPECT_STREQ(same, "\x80\xE9");
  EXPECT_EQ(lost, 0);
}

// UTF-8 converts into every driver the same whichever way it takes: after a character beyond
// U+FFFF the whole text goes through UTF-16, while alone its characters of up to three bytes
// go straight to the driver's bytes (and plain ASCII is copied). Every character of each
// driver's page, the controls and the zero byte, broken and overlong sequences and an encoded
// surrogate among them; what is lost is told alike.
TEST(LangDriver, Utf8ConvertsAlikeWhicheverWayItTakes) {
  std::string ascii;
  for (int c = 0; c < 0x80; c++) ascii += char(c);
  const std::string beyond = "\xF0\x9F\x98\x80";
  const std::string odd[] = {"\xC3", "\xC3(", "\xE0\x80", "\xE2\x82\xAC\xE0\xA0\x80", "\xC0\xAF", "\xED\xA0\x80"};
  int drivers = 0;
  for (size_t i = 0; const LangDriver* d = DriverAt(i); i++, drivers++) {
    std::string page;
    for (int b = 0; b < 256; b++) {
      const char c = char(b);
      page += DriverToUtf8(d, &c, 1);
    }
    for (const std::string& piece : {ascii, page, page + odd[0], "x" + odd[1] + page, page + odd[2] + "y",
                                     odd[3] + page, page + odd[4] + odd[5], page + beyond + page}) {
      bool directLost = true, beyondLost = false, wholeLost = false;
      const std::string direct = Utf8ToDriver(d, piece.data(), piece.size(), &directLost);
      const std::string e = Utf8ToDriver(d, beyond.data(), beyond.size(), &beyondLost);
      const std::string whole = beyond + piece;
      EXPECT_EQ(Utf8ToDriver(d, whole.data(), whole.size(), &wholeLost), e + direct) << i << " " << piece.size();
      EXPECT_EQ(wholeLost, beyondLost || directLost) << i << " " << piece.size();
    }
    bool lost = true;
    EXPECT_EQ(Utf8ToDriver(d, ascii.data(), 0, &lost), "");
    EXPECT_FALSE(lost);
  }
  EXPECT_GT(drivers, 3);
}

TEST(LangDriver, ListOpenAndDescribe) {
  DWORD list = 0;
  ASSERT_EQ(ZqeOpenLangDriverList(&list), ZQE_OK);
  std::vector<ZqeLangDriverDesc> all;
  ZqeLangDriverDesc desc;
  while (ZqeNextLangDriver(list, &desc) == ZQE_OK) all.push_back(desc);
  EXPECT_EQ(ZqeNextLangDriver(list, &desc), ZQE_EOF);
  ASSERT_EQ(ZqeCloseLangDriverList(&list), ZQE_OK);
  EXPECT_EQ(list, 0u);
  EXPECT_EQ(ZqeNextLangDriver(list, &desc), ZQE_INVALIDHNDL);
  ASSERT_GE(all.size(), 4u);
  for (auto& d : all) {
    // Every driver opens by its name, its description and its number, to the same handle,
    // and an ANSI driver has its OEM partner (same locale and order) and the other way round.
    hZqeLd byName = Open(d.name), byDesc = Open(d.description), byNumber = 0;
    ASSERT_EQ(ZqeOpenLangDriverByNumber(d.number, &byNumber), ZQE_OK);
    EXPECT_EQ(byName, byDesc);
    EXPECT_EQ(byName, byNumber);
    ZqeLangDriverDesc back;
    ASSERT_EQ(ZqeGetLangDriverDesc(byName, &back), ZQE_OK);
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
    const std::vector<WORD> pages = d.kind == ZQE_LD_ANSI ? std::vector<WORD>{1250, 1251, 1252}
                                                          : std::vector<WORD>{437, 850, 852, 866};
    EXPECT_NE(std::find(pages.begin(), pages.end(), d.codePage), pages.end()) << d.name;
    bool partner = std::any_of(all.begin(), all.end(), [&](const ZqeLangDriverDesc& o) {
      return o.kind != d.kind && o.locale == d.locale && o.collation == d.collation && o.codePage == d.partnerCodePage;
    });
    EXPECT_TRUE(partner) << d.name;
    // A handle is a table value below 2^31: kept in a signed 32-bit field and widened
    // back (as a script value or a record keeps it) it is the same handle.
    EXPECT_LT(byName, 0x80000000u) << d.name;
    int32_t kept = int32_t(byName);
    hZqeLd widened = hZqeLd(intptr_t(kept));
    ZqeLangDriverDesc again;
    ASSERT_EQ(ZqeGetLangDriverDesc(widened, &again), ZQE_OK);
    EXPECT_STREQ(again.name, d.name);
    ASSERT_EQ(ZqeCloseLangDriver(&byName), ZQE_OK);
    EXPECT_EQ(byName, 0u);
  }
  hZqeLd ld = 77;
  EXPECT_EQ(ZqeOpenLangDriver("NOSUCH", &ld), ZQE_LDNOTFOUND);
  EXPECT_EQ(ld, 0u);
  EXPECT_EQ(ZqeOpenLangDriverByNumber(999, &ld), ZQE_LDNOTFOUND);
  EXPECT_EQ(ZqeOpenLangDriver("ansiintl", &ld), ZQE_OK);  // names without case
  EXPECT_EQ(ZqeGetLangDriverDesc(0, &desc), ZQE_INVALIDLANGDRV);
  hZqeLd bad = 5;
  EXPECT_EQ(ZqeCloseLangDriver(&bad), ZQE_INVALIDLANGDRV);
  ASSERT_EQ(ZqeGetDefaultLangDriver(&ld), ZQE_OK);
  ASSERT_EQ(ZqeGetLangDriverDesc(ld, &desc), ZQE_OK);
  EXPECT_STREQ(desc.name, "ANSI1252");
  // Values next to the drivers' handles are no drivers.
  DWORD another = 0;
  ASSERT_EQ(ZqeOpenLangDriverList(&another), ZQE_OK);
  EXPECT_EQ(ZqeGetLangDriverDesc(another, &desc), ZQE_INVALIDLANGDRV);
  EXPECT_EQ(ZqeCloseLangDriverList(&another), ZQE_OK);
}

class Collation : public ::testing::Test {
 protected:
  sqlite3* db = nullptr;
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_TRUE(RegisterDriverCollations(db));
  }
  void TearDown() override { sqlite3_close(db); }
  int Exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (s && sqlite3_step(s) == SQLITE_ROW) out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return out;
  }
};

TEST_F(Collation, IndexesKeepTheDriversOrder) {
  for (const char* driver : {"ANSI1252", "ANSIINTL", "ascii", "intl"}) {
    const LangDriver* d = FindDriver(driver);
    std::string table = std::string("t_") + driver;
    ASSERT_EQ(Exec("CREATE TABLE \"" + table + "\"(x TEXT)"), SQLITE_OK);
    ASSERT_EQ(Exec("CREATE INDEX \"i_" + table + "\" ON \"" + table + "\"(x COLLATE \"" + driver + "\")"), SQLITE_OK);
    std::vector<std::string> utf8;
    for (auto& w : kWords) utf8.push_back(vrplat::AnsiToUtf8(w.c_str()));
    utf8.push_back("\xCE\xA9mega");  // Ω: in neither page, after everything
    for (auto& w : utf8) {
      sqlite3_stmt* s = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, ("INSERT INTO \"" + table + "\" VALUES (?1)").c_str(), -1, &s, nullptr),
                SQLITE_OK);
      sqlite3_bind_text(s, 1, w.c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
      sqlite3_finalize(s);
    }
    // The walk through the index (forced) is the driver's order of the words.
    std::vector<std::string> expected;
    for (auto& w : Sorted(d, ToDriver(d, kWords))) expected.push_back(DriverToUtf8(d, w.data(), w.size()));
    expected.push_back("\xCE\xA9mega");
    EXPECT_EQ(
        Column("SELECT x FROM \"" + table + "\" INDEXED BY \"i_" + table + "\" ORDER BY x COLLATE \"" + driver + "\""),
        expected)
        << driver;
  }
}

TEST_F(Collation, CaseBlindUniqueIndexRefusesACaseVariant) {
  ASSERT_EQ(Exec("CREATE TABLE t(x TEXT)"), SQLITE_OK);
  ASSERT_EQ(Exec("CREATE UNIQUE INDEX u ON t(x COLLATE \"ANSIINTL_NOCASE\")"), SQLITE_OK);
  ASSERT_EQ(Exec("INSERT INTO t VALUES ('caf\xC3\xA9')"), SQLITE_OK);
  EXPECT_EQ(Exec("INSERT INTO t VALUES ('CAF\xC3\x89')"), SQLITE_CONSTRAINT);  // CAFÉ
  EXPECT_EQ(Exec("INSERT INTO t VALUES ('cafe')"), SQLITE_OK);                 // another accent
  // Texts the page cannot hold are still told apart.
  EXPECT_EQ(Exec("INSERT INTO t VALUES ('\xCE\xA9')"), SQLITE_OK);
  EXPECT_EQ(Exec("INSERT INTO t VALUES ('\xCE\xA8')"), SQLITE_OK);
  // The case-sensitive collation keeps the variants apart.
  ASSERT_EQ(Exec("CREATE TABLE c(x TEXT)"), SQLITE_OK);
  ASSERT_EQ(Exec("CREATE UNIQUE INDEX cu ON c(x COLLATE \"ANSIINTL\")"), SQLITE_OK);
  EXPECT_EQ(Exec("INSERT INTO c VALUES ('abc'), ('ABC'), ('\xCE\xA9'), ('\xCE\xA8')"), SQLITE_OK);
  // Text that is not UTF-8 compares without harm and stays apart from what it resembles.
  EXPECT_EQ(Exec("INSERT INTO c VALUES (CAST(X'FF' AS TEXT)), (CAST(X'C3' AS TEXT)), (CAST(X'C328' AS TEXT)), "
                 "(CAST(X'EDB080' AS TEXT)), (CAST(X'C0' AS TEXT))"),
            SQLITE_OK);
  EXPECT_EQ(Column("SELECT count(*) FROM c").at(0), "9");
  EXPECT_EQ(CollationName(FindDriver("intl"), true), "intl_NOCASE");
}

// The sort keys that order indexes: for every driver and both variants, the plain order
// of the keys of any two texts is the collation's order of the texts, equal keys included.
TEST_F(Collation, SortKeysOrderAsTheCollation) {
  ASSERT_EQ(Exec("CREATE TABLE w(x TEXT)"), SQLITE_OK);
  std::vector<std::string> words;
  for (auto& w : kWords) words.push_back(vrplat::AnsiToUtf8(w.c_str()));
  for (const char* w : {"",
                        "a",
                        "A",
                        "ab",
                        "aB",
                        "Ab",
                        "abc",
                        "Ã¡"
                        "b",
                        "Ã¡",
                        "ae",
                        "Ã¦",  // áb á æ
                        "Ã",
                        "AE",
                        "ss",
                        "Ã",
                        "s",
                        "st",
                        "1",
                        "Â¹",
                        "12",
                        "9",
                        "-",
                        " ",
                        "!a",  // Æ ß ¹
                        "Å",
                        "oe",
                        "Ã¿",
                        "Å¸",
                        "y",
                        "Ã¾",
                        "z",
                        "â¬",  // œ ÿ Ÿ þ €
                        "Î©",
                        "Î¨",
                        "Ï",
                        "ð",
                        "",
                        "",
                        "a",
                        "zz"})
    words.push_back(w);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO w VALUES (?1)", -1, &s, nullptr), SQLITE_OK);
  for (auto& w : words) {
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, w.data(), int(w.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
  }
  sqlite3_finalize(s);
  // Text that is not UTF-8 has keys too.
  ASSERT_EQ(Exec("INSERT INTO w VALUES (CAST(X'FF' AS TEXT)), (CAST(X'C3' AS TEXT)), (CAST(X'C328' AS TEXT)), "
                 "(CAST(X'EDB080' AS TEXT)), (CAST(X'61FF' AS TEXT))"),
            SQLITE_OK);
  for (size_t i = 0; const LangDriver* d = DriverAt(i); i++)
    for (bool blind : {false, true}) {
      std::string coll = "\"" + CollationName(d, blind) + "\"";
      std::string key = std::string(kSortKeyFunction) + "(%, " + std::to_string(DescriptionOf(d).number) + ", " +
                        (blind ? "1" : "0") + ")";
      auto k = [&](const char* v) { return key.substr(0, key.find('%')) + v + key.substr(key.find('%') + 1); };
      // Rows where the two orders disagree, shown as hex.
      std::vector<std::string> wrong = Column(
          "SELECT hex(a.x) || ' ' || hex(b.x) FROM w a, w b WHERE "
          "(CASE WHEN a.x = b.x COLLATE " +
          coll + " THEN 0 WHEN a.x < b.x COLLATE " + coll +
          " THEN -1 ELSE 1 END) IS NOT "
          "(CASE WHEN " +
          k("a.x") + " = " + k("b.x") + " THEN 0 WHEN " + k("a.x") + " < " + k("b.x") +
          " THEN -1 ELSE 1 END) OR typeof(" + k("a.x") + ") <> 'blob'");
      EXPECT_TRUE(wrong.empty()) << DescriptionOf(d).name << (blind ? " case-blind: " : ": ") << wrong.size()
                                 << " pairs, first " << (wrong.empty() ? "" : wrong[0]);
    }
  // A blank value has no key; an unknown driver is an error, not a key.
  EXPECT_EQ(Column("SELECT coalesce(" + std::string(kSortKeyFunction) + "(NULL, 3, 0), 'null')").at(0), "null");
  EXPECT_NE(Exec("SELECT " + std::string(kSortKeyFunction) + "('a', 999, 0)"), SQLITE_OK);
}

}  // namespace langdrv_test
