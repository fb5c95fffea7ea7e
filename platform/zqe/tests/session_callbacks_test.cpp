// The engine's questions to the client through the session's callbacks: the input request
// for a table that was not found, and the database login for a table of an alias.
#include <cstdio>
#include <cstring>

#include "zqe_fixture.h"

using namespace zqetest;

namespace session_callbacks_test {

struct Asked {
  int calls = 0;
  ZqeInputRequest seen{};
  DWORD answer = ZQE_IR_ABORT;
  WORD choose = 0;
  std::string restoreFrom, restoreTo;  // a file put back before answering
  ZqeInputRequest buffer{};            // the record the engine fills for each question
};

DWORD WINAPI InputRequest(DWORD kind, ULONG_PTR client, void* data) {
  Asked* a = reinterpret_cast<Asked*>(client);
  auto* r = static_cast<ZqeInputRequest*>(data);
  a->calls++;
  if (kind != ZQE_CB_INPUTREQUEST || !r) return 0;
  a->seen = *r;
  if (!a->restoreFrom.empty()) std::rename(a->restoreFrom.c_str(), a->restoreTo.c_str());
  if (a->choose) r->selected = a->choose;
  return a->answer;
}

class SessionCallbacks : public ZqeDir {
 protected:
  // ITEMS: Color A10 that must be in COLORS, which holds "red".
  void MakeItems() {
    ASSERT_EQ(Create("COLORS.DB", {Fld("Color", ZQE_FLD_ALPHA, 0, 10)}, {Idx(nullptr, {1})}), ZQE_OK);
    hZqeCur col = Open("COLORS.DB");
    Rec r(col);
    r.PutText(1, "red");
    ASSERT_EQ(ZqeInsertRecord(col, 0, r.data()), ZQE_OK);
    ZqeCloseCursor(&col);
    ZqeValCheckDesc v;
    std::memset(&v, 0, sizeof v);
    v.fieldNum = 1;
    v.lookupType = 1;
    std::strcpy(v.lookupTable, "COLORS.DB");
    std::vector<ZqeFieldDesc> f = {Fld("Color", ZQE_FLD_ALPHA, 0, 10)};
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "ITEMS.DB");
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = 1;
    b.fields = f.data();
    b.valCheckCount = 1;
    b.valChecks = &v;
    ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  }
  // Makes `asked` the session's input request callback: it answers every question the
  // engine asks from now on, through its own record.
  static ZqeResult AskThrough(Asked& asked) {
    return ZqeRegisterCallback(0, ZQE_CB_INPUTREQUEST, reinterpret_cast<ULONG_PTR>(&asked), sizeof asked.buffer,
                               &asked.buffer, InputRequest);
  }
  void TearDown() override {
    ZqeRegisterCallback(0, ZQE_CB_INPUTREQUEST, 0, 0, nullptr, nullptr);
    ZqeRegisterCallback(0, ZQE_CB_DBLOGIN, 0, 0, nullptr, nullptr);
    ZqeDir::TearDown();
  }
};

// A lookup table that went missing: without a callback, and when the client gives up or
// keeps the first choice, the write fails with "no such table"; when the client puts the
// table back and chooses to look again, the write goes through.
TEST_F(SessionCallbacks, MissingLookupTableAsksTheClient) {
  MakeItems();
  hZqeCur c = Open("ITEMS.DB");
  Rec r(c);
  const std::string colors = dir + "/COLORS.DB", away = dir + "/COLORS.OLD";
  ASSERT_EQ(std::rename(colors.c_str(), away.c_str()), 0);
  r.PutText(1, "red");
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_NOSUCHTABLE);  // nobody to ask
  struct Case {
    DWORD answer;
    WORD choose;
    bool restore;
    ZqeResult want;
  } cases[] = {
      {ZQE_IR_ABORT, ZQE_IR_RETRY, false, ZQE_NOSUCHTABLE},
      {ZQE_IR_ANSWERED, 0, false, ZQE_NOSUCHTABLE},  // the first choice: give up
      {ZQE_IR_ANSWERED, ZQE_IR_RETRY, true, ZQE_OK},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.answer << " " << k.choose);
    Asked asked;
    asked.answer = k.answer;
    asked.choose = k.choose;
    if (k.restore) asked.restoreFrom = away, asked.restoreTo = colors;
    ASSERT_EQ(AskThrough(asked), ZQE_OK);
    EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), k.want);
    EXPECT_EQ(asked.calls, 1);
    EXPECT_EQ(asked.seen.request, ZQE_IR_TABLENOTFOUND);
    EXPECT_EQ(asked.seen.count, 2);
    EXPECT_EQ(asked.seen.selected, ZQE_IR_CANCEL);
    EXPECT_EQ(asked.seen.remember, 0);
    EXPECT_NE(std::string(asked.seen.message).find("COLORS.DB"), std::string::npos) << asked.seen.message;
    EXPECT_STREQ(asked.seen.choices[0].keyword, "Cancel");
    EXPECT_STREQ(asked.seen.choices[1].keyword, "Retry");
    DWORD n = 9;
    ASSERT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
    EXPECT_EQ(n, k.want == ZQE_OK ? 1u : 0u);
  }
  // Found again: nothing is asked.
  Asked quiet;
  ASSERT_EQ(AskThrough(quiet), ZQE_OK);
  r.PutText(1, "blue");
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_NOTINLOOKUP);
  EXPECT_EQ(quiet.calls, 0);
  ZqeCloseCursor(&c);
}

// Opening a table that is not there asks the client the same question: giving up, or the
// first choice, answers "no such table"; a table put back and looked for again opens.
TEST_F(SessionCallbacks, OpeningAMissingTableAsksTheClient) {
  ASSERT_EQ(Create("COLORS.DB", {Fld("Color", ZQE_FLD_ALPHA, 0, 10)}, {}), ZQE_OK);
  const std::string colors = dir + "/COLORS.DB", away = dir + "/COLORS.OLD";
  ASSERT_EQ(std::rename(colors.c_str(), away.c_str()), 0);
  auto open = [&](hZqeCur* cur) {
    return ZqeOpenTable(db, "COLORS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, cur);
  };
  hZqeCur c = 0;
  EXPECT_EQ(open(&c), ZQE_NOSUCHTABLE);  // nobody to ask
  struct Case {
    DWORD answer;
    WORD choose;
    bool restore;
    ZqeResult want;
  } cases[] = {
      {ZQE_IR_ABORT, ZQE_IR_RETRY, false, ZQE_NOSUCHTABLE},
      {ZQE_IR_ANSWERED, 0, false, ZQE_NOSUCHTABLE},
      {ZQE_IR_ANSWERED, ZQE_IR_RETRY, true, ZQE_OK},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.answer << " " << k.choose);
    Asked asked;
    asked.answer = k.answer;
    asked.choose = k.choose;
    if (k.restore) asked.restoreFrom = away, asked.restoreTo = colors;
    ASSERT_EQ(AskThrough(asked), ZQE_OK);
    c = 0;
    EXPECT_EQ(open(&c), k.want);
    EXPECT_EQ(asked.calls, 1);
    EXPECT_EQ(asked.seen.request, ZQE_IR_TABLENOTFOUND);
    EXPECT_NE(std::string(asked.seen.message).find("COLORS.DB"), std::string::npos) << asked.seen.message;
    EXPECT_EQ(c != 0, k.want == ZQE_OK);
    if (c) ZqeCloseCursor(&c);
  }
}

// A client's BLOB conversion, played: references are 1 + an offset into its work buffer,
// function 7 its converter.
struct PlayedConversion {
  enum Mode { Refuses, Converts, WritesBeyondItsBuffer, NeverFinishes } mode = Converts;
  BYTE work[64] = {};
  int steps = 0;
} played;

BYTE* WINAPI PlayedData(DWORD ref) { return ref >= 1 && ref <= sizeof played.work ? played.work + (ref - 1) : nullptr; }
LONG WINAPI PlayedCall(DWORD function, void* record) {
  auto* r = static_cast<ZqeBlobConvRequest*>(record);
  if (function != 7 || !r) return 0;
  if (played.mode == PlayedConversion::NeverFinishes) {
    r->code = ZQE_BCOP_LENGTH;
    return ZQE_BC_CONTINUE;
  }
  if (played.steps++ > 0) return ZQE_BC_DONE;
  std::memcpy(played.work, "OK", 2);
  r->code = ZQE_BCOP_WRITE;
  r->data = 1;
  r->count = played.mode == PlayedConversion::WritesBeyondItsBuffer ? 100 : 2;
  return ZQE_BC_CONTINUE;
}
DWORD WINAPI PlayedCallback(DWORD kind, ULONG_PTR, void* data) {
  auto* r = static_cast<ZqeBlobConvRequest*>(data);
  if (kind != ZQE_CB_BLOBCONVERT || !r) return 0;
  switch (r->code) {
    case ZQE_BCR_CHOOSE:
      if (played.mode == PlayedConversion::Refuses) return 2;
      EXPECT_EQ(r->sourceType, ZQE_BLOBTYPE_MEMO);
      EXPECT_EQ(r->targetType, ZQE_BLOBTYPE_FMTMEMO);
      r->converter = 7;
      return ZQE_BC_CONVERTER;
    case ZQE_BCR_BEGIN:
      played.steps = 0;
      r->data = 1;
      r->bufferSize = sizeof played.work;
      return ZQE_BC_BEGUN;
    case ZQE_BCR_END: r->bufferSize = 0; return 1;
  }
  return 0;
}

// A restructure from memo to formatted memo hands each value to the client's conversion
// once the client gave its resolver: a pair it refuses keeps its text, a converted value is
// the conversion's; a client that writes beyond its buffer or never finishes is stopped,
// and the value is not written (blank, with the loss reported).
TEST_F(SessionCallbacks, MemoKindsConvertThroughTheClient) {
  struct Case {
    PlayedConversion::Mode mode;
    bool resolver;
    ZqeResult want;
    const char* text;
  } cases[] = {
      {PlayedConversion::Converts, false, ZQE_OK, "'a'"},
      {PlayedConversion::Refuses, true, ZQE_OK, "'a'"},
      {PlayedConversion::Converts, true, ZQE_OK, "'OK'"},
      {PlayedConversion::WritesBeyondItsBuffer, true, ZQE_OBJMODIFIED, "NULL"},
      {PlayedConversion::NeverFinishes, true, ZQE_OBJMODIFIED, "NULL"},
  };
  EXPECT_EQ(ZqeSetClientReferences(PlayedData, nullptr), ZQE_INVALIDPARAM);
  ZqeBlobConvRequest record;
  ASSERT_EQ(ZqeRegisterCallback(0, ZQE_CB_BLOBCONVERT, 0, sizeof record, &record, PlayedCallback), ZQE_OK);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mode << " " << k.resolver);
    played.mode = k.mode;
    ASSERT_EQ(ZqeSetClientReferences(k.resolver ? PlayedData : nullptr, k.resolver ? PlayedCall : nullptr), ZQE_OK);
    ASSERT_EQ(Create("NOTES.DB", {Fld("ID", ZQE_FLD_SHORT), Fld("TEXT", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10)}, {}), ZQE_OK);
    Sql("NOTES.DB", "INSERT INTO records(ID, \"TEXT\") VALUES (1, 'a')");
    std::vector<ZqeFieldDesc> f = {Fld("ID", ZQE_FLD_SHORT), Fld("TEXT", ZQE_FLD_BLOB, ZQE_SUB_FMTMEMO, 10)};
    f[0].fieldNum = 1;
    f[1].fieldNum = 2;
    std::vector<DWORD> ops = {ZQE_CR_NOOP, ZQE_CR_MODIFY};
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "NOTES.DB");
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = 2;
    b.fields = f.data();
    b.fieldOps = ops.data();
    EXPECT_EQ(ZqeDoRestructure(db, 1, &b, nullptr, nullptr, nullptr, 0), k.want);
    EXPECT_EQ(SqlText("NOTES.DB", "SELECT quote(\"TEXT\") FROM records"), k.text);
  }
  ZqeRegisterCallback(0, ZQE_CB_BLOBCONVERT, 0, 0, nullptr, nullptr);
  ZqeSetClientReferences(nullptr, nullptr);
}

struct Login {
  std::string folder;  // the alias's database folder (DOS path)
  int opens = 0, closes = 0;
  hZqeDb opened = 0;
  std::string alias, password;
  DWORD openMode = 9;
};

DWORD WINAPI DbLogin(DWORD kind, ULONG_PTR client, void* data) {
  Login* l = reinterpret_cast<Login*>(client);
  auto* r = static_cast<ZqeLoginRecord*>(data);
  if (kind != ZQE_CB_DBLOGIN || !r) return 0;
  if (r->db) {
    l->closes++;
    hZqeDb db = r->db;
    ZqeCloseDatabase(&db);
    r->db = 0;
    return ZQE_LOGIN_DONE;
  }
  l->opens++;
  l->alias = r->alias;
  l->password = r->password;
  l->openMode = r->openMode;
  if (l->alias != "FAR") return ZQE_IR_ABORT;
  hZqeDb db = 0;
  if (ZqeOpenDatabase(l->folder.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK) return 2;
  r->db = l->opened = db;
  r->opened = 1;
  return ZQE_LOGIN_DONE;
}

// A batch move whose source names an alias and no database: the client opens the alias's
// database for it and closes it again; an alias the client cannot open fails the move.
TEST_F(SessionCallbacks, TableOfAnAliasIsOpenedThroughTheLogin) {
  char far[] = "/tmp/zqefarXXXXXX";
  ASSERT_NE(mkdtemp(far), nullptr);
  hZqeDb farDb = 0;
  ASSERT_EQ(ZqeOpenDatabase(vrplat::DosPathOf(far).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &farDb),
            ZQE_OK);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::vector<ZqeFieldDesc> f = {Fld("Name", ZQE_FLD_ALPHA, 0, 10)};
  std::strcpy(b.tableName, "PEOPLE.DB");
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = 1;
  b.fields = f.data();
  ASSERT_EQ(ZqeCreateTable(farDb, 1, &b), ZQE_OK);
  hZqeCur pc = 0;
  ASSERT_EQ(ZqeOpenTable(farDb, "PEOPLE.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &pc), ZQE_OK);
  Rec p(pc);
  for (const char* n : {"Ann", "Bo"}) {
    p.PutText(1, n);
    ASSERT_EQ(ZqeInsertRecord(pc, 0, p.data()), ZQE_OK);
  }
  ZqeCloseCursor(&pc);
  ZqeCloseDatabase(&farDb);

  Login login;
  login.folder = vrplat::DosPathOf(far);
  ZqeLoginRecord buffer;
  ASSERT_EQ(
      ZqeRegisterCallback(0, ZQE_CB_DBLOGIN, reinterpret_cast<ULONG_PTR>(&login), sizeof buffer, &buffer, DbLogin),
      ZQE_OK);
  auto move = [&](const char* alias, const char* dst) {
    ZqeBatTblDesc s, d;
    std::memset(&s, 0, sizeof s);
    std::memset(&d, 0, sizeof d);
    std::strcpy(s.tableName, "PEOPLE.DB");
    std::strcpy(s.tableType, "VANDREL");
    std::strcpy(s.alias, alias);
    std::strcpy(s.password, "secret");
    std::strcpy(d.tableName, dst);
    std::strcpy(d.tableType, "VANDREL");
    d.db = db;
    return ZqeBatchMove(&s, 0, &d, 0, ZQE_BAT_COPY, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 0, 0, nullptr, 1);
  };
  ASSERT_EQ(move("FAR", "COPY.DB"), ZQE_OK);
  EXPECT_EQ(login.opens, 1);
  EXPECT_EQ(login.closes, 1);
  EXPECT_EQ(login.alias, "FAR");
  EXPECT_EQ(login.password, "secret");
  EXPECT_EQ(login.openMode, 1u);                // the path is all that is needed
  EXPECT_EQ(std::string(buffer.password), "");  // not kept in the record
  hZqeCur c = Open("COPY.DB");
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
  EXPECT_EQ(n, 2u);
  ZqeCloseCursor(&c);

  EXPECT_EQ(move("NEAR", "COPY2.DB"), ZQE_OPENDBFIRST);
  EXPECT_EQ(login.opens, 2);
  EXPECT_EQ(login.closes, 1);
  EXPECT_FALSE(Exists("COPY2.DB"));
  (void)system((std::string("rm -rf '") + far + "'").c_str());
}

}  // namespace session_callbacks_test
