// Field values through the record buffers of a running form's links, and memo and BLOB access,
// over real tables.
#include <cstring>

#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "datafixture.h"
#include "objsvc/props.h"

namespace data_test {
namespace {

class Buffers : public DataTest {};

TEST_F(Buffers, AReadAfterTheLastRecordIsBlankAndLeavesTheValueAlone) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  EXPECT_EQ(1, LongOf(l, 1));
  ASSERT_EQ(0, FMmoveEOF(l));
  char value[32] = "untouched";
  std::uint32_t flags = 0;
  EXPECT_EQ(0, FMfieldGet(l, 2, nullptr, value, &flags));
  EXPECT_EQ(kFDMReadBlank, flags & kFDMReadBlank);
  EXPECT_STREQ("untouched", value);
  EXPECT_EQ(1, FMfieldIsBlank(l, 2));
  // A link without a record buffer is not running.
  TableLink* closed = FMcreateTableLink(session, Path("ORDERS").c_str());
  EXPECT_EQ(kFDMNotRunMode, FMfieldGet(closed, 1, nullptr, value, &flags));
  TLfreeTableLink(closed);
}

// Reading a value puts the link on the record its tuple's top shows, and leaves a link already
// there where it is: after a move to the second record of a form with a window, reads answer
// the second record's values and the link stays on it.
TEST_F(Buffers, AValueReadAfterAMoveLeavesTheLinkOnTheRecordShown) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, kActDataNextRecord));
  EXPECT_EQ(2, LongOf(l, 1));
  for (int i = 0; i < 2; ++i) {
    ValueProp v{};
    NewValueProp(&v);
    EXPECT_EQ(0, FMfieldGetValueProp(l, 1, &v));
    EXPECT_EQ(2, VPget<std::int32_t>(&v)) << "read " << i;
    FreeValueProp(&v);
    EXPECT_EQ(2, LongOf(l, 1)) << "read " << i;
  }
}

TEST_F(Buffers, AWriteLocksTheRecordOfACoeditLinkAndAtTheEndAppendsFirst) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  Run(d);
  FDMbeginEdit(d);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0u, l->recordState & kRecEdit);
  EXPECT_EQ(0, FMfieldPut(l, 2, "Changed"));
  EXPECT_EQ(kRecEdit, l->recordState & kRecEdit) << "the write locked the record";
  EXPECT_EQ(kRecChanged, l->recordState & kRecChanged);
  EXPECT_EQ(0, FDMpostRecord(d, l, 0));
  EXPECT_EQ(0u, l->recordState & kRecEdit);
  EXPECT_EQ("Changed", TextOf(l, 2));
  // After the last record a write starts a new record, which the post inserts.
  ASSERT_EQ(0, FMmoveEOF(l));
  const LONG id = 4;
  EXPECT_EQ(0, FMfieldPut(l, 1, &id));
  EXPECT_EQ(kRecNew | kRecEdit, l->recordState & (kRecNew | kRecEdit));
  EXPECT_EQ(0, FMfieldPut(l, 2, "Fourth"));
  EXPECT_EQ(0, FDMpostRecord(d, l, 0));
  EXPECT_EQ((std::vector<LONG>{1, 2, 3, 4}), Ids("ORDERS"));
}

TEST_F(Buffers, WritingAMasterFieldPostsTheDetailFirstAndResetsItAfter) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  UIManager* d = Form("ORDERS");
  TableLink* m = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, m, "LINES");
  Run(d);
  FDMbeginEdit(d);
  ASSERT_EQ(1, LongOf(lines, 1));
  ASSERT_EQ(0, FMfieldPut(lines, 3, "Edited"));
  ASSERT_EQ(kRecEdit, lines->recordState & kRecEdit);
  // The order's key is what the lines follow: the line's change is posted before it changes.
  const LONG id = 7;
  EXPECT_EQ(0, FMfieldPut(m, 1, &id));
  EXPECT_EQ(0u, lines->recordState & kRecEdit) << "the detail was posted";
  EXPECT_EQ(kRunMasterChanged, linkRun(m).runState & kRunMasterChanged);
  EXPECT_EQ(0u, lines->recordState & kRecOn) << "the detail was reset";
  hZqeCur cur = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("LINES").c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur));
  std::vector<BYTE> rec(lines->cursorProps.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(cur, 0, rec.data(), nullptr));
  char text[32] = {};
  WORD blank = 0;
  ZqeGetField(cur, 3, rec.data(), text, &blank);
  EXPECT_STREQ("Edited", text);
  ZqeCloseCursor(&cur);
  FDMcancelRecord(d, m, 0);
}

TEST_F(Buffers, ValuesAreCheckedAgainstTheFieldBeforeTheyAreWritten) {
  Orders("ORDERS", 1);
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  // Name holds 20 characters: its length counts the terminator.
  ASSERT_EQ(21, FMfldDesc(l, 2)->length);
  EXPECT_EQ(kFDMTooLong, FMfieldValid(l, 2, std::string(21, 'x').c_str()));
  EXPECT_EQ(0, FMfieldValid(l, 2, std::string(20, 'x').c_str()));
  EXPECT_EQ(kFDMInvalidField, FMfieldValid(l, 9, "x"));
  ValueProp v{};
  NewValueProp(&v);
  v.flags = kVPError;
  EXPECT_EQ(kFDMIllegalValue, FMfieldPutValueProp(l, 2, &v));
  // A value property of another type is converted to the field's.
  PRbufferToValueProp(kVTText, &v, "12");
  FDMbeginEdit(d);
  EXPECT_EQ(0, FMfieldPutValueProp(l, 1, &v));
  FreeValueProp(&v);
  EXPECT_EQ(12, LongOf(l, 1));
  ValueProp out{};
  EXPECT_EQ(0, FMfieldGetValueProp(l, 2, &out));
  EXPECT_EQ(kVTText, out.type);
  EXPECT_STREQ("O1", VPtext(&out));
  FreeValueProp(&out);
  FDMcancelRecord(d, l, 0);
}

class Blobs : public DataTest {
 protected:
  // Pictures: Id (long, the key), Name (text of 20), Pic (graphic), Raw (bytes of 255), Var
  // (varbytes of 300).
  void Pictures() {
    ASSERT_EQ(ZQE_OK,
              testsupport::MakeZqeTable(db, "PICS",
                                        {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                         testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                         testsupport::ZqeField("Pic", ZQE_FLD_BLOB, 0, ZQE_SUB_GRAPHIC),
                                         testsupport::ZqeField("Raw", ZQE_FLD_BYTES, 255),
                                         testsupport::ZqeField("Var", ZQE_FLD_VARBYTES, 300)},
                                        {{"", {1}}}, {{"1", "first"}, {"2", "second"}}));
  }
  static Blob* BlobOf(std::size_t n, BYTE fill) {
    Blob* b = Blob_newOfSize(DWORD(n));
    std::memset(GlobalLock(b->memory), fill, n);
    GlobalUnlock(b->memory);
    b->size = b->dataSize = DWORD(n);
    return b;
  }
};

TEST_F(Blobs, BytesFieldsRefuseTooMuchAndVarbytesKeepTheirWholeLength) {
  Pictures();
  UIManager* d = Form("PICS");
  Run(d);
  FDMbeginEdit(d);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, FDMlockRecord(d, l));
  Blob* big = BlobOf(300, 0xAB);
  EXPECT_EQ(kFDMTooLong, FMfieldPut(l, 4, big));
  EXPECT_EQ(1, FMfieldIsBlank(l, 4)) << "nothing was written";
  Blob_free(big);
  // 280 bytes into the varbytes field: read back whole (its length's high byte counts).
  Blob* value = BlobOf(280, 0x5A);
  EXPECT_EQ(0, FMfieldPut(l, 5, value));
  Blob_free(value);
  Blob* back = nullptr;
  std::uint32_t flags = 0;
  ASSERT_EQ(0, FMfieldGet(l, 5, nullptr, &back, &flags));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0u, flags & kFDMReadBlank);
  EXPECT_EQ(280u, back->dataSize);
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(back->memory));
  EXPECT_EQ(0x5A, bytes[279]);
  GlobalUnlock(back->memory);
  Blob_free(back);
  Blob* raw = BlobOf(10, 0x11);
  EXPECT_EQ(0, FMfieldPut(l, 4, raw));
  Blob_free(raw);
  ASSERT_EQ(0, FMfieldGet(l, 4, nullptr, &back, &flags));
  EXPECT_EQ(255u, back->dataSize) << "a bytes field reads its whole length";
  Blob_free(back);
  FDMcancelRecord(d, l, 0);
}

// The row of PICS with the id gets another name through a cursor of its own.
struct Changer {
  static inline hZqeDb db = 0;
  static inline std::string path;
  static inline int changes = 0;
  static inline int stopAfter = 1000;
  static inline decltype(layoutrt::FMengineCalls::getRecord) realGet = nullptr;
  static void change() {
    hZqeCur cur = 0;
    if (ZqeOpenTable(db, path.c_str(), "", "", "", 0, 0, 0, 0, 0, nullptr, &cur)) return;
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    if (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
      const std::string name = "changed" + std::to_string(++changes);
      ZqePutField(cur, 2, rec.data(), name.c_str());
      ZqeModifyRecord(cur, rec.data(), 1);
    }
    ZqeCloseCursor(&cur);
  }
  // Every re-read of the record is followed by another user's change.
  static ZqeResult WINAPI getRecord(hZqeCur cur, WORD lock, BYTE* rec, void* props) {
    const ZqeResult r = realGet(cur, lock, rec, props);
    if (changes < stopAfter) change();
    return r;
  }
};

TEST_F(Blobs, APictureWhoseRecordKeepsChangingAnswers13058AfterThreeRereads) {
  Pictures();
  UIManager* d = Form("PICS");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  // A picture of one pixel in the first record.
  BYTE packed[44] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
  BitmapRec* dot = Bitmap_new();
  ASSERT_NE(0, Bitmap_fromPacked(dot, packed, sizeof packed));
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FMfieldPut(l, 3, dot));
  ASSERT_EQ(0, FDMendEdit(d, 0));
  Bitmap_free(dot);
  std::uint32_t flags = 0;
  BitmapRec* picture = nullptr;
  ASSERT_EQ(0, FMfieldGet(l, 3, nullptr, &picture, &flags));
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(0u, flags & kFDMReadBlank);
  EXPECT_EQ(1, Bitmap_width(picture));
  Bitmap_free(picture);
  picture = nullptr;
  Changer::db = db;
  Changer::path = Path("PICS");
  Changer::changes = 0;
  Changer::stopAfter = 1000;
  Changer::realGet = layoutrt::fmEngine().getRecord;
  layoutrt::fmEngine().getRecord = &Changer::getRecord;
  Changer::change();  // changed after the form read it
  flags = 0;
  EXPECT_EQ(kFDMBlobChanged, FBreadBitmapBlob(l->cursor, l->recordBuffer, 3, ZQE_SUB_GRAPHIC, &picture, &flags, 1));
  EXPECT_EQ(nullptr, picture);
  EXPECT_EQ(kFDMReadReread, flags & kFDMReadReread);
  EXPECT_EQ(5, Changer::changes) << "one change before, one after each of three re-reads and the last read";
  // Once nobody changes it, a re-read settles the read.
  Changer::change();
  Changer::stopAfter = Changer::changes;
  flags = 0;
  EXPECT_EQ(0, FBreadBitmapBlob(l->cursor, l->recordBuffer, 3, ZQE_SUB_GRAPHIC, &picture, &flags, 1));
  EXPECT_EQ(kFDMReadReread, flags & (kFDMReadReread | kFDMReadBlank));
  Bitmap_free(picture);
}

}  // namespace
}  // namespace data_test
