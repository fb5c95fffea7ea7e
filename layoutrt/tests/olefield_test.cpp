// OLE fields over a real table: a stored object shows its picture in a running form through
// the field's OLE display and is written back unchanged when the field is left untouched; the
// editing actions that need a server or the bridge's clipboard answer their failure, those a
// stored object cannot take 34366; a cleared object is written blank; a blank field gets no
// display object when drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/bitmap.h"
#include "datafixture.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runmode.h"
#include "layoutrt/shapes.h"
#include "objsvc/ole2store.h"
#include "oleobj.h"
#include "olefixture.h"
#include "vrplat/lebytes.h"

namespace olefield_test {
using namespace data_test;
using Bytes = std::vector<std::uint8_t>;
Bytes storedObject(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return oletest::storedObject(oletest::solidDib(r, g, b), "Sheet.Chart.3");
}


class OleFields : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTableOfType(db, dbase ? "DBASE" : "VANDREL", table,
                                                      {testsupport::ZqeField("Id", ZQE_FLD_ALPHA, 4),
                                                       testsupport::ZqeField("Doc", ZQE_FLD_BLOB, 0, ZQE_SUB_OLE)},
                                                      dbase ? std::vector<testsupport::ZqeIndexSpec>{}
                                                            : std::vector<testsupport::ZqeIndexSpec>{{"", {1}}},
                                                      {{"1"}, {"2"}}));
    // The first record holds a stored object, written in the table's OLE layout.
    ASSERT_TRUE(oletest::putFirstRecordObject(db, Path(table).c_str(), 2, storedObject(255, 0, 0), dbase ? 27 : 25));

    d = Form(table);
    ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
    page = add(d, "Page", "Page1");
    Run(d);
    field = FFfield(add(page, "Field", "Doc"));
    field->left = 0, field->top = 0, field->width = 2000, field->height = 1500;
    field->objectFlags |= kUIOVisible;
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link();
    b.fieldNumber = 2;
    b.valueType = kFTBlob;
    ASSERT_EQ(0, FFdefineField(field, &b));
    ASSERT_EQ(kFDOle, FFrealDisplayType(field));
    stored = StoredBlob();
    ASSERT_GT(stored.size(), 150u);
  }
  TableLink* link() { return FMrecord(d)->dataModel; }
  int Act(int code) { return FDMdoAction(d, field, code); }
  Bytes StoredBlob() {
    BIOSTRUCT* s = nullptr;
    BIOBLOBSOURCE src{link()->cursor, 2, link()->recordBuffer};
    Bytes out;
    if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_BLOB)) return out;
    out.resize(std::size_t(std::max<LONG>(0, bioGetSize(s))));
    if (!out.empty()) EXPECT_EQ(0, bioRead(s, out.data(), LONG(out.size())));
    bioClose(s, nullptr);
    return out;
  }
  long drawn(COLORREF c) { return oletest::pixelsOf(d, field, c); }
  const char* table = "DOCS.DB";
  bool dbase = false;
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  FormField* field = nullptr;
  Bytes stored;
};

// The same over a dBASE table, whose OLE fields hold the dBASE layout.
class OleDbaseFields : public OleFields {
 protected:
  OleDbaseFields() { table = "DOCS.DBF", dbase = true; }
};

TEST_F(OleFields, AStoredObjectShowsItsPictureAndIsWrittenBackUnchanged) {
  EXPECT_GT(drawn(RGB(255, 0, 0)), 8) << "the stored object's picture";
  EXPECT_EQ(nullptr, field->editor) << "the display made for drawing is gone after";
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, field, 1));
  ASSERT_NE(0u, field->editorFlags & kFEOleEditor) << "arriving opened the OLE editor";
  ASSERT_TRUE(isOle(field->editor));
  EXPECT_NE(nullptr, OLE2getObject(field->editor));
  EXPECT_EQ(static_cast<UIObject*>(field), asOle(field->editor)->held->ownerField);
  ASSERT_EQ(0, FFcanDepartCheck(field, 0));
  EXPECT_EQ(0, FFisModified(field));
  // The field's OLE commands are its display's: it may be dropped on while it may be edited.
  using OleOp = int (*)(UIObject*, int, void*);
  EXPECT_EQ(2, UIop<OleOp>(field, kSlotOleCommand)(field, kOleCmdDropQuery, nullptr));
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  EXPECT_EQ(stored, StoredBlob()) << "byte for byte";
}

// With nothing on the clipboard a paste answers 33068 and keeps the object.
void emptyClipboard() {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

TEST_F(OleFields, ActionsAnswerWhatAStoredObjectCannotDo) {
  emptyClipboard();
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, field, 1));
  ClearErrorStack(app);
  struct Case {
    int action, answer;
  } cases[] = {{2580, kFFNoEditor},   {2579, kFFNoEditor},   {2578, kFFNoEditor}, {2562, kFFNoEditor},
               {2593, kFFNoEditor},   {2573, 33068},         {2596, 33070},       {2597, 33073},
               {kActEditEnterMemoView, kFDMNoMemoEdit}};
  for (const Case& c : cases) EXPECT_EQ(c.answer, Act(c.action)) << c.action;
  FMopenErrors(d);  // the link's own failure stays on the stack for the test
  EXPECT_EQ(33068, Act(2595));
  EXPECT_EQ(1, HasStackedError(app, 33069, nullptr)) << "a failed paste link logs its own";
  ClearErrorStack(app);
  FMcloseErrors(d);
  // The edit checks of the refused actions marked the field; its commit writes nothing.
  ASSERT_EQ(0, FFcanDepartCheck(field, 0));
  EXPECT_EQ(stored, StoredBlob());
  // A clear empties the object; the field is written blank when it is left.
  ASSERT_EQ(0, Act(2568));
  EXPECT_EQ(34316, Act(2568)) << "nothing left to clear";
  ASSERT_EQ(0, FFcanDepartCheck(field, 0));
  EXPECT_TRUE(StoredBlob().empty());
  EXPECT_EQ(1, FMfieldIsBlank(link(), 2));
}

// Copy puts the object on the clipboard of OLE objects; a cut empties the field only once the
// object is there; the paste brings it back, and the field is written byte for byte as it was.
// An embedded object gives nothing to paste as a link.
TEST_F(OleFields, CopyCutAndPasteGoThroughTheClipboardOfOleObjects) {
  emptyClipboard();
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, field, 1));
  ClearErrorStack(app);
  EXPECT_EQ(0, Act(2570));  // copy
  EXPECT_EQ(0, Act(2569));  // cut
  EXPECT_EQ(nullptr, OLE2getObject(field->editor));
  FMopenErrors(d);
  EXPECT_EQ(33068, Act(2595)) << "no link on the clipboard";
  ClearErrorStack(app);
  FMcloseErrors(d);
  EXPECT_EQ(nullptr, OLE2getObject(field->editor));
  EXPECT_EQ(0, Act(2573));  // paste
  EXPECT_NE(nullptr, OLE2getObject(field->editor));
  ASSERT_EQ(0, FFcanDepartCheck(field, 0));
  EXPECT_EQ(stored, StoredBlob()) << "byte for byte";
  emptyClipboard();
}

TEST_F(OleFields, ABlankFieldGetsNoDisplayObject) {
  ASSERT_EQ(0, Action(d, kActDataNextRecord));
  EXPECT_EQ(1, FMfieldIsBlank(link(), 2));
  EXPECT_EQ(0, KELattachOle(field, FFgetEditRegion(field), 1));
  EXPECT_EQ(nullptr, field->editor);
  EXPECT_EQ(0u, field->editorFlags & kFEOleEditor);
  EXPECT_EQ(0, drawn(RGB(255, 0, 0)));
}

// An active undefined field given an OLE object takes it as its own value and shows it through
// the OLE editor; a picture given after closes that editor for the graphic editor.
TEST_F(OleFields, AnUndefinedFieldGivenAnObjectOpensTheOleEditor) {
  FormField* loose = FFfield(add(page, "Field", "Loose"));
  loose->left = 0, loose->top = 1600, loose->width = 2000, loose->height = 1500;
  loose->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, KELmoveTo(d, loose, 1));
  ASSERT_EQ(static_cast<UIObject*>(loose), FMrecord(d)->activeObject);
  ValueProp object{};
  NewValueProp(&object);
  object.type = kVTOle;
  VPset(&object, fromMemory(storedObject(0, 0, 255), [](BIOSTRUCT* s, bool*) { return LoadOLE2(s); }));
  object.flags = kVPOwns | kVPShared;
  ASSERT_EQ(0, UIOputProperty(loose, 88, &object));
  FreeValueProp(&object);
  ASSERT_TRUE(loose->editorFlags & kFEOleEditor);
  EXPECT_EQ(kFDOle, FFrealDisplayType(loose));
  ASSERT_EQ(kVTOle, loose->binding.value.type) << "the object is the field's own value";
  ASSERT_TRUE(isOle(loose->editor));
  EXPECT_NE(nullptr, OLE2getObject(loose->editor)) << "the editor shows it";
  FFswitchEditor(loose, 11);
  EXPECT_TRUE(loose->editorFlags & kFEOleEditor) << "OLE content keeps the OLE editor";

  // A picture given after closes the OLE editor for the graphic editor.
  const Bytes dib = oletest::solidDib(0, 255, 0);
  BitmapRec* picture = Bitmap_new();
  ASSERT_NE(0, Bitmap_fromPacked(picture, dib.data(), dib.size()));
  ValueProp graphic{};
  NewValueProp(&graphic);
  graphic.type = kVTGraphic;
  VPset(&graphic, picture);
  graphic.flags = kVPOwns | kVPShared;
  ASSERT_EQ(0, FFacceptValueKind(loose, &graphic));
  FreeValueProp(&graphic);
  EXPECT_FALSE(loose->editorFlags & kFEOleEditor);
  EXPECT_TRUE(loose->editorFlags & kFEGraphicEditor);
}

// The scroll moves pan the shown object's picture, within the picture: a move right shows it a
// pixel further in, a move left back to the start and no further, and a picture no higher than
// its box does not move up or down.
TEST_F(OleFields, ScrollMovesPanTheObjectsPicture) {
  ASSERT_TRUE(oletest::putFirstRecordObject(db, Path(table).c_str(), 2,
                                            oletest::storedObject(oletest::splitDib(400, 8, 200), "Sheet.Chart.3",
                                                                  400 * 2540 / 96, -8 * 2540 / 96)));
  ASSERT_EQ(0, Action(d, kActDataNextRecord));
  ASSERT_EQ(0, Action(d, kActDataPriorRecord));
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, field, 1));
  ASSERT_TRUE(isOle(field->editor));
  FormOle* shown = asOle(field->editor);
  LongPoint pixel[2] = {{0, 0}, {1, 1}};
  UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, pixel, pixel, 2);
  const std::int32_t one = pixel[1].x - pixel[0].x;
  auto red = [&] { return oletest::pixelsOf(d, shown, RGB(255, 0, 0)); };
  auto blue = [&] { return oletest::pixelsOf(d, shown, RGB(0, 0, 255)); };
  ASSERT_EQ(0, blue()) << "only the red half shows";
  for (int i = 0; i < 100; ++i) FFoleScroll(field, kActMoveScrollRight);
  EXPECT_EQ(100 * one, shown->scrollX);
  EXPECT_GT(blue(), 0) << "the blue half came in: " << red();
  for (int i = 0; i < 100; ++i) FFoleScroll(field, kActMoveScrollLeft);
  ASSERT_EQ(0, shown->scrollX);
  EXPECT_EQ(0, FFoleScroll(field, kActMoveScrollRight));
  EXPECT_EQ(one, shown->scrollX) << "a pixel further in";
  EXPECT_EQ(0, FFoleScroll(field, kActMoveScrollRight));
  EXPECT_EQ(0, FFoleScroll(field, kActMoveScrollLeft));
  EXPECT_EQ(one, shown->scrollX);
  EXPECT_EQ(0, FFoleScroll(field, kActMoveScrollLeft));
  EXPECT_EQ(0, FFoleScroll(field, kActMoveScrollLeft));
  EXPECT_EQ(0, shown->scrollX) << "not before the picture's start";
  EXPECT_EQ(0, FFoleScroll(field, kActMoveScrollDown));
  EXPECT_EQ(0, shown->scrollY) << "the picture is no higher than the box";
}

// A paste offered to the OLE editor of an undefined field that it does not take is not counted
// as done: the field offers the OLE kind last, so the paste ends in 33883 with the field still
// holding no object.
TEST_F(OleFields, APasteTheOleEditorDoesNotTakeIsRefused) {
  FormField* loose = FFfield(add(page, "Field", "Loose"));
  loose->left = 0, loose->top = 1600, loose->width = 2000, loose->height = 1500;
  loose->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, loose, 1));
  ASSERT_EQ(static_cast<UIObject*>(loose), FMrecord(d)->activeObject);
  const UINT other = RegisterClipboardFormatA("Vandrel Test Private");
  ASSERT_TRUE(OpenClipboard(d->window));
  EmptyClipboard();
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(data), "data", 4);
  GlobalUnlock(data);
  ASSERT_NE(nullptr, SetClipboardData(other, data));
  CloseClipboard();
  ClearErrorStack(app);
  EXPECT_EQ(33883, FDMpasteIntoObject(d));
  EXPECT_NE(kVTOle, loose->binding.value.type) << "no object was taken";
  ClearErrorStack(app);
  ASSERT_TRUE(OpenClipboard(d->window));
  EmptyClipboard();
  CloseClipboard();
}

// A dBASE table's OLE field reads and writes the dBASE layout: the stored object shows and is
// kept byte for byte, an object put into another record is written in the same layout, and
// bytes that hold no dBASE object are refused as a bad header.
TEST_F(OleDbaseFields, ReadAndWriteTheDbaseLayout) {
  OLE2STORAGE* check = nullptr;
  ASSERT_EQ(0, fromMemory(stored, [&](BIOSTRUCT* s, bool*) { return (check = LoadDbaseOLE(s)) ? 0 : 1; }))
      << "the fixture stored the dBASE layout";
  KillOLE2(check);
  EXPECT_GT(drawn(RGB(255, 0, 0)), 8) << "the stored object's picture";
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, field, 1));
  ASSERT_TRUE(isOle(field->editor));
  EXPECT_NE(nullptr, OLE2getObject(field->editor));
  ASSERT_EQ(0, FFcanDepartCheck(field, 0));
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  EXPECT_EQ(stored, StoredBlob()) << "byte for byte";

  OLE2STORAGE* object = nullptr;
  std::uint32_t flags = 0;
  ASSERT_EQ(0, FMfieldGet(link(), 2, nullptr, &object, &flags));
  ASSERT_NE(nullptr, object);
  ASSERT_EQ(0, Action(d, kActDataNextRecord));
  ASSERT_EQ(0, FMfieldPut(link(), 2, object));
  KillOLE2(object);
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  EXPECT_EQ(stored, StoredBlob()) << "the second record holds the same dBASE bytes";

  // Bytes cut one short of their end mark.
  Bytes cut(stored.begin(), stored.end() - 1);
  BIOSTRUCT* s = nullptr;
  BIOBLOBSOURCE src{link()->cursor, 2, link()->recordBuffer};
  ASSERT_EQ(0, bioOpen(0, &src, &s, BIO_WRITE | BIO_SRC_BLOB));
  ASSERT_EQ(0, bioWrite(s, cut.data(), LONG(cut.size())));
  bioClose(s, nullptr);
  object = reinterpret_cast<OLE2STORAGE*>(1);
  EXPECT_EQ(kFDMBadBlobHeader, FMfieldGet(link(), 2, nullptr, &object, &flags));
  EXPECT_EQ(nullptr, object);
}

}  // namespace olefield_test
