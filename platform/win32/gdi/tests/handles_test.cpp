// Handles and pointers on a 64-bit build: every object and context handle stays below 2^31
// (so a handle kept in a 32-bit field survives being widened again, with or without the
// sign), and pointers handed through the drawing calls keep all of their bits.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include "testsupport/highmemory.h"
#include "win32/gdisurface.h"

namespace handles_test {

constexpr uint64_t kBelow31 = uint64_t(1) << 31;

uint64_t ValueOf(HGDIOBJ handle) { return uint64_t(reinterpret_cast<uintptr_t>(handle)); }

// A handle as a record's 32-bit field keeps it, and the two ways back to a handle.
int32_t ToField(HGDIOBJ handle) { return int32_t(uint32_t(reinterpret_cast<uintptr_t>(handle))); }
HGDIOBJ SignExtended(int32_t field) { return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(field)); }
HGDIOBJ ZeroExtended(int32_t field) { return reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(uint32_t(field))); }

struct Made {
  const char* what;
  HGDIOBJ handle;
  DWORD type;
};

// One object of every kind the table holds, and every kind of context.
std::vector<Made> OneOfEach(std::vector<uint32_t>& surface) {
  BYTE pattern[16] = {};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, pattern);
  HDC memory = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
  surface.assign(16 * 16, 0);
  return {
      {"bitmap", mono, OBJ_BITMAP},
      {"compatible bitmap", CreateCompatibleBitmap(memory, 4, 4), OBJ_BITMAP},
      {"section", CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0), OBJ_BITMAP},
      {"solid brush", CreateSolidBrush(RGB(1, 2, 3)), OBJ_BRUSH},
      {"hatch brush", CreateHatchBrush(HS_CROSS, RGB(1, 2, 3)), OBJ_BRUSH},
      {"pattern brush", CreatePatternBrush(mono), OBJ_BRUSH},
      {"pen", CreatePen(PS_DASH, 1, RGB(1, 2, 3)), OBJ_PEN},
      {"font", CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"), OBJ_FONT},
      {"region", CreateEllipticRgn(0, 0, 10, 8), OBJ_REGION},
      {"palette", CreatePalette(&palette), OBJ_PAL},
      {"stock pen", GetStockObject(BLACK_PEN), OBJ_PEN},
      {"stock font", GetStockObject(DEFAULT_GUI_FONT), OBJ_FONT},
      {"memory context", memory, OBJ_MEMDC},
      {"display context", CreateDCA("DISPLAY", nullptr, nullptr, nullptr), OBJ_DC},
      {"information context", CreateICA("DISPLAY", nullptr, nullptr, nullptr), OBJ_DC},
      {"printer context", CreateDCA("WINSPOOL", "Some Printer", nullptr, nullptr), OBJ_DC},
      {"screen context", vrplat::gdi::CreateWindowDC(nullptr), OBJ_DC},
      {"surface context",
       vrplat::gdi::CreateSurfaceDC(reinterpret_cast<HWND>(0x2345), surface.data(), 16, 16, 16, 0, 0, 16, 16), OBJ_DC},
  };
}

HGDIOBJ Named(const std::vector<Made>& made, const std::string& what) {
  for (const Made& m : made) {
    if (what == m.what) return m.handle;
  }
  return nullptr;
}

void Free(const std::vector<Made>& made) {
  for (const Made& m : made) {
    if (std::string(m.what) == "screen context") {
      EXPECT_TRUE(vrplat::gdi::ReleaseWindowDC(nullptr, static_cast<HDC>(m.handle)));
    } else if (std::string(m.what) == "surface context") {
      EXPECT_TRUE(vrplat::gdi::ReleaseWindowDC(reinterpret_cast<HWND>(0x2345), static_cast<HDC>(m.handle)));
    } else if (m.type == OBJ_DC || m.type == OBJ_MEMDC) {
      EXPECT_TRUE(DeleteDC(static_cast<HDC>(m.handle))) << m.what;
    } else {
      EXPECT_TRUE(DeleteObject(m.handle)) << m.what;
    }
  }
}

TEST(Handles, EveryKindIsBelowTwoToThe31) {
  std::vector<uint32_t> surface;
  std::vector<Made> made = OneOfEach(surface);
  for (const Made& m : made) {
    ASSERT_NE(m.handle, nullptr) << m.what;
    EXPECT_LT(ValueOf(m.handle), kBelow31) << m.what;
    EXPECT_EQ(GetObjectType(m.handle), m.type) << m.what;
  }
  Free(made);
}

// A slot taken and given back over and over runs its reuse count round: the handles stay
// below 2^31 all the way, and the one given back last is refused.
TEST(Handles, ReusedSlotStaysBelowTwoToThe31) {
  HGDIOBJ previous = nullptr;
  for (int i = 0; i < 600; ++i) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, i & 0xFF));
    ASSERT_NE(pen, nullptr);
    ASSERT_LT(ValueOf(pen), kBelow31) << i;
    EXPECT_NE(pen, previous);
    ASSERT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    previous = pen;
  }
}

// Kept in a 32-bit field of a record and widened again, sign-extended or not, every
// handle is the same object: it can be asked about, selected, drawn with and freed.
TEST(Handles, ThroughAThirtyTwoBitField) {
  std::vector<uint32_t> surface;
  std::vector<Made> made = OneOfEach(surface);
  HDC canvas = CreateCompatibleDC(nullptr);
  for (Made& m : made) {
    int32_t field = ToField(m.handle);
    HGDIOBJ back = SignExtended(field);
    EXPECT_EQ(back, m.handle) << m.what;
    EXPECT_EQ(ZeroExtended(field), m.handle) << m.what;
    EXPECT_EQ(GetObjectType(back), m.type) << m.what;
    if (m.type == OBJ_PEN || m.type == OBJ_BRUSH || m.type == OBJ_FONT) {
      HGDIOBJ old = SelectObject(canvas, back);
      EXPECT_NE(old, nullptr) << m.what;
      EXPECT_EQ(GetCurrentObject(canvas, m.type), m.handle) << m.what;
      SelectObject(canvas, old);
    }
    if (m.type == OBJ_DC || m.type == OBJ_MEMDC) {
      HDC dc = static_cast<HDC>(back);
      EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), RGB(255, 255, 255)) << m.what;
      EXPECT_EQ(GetBkColor(static_cast<HDC>(m.handle)), RGB(7, 8, 9)) << m.what;
    }
    m.handle = back;  // freed through the widened value
  }
  // The pattern brush's record names its bitmap in a pointer-sized word.
  LOGBRUSH log{};
  ASSERT_EQ(GetObjectA(Named(made, "pattern brush"), sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lbStyle, UINT(BS_PATTERN));
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(log.lbHatch), Named(made, "bitmap"));
  // A region through the field still answers.
  RECT box{};
  EXPECT_EQ(GetRgnBox(static_cast<HRGN>(SignExtended(ToField(Named(made, "region")))), &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 10);
  DeleteDC(canvas);
  Free(made);
  // As on 64-bit Windows only the low 32 bits count: whatever the upper half holds, the
  // handle names its object, and a context keeps the table's form of it.
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  for (uintptr_t upper : {uintptr_t(1) << 40, uintptr_t(0xFFFFFFFF00000000ull), uintptr_t(0x1234567800000000ull)}) {
    HGDIOBJ wide = reinterpret_cast<HGDIOBJ>(reinterpret_cast<uintptr_t>(pen) | upper);
    HDC wideDc = reinterpret_cast<HDC>(reinterpret_cast<uintptr_t>(dc) | upper);
    EXPECT_EQ(GetObjectType(wide), DWORD(OBJ_PEN)) << std::hex << upper;
    LOGPEN log{};
    EXPECT_EQ(GetObjectA(wide, sizeof log, &log), int(sizeof log)) << std::hex << upper;
    HGDIOBJ old = SelectObject(wideDc, wide);
    EXPECT_NE(old, nullptr) << std::hex << upper;
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen) << std::hex << upper;
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(wide)) << "still selected";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
    SelectObject(dc, old);
  }
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(reinterpret_cast<uintptr_t>(pen) | (uintptr_t(1) << 40))));
  SetLastError(0);
  EXPECT_EQ(GetObjectType(pen), 0u) << "freed through the wide value";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// A section's pixels and its record carry the whole pointer.
TEST(Handles, SectionBitsPointerIntact) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  ASSERT_NE(bits, nullptr);
  DIBSECTION record{};
  ASSERT_EQ(GetObjectA(section, sizeof record, &record), 104);
  EXPECT_EQ(record.dsBm.bmBits, bits);
  EXPECT_EQ(record.dsBm.bmWidthBytes, 12);
  EXPECT_EQ(record.dsBmih.biSize, 40u);
  EXPECT_EQ(record.dsBmih.biHeight, -2);
  EXPECT_EQ(record.dsBmih.biSizeImage, 24u);
  EXPECT_EQ(record.dshSection, nullptr);
  BITMAP small{};
  ASSERT_EQ(GetObjectA(section, sizeof small, &small), 32);
  EXPECT_EQ(small.bmBits, bits);
  EXPECT_EQ(small.bmBitsPixel, 24);
  EXPECT_TRUE(DeleteObject(section));
}

struct Seen {
  LPARAM expected;
  int calls;
  int wrong;
  char first[LF_FACESIZE];
};

int CALLBACK Record(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);  // dereferenced: a cut pointer would fault here
  if (data != seen->expected) ++seen->wrong;
  if (seen->calls++ == 0) std::memcpy(seen->first, font->lfFaceName, LF_FACESIZE);
  return 1;
}

TEST(Handles, EnumerationDataAboveFourGigabytes) {
  vrtest::HighMemory memory(1 << 16);
  if (!memory.High()) GTEST_SKIP() << "no memory above 4 GB could be mapped here";
  auto* seen = new (memory.data()) Seen{};
  LPARAM data = reinterpret_cast<LPARAM>(seen);
  ASSERT_GT(uint64_t(data), 0xFFFFFFFFull);
  seen->expected = data;
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTA query{};
  query.lfCharSet = DEFAULT_CHARSET;
  EXPECT_EQ(EnumFontFamiliesExA(dc, &query, Record, data, 0), 1);
  EXPECT_GT(seen->calls, 4);
  EXPECT_STREQ(seen->first, "Arial");
  int before = seen->calls;
  EXPECT_EQ(EnumFontFamiliesA(dc, "Courier New", Record, data), 1);
  EXPECT_EQ(seen->calls, before + 4);
  EXPECT_EQ(EnumFontsA(nullptr, "Times New Roman", Record, data), 1);
  EXPECT_EQ(seen->calls, before + 8);
  EXPECT_EQ(seen->wrong, 0);
  DeleteDC(dc);
}

}  // namespace handles_test
