// The lookup table that a server table's validity check names is kept in the table's own
// character set: a fill reads it through the link's language driver before completing it
// against the link's table, where a native table's name is taken as it stands.
#include "coresvc/dbconfig.h"
#include "datafixture.h"
#include "testsupport/pgserver.h"

namespace data_test {
namespace {

pgtest::Server* gServer = nullptr;
bool gStarted = false;

// The table names the fills hand the table view.
std::vector<std::string>& names() {
  static std::vector<std::string> n;
  return n;
}
int Fill(VNMSession*, const char* table, const ZqeFieldDesc*, const char*, std::uint16_t, FMfillCallback, void*) {
  names().push_back(table);
  return 0;
}
int FillBinary(VNMSession*, const char* table, const ZqeFieldDesc*, const void*, FMfillCallback, void*) {
  names().push_back(table);
  return 0;
}
int Lookup(HWND, const char* table, const ZqeFieldDesc*, const char*, std::uint16_t, FMfillCallback, void*, DWORD) {
  names().push_back(table);
  return 0;
}
const FMtableViewServices kNamesOnly{Fill, FillBinary, Lookup};

class ServerLookups : public DataTest {
 protected:
  static void SetUpTestSuite() {
    gServer = new pgtest::Server;
    gStarted = gServer->Start();
  }
  static void TearDownTestSuite() {
    delete gServer;
    gServer = nullptr;
  }
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_TRUE(gStarted) << "the server lookups need a PostgreSQL server: " << gServer->error;
    kept = FMsetTableViewServices(&kNamesOnly);
    names().clear();
  }
  void TearDown() override {
    for (auto& [l, was] : checks) l->validityChecks = was.first, l->validityCheckCount = was.second;
    FMsetTableViewServices(kept);
    for (UIManager* d : docs) FMcloseAllTables(d);
    if (server) VNMcloseDatabase(session, server);
    DataTest::TearDown();
  }
  // A running form over the table named.
  UIManager* FormOn(const std::string& name) {
    UIManager* d = newDocument();
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    FormMgr* f = FMrecord(d);
    f->dataModel = FMcreateTableLink(session, name.c_str());
    f->dataModel->linkOptions |= 0x0001;
    FMsetLinkOwner(f->dataModel, f);
    Run(d);
    return d;
  }
  // The link's field 2 gets a validity check naming the lookup table.
  void Check(TableLink* l, const char* table) {
    auto& c = owned.emplace_back(std::make_unique<ZqeValCheckDesc>());
    c->fieldNum = 2;
    c->lookupType = 2;  // all corresponding
    std::snprintf(c->lookupTable, sizeof c->lookupTable, "%s", table);
    auto& list = lists.emplace_back(std::make_unique<ZqeValCheckDesc*[]>(2));
    list[0] = nullptr;
    list[1] = c.get();
    checks.emplace(l, std::make_pair(l->validityChecks, l->validityCheckCount));
    l->validityChecks = list.get();
    l->validityCheckCount = 2;
  }
  const FMtableViewServices* kept = nullptr;
  hZqeDb server = 0;
  std::map<TableLink*, std::pair<ZqeValCheckDesc**, DWORD>> checks;
  std::vector<std::unique_ptr<ZqeValCheckDesc>> owned;
  std::vector<std::unique_ptr<ZqeValCheckDesc*[]>> lists;
};

TEST_F(ServerLookups, AServerTablesLookupNameIsReadThroughItsLanguageDriver) {
  gServer->Query("DROP TABLE IF EXISTS orders");
  gServer->Query("CREATE TABLE orders (\"Id\" integer PRIMARY KEY, \"Cust\" varchar(15))");
  gServer->Query("INSERT INTO orders VALUES (1, 'Brix')");
  // The alias keeps its tables' texts in code page 437.
  ASSERT_NE(nullptr, VNMaddAlias(session, "SRV", "PGSQL", ""));
  ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "SERVER NAME", gServer->socketDir.c_str()));
  ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "PORT", std::to_string(gServer->port).c_str()));
  ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "DATABASE NAME", "vrtest"));
  ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "USER NAME", gServer->user));
  ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "LANGDRIVER", "intl"));
  ASSERT_EQ(0, VNMopenDBextended(session, "SRV", "PGSQL", 0, 0, gServer->password, 0, nullptr, nullptr, &server));
  Orders("ORDERS", 1);

  const char oem[] = "caf\x82";  // "café" in code page 437
  TableLink* onServer = FMrecord(FormOn(":SRV:orders"))->dataModel;
  ASSERT_NE(0u, onServer->languageDriver);
  TableLink* native = FMrecord(FormOn(Path("ORDERS")))->dataModel;
  for (TableLink* l : {onServer, native}) {
    Check(l, oem);
    ASSERT_EQ(0, FMlookupFill(l, 2, "Brix"));
  }
  char there[261] = {}, here[261] = {};
  ASSERT_EQ(0, VNMfullNameOf2nd(session, ":SRV:orders", "caf\xE9", there));
  ASSERT_EQ(0, VNMfullNameOf2nd(session, Path("ORDERS").c_str(), oem, here));
  EXPECT_EQ((std::vector<std::string>{there, here}), names());
  EXPECT_NE(std::string::npos, names()[0].find("caf\xE9")) << names()[0];
}

}  // namespace
}  // namespace data_test
