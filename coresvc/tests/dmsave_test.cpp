// Data-model save and load: the records of a data model written to a document stream and
// read back, the continuation records of many saved fields, long records, and the bodies of
// older data-model versions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"
#include "tblfixture.h"

namespace dmsave_test {

using Bytes = std::vector<BYTE>;

// Saves small data models through a document stream, cuts the bytes back into records, feeds those
// to the loaders and compares the loaded links with the saved ones. Build makes a master with a
// detail, Save and Records turn them into tagged bodies, and Load replays these in stream order.
// The result arrives in g_model and g_last through the owner hooks, which hand out the address of
// g_model so that a new root can be put there. Older bodies are built byte by byte instead and
// loaded without an owner.
TableLink* g_model = nullptr;
TableLink* g_last = nullptr;

// Must run before Load, which reaches g_model through these hooks. Both hooks ignore the FormMgr
// they are passed, so there is one model whichever owner asks.
void InstallOwner() {
  TableLinkOwnerHooks hooks{};
  hooks.dataModel = [](FormMgr*) { return &g_model; };
  hooks.setLastLoaded = [](FormMgr*, TableLink* l) { g_last = l; };
  TLsetOwnerHooks(&hooks);
}

// One stream record without its header: the tag picks the loader, and the body is what that loader
// is given.
struct Record {
  SHORT tag;
  Bytes body;
};

// Writes a link tree to a memory stream and returns just the bytes written; clip takes the
// clipboard walk in place of the full one.
Bytes Save(TableLink* root, bool clip = false) {
  BIOSTRUCT* s = nullptr;
  BIOMEMSOURCE src{nullptr};
  EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
  EXPECT_EQ(0, clip ? TLclipTableWalk(root, s) : TLsaveTableWalk(root, s));
  // Read while the stream is still open. The memory block that bioClose gives back can be larger
  // than what was written, so its own size would not do.
  LONG size = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  EXPECT_EQ(0, bioClose(s, &memory));
  Bytes out(size);
  if (memory) {
    std::memcpy(out.data(), GlobalLock(memory), size);
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  return out;
}

// Splits saved bytes by reading them as a stream again. An empty save gives no records and opens
// no stream. A record that cannot be opened ends the loop, so the caller sees too few records and
// not an endless read.
std::vector<Record> Records(const Bytes& bytes) {
  std::vector<Record> out;
  if (bytes.empty()) return out;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
  // Version and size are set by hand before the first record is opened. The size is that of the
  // bytes, not of the block, which is one byte larger.
  s->version = 3;
  s->sourceSize = LONG(bytes.size());
  while (bioGetPosition(s) < LONG(bytes.size())) {
    BIORECORD rec{};
    if (bioOpenRecord(s, &rec) != 0) break;
    // Both lengths count the header, 4 bytes in the short form and 6 in the long one. A
    // shortLength of 20 leaves a body of 16 bytes; when shortLength is 0 or less, longLength is
    // used.
    LONG n = rec.shortLength > 0 ? rec.shortLength - 4 : rec.longLength - 6;
    Record r{rec.tag, Bytes(n)};
    if (n) {
      EXPECT_EQ(0, bioRead(s, r.body.data(), n));
    }
    out.push_back(r);
  }
  bioClose(s, nullptr);
  GlobalFree(memory);
  return out;
}

// Loads the records the way the document engine does.
void Load(const std::vector<Record>& records, LONG version, std::vector<WORD>* entryCounts = nullptr) {
  // The link made by the latest tag 1 record. The records after it are applied to this link, so
  // their order must be kept. A failed ASSERT leaves only Load and not the test, which is why
  // callers check g_model for null afterwards.
  TableLink* current = nullptr;
  for (const Record& r : records) {
    switch (r.tag) {
      case 1:
        ASSERT_EQ(0, TLloadTableLink(TestOwner(), r.body.data(), DWORD(r.body.size()), 1, nullptr, &current, version));
        // Entries are counted per record: for tag 1 from the link just loaded, for tag 43 from the
        // word that starts its body, low byte first.
        if (entryCounts) entryCounts->push_back(WORD(current->savedStructure->count));
        break;
      case 43:
        if (entryCounts) entryCounts->push_back(WORD(r.body[0] | (r.body[1] << 8)));
        ASSERT_EQ(0, TLloadSRInfo(current, r.body.data(), DWORD(r.body.size()), 2));
        break;
      // The body is used as a C string, so it must carry its own ending zero.
      case 53: ASSERT_EQ(0, TLloadMonicker(current, reinterpret_cast<const char*>(r.body.data()))); break;
      case 68:
        std::memcpy(current->extra, r.body.data(), 16);
        current->extraPresent = 1;
        break;
      // Tags such as 44, 55 and 56 are passed over, so a field filter saved under tag 55 does not
      // come back through Load.
      default: break;
    }
  }
}

// Checks its tests for lost memory blocks: the count in TearDown must equal the one taken before
// the test made anything. What a test allocates must therefore belong to root or g_model, or be
// freed by the test.
class DataModel : public ::testing::Test {
 protected:
  void SetUp() override {
    before = fastblocks();
    g_model = g_last = nullptr;
    InstallOwner();
  }
  void TearDown() override {
    // A test that skips Load or Build arrives here with null links. The detail is not freed
    // separately, because it hangs below root. The block count is compared last, after everything
    // has been released.
    TLfreeTableLink(g_model);
    g_model = nullptr;
    TLfreeTableLink(root);
    TLsetOwnerHooks(nullptr);
    ClearDataModelWrite();
    EXPECT_EQ(before, fastblocks());
  }
  // Orders (id 1, 120 fields marked as restructured) with a one-to-many detail Lines (id 2).
  void Build() {
    root = FMnewTableLink("C:\\DATA\\orders.db");
    root->linkId = 1;
    std::strcpy(root->tableType, "VANDREL");
    root->openState |= TLS_STRUCTURE;
    root->cursorProps.fields = 120;
    root->cursorProps.restrVersion = 3;
    std::strcpy(root->cursorProps.langDriver, "ascii");
    // Taken from fastmalloc because the link owns its arrays and they are released with it.
    root->fieldDescs = static_cast<ZqeFieldDesc*>(fastmalloc(120 * sizeof(ZqeFieldDesc)));
    root->restructuredFields = static_cast<BYTE*>(fastmalloc(120));
    for (WORD i = 0; i < 120; i++) {
      ZqeFieldDesc& d = root->fieldDescs[i];
      d.fieldNum = WORD(i + 1);
      std::snprintf(d.name, sizeof d.name, "Field %u", unsigned(i + 1));
      d.type = ZQE_FLD_ALPHA;
      // The numbers differ from field to field so that a shifted entry shows after loading: field
      // 1 has length 2, field 120 has length 121.
      d.units1 = SHORT(i + 1);
      d.length = WORD(i + 2);
      root->restructuredFields[i] = 1;
    }
    // Sixteen characters without an ending zero, so extra can only be compared with memcmp.
    std::memcpy(root->extra, "0123456789ABCDEF", 16);
    root->extraPresent = 1;
    detail = FMnewTableLink("C:\\DATA\\lines.db");
    detail->linkId = 2;
    std::strcpy(detail->tableType, "VANDREL");
    std::strcpy(detail->indexDesc.name, "ByOrder");
    detail->indexDesc.indexId = 3;
    // The arrays pair up by index: master field 1 with detail field 2, master field 4 with detail
    // field 5. linkFieldCount must give their common length.
    WORD m[2] = {1, 4}, d[2] = {2, 5};
    FMcloneFieldArray(&detail->masterFields, m, 2);
    FMcloneFieldArray(&detail->detailFields, d, 2);
    detail->linkFieldCount = 2;
    detail->linkExpression = static_cast<LPSTR>(fastmalloc(16));
    std::strcpy(detail->linkExpression, "Order No");
    // Five bytes: '5', 0, 1, '0', 0, since the second escape takes three octal digits and the next
    // 0 is a character. Because of the zero inside, the range is copied and compared by size and
    // not as a string.
    static const char range[] = "5\0\0010";
    detail->rangeValues = static_cast<BYTE*>(fastmalloc(sizeof range));
    std::memcpy(detail->rangeValues, range, sizeof range);
    detail->rangeValuesSize = sizeof range;
    FMaddTableLink(detail, root, TLO_ONE_TO_MANY);
    FMputTableMonicker(root, detail, "Lines");
  }
  TableLink* root = nullptr;
  TableLink* detail = nullptr;
  LONG before = 0;
};

TEST_F(DataModel, TwoLinkedTablesSaveAndLoadBackEqual) {
  Build();
  // Turned on before the save, or the record with tag 68 would be missing; TearDown turns it off
  // for the next test.
  SetDataModelWrite();
  Bytes bytes = Save(root);
  EXPECT_EQ(nullptr, root->restructuredFields);  // dropped after the save
  std::vector<Record> records = Records(bytes);
  std::vector<SHORT> tags;
  for (const Record& r : records) tags.push_back(r.tag);
  // The root's records come first, up to the first 44, and then the detail's. The detail has no
  // marked fields and so no 43, no extra block and so no 68, but its moniker adds a 53.
  EXPECT_EQ((std::vector<SHORT>{1, 43, 43, 56, 68, 44, 1, 53, 56, 44}), tags);
  std::vector<WORD> counts;
  Load(records, 22, &counts);
  // 120 marked fields: 50 in the link's record, then 50 and 20.
  EXPECT_EQ((std::vector<WORD>{50, 50, 20, 0}), counts);
  ASSERT_NE(nullptr, g_model);
  TableLink* a = g_model;
  EXPECT_STREQ("C:\\DATA\\orders", a->tableName);  // a native type cuts the extension
  EXPECT_STREQ("VANDREL", a->tableType);
  EXPECT_EQ(1u, a->linkId);
  ASSERT_EQ(120u, a->savedStructure->count);
  EXPECT_EQ(3, a->savedStructure->restructureVersion);
  // Entries are indexed from 0 and fields numbered from 1: entries[119] must hold number 120,
  // position 120, the name "Field 120" and length 121.
  for (WORD i = 0; i < 120; i++) {
    const ZqeFieldDesc& e = a->savedStructure->entries[i];
    EXPECT_EQ(i + 1, int(e.fieldNum));
    EXPECT_EQ(i + 1, int(e.offset));  // the position
    EXPECT_STREQ(root->fieldDescs[i].name, e.name);
    EXPECT_EQ(i + 2, int(e.length));
  }
  EXPECT_EQ(ZQE_FLD_ALPHA, FMfieldType(a, 7));  // a closed link answers from its saved structure
  EXPECT_EQ(0, std::memcmp("0123456789ABCDEF", a->extra, 16));
  TableLink* b = a->firstOneToMany;
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(a, b->master);
  EXPECT_EQ(2u, b->linkId);
  EXPECT_EQ(DWORD(TLL_PLACEHOLDER), b->linkState & TLL_PLACEHOLDER);
  EXPECT_STREQ("ByOrder", b->indexDesc.name);
  EXPECT_EQ(3, int(b->indexDesc.indexId));
  ASSERT_EQ(2u, b->linkFieldCount);
  EXPECT_EQ(4, b->masterFields[1]);
  EXPECT_EQ(5, b->detailFields[1]);
  EXPECT_STREQ("Order No", b->linkExpression);
  ASSERT_EQ(detail->rangeValuesSize, b->rangeValuesSize);
  EXPECT_EQ(0, std::memcmp(detail->rangeValues, b->rangeValues, b->rangeValuesSize));
  // Whether the filters gave the range is told at their first switch.
  EXPECT_EQ(DWORD(TLL_LOADED_RANGE), b->linkState & TLL_LOADED_RANGE);
  EXPECT_EQ(0u, a->linkState & TLL_LOADED_RANGE);
  char moniker[32];
  FMgetTableMonicker(b, moniker);
  EXPECT_STREQ("Lines", moniker);
  // The detail's tag 1 record is the last one in the stream, so the hook was last called with the
  // detail.
  EXPECT_EQ(b, g_last);
  // Saved again, the loaded model gives the same records but for the cut names.
  EXPECT_EQ(records.size() - 2, Records(Save(g_model)).size());
}

TEST_F(DataModel, WhatIsLeftOut) {
  Build();
  // A detail whose master has id 0 writes no link fields; a numeric moniker no tag 53; the
  // opaque block only while the data-model writing flag is on; borrowed links nothing.
  root->linkId = 0;
  // A pointer with the value 4 stands for a number and points to no text.
  FMputTableMonicker(root, detail, reinterpret_cast<LPCSTR>(ULONG_PTR(4)));
  TableLink* borrowed = CloneTableLink(root, nullptr, 0);
  std::vector<Record> records = Records(Save(root));
  std::vector<SHORT> tags;
  for (const Record& r : records) tags.push_back(r.tag);
  EXPECT_EQ((std::vector<SHORT>{1, 43, 43, 56, 44, 1, 56, 44}), tags);
  const Bytes& body = records[5].body;
  // Steps to the word with the expression's length: name length, name, four words, then 82 and 32
  // bytes. A name length of 17 gives 141. The next line jumps over the expression by its own
  // length. records[5] is the detail's tag 1 record.
  size_t at = 2 + (body[0] | (body[1] << 8)) + 2 + 2 + 2 + 2 + 82 + 32;
  at += 2 + (body[at] | (body[at + 1] << 8));
  EXPECT_EQ(0, body[at]);  // link field count
  EXPECT_TRUE(Records(Save(borrowed)).empty());
  // The clipboard walk writes only links with an id.
  EXPECT_EQ(3u, Records(Save(root, true)).size());
  TLfreeTableLink(borrowed);
}

TEST_F(DataModel, FieldFilterExpressions) {
  Build();
  // Kept in root->filter, where the save finds it and from where it is released with root.
  root->filter = FLgetFilterStruct(root, -1);
  ASSERT_NE(nullptr, root->filter);
  int position = 0;
  ASSERT_EQ(0, FLsetFldFilterExpr(root->filter, nullptr, 2, "Smith", &position));
  std::vector<Record> records = Records(Save(root));
  ASSERT_GE(records.size(), 5u);
  std::vector<const Record*> filters;
  for (const Record& r : records)
    if (r.tag == 55) filters.push_back(&r);
  ASSERT_EQ(1u, filters.size());
  const Bytes& b = filters[0]->body;
  // Three words and the text with its zero: 6 + 6 = 12 bytes. The first word is the text length
  // plus 7, again 12; then come the root's 120 fields and the filtered field's number, 2.
  ASSERT_EQ(6u + 6u, b.size());
  EXPECT_EQ(5 + 7, b[0] | (b[1] << 8));
  EXPECT_EQ(120, b[2] | (b[3] << 8));
  EXPECT_EQ(2, b[4] | (b[5] << 8));
  EXPECT_STREQ("Smith", reinterpret_cast<const char*>(b.data() + 6));
}

TEST_F(DataModel, LongExpressionsAndRangesAreSavedWhole) {
  Build();
  std::string expression(5000, 'e');
  // The link owns the text, so the old one is freed before the pointer is replaced; otherwise the
  // count in TearDown would not match.
  fastfree(detail->linkExpression);
  detail->linkExpression = static_cast<LPSTR>(fastmalloc(DWORD(expression.size() + 1)));
  std::strcpy(detail->linkExpression, expression.c_str());
  fastfree(detail->rangeValues);
  detail->rangeValuesSize = 6000;
  detail->rangeValues = static_cast<BYTE*>(fastmalloc(6000));
  std::memset(detail->rangeValues, 'r', 5999);
  // Load passes over unknown tags, so both values have to arrive in the detail's tag 1 body, which
  // then holds more than 11000 bytes.
  std::vector<Record> records = Records(Save(root));
  Load(records, 22);
  ASSERT_NE(nullptr, g_model);
  TableLink* b = g_model->firstOneToMany;
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(expression, b->linkExpression);
  ASSERT_EQ(6000u, b->rangeValuesSize);
  EXPECT_EQ(0, std::memcmp(detail->rangeValues, b->rangeValues, 6000));
}

// A tag 1 body in the form of an older version.
struct OldBody {
  Bytes b;
  void U8(unsigned v) { b.push_back(BYTE(v)); }
  // Low byte first: 0x0804 is stored as 04, 08.
  void U16(unsigned v) {
    b.push_back(BYTE(v));
    b.push_back(BYTE(v >> 8));
  }
  // Writes exactly n bytes: a shorter text is filled up with zeros, a longer one is cut and gets
  // no ending zero.
  void Text(const char* t, size_t n) {
    size_t len = std::strlen(t);
    for (size_t i = 0; i < n; i++) b.push_back(i < len ? BYTE(t[i]) : 0);
  }
};

// The start that the old bodies share. The name length counts the ending zero, so the 14
// characters of C:\A\orders.db are written as 15.
OldBody Head(const char* name, unsigned id, unsigned master, unsigned options) {
  OldBody o;
  o.U16(unsigned(std::strlen(name) + 1));
  o.Text(name, std::strlen(name) + 1);
  o.U16(id);
  o.U16(master);
  o.U16(options);
  o.U16(0);
  o.Text("", 82);
  o.Text("", 32);
  return o;
}

TEST_F(DataModel, OlderVersions) {
  // Version 10: range values as a low and a high text.
  {
    OldBody o = Head("C:\\A\\orders.db", 1, 0, 0x0804);
    o.U8(0);  // no link expression before version 14; no link fields
    o.U16(2);
    o.Text("A", 2);
    o.U16(2);
    o.Text("M", 2);
    o.U16(0);
    o.U16(0);
    TableLink* l = nullptr;
    ASSERT_EQ(0, TLloadTableLink(nullptr, o.b.data(), DWORD(o.b.size()), 0, nullptr, &l, 10));
    // The two old texts are turned into the present form: eight zero bytes, then both texts with
    // their zeros, 8 + 2 + 2 = 12 bytes.
    const BYTE expect[] = {0, 0, 0, 0, 0, 0, 0, 0, 'A', 0, 'M', 0};
    ASSERT_EQ(sizeof expect, l->rangeValuesSize);
    EXPECT_EQ(0, std::memcmp(expect, l->rangeValues, sizeof expect));
    EXPECT_EQ(DWORD(0), l->linkOptions & TLO_DETAIL_KINDS);  // no link fields: no master kind
    TLfreeTableLink(l);
  }
  // Version 18: link field number 1024 loads as 0; options keep the bits of 0x7B3F.
  {
    OldBody o = Head("C:\\A\\lines.db", 2, 1, 0xFFFF);
    o.U16(0);  // expression
    o.U8(1);
    o.U16(1024);
    o.U16(3);
    o.U16(0);  // range
    o.U16(0);
    o.U16(1);  // one entry
    // An entry takes 52 bytes: the field number, 32 bytes of name and nine words, of which the
    // first is the type and the fifth repeats the field number here.
    o.U16(1);
    o.Text("Id", 32);
    for (int i = 0; i < 9; i++) o.U16(i == 0 ? ZQE_FLD_LONG : i == 4 ? 1 : 0);
    o.U16(0);  // table type
    o.U8(0);
    TableLink* l = nullptr;
    ASSERT_EQ(0, TLloadTableLink(nullptr, o.b.data(), DWORD(o.b.size()), 0, nullptr, &l, 18));
    EXPECT_EQ(0, l->masterFields[0]);
    EXPECT_EQ(3, l->detailFields[0]);
    // Of the 0xFFFF in the body, the bits of 0x84C0 are dropped.
    EXPECT_EQ(0x7B3Fu, l->linkOptions);
    ASSERT_EQ(1u, l->savedStructure->count);
    EXPECT_EQ(ZQE_FLD_LONG, FMfieldType(l, 1));
    // One more entry from a tag 42 body.
    OldBody e;
    // One bare entry with no count in front, unlike a tag 43 body; the last argument, 1 and not 2,
    // tells the loader which form it gets.
    e.U16(2);
    e.Text("Name", 32);
    for (int i = 0; i < 9; i++) e.U16(i == 0 ? ZQE_FLD_ALPHA : i == 4 ? 2 : 0);
    ASSERT_EQ(0, TLloadSRInfo(l, e.b.data(), DWORD(e.b.size()), 1));
    EXPECT_EQ(ZQE_FLD_ALPHA, FMfieldType(l, 2));
    TLfreeTableLink(l);
  }
  // Version 3: the old count is skipped.
  {
    OldBody o = Head("C:\\A\\x.db", 1, 0, 0);
    o.U8(0);
    // Two old entries of one word each make the 4 bytes. Were they not skipped, 0xAAAA would be
    // read where the structure version 7 is expected.
    o.U16(2);  // old count, skipped with 4 bytes
    o.U16(0xAAAA);
    o.U16(0xBBBB);
    o.U16(7);  // structure version
    o.U16(0);
    TableLink* l = nullptr;
    ASSERT_EQ(0, TLloadTableLink(nullptr, o.b.data(), DWORD(o.b.size()), 0, nullptr, &l, 3));
    EXPECT_EQ(7, l->savedStructure->restructureVersion);
    TLfreeTableLink(l);
  }
}

TEST_F(DataModel, DamagedBodiesAreRefused) {
  Build();
  std::vector<Record> records = Records(Save(root));
  const Bytes& body = records[0].body;
  // Taken after Build and Save, so that only blocks left behind by the refused loads could change
  // it.
  LONG counted = fastblocks();
  // The cuts end in different parts of the body: 0 and 1 before the name length is complete, 10
  // inside the name, 100 inside the fixed bytes after the four words, the last two further on.
  for (size_t cut : {size_t(0), size_t(1), size_t(10), size_t(100), body.size() / 2, body.size() - 60}) {
    // Starts as a non-null value, so the null expected below proves that the loader wrote it.
    TableLink* l = reinterpret_cast<TableLink*>(1);
    EXPECT_EQ(TL_READ_ERROR, TLloadTableLink(nullptr, body.data(), DWORD(cut), 0, nullptr, &l, 22)) << cut;
    EXPECT_EQ(nullptr, l);
  }
  EXPECT_EQ(counted, fastblocks());
  // With no link to apply them to, both loaders report a read error.
  EXPECT_EQ(TL_READ_ERROR, TLloadSRInfo(nullptr, body.data(), 4, 2));
  EXPECT_EQ(TL_READ_ERROR, TLloadMonicker(nullptr, "x"));
}

}  // namespace dmsave_test
