// Index lists over the real engine, and the display names of indexes in both schemes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "coresvc/fastmem.h"
#include "coresvc/fltstruct.h"
#include "idxlist.h"
#include "tblfixture.h"

namespace idxlist_test {

ZqeIndexDesc Index(const char* name, std::vector<WORD> keys, bool primary, bool caseInsensitive) {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  std::strcpy(d.name, name);
  d.primary = primary;
  d.unique = primary;
  d.maintained = 1;
  d.caseInsensitive = caseInsensitive;
  d.keyFieldCount = WORD(keys.size());
  for (size_t i = 0; i < keys.size(); i++) d.keyFields[i] = keys[i];
  return d;
}

class IndexNames : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&link, 0, sizeof link);
    fields = {Field("Name", ZQE_FLD_ALPHA, 20), Field("Date", ZQE_FLD_DATE), Field("Cust", ZQE_FLD_LONG)};
    link.fieldDescs = fields.data();
    link.cursorProps.fields = WORD(fields.size());
  }
  std::string Native(const ZqeIndexDesc& d, unsigned size = 300) {
    char out[300];
    std::memset(out, 'x', sizeof out);
    MTDformatIndexName(&link, &d, out, size);
    return out;
  }
  std::string Xbase(const ZqeIndexDesc& d) {
    char out[300];
    MTDformatXbaseIndexName(&link, &d, out, sizeof out);
    return out;
  }
  TableLink link;
  std::vector<ZqeFieldDesc> fields;
};

TEST_F(IndexNames, NativeNamesAndAttributes) {
  struct Case {
    ZqeIndexDesc desc;
    unsigned size;
    const char* name;
  };
  ZqeIndexDesc unique = Index("ByCust", {3}, false, true);
  unique.unique = 1;
  ZqeIndexDesc descending = Index("Latest", {2}, false, false);
  descending.descending = 1;
  const Case kCases[] = {
      // The primary key of a native table has no name: its key fields joined by "-".
      {Index("", {1, 2}, true, false), 300, "*Name-Date (Primary, Case Sensitive)"},
      {Index("", {1, 2}, true, true), 300, "*Name-Date (Primary)"},
      // A case-insensitive secondary index that is neither unique nor descending: no attributes.
      {Index("Cust", {3}, false, true), 300, "Cust"},
      {unique, 300, "ByCust (Unique)"},
      {descending, 300, "Latest (Descending, Case Sensitive)"},
      // Cut before the first part that does not fit; the parenthesis needs two characters.
      {Index("", {1, 2}, true, false), 20, "*Name-Date (Primary"},
      {Index("", {1, 2}, true, false), 8, "*Name ("},
      // No name and no key fields: natural order.
      {Index("", {}, false, true), 300, "NO INDEX"},
      {Index("", {}, false, false), 300, "NO INDEX (Case Sensitive)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, Native(c.desc, c.size));
  }
}

TEST_F(IndexNames, DbaseTagsAndIndexFiles) {
  std::strcpy(link.tableType, "DBASE");
  ZqeIndexDesc tag = Index("C:\\DATA\\ORDERS.MDX", {2}, false, false);
  std::strcpy(tag.tagName, "ByDate");
  tag.maintained = 0;
  EXPECT_EQ("ByDate (ORDERS.MDX) (Case Sensitive)", Xbase(tag));
  tag.maintained = 1;
  tag.caseInsensitive = 1;
  EXPECT_EQ("ByDate", Xbase(tag));
  ZqeIndexDesc file = Index("D:CUSTNO.NDX", {3}, false, true);
  EXPECT_EQ("CUSTNO.NDX", Xbase(file));
  // The link's scheme decides what MTDsameIndex compares.
  ZqeIndexDesc other = tag;
  std::strcpy(other.name, "C:\\ELSE\\ORDERS.MDX");
  EXPECT_EQ(1, MTDsameIndex(&link, &tag, &other));
}

TEST_F(IndexNames, SameIndexComparesDisplayNames) {
  ZqeIndexDesc primary = Index("", {1, 2}, true, false);
  ZqeIndexDesc copy = primary;
  ZqeIndexDesc none;
  std::memset(&none, 0, sizeof none);
  ZqeIndexDesc named = Index("NO INDEX", {}, false, true);
  EXPECT_EQ(1, MTDsameIndex(&link, nullptr, nullptr));
  EXPECT_EQ(1, MTDsameIndex(&link, &primary, &copy));
  EXPECT_EQ(0, MTDsameIndex(&link, nullptr, &primary));
  // A null descriptor reads "NO INDEX": the all-zero entry and an index of that name match it.
  EXPECT_EQ(1, MTDsameIndex(&link, nullptr, &none));
  EXPECT_EQ(1, MTDsameIndex(&link, &named, nullptr));
  copy.descending = 1;
  EXPECT_EQ(0, MTDsameIndex(&link, &primary, &copy));
}

class IndexLists : public TblTest {
 protected:
  // A table with a primary key and n - 1 secondary indexes on Name.
  void CreateWithIndexes(const char* name, int n) {
    std::vector<ZqeFieldDesc> f = {Field("Id", ZQE_FLD_LONG), Field("Name", ZQE_FLD_ALPHA, 20)};
    std::vector<ZqeIndexDesc> ix{size_t(n)};
    std::memset(ix.data(), 0, ix.size() * sizeof(ZqeIndexDesc));
    ix[0] = Index("", {1}, true, false);
    for (int i = 1; i < n; i++) ix[size_t(i)] = Index(("I" + std::to_string(i)).c_str(), {2}, false, i % 2 == 0);
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = WORD(n);
    b.indexes = ix.data();
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  }
};

TEST_F(IndexLists, ListsTheIndexesOfAnOpenTable) {
  Create("ORDERS", 3, true, true);
  TableLink* l = Link("ORDERS");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  IndexList* list = nullptr;
  ASSERT_EQ(0, MTDbuildIndexList(l, &list));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(2u, list->count);
  EXPECT_EQ(0, list->current);
  EXPECT_EQ(l, list->link);
  EXPECT_EQ(0, MTDgetIndex(list, "*Id (Primary, Case Sensitive)"));
  EXPECT_EQ(1, MTDgetIndex(list, "ByName (Case Sensitive)"));
  EXPECT_EQ(-1, MTDgetIndex(list, "byname (Case Sensitive)"));
  EXPECT_EQ(1, MTDsameIndex(l, &list->entries[0], &l->indexDesc));
  fastfree(list);
  TLfreeTableLink(l);
}

TEST_F(IndexLists, OpensAClosedTableAndClosesItAgain) {
  Create("ORDERS", 1, true, true);
  TableLink* l = Link("ORDERS");
  ASSERT_EQ(0u, l->cursor);
  IndexList* list = nullptr;
  ASSERT_EQ(0, MTDbuildIndexList(l, &list));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(2u, list->count);
  EXPECT_EQ(0u, l->cursor);
  fastfree(list);
  TLfreeTableLink(l);
}

TEST_F(IndexLists, SeventyTwoEntriesAtMost) {
  for (int n : {72, 73}) {
    SCOPED_TRACE(n);
    std::string name = "MANY" + std::to_string(n);
    CreateWithIndexes(name.c_str(), n);
    TableLink* l = Link(name.c_str());
    ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
    IndexList* list = reinterpret_cast<IndexList*>(1);
    WORD r = MTDbuildIndexList(l, &list);
    if (n == 72) {
      ASSERT_EQ(0, r);
      ASSERT_NE(nullptr, list);
      EXPECT_EQ(72u, list->count);
      fastfree(list);
    } else {
      EXPECT_EQ(FLTERR_TOO_MANY_INDEXES, r);
      EXPECT_EQ(nullptr, list);
    }
    TLfreeTableLink(l);
  }
}

TEST_F(IndexLists, FillsAListBoxAndSelectsTheCurrentIndex) {
  Create("ORDERS", 1, true, true);
  TableLink* l = Link("ORDERS");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  IndexList* list = nullptr;
  ASSERT_EQ(0, MTDbuildIndexList(l, &list));
  list->current = 1;
  HWND box = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 100, 100, desk->window(), nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(1, MTDfillKeyControl(box, list, 0));
  EXPECT_EQ(2, SendMessageA(box, LB_GETCOUNT, 0, 0));
  char text[64] = {};
  SendMessageA(box, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ("ByName (Case Sensitive)", text);
  DestroyWindow(box);
  fastfree(list);
  TLfreeTableLink(l);
}

// A dBASE table with two tags of its production index, one of them left out of date by
// another program: the list names that tag with its file, and the link's index is the tag
// the engine has.
TEST_F(IndexLists, ADbaseTagOutOfDateShowsItsFile) {
  std::vector<ZqeFieldDesc> f = {Field("NAME", ZQE_FLD_ALPHA, 10), Field("BORN", ZQE_FLD_DATE)};
  std::vector<ZqeIndexDesc> ix = {Index("ORDERS.MDX", {1}, false, false), Index("ORDERS.MDX", {2}, false, false)};
  std::strcpy(ix[0].tagName, "ByName");
  std::strcpy(ix[1].tagName, "ByDate");
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "ORDERS.DBF");
  std::strcpy(b.tableType, "DBASE");
  b.fieldCount = WORD(f.size());
  b.fields = f.data();
  b.indexCount = WORD(ix.size());
  b.indexes = ix.data();
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps props;
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &props));
  std::vector<BYTE> rec(props.recBufSize);
  ZqeInitRecord(c, rec.data());
  ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), "Ada"));
  LONG day = 0;
  ASSERT_EQ(ZQE_OK, ZqeDateEncode(12, 10, 1815, &day));
  ASSERT_EQ(ZQE_OK, ZqePutField(c, 2, rec.data(), &day));
  ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  ZqeCloseCursor(&c);

  // Another program changes the date in place and leaves the production index as it was.
  std::string host = hostRoot + "/work/ORDERS.DBF";
  FILE* file = std::fopen(host.c_str(), "r+b");
  ASSERT_NE(nullptr, file);
  BYTE head[12] = {};
  ASSERT_EQ(sizeof head, std::fread(head, 1, sizeof head, file));
  long at = long(head[8] | head[9] << 8) + 1 + 10;
  ASSERT_EQ(0, std::fseek(file, at, SEEK_SET));
  ASSERT_EQ(8u, std::fwrite("18151211", 1, 8, file));
  std::fclose(file);

  TableLink* l = Link("ORDERS.DBF");
  std::strcpy(l->indexDesc.name, "orders.mdx");
  std::strcpy(l->indexDesc.tagName, "byname");
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  EXPECT_EQ(1, FMisDbase(l));
  ASSERT_EQ(0, FMgetIndexInfo(l));
  EXPECT_STREQ("BYNAME", l->indexDesc.tagName);
  EXPECT_EQ(1u, l->keyFieldCount);
  EXPECT_EQ(1, int(l->indexDesc.keyFields[0]));
  IndexList* list = nullptr;
  ASSERT_EQ(0, MTDbuildIndexList(l, &list));
  ASSERT_NE(nullptr, list);
  std::vector<std::string> names;
  for (DWORD i = 0; i < list->count; i++) {
    char text[300];
    MTDformatXbaseIndexName(l, &list->entries[i], text, sizeof text);
    names.push_back(text);
  }
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "BYNAME (Case Sensitive)"));
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "BYDATE (ORDERS.MDX) (Case Sensitive)"));
  EXPECT_GE(MTDgetIndex(list, "BYDATE (ORDERS.MDX) (Case Sensitive)"), 0);
  fastfree(list);
  // A tag the production index does not have.
  std::strcpy(l->indexDesc.tagName, "NOSUCH");
  EXPECT_EQ(ZQE_INDEXNOTFOUND, FMgetIndexInfo(l));
  TLfreeTableLink(l);
  // The index file is named beside the table: a name that cannot be made full fails the open
  // before the engine is asked.
  l = Link("ORDERS.DBF");
  std::string longName = std::string(250, 'N') + ".NDX";
  std::strcpy(l->indexDesc.name, longName.c_str());
  EXPECT_EQ(VNM_NAME_TOO_LONG, FMopenTable(l, TLOPEN_DATA));
  TLfreeTableLink(l);
}

}  // namespace idxlist_test
