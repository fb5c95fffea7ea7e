// A typed server table name with characters that the table's character set cannot hold.
#include <gtest/gtest.h>

#include <cstring>

#include "coresvc/fsselect.h"
#include "dbengine.h"
#include "dbfixture.h"

namespace fscharset_test {

using coresvc::db::Engine;

// A server's 7-bit driver, played: characters above 127 become underscores.
constexpr hZqeLd kSevenBit = 77;
ZqeResult WINAPI PlayedLdName(hZqeDb, const char*, char* name) {
  std::strcpy(name, "SEVENBIT");
  return ZQE_OK;
}
ZqeResult WINAPI PlayedOpenLd(const char*, hZqeLd* ld) {
  *ld = kSevenBit;
  return ZQE_OK;
}
ZqeResult WINAPI PlayedLdDesc(hZqeLd ld, ZqeLangDriverDesc* desc) {
  if (ld != kSevenBit) return ZQE_NOTSUPPORTED;
  std::memset(desc, 0, sizeof *desc);
  desc->kind = ZQE_LD_OEM;
  return ZQE_OK;
}
ZqeResult WINAPI PlayedToNative(hZqeLd, char* dest, const char* src, DWORD length, WORD* lost) {
  *lost = 0;
  for (DWORD i = 0; i < length; i++) {
    bool high = static_cast<unsigned char>(src[i]) > 127;
    dest[i] = high ? '_' : src[i];
    if (high) *lost = 1;
  }
  return ZQE_OK;
}
ZqeResult WINAPI PlayedToAnsi(hZqeLd, char* dest, const char* src, DWORD length, WORD* lost) {
  *lost = 0;
  std::memmove(dest, src, length);
  return ZQE_OK;
}

class ServerName : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartOrFail();
    ASSERT_NE(nullptr, VNMaddAlias(session, "SRV", "PGSQL", ""));
    Engine().ldName = PlayedLdName;
    Engine().openLd = PlayedOpenLd;
    Engine().ldDesc = PlayedLdDesc;
    Engine().ansiToNative = PlayedToNative;
    Engine().nativeToAnsi = PlayedToAnsi;
  }
};

TEST_F(ServerName, CharactersTheTableSetLacksAreRewrittenOnceThenTheNameIsAccepted) {
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  fs->types[0] = fs->curKind = 1;
  fs->curPath = FSfindPath(fs, ":SRV:");
  ASSERT_GE(fs->curPath, 0);
  char text[FS_NAME_MAX] = "price\x80list";
  PathSpec spec{};
  EXPECT_EQ(37386, FScheckName(fs, text, &spec));
  EXPECT_STREQ("price_list", text);
  // The rewritten name goes through.
  EXPECT_EQ(0, FScheckName(fs, text, &spec)) << text;
  EXPECT_STREQ(":SRV:price_list", text);
  // A name the set holds is accepted at once.
  char plain[FS_NAME_MAX] = "pricelist";
  EXPECT_EQ(0, FScheckName(fs, plain, &spec));
  FSdestroyFSinfo(fs);
}

}  // namespace fscharset_test
