// File-object kinds and path specifications: kinds from names and texts, the name
// utilities, decomposing and composing specifications, and listing files and tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "dbfixture.h"

namespace dbfileobj_test {

TEST(FileObjects, NamesListsAndKindsFromNames) {
  char text[128];
  EXPECT_GT(VNMfileObjName(1, text), 0);
  EXPECT_STREQ("<Tables>", text);
  EXPECT_GT(VNMfileObjExtension(3, text), 0);
  EXPECT_STREQ("*.fsl;*.fdl", text);
  EXPECT_EQ(0, VNMfileObjName(50, text));
  EXPECT_EQ(0, VNMfileObjName(53, text));
  EXPECT_EQ(0, VNMfileObjName(-1, text));
  EXPECT_EQ(3, VNMfileObjFromString("<forms>"));
  EXPECT_EQ(1, VNMfileObjFromString("<User Tables>"));
  EXPECT_EQ(0, VNMfileObjFromString("<Nothing>"));
  EXPECT_EQ(1, VNMmatchFileObjExtension(7, ".png"));
  EXPECT_EQ(1, VNMmatchFileObjExtension(7, "PNG"));
  EXPECT_EQ(0, VNMmatchFileObjExtension(23, ".wmf"));

  struct Case {
    const char* name;
    LONG suggested, kind;
  } cases[] = {
      {"a.txt", 13, 13}, {"a.txt", 0, 8}, {"form.fsl", 0, 3}, {"form.fsl", 4, 3}, {"x.rsl", 1, 4}, {"x.db", 11, 11},
      {"x.db", 0, 1},    {"noext", 9, 1}, {"noext", 6, 6},    {"a.rtf", 0, 8},    {"a.zzz", 5, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.kind, VNMfileObjFromName(nullptr, nullptr, c.name, c.suggested)) << c.name << " " << c.suggested;
}

LONG CollectKinds(LONG_PTR user, LONG kind, LPCSTR name) {
  reinterpret_cast<std::vector<std::pair<LONG, std::string>>*>(user)->push_back({kind, name});
  return 0;
}

TEST(FileObjects, EnumerationSkipsEmptyKindsAndAllTables) {
  std::vector<std::pair<LONG, std::string>> kinds;
  EXPECT_EQ(0, VNMenumFileObjects(nullptr, nullptr, CollectKinds, reinterpret_cast<LONG_PTR>(&kinds)));
  EXPECT_EQ(50u, kinds.size());
  for (const auto& k : kinds) EXPECT_TRUE(k.first != 9 && k.first != 50 && k.first != 51) << k.first;
  EXPECT_EQ("<String List>", kinds.back().second);
}

TEST(FileObjects, NameUtilities) {
  char path[300];
  std::strcpy(path, "C:\\");
  VNMstripSlash(path);
  EXPECT_STREQ("C:", path);
  std::strcpy(path, "\\");
  VNMstripSlash(path);
  EXPECT_STREQ("\\", path);
  VNMaddSlash(path);
  EXPECT_STREQ("\\", path);
  std::strcpy(path, "C:\\A");
  VNMaddSlash(path);
  EXPECT_STREQ("C:\\A\\", path);
  EXPECT_EQ(0, VNMaddPaths(path, "\\b.db"));
  EXPECT_STREQ("C:\\A\\b.db", path);
  std::string near(258, 'a');
  std::strcpy(path, near.c_str());
  EXPECT_EQ(VNM_NAME_TOO_LONG, VNMaddPaths(path, "b"));
  EXPECT_EQ(near, path);

  char alias[40];
  VNMstripColons(":sales:", alias);
  EXPECT_STREQ("sales", alias);
  VNMstripColons(nullptr, alias);
  EXPECT_STREQ("", alias);
  std::strcpy(alias, "sales");
  EXPECT_EQ(0, VNMaddColons(alias));
  EXPECT_STREQ(":sales:", alias);
  // A 31-character alias does not fit between colons: refused, not cut.
  std::string longest(31, 'q');
  std::strcpy(alias, longest.c_str());
  EXPECT_EQ(VNM_NAME_TOO_LONG, VNMaddColons(alias));
  EXPECT_EQ(longest, alias);
  std::string fits(29, 'q');
  std::strcpy(alias, fits.c_str());
  EXPECT_EQ(0, VNMaddColons(alias));
  EXPECT_EQ(":" + fits + ":", alias);

  EXPECT_EQ(0, VNMcombineAlias("WORK", "t.db", path));
  EXPECT_STREQ(":WORK:t.db", path);
  EXPECT_EQ(0, VNMcombineAlias(":WORK:", ":PRIV:t.db", path));
  EXPECT_STREQ(":PRIV:t.db", path);
  EXPECT_EQ(VNM_NAME_TOO_LONG, VNMcombineAlias("WORK", std::string(256, 'x').c_str(), path));
  EXPECT_EQ(1, VNMhasWildCards("a?.db"));
  EXPECT_EQ(0, VNMhasWildCards("a.db"));
  VNMstripPath("C:\\DATA\\sub\\t.db", path, "c:\\data");
  EXPECT_STREQ("sub\\t.db", path);
  VNMstripPath("C:\\DATAX\\t.db", path, "C:\\DATA");
  EXPECT_STREQ("C:\\DATAX\\t.db", path);
}

class FileListing : public DbTest {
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
  std::vector<std::string> List(PathSpec& spec) {
    std::vector<std::string> names;
    EXPECT_EQ(0, VNMenumFiles(desk->window(), Collect, reinterpret_cast<LONG_PTR>(&names), &spec));
    std::sort(names.begin(), names.end());
    return names;
  }
  static LONG Collect(void*, LONG_PTR user, LPCSTR name) {
    reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
    return 0;
  }
};

TEST_F(FileListing, PatternsWidenToTheKindsExtensions) {
  for (const char* f : {"orders.fsl", "orders.txt", "orders.rsl", "__orders.fsl", "other.fsl"})
    Touch(hostRoot + "/other", f);
  PathSpec spec;
  ASSERT_EQ(0, VNMbuildFileFilter(desk->window(), &spec, 3, other.c_str(), "", "orders"));
  std::vector<std::string> names = List(spec);
  EXPECT_STREQ("orders.*", spec.pattern);
  EXPECT_EQ((std::vector<std::string>{"orders.fsl"}), names);
  EXPECT_EQ(1, spec.singleMatch);

  ASSERT_EQ(0, VNMbuildFileFilter(desk->window(), &spec, 0, other.c_str(), "", "orders."));
  names = List(spec);
  EXPECT_STREQ("orders.*", spec.pattern);
  EXPECT_EQ((std::vector<std::string>{"orders.fsl", "orders.rsl", "orders.txt"}), names);
  EXPECT_EQ(0, spec.singleMatch);

  // Names beginning with two underscores never reach the caller.
  ASSERT_EQ(0, VNMbuildFileFilter(desk->window(), &spec, 3, other.c_str(), "", "*.fsl"));
  names = List(spec);
  EXPECT_EQ((std::vector<std::string>{"orders.fsl", "other.fsl"}), names);
  EXPECT_EQ(0, spec.singleMatch);
}

TEST_F(FileListing, TheProjectAliasListsTheDesktopsCatalogue) {
  Touch(hostRoot + "/work", "a.fsl");
  Touch(hostRoot + "/work", "b.txt");
  Touch(hostRoot + "/priv", "p.fsl");
  PathSpec spec;
  ASSERT_EQ(0, VNMbuildFileFilter(desk->window(), &spec, 3, ":WORK:", "", ""));
  EXPECT_EQ((std::vector<std::string>{"a.fsl"}), List(spec));
  ASSERT_EQ(0, VNMbuildFileFilter(desk->window(), &spec, 3, ":PRIV:", "", ""));
  EXPECT_EQ((std::vector<std::string>{"p.fsl"}), List(spec));
}

TEST_F(FileListing, TablesComeFromTheEngine) {
  hZqeDb db = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  for (const char* name : {"ORDERS", "ITEMS"}) {
    ZqeFieldDesc field;
    std::memset(&field, 0, sizeof field);
    std::strcpy(field.name, "Id");
    field.type = ZQE_FLD_LONG;
    ZqeCreateBlock block;
    std::memset(&block, 0, sizeof block);
    std::strcpy(block.tableName, name);
    std::strcpy(block.tableType, "VANDREL");
    block.fieldCount = 1;
    block.fields = &field;
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &block));
  }
  ZqeCloseDatabase(&db);
  PathSpec spec;
  ASSERT_EQ(0, VNMbuildFileFilter(desk->window(), &spec, 9, work.c_str(), "", "*"));
  std::vector<std::string> names = List(spec);
  ASSERT_EQ(2u, names.size());
  EXPECT_EQ(0, lstrcmpiA("ITEMS.DB", names[0].c_str()));
  EXPECT_EQ(0, lstrcmpiA("ORDERS.DB", names[1].c_str()));
  EXPECT_EQ(0, VNMfindDB(session, "WORK")->openCount);
}

TEST_F(FileListing, DecomposeComposeAndExists) {
  Touch(hostRoot + "/work", "t.fsl");
  PathSpec spec;
  std::string name = work + "\\t.fsl";
  ASSERT_EQ(0, VNMdecomposePathSpec(desk->window(), &spec, 0, name.c_str(), nullptr));
  EXPECT_EQ(work, spec.directory);
  EXPECT_STREQ("t.fsl", spec.pattern);
  EXPECT_EQ(3, spec.kind);
  EXPECT_EQ(1, spec.hasExtension);
  char out[300];
  EXPECT_EQ(0, VNMcomposePathSpec(&spec, out));
  EXPECT_EQ(name, out);

  ASSERT_EQ(0, VNMdecomposePathSpec(desk->window(), &spec, 0, work.c_str(), nullptr));
  EXPECT_EQ(work, spec.directory);
  EXPECT_STREQ("*.*", spec.pattern);
  ASSERT_EQ(0, VNMdecomposePathSpec(desk->window(), &spec, 3, "sub.fsl", work.c_str()));
  EXPECT_EQ(work, spec.directory);
  EXPECT_STREQ("sub.fsl", spec.pattern);
  EXPECT_EQ(VNM_NAME_TOO_LONG, VNMdecomposePathSpec(desk->window(), &spec, 0, std::string(260, 'a').c_str(), nullptr));

  char found[300] = "";
  EXPECT_EQ(1, VNMfileExists(session, name.c_str(), 0, found));
  EXPECT_EQ(name, found);
  EXPECT_EQ(0, VNMfileExists(session, work.c_str(), 0, found));  // a directory
  EXPECT_EQ(0, VNMfileExists(session, (work + "\\").c_str(), 0, found));
  EXPECT_EQ(0, VNMfileExists(session, (work + "\\*.fsl").c_str(), 0, found));
  EXPECT_EQ(0, VNMfileExists(session, (work + "\\none.fsl").c_str(), 0, found));

  EXPECT_EQ(0, VNMcheckPath(work.c_str()));
  EXPECT_EQ(0, VNMcheckPath((work + "\\").c_str()));
  EXPECT_EQ(VNM_INVALID_PATH, VNMcheckPath(name.c_str()));
  EXPECT_EQ(VNM_INVALID_PATH, VNMcheckPath((work + "\\*").c_str()));
  EXPECT_EQ(VNM_NO_DRIVE, VNMcheckPath(""));

  char stripped[300];
  VNMstripProject(desk->window(), name.c_str(), stripped);
  EXPECT_STREQ("t.fsl", stripped);
  EXPECT_EQ(0, VNMaddExtension(session, out, "orders", "db"));
  EXPECT_STREQ("orders.db", out);
  EXPECT_EQ(0, VNMaddExtension(session, out, "orders.fsl", "db"));
  EXPECT_STREQ("orders.fsl", out);
  EXPECT_EQ(VNM_INVALID_ARGUMENT, VNMaddExtension(session, out, "C:\\DIR\\", "db"));

  VNMuniquePrivName(session, "tmp", "db", out, 1);
  std::string unique = out;
  ASSERT_EQ(std::string(":") + VNMprivateString() + ":", unique.substr(0, 6));
  EXPECT_EQ(6u + 3 + 5 + 3, unique.size());
}

}  // namespace dbfileobj_test
