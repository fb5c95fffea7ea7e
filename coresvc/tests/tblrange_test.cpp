// Range cursors, index switching and table rebinding over the real engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/tablelink.h"
#include "tblintern.h"
#include "tblfixture.h"

using coresvc::tbl::Calls;

namespace tblrange_test {

// What the last setRange call passed to the engine, with calls counting those since Open reset the
// record. low and high tell whether a bound's buffer was given at all; the names and ids mean
// something only when it was, since a null bound leaves them untouched.
struct RangeCall {
  int calls = 0;
  WORD lowFields = 0, lowLen = 0, highFields = 0, highLen = 0;
  bool low = false, high = false;
  std::string lowName, highName;
  LONG lowId = 0, highId = 0;
};
RangeCall g_range;
// Decode reads fields through this link's cursor, so Open sets it before the open that puts the
// range.
TableLink* g_rangeLink = nullptr;

// Bounds arrive as record buffers, so the engine itself extracts field 2 (Name) and field 1 (Id).
// Both results start out empty or zero because the return codes are not looked at.
void Decode(const BYTE* buffer, std::string& name, LONG& id) {
  char text[32] = "";
  WORD blank = 0;
  ZqeGetField(g_rangeLink->cursor, 2, buffer, text, &blank);
  name = text;
  id = 0;
  ZqeGetField(g_rangeLink->cursor, 1, buffer, &id, &blank);
}

// Records the arguments and then passes them on unchanged, so the range really takes effect and
// Ids can check the rows it lets through.
ZqeResult WINAPI RecordingRange(hZqeCur cur, WORD keyItself, WORD lowFields, WORD lowLen, const BYTE* low, WORD lowIncl,
                                WORD highFields, WORD highLen, const BYTE* high, WORD highIncl) {
  g_range.calls++;
  g_range.lowFields = lowFields;
  g_range.lowLen = lowLen;
  g_range.highFields = highFields;
  g_range.highLen = highLen;
  g_range.low = low != nullptr;
  g_range.high = high != nullptr;
  if (low) Decode(low, g_range.lowName, g_range.lowId);
  if (high) Decode(high, g_range.highName, g_range.highId);
  return ZqeSetRange(cur, keyItself, lowFields, lowLen, low, lowIncl, highFields, highLen, high, highIncl);
}

// The block is a run of zero-terminated texts. Its size comes from the string's length, so callers
// must build the string with an explicit count, or it would end at the first zero. The link's old
// block is freed first.
void SetRange(TableLink* l, const std::string& block) {
  if (l->rangeValues) fastfree(l->rangeValues);
  l->rangeValues = static_cast<BYTE*>(fastmalloc(DWORD(block.size())));
  std::memcpy(l->rangeValues, block.data(), block.size());
  l->rangeValuesSize = DWORD(block.size());
}

class Ranges : public TblTest {
 protected:
  // The index name, the range and the recording hook must be in place before FMopenTable, because
  // the range is put during the open. The result is checked with EXPECT, as ASSERT cannot be used
  // in a function that returns a value.
  TableLink* Open(const char* index, const std::string& range) {
    TableLink* l = Link("ORDERS");
    l->callbacks = TestCallbacks();
    if (index) std::strcpy(l->indexDesc.name, index);
    SetRange(l, range);
    g_rangeLink = l;
    g_range = RangeCall{};
    Calls().setRange = &RecordingRange;
    EXPECT_EQ(0, FMopenTable(l, TLOPEN_DATA));
    return l;
  }
  // Collects the ids in index order from the first record until a move forward returns non-zero.
  // An empty range gives an empty list, and the walk leaves the link at the end.
  std::vector<LONG> Ids(TableLink* l) {
    std::vector<LONG> ids;
    if (FMfirstRecord(l) != 0) return ids;
    LONG moved = 0;
    do ids.push_back(Id(l));
    while (FMmoveRecord(l, 1, &moved) == 0);
    return ids;
  }
};

TEST_F(Ranges, ExactValueThenBoundsOnATwoFieldKey) {
  Create("ORDERS", 6, true, true);
  // ByName is (Name, Id): the exact text on Name, the bounds on Id.
  TableLink* l = Open("ByName", std::string("N3\0"
                                            "1\0"
                                            "3\0",
                                            7));
  EXPECT_EQ(1, g_range.calls);
  EXPECT_EQ(2, g_range.lowFields);
  EXPECT_EQ(2, g_range.highFields);
  EXPECT_EQ(0, g_range.lowLen);
  ASSERT_TRUE(g_range.low && g_range.high);
  EXPECT_EQ("N3", g_range.lowName);
  EXPECT_EQ("N3", g_range.highName);
  EXPECT_EQ(1, g_range.lowId);
  EXPECT_EQ(3, g_range.highId);
  EXPECT_EQ(DWORD(0), l->notifyState & TLN_PUTTING_RANGE);
  EXPECT_EQ((std::vector<LONG>{3}), Ids(l));
  TLfreeTableLink(l);
}

TEST_F(Ranges, BoundsOnThePrimaryKey) {
  Create("ORDERS", 12);
  TableLink* l = Open(nullptr, std::string("5\0"
                                           "10\0",
                                           5));
  EXPECT_EQ(1, g_range.lowFields);
  EXPECT_EQ((std::vector<LONG>{5, 6, 7, 8, 9, 10}), Ids(l));
  TLfreeTableLink(l);
  // Only the last text: a high bound and no low one.
  l = Open(nullptr, std::string("\0"
                                "3\0",
                                3));
  EXPECT_FALSE(g_range.low);
  EXPECT_TRUE(g_range.high);
  EXPECT_EQ(3, g_range.highId);
  EXPECT_EQ((std::vector<LONG>{1, 2, 3}), Ids(l));
  TLfreeTableLink(l);
  // No values: the range is removed; without a callbacks table the range cannot be put.
  l = Open(nullptr, std::string("\0\0", 2));
  EXPECT_FALSE(g_range.low || g_range.high);
  EXPECT_EQ(12u, Ids(l).size());
  SetRange(l, std::string("1\0"
                          "2\0",
                          5));
  fastfree(l->callbacks);
  l->callbacks = nullptr;
  EXPECT_EQ(TL_INTERNAL_ERROR, FMsetRangeCursor(l));
  TLfreeTableLink(l);
}

TEST_F(Ranges, PartialLengthOfTextBounds) {
  Create("ORDERS", 2);
  TableLink* l = Open(nullptr, std::string("\0", 1));
  l->linkOptions |= TLO_PARTIAL_RANGE;
  SetRange(l, std::string("ab\0"
                          "abc\0",
                          7));
  struct Case {
    WORD field;  // Name has 20 characters, Code 2
    WORD partial;
  } cases[] = {{2, 3}, {3, 1}};
  for (const Case& c : cases) {
    // Pointing the first key field at a text field lets the buffers be built for it without any
    // index on that field.
    l->indexDesc.keyFields[0] = c.field;
    BYTE* low = nullptr;
    BYTE* high = nullptr;
    // Both start at 9 so that a result left unwritten shows up.
    WORD fields = 9, partial = 9;
    ASSERT_EQ(0, coresvc::tbl::BuildRangeBuffers(l, &low, &high, &fields, &partial));
    // No whole field is counted, only a partial length: 3 for the 20-character Name, the length of
    // "abc", but 1 for the two-character Code.
    EXPECT_EQ(0, fields) << c.field;
    EXPECT_EQ(c.partial, partial) << c.field;
    EXPECT_NE(nullptr, low);
    EXPECT_NE(nullptr, high);
    // One buffer may serve as both bounds, and then it must be freed only once.
    if (high != low) fastfree(high);
    fastfree(low);
  }
  TLfreeTableLink(l);
}

int g_switches = 0;
TEST_F(Ranges, SwitchingIndexes) {
  Create("ORDERS", 4, true, true);
  TableLink* l = Open(nullptr, std::string());
  ASSERT_EQ(0, FMfirstRecord(l));
  LONG moved = 0;
  ASSERT_EQ(0, FMmoveRecord(l, 2, &moved));
  g_switches = 0;
  // A lambda can become a plain function pointer only without captures, hence the global counter.
  Calls().switchToIndex = [](hZqeCur c, const char* n, const char* t, WORD id, WORD stay) -> ZqeResult {
    g_switches++;
    return ZqeSwitchToIndex(c, n, t, id, stay);
  };
  std::strcpy(l->indexDesc.name, "ByName");
  // With this flag set the switch reports success without calling the engine; once it is cleared,
  // the same call reaches the engine once.
  l->linkState |= TLL_NO_INDEX_SWITCH;
  EXPECT_EQ(0, FMswitchIndex(l, 1));
  EXPECT_EQ(0, g_switches);
  l->linkState &= ~DWORD(TLL_NO_INDEX_SWITCH);
  EXPECT_EQ(0, FMswitchIndex(l, 1));
  EXPECT_EQ(1, g_switches);
  // The link now describes ByName: two key fields, the first being field 2, Name.
  EXPECT_EQ(2u, l->keyFieldCount);
  EXPECT_EQ(2, int(l->indexDesc.keyFields[0]));
  EXPECT_EQ(1, FMisIndexField(l, 2));
  TLfreeTableLink(l);
}

TEST_F(Ranges, RebindingAndTableKinds) {
  TableLink* l = FMcreateTableLink(session, "C:\\DATA\\old.db");
  std::strcpy(l->indexDesc.name, "OLD.NDX");
  std::strcpy(l->tableType, "VANDREL");
  EXPECT_EQ(1, FMisVandrel(l));
  // No table is opened here; only the link's description changes. A new table name replaces the
  // index name and clears the stored type, so the kind then follows from the extension.
  ASSERT_EQ(0, TLmorphTable(l, "C:\\DATA\\orders.dbf"));
  EXPECT_STREQ("C:\\DATA\\orders.dbf", l->tableName);
  EXPECT_STREQ("orders.MDX", l->indexDesc.name);
  EXPECT_STREQ("", l->tableType);
  EXPECT_EQ(1, FMisDbase(l));
  EXPECT_EQ(0, FMisVandrel(l));
  ASSERT_EQ(0, TLmorphTable(l, "C:\\DATA\\ask.qbe"));
  EXPECT_EQ(DWORD(TLO_QBE), l->linkOptions & TLO_QUERY_KINDS);
  ASSERT_EQ(0, TLmorphTable(l, "C:\\DATA\\ask.sql"));
  // The query kinds exclude each other: .sql replaces the mark that .qbe left, and a plain table
  // clears both.
  EXPECT_EQ(DWORD(TLO_SQL), l->linkOptions & TLO_QUERY_KINDS);
  ASSERT_EQ(0, TLmorphTable(l, "C:\\DATA\\orders.db"));
  EXPECT_EQ(DWORD(0), l->linkOptions & TLO_QUERY_KINDS);
  EXPECT_EQ(1, FMisVandrel(l));
  TLfreeTableLink(l);
}

}  // namespace tblrange_test
