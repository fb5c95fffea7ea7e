// TCursor over indexes, ranges, filters and locate, and its memo, graphic and binary fields,
// through its procedures as the interpreter calls them.
#include "coresvc/blob.h"
#include "dbfixture.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/bitmaprec.h"

namespace keldbtest {
namespace {

using namespace keldb;
constexpr unsigned T = kelClassTCursor;

enum : int {
  tcOpenOnIndex = 3, tcLocateFirst = 45, tcLocateNext = 46, tcLocatePrior = 49, tcSwitchName = 100, tcSwitchPrimary = 102, tcGetIndexName = 122, tcSetRangeArray = 154,
  tcSetRange = 155, tcSetFilterDyn = 158, tcSetFilterArray = 160, tcDropFilter = 165,
};

class IndexTest : public DbObjectTest {
 protected:
  // ORD: Id (the key) 1..3 with Name C, B, A, and the secondary index ByName on Name.
  void CreateNamed() {
    ZqeFieldDesc f[2];
    std::memset(f, 0, sizeof f);
    std::strcpy(f[0].name, "Id");
    f[0].type = ZQE_FLD_LONG;
    std::strcpy(f[1].name, "Name");
    f[1].type = ZQE_FLD_ALPHA;
    f[1].units1 = 10;
    ZqeIndexDesc ix[2];
    std::memset(ix, 0, sizeof ix);
    ix[0].primary = ix[0].unique = ix[0].maintained = 1;
    ix[0].keyFieldCount = 1;
    ix[0].keyFields[0] = 1;
    std::strcpy(ix[1].name, "ByName");
    ix[1].maintained = 1;
    ix[1].keyFieldCount = 1;
    ix[1].keyFields[0] = 2;
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "ORD");
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = 2;
    b.fields = f;
    b.indexCount = 2;
    b.indexes = ix;
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "ORD", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    const char* names[] = {"C", "B", "A"};
    for (LONG i = 1; i <= 3; i++) {
      ZqeInitRecord(c, rec.data());
      ZqePutField(c, 1, rec.data(), &i);
      ZqePutField(c, 2, rec.data(), names[i - 1]);
      ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
    }
    ZqeCloseCursor(&c);
  }
  bool Open(Val& tc, const char* name) {
    Val n(kelClassString);
    SetText(n, name);
    return Call(T, tcOpen, {tc, n}) == 1;
  }
  long Id(Val& tc) {
    Val field(kelClassString), value(kelClassAnyType);
    SetText(field, "Id");
    if (Call(T, tcFieldValue, {tc, field, value}) != 1) return -1;
    return value.v()->classId == kelClassLongInt ? kelLongIntValue(value) : -1;
  }
  // The Ids from the current record to the end.
  std::vector<long> Ids(Val& tc) {
    std::vector<long> out;
    if (Call(T, tcHome, {tc}) != 1) return out;
    if (Call(T, tcEot, {tc}) == 1) return out;
    do out.push_back(Id(tc));
    while (Call(T, tcNext, {tc}) == 1);
    return out;
  }
};

TEST_F(IndexTest, OpenOnAnIndexAndSwitchBetweenIndexes) {
  CreateNamed();
  Val tc(T), name(kelClassString), index(kelClassString), got(kelClassString);
  SetText(name, "ORD");
  SetText(index, "ByName");
  ASSERT_EQ(1, Call(T, tcOpenOnIndex, {tc, name, index}));
  EXPECT_EQ((std::vector<long>{3, 2, 1}), Ids(tc));
  EXPECT_EQ(1, Call(T, tcGetIndexName, {tc, got}));
  EXPECT_STREQ("ByName", kelTextOf(got));
  // Back to the primary order, at its first record; no index name then.
  ASSERT_EQ(1, Call(T, tcSwitchPrimary, {tc}));
  EXPECT_EQ(1, Id(tc));
  EXPECT_EQ((std::vector<long>{1, 2, 3}), Ids(tc));
  Val untouched(kelClassString);
  SetText(untouched, "x");
  EXPECT_EQ(0, Call(T, tcGetIndexName, {tc, untouched}));
  EXPECT_STREQ("x", kelTextOf(untouched));
  // An index the table does not have: 35152, and the cursor keeps its order.
  Val bad(kelClassString);
  SetText(bad, "NoSuch");
  EXPECT_EQ(0, Call(T, tcSwitchName, {tc, bad}));
  EXPECT_EQ((std::vector<DWORD>{kUnknownIndex, kCtxTCursor}), Codes());
  EXPECT_EQ((std::vector<long>{1, 2, 3}), Ids(tc));
  // An open on such an index leaves the cursor closed.
  Val other(T);
  EXPECT_EQ(0, Call(T, tcOpenOnIndex, {other, name, bad}));
  EXPECT_EQ(0, Call(T, tcIsAssigned, {other}));
}

TEST_F(IndexTest, RangesOfTheKey) {
  Create("ITEMS", 10);
  Create("LOOSE", 3, false);
  Val tc(T), lo(kelClassLongInt), hi(kelClassLongInt), three(kelClassLongInt);
  ASSERT_TRUE(Open(tc, "ITEMS"));
  SetLong(lo, 3);
  SetLong(hi, 5);
  ASSERT_EQ(1, Call(T, tcSetRange, {tc, lo, hi}));
  EXPECT_EQ((std::vector<long>{3, 4, 5}), Ids(tc));
  ASSERT_EQ(1, Call(T, tcSetRange, {tc, hi}));
  EXPECT_EQ((std::vector<long>{5}), Ids(tc));
  // More values than key fields plus one.
  SetLong(three, 7);
  EXPECT_EQ(0, Call(T, tcSetRange, {tc, lo, hi, three}));
  EXPECT_EQ((std::vector<DWORD>{35136, kCtxTCursor}), Codes());
  // No values: the whole table again; an Array of values as the values.
  ASSERT_EQ(1, Call(T, tcSetRange, {tc}));
  EXPECT_EQ(10u, Ids(tc).size());
  Val arr(kelClassArray);
  kelArrayReSize(arr, 2);
  kelAssign(kelArrayElementAt(arr, 0, 0), three, 0);
  kelAssignLong(lo, 9);
  kelAssign(kelArrayElementAt(arr, 1, 0), lo, 0);
  ASSERT_EQ(1, Call(T, tcSetRangeArray, {tc, arr}));
  EXPECT_EQ((std::vector<long>{7, 8, 9}), Ids(tc));
  // A table without a key has no range.
  Val loose(T);
  ASSERT_TRUE(Open(loose, "LOOSE"));
  EXPECT_EQ(0, Call(T, tcSetRange, {loose, lo}));
  EXPECT_EQ((std::vector<DWORD>{35140, kCtxTCursor}), Codes());
}

TEST_F(IndexTest, GenericFiltersOfFieldCriteria) {
  Create("ITEMS", 10);
  Val tc(T);
  ASSERT_TRUE(Open(tc, "ITEMS"));
  // Amounts are 1.5 times the Id: 6 and more from Id 4 on.
  Val dyn(kelClassDynArray), criterion(kelClassString);
  SetText(criterion, ">= 6");
  kelDynSetItem(dyn, "Amount", criterion);
  ASSERT_EQ(1, Call(T, tcSetFilterDyn, {tc, dyn})) << ::testing::PrintToString(Codes());
  EXPECT_EQ((std::vector<long>{4, 5, 6, 7, 8, 9, 10}), Ids(tc));
  ASSERT_EQ(1, Call(T, tcDropFilter, {tc}));
  EXPECT_EQ(10u, Ids(tc).size());
  // By position, the fields without a criterion left out.
  Val arr(kelClassArray), empty(kelClassString);
  kelArrayReSize(arr, 3);
  SetText(criterion, "< 3");
  kelAssign(kelArrayElementAt(arr, 2, 0), criterion, 0);
  ASSERT_EQ(1, Call(T, tcSetFilterArray, {tc, arr}));
  EXPECT_EQ((std::vector<long>{1}), Ids(tc));
  // A field the table does not have.
  Val bad(kelClassDynArray);
  kelDynSetItem(bad, "Nothing", criterion);
  EXPECT_EQ(0, Call(T, tcSetFilterDyn, {tc, bad}));
  EXPECT_EQ(DWORD(kCtxTCursor), Codes().back());
}

TEST_F(IndexTest, LocateByFieldValues) {
  Create("ITEMS", 10);
  Val tc(T), name(kelClassString), value(kelClassString), amount(kelClassString), number(kelClassNumber);
  ASSERT_TRUE(Open(tc, "ITEMS"));
  SetText(name, "Name");
  SetText(value, "N7");
  ASSERT_EQ(1, Call(T, tcLocateFirst, {tc, name, value}));
  EXPECT_EQ(7, Id(tc));
  // Not found: the cursor stays where it was, silently.
  SetText(value, "N99");
  EXPECT_EQ(0, Call(T, tcLocateFirst, {tc, name, value}));
  EXPECT_EQ(7, Id(tc));
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
  // Two pairs, a number that the field's type takes (4.5 is Id 3's amount).
  SetText(amount, "Amount");
  kelAssignDouble(number, 4.5);
  SetText(value, "N3");
  ASSERT_EQ(1, Call(T, tcLocateFirst, {tc, name, value, amount, number}));
  EXPECT_EQ(3, Id(tc));
  // locateNext searches past the current record; locatePrior before it.
  EXPECT_EQ(0, Call(T, tcLocateNext, {tc, name, value}));
  EXPECT_EQ(3, Id(tc));
  SetText(value, "N2");
  EXPECT_EQ(0, Call(T, tcLocateNext, {tc, name, value}));
  ASSERT_EQ(1, Call(T, tcLocatePrior, {tc, name, value}));
  EXPECT_EQ(2, Id(tc));
  // A field the table does not have, and an odd number of arguments.
  Val nothing(kelClassString);
  SetText(nothing, "Nothing");
  EXPECT_EQ(0, Call(T, tcLocateFirst, {tc, nothing, value}));
  EXPECT_EQ((std::vector<DWORD>{35090, 35134}), Codes());
  EXPECT_EQ(0, Call(T, tcLocateFirst, {tc, name, value, amount}));
  EXPECT_EQ((std::vector<DWORD>{35136, 35078}), Codes());
  EXPECT_EQ(2, Id(tc));
}

class BlobFieldTest : public DbObjectTest {
 protected:
  // NOTES: Id, Notes (memo), Picture (graphic), Data (binary).
  void CreateBlobs() {
    ZqeFieldDesc f[4];
    std::memset(f, 0, sizeof f);
    std::strcpy(f[0].name, "Id");
    f[0].type = ZQE_FLD_LONG;
    const char* names[] = {"Notes", "Picture", "Data"};
    const WORD subs[] = {ZQE_SUB_MEMO, ZQE_SUB_GRAPHIC, ZQE_SUB_BINARY};
    for (int i = 0; i < 3; ++i) {
      std::strcpy(f[i + 1].name, names[i]);
      f[i + 1].type = ZQE_FLD_BLOB;
      f[i + 1].subType = subs[i];
      f[i + 1].units1 = 10;
    }
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "NOTES");
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = 4;
    b.fields = f;
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  }
  // A 2 x 2 picture of 24 bits a pixel as a Graphic value.
  static void MakePicture(kelDatum* g, BYTE shade) {
    const DWORD size = sizeof(BITMAPINFOHEADER) + 16;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
    dib->biSize = sizeof(BITMAPINFOHEADER);
    dib->biWidth = 2;
    dib->biHeight = 2;
    dib->biPlanes = 1;
    dib->biBitCount = 24;
    dib->biSizeImage = 16;
    std::memset(reinterpret_cast<BYTE*>(dib + 1), shade, 16);
    GlobalUnlock(h);
    BitmapRecord* r = Bitmap_new();
    r->kind = 0;
    r->dib = h;
    kelAttachGraphicRecord(static_cast<kelGraphic*>(g), r);
    kelSetPlainAssigned(g);
  }
  static std::vector<BYTE> PictureBytes(kelDatum* g) {
    auto* r = static_cast<BitmapRecord*>(kelGraphicRecordOf(static_cast<kelGraphic*>(g)));
    const BITMAPINFOHEADER* dib = r ? Bitmap_lock(r) : nullptr;
    if (!dib) return {};
    const auto* p = reinterpret_cast<const BYTE*>(dib);
    std::vector<BYTE> out(p, p + Bitmap_packedSize(dib));
    Bitmap_unlock(r);
    return out;
  }
  bool Field(Val& tc, const char* name, kelDatum* out) {
    Val f(kelClassString);
    SetText(f, name);
    return Call(T, tcFieldValue, {tc, f, out}) == 1;
  }
  bool Store(Val& tc, const char* name, kelDatum* value) {
    Val f(kelClassString);
    SetText(f, name);
    return Call(T, tcSetFieldValue, {tc, f, value}) == 1;
  }
};

TEST_F(BlobFieldTest, MemoGraphicAndBinaryFieldsReadAndWrite) {
  CreateBlobs();
  Val tc(T), name(kelClassString), id(kelClassLongInt), text(kelClassString), picture(kelClassGraphic),
      data(kelClassBinary);
  SetText(name, "NOTES");
  ASSERT_EQ(1, Call(T, tcOpen, {tc, name}));
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  ASSERT_EQ(1, Call(T, tcInsert, {tc}));
  SetLong(id, 1);
  ASSERT_TRUE(Store(tc, "Id", id));
  SetText(text, "A memo of some length, kept whole.");
  ASSERT_TRUE(Store(tc, "Notes", text));
  MakePicture(picture, 0x40);
  ASSERT_TRUE(Store(tc, "Picture", picture));
  const char bytes[] = {1, 2, 0, 3};
  auto* blob = Blob_newOfSize(4);
  std::memcpy(GlobalLock(blob->memory), bytes, 4);
  GlobalUnlock(blob->memory);
  kelAttachBinaryRecord(static_cast<kelBinary*>(data.v()), blob);
  kelSetPlainAssigned(data);
  ASSERT_TRUE(Store(tc, "Data", data));
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));
  // A second record with the memo left empty.
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  ASSERT_EQ(1, Call(T, tcInsertAfter, {tc}));
  SetLong(id, 2);
  ASSERT_TRUE(Store(tc, "Id", id));
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));

  Val reader(T), memo(kelClassAnyType), graphic(kelClassAnyType), binary(kelClassAnyType);
  ASSERT_EQ(1, Call(T, tcOpen, {reader, name}));
  ASSERT_TRUE(Field(reader, "Notes", memo));
  ASSERT_EQ(kelClassMemo, memo.v()->classId);
  EXPECT_STREQ("A memo of some length, kept whole.", kelTextOf(memo));
  ASSERT_TRUE(Field(reader, "Picture", graphic));
  ASSERT_EQ(kelClassGraphic, graphic.v()->classId);
  EXPECT_EQ(PictureBytes(picture), PictureBytes(graphic));
  ASSERT_TRUE(Field(reader, "Data", binary));
  ASSERT_EQ(kelClassBinary, binary.v()->classId);
  auto* got = static_cast<Blob*>(kelBinaryRecordOf(static_cast<kelBinary*>(binary.v())));
  ASSERT_NE(nullptr, got);
  ASSERT_EQ(4u, got->size);
  EXPECT_EQ(0, std::memcmp(GlobalLock(got->memory), bytes, 4));
  GlobalUnlock(got->memory);
  ASSERT_EQ(1, Call(T, tcNext, {reader}));
  Val blank(kelClassAnyType);
  ASSERT_TRUE(Field(reader, "Notes", blank));
  EXPECT_TRUE(kelIsBlank(blank));
  // A value of another kind is refused with 35170 and changes nothing.
  ASSERT_EQ(1, Call(T, tcEdit, {reader}));
  EXPECT_FALSE(Store(reader, "Notes", data));
  EXPECT_EQ((std::vector<DWORD>{35170, kCtxTCursor}), Codes());
  EXPECT_FALSE(Store(reader, "Picture", text));
  // A memo changed in place.
  SetText(text, "Second");
  ASSERT_TRUE(Store(reader, "Notes", text));
  ASSERT_EQ(1, Call(T, tcEndEdit, {reader}));
  Val again(kelClassAnyType);
  ASSERT_TRUE(Field(reader, "Notes", again));
  EXPECT_STREQ("Second", kelTextOf(again));
}

}  // namespace
}  // namespace keldbtest
