// The table links a clip carries: a copy writes their count, a paste merges the groups it
// reads into the document's data model, and a table the document shows already keeps its link.
#include <cstring>

#include "docfixture.h"
#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "layoutrt/clipboard.h"

namespace cliplinks_test {
using docfile_test::Bytes;

class ClipLinks : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    app->errorStack.flags |= ERRSTACK_SILENT;
  }
  void TearDown() override {
    app->errorStack.flags &= ~ERRSTACK_SILENT;
    DocFileBase::TearDown();
  }
  // A count and the group of one link as a clip writes them, the link numbered n.
  static Bytes group(const char* table, DWORD n, bool damaged = false) {
    TableLink* link = FMnewTableLink(table);
    std::strcpy(link->tableType, "VANDREL");
    TLloadMonicker(link, "Ord");
    link->linkId = n;
    Bytes out = intoMemory([&](BIOSTRUCT* s) {
      const std::uint8_t count[2] = {1, 0};
      bioWrite(s, count, 2);
      EXPECT_EQ(0, TLclipTableWalk(link, s));
    });
    TLfreeTableLink(link);
    if (damaged) {
      // The group's end record (tag 44, empty) becomes an unknown tag.
      EXPECT_GE(out.size(), 4u);
      out[out.size() - 4] = 99;
    }
    return out;
  }
  static int load(UIManager* d, const Bytes& b) {
    return fromMemory(b, [&](BIOSTRUCT* s, bool*) { return FMloadTables(d, s, 1); });
  }
};

TEST_F(ClipLinks, CopiedLinksJoinTheDataModelOnce) {
  UIManager* d = newDocument();
  FormMgr* f = FMrecord(d);
  ASSERT_EQ(0, load(d, group("C:\\DATA\\orders", 3)));
  ASSERT_TRUE(f->dataModel);
  EXPECT_STREQ("C:\\DATA\\orders", f->dataModel->tableName);
  EXPECT_EQ(3u, f->dataModel->linkId);
  EXPECT_EQ(f, f->dataModel->owner);
  // The same table again: no second link, the document's link takes the copy's number.
  ASSERT_EQ(0, load(d, group("C:\\DATA\\orders", 5)));
  EXPECT_FALSE(f->dataModel->next || f->dataModel->firstOneToOne || f->dataModel->firstOneToMany);
  EXPECT_EQ(5u, f->dataModel->linkId);
  // Another table goes under the root.
  ASSERT_EQ(0, load(d, group("C:\\DATA\\lines", 1)));
  TableLink* root = f->dataModel;
  const TableLink* other = root->firstOneToOne ? root->firstOneToOne : root->firstOneToMany ? root->firstOneToMany : root->next;
  ASSERT_TRUE(other);
  EXPECT_STREQ("C:\\DATA\\lines", other->tableName);
  // A group that does not end as it should is refused.
  EXPECT_EQ(33042, load(newDocument(), group("C:\\DATA\\parts", 1, true)));
}

TEST_F(ClipLinks, ACopyWritesTheCountOfItsLinks) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* box = add(page, "Box", "B");
  FMrecord(d)->dataModel = FMnewTableLink("C:\\DATA\\orders");
  int rc = -1;
  UIObject* one[1] = {box};
  const Bytes clip = intoMemory([&](BIOSTRUCT* s) { rc = FMsaveClipboardFile(d, s, 1, one); });
  ASSERT_EQ(0, rc);
  // The clip reads back into another form, whose data model stays as it was.
  UIManager* other = newDocument();
  UIObject* target = FormPageAdd(other);
  UIObject* pasted = nullptr;
  EXPECT_EQ(0, fromMemory(clip, [&](BIOSTRUCT* s, bool*) { return FMloadClipboardFile(other, s, target, &pasted); }));
  EXPECT_TRUE(pasted);
  EXPECT_FALSE(FMrecord(other)->dataModel) << "the box uses no table";
}

}  // namespace cliplinks_test
