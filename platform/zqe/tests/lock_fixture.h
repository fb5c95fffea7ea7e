// A small keyed table (ID, NAME) for the lock, multi-user and co-editing tests, and
// helpers to stand on a record by its ID.
#pragma once
#include "zqe_fixture.h"

namespace zqetest {

class LockDir : public ZqeDir {
 protected:
  void MakeTable(LONG rows) {
    ASSERT_EQ(Create("ORDERS.DB", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 20)}, {Idx(nullptr, {1})}),
              ZQE_OK);
    hZqeCur c = Open("ORDERS.DB");
    Rec r(c);
    for (LONG i = 1; i <= rows; i++) {
      r.Clear();
      r.Put<LONG>(1, i);
      std::string n = "name" + std::to_string(i);
      r.PutText(2, n.c_str());
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
    ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  }
  // A new session (made current) with the given retry period.
  hZqeSes Session(WORD retry) {
    hZqeSes s = 0;
    EXPECT_EQ(ZqeNewSession("other", &s), ZQE_OK);
    EXPECT_EQ(ZqeSetRetryPeriod(retry), ZQE_OK);
    return s;
  }
};

// The table with five records, open in two sessions of the process: session a (current
// after the set-up) with cursor ca, session b with cursor cb; no retries.
class TwoSessions : public LockDir {
 protected:
  hZqeSes a = 0, b = 0;
  hZqeCur ca = 0, cb = 0;  // one cursor in each session
  void SetUp() override {
    LockDir::SetUp();
    MakeTable(5);
    ASSERT_EQ(ZqeGetCurrentSession(&a), ZQE_OK);
    ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
    ca = Open("ORDERS.DB");
    b = Session(0);
    cb = Open("ORDERS.DB");
  }
};

// Stands the cursor on the record with the ID (reads it into rec when given).
inline ZqeResult GoTo(hZqeCur c, LONG id, BYTE* rec = nullptr) {
  Rec r(c);
  r.Put<LONG>(1, id);
  ZqeResult res = ZqeGetRecordForKey(c, 0, 1, 0, r.data(), nullptr);
  if (res) return res;
  return ZqeGetRecord(c, 0, rec, nullptr);
}

}  // namespace zqetest
