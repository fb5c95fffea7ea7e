// Table links and the data-model tree: names, the place of links in the tree, walks and
// lookups, marks, monikers and clones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "tblfixture.h"

namespace tbllink_test {

// The text goes back as a std::string, so comparisons in the tests compare characters, not the
// address of a local buffer. The extra byte in the buffer is for the terminating zero.
std::string Moniker(TableLink* l) {
  char m[TL_MONIKER_MAX + 1];
  FMgetTableMonicker(l, m);
  return m;
}

// The limit lies between 259 characters, which are kept in full, and 260, which are refused. A
// name is never cut to fit. The block count taken first must be the same at the end, so a refused
// name may leave nothing allocated either.
TEST(TableLinkNames, KeptWholeOrRefused) {
  LONG before = fastblocks();
  struct Case {
    size_t length;
    bool made;
  } cases[] = {{0, true}, {259, true}, {260, false}, {300, false}};
  for (const Case& c : cases) {
    std::string name(c.length, 'a');
    // Clears the thread's last error, so that a TL_NAME_TOO_LONG found below was set by this call
    // and not by an earlier round.
    SetLastError(0);
    // Length 0 stands for no name at all: a null pointer is passed, and a link is still expected.
    TableLink* l = FMnewTableLink(c.length ? name.c_str() : nullptr);
    EXPECT_EQ(c.made, l != nullptr) << c.length;
    if (l) {
      if (c.length) {
        EXPECT_EQ(name, l->tableName);
      }
      EXPECT_EQ(1, l->windowSize);
      EXPECT_EQ(DWORD(TLO_CREATED), l->linkOptions);
      TLfreeTableLink(l);
    } else {
      EXPECT_EQ(DWORD(TL_NAME_TOO_LONG), GetLastError());
    }
  }
  std::string longName(260, 'b');
  // Starts as a non-null value, so the null check below proves that the call writes the result
  // pointer even when it fails.
  TableLink* out = reinterpret_cast<TableLink*>(1);
  EXPECT_EQ(TL_NAME_TOO_LONG, FMcreateTableLinkFromCursor(nullptr, 0, 0, longName.c_str(), &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(before, fastblocks());
}

// The descriptor read in place answers as the lookup does: from the link's own descriptors while
// it holds them (none past their count), else from the structure saved with the document.
TEST(TableLinkFields, DescriptorsInPlaceAnswerAsTheLookup) {
  TableLink* l = FMnewTableLink("T");
  ASSERT_TRUE(l);
  ZqeFieldDesc saved[2] = {}, own[2] = {};
  // In a saved structure a field is found by the number in `offset`, not by its place in the
  // array. The two entries are stored in reverse to show it: field 3 is saved[0] and field 2 is
  // saved[1].
  saved[0].offset = 3;
  saved[1].offset = 2;
  TLSavedStructure structure{};
  structure.count = 2;
  structure.entries = saved;
  auto same = [&](const char* setup) {
    // Runs from 0, which is no field number, to 4, one past the highest number saved, so both ends
    // are compared as well.
    for (WORD n = 0; n <= 4; ++n) EXPECT_EQ(FMfldDesc(l, n), TLfieldDesc(l, n)) << setup << " field " << n;
  };
  same("neither");
  l->savedStructure = &structure;
  same("saved structure");
  EXPECT_EQ(&saved[1], TLfieldDesc(l, 2));
  EXPECT_EQ(&saved[0], TLfieldDesc(l, 3));
  l->fieldDescs = own;
  // The link's own descriptors go by position, field n at own[n - 1], and this count bounds them.
  // Field 2 is own[1]; field 3 gives null and does not fall back to the saved structure.
  l->cursorProps.fields = 2;
  same("own descriptors");
  EXPECT_EQ(&own[1], TLfieldDesc(l, 2));
  EXPECT_EQ(nullptr, TLfieldDesc(l, 3)) << "past the link's own, though the saved structure has it";
  EXPECT_EQ(nullptr, TLfieldDesc(nullptr, 1));
  // The descriptors and the structure are locals of this test, so the link lets go of them before
  // it is freed.
  l->fieldDescs = nullptr;
  l->cursorProps.fields = 0;
  l->savedStructure = nullptr;
  TLfreeTableLink(l);
}

TEST(TableLinkTexts, ValidityCheckDefaultWords) {
  struct Case {
    int kind;
    const char* word;
  } cases[] = {{ZQE_VCHK_TODAY, "Today"}, {ZQE_VCHK_NOW, "Now"}, {ZQE_VCHK_TIMESTAMP, "Timestamp"}};
  for (const Case& c : cases) {
    char buffer[256] = "";
    EXPECT_EQ(int(std::strlen(c.word)), FFvChkDateTime(buffer, c.kind));
    EXPECT_STREQ(c.word, buffer);
  }
  char buffer[256] = "x";
  // A kind without a word comes back as the result itself, and the buffer keeps its text. For the
  // three kinds above the result is the length of the word written.
  EXPECT_EQ(ZQE_VCHK_VALUE, FFvChkDateTime(buffer, ZQE_VCHK_VALUE));
  EXPECT_STREQ("x", buffer);
}

// Checks for leaks around each test: freeing `root` must bring the block count back to its value
// at the start. A test must therefore free by hand whatever is not in the tree under `root` when
// it ends.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override { before = fastblocks(); }
  void TearDown() override {
    TLfreeTableLink(root);
    EXPECT_EQ(before, fastblocks());
  }
  // The new link belongs to the tree once added and is freed with it. Kind 0 makes it a sibling at
  // the end of the chain instead of a detail.
  TableLink* Add(const char* name, TableLink* master, DWORD kind) {
    TableLink* l = FMnewTableLink(name);
    FMaddTableLink(l, master, kind);
    return l;
  }
  TableLink* root = nullptr;
  LONG before = 0;
};

TEST_F(Tree, AddRemoveAndWalkOrder) {
  root = FMnewTableLink("orders.db");
  TableLink* one = Add("cust.db", root, TLO_ONE_TO_ONE);
  TableLink* many = Add("lines.db", root, TLO_ONE_TO_MANY);
  TableLink* many2 = Add("notes.db", root, TLO_ONE_TO_MANY);
  TableLink* deep = Add("parts.db", many, TLO_ONE_TO_ONE);
  TableLink* beside = Add("stock.db", root, 0);
  EXPECT_EQ(root, one->master);
  EXPECT_EQ(one, root->firstOneToOne);
  EXPECT_EQ(many, root->firstOneToMany);
  EXPECT_EQ(many2, many->next);
  EXPECT_EQ(nullptr, beside->master);  // neither kind: appended after the chain, no master
  EXPECT_EQ(beside, root->next);
  EXPECT_EQ(DWORD(0), beside->linkOptions & TLO_DETAIL_KINDS);
  // Walk order: a link, its one-to-one list, its one-to-many list, its next.
  DWORD id = 1;
  // Numbers the six links 1 to 6, which leaves `id` at 7 as the end of the loop below. Every link
  // must be reachable from the root, whichever list holds it.
  for (TableLink* l : {root, one, many, deep, many2, beside}) l->linkId = id++;
  for (DWORD i = 1; i < id; i++) {
    TableLink* l = TLtableFromID(root, i);
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(i, l->linkId);
  }
  EXPECT_EQ(nullptr, TLtableFromID(root, 0));
  EXPECT_EQ(1, FMtablePointerWalk(root, deep));
  TableLink* stranger = FMnewTableLink("x.db");
  EXPECT_EQ(0, FMtablePointerWalk(root, stranger));
  // Removing a link that is not in the list changes nothing.
  EXPECT_EQ(root, FMremoveTableLink(root, stranger));
  EXPECT_EQ(beside, root->next);
  // A detail leaves its master's list.
  FMremoveTableLink(root, many);
  EXPECT_EQ(many2, root->firstOneToMany);
  EXPECT_EQ(nullptr, many->master);
  // Freeing a link also frees what follows in `next`, which is how `beside` goes with the root. A
  // `next` still pointing at many2 would free a link the root holds.
  EXPECT_EQ(nullptr, many->next);
  // A sub-tree moves in with its siblings kept.
  TableLink* a = FMnewTableLink("a.db");
  TableLink* b = FMnewTableLink("b.db");
  a->next = b;
  // The result is b, the end of the chain a, b that was moved, and both links get `one` as master.
  EXPECT_EQ(b, FMaddTableSubTree(a, one, TLO_ONE_TO_MANY));
  EXPECT_EQ(a, one->firstOneToMany);
  EXPECT_EQ(b, a->next);
  EXPECT_EQ(one, b->master);
  // Both are outside the tree by now. `many` took its detail `deep` along when it was removed, so
  // that goes here too.
  TLfreeTableLink(many);
  TLfreeTableLink(stranger);
}

TEST_F(Tree, DependenciesTuplesAndMarks) {
  root = FMnewTableLink("orders.db");
  TableLink* one = Add("cust.db", root, TLO_ONE_TO_ONE);
  TableLink* many = Add("lines.db", root, TLO_ONE_TO_MANY);
  TableLink* deep = Add("parts.db", many, TLO_ONE_TO_MANY);
  TableLink* deepOne = Add("supp.db", deep, TLO_ONE_TO_ONE);
  // The result is a depth counted in one-to-many steps, starting at 1 for the table itself. A
  // one-to-one link adds nothing, so `one` gives 1, `many` 2 and `deep` 3; 0 means the table does
  // not lie below the other.
  EXPECT_EQ(1, FMdependsOnTable(root, root));
  EXPECT_EQ(1, FMdependsOnTable(one, root));
  EXPECT_EQ(2, FMdependsOnTable(many, root));
  EXPECT_EQ(3, FMdependsOnTable(deep, root));
  EXPECT_EQ(0, FMdependsOnTable(root, many));
  // One-to-one links share the tuple of their master, and a one-to-many link starts a new one.
  EXPECT_EQ(1, TLpartOfVtuple(one, root));
  EXPECT_EQ(0, TLpartOfVtuple(many, root));
  EXPECT_EQ(1, TLpartOfVtuple(deepOne, deep));
  deepOne->recordState = 0x0100;
  // The search goes down the tree: the bit on deepOne is seen from the root, but not from `one`,
  // which has nothing below it.
  EXPECT_EQ(1, FMhasVtreeBit(root, 0x0100));
  EXPECT_EQ(0, FMhasVtreeBit(one, 0x0100));
  // Marking moved-to-the-beginning resets the caches of the link and of every dependent,
  // and calls the owner's search-cursor slot for a detail that has one.
  many->callbacks = TestCallbacks();
  many->hasLocateCursor = 1;
  // The log is a global shared with other tests, and this fixture does not reset it in SetUp.
  g_owner = OwnerLog{};
  for (TableLink* l : {root, one, many, deep, deepOne}) {
    l->recordState |= TLR_CURRENT | 0x0400;
    l->windowRow = 3;
    l->seqNo = 7;
  }
  root->recordState |= TLR_LOCKED;  // locked outside a bracket: not moved to the beginning
  // The second argument holds the bits to set, the third those to clear. The locked root still
  // loses TLR_CURRENT, but gets no TLR_BOF and keeps its row 3. Its dependents get TLR_BOF and
  // also lose 0x0400, which was not asked for.
  FMmarkTableAndDependents(root, TLR_BOF, TLR_CURRENT);
  EXPECT_EQ(DWORD(0), root->recordState & (TLR_BOF | TLR_CURRENT));
  EXPECT_EQ(3, root->windowRow);
  for (TableLink* l : {one, many, deep, deepOne}) {
    EXPECT_EQ(DWORD(TLR_BOF), l->recordState & (TLR_BOF | TLR_CURRENT | 0x0400));
    EXPECT_EQ(-1, l->windowRow);
    EXPECT_EQ(-1, l->seqNo);
  }
  EXPECT_EQ(1, g_owner.removeLocate);
}

TEST_F(Tree, LookupsByName) {
  root = FMnewTableLink("C:\\DATA\\orders.db");
  TableLink* one = Add(":WORK:cust.db", root, TLO_ONE_TO_ONE);
  TableLink* ghost = Add("C:\\DATA\\lines.db", root, TLO_ONE_TO_MANY);
  // Without this mark "lines.db" with match 0x02 would find the link; placeholders are passed
  // over.
  ghost->linkState |= TLL_PLACEHOLDER;
  struct Case {
    const char* text;
    DWORD match;
    TableLink* found;
  } cases[] = {
      {"c:\\data\\ORDERS.DB", 0, root}, {"orders.db", 0, nullptr}, {"orders.db", 0x02, root},
      {"C:\\DATA\\orders", 0x01, root}, {"orders", 0x03, root},    {"cust", 0x03, one},
      {"lines.db", 0x02, nullptr},      {"CUST", 0x10, one},       {"orders", 0x10, root},
  };
  // Match 0 wants the whole name, in any case of letters. 0x02 leaves the directory or alias out
  // of the comparison, 0x01 the extension, and 0x10 compares monikers.
  for (const Case& c : cases) EXPECT_EQ(c.found, TLtableFromName(root, c.text, c.match)) << c.text << " " << c.match;
  TableLink* probe = FMnewTableLink("D:\\OTHER\\orders.db");
  EXPECT_EQ(root, FMtableInDataModel(root, probe));  // by the moniker "orders"
  EXPECT_EQ(root, FMtableFromMonicker(root, probe));
  EXPECT_EQ(one, FMtableInDataModel(root, one));
  TLfreeTableLink(probe);
}

TEST_F(Tree, MonikersAreUniqueInTheDataModel) {
  root = FMnewTableLink("orders.db");
  TableLink* second = Add("C:\\OTHER\\orders.db", root, TLO_ONE_TO_MANY);
  EXPECT_EQ("orders", Moniker(root));
  EXPECT_EQ("orders1", Moniker(second));
  // The moniker ends at the first dot of the file name, so "cust.old.db" gives "cust" and not
  // "cust.old".
  TableLink* cust = Add("cust.old.db", root, TLO_ONE_TO_ONE);
  EXPECT_EQ("cust", Moniker(cust));
  // A text moniker another link has loses its number, and takes the next free one.
  TableLink* third = FMnewTableLink("x.db");
  FMputTableMonicker(root, third, "orders7");
  second->moniker = 0;
  // `third` is not in the tree yet, so its "orders7" does not stand in the way. The clash arises
  // when it is added, and it is `third` that has to change. orders1 is free again because `second`
  // gave it up.
  FMputTableMonicker(root, second, "orders7");
  FMaddTableLink(third, root, TLO_ONE_TO_MANY);
  EXPECT_EQ("orders7", Moniker(second));
  EXPECT_EQ("orders1", Moniker(third));  // orders is taken by the root
  // 150 links of one table get 150 different monikers: the search goes on past 100.
  std::vector<TableLink*> links;
  for (int i = 0; i < 150; i++) links.push_back(Add("C:\\A\\items.db", root, TLO_ONE_TO_MANY));
  std::vector<std::string> seen;
  for (TableLink* l : links) {
    std::string m = Moniker(l);
    // The link itself is passed along so that its own moniker does not count as a duplicate.
    EXPECT_EQ(1, FMisUniqueMonicker(root, l, m.c_str())) << m;
    for (const std::string& s : seen) ASSERT_NE(s, m);
    seen.push_back(m);
  }
  // The first link takes plain "items" and the second items1, so the 150th ends at 149.
  EXPECT_EQ("items149", seen.back());
}

TEST_F(Tree, MonikerTextsNumbersAndDisplayNames) {
  root = FMnewTableLink("C:\\DATA\\orders.db");
  // A small integer in place of the pointer is taken as a number, not read as text, and is
  // appended to the table's base name.
  FMputTableMonicker(root, root, reinterpret_cast<LPCSTR>(ULONG_PTR(5)));
  EXPECT_EQ("orders5", Moniker(root));
  FMputTableMonicker(root, root, "MyOrders");
  EXPECT_EQ("MyOrders", Moniker(root));
  FMputTableMonicker(root, root, "");  // an empty text makes a unique moniker
  EXPECT_EQ("orders", Moniker(root));
  FMputTableMonicker(root, root, "MyOrders");
  char out[64];
  // 0x800 asks for the moniker and 0x400 for the table name with its directory; 0x01 adds the
  // extension. With no flags the text is empty.
  FMfmtTable(root, out, sizeof out, 0x20 | 0x800);
  EXPECT_STREQ("MyOrders", out);
  FMfmtTable(root, out, sizeof out, 0x20 | 0x400);
  EXPECT_STREQ("C:\\DATA\\orders", out);
  FMfmtTable(root, out, sizeof out, 0x20 | 0x400 | 0x01);
  EXPECT_STREQ("C:\\DATA\\orders.db", out);
  FMfmtTable(root, out, sizeof out, 0);
  EXPECT_STREQ("", out);
}

TEST_F(Tree, FullNamesAgainstTheDocumentsDirectory) {
  TableLinkOwnerHooks hooks{};
  // The hook gives the path of a file. Its last part is dropped and the table name put in its
  // place.
  hooks.secondDirectory = [](FormMgr*) -> LPCSTR { return "C:\\DOCS\\form.fsl"; };
  TLsetOwnerHooks(&hooks);
  root = FMnewTableLink("orders.db");
  root->owner = TestOwner();
  char full[VNM_PATH_MAX + 2];
  EXPECT_EQ(0, FMfullTableName(root, full, 0));
  EXPECT_STREQ("C:\\DOCS\\orders.db", full);
  EXPECT_STREQ("C:\\DOCS\\orders.db", root->fullName);  // cached
  // The hooks are global and must not reach later tests. With the hook gone, the same answer below
  // has to come from the cached name.
  TLsetOwnerHooks(nullptr);
  EXPECT_EQ(0, FMfullTableName(root, full, 0));
  EXPECT_STREQ("C:\\DOCS\\orders.db", full);
}

TEST_F(Tree, ClonesOwnOrBorrow) {
  root = FMnewTableLink("orders.db");
  root->callbacks = TestCallbacks();
  root->linkFieldCount = 2;
  WORD fields[2] = {1, 3};
  ASSERT_EQ(0, FMcloneFieldArray(&root->masterFields, fields, 2));
  ASSERT_EQ(0, FMcloneFieldArray(&root->detailFields, fields, 2));
  // Comes from fastmalloc because the link frees it, and the fixture counts those blocks.
  root->linkExpression = static_cast<LPSTR>(fastmalloc(8));
  std::strcpy(root->linkExpression, "Id");
  FMputTableMonicker(root, root, "Main");
  TableLink* detail = Add("lines.db", root, TLO_ONE_TO_MANY);
  // Own copies: the clone outlives its source's blocks and has the whole tree.
  TableLink* own = FMcloneTableLink(root);
  ASSERT_NE(nullptr, own);
  EXPECT_NE(root->masterFields, own->masterFields);
  EXPECT_NE(root->callbacks, own->callbacks);
  EXPECT_EQ(root, own->source);
  EXPECT_EQ(DWORD(0), own->openState & TLS_BORROWED);
  ASSERT_NE(nullptr, own->firstOneToMany);
  EXPECT_EQ(detail, own->firstOneToMany->source);
  // Links inside the clone must point at the clone; a master still pointing at `root` would tie
  // the two trees together.
  EXPECT_EQ(own, own->firstOneToMany->master);
  EXPECT_EQ(3, own->detailFields[1]);
  // Borrowed: nothing of the source's is freed with the clone.
  LONG counted = fastblocks();
  TableLink* borrowed = CloneTableLink(root, nullptr, 0x0002);
  ASSERT_NE(nullptr, borrowed);
  EXPECT_EQ(DWORD(TLS_BORROWED), borrowed->openState & TLS_BORROWED);
  EXPECT_EQ(DWORD(TLO_READ_ONLY), borrowed->linkOptions & TLO_READ_ONLY);
  // Shares the very array of the source, so freeing the clone must leave it alone. The value 3 is
  // read from it again after the free.
  EXPECT_EQ(root->masterFields, borrowed->masterFields);
  EXPECT_EQ(nullptr, borrowed->tableName);
  TLfreeTableLink(borrowed);
  EXPECT_EQ(counted, fastblocks());
  EXPECT_EQ(3, root->masterFields[1]);
  // The clone is a tree of its own, which freeing `root` does not reach.
  TLfreeTableLink(own);
}

}  // namespace tbllink_test
