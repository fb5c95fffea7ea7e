// The configuration tree and its file, aliases, the system configuration record and the
// properties of the system object.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../src/config.h"
#include "param_slots.h"
#include "testsupport/hostfiles.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

using namespace zqe;

namespace config_test {

// Values kept whole, up to the slot's full 128 characters.
struct Values : zqetest::ParamSlots {
  // The slots must carry a value of exactly 128 characters, because the limits test passes one to
  // see it refused. If it were cut here, that case would hand in a shorter, valid value.
  Values() : ParamSlots(128) {}
};

// Gives each test a folder named after it and a configuration started on a file that does not
// exist yet, so the tree begins with the defaults. The configuration is shared by the whole
// process: a test that wants to reread the file has to stop it and start it again, and TearDown
// stops it for the next test.
class Config : public ::testing::Test {
 protected:
  // dir and file are host paths for direct access to the files; dosFile names the same file in the
  // form the engine takes.
  std::string dir, file, dosFile;
  void SetUp() override {
    dir = vrplat::VandrelHome() + "/cfg-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The result is ignored because the home folder may already exist. The test's own folder is
    // checked below, as it has just been removed.
    mkdir(vrplat::VandrelHome().c_str(), 0755);
    std::string rm = "rm -rf '" + dir + "'";
    // A file left by an earlier run would be loaded in place of the defaults.
    ASSERT_EQ(system(rm.c_str()), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    file = dir + "/ENGINE.CFG";
    dosFile = vrplat::DosPathOf(file);
    ASSERT_EQ(StartConfiguration(dosFile.c_str()), ZQE_OK);
    SetMode(ZQE_CFGMODE_ALL);
  }
  void TearDown() override { StopConfiguration(); }

  // A failed ASSERT leaves only this helper, so the calling test is marked as failed but runs on
  // in the old mode.
  void SetMode(WORD mode) { ASSERT_EQ(ZqeSetProp(kSystemObject, ZQE_PROP_CFGMODE, mode), ZQE_OK); }

  // The values of a node as name=value lines.
  std::string Read(hZqeCfg cfg, const char* path, ZqeResult* rc = nullptr) {
    // Room for the fullest node: 40 values (41 are refused) of 128 bytes each make 5120.
    std::vector<ZqeFieldDesc> descs(40);
    std::vector<BYTE> values(5120);
    WORD n = 0;
    // n starts at 0, so a call that fails without setting it gives an empty text. Callers that
    // must tell a missing node from an empty one pass rc.
    ZqeResult r = ZqeCfgGetValues(cfg, path, &n, descs.data(), values.data());
    if (rc) *rc = r;
    std::string out;
    for (WORD i = 0; i < n; i++) {
      std::string v(reinterpret_cast<char*>(values.data()) + descs[i].offset, descs[i].length);
      // c_str() cuts the value at its first NUL, so padding within the described length stays out
      // of the result.
      out += std::string(descs[i].name) + "=" + v.c_str() + ";";
    }
    return out;
  }
  // Positions on the parent and then steps through its children until a call answers anything but
  // OK. The engine keeps the position between calls, so a further ZqeCfgNextChild after this
  // helper continues at the end of the list.
  std::vector<std::string> Children(hZqeCfg cfg, const char* path) {
    std::vector<std::string> names;
    EXPECT_EQ(ZqeCfgPosition(cfg, path), ZQE_OK) << path;
    // Holds the longest name with its NUL: 31 characters, since a name of 32 is refused.
    char name[32];
    while (ZqeCfgNextChild(cfg, name) == ZQE_OK) names.push_back(name);
    return names;
  }
  // Stores an alias as the node DATABASES\name\DB INFO with a TYPE and a PATH. A cfg of 0 means
  // the engine's own configuration, where the current mode decides which part receives it; another
  // handle means a file opened by itself.
  ZqeResult AddAlias(hZqeCfg cfg, const char* name, const char* type, const char* path) {
    Values v;
    v.Add("TYPE", type);
    v.Add("PATH", path);
    char node[261];
    EXPECT_EQ(ZqeCfgBuildPath(cfg, "DATABASES", name, "DB INFO", node), ZQE_OK);
    return ZqeCfgAddNode(cfg, node, v.Count(), v.descs.data(), v.block.data());
  }
};

TEST_F(Config, DefaultTreeAndSystemRecord) {
  char path[261];
  ASSERT_EQ(ZqeCfgBuildPath(0, "SYSTEM", "INIT", nullptr, path), ZQE_OK);
  EXPECT_STREQ(path, "SYSTEM\\INIT");
  std::string init = Read(0, path);
  EXPECT_NE(init.find("LANGDRIVER=ANSI1252;"), std::string::npos) << init;
  EXPECT_NE(init.find("LOCAL SHARE=FALSE;"), std::string::npos) << init;
  EXPECT_EQ(Children(0, "DRIVERS"), (std::vector<std::string>{"VANDREL", "DBASE"}));
  char name[32];
  // Children has already used up the list, and asking again still answers the end.
  EXPECT_EQ(ZqeCfgNextChild(0, name), ZQE_EOF);
  EXPECT_EQ(SystemLangDriverName(), "ANSI1252");

  ZqeSysConfig sys;
  // The filler makes a field that the call leaves unset fail the checks; localShare, for one,
  // would not be 0.
  std::memset(&sys, 0x55, sizeof sys);
  ASSERT_EQ(ZqeGetSysConfig(&sys), ZQE_OK);
  // Checks the record by byte offset, so that a change of its layout is noticed. The file name
  // takes the 261 bytes from 53 up to 314, where the driver name starts.
  char buf[sizeof sys];
  std::memcpy(buf, &sys, sizeof sys);
  EXPECT_STREQ(buf + 53, dosFile.c_str());
  EXPECT_STREQ(buf + 314, "ANSI1252");
  EXPECT_EQ(sys.maxBufSize, 2048);
  EXPECT_EQ(sys.localShare, 0);

  // Without a file named at start the engine uses its file under VANDREL_HOME.
  StopConfiguration();
  ASSERT_EQ(StartConfiguration(nullptr), ZQE_OK);
  EXPECT_EQ(ConfigFilePath(), vrplat::VandrelHome() + "/zqe.cfg");
}

TEST_F(Config, NodesValuesAndTheirLimits) {
  Values v;
  v.Add("ONE", "1");
  v.Add("TWO", "two");
  // The parent EXTRA does not exist yet and is created along with INIT.
  ASSERT_EQ(ZqeCfgAddNode(0, "DRIVERS\\EXTRA\\INIT", v.Count(), v.descs.data(), v.block.data()), ZQE_OK);
  // Paths are compared without case, so this is the same node again.
  EXPECT_EQ(ZqeCfgAddNode(0, "drivers\\extra\\init", v.Count(), v.descs.data(), v.block.data()), ZQE_NAMENOTUNIQUE);
  EXPECT_EQ(Read(0, "DRIVERS\\EXTRA\\INIT"), "ONE=1;TWO=two;");
  Values change;
  change.Add("two", "2");
  change.Add("THREE", "3");
  // Modifying merges: "two" finds TWO and keeps its stored spelling, ONE stays untouched and THREE
  // is added at the end.
  ASSERT_EQ(ZqeCfgModifyNode(0, "DRIVERS\\EXTRA\\INIT", change.Count(), change.descs.data(), change.block.data()),
            ZQE_OK);
  EXPECT_EQ(Read(0, "DRIVERS\\EXTRA\\INIT"), "ONE=1;TWO=2;THREE=3;");
  EXPECT_EQ(Children(0, "DRIVERS"), (std::vector<std::string>{"VANDREL", "DBASE", "EXTRA"}));

  struct Bad {
    const char* path;
    std::string value;
    // How many values the node gets; the loop below names them V0, V1 and so on, each with the
    // same text.
    size_t count;
    ZqeResult rc;
  } bad[] = {
      {"DRIVERS\\LONG", std::string(128, 'x'), 1, ZQE_INVALIDCFGPARAM},            // a value of 128 characters
      {"DRIVERS\\MANY", "x", 41, ZQE_INVALIDCFGPARAM},                             // 41 values
      {"DRIVERS\\ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "x", 1, ZQE_INVALIDCFGPARAM},  // a name of 32
      {"DRIVERS\\\\EMPTY", "x", 1, ZQE_INVALIDCFGPARAM},
      {"", "x", 1, ZQE_INVALIDCFGPARAM},
  };
  for (auto& b : bad) {
    Values many;
    for (size_t i = 0; i < b.count; i++) many.Add(("V" + std::to_string(i)).c_str(), b.value);
    EXPECT_EQ(ZqeCfgAddNode(0, b.path, many.Count(), many.descs.data(), many.block.data()), b.rc) << b.path;
  }
  ZqeResult rc;
  Read(0, "DRIVERS\\LONG", &rc);
  EXPECT_EQ(rc, ZQE_OBJNOTFOUND);  // nothing of a refused node stays
  EXPECT_EQ(ZqeCfgPosition(0, "NOWHERE"), ZQE_OBJNOTFOUND);
  EXPECT_EQ(ZqeCfgModifyNode(0, "NOWHERE", v.Count(), v.descs.data(), v.block.data()), ZQE_OBJNOTFOUND);
  WORD count = 0;
  EXPECT_EQ(ZqeCfgGetValues(12345, "SYSTEM", &count, nullptr, nullptr), ZQE_INVALIDHNDL);
  char path[261];
  // A backslash inside one part would silently make two levels of it.
  EXPECT_EQ(ZqeCfgBuildPath(0, "A\\B", nullptr, nullptr, path), ZQE_INVALIDCFGPARAM);

  ASSERT_EQ(ZqeCfgDropNode(0, "DRIVERS\\EXTRA"), ZQE_OK);  // with its children
  Read(0, "DRIVERS\\EXTRA\\INIT", &rc);
  EXPECT_EQ(rc, ZQE_OBJNOTFOUND);
  EXPECT_EQ(ZqeCfgDropNode(0, "DRIVERS\\EXTRA"), ZQE_OBJNOTFOUND);
}

TEST_F(Config, SaveRereadAndReplaceAtomically) {
  ASSERT_EQ(AddAlias(0, "WORK", "STANDARD", "C:\\WORK\\DATA"), ZQE_OK);
  // Texts that need escaping: '=', '%', brackets, a control character and OEM letters.
  Values odd;
  // The name holds a '=' as well, so the file must keep it apart from the sign that separates name
  // and value.
  odd.Add("KEY=1", "a\\b=c\td 100% \x82t\x82");
  ASSERT_EQ(ZqeCfgAddNode(0, "DRIVERS\\ODD [1]", odd.Count(), odd.descs.data(), odd.block.data()), ZQE_OK);
  ASSERT_EQ(ZqeSaveConfigFile(0, nullptr, 1), ZQE_OK);
  std::string text = vrtest::ReadHostFile(file);
  EXPECT_NE(text.find("[DATABASES\\WORK\\DB INFO]\nTYPE=STANDARD\nPATH=C:\\WORK\\DATA\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\xC3\xA9t\xC3\xA9"), std::string::npos) << "OEM text is kept as UTF-8";

  // The restart throws the tree in memory away, so everything read below comes from the file.
  StopConfiguration();
  ASSERT_EQ(StartConfiguration(dosFile.c_str()), ZQE_OK);
  EXPECT_EQ(Read(0, "DATABASES\\WORK\\DB INFO"), "TYPE=STANDARD;PATH=C:\\WORK\\DATA;");
  // The first '=' belongs to the name KEY=1 and the second is the one Read puts in; the value
  // starts at a\b.
  EXPECT_EQ(Read(0, "DRIVERS\\ODD [1]"), "KEY=1=a\\b=c\td 100% \x82t\x82;");
  std::string type, path;
  // Aliases are found without regard to case.
  ASSERT_TRUE(ResolveAlias("work", type, path));
  EXPECT_EQ(type, "STANDARD");
  EXPECT_EQ(path, "C:\\WORK\\DATA");
  EXPECT_FALSE(ResolveAlias("NOSUCH", type, path));

  // A write that fails leaves the old file as it was.
  ASSERT_EQ(ZqeCfgDropNode(0, "DATABASES\\WORK"), ZQE_OK);
  // The save writes to a file with .new added to the name before it replaces the real one. A
  // folder in that place makes this first step fail.
  ASSERT_EQ(mkdir((file + ".new").c_str(), 0755), 0);
  EXPECT_EQ(ZqeSaveConfigFile(0, nullptr, 1), ZQE_CFGCANNOTWRITE);
  EXPECT_EQ(vrtest::ReadHostFile(file), text);
  ASSERT_EQ(rmdir((file + ".new").c_str()), 0);
  ASSERT_EQ(ZqeSaveConfigFile(0, nullptr, 1), ZQE_OK);
  // The drop stayed in memory through the failed save, so the next one that works writes it.
  EXPECT_EQ(vrtest::ReadHostFile(file).find("WORK"), std::string::npos);
  struct stat st;
  // The intermediate file must not be left behind.
  EXPECT_NE(stat((file + ".new").c_str(), &st), 0);

  // Saving under another name refuses to overwrite unless asked.
  std::string other = vrplat::DosPathOf(dir + "/OTHER.CFG");
  EXPECT_EQ(ZqeSaveConfigFile(0, other.c_str(), 0), ZQE_OK);
  EXPECT_EQ(ZqeSaveConfigFile(0, other.c_str(), 0), ZQE_FILEEXISTS);
  EXPECT_EQ(ZqeSaveConfigFile(0, other.c_str(), 1), ZQE_OK);
}

// Each text breaks one rule of the format: a heading without its bracket, a value before any
// heading, a line without '=', a bad % escape and an empty part in a path.
TEST_F(Config, DamagedFilesGiveAnErrorAndKeepDefaults) {
  for (const char* content :
       {"[UNCLOSED\nA=1\n", "VALUE=before any node\n", "[A]\nno equals sign\n", "[A]\nX=%q\n", "[A\\\\]\n"}) {
    // The configuration from SetUp or from the round before still runs, and only a new start reads
    // the file.
    StopConfiguration();
    { std::ofstream(file, std::ios::binary) << content; }
    EXPECT_EQ(StartConfiguration(dosFile.c_str()), ZQE_NOCONFIGFILE) << content;
    EXPECT_EQ(SystemLangDriverName(), "ANSI1252");
    // The 7 shows that a failed open sets the handle to 0.
    hZqeCfg cfg = 7;
    EXPECT_EQ(ZqeOpenConfigFile(dosFile.c_str(), ZQE_CFG_READ, &cfg), ZQE_NOCONFIGFILE) << content;
    EXPECT_EQ(cfg, 0u);
  }
  // Binary garbage is refused as well, without a crash.
  std::string garbage;
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  unsigned seed = 12345;
  for (int i = 0; i < 8192; i++) garbage += char((seed = seed * 1103515245 + 12345) >> 16);
  { std::ofstream(file, std::ios::binary) << "[A]\n" << garbage; }
  StopConfiguration();
  EXPECT_EQ(StartConfiguration(dosFile.c_str()), ZQE_NOCONFIGFILE);
  hZqeCfg cfg = 0;
  // A missing file is an error when opened for reading by name, although SetUp starts the
  // configuration on one without complaint.
  EXPECT_EQ(ZqeOpenConfigFile(vrplat::DosPathOf(dir + "/MISSING.CFG").c_str(), ZQE_CFG_READ, &cfg), ZQE_NOCONFIGFILE);
}

// A damaged file in use is reported by the start and kept as it is: no save of the
// defaults replaces the aliases the user still has in it.
TEST_F(Config, ADamagedFileStopsTheStartAndIsNeverWritten) {
  // The alias is intact and only the last heading is cut off, yet the file is refused as a whole.
  const std::string damaged = "[DATABASES\\MINE\\DB INFO]\nTYPE=STANDARD\nPATH=C:\\DATA\n[CUT SHORT";
  { std::ofstream(file, std::ios::binary) << damaged; }
  StopConfiguration();
  ZqeStartRecord start;
  // With the record zeroed and the copy one byte short of the field, the name always ends with a
  // NUL.
  std::memset(&start, 0, sizeof start);
  std::strncpy(start.iniFile, dosFile.c_str(), sizeof start.iniFile - 1);
  EXPECT_EQ(ZqeInit(&start), ZQE_NOCONFIGFILE);
  EXPECT_EQ(ZqeExit(), ZQE_NOTINITIALIZED);  // the engine did not start
  EXPECT_EQ(ZqeSaveConfigFile(0, nullptr, 1), ZQE_CFGCANNOTWRITE);
  // Naming the file outright, with overwriting allowed, does not get past the refusal either.
  EXPECT_EQ(ZqeSaveConfigFile(0, dosFile.c_str(), 1), ZQE_CFGCANNOTWRITE);
  hZqeCfg cfg = 0;
  // Opening the damaged file for writing succeeds; it is the close with saving that must refuse.
  ASSERT_EQ(ZqeOpenConfigFile(dosFile.c_str(), ZQE_CFG_WRITE, &cfg), ZQE_OK);
  EXPECT_EQ(ZqeCloseConfigFile(&cfg, 1), ZQE_CFGCANNOTWRITE);
  EXPECT_EQ(vrtest::ReadHostFile(file), damaged);
  // Saved elsewhere, the defaults are welcome.
  std::string other = vrplat::DosPathOf(dir + "/OTHER.CFG");
  EXPECT_EQ(ZqeSaveConfigFile(0, other.c_str(), 1), ZQE_OK);
  // Repaired, it starts again.
  { std::ofstream(file, std::ios::binary) << "[DATABASES]\n"; }
  ASSERT_EQ(ZqeInit(&start), ZQE_OK);
  // A start that read the file without error allows writing to it again.
  EXPECT_EQ(ZqeSaveConfigFile(0, nullptr, 1), ZQE_OK);
  EXPECT_EQ(ZqeExit(), ZQE_OK);
}

TEST_F(Config, ProjectAliasFilesAndModes) {
  // A project-alias file: created, filled and closed with saving, then read back.
  std::string aliases = vrplat::DosPathOf(dir + "/VNDLWORK.CFG");
  hZqeCfg out = 0;
  ASSERT_EQ(ZqeOpenConfigFile(aliases.c_str(), ZQE_CFG_WRITE, &out), ZQE_OK);
  ASSERT_EQ(AddAlias(out, "PROJ", "STANDARD", "C:\\PROJ"), ZQE_OK);
  ASSERT_EQ(AddAlias(out, "MORE", "STANDARD", "C:\\MORE"), ZQE_OK);
  ASSERT_EQ(ZqeCloseConfigFile(&out, 1), ZQE_OK);
  // Closing clears the caller's handle, which is why the second close of in further down answers
  // an invalid handle.
  EXPECT_EQ(out, 0u);
  hZqeCfg in = 0;
  ASSERT_EQ(ZqeOpenConfigFile(aliases.c_str(), ZQE_CFG_READ, &in), ZQE_OK);
  EXPECT_EQ(Children(in, "DATABASES"), (std::vector<std::string>{"PROJ", "MORE"}));
  EXPECT_EQ(Read(in, "DATABASES\\PROJ\\DB INFO"), "TYPE=STANDARD;PATH=C:\\PROJ;");
  ASSERT_EQ(ZqeCloseConfigFile(&in, 0), ZQE_OK);
  EXPECT_EQ(ZqeCloseConfigFile(&in, 0), ZQE_INVALIDHNDL);

  // Project aliases go to the session in mode 4 and never into the persistent file.
  ASSERT_EQ(AddAlias(0, "PUBLIC", "STANDARD", "C:\\PUB"), ZQE_OK);
  SetMode(ZQE_CFGMODE_SESSION);
  // PUBLIC was added in the mode for all entries, which put it in the persistent part, so the
  // session does not show it.
  EXPECT_TRUE(Children(0, "DATABASES").empty());
  ASSERT_EQ(AddAlias(0, "PROJ", "STANDARD", "C:\\PROJ"), ZQE_OK);
  EXPECT_EQ(Children(0, "DATABASES"), (std::vector<std::string>{"PROJ"}));
  SetMode(ZQE_CFGMODE_PERSISTENT);
  EXPECT_EQ(Children(0, "DATABASES"), (std::vector<std::string>{"PUBLIC"}));
  SetMode(ZQE_CFGMODE_ALL);
  // The session's entries come before the persistent ones, although PUBLIC was added first.
  EXPECT_EQ(Children(0, "DATABASES"), (std::vector<std::string>{"PROJ", "PUBLIC"}));
  EXPECT_EQ(Read(0, "DATABASES\\PROJ\\DB INFO"), "TYPE=STANDARD;PATH=C:\\PROJ;");
  std::string type, path;
  ASSERT_TRUE(ResolveAlias("PROJ", type, path));
  EXPECT_EQ(path, "C:\\PROJ");
  EXPECT_EQ(AliasNames(), (std::vector<std::string>{"PROJ", "PUBLIC"}));
  std::vector<std::pair<std::string, std::string>> values;
  ASSERT_TRUE(NodeValues("DATABASES\\PUBLIC\\DB INFO", values));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1].second, "C:\\PUB");
  WORD mode = 0, len = 0;
  ASSERT_EQ(ZqeGetProp(kSystemObject, ZQE_PROP_CFGMODE, &mode, sizeof mode, &len), ZQE_OK);
  EXPECT_EQ(mode, ZQE_CFGMODE_ALL);
  EXPECT_EQ(ZqeSetProp(kSystemObject, ZQE_PROP_CFGMODE, 3), ZQE_INVALIDPARAM);
  // Saved in the mode that shows both parts, so PROJ is visible at this moment and still has to
  // stay out of the file.
  ASSERT_EQ(ZqeSaveConfigFile(0, nullptr, 1), ZQE_OK);
  std::string text = vrtest::ReadHostFile(file);
  EXPECT_NE(text.find("PUBLIC"), std::string::npos);
  EXPECT_EQ(text.find("PROJ"), std::string::npos);
  // The session's aliases go with it.
  DropSessionState(CurrentSession());
  EXPECT_FALSE(ResolveAlias("PROJ", type, path));
}

TEST_F(Config, SystemObjectProperties) {
  hZqeObj sys = 0;
  ASSERT_EQ(ZqeGetObjFromKind(0, ZQE_OBJ_SYSTEM, &sys), ZQE_OK);
  EXPECT_EQ(sys, kSystemObject);
  char dir[261];
  WORD len = 0;
  ASSERT_EQ(ZqeGetProp(sys, ZQE_PROP_NETDIR, dir, sizeof dir, &len), ZQE_OK);
  // The length counts the NUL at the end.
  EXPECT_EQ(len, std::strlen(dir) + 1);
  const char* tmp = "C:\\TEMP";
  // Text properties travel as a pointer inside the integer value.
  ASSERT_EQ(ZqeSetProp(sys, ZQE_PROP_NETDIR, ULONG_PTR(tmp)), ZQE_OK);
  ASSERT_EQ(ZqeGetProp(sys, ZQE_PROP_NETDIR, dir, sizeof dir, &len), ZQE_OK);
  EXPECT_STREQ(dir, tmp);
  // The property and the NET DIR value of the driver's node are one setting, so a change through
  // one is seen through the other.
  EXPECT_EQ(ConfigValue("DRIVERS\\VANDREL\\INIT", "NET DIR"), tmp);
  char small[4];
  EXPECT_EQ(ZqeGetProp(sys, ZQE_PROP_NETDIR, small, sizeof small, &len), ZQE_BUFTOOSMALL);
  // The length tells the size needed, not the size given: seven characters of C:\TEMP and the NUL.
  EXPECT_EQ(len, 8);
  EXPECT_EQ(ZqeGetProp(sys, 0x0002FFFF, dir, sizeof dir, &len), ZQE_NOTSUPPORTED);
  EXPECT_EQ(ZqeGetObjFromKind(0, 99, &sys), ZQE_NOTSUPPORTED);
}

// Needs no fixture, as it only asks whether each ordinal has a function behind it and calls none
// of them.
TEST(ConfigOperations, AreBoundByOrdinal) {
  for (WORD n : {121, 400, 401, 402, 403, 404, 405, 406,  407,  500,  501,  502,  503,  504, 505, 785,
                 789, 790, 791, 792, 793, 794, 795, 796,  797,  798,  802,  803,  808,  809, 810, 811,
                 812, 814, 815, 818, 991, 994, 999, 1064, 1065, 1071, 1072, 1073, 1077, 1078})
    EXPECT_EQ(ZqeOperationStatus(n), ZQE_OK) << n;
}

}  // namespace config_test
