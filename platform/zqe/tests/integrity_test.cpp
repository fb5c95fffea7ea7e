// What a record write keeps: values a field cannot hold are refused rather than changed,
// memos come back whole, emptying a table waits for its other users, a record found by key
// is written back, and the encodings and BLOB modes refuse what they do not know.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "lock_fixture.h"

using namespace zqetest;

namespace integrity_test {

enum : WORD { kId = 1, kNum, kFlag, kNotes, kName, kAmount, kDay };

class Integrity : public ZqeDir {
 protected:
  hZqeCur c = 0;
  void SetUp() override {
    ZqeDir::SetUp();
    ASSERT_EQ(Create("VALUES",
                     {Fld("Id", ZQE_FLD_LONG), Fld("Num", ZQE_FLD_NUMBER), Fld("Flag", ZQE_FLD_LOGICAL),
                      Fld("Notes", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10), Fld("Name", ZQE_FLD_ALPHA, 0, 20),
                      Fld("Amount", ZQE_FLD_BCD, 0, 12, 2), Fld("Day", ZQE_FLD_DATE)},
                     {Idx(nullptr, {kId}), Idx("ByName", {kName}), Idx("ByNum", {kNum})}),
              ZQE_OK);
    c = Open("VALUES");
  }
  DWORD Count() {
    DWORD n = 0;
    EXPECT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
    return n;
  }
};

TEST_F(Integrity, ValuesAFieldCannotHoldAreRefusedNotChanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  WORD two = 2;
  struct Case {
    const char* what;
    WORD field;
    const void* value;
    size_t size;
  } cases[] = {{"NaN number", kNum, &nan, 8}, {"logical 2", kFlag, &two, 2}};
  for (auto& cs : cases) {
    Rec r(c);
    r.Put<LONG>(kId, 1);
    EXPECT_EQ(ZqePutField(c, cs.field, r.data(), cs.value), ZQE_INVALIDPARAM) << cs.what;
    EXPECT_TRUE(r.IsBlank(cs.field)) << cs.what << ": the buffer keeps what it held";
    WORD blank = 9;
    EXPECT_EQ(ZqeVerifyField(c, cs.field, cs.value, &blank), ZQE_INVALIDPARAM) << cs.what;
    // A buffer filled without the engine's help is refused at the write as well.
    ZqeFieldDesc d[7];
    ASSERT_EQ(ZqeGetFieldDescs(c, d), ZQE_OK);
    std::memcpy(r.data() + d[cs.field - 1].offset, cs.value, cs.size);
    r.data()[d[cs.field - 1].nullOffset] = 0;
    EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_INVALIDPARAM) << cs.what;
    EXPECT_EQ(Count(), 0u) << cs.what;
  }
  // What the fields hold goes in and comes back as it was.
  Rec r(c);
  r.Put<LONG>(kId, 1);
  r.Put<double>(kNum, -0.5);
  r.Put<WORD>(kFlag, 1);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  Rec back(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, back.data(), nullptr), ZQE_OK);
  EXPECT_EQ(back.Get<double>(kNum), -0.5);
  EXPECT_EQ(back.Get<WORD>(kFlag), 1);
  // ... and a write back over it is refused the same way.
  ZqeFieldDesc d[7];
  ASSERT_EQ(ZqeGetFieldDescs(c, d), ZQE_OK);
  std::memcpy(back.data() + d[kNum - 1].offset, &nan, 8);
  EXPECT_EQ(ZqeModifyRecord(c, back.data(), 0), ZQE_INVALIDPARAM);
  ASSERT_EQ(ZqeGetRecord(c, 0, back.data(), nullptr), ZQE_OK);
  EXPECT_EQ(back.Get<double>(kNum), -0.5);
}

TEST_F(Integrity, MemosWithZeroBytesComeBackWhole) {
  // Plain text, and text with a character of the code page beyond ASCII (e acute in 1252).
  const std::string texts[] = {std::string("ab\0cd", 5), std::string("\xE9t\xE9\0\0x\xE9", 7), std::string(1, '\0')};
  LONG id = 0;
  for (const std::string& text : texts) {
    Rec r(c);
    r.Put<LONG>(kId, ++id);
    ASSERT_EQ(ZqeOpenBlob(c, r.data(), kNotes, ZQE_BLOB_READWRITE), ZQE_OK);
    ASSERT_EQ(ZqePutBlob(c, r.data(), kNotes, 0, DWORD(text.size()), text.data()), ZQE_OK);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    ASSERT_EQ(ZqeFreeBlob(c, r.data(), 0), ZQE_OK);

    Rec back(c);
    ASSERT_EQ(ZqeGetRecord(c, 0, back.data(), nullptr), ZQE_OK);
    ASSERT_EQ(ZqeOpenBlob(c, back.data(), kNotes, ZQE_BLOB_READONLY), ZQE_OK);
    DWORD size = 0;
    ASSERT_EQ(ZqeGetBlobSize(c, back.data(), kNotes, &size), ZQE_OK);
    EXPECT_EQ(size, text.size()) << id;
    std::string got(text.size() + 4, 'z');
    DWORD read = 0;
    ASSERT_EQ(ZqeGetBlob(c, back.data(), kNotes, 0, DWORD(got.size()), got.data(), &read), ZQE_OK);
    got.resize(read);
    EXPECT_EQ(got, text) << id;
    ASSERT_EQ(ZqeFreeBlob(c, back.data(), 0), ZQE_OK);
  }
}

// A record found by its key (in a record buffer or a key buffer) is the caller's to change
// and write back: nobody else changed it.
TEST_F(Integrity, RecordFoundByKeyIsWrittenBack) {
  ZqeBcd amount;
  std::memset(&amount, 0, sizeof amount);
  amount.precision = 12;
  amount.signPlaces = 2;
  amount.fraction[5] = 0x12;
  for (LONG i = 1; i <= 3; i++) {
    Rec r(c);
    r.Put<LONG>(kId, i);
    r.Put<double>(kNum, 2.0 * i);  // whole numbers in a floating field
    std::string name = "name" + std::to_string(i);
    r.PutText(kName, name.c_str());
    r.Put<ZqeBcd>(kAmount, amount);
    r.Put<LONG>(kDay, 738000 + i);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  struct Case {
    const char* index;
    WORD field;
  } cases[] = {{nullptr, kId}, {"ByName", kName}, {"ByNum", kNum}};
  for (auto& cs : cases) {
    ASSERT_EQ(ZqeSwitchToIndex(c, cs.index, nullptr, 0, 0), ZQE_OK) << (cs.index ? cs.index : "primary");
    for (WORD direct = 0; direct <= 1; direct++) {
      // The key from a record read before, the search into the same buffer.
      Rec r(c);
      ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
      ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
      ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
      std::vector<BYTE> key(64, 0);
      ASSERT_EQ(ZqeExtractKey(c, r.data(), key.data()), ZQE_OK);
      ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
      ASSERT_EQ(ZqeGetRecordForKey(c, direct, 0, 0, direct ? key.data() : r.data(), r.data()), ZQE_OK);
      std::string name = std::string("w") + std::to_string(cs.field) + std::to_string(direct);
      r.PutText(kName, name.c_str());
      EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK) << "index on field " << cs.field << ", key buffer " << direct;
    }
  }
}

TEST_F(Integrity, EncodingsAndBlobModesRefuseWhatTheyDoNotKnow) {
  struct Stamp {
    LONG date, time;
    ZqeResult want;
  } stamps[] = {{0, 0, ZQE_INVALIDPARAM},       {0, 5, ZQE_INVALIDPARAM},
                {-1, 0, ZQE_INVALIDPARAM},      {1, 0, ZQE_OK},
                {693594, 43200000, ZQE_OK},     {3652059, 86399999, ZQE_OK},
                {3652060, 0, ZQE_INVALIDPARAM}, {1, 86400000, ZQE_INVALIDPARAM}};
  for (auto& s : stamps) {
    double stamp = -7;
    EXPECT_EQ(ZqeTimeStampEncode(s.date, s.time, &stamp), s.want) << s.date << " " << s.time;
    if (s.want) {
      EXPECT_EQ(stamp, -7) << "left alone";
      continue;
    }
    LONG d = 0, t = 0;
    ASSERT_EQ(ZqeTimeStampDecode(stamp, &d, &t), ZQE_OK);
    EXPECT_EQ(d, s.date);
    EXPECT_EQ(t, s.time);
  }
  Rec r(c);
  for (WORD mode : {WORD(2), WORD(7), WORD(0xFFFF)}) {
    EXPECT_EQ(ZqeOpenBlob(c, r.data(), kNotes, mode), ZQE_INVALIDPARAM) << mode;
    EXPECT_EQ(ZqeFreeBlob(c, r.data(), kNotes), ZQE_BLOBNOTOPEN) << mode << ": nothing was opened";
  }
  EXPECT_EQ(ZqeOpenBlob(c, r.data(), kNotes, ZQE_BLOB_READONLY), ZQE_OK);
}

// ---- Other users in the way ------------------------------------------------------------

class OtherUsers : public TwoSessions {
 protected:
  DWORD Count(hZqeCur cur) {
    DWORD n = 0;
    EXPECT_EQ(ZqeGetRecordCount(cur, &n), ZQE_OK);
    return n;
  }
  static std::string Context(WORD kind) {
    char text[128] = "unset";
    EXPECT_EQ(ZqeGetErrorContext(kind, text), ZQE_OK);
    return text;
  }
  static std::string Me() {
    char name[32] = {};
    EXPECT_EQ(ZqeGetNetUserName(name), ZQE_OK);
    return name;
  }
};

TEST_F(OtherUsers, EmptyingWaitsForTheOtherUsersOfTheTable) {
  ASSERT_EQ(GoTo(cb, 2), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(cb, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  EXPECT_EQ(ZqeEmptyTable(db, 0, "ORDERS.DB", nullptr), ZQE_TABLEINUSE);
  EXPECT_EQ(ZqeEmptyTable(db, ca, nullptr, nullptr), ZQE_TABLEINUSE);
  EXPECT_EQ(Count(ca), 5u);
  // Open without a lock is in the way as well.
  ASSERT_EQ(ZqeReleaseRecordLock(cb, 1), ZQE_OK);
  EXPECT_EQ(ZqeEmptyTable(db, ca, nullptr, nullptr), ZQE_TABLEINUSE);
  EXPECT_EQ(Count(ca), 5u);
  // With the other session gone, the session's own cursor empties it.
  ASSERT_EQ(ZqeCloseCursor(&cb), ZQE_OK);
  EXPECT_EQ(ZqeEmptyTable(db, 0, "ORDERS.DB", nullptr), ZQE_TABLEINUSE) << "open in this process, as for delete";
  ASSERT_EQ(ZqeEmptyTable(db, ca, nullptr, nullptr), ZQE_OK);
  EXPECT_EQ(Count(ca), 0u);
}

TEST_F(OtherUsers, LockConflictsNameTheTableAndTheUser) {
  const std::string me = Me();
  ASSERT_FALSE(me.empty());
  ASSERT_EQ(GoTo(cb, 3), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(cb, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  Rec r(ca);
  ASSERT_EQ(GoTo(ca, 3, r.data()), ZQE_OK);
  r.PutText(2, "refused");
  struct Case {
    const char* what;
    std::function<ZqeResult()> call;
    ZqeResult want;
  } cases[] = {
      {"record lock", [&] { return ZqeGetRecord(ca, ZQE_RLOCK_WRITE, nullptr, nullptr); }, ZQE_LOCKED},
      {"write back", [&] { return ZqeModifyRecord(ca, r.data(), 0); }, ZQE_LOCKED},
      {"delete", [&] { return ZqeDeleteRecord(ca, r.data()); }, ZQE_LOCKED},
      {"table lock", [&] { return ZqeAcquireTableLock(ca, ZQE_TLOCK_WRITE); }, ZQE_LOCKED},
      {"exclusive open",
       [&] {
         hZqeCur x = 0;
         return ZqeOpenTable(db, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &x);
       },
       ZQE_TABLEINUSE},
  };
  for (auto& cs : cases) {
    ASSERT_EQ(GoTo(ca, 3), ZQE_OK);
    EXPECT_EQ(cs.call(), cs.want) << cs.what;
    EXPECT_EQ(Context(3), "ORDERS.DB") << cs.what;
    EXPECT_EQ(Context(6), me) << cs.what;
    ZqeErrInfo info;
    ASSERT_EQ(ZqeGetErrorInfo(1, &info), ZQE_OK);
    EXPECT_EQ(info.code, cs.want) << cs.what;
  }
  // The kinds belong to the failing operation only.
  ASSERT_EQ(GoTo(ca, 1), ZQE_OK);
  EXPECT_EQ(ZqeGetRecordForKey(ca, 0, 0, 0, nullptr, nullptr), ZQE_INVALIDPARAM);
  EXPECT_EQ(Context(3), "");
  EXPECT_EQ(Context(6), "");
}

TEST_F(OtherUsers, AMoveWithALockTakesItOrRefuses) {
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  Rec r(ca);
  ASSERT_EQ(ZqeSetToBegin(ca), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(ca, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 1);
  ASSERT_EQ(ZqeGetRelativeRecord(ca, 2, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 3);
  ASSERT_EQ(ZqeGetPriorRecord(ca, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 2);
  WORD locks = 0;
  ASSERT_EQ(ZqeGetLockCount(ca, 0, &locks), ZQE_OK);
  EXPECT_EQ(locks, 3);
  ASSERT_EQ(ZqeSelectSession(b), ZQE_OK);
  for (LONG id : {1, 2, 3}) {
    ASSERT_EQ(GoTo(cb, id), ZQE_OK);
    EXPECT_EQ(ZqeGetRecord(cb, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_LOCKED) << id;
  }
  // The other way round: the move lands on the record and answers the conflict.
  ASSERT_EQ(GoTo(cb, 4), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(cb, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  ASSERT_EQ(GoTo(ca, 3), ZQE_OK);
  EXPECT_EQ(ZqeGetNextRecord(ca, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_LOCKED);
  ASSERT_EQ(ZqeGetRecord(ca, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 4);
  ASSERT_EQ(ZqeGetLockCount(ca, 0, &locks), ZQE_OK);
  EXPECT_EQ(locks, 3);
  // A lock kind the engine does not know is refused before the move.
  ASSERT_EQ(GoTo(ca, 1), ZQE_OK);
  EXPECT_EQ(ZqeGetNextRecord(ca, 9, r.data(), nullptr), ZQE_INVALIDPARAM);
  ASSERT_EQ(ZqeGetRecord(ca, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 1);
}

}  // namespace integrity_test
