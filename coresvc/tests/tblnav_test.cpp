// Table open and close, table and field information, and record navigation over the real
// engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/apputil.h"
#include "coresvc/sqlopts.h"
#include "coresvc/tablelink.h"
#include "tblintern.h"
#include "tblfixture.h"
#include "uidriver/uidriver.h"

using coresvc::tbl::Calls;

namespace tblnav_test {

class Links : public TblTest {};

TEST_F(Links, OpenReadsTheStructureAndFields) {
  // The stack check armed as the desktop arms it at start-up: opens far above its mark are
  // not refused.
  ULONG_PTR mark = stk_MIN;
  SetThreadStackCheckVar();
  Create("ORDERS", 3, true, true);
  TableLink* l = Link("ORDERS");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  EXPECT_NE(0u, l->cursor);
  EXPECT_NE(nullptr, l->recordBuffer);
  EXPECT_EQ(DWORD(TLS_STRUCTURE), l->openState & TLS_STRUCTURE);
  EXPECT_STREQ("VANDREL", l->tableType);
  EXPECT_EQ(3, int(l->cursorProps.fields));
  EXPECT_EQ(1u, l->keyFieldCount);
  // Field questions.
  EXPECT_EQ(2, FMfieldNumber(l, "name", 0));
  EXPECT_EQ(3, FMfieldNumber(l, "CODE", 0));
  EXPECT_EQ(0, FMfieldNumber(l, "Nothing", 0));
  char name[64] = "x";
  EXPECT_EQ(TL_INVALID_FIELD, FMfieldName(l, 0, name));
  EXPECT_STREQ("", name);
  EXPECT_EQ(TL_INVALID_FIELD, FMfieldName(l, 4, name));
  EXPECT_EQ(0, FMfieldName(l, 2, name));
  EXPECT_STREQ("Name", name);
  EXPECT_EQ(ZQE_FLD_LONG, FMfieldType(l, 1));
  EXPECT_EQ(ZQE_FLD_ALPHA, FMfieldType(l, 2));
  EXPECT_EQ(0, FMfieldType(l, 9));
  EXPECT_EQ(1, FMisKeyField(l, 1));
  EXPECT_EQ(0, FMisKeyField(l, 2));
  EXPECT_EQ(1, FMisIndexField(l, 1));
  EXPECT_EQ(0, FMisIndexField(l, 0));
  // Closing twice frees nothing twice.
  EXPECT_EQ(0, FMcloseTable(l));
  EXPECT_EQ(0u, l->cursor);
  EXPECT_EQ(0, FMcloseTable(l));
  TLfreeTableLink(l);
  EXPECT_EQ(blocks, fastblocks());
  l = Link("ORDERS");
  EXPECT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  TLfreeTableLink(l);
  stk_MIN = mark;
}

TEST_F(Links, FieldNumberOfALongNameAndTablesWithoutIndexes) {
  Create("PLAIN", 1, false);
  TableLink* l = Link("PLAIN");
  ASSERT_EQ(0, FMopenTable(l, 0));
  EXPECT_EQ(0, FMisKeyField(l, 1));
  EXPECT_EQ(0, FMisKeyField(l, 2));
  // A stored name of 31 characters is found by a 40-character name that begins with it.
  std::strcpy(l->fieldDescs[1].name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  coresvc::tbl::FreeFieldNameIndex(l);
  EXPECT_EQ(2, FMfieldNumber(l, "abcdefghijklmnopqrstuvwxyzABCDEfghijklmn", 0));
  EXPECT_EQ(0, FMfieldNumber(l, "abcdefghijklmnopqrstuvwxyzABCD", 0));
  TLfreeTableLink(l);
}

TEST_F(Links, MovesAtTheEndsOfTheTable) {
  Create("ORDERS", 3);
  TableLink* l = Link("ORDERS");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  l->windowSize = 10;
  ASSERT_EQ(0, FMfirstRecord(l));
  EXPECT_EQ(1, Id(l));
  LONG moved = 5;
  // -1 on the first record: 8705, still on the first, the window at the first record.
  EXPECT_EQ(ZQE_BOF, FMmoveRecord(l, -1, &moved));
  EXPECT_EQ(0, moved);
  EXPECT_EQ(DWORD(TLR_FIRST), l->recordState & TLR_FIRST);
  EXPECT_EQ(1, Id(l));
  EXPECT_EQ(0, FMmoveRecord(l, 2, &moved));
  EXPECT_EQ(2, moved);
  EXPECT_EQ(3, Id(l));
  // +1 past the last of an editable link: 8706, one row counted (the insertion row).
  EXPECT_EQ(ZQE_EOF, FMmoveRecord(l, 1, &moved));
  EXPECT_EQ(1, moved);
  EXPECT_EQ(DWORD(TLR_EOF), l->recordState & TLR_EOF);
  TLfreeTableLink(l);

  // Read-only: 8706, nothing moved, still on the last record.
  TableLink* r = Link("ORDERS");
  ASSERT_EQ(0, FMopenTable(r, 0));
  EXPECT_EQ(DWORD(TLN_READ_ONLY), r->notifyState & TLN_READ_ONLY);
  r->recordBuffer = static_cast<BYTE*>(fastmalloc(r->cursorProps.recBufSize));
  ASSERT_EQ(0, FMlastRecord(r));
  EXPECT_EQ(3, Id(r));
  EXPECT_EQ(ZQE_EOF, FMmoveRecord(r, 1, &moved));
  EXPECT_EQ(0, moved);
  EXPECT_EQ(3, Id(r));
  EXPECT_EQ(DWORD(0), r->recordState & TLR_EOF);
  EXPECT_EQ(DWORD(TLR_CURRENT), r->recordState & TLR_CURRENT);
  TLfreeTableLink(r);
}

// Reading the current record of a link before its first record puts it on the first record at
// the first row of its window (a detail made current after its master moved), as a step
// forward does.
TEST_F(Links, TheCurrentRecordReadFromBeforeTheFirstIsOnTheFirstRow) {
  Create("ORDERS", 3);
  TableLink* l = Link("ORDERS");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  l->windowSize = 4;
  ASSERT_EQ(0, FMmoveBOF(l));
  EXPECT_EQ(-1, l->windowRow);
  LONG moved = 5;
  EXPECT_EQ(0, FMmoveRecord(l, 0, &moved));
  EXPECT_EQ(1, Id(l));
  EXPECT_EQ(0, l->windowRow);
  EXPECT_EQ(0, FMmoveRecord(l, 1, &moved));
  EXPECT_EQ(2, Id(l));
  EXPECT_EQ(1, l->windowRow) << "rows count on from there";
  TLfreeTableLink(l);
}

TEST_F(Links, EmptyTables) {
  Create("EMPTY", 0);
  TableLink* l = Link("EMPTY");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  EXPECT_EQ(ZQE_EOF, FMfirstRecord(l));
  LONG moved = 0;
  // Before the first record a move back is refused at once.
  EXPECT_EQ(ZQE_EOF, FMmoveRecord(l, -1, &moved));
  // From the end: -1 finds nothing either way (0x8006), 0 stands at the end (0x8004).
  ASSERT_EQ(0, FMmoveEOF(l));
  EXPECT_EQ(ZQE_BOF, FMmoveRecord(l, -1, &moved));
  EXPECT_EQ(DWORD(0x8006), l->recordState & 0x8006);
  ASSERT_EQ(0, FMmoveEOF(l));
  EXPECT_EQ(ZQE_EOF, FMmoveRecord(l, 0, &moved));
  EXPECT_EQ(DWORD(0x8004), l->recordState & 0x8006);
  EXPECT_EQ(0, moved);
  TLfreeTableLink(l);
}

TEST_F(Links, SequenceNumbersAndCounts) {
  Create("ORDERS", 5);
  TableLink* l = Link("ORDERS");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  l->windowSize = 10;
  ASSERT_EQ(0, FMfirstRecord(l));
  LONG moved = 0;
  ASSERT_EQ(0, FMmoveRecord(l, 2, &moved));
  EXPECT_EQ(3, Id(l));
  // Counted by walking: three prior calls, the last failing.
  l->linkState |= TLL_COUNT_SEQNO | TLL_LIVE_ANSWER;
  int priors = 0;
  static int* counter = nullptr;
  counter = &priors;
  Calls().priorRecord = [](hZqeCur c, WORD lock, BYTE* rec, void* props) -> ZqeResult {
    (*counter)++;
    return ZqeGetPriorRecord(c, lock, rec, props);
  };
  EXPECT_EQ(3, FMseqNo(l));
  EXPECT_EQ(3, priors);
  EXPECT_EQ(3, l->seqNo);
  EXPECT_EQ(5, FMnumberRecords(l));
  Calls() = calls;
  l->linkState &= ~DWORD(TLL_COUNT_SEQNO | TLL_LIVE_ANSWER);
  l->recordCount = -1;
  EXPECT_EQ(5, FMnumberRecords(l));
  EXPECT_EQ(0, FMmoveSeqNo(l, 4));
  EXPECT_EQ(4, Id(l));
  EXPECT_EQ(2, FMcheckBookEnds(l));
  EXPECT_EQ(1, FMbookEnds(l, 0));
  EXPECT_NE(nullptr, l->firstBookmark);
  EXPECT_NE(nullptr, l->lastBookmark);
  EXPECT_EQ(0, FMcheckBookEnds(l));
  TLfreeTableLink(l);
  EXPECT_EQ(blocks, fastblocks());
}

int g_opens = 0;
int g_refusals = 0;
VNMSession* g_openSession = nullptr;
std::vector<std::pair<WORD, bool>> g_openMarks;  // open mode, session marked as opening a table
ZqeResult WINAPI CountingOpen(hZqeDb db, const char* name, const char* type, const char* index, const char* tag,
                              WORD id, WORD mode, WORD share, WORD xlt, WORD uni, const void* params, hZqeCur* cur) {
  g_opens++;
  if (g_openSession) g_openMarks.push_back({mode, (g_openSession->flags & VNMS_OPENING_TABLE) != 0});
  if (mode == 0 && g_refusals > 0) {
    g_refusals--;
    return 10500;
  }
  return ZqeOpenTable(db, name, type, index, tag, id, mode, share, xlt, uni, params, cur);
}
ZqeResult WINAPI FailingOpen(hZqeDb, const char*, const char*, const char*, const char*, WORD, WORD, WORD, WORD, WORD,
                             const void*, hZqeCur*) {
  g_opens++;
  return ZQE_OPENFAILED;
}
ZqeResult WINAPI PasswordOpen(hZqeDb, const char*, const char*, const char*, const char*, WORD, WORD, WORD, WORD, WORD,
                              const void*, hZqeCur*) {
  g_opens++;
  return 10498;
}

TEST_F(Links, OpenRetriesAndFailures) {
  Create("ORDERS", 2);
  g_opens = 0;
  g_refusals = 1;
  g_openSession = session;
  g_openMarks.clear();
  Calls().openTable = &CountingOpen;
  // Refused read/write with 10500: retried once read-only, with the session marked as
  // opening a table around the read-only call only.
  TableLink* l = Link("ORDERS");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  EXPECT_EQ(2, g_opens);
  EXPECT_EQ((std::vector<std::pair<WORD, bool>>{{0, false}, {1, true}}), g_openMarks);
  EXPECT_EQ(0u, session->flags & VNMS_OPENING_TABLE);
  g_openSession = nullptr;
  EXPECT_EQ(DWORD(TLN_READ_ONLY), l->notifyState & TLN_READ_ONLY);
  TLfreeTableLink(l);
  // Quiet: a password-protected table fails at once, without a prompt.
  g_opens = 0;
  Calls().openTable = &PasswordOpen;
  vrplat::headless::TakeMessageBoxLog();
  l = Link("ORDERS");
  l->owner = TestOwner();
  l->callbacks = TestCallbacks();
  EXPECT_EQ(10498, FMopenTable(l, TLOPEN_DATA | TLOPEN_QUIET));
  EXPECT_EQ(1, g_opens);
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  ASSERT_EQ(1u, g_owner.errors.size());
  EXPECT_EQ(10498, g_owner.errors[0]);
  // A failed open with an owner and a known structure, whose table the user does not
  // replace, leaves the link failed: the next open gives 33096 without asking the engine.
  vrplat::uidriver::AddDialogRule({"", 24900}, {vrplat::uidriver::PressButton(IDNO)});
  l->openState |= TLS_STRUCTURE;
  Calls().openTable = &FailingOpen;
  EXPECT_EQ(TL_CANNOT_OPEN_TABLE, FMopenTable(l, TLOPEN_DATA));
  EXPECT_EQ(DWORD(TLS_OPEN_FAILED), l->openState & TLS_OPEN_FAILED);
  g_opens = 0;
  EXPECT_EQ(TL_CANNOT_OPEN_TABLE, FMopenTable(l, TLOPEN_DATA));
  EXPECT_EQ(0, g_opens);
  TLfreeTableLink(l);
  vrplat::uidriver::ClearDialogRules();
  Calls() = calls;
  // Without a session and with an unknown alias.
  l = FMnewTableLink("orders.db");
  EXPECT_EQ(TL_NO_DATABASE_INFO, FMopenTable(l, 0));
  TLfreeTableLink(l);
  l = FMcreateTableLink(session, ":NOSUCH:orders.db");
  l->owner = TestOwner();
  l->callbacks = TestCallbacks();
  g_owner = OwnerLog{};
  EXPECT_EQ(TL_UNKNOWN_ALIAS, FMopenTable(l, TLOPEN_DATA));
  ASSERT_EQ(1u, g_owner.errors.size());
  EXPECT_EQ(TL_UNKNOWN_ALIAS, g_owner.errors[0]);
  TLfreeTableLink(l);
}

TEST_F(Links, OpenWithDetailsAndFree) {
  Create("ORDERS", 2);
  Create("LINES", 4);
  TableLink* root = Link("ORDERS");
  TableLink* detail = Link("LINES");
  FMaddTableLink(detail, root, TLO_ONE_TO_MANY);
  ASSERT_EQ(0, FMopenTable(root, TLOPEN_DATA | TLOPEN_DETAILS));
  EXPECT_NE(0u, detail->cursor);
  EXPECT_EQ(DWORD(TLS_HAS_MASTER), detail->openState & TLS_HAS_MASTER);
  TableLink* clone = FMcreateClonedCursor(root, 0x010A);
  ASSERT_NE(nullptr, clone);
  EXPECT_NE(0u, clone->cursor);
  EXPECT_NE(root->cursor, clone->cursor);
  TLfreeTableLink(clone);
  TLfreeTableLink(root);
  EXPECT_EQ(blocks, fastblocks());
}

// The alias is the one the SQL runner reads from the options block at the head of the text.
TEST(SqlAliasNote, TheOptionsBlockNamesIt) {
  struct Case {
    const char* text;
    const char* alias;
  } cases[] = {
      {"/*\n   ALIAS: Sales\n*/\nselect * from x", "Sales"},
      {"/*\nAnswer: a.db\n  Alias:\tWork2 more words\n*/", "Work2 more words"},
      {"/* a query\nalias: late\n*/\nselect 1", ""},
      {"select * from :WORK:t\nAlias: no", ""},
      {"/*\nAlias:\n  Next\n*/", "Next"},
  };
  for (const Case& c : cases) {
    char alias[64];
    coresvc::tbl::SqlAlias(c.text, alias, sizeof alias);
    EXPECT_STREQ(c.alias, alias) << c.text;
  }
  // The block the SQL runner writes names its alias here too.
  SqlFileOptions written;
  std::strcpy(written.alias, "Sales");
  char alias[64];
  coresvc::tbl::SqlAlias(SqlOptionsBlock(written) + "select 1", alias, sizeof alias);
  EXPECT_STREQ("Sales", alias);
}

// A link that inherits a range derived from the filters inherits it as derived (so that it
// goes with the filters); one that inherits a user range loses an old mark.
TEST_F(Links, InheritedRangeKeepsItsDerivedMark) {
  TableLink* from = FMnewTableLink("from.db");
  TableLink* to = FMnewTableLink("to.db");
  ASSERT_NE(nullptr, from);
  ASSERT_NE(nullptr, to);
  static const char range[] = "Smith\0\0";
  from->rangeValues = static_cast<BYTE*>(fastmalloc(sizeof range));
  std::memcpy(from->rangeValues, range, sizeof range);
  from->rangeValuesSize = sizeof range - 1;
  from->linkState |= TLL_DERIVED_RANGE;
  EXPECT_EQ(0, FMinheritFilter(to, from, 0, 1));
  EXPECT_EQ(DWORD(TLL_DERIVED_RANGE), to->linkState & TLL_DERIVED_RANGE);
  ASSERT_NE(nullptr, to->rangeValues);
  EXPECT_STREQ("Smith", reinterpret_cast<const char*>(to->rangeValues));
  from->linkState &= ~DWORD(TLL_DERIVED_RANGE);
  EXPECT_EQ(0, FMinheritFilter(to, from, 0, 1));
  EXPECT_EQ(0u, to->linkState & TLL_DERIVED_RANGE);
  // Not inheriting the range leaves the link's own range and mark.
  to->linkState |= TLL_DERIVED_RANGE;
  EXPECT_EQ(0, FMinheritFilter(to, from, 1, 0));
  EXPECT_EQ(DWORD(TLL_DERIVED_RANGE), to->linkState & TLL_DERIVED_RANGE);
  TLfreeTableLink(to);
  TLfreeTableLink(from);
}

int g_clones = 0;
int g_batches = 0;
ZqeResult WINAPI CountingClone(hZqeCur cur, WORD readOnly, WORD uni, hZqeCur* clone) {
  g_clones++;
  return ZqeCloneCursor(cur, readOnly, uni, clone);
}
ZqeResult WINAPI CountingBatch(hZqeCur cur, WORD mode, BYTE* rec) {
  g_batches++;
  return ZqeBeginReadBatch(cur, mode, rec);
}

// The rows above and below the current record of a refresh window are counted on the link's
// own cursor inside a read bracket; the cursor stands on its record afterwards, also when
// the link was in a bracket already. The book ends of a link are taken where the link's
// state says, and the cursor stands on its record afterwards.
TEST_F(Links, RefreshWindowIsCountedInABracket) {
  Create("ORDERS", 5);
  TableLink* l = Link("ORDERS");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  l->windowSize = 10;
  ASSERT_EQ(0, FMfirstRecord(l));
  LONG moved = 0;
  ASSERT_EQ(0, FMmoveRecord(l, 3, &moved));
  ASSERT_EQ(4, Id(l));
  l->linkState |= TLL_COUNT_SEQNO;  // positions counted by walking
  l->openState |= TLS_REFRESH;
  Calls().cloneCursor = &CountingClone;
  Calls().beginReadBatch = &CountingBatch;
  auto engineId = [&]() {
    std::vector<BYTE> rec(l->cursorProps.recBufSize);
    LONG v = 0;
    WORD blank = 0;
    EXPECT_EQ(ZQE_OK, ZqeGetRecord(l->cursor, 0, rec.data(), nullptr));
    EXPECT_EQ(ZQE_OK, ZqeGetField(l->cursor, 1, rec.data(), &v, &blank));
    return v;
  };
  struct Case {
    bool inBracket;
    LONG windowRow;
    DWORD flags;
    int right;
    LONG rowAfter;
  } cases[] = {
      {false, 3, 0, 1, 3},                              // three records above
      {false, 2, 0, 1, 2},                              // at most the window row
      {false, 5, 0x400, 0, 3},                          // the target is the window's last row: three are above
      {true, 3, 0, 1, 3},      {true, 5, 0x400, 0, 3},  // ran off the start inside a bracket
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inBracket << " " << c.windowRow);
    g_clones = g_batches = 0;
    if (c.inBracket) FDMenterRefresh(l);
    int batchesBefore = g_batches;
    l->windowRow = c.windowRow;
    EXPECT_EQ(c.right, FMvalidateRefreshRange(l, c.flags));
    EXPECT_EQ(c.rowAfter, l->windowRow);
    EXPECT_EQ(4, engineId());
    l->recordsBelow = -1;
    EXPECT_EQ(1, FMrecsBelow(l));
    EXPECT_EQ(4, engineId());
    EXPECT_EQ(0, g_clones);
    EXPECT_EQ(c.inBracket ? 0 : 2, g_batches - batchesBefore);
    if (c.inBracket) FDMexitRefresh(l);
  }
  // Book ends: a document's link that is not being edited and has no details looks on its
  // own cursor and is put back on its record, also after a walk from the start (which ends
  // on the record itself); one being edited looks inside a bracket; a link outside a
  // document on a clone.
  struct Ends {
    bool owner;
    DWORD state;
    LONG fromStart;
    int clones, batches;
  } ends[] = {
      {true, 0, 0, 0, 0},
      {true, 0, 1, 0, 0},
      {true, TLR_LOCKED, 0, 0, 1},
      {false, 0, 0, 1, 0},
  };
  for (const Ends& e : ends) {
    SCOPED_TRACE(testing::Message() << e.owner << " " << e.state << " " << e.fromStart);
    l->owner = e.owner ? TestOwner() : nullptr;
    l->recordState |= e.state;
    g_clones = g_batches = 0;
    EXPECT_EQ(1, FMbookEnds(l, e.fromStart));
    EXPECT_EQ(e.clones, g_clones);
    EXPECT_EQ(e.batches, g_batches);
    EXPECT_NE(nullptr, l->firstBookmark);
    EXPECT_NE(nullptr, l->lastBookmark);
    EXPECT_EQ(4, engineId());
    l->recordState &= ~e.state;
    EXPECT_EQ(e.fromStart ? 1 : 0, FMcheckBookEnds(l));
  }
  l->owner = nullptr;
  Calls() = calls;
  TLfreeTableLink(l);
}

}  // namespace tblnav_test
