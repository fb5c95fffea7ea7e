// DataTransfer from compiled scripts, with the import and export library loaded: names and
// types, option checks, field layouts, the record's dump, refused transfers, the one-call
// procedures, and a round trip of a table through a delimited file another program reads too.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "sysscript.h"
#include "testsupport/child.h"
#include "testsupport/zqetables.h"
#include "xferlink/xferlink.h"

namespace kelsystest {
namespace datatransfer_test {

// Drives the DataTransfer class, mostly from compiled scripts, and checks the text or the error
// code that comes back. A script that needs files gets the work folder as its argument w; the test
// then reads what was written through Read, or compares tables through the ZQE calls. A procedure
// that fails is seen as -1000 from run, with its code in an out parameter. One test uses no script
// and calls the class's procedures by number on values it holds itself.
class DataTransferScript : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    ASSERT_TRUE(BdtIsTableType(10));  // the library is loaded and has given the class its entries
  }
  // Reads from the host's side the folder that scripts reach through work. Binary mode keeps each
  // \r\n as written, which the exact comparisons need. A file that cannot be opened gives an empty
  // string, so the comparison after it fails.
  std::string Read(const std::string& name) {
    std::ifstream in(hostRoot + "/work/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Each refused procedure makes its bad call and then returns 1, so -1000 from run shows that the
// call itself unwound the method and did not merely answer False.
TEST_F(DataTransferScript, NamesOptionsAndRefusals) {
  Script s(
      "proc named(w String) String\r\n"
      "  var dt DataTransfer endVar\r\n"
      "  dt.setSource(\"sales\", dtVandrel7)\r\n"
      "  return dt.getSourceName() + \"|\" + String(dt.getSourceType())\r\n"
      "endProc\r\n"
      "proc badExtension(w String) LongInt\r\n"
      "  var dt DataTransfer endVar\r\n"
      "  dt.setSource(\"book.xls\", dtdBase4)\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc emptySeparator(w String) LongInt\r\n"
      "  var dt DataTransfer endVar\r\n"
      "  dt.setSourceSeparator(\"\")\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc longSeparator(w String) LongInt\r\n"
      "  var dt DataTransfer endVar\r\n"
      "  dt.setSourceSeparator(\"ab\")\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc charSet(w String) LongInt\r\n"
      "  var dt DataTransfer endVar\r\n"
      "  dt.setSourceCharSet(2)\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc options(w String) String\r\n"
      "  var dt DataTransfer endVar\r\n"
      "  dt.setSourceDelimiter(\"\") dt.setDestSeparator(\";\") dt.setSourceCharSet(dtANSI)\r\n"
      "  return \"[\" + dt.getSourceDelimiter() + \"]\" + dt.getSourceSeparator() + String(dt.getDestCharSet())\r\n"
      "endProc\r\n"
      "proc fresh(w String) String\r\n"
      "  var dt DataTransfer d DynArray[] String endVar\r\n"
      "  dt.enumQAInfo(d)\r\n"
      "  return String(d.size()) + d[\"Source\"] + d[\"DestType\"]\r\n"
      "endProc\r\n"
      "proc textToText(w String) LongInt\r\n"
      "  var dt DataTransfer endVar\r\n"
      "  dt.setSource(w + \"\\\\a.csv\", dtASCIIVar) dt.setDest(w + \"\\\\b.csv\", dtASCIIVar)\r\n"
      "  dt.transferData()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc dialog(w String) LongInt\r\n"
      "  var dt DataTransfer endVar\r\n"
      "  dlgImport(\"x.csv\")\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // The name was given without an extension; .db was added for the type dtVandrel7, whose number
  // is 10.
  EXPECT_EQ("sales.db|10", s.text("named"));
  // A separator must be one character: the empty text and "ab" give the same code. textToText
  // names a text file at both ends, and the refusal comes although neither file was made by this
  // test.
  struct {
    const char* proc;
    DWORD code;
  } refusals[] = {{"badExtension", 36682}, {"emptySeparator", 36679}, {"longSeparator", 36679},
                  {"charSet", 36677},      {"textToText", 36678},     {"dialog", 35062}};
  for (auto& r : refusals) {
    // Reset for each procedure, so that a code left by the one before cannot satisfy the check.
    DWORD code = 0;
    EXPECT_EQ(-1000, s.run(r.proc, work.c_str(), &code)) << r.proc;
    EXPECT_EQ(r.code, code) << r.proc;
  }
  // Each option is set on one side and, for the last two, read on the other: the ";" given to
  // setDestSeparator comes back from getSourceSeparator, so the two sides share it. The empty
  // delimiter is accepted, unlike an empty separator, and shows as "[]".
  EXPECT_EQ("[];1", s.text("options"));
  // The text is the size 4, then the empty Source, then DestType 0.
  EXPECT_EQ("40", s.text("fresh"));  // exactly Source, SourceType, Dest, DestType
}

// A copy (the class's duplicate slot) takes the names and a record of its own: changing the
// original afterwards leaves the copy as it was, and both free their records.
TEST_F(DataTransferScript, ACopyHasARecordOfItsOwn) {
  keldbtest::Val first(kelClassDataTransfer), second(kelClassDataTransfer), name(kelClassString),
      type(kelClassLongInt), flag(kelClassLogical), out(kelClassString), ok(kelClassLogical);
  // A procedure's number is the class in the high byte and the routine in the low byte. The object
  // itself goes first in args. Below, 1 and 24 set the name and the separator, and 3 and 26 read
  // them back.
  auto call = [&](int number, std::vector<kelDatum*> args, kelDatum* result) {
    kelCallProcedure(std::uint16_t(kelClassDataTransfer << 8 | number), int(args.size()), args.data(), result);
  };
  // Both readings share the one value out, so the text is copied into a std::string before the
  // next call overwrites it.
  auto text = [&](kelDatum* dt, int number) {
    call(number, {dt}, out.v());
    return std::string(kelStringText(out.v()));
  };
  keldbtest::SetText(name, "sales");
  keldbtest::SetLong(type, 10);
  call(1, {first.v(), name.v(), type.v()}, ok.v());  // setSource
  keldbtest::SetText(name, ";");
  call(24, {first.v(), name.v()}, ok.v());  // setSourceSeparator
  // The slot is looked up on second but takes the original first and the copy second; both values
  // are of one class. It answers 1 when the copy was made.
  auto dup = kelSlotOf<int (*)(kelDatum*, kelDatum*)>(second.v(), 360);
  ASSERT_EQ(1, dup(first.v(), second.v()));
  keldbtest::SetText(name, "other");
  call(1, {first.v(), name.v(), type.v()}, ok.v());
  keldbtest::SetText(name, "|");
  call(24, {first.v(), name.v()}, ok.v());
  // With a shared record the copy would now read "other.db" and "|", the values given to first
  // after the copying.
  EXPECT_EQ("sales.db", text(second.v(), 3));
  EXPECT_EQ(";", text(second.v(), 26));
  EXPECT_EQ("other.db", text(first.v(), 3));
  EXPECT_EQ("|", text(first.v(), 26));
}

// In both procedures the length array has 2 entries while the others have 3. sizes lets the error
// out so that its code can be checked; info swallows it in a try block and then reads back what
// the object still holds.
TEST_F(DataTransferScript, FieldInfoArraysOfDifferentSizesKeepTheOldOnes) {
  Script s(
      "proc info(w String) String\r\n"
      "  var dt DataTransfer n Array[] String t Array[] String l Array[] LongInt d Array[] LongInt\r\n"
      "      n2 Array[] String t2 Array[] String l2 Array[] LongInt d2 Array[] LongInt endVar\r\n"
      "  n.setSize(2) t.setSize(2) l.setSize(2) d.setSize(2)\r\n"
      "  n[1] = \"Code\" n[2] = \"Qty\" t[1] = \"A\" t[2] = \"S\" l[1] = 4 l[2] = 0 d[1] = 0 d[2] = 0\r\n"
      "  dt.setSourceFieldInfo(n, t, l, d)\r\n"
      "  n.setSize(3) t.setSize(3) l.setSize(2) d.setSize(3)\r\n"
      "  try\r\n"
      "    dt.setSourceFieldInfo(n, t, l, d)\r\n"
      "  onFail\r\n"
      "  endTry\r\n"
      "  dt.getSourceFieldInfo(n2, t2, l2, d2)\r\n"
      "  return String(n2.size()) + n2[1] + n2[2] + String(l2[1])\r\n"
      "endProc\r\n"
      "proc sizes(w String) LongInt\r\n"
      "  var dt DataTransfer n Array[] String t Array[] String l Array[] LongInt d Array[] LongInt endVar\r\n"
      "  n.setSize(3) t.setSize(3) l.setSize(2) d.setSize(3)\r\n"
      "  dt.setSourceFieldInfo(n, t, l, d)\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  DWORD code = 0;
  EXPECT_EQ(-1000, s.run("sizes", "", &code));
  EXPECT_EQ(34949u, code);
  // The size 2, the names Code and Qty and the first length 4 all belong to the first, accepted
  // call. A refused call that had stored part of its arrays would show a size of 3.
  EXPECT_EQ("2CodeQty4", s.text("info"));
}

TEST_F(DataTransferScript, RoundTripThroughADelimitedFile) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 30),
                                      testsupport::ZqeField("Price", ZQE_FLD_NUMBER)};
  std::vector<std::vector<std::string>> rows;
  // Every seventh name holds a comma and double quotes, the characters that a delimited file must
  // protect: row 7 is Item 7, "special". The fraction .25 is exact in binary, so prices can be
  // compared without rounding trouble.
  for (int i = 1; i <= 10000; ++i)
    rows.push_back(
        {std::to_string(i), "Item " + std::to_string(i) + (i % 7 ? "" : ", \"special\""), std::to_string(i) + ".25"});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Items.db", fields, {}, rows));
  Script s(
      "proc out(w String) String\r\n"
      "  var dt DataTransfer q DynArray[] String endVar\r\n"
      "  if not exportASCIIVar(w + \"\\\\Items.db\", w + \"\\\\items.csv\") then return \"export\" endIf\r\n"
      "  dt.setSource(w + \"\\\\items.csv\", dtASCIIVar)\r\n"
      "  dt.setDest(w + \"\\\\Back.db\", dtVandrel7)\r\n"
      "  dt.transferData()\r\n"
      "  dt.enumQAInfo(q)\r\n"
      "  return q[\"RecordsMoved\"] + \"|\" + q[\"IsImport\"]\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // The figures describe the second transfer, from text into Back.db, which is why IsImport is
  // True.
  EXPECT_EQ("10000|True", s.text("out", work.c_str()));
  // The defaults: a comma, the double quote around text only, OEM text.
  const std::string csv = Read("items.csv");
  // Position 0 means that the file begins with the first record and has no line of field names
  // before it.
  EXPECT_EQ(0u, csv.find("1,\"Item 1\",1.25\r\n")) << csv.substr(0, 80);
  // The quotes inside the name are doubled and the whole field is quoted, so its comma does not
  // end it.
  EXPECT_NE(std::string::npos, csv.find("7,\"Item 7, \"\"special\"\"\",7.25\r\n"));
  // Every record came back with its values.
  hZqeCur a = 0, b = 0;
  ASSERT_EQ(ZQE_OK,
            ZqeOpenTable(db, (work + "\\Items.db").c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &a));
  ASSERT_EQ(ZQE_OK,
            ZqeOpenTable(db, (work + "\\Back.db").c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &b));
  BYTE ra[256], rb[256];
  int n = 0;
  // Both cursors advance together, so records are compared by position. n counts the pairs already
  // done: a failure that shows 6 is in the seventh record.
  while (ZqeGetNextRecord(a, 0, ra, nullptr) == ZQE_OK) {
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(b, 0, rb, nullptr)) << n;
    for (WORD f = 1; f <= 3; ++f) {
      BYTE va[64] = {}, vb[64] = {};
      WORD blankA = 0, blankB = 0;
      ZqeGetField(a, f, ra, va, &blankA);
      ZqeGetField(b, f, rb, vb, &blankB);
      // The field number decides how the bytes are read, following the order of fields above: 1 is
      // a LONG, 2 a terminated text, 3 a double. A change to that list must be followed here.
      if (f == 2)
        EXPECT_STREQ(reinterpret_cast<char*>(va), reinterpret_cast<char*>(vb)) << n;
      else if (f == 1)
        EXPECT_EQ(*reinterpret_cast<LONG*>(va), *reinterpret_cast<LONG*>(vb)) << n;
      else
        EXPECT_DOUBLE_EQ(*reinterpret_cast<double*>(va), *reinterpret_cast<double*>(vb)) << n;
    }
    ++n;
  }
  // Without this count, a loop that ended at once on an error would pass without comparing a
  // record.
  EXPECT_EQ(10000, n);
  ZqeCloseCursor(&a);
  ZqeCloseCursor(&b);
  // Another program's CSV reader sees the same values.
  std::string script = hostRoot + "/read.py";
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before python3 starts. It rebuilds each expected row from its number by the same rule of
  // seven and prints ok only after every row has matched.
  std::ofstream(script) << "import csv,sys\n"
                           "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp437')))\n"
                           "assert len(rows)==10000, len(rows)\n"
                           "for i,r in enumerate(rows,1):\n"
                           "  want=[str(i),'Item %d'%i+('' if i%7 else ', \"special\"'),'%d.25'%i]\n"
                           "  assert r==want,(r,want)\n"
                           "print('ok')\n";
  std::string cmd = "python3 '" + script + "' '" + hostRoot + "/work/items.csv'";
  testsupport::ChildRun reader = testsupport::RunShell(cmd);
  EXPECT_EQ(0, reader.answer);
  EXPECT_EQ("ok\n", reader.output);
}

TEST_F(DataTransferScript, ProceduresDefaultsAndResults) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 10),
                                      testsupport::ZqeField("N", ZQE_FLD_SHORT)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Two.db", fields, {}, {{"a", "1"}, {"b", "2"}}));
  // The export must come first, since both later calls read plain.txt. The import is given ";"
  // although the file has commas; only its success is checked here.
  Script s(
      "proc run(w String) String\r\n"
      "  var dt DataTransfer r String endVar\r\n"
      "  r = String(exportASCIIVar(w + \"\\\\Two.db\", w + \"\\\\plain.txt\", \"\", \"\"))\r\n"
      "  r = r + String(importASCIIVar(w + \"\\\\plain.txt\", w + \"\\\\New.db\", \";\"))\r\n"
      "  r = r + String(appendASCIIVar(w + \"\\\\plain.txt\", w + \"\\\\Two.db\", \",\", \"\"))\r\n"
      "  return r\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ("TrueTrueTrue", s.text("run", work.c_str()));
  // Empty separator and delimiter texts: the comma and no delimiter.
  EXPECT_EQ("a,1\r\nb,2\r\n", Read("plain.txt"));
}

// A table through an Excel worksheet and back, and the ranges of a two-sheet workbook made by
// another program, one of which is imported by its name.
TEST_F(DataTransferScript, SpreadsheetsOutAndBack) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 10),
                                      testsupport::ZqeField("N", ZQE_FLD_SHORT),
                                      testsupport::ZqeField("Price", ZQE_FLD_NUMBER)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Two.db", fields, {}, {{"a", "1", "2.5"}, {"b", "-2", "100"}}));
  {
    // Both streams are binary so that the workbook arrives unchanged, and the temporary output is
    // closed before a script opens the copy.
    std::ifstream in(std::string(XFER_TEST_DATA) + "/book8.xls", std::ios::binary);
    std::ofstream(hostRoot + "/work/book8.xls", std::ios::binary) << in.rdbuf();
  }
  // The range A1 to C3 covers three columns and three rows: the field names, taken from the first
  // row because of the True, and the two records. For the .wb3 file the cells are given with their
  // page, as A:A1. Each format comes back into a table of its own, so one cannot hide a failure of
  // another.
  Script s(
      "proc run(w String) String\r\n"
      "  var r String endVar\r\n"
      "  r = String(exportSpreadSheet(w + \"\\\\Two.db\", w + \"\\\\two.xls\"))\r\n"
      "  r = r + String(importSpreadSheet(w + \"\\\\two.xls\", w + \"\\\\Back.db\", \"A1\", \"C3\", True))\r\n"
      "  r = r + String(exportSpreadSheet(w + \"\\\\Two.db\", w + \"\\\\two.wk1\"))\r\n"
      "  r = r + String(importSpreadSheet(w + \"\\\\two.wk1\", w + \"\\\\Back1.db\", \"A1\", \"C3\", True))\r\n"
      "  r = r + String(exportSpreadSheet(w + \"\\\\Two.db\", w + \"\\\\two.wb3\"))\r\n"
      "  r = r + String(importSpreadSheet(w + \"\\\\two.wb3\", w + \"\\\\Back3.db\", \"A:A1\", \"A:C3\", True))\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc ranges(w String) String\r\n"
      "  var dt DataTransfer a Array[] String r String i LongInt endVar\r\n"
      "  r = \"\"\r\n"
      "  dt.setSource(w + \"\\\\book8.xls\", dtExcel5)\r\n"
      "  dt.enumSourceRangeList(a)\r\n"
      "  for i from 1 to a.size() r = r + a[i] + \";\" endFor\r\n"
      "  dt.setSourceRange(\"[Page] cities.csv\")\r\n"
      "  dt.setSourceFieldNamesFromFirst(True)\r\n"
      "  dt.setDest(w + \"\\\\Cities.db\", dtVandrel7)\r\n"
      "  dt.transferData()\r\n"
      "  return r + dt.getSourceRange()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ("TrueTrueTrueTrueTrueTrue", s.text("run", work.c_str()));
  // The first three parts are the listed ranges, each followed by ";". The last is getSourceRange
  // after the transfer: the page was set by its name and is answered as cells. A1 to B3 is one row
  // of names and the two cities.
  EXPECT_EQ("<all>;[Page] people.csv;[Page] cities.csv;cities.csv!A1..cities.csv!B3", s.text("ranges", work.c_str()));
  auto rows = [&](const char* table) { return testsupport::ZqeTableRows(db, work + "\\" + table); };
  // Comparing with the table that was exported checks the negative number, the fraction and the
  // whole price through each file format.
  EXPECT_EQ(rows("Two.db"), rows("Back.db"));
  EXPECT_EQ(rows("Two.db"), rows("Back1.db"));
  EXPECT_EQ(rows("Two.db"), rows("Back3.db"));
  EXPECT_EQ((std::vector<std::string>{"Boston|650000", "Denver|715000"}), rows("Cities.db"));
}

}  // namespace datatransfer_test
}  // namespace kelsystest
