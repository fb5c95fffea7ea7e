// Translation of field descriptors between drivers, and undeleting records.
#include "zqe_fixture.h"

using namespace zqetest;

namespace translate_test {

// The fixture starts the engine without opening a database or making a directory, because
// translation works on descriptors alone. Each test runs between its own ZqeInit and ZqeExit.
class TranslateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ZqeInit(nullptr), ZQE_OK); }
  void TearDown() override { ZqeExit(); }
  // One field through the engine; the answer's code and descriptor.
  static ZqeResult One(const char* from, ZqeFieldDesc s, const char* to, WORD near, ZqeFieldDesc* d) {
    // The answer is filled with 0xEE first, so a member the engine leaves unwritten reads as
    // 0xEEEE and fails the comparison instead of passing as a plausible zero.
    std::memset(d, 0xEE, sizeof *d);
    return ZqeTranslateRecordStructure(from, 1, &s, to, nullptr, d, near);
  }
};

enum : WORD { C = 1, N = 2, F = 3, D = 4, L = 5, M = 6, B = 7, G = 8 };  // dBASE physical types

// Each type the driver lists makes a round trip: its id goes in as a physical type, the logical
// type must match the list's own type and subtype, and translating that back must give the same id
// and size.
TEST_F(TranslateTest, NativePhysicalTypesAreTheIdsOfTheFieldTypeList) {
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenFieldTypesList("VANDREL", nullptr, &list), ZQE_OK);
  ZqeFieldTypeRec r;
  int seen = 0;
  // The engine writes the list's record straight into r, so ZqeFieldTypeRec has to match the
  // record layout of this list.
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&r), nullptr) == ZQE_OK) {
    seen++;
    // A size of 10 is given only to types whose maxUnits1 is not zero; the others go in with size
    // 0, and the way back must return the same value.
    ZqeFieldDesc phys = Fld(r.name, r.id, 0, r.maxUnits1 ? 10 : 0), logical, back;
    ASSERT_EQ(One("VANDREL", phys, nullptr, 0, &logical), ZQE_OK) << r.name;
    EXPECT_EQ(+logical.type, +r.type) << r.name;
    EXPECT_EQ(+logical.subType, +r.subType) << r.name;
    EXPECT_STREQ(logical.name, r.name);
    ASSERT_EQ(One("", logical, "VANDREL", 0, &back), ZQE_OK) << r.name;
    EXPECT_EQ(+back.type, +r.id) << r.name;
    EXPECT_EQ(+back.units1, +phys.units1) << r.name;
  }
  // Without this count an empty list would skip the loop and pass with nothing compared.
  EXPECT_GT(seen, 15);
  ZqeCloseCursor(&list);
}

TEST_F(TranslateTest, LogicalTypesToDBaseAndBack) {
  // The first five members are the input, the rest the expected answer. With near 0 a type without
  // a direct counterpart is refused; with near 1 a substitute may be taken: ALPHA 255 fails at 0
  // but becomes M of width 10 at 1. The widths leave room for the whole text of a value: -32768
  // takes 6 characters, -2147483648 takes 11, and BCD 10,3 gets 12, two more than its digits. BCD
  // 32,32 is held to 20,18.
  struct Case {
    WORD type, sub;
    SHORT u1, u2;
    WORD near;
    ZqeResult rc;
    WORD dbType;
    SHORT w, dec;
  } cases[] = {
      {ZQE_FLD_ALPHA, 0, 40, 0, 0, ZQE_OK, C, 40, 0},
      {ZQE_FLD_ALPHA, 0, 254, 0, 0, ZQE_OK, C, 254, 0},
      {ZQE_FLD_ALPHA, 0, 255, 0, 0, ZQE_INVALIDFIELDXFORM, 0, 0, 0},
      {ZQE_FLD_ALPHA, 0, 255, 0, 1, ZQE_OK, M, 10, 0},
      {ZQE_FLD_SHORT, 0, 0, 0, 0, ZQE_OK, N, 6, 0},
      {ZQE_FLD_LONG, 0, 0, 0, 0, ZQE_OK, N, 11, 0},
      {ZQE_FLD_LONG, ZQE_SUB_AUTOINC, 0, 0, 0, ZQE_INVALIDFIELDXFORM, 0, 0, 0},
      {ZQE_FLD_LONG, ZQE_SUB_AUTOINC, 0, 0, 1, ZQE_OK, N, 11, 0},
      {ZQE_FLD_NUMBER, 0, 0, 0, 0, ZQE_OK, N, 20, 4},
      {ZQE_FLD_NUMBER, ZQE_SUB_MONEY, 0, 0, 0, ZQE_OK, N, 20, 2},
      {ZQE_FLD_BCD, 0, 10, 3, 0, ZQE_OK, N, 12, 3},
      {ZQE_FLD_BCD, 0, 32, 32, 0, ZQE_OK, N, 20, 18},
      {ZQE_FLD_DATE, 0, 0, 0, 0, ZQE_OK, D, 8, 0},
      {ZQE_FLD_LOGICAL, 0, 0, 0, 0, ZQE_OK, L, 1, 0},
      {ZQE_FLD_BLOB, ZQE_SUB_MEMO, 0, 0, 0, ZQE_OK, M, 10, 0},
      {ZQE_FLD_BLOB, ZQE_SUB_OLE, 0, 0, 0, ZQE_OK, G, 10, 0},
      {ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC, 0, 0, 0, ZQE_INVALIDFIELDXFORM, 0, 0, 0},
      {ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC, 0, 0, 1, ZQE_OK, B, 10, 0},
      {ZQE_FLD_BYTES, 0, 16, 0, 1, ZQE_OK, B, 10, 0},
      {ZQE_FLD_TIME, 0, 0, 0, 1, ZQE_INVALIDFIELDXFORM, 0, 0, 0},
      {ZQE_FLD_TIMESTAMP, 0, 0, 0, 1, ZQE_INVALIDFIELDXFORM, 0, 0, 0},
      {99, 0, 0, 0, 1, ZQE_BADFIELDTYPE, 0, 0, 0},
  };
  for (const Case& k : cases) {
    ZqeFieldDesc d;
    SCOPED_TRACE(::testing::Message() << "type " << k.type << " sub " << k.sub << " size " << k.u1);
    ASSERT_EQ(One(nullptr, Fld("F", k.type, k.sub, k.u1, k.u2), "DBASE", k.near, &d), k.rc);
    // For a refused type only the code counts; the zeros in its row are placeholders and are not
    // compared.
    if (k.rc) continue;
    EXPECT_EQ(+d.type, k.dbType);
    EXPECT_EQ(+d.units1, k.w);
    EXPECT_EQ(+d.units2, k.dec);
  }
  // The way back picks the logical type by width and decimals. N of width 4 holds at most 9999 and
  // becomes SHORT, width 9 holds 999999999 and still fits LONG, while width 10 can exceed
  // 2147483647 and becomes NUMBER, as does any case here with decimals. Width 21 is refused.
  struct Back {
    WORD dbType;
    SHORT w, dec;
    ZqeResult rc;
    WORD type, sub;
  } backs[] = {
      {C, 30, 0, ZQE_OK, ZQE_FLD_ALPHA, 0},
      {C, 0, 0, ZQE_INVALIDFIELDXFORM, 0, 0},
      {N, 4, 0, ZQE_OK, ZQE_FLD_SHORT, 0},
      {N, 9, 0, ZQE_OK, ZQE_FLD_LONG, 0},
      {N, 10, 0, ZQE_OK, ZQE_FLD_NUMBER, 0},
      {N, 8, 2, ZQE_OK, ZQE_FLD_NUMBER, 0},
      {N, 21, 0, ZQE_INVALIDFIELDXFORM, 0, 0},
      {F, 20, 4, ZQE_OK, ZQE_FLD_NUMBER, 0},
      {D, 8, 0, ZQE_OK, ZQE_FLD_DATE, 0},
      {L, 1, 0, ZQE_OK, ZQE_FLD_LOGICAL, 0},
      {M, 10, 0, ZQE_OK, ZQE_FLD_BLOB, ZQE_SUB_MEMO},
      {B, 10, 0, ZQE_OK, ZQE_FLD_BLOB, ZQE_SUB_BINARY},
      {G, 10, 0, ZQE_OK, ZQE_FLD_BLOB, ZQE_SUB_OLE},
      {42, 1, 0, ZQE_BADFIELDTYPE, 0, 0},
  };
  for (const Back& k : backs) {
    ZqeFieldDesc d;
    SCOPED_TRACE(::testing::Message() << "dBASE type " << k.dbType << " width " << k.w);
    // An empty driver name asks for logical types, just as a null one does elsewhere in these
    // tests.
    ASSERT_EQ(One("DBASE", Fld("F", k.dbType, 0, k.w, k.dec), "", 0, &d), k.rc);
    if (k.rc) continue;
    EXPECT_EQ(+d.type, k.type);
    EXPECT_EQ(+d.subType, k.sub);
  }
}

TEST_F(TranslateTest, NativeToDBaseKeepsNamesAndStopsAtTheFirstBadField) {
  // ALPHA 12, DATE, TIME: the time has no dBASE counterpart.
  ZqeFieldDesc src[3] = {Fld("Name", 1, 0, 12), Fld("Born", 4), Fld("At", 12)};
  src[0].fieldNum = 1, src[1].fieldNum = 2, src[2].fieldNum = 3;
  ZqeFieldDesc dst[3];
  // Zeroing the answers lets the check of the third type show that the failing field was not
  // written.
  std::memset(dst, 0, sizeof dst);
  // Fields are translated in order, so the two before the failing one are already filled in. TIME
  // is refused even though near is 1.
  EXPECT_EQ(ZqeTranslateRecordStructure("VANDREL", 3, src, "DBASE", nullptr, dst, 1), ZQE_INVALIDFIELDXFORM);
  EXPECT_STREQ(dst[0].name, "Name");
  EXPECT_EQ(+dst[0].type, C);
  EXPECT_EQ(+dst[0].units1, 12);
  EXPECT_EQ(+dst[1].fieldNum, 2);
  EXPECT_EQ(+dst[1].type, D);
  EXPECT_EQ(+dst[2].type, 0);  // left as it was
  ZqeErrInfo info;
  // The error information is read before any further translation, while it still describes the
  // failed call.
  ASSERT_EQ(ZqeGetErrorInfo(0, &info), ZQE_OK);
  EXPECT_EQ(+info.code, ZQE_INVALIDFIELDXFORM);

  // In place, two fields.
  ASSERT_EQ(ZqeTranslateRecordStructure("VANDREL", 2, src, "DBASE", nullptr, src, 1), ZQE_OK);
  EXPECT_EQ(+src[0].type, C);
  EXPECT_EQ(+src[1].type, D);
}

TEST_F(TranslateTest, NearestCreatableNativeTypes) {
  ZqeFieldDesc d;
  EXPECT_EQ(One(nullptr, Fld("U", ZQE_FLD_USHORT), "VANDREL", 0, &d), ZQE_INVALIDFIELDXFORM);
  // USHORT reaches 65535, beyond a signed 16-bit integer, so the nearest type is the long integer.
  ASSERT_EQ(One(nullptr, Fld("U", ZQE_FLD_USHORT), "VANDREL", 1, &d), ZQE_OK);
  EXPECT_EQ(+d.type, 11);  // long integer
  ASSERT_EQ(One(nullptr, Fld("F", ZQE_FLD_FLOATIEEE), "STANDARD", 1, &d), ZQE_OK);
  EXPECT_EQ(+d.type, 2);  // number
  EXPECT_EQ(One(nullptr, Fld("A", ZQE_FLD_ALPHA, 0, 300), "VANDREL", 0, &d), ZQE_INVALIDFIELDXFORM);
  ASSERT_EQ(One(nullptr, Fld("A", ZQE_FLD_ALPHA, 0, 300), "VANDREL", 1, &d), ZQE_OK);
  EXPECT_EQ(+d.type, 6);  // memo
  // Allowing the nearest type does not help when the source id itself is unknown to the driver.
  EXPECT_EQ(One("VANDREL", Fld("X", 19), nullptr, 1, &d), ZQE_BADFIELDTYPE);
}

TEST_F(TranslateTest, BadArgumentsAnswerTheirCodes) {
  ZqeFieldDesc s = Fld("A", ZQE_FLD_ALPHA, 0, 5), d;
  EXPECT_EQ(ZqeTranslateRecordStructure("NOSUCH", 1, &s, nullptr, nullptr, &d, 1), ZQE_UNKNOWNDRIVER);
  EXPECT_EQ(ZqeTranslateRecordStructure(nullptr, 1, &s, "NOSUCH", nullptr, &d, 1), ZQE_UNKNOWNDRIVER);
  EXPECT_EQ(ZqeTranslateRecordStructure(nullptr, 1, nullptr, "DBASE", nullptr, &d, 1), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeTranslateRecordStructure(nullptr, 1, &s, "DBASE", nullptr, nullptr, 1), ZQE_INVALIDPARAM);
  // With a count of zero the null descriptor pointers are accepted, unlike in the two calls above.
  EXPECT_EQ(ZqeTranslateRecordStructure(nullptr, 0, nullptr, "DBASE", nullptr, nullptr, 1), ZQE_OK);
  // A name that begins with a blank counts as none.
  ASSERT_EQ(ZqeTranslateRecordStructure(" x", 1, &s, " ", nullptr, &d, 1), ZQE_OK);
  EXPECT_EQ(+d.type, ZQE_FLD_ALPHA);
  ZqeExit();
  EXPECT_EQ(ZqeTranslateRecordStructure(nullptr, 1, &s, nullptr, nullptr, &d, 1), ZQE_NOTINITIALIZED);
  // The engine is started again so that TearDown has a running one to stop.
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
}

// Undeleting needs real tables, hence the fixture with a database.
class UndeleteTest : public ZqeDir {};

TEST_F(UndeleteTest, NativeTablesKeepNoDeletedRecords) {
  ASSERT_EQ(Create("T", {Fld("No", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}), ZQE_OK);
  hZqeCur c = Open("T");
  Rec r(c);
  r.Put<LONG>(1, 7);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  // The cursor is placed on the inserted record before the delete.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeDeleteRecord(c, r.data()), ZQE_OK);
  EXPECT_EQ(ZqeUndeleteRecord(c), ZQE_NOTSUPPORTED);
  // Starting at 9 makes sure the zero comes from the call.
  DWORD n = 9;
  ASSERT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
  EXPECT_EQ(n, 0u);
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  EXPECT_EQ(+p.softDeletes, 0);

  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenFamilyList(db, "T", nullptr, &list), ZQE_OK);
  // An open list cursor is refused by its handle, not as an unsupported operation like the table
  // cursor above.
  EXPECT_EQ(ZqeUndeleteRecord(list), ZQE_INVALIDHNDL);
  ZqeCloseCursor(&list);
  ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  EXPECT_EQ(ZqeUndeleteRecord(c), ZQE_INVALIDHNDL);
  EXPECT_EQ(ZqeUndeleteRecord(0x12345), ZQE_INVALIDHNDL);
  EXPECT_EQ(ZqeOperationStatus(830), ZQE_OK);
  EXPECT_EQ(ZqeOperationStatus(1089), ZQE_OK);
}

}  // namespace translate_test
