// Table descriptions as stored files hold them (tests/data: DESCRIBE.DB, DESCMAST.DB): the
// fields, indexes, validity checks, referential-integrity rules, passwords and family
// members of each table read back equal to the description they were written from, and
// its checks, rule and rights still hold.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../src/rowcodec.h"
#include "description_sample.h"
#include "vrplat/hostpath.h"

using namespace descsample;

namespace stored_descriptions_test {

// Returns the value by copy, since gtest's comparisons bind their arguments by reference and a
// reference cannot be bound to a misaligned member of a packed record.
template <class T>
T Got(T value) {
  return value;
}

// The environment variable VR_TEST_DATA must be set before the tests run: its value goes straight
// into a std::string, which may not be built from a null pointer.
std::string DataFile(const std::string& name) { return std::string(std::getenv("VR_TEST_DATA")) + "/" + name; }

// Copies through memory in binary mode, so the bytes stay as they are. A source that cannot be
// opened gives false before the target is touched; an existing target is replaced.
bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << s.str();
  return bool(out);
}

// Each test works on its own copies in a fresh folder, so the records that a test inserts do not
// reach the stored files or the next test.
class StoredDescriptions : public ::testing::Test {
 protected:
  std::string dir;
  hZqeDb db = 0;

  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zqedescXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    for (const char* f : {"DESCRIBE.DB", "DESCMAST.DB", "DESCRIBE.FRM", "DESCRIBE.RPT"})
      ASSERT_TRUE(CopyFile(DataFile(f), dir + "/" + f)) << f;
    // Rules and lookups keep the host path of the other table: the copies refer to each other.
    for (const char* t : {"DESCRIBE.DB", "DESCMAST.DB"}) {
      sqlite3* s = nullptr;
      ASSERT_EQ(sqlite3_open((dir + "/" + t).c_str(), &s), SQLITE_OK);
      // Cuts a path down to its file name. For '/a/b/T.DB' the inner replace gives the characters
      // 'abT.DB', rtrim strips those from the right until it meets a slash and leaves '/a/b/', and
      // the outer replace removes that folder, leaving 'T.DB'. A name without a slash comes
      // through unchanged.
      const std::string base = "replace(%c, rtrim(%c, replace(%c, '/', '')), '')";
      for (const char* col : {"other", "lookup"}) {
        std::string b = base;
        // Puts the column name in place of each %c. The loop ends because neither column name
        // contains %c itself.
        for (size_t at; (at = b.find("%c")) != std::string::npos;) b.replace(at, 2, col);
        std::string table = std::strcmp(col, "other") == 0 ? "zqe_refints" : "zqe_valchecks";
        // The WHERE clause leaves empty names empty; without it a check that has no lookup table
        // would get the bare folder as one.
        std::string sql = "UPDATE " + table + " SET " + col + " = '" + dir + "/' || " + b + " WHERE " + col + " <> ''";
        // Lookup paths are rewritten in DESCRIBE.DB only; in DESCMAST.DB just the rules are
        // changed.
        if (table == "zqe_valchecks" && std::strcmp(t, "DESCMAST.DB") == 0) continue;
        EXPECT_EQ(sqlite3_exec(s, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << t << " " << col;
      }
      // The direct SQLite connection is closed before the engine opens the same files below.
      sqlite3_close(s);
    }
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    // The engine is given the folder as a DOS path, while the SQLite calls above use the host
    // path.
    std::string dos = vrplat::DosPathOf(dir);
    ASSERT_EQ(ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  }
  void TearDown() override {
    // Passwords are dropped and the engine is shut down before the folder with its open tables is
    // removed.
    ZqeDropPassword(nullptr);
    ZqeExit();
    std::string cmd = "rm -rf '" + dir + "'";
    (void)system(cmd.c_str());
  }

  // Every record of a list cursor, as bytes of the record size.
  std::vector<std::string> Records(hZqeCur list, size_t size) {
    // Takes over the cursor and closes it. The engine is not told the buffer's size, so size must
    // be that of the record this list delivers. Any result other than ZQE_OK ends the loop, which
    // is why the callers check how many records came back before they compare them.
    std::vector<std::string> out;
    std::string rec(size, '\0');
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(rec.data()), nullptr) == ZQE_OK) out.push_back(rec);
    ZqeCloseCursor(&list);
    return out;
  }
  // T has to be the record type that belongs to the list function passed in, as its size sets the
  // buffer for each read. A list that fails to open is reported and comes back empty.
  template <class T>
  std::vector<T> List(ZqeResult (*open)(hZqeDb, const char*, const char*, hZqeCur*), const char* table) {
    hZqeCur list = 0;
    EXPECT_EQ(open(db, table, nullptr, &list), ZQE_OK) << table;
    std::vector<T> out;
    if (!list) return out;
    for (const std::string& r : Records(list, sizeof(T))) {
      T v;
      // The bytes are copied into a T instead of being cast in place, because the string's buffer
      // is not a T object.
      std::memcpy(&v, r.data(), sizeof v);
      out.push_back(v);
    }
    return out;
  }

  // Compares the fields by position, so want must list them in table order. The table is opened by
  // its name in the database folder and the cursor is closed at the end.
  void ExpectFields(const char* table, const std::vector<tablesample::SampleField>& want, WORD indexes) {
    hZqeCur c = 0;
    ASSERT_EQ(ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &c), ZQE_OK) << table;
    ZqeCursorProps p;
    ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
    EXPECT_EQ(Got(p.fields), want.size());
    EXPECT_EQ(Got(p.indexes), indexes);
    std::vector<ZqeFieldDesc> descs(p.fields);
    ASSERT_EQ(ZqeGetFieldDescs(c, descs.data()), ZQE_OK);
    // Bounded by both lists: a differing count has already been reported above, and the loop must
    // not read past the shorter one.
    for (size_t i = 0; i < want.size() && i < descs.size(); ++i) {
      SCOPED_TRACE(std::string(table) + " " + want[i].name);
      EXPECT_EQ(Got(descs[i].fieldNum), i + 1);
      EXPECT_STREQ(descs[i].name, want[i].name);
      EXPECT_EQ(Got(descs[i].type), want[i].type);
      EXPECT_EQ(Got(descs[i].subType), want[i].subType);
      // A zero in the sample means that the first size is not compared for this field.
      if (want[i].units1) {
        EXPECT_EQ(Got(descs[i].units1), want[i].units1);
      }
      EXPECT_EQ(Got(descs[i].units2), want[i].units2);
    }
    ZqeCloseCursor(&c);
  }

  // The order of the indexes counts too: the first one listed is compared with the first one
  // wanted, and so on.
  void ExpectIndexes(const char* table, const std::vector<ZqeIndexDesc>& want) {
    std::vector<ZqeIndexDesc> got = List<ZqeIndexDesc>(ZqeOpenIndexList, table);
    ASSERT_EQ(got.size(), want.size()) << table;
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(std::string(table) + " index " + want[i].name);
      const ZqeIndexDesc &g = got[i], &w = want[i];
      EXPECT_STREQ(g.name, w.name);
      EXPECT_EQ(Got(g.primary), Got(w.primary));
      EXPECT_EQ(Got(g.unique), Got(w.unique));
      EXPECT_EQ(Got(g.caseInsensitive), Got(w.caseInsensitive));
      EXPECT_EQ(Got(g.maintained), Got(w.maintained));
      // Fatal on a mismatch, because the loops below use the wanted count to index the key fields
      // of both descriptions.
      ASSERT_EQ(Got(g.keyFieldCount), Got(w.keyFieldCount));
      bool anyDesc = false;
      // Tells which form the wanted index uses. With descFields {0, 1} the second key field alone
      // must be descending; with {0, 0} and descending set, both must be, since the index's own
      // flag then stands for each field.
      for (WORD k = 0; k < w.keyFieldCount; ++k) anyDesc = anyDesc || w.descFields[k];
      for (WORD k = 0; k < w.keyFieldCount; ++k) {
        EXPECT_EQ(Got(g.keyFields[k]), Got(w.keyFields[k])) << "key field " << k;
        // A direction per field, or the index's own for all of them.
        WORD dir = anyDesc ? w.descFields[k] : w.descending;
        // Directions are compared as zero or nonzero, so the exact nonzero value that the engine
        // returns does not matter.
        EXPECT_EQ(Got(g.descFields[k]) != 0, dir != 0) << "direction of key field " << k;
      }
      if (!anyDesc) {
        EXPECT_EQ(Got(g.descending) != 0, w.descending != 0);
      }
    }
  }
};

// The stored records put every field at its offset with its width, low byte first.
TEST(StoredRowCodec, FieldsKeepTheirOffsetsWidthsAndByteOrder) {
  using namespace zqe::rowcodec;
  // Reads a little-endian number of width bytes, starting from its highest byte: 02 01 at offset 0
  // gives 0x0102. The at() call throws when the record is shorter than expected.
  auto le = [](const std::vector<BYTE>& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | b.at(at + size_t(i));
    return v;
  };
  // The bytes within each number differ, so swapped bytes or a field stored at a neighbouring
  // offset change what is read back.
  ZqeValCheckDesc v = descsample::Check(0x0102);
  v.required = 0x0304;
  v.hasMax = 0x0506;
  // Marks the last byte of the 256, to show that the value is stored in its full width.
  v.maxValue[255] = 0x77;
  std::strcpy(v.picture, "#-##");
  v.lookupType = 0x0A0B0C0D;
  std::strcpy(v.lookupTable, "LOOK.DB");
  std::vector<BYTE> b = EncodeValCheck(v);
  ASSERT_EQ(b.size(), kValCheckSize);
  EXPECT_EQ(le(b, 0, 2), 0x0102u);
  EXPECT_EQ(le(b, 2, 2), 0x0304u);
  EXPECT_EQ(le(b, 6, 2), 0x0506u);
  // maxValue starts at offset 266, so its last byte is at 521.
  EXPECT_EQ(b[266 + 255], 0x77);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[778])), "#-##");
  EXPECT_EQ(le(b, 954, 4), 0x0A0B0C0Du);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[958])), "LOOK.DB");
  // The whole record is compared after the round trip, which also covers the fields that have no
  // offset check above.
  ZqeValCheckDesc back = DecodeValCheck(b.data(), b.size());
  EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
  // A short record reads as zero past its end.
  back = DecodeValCheck(b.data(), 3);
  EXPECT_EQ(Got(back.fieldNum), 0x0102);
  EXPECT_EQ(Got(back.required), 0x04);
  EXPECT_EQ(Got(back.lookupType), 0u);
  back = DecodeValCheck(nullptr, 0);
  EXPECT_EQ(Got(back.fieldNum), 0);

  ZqeRefIntDesc r = descsample::DetailRule();
  r.number = 0x0201;
  r.kind = 0x11223344;
  r.modifyRule = 0x55667788;
  r.deleteRule = 0x01020304;
  r.fieldCount = 2;
  // Entry 0 keeps the sample's field 21, so the checks at offsets 309 and 311 see two different
  // neighbours.
  r.thisFields[1] = 0x0A0B;
  // The last of the 16 entries lies beyond fieldCount, which is 2. Finding it at 341 + 15 * 2 =
  // 371 shows that the full array is stored and not just the entries in use.
  r.otherFields[15] = 0x0C0D;
  b = EncodeRefInt(r);
  ASSERT_EQ(b.size(), kRefIntSize);
  EXPECT_EQ(le(b, 0, 2), 0x0201u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[2])), "MasterRule");
  EXPECT_EQ(le(b, 34, 4), 0x11223344u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[38])), descsample::MasterTable());
  EXPECT_EQ(le(b, 299, 4), 0x55667788u);
  EXPECT_EQ(le(b, 303, 4), 0x01020304u);
  EXPECT_EQ(le(b, 307, 2), 2u);
  EXPECT_EQ(le(b, 311, 2), 0x0A0Bu);
  EXPECT_EQ(le(b, 309, 2), 21u);
  EXPECT_EQ(le(b, 341, 2), 1u);
  EXPECT_EQ(le(b, 371, 2), 0x0C0Du);
  ZqeRefIntDesc rback = DecodeRefInt(b.data(), b.size());
  EXPECT_EQ(std::memcmp(&rback, &r, sizeof r), 0);

  // Each right takes four bytes, so three of them make 12 and the third starts at offset 8.
  const DWORD codes[3] = {0, 1, 0x02000001};
  b = EncodeFieldRights(codes, 3);
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ(le(b, 8, 4), 0x02000001u);
  EXPECT_EQ(FieldRightAt(b, 1), 1u);
  EXPECT_EQ(FieldRightAt(b, 2), 0x02000001u);
  EXPECT_EQ(FieldRightAt(b, 3), 0u);  // past the stored ones: read and write
  // Leaves 11 bytes, so the entry at index 2, which needs bytes 8 to 11, is incomplete.
  b.pop_back();
  EXPECT_EQ(FieldRightAt(b, 2), 0u);  // a cut entry is none
}

TEST_F(StoredDescriptions, FieldsAndIndexesReadBackEqual) {
  ASSERT_EQ(ZqeAddPassword(MasterPassword()), ZQE_OK);
  // The expected number of indexes comes from the same sample list that ExpectIndexes compares one
  // by one below.
  ExpectFields(DetailTable(), DetailFields(), WORD(DetailIndexes().size()));
  ExpectFields(MasterTable(), MasterFields(), WORD(MasterIndexes().size()));
  ExpectIndexes(DetailTable(), DetailIndexes());
  ExpectIndexes(MasterTable(), MasterIndexes());
}

TEST_F(StoredDescriptions, ChecksRulesPasswordsAndMembersReadBackEqual) {
  // Closed without a password: nothing of the description shows.
  hZqeCur list = 0;
  // This has to run before the password is added, as the same call succeeds afterwards.
  EXPECT_EQ(ZqeOpenVchkList(db, DetailTable(), nullptr, &list), ZQE_TABLEENCRYPTED);
  ASSERT_EQ(ZqeAddPassword(MasterPassword()), ZQE_OK);

  // The stored check records, byte for byte.
  std::vector<ZqeValCheckDesc> checks = List<ZqeValCheckDesc>(ZqeOpenVchkList, DetailTable());
  std::vector<ZqeValCheckDesc> wantChecks = DetailChecks();
  ASSERT_EQ(checks.size(), wantChecks.size());
  for (size_t i = 0; i < checks.size(); ++i)
    EXPECT_EQ(std::memcmp(&checks[i], &wantChecks[i], sizeof checks[i]), 0)
        << "check of field " << Got(wantChecks[i].fieldNum);

  // The rule on both sides: as given on the detail, with the field lists swapped on the master.
  std::vector<ZqeRefIntDesc> rules = List<ZqeRefIntDesc>(ZqeOpenRintList, DetailTable());
  std::vector<ZqeRefIntDesc> back = List<ZqeRefIntDesc>(ZqeOpenRintList, MasterTable());
  ASSERT_EQ(rules.size(), 1u);
  ASSERT_EQ(back.size(), 1u);
  ZqeRefIntDesc want = DetailRule();
  // Compares the complete record, so unused name bytes and unused field entries have to match as
  // well.
  EXPECT_EQ(std::memcmp(&rules[0], &want, sizeof want), 0);
  const ZqeRefIntDesc& m = back[0];
  EXPECT_EQ(Got(m.number), 1);
  EXPECT_STREQ(m.name, want.name);
  EXPECT_EQ(Got(m.kind), 0u);
  EXPECT_EQ(Got(m.modifyRule), Got(want.modifyRule));
  EXPECT_EQ(Got(m.deleteRule), Got(want.deleteRule));
  EXPECT_EQ(Got(m.fieldCount), 1);
  // Field 21 of the detail refers to field 1 of the master, so seen from the master field 1 is its
  // own and 21 is the other table's.
  EXPECT_EQ(Got(m.thisFields[0]), 1);
  EXPECT_EQ(Got(m.otherFields[0]), 21);
  std::string detailName = m.otherTable;
  // Only the end of the name is compared, so a folder in front of it makes no difference.
  EXPECT_EQ(detailName.substr(detailName.size() - std::strlen(DetailTable())), DetailTable());

  // The auxiliary passwords' rights, without their passwords.
  std::vector<ZqeSecDesc> secs = List<ZqeSecDesc>(ZqeOpenSecurityList, DetailTable());
  std::vector<ZqeSecDesc> wantSecs = DetailPasswords();
  ASSERT_EQ(secs.size(), wantSecs.size());
  for (size_t i = 0; i < secs.size(); ++i) {
    SCOPED_TRACE("password " + std::to_string(i + 1));
    EXPECT_EQ(Got(secs[i].number), i + 1);
    EXPECT_EQ(Got(secs[i].tableRights), Got(wantSecs[i].tableRights));
    EXPECT_EQ(Got(secs[i].familyRights), Got(wantSecs[i].familyRights));
    // An empty string stands where the password would be; the rights around it are still filled
    // in.
    EXPECT_EQ(secs[i].password[0], 0);
    EXPECT_EQ(std::memcmp(secs[i].fieldRights, wantSecs[i].fieldRights, sizeof secs[i].fieldRights), 0);
  }

  // The family: the table, then its members in the order they were entered.
  std::vector<ZqeFamilyRec> family = List<ZqeFamilyRec>(ZqeOpenFamilyList, DetailTable());
  std::vector<std::pair<std::string, DWORD>> members = DetailMembers();
  // The list may hold more entries than the table and its entered members; only these leading ones
  // are compared.
  ASSERT_GE(family.size(), members.size() + 1);
  EXPECT_STREQ(family[0].fileName, DetailTable());
  EXPECT_EQ(Got(family[0].kind), DWORD(ZQE_FML_TABLE));
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(std::string(family[i + 1].fileName), members[i].first);
    EXPECT_EQ(Got(family[i + 1].kind), members[i].second) << members[i].first;
  }
}

TEST_F(StoredDescriptions, StoredChecksRuleAndRightsHold) {
  ASSERT_EQ(ZqeAddPassword(MasterPassword()), ZQE_OK);
  hZqeCur master = 0;
  ASSERT_EQ(ZqeOpenTable(db, MasterTable(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &master), ZQE_OK);
  // The buffer is used again further down to read and delete a master record.
  std::vector<BYTE> mrec(512);
  ASSERT_EQ(ZqeInitRecord(master, mrec.data()), ZQE_OK);
  // Customer 5 must exist before any detail is inserted, because both the lookup and the rule on
  // field 21 need it.
  int32_t id = 5;
  ASSERT_EQ(ZqePutField(master, 1, mrec.data(), &id), ZQE_OK);
  ASSERT_EQ(ZqePutField(master, 2, mrec.data(), "five"), ZQE_OK);
  ASSERT_EQ(ZqeInsertRecord(master, 0, mrec.data()), ZQE_OK);
  ZqeCloseCursor(&master);

  hZqeCur c = 0;
  ASSERT_EQ(ZqeOpenTable(db, DetailTable(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK);
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  std::vector<BYTE> rec(p.recBufSize);
  // Each failing case breaks the one check it names and keeps its other values within range, so
  // the result code shows which check answered. The big values exceed 2147483647 and are therefore
  // held as uint32_t: 3999999999 is refused, while 4000000001 passes.
  struct Case {
    const char* what;
    int16_t qty;
    double weight;
    uint32_t big;
    int32_t customer;
    const char* name;
    ZqeResult want;
  } cases[] = {
      {"within every check", 3, 10.0, 4000000001u, 5, "Anna", ZQE_OK},
      {"below the minimum", -6, 10.0, 4000000002u, 5, "Bert", ZQE_MINVALERR},
      {"above the maximum", 1001, 10.0, 4000000003u, 5, "Carl", ZQE_MAXVALERR},
      {"a double above its maximum", 1, 99.75, 4000000004u, 5, "Dora", ZQE_MAXVALERR},
      {"an unsigned below its minimum", 1, 1.0, 3999999999u, 5, "Emil", ZQE_MINVALERR},
      {"a customer the lookup table lacks", 1, 1.0, 4000000005u, 6, "Fred", ZQE_NOTINLOOKUP},
  };
  int32_t key = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Resets the buffer, so that no value of the previous case is carried over.
    ASSERT_EQ(ZqeInitRecord(c, rec.data()), ZQE_OK);
    // The key also advances after a refused insert, so none of the cases repeats the key of
    // another.
    ++key;
    ASSERT_EQ(ZqePutField(c, 1, rec.data(), &key), ZQE_OK);
    ASSERT_EQ(ZqePutField(c, 2, rec.data(), k.name), ZQE_OK);
    ASSERT_EQ(ZqePutField(c, 7, rec.data(), &k.qty), ZQE_OK);
    ASSERT_EQ(ZqePutField(c, 8, rec.data(), &k.weight), ZQE_OK);
    ASSERT_EQ(ZqePutField(c, 19, rec.data(), &k.big), ZQE_OK);
    ASSERT_EQ(ZqePutField(c, 21, rec.data(), &k.customer), ZQE_OK);
    EXPECT_EQ(ZqeInsertRecord(c, 0, rec.data()), k.want);
  }
  // The default of the quantity fills a new record.
  ASSERT_EQ(ZqeInitRecord(c, rec.data()), ZQE_OK);
  int16_t qty = 0;
  // Neither 0 nor 1, so the check below passes only if the call has set it.
  WORD blank = 9;
  ASSERT_EQ(ZqeGetField(c, 7, rec.data(), &qty, &blank), ZQE_OK);
  EXPECT_EQ(blank, 0);
  EXPECT_EQ(qty, 1);
  ZqeCloseCursor(&c);

  // The rule keeps the master whose record has a detail.
  ASSERT_EQ(ZqeOpenTable(db, MasterTable(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &master), ZQE_OK);
  ASSERT_EQ(ZqeSetToBegin(master), ZQE_OK);
  // The record must be read first, as the delete works on the cursor's current record. The first
  // case stored a detail for customer 5, and that detail makes the delete fail.
  ASSERT_EQ(ZqeGetNextRecord(master, 0, mrec.data(), nullptr), ZQE_OK);
  EXPECT_EQ(ZqeDeleteRecord(master, mrec.data()), ZQE_DETAILRECORDSEXIST);
  ZqeCloseCursor(&master);

  // The reader reads, sees Name read-only and Born not at all.
  ASSERT_EQ(ZqeDropPassword(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeAddPassword("Reader1"), ZQE_OK);
  ASSERT_EQ(ZqeOpenTable(db, DetailTable(), "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &c), ZQE_OK);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  // Reading the record succeeds even though one of its fields is barred; the refusal comes from
  // ZqeGetField for that field.
  ASSERT_EQ(ZqeGetNextRecord(c, 0, rec.data(), nullptr), ZQE_OK);
  char name[32] = {};
  EXPECT_EQ(ZqeGetField(c, 2, rec.data(), name, &blank), ZQE_OK);
  EXPECT_STREQ(name, "Anna");
  int32_t born = 0;
  EXPECT_EQ(ZqeGetField(c, 3, rec.data(), &born, &blank), ZQE_NOFIELDRIGHTS);
  ZqeCloseCursor(&c);
}

}  // namespace stored_descriptions_test
