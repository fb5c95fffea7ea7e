// The feature table reader, recording under the batch budget, and the feature block's bytes
// on save and its reading on load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "featlog/featlog.h"
#include "featlog/featqueue.h"
#include "win32/file.h"
#include "win32/memory.h"
#include "vrplat/lebytes.h"

namespace featlog_test {

using Bytes = std::vector<BYTE>;
using featlog::FeatureQueue;

// A design object as far as featlog sees it.
struct TestObject {
  // Class key 7 marks a text object, so a plain TestObject can take both features. Tests that need
  // some other kind of object set this to 3.
  LONG classKey = FEAT_TEXT_CLASS_KEY;
  LONG stringId = 0;
  // Room for 31 characters and the terminator; a block that announces a name of 32 or more is
  // refused with FEATERR_TOOLONG.
  char hotKey[32] = {};
};

LONG testClassKey(const void* e) { return static_cast<const TestObject*>(e)->classKey; }
void testSetStringId(void* e, LONG v) { static_cast<TestObject*>(e)->stringId = v; }
char* testHotKey(void* e) { return static_cast<TestObject*>(e)->hotKey; }

// The accessors are global to featlog, not part of a queue, so they are registered before a test
// body runs and taken back after it. A queue built inside a test then finds them when it registers
// objects.
class FeatLog : public ::testing::Test {
 protected:
  void SetUp() override {
    V10EntityAccess access{testClassKey, testSetStringId, testHotKey, sizeof(TestObject::hotKey)};
    SetV10EntityAccess(&access);
  }
  void TearDown() override { SetV10EntityAccess(nullptr); }
};

using vrplat::le::Append16;
using vrplat::le::Append32;

// Builds a table file image: the magic without its terminator, then the words as 32-bit
// little-endian numbers. The magic is a parameter so that a case can spoil it alone.
Bytes magicAnd(std::initializer_list<LONG> words, const char* magic = "VERVDLLDVREV") {
  Bytes b(magic, magic + std::strlen(magic));
  for (LONG w : words) Append32(b, w);
  return b;
}
// One version key, 10, then its section: one entry, for entity type 7, with two feature ids, 0 and
// 1. With the magic that is 12 + 7 * 4 = 40 bytes.
const std::initializer_list<LONG> kStandardTable = {1, 10, 1, 7, 2, 0, 1};

// CREATE_ALWAYS empties an existing file, so the table cases can reuse one name without a longer
// earlier table showing through. An empty byte list still leaves a file, of length zero.
std::string writeFile(const std::string& name, const Bytes& bytes) {
  std::string path = std::string("C:\\") + name;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  DWORD written = 0;
  if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return path;
}

// The record is static and the next call overwrites it, so a caller must not hold two results at
// once. Recording several values this way works because a handler's Clone copies the records. The
// zero fill and the copy limit of one byte less than the area keep the text terminated.
FeatureValue* textValue(const char* text) {
  static FeatureValue v;
  std::memset(&v, 0, sizeof v);
  v.kind = FEAT_VALUE_TEXT;
  std::strncpy(v.value, text, sizeof v.value - 1);
  return &v;
}
// Has a static record of its own, apart from the one of textValue. The kind can be set against the
// contents to test that a handler looks at it.
FeatureValue* intValue(LONG value, LONG kind = FEAT_VALUE_INT) {
  static FeatureValue v;
  std::memset(&v, 0, sizeof v);
  v.kind = kind;
  std::memcpy(v.value, &value, 4);
  return &v;
}

// What the text-object saver does after writing the object.
LONG saveText(FeatureQueue& q, TestObject& o) {
  // PutFeature records under the entity added last, so the object has to be registered first. The
  // name goes in before the string reference, yet the block holds id 0 before id 1, because a
  // batch keeps the features of an entity in a map ordered by id. The first refusal is returned
  // and the second feature is then not tried.
  q.AddEntity(&o);
  LONG rc = q.PutFeature(10, FEAT_ID_HOTKEYTARGET, 1, textValue(o.hotKey));
  if (rc == 0) rc = q.PutFeature(10, FEAT_ID_STRINGID, 1, intValue(o.stringId));
  return rc;
}

// Writes the block (and the end record after it) into memory and answers the bytes.
Bytes writeBlock(FeatureQueue& q, LONG* result) {
  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
  *result = q.PutDisk(s);
  // The tag 0xFE06 in little-endian order, then the length 4, which counts this header itself.
  // GetDisk takes this record as the regular end when no block comes before it.
  BYTE end[4] = {0x06, 0xFE, 4, 0};
  bioWrite(s, end, 4);
  // The size has to be asked for while the stream is open; bioClose leaves just the memory handle,
  // which this function then frees.
  LONG size = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  EXPECT_EQ(0, bioClose(s, &memory));
  Bytes out(static_cast<size_t>(size));
  if (size) std::memcpy(out.data(), GlobalLock(memory), out.size());
  if (memory) {
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  return out;
}

LONG readBlock(FeatureQueue& q, const Bytes& bytes, LONG highest = 11) {
  // At least one byte is requested, because a movable block of size zero has no memory behind it.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!bytes.empty()) {
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
  // Sets the end of the data to the exact byte count, whatever the size of the memory block. The
  // empty case, with its one allocated byte, thus reads as no data, and a cut block ends at the
  // cut.
  s->sourceSize = static_cast<LONG>(bytes.size());
  LONG rc = q.GetDisk(s, highest);
  bioClose(s, nullptr);
  GlobalFree(memory);
  return rc;
}

// A failed ASSERT_EQ leaves only this helper; the calling test is marked as failed but runs on.
void loadStandard(FeatureQueue& q) {
  ASSERT_EQ(1, q.LoadTable(writeFile("std.vrb", magicAnd(kStandardTable)).c_str()));
}

TEST_F(FeatLog, TableFilesAreReadByTheSectionRules) {
  struct Case {
    const char* what;
    Bytes bytes;
    LONG result;
    // Checked for failed loads too: prototypes made before the failure stay in the table, as when
    // a section ends after id 0 and that id remains.
    std::vector<LONG> prototypes;  // feature ids of (10, 7) present afterwards
  } cases[] = {
      {"the standard 40-byte table", magicAnd(kStandardTable), 1, {0, 1}},
      {"no version keys", magicAnd({0}), 1, {}},
      {"negative key count", magicAnd({-3}), 1, {}},
      {"magic in lower case", magicAnd(kStandardTable, "vervdlldvrev"), 0, {}},
      {"fewer than 12 bytes", Bytes{'V', 'E', 'R', 'V', 'D'}, 0, {}},
      {"magic only", magicAnd({}), 0, {}},
      {"ends inside the key list", magicAnd({2, 10}), 0, {}},
      {"ends inside a section", magicAnd({1, 10, 1, 7, 2, 0}), 0, {0}},
      {"last id has no prototype", magicAnd({1, 10, 1, 7, 3, 0, 1, 2}), 0, {0, 1}},
      {"an unknown id before known ones", magicAnd({1, 10, 1, 7, 3, 2, 0, 1}), 1, {0, 1}},
      {"an empty entry ends the section well", magicAnd({1, 10, 2, 7, 1, 5, 7, 0}), 1, {}},
      {"a key listed twice has one section", magicAnd({2, 10, 10, 1, 7, 2, 0, 1}), 1, {0, 1}},
      {"an empty file", Bytes{}, 0, {}},
  };
  // A fresh queue for each case, since prototypes kept from one table would distort the check of
  // the next.
  for (const Case& c : cases) {
    FeatureQueue q;
    EXPECT_EQ(c.result, q.LoadTable(writeFile("t.vrb", c.bytes).c_str())) << c.what;
    for (LONG id = 0; id < 3; id++) {
      bool expected = std::find(c.prototypes.begin(), c.prototypes.end(), id) != c.prototypes.end();
      EXPECT_EQ(expected, q.HasPrototype(10, 7, id)) << c.what << " id " << id;
    }
  }
  FeatureQueue q;
  EXPECT_EQ(0, q.LoadTable("C:\\no such table.vrb"));
}

TEST_F(FeatLog, StartupReadsTheTableBesideTheProgram) {
  // The build puts the standard table in the program folder.
  EXPECT_EQ(1, InitV10FeaturesQueue());
}

TEST_F(FeatLog, BlockBytesOfOneTextObject) {
  FeatureQueue q;
  loadStandard(q);
  TestObject others[3], text;
  text.stringId = 42;
  std::strcpy(text.hotKey, "Field");
  // These three take indexes 0 to 2 and put the text object at index 3. They have no features, so
  // they count for the numbering but do not appear in the block.
  for (TestObject& o : others) o.classKey = 3, q.AddEntity(&o);
  ASSERT_EQ(0, saveText(q, text));
  EXPECT_EQ(3, q.lastEntityIndex());
  LONG rc = -1;
  Bytes block = writeBlock(q, &rc);
  ASSERT_EQ(0, rc);
  // The count record is 8 bytes long and announces one batch. The batch record has length 0x35 =
  // 53: 4 for its header, 44 for the eleven words below and 5 for the letters.
  Bytes expected = {0x4A, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4A, 0x00, 0x35, 0x00};
  // One entity: index 3, class 7, one group. The group has key 10, 33 bytes and two features: 12
  // for its own three words, 8 for id 0 with value 42, and 13 for id 1 with length 5 and the
  // letters.
  for (LONG w : {1, 3, 7, 1, 10, 33, 2, 0, 42, 1, 5}) Append32(expected, w);
  for (char ch : std::string("Field")) expected.push_back(static_cast<BYTE>(ch));
  Append16(expected, 0xFE06);
  Append16(expected, 4);
  EXPECT_EQ(expected, block);
  EXPECT_EQ(-1, q.lastEntityIndex());
  EXPECT_EQ(0u, q.closedBatchCount());

  // Loading puts both values back into the object at index 3.
  TestObject loaded[4];
  // The block names an object by index and class key, so the objects must be registered in the
  // order and with the classes they had when saved. Numbering starts at 0 again because PutDisk
  // cleared the entity list.
  for (int i = 0; i < 3; i++) loaded[i].classKey = 3;
  for (TestObject& o : loaded) q.AddEntity(&o);
  EXPECT_EQ(0, readBlock(q, block));
  EXPECT_EQ(42, loaded[3].stringId);
  EXPECT_STREQ("Field", loaded[3].hotKey);
  EXPECT_EQ(-1, q.lastEntityIndex());
}

TEST_F(FeatLog, RecordingRefusalsAndValuesNotRecorded) {
  FeatureQueue q;
  loadStandard(q);
  TestObject text;
  EXPECT_EQ(FEATERR_NOFEATURE, q.PutFeature(10, 0, 1, intValue(5)));  // no entity yet
  q.AddEntity(nullptr);
  EXPECT_EQ(FEATERR_NOFEATURE, q.PutFeature(10, 0, 1, intValue(5)));  // a null entity
  q.AddEntity(&text);
  EXPECT_EQ(FEATERR_NOFEATURE, q.PutFeature(11, 0, 1, intValue(5)));  // no such version key
  EXPECT_EQ(FEATERR_NOFEATURE, q.PutFeature(10, 2, 1, intValue(5)));  // no such feature
  TestObject field;
  field.classKey = 3;
  q.AddEntity(&field);
  EXPECT_EQ(FEATERR_NOFEATURE, q.PutFeature(10, 0, 1, intValue(5)));  // not a text object
  q.AddEntity(&text);
  // Not accepted: nothing recorded and no error.
  EXPECT_EQ(0, q.PutFeature(10, 0, 1, intValue(0)));
  EXPECT_EQ(0, q.PutFeature(10, 1, 1, textValue("")));
  // The handlers take exactly one record, so a count of 2 is turned down before a second record
  // would be looked at.
  EXPECT_EQ(0, q.PutFeature(10, 0, 2, intValue(5)));
  EXPECT_EQ(0, q.PutFeature(10, 0, 1, intValue(5, FEAT_VALUE_TEXT)));
  EXPECT_EQ(0, q.PutFeature(10, 1, 1, intValue(5)));
  EXPECT_EQ(0, q.batchFeatureBytes());
  LONG rc = -1;
  Bytes block = writeBlock(q, &rc);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(4u, block.size()) << "only the end record";
  EXPECT_EQ(0, readBlock(q, block));

  // A table without keys refuses every feature.
  FeatureQueue empty;
  ASSERT_EQ(1, empty.LoadTable(writeFile("n0.vrb", magicAnd({0})).c_str()));
  // Both values are ones the handlers would accept, so the refusal comes from the empty table.
  text.stringId = 9;
  std::strcpy(text.hotKey, "X");
  EXPECT_EQ(FEATERR_NOFEATURE, saveText(empty, text));
}

TEST_F(FeatLog, FeaturesAreStoredUnderTheLastEntityOnce) {
  FeatureQueue q;
  loadStandard(q);
  TestObject a, b, c;
  q.AddEntity(&a);
  q.AddEntity(&b);
  q.AddEntity(&c);
  EXPECT_EQ(0, q.PutFeature(10, 0, 1, intValue(77)));
  EXPECT_EQ(0, q.PutFeature(10, 0, 1, intValue(78)));  // second one for the same entity: dropped
  // Four bytes for the feature id and four for the value; the dropped 78 adds nothing.
  EXPECT_EQ(8, q.batchFeatureBytes());
  ASSERT_EQ(1u, q.openBatch().entities().size());
  EXPECT_EQ(2, q.openBatch().entities()[0]);
  // The first feature of an entity also pays 12 bytes for the entity entry and 12 for the group
  // entry, so 32767 - 32 = 32735 remain. The objects a and b cost nothing.
  EXPECT_EQ(featlog::FeatureBatch::kLimit - (24 + 8), q.openBatch().remaining());
}

// A block written by hand: count record, then one batch record of the given entity entries.
Bytes blockOf(const std::vector<std::vector<LONG>>& entries, const std::string& trailingText = "") {
  Bytes body;
  // The text is appended after all the words, so it can only be the name of the last feature of
  // the last entry.
  Append32(body, static_cast<LONG>(entries.size()));
  for (const auto& entry : entries)
    for (LONG w : entry) Append32(body, w);
  for (char ch : trailingText) body.push_back(static_cast<BYTE>(ch));
  Bytes b;
  Append16(b, 74);
  Append16(b, 8);
  Append32(b, 1);
  Append16(b, 74);
  Append16(b, static_cast<int>(body.size() + 4));
  b.insert(b.end(), body.begin(), body.end());
  Append16(b, 0xFE06);
  Append16(b, 4);
  return b;
}

// readBlock passes 11 as the highest version key, so group 12 is skipped. Its size 32 includes its
// own three words, which leaves 20 bytes to pass over; entity 1 is read correctly only if the skip
// ends exactly there.
TEST_F(FeatLog, ReadingBlocks) {
  // Entity 0: groups 10 (StringID 5) and 12 (unknown data, 20 bytes); entity 1: StringID 6.
  Bytes newer = blockOf(
      {{0, 7, 2, 10, 12 + 8 + 12 + 20, 1, 0, 5, 12, 12 + 20, 3, -1, -1, -1, -1, -1}, {1, 7, 1, 10, 20, 1, 0, 6}});
  struct Case {
    const char* what;
    Bytes bytes;
    LONG result;
    // Expected string references of the two objects; 0 is the initial value and means nothing was
    // stored.
    LONG firstId, secondId;
  } cases[] = {
      {"a newer version group is skipped by its size", newer, 0, 5, 6},
      {"end record: no block", Bytes{0x06, 0xFE, 4, 0}, 0, 0, 0},
      {"another record", Bytes{0x10, 0x00, 4, 0}, FEATERR_BADRECORD, 0, 0},
      {"nothing follows", Bytes{}, FEATERR_BADRECORD, 0, 0},
      {"entity of another class", blockOf({{0, 3, 1, 10, 20, 1, 0, 5}}), FEATERR_WRONGENTITY, 0, 0},
      {"entity index beyond the registered ones", blockOf({{2, 7, 1, 10, 20, 1, 0, 5}}), FEATERR_WRONGENTITY, 0, 0},
      {"negative entity index", blockOf({{-1, 7, 1, 10, 20, 1, 0, 5}}), FEATERR_WRONGENTITY, 0, 0},
      {"feature without prototype", blockOf({{0, 7, 1, 10, 20, 1, 2, 5}}), FEATERR_NOFEATURE, 0, 0},
      {"features read before a failure stay", blockOf({{0, 7, 1, 10, 20, 1, 0, 5}, {1, 7, 1, 10, 20, 1, 2, 5}}),
       FEATERR_NOFEATURE, 5, 0},
      {"name longer than the field", blockOf({{0, 7, 1, 10, 60, 1, 1, 40}}, std::string(40, 'n')), FEATERR_TOOLONG, 0,
       0},
      {"negative name length", blockOf({{0, 7, 1, 10, 20, 1, 1, -4}}), FEATERR_TOOLONG, 0, 0},
      {"newer group size below its own words", blockOf({{0, 7, 1, 12, 4, 0}}), FEATERR_TOOLONG, 0, 0},
  };
  for (const Case& c : cases) {
    FeatureQueue q;
    loadStandard(q);
    TestObject objects[2];
    // Two text objects are registered, so 2 is the first index out of range.
    q.AddEntity(&objects[0]);
    q.AddEntity(&objects[1]);
    EXPECT_EQ(c.result, readBlock(q, c.bytes)) << c.what;
    EXPECT_EQ(c.firstId, objects[0].stringId) << c.what;
    EXPECT_EQ(c.secondId, objects[1].stringId) << c.what;
    EXPECT_EQ(-1, q.lastEntityIndex()) << c.what << ": the entity list is reset";
  }
}

TEST_F(FeatLog, TruncatedBlocksFailWithoutReadingPastTheData) {
  Bytes whole = blockOf({{0, 7, 1, 10, 29, 2, 0, 5, 1, 5}}, "Hello");
  whole.resize(whole.size() - 4);  // without the end record
  // The shortened block has 61 bytes and the cuts run from 1 to 60, through both record headers,
  // the words and the name. At 60 four letters of the name are present, and the field must still
  // be unchanged because the handler reads the name into a temporary first.
  for (size_t cut = 1; cut < whole.size(); cut++) {
    FeatureQueue q;
    loadStandard(q);
    TestObject o;
    std::strcpy(o.hotKey, "Before");
    q.AddEntity(&o);
    Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
    LONG rc = readBlock(q, part);
    EXPECT_NE(0, rc) << "cut at " << cut;
    EXPECT_STREQ("Before", o.hotKey) << "a cut name leaves the field as it was; cut at " << cut;
  }
}

TEST_F(FeatLog, ManyFeaturesMakeSeveralBatchesThatReadBack) {
  FeatureQueue q;
  loadStandard(q);
  // Hot-key names of 30 characters: 4 + 34 bytes, and 8 for the StringID, per object.
  const int kObjects = 1000;
  // Sized in advance because the queue keeps the addresses of the objects; growing the vector
  // would move them.
  std::vector<TestObject> saved(kObjects);
  for (int i = 0; i < kObjects; i++) {
    // Starts at 1000 because a string reference of 0 is not accepted and would not be recorded for
    // the first object.
    saved[i].stringId = 1000 + i;
    std::snprintf(saved[i].hotKey, sizeof saved[i].hotKey, "%030d", i);
    ASSERT_EQ(0, saveText(q, saved[i]));
  }
  // An object takes 12 + 12 + 38 + 8 = 70 bytes, so 1000 objects need 70000, more than two batches
  // of 32767 can hold. Some batches must therefore be closed before saving starts.
  EXPECT_GE(q.closedBatchCount(), 1u);
  LONG rc = -1;
  Bytes block = writeBlock(q, &rc);
  ASSERT_EQ(0, rc);
  // Count the batch records and check each header length against the next record.
  ASSERT_EQ(74, block[0] | block[1] << 8);
  LONG batches = static_cast<LONG>(block[4] | block[5] << 8 | block[6] << 16 | block[7] << 24);
  EXPECT_GE(batches, 2);
  size_t at = 8;
  for (LONG b = 0; b < batches; b++) {
    ASSERT_EQ(74, block[at] | block[at + 1] << 8);
    // The length includes the 4 header bytes, so adding it to the record's start gives the start
    // of the next record.
    size_t length = block[at + 2] | block[at + 3] << 8;
    EXPECT_LE(length, 32767u);
    at += length;
  }
  EXPECT_EQ(0xFE06, block[at] | block[at + 1] << 8) << "each header counts its record exactly";

  std::vector<TestObject> loaded(kObjects);
  // Closed batches are kept largest first, not in object order, so it is the recorded index that
  // leads each value back to its object.
  for (TestObject& o : loaded) q.AddEntity(&o);
  ASSERT_EQ(0, readBlock(q, block));
  for (int i = 0; i < kObjects; i++) {
    EXPECT_EQ(saved[i].stringId, loaded[i].stringId) << i;
    EXPECT_STREQ(saved[i].hotKey, loaded[i].hotKey) << i;
  }
}

TEST_F(FeatLog, ObjectsWithoutAccessorsAreRefused) {
  // Until the design-object runtime registers its accessors no object has a known class.
  SetV10EntityAccess(nullptr);
  // The accessors are removed before saveText because the class key is read when an object is
  // registered. The table itself loads without them; the refusal comes from finding no entry for
  // class key -1.
  FeatureQueue q;
  loadStandard(q);
  TestObject o;
  o.stringId = 3;
  std::strcpy(o.hotKey, "A");
  EXPECT_EQ(FEATERR_NOFEATURE, saveText(q, o));
}

}  // namespace featlog_test
