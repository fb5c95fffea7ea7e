// Graphic fields over a real table: the graphic BLOB layout checked against the BLOB's size and
// written with its patched length; a focused graphic field's editing actions (typing refused,
// a blank picture neither cut nor cleared, a pasted picture written to the record when the field
// is left, and cleared again); a scan from a script written as the field's Value and posted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/bitmap.h"
#include "coresvc/fsselect.h"
#include "datafixture.h"
#include "layoutrt/calc.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runmode.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/ui/display.h"
#include "testsupport/scannerstandin.h"
#include "testsupport/scripttest.h"

namespace graphicfield_test {
using namespace data_test;

// The BMP data of a picture as a stream writes it.
std::vector<BYTE> BmpBytes(const BitmapRec* picture) {
  BIOSTRUCT* s = nullptr;
  BIOMEMSOURCE none{nullptr};
  EXPECT_EQ(0, bioOpen(0, &none, &s, BIO_WRITE | BIO_SRC_MEMORY));
  EXPECT_EQ(0, Bitmap_writeBmpBio(picture, s));
  HGLOBAL memory = nullptr;
  EXPECT_EQ(0, bioClose(s, &memory));
  std::vector<BYTE> out(GlobalSize(memory));
  std::memcpy(out.data(), GlobalLock(memory), out.size());
  GlobalUnlock(memory);
  GlobalFree(memory);
  return out;
}

void Put16(std::vector<BYTE>& v, std::uint16_t x) { v.insert(v.end(), {BYTE(x), BYTE(x >> 8)}); }
void Put32(std::vector<BYTE>& v, std::uint32_t x) {
  v.insert(v.end(), {BYTE(x), BYTE(x >> 8), BYTE(x >> 16), BYTE(x >> 24)});
}

// What FBbitmapFromStream makes of these bytes, as a BLOB of their size.
int ReadBlob(const std::vector<BYTE>& bytes, BitmapRec** out) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  BIOSTRUCT* s = nullptr;
  BIOMEMSOURCE src{memory};
  EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
  const int rc = FBbitmapFromStream(s, std::int32_t(bytes.size()), out);
  bioClose(s, nullptr);
  GlobalFree(memory);
  return rc;
}

TEST(GraphicBlobs, TheHeaderIsCheckedAgainstTheBlobsSize) {
  BitmapRec* dot = Picture(3, 2, 0x40);
  const std::vector<BYTE> bmp = BmpBytes(dot);
  Bitmap_free(dot);
  const std::uint32_t n = std::uint32_t(bmp.size());
  struct Case {
    const char* what;
    std::uint16_t count;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> entries;
    bool word;       // the 16-bit zero word before the picture
    int sizeChange;  // bytes taken off (negative) the BLOB's end
    int expected;
  };
  const Case cases[] = {
      {"one picture entry", 1, {{0x0100, n}}, false, 0, 0},
      {"two entries, the word first", 2, {{0x0100, 2}, {0x0101, n}}, true, 0, 0},
      {"a first entry of length 4", 2, {{0x0100, 4}, {0x0101, n - 2}}, true, 0, kFDMBadBlobHeader},
      {"lengths one byte short of the BLOB", 1, {{0x0100, n - 1}}, false, 0, kFDMBadBlobHeader},
      {"a BLOB one byte short of its lengths", 1, {{0x0100, n}}, false, -1, kFDMBadBlobHeader},
      {"an OLE entry", 1, {{0x0200, n}}, false, 0, kFDMBadBlobHeader},
      {"a second entry of another type", 2, {{0x0100, 2}, {0x0102, n}}, true, 0, kFDMBadBlobHeader},
      {"three entries", 3, {{0x0100, n}, {0x0101, 0}, {0x0101, 0}}, false, 0, kFDMBadBlobHeader},
      {"no entries", 0, {}, false, 0, kFDMBadBlobHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> blob;
    Put16(blob, c.count);
    for (auto [type, length] : c.entries) Put16(blob, type), Put32(blob, length);
    if (c.word) Put16(blob, 0);
    blob.insert(blob.end(), bmp.begin(), bmp.end());
    blob.resize(std::size_t(std::int64_t(blob.size()) + c.sizeChange));
    BitmapRec* picture = reinterpret_cast<BitmapRec*>(1);
    EXPECT_EQ(c.expected, ReadBlob(blob, &picture));
    if (c.expected) {
      EXPECT_EQ(nullptr, picture) << "a refused BLOB leaves no picture";
    } else {
      ASSERT_NE(nullptr, picture);
      EXPECT_EQ(3, Bitmap_width(picture));
      EXPECT_EQ(2, Bitmap_height(picture));
      Bitmap_free(picture);
    }
  }
  // A BLOB too short for its count, and no stream at all (an empty picture).
  BitmapRec* picture = nullptr;
  EXPECT_EQ(kFDMBadBlobHeader, ReadBlob({1}, &picture));
  EXPECT_EQ(0, FBbitmapFromStream(nullptr, 0, &picture));
  ASSERT_NE(nullptr, picture);
  EXPECT_NE(0, Bitmap_blank(picture));
  Bitmap_free(picture);
}

// Bytes in memory, as the table view reads and writes a graphic field: the layout, or a bare
// packed DIB.
TEST(GraphicBlobs, BytesInMemoryReadTheLayoutOrABarePackedPicture) {
  BitmapRec* dot = Picture(3, 2, 0x40);
  HGLOBAL memory = nullptr;
  std::uint32_t size = 0;
  ASSERT_EQ(0, FBbitmapToBytes(dot, &memory, &size));
  ASSERT_NE(nullptr, memory);
  std::vector<BYTE> stored(size);
  std::memcpy(stored.data(), GlobalLock(memory), size);
  GlobalUnlock(memory);
  GlobalFree(memory);
  EXPECT_EQ(std::vector<BYTE>({1, 0, 0x00, 0x01}), std::vector<BYTE>(stored.begin(), stored.begin() + 4));
  EXPECT_EQ(stored.size() - 8, std::size_t(stored[4] | stored[5] << 8 | stored[6] << 16 | stored[7] << 24));
  const BITMAPINFOHEADER* h = Bitmap_lock(dot);
  const std::vector<BYTE> bare(reinterpret_cast<const BYTE*>(h), reinterpret_cast<const BYTE*>(h) + Bitmap_packedSize(h));
  Bitmap_unlock(dot);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    int expected;
  } cases[] = {
      {"the layout", stored, 0},
      {"a bare packed picture", bare, 0},
      {"the layout one byte short", std::vector<BYTE>(stored.begin(), stored.end() - 1), kFDMBadBlobHeader},
      {"a bare picture cut short", std::vector<BYTE>(bare.begin(), bare.begin() + 30), kFDMBadBlobHeader},
      {"one byte", {1}, kFDMBadBlobHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitmapRec* picture = nullptr;
    EXPECT_EQ(c.expected, FBbitmapFromBytes(c.bytes.data(), c.bytes.size(), &picture));
    if (c.expected) {
      EXPECT_EQ(nullptr, picture);
    } else {
      ASSERT_NE(nullptr, picture);
      EXPECT_EQ(3, Bitmap_width(picture));
      EXPECT_EQ(2, Bitmap_height(picture));
      Bitmap_free(picture);
    }
  }
  // No bytes: a blank picture; a blank picture: no bytes.
  BitmapRec* blank = nullptr;
  ASSERT_EQ(0, FBbitmapFromBytes(nullptr, 0, &blank));
  ASSERT_NE(nullptr, blank);
  EXPECT_NE(0, Bitmap_blank(blank));
  EXPECT_EQ(0, FBbitmapToBytes(blank, &memory, &size));
  EXPECT_EQ(nullptr, memory);
  EXPECT_EQ(0u, size);
  Bitmap_free(blank);
  Bitmap_free(dot);
}

class GraphicFields : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PICS.DB",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Pic", ZQE_FLD_BLOB, 0, ZQE_SUB_GRAPHIC)},
                                                {{"", {1}}}, {{"1"}, {"2"}}));
    d = Form("PICS.DB");
    page = add(d, "Page", "Page1");
    Run(d);
    pic = FFfield(add(page, "Field", "Pic"));
    pic->left = 0, pic->top = 0, pic->width = 2000, pic->height = 1500;
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link();
    b.fieldNumber = 2;
    b.valueType = kFTBlob;
    ASSERT_EQ(0, FFdefineField(pic, &b));
    ASSERT_EQ(kFDGraphic, FFrealDisplayType(pic));
    ASSERT_EQ(0, FDMbeginEdit(d));
    ASSERT_EQ(0, KELmoveTo(d, pic, 1));
    ClearErrorStack(app);
  }
  TableLink* link() { return FMrecord(d)->dataModel; }
  int Act(int code) { return FDMdoAction(d, pic, code); }
  // The stored BLOB of the link's current record, as bytes.
  std::vector<BYTE> StoredBlob() {
    BIOSTRUCT* s = nullptr;
    BIOBLOBSOURCE src{link()->cursor, 2, link()->recordBuffer};
    std::vector<BYTE> out;
    if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_BLOB)) return out;
    out.resize(std::size_t(std::max<LONG>(0, bioGetSize(s))));
    if (!out.empty()) EXPECT_EQ(0, bioRead(s, out.data(), LONG(out.size())));
    bioClose(s, nullptr);
    return out;
  }
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  FormField* pic = nullptr;
};

TEST_F(GraphicFields, TypingActionsAreRefusedAndABlankPictureIsNeitherCutNorCleared) {
  EXPECT_NE(0u, pic->editorFlags & kFEGraphicEditor) << "arriving opened the graphic editor";
  for (int typing : {2562, 2563, 2564, 2565, 2566, 2567, 2571, 2572, 2576, 2585, 2586, 2593}) {
    SCOPED_TRACE(typing);
    EXPECT_EQ(kFFNoEditor, Act(typing));
  }
  EXPECT_EQ(33811, Act(2569)) << "cutting a blank picture: its copy fails";
  EXPECT_EQ(34316, Act(2568)) << "clearing a blank picture";
  EXPECT_EQ(34316, Act(2560));
  EXPECT_EQ(33812, Act(2570)) << "copying a blank picture";
  EXPECT_EQ(kFDMNoMemoEdit, Act(kActEditEnterMemoView));
  // The edit checks of the refused clears marked the field; its commit writes nothing.
  ASSERT_EQ(0, FFcanDepartCheck(pic, 0));
  EXPECT_EQ(0, FFisModified(pic));
  EXPECT_TRUE(StoredBlob().empty());
  EXPECT_EQ(0u, link()->recordState & kRecChanged) << "the record is unchanged";
}

TEST_F(GraphicFields, APastedPictureIsWrittenWhenTheFieldIsLeftAndAClearWritesItBlank) {
  BitmapRec* picture = Picture(5, 4, 0x80);
  ASSERT_NE(0, Bitmap_copy(picture, desk->window(), 1));
  Bitmap_free(picture);
  ASSERT_EQ(0, Act(2573));
  EXPECT_NE(0, FFisModified(pic)) << "the pasted picture marks the field";
  EXPECT_TRUE(StoredBlob().empty()) << "nothing is written before the field commits";
  // The field's Value while it is edited is the display object's picture.
  ValueProp v{};
  ASSERT_EQ(0, FFgetValue(pic, &v));
  ASSERT_EQ(kVTGraphic, v.type);
  EXPECT_EQ(5, Bitmap_width(VPget<BitmapRec*>(&v)));
  FreeValueProp(&v);

  ASSERT_EQ(0, FFcanDepartCheck(pic, 0));
  const std::vector<BYTE> blob = StoredBlob();
  ASSERT_GT(blob.size(), 8u);
  std::uint16_t count, type;
  std::uint32_t length;
  std::memcpy(&count, blob.data(), 2);
  std::memcpy(&type, blob.data() + 2, 2);
  std::memcpy(&length, blob.data() + 4, 4);
  EXPECT_EQ(1, count);
  EXPECT_EQ(0x0100, type);
  EXPECT_EQ(blob.size() - 8, length) << "the length patched after the picture";
  EXPECT_EQ('B', blob[8]);
  EXPECT_EQ('M', blob[9]);
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  // Read back through the table's own read.
  BitmapRec* back = nullptr;
  std::uint32_t flags = 0;
  ASSERT_EQ(0, FMfieldGet(link(), 2, nullptr, &back, &flags));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0u, flags & kFDMReadBlank);
  EXPECT_EQ(5, Bitmap_width(back));
  EXPECT_EQ(4, Bitmap_height(back));
  Bitmap_free(back);

  // Cleared, committed: the BLOB is empty and the field reads blank.
  ASSERT_EQ(0, Act(2568));
  ASSERT_EQ(0, FFcanDepartCheck(pic, 0));
  EXPECT_TRUE(StoredBlob().empty());
  EXPECT_EQ(1, FMfieldIsBlank(link(), 2));
}

// A calculation over the picture column hands the picture to its method and keeps the result;
// the field's value is a copy of it, so the stored result outlives what a reader frees.
TEST_F(GraphicFields, ACalculationOverAPictureKeepsAPictureOfItsOwn) {
  BitmapRec* picture = Picture(5, 4, 0x80);
  ASSERT_NE(0, Bitmap_copy(picture, desk->window(), 1));
  Bitmap_free(picture);
  ASSERT_EQ(0, Act(2573));
  ASSERT_EQ(0, FFcanDepartCheck(pic, 0));
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  FormField* calc = FFfield(add(page, "Field", "Copy"));
  FieldBinding b{};
  b.kind = kFBCalculated;
  ASSERT_EQ(0, FFdefineField(calc, &b));
  ASSERT_EQ(1, FFsetCalculation(calc, "[PICS.Pic]"));
  ASSERT_EQ(0, CallFFCalcEval(calc, 0));
  ASSERT_EQ(kVTGraphic, calc->binding.value.type);
  ASSERT_EQ(0u, calc->binding.value.flags & (kVPBlank | kVPError));
  auto* result = VPget<BitmapRec*>(&calc->binding.value);
  EXPECT_EQ(5, Bitmap_width(result));
  EXPECT_EQ(4, Bitmap_height(result));
  for (int read = 0; read < 2; ++read) {
    ValueProp v{};
    ASSERT_EQ(0, FFgetValue(calc, &v));
    ASSERT_EQ(kVTGraphic, v.type);
    EXPECT_NE(result, VPget<BitmapRec*>(&v)) << "a copy";
    EXPECT_EQ(5, Bitmap_width(VPget<BitmapRec*>(&v)));
    FreeValueProp(&v);
  }
  // The second record has no picture: the result is blank.
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3072));
  ASSERT_EQ(0, CallFFCalcEval(calc, 0));
  EXPECT_NE(0u, calc->binding.value.flags & kVPBlank);
}

// The page of the stand-in scanner library: a grey frame of 157 by 196 at 50 dots an inch, each
// row the grey of its number.
constexpr int kScanWidth = 157, kScanHeight = 196;
void UseScannedPage() {
  std::vector<std::uint8_t> page(std::size_t(kScanWidth) * kScanHeight);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = std::uint8_t(i / kScanWidth);
  testsupport::UseStandInScanner(SANE_FRAME_GRAY, 8, kScanWidth, kScanWidth, kScanHeight, std::move(page));
  testsupport::StandInScanner().dpi = 50;
}

// A scan acquired by a script into the field, designated by a UIObject value bound to it: the
// picture becomes the field's Value, and posting the record writes it to the table. The page
// comes from a stand-in scanner library, with no backend and no timing.
TEST_F(GraphicFields, AScanAcquiredIntoTheFieldIsItsValueAndPostedIsInTheTable) {
  UseScannedPage();
  kctest::Job job;
  ASSERT_EQ("", kctest::Job::firstError(job.procs(
                    "proc scanInto(u UIObject) Logical var t Twain endVar\r\n"
                    "  if not t.open() then return False endIf\r\n"
                    "  return t.acquire(u, False)\r\n"
                    "endProc\r\n")));
  ASSERT_EQ(0, job.finish());
  kctest::Module module(*job.parser.output());
  std::uint32_t target = 0, result = 0;
  auto* u = static_cast<kelReference*>(module.scratch(kelClassUIObject, &target));
  kelReference::attachTo(u, nullptr, 0, UIOhandle(pic), kelClassUIObject);
  auto* answer = static_cast<kelLogical*>(module.scratch(kelClassLogical, &result));
  const std::uint32_t called = module.call("SCANINTO", {target, result});
  vrplat::UseScannerLibrary(nullptr);
  ASSERT_EQ(0u, called);
  const std::uint32_t scanned = answer->value;  // the value record is packed
  EXPECT_NE(0u, scanned);
  EXPECT_EQ(std::size_t(kScanWidth) * kScanHeight, testsupport::StandInScanner().at) << "the whole page was read";
  EXPECT_GT(testsupport::StandInScanner().cancels, 0) << "the scan was ended";

  ValueProp v{};
  ASSERT_EQ(0, FFgetValue(pic, &v));
  ASSERT_EQ(kVTGraphic, v.type);
  BitmapRec* shown = VPget<BitmapRec*>(&v);
  EXPECT_EQ(kScanWidth, Bitmap_width(shown));
  EXPECT_EQ(kScanHeight, Bitmap_height(shown));
  FreeValueProp(&v);
  EXPECT_NE(0, FFisModified(pic)) << "the scan marks the field";
  EXPECT_TRUE(StoredBlob().empty()) << "nothing is written before the field commits";

  ASSERT_EQ(0, FFcanDepartCheck(pic, 0));
  EXPECT_GT(StoredBlob().size(), 8u) << "the field's commit writes the picture";
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  BitmapRec* back = nullptr;
  std::uint32_t flags = 0;
  ASSERT_EQ(0, FMfieldGet(link(), 2, nullptr, &back, &flags));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0u, flags & kFDMReadBlank);
  EXPECT_EQ(kScanWidth, Bitmap_width(back));
  EXPECT_EQ(kScanHeight, Bitmap_height(back));
  Bitmap_free(back);
  // The other record keeps its blank picture.
  ASSERT_EQ(0, Action(d, kActDataNextRecord));
  ASSERT_EQ(2, LongOf(link(), 1));
  EXPECT_EQ(1, FMfieldIsBlank(link(), 2));
}

// The picture files: copy to and cut to a bitmap file the user names, paste from one; a blank
// picture is not written, a cancel changes nothing, a file that is no picture is refused.
const char* gPictureFile = nullptr;
int namePictureFile(HWND, FSINFO* record) {
  if (!gPictureFile) return 0;
  std::strcpy(record->fileName, gPictureFile);
  return 1;
}
TEST_F(GraphicFields, APictureIsCopiedAndCutToABitmapFileAndPastedBackFromIt) {
  FSsetSelectSeam(namePictureFile);
  const std::string copy = Path("copy.bmp"), cut = Path("cut.bmp"), text = Path("text.bmp");
  auto act = [&](int code, const std::string& file) {
    gPictureFile = file.c_str();
    const int rc = Act(code);
    gPictureFile = nullptr;
    return rc;
  };
  EXPECT_EQ(34316, act(2579, copy)) << "a blank picture";
  BitmapRec* picture = Picture(5, 4, 0x80);
  ASSERT_NE(0, Bitmap_copy(picture, desk->window(), 1));
  Bitmap_free(picture);
  ASSERT_EQ(0, Act(2573));
  ASSERT_EQ(0, act(2579, copy));
  BitmapRec* read = Bitmap_new();
  ASSERT_EQ(0, Bitmap_readBmpFile(read, copy.c_str()));
  EXPECT_EQ(5, Bitmap_width(read));
  EXPECT_EQ(4, Bitmap_height(read));
  Bitmap_free(read);
  // Cut: written, then the field is blank.
  ASSERT_EQ(0, act(2578, cut));
  EXPECT_EQ(34316, Act(2568)) << "nothing left to clear";
  // Cancelled: nothing happens; pasted from the file: the picture is back.
  EXPECT_EQ(0, Act(2580));
  EXPECT_EQ(34316, Act(2568));
  ASSERT_EQ(0, act(2580, cut));
  ValueProp v{};
  ASSERT_EQ(0, FFgetValue(pic, &v));
  ASSERT_EQ(kVTGraphic, v.type);
  EXPECT_EQ(5, Bitmap_width(VPget<BitmapRec*>(&v)));
  FreeValueProp(&v);
  EXPECT_NE(0, FFisModified(pic));
  // A file that is no picture: refused with the read error, the picture kept.
  std::ofstream(hostRoot + "/work/text.bmp") << "not a picture";
  EXPECT_EQ(BIOERR_READ, act(2580, text));
  ASSERT_EQ(0, FFgetValue(pic, &v));
  EXPECT_EQ(5, Bitmap_width(VPget<BitmapRec*>(&v)));
  FreeValueProp(&v);
  FSsetSelectSeam(nullptr);
  ClearErrorStack(app);
}

// The picture goes out as a bitmap handle and a palette handle and comes back from them; handles
// the drawing layer does not hold are refused and the picture is kept; a field without a display
// object has nothing to give or take.
TEST_F(GraphicFields, APictureGoesOutAsTwoHandlesAndComesBackFromThem) {
  auto readFrom = [&](FormField* f, const std::vector<BYTE>& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    BIOSTRUCT* s = nullptr;
    BIOMEMSOURCE src{memory};
    EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
    const int rc = FFgraphicReadHandles(f, s);
    bioClose(s, nullptr);
    GlobalFree(memory);
    return rc;
  };
  auto writeFrom = [&](FormField* f, std::vector<BYTE>* out) {
    BIOSTRUCT* s = nullptr;
    BIOMEMSOURCE none{nullptr};
    EXPECT_EQ(0, bioOpen(0, &none, &s, BIO_WRITE | BIO_SRC_MEMORY));
    const int rc = FFgraphicWriteHandles(f, s);
    HGLOBAL memory = nullptr;
    bioClose(s, &memory);
    out->clear();
    if (memory) {
      out->resize(GlobalSize(memory));
      std::memcpy(out->data(), GlobalLock(memory), out->size());
      GlobalUnlock(memory);
      GlobalFree(memory);
    }
    return rc;
  };
  auto width = [&] {
    ValueProp v{};
    EXPECT_EQ(0, FFgetValue(pic, &v));
    const int w = v.type == kVTGraphic && !(v.flags & kVPEmpty) ? Bitmap_width(VPget<BitmapRec*>(&v)) : 0;
    FreeValueProp(&v);
    return w;
  };
  std::vector<BYTE> handles;
  EXPECT_EQ(33812, writeFrom(pic, &handles)) << "a blank picture";
  BitmapRec* picture = Picture(5, 4, 0x80);
  ASSERT_NE(0, Bitmap_copy(picture, desk->window(), 1));
  Bitmap_free(picture);
  ASSERT_EQ(0, Act(2573));
  ASSERT_EQ(0, writeFrom(pic, &handles));
  ASSERT_EQ(8u, handles.size());
  ASSERT_EQ(0, Act(2568));
  EXPECT_EQ(0, width()) << "cleared";
  ASSERT_EQ(0, readFrom(pic, handles));
  EXPECT_EQ(5, width()) << "back from the handles";
  EXPECT_NE(0, FFisModified(pic));
  std::vector<BYTE> stray(8, 0x7F);
  EXPECT_EQ(kFMDiskReadError, readFrom(pic, stray));
  EXPECT_EQ(5, width()) << "the picture is kept";

  FormField* loose = FFfield(add(page, "Field", "Loose"));
  EXPECT_EQ(33813, readFrom(loose, handles));
  EXPECT_EQ(33812, writeFrom(loose, &handles));
}

}  // namespace graphicfield_test

namespace graphicfield_test {
// An undefined field follows the kind of value it is given while it has the focus: a picture
// opens the graphic editor and becomes the field's own value (the text editor's side is shown
// with the Text object's tests).
TEST_F(GraphicFields, AnUndefinedFieldGivenAPictureOpensTheGraphicEditorAndKeepsThePicture) {
  FormField* loose = FFfield(add(page, "Field", "Loose"));
  loose->left = 0, loose->top = 1600, loose->width = 2000, loose->height = 1500;
  loose->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, KELmoveTo(d, loose, 1));
  ASSERT_EQ(static_cast<UIObject*>(loose), FMrecord(d)->activeObject);
  ValueProp picture{};
  NewValueProp(&picture);
  picture.type = kVTGraphic;
  VPset(&picture, Picture(5, 4, 0x80));
  picture.flags = kVPOwns | kVPShared;  // given away, as a script gives it
  ASSERT_EQ(0, UIOputProperty(loose, 88, &picture));
  FreeValueProp(&picture);
  EXPECT_TRUE(loose->editorFlags & kFEGraphicEditor);
  EXPECT_EQ(kFDGraphic, FFrealDisplayType(loose));
  ASSERT_EQ(kVTGraphic, loose->binding.value.type) << "the picture is the field's own value";
  EXPECT_EQ(5, Bitmap_width(VPget<BitmapRec*>(&loose->binding.value)));

  // A field that is not the active one keeps its editor.
  FormField* other = FFfield(add(page, "Field", "Other"));
  ValueProp again{};
  NewValueProp(&again);
  again.type = kVTGraphic;
  VPset(&again, Picture(2, 2, 0x10));
  again.flags = kVPOwns;
  EXPECT_EQ(0, FFacceptValueKind(other, &again));
  EXPECT_FALSE(other->editorFlags & kFEEditorMask);
  FreeValueProp(&again);
}
}  // namespace graphicfield_test
