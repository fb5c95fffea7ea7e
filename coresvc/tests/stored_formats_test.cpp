// Tagged-record streams and catalogue sections as the i386 build wrote them
// (tests/data/records.bio, tests/data/catalog.bio): read back, every record and item is the
// one written; written again by this build, the files have the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "stream_sample.h"
#include "testsupport/hostfiles.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"

namespace stored_formats_test {

using streamsample::SampleRecord;

std::string DataFile(const char* name) { return std::string(std::getenv("VR_TEST_DATA")) + "/" + name; }

std::string TempDos(const char* name) {
  char folder[260];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + name;
}

int StreamRead(void* user, void* buffer, DWORD count) {
  BIOSTRUCT* s = static_cast<BIOSTRUCT*>(user);
  int rc = bioRead(s, buffer, static_cast<LONG>(count));
  return rc ? rc : (s->transferCount == static_cast<LONG>(count) ? 0 : BIOERR_READ);
}

void ExpectRecord(BIOSTRUCT* s, const SampleRecord& want) {
  SCOPED_TRACE(want.tag);
  BIORECORD rec{};
  ASSERT_EQ(bioOpenRecord(s, &rec), 0);
  EXPECT_EQ(rec.tag, want.tag);
  if (want.shortForm) {
    EXPECT_EQ(rec.shortLength, static_cast<SHORT>(4 + want.bytes.size()));
  } else {
    EXPECT_EQ(rec.shortLength, 0);
  }
  std::vector<BYTE> back(want.bytes.size());
  if (!back.empty()) {
    ASSERT_EQ(bioRead(s, back.data(), static_cast<LONG>(back.size())), 0);
    EXPECT_EQ(s->transferCount, static_cast<LONG>(back.size()));
  }
  EXPECT_TRUE(back == want.bytes);
  for (const SampleRecord& child : want.children) ExpectRecord(s, child);
  EXPECT_EQ(bioCloseRecord(s, &rec), 0);
  if (!want.shortForm) {
    EXPECT_EQ(rec.longLength, bioGetPosition(s) - rec.start);
  }
}

TEST(StoredStreams, RecordsFileOfTheI386BuildReadsBackEqual) {
  std::string path = vrplat::DosPathOf(DataFile("records.bio"));
  BIOSTRUCT* s = nullptr;
  ASSERT_EQ(bioOpen(0, path.c_str(), &s, BIO_READ), 0);
  EXPECT_EQ(bioGetSize(s), static_cast<LONG>(vrtest::ReadHostFile(DataFile("records.bio")).size()));
  for (const SampleRecord& r : streamsample::Records()) ExpectRecord(s, r);
  EXPECT_EQ(bioGetRestSize(s), 0);
  EXPECT_EQ(bioClose(s, nullptr), 0);
}

TEST(StoredStreams, CatalogueOfTheI386BuildLoadsWithItsIdentifiers) {
  std::string path = vrplat::DosPathOf(DataFile("catalog.bio"));
  BIOSTRUCT* s = nullptr;
  ASSERT_EQ(bioOpen(0, path.c_str(), &s, BIO_READ), 0);
  // A catalogue that already holds one of the items shares it.
  Catalog cat{}, loadMap{};
  ASSERT_EQ(catCreate(&cat, sizeof(streamsample::Item), 0, nullptr), 0);
  streamsample::Item beta = streamsample::CatalogItems()[1];
  WORD betaId = 0;
  ASSERT_EQ(catInsert(&cat, &beta, &betaId), 0);

  BIORECORD section{};
  ASSERT_EQ(bioOpenRecord(s, &section), 0);
  EXPECT_EQ(section.tag, 10);
  ASSERT_EQ(catLoad(&cat, &loadMap, StreamRead, s), 0);
  EXPECT_EQ(bioCloseRecord(s, &section), 0);

  BIORECORD uses{};
  ASSERT_EQ(bioOpenRecord(s, &uses), 0);
  EXPECT_EQ(uses.tag, 11);
  std::vector<WORD> saved = streamsample::SavedIds();
  std::vector<int> used = streamsample::UsedItems();
  std::vector<streamsample::Item> items = streamsample::CatalogItems();
  ASSERT_EQ(uses.shortLength, static_cast<SHORT>(4 + 2 * saved.size()));
  for (size_t i = 0; i < saved.size(); ++i) {
    BYTE le[2];
    ASSERT_EQ(bioRead(s, le, 2), 0);
    WORD id = static_cast<WORD>(le[0] | le[1] << 8);
    EXPECT_EQ(id, saved[i]);
    EXPECT_EQ(catGetLoadID(&loadMap, &id), CAT_LOADID_MAPPED);
    streamsample::Item item{};
    ASSERT_EQ(catGetData(&cat, id, &item), 0);
    const streamsample::Item& want = items[used[i]];
    EXPECT_STREQ(item.name, want.name) << i;
    EXPECT_EQ(item.number, want.number) << i;
    if (used[i] == 1) {
      EXPECT_EQ(id, betaId);
    }
  }
  EXPECT_EQ(bioCloseRecord(s, &uses), 0);
  EXPECT_EQ(bioClose(s, nullptr), 0);
  catLoadDone(&cat, &loadMap);
  catDestroy(&cat);
}

TEST(StoredStreams, FilesWrittenByThisBuildHaveTheBytesOfTheI386Files) {
  struct Case {
    const char* fixture;
    int (*write)(const char*);
  } cases[] = {{"records.bio", streamsample::WriteRecords}, {"catalog.bio", streamsample::WriteCatalog}};
  for (const Case& c : cases) {
    std::string dos = TempDos(c.fixture);
    ASSERT_EQ(c.write(dos.c_str()), 0) << c.fixture;
    std::string host;
    ASSERT_TRUE(vrplat::HostPathOf(dos.c_str(), host));
    EXPECT_EQ(vrtest::ReadHostFile(host), vrtest::ReadHostFile(DataFile(c.fixture))) << c.fixture;
    DeleteFileA(dos.c_str());
  }
}

}  // namespace stored_formats_test
