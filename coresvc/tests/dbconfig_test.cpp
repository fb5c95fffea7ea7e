// The engine configuration: parameters by name, aliases written into the persistent
// configuration, and project aliases saved to a project-alias file and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/dbconfig.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "dbfixture.h"
#include <unistd.h>

namespace dbconfig_test {

// A list of three parameters as the engine gives one.
struct Params {
  ZqeFieldDesc descs[3];
  BYTE values[3 * VNM_PARAM_VALUE];
  Params() {
    std::memset(this, 0, sizeof *this);
    const char* names[3] = {"SERVER NAME", "USER NAME", "OPEN MODE"};
    const char* texts[3] = {"hostA", "scott", "READ/WRITE"};
    for (int i = 0; i < 3; i++) {
      descs[i].fieldNum = WORD(i + 1);
      std::strcpy(descs[i].name, names[i]);
      descs[i].type = ZQE_FLD_ALPHA;
      descs[i].units1 = 127;
      descs[i].offset = WORD(i * VNM_PARAM_VALUE);
      descs[i].length = VNM_PARAM_VALUE;
      std::strcpy(reinterpret_cast<char*>(values + i * VNM_PARAM_VALUE), texts[i]);
    }
  }
};

TEST(NamedParams, FindGetAndPut) {
  Params p;
  EXPECT_EQ(1, VNMfindOptParam(p.descs, 3, "user name"));
  EXPECT_EQ(-1, VNMfindOptParam(p.descs, 3, "PASSWORD"));
  char out[200];
  EXPECT_EQ(0, VNMgetNamedParam(p.descs, p.values, 3, "SERVER NAME", out, 3));
  EXPECT_STREQ("hos", out);  // a maximum smaller than the value copies only that much
  EXPECT_EQ(2, VNMgetNamedParam(p.descs, p.values, 3, "open mode", out, 127));
  EXPECT_STREQ("READ/WRITE", out);
  EXPECT_EQ(-1, VNMgetNamedParam(p.descs, p.values, 3, "none", out, 10));
  std::string longText(300, 'z');
  EXPECT_EQ(1, VNMputNamedParam(p.descs, p.values, 3, "USER NAME", longText.c_str()));
  EXPECT_EQ(127u, std::strlen(reinterpret_cast<char*>(p.values + VNM_PARAM_VALUE)));
  char name[40], value[200];
  VNMgetOptParam(p.descs, p.values, 0, name, value);
  EXPECT_STREQ("SERVER NAME", name);
  EXPECT_STREQ("hostA", value);
  EXPECT_EQ(VNM_INVALID_ARGUMENT, VNMsaveDBparams());
}

class Configuration : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartOrFail();
    OpenErrorStack(app);
  }
  void TearDown() override {
    CloseErrorStackNoShow(app, nullptr);
    ClearErrorStack(app);
    DbTest::TearDown();
  }
  bool InPersistent(const char* name) {
    WORD old = VNMsetConfigMode(session, ZQE_CFGMODE_PERSISTENT);
    char path[262];
    ZqeCfgBuildPath(0, "DATABASES", name, "DB INFO", path);
    WORD count = 0;
    bool found = ZqeCfgGetValues(0, path, &count, nullptr, nullptr) == ZQE_OK;
    VNMsetConfigMode(session, old);
    return found;
  }
  bool FileExistsHost(const std::string& hostPath) { return access(hostPath.c_str(), F_OK) == 0; }
};

TEST_F(Configuration, ParametersOfAnAlias) {
  VNMAlias* a = VNMcreateAlias(session, "remote", "ORACLE", "", 0);
  ASSERT_NE(nullptr, a);
  Params p;
  a->paramDescs = static_cast<ZqeFieldDesc*>(fastmalloc(sizeof p.descs));
  a->paramValues = static_cast<BYTE*>(fastmalloc(sizeof p.values));
  std::memcpy(a->paramDescs, p.descs, sizeof p.descs);
  std::memcpy(a->paramValues, p.values, sizeof p.values);
  a->paramCount = 3;
  a->flags &= ~DWORD(VNMA_CHANGED);
  EXPECT_EQ(VNM_INVALID_ARGUMENT, VNMsetDBparam(session, "remote", "NO SUCH", "x"));
  EXPECT_EQ(0u, a->flags & VNMA_CHANGED);
  EXPECT_EQ(VNM_INVALID_ARGUMENT, VNMsetDBparam(session, "nowhere", "USER NAME", "x"));
  EXPECT_EQ(0, VNMsetDBparam(session, "remote", "user name", "tiger"));
  EXPECT_EQ(DWORD(VNMA_CHANGED), a->flags & VNMA_CHANGED);
  char out[200];
  EXPECT_EQ(1, VNMgetNamedParam(a->paramDescs, a->paramValues, 3, "USER NAME", out, 127));
  EXPECT_STREQ("tiger", out);
}

TEST_F(Configuration, PublicAliasesGoToThePersistentConfiguration) {
  VNMAlias* a = VNMaddAlias(session, "Sales", "", other.c_str());
  ASSERT_NE(nullptr, a);
  EXPECT_FALSE(InPersistent("Sales"));
  EXPECT_EQ(0, VNMupdateCfgInfo(session, a));
  EXPECT_TRUE(InPersistent("Sales"));
  EXPECT_EQ(0u, a->flags & VNMA_NEW);
  // Built-in aliases are never written.
  EXPECT_EQ(0, VNMupdateCfgInfo(session, VNMfindDB(session, "WORK")));
  EXPECT_FALSE(InPersistent(VNMprojectString()));

  // Switched to a project alias in the manager: gone from the persistent configuration,
  // kept in the session.
  a->flags |= VNMA_PROJECT_FILE | VNMA_SWITCHED;
  EXPECT_EQ(0, VNMupdateCfgInfo(session, a));
  EXPECT_FALSE(InPersistent("Sales"));
  ASSERT_EQ(a, VNMfindDB(session, "Sales"));
  EXPECT_EQ(DWORD(VNMA_PROJECT_FILE), a->flags & (VNMA_PROJECT_FILE | VNMA_REMOVED | VNMA_SWITCHED));

  // A removed public alias is deleted and its record dropped.
  VNMAlias* b = VNMaddAlias(session, "Old", "", other.c_str());
  ASSERT_NE(nullptr, b);
  ASSERT_EQ(0, VNMupdateCfgInfo(session, b));
  b->flags |= VNMA_REMOVED;
  EXPECT_EQ(0, VNMupdateCfgInfo(session, b));
  EXPECT_FALSE(InPersistent("Old"));
  EXPECT_EQ(nullptr, VNMfindDB(session, "Old"));
  EXPECT_EQ(DWORD(VNMS_CFG_CHANGED), session->flags & VNMS_CFG_CHANGED);
}

TEST_F(Configuration, ProjectAliasesSavedAndReadBack) {
  VNMAlias* a = VNMcreateAlias(session, "Orders", "", other.c_str(), 0);
  ASSERT_NE(nullptr, a);
  a->flags |= VNMA_PROJECT_FILE;
  ASSERT_EQ(0, VNMsetDBPassword(session, "Orders", "secret"));
  // Saved without a name and without an earlier load: VNDLWORK.CFG in the working folder.
  ASSERT_EQ(0, VNMsaveSessionAliases(session, nullptr));
  std::string file = hostRoot + "/work/VNDLWORK.CFG";
  ASSERT_TRUE(FileExistsHost(file) || FileExistsHost(hostRoot + "/work/vndlwork.cfg"));
  ASSERT_NE(nullptr, session->projectAliasFile);
  EXPECT_EQ(0, lstrcmpiA((work + "\\VNDLWORK.CFG").c_str(), session->projectAliasFile));
  FILE* f = fopen(file.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  EXPECT_NE(std::string::npos, text.find("Orders"));
  EXPECT_EQ(std::string::npos, text.find("secret"));  // no password goes to a file

  // Read back into a session that lost the alias.
  VNMremoveAlias(session, a);
  ASSERT_EQ(nullptr, VNMfindDB(session, "Orders"));
  ASSERT_EQ(0, VNMloadSessionAliases(session, (work + "\\VNDLWORK.CFG").c_str()));
  VNMAlias* back = VNMfindDB(session, "orders");
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(other, back->desc.phyName);
  EXPECT_STREQ("STANDARD", back->desc.dbType);
  EXPECT_EQ(DWORD(VNMA_PROJECT_FILE), back->flags & VNMA_PROJECT_FILE);
  EXPECT_EQ(nullptr, back->password);
  EXPECT_FALSE(InPersistent("Orders"));
}

TEST_F(Configuration, ADuplicateKeepsTheSessionsAliasAndWarns) {
  VNMAlias* a = VNMcreateAlias(session, "Orders", "", other.c_str(), 0);
  ASSERT_NE(nullptr, a);
  a->flags |= VNMA_PROJECT_FILE;
  std::string file = work + "\\aliases.cfg";
  ASSERT_EQ(0, VNMsaveSessionAliases(session, file.c_str()));
  // The same name, now a public alias of the session pointing elsewhere.
  a->flags &= ~DWORD(VNMA_PROJECT_FILE);
  VNMsetDBpath(session, "Orders", work.c_str());
  ClearErrorStack(app);
  EXPECT_EQ(VNM_ALIASES_DEFINED, VNMloadSessionAliases(session, file.c_str()));
  VNMAlias* kept = VNMfindDB(session, "Orders");
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(work, kept->desc.phyName);
  ASSERT_EQ(1, app->errorStack.count);
  DWORD code = 0;
  LONG isError = 1, native = 0;
  LPSTR text = nullptr;
  GetErrorStack(app, 0, &code, &isError, &text, &native);
  EXPECT_EQ(DWORD(VNM_ALIASES_DEFINED), code);
  EXPECT_EQ(0, isError);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("The alias Orders is already defined.", text);
}

TEST_F(Configuration, AnOpenProjectAliasBlocksALoad) {
  VNMAlias* a = VNMcreateAlias(session, "Orders", "", other.c_str(), 0);
  ASSERT_NE(nullptr, a);
  a->flags |= VNMA_PROJECT_FILE;
  hZqeDb db = 0;
  ASSERT_EQ(0, VNMopenDatabase(session, "Orders", nullptr, 0, 0, 0, nullptr, &db));
  EXPECT_EQ(VNM_ALIAS_IN_USE, VNMloadSessionAliases(session, (work + "\\none.cfg").c_str()));
  EXPECT_EQ(a, VNMfindDB(session, "Orders"));
  VNMcloseDatabase(session, db);
  // The file dialogs are not there: a load without a name is cancelled.
  EXPECT_EQ(VNM_DIALOG_CANCELLED, VNMloadSessionAliases(session, nullptr));
}

TEST_F(Configuration, DiscardingTheManagersChanges) {
  VNMAlias* fresh = VNMcreateAlias(session, "Fresh", "", other.c_str(), 0);
  ASSERT_NE(nullptr, fresh);
  fresh->flags |= VNMA_MANAGER_NEW;
  VNMAlias* kept = VNMaddAlias(session, "Kept", "", other.c_str());
  ASSERT_NE(nullptr, kept);
  ASSERT_EQ(0, VNMupdateCfgInfo(session, kept));
  VNMsetDBpath(session, "Kept", work.c_str());
  kept->flags |= VNMA_CHANGED;
  VNMdiscardAliasChanges(session);
  EXPECT_EQ(nullptr, VNMfindDB(session, "Fresh"));
  ASSERT_EQ(kept, VNMfindDB(session, "Kept"));
  EXPECT_EQ(other, kept->desc.phyName);
  EXPECT_EQ(0u, kept->flags & VNMA_CHANGED);
}

}  // namespace dbconfig_test
