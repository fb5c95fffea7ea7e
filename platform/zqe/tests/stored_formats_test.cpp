// Tables and the configuration file as the i386 build wrote them (tests/data: ALLTYPES.DB,
// CUSTOMER.DB, SECRET.DB, zqe.cfg): the field and index descriptions, validity checks,
// referential-integrity rule, password and every field of every row read back equal, and
// the rules they carry still hold; the configuration written by this build has the bytes
// of the i386 file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "table_sample.h"
#include "testsupport/hostfiles.h"
#include "vrplat/hostpath.h"

using namespace tablesample;

namespace stored_formats_test {

// A field of a packed record, copied (the checks take their values by reference).
template <class T>
T Got(T value) {
  return value;
}

// VR_TEST_DATA must be set, because a std::string may not be built from the null pointer that
// getenv returns for an unset variable.
std::string DataFile(const std::string& name) { return std::string(std::getenv("VR_TEST_DATA")) + "/" + name; }

// The configuration names the folder of the lock files (NET DIR), which the engine sets to
// the home folder of the process that made the file: the i386 file named its own.
std::string WithNetDir(std::string text, const std::string& dir) {
  // The leading newline makes the key match only at the start of a line. It is 9 characters long:
  // found at 20, the folder begins at 29, and with the next newline at 40 the 11 characters
  // between them are replaced.
  const std::string key = "\nNET DIR=";
  size_t at = text.find(key);
  // A text without the entry is returned unchanged.
  if (at == std::string::npos) return text;
  size_t end = text.find('\n', at + key.size());
  return text.replace(at + key.size(), end - at - key.size(), dir);
}

// The tests insert rows, so each one gets fresh copies in a folder of its own and the stored files
// stay as they are.
class StoredTables : public ::testing::Test {
 protected:
  std::string dir;
  hZqeDb db = 0;

  void SetUp() override {
    char tmpl[] = "/tmp/zqefixXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    for (const char* t : {"ALLTYPES.DB", "CUSTOMER.DB", "SECRET.DB"}) {
      std::string bytes = vrtest::ReadHostFile(DataFile(t));
      // Stops at a file that could not be read or is empty, before the engine meets it as a
      // damaged table.
      ASSERT_FALSE(bytes.empty()) << t;
      vrtest::WriteHostFile(dir + "/" + t, bytes);
    }
    // A rule keeps the host path of the other table: the copies refer to each other.
    for (const char* t : {"ALLTYPES.DB", "CUSTOMER.DB"}) {
      sqlite3* s = nullptr;
      ASSERT_EQ(sqlite3_open((dir + "/" + t).c_str(), &s), SQLITE_OK);
      // Keeps the file name and swaps the folder. For '/x/CUSTOMER.DB' rtrim removes the
      // characters after the last slash and leaves '/x/', the outer replace takes that away, and
      // the new folder goes in front of 'CUSTOMER.DB'.
      std::string sql =
          "UPDATE zqe_refints SET other = '" + dir + "/' || replace(other, rtrim(other, replace(other, '/', '')), '')";
      EXPECT_EQ(sqlite3_exec(s, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      // The direct connection is closed before the engine opens the copies.
      sqlite3_close(s);
    }
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    std::string dos = vrplat::DosPathOf(dir);
    ASSERT_EQ(ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  }
  void TearDown() override {
    // The engine lets go of the tables before their folder is deleted. Passwords are not dropped
    // here, so a test that adds one drops it itself.
    ZqeExit();
    std::string cmd = "rm -rf '" + dir + "'";
    (void)system(cmd.c_str());
  }

  // A failed open is reported with EXPECT because the fatal ASSERT macros cannot be used in a
  // function that returns a value. The caller closes the cursor.
  hZqeCur Open(const char* table, const char* index = nullptr) {
    hZqeCur c = 0;
    EXPECT_EQ(ZqeOpenTable(db, table, "VANDREL", index, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK) << table;
    return c;
  }

  // Reads every record in the order of the cursor and compares it with the rows.
  void ExpectRows(hZqeCur c, const std::vector<SampleField>& fields, const std::vector<SampleRow>& rows) {
    // The rows must be given in the order of the cursor's index, and the fields in table order,
    // since both are matched by position.
    ZqeCursorProps p;
    ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
    DWORD count = 0;
    ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
    EXPECT_EQ(count, rows.size());
    std::vector<BYTE> rec(p.recBufSize);
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    for (size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(ZqeGetNextRecord(c, 0, rec.data(), nullptr), ZQE_OK) << "row " << r;
      for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(std::string("row ") + std::to_string(r) + ", field " + fields[i].name);
        const SampleValue& want = rows[r].values[i];
        // The engine counts fields from 1, the sample from 0.
        WORD f = WORD(i + 1);
        // Blob contents do not come through ZqeGetField: the blob is opened, measured, read and
        // freed with its own calls while its record is still in the buffer. The blank flag is not
        // checked for these fields.
        if (IsBlob(fields[i])) {
          ASSERT_EQ(ZqeOpenBlob(c, rec.data(), f, ZQE_BLOB_READONLY), ZQE_OK);
          DWORD size = 99;
          ASSERT_EQ(ZqeGetBlobSize(c, rec.data(), f, &size), ZQE_OK);
          std::string got(size, '\0');
          DWORD read = 0;
          // An empty blob is not read at all; the comparison below then expects empty bytes in the
          // sample.
          if (size) {
            ASSERT_EQ(ZqeGetBlob(c, rec.data(), f, 0, size, got.data(), &read), ZQE_OK);
          }
          EXPECT_EQ(got, want.bytes);
          EXPECT_EQ(ZqeFreeBlob(c, rec.data(), f), ZQE_OK);
          continue;
        }
        BYTE out[300];
        // Fills the buffer with a pattern, so that bytes which the engine fails to write do not
        // pass as zeros.
        std::memset(out, 0xA5, sizeof out);
        // The starting value is neither 0 nor 1, so a flag that was never set fails the check.
        WORD blank = 9;
        ASSERT_EQ(ZqeGetField(c, f, rec.data(), out, &blank), ZQE_OK);
        EXPECT_EQ(blank, want.set ? 0 : 1);
        if (want.set) {
          // Compares as many bytes as the sample value has; what follows them in the buffer is
          // ignored.
          EXPECT_EQ(std::string(reinterpret_cast<char*>(out), want.bytes.size()), want.bytes);
        }
      }
    }
    // One more read must find the end, so the cursor delivers no rows beyond the expected ones.
    EXPECT_EQ(ZqeGetNextRecord(c, 0, rec.data(), nullptr), ZQE_EOF);
  }

  // Fills only the key, the quantity and the customer; the other fields stay as ZqeInitRecord
  // leaves them. The result is that of the insert alone, and closing the cursor afterwards does
  // not change it.
  ZqeResult InsertDetail(int32_t id, int32_t customer, int16_t qty) {
    hZqeCur c = Open("ALLTYPES.DB");
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    ZqeInitRecord(c, rec.data());
    ZqePutField(c, 1, rec.data(), &id);
    ZqePutField(c, 7, rec.data(), &qty);
    ZqePutField(c, 21, rec.data(), &customer);
    ZqeResult rc = ZqeInsertRecord(c, 0, rec.data());
    ZqeCloseCursor(&c);
    return rc;
  }
};

TEST_F(StoredTables, DescriptionsOfTheI386TablesReadBackEqual) {
  hZqeCur c = Open("ALLTYPES.DB");
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  std::vector<SampleField> fields = AllFields();
  EXPECT_EQ(Got(p.fields), fields.size());
  EXPECT_EQ(Got(p.indexes), 2);
  EXPECT_EQ(Got(p.valChecks), 2);
  EXPECT_EQ(Got(p.refIntChecks), 1);
  std::vector<ZqeFieldDesc> descs(p.fields);
  ASSERT_EQ(ZqeGetFieldDescs(c, descs.data()), ZQE_OK);
  for (size_t i = 0; i < fields.size() && i < descs.size(); ++i) {
    SCOPED_TRACE(fields[i].name);
    EXPECT_EQ(Got(descs[i].fieldNum), i + 1);
    EXPECT_STREQ(descs[i].name, fields[i].name);
    EXPECT_EQ(Got(descs[i].type), fields[i].type);
    EXPECT_EQ(Got(descs[i].subType), fields[i].subType);
    // A zero in the sample means that the first size is not compared.
    if (fields[i].units1) {
      EXPECT_EQ(Got(descs[i].units1), fields[i].units1);
    }
    EXPECT_EQ(Got(descs[i].units2), fields[i].units2);
  }
  ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);

  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenIndexList(db, "ALLTYPES.DB", nullptr, &list), ZQE_OK);
  ZqeIndexDesc ix[2];
  ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&ix[0]), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&ix[1]), nullptr), ZQE_OK);
  // The third read reuses ix[1], so the checks below rely on the call leaving the record alone
  // when it reports the end.
  EXPECT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&ix[1]), nullptr), ZQE_EOF);
  ZqeCloseCursor(&list);
  EXPECT_EQ(Got(ix[0].primary), 1);
  EXPECT_EQ(Got(ix[0].unique), 1);
  EXPECT_EQ(Got(ix[0].keyFieldCount), 1);
  EXPECT_EQ(Got(ix[0].keyFields[0]), 1);
  EXPECT_STREQ(ix[1].name, SecondaryIndex());
  EXPECT_EQ(Got(ix[1].primary), 0);
  EXPECT_EQ(Got(ix[1].unique), 0);
  EXPECT_EQ(Got(ix[1].caseInsensitive), 1);
  EXPECT_EQ(Got(ix[1].keyFieldCount), 1);
  EXPECT_EQ(Got(ix[1].keyFields[0]), 2);

  // The stored check and rule records, byte for byte.
  ASSERT_EQ(ZqeOpenVchkList(db, "ALLTYPES.DB", nullptr, &list), ZQE_OK);
  // In the order in which the list returns them: the check of the name, then that of the quantity.
  ZqeValCheckDesc wantChecks[2] = {NameCheck(), QtyCheck()};
  for (const ZqeValCheckDesc& want : wantChecks) {
    ZqeValCheckDesc got;
    ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&got), nullptr), ZQE_OK);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "check of field " << Got(want.fieldNum);
  }
  ZqeCloseCursor(&list);
  ASSERT_EQ(ZqeOpenRintList(db, "ALLTYPES.DB", nullptr, &list), ZQE_OK);
  ZqeRefIntDesc rule, want = CustomerRule();
  ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&rule), nullptr), ZQE_OK);
  ZqeCloseCursor(&list);
  EXPECT_STREQ(rule.name, want.name);
  EXPECT_EQ(Got(rule.kind), Got(want.kind));
  EXPECT_STREQ(rule.otherTable, want.otherTable);
  EXPECT_EQ(Got(rule.modifyRule), Got(want.modifyRule));
  EXPECT_EQ(Got(rule.deleteRule), Got(want.deleteRule));
  EXPECT_EQ(Got(rule.fieldCount), 1);
  // Field 21 of this table refers to field 1 of the customer table.
  EXPECT_EQ(Got(rule.thisFields[0]), 21);
  EXPECT_EQ(Got(rule.otherFields[0]), 1);
}

TEST_F(StoredTables, RowsOfTheI386TablesReadBackEqualInEveryIndex) {
  hZqeCur c = Open("ALLTYPES.DB");
  ExpectRows(c, AllFields(), AllRows());
  ZqeCloseCursor(&c);
  // The secondary index in the order the i386 build reads it: the blank name first, and
  // "second" before the name that starts with 0xC9.
  c = Open("ALLTYPES.DB", SecondaryIndex());
  std::vector<SampleRow> all = AllRows();
  // The same three rows, reversed. The letter s is 0x73, or 0x53 in upper case, and both are below
  // 0xC9, so "second" comes ahead of the accented name.
  ExpectRows(c, AllFields(), {all[2], all[1], all[0]});
  ZqeCloseCursor(&c);
  c = Open("CUSTOMER.DB");
  ExpectRows(c, CustomerFields(), CustomerRows());
  ZqeCloseCursor(&c);
}

TEST_F(StoredTables, ChecksRulesAndPasswordOfTheI386TablesHold) {
  // The customer is the one accepted two lines down, so the quantity of 2000 is the only reason
  // for the refusal.
  EXPECT_EQ(InsertDetail(10, 2, 2000), ZQE_MAXVALERR);
  EXPECT_EQ(InsertDetail(11, 99, 5), ZQE_FOREIGNKEYERR);
  EXPECT_EQ(InsertDetail(12, 2, 5), ZQE_OK);
  // Depends on the insert before it: key 12 now exists, and the second record with that key is
  // refused.
  EXPECT_EQ(InsertDetail(12, 1, 6), ZQE_KEYVIOL);
  // The next auto-increment number continues after the stored ones.
  hZqeCur c = Open("ALLTYPES.DB");
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ASSERT_EQ(ZqeSetToEnd(c), ZQE_OK);
  // ZqeSetToEnd stands behind the last record, so the prior one is the record with key 12 that was
  // just inserted.
  ASSERT_EQ(ZqeGetPriorRecord(c, 0, rec.data(), nullptr), ZQE_OK);
  int32_t seq = 0;
  ASSERT_EQ(ZqeGetField(c, 11, rec.data(), &seq, nullptr), ZQE_OK);
  // Three rows were stored, so 4 also shows that the refused inserts of keys 10 and 11 used up no
  // number.
  EXPECT_EQ(seq, 4);
  ZqeCloseCursor(&c);

  hZqeCur secret = 0;
  // Called directly and not through Open, which would report the expected refusal as a failure.
  EXPECT_EQ(ZqeOpenTable(db, "SECRET.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &secret),
            ZQE_NOTABLERIGHTS);
  ASSERT_EQ(ZqeAddPassword(Password()), ZQE_OK);
  secret = Open("SECRET.DB");
  ExpectRows(secret, SecretFields(), SecretRows());
  ZqeCloseCursor(&secret);
  // TearDown does not drop passwords, so this one is removed here.
  ZqeDropPassword(nullptr);
}

TEST(StoredConfiguration, FileOfTheI386BuildReadsBackAndIsWrittenWithItsBytes) {
  // The configuration lies in the home folder and not in a temporary one, so this test removes it
  // before it starts and again at the end.
  std::string file = vrplat::VandrelHome() + "/zqe.cfg";
  std::string fixture = WithNetDir(vrtest::ReadHostFile(DataFile("zqe.cfg")), vrplat::DosPathOf(vrplat::VandrelHome()));
  // Makes sure that the stored file was really read and holds the alias, before anything is
  // compared with it.
  ASSERT_NE(fixture.find("[DATABASES\\FIXTURE\\DB INFO]"), std::string::npos);

  // Written by this build: from the defaults, the alias added and saved.
  unlink(file.c_str());
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  EXPECT_EQ(WriteConfiguration(), ZQE_OK);
  // The engine is shut down before the file is read back, and the next ZqeInit then starts afresh
  // with the file put there below.
  ZqeExit();
  EXPECT_EQ(vrtest::ReadHostFile(file), fixture);

  // Read by this build.
  vrtest::WriteHostFile(file, fixture);
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ZqeFieldDesc descs[40];
  // Room for 40 values of 128 bytes. Each description's offset tells where its value starts in
  // this buffer.
  BYTE values[40 * 128];
  WORD count = 0;
  ASSERT_EQ(ZqeCfgGetValues(0, "DATABASES\\FIXTURE\\DB INFO", &count, descs, values), ZQE_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(descs[0].name, "TYPE");
  EXPECT_STREQ(reinterpret_cast<char*>(values) + descs[0].offset, AliasType());
  EXPECT_STREQ(descs[1].name, "PATH");
  EXPECT_STREQ(reinterpret_cast<char*>(values) + descs[1].offset, AliasPath());
  ASSERT_EQ(ZqeCfgGetValues(0, "SYSTEM\\INIT", &count, descs, values), ZQE_OK);
  bool language = false;
  // Looks the entry up by name, so its position in the section does not matter; if it is missing,
  // language stays false and the check fails.
  for (WORD i = 0; i < count; ++i)
    if (std::strcmp(descs[i].name, "LANGDRIVER") == 0)
      language = std::strcmp(reinterpret_cast<char*>(values) + descs[i].offset, "ANSI1252") == 0;
  EXPECT_TRUE(language);
  ZqeExit();
  unlink(file.c_str());
}

}  // namespace stored_formats_test
