// Field access through a table link: texts through the link's language driver, BCD fields
// as numbers, the value check before the put, and the kind questions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tblfixture.h"

namespace dbfield_test {

ZqeFieldDesc Typed(const char* name, WORD type, WORD subType, SHORT units1 = 0, SHORT units2 = 0) {
  ZqeFieldDesc f = Field(name, type, units1);
  f.subType = subType;
  f.units2 = units2;
  return f;
}

class FieldAccess : public TblTest {
 protected:
  // ITEMS: Id long, Name text of 10, Price BCD 2 places, Picture binary BLOB, Notes memo,
  // Raw 4 bytes, Tag varbytes of 8.
  TableLink* OpenItems() {
    std::vector<ZqeFieldDesc> fields = {
        Field("Id", ZQE_FLD_LONG),
        Field("Name", ZQE_FLD_ALPHA, 10),
        Typed("Price", ZQE_FLD_BCD, 0, 32, 2),
        Typed("Picture", ZQE_FLD_BLOB, ZQE_SUB_BINARY, 10),
        Typed("Notes", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10),
        Field("Raw", ZQE_FLD_BYTES, 4),
        Field("Tag", ZQE_FLD_VARBYTES, 8),
    };
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "ITEMS");
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    EXPECT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
    TableLink* l = Link("ITEMS");
    EXPECT_EQ(0, FMopenTable(l, TLOPEN_DATA));
    return l;
  }
};

// Texts: the length limit, the translation into the driver's set when put and back when
// read, an untranslatable character refused only when the link asks for it, untranslated
// links, and a read whose characters the ANSI set lacks.
TEST_F(FieldAccess, TextsPassThroughTheLanguageDriver) {
  TableLink* l = OpenItems();
  ASSERT_NE(0u, l->cursor);
  BYTE* rec = l->recordBuffer;
  const WORD length = l->fieldDescs[1].length;
  ASSERT_GT(length, 1);
  EXPECT_EQ(VNM_DATA_TOO_LONG, FPputField(l, 2, rec, std::string(length, 'a').c_str()));
  EXPECT_EQ(0, FPputField(l, 2, rec, std::string(length - 1, 'a').c_str()));

  l->languageDriver = VNMoemLD();
  l->linkOptions = 0;
  ASSERT_NE(0u, l->languageDriver);
  // "\xC4" (A with diaeresis) is stored in the OEM set and read back in ANSI.
  ASSERT_EQ(0, FPputField(l, 2, rec, "K\xC4se"));
  char raw[32] = "";
  WORD blank = 9;
  ASSERT_EQ(ZQE_OK, ZqeGetField(l->cursor, 2, rec, raw, &blank));
  char oem[32] = "";
  VNMansiToOem("K\xC4se", oem);
  EXPECT_STREQ(oem, raw);
  char back[32] = "";
  EXPECT_EQ(0, FPgetField(l, 2, rec, back, &blank));
  EXPECT_EQ(0, blank);
  EXPECT_STREQ("K\xC4se", back);

  struct Case {
    DWORD options;
    WORD result;
  } cases[] = {{0, 0}, {0x0800, VNM_CHARS_NOT_SUPPORTED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(0, FPputField(l, 2, rec, "old"));
    l->linkOptions = c.options;
    EXPECT_EQ(c.result, FPputField(l, 2, rec, "x\xA4y"));
    if (c.result) {
      EXPECT_EQ(0, FPgetField(l, 2, rec, back, &blank));
      EXPECT_STREQ("old", back);  // a refused write leaves the field as it was
    }
  }
  // Untranslated: the bytes go in and come out as they stand.
  l->linkOptions = 0x1000;
  ASSERT_EQ(0, FPputField(l, 2, rec, "K\xC4se"));
  ASSERT_EQ(ZQE_OK, ZqeGetField(l->cursor, 2, rec, raw, &blank));
  EXPECT_STREQ("K\xC4se", raw);
  EXPECT_EQ(0, FPgetField(l, 2, rec, back, &blank));
  EXPECT_STREQ("K\xC4se", back);

  // A stored OEM character without an ANSI counterpart: the value still comes, flagged.
  l->linkOptions = 0;
  char lost[8] = "";
  WORD lostFlag = 0;
  for (int c = 0x80; c < 0x100 && !lostFlag; c++) {
    char one[2] = {char(c), 0};
    char ansi[2];
    if (VNMoemToAnsiLd(one, ansi, l->languageDriver) == VNM_CHARS_NOT_SUPPORTED) {
      lost[0] = 'a', lost[1] = char(c), lost[2] = 0;
      lostFlag = 1;
    }
  }
  ASSERT_TRUE(lostFlag);
  ASSERT_EQ(ZQE_OK, ZqePutField(l->cursor, 2, rec, lost));
  blank = 0;
  std::memset(back, 0, sizeof back);
  EXPECT_EQ(0, FPgetField(l, 2, rec, back, &blank));
  EXPECT_EQ(VNM_BLANK_UNTRANSLATED, blank);
  EXPECT_EQ('a', back[0]);

  // A null value blanks.
  EXPECT_EQ(0, FPputField(l, 2, rec, nullptr));
  EXPECT_EQ(0, FPgetField(l, 2, rec, back, &blank));
  EXPECT_EQ(1, blank);
  // Field numbers outside the link.
  EXPECT_EQ(ZQE_INVALIDFIELDNO, FPgetField(l, 0, rec, back, &blank));
  EXPECT_EQ(ZQE_INVALIDFIELDNO, FPputField(l, 8, rec, "x"));
  TLfreeTableLink(l);
}

TEST_F(FieldAccess, BcdFieldsAreNumbers) {
  TableLink* l = OpenItems();
  BYTE* rec = l->recordBuffer;
  for (double v : {12.34, -0.5, 0.0, 98765.4}) {
    SCOPED_TRACE(v);
    ASSERT_EQ(0, FPputField(l, 3, rec, &v));
    double back = 1e9;
    WORD blank = 9;
    EXPECT_EQ(0, FPgetField(l, 3, rec, &back, &blank));
    EXPECT_EQ(0, blank);
    EXPECT_DOUBLE_EQ(v, back);
  }
  // Only the places of the field are kept.
  double v = 1.239;
  ASSERT_EQ(0, FPputField(l, 3, rec, &v));
  double back = 0;
  WORD blank = 0;
  EXPECT_EQ(0, FPgetField(l, 3, rec, &back, &blank));
  EXPECT_NEAR(1.24, back, 1e-9);
  // A null value buffer only asks whether the field is blank.
  EXPECT_EQ(0, FPgetField(l, 3, rec, nullptr, &blank));
  EXPECT_EQ(0, blank);
  TLfreeTableLink(l);
}

// The value check before the put: an engine refusal, a raised flag for a non-text value,
// and no check while range values are put.
ZqeResult WINAPI RaisingCheck(hZqeCur, WORD, const void*, WORD* raised) {
  *raised = 1;
  return ZQE_OK;
}
ZqeResult WINAPI RefusingCheck(hZqeCur, WORD, const void*, WORD* raised) {
  *raised = 0;
  return ZQE_MINVALERR;
}

TEST_F(FieldAccess, ValuesAreCheckedBeforeThePut) {
  TableLink* l = OpenItems();
  BYTE* rec = l->recordBuffer;
  LONG seven = 7;
  ASSERT_EQ(0, FPputField(l, 1, rec, &seven));
  struct Case {
    decltype(coresvc::db::EngineCalls::verifyField) check;
    DWORD notify;
    WORD field;
    bool value;
    WORD result;
  } cases[] = {
      {RaisingCheck, 0, 1, true, 33539},           // a number out of range for its type
      {RaisingCheck, 0, 2, true, 0},               // texts: the flag is no error
      {RaisingCheck, 0, 1, false, 0},              // blanking
      {RefusingCheck, 0, 1, true, ZQE_MINVALERR},  // the engine's code
      {RefusingCheck, 0x0100, 1, true, 0},         // range values: no check
      {RaisingCheck, 0x0100, 1, true, 0},
  };
  auto realCheck = coresvc::db::Engine().verifyField;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " " << c.notify << " " << c.result);
    coresvc::db::Engine().verifyField = c.check;
    l->notifyState = c.notify;
    LONG eight = 8;
    const void* value = c.value ? (c.field == 1 ? static_cast<const void*>(&eight) : "ok") : nullptr;
    EXPECT_EQ(c.result, FPputField(l, c.field, rec, value));
    coresvc::db::Engine().verifyField = realCheck;
    if (c.field == 1) {
      LONG now = 0;
      WORD blank = 0;
      ASSERT_EQ(0, FPgetField(l, 1, rec, &now, &blank));
      if (c.result) {
        EXPECT_EQ(7, now);  // a refused value is not put
      }
      ASSERT_EQ(0, FPputField(l, 1, rec, &seven));
    }
  }
  l->notifyState = 0;
  TLfreeTableLink(l);
}

TEST_F(FieldAccess, BlobAndBinaryKinds) {
  TableLink* l = OpenItems();
  struct Case {
    WORD field;
    LONG blob, binary;
  } cases[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 1, 1}, {5, 1, 0}, {6, 1, 1}, {7, 1, 1}, {0, 0, 0}, {8, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(c.blob, VNMfieldIsBlob(l, c.field));
    EXPECT_EQ(c.binary, VNMfieldIsBinary(l, c.field));
  }
  // Subtype 28 holds binary data too; other BLOB subtypes do not.
  ZqeFieldDesc saved = l->fieldDescs[4];
  for (WORD sub : {WORD(28), WORD(ZQE_SUB_FMTMEMO), WORD(ZQE_SUB_OLE), WORD(ZQE_SUB_GRAPHIC), WORD(0)}) {
    l->fieldDescs[4].subType = sub;
    EXPECT_EQ(sub == 28 ? 1 : 0, VNMfieldIsBinary(l, 5)) << sub;
    EXPECT_EQ(1, VNMfieldIsBlob(l, 5));
  }
  l->fieldDescs[4] = saved;
  EXPECT_EQ(0, VNMfieldIsBlob(nullptr, 1));
  EXPECT_EQ(0, VNMfieldIsBinary(nullptr, 1));
  TLfreeTableLink(l);
  // A link that is not open has no descriptors.
  TableLink* closed = Link("ITEMS");
  EXPECT_EQ(0, VNMfieldIsBlob(closed, 4));
  EXPECT_EQ(0, VNMfieldIsBinary(closed, 4));
  TLfreeTableLink(closed);
}

}  // namespace dbfield_test
