// Delimited text as other programs write it, imported into new tables and exported again:
// quoted line breaks and quotes, a byte-order mark, a field longer than any text field, codes
// with leading zeros, and columns of mixed values. Every value is read back through the engine,
// and the export is read with Python's csv module against the file it came from.
#include <cstdio>
#include <cstring>
#include <string>

#include "xferfixture.h"

namespace textcorpus_test {

using testsupport::ZqeField;

// A field's value as text: text and memos whole, numbers in their shortest form.
std::string ValueOf(hZqeCur c, const ZqeFieldDesc& d, std::vector<BYTE>& rec) {
  // A memo is read and returned here, before the fixed buffer below comes into play, since its
  // length is known only from the record. A memo that will not open gives a marker text instead of
  // "", so it cannot pass for an empty one.
  if (d.type == ZQE_FLD_BLOB) {
    std::string text;
    if (ZqeOpenBlob(c, rec.data(), d.fieldNum, ZQE_BLOB_READONLY) != ZQE_OK) return "<no blob>";
    DWORD size = 0, read = 0;
    ZqeGetBlobSize(c, rec.data(), d.fieldNum, &size);
    text.resize(size);
    if (size) ZqeGetBlob(c, rec.data(), d.fieldNum, 0, size, text.data(), &read);
    ZqeFreeBlob(c, rec.data(), d.fieldNum);
    // Cut to the bytes really delivered, so a short read shows up as a shorter value. For a memo
    // of size 0 nothing is fetched, read stays 0 and the result is "".
    text.resize(read);
    return text;
  }
  // Scratch room for one value that is not a BLOB. ZqeGetField is not told this size, so a field
  // type with values above 512 bytes would need a larger buffer.
  std::vector<BYTE> value(512);
  WORD blank = 0;
  // A blank field reads as "", which is how the expected rows write an empty column. A failed read
  // gives the same text.
  if (ZqeGetField(c, d.fieldNum, rec.data(), value.data(), &blank) || blank) return "";
  char text[64] = "";
  switch (d.type) {
    case ZQE_FLD_ALPHA: return reinterpret_cast<char*>(value.data());
    case ZQE_FLD_SHORT: std::snprintf(text, sizeof text, "%d", int(*reinterpret_cast<SHORT*>(value.data()))); break;
    case ZQE_FLD_LONG: std::snprintf(text, sizeof text, "%ld", long(*reinterpret_cast<LONG*>(value.data()))); break;
    // Fifteen significant digits decide how expected numbers must be spelled: 0.0000001 reads as
    // 1e-07, 10 as 10 and 0.5 as 0.5.
    case ZQE_FLD_NUMBER: std::snprintf(text, sizeof text, "%.15g", *reinterpret_cast<double*>(value.data())); break;
    // The type number becomes the value, so a field of an unforeseen type fails the row comparison
    // and shows in its message.
    default: return "<type " + std::to_string(d.type) + ">";
  }
  return text;
}

// Runs the engines through the record t and reads tables back as text. Import, Export and Append
// each begin with Record(), so counts and side table names of a run must be looked at before the
// next one starts. Read here takes a table and hides the base fixture's Read, which returns a
// file's bytes; tests that need the bytes write XferTest::Read.
class TextCorpusTest : public XferTest {
 protected:
  // Values stand in field order: rows[i][k] belongs to fields[k].
  struct Table {
    std::vector<ZqeFieldDesc> fields;
    std::vector<std::vector<std::string>> rows;
  };
  Table Read(const std::string& name) {
    Table out;
    hZqeCur c = 0;
    // A table that cannot be opened comes back with no fields and no rows, so callers check the
    // sizes before they index.
    if (ZqeOpenTable(db, Dos(name).c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &c)) return out;
    ZqeCursorProps p{};
    ZqeGetCursorProps(c, &p);
    // Both buffers take their size from the cursor's properties: one descriptor for each field,
    // and one record of recBufSize bytes that every pass of the loop reuses.
    out.fields.resize(p.fields);
    ZqeGetFieldDescs(c, out.fields.data());
    std::vector<BYTE> rec(p.recBufSize);
    // Any code but ZQE_OK ends the loop, the end of the table and an error alike; an early stop
    // shows as missing rows.
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      std::vector<std::string> row;
      for (const ZqeFieldDesc& d : out.fields) row.push_back(ValueOf(c, d, rec));
      out.rows.push_back(row);
    }
    ZqeCloseCursor(&c);
    return out;
  }
  WORD Import(const std::string& file, const std::string& table, LONG tableType, bool names) {
    Record();
    SetFile(file, 15);
    SetTable(table, tableType);
    t->Separator = ',';
    t->Delimiter = '"';
    t->FieldNamesFromFirst = names;
    // 1 is the ANSI setting and 0 the OEM one; an export also takes 2 for UTF-8. Tests of the
    // other settings fill the record themselves instead of calling these helpers.
    t->TextCharSet = 1;
    t->Problems = 1;
    return BdtDoImportEngine(t);
  }
  WORD Export(const std::string& table, const std::string& file, bool names) {
    Record();
    SetTable(table, 0);
    SetFile(file, 15);
    t->Separator = ',';
    t->Delimiter = '"';
    t->FieldNamesFromFirst = names;
    t->TextCharSet = 1;
    return BdtDoExportEngine(t);
  }
  // A delimited file appended to an existing table, with a problems table and, when asked
  // for, a key-violation table.
  WORD Append(const std::string& file, const std::string& table, bool keyViol = false) {
    // The separator is left as Record() sets it. With Append set the table keeps its own fields,
    // so values have to fit them, whereas Import lets the file decide the fields.
    Record();
    SetFile(file, 15);
    SetTable(table, 10);
    t->Delimiter = '"';
    t->Append = 1;
    t->Problems = 1;
    t->KeyViol = keyViol;
    return BdtDoImportEngine(t);
  }
  // A side table of the private folder, by the full name the record holds.
  Table SideTable(const char* full) {
    const std::string name = full;
    // Keeps the part from the last backslash on: a name ending in \PROBLEM1.db becomes
    // ../priv\PROBLEM1.db, relative to the folder Dos() works in. A name without a backslash would
    // make substr throw.
    return Read("../priv" + name.substr(name.find_last_of('\\')));
  }
  // Python's csv module reads both files ("utf-8-sig" takes a byte-order mark for what it is;
  // the export is in the ANSI code page) and prints the difference, "" when they are equal.
  std::string CsvDifference(const std::string& original, const std::string& exported) {
    const std::string script = Host("compare.py");
    // The export puts a 0x1A after its name line; the script drops the first one that follows a
    // line end, so that it does not become part of the first value. newline='' keeps line breaks
    // inside quotes as they are. Printed values are cut to 40 characters because of the very long
    // ones, and the row counts come last because zip stops at the shorter file.
    Write("compare.py",
          "import csv, io, sys\n"
          "def rows(path, encoding):\n"
          "    data = open(path, 'rb').read().decode(encoding).replace('\\r\\n\\x1a', '\\r\\n', 1)\n"
          "    return list(csv.reader(io.StringIO(data, newline='')))\n"
          "a = rows(sys.argv[1], 'utf-8-sig')\n"
          "b = rows(sys.argv[2], 'cp1252')\n"
          "if a != b:\n"
          "    for x, y in zip(a, b):\n"
          "        if x != y: print([v[:40] for v in x], '!=', [v[:40] for v in y])\n"
          "    print(len(a), 'rows against', len(b))\n");
    const std::string out = Host("compare.txt");
    // Error output goes to the same file, so a Python traceback ends up in the failure message.
    const std::string command = "python3 '" + script + "' '" + Host(original) + "' '" + Host(exported) + "' > '" +
                                out + "' 2>&1";
    const int rc = system(command.c_str());
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    // The script ends with 0 even when the files differ; only its output tells. A failed run gets
    // a prefix, so it can never return "" and count as equal.
    return rc == 0 ? s.str() : "python3 failed: " + s.str();
  }
};

// One expected field. The subtype is 0 except for a memo.
struct Field {
  const char* name;
  WORD type, subType;
};

// One file and the table it must become. The rows hold the bytes as the table stores them, in the
// ANSI code page, whatever the encoding of the text.
struct Case {
  const char* what;
  std::string text;
  bool names;
  std::vector<Field> fields;
  std::vector<std::vector<std::string>> rows;
};

// The text repeats every 97 words, which is 669 characters (10 words of 6 and 87 of 7), so blocks
// of 4096 or 32768 bytes put in the wrong place would change it. 149 rounds and 47 more words make
// exactly 100000, so the value ends in a blank that must survive too.
std::string LongValue() {
  std::string v;
  for (int i = 0; v.size() < 100000; ++i) v += "word" + std::to_string(i % 97) + ' ';
  v.resize(100000);
  return v;
}

TEST_F(TextCorpusTest, CasesImportWholeAndExportTheSameText) {
  const std::string longValue = LongValue();
  // A column becomes a number only if every value would print again as it was written. 08123 would
  // come back as 8123, 2E3 as 2000, and twenty digits exceed the fifteen kept, so these columns
  // are text; 1e-07 prints as itself, so Small is a number. 70000 is too large for a short and
  // makes B a long, and the single abc makes all of A text.
  const std::vector<Case> cases = {
      {"quoted line breaks",
       "\"Name\",\"Note\",\"Qty\"\r\n\"Ann\",\"line one\r\nline two\",3\r\n\"Bob\",\"a\nb\",4\r\n\"Cy\",\"\",5\r\n",
       true,
       {{"Name", ZQE_FLD_ALPHA, 0}, {"Note", ZQE_FLD_ALPHA, 0}, {"Qty", ZQE_FLD_SHORT, 0}},
       {{"Ann", "line one\r\nline two", "3"}, {"Bob", "a\nb", "4"}, {"Cy", "", "5"}}},
      {"quoted quotes and separators",
       "Name,Quote\r\nAnn,\"She said \"\"hi, there\"\"\"\r\nBob,\"\"\"\"\r\n",
       true,
       {{"Name", ZQE_FLD_ALPHA, 0}, {"Quote", ZQE_FLD_ALPHA, 0}},
       {{"Ann", "She said \"hi, there\""}, {"Bob", "\""}}},
      {"byte-order mark",
       "\xEF\xBB\xBFName,City\r\nAnn,K\xC3\xB6ln\r\nBob,Paris\r\n",
       true,
       {{"Name", ZQE_FLD_ALPHA, 0}, {"City", ZQE_FLD_ALPHA, 0}},
       {{"Ann", "K\xF6ln"}, {"Bob", "Paris"}}},
      {"a field of 100 000 characters",
       "Id,Text\r\n1,short\r\n2,\"" + longValue + "\"\r\n",
       true,
       {{"Id", ZQE_FLD_SHORT, 0}, {"Text", ZQE_FLD_BLOB, ZQE_SUB_MEMO}},
       {{"1", "short"}, {"2", longValue}}},
      {"zip codes and other numbers that are text",
       "Zip,Phone,Sci,Big,Plain\r\n08123,+1,1e5,12345678901234567890,10\r\n02134,+44,2E3,1,0.5\r\n90210,7,3,2,-3\r\n",
       true,
       {{"Zip", ZQE_FLD_ALPHA, 0},
        {"Phone", ZQE_FLD_ALPHA, 0},
        {"Sci", ZQE_FLD_ALPHA, 0},
        {"Big", ZQE_FLD_ALPHA, 0},
        {"Plain", ZQE_FLD_NUMBER, 0}},
       {{"08123", "+1", "1e5", "12345678901234567890", "10"},
        {"02134", "+44", "2E3", "1", "0.5"},
        {"90210", "7", "3", "2", "-3"}}},
      {"numbers written with an exponent where a number prints with one",
       "Small,Huge,Code\r\n1e-07,1e+300,2E3\r\n2.5e-10,-1.5e+20,1e5\r\n0.5,3,7\r\n",
       true,
       {{"Small", ZQE_FLD_NUMBER, 0}, {"Huge", ZQE_FLD_NUMBER, 0}, {"Code", ZQE_FLD_ALPHA, 0}},
       {{"1e-07", "1e+300", "2E3"}, {"2.5e-10", "-1.5e+20", "1e5"}, {"0.5", "3", "7"}}},
      {"mixed columns",
       "A,B,C\r\n1,70000,x\r\n2.5,12,\r\nabc,3,7\r\n",
       true,
       {{"A", ZQE_FLD_ALPHA, 0}, {"B", ZQE_FLD_LONG, 0}, {"C", ZQE_FLD_ALPHA, 0}},
       {{"1", "70000", "x"}, {"2.5", "12", ""}, {"abc", "3", "7"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // n is raised while the first name is built and then used for the second, so both carry the
    // same number. Each case has its own files and table, and none meets the leftovers of another.
    const std::string file = "in" + std::to_string(++n) + ".csv", table = "T" + std::to_string(n) + ".db";
    Write(file, c.text);
    ASSERT_EQ(0, Import(file, table, 10, c.names)) << ::testing::PrintToString(Errors());
    // Checked before the export below, which starts a new record. The unary plus hands the check a
    // copy of the value rather than a reference to the field.
    EXPECT_EQ(0, +t->ProblemsCount);
    Table got = Read(table);
    // Ends the test on a wrong field count, since the loop indexes both lists by k.
    ASSERT_EQ(c.fields.size(), got.fields.size());
    for (size_t k = 0; k < c.fields.size(); ++k) {
      EXPECT_STREQ(c.fields[k].name, got.fields[k].name) << k;
      EXPECT_EQ(c.fields[k].type, got.fields[k].type) << c.fields[k].name;
      EXPECT_EQ(c.fields[k].subType, got.fields[k].subType) << c.fields[k].name;
    }
    EXPECT_EQ(c.rows, got.rows);
    // The table exported again reads as the same values.
    const std::string out = "out" + std::to_string(n) + ".csv";
    ASSERT_EQ(0, Export(table, out, c.names)) << ::testing::PrintToString(Errors());
    // Parsed values are compared, not bytes: the export puts quotes around text that the source
    // may have written bare, such as Ann.
    EXPECT_EQ("", CsvDifference(file, out));
  }
  Errors();
}

TEST_F(TextCorpusTest, ALongValueInADbaseTableIsAMemo) {
  const std::string longValue = LongValue();
  Write("long.csv", "Id,Text\r\n1,\"" + longValue + "\"\r\n");
  // The table is named without an extension; type 4 makes it Long.dbf, the name read back below.
  ASSERT_EQ(0, Import("long.csv", "Long", 4, true)) << ::testing::PrintToString(Errors());
  Table got = Read("Long.dbf");
  ASSERT_EQ(2u, got.fields.size());
  EXPECT_EQ(ZQE_FLD_BLOB, got.fields[1].type);
  EXPECT_EQ(ZQE_SUB_MEMO, got.fields[1].subType);
  ASSERT_EQ(1u, got.rows.size());
  EXPECT_EQ(longValue, got.rows[0][1]);
  Errors();
}

TEST_F(TextCorpusTest, AValueLongerThanAnExistingFieldGoesWholeToTheProblems) {
  const std::string longValue = LongValue();
  std::vector<ZqeFieldDesc> fields = {ZqeField("Name", ZQE_FLD_ALPHA, 5), ZqeField("Code", ZQE_FLD_SHORT)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Fixed.db", fields, {}));
  // Bobby has exactly the field's 5 characters and is stored; Cynthia with 7 is not. The lines
  // around the long one show that a problem does not stop the import.
  Write("append.csv", "Ann,1\r\n\"" + longValue + "\",2\r\nBobby,3\r\nCynthia,4\r\n");
  ASSERT_EQ(0, Append("append.csv", "Fixed.db")) << ::testing::PrintToString(Errors());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"Ann", "1"}, {"Bobby", "3"}}), Read("Fixed.db").rows);
  EXPECT_EQ(2, +t->ProblemsCount);
  Table p = SideTable(t->ProblemsTable);
  // The source's two columns and one more for the reason.
  ASSERT_EQ(3u, p.fields.size());
  EXPECT_EQ(ZQE_FLD_BLOB, p.fields[0].type);  // the value is longer than a text field holds
  EXPECT_STREQ("Problem", p.fields[2].name);
  ASSERT_EQ(2u, p.rows.size());
  EXPECT_EQ(longValue, p.rows[0][0]);
  // This is the line's own Code, kept beside the value that did not fit; it is not a line number.
  EXPECT_EQ("2", p.rows[0][1]);
  EXPECT_EQ("Name: the value is longer than the field's 5 characters", p.rows[0][2]);
  EXPECT_EQ((std::vector<std::string>{"Cynthia", "4", "Name: the value is longer than the field's 5 characters"}),
            p.rows[1]);
  Errors();
}

TEST_F(TextCorpusTest, ARecordRefusedForItsKeyKeepsItsMemo) {
  const std::string longValue = LongValue();
  std::vector<ZqeFieldDesc> fields = {ZqeField("Id", ZQE_FLD_SHORT), ZqeField("Text", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Keyed.db", fields, {{"", {1}, true}}));
  // Both lines have the key 1, so the second is refused. Its memo begins with "again ", which
  // tells the two apart in the side table.
  Write("keyed.csv", "1,\"" + longValue + "\"\r\n1,\"again " + longValue + "\"\r\n");
  ASSERT_EQ(0, Append("keyed.csv", "Keyed.db", true)) << ::testing::PrintToString(Errors());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", longValue}}), Read("Keyed.db").rows);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "again " + longValue}}), SideTable(t->KeyViolTable).rows);
  Errors();
}

}  // namespace textcorpus_test

namespace textcorpus_test {

// A file of well-formed UTF-8 with letters beyond ASCII is UTF-8 whatever the record's
// character setting; a file of windows-1252 letters (no UTF-8) is read as before. Letters the
// table cannot hold are problems.
TEST_F(TextCorpusTest, Utf8WithoutAMarkIsReadAsUtf8InEitherCharacterSetting) {
  // Hides the Case of the namespace within this test. The city is given as file bytes, want as the
  // table's ANSI bytes, where 0x80 is the euro sign. In the windows-1252 case 0xF6 followed by a
  // plain letter is not well-formed UTF-8, so the character setting applies.
  struct Case {
    const char* what;
    std::string city;
    LONG charSet;
    std::string want;
    LONG problems;
  } cases[] = {
      {"UTF-8, ANSI setting", "K\xC3\xB6ln \xE2\x82\xAC", 1, "K\xF6ln \x80", 0},
      {"UTF-8, OEM setting", "K\xC3\xB6ln \xE2\x82\xAC", 0, "K\xF6ln \x80", 0},
      {"windows-1252, ANSI setting", "K\xF6ln \x80", 1, "K\xF6ln \x80", 0},
      {"UTF-8 the table cannot hold", "\xD0\x9C\xD0\xB8\xD1\x80", 1, "", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = "u" + std::to_string(++n) + ".csv", table = "U" + std::to_string(n) + ".db";
    Write(file, "Name,City\nAnn,Paris\nBob," + c.city + "\n");
    Record();
    SetFile(file, 15);
    SetTable(table, 0);
    t->Separator = ',';
    t->FieldNamesFromFirst = 1;
    t->TextCharSet = c.charSet;
    t->Problems = 1;
    ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
    EXPECT_EQ(c.problems, +t->ProblemsCount);
    const Table got = Read(table);
    ASSERT_EQ(2u, got.fields.size());
    EXPECT_STREQ("City", got.fields[1].name);
    // The whole record is held back, not just its city, so only Ann remains in the problem case.
    const auto want = c.problems ? std::vector<std::vector<std::string>>{{"Ann", "Paris"}}
                                 : std::vector<std::vector<std::string>>{{"Ann", "Paris"}, {"Bob", c.want}};
    EXPECT_EQ(want, got.rows);
  }
  Errors();
}

// An OEM text file and an ANSI table: letters both sets hold pass converted; a record with a
// letter the other side lacks is a problem, both ways (written with its stand-in on export,
// refused on import).
TEST_F(TextCorpusTest, LettersTheOtherSideLacksAreProblems) {
  // The last literal is split because a hex escape takes every hex digit after it: the a would
  // otherwise join \x8C. Only the first name has all its letters in the OEM set.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Towns.db", {ZqeField("Name", ZQE_FLD_ALPHA, 10)}, {},
                                              {{"K\xF6ln"}, {"Paris \x80"}, {"\x8C" "a \x80"}}));
  Record();
  SetTable("Towns.db", 0);
  SetFile("oem.csv", 15);
  t->Separator = ',';
  t->Delimiter = '"';
  t->TextCharSet = 0;
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(2, +t->ProblemsCount);
  EXPECT_EQ(3, +t->RecordsMoved);
  EXPECT_EQ(0u, XferTest::Read("oem.csv").find("\"K\x94ln\"\r\n"));
  // 0x94 is the OEM o with umlaut, and 0xC4 is a line-drawing character that the ANSI set lacks.
  // Neither sequence is well-formed UTF-8, so the file is read by the OEM setting.
  Write("in.csv", "Name,City\r\nAnn,K\x94ln\r\nBob,\xC4\xC4\r\n");
  Record();
  SetFile("in.csv", 15);
  SetTable("Back.db", 0);
  t->Separator = ',';
  t->FieldNamesFromFirst = 1;
  t->TextCharSet = 0;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(1, +t->ProblemsCount);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"Ann", "K\xF6ln"}}), Read("Back.db").rows);
  Errors();
}

// Asked for (TextCharSet 2), the export writes UTF-8, names and values, and reads back equal.
TEST_F(TextCorpusTest, ExportWritesUtf8WhenAskedAndReadsBack) {
  Write("in.csv", "Stadt,Preis\r\nK\xC3\xB6ln,\xE2\x82\xAC" "5\r\n");
  ASSERT_EQ(0, Import("in.csv", "Cities.db", 0, true)) << ::testing::PrintToString(Errors());
  // The field name itself has a letter beyond ASCII, so the name line has to be converted as well
  // as the values.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Names.db", {ZqeField("Stra\xDF" "e", ZQE_FLD_ALPHA, 10)}, {},
                                              {{"K\xF6ln \x80"}}));
  for (const char* table : {"Cities.db", "Names.db"}) {
    SCOPED_TRACE(table);
    Record();
    SetTable(table, 0);
    SetFile("out.csv", 15);
    t->Separator = ',';
    t->Delimiter = '"';
    t->FieldNamesFromFirst = 1;
    t->TextCharSet = 2;
    ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
    // The text starts directly with the quoted name, so the export writes no byte-order mark. The
    // sharp s, 0xDF in the table, becomes C3 9F in the file.
    const std::string want = std::string(table) == "Cities.db"
                                 ? "\"Stadt\",\"Preis\"\r\n\x1a\"K\xC3\xB6ln\",\"\xE2\x82\xAC" "5\"\r\n"
                                 : "\"Stra\xC3\x9F" "e\"\r\n\x1a\"K\xC3\xB6ln \xE2\x82\xAC\"\r\n";
    EXPECT_EQ(want, XferTest::Read("out.csv"));
  }
  Errors();
}

}  // namespace textcorpus_test
