// Another process writes to the table of an open view: after the engine's refresh the view
// shows the new record, reading only the rows it shows.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testsupport/child.h"
#include "tgfixture.h"


namespace refresh_test {

using namespace tablegrid;

constexpr char kWriterVariable[] = "VANDREL_TEST_WRITER_TABLE";

// The writer: run as a process of its own by the test below, it adds record 1000.
TEST_F(ViewTest, WriterOfAnotherProcess) {
  const char* table = std::getenv(kWriterVariable);
  if (!table) GTEST_SKIP() << "runs only as the writer of another test";
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ZqeInitRecord(c, rec.data());
  LONG id = 1000;
  ZqePutField(c, 1, rec.data(), &id);
  ZqePutField(c, 2, rec.data(), "Posted elsewhere");
  ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  ZqeCloseCursor(&c);
}

int reads = 0;
ZqeResult WINAPI CountedNext(hZqeCur c, WORD l, BYTE* r, void* p) {
  ++reads;
  return ZqeGetNextRecord(c, l, r, p);
}

TEST_F(ViewTest, ARecordPostedByAnotherProcessShowsAfterTheEnginesRefresh) {
  if (std::getenv(kWriterVariable)) GTEST_SKIP();
  Create("SHARED.DB", 200);
  TVWindow* v = Open("SHARED.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(0, SendMessageA(v->window, TVM_LAST_RECORD, 0, 0));
  EXPECT_EQ(200, CurrentId(v));
  LONG rows = v->rowsInView;
  VNMautoRefresh(session);  // the desktop's refresh tick: the engine notes what it has seen
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(0, v->refreshes);
  // The writer process.
  pid_t pid = testsupport::StartSelf("ViewTest.WriterOfAnotherProcess",
                                     {std::string(kWriterVariable) + "=" + Path("SHARED.DB")});
  ASSERT_GT(pid, 0);
  ASSERT_EQ(0, testsupport::WaitChild(pid));
  // Nothing shows until the engine refreshes; then the view refreshes once.
  reads = 0;
  Engine().nextRecord = CountedNext;
  VNMautoRefresh(session);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(1, v->refreshes);
  EXPECT_EQ(201, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  EXPECT_EQ(0, SendMessageA(v->window, TVM_NEXT_RECORD, 0, 0));
  EXPECT_EQ(1000, CurrentId(v));
  UpdateWindow(v->window);
  // The refresh, the move and the painting read about the rows in view, not the table.
  EXPECT_LT(reads, 6 * rows + 10);
}

}  // namespace refresh_test
