// Whole-record copies and field/value updates of TCursor from Kelscript source, compiled and run.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "dbscript.h"
#include "testsupport/zqetables.h"

namespace keldbtest {
namespace recscript_test {

class RecScriptTest : public DbObjectTest {
 protected:
  // SRC: Id, Name, Amount with records 1..3 (N1, N2, N3; amounts 1.5, 3, 4.5). DST: the same
  // kinds of fields under other names, one field fewer. ODD: a text too short for SRC's names.
  void SetUp() override {
    DbObjectTest::SetUp();
    Create("SRC", 3);
    using testsupport::ZqeField;
    ASSERT_EQ(ZQE_OK,
              testsupport::MakeZqeTable(
                  db, "DST", {ZqeField("Code", ZQE_FLD_LONG), ZqeField("Label", ZQE_FLD_ALPHA, 20)}, {{"", {1}}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ODD",
                                                {ZqeField("Code", ZQE_FLD_LONG), ZqeField("Short", ZQE_FLD_ALPHA, 1),
                                                 ZqeField("Sum", ZQE_FLD_NUMBER)},
                                                {{"", {1}}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NONE", {ZqeField("Code", ZQE_FLD_LONG)}, {{"", {1}}}));
  }
};

// copyRecord copies by field position, as far as the smaller field count: names do not matter,
// a field that cannot take its value fails the copy and the fields after it are still copied.
TEST_F(RecScriptTest, CopyRecordCopiesByPosition) {
  DbScript s(
      "proc toDst(name String) LongInt\r\n"
      "  var s TCursor d TCursor endVar\r\n"
      "  if not s.open(\"SRC\") then return -1 endIf\r\n"
      "  if not d.open(name) then return -2 endIf\r\n"
      "  s.nextRecord()\r\n"
      "  d.edit()\r\n"
      "  d.insertRecord()\r\n"
      "  if not d.copyRecord(s) then return -3 endIf\r\n"
      "  if not d.postRecord() then return -4 endIf\r\n"
      "  d.home()\r\n"
      "  if d.Label <> \"N2\" then return -5 endIf\r\n"
      "  return d.Code\r\n"
      "endProc\r\n"
      "proc back(name String) LongInt\r\n"
      "  var s TCursor d TCursor n LongInt endVar\r\n"
      "  if not s.open(\"SRC\") then return -1 endIf\r\n"
      "  if not d.open(name) then return -2 endIf\r\n"
      "  d.edit()\r\n"
      "  d.insertRecord()\r\n"
      "  d.Code = 7\r\n"
      "  d.Label = \"Seven\"\r\n"
      "  d.postRecord()\r\n"
      "  s.edit()\r\n"
      "  if not s.copyRecord(d) then return -3 endIf\r\n"
      "  if s.Name <> \"Seven\" then return -4 endIf\r\n"
      "  if s.Amount <> 1.5 then return -5 endIf\r\n"
      "  n = s.Id\r\n"
      "  s.cancelEdit()\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc toOdd(name String) LongInt\r\n"
      "  var s TCursor d TCursor endVar\r\n"
      "  if not s.open(\"SRC\") then return -1 endIf\r\n"
      "  if not d.open(name) then return -2 endIf\r\n"
      "  s.nextRecord()\r\n"
      "  s.nextRecord()\r\n"
      "  d.edit()\r\n"
      "  d.insertRecord()\r\n"
      "  if d.copyRecord(s) then return -3 endIf\r\n"
      "  if d.Code <> 3 then return -4 endIf\r\n"
      "  if d.Sum <> 4.5 then return -6 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc fromEmpty(name String) LongInt\r\n"
      "  var s TCursor d TCursor endVar\r\n"
      "  if not s.open(name) then return -1 endIf\r\n"
      "  if not d.open(\"DST\") then return -2 endIf\r\n"
      "  d.edit()\r\n"
      "  d.insertRecord()\r\n"
      "  if d.copyRecord(s) then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc notEditing(name String) LongInt\r\n"
      "  var s TCursor d TCursor endVar\r\n"
      "  if not s.open(\"SRC\") then return -1 endIf\r\n"
      "  if not d.open(name) then return -2 endIf\r\n"
      "  if d.copyRecord(s) then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(2, s.run("TODST", "DST"));
  EXPECT_EQ(1u, Count("DST"));
  EXPECT_EQ(7, s.run("BACK", "DST"));
  clearStack();
  EXPECT_EQ(1, s.run("TOODD", "ODD"));
  EXPECT_EQ((std::vector<DWORD>{37387, 35073}), Codes());  // "N3" is too long for Short
  clearStack();
  EXPECT_EQ(1, s.run("FROMEMPTY", "NONE"));
  EXPECT_EQ((std::vector<DWORD>{35111, 35073}), Codes());
  // Outside edit mode the copy is an error: the script stops there.
  clearStack();
  DWORD failure = 0;
  EXPECT_EQ(-1000, s.run("NOTEDITING", "DST", &failure));
  EXPECT_EQ((std::vector<DWORD>{35092, 35073}), Codes());
}

// update(field, value, ...) writes the pairs into the record being edited, by name or number;
// outside edit mode, with an odd count, an unknown field or a value a field cannot take it
// answers false, and the first failing field stops the writing.
TEST_F(RecScriptTest, UpdateWritesFieldValuePairs) {
  DbScript s(
      "proc pairs(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.nextRecord()\r\n"
      "  tc.edit()\r\n"
      "  if not tc.update(\"Name\", \"Upd\", 3, 9.5) then return -2 endIf\r\n"
      "  if not tc.postRecord() then return -3 endIf\r\n"
      "  tc.home()\r\n"
      "  tc.nextRecord()\r\n"
      "  if tc.Name <> \"Upd\" then return -4 endIf\r\n"
      "  if tc.Amount <> 9.5 then return -5 endIf\r\n"
      "  return tc.Id\r\n"
      "endProc\r\n"
      "proc notEditing(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  if tc.update(\"Name\", \"X\") then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc odd(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  if tc.update(\"Name\", \"X\", \"Amount\") then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc unknown(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  if tc.update(\"Nope\", 1, \"Name\", \"X\") then return -2 endIf\r\n"
      "  if tc.Name <> \"N1\" then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc stops(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  if tc.update(\"Amount\", 7, \"Name\", \"a text longer than the field\", \"Id\", 99) then return -2 endIf\r\n"
      "  if tc.Amount <> 7 then return -3 endIf\r\n"
      "  if tc.Id <> 1 then return -4 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc empty(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  if tc.update(\"Code\", 1) then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(2, s.run("PAIRS", "SRC"));
  clearStack();
  EXPECT_EQ(1, s.run("NOTEDITING", "SRC"));
  EXPECT_EQ((std::vector<DWORD>{35092, 35073}), Codes());
  clearStack();
  EXPECT_EQ(1, s.run("ODD", "SRC"));
  EXPECT_EQ((std::vector<DWORD>{35136, 35073}), Codes());
  clearStack();
  EXPECT_EQ(1, s.run("UNKNOWN", "SRC"));
  EXPECT_EQ((std::vector<DWORD>{35090, 35073}), Codes());
  clearStack();
  EXPECT_EQ(1, s.run("STOPS", "SRC"));
  const std::vector<DWORD> stops = Codes();
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(35073u, stops.back());
  clearStack();
  EXPECT_EQ(1, s.run("EMPTY", "NONE"));
  EXPECT_EQ((std::vector<DWORD>{35112, 35073}), Codes());
}

// A value that does not convert to a field's type (text that is no number or date) is refused
// with 35170 and stores nothing: the field keeps its value and the record is not marked changed.
// Text that does convert is stored.
TEST_F(RecScriptTest, IncompatibleValueIsRefused) {
  DbScript s(
      "proc bad(field String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"SRC\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  if tc.setFieldValue(field, \"abc\") then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc kept(field String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"SRC\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.setFieldValue(field, \"abc\")\r\n"
      "  if tc.recordStatus(\"Modified\") then return -3 endIf\r\n"
      "  tc.endEdit()\r\n"
      "  if tc.Id <> 1 then return -4 endIf\r\n"
      "  if tc.Amount <> 1.5 then return -5 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc badDate(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create name with \"Id\" : \"I\", \"When\" : \"D\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord()\r\n"
      "  if tc.setFieldValue(\"When\", \"abc\") then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc good(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"SRC\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  if not tc.setFieldValue(\"Amount\", \"2.5\") then return -2 endIf\r\n"
      "  if tc.Amount <> 2.5 then return -3 endIf\r\n"
      "  tc.cancelEdit()\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  for (const char* field : {"Id", "Amount"}) {
    clearStack();
    EXPECT_EQ(1, s.run("BAD", field)) << field;
    const std::vector<DWORD> codes = Codes();
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(35170))) << field;
    EXPECT_EQ(1, s.run("KEPT", field)) << field;
  }
  clearStack();
  EXPECT_EQ(1, s.run("BADDATE", "WHEN1"));
  const std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(35170)));
  EXPECT_EQ(1, s.run("GOOD", ""));
}

// A formatted memo field keeps the text engine's native layout: a Memo read from RTF is stored
// with its fonts and bold words and reads back with them; a plain text is stored in the default
// font and reads back as the same text (its line end as the engine keeps it); a memo field
// given the formatted Memo keeps its text.
TEST_F(RecScriptTest, FormattedMemoFieldsKeepTheirFormatting) {
  const std::string in = hostRoot + "/work/note.rtf";
  {
    std::ofstream f(in, std::ios::binary);
    f << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs28 Dear \\b reader\\b0 ,"
         "\\par second}";
  }
  DbScript s(
      "proc store(name String) LongInt\r\n"
      "  var t Table tc TCursor m Memo endVar\r\n"
      "  t = create \"NOTES\" with \"Id\" : \"I\", \"Body\" : \"F\", \"Plain\" : \"M\" endCreate\r\n"
      "  if not m.readFromRTFFile(name) then return -1 endIf\r\n"
      "  if not tc.open(t) then return -2 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord()\r\n"
      "  tc.Id = 1\r\n"
      "  tc.Body = m\r\n"
      "  tc.Plain = \"x\"\r\n"
      "  if not tc.postRecord() then return -3 endIf\r\n"
      "  tc.insertRecord()\r\n"
      "  tc.Id = 2\r\n"
      "  tc.Body = \"plain\\ntext\"\r\n"
      "  tc.Plain = m\r\n"
      "  if not tc.postRecord() then return -4 endIf\r\n"
      "  tc.endEdit()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc back(name String) LongInt\r\n"
      "  var tc TCursor m Memo s String endVar\r\n"
      "  if not tc.open(\"NOTES\") then return -1 endIf\r\n"
      "  if not tc.locate(\"Id\", 1) then return -7 endIf\r\n"
      "  tc.fieldValue(\"Body\", m)\r\n"
      "  if not m.writeToRTFFile(name) then return -2 endIf\r\n"
      "  s = tc.Body\r\n"
      "  if s <> \"Dear reader,\\r\\nsecond\" then return -3 endIf\r\n"
      "  if not tc.locate(\"Id\", 2) then return -4 endIf\r\n"
      "  s = tc.Body\r\n"
      "  if s <> \"plain\\r\\ntext\" then return -5 endIf\r\n"
      "  s = tc.Plain\r\n"
      "  if s <> \"Dear reader,\\r\\nsecond\" then return -6 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("STORE", "note.rtf"));
  ASSERT_EQ(1, s.run("BACK", "out.rtf"));
  std::ifstream f(hostRoot + "/work/out.rtf", std::ios::binary);
  std::stringstream written;
  written << f.rdbuf();
  for (const char* kept : {"Times New Roman", "\\fs28", "\\b"})
    EXPECT_NE(std::string::npos, written.str().find(kept)) << kept << " in " << written.str();
}

// A post the engine refuses (here a quantity above the field's maximum) answers false with the
// engine's code on the error stack; the record stays in edit with the value as typed, and
// neither endEdit, unlockRecord nor close writes it afterwards.
TEST_F(RecScriptTest, ARefusedPostKeepsTheRecordAndWritesNothing) {
  using testsupport::ZqeField;
  const std::vector<ZqeFieldDesc> fields{ZqeField("Code", ZQE_FLD_ALPHA, 8), ZqeField("Qty", ZQE_FLD_SHORT)};
  ZqeIndexDesc key;
  std::memset(&key, 0, sizeof key);
  key.primary = key.unique = key.maintained = 1;
  key.keyFieldCount = 1;
  key.keyFields[0] = 1;
  ZqeValCheckDesc check;
  std::memset(&check, 0, sizeof check);
  check.fieldNum = 2;
  check.hasMax = ZQE_VCHK_VALUE;
  const SHORT most = 10;
  std::memcpy(check.maxValue, &most, sizeof most);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "QTY");
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = 1;
  b.indexes = &key;
  b.valCheckCount = 1;
  b.valChecks = &check;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  // Each way out of the edit after the refused post: 0 close, 1 endEdit, 2 unlockRecord.
  DbScript s(
      "proc refused(how String) LongInt\r\n"
      "  var tc TCursor q SmallInt endVar\r\n"
      "  if not tc.open(\"QTY\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord()\r\n"
      "  tc.Code = \"A\"\r\n"
      "  tc.Qty = 20\r\n"
      "  if tc.postRecord() then return -2 endIf\r\n"
      "  if not tc.isEdit() then return -3 endIf\r\n"
      "  q = tc.Qty\r\n"
      "  if q <> 20 then return -4 endIf\r\n"
      "  switch\r\n"
      "    case how = \"endEdit\" : if tc.endEdit() then return -5 endIf\r\n"
      "      if not tc.isEdit() then return -6 endIf\r\n"
      "    case how = \"unlockRecord\" : if tc.unlockRecord() then return -7 endIf\r\n"
      "      if not tc.isEdit() then return -8 endIf\r\n"
      "  endSwitch\r\n"
      "  q = tc.Qty\r\n"
      "  tc.close()\r\n"
      "  return q\r\n"
      "endProc\r\n"
      "proc mended(how String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"QTY\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord()\r\n"
      "  tc.Code = \"B\"\r\n"
      "  tc.Qty = 20\r\n"
      "  if tc.postRecord() then return -2 endIf\r\n"
      "  tc.Qty = 7\r\n"
      "  if not tc.postRecord() then return -3 endIf\r\n"
      "  tc.endEdit()\r\n"
      "  tc.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc edited(how String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"QTY\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.Qty = 20\r\n"
      "  if tc.postRecord() then return -2 endIf\r\n"
      "  if tc.unlockRecord() then return -3 endIf\r\n"
      "  if tc.Qty <> 20 then return -4 endIf\r\n"
      "  tc.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const auto aboveTheMaximum = [](const std::vector<DWORD>& codes) {
    return std::find(codes.begin(), codes.end(), DWORD(ZQE_MAXVALERR)) != codes.end();
  };
  for (const char* how : {"close", "endEdit", "unlockRecord"}) {
    clearStack();
    EXPECT_EQ(20, s.run("REFUSED", how)) << how;
    EXPECT_TRUE(aboveTheMaximum(Codes())) << how;
    EXPECT_EQ(0u, Count("QTY")) << how;
  }
  clearStack();
  EXPECT_EQ(1, s.run("MENDED", ""));
  EXPECT_EQ(1u, Count("QTY"));
  // A change to a stored record is refused alike and leaves the stored value.
  clearStack();
  EXPECT_EQ(1, s.run("EDITED", ""));
  EXPECT_TRUE(aboveTheMaximum(Codes()));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "QTY", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  SHORT qty = 0;
  WORD blank = 1;
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
  EXPECT_EQ(ZQE_OK, ZqeGetField(c, 2, rec.data(), &qty, &blank));
  ZqeCloseCursor(&c);
  EXPECT_EQ(7, qty);
  EXPECT_EQ(0, blank);
}

}  // namespace recscript_test
}  // namespace keldbtest
