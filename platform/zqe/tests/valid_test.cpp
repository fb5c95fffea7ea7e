// Validity checks and referential integrity: refused records leave the tables unchanged.
#include "zqe_fixture.h"

using namespace zqetest;

namespace valid_test {

// Describes a check on one field, numbered from 1. Everything else is zero, which means no rule,
// so a caller sets only the rules it wants.
ZqeValCheckDesc Check(WORD field) {
  ZqeValCheckDesc v;
  std::memset(&v, 0, sizeof v);
  v.fieldNum = field;
  return v;
}
// Copies the value's bytes into the descriptor's raw buffer. Callers name T explicitly because it
// sets the width written: SetValue<SHORT>(dest, 1) stores 2 bytes, whereas a bare 1 would store an
// int.
template <class T>
void SetValue(BYTE* dest, T value) {
  std::memcpy(dest, &value, sizeof value);
}

class ValidTest : public ZqeDir {
 protected:
  // Like Create of the base class, but with validity checks and referential rules. It returns the
  // engine's code instead of asserting, so a test can expect a refusal.
  ZqeResult CreateWith(const char* name, std::vector<ZqeFieldDesc> f, std::vector<ZqeIndexDesc> ix,
                       std::vector<ZqeValCheckDesc> checks, std::vector<ZqeRefIntDesc> refs = {}) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(f.size());
    // The block only points into the vectors. They are parameters of this method and so live until
    // ZqeCreateTable returns.
    b.fields = f.data();
    b.indexCount = WORD(ix.size());
    b.indexes = ix.empty() ? nullptr : ix.data();
    b.valCheckCount = WORD(checks.size());
    b.valChecks = checks.empty() ? nullptr : checks.data();
    b.refIntCount = WORD(refs.size());
    b.refInts = refs.empty() ? nullptr : refs.data();
    return ZqeCreateTable(db, 1, &b);
  }
  DWORD Count(hZqeCur c) {
    // Starts at a number no test expects, so a call that leaves it unset cannot pass for an empty
    // table.
    DWORD n = 99;
    EXPECT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
    return n;
  }
  // ITEMS: Name A20 required; Qty short 1..100, default 5; Price number >= 0; Color A10 in COLORS.
  void MakeItems() {
    // COLORS must exist before ITEMS: a lookup into a missing table makes the creation fail, as
    // BadCheckDescriptionsMakeNoTable shows.
    ASSERT_EQ(Create("COLORS.DB", {Fld("Color", ZQE_FLD_ALPHA, 0, 10)}, {Idx(nullptr, {1})}), ZQE_OK);
    hZqeCur col = Open("COLORS.DB");
    Rec r(col);
    r.PutText(1, "red");
    // Red is the only colour the lookup will accept.
    ASSERT_EQ(ZqeInsertRecord(col, 0, r.data()), ZQE_OK);
    ZqeCloseCursor(&col);
    // The check at position i belongs to field i + 1, so checks[1] is Qty.
    std::vector<ZqeValCheckDesc> checks = {Check(1), Check(2), Check(3), Check(4)};
    checks[0].required = 1;
    // These marks tell the engine that the value buffers hold a bound or default; without them the
    // values set below would not be declared as present.
    checks[1].hasMin = checks[1].hasMax = checks[1].hasDefault = ZQE_VCHK_VALUE;
    SetValue<SHORT>(checks[1].minValue, 1);
    SetValue<SHORT>(checks[1].maxValue, 100);
    SetValue<SHORT>(checks[1].defaultValue, 5);
    checks[2].hasMin = ZQE_VCHK_VALUE;
    // The type must match how the field is stored in a record: Price is put as a double, Qty as a
    // SHORT.
    SetValue<double>(checks[2].minValue, 0.0);
    checks[3].lookupType = 1;
    std::strcpy(checks[3].lookupTable, "COLORS.DB");
    ASSERT_EQ(CreateWith("ITEMS.DB",
                         {Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("Qty", ZQE_FLD_SHORT), Fld("Price", ZQE_FLD_NUMBER),
                          Fld("Color", ZQE_FLD_ALPHA, 0, 10)},
                         {Idx(nullptr, {1})}, checks),
              ZQE_OK);
  }
};

TEST_F(ValidTest, ChecksRefuseBadRecordsWithTheirCodes) {
  MakeItems();
  hZqeCur c = Open("ITEMS.DB");
  Rec r(c);
  EXPECT_EQ(r.Get<SHORT>(2), 5);  // the default fills a blank record
  struct Case {
    // Null leaves the required Name blank.
    const char* name;
    SHORT qty;
    double price;
    const char* color;
    // The rows sit on both sides of each bound: Qty 0 and 101 are refused while 1 and 100 pass,
    // and Price 0.0 passes while -0.5 does not. Both bounds are therefore inclusive.
    ZqeResult want;
  } cases[] = {
      {nullptr, 5, 1.0, "red", ZQE_REQUIRED}, {"a", 0, 1.0, "red", ZQE_MINVALERR},
      {"b", 101, 1.0, "red", ZQE_MAXVALERR},  {"c", 5, -0.5, "red", ZQE_MINVALERR},
      {"d", 5, 1.0, "blue", ZQE_NOTINLOOKUP}, {"e", 1, 0.0, "red", ZQE_OK},
      {"f", 100, 2.0, nullptr, ZQE_OK},  // blank values pass minimum and lookup
  };
  // Counts the accepted rows, to compare with the table after every insert.
  DWORD stored = 0;
  for (auto& k : cases) {
    // Starts each row from an initialised record, so no value carries over from the row before.
    r.Clear();
    if (k.name) r.PutText(1, k.name);
    r.Put<SHORT>(2, k.qty);
    r.Put<double>(3, k.price);
    if (k.color)
      r.PutText(4, k.color);
    else
      r.Blank(4);
    EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), k.want) << (k.name ? k.name : "(blank)");
    if (k.want == ZQE_OK) stored++;
    // Stays 0 through the five refused rows, then goes to 1 with "e" and 2 with "f".
    EXPECT_EQ(Count(c), stored);
  }
  // A modify is checked the same way and leaves the stored record as it was.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  // The primary index on Name puts "e" first, the record with Qty 1.
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(r.Text(1), "e");
  r.Put<SHORT>(2, 200);
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_MAXVALERR);
  // The buffer still holds Qty 200, so two rules are broken at once, and the missing Name is the
  // one reported.
  r.Blank(1);
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_REQUIRED);
  // Reads the current record again, which overwrites the refused edits in the buffer and shows
  // what the table really holds.
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(1), "e");
  EXPECT_EQ(r.Get<SHORT>(2), 1);
  r.Put<SHORT>(2, 50);
  // A valid change still goes through after the two refusals.
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  ZqeCloseCursor(&c);
}

TEST_F(ValidTest, ChecksAreListedAndReadByNumber) {
  MakeItems();
  hZqeCur c = Open("ITEMS.DB");
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  WORD checks = p.valChecks;
  // One description for each field, not for each rule: the minimum, maximum and default of Qty
  // count as one.
  EXPECT_EQ(checks, 4);
  ZqeValCheckDesc v;
  // Descriptions are numbered from 1, so number 2 is the check on Qty.
  ASSERT_EQ(ZqeGetVchkDesc(c, 2, &v), ZQE_OK);
  WORD field = v.fieldNum, hasMax = v.hasMax;
  SHORT max;
  std::memcpy(&max, v.maxValue, 2);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(hasMax, ZQE_VCHK_VALUE);
  EXPECT_EQ(max, 100);
  // Just past the last of the four descriptions.
  EXPECT_EQ(ZqeGetVchkDesc(c, 5, &v), ZQE_INVALIDPARAM);
  ZqeCloseCursor(&c);
  hZqeCur list = 0;
  // The same descriptions read as a list by table name, after the table's own cursor is closed.
  ASSERT_EQ(ZqeOpenVchkList(db, "ITEMS.DB", "VANDREL", &list), ZQE_OK);
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(list, &n), ZQE_OK);
  EXPECT_EQ(n, 4u);
  // A record of this list is a ZqeValCheckDesc, so it is read straight into the structure. The
  // first is Name's.
  ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&v), nullptr), ZQE_OK);
  WORD req = v.required;
  EXPECT_EQ(req, 1);
  ZqeCloseCursor(&list);
}

TEST_F(ValidTest, BadCheckDescriptionsMakeNoTable) {
  std::vector<ZqeValCheckDesc> bad = {Check(3)};  // no field 3
  EXPECT_EQ(CreateWith("BAD.DB", {Fld("A", ZQE_FLD_LONG)}, {}, bad), ZQE_INVALIDPARAM);
  bad = {Check(1)};
  // The field is valid this time; only the lookup table is missing, and the code changes to match.
  bad[0].lookupType = 1;
  std::strcpy(bad[0].lookupTable, "MISSING.DB");
  EXPECT_EQ(CreateWith("BAD.DB", {Fld("A", ZQE_FLD_LONG)}, {}, bad), ZQE_NOSUCHTABLE);
  hZqeCur c = 0;
  // Neither refused creation may leave a table behind under this name.
  EXPECT_EQ(ZqeOpenTable(db, "BAD.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_NOSUCHTABLE);
}

// MASTER(Id) and DETAIL(No, MasterId) linked by MasterId -> Id with the given modify rule.
class RefIntTest : public ValidTest {
 protected:
  // Cursors on MASTER.DB and DETAIL.DB. MakePair opens them, so it must run before AddMaster,
  // AddDetail or any direct use.
  hZqeCur m = 0, d = 0;
  // A modifyRule of 0 restricts a change of a master key that has details; 1 cascades it to them.
  // MASTER is made first because the rule on DETAIL names it.
  void MakePair(DWORD modifyRule) {
    ASSERT_EQ(Create("MASTER.DB", {Fld("Id", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}), ZQE_OK);
    ZqeRefIntDesc ri;
    std::memset(&ri, 0, sizeof ri);
    std::strcpy(ri.name, "ToMaster");
    // Kind 1 is the detail's side of the rule; the engine lists the master's side as kind 0.
    ri.kind = 1;
    std::strcpy(ri.otherTable, "MASTER.DB");
    ri.modifyRule = modifyRule;
    ri.fieldCount = 1;
    // Field numbers count from 1: field 2 here is MasterId, and field 1 of the other table is Id.
    ri.thisFields[0] = 2;
    ri.otherFields[0] = 1;
    ASSERT_EQ(CreateWith("DETAIL.DB", {Fld("No", ZQE_FLD_LONG), Fld("MasterId", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}, {},
                         {ri}),
              ZQE_OK);
    m = Open("MASTER.DB");
    d = Open("DETAIL.DB");
  }
  ZqeResult AddMaster(LONG id) {
    Rec r(m);
    r.Put<LONG>(1, id);
    return ZqeInsertRecord(m, 0, r.data());
  }
  ZqeResult AddDetail(LONG no, LONG master, bool blank = false) {
    Rec r(d);
    r.Put<LONG>(1, no);
    // When blank is set, MasterId keeps the blank that the Rec constructor gave it, and the master
    // argument is ignored.
    if (!blank) r.Put<LONG>(2, master);
    return ZqeInsertRecord(d, 0, r.data());
  }
};

TEST_F(RefIntTest, DetailNeedsMasterAndMasterWithDetailsStays) {
  MakePair(0);
  // MASTER is still empty, so no master 7 can be found.
  EXPECT_EQ(AddDetail(1, 7), ZQE_FOREIGNKEYERR);
  EXPECT_EQ(Count(d), 0u);
  EXPECT_EQ(AddDetail(2, 0, true), ZQE_OK);  // a blank link needs no master
  ASSERT_EQ(AddMaster(7), ZQE_OK);
  // Master 8 never gets a detail, so it can be deleted below.
  ASSERT_EQ(AddMaster(8), ZQE_OK);
  // The insert refused earlier, repeated: it now finds its master, and the refusal did not use up
  // key 1.
  EXPECT_EQ(AddDetail(1, 7), ZQE_OK);

  // Restrict: the master with a detail can neither go nor change its key.
  Rec r(m);
  ASSERT_EQ(ZqeSetToBegin(m), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(m, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(r.Get<LONG>(1), 7);
  EXPECT_EQ(ZqeDeleteRecord(m, nullptr), ZQE_DETAILRECORDSEXIST);
  r.Put<LONG>(1, 9);
  EXPECT_EQ(ZqeModifyRecord(m, r.data(), 0), ZQE_DETAILRECORDSEXIST);
  EXPECT_EQ(Count(m), 2u);
  // The buffer holds the refused key 9; reading again shows that the stored key is still 7.
  ASSERT_EQ(ZqeGetRecord(m, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 7);
  // The master without details goes.
  ASSERT_EQ(ZqeGetNextRecord(m, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(ZqeDeleteRecord(m, nullptr), ZQE_OK);
  EXPECT_EQ(Count(m), 1u);

  // A detail may not move to a master that is not there.
  Rec x(d);
  ASSERT_EQ(ZqeSetToBegin(d), ZQE_OK);
  // DETAIL is ordered by No, so detail 1 comes first although detail 2 was added before it.
  ASSERT_EQ(ZqeGetNextRecord(d, 0, x.data(), nullptr), ZQE_OK);
  ASSERT_EQ(x.Get<LONG>(1), 1);
  // Master 8 was deleted above, so the link would point to nothing.
  x.Put<LONG>(2, 8);
  EXPECT_EQ(ZqeModifyRecord(d, x.data(), 0), ZQE_FOREIGNKEYERR);
  ASSERT_EQ(ZqeGetRecord(d, 0, x.data(), nullptr), ZQE_OK);
  EXPECT_EQ(x.Get<LONG>(2), 7);

  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(m, &p), ZQE_OK);
  WORD rules = p.refIntChecks;
  // The rule was declared on DETAIL only, yet the master's cursor counts it too.
  EXPECT_EQ(rules, 1);
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenRintList(db, "MASTER.DB", "VANDREL", &list), ZQE_OK);
  ZqeRefIntDesc ri;
  ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&ri), nullptr), ZQE_OK);
  DWORD kind = ri.kind;
  // Seen from the master the fields change places: declared as 2 to 1, listed as 1 to 2.
  WORD mine = ri.thisFields[0], theirs = ri.otherFields[0];
  EXPECT_EQ(kind, 0u);  // the master's side of the rule
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(theirs, 2);
  EXPECT_NE(std::string(ri.otherTable).find("DETAIL.DB"), std::string::npos);
  ZqeCloseCursor(&list);
}

TEST_F(RefIntTest, CascadeCarriesTheNewKeyToTheDetails) {
  MakePair(1);
  ASSERT_EQ(AddMaster(7), ZQE_OK);
  ASSERT_EQ(AddDetail(1, 7), ZQE_OK);
  ASSERT_EQ(AddDetail(2, 7), ZQE_OK);
  Rec r(m);
  ASSERT_EQ(ZqeSetToBegin(m), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(m, 0, r.data(), nullptr), ZQE_OK);
  r.Put<LONG>(1, 9);
  // One modify of the master must change both details from 7 to 9 as well.
  ASSERT_EQ(ZqeModifyRecord(m, r.data(), 0), ZQE_OK);
  Rec x(d);
  ASSERT_EQ(ZqeSetToBegin(d), ZQE_OK);
  // Both details are read through their own cursor, so a cascade that stopped after the first
  // would be caught.
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(ZqeGetNextRecord(d, 0, x.data(), nullptr), ZQE_OK);
    EXPECT_EQ(x.Get<LONG>(2), 9);
  }
  EXPECT_EQ(ZqeDeleteRecord(m, nullptr), ZQE_DETAILRECORDSEXIST);  // deletes still restrict
}

}  // namespace valid_test
