// Record containers of a running form over real tables: the rows a table frame builds for its
// height, each copy positioning the table on its own row, and painting that leaves the table
// where it was.
#include "datafixture.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"

namespace recordrows_test {
using data_test::DataTest;

class RecordRows : public DataTest {
 protected:
  // A frame over the root of the form: a row record bound to it, holding a field of column 2.
  FormTable* frameOver(UIManager* d, std::int32_t height) {
    UIObject* page = FormPageAdd(d);
    auto* t = static_cast<FormTable*>(add(page, "TableFrame", "Frame"));
    t->left = 300;
    t->top = 300;
    t->width = 5000;
    t->height = height;
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, 1, 3000));
    auto* r = static_cast<FormRecord*>(add(t, "Record", "Row"));
    r->recordFlags |= kFRTableRow;
    r->width = 5000;
    r->height = 300;
    r->link = FMrecord(d)->dataModel;
    t->rowRecord = r;
    FormField* f = FFfield(add(r, "Field", "Name"));
    f->left = 105;
    f->width = 2000;
    f->height = 250;
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = r->link;
    b.fieldNumber = 2;
    EXPECT_EQ(0, FFdefineField(f, &b));
    return t;
  }
  static std::vector<FormRecord*> chain(FormTable* t) {
    std::vector<FormRecord*> out;
    for (FormRecord* r = t->rowRecord; r; r = r->nextCopy) out.push_back(r);
    return out;
  }
};

TEST_F(RecordRows, ATableFrameShowsOneRecordPerRowThatFits) {
  Orders("ORDERS", 10);
  UIManager* d = Form("ORDERS");
  FormTable* t = frameOver(d, 1500);
  Run(d);
  const std::vector<FormRecord*> rows = chain(t);
  // Rows of 300 twips from the top while they fit in the frame's inner height.
  ASSERT_GE(rows.size(), 3u);
  TableLink* link = t->rowRecord->link;
  EXPECT_EQ(LONG(rows.size()), link->windowSize) << "the link's window is the rows";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::int32_t(i), rows[i]->row);
    EXPECT_EQ(t->rowRecord, rows[i]->master);
    EXPECT_EQ(t->rowRecord->top + std::int32_t(i) * 300, rows[i]->top);
    ASSERT_NE(nullptr, rows[i]->first) << "each row holds its field";
  }
  for (std::size_t i : {std::size_t(2), std::size_t(1), std::size_t(0)}) {
    EXPECT_EQ(0, FRopenRecord(rows[i], 0));
    EXPECT_EQ("O" + std::to_string(i + 1), TextOf(link, 2)) << "row " << i;
  }
  // Painting visits every row and leaves the table on the row it was on.
  const LONG before = link->windowRow;
  LongRect all{0, 0, 20000, 20000};
  UIop<UIOdrawOp>(t, kSlotDraw)(t, &all);
  EXPECT_EQ(before, link->windowRow);
  EXPECT_EQ("O1", TextOf(link, 2));
  // Back in design only the row record is left.
  ASSERT_EQ(0, FMdesignMode(d));
  EXPECT_EQ(1u, chain(t).size());
}

TEST_F(RecordRows, ARowPastTheLastRecordShowsNone) {
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  FormTable* t = frameOver(d, 1500);
  Run(d);
  const std::vector<FormRecord*> rows = chain(t);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(0, FRopenRecord(rows[1], 0));
  EXPECT_EQ("O2", TextOf(t->rowRecord->link, 2));
  EXPECT_NE(0, FRopenRecord(rows[2], 0));
  EXPECT_TRUE(rows[2]->selectState & 0x400) << "the blank-record mark";
  EXPECT_EQ(0, FRopenRecord(rows[0], 0));
  EXPECT_FALSE(rows[0]->selectState & 0x400);
  EXPECT_EQ("O1", TextOf(t->rowRecord->link, 2));
}
}  // namespace recordrows_test
