// Metafile playback: Windows metafiles through the context's mapping with their own object
// table, enhanced metafiles fitted to a rectangle, and bytes that do not hold their records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testsupport/canvas.h"
#include "win32/metafile.h"

using namespace vrtest;

namespace metafile_test {

// A Windows metafile written record by record.
struct Wmf {
  std::vector<BYTE> bytes = std::vector<BYTE>(18, 0);
  WORD objects = 0;
  Wmf& Record(WORD function, std::vector<int> params) {
    DWORD words = DWORD(3 + params.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(BYTE(words >> (8 * i)));
    bytes.push_back(BYTE(function)), bytes.push_back(BYTE(function >> 8));
    for (int v : params) bytes.push_back(BYTE(v)), bytes.push_back(BYTE(v >> 8));
    return *this;
  }
  std::vector<BYTE> Done() {
    Record(0, {});
    bytes[0] = 1, bytes[2] = 9, bytes[4] = 0, bytes[5] = 3;
    bytes[10] = BYTE(objects);
    return bytes;
  }
};

TEST(Metafile, WindowsMetafilePlaysThroughTheMappingAndDeletesItsObjects) {
  Canvas canvas(20, 20);
  Wmf w;
  w.objects = 2;
  // A red brush and a null pen into slots 0 and 1, a box in picture units 0..100.
  w.Record(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0x00FF, 0x0000, 0});
  w.Record(META_CREATEPENINDIRECT, {PS_NULL, 0, 0, 0, 0});
  w.Record(META_SELECTOBJECT, {0}).Record(META_SELECTOBJECT, {1});
  w.Record(META_RECTANGLE, {100, 100, 50, 50});  // bottom, right, top, left
  std::vector<BYTE> bytes = w.Done();
  HMETAFILE m = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_NE(m, nullptr);
  SetMapMode(canvas.dc, MM_ANISOTROPIC);
  SetWindowExtEx(canvas.dc, 100, 100, nullptr);
  SetViewportExtEx(canvas.dc, 20, 20, nullptr);
  HGDIOBJ brush = GetCurrentObject(canvas.dc, OBJ_BRUSH);
  ASSERT_TRUE(PlayMetaFile(canvas.dc, m));
  EXPECT_EQ(canvas.At(15, 15), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(5, 5), kWhite);
  // Without a pen the box leaves out its right and bottom pixel: 10..18 each way.
  EXPECT_EQ(canvas.Count(RGB(255, 0, 0)), 81);
  // The picture's objects went back out of the context and were deleted.
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
  EXPECT_TRUE(DeleteMetaFile(m));
  EXPECT_FALSE(DeleteMetaFile(m));
}

int CALLBACK Count(HDC, HANDLETABLE*, METARECORD* r, int, LPARAM data) {
  auto* seen = reinterpret_cast<std::vector<WORD>*>(data);
  seen->push_back(r->rdFunction);
  return seen->size() < 2;
}

TEST(Metafile, EnumerationHandsEachRecordAndStopsOnZero) {
  Canvas canvas(4, 4);
  Wmf w;
  std::vector<BYTE> bytes = w.Record(META_SETBKMODE, {1}).Record(META_MOVETO, {0, 0}).Record(META_LINETO, {3, 3}).Done();
  HMETAFILE m = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  std::vector<WORD> seen;
  EXPECT_FALSE(EnumMetaFile(canvas.dc, m, Count, LPARAM(&seen)));
  EXPECT_EQ(seen, (std::vector<WORD>{META_SETBKMODE, META_MOVETO}));
  DeleteMetaFile(m);
}

TEST(Metafile, BytesThatDoNotHoldTheirRecordsAreRefused) {
  Wmf w;
  std::vector<BYTE> good = w.Record(META_RECTANGLE, {4, 4, 0, 0}).Done();
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than the header", std::vector<BYTE>(good.begin(), good.begin() + 10)});
  auto longRecord = good;
  longRecord[18] = 0xFF, longRecord[19] = 0xFF;  // the first record claims 65535 words
  cases.push_back({"a record past the end", longRecord});
  auto shortRecord = good;
  shortRecord[18] = 2;  // two words: less than a record's head
  cases.push_back({"a record shorter than its head", shortRecord});
  auto badHeader = good;
  badHeader[2] = 7;
  cases.push_back({"a header of another size", badHeader});
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(SetMetaFileBitsEx(UINT(c.bytes.size()), c.bytes.data()), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.what;
  }
  HMETAFILE m = SetMetaFileBitsEx(UINT(good.size()), good.data());
  ASSERT_NE(m, nullptr);
  std::vector<BYTE> back(GetMetaFileBitsEx(m, 0, nullptr));
  EXPECT_EQ(GetMetaFileBitsEx(m, UINT(back.size()), back.data()), good.size());
  EXPECT_EQ(back, good);
  DeleteMetaFile(m);
}

TEST(Metafile, ARecordWithTooFewParametersIsPassedOver) {
  Canvas canvas(8, 8);
  // A polygon that counts 50 points and holds two.
  Wmf w;
  std::vector<BYTE> bytes = w.Record(META_POLYGON, {50, 0, 0, 7, 7}).Record(META_RECTANGLE, {4, 4, 0, 0}).Done();
  HMETAFILE m = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_TRUE(PlayMetaFile(canvas.dc, m));
  // Only the rectangle drew: its outline in the default black pen.
  EXPECT_EQ(canvas.At(0, 0), kBlack);
  EXPECT_EQ(canvas.At(6, 6), kWhite);
  DeleteMetaFile(m);
}

// An enhanced metafile: a header with a frame of (0,0)-(99,99) hundredths of a millimetre on a
// reference device of 100 pixels for 1 mm, so one picture unit per hundredth.
std::vector<BYTE> Emf(const std::vector<std::vector<DWORD>>& records) {
  std::vector<DWORD> words(22, 0);
  words[0] = EMR_HEADER, words[1] = 88;
  words[6] = 0, words[7] = 0, words[8] = 100, words[9] = 100;  // frame
  words[10] = ENHMETA_SIGNATURE;
  words[14] = 4;  // handles
  words[18] = 100, words[19] = 100, words[20] = 1, words[21] = 1;
  for (auto r : records) {
    r.insert(r.begin() + 1, DWORD(4 * (r.size() + 1)));
    words.insert(words.end(), r.begin(), r.end());
  }
  words.push_back(EMR_EOF), words.push_back(20), words.push_back(0), words.push_back(0), words.push_back(20);
  std::vector<BYTE> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

TEST(Metafile, EnhancedMetafileFillsTheTargetRectangle) {
  Canvas canvas(40, 40);
  std::vector<BYTE> bytes = Emf({{EMR_CREATEBRUSHINDIRECT, 1, BS_SOLID, 0x0000FF00, 0},
                                 {EMR_SELECTOBJECT, 1},
                                 {EMR_SELECTOBJECT, ENHMETA_STOCK_OBJECT | NULL_PEN},
                                 {EMR_RECTANGLE, 0, 0, 50, 50}});
  HENHMETAFILE m = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(m, nullptr);
  RECT target{10, 10, 30, 30};
  ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, m, &target));
  // The picture's upper-left quarter lands on 10..20 of the target.
  EXPECT_EQ(canvas.At(15, 15), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(25, 25), kWhite);
  EXPECT_EQ(canvas.At(5, 5), kWhite);
  EXPECT_TRUE(DeleteEnhMetaFile(m));

  // A record whose size runs past the bytes, and bytes without the signature.
  bytes[88 + 4] = 0xF0;
  EXPECT_EQ(SetEnhMetaFileBits(UINT(bytes.size()), bytes.data()), nullptr);
  std::vector<BYTE> unsigned_ = Emf({});
  unsigned_[40] = 0;
  EXPECT_EQ(SetEnhMetaFileBits(UINT(unsigned_.size()), unsigned_.data()), nullptr);
}

}  // namespace metafile_test
