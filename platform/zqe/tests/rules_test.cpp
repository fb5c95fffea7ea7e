// Pictures enforced on writes, the rights of auxiliary passwords, and validity checks,
// referential-integrity rules and passwords changed by a restructure.
#include "zqe_fixture.h"

using namespace zqetest;

namespace rules_test {

// The memset leaves all other members zero, so a check made this way tests only its picture until
// a test sets more, such as hasMin or required. Field numbers count from 1.
ZqeValCheckDesc Check(WORD field, const char* picture = "") {
  ZqeValCheckDesc v;
  std::memset(&v, 0, sizeof v);
  v.fieldNum = field;
  std::strcpy(v.picture, picture);
  return v;
}

// The zeroed fieldRights give full rights to every field; a test lowers them one by one. The
// default family value lets a password through to the table's lists of checks and rules, while
// passing 0 closes them, as for "Fields1" below.
ZqeSecDesc Aux(const char* pw, DWORD rights, WORD family = 0x0F) {
  ZqeSecDesc s;
  std::memset(&s, 0, sizeof s);
  std::strcpy(s.password, pw);
  s.tableRights = rights;
  s.familyRights = family;
  return s;
}

// Both field arguments count from 1: Rule("ToBoss", "BOSS.DB", 2, 1) ties field 2 of the table
// being changed to field 1 of BOSS.DB. modifyRule stays 0, under which a master key that detail
// records use can't be changed; a test sets it to 1 to cascade.
ZqeRefIntDesc Rule(const char* name, const char* master, WORD mine, WORD theirs) {
  ZqeRefIntDesc ri;
  std::memset(&ri, 0, sizeof ri);
  std::strcpy(ri.name, name);
  ri.kind = 1;
  std::strcpy(ri.otherTable, master);
  ri.fieldCount = 1;
  ri.thisFields[0] = mine;
  ri.otherFields[0] = theirs;
  return ri;
}

// The helpers that open a cursor close it again before they return, so none of theirs is still
// open when a test goes on to restructure the same table.
class RulesTest : public ZqeDir {
 protected:
  // A block for a create (with fields) or a restructure (fields empty: kept).
  struct Block {
    // Scalars such as password, protect and pack are set here directly by the tests; the counts
    // and pointers are overwritten by each Get.
    ZqeCreateBlock b;
    std::vector<ZqeFieldDesc> fields;
    std::vector<ZqeValCheckDesc> checks;
    // Each list runs parallel to checks, refs or secs: entry i says what to do with descriptor i.
    // No count of their own is passed, so a list in use must be as long as its partner. A create
    // leaves them empty.
    std::vector<DWORD> checkOps, refOps, secOps;
    std::vector<ZqeRefIntDesc> refs;
    std::vector<ZqeSecDesc> secs;
    std::vector<ZqeIndexDesc> indexes;
    explicit Block(const char* name) {
      std::memset(&b, 0, sizeof b);
      std::strcpy(b.tableName, name);
      std::strcpy(b.tableType, "VANDREL");
    }
    // The pointers lead into this object's vectors, so the result holds only until a vector
    // changes or the Block goes away. Since each call fills them in afresh, a test can edit a
    // Block and send it again.
    const ZqeCreateBlock* Get() {
      // An empty list goes out as null with a count of 0, which for the fields of a restructure
      // means that the table keeps the ones it has.
      auto ptr = [](auto& v) { return v.empty() ? nullptr : v.data(); };
      b.fieldCount = WORD(fields.size());
      b.fields = ptr(fields);
      b.indexCount = WORD(indexes.size());
      b.indexes = ptr(indexes);
      b.valCheckCount = WORD(checks.size());
      b.valChecks = ptr(checks);
      b.valCheckOps = ptr(checkOps);
      b.refIntCount = WORD(refs.size());
      b.refInts = ptr(refs);
      b.refIntOps = ptr(refOps);
      b.secCount = WORD(secs.size());
      b.secs = ptr(secs);
      b.secOps = ptr(secOps);
      return &b;
    }
  };
  // Takes the Block by plain reference because Get writes the counts and pointers into it.
  ZqeResult Restructure(Block& k) { return ZqeDoRestructure(db, 1, k.Get(), nullptr, nullptr, nullptr, 0); }
  // Fits tables with a long in field 1 and text in field 2, such as PARTS and SAFE. A null code
  // leaves field 2 blank. The result is kept until the cursor is closed, so a refused insert
  // leaves no handle behind.
  ZqeResult Insert(const char* table, LONG id, const char* code) {
    hZqeCur c = Open(table);
    Rec r(c);
    r.Put<LONG>(1, id);
    if (code) r.PutText(2, code);
    ZqeResult res = ZqeInsertRecord(c, 0, r.data());
    ZqeCloseCursor(&c);
    return res;
  }
  DWORD Count(const char* table) {
    hZqeCur c = Open(table);
    DWORD n = 0;
    EXPECT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
    ZqeCloseCursor(&c);
    return n;
  }
  // A record of the list cursor has the layout of the descriptor itself, so each one is read
  // straight into v. The loop stops at the first result that isn't ZQE_OK, and a table without
  // checks gives an empty vector.
  std::vector<ZqeValCheckDesc> Checks(const char* table) {
    hZqeCur list = 0;
    std::vector<ZqeValCheckDesc> out;
    EXPECT_EQ(ZqeOpenVchkList(db, table, nullptr, &list), ZQE_OK);
    ZqeValCheckDesc v;
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&v), nullptr) == ZQE_OK) out.push_back(v);
    ZqeCloseCursor(&list);
    return out;
  }
  // PARTS: Id long (primary), Code A10.
  void MakeParts(std::vector<ZqeValCheckDesc> checks = {}) {
    Block k("PARTS.DB");
    k.fields = {Fld("Id", ZQE_FLD_LONG), Fld("Code", ZQE_FLD_ALPHA, 0, 10)};
    k.indexes = {Idx(nullptr, {1})};
    k.checks = std::move(checks);
    ASSERT_EQ(ZqeCreateTable(db, 1, k.Get()), ZQE_OK);
  }
};

// ---- Pictures ------------------------------------------------------------------------------

TEST_F(RulesTest, PicturesRefuseValuesThatDoNotFitOnWriteAndOnCheck) {
  // Brackets mark optional parts, so the Id may have one to three digits: 6 fits and 1000 doesn't.
  // The Code needs two letters, a dash and exactly three digits. The picture of the long field is
  // held against its digits as text.
  MakeParts({Check(1, "#[#][#]"), Check(2, "&&-###")});
  struct Case {
    LONG id;
    const char* code;
    ZqeResult want;
  } cases[] = {
      {1, "AB-123", ZQE_OK},
      {2, "ab-123", ZQE_OK},           // a letter fits "&" in either case
      {3, "AB-12", ZQE_INVALIDPARAM},  // incomplete
      {4, "A1-123", ZQE_INVALIDPARAM},
      {5, "AB-1234", ZQE_INVALIDPARAM},
      {1000, "AB-123", ZQE_INVALIDPARAM},  // four digits where the number allows three
      {6, nullptr, ZQE_OK},                // a blank value is not matched
  };
  // Counts the accepted cases, here Ids 1, 2 and 6, so that the comparison after the loop fails if
  // a refused insert still left a record.
  DWORD stored = 0;
  for (auto& k : cases) {
    EXPECT_EQ(Insert("PARTS.DB", k.id, k.code), k.want) << k.id << " " << (k.code ? k.code : "(blank)");
    if (k.want == ZQE_OK) stored++;
  }
  EXPECT_EQ(Count("PARTS.DB"), stored);
  // A modify is held to the picture, and check-field-value (224) says the same.
  hZqeCur c = Open("PARTS.DB");
  Rec r(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  // One digit where the picture asks for three. Only the buffer has changed so far; the picture is
  // applied when the record is written.
  r.PutText(2, "XY-9");
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_INVALIDPARAM);
  // Starts at a value that the check for 0 below would reject, so a pass shows that a call has set
  // it.
  WORD blank = 9;
  EXPECT_EQ(ZqeVerifyField(c, 2, "XY-9", &blank), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeVerifyField(c, 2, "XY-987", &blank), ZQE_OK);
  EXPECT_EQ(blank, 0);
  // The value is handed over in the field's own form: a long by its address here, text as a string
  // above.
  LONG big = 1234, small = 12;
  EXPECT_EQ(ZqeVerifyField(c, 1, &big, &blank), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeVerifyField(c, 1, &small, &blank), ZQE_OK);
  ZqeCloseCursor(&c);
}

TEST_F(RulesTest, AnInvalidPictureMakesNoTable) {
  // An unclosed bracket, an unclosed brace and a star with nothing after it. The open that follows
  // must find no table, so the refusal has to come without leaving a half-made one.
  for (const char* bad : {"[##", "{A,B", "*"}) {
    Block k("BADPIC.DB");
    k.fields = {Fld("Code", ZQE_FLD_ALPHA, 0, 10)};
    k.checks = {Check(1, bad)};
    EXPECT_EQ(ZqeCreateTable(db, 1, k.Get()), ZQE_INVALIDVALCHK) << bad;
    hZqeCur c = 0;
    EXPECT_EQ(ZqeOpenTable(db, "BADPIC.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_NOSUCHTABLE);
  }
}

// ---- Rights ----------------------------------------------------------------------------------

class RightsTest : public RulesTest {
 protected:
  // SAFE.DB: Id, Code, Note A10; master "Master1" and one password of each level; "Fields1"
  // (all table rights) reads Code only and does not see Note.
  void MakeSafe() {
    Block k("SAFE.DB");
    k.fields = {Fld("Id", ZQE_FLD_LONG), Fld("Code", ZQE_FLD_ALPHA, 0, 10), Fld("Note", ZQE_FLD_ALPHA, 0, 10)};
    k.indexes = {Idx(nullptr, {1})};
    std::strcpy(k.b.password, "Master1");
    k.b.protect = 1;
    // Each level contains the ones before it: 1 reads, 3 also modifies, 7 also inserts, 15 also
    // deletes, and 31 adds the right to restructure. "Fields1" has to stay the fifth entry, since
    // the next lines reach it as secs[4].
    k.secs = {Aux("Read1", 1), Aux("Update1", 3), Aux("Entry1", 7), Aux("InsDel1", 15), Aux("Fields1", 31, 0)};
    // fieldRights is indexed from 0, so [1] is Code and [2] is Note. 0 leaves a field open, 1
    // makes it read-only and 2 denies it altogether.
    k.secs[4].fieldRights[1] = 1;
    k.secs[4].fieldRights[2] = 2;
    ASSERT_EQ(ZqeCreateTable(db, 1, k.Get()), ZQE_OK);
    // The records can go in only while a password is present. Dropping with null afterwards
    // removes all passwords, so each test starts with none and adds just those it means to try.
    ASSERT_EQ(ZqeAddPassword("Master1"), ZQE_OK);
    ASSERT_EQ(Insert("SAFE.DB", 1, "one"), ZQE_OK);
    ASSERT_EQ(Insert("SAFE.DB", 2, "two"), ZQE_OK);
    ASSERT_EQ(ZqeDropPassword(nullptr), ZQE_OK);
  }
  // Asks for write access: the seventh argument is 0 here and 1 in the read-only opens. It returns
  // the result unchecked because a refusal is one of the expected outcomes.
  ZqeResult OpenRw(hZqeCur* c) {
    return ZqeOpenTable(db, "SAFE.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, c);
  }
};

TEST_F(RightsTest, EachLevelAllowsItsWritesAndRefusesTheRest) {
  MakeSafe();
  struct Case {
    const char* pw;
    DWORD rights;
    // The three zeros in the "Read1" row are never compared, as the writes are tried only when the
    // read-write open succeeds.
    ZqeResult open, modify, insert, del;
  } cases[] = {
      {"Read1", 1, ZQE_READONLYFIELD, 0, 0, 0},
      {"Update1", 3, ZQE_OK, ZQE_OK, ZQE_NOTABLERIGHTS, ZQE_NOTABLERIGHTS},
      {"Entry1", 7, ZQE_OK, ZQE_OK, ZQE_OK, ZQE_NOTABLERIGHTS},
      {"InsDel1", 15, ZQE_OK, ZQE_OK, ZQE_OK, ZQE_OK},
  };
  // Begins clear of the stored Ids 1 and 2 and moves on with each try, even a refused one, so an
  // insert can't fail on a duplicate key instead of on its rights.
  LONG nextId = 10;
  for (auto& k : cases) {
    SCOPED_TRACE(k.pw);
    ASSERT_EQ(ZqeAddPassword(k.pw), ZQE_OK);
    hZqeCur c = 0;
    ASSERT_EQ(OpenRw(&c), k.open);
    if (k.open != ZQE_OK) {
      ASSERT_EQ(ZqeOpenTable(db, "SAFE.DB", "VANDREL", nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), ZQE_OK);
    }
    ZqeCursorProps p;
    ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
    DWORD rights = p.rights;
    WORD protect = p.protect;
    EXPECT_EQ(rights, k.open == ZQE_OK ? k.rights : 1u);
    EXPECT_EQ(protect, 1);
    if (k.open == ZQE_OK) {
      DWORD before = 0;
      ASSERT_EQ(ZqeGetRecordCount(c, &before), ZQE_OK);
      Rec r(c);
      ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
      ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
      r.PutText(2, "changed");
      EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), k.modify);
      Rec n(c);
      n.Put<LONG>(1, nextId++);
      EXPECT_EQ(ZqeInsertRecord(c, 0, n.data()), k.insert);
      // Goes back to the first record so that the delete has a known target, whatever the insert
      // did to the cursor's place.
      ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
      ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
      EXPECT_EQ(ZqeDeleteRecord(c, nullptr), k.del);
      DWORD after = 0;
      ASSERT_EQ(ZqeGetRecordCount(c, &after), ZQE_OK);
      // Each comparison counts as 1 or 0. "Update1" leaves 2 records at 2, "Entry1" goes from 2 to
      // 3, and "InsDel1" stays at 3 because it adds one and deletes one.
      EXPECT_EQ(after, before + (k.insert == ZQE_OK) - (k.del == ZQE_OK));
    }
    ZqeCloseCursor(&c);
    // Without this the next level would be tried with two passwords present, and the rights seen
    // could come from either.
    ASSERT_EQ(ZqeDropPassword(k.pw), ZQE_OK);
  }
  // Only full rights restructure the table.
  ASSERT_EQ(ZqeAddPassword("InsDel1"), ZQE_OK);
  Block k("SAFE.DB");
  // A pack changes no field or rule, yet even the level that may insert and delete (15) is refused
  // it.
  k.b.pack = 1;
  EXPECT_EQ(Restructure(k), ZQE_NOTABLERIGHTS);
}

TEST_F(RightsTest, FieldRightsHideAndGuardTheirFields) {
  MakeSafe();
  ASSERT_EQ(ZqeAddPassword("Fields1"), ZQE_OK);
  hZqeCur c = 0;
  ASSERT_EQ(OpenRw(&c), ZQE_OK);
  // The descriptors carry each field's rights at byte 52.
  ZqeFieldDesc f[3];
  ASSERT_EQ(ZqeGetFieldDescs(c, f), ZQE_OK);
  for (int i = 0; i < 3; i++) {
    DWORD rights;
    // MakeSafe gave the three fields the rights 0, 1 and 2 in that order, so the expected value
    // equals the loop index.
    std::memcpy(&rights, reinterpret_cast<BYTE*>(&f[i]) + 52, 4);
    EXPECT_EQ(rights, DWORD(i)) << i;
  }
  Rec r(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  // A known text in the buffer shows that the refused read doesn't write to it.
  char out[16] = "untouched";
  EXPECT_EQ(ZqeGetField(c, 3, r.data(), out, nullptr), ZQE_NOFIELDRIGHTS);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(r.Text(2), "one");  // read-only reads
  // Writing a read-only field, or one without rights, is refused; others change.
  Rec w = r;
  w.PutText(2, "new");
  EXPECT_EQ(ZqeModifyRecord(c, w.data(), 0), ZQE_READONLYFLD);
  w = r;
  // Filling the buffer succeeds even for the denied field; the rights are enforced when the record
  // is modified. Each try starts again from w = r, or the change refused before would still be in
  // the buffer and decide the result.
  ASSERT_EQ(ZqePutField(c, 3, w.data(), "peek"), ZQE_OK);
  EXPECT_EQ(ZqeModifyRecord(c, w.data(), 0), ZQE_NOFIELDRIGHTS);
  w = r;
  w.Put<LONG>(1, 5);
  EXPECT_EQ(ZqeModifyRecord(c, w.data(), 0), ZQE_OK);
  // A new record leaves those fields blank.
  Rec n(c);
  n.Put<LONG>(1, 6);
  n.PutText(2, "x");
  EXPECT_EQ(ZqeInsertRecord(c, 0, n.data()), ZQE_READONLYFLD);
  // Blanking Code makes the same buffer acceptable: Id is open to this password, and Note was
  // never filled.
  n.Blank(2);
  EXPECT_EQ(ZqeInsertRecord(c, 0, n.data()), ZQE_OK);
  ZqeCloseCursor(&c);
  // No rights on validity checks: their list is refused; without any password the
  // description of the protected table is.
  hZqeCur list = 0;
  EXPECT_EQ(ZqeOpenVchkList(db, "SAFE.DB", nullptr, &list), ZQE_NOFAMILYRIGHTS);
  ASSERT_EQ(ZqeDropPassword(nullptr), ZQE_OK);
  EXPECT_EQ(ZqeOpenVchkList(db, "SAFE.DB", nullptr, &list), ZQE_TABLEENCRYPTED);
  EXPECT_EQ(ZqeOpenRintList(db, "SAFE.DB", nullptr, &list), ZQE_TABLEENCRYPTED);
}

TEST_F(RightsTest, FieldRightsFollowTheirFieldsThroughARestructure) {
  MakeSafe();
  ASSERT_EQ(ZqeAddPassword("Master1"), ZQE_OK);
  Block k("SAFE.DB");
  k.fields = {Fld("Id", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 10)};
  // In a restructure fieldNum names the field of the old table that supplies the data, while the
  // position in the list gives the new number. Old field 3 becomes field 2, and old field 2 is
  // named by no entry, so it goes.
  k.fields[0].fieldNum = 1;
  k.fields[1].fieldNum = 3;  // Code goes, Note moves up
  ASSERT_EQ(Restructure(k), ZQE_OK);
  ASSERT_EQ(ZqeDropPassword(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeAddPassword("Fields1"), ZQE_OK);
  hZqeCur c = 0;
  ASSERT_EQ(OpenRw(&c), ZQE_OK);
  Rec r(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  char out[16];
  // If the rights stayed with positions, Note would now have Code's read-only right and this read
  // would succeed. The refusal shows that the value 2 moved with the field.
  EXPECT_EQ(ZqeGetField(c, 2, r.data(), out, nullptr), ZQE_NOFIELDRIGHTS);  // Note is still hidden
  EXPECT_EQ(ZqeGetField(c, 1, r.data(), out, nullptr), ZQE_OK);
  ZqeCloseCursor(&c);
}

TEST_F(RightsTest, BadRightsInAPasswordMakeNoTable) {
  // The valid levels are 1, 3, 7, 15 and 31. 0 grants nothing, 2 and 5 leave out a lower level (5
  // is 4 + 1 without the 2), and 32 lies beyond the last.
  for (DWORD level : {0u, 2u, 5u, 32u}) {
    Block k("BADSEC.DB");
    k.fields = {Fld("Id", ZQE_FLD_LONG)};
    std::strcpy(k.b.password, "Master1");
    k.b.protect = 1;
    k.secs = {Aux("Aux1", level)};
    EXPECT_EQ(ZqeCreateTable(db, 1, k.Get()), ZQE_INVALIDPARAM) << level;
  }
  Block k("BADSEC.DB");
  k.fields = {Fld("Id", ZQE_FLD_LONG)};
  std::strcpy(k.b.password, "Master1");
  k.b.protect = 1;
  k.secs = {Aux("Aux1", 31)};
  // The table level of 31 is valid here, so the refusal can only come from the field right, whose
  // highest value is 2.
  k.secs[0].fieldRights[0] = 3;
  EXPECT_EQ(ZqeCreateTable(db, 1, k.Get()), ZQE_INVALIDPARAM);
  EXPECT_NE(access((dir + "/BADSEC.DB").c_str(), F_OK), 0);
}

// ---- Restructure -------------------------------------------------------------------------------

TEST_F(RulesTest, RestructureAddsChangesAndDropsChecksAgainstTheRecords) {
  MakeParts();
  ASSERT_EQ(Insert("PARTS.DB", 1, "AB-123"), ZQE_OK);
  ASSERT_EQ(Insert("PARTS.DB", 2, "abc"), ZQE_OK);
  // A check the stored records break is refused, and the table stays as it was.
  {
    Block k("PARTS.DB");
    // "abc" in record 2 doesn't fit this picture. It could be stored because MakeParts made the
    // table without checks.
    k.checks = {Check(2, "&&-###")};
    k.checkOps = {ZQE_CR_ADD};
    EXPECT_EQ(Restructure(k), ZQE_INVALIDPARAM);
    EXPECT_TRUE(Checks("PARTS.DB").empty());
    EXPECT_EQ(Count("PARTS.DB"), 2u);
  }
  {  // a minimum both records meet is added; adding it again asks for a change instead
    Block k("PARTS.DB");
    k.checks = {Check(1)};
    k.checks[0].hasMin = ZQE_VCHK_VALUE;
    LONG one = 1;
    // minValue holds raw bytes in the field's own form, so the long is copied in as it stands.
    std::memcpy(k.checks[0].minValue, &one, 4);
    k.checkOps = {ZQE_CR_ADD};
    ASSERT_EQ(Restructure(k), ZQE_OK);
    EXPECT_EQ(Restructure(k), ZQE_INVALIDVALCHK);
    LONG two = 2;
    std::memcpy(k.checks[0].minValue, &two, 4);
    k.checkOps = {ZQE_CR_MODIFY};
    EXPECT_EQ(Restructure(k), ZQE_MINVALERR);  // record 1 is below the new minimum
    // A modify replaces the whole check on the field instead of merging into it: the minimum is
    // gone when the list is read back, and there is still just one entry, now with required set.
    k.checks[0].hasMin = ZQE_VCHK_NONE;
    k.checks[0].required = 1;
    ASSERT_EQ(Restructure(k), ZQE_OK);
    auto cs = Checks("PARTS.DB");
    ASSERT_EQ(cs.size(), 1u);
    WORD required = cs[0].required, hasMin = cs[0].hasMin;
    EXPECT_EQ(required, 1);
    EXPECT_EQ(hasMin, 0);
    k.checkOps = {ZQE_CR_DROP};
    ASSERT_EQ(Restructure(k), ZQE_OK);
    EXPECT_TRUE(Checks("PARTS.DB").empty());
    EXPECT_EQ(Restructure(k), ZQE_INVALIDVALCHK);  // nothing to drop
  }
  EXPECT_EQ(Count("PARTS.DB"), 2u);
}

// Notes what it was asked in the DWORD that client points to, the code in the high 16 bits and the
// field number in the low ones. In the buffer the code is at byte 0 and the field at byte 4. The
// answer 5 lets the restructure go on without testing the stored records.
DWORD WINAPI AnswerNo(DWORD kind, ULONG_PTR client, void* buf) {
  WORD code, field;
  std::memcpy(&code, buf, 2);
  std::memcpy(&field, static_cast<BYTE*>(buf) + 4, 2);
  *reinterpret_cast<DWORD*>(client) = DWORD(code) << 16 | field;
  return kind == ZQE_CB_RESTRUCTURE ? 5 : 2;
}

TEST_F(RulesTest, TheRestructureCallbackMaySkipTheCheckOfTheRecords) {
  MakeParts();
  ASSERT_EQ(Insert("PARTS.DB", 1, "abc"), ZQE_OK);
  DWORD asked = 0;
  BYTE buf[1229];
  ASSERT_EQ(ZqeRegisterCallback(0, ZQE_CB_RESTRUCTURE, ULONG_PTR(&asked), sizeof buf, buf, AnswerNo), ZQE_OK);
  Block k("PARTS.DB");
  k.checks = {Check(2, "&&-###")};
  k.checkOps = {ZQE_CR_ADD};
  ASSERT_EQ(Restructure(k), ZQE_OK);
  // The 2 is the number of the Code field, the one that gets the new picture.
  EXPECT_EQ(asked, DWORD(ZQE_VALIDATEDATA) << 16 | 2);
  // asked and buf are locals of this test, so the callback has to be taken away before they go out
  // of scope.
  ASSERT_EQ(ZqeRegisterCallback(0, ZQE_CB_RESTRUCTURE, 0, 0, nullptr, nullptr), ZQE_OK);
  EXPECT_EQ(Count("PARTS.DB"), 1u);  // the old record stays, new ones meet the picture
  EXPECT_EQ(Insert("PARTS.DB", 2, "xyz"), ZQE_INVALIDPARAM);
  EXPECT_EQ(Insert("PARTS.DB", 3, "XY-123"), ZQE_OK);
}

TEST_F(RulesTest, RestructureAddsAndDropsReferentialRules) {
  ASSERT_EQ(Create("BOSS.DB", {Fld("Id", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}), ZQE_OK);
  Block k("STAFF.DB");
  k.fields = {Fld("No", ZQE_FLD_LONG), Fld("BossId", ZQE_FLD_LONG)};
  k.indexes = {Idx(nullptr, {1})};
  ASSERT_EQ(ZqeCreateTable(db, 1, k.Get()), ZQE_OK);
  hZqeCur s = Open("STAFF.DB");
  Rec r(s);
  r.Put<LONG>(1, 1);
  // No boss 7 exists yet. The insert passes because STAFF has no rule at this point, which sets up
  // the refusal of the first add.
  r.Put<LONG>(2, 7);
  ASSERT_EQ(ZqeInsertRecord(s, 0, r.data()), ZQE_OK);
  ZqeCloseCursor(&s);

  Block add("STAFF.DB");
  add.refs = {Rule("ToBoss", "BOSS.DB", 2, 1)};
  add.refOps = {ZQE_CR_ADD};
  EXPECT_EQ(Restructure(add), ZQE_FOREIGNKEYERR);  // staff 1 has no boss 7 yet
  hZqeCur b = Open("BOSS.DB");
  Rec m(b);
  m.Put<LONG>(1, 7);
  ASSERT_EQ(ZqeInsertRecord(b, 0, m.data()), ZQE_OK);
  ZqeCloseCursor(&b);
  ASSERT_EQ(Restructure(add), ZQE_OK);
  b = Open("BOSS.DB");
  {
    Rec m2(b);
    ASSERT_EQ(ZqeSetToBegin(b), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(b, 0, m2.data(), nullptr), ZQE_OK);
    // The refused delete leaves the cursor on boss 7, so the modify below meets the same record
    // and is refused for the same reason, staff 1.
    EXPECT_EQ(ZqeDeleteRecord(b, nullptr), ZQE_DETAILRECORDSEXIST);
    m2.Put<LONG>(1, 8);
    EXPECT_EQ(ZqeModifyRecord(b, m2.data(), 0), ZQE_DETAILRECORDSEXIST);
  }
  ZqeCloseCursor(&b);

  // Changing the rule to cascade carries a new key to the staff on both sides.
  Block mod("STAFF.DB");
  // The rule was added as "ToBoss"; the modify finds it under this spelling, so names are matched
  // without regard to case.
  mod.refs = {Rule("toboss", "BOSS.DB", 2, 1)};
  mod.refs[0].modifyRule = 1;
  mod.refOps = {ZQE_CR_MODIFY};
  ASSERT_EQ(Restructure(mod), ZQE_OK);
  b = Open("BOSS.DB");
  {
    Rec m2(b);
    ASSERT_EQ(ZqeSetToBegin(b), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(b, 0, m2.data(), nullptr), ZQE_OK);
    // Boss 7 becomes 8. The staff record isn't touched here, so the 8 read from its BossId below
    // can only come from the cascade.
    m2.Put<LONG>(1, 8);
    ASSERT_EQ(ZqeModifyRecord(b, m2.data(), 0), ZQE_OK);
  }
  ZqeCloseCursor(&b);
  s = Open("STAFF.DB");
  {
    Rec r2(s);
    ASSERT_EQ(ZqeSetToBegin(s), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(s, 0, r2.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r2.Get<LONG>(2), 8);
  }
  ZqeCloseCursor(&s);

  // Dropping it frees the master on both sides; a rule that is not there is refused.
  Block drop("STAFF.DB");
  drop.refs = {Rule("ToBoss", "BOSS.DB", 2, 1)};
  drop.refOps = {ZQE_CR_DROP};
  ASSERT_EQ(Restructure(drop), ZQE_OK);
  EXPECT_EQ(Restructure(drop), ZQE_INVALIDREFINT);
  // The master keeps its own count of rules, so the drop on STAFF must also bring that to 0. The
  // delete then succeeds although staff 1 still holds the number 8.
  b = Open("BOSS.DB");
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(b, &p), ZQE_OK);
  WORD rules = p.refIntChecks;
  EXPECT_EQ(rules, 0);
  {
    Rec m2(b);
    ASSERT_EQ(ZqeSetToBegin(b), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(b, 0, m2.data(), nullptr), ZQE_OK);
    EXPECT_EQ(ZqeDeleteRecord(b, nullptr), ZQE_OK);
  }
  ZqeCloseCursor(&b);
}

TEST_F(RulesTest, RestructureAddsAndDropsPasswordsAndUnprotects) {
  MakeParts();
  // Protect with a master password and a read-only password.
  Block protect("PARTS.DB");
  std::strcpy(protect.b.password, "Master1");
  protect.b.protect = 1;
  protect.secs = {Aux("Read1", 1)};
  protect.secOps = {ZQE_CR_ADD};
  ASSERT_EQ(Restructure(protect), ZQE_OK);
  hZqeCur c = 0;
  EXPECT_EQ(ZqeOpenTable(db, "PARTS.DB", "VANDREL", nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), ZQE_NOTABLERIGHTS);
  ASSERT_EQ(ZqeAddPassword("Master1"), ZQE_OK);
  // The same password twice is refused; changing it to update rights works.
  Block again("PARTS.DB");
  // protect stays 0 in this Block, yet the table remains protected: with a password change in the
  // request, the clear flag isn't taken as a wish to unprotect.
  again.secs = {Aux("Read1", 1)};
  again.secOps = {ZQE_CR_ADD};
  EXPECT_EQ(Restructure(again), ZQE_INVALIDPASSWORD);
  again.secs[0].tableRights = 3;
  again.secOps = {ZQE_CR_MODIFY};
  ASSERT_EQ(Restructure(again), ZQE_OK);
  // With the master password gone, the read-write open below rests on "Read1" alone. It would be
  // refused at the old level 1 and passes at 3.
  ASSERT_EQ(ZqeDropPassword("Master1"), ZQE_OK);
  ASSERT_EQ(ZqeAddPassword("Read1"), ZQE_OK);
  ASSERT_EQ(ZqeOpenTable(db, "PARTS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_OK);
  ZqeCloseCursor(&c);
  // Dropping it closes the table to it.
  ASSERT_EQ(ZqeAddPassword("Master1"), ZQE_OK);
  // The same descriptor serves again with another operation. "Read1" is still among the session's
  // passwords at the open below, but the table no longer knows it.
  again.secOps = {ZQE_CR_DROP};
  ASSERT_EQ(Restructure(again), ZQE_OK);
  ASSERT_EQ(ZqeDropPassword("Master1"), ZQE_OK);
  EXPECT_EQ(ZqeOpenTable(db, "PARTS.DB", "VANDREL", nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), ZQE_NOTABLERIGHTS);
  // A pack keeps the protection; a bare request with the flag clear removes it.
  ASSERT_EQ(ZqeAddPassword("Master1"), ZQE_OK);
  Block pack("PARTS.DB");
  pack.b.pack = 1;
  // Has to be set along with pack to ask for the protection to stay.
  pack.b.protect = 1;
  ASSERT_EQ(Restructure(pack), ZQE_OK);
  ASSERT_EQ(ZqeDropPassword(nullptr), ZQE_OK);
  EXPECT_EQ(ZqeOpenTable(db, "PARTS.DB", "VANDREL", nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), ZQE_NOTABLERIGHTS);
  // Holds only the table's name and type. The same request is refused without a password and goes
  // through with the master one; after that the table opens for writing with no password at all.
  Block bare("PARTS.DB");
  EXPECT_EQ(Restructure(bare), ZQE_NOTABLERIGHTS);  // not without the password
  ASSERT_EQ(ZqeAddPassword("Master1"), ZQE_OK);
  ASSERT_EQ(Restructure(bare), ZQE_OK);
  ASSERT_EQ(ZqeDropPassword(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenTable(db, "PARTS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_OK);
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  WORD prot = p.protect;
  EXPECT_EQ(prot, 0);
  ZqeCloseCursor(&c);
}

}  // namespace rules_test
