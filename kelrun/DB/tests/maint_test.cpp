// Table maintenance of Table and TCursor: copy, rename (with the family of the table) and delete
// with their notices, empty, add and subtract in their modes, compact and reindex, protect, and
// the index methods (drop, create, setIndex, usesIndexes).
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "dbfixture.h"
#include "dbscript.h"
#include "coresvc/pathutil.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "testsupport/zqetables.h"

namespace keldbtest {
namespace maint_test {

using namespace keldb;
using testsupport::ZqeField;

constexpr unsigned T = kelClassTCursor, Tb = kelClassTable;
enum : int {
  tbEmpty = 5,
  tbCopyName = 6,
  tbCopyTable = 7,
  tbRename = 8,
  tbAddName = 28,
  tbAddNameFlags = 30,
  tbSubtractName = 34,
  tbSubtractTable = 35,
  tbCompact = 37,
  tbReIndex = 39,
  tbReIndexAll = 40,
  tbUsesIndexes = 41,
  tbDelete = 42,
  tbDropPrimary = 44,
  tbDropIndex = 45,
  tbSetIndex = 49,
  tbProtect = 56,
  tbUnProtect = 58,
  pCopy = 71,
  pDelete = 78,
  tbCreateIndex = 131,
  tcAddCursor = 63,
  tcCompactNow = 71,
  tcSubtractCursor = 76,
  tcDropIndex = 104,
  tcCreateIndex = 176,
  tcSwitchIndex = 100,
};

struct Notice {
  WORD code;
  std::string name;
};
std::vector<Notice> gNotices;
void WINAPI Listen(HWND, WORD code, WORD, LPCSTR name, LONG_PTR) { gNotices.push_back({code, name ? name : ""}); }

class MaintTest : public DbObjectTest {
 protected:
  // ORDERS: Id (key), Name, Amount, records 1..5; ORD: Id (key), Name (index ByName) C, B, A;
  // PLAIN: no key.
  void SetUp() override {
    DbObjectTest::SetUp();
    Create("ORDERS", 5);
    CreateNamed();
    Create("PLAIN", 2, false);
    gNotices.clear();
    FileSystemNotifyRegister(nullptr, Listen, 7);
  }
  void TearDown() override {
    FileSystemNotifyUnRegister(nullptr, Listen, 7);
    DbObjectTest::TearDown();
  }
  // Whether a file of the working folder exists (the table's own file in either case).
  bool Exists(const std::string& file) {
    struct stat st {};
    std::string lower = file;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    const std::string dir = hostRoot + "/work/";
    return stat((dir + file).c_str(), &st) == 0 || stat((dir + lower).c_str(), &st) == 0 ||
           stat((dir + file.substr(0, file.rfind('.')) + ".db").c_str(), &st) == 0 && file.size() > 3 &&
               file.substr(file.size() - 3) == ".DB";
  }
  bool Attach(Val& t, const char* name) {
    Val n(kelClassString), r(kelClassLogical);
    SetText(n, name);
    Call(Tb, 3, {t, n}, r);
    return static_cast<kelLogical*>(r.v())->value == 1;
  }
  bool Open(Val& tc, const char* name) {
    Val n(kelClassString);
    SetText(n, name);
    return Call(T, tcOpen, {tc, n}) == 1;
  }
  long WithText(unsigned cls, int method, kelDatum* self, const char* text) {
    Val v(kelClassString);
    SetText(v, text);
    return self ? Call(cls, method, {self, v}) : Call(cls, method, {v});
  }
  // The Name of each record of a table, by Id order ("id:name" joined by spaces).
  std::string Names(const char* table) {
    hZqeCur c = 0;
    std::string out;
    if (ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return "none";
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG id = 0;
      char name[64] = {};
      WORD blank = 0;
      ZqeGetField(c, 1, rec.data(), &id, &blank);
      ZqeGetField(c, 2, rec.data(), name, &blank);
      out += (out.empty() ? "" : " ") + std::to_string(id) + ":" + name;
    }
    ZqeCloseCursor(&c);
    return out;
  }
  bool Has(DWORD code) {
    const auto codes = Codes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }
};

// copy, rename and delete of a Table, each with its notice to the file-system listeners; the
// rename keeps the table's kind of extension; a missing source reports the engine's code.
TEST_F(MaintTest, CopyRenameAndDeleteWithTheirNotices) {
  Val t(Tb), copy(Tb);
  ASSERT_TRUE(Attach(t, "ORDERS"));
  EXPECT_EQ(1, WithText(Tb, tbCopyName, t, "COPY1"));
  EXPECT_EQ(5u, Count("COPY1"));
  ASSERT_EQ(1u, gNotices.size());
  EXPECT_EQ(1, gNotices[0].code);
  EXPECT_NE(std::string::npos, gNotices[0].name.find("COPY1"));

  ASSERT_TRUE(Attach(copy, "COPY1"));
  EXPECT_EQ(0, WithText(Tb, tbRename, copy, "COPY2.dbf"));
  EXPECT_EQ((std::vector<DWORD>{35188, 35074}), Codes());
  EXPECT_EQ(1u, gNotices.size());  // a failed rename tells nobody
  clearStack();
  EXPECT_EQ(1, WithText(Tb, tbRename, copy, "COPY2"));
  ASSERT_EQ(2u, gNotices.size());
  EXPECT_EQ(0, gNotices[1].code);
  EXPECT_EQ(5u, Count("COPY2"));
  EXPECT_FALSE(Exists("COPY1.DB"));
  // The Table follows its table: deleting it removes COPY2.
  EXPECT_EQ(1, Call(Tb, tbDelete, {copy}));
  EXPECT_FALSE(Exists("COPY2.DB"));
  ASSERT_EQ(3u, gNotices.size());
  EXPECT_EQ(2, gNotices[2].code);

  // A table copied onto another Table's table, then a copy from a table that is not there.
  Val dest(Tb);
  ASSERT_TRUE(Attach(dest, "COPY3"));
  EXPECT_EQ(1, Call(Tb, tbCopyTable, {t, dest}));
  EXPECT_EQ(5u, Count("COPY3"));
  clearStack();
  Val from(kelClassString), to(kelClassString);
  SetText(from, "NOSUCH");
  SetText(to, "COPY4");
  EXPECT_EQ(0, Call(Tb, pCopy, {from, to}));
  EXPECT_EQ((std::vector<DWORD>{ZQE_NOSUCHTABLE, 35082}), Codes());
  EXPECT_FALSE(Exists("COPY4.DB"));
}

// A rename moves the table with its family (here its view settings) or nothing at all: with a
// family member's new name taken, the table and its member stay where they were.
TEST_F(MaintTest, RenameMovesTheWholeFamilyOrNothing) {
  std::ofstream(hostRoot + "/work/ORDERS.TV") << "view settings";
  std::ofstream(hostRoot + "/work/TAKEN.TV") << "another table's settings";
  Val t(Tb);
  ASSERT_TRUE(Attach(t, "ORDERS"));
  EXPECT_EQ(0, WithText(Tb, tbRename, t, "TAKEN"));
  EXPECT_TRUE(Exists("ORDERS.DB"));
  EXPECT_TRUE(Exists("ORDERS.TV"));
  EXPECT_FALSE(Exists("TAKEN.DB"));
  EXPECT_TRUE(gNotices.empty());
  clearStack();
  EXPECT_EQ(1, WithText(Tb, tbRename, t, "MOVED"));
  EXPECT_TRUE(Exists("MOVED.TV"));
  EXPECT_FALSE(Exists("ORDERS.TV"));
  EXPECT_EQ(5u, Count("MOVED"));
  // Delete takes the family with it.
  Val name(kelClassString);
  SetText(name, "MOVED");
  EXPECT_EQ(1, Call(Tb, pDelete, {name}));
  EXPECT_FALSE(Exists("MOVED.DB"));
  EXPECT_FALSE(Exists("MOVED.TV"));
}

// add in its three modes from a Table into a named table: SRC has 1..3 ("N1".."N3"), DST holds
// 2 "OLD" and 9 "N9".
TEST_F(MaintTest, AddAppendsUpdatesOrBoth) {
  Create("SRC", 3);
  const std::vector<ZqeFieldDesc> f{ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                    ZqeField("Amount", ZQE_FLD_NUMBER)};
  struct Case {
    const char* append;
    const char* update;
    const char* after;
  };
  for (const Case& k : {Case{"true", "true", "1:N1 2:N2 3:N3 9:N9"}, Case{"false", "true", "2:N2 9:N9"},
                        Case{"true", "false", "1:N1 2:OLD 3:N3 9:N9"}}) {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "DST", f, {{"", {1}}}, {{"2", "OLD", "1"}, {"9", "N9", "1"}}));
    Val t(Tb), name(kelClassString), append(kelClassLogical), update(kelClassLogical);
    ASSERT_TRUE(Attach(t, "SRC"));
    SetText(name, "DST");
    kelAssignLong(append.v(), std::string(k.append) == "true");
    kelAssignLong(update.v(), std::string(k.update) == "true");
    EXPECT_EQ(1, Call(Tb, tbAddNameFlags, {t, name, append, update})) << k.append << k.update;
    EXPECT_EQ(k.after, Names("DST")) << k.append << k.update;
  }
  // A missing destination: made with the source's records, unless only updates are asked for.
  Val t(Tb), name(kelClassString), no(kelClassLogical);
  ASSERT_TRUE(Attach(t, "SRC"));
  SetText(name, "NEWDST");
  kelAssignLong(no.v(), 0);
  clearStack();
  EXPECT_EQ(0, Call(Tb, tbAddNameFlags, {t, name, no, no}));
  EXPECT_EQ((std::vector<DWORD>{35132, 35074}), Codes());
  EXPECT_EQ(1, Call(Tb, tbAddName, {t, name}));
  EXPECT_EQ("1:N1 2:N2 3:N3", Names("NEWDST"));
  // TCursor to TCursor: the destination re-reads its record.
  Val src(T), dst(T);
  ASSERT_TRUE(Open(src, "SRC"));
  ASSERT_TRUE(Open(dst, "ORDERS"));
  EXPECT_EQ(1, Call(T, tcAddCursor, {src, dst}));
  EXPECT_EQ(5u, Count("ORDERS"));
  // Updates need a key on the destination.
  clearStack();
  Val plain(kelClassString);
  SetText(plain, "PLAIN");
  EXPECT_EQ(0, Call(Tb, tbAddName, {t, plain}));
  EXPECT_TRUE(Has(35131));
  EXPECT_TRUE(Has(35075));
}

// subtract removes the destination's records whose key a source record has; onto its own table
// it empties it; without delete rights it refuses and changes nothing.
TEST_F(MaintTest, SubtractRemovesMatchingKeys) {
  Create("SRC", 3);
  Val t(Tb);
  ASSERT_TRUE(Attach(t, "SRC"));
  EXPECT_EQ(1, WithText(Tb, tbSubtractName, t, "ORDERS"));
  EXPECT_EQ("4:N4 5:N5", Names("ORDERS"));
  Val self(Tb);
  ASSERT_TRUE(Attach(self, "SRC"));
  EXPECT_EQ(1, Call(Tb, tbSubtractTable, {t, self}));
  EXPECT_EQ(0u, Count("SRC"));
  // A read-only cursor on the destination lacks the rights: 35142, nothing removed.
  Val src(T), dst(T), ordTable(Tb), ro(kelClassLogical);
  ASSERT_TRUE(Attach(ordTable, "ORD"));
  kelAssignLong(ro.v(), 1);
  Call(Tb, 60, {ordTable, ro});  // setReadOnly
  ASSERT_TRUE(Open(src, "ORD"));
  ASSERT_EQ(1, Call(T, tcOpenTable, {dst, ordTable}));
  clearStack();
  EXPECT_EQ(0, Call(T, tcSubtractCursor, {src, dst}));
  EXPECT_TRUE(Has(35142));
  EXPECT_EQ(3u, Count("ORD"));
}

// The records an add refuses for their key are kept in the private table KEYVIOL; the records
// of the destination an update changes, as they were, in the private table CHANGED.
TEST_F(MaintTest, RefusedAndChangedRecordsAreKeptInThePrivateSideTables) {
  Create("SRC", 3);
  const std::vector<ZqeFieldDesc> f{ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                    ZqeField("Amount", ZQE_FLD_NUMBER)};
  const std::string priv = vrplat::DosPathOf(hostRoot + "/priv") + "\\";
  struct Case {
    bool append, update;
    const char* keyViol;  // "none": no such table
    const char* changed;
  };
  for (const Case& k :
       {Case{true, false, "2:N2", "none"}, Case{false, true, "none", "2:OLD"}, Case{true, true, "none", "2:OLD"}}) {
    SCOPED_TRACE(std::to_string(k.append) + " " + std::to_string(k.update));
    for (const char* side : {"KEYVIOL", "CHANGED"})
      for (const char* ext : {".DB", ".db"}) unlink((hostRoot + "/priv/" + side + ext).c_str());
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "DST", f, {{"", {1}}}, {{"2", "OLD", "1"}, {"9", "N9", "1"}}));
    Val t(Tb), name(kelClassString), append(kelClassLogical), update(kelClassLogical);
    ASSERT_TRUE(Attach(t, "SRC"));
    SetText(name, "DST");
    kelAssignLong(append.v(), k.append);
    kelAssignLong(update.v(), k.update);
    EXPECT_EQ(1, Call(Tb, tbAddNameFlags, {t, name, append, update}));
    EXPECT_EQ(k.keyViol, Names((priv + "KEYVIOL").c_str()));
    EXPECT_EQ(k.changed, Names((priv + "CHANGED").c_str()));
  }
}

// The Table forms of subtract and empty ask for the rights to insert and delete (15) on the
// table they delete from: with a password of fewer rights they fail with 35142 and every record
// stays; with those rights they go through. GUARD<n>: ORD's records, protected by "Boss1" with
// the auxiliary passwords "reader" (1), "writer" (7) and "deleter" (15).
TEST_F(MaintTest, TheTableFormsOfSubtractAndEmptyAskForTheRightsToDelete) {
  Create("SRC", 3);
  auto guard = [&](const std::string& name) {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                          db, name.c_str(),
                          {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 10)},
                          {{"", {1}}}, {{"1", "C"}, {"2", "B"}, {"3", "A"}}));
    std::vector<ZqeSecDesc> secs(3);
    const std::pair<const char*, DWORD> aux[] = {{"reader", 1}, {"writer", 7}, {"deleter", 15}};
    for (int i = 0; i < 3; ++i) {
      std::memset(&secs[i], 0, sizeof secs[i]);
      secs[i].number = WORD(i + 1);
      secs[i].tableRights = aux[i].second;
      secs[i].familyRights = 0x0F;
      std::strcpy(secs[i].password, aux[i].first);
      for (DWORD& f : secs[i].fieldRights) f = 1;
    }
    std::vector<DWORD> ops(3, ZQE_CR_ADD);
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::snprintf(b.tableName, sizeof b.tableName, "%s", name.c_str());
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, "Boss1");
    b.protect = 1;
    b.secCount = 3;
    b.secs = secs.data();
    b.secOps = ops.data();
    ASSERT_EQ(ZQE_OK, ZqeDoRestructure(db, 1, &b, nullptr, nullptr, nullptr, 0));
  };
  enum Form { kEmpty, kSubtractName, kSubtractTable };
  struct Case {
    Form form;
    const char* password;
    bool allowed;
  } cases[] = {{kEmpty, "reader", false},         {kEmpty, "writer", false},         {kEmpty, "deleter", true},
               {kSubtractName, "reader", false},  {kSubtractName, "writer", false},  {kSubtractName, "deleter", true},
               {kSubtractTable, "reader", false}, {kSubtractTable, "writer", false}, {kSubtractTable, "deleter", true}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "GUARD" + std::to_string(++n);
    SCOPED_TRACE(name + " " + c.password);
    ASSERT_NO_FATAL_FAILURE(guard(name));
    ZqeDropPassword(nullptr);
    ASSERT_EQ(ZQE_OK, ZqeAddPassword(c.password));
    clearStack();
    Val src(Tb), dest(Tb);
    ASSERT_TRUE(Attach(src, "SRC"));
    ASSERT_TRUE(Attach(dest, name.c_str()));
    const long answer = c.form == kEmpty          ? Call(Tb, tbEmpty, {dest})
                        : c.form == kSubtractName ? WithText(Tb, tbSubtractName, src, name.c_str())
                                                  : Call(Tb, tbSubtractTable, {src, dest});
    EXPECT_EQ(c.allowed ? 1 : 0, answer);
    EXPECT_EQ(!c.allowed, Has(35142)) << ::testing::PrintToString(Codes());
    ZqeDropPassword(nullptr);
    ASSERT_EQ(ZQE_OK, ZqeAddPassword("Boss1"));
    EXPECT_EQ(c.allowed ? "" : "1:C 2:B 3:A", Names(name.c_str()));
    ZqeDropPassword(nullptr);
  }
}

// empty: a Table by name; compact on a native Table restructures it, on a native TCursor it is
// refused naming the type; reIndex of a known and an unknown index.
TEST_F(MaintTest, EmptyCompactAndReindex) {
  Val t(Tb), tc(T), name(kelClassString);
  ASSERT_TRUE(Attach(t, "ORD"));
  EXPECT_EQ(1, Call(Tb, tbCompact, {t}));
  EXPECT_EQ("1:C 2:B 3:A", Names("ORD"));
  EXPECT_EQ(1, WithText(Tb, tbReIndex, t, "ByName"));
  EXPECT_EQ(1, Call(Tb, tbReIndexAll, {t}));
  EXPECT_EQ(0, WithText(Tb, tbReIndex, t, "NoSuch"));
  EXPECT_EQ((std::vector<DWORD>{35152, 35074}), Codes());
  clearStack();
  ASSERT_TRUE(Open(tc, "ORD"));
  EXPECT_EQ(0, Call(T, tcCompactNow, {tc}));
  EXPECT_EQ((std::vector<DWORD>{35171, 35073}), Codes());
  Call(T, tcClose, {tc});
  Val orders(Tb);
  ASSERT_TRUE(Attach(orders, "ORDERS"));
  EXPECT_EQ(1, Call(Tb, tbEmpty, {orders}));
  EXPECT_EQ(0u, Count("ORDERS"));
}

// A record that one TCursor holds locked keeps another TCursor of the session (and a Table by
// name) from emptying the table: 35129 on the error stack says why, and no record is deleted,
// not even those before the locked one. With the lock given up the table empties.
TEST_F(MaintTest, EmptyingWaitsForARecordLockedByAnotherCursorOfTheSession) {
  // The proc ends at the refused empty, whose warnings are then the error stack.
  DbScript s(
      "proc held(x String) LongInt\r\n"
      "  var a, b TCursor t Table endVar\r\n"
      "  if not a.open(\"ORDERS\") then return -1 endIf\r\n"
      "  a.edit()\r\n"
      "  a.moveToRecord(3)\r\n"
      "  if not a.lockRecord() then return -2 endIf\r\n"
      "  if x = \"TCursor\" then\r\n"
      "    if not b.open(\"ORDERS\") then return -3 endIf\r\n"
      "    if b.empty() then return -4 endIf\r\n"
      "  else\r\n"
      "    t.attach(\"ORDERS\")\r\n"
      "    if t.empty() then return -5 endIf\r\n"
      "  endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc released(x String) LongInt\r\n"
      "  var a, b TCursor endVar\r\n"
      "  if not a.open(x) then return -1 endIf\r\n"
      "  a.edit()\r\n"
      "  a.moveToRecord(3)\r\n"
      "  if not a.lockRecord() then return -2 endIf\r\n"
      "  if not a.unlockRecord() then return -3 endIf\r\n"
      "  if not b.open(x) then return -4 endIf\r\n"
      "  if not b.empty() then return -5 endIf\r\n"
      "  return b.nRecords()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string all = Names("ORDERS");
  for (const char* how : {"TCursor", "Table"}) {
    SCOPED_TRACE(how);
    clearStack();
    EXPECT_EQ(1, s.run("HELD", how));
    EXPECT_TRUE(Has(35129)) << "locked by another module of this session";
    EXPECT_EQ(all, Names("ORDERS"));
  }
  clearStack();
  EXPECT_EQ(0, s.run("RELEASED", "ORDERS"));
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ("", Names("ORDERS"));
}

// protect with a password over 31 characters is refused and changes nothing; a protected table
// asks for its password; protect with an empty password removes the protection.
TEST_F(MaintTest, ProtectAndUnprotect) {
  Val t(Tb);
  ASSERT_TRUE(Attach(t, "ORDERS"));
  EXPECT_TRUE(Fails(Tb, tbProtect, {t, [] {
                                      static Val v(kelClassString);
                                      SetText(v, std::string(32, 'x').c_str());
                                      return v.v();
                                    }()}));
  EXPECT_TRUE(Has(35066));
  EXPECT_FALSE(kelTableIsProtected(tableOf(t)));
  clearStack();
  EXPECT_EQ(1, WithText(Tb, tbProtect, t, "Sesame2"));
  EXPECT_TRUE(kelTableIsProtected(tableOf(t)));
  EXPECT_EQ(1, WithText(Tb, tbUnProtect, t, "Sesame2"));
  EXPECT_FALSE(kelTableIsProtected(tableOf(t)));
  EXPECT_EQ(5u, Count("ORDERS"));
}

// dropIndex refuses the primary index while a maintained secondary index exists; setIndex,
// usesIndexes (a native table answers false), and createIndex with its option words.
TEST_F(MaintTest, IndexesDroppedCreatedAndChosen) {
  Val t(Tb);
  ASSERT_TRUE(Attach(t, "ORD"));
  EXPECT_EQ(0, Call(Tb, tbDropPrimary, {t}));
  EXPECT_EQ((std::vector<DWORD>{35191, 35074}), Codes());
  clearStack();
  EXPECT_EQ(0, WithText(Tb, tbSetIndex, t, "NoSuch"));
  EXPECT_EQ((std::vector<DWORD>{35152, 35074}), Codes());
  clearStack();
  EXPECT_EQ(1, WithText(Tb, tbSetIndex, t, "ByName"));
  EXPECT_EQ("ByName", tableOf(t)->indexName);
  EXPECT_EQ(0, WithText(Tb, tbUsesIndexes, t, "ORD.MDX"));

  // A case-insensitive unique index named by its option, in lower-case option words.
  Val options(kelClassDynArray), fields(kelClassArray), yes(kelClassString), name(kelClassString);
  SetText(yes, "true");
  SetText(name, "NameCI");
  kelDynSetItem(options, "caseinsensitive", yes);
  kelDynSetItem(options, "IndexName", name);
  Val field(kelClassString);
  SetText(field, "Name");
  ASSERT_EQ(1, kelArrayAddLast(fields, field));
  ASSERT_EQ(1u, kelArrayCount(fields));
  EXPECT_EQ(1, Call(Tb, tbCreateIndex, {t, options, fields}));
  Val tc(T);
  ASSERT_TRUE(Open(tc, "ORD"));
  EXPECT_EQ(1, WithText(T, tcSwitchIndex, tc, "NameCI"));
  Call(T, tcClose, {tc});

  // With the secondary indexes gone the primary index may go too.
  EXPECT_EQ(1, WithText(Tb, tbDropIndex, t, "ByName"));
  ASSERT_TRUE(Open(tc, "ORD"));
  EXPECT_EQ(1, WithText(T, tcDropIndex, tc, "NameCI"));
  Call(T, tcClose, {tc});
  EXPECT_EQ(1, Call(Tb, tbDropPrimary, {t}));
  EXPECT_EQ(3u, Count("ORD"));

  // More than 19 options: 35146 and the method's error.
  clearStack();
  for (int i = 0; i < 20; ++i) kelDynSetItem(options, ("K" + std::to_string(i)).c_str(), yes);
  EXPECT_TRUE(Fails(Tb, tbCreateIndex, {t, options, fields}));
  EXPECT_EQ((std::vector<DWORD>{35146, 35074}), Codes());
}

// Maintenance of a dBASE table from a script: a copy, a rename that keeps the extension (and
// refuses ".db", 35188), each with its production index (a copy over a table drops the index
// that table had), compact with its index made anew, empty, and a delete that leaves none of the
// family behind.
TEST_F(MaintTest, DbaseTablesAreMaintainedWithTheirIndexes) {
  DbScript s(
      "proc make(x String) LongInt\r\n"
      "  var t Table tc TCursor i LongInt endVar\r\n"
      "  t = create \"STOCK.DBF\" with \"NAME\" : \"A10\", \"QTY\" : \"N10\" endCreate\r\n"
      "  index \"STOCK.DBF\" on \"NAME\" tag \"BYNAME\" endIndex\r\n"
      "  if not tc.open(\"STOCK.DBF\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  for i from 1 to 4\r\n"
      "    tc.insertRecord()\r\n"
      "    tc.NAME = \"N\" + String(5 - i)\r\n"
      "    tc.QTY = i\r\n"
      "    if not tc.postRecord() then return -2 endIf\r\n"
      "  endFor\r\n"
      "  tc.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc copied(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"STOCK.DBF\")\r\n"
      "  if not t.copy(x) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc bareOnto(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create \"BARE.DBF\" with \"NAME\" : \"A10\" endCreate\r\n"
      "  if not t.copy(x) then return -1 endIf\r\n"
      "  return t.nRecords()\r\n"
      "endProc\r\n"
      "proc renamed(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"STOCK.DBF\")\r\n"
      "  if not t.rename(x) then return 0 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc first(x String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(x + \".DBF\") then return -1 endIf\r\n"
      "  if not tc.switchIndex(x + \".MDX\", \"BYNAME\") then return -2 endIf\r\n"
      "  return LongInt(tc.QTY * 10 + tc.nRecords())\r\n"
      "endProc\r\n"
      "proc compacted(x String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  if not tc.open(x) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  if not tc.deleteRecord() then return -2 endIf\r\n"
      "  tc.close()\r\n"
      "  t.attach(x)\r\n"
      "  if not t.compact() then return -3 endIf\r\n"
      "  return t.nRecords()\r\n"
      "endProc\r\n"
      "proc emptied(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(x)\r\n"
      "  if not t.empty() then return -1 endIf\r\n"
      "  return t.nRecords()\r\n"
      "endProc\r\n"
      "proc deleted(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(x)\r\n"
      "  if not t.delete() then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", ""));
  ASSERT_TRUE(Codes().empty());
  ASSERT_TRUE(Exists("STOCK.MDX"));
  EXPECT_EQ(44, s.run("FIRST", "STOCK"));  // N1 first by name: the fourth record
  EXPECT_EQ(1, s.run("COPIED", "COPY.DBF"));
  EXPECT_TRUE(Exists("COPY.DBF"));
  EXPECT_EQ(44, s.run("FIRST", "COPY"));  // the copy has the records and the index
  // A table without an index copied over COPY: COPY's old index does not stay behind.
  EXPECT_EQ(0, s.run("BAREONTO", "COPY.DBF"));
  EXPECT_TRUE(Exists("COPY.DBF"));
  EXPECT_FALSE(Exists("COPY.MDX"));
  EXPECT_EQ(0, s.run("RENAMED", "MOVED.db"));
  EXPECT_EQ((std::vector<DWORD>{35188, 35074}), Codes());
  clearStack();
  EXPECT_TRUE(Exists("STOCK.DBF"));
  EXPECT_EQ(1, s.run("RENAMED", "MOVED.DBF"));
  EXPECT_FALSE(Exists("STOCK.DBF"));
  EXPECT_FALSE(Exists("STOCK.MDX"));
  EXPECT_TRUE(Exists("MOVED.MDX"));
  EXPECT_EQ(44, s.run("FIRST", "MOVED"));  // the index came along
  EXPECT_EQ(3, s.run("COMPACTED", "MOVED.DBF"));
  EXPECT_EQ(43, s.run("FIRST", "MOVED"));  // the index knows the compacted records
  EXPECT_EQ(0, s.run("EMPTIED", "MOVED.DBF"));
  EXPECT_EQ(1, s.run("DELETED", "MOVED.DBF"));
  EXPECT_FALSE(Exists("MOVED.DBF"));
  EXPECT_FALSE(Exists("MOVED.MDX"));
  EXPECT_TRUE(Codes().empty());
}

// A driver's open parameters with a DynArray's pairs laid over them: a name the driver has, in
// any case, takes the value in its place; another is appended behind the driver's values as a
// text parameter; a pair with no room to append is left out with ZQE_BUFTOOSMALL while the others
// are still laid over; an empty DynArray leaves the count as it was.
TEST_F(MaintTest, OptionalParametersTakeADynArraysPairs) {
  WORD base = 0;
  std::vector<ZqeFieldDesc> descs(40);
  std::vector<BYTE> values(4096);
  ASSERT_EQ(ZQE_OK, ZqeGetDatabaseOptParams(ZQE_OPTPARAM_DBOPEN, "PGSQL", &base, descs.data(), values.data()));
  ASSERT_GT(base, 1);
  WORD port = 0;
  for (WORD i = 0; i < base; ++i)
    if (std::string(descs[i].name) == "PORT") port = i;
  ASSERT_STREQ("PORT", descs[port].name);
  const ZqeFieldDesc last = descs[base - 1];

  alignas(8) unsigned char storage[64] = {};
  kelDatum* pairs = reinterpret_cast<kelDatum*>(storage);
  kelInitDynArray(pairs);
  auto put = [&](const char* key, const char* text) {
    alignas(8) unsigned char v[72] = {};
    kelDatum* value = reinterpret_cast<kelDatum*>(v);
    kelInitString(value);
    kelAssignString(value, text);
    kelDynSetItem(pairs, key, value);
    kelDestroy(value);
  };
  WORD count = 77;
  EXPECT_EQ(0, kelFillOptionalParams("PGSQL", descs.data(), WORD(descs.size()), values.data(), values.size(), &count,
                                     pairs));
  EXPECT_EQ(77, count);

  put("port", "5433");
  put("APPNAME", "month end");
  ASSERT_EQ(0, kelFillOptionalParams("PGSQL", descs.data(), WORD(descs.size()), values.data(), values.size(), &count,
                                     pairs));
  ASSERT_EQ(base + 1, count);
  EXPECT_STREQ("5433", reinterpret_cast<const char*>(values.data() + descs[port].offset));
  const ZqeFieldDesc& added = descs[base];
  EXPECT_STREQ("APPNAME", added.name);
  EXPECT_EQ(base + 1, added.fieldNum);
  EXPECT_EQ(ZQE_FLD_ALPHA, added.type);
  EXPECT_EQ(0, added.subType);
  EXPECT_EQ(10, added.length);
  EXPECT_EQ(last.offset + last.length, added.offset);
  EXPECT_STREQ("month end", reinterpret_cast<const char*>(values.data() + added.offset));

  // The driver's parameters fill the room given: the appended one does not fit.
  EXPECT_EQ(ZQE_BUFTOOSMALL, kelFillOptionalParams("PGSQL", descs.data(), base, values.data(), values.size(), &count,
                                                   pairs));
  EXPECT_EQ(base, count);
  EXPECT_STREQ("5433", reinterpret_cast<const char*>(values.data() + descs[port].offset));
  kelDestroy(pairs);
}

// A cursor opened by name: a name with ".XG" in any case is refused with 0x2703 and opens
// nothing, even where a table of that name exists; other names open as the engine opens them,
// and asking whether such a table exists answers no without a report.
TEST_F(MaintTest, NamesOfTheEnginesIndexFilesAreNotOpened) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST.XG0", {ZqeField("Id", ZQE_FLD_LONG)}, {}, {{"1"}}));
  for (const char* name : {"CUST.XG0", "cust.xg0", "Cust.Xg1", "SUB.XG\\X"}) {
    hZqeCur c = 0;
    EXPECT_EQ(0x2703, kelOpenTableCursor(db, name, "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &c)) << name;
    EXPECT_EQ(hZqeCur(0), c) << name;
  }
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "CUST.XG0", "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &c));
  ZqeCloseCursor(&c);
  ASSERT_EQ(0, kelOpenTableCursor(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &c));
  EXPECT_NE(hZqeCur(0), c);
  ZqeCloseCursor(&c);
  clearStack();
  DbScript s(
      "proc probe(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(name)\r\n"
      "  if t.isTable() then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(0, s.run("PROBE", "CUST.XG0"));
  EXPECT_EQ(1, s.run("PROBE", "ORDERS"));
  EXPECT_TRUE(Codes().empty());
}

// add and subtract from a dBASE table into a native one: appends leave out
// repeated keys, updates change the records whose key the source has, subtract removes them.
TEST_F(MaintTest, DbaseRecordsAreAddedAndSubtracted) {
  DbScript s(
      "proc make(x String) LongInt\r\n"
      "  var t Table tc TCursor i LongInt endVar\r\n"
      "  t = create \"STOCK.DBF\" with \"NAME\" : \"A10\", \"QTY\" : \"N10\" endCreate\r\n"
      "  if not tc.open(\"STOCK.DBF\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  for i from 1 to 3\r\n"
      "    tc.insertRecord()\r\n"
      "    tc.NAME = \"N\" + String(i)\r\n"
      "    tc.QTY = i\r\n"
      "    if not tc.postRecord() then return -2 endIf\r\n"
      "  endFor\r\n"
      "  tc.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc dest(x String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create \"DST\" with \"NAME\" : \"A10\", \"QTY\" : \"N\" key \"NAME\" endCreate\r\n"
      "  if not tc.open(\"DST\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord() tc.NAME = \"N2\" tc.QTY = 20 tc.postRecord()\r\n"
      "  tc.insertRecord() tc.NAME = \"N9\" tc.QTY = 90 tc.postRecord()\r\n"
      "  tc.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc add(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"STOCK.DBF\")\r\n"
      "  if not t.add(\"DST\", x.subStr(1, 1) = \"A\", x.subStr(2, 1) = \"U\") then return 0 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc sub(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"STOCK.DBF\")\r\n"
      "  if not t.subtract(x) then return 0 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc sum(x String) LongInt\r\n"
      "  var tc TCursor n, q LongInt endVar\r\n"
      "  if not tc.open(x) then return -1 endIf\r\n"
      "  n = 0 q = 0\r\n"
      "  scan tc:\r\n"
      "    n = n * 10 + LongInt(tc.NAME.subStr(2, 1))\r\n"
      "    q = q + LongInt(tc.QTY)\r\n"
      "  endScan\r\n"
      "  return n * 1000 + q\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", ""));
  // The names' digits in key order, then the sum of the quantities: DST holds N2 20 and N9 90.
  const struct {
    const char* flags;
    long after;
  } cases[] = {{"AU", 1239096}, {"A-", 1239114}, {"-U", 29092}};
  for (const auto& c : cases) {
    ASSERT_EQ(1, s.run("DEST", ""));
    EXPECT_EQ(1, s.run("ADD", c.flags)) << c.flags;
    EXPECT_EQ(c.after, s.run("SUM", "DST")) << c.flags;
  }
  ASSERT_EQ(1, s.run("DEST", ""));
  EXPECT_EQ(1, s.run("SUB", "DST"));
  EXPECT_EQ(9090, s.run("SUM", "DST"));
  EXPECT_TRUE(Codes().empty());
}

// The Table procedures that ask about a table given by name: each answers for the table, and a
// name that names no table answers false, 0 or "" with the engine's code and the procedure's
// context (35082; 35075 for the rights tests), except isTable and isEncrypted, which report
// nothing, and isShared, which reports the engine's code alone.
TEST_F(MaintTest, TableProceduresAnswerForATableGivenByName) {
  ASSERT_NO_FATAL_FAILURE(CreateSecret());
  Create("NONE", 0);
  enum : int { isEmpty = 81, isTable = 82, isTableType = 83, isTableOf = 84, nKeyFields = 85, nFields = 86,
               nRecords = 87, fieldNo = 96, fieldType = 97, fieldName = 98, familyRights = 99,
               tableRights = 100, isEncrypted = 101, isShared = 102 };
  Val name(kelClassString), none(kelClassString), other(kelClassString), number(kelClassSmallInt);
  SetText(name, "ORDERS");
  SetText(none, "NOSUCH");
  auto text = [&](int method, kelDatum* table, kelDatum* arg) {
    Val out(kelClassAnyType);
    Call(Tb, method, {table, arg}, out);
    return std::string(out.v()->classId == kelClassString && kelTextOf(out.v()) ? kelTextOf(out.v()) : "?");
  };
  struct Case {
    int method;
    const char* arg;  // the second argument (a text), or null for none
    long onOrders, onMissing;
    std::vector<DWORD> missingCodes;
  };
  const std::vector<Case> cases{
      {isEmpty, nullptr, 0, 0, {ZQE_NOSUCHTABLE, kCtxProcedure}},
      {isTable, nullptr, 1, 0, {}},
      {isTableType, "VANDREL", 1, 0, {}},
      {nKeyFields, nullptr, 1, 0, {ZQE_NOSUCHTABLE, kCtxProcedure}},
      {nFields, nullptr, 3, 0, {ZQE_NOSUCHTABLE, kCtxProcedure}},
      {nRecords, nullptr, 5, 0, {ZQE_NOSUCHTABLE, kCtxProcedure}},
      {fieldNo, "amount", 3, 0, {ZQE_NOSUCHTABLE, kCtxProcedure}},
      {familyRights, "F", 1, 0, {ZQE_NOSUCHTABLE, kCtxDatabase}},
      {tableRights, "ReadOnly", 1, 0, {ZQE_NOSUCHTABLE, kCtxDatabase}},
      {isEncrypted, nullptr, 0, 0, {}},
      {isShared, nullptr, 1, 0, {ZQE_NOSUCHTABLE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    clearStack();
    if (c.arg) SetText(other, c.arg);
    auto args = [&](Val& table) { return c.arg ? std::vector<kelDatum*>{table, other} : std::vector<kelDatum*>{table}; };
    EXPECT_EQ(c.onOrders, Call(Tb, c.method, args(name)));
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(c.onMissing, Call(Tb, c.method, args(none)));
    EXPECT_EQ(c.missingCodes, Codes());
  }
  clearStack();
  Val secret(kelClassString), empty(kelClassString), t(Tb);
  SetText(secret, "SECRET");
  SetText(empty, "NONE");
  EXPECT_EQ(1, Call(Tb, isEncrypted, {secret}));
  EXPECT_EQ(1, Call(Tb, isEmpty, {empty}));
  EXPECT_EQ(0, Call(Tb, fieldNo, {name, none}));
  ASSERT_TRUE(Attach(t, "ORDERS"));
  EXPECT_EQ(1, Call(Tb, isTableOf, {t}));
  EXPECT_TRUE(Codes().empty());

  // The field lookups by number and by name; a field beyond the table's answers "" and reports.
  kelSmallIntAssign(number, 2);
  EXPECT_EQ("Name", text(fieldName, name, number));
  EXPECT_EQ("Alpha", text(fieldType, name, number));
  SetText(other, "Amount");
  EXPECT_EQ("Numeric", text(fieldType, name, other));
  EXPECT_TRUE(Codes().empty());
  kelSmallIntAssign(number, 9);
  EXPECT_EQ("", text(fieldType, name, number));
  EXPECT_EQ((std::vector<DWORD>{kNoSuchField, kCtxProcedure}), Codes());
  clearStack();
  EXPECT_EQ("", text(fieldName, none, number));
  EXPECT_EQ((std::vector<DWORD>{ZQE_NOSUCHTABLE, kCtxProcedure}), Codes());
}

// A Database deletes a table of its own by name, by name and type, or a Table's table; a table
// that is not there reports the engine's code and 35075.
TEST_F(MaintTest, ADatabaseDeletesATableByNameOrTable) {
  Create("GONE1", 1);
  Create("GONE2", 1);
  Create("GONE3", 1);
  enum : int { dbDelete = 7, dbDeleteType = 8, dbDeleteTable = 9 };
  Val d(kelClassDatabase), name(kelClassString), type(kelClassString), t(Tb);
  ASSERT_EQ(1, Call(kelClassDatabase, dbOpen0, {d}));
  SetText(name, "GONE1");
  EXPECT_EQ(1, Call(kelClassDatabase, dbDelete, {d, name}));
  SetText(name, "GONE2");
  SetText(type, "VANDREL");
  EXPECT_EQ(1, Call(kelClassDatabase, dbDeleteType, {d, name, type}));
  ASSERT_TRUE(Attach(t, "GONE3"));
  EXPECT_EQ(1, Call(kelClassDatabase, dbDeleteTable, {d, t}));
  for (const char* gone : {"GONE1.DB", "GONE2.DB", "GONE3.DB"}) EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(Exists("ORDERS.DB"));
  EXPECT_TRUE(Codes().empty());
  SetText(name, "GONE1");
  EXPECT_EQ(0, Call(kelClassDatabase, dbDelete, {d, name}));
  EXPECT_EQ((std::vector<DWORD>{ZQE_NOSUCHTABLE, kCtxDatabase}), Codes());
}

// A Table's key fields of an index: of its own index (set with setIndex), by name, by name and
// tag; an index that is not there reports 9997 and 35074.
TEST_F(MaintTest, ATableListsTheKeyFieldsOfAnIndex) {
  DbScript s(
      "proc keys(ix String) LongInt\r\n"
      "  var t Table a Array[] String endVar\r\n"
      "  t.attach(\"ORD\")\r\n"
      "  switch\r\n"
      "    case ix = \"own\" : if not t.enumFieldNamesInIndex(a) then return -1 endIf\r\n"
      "    case ix = \"set\" : t.setIndex(\"ByName\")\r\n"
      "                      if not t.enumFieldNamesInIndex(a) then return -1 endIf\r\n"
      "    case ix = \"tag\" : if not t.enumFieldNamesInIndex(\"ByName\", \"\", a) then return -1 endIf\r\n"
      "    otherwise : if not t.enumFieldNamesInIndex(ix, a) then return -1 endIf\r\n"
      "  endSwitch\r\n"
      "  if a.size() <> 1 then return -2 endIf\r\n"
      "  if a[1] = \"Id\" then return 1 endIf\r\n"
      "  if a[1] = \"Name\" then return 2 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("KEYS", "own"));
  EXPECT_EQ(2, s.run("KEYS", "set"));
  EXPECT_EQ(2, s.run("KEYS", "ByName"));
  EXPECT_EQ(2, s.run("KEYS", "tag"));
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(-1, s.run("KEYS", "NoSuch"));
  EXPECT_EQ((std::vector<DWORD>{ZQE_INDEXNOTFOUND, kCtxTable}), Codes());
}

// A dBASE index that another program left behind its table (a record's key changed in the file
// and the .MDX not) is regenerated when a TCursor switches to it, and the switch then succeeds
// in the new order without a report.
TEST_F(MaintTest, AnIndexLeftOutOfDateIsRegeneratedWhenSwitchedTo) {
  DbScript s(
      "proc make(x String) LongInt\r\n"
      "  var t Table tc TCursor i LongInt endVar\r\n"
      "  t = create \"STOCK.DBF\" with \"NAME\" : \"A10\", \"QTY\" : \"N10\" endCreate\r\n"
      "  index \"STOCK.DBF\" on \"NAME\" tag \"BYNAME\" endIndex\r\n"
      "  if not tc.open(\"STOCK.DBF\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  for i from 1 to 3\r\n"
      "    tc.insertRecord()\r\n"
      "    tc.NAME = \"N\" + String(i)\r\n"
      "    tc.QTY = i\r\n"
      "    if not tc.postRecord() then return -2 endIf\r\n"
      "  endFor\r\n"
      "  tc.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc first(x String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"STOCK.DBF\") then return -1 endIf\r\n"
      "  if not tc.switchIndex(\"STOCK.MDX\", \"BYNAME\") then return -2 endIf\r\n"
      "  return LongInt(tc.QTY)\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", ""));
  ASSERT_EQ(1, s.run("FIRST", ""));
  // Another program renames the last record "A3" in the table file and leaves the index.
  std::string file = hostRoot + "/work/STOCK.DBF";
  if (access(file.c_str(), F_OK) != 0) file = hostRoot + "/work/stock.dbf";
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 12u);
  const std::size_t header = std::size_t(BYTE(bytes[8]) | BYTE(bytes[9]) << 8);
  const std::size_t recordSize = std::size_t(BYTE(bytes[10]) | BYTE(bytes[11]) << 8);
  const std::size_t third = header + 2 * recordSize + 1;
  ASSERT_EQ("N3", bytes.substr(third, 2));
  bytes.replace(third, 2, "A3");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  auto maintained = [&] {
    hZqeCur c = 0;
    ZqeIndexDesc d{};
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, "STOCK.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    EXPECT_EQ(ZQE_OK, ZqeGetIndexDesc(c, 1, &d));
    ZqeCloseCursor(&c);
    return int(d.maintained);
  };
  ASSERT_EQ(0, maintained());
  clearStack();
  EXPECT_EQ(3, s.run("FIRST", ""));
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(1, maintained());
}

}  // namespace maint_test
}  // namespace keldbtest
