// The table search of forms and table views: searches by value and by pattern through the
// locate TCursor kept with a shown link, the link following what was found, and the helpers of
// the search dialogs.
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "dbfixture.h"
#include "DB/engine.h"
#include "kelrun/DB/tablesearch.h"
#include "testsupport/zqetables.h"

namespace keldbtest {
namespace tablesearch_test {

using namespace keldb;
constexpr unsigned T = kelClassTCursor;

class TableSearch : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    using testsupport::ZqeField;
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PEOPLE",
                                                {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                                 ZqeField("City", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}},
                                                {{"1", "Anna", "Oslo"},
                                                 {"2", "Bert", "Rome"},
                                                 {"3", "Carl", "Oslo"},
                                                 {"4", "a.b", "Rome"},
                                                 {"5", "Dora", "Oslo"},
                                                 {"6", "anna", "Paris"}}));
    Val n(kelClassString);
    SetText(n, "PEOPLE");
    ASSERT_EQ(1, Call(T, tcOpen, {shown, n}));
    link = cursorOf(shown)->link;
    ASSERT_NE(nullptr, link);
  }
  // The Id of the shown link's record.
  long Id() {
    Val field(kelClassString), value(kelClassAnyType);
    SetText(field, "Id");
    if (Call(T, tcFieldValue, {shown, field, value}) != 1) return -1;
    return value.v()->classId == kelClassLongInt ? kelLongIntValue(value) : -1;
  }
  Val shown{T};
  TableLink* link = nullptr;
};

// A text value record (type 8, the text by pointer).
struct TextRecord {
  std::uint8_t r[32] = {};
  explicit TextRecord(const char* text) {
    const std::int32_t type = 8;
    std::memcpy(r, &type, 4);
    std::memcpy(r + 22, &text, sizeof text);
  }
};

constexpr int kFirst = REGTS_FROM_FIRST | REGTS_FORWARD, kNext = REGTS_FORWARD;

TEST_F(TableSearch, ValuesAndPatternsMoveTheShownLinkAndContinueFromItsRecord) {
  EXPECT_EQ(getpTableOfLocate(link), link);  // a link that never searched is its own
  RegTSHandle* h = regTSCreate(link);
  ASSERT_NE(nullptr, h);
  TableLink* own = getpTableOfLocate(link);
  EXPECT_NE(own, link);
  EXPECT_EQ(1u, link->hasLocateCursor);
  TextRecord carl("Carl");
  EXPECT_EQ(0, regTSSearchVP(h, 2, carl.r, kFirst, 0));
  EXPECT_EQ(3, Id());
  // The simple style over the whole value, continued from the user's record.
  EXPECT_EQ(0, regTSSearchWithPattern(h, 2, "..a", 0, kFirst, 0, 0));
  EXPECT_EQ(1, Id());
  EXPECT_EQ(0, regTSSearchWithPattern(h, 2, "..a", 0, kNext, 0, 0));
  EXPECT_EQ(5, Id());
  EXPECT_EQ(0, regTSSearchWithPattern(h, 2, "..a", 0, kNext, 0, 0));
  EXPECT_EQ(6, Id());
  EXPECT_EQ(1, regTSSearchWithPattern(h, 2, "..a", 0, kNext, 0, 0));
  EXPECT_EQ(6, Id());  // not found: the link stays
  // The user moves the shown link back; the next search goes on from there, not from the last
  // find (which found nothing more).
  ASSERT_EQ(1, Call(T, tcHome, {shown}));
  EXPECT_EQ(0, regTSSearchWithPattern(h, 2, "..a", 0, kNext, 0, 0));
  EXPECT_EQ(5, Id());
  // The advanced style translates escapes (a decimal code here) and matches anywhere; ignoring
  // case reaches the lower-case name; "." in the advanced style is a period.
  EXPECT_EQ(0, regTSSearchWithPattern(h, 2, "\\110n", 0, kFirst, 0, 1));
  EXPECT_EQ(1, Id());
  EXPECT_EQ(0, regTSSearchWithPattern(h, 2, "^ANNA$", 0, kNext, 1, 1));
  EXPECT_EQ(6, Id());
  EXPECT_EQ(0, regTSSearchWithPattern(h, 2, "^a\\.b$", 0, kFirst, 0, 1));
  EXPECT_EQ(4, Id());
  // A value that does not convert to the field's type is the comparison error.
  TextRecord t5("5");
  EXPECT_EQ(0, regTSSearchVP(h, 1, t5.r, kFirst, 0));
  EXPECT_EQ(5, Id());
  TextRecord word("many");
  EXPECT_EQ(35108, regTSSearchVP(h, 1, word.r, kFirst, 0));
  // A number as text converts to the Id field's type.
  TextRecord two("2");
  EXPECT_EQ(0, regTSSearchVP(h, 1, two.r, kFirst, 0));
  EXPECT_EQ(2, Id());
  TextRecord three("3");
  EXPECT_EQ(0, regTSSearchVP(h, 1, three.r, kFirst, 0));
  EXPECT_EQ(3, Id());
  EXPECT_EQ(0, regTSDestroy(h));
  // The TCursor outlives the session; a new session reuses it.
  EXPECT_EQ(own, getpTableOfLocate(link));
  RegTSHandle* again = regTSCreate(link);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(own, getpTableOfLocate(link));
  regTSDestroy(again);
  Codes();
}

// While a search reads records, its link passes the modify check (the access bits of a script
// search); before and after, the link's bits are its own.
EngineOps gReal;
TableLink* gWatched = nullptr;
std::vector<DWORD> gAccess;
ZqeResult WatchNext(hZqeCur c, WORD l, BYTE* r, void* p) {
  if (gWatched) gAccess.push_back(gWatched->notifyState & TLN_PUTTING_RANGE);
  return gReal.nextRecord(c, l, r, p);
}

TEST_F(TableSearch, TheSearchReadsWithTheModifyCheckPassing) {
  RegTSHandle* h = regTSCreate(link);
  ASSERT_NE(nullptr, h);
  gWatched = getpTableOfLocate(link);
  ASSERT_NE(gWatched, link);
  gWatched->notifyState |= 0x80;  // one of the two bits is the link's own
  gReal = Engine();
  Engine().nextRecord = WatchNext;
  gAccess.clear();
  TextRecord dora("Dora");
  const int byValue = regTSSearchVP(h, 2, dora.r, kFirst, 0);
  const int byPattern = regTSSearchWithPattern(h, 3, "P..", 0, kFirst, 0, 0);
  Engine() = gReal;
  EXPECT_EQ(0, byValue);
  EXPECT_EQ(0, byPattern);
  EXPECT_EQ(6, Id());
  ASSERT_FALSE(gAccess.empty()) << "the searches read records";
  for (DWORD bits : gAccess) EXPECT_EQ(DWORD(TLN_PUTTING_RANGE), bits);
  EXPECT_EQ(DWORD(0x80), gWatched->notifyState & TLN_PUTTING_RANGE);
  gWatched->notifyState &= ~DWORD(0x80);
  gWatched = nullptr;
  regTSDestroy(h);
  Codes();
}

TEST_F(TableSearch, RemovingTheLocateTCursorAndClosingTheLink) {
  RegTSHandle* h = regTSCreate(link);
  ASSERT_NE(nullptr, h);
  regTSDestroy(h);
  removeLocateTCursor(link);
  EXPECT_EQ(getpTableOfLocate(link), link);
  EXPECT_EQ(0u, link->hasLocateCursor);
  removeLocateTCursor(link);  // none: nothing happens
  // A new session builds a new TCursor, which searches as the first did.
  h = regTSCreate(link);
  ASSERT_NE(nullptr, h);
  EXPECT_NE(getpTableOfLocate(link), link);
  EXPECT_EQ(0, regTSSearchWithPattern(h, 3, "P..", 0, kFirst, 0, 0));
  EXPECT_EQ(6, Id());
  regTSDestroy(h);
  // Closing the shown link's table removes its locate TCursor through the link's cleanup entry.
  ASSERT_EQ(1, Call(T, tcClose, {shown}));
  EXPECT_EQ(getpTableOfLocate(link), link);
}

TEST_F(TableSearch, WithoutAHandleOrLink) {
  TextRecord v("x");
  EXPECT_EQ(nullptr, regTSCreate(nullptr));
  EXPECT_EQ(33026, regTSSearchVP(nullptr, 1, v.r, kFirst, 0));
  EXPECT_EQ(33026, regTSSearchWithPattern(nullptr, 1, "x", 0, kFirst, 0, 0));
  EXPECT_EQ(0, regTSDestroy(nullptr));
}

TEST(TableSearchTexts, WildcardsAndReplacementEscapes) {
  const std::pair<const char*, int> wild[] = {{"a..b", 1}, {"a@b", 1}, {"a.b", 0}, {"", 0}, {nullptr, 0}};
  for (auto [text, expected] : wild) EXPECT_EQ(expected, regTSIsRegularExpression(nullptr, text)) << (text ? text : "none");
  char* r = regTSTranslateReplacement("a\\tb\\n\\065\\\\");
  ASSERT_NE(nullptr, r);
  EXPECT_STREQ("a\tb\r\n\\065\\\\", r);  // decimal codes stay as they are in replacements
  fastfree(r);
}

}  // namespace tablesearch_test
}  // namespace keldbtest
