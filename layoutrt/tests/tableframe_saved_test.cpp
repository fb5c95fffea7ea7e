// A saved form over 100 000 orders whose table frame shows five of them at a time, read back as
// the desktop opens a form file: it runs with its five rows, and PgDn pages by them.
#include <string>

#include "datafixture.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/runmode.h"

namespace tableframe_saved_test {
using data_test::DataTest;

constexpr int kOrders = 100000;

class SavedFrame : public DataTest {
 protected:
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  static void fieldOf(FormRecord* r, LongRect at, const char* name, std::uint16_t column, std::uint16_t type) {
    FormField* f = FFfield(add(r, "Field", name));
    f->objectFlags |= kUIOVisible;
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = r->link;
    b.fieldNumber = column;
    b.valueType = type;
    EXPECT_EQ(0, FFdefineField(f, &b));
    UIOputName(f, name);
    // The binding sized it to its font.
    f->left = at.left, f->top = at.top, f->width = at.right - at.left, f->height = at.bottom - at.top;
  }
  // The orders and a saved design whose frame of five rows shows each order's Id and Name; its
  // path without the extension.
  std::string saveFrameForm() {
    Orders("ORDERS.DB", kOrders);
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(d);
    if (!d) return {};
    docs.push_back(d);
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    FormMgr* f = FMrecord(d);
    f->dataModel = FMcreateTableLink(session, Path("ORDERS.DB").c_str());
    f->dataModel->linkOptions |= 0x0001;
    layoutrt::FMsetLinkOwner(f->dataModel, f);
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    if (!page) page = add(d, "Page", "Page1");
    auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {200, 200, 5200, 1700}, "Frame"));
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, 2, 2000));
    auto* row = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5000, 300}, "Row"));
    row->recordFlags |= kFRTableRow;
    row->link = f->dataModel;
    t->rowRecord = row;
    fieldOf(row, {105, 0, 1905, 300}, "Id", 1, kFTLong);
    fieldOf(row, {2210, 0, 4010, 300}, "Name", 2, kFTAlpha);
    const std::string name = work + "\\FRAMEFORM";
    FMsetDocumentPath(d, name.c_str(), name.c_str());
    EXPECT_EQ(1, SaveDesign(d, 1));
    for (UIManager* doc : docs) FMcloseAllTables(doc);
    for (UIManager* doc : docs) UIOdestroy(doc);
    docs.clear();
    return name;
  }
};

TEST_F(SavedFrame, ASavedFrameOverAHundredThousandOrdersRunsWithItsRowsAndPagesByThem) {
  const std::string name = saveFrameForm();
  if (HasFailure()) return;
  UIManager* again = CreateDesignManager(desk->window(), (name + ".fsl").c_str(), 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(again);
  docs.push_back(again);
  static_cast<FormDocument*>(static_cast<UIObject*>(again))->session = session;
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HWND w = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, again, 0, nullptr);
  ASSERT_TRUE(w);
  auto* t = static_cast<FormTable*>(UICfindName(FormPageNth(again, 1), "Frame", 1, 0));
  ASSERT_TRUE(t && t->rowRecord);
  TableLink* link = t->rowRecord->link;
  ASSERT_TRUE(link);
  EXPECT_EQ(5, link->windowSize) << "the rows that fit";
  ASSERT_EQ(0, KELmoveTo(again, t->rowRecord->first, 1));
  EXPECT_EQ(0, FDMkeyEvent(again, VK_NEXT, 0, 0, 0));
  EXPECT_EQ("O6", TextOf(link, 2));
  EXPECT_EQ(6, FMseqNo(link));
  // Painting the rows reads every row's fields; the table stays on its current record for what
  // positions it next (a refresh here).
  InvalidateRect(w, nullptr, TRUE);
  MSG m;
  for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
  UpdateWindow(w);
  EXPECT_EQ(0, FDMdoAction(again, FMrecord(again)->activeObject, 3104));
  EXPECT_EQ(6, FMseqNo(link));
  EXPECT_EQ(0, link->currentRow);
  FMdesignMode(again);
  DestroyWindow(frame);
}
}  // namespace tableframe_saved_test
