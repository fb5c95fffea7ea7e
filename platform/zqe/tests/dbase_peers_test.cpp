// dBASE tables that other programs write and read: the letters of their code pages, wide
// numbers, deleted records with their memos, a memo holding the end mark, and the code-page
// byte of the tables the engine writes.
//
// The fixtures in tests/data were written once by those programs:
// - PY850.DBF/.DBT and PY866.DBF/.DBT by python3-dbf (dbase III tables, codepage 'cp850' and
//   'cp866'): NAME C(16) [QTY N(5,0)] NOTES M, three records each, the second deleted, each
//   with a memo (the last of PY866 an empty one).
// - GDAL1251.DBF by ogr2ogr from a CSV file of three rows (-f "ESRI Shapefile" -lco
//   ENCODING=LDID/201 -oo AUTODETECT_TYPE=YES): name C(80), value N(24,15), count N(9,0).
#include <fstream>

#include "dbf.h"
#include "langdrv.h"
#include "testsupport/hostfiles.h"
#include "zqe_fixture.h"

namespace dbase_peers_test {

using namespace zqetest;

class DbasePeers : public ZqeDir {
 protected:
  void CopyFixture(const char* name) {
    std::string bytes = vrtest::ReadHostFile(std::string(std::getenv("VR_TEST_DATA")) + "/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  hZqeCur OpenD(const char* name) {
    hZqeCur c = 0;
    EXPECT_EQ(ZqeOpenTable(db, name, "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK) << name;
    return c;
  }
  static std::string DriverOf(hZqeCur c) {
    ZqeCursorProps p;
    EXPECT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
    return p.langDriver;
  }
  // A text field of the record in UTF-8, through the table's driver.
  static std::string Utf8(hZqeCur c, Rec& r, WORD f) {
    std::string t = r.Text(f);
    return zqe::DriverToUtf8(zqe::FindDriver(DriverOf(c).c_str()), t.data(), t.size());
  }
  // A memo in UTF-8 ("" for none).
  static std::string Memo(hZqeCur c, Rec& r, WORD f) {
    if (r.IsBlank(f)) return "";
    EXPECT_EQ(ZqeOpenBlob(c, r.data(), f, ZQE_BLOB_READONLY), ZQE_OK);
    DWORD size = 0, got = 0;
    EXPECT_EQ(ZqeGetBlobSize(c, r.data(), f, &size), ZQE_OK);
    std::string out(size, '\0');
    if (size) EXPECT_EQ(ZqeGetBlob(c, r.data(), f, 0, size, out.data(), &got), ZQE_OK);
    EXPECT_EQ(ZqeFreeBlob(c, r.data(), f), ZQE_OK);
    out.resize(got);
    return zqe::DriverToUtf8(zqe::FindDriver(DriverOf(c).c_str()), out.data(), out.size());
  }
  static void PutUtf8(hZqeCur c, Rec& r, WORD f, const std::string& utf8) {
    std::string t = zqe::Utf8ToDriver(zqe::FindDriver(DriverOf(c).c_str()), utf8.data(), utf8.size());
    r.PutText(f, t.c_str());
  }
  static ZqeResult PutMemo(hZqeCur c, Rec& r, WORD f, const std::string& bytes) {
    if (ZqeResult e = ZqeOpenBlob(c, r.data(), f, ZQE_BLOB_READWRITE)) return e;
    if (ZqeResult e = ZqeTruncateBlob(c, r.data(), f, 0)) return e;
    return ZqePutBlob(c, r.data(), f, 0, DWORD(bytes.size()), bytes.data());
  }
  // Makes a dBASE table with optional parameters (LANGDRIVER, LEVEL).
  ZqeResult CreateD(const char* name, std::vector<ZqeFieldDesc> fields,
                    const std::vector<std::pair<const char*, const char*>>& options) {
    std::vector<ZqeFieldDesc> descs;
    std::string values;
    for (auto& [key, value] : options) {
      ZqeFieldDesc d = Fld(key, ZQE_FLD_ALPHA, 0, 32);
      d.offset = WORD(values.size());
      d.length = WORD(std::strlen(value) + 1);
      values += std::string(value) + '\0';
      descs.push_back(d);
    }
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "DBASE");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.optParamCount = WORD(descs.size());
    b.optParamDescs = descs.data();
    b.optParamValues = values.data();
    return ZqeCreateTable(db, 1, &b);
  }
  // The records of a table as python3-dbfread reads them (or only its deleted ones), one
  // line each; empty when the reader is missing (the caller skips).
  std::string ReadByDbfread(const char* name, bool deleted = false) {
    if (system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) return "";
    std::string out = dir + "/dbfread.txt";
    std::string cmd = std::string(
                          "/usr/bin/python3 -c \"import dbfread,sys\nt = dbfread.DBF(sys.argv[1], "
                          "char_decode_errors='strict')\nfor r in t") +
                      (deleted ? ".deleted" : "") +
                      ":\n print('|'.join(repr(v) if isinstance(v, float) else str(v) for v in r.values()))\" '" +
                      dir + "/" + name + "' > '" + out + "'";
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return vrtest::ReadHostFile(out);
  }
};

// The driver comes from the header's code-page byte; every text and memo reads in it, and
// GDAL's N(24,15) numbers read as doubles.
TEST_F(DbasePeers, TablesOfOtherProgramsReadInTheirCodePages) {
  struct Case {
    const char* file;
    const char* driver;
    std::vector<std::string> names, memos;  // the records not deleted
    WORD memoField;
  } cases[] = {
      {"PY850.DBF", "OEM850", {"Müller", "Çelik"}, {"première note", "third"}, 3},
      {"PY866.DBF", "OEM866", {"Москва", "Київ"}, {"столица", ""}, 2},
      {"GDAL1251.DBF", "ANSI1251", {"София", "Жук", "Эхо"}, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    CopyFixture(k.file);
    std::string memo = std::string(k.file).substr(0, std::strlen(k.file) - 3) + "DBT";
    if (k.memoField) CopyFixture(memo.c_str());
    hZqeCur c = OpenD(k.file);
    ASSERT_TRUE(c);
    EXPECT_EQ(DriverOf(c), k.driver);
    Rec r(c);
    std::vector<std::string> names, memos;
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
      names.push_back(Utf8(c, r, 1));
      if (k.memoField) memos.push_back(Memo(c, r, k.memoField));
    }
    EXPECT_EQ(names, k.names);
    EXPECT_EQ(memos, k.memos);
    ZqeCloseCursor(&c);
  }
  hZqeCur c = OpenD("GDAL1251.DBF");
  ASSERT_TRUE(c);
  Rec r(c);
  const double values[] = {3.14159265358979, -0.000123456789, 12345678.125};
  const LONG counts[] = {7, -12, 0};
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_DOUBLE_EQ(r.Get<double>(2), values[i]);
    EXPECT_EQ(r.Get<LONG>(3), counts[i]);
  }
  // Written back: as many digits as a double holds, then zeros; a value past the width is
  // refused and the record stays as it was.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put<double>(2, 12.3);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put<double>(2, 1e10);
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_INVALIDPARAM);
  ZqeCloseCursor(&c);
  std::string bytes = vrtest::ReadHostFile(dir + "/GDAL1251.DBF");
  std::string fixture = vrtest::ReadHostFile(std::string(std::getenv("VR_TEST_DATA")) + "/GDAL1251.DBF");
  const size_t headerLength = 32 + 3 * 32 + 1, recordLength = 1 + 80 + 24 + 9;
  EXPECT_EQ(bytes.substr(headerLength + 81, 24), "      12.300000000000000");
  EXPECT_EQ(bytes.substr(headerLength + recordLength, recordLength), fixture.substr(headerLength + recordLength, recordLength));
  std::string theirs = ReadByDbfread("GDAL1251.DBF");
  if (theirs.empty()) GTEST_SKIP() << "python3-dbfread is missing (tools/install-deps.sh installs it)";
  EXPECT_EQ(theirs, "София|12.3|7\nЖук|-0.000123456789|-12\nЭхо|12345678.125|0\n");
}

// With deleted records shown, a deleted record's memo reads as stored, can be changed, and
// a move by record number lands on it; without, its number finds nothing and the numbers
// of the others are theirs.
TEST_F(DbasePeers, DeletedRecordsKeepTheirMemosAndTheirNumbers) {
  CopyFixture("PY850.DBF");
  CopyFixture("PY850.DBT");
  hZqeCur c = OpenD("PY850.DBF");
  ASSERT_TRUE(c);
  Rec r(c);
  ZqeRecProps p;
  auto at = [&](DWORD n) {
    ZqeResult e = ZqeSetToRecordNo(c, n);
    if (e) return std::to_string(e);
    EXPECT_EQ(ZqeGetRecord(c, 0, r.data(), &p), ZQE_OK);
    return Utf8(c, r, 1) + (p.deleted ? "*" : "") + "@" + std::to_string(p.phyRecNum) + " " + Memo(c, r, 3);
  };
  EXPECT_EQ(at(1), "Müller@1 première note");
  EXPECT_EQ(at(2), std::to_string(ZQE_NOTFOUND));
  EXPECT_EQ(at(3), "Çelik@3 third");
  EXPECT_EQ(at(4), std::to_string(ZQE_EOF));
  ASSERT_EQ(ZqeSetProp(c, ZQE_PROP_CURSOFTDEL, 1), ZQE_OK);
  EXPECT_EQ(at(2), "Ørsted*@2 deleted memo Ø");
  EXPECT_EQ(at(3), "Çelik@3 third");
  std::vector<std::string> walk;
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  while (ZqeGetNextRecord(c, 0, r.data(), &p) == ZQE_OK) walk.push_back(Utf8(c, r, 1) + " " + Memo(c, r, 3));
  EXPECT_EQ(walk, (std::vector<std::string>{"Müller première note", "Ørsted deleted memo Ø", "Çelik third"}));
  // The deleted record's memo changed: written, and the record stays deleted.
  ASSERT_EQ(ZqeSetToRecordNo(c, 2), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(PutMemo(c, r, 3, "new text"), ZQE_OK);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  ZqeFreeBlob(c, r.data(), 3);
  EXPECT_EQ(at(2), "Ørsted*@2 new text");
  ZqeCloseCursor(&c);
  std::string theirs = ReadByDbfread("PY850.DBF", true);
  if (theirs.empty()) GTEST_SKIP() << "python3-dbfread is missing (tools/install-deps.sh installs it)";
  EXPECT_EQ(theirs, "Ørsted|2|new text\n");
}

// dBASE III memos end at the end mark and have no length: a text holding one is refused
// with the engine's code for a value the field cannot hold, and no record is left behind;
// dBASE IV memos keep their length and store it whole.
TEST_F(DbasePeers, AMemoHoldingTheEndMarkIsRefusedInDbaseIIIAndWholeInIV) {
  const std::string text("before\x1A" "after\x1A\x1A" "end", 17);
  struct Case {
    const char* table;
    const char* level;
    BYTE version;
    bool whole;
  } cases[] = {{"M3.DBF", "3", 0x83, false}, {"M4.DBF", "4", 0x8B, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.table);
    ASSERT_EQ(CreateD(k.table, {Fld("NAME", ZQE_FLD_ALPHA, 0, 8), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)},
                      {{"LEVEL", k.level}}),
              ZQE_OK);
    EXPECT_EQ(BYTE(vrtest::ReadHostFile(dir + "/" + k.table)[0]), k.version);
    hZqeCur c = OpenD(k.table);
    ASSERT_TRUE(c);
    Rec r(c);
    r.PutText(1, "first");
    ASSERT_EQ(PutMemo(c, r, 2, text), ZQE_OK);
    EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), k.whole ? ZQE_OK : ZQE_INVALIDPARAM);
    ZqeFreeBlob(c, r.data(), 2);
    DWORD count = 9;
    ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
    EXPECT_EQ(count, k.whole ? 1u : 0u);
    if (k.whole) {
      ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
      ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
      EXPECT_EQ(Memo(c, r, 2), text);
    } else {
      // A record there already keeps its memo when the new text is refused.
      r.Clear();
      r.PutText(1, "second");
      ASSERT_EQ(PutMemo(c, r, 2, "plain"), ZQE_OK);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
      ZqeFreeBlob(c, r.data(), 2);
      ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
      ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
      ASSERT_EQ(PutMemo(c, r, 2, text), ZQE_OK);
      EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_INVALIDPARAM);
      ZqeFreeBlob(c, r.data(), 2);
      ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
      ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
      EXPECT_EQ(Memo(c, r, 2), "plain");
    }
    ZqeCloseCursor(&c);
  }
  // The reader takes the length word for the text's alone and reads the 8 bytes after it
  // too (here the block's zero fill): the text up to them is whole.
  std::string theirs = ReadByDbfread("M4.DBF");
  if (theirs.empty()) GTEST_SKIP() << "python3-dbfread is missing (tools/install-deps.sh installs it)";
  EXPECT_EQ(theirs, "first|" + text + std::string(8, '\0') + "\n");
}

// A table the engine makes carries its driver's code-page byte, and other programs read its
// letters in that page.
TEST_F(DbasePeers, TheEngineWritesTheCodePageByteOfItsDriver) {
  struct Case {
    const char* table;
    const char* driver;
    BYTE codePage;
    const char* name;
  } cases[] = {
      {"W850.DBF", "OEM850", 0x02, "Ærø Ñandú"},
      {"W866.DBF", "OEM866", 0x26, "Щука ёж"},
      {"W1251.DBF", "ANSI1251", 0xC9, "Їжак Ґанок"},
      {"W437.DBF", "ascii", 0x01, "Bébé"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.table);
    ASSERT_EQ(CreateD(k.table, {Fld("NAME", ZQE_FLD_ALPHA, 0, 20)}, {{"LANGDRIVER", k.driver}}), ZQE_OK);
    EXPECT_EQ(BYTE(vrtest::ReadHostFile(dir + "/" + k.table)[29]), k.codePage);
    hZqeCur c = OpenD(k.table);
    ASSERT_TRUE(c);
    EXPECT_EQ(DriverOf(c), k.driver);
    Rec r(c);
    PutUtf8(c, r, 1, k.name);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    ZqeCloseCursor(&c);
    std::string theirs = ReadByDbfread(k.table);
    if (theirs.empty()) continue;
    EXPECT_EQ(theirs, std::string(k.name) + "\n");
  }
}

// Case tables of the new pages: every capital and small letter pairs within the page.
TEST_F(DbasePeers, TheDriversOfTheOtherPagesKnowTheirLetters) {
  struct Case {
    const char* driver;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"OEM850", "àéîõüçøæ", "ÀÉÎÕÜÇØÆ"},
      {"OEM852", "ąčęłńőšźż", "ĄČĘŁŃŐŠŹŻ"},
      {"OEM866", "абвгдеёжяўї", "АБВГДЕЁЖЯЎЇ"},
      {"ANSI1250", "ąčęłńőšźżť", "ĄČĘŁŃŐŠŹŻŤ"},
      {"ANSI1251", "абвгдеёжяґєіїў", "АБВГДЕЁЖЯҐЄІЇЎ"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.driver);
    const zqe::LangDriver* d = zqe::FindDriver(k.driver);
    ASSERT_TRUE(d);
    bool lost = false;
    std::string low = zqe::Utf8ToDriver(d, k.lower, std::strlen(k.lower), &lost);
    EXPECT_FALSE(lost);
    std::string up = zqe::Utf8ToDriver(d, k.upper, std::strlen(k.upper), &lost);
    EXPECT_FALSE(lost);
    ASSERT_EQ(low.size(), up.size());
    for (size_t i = 0; i < low.size(); i++) {
      EXPECT_EQ(zqe::DriverUpper(d, BYTE(low[i])), BYTE(up[i])) << i;
      EXPECT_EQ(zqe::DriverLower(d, BYTE(up[i])), BYTE(low[i])) << i;
      EXPECT_TRUE(zqe::DriverIsLetter(d, BYTE(low[i]))) << i;
    }
    EXPECT_EQ(zqe::DriverCompare(d, low.c_str(), up.c_str(), low.size(), true), 0);
    EXPECT_NE(zqe::DriverCompare(d, low.c_str(), up.c_str(), low.size(), false), 0);
  }
}

// Numbers of a key expression are held in range before they become integers: a crafted
// width or place takes the bound.
TEST(DbaseKeys, CraftedNumbersOfAKeyTakeTheirBounds) {
  zqe::dbf::Header h;
  h.fields = {{"N", 'N', 10, 2, 0}, {"NAME", 'C', 10, 0, 0}};
  zqe::dbf::BuildHeader(h);
  struct Case {
    const char* expr;
    int length;
  } cases[] = {
      {"STR(N, 99999999999999999999999, 3)", 64},
      {"STR(N, 5, 99999999999999999999999)", 5},
      {"STR(N, -99999999999999999999999)", 1},
      {"SUBSTR(NAME, 99999999999999999999999, 2)", 2},
      {"SUBSTR(NAME, 2, -99999999999999999999999) + NAME", 10},
  };
  for (const Case& k : cases) {
    zqe::dbf::KeyExpr e;
    std::string error;
    ASSERT_TRUE(zqe::dbf::ParseKey(k.expr, h, e, &error)) << k.expr << ": " << error;
    EXPECT_EQ(e.length, k.length) << k.expr;
  }
}

}  // namespace dbase_peers_test
