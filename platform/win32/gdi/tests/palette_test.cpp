// Logical palettes on the true-colour screen.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "testsupport/canvas.h"

using namespace vrtest;

namespace palette_test {

HPALETTE FourColours() {
  // LOGPALETTE already declares one entry, so room for three more makes four. The memcpy below
  // fills all four, running past the declared one-element array into that extra space.
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(buffer.data());
  log->palVersion = 0x300;
  log->palNumEntries = 4;
  const PALETTEENTRY entries[4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 200, 0, 0}, {10, 20, 250, PC_NOCOLLAPSE}};
  std::memcpy(log->palPalEntry, entries, sizeof entries);
  return CreatePalette(log);
}

TEST(Palettes, EntriesNearestAndIndexColours) {
  HPALETTE palette = FourColours();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetObjectType(palette), DWORD(OBJ_PAL));
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 4u);
  PALETTEENTRY got[4] = {};
  // Nine entries are asked for from index 2, but only 2 and 3 exist, so the count is cut to two
  // and got[1] is entry 3.
  EXPECT_EQ(GetPaletteEntries(palette, 2, 9, got), 2u);
  EXPECT_EQ(got[1].peBlue, 250);
  EXPECT_EQ(got[1].peFlags, PC_NOCOLLAPSE);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(240, 30, 30)), 1u);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(0, 0, 200)), 3u);
  const PALETTEENTRY grey{128, 128, 128, 0};
  // Entry 3 turns from blue to grey here, which the indexed brush further down relies on. Index 4
  // is one past the end, so that call sets nothing.
  EXPECT_EQ(SetPaletteEntries(palette, 3, 1, &grey), 1u);
  EXPECT_EQ(SetPaletteEntries(palette, 4, 1, &grey), 0u);
  EXPECT_EQ(SetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 1, &grey), 0u);
  // Selecting and realizing changes no pixel; index colours take the selected entries.
  Canvas canvas(2, 1);
  HPALETTE previous = SelectPalette(canvas.dc, palette, FALSE);
  EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(canvas.dc), 0u);
  EXPECT_EQ(SetPixel(canvas.dc, 0, 0, PALETTEINDEX(2)), RGB(0, 200, 0));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 200, 0));
  // This colour is not among the four entries, yet it comes back unchanged instead of being
  // matched to the nearest one.
  EXPECT_EQ(SetPixel(canvas.dc, 1, 0, PALETTERGB(1, 2, 3)), RGB(1, 2, 3));
  HBRUSH indexed = CreateSolidBrush(PALETTEINDEX(3));
  RECT all{0, 0, 2, 1};
  FillRect(canvas.dc, &all, indexed);
  EXPECT_EQ(canvas.At(1, 0), RGB(128, 128, 128));
  EXPECT_EQ(GetNearestColor(canvas.dc, RGB(7, 8, 9)), RGB(7, 8, 9));
  EXPECT_EQ(GetNearestColor(canvas.dc, PALETTEINDEX(1)), RGB(255, 0, 0));
  EXPECT_EQ(GetSystemPaletteEntries(canvas.dc, 0, 256, nullptr), 0u);
  EXPECT_EQ(GetDeviceCaps(canvas.dc, RASTERCAPS) & RC_PALETTE, 0);
  // Selected, it is not deleted.
  EXPECT_FALSE(DeleteObject(palette));
  // Putting the earlier palette back releases this one, so the same DeleteObject call that just
  // failed now succeeds.
  SelectPalette(canvas.dc, previous, FALSE);
  EXPECT_TRUE(DeleteObject(palette));
  DeleteObject(indexed);
  // Bad records are refused.
  LOGPALETTE bad{0x200, 1, {{0, 0, 0, 0}}};
  EXPECT_EQ(CreatePalette(&bad), nullptr);
  // With the version now accepted, the zero entry count alone accounts for the second refusal.
  bad.palVersion = 0x300;
  bad.palNumEntries = 0;
  EXPECT_EQ(CreatePalette(&bad), nullptr);
  EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

}  // namespace palette_test
