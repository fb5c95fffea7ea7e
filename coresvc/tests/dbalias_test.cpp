// Alias names and database paths: splitting the alias off a name, the alias rules, making
// aliases, server aliases, full paths with their dot runs, and the built-in aliases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/errstack.h"
#include "dbfixture.h"

using coresvc::db::Engine;

namespace dbalias_test {

TEST(AliasNames, SplitTable) {
  // An alias needs a leading colon, a closing colon and at least one character between them;
  // failing that, the whole name is the rest. Blanks before the first colon are skipped. An alias
  // has room for 31 characters and a terminator, so one of 32 is not split off.
  struct Case {
    const char* name;
    const char* alias;
    const char* rest;
  } cases[] = {
      {":orders", "", ":orders"},
      {"::orders", "", "::orders"},
      {":ab:", "ab", ""},
      {":WORK:orders.db", "WORK", "orders.db"},
      {"  :work:a\\b", "work", "a\\b"},
      {"orders.db", "", "orders.db"},
      {"C:\\data\\x.db", "", "C:\\data\\x.db"},
      {":abcdefghijklmnopqrstuvwxyz01234:t", "abcdefghijklmnopqrstuvwxyz01234", "t"},      // 31
      {":abcdefghijklmnopqrstuvwxyz012345:t", "", ":abcdefghijklmnopqrstuvwxyz012345:t"},  // 32
  };
  for (const Case& c : cases) {
    // The buffers start with "x", so a case that expects an empty string proves it was written.
    char alias[32] = "x", rest[261] = "x";
    VNMdecomposeAlias(c.name, alias, rest);
    EXPECT_STREQ(c.alias, alias) << c.name;
    EXPECT_STREQ(c.rest, rest) << c.name;
  }
  // This function finds the table after an alias written without its leading colon.
  EXPECT_STREQ("orders.db", VNMtableName("WORK:orders.db"));
  EXPECT_STREQ("orders.db", VNMtableName("orders.db"));
}

// Colons and blanks around the name are stripped. An empty name is valid, but one that becomes
// empty through the stripping is not.
TEST(AliasNames, CheckAlias) {
  struct Case {
    const char* name;
    LONG valid;
    const char* clean;
  } cases[] = {
      {"", 1, ""},
      {":sales:", 1, "sales"},
      {"  my data\t", 1, "my data"},
      {": \t:", 0, ""},
      {"euro\x80", 0, ""},  // no OEM counterpart
      {"caf\xE9", 1, "caf\xE9"},
  };
  for (const Case& c : cases) {
    char out[40] = "?";
    EXPECT_EQ(c.valid, VNMcheckAlias(c.name, out)) << c.name;
    // The output is compared just for valid names; for the others nothing is promised about it
    // here.
    if (c.valid) EXPECT_STREQ(c.clean, out) << c.name;
  }
  EXPECT_EQ(1, VNMcheckAlias(nullptr, nullptr));
}

class Aliases : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartOrFail();
  }
};

TEST_F(Aliases, MakingAndCopyingAliases) {
  // The colons are stripped from the name, and an empty type becomes STANDARD.
  VNMAlias* a = VNMaddAlias(session, ":Sales:", "", other.c_str());
  ASSERT_NE(nullptr, a);
  EXPECT_STREQ("Sales", a->desc.name);
  EXPECT_STREQ("STANDARD", a->desc.dbType);
  EXPECT_EQ(DWORD(VNMA_NEW), a->flags);
  // Names are compared without regard to case, so "sales" meets the "Sales" made above.
  EXPECT_EQ(nullptr, VNMaddAlias(session, "sales", "", other.c_str()));       // exists
  EXPECT_EQ(nullptr, VNMaddAlias(session, "gone", "", "C:\\NO\\SUCH\\DIR"));  // path checked
  // VNMcreateAlias takes the directory that VNMaddAlias has just refused: the path check belongs
  // to the adding function.
  EXPECT_NE(nullptr, VNMcreateAlias(session, "gone", "", "C:\\NO\\SUCH\\DIR", 0));
  EXPECT_EQ(nullptr, VNMaddAlias(session, "remote", "NOSUCHDRIVER", ""));  // driver checked

  // The copy takes the path of its model and carries VNMA_MANAGER_NEW besides VNMA_NEW, unlike an
  // alias added directly.
  EXPECT_EQ(0, VNMaddAliasLike(session, "Sales2", "sales"));
  VNMAlias* copy = VNMfindDB(session, "sales2");
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ(other.c_str(), copy->desc.phyName);
  EXPECT_EQ(DWORD(VNMA_MANAGER_NEW | VNMA_NEW), copy->flags);
  // Each refusal has its own code: the new name is taken, it has a character that cannot be used,
  // or the model does not exist.
  EXPECT_EQ(VNM_DUPLICATE_ALIAS, VNMaddAliasLike(session, "SALES2", "sales"));
  EXPECT_EQ(VNM_ILLEGAL_ALIAS_CHARS, VNMaddAliasLike(session, "bad\x80", "sales"));
  EXPECT_EQ(VNM_INVALID_ALIAS, VNMaddAliasLike(session, "x", "nowhere"));

  char path[261];
  EXPECT_EQ(0, VNMsetDBpath(session, "sales2", work.c_str()));
  EXPECT_EQ(0, VNMgetDBpath(session, "sales2", path));
  EXPECT_EQ(work, path);
  EXPECT_EQ(VNM_INVALID_ALIAS, VNMgetDBpath(session, "nowhere", path));
  EXPECT_EQ(0, VNMisDBserver(session, "sales"));
  EXPECT_EQ(1, VNMgetAliasType(a));
  EXPECT_STREQ("STANDARD", VNMdbType(session, "sales"));
  EXPECT_EQ(nullptr, VNMdbType(session, "nowhere"));
  // The pointer in copy must not be used after this; the check that follows looks the alias up by
  // name.
  VNMremoveAlias(session, copy);
  EXPECT_EQ(nullptr, VNMfindDB(session, "sales2"));
}

TEST_F(Aliases, ServerAliases) {
  VNMAlias* srv = VNMcreateAlias(session, "SRV", "ORACLE", "", 0);
  ASSERT_NE(nullptr, srv);
  // This driver separates the two tests: it counts as a server, but not as a pure server.
  VNMAlias* express = VNMcreateAlias(session, "EXP", "xxExpress", "", 0);
  ASSERT_NE(nullptr, express);
  EXPECT_EQ(1, VNMdbServer(srv));
  EXPECT_EQ(1, VNMdbPureServer(srv));
  EXPECT_EQ(1, VNMdbServer(express));
  EXPECT_EQ(0, VNMdbPureServer(express));
  EXPECT_EQ(1, VNMisOracle(session, "srv"));
  EXPECT_EQ(0, VNMisSyBase(session, "srv"));
  EXPECT_EQ(6, VNMgetAliasType(srv));
  // The path functions return the alias itself, or null when the path's alias is not of the kind
  // asked for.
  EXPECT_EQ(srv, VNMisServerPath(session, ":SRV:emp"));
  EXPECT_EQ(nullptr, VNMisPureServerPath(session, ":EXP:emp"));
  EXPECT_EQ(nullptr, VNMisServerPath(session, ":WORK:emp"));
  // Under a server alias the base name is what follows the alias; under a directory alias it is
  // the last part of the path.
  EXPECT_STREQ("emp", VNMbaseName(session, ":SRV:emp"));
  EXPECT_STREQ("x.db", VNMbaseName(session, ":WORK:sub\\x.db"));

  char name[] = ":SRV:emp", out[261];
  // A server has no directory to put in front, so the name comes back whole along with the code.
  // For an unknown alias, below, the output holds just the part after it.
  EXPECT_EQ(VNM_ALIAS_IS_SERVER, VNMfullPathname(session, name, out));
  EXPECT_STREQ(":SRV:emp", out);
  char unknown[] = ":NOPE:emp";
  EXPECT_EQ(VNM_INVALID_ALIAS, VNMfullPathname(session, unknown, out));
  EXPECT_STREQ("emp", out);
  // While project aliases are worked on, every driver name counts as known.
  EXPECT_EQ(0, VNMcheckDriverName(session, "ORACLE"));
  EXPECT_EQ(1, VNMcheckDriverName(session, "STANDARD"));
  session->flags |= VNMS_PROJECT_MODE;
  EXPECT_EQ(1, VNMcheckDriverName(session, "ORACLE"));
  // The mode is a bit in the session's flags, so it is cleared again to keep later checks from
  // accepting every driver name.
  session->flags &= ~DWORD(VNMS_PROJECT_MODE);
}

TEST_F(Aliases, FullPathsAndDotRuns) {
  struct Case {
    const char* name;
    std::string full;
  } cases[] = {
      {"C:\\A\\B\\...\\X", "C:\\X"},        {"C:\\..\\X", "C:\\X"},
      {"C:\\A\\.\\B", "C:\\A\\B"},          {"C:\\A\\..", "C:\\A\\.."},
      {"C:\\A\\B\\..\\..\\..\\X", "C:\\X"}, {"\\..\\X", "\\..\\X"},
      {"\\..\\..\\X", "\\...\\X"},          {"  \"C:\\Quoted Name\\t.db\"  ", "C:\\Quoted Name\\t.db"},
      {"orders.db", work + "\\orders.db"},  {":work:sub\\..\\orders.db", work + "\\orders.db"},
      {":PRIV:t.db", priv + "\\t.db"},
  };
  for (const Case& c : cases) {
    char name[300], out[300];
    // The function takes a writable name, so each literal is copied into a buffer first.
    std::strcpy(name, c.name);
    EXPECT_EQ(0, VNMfullPathname(session, name, out)) << c.name;
    EXPECT_EQ(c.full, out) << c.name;
  }
  char out[300];
  EXPECT_EQ(VNM_NO_NAME, VNMfullPathname(session, nullptr, out));
  EXPECT_STREQ("", out);
  // The directory, a backslash and this rest come to exactly VNM_PATH_MAX characters, which is
  // already too long; one fewer would be the most that could pass.
  std::string longRest(VNM_PATH_MAX - work.size() - 1, 'a');
  char name[300];
  std::strcpy(name, longRest.c_str());
  EXPECT_EQ(VNM_NAME_TOO_LONG, VNMfullPathname(session, name, out));

  VNMTableName table;
  // A name without an alias is placed in the project directory: the alias reported is the project
  // string and the path is the full one.
  EXPECT_EQ(1, VNMparseTableName(session, "orders.db", &table));
  EXPECT_STREQ(VNMprojectString(), table.alias);
  EXPECT_EQ(work + "\\orders.db", table.path);
  char logical[300];
  // This goes the other way: a path in the directory of an alias is shortened to that alias, and
  // one that matches none stays as it is.
  VNMlogicalName(session, (work + "\\orders.db").c_str(), logical);
  EXPECT_STREQ(":WORK:orders.db", logical);
  VNMlogicalName(session, "C:\\ELSE\\x.db", logical);
  EXPECT_STREQ("C:\\ELSE\\x.db", logical);
}

TEST_F(Aliases, InternalAndExternalAliasNames) {
  char out[300];
  // Internally the built-in aliases are written WORK and PRIV in capitals, while the external form
  // uses the text of VNMprivateString. A name without an alias passes through unchanged.
  EXPECT_EQ(0, VNMinternalizeAlias(":work:orders.db", out));
  EXPECT_STREQ(":WORK:orders.db", out);
  EXPECT_EQ(0, VNMinternalizeAlias(":priv:t.db", out));
  EXPECT_STREQ(":PRIV:t.db", out);
  EXPECT_EQ(0, VNMexternalizeAlias(":PRIV:t.db", out));
  EXPECT_EQ(std::string(":") + VNMprivateString() + ":t.db", out);
  EXPECT_EQ(0, VNMinternalizeAlias("plain.db", out));
  EXPECT_STREQ("plain.db", out);
}

TEST_F(Aliases, ProjectAndPrivateFollowTheirFolders) {
  EXPECT_EQ(0, VNMsetProjectAlias(session, other.c_str()));
  // The alias is looked up again after each change, so the check sees what the session holds now.
  EXPECT_EQ(other, VNMfindDB(session, "WORK")->desc.phyName);
  EXPECT_EQ(0, VNMsetProjectAlias(session, nullptr));  // asks the desktop
  EXPECT_EQ(work, VNMfindDB(session, "WORK")->desc.phyName);
  EXPECT_EQ(0, VNMsetPrivateAlias(session, other.c_str()));
  EXPECT_EQ(other, VNMfindDB(session, "PRIV")->desc.phyName);
  // A private folder the engine refuses keeps the old one.
  EXPECT_NE(0, VNMsetPrivateAlias(session, "C:\\NO\\SUCH\\DIR"));
  EXPECT_EQ(other, VNMfindDB(session, "PRIV")->desc.phyName);
  // A null session is accepted and reported as success.
  EXPECT_EQ(0, VNMsetProjectAlias(nullptr, "x"));
}

}  // namespace dbalias_test
