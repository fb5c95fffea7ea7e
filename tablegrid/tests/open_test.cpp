// Binding a table to a view and releasing it, the change call-backs and the refresh they
// post, the record count and the exported width estimate.
#include <cstring>

#include "tgfixture.h"

namespace open_test {

using namespace tablegrid;

TEST_F(ViewTest, AnEmptyTableBindsAndShowsNoRows) {
  Create("EMPTY.DB", 0);
  TVWindow* v = Open("EMPTY.DB");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(16, OpenState(v->window));
  EXPECT_EQ(0, v->rowsInView);
  EXPECT_EQ(3, v->columnCount);  // the record number, Id and Name
  EXPECT_EQ(TV_TABLE_EMPTY, SendMessageA(v->window, TVM_NEXT_RECORD, 0, 0));
  // A second bind on a bound window answers 0 and keeps the binding.
  EXPECT_EQ(0, Bind(v->window, "EMPTY.DB"));
  EXPECT_EQ(v, ViewOf(v->window));
}

TEST_F(ViewTest, AMissingTableIsRefusedAndTheWindowStaysUnbound) {
  HWND w = MakeView(TV_STYLE_WINDOW);
  EXPECT_EQ(TV_CANNOT_OPEN_TABLE, Bind(w, "MISSING.DB"));
  EXPECT_EQ(0, OpenState(w));
  EXPECT_EQ(nullptr, ViewOf(w));
  // An unbound window ignores the protocol.
  EXPECT_EQ(0, SendMessageA(w, TVM_RECORD_COUNT, 0, 0));
}

TEST_F(ViewTest, AFailureAtEachOpenStepReleasesWhatTheStepsTook) {
  Create("STEPS.DB", 5);
  for (int step = 1; step <= 16; ++step) {
    SetOpenFailureStep(step);
    HWND w = MakeView(TV_STYLE_WINDOW);
    EXPECT_EQ(TV_CANNOT_OPEN_TABLE, Bind(w, "STEPS.DB")) << step;
    EXPECT_EQ(0, OpenState(w)) << step;
    EXPECT_EQ(nullptr, ViewOf(w)) << step;
    DestroyWindow(w);
    // Nothing of the table stays open: an exclusive open succeeds.
    hZqeCur c = 0;
    EXPECT_EQ(ZQE_OK,
              ZqeOpenTable(db, Path("STEPS.DB").c_str(), "VANDREL", nullptr, nullptr, 0, 0, 1, 2, 0, nullptr, &c))
        << step;
    if (c) ZqeCloseCursor(&c);
  }
  SetOpenFailureStep(-1);
  TVWindow* v = Open("STEPS.DB");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(5, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
}

// The second of the two call-back registrations fails: the first is taken back, so a later
// change of the table calls nothing of the released view.
ZqeResult WINAPI RefuseStructureCallback(hZqeCur cur, WORD kind, ULONG_PTR client, WORD len, void* buf,
                                         ZqeCallbackFn fn) {
  if (kind == ZQE_CB_STRUCTCHANGED && fn) return 9986;
  return ZqeRegisterCallback(cur, kind, client, len, buf, fn);
}

TEST_F(ViewTest, AFailedSecondCallbackTakesTheFirstBack) {
  Create("CB.DB", 2);
  Engine().registerCallback = RefuseStructureCallback;
  HWND w = MakeView(TV_STYLE_WINDOW);
  EXPECT_EQ(TV_CANNOT_OPEN_TABLE, Bind(w, "CB.DB"));
  EXPECT_EQ(0, OpenState(w));
  // A write through another cursor would call a registered call-back of the freed view.
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("CB.DB").c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ZqeInitRecord(c, rec.data());
  LONG id = 9;
  ZqePutField(c, 1, rec.data(), &id);
  EXPECT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  ZqeCloseCursor(&c);
}

TEST_F(ViewTest, TwoChangeNoticesCauseOneRefresh) {
  Create("TWICE.DB", 3);
  TVWindow* v = Open("TWICE.DB");
  ASSERT_NE(nullptr, v);
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK,
            ZqeOpenTable(db, Path("TWICE.DB").c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  for (LONG id : {10, 11}) {
    ZqeInitRecord(c, rec.data());
    ZqePutField(c, 1, rec.data(), &id);
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  }
  ZqeCloseCursor(&c);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(1, v->refreshes);
  EXPECT_EQ(5, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  EXPECT_EQ(5, v->rowsInView);
}

TEST(EstimateDataWidth, ByTypeAndLength) {
  struct Case {
    WORD type, length;
    LONG chars;
  } cases[] = {{1, 20, 19}, {18, 8, 0}, {2, 4, 11}, {3, 10, 20}, {6, 4, 11}, {0, 4, 4}, {17, 8, 0}};
  for (const Case& c : cases) {
    ZqeFieldDesc d{};
    d.type = c.type;
    d.length = c.length;
    EXPECT_EQ(c.chars, EstimateDataWidth(&d)) << c.type;
  }
  EXPECT_EQ(0, EstimateDataWidth(nullptr));
}

}  // namespace open_test

namespace open_test {

TEST_F(ViewTest, ACancelledPasswordLeavesTheWindowUnbound) {
  ZqeFieldDesc field = testsupport::ZqeField("Id", ZQE_FLD_LONG);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "SECRET.DB");
  std::strcpy(b.tableType, "VANDREL");
  std::strcpy(b.password, "opensesame");
  b.protect = 1;
  b.fieldCount = 1;
  b.fields = &field;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  ZqeCloseDatabase(&db);
  // A fresh session knows no password; the password dialog is cancelled.
  VNMexit(session);
  session = nullptr;
  ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
  desk->setSession(session);
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  HWND w = MakeView(TV_STYLE_WINDOW);
  EXPECT_EQ(TV_PASSWORD_CANCELLED, Bind(w, "SECRET.DB", 1));
  EXPECT_EQ(0, OpenState(w));
  EXPECT_EQ(nullptr, ViewOf(w));
}

}  // namespace open_test
