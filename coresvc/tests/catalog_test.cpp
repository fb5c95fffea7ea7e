// Catalogues: sharing of equal items, identifiers, and the save and load sections with
// their identifier maps, written through a tagged-record stream as documents do.
#include "catalog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "win32/memory.h"

namespace catalog_test {

// The record is exactly 12 bytes, and the size checks below count on it: two saved items take 24
// bytes after a 2-byte count.
struct Item {
  char text[12];
};

// Text is cut to 11 characters. The zeroed record keeps the last byte as terminator and makes two
// items of the same text equal byte for byte.
Item item(const char* text) {
  Item it{};
  std::strncpy(it.text, text, sizeof it.text - 1);
  return it;
}

int streamWrite(void* user, void* buffer, DWORD count) {
  return bioWrite(static_cast<BIOSTRUCT*>(user), buffer, static_cast<LONG>(count));
}
// A stream error is passed on as it is. A read that reports success but moves fewer bytes than
// asked becomes BIOERR_READ, so a section that ends early cannot pass for a whole one.
int streamRead(void* user, void* buffer, DWORD count) {
  BIOSTRUCT* s = static_cast<BIOSTRUCT*>(user);
  int rc = bioRead(s, buffer, static_cast<LONG>(count));
  return rc ? rc : (s->transferCount == static_cast<LONG>(count) ? 0 : BIOERR_READ);
}

// Bytes written by a memory stream.
struct Sink {
  BIOSTRUCT* s = nullptr;
  Sink() {
    BIOMEMSOURCE src{nullptr};
    EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
  }
  // Call this once, after the last write: the stream is closed here and s is not reset. The
  // position is read while the stream is still open and becomes the length of the result.
  std::vector<BYTE> finish() {
    LONG size = bioGetPosition(s);
    HGLOBAL memory = nullptr;
    bioClose(s, &memory);
    std::vector<BYTE> out(size);
    // With nothing written the copy is skipped, and a null handle is neither unlocked nor freed.
    if (size) std::memcpy(out.data(), GlobalLock(memory), size);
    if (memory) GlobalUnlock(memory), GlobalFree(memory);
    return out;
  }
};

struct Source {
  HGLOBAL memory;
  BIOSTRUCT* s = nullptr;
  // The extra byte keeps the request above zero for an empty vector, since GlobalAlloc gives a
  // discarded block for a movable request of 0 bytes.
  explicit Source(const std::vector<BYTE>& bytes) : memory(GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1)) {
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    BIOMEMSOURCE src{memory};
    EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
    // The block is larger than the data, so the stream is told the true length; the spare byte
    // must not be read as content.
    s->sourceSize = static_cast<LONG>(bytes.size());
  }
  // The stream is closed before the block it reads from is freed. This object owns the block, so
  // bioClose gets no place to hand a handle back.
  ~Source() {
    bioClose(s, nullptr);
    GlobalFree(memory);
  }
};

class CatalogTest : public ::testing::Test {
 protected:
  Catalog cat{};
  void SetUp() override { ASSERT_EQ(0, catCreate(&cat, sizeof(Item), 0, nullptr)); }
  void TearDown() override { catDestroy(&cat); }
  // A failed insert is reported here but does not stop the test; the identifier starts at 0, which
  // the tests below treat as no item.
  WORD add(const char* text) {
    Item it = item(text);
    WORD id = 0;
    EXPECT_EQ(0, catInsert(&cat, &it, &id));
    return id;
  }
};

TEST_F(CatalogTest, EqualItemsAreShared) {
  WORD a = add("alpha"), b = add("beta"), again = add("alpha");
  EXPECT_EQ(1, a);
  EXPECT_EQ(2, b);
  EXPECT_EQ(a, again);
  EXPECT_EQ(15u, catGetUsage(&cat, a));
  EXPECT_EQ(1u, catGetUsage(&cat, b));
  Item beta = item("beta"), none = item("gamma");
  EXPECT_EQ(2u, catSearch(&cat, &beta));
  // An item that is not held gives 0 instead of an error code, which works because identifiers
  // start at 1.
  EXPECT_EQ(0u, catSearch(&cat, &none));
  Item out{};
  ASSERT_EQ(0, catGetData(&cat, b, &out));
  EXPECT_STREQ("beta", out.text);
}

TEST_F(CatalogTest, BadIdentifiersAndPermanentItems) {
  WORD a = add("one");
  Item out{};
  void* p = &out;
  EXPECT_EQ(CATERR_BADID, catGetData(&cat, 0, &out));
  EXPECT_EQ(CATERR_BADID, catGetData(&cat, 2, &out));  // the next identifier
  // The pointer starts at a real object so that the check after this call proves a bad identifier
  // sets it to null.
  EXPECT_EQ(CATERR_BADID, catGetDataPtr(&cat, 2, &p));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(0u, catGetUsage(&cat, 7));
  EXPECT_EQ(CATERR_BADID, catReUse(&cat, 9));
  EXPECT_EQ(CATERR_BADID, catRemove(&cat, 0));
  // Giving up the one use does not retire the identifier: catSetUsage on the same identifier still
  // succeeds right after.
  EXPECT_EQ(0, catRemove(&cat, a));
  ASSERT_EQ(0, catSetUsage(&cat, a, CAT_USAGE_PERMANENT));
  EXPECT_EQ(CATERR_PERMANENT, catReUse(&cat, a));
  // Inserting an equal item still finds the permanent one, although catReUse refuses it, and the
  // usage stays at 0xFFFF.
  EXPECT_EQ(a, add("one"));
  EXPECT_EQ(0xFFFFu, catGetUsage(&cat, a));
  // The top bit separates the two kinds of identifier: 0x8001 has it set, 0x7FFF is the highest
  // value without it.
  EXPECT_TRUE(catIsDiskID(0x8001));
  EXPECT_FALSE(catIsDiskID(0x7FFF));
}

TEST_F(CatalogTest, EnumAndGrowthKeepItemsInOrder) {
  char name[12];
  for (int i = 0; i < 300; i++) {  // 300 x 18 bytes: several 2000-byte steps
    std::snprintf(name, sizeof name, "n%d", i);
    ASSERT_EQ(i + 1, add(name));
  }
  WORD position = 0;
  void* data = nullptr;
  int seen = 0;
  // A position of 0 starts the walk and null data ends it. After each call the position is the
  // identifier of the item just returned.
  for (catEnum(&cat, &position, &data); data; catEnum(&cat, &position, &data)) {
    std::snprintf(name, sizeof name, "n%d", seen);
    EXPECT_STREQ(name, static_cast<Item*>(data)->text);
    // The name above is built from the count before this increment, so item "n0" is met at
    // position 1.
    EXPECT_EQ(++seen, position);
  }
  EXPECT_EQ(300, seen);
}

TEST_F(CatalogTest, SaveIdsFollowFirstUseAndSectionRoundTrips) {
  for (const char* t : {"a", "b", "c", "d", "e"}) add(t);
  Catalog saveMap{};
  ASSERT_EQ(0, catPreSave(&cat, &saveMap));
  // Save ids are handed out at first use and written over the caller's id: 5 becomes 0x8001, 2
  // becomes 0x8002, and the second 5 gets 0x8001 again. Items a, c and d are never asked for and
  // stay out of the section.
  WORD ids[] = {5, 2, 5};
  WORD expected[] = {0x8001, 0x8002, 0x8001};
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(0, catGetSaveID(&cat, &saveMap, &ids[i]));
    EXPECT_EQ(expected[i], ids[i]);
  }
  WORD unknown = 6;
  EXPECT_EQ(CATERR_BADID, catGetSaveID(&cat, &saveMap, &unknown));
  // Without catPreSave no save id is given and the id stays.
  Catalog unmade{};
  WORD kept = 2;
  EXPECT_EQ(CATERR_BADID, catGetSaveID(&cat, &unmade, &kept));
  EXPECT_EQ(2, kept);
  // The size covers the two items asked for, 24 bytes, without the count word; the section written
  // below is 26 bytes.
  EXPECT_EQ(2 * sizeof(Item), catQuerySize(&cat, &saveMap));

  Sink sink;
  ASSERT_EQ(0, catSave(&cat, &saveMap, streamWrite, sink.s));
  catDestroy(&saveMap);
  std::vector<BYTE> bytes = sink.finish();
  ASSERT_EQ(2 + 2 * sizeof(Item), bytes.size());
  // The count is a word with its low byte first. The items follow in save id order, so "e" is at
  // offset 2 and "b" at offset 14.
  EXPECT_EQ(2, bytes[0]);
  EXPECT_EQ(0, bytes[1]);
  EXPECT_EQ('e', bytes[2]);
  EXPECT_EQ('b', bytes[2 + sizeof(Item)]);

  // Loading into a catalogue that already holds "b" shares it and makes "e" new.
  Catalog other{}, loadMap{};
  ASSERT_EQ(0, catCreate(&other, sizeof(Item), 4, nullptr));
  Item x = item("x"), b = item("b");
  WORD idX, idB;
  catInsert(&other, &x, &idX);
  catInsert(&other, &b, &idB);
  Source src(bytes);
  // The catalogue holds "x" as 1 and "b" as 2. The section's first item, "e", is not there and
  // becomes 3; its second item, "b", is found and keeps its identifier.
  ASSERT_EQ(0, catLoad(&other, &loadMap, streamRead, src.s));
  WORD id = 0x8002;
  EXPECT_EQ(CAT_LOADID_MAPPED, catGetLoadID(&loadMap, &id));
  EXPECT_EQ(idB, id);
  id = 0x8001;
  EXPECT_EQ(CAT_LOADID_MAPPED, catGetLoadID(&loadMap, &id));
  EXPECT_EQ(3, id);
  // An identifier without the top bit is not a save id: it comes back unchanged with 0, not
  // CAT_LOADID_MAPPED.
  id = 2;
  EXPECT_EQ(0, catGetLoadID(&loadMap, &id));
  EXPECT_EQ(2, id);
  id = 0x8003;
  EXPECT_EQ(CATERR_BADID, catGetLoadID(&loadMap, &id));
  catLoadDone(&other, &loadMap);
  catDestroy(&other);
}

TEST_F(CatalogTest, LoadOfDamagedSectionsFails) {
  // Count 3 but only one item's bytes follow.
  std::vector<BYTE> bytes = {3, 0};
  Item one = item("one");
  bytes.insert(bytes.end(), reinterpret_cast<BYTE*>(&one), reinterpret_cast<BYTE*>(&one + 1));
  Source src(bytes);
  Catalog loadMap{};
  // The first item is read whole. The second read finds no bytes left, and streamRead turns that
  // into the error expected here.
  EXPECT_EQ(BIOERR_READ, catLoad(&cat, &loadMap, streamRead, src.s));
  // A failed load leaves no map behind, so catLoadDone is not called after it.
  EXPECT_EQ(nullptr, loadMap.items);
}

// An item type whose read operation answers the codes that steer loading.
int g_readAnswer = 0;
// The bytes are taken from the stream before the answer is given, and a stream error goes before
// the answer.
int steeringRead(CatIOFunc read, void* user, void* buffer, DWORD size) {
  int rc = read(user, buffer, size);
  return rc ? rc : g_readAnswer;
}

TEST(CatalogLoad, ReadAnswersSteerTheLoadAndLargeItemsFit) {
  // The section holds the same bytes as item 1. Answer 0 shares that item, CAT_READ_NEW stores a
  // second copy as 2 in spite of the match, and a code such as 33100 ends the load and comes out
  // as its result.
  struct Case {
    int answer;
    int expectedRc;
    WORD expectedId;
  } cases[] = {{0, 0, 1}, {CAT_READ_NEW, 0, 2}, {CAT_READ_HAVE_ID, 0, 1}, {33100, 33100, 0}};
  const DWORD size = 1000;  // above the 384-byte buffer: loaded through a buffer of its own
  for (const Case& c : cases) {
    CatOps ops{};
    ops.read = steeringRead;
    Catalog cat{};
    ASSERT_EQ(0, catCreate(&cat, size, 1, &ops));
    EXPECT_NE(nullptr, ops.compare);  // the caller's table gets the defaults
    std::vector<BYTE> data(size, 0x41);
    // The first two bytes form the word 1, low byte first, which is also the identifier expected
    // for CAT_READ_HAVE_ID.
    data[0] = 1;
    data[1] = 0;
    WORD first;
    ASSERT_EQ(0, catInsert(&cat, data.data(), &first));
    std::vector<BYTE> bytes = {1, 0};
    bytes.insert(bytes.end(), data.begin(), data.end());
    Source src(bytes);
    Catalog loadMap{};
    g_readAnswer = c.answer;
    EXPECT_EQ(c.expectedRc, catLoad(&cat, &loadMap, streamRead, src.s)) << c.answer;
    if (c.expectedRc == 0) {
      WORD id = 0x8001;
      EXPECT_EQ(CAT_LOADID_MAPPED, catGetLoadID(&loadMap, &id));
      EXPECT_EQ(c.expectedId, id) << c.answer;
      catLoadDone(&cat, &loadMap);
    }
    catDestroy(&cat);
  }
  g_readAnswer = 0;
}

// An item type owning a heap part: free is called for distinct copies and at destroy.
int g_freed = 0;
void countFree(void*) { g_freed++; }
// Nonzero means equal here, the reverse of memcmp. Only the first byte counts, so items with
// different contents can still be equal.
int compareFirstByte(const void* a, const void* b, DWORD) {
  return *static_cast<const BYTE*>(a) == *static_cast<const BYTE*>(b);
}

TEST(CatalogOps, FreeIsCalledForDroppedCopiesAndAtDestroy) {
  CatOps ops{};
  ops.free = countFree;
  ops.compare = compareFirstByte;
  Catalog cat{};
  ASSERT_EQ(0, catCreate(&cat, 4, 0, &ops));
  BYTE a[4] = {1, 2, 3, 4}, same[4] = {1, 2, 3, 4}, equalButDistinct[4] = {1, 9, 9, 9};
  WORD id;
  g_freed = 0;
  catInsert(&cat, a, &id);
  // An identical copy would carry the same pointers as the stored item, so freeing it would take
  // the stored item's part away; the count stays 0.
  catInsert(&cat, same, &id);
  EXPECT_EQ(0, g_freed);
  // This copy is equal by its first byte but has other contents, so it is dropped and freed, and
  // the identifier is that of the stored item. The destroy then frees the stored item, which makes
  // 2.
  catInsert(&cat, equalButDistinct, &id);
  EXPECT_EQ(1, g_freed);
  EXPECT_EQ(1, id);
  catDestroy(&cat);
  EXPECT_EQ(2, g_freed);
}

}  // namespace catalog_test
