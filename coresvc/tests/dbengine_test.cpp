// Engine start-up and shut-down: the start record, the questions on a configuration file
// in use and on an unreachable network lock file, the language drivers and their registry
// cache, the conversions through a driver, the block count and the refresh hand-over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "dbfixture.h"

namespace ui = vrplat::uidriver;
using coresvc::db::Engine;

namespace dbengine_test {

const char kInitKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\INIT";

// What the played engine saw and answers.
struct Played {
  std::vector<ZqeStartRecord> starts;
  std::vector<WORD> initAnswers;  // answered in turn before the real start
  int ldListOpens = 0;
  bool netDirUnreadable = false;
  std::vector<std::string> netDirsSet;
  int refreshes = 0;
} played;

ZqeResult WINAPI PlayedInit(const ZqeStartRecord* start) {
  played.starts.push_back(*start);
  if (!played.initAnswers.empty()) {
    WORD r = played.initAnswers.front();
    played.initAnswers.erase(played.initAnswers.begin());
    if (r) return r;
  }
  return ZqeInit(start);
}
ZqeResult WINAPI CountedLdList(DWORD* list) {
  played.ldListOpens++;
  return ZqeOpenLangDriverList(list);
}
ZqeResult WINAPI PlayedGetProp(hZqeObj obj, DWORD prop, void* buffer, WORD size, WORD* length) {
  if (prop == ZQE_PROP_NETDIR && played.netDirUnreadable) return ZQE_NOTSUPPORTED;
  return ZqeGetProp(obj, prop, buffer, size, length);
}
ZqeResult WINAPI PlayedSetProp(hZqeObj obj, DWORD prop, ULONG_PTR value) {
  if (prop == ZQE_PROP_NETDIR) {
    played.netDirsSet.push_back(reinterpret_cast<const char*>(value));
    return ZQE_OK;
  }
  return ZqeSetProp(obj, prop, value);
}
ZqeResult WINAPI CountedRefresh() {
  played.refreshes++;
  return ZQE_OK;
}

void DropCache() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kInitKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  char name[128];
  for (;;) {
    DWORD size = sizeof name;
    if (RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    RegDeleteValueA(key, name);
  }
  RegCloseKey(key);
}

std::vector<std::string> CacheValues() {
  std::vector<std::string> names;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kInitKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char name[128];
  for (DWORD i = 0;; i++) {
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (!std::strncmp(name, "LANGCACHE-", 10)) names.push_back(name);
  }
  RegCloseKey(key);
  return names;
}

bool EngineRunning() {
  hZqeSes s = 0;
  return ZqeGetCurrentSession(&s) != ZQE_NOTINITIALIZED;
}

class EngineStart : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    played = Played();
    Engine().init = PlayedInit;
    Engine().openLdList = CountedLdList;
    DropCache();
  }
  void TearDown() override {
    DbTest::TearDown();
    DropCache();
  }
};

TEST_F(EngineStart, StartRecordSessionAndCachedDrivers) {
  StartOrFail();
  ASSERT_EQ(1u, played.starts.size());
  const ZqeStartRecord& r = played.starts[0];
  EXPECT_EQ(588u, sizeof r);
  EXPECT_EQ(451, r.version);
  char oem[MAX_PATH];
  CharToOemA(work.c_str(), oem);
  EXPECT_STREQ(oem, r.workDir);
  EXPECT_STREQ("", r.iniFile);
  EXPECT_STREQ("0009", r.langDriver);

  ASSERT_NE(nullptr, session);
  EXPECT_EQ(VNMS_ADOPTED, session->flags & VNMS_ADOPTED);
  EXPECT_NE(nullptr, session->configFile);
  VNMAlias* project = VNMfindDB(session, ":work:");
  ASSERT_NE(nullptr, project);
  EXPECT_STREQ(work.c_str(), project->desc.phyName);
  EXPECT_EQ(DWORD(VNMA_PROJECT | VNMA_BUILTIN), project->flags & (VNMA_PROJECT | VNMA_BUILTIN));
  ASSERT_NE(nullptr, VNMfindDB(session, "PRIV"));
  EXPECT_STREQ(priv.c_str(), VNMfindDB(session, "PRIV")->desc.phyName);
  EXPECT_NE(nullptr, VNMfindDB(session, "vdlExperts"));
  EXPECT_EQ(1, app->projectAliasSet);

  // Both drivers were chosen by the list, so both land in the cache.
  EXPECT_EQ(1, played.ldListOpens);
  ASSERT_NE(0u, VNMansiLD());
  ASSERT_NE(0u, VNMoemLD());
  ZqeLangDriverDesc a, o;
  ASSERT_EQ(ZQE_OK, ZqeGetLangDriverDesc(VNMansiLD(), &a));
  ASSERT_EQ(ZQE_OK, ZqeGetLangDriverDesc(VNMoemLD(), &o));
  EXPECT_EQ(ZQE_LD_ANSI, a.kind);
  EXPECT_EQ(ZQE_LD_OEM, o.kind);
  std::vector<std::string> cache = CacheValues();
  ASSERT_EQ(2u, cache.size());
  for (const std::string& name : cache) EXPECT_TRUE(name.back() == 'A' || name.back() == 'O') << name;

  // A second start finds both in the cache: the list is not read again.
  VNMexit(session);
  session = nullptr;
  EXPECT_EQ(0u, VNMansiLD());
  EXPECT_FALSE(EngineRunning());
  StartOrFail();
  EXPECT_EQ(1, played.ldListOpens);
  EXPECT_NE(0u, VNMansiLD());
  EXPECT_EQ(cache, CacheValues());
}

TEST_F(EngineStart, DecliningTheConfigurationQuestionLeavesNothing) {
  played.initAnswers = {ZQE_CFGMULTIFILE};
  ui::AnswerMessageBox("Different configuration file already in use", "Error", IDNO);
  EXPECT_EQ(ZQE_CFGMULTIFILE, VNMinit(&session, desk->window(), "C:\\OTHER.CFG", work.c_str(), priv.c_str()));
  EXPECT_EQ(nullptr, session);
  EXPECT_FALSE(EngineRunning());
  EXPECT_EQ(0u, VNMansiLD());

  // Yes starts again without the named file.
  played.starts.clear();
  played.initAnswers = {ZQE_CFGMULTIFILE};
  ui::AnswerMessageBox("Different configuration file already in use", "Error", IDYES);
  ASSERT_EQ(0, VNMinit(&session, desk->window(), "C:\\OTHER.CFG", work.c_str(), priv.c_str()));
  ASSERT_EQ(2u, played.starts.size());
  EXPECT_STREQ("C:\\OTHER.CFG", played.starts[0].iniFile);
  EXPECT_STREQ("", played.starts[1].iniFile);
}

TEST_F(EngineStart, NetworkDisabledStartsAgainWithATemporaryControlFolder) {
  played.initAnswers = {0x2C05};
  played.netDirUnreadable = true;
  Engine().getProp = PlayedGetProp;
  Engine().setProp = PlayedSetProp;
  ui::AnswerMessageBox("Cannot access network lock file", "Error", IDYES);
  ASSERT_EQ(0, Start());
  EXPECT_EQ(2u, played.starts.size());
  ASSERT_EQ(1u, played.netDirsSet.size());
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  EXPECT_EQ(std::string(temp), played.netDirsSet[0]);
}

TEST_F(EngineStart, NetworkRefusalsFailWithTheEngineCode) {
  struct Case {
    WORD code;
    int answer;  // 0: no question
  } cases[] = {{0x2C05, IDNO}, {11273, 0}};
  for (const Case& c : cases) {
    played.initAnswers = {c.code};
    played.starts.clear();
    if (c.answer) ui::AnswerMessageBox("Cannot access network lock file", "Error", c.answer);
    EXPECT_EQ(c.code, Start()) << c.code;
    EXPECT_EQ(nullptr, session);
    EXPECT_EQ(1u, played.starts.size());
    EXPECT_FALSE(EngineRunning());
  }
}

TEST_F(EngineStart, PrivateFolderInUseEndsTheStart) {
  // The engine refuses the private folder with a code of its lock category.
  Engine().setPrivateDir = [](const char*) -> ZqeResult { return 0x2801; };
  ui::AnswerMessageBox("Private directory is already in use.", "", IDOK);
  ui::AnswerMessageBox("Could not initialize ZQE.", "", IDOK);
  EXPECT_EQ(VNM_START_FAILED, Start());
  std::vector<vrplat::headless::MessageBoxRecord> shown = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("Private directory is already in use.", shown[0].text);
  EXPECT_EQ("Could not initialize ZQE.", shown[1].text);
  EXPECT_EQ(nullptr, session);
  EXPECT_FALSE(EngineRunning());
  EXPECT_EQ(0u, VNMansiLD());
}

TEST_F(DbTest, ConversionsThroughADriver) {
  StartOrFail();
  char out[64];
  // No driver: the Windows OEM conversion; an ANSI driver copies unchanged.
  const char ansi[] = "caf\xE9";
  char oem[16];
  CharToOemA(ansi, oem);
  EXPECT_EQ(0, VNMansiToOemLd(ansi, out, 0));
  EXPECT_STREQ(oem, out);
  EXPECT_EQ(0, VNMoemToAnsiLd(ansi, out, VNMansiLD()));
  EXPECT_STREQ(ansi, out);
  EXPECT_EQ(0, VNMansiToOemLd(nullptr, out, VNMoemLD()));
  EXPECT_STREQ("", out);
  // An OEM driver converts both ways, in place too.
  std::strcpy(out, ansi);
  EXPECT_EQ(0, VNMansiToOemLd(out, out, VNMoemLD()));
  EXPECT_STREQ(oem, out);
  EXPECT_EQ(0, VNMoemToAnsiLd(out, out, VNMoemLD()));
  EXPECT_STREQ(ansi, out);
  // A character the OEM set lacks is reported, the text still delivered.
  EXPECT_EQ(VNM_CHARS_NOT_SUPPORTED, VNMansiToOemLd("x\xA4y", out, VNMoemLD()));
  EXPECT_EQ(3u, std::strlen(out));
  EXPECT_EQ(0, VNMoemStrcmpiLd("ABC", "abc", VNMoemLD()));
  EXPECT_GT(0, VNMoemStrcmpLd("abc", "abd", 0));
}

TEST(EngineBlock, CountsByOneAndNeverBelowZero) {
  struct Step {
    LONG direction, count;
  } steps[] = {{-5, 0}, {7, 1}, {0, 1}, {1, 2}, {-1, 1}, {-3, 0}, {-1, 0}};
  for (const Step& s : steps) EXPECT_EQ(s.count, VNMblockEngine(nullptr, s.direction)) << s.direction;
}

TEST_F(DbTest, RefreshWhileBlockedIsOnlyMarkedPending) {
  StartOrFail();
  played = Played();
  Engine().refreshCursors = CountedRefresh;
  VNMblockEngine(session, 1);  // as the idle hand-over holds it
  VNMautoRefresh(session);
  EXPECT_EQ(0, played.refreshes);
  EXPECT_EQ(DWORD(VNMS_REFRESH_PENDING), session->flags & VNMS_REFRESH_PENDING);
  VNMblockEngine(session, -1);
  VNMautoRefresh(session);
  EXPECT_EQ(1, played.refreshes);
  EXPECT_EQ(0u, session->flags & (VNMS_REFRESH_PENDING | VNMS_IN_REFRESH));
  EXPECT_EQ(0, VNMblockEngine(session, 0));
  EXPECT_EQ(0, VNMuseIdleTime(reinterpret_cast<LONG_PTR>(session)));
}

// A refresh held back while the stack was shown runs once the error report is done with it,
// whichever way the report goes: shown, silent, or the previous stack.
TEST_F(DbTest, AHeldBackRefreshRunsAfterTheErrorReport) {
  StartOrFail();
  played = Played();
  Engine().refreshCursors = CountedRefresh;
  vrplat::uidriver::AddDialogRule({"", 24900}, {vrplat::uidriver::PressButton(IDOK)});
  struct Case {
    const char* what;
    bool silent, previous;
    LONG answer;
  } cases[] = {{"shown", false, false, 1}, {"silent", true, false, 0}, {"the previous stack", false, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    played.refreshes = 0;
    OpenErrorStack(app);
    LogErrorStack(app, 33041, 1);
    CloseErrorStackNoShow(app, nullptr);
    session->flags |= VNMS_REFRESH_PENDING;
    if (c.silent) app->errorStack.flags |= ERRSTACK_SILENT;
    LONG answer = c.previous ? ShowPreviousErrorStack(app, 0, nullptr, nullptr, nullptr, nullptr)
                             : ShowErrorStackDialog(app, 0, nullptr, nullptr, nullptr, nullptr);
    app->errorStack.flags &= ~DWORD(ERRSTACK_SILENT);
    EXPECT_EQ(c.answer, answer);
    EXPECT_EQ(1, played.refreshes);
    EXPECT_EQ(0u, session->flags & VNMS_REFRESH_PENDING);
    ClearErrorStack(app);
  }
}

}  // namespace dbengine_test
