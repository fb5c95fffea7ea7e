// Walks over aliases, parameters, tables, files and drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbenum.h"
#include "coresvc/errstack.h"
#include "dbfixture.h"

namespace dbenum_test {

class Walks : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartOrFail();
    OpenErrorStack(app);
    hZqeDb db = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(other.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    ZqeFieldDesc field;
    std::memset(&field, 0, sizeof field);
    std::strcpy(field.name, "Id");
    field.type = ZQE_FLD_LONG;
    ZqeCreateBlock block;
    std::memset(&block, 0, sizeof block);
    std::strcpy(block.tableName, "ORDERS");
    std::strcpy(block.tableType, "VANDREL");
    block.fieldCount = 1;
    block.fields = &field;
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &block));
    ZqeCloseDatabase(&db);
    Touch(hostRoot + "/other", "notes.txt");
    Touch(hostRoot + "/other", "form.fsl");
    ASSERT_NE(nullptr, VNMaddAlias(session, "Data", "", other.c_str()));
  }
  void TearDown() override {
    CloseErrorStackNoShow(app, nullptr);
    ClearErrorStack(app);
    DbTest::TearDown();
  }
};

LONG Names(LONG_PTR user, VNMAlias* a) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(a->desc.name);
  return 0;
}
LONG StopAt(LONG_PTR user, VNMAlias* a) { return std::strcmp(a->desc.name, "Data") == 0 ? VNM_FOUND : 0; }
LONG Tables(const ZqeTableListRec* t, LONG_PTR user) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(t->name);
  return 0;
}
LONG Files(LONG_PTR user, LPCSTR name) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
  return 0;
}
LONG Params(LONG_PTR user, LPCSTR name, LPCSTR value) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(std::string(name) + "=" + value);
  return 0;
}
LONG Drivers(LONG_PTR user, const BYTE* record) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(reinterpret_cast<const char*>(record));
  return 0;
}

TEST_F(Walks, AliasesWithoutTheHiddenEntry) {
  std::vector<std::string> names;
  EXPECT_EQ(0, VNMenumDBs(session, Names, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), std::string()));
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), std::string("Data")));
  EXPECT_EQ(VNM_FOUND, VNMenumDBs(session, StopAt, 0));  // only the file walk turns it into 0
}

TEST_F(Walks, TablesLeaveTheOpenCountAsItWas) {
  VNMAlias* data = VNMfindDB(session, "Data");
  std::vector<std::string> tables;
  EXPECT_EQ(0, VNMenumDBtables(session, "Data", 0, Tables, reinterpret_cast<LONG_PTR>(&tables)));
  ASSERT_EQ(1u, tables.size());
  EXPECT_EQ(0, lstrcmpiA("ORDERS.DB", tables[0].c_str()));
  EXPECT_EQ(0u, data->db);  // closed again
  hZqeDb db = 0;
  ASSERT_EQ(0, VNMopenDatabase(session, "Data", nullptr, 0, 0, 0, nullptr, &db));
  tables.clear();
  EXPECT_EQ(0, VNMenumDBtables(session, "Data", 0, Tables, reinterpret_cast<LONG_PTR>(&tables)));
  EXPECT_EQ(1u, tables.size());
  EXPECT_EQ(1, data->openCount);
  VNMcloseDatabase(session, db);
  EXPECT_EQ(VNM_INVALID_ALIAS, VNMenumDBtables(session, "nowhere", 0, Tables, 0));
}

TEST_F(Walks, FilesParametersAndDrivers) {
  std::vector<std::string> files;
  EXPECT_EQ(0, VNMenumDBfiles(session, "*.fsl;*.txt", "Data", Files, reinterpret_cast<LONG_PTR>(&files)));
  std::sort(files.begin(), files.end());
  EXPECT_EQ((std::vector<std::string>{"form.fsl", "notes.txt"}), files);
  EXPECT_EQ(VNM_INVALID_ALIAS, VNMenumDBfiles(session, "*.*", "nowhere", Files, 0));

  std::vector<std::string> params;
  EXPECT_EQ(VNM_INVALID_ALIAS, VNMenumDBparams(session, "nowhere", 0, Params, reinterpret_cast<LONG_PTR>(&params)));
  EXPECT_EQ(0, VNMenumDBparams(session, "Data", 0, Params, reinterpret_cast<LONG_PTR>(&params)));
  EXPECT_TRUE(params.empty());
  // Read afresh from the engine: an alias the configuration does not have calls nothing.
  EXPECT_EQ(ZQE_OBJNOTFOUND, VNMenumDBparams(session, "Data", 1, Params, reinterpret_cast<LONG_PTR>(&params)));
  EXPECT_TRUE(params.empty());

  std::vector<std::string> drivers;
  EXPECT_EQ(0, VNMenumDrivers(session, Drivers, reinterpret_cast<LONG_PTR>(&drivers)));
  EXPECT_NE(drivers.end(), std::find(drivers.begin(), drivers.end(), std::string("STANDARD")));
}

}  // namespace dbenum_test
