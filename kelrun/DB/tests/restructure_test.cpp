// The Table's restructure: a field widened and a field added keep every record (read back with
// the stock sqlite3 shell), packing alone, option words in any case, the answers to the engine's
// questions, and a restructure killed part way that leaves the old table whole.
#include <signal.h>

#include <cstdio>

#include "dbfixture.h"
#include "kelrun/RTL/dynarray.h"
#include "testsupport/zqetables.h"

namespace keldbtest {
namespace restructure_test {

using namespace keldb;
using testsupport::ZqeField;

constexpr unsigned Tb = kelClassTable;
constexpr int tbRestructure = 70;

// The output of the stock sqlite3 shell on a file, without its last line break.
std::string Shell(const std::string& file, const std::string& sql) {
  const std::string command = "sqlite3 '" + file + "' \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class RestructureTest : public DbObjectTest {
 protected:
  // WIDE: Id (key) and Name A10, 300 records "R<id>"; FSTRUCT: Id, Name widened to A40 and a
  // new field City A20.
  void SetUp() override {
    DbObjectTest::SetUp();
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 300; ++i) rows.push_back({std::to_string(i), "R" + std::to_string(i)});
    ASSERT_EQ(ZQE_OK,
              testsupport::MakeZqeTable(db, "WIDE", {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 10)},
                                        {{"", {1}}}, rows));
    const std::vector<ZqeFieldDesc> structure{ZqeField("Field Name", ZQE_FLD_ALPHA, 31),
                                              ZqeField("Type", ZQE_FLD_ALPHA, 31), ZqeField("Size", ZQE_FLD_SHORT),
                                              ZqeField("Dec", ZQE_FLD_SHORT), ZqeField("Key", ZQE_FLD_ALPHA, 1)};
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                          db, "FSTRUCT", structure, {},
                          {{"Id", "I", "", "", "*"}, {"Name", "A", "40", "", ""}, {"City", "A", "20", "", ""}}));
  }
  bool Attach(Val& t, const char* name) {
    Val n(kelClassString), r(kelClassLogical);
    SetText(n, name);
    Call(Tb, 3, {t, n}, r);
    return static_cast<kelLogical*>(r.v())->value == 1;
  }
  long Restructure(Val& t, std::vector<std::pair<const char*, const char*>> options) {
    Val opts(kelClassDynArray);
    for (auto& [key, value] : options) {
      Val v(kelClassString);
      SetText(v, value);
      kelDynSetItem(opts, key, v);
    }
    return Call(Tb, tbRestructure, {t, opts});
  }
  // The size of each field of a table ("Id:0 Name:40").
  std::string Sizes(const char* table) {
    hZqeCur c = 0;
    if (ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return "none";
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<ZqeFieldDesc> f(p.fields);
    ZqeGetFieldDescs(c, f.data());
    ZqeCloseCursor(&c);
    std::string out;
    for (auto& d : f)
      out += (out.empty() ? "" : " ") + std::string(d.name) + ":" + std::to_string(d.type == 1 ? d.units1 : 0);
    return out;
  }
  std::string TableFile(const char* table) {
    for (const char* ext : {".DB", ".db"}) {
      const std::string p = hostRoot + "/work/" + table + ext;
      if (access(p.c_str(), F_OK) == 0) return p;
    }
    return hostRoot + "/work/" + table + ".DB";
  }
};

// A field widened from A10 to A40 and a field added: every record keeps its values, and the
// table file passes the stock shell's integrity check. The option word is given in lower case.
TEST_F(RestructureTest, AWidenedAndAnAddedFieldKeepEveryRecord) {
  Val t(Tb);
  ASSERT_TRUE(Attach(t, "WIDE"));
  EXPECT_EQ(1, Restructure(t, {{"fieldstruct", "FSTRUCT"}}));
  EXPECT_EQ("Id:0 Name:40 City:20", Sizes("WIDE"));
  EXPECT_EQ(300u, Count("WIDE"));
  const std::string file = TableFile("WIDE");
  EXPECT_EQ("ok", Shell(file, "PRAGMA integrity_check"));
  EXPECT_EQ("300", Shell(file, "SELECT count(*) FROM records"));
  // Every Name is the one it was; no City is set.
  EXPECT_EQ("300", Shell(file, "SELECT count(*) FROM records WHERE \\\"Name\\\" = 'R' || \\\"Id\\\""));
  EXPECT_EQ("0", Shell(file, "SELECT count(*) FROM records WHERE \\\"City\\\" IS NOT NULL"));
  EXPECT_TRUE(Codes().empty());
}

// The validity columns of a field structure add checks in a restructure; given a second time
// they replace the checks they gave. Every record stays.
TEST_F(RestructureTest, TheFieldStructuresChecksAreAddedAndGivenAgain) {
  const std::vector<ZqeFieldDesc> structure{
      ZqeField("Field Name", ZQE_FLD_ALPHA, 31), ZqeField("Type", ZQE_FLD_ALPHA, 31),
      ZqeField("Size", ZQE_FLD_SHORT),           ZqeField("Dec", ZQE_FLD_SHORT),
      ZqeField("Key", ZQE_FLD_ALPHA, 1),         ZqeField("_Required Value", ZQE_FLD_ALPHA, 1),
      ZqeField("_Min Value", ZQE_FLD_ALPHA, 255)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "VSTRUCT", structure, {},
                                              {{"Id", "I", "", "", "*", "", "1"}, {"Name", "A", "10", "", "", "T", ""}}));
  Val t(Tb);
  ASSERT_TRUE(Attach(t, "WIDE"));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(1, Restructure(t, {{"FIELDSTRUCT", "VSTRUCT"}})) << round << ::testing::PrintToString(Codes());
    hZqeCur list = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenVchkList(db, "WIDE", nullptr, &list));
    std::vector<std::pair<int, int>> checks;  // field, required
    ZqeValCheckDesc v;
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&v), nullptr) == ZQE_OK)
      checks.push_back({v.fieldNum, v.required});
    ZqeCloseCursor(&list);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}), checks) << round;
    EXPECT_EQ(300u, Count("WIDE"));
  }
}

// PACK alone rewrites the table with its own structure; an empty option list changes nothing;
// a Table that is not attached fails the method.
TEST_F(RestructureTest, PackAloneKeepsTheStructure) {
  Val t(Tb);
  ASSERT_TRUE(Attach(t, "WIDE"));
  EXPECT_EQ(1, Restructure(t, {{"PACK", "TRUE"}}));
  EXPECT_EQ("Id:0 Name:10", Sizes("WIDE"));
  EXPECT_EQ(300u, Count("WIDE"));
  EXPECT_EQ(1, Restructure(t, {}));
  Val loose(Tb), opts(kelClassDynArray);
  EXPECT_TRUE(Fails(Tb, tbRestructure, {loose, opts}));
  EXPECT_EQ((std::vector<DWORD>{35100, 35133}), Codes());
}

// The answers to the engine's questions: truncation is refused once PROBLEMS is given, other
// questions go on while warnings are not trapped; with WARNINGS each question is reported.
TEST_F(RestructureTest, TheQuestionsOfARestructureAreAnswered) {
  const std::vector<std::string> names{"Id", "Name"};
  struct Case {
    WORD code;
    bool warnings, problems;
    DWORD answer;
    std::vector<DWORD> reported;
  };
  for (const Case& k :
       {Case{0x3202, true, true, 5, {35219}}, Case{0x3202, true, false, 4, {35219}}, Case{0x3202, false, true, 5, {}},
        Case{0x2712, true, false, 4, {35220}}, Case{0x3201, true, false, 4, {35218}},
        Case{0x3205, true, false, 4, {35221}}, Case{0x2222, true, false, 4, {0x2222}},
        Case{0x2222, false, false, 4, {}}, Case{0, true, false, 4, {}}}) {
    clearStack();
    EXPECT_EQ(k.answer, kelRestructureAnswerFor(k.code, 2, k.warnings, k.problems, names)) << k.code;
    EXPECT_EQ(k.reported, Codes()) << k.code;
  }
}

// A restructure killed part way (the second process dies by SIGKILL while it copies the
// records) leaves the table whole: every record and the old structure, or the new one complete.
TEST_F(RestructureTest, AKilledRestructureLeavesTheTableWhole) {
  Create("BIG", 60000);
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back("KELDB_RESTRUCTURE_DIR=" + work);
  env.push_back("KELDB_RESTRUCTURE_HOST=" + hostRoot);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=RestructureVictim.*";
  char* argv[] = {self, filter.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(0, posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()));
  const std::string ready = hostRoot + "/ready";
  for (int i = 0; i < 600 && access(ready.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the restructure ended before it was killed";
  EXPECT_EQ(60000u, Count("BIG"));
  const std::string sizes = Sizes("BIG");
  EXPECT_TRUE(sizes == "Id:0 Name:20 Amount:0" || sizes == "Id:0 Name:40 Amount:0") << sizes;
  EXPECT_EQ("ok", Shell(TableFile("BIG"), "PRAGMA integrity_check"));
  // The table restructures afterwards as if nothing had happened.
  Val t(Tb);
  ASSERT_TRUE(Attach(t, "BIG"));
  EXPECT_EQ(1, Restructure(t, {{"PACK", "TRUE"}}));
  EXPECT_EQ(60000u, Count("BIG"));
}

// The second process of the test above: restructures BIG (Name widened) until it is killed.
TEST(RestructureVictim, WidensABigTable) {
  const char* dir = getenv("KELDB_RESTRUCTURE_DIR");
  if (!dir) GTEST_SKIP() << "runs only as the second process of the restructure test";
  ASSERT_EQ(0, chdir(getenv("KELDB_RESTRUCTURE_HOST")));
  ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
  hZqeDb d = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(dir, "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &d));
  std::vector<ZqeFieldDesc> f{ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 40),
                              ZqeField("Amount", ZQE_FLD_NUMBER)};
  std::vector<DWORD> ops(3, ZQE_CR_MODIFY);
  for (WORD i = 0; i < 3; ++i) f[i].fieldNum = WORD(i + 1);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "BIG");
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = 3;
  b.fields = f.data();
  b.fieldOps = ops.data();
  std::ofstream(std::string(getenv("KELDB_RESTRUCTURE_HOST")) + "/ready") << "1";
  // Again and again, between two widths, so that the kill finds it copying.
  for (int n = 0;; ++n) {
    f[1].units1 = n % 2 ? 20 : 40;
    ZqeDoRestructure(d, 1, &b, nullptr, nullptr, nullptr, 0);
  }
}

}  // namespace restructure_test
}  // namespace keldbtest
