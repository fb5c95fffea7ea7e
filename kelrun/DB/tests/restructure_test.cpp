// The Table's restructure: a field widened and a field added keep every record (read back with
// the stock sqlite3 shell), packing alone, option words in any case, the answers to the engine's
// questions, and a restructure killed part way (or failing) that leaves the old table whole,
// native and dBASE.
#include <dirent.h>
#include <signal.h>

#include <cstdio>
#include <iterator>

#include "dbfixture.h"
#include "dbscript.h"
#include "kelrun/RTL/dynarray.h"
#include "testsupport/child.h"
#include "testsupport/hostfiles.h"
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
  std::string out = testsupport::RunShell(command).output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The columns of a field-structure table: name, type, size, decimals, key mark.
std::vector<ZqeFieldDesc> FieldStructColumns() {
  return {ZqeField("Field Name", ZQE_FLD_ALPHA, 31), ZqeField("Type", ZQE_FLD_ALPHA, 31),
          ZqeField("Size", ZQE_FLD_SHORT), ZqeField("Dec", ZQE_FLD_SHORT), ZqeField("Key", ZQE_FLD_ALPHA, 1)};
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
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                          db, "FSTRUCT", FieldStructColumns(), {},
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
  std::string Sizes(const char* table, const char* type = "VANDREL") {
    hZqeCur c = 0;
    if (ZqeOpenTable(db, table, type, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return "none";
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
  // Runs the second process of these tests (a RestructureVictim test) with the extra
  // environment; answers its process id (0 when it could not be started).
  pid_t Victim(const char* test, std::vector<std::string> env) {
    env.push_back("KELDB_RESTRUCTURE_DIR=" + work);
    env.push_back("KELDB_RESTRUCTURE_HOST=" + hostRoot);
    const pid_t pid = testsupport::StartSelf(std::string("RestructureVictim.") + test, env);
    return pid > 0 ? pid : 0;
  }
  // Waits for the second process; true when it was killed. The folder it made goes.
  bool Reap(pid_t pid) {
    const int answer = testsupport::WaitChild(pid);
    const std::string ready = hostRoot + "/ready";
    std::string own;
    std::getline(std::ifstream(ready), own);
    if (own.rfind("/tmp/keldb", 0) == 0) vrtest::RemoveScratchFolder(own);
    unlink(ready.c_str());
    return answer == 128 + SIGKILL;
  }
  // The names in the work folder that a replacement of a table's files uses on the way.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> out;
    if (DIR* d = opendir((hostRoot + "/work").c_str())) {
      while (dirent* e = readdir(d))
        if (std::strchr(e->d_name, '~')) out.push_back(e->d_name);
      closedir(d);
    }
    std::sort(out.begin(), out.end());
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

// A restructure killed part way (the second process dies by SIGKILL while its Table.restructure
// copies the records) leaves the table whole: every record and the old structure, or the new one complete.
TEST_F(RestructureTest, AKilledRestructureLeavesTheTableWhole) {
  Create("BIG", 60000);
  for (const char* width : {"20", "40"})
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                          db, (std::string("FS") + width).c_str(), FieldStructColumns(), {},
                          {{"Id", "I", "", "", "*"}, {"Name", "A", width, "", ""}, {"Amount", "N", "", "", ""}}));
  const pid_t pid = Victim("WidensABigTable", {});
  ASSERT_NE(0, pid);
  const std::string ready = hostRoot + "/ready";
  for (int i = 0; i < 600 && access(ready.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past the first round
  kill(pid, SIGKILL);
  ASSERT_TRUE(Reap(pid)) << "the restructure ended before it was killed";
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

// PEOPLE.DBF: NAME (the key: the production index's PRIMARY tag) and a memo NOTE, 40 records
// N40 ... N01 in that order, each with the memo "note " and its name.
const char* const kPeopleScript =
    "proc make(x String) LongInt\r\n"
    "  var t Table tc TCursor i LongInt n String endVar\r\n"
    "  t = create \"PEOPLE.DBF\" with \"NAME\" : \"A10\", \"NOTE\" : \"M10\" key \"NAME\" endCreate\r\n"
    "  if not tc.open(\"PEOPLE.DBF\") then return -1 endIf\r\n"
    "  tc.edit()\r\n"
    "  for i from 1 to 40\r\n"
    "    n = \"N\" + format(\"W2,EZ\", 41 - i)\r\n"
    "    tc.insertRecord()\r\n"
    "    tc.NAME = n\r\n"
    "    tc.NOTE = \"note \" + n\r\n"
    "    if not tc.postRecord() then return -2 endIf\r\n"
    "  endFor\r\n"
    "  tc.close()\r\n"
    "  return 1\r\n"
    "endProc\r\n"
    // The records in the order of the index, with their memos: the number of records when
    // every one is as made.
    "proc check(x String) LongInt\r\n"
    "  var tc TCursor s String i LongInt endVar\r\n"
    "  if not tc.open(\"PEOPLE.DBF\") then return -1 endIf\r\n"
    "  if not tc.switchIndex(\"PEOPLE.MDX\", \"PRIMARY\") then return -2 endIf\r\n"
    "  i = 0\r\n"
    "  scan tc:\r\n"
    "    i = i + 1\r\n"
    "    if tc.NAME <> \"N\" + format(\"W2,EZ\", i) then return -100 - i endIf\r\n"
    "    s = tc.NOTE\r\n"
    "    if s <> \"note \" + tc.NAME then return -200 - i endIf\r\n"
    "  endScan\r\n"
    "  return i\r\n"
    "endProc\r\n";

class DbaseRestructureTest : public RestructureTest {
 protected:
  void SetUp() override {
    RestructureTest::SetUp();
    script = std::make_unique<DbScript>(kPeopleScript);
    ASSERT_EQ(script->errors, "") << "the compiler refuses the script";
    ASSERT_EQ(1, script->run("MAKE", ""));
    ASSERT_EQ("NAME:10 NOTE:0", Sizes("PEOPLE.DBF", "DBASE"));
  }
  // The table as made (40 records in the index's order, each with its memo) with NAME of
  // the width; no file of a replacement is left.
  void ExpectWhole(int width) {
    EXPECT_EQ(40, script->run("CHECK", ""));
    EXPECT_EQ("NAME:" + std::to_string(width) + " NOTE:0", Sizes("PEOPLE.DBF", "DBASE"));
    EXPECT_EQ(std::vector<std::string>{}, Leftovers());
  }
  // The bytes of the table's files.
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (const char* ext : {".DBF", ".DBT", ".MDX"}) {
      std::ifstream in(hostRoot + "/work/PEOPLE" + ext, std::ios::binary);
      out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
  }
  std::unique_ptr<DbScript> script;
};

// The engine's restructure of PEOPLE.DBF that widens NAME, as Table.restructure gives it.
ZqeResult WidenPeople(hZqeDb d, SHORT width) {
  std::vector<ZqeFieldDesc> f{ZqeField("NAME", ZQE_FLD_ALPHA, width), ZqeField("NOTE", ZQE_FLD_UNKNOWN)};
  std::vector<DWORD> ops{ZQE_CR_MODIFY, ZQE_CR_NOOP};
  for (WORD i = 0; i < 2; ++i) f[i].fieldNum = WORD(i + 1);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "PEOPLE.DBF");
  std::strcpy(b.tableType, "DBASE");
  b.fieldCount = 2;
  b.fields = f.data();
  b.fieldOps = ops.data();
  return ZqeDoRestructure(d, 1, &b, nullptr, nullptr, nullptr, 0);
}

// A dBASE restructure killed between the steps that replace the table's files (old files kept
// aside, new memo and index in, new .DBF in, index written for it, kept files dropped): the
// next open finds the old table whole (its memos and index), or, once the kept .DBF is gone,
// the new one. The table restructures afterwards.
TEST_F(DbaseRestructureTest, AKilledReplacementLeavesOneWholeTable) {
  for (int step = 1; step <= 6; ++step) {
    SCOPED_TRACE(step);
    const std::vector<std::string> before = Files();
    const pid_t pid = Victim("WidensTheDbaseTable", {"KELDB_RESTRUCTURE_KILL=" + std::to_string(step)});
    ASSERT_NE(0, pid);
    ASSERT_TRUE(Reap(pid)) << "the restructure was not stopped";
    EXPECT_EQ(step < 6 ? "NAME:10 NOTE:0" : "NAME:20 NOTE:0", Sizes("PEOPLE.DBF", "DBASE"));
    if (step < 6) EXPECT_TRUE(before == Files()) << "the old files are not as they were";
    EXPECT_EQ(40, script->run("CHECK", ""));
    if (step > 1) {  // once the .DBF was kept, the open put everything in order
      const std::vector<std::string> left =
          step < 6 ? std::vector<std::string>{} : std::vector<std::string>{"PEOPLE.DBT~old", "PEOPLE.MDX~old"};
      EXPECT_EQ(left, Leftovers());
    }
    // A restructure afterwards goes through and leaves nothing behind.
    ASSERT_EQ(ZQE_OK, WidenPeople(db, 10));
    ExpectWhole(10);
  }
}

// A step of the replacement that fails puts the old files back: the restructure fails and the
// old table stands whole; so does a real failure (a name the old memo is to be kept under is
// taken by a folder). Once nothing stands in the way, the restructure goes through.
TEST_F(DbaseRestructureTest, AFailedReplacementLeavesTheOldTableWhole) {
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    const std::vector<std::string> before = Files();
    ZqeTestSetReplacementStop('f', step);
    const ZqeResult r = WidenPeople(db, 20);
    ZqeTestSetReplacementStop(0, 0);
    EXPECT_NE(ZQE_OK, r);
    EXPECT_TRUE(before == Files()) << "the old files are not as they were";
    ExpectWhole(10);
  }
  const std::string taken = hostRoot + "/work/PEOPLE.DBT~old";
  ASSERT_EQ(0, mkdir(taken.c_str(), 0755));
  const std::vector<std::string> before = Files();
  EXPECT_NE(ZQE_OK, WidenPeople(db, 20));
  EXPECT_TRUE(before == Files()) << "the old files are not as they were";
  EXPECT_EQ(40, script->run("CHECK", ""));
  EXPECT_EQ("NAME:10 NOTE:0", Sizes("PEOPLE.DBF", "DBASE"));
  ASSERT_EQ(0, rmdir(taken.c_str()));
  EXPECT_EQ(ZQE_OK, WidenPeople(db, 20));
  ExpectWhole(20);
}

// The second process of the kill tests, started by Victim(): it works on the first process's
// tables, and tells its own folder in the file "ready" (for the first process to remove: this
// one ends killed).
class RestructureVictim : public RestructureTest {
 protected:
  void SetUp() override {
    dir = getenv("KELDB_RESTRUCTURE_DIR");
    host = getenv("KELDB_RESTRUCTURE_HOST");
    if (!dir || !host) GTEST_SKIP() << "runs only as the second process of the restructure tests";
    started = true;
    RestructureTest::SetUp();
    ASSERT_EQ(0, chdir(host));
    std::ofstream(std::string(host) + "/ready") << hostRoot;
  }
  void TearDown() override {
    if (started) RestructureTest::TearDown();
  }
  bool started = false;
  const char* dir = nullptr;
  const char* host = nullptr;
};

// Restructures BIG through Table.restructure again and again, between two widths of Name, so
// that the kill finds it copying.
TEST_F(RestructureVictim, WidensABigTable) {
  Val t(Tb);
  const std::string in = std::string(dir) + "\\";
  ASSERT_TRUE(Attach(t, (in + "BIG").c_str()));
  const std::string narrow = in + "FS20", wide = in + "FS40";
  for (int n = 0;; ++n) Restructure(t, {{"FIELDSTRUCT", n % 2 ? narrow.c_str() : wide.c_str()}});
}

// Restructures PEOPLE.DBF once (NAME widened), to be stopped on the way by the engine's test
// stop at the step the first process names.
TEST_F(RestructureVictim, WidensTheDbaseTable) {
  if (const char* step = getenv("KELDB_RESTRUCTURE_KILL")) ZqeTestSetReplacementStop('k', std::atoi(step));
  hZqeDb d = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(dir, "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &d));
  WidenPeople(d, 20);
}

}  // namespace restructure_test
}  // namespace keldbtest
