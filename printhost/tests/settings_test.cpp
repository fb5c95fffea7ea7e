// The print settings object: the fields it reads from a job's settings block, and the layout
// table it hands out by layout mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "printhost/settings.h"

namespace settings_test {

using printhost::CPrintHostSettings;

// Fills raw settings blocks a word at a time and checks what a CPrintHostSettings answers once
// SetBlock has taken them. Put copies the word by memcpy because offsets such as 2567 and 1891 are
// not aligned for a 32-bit store. The second test also hands over a table through SetTables, so
// the layout mode in the block decides which of the two tables CopyLayoutTable copies out.
void Put(uint8_t* block, size_t offset, uint32_t value) { std::memcpy(block + offset, &value, 4); }

TEST(Settings, ReadTheirFieldsAtTheBlocksOffsets) {
  CPrintHostSettings fresh;
  EXPECT_FALSE(fresh.IsPdf());
  EXPECT_EQ(fresh.KeepStatusFile(), 0u);
  EXPECT_EQ(fresh.copies, 1u);
  EXPECT_EQ(fresh.pages, 1u);
  EXPECT_EQ(fresh.last, -1);

  uint8_t block[CPrintHostSettings::kBlockSize] = {};
  Put(block, 264, 2);
  Put(block, 2567, 1);
  Put(block, 2571, 1);
  Put(block, 2575, 7);  // the block's last four bytes
  std::strcpy(reinterpret_cast<char*>(block + 2303), "Quarterly figures");
  CPrintHostSettings s;
  s.SetBlock(block);
  EXPECT_TRUE(s.IsPdf());
  EXPECT_FALSE(s.IsPostScript());
  EXPECT_EQ(s.KeepStatusFile(), 1u);
  EXPECT_EQ(s.StartCellFlag(), 1u);
  EXPECT_EQ(s.StartCell(), 7u);
  EXPECT_EQ(s.HeaderText(), "Quarterly figures");
  // The same object takes a second block, so the values read from the first must be replaced: 2
  // answers as PDF, 1 as PostScript.
  Put(block, 264, 1);
  s.SetBlock(block);
  EXPECT_TRUE(s.IsPostScript());
}

TEST(Settings, LayoutModesOneAndTwoTakeTheBlocksOwnTable) {
  uint8_t block[CPrintHostSettings::kBlockSize] = {};
  // The block's table runs from 1000 to 1095 and the one set by hand from 0 down to -95. They
  // share no value, so the first and last entries copied out tell which table was the source.
  for (uint32_t i = 0; i < 96; ++i) Put(block, 1891 + 4 * i, 1000 + i);
  int32_t tables[96];
  for (int i = 0; i < 96; ++i) tables[i] = -i;
  struct Case {
    uint32_t mode;
    int32_t first, last;
  } cases[] = {{0, 0, -95}, {1, 1000, 1095}, {2, 1000, 1095}, {3, 0, -95}};
  for (const Case& c : cases) {
    Put(block, 1879, c.mode);
    CPrintHostSettings s;
    s.SetBlock(block);
    s.SetTables(tables);
    EXPECT_EQ(s.LayoutMode(), c.mode);
    int32_t out[96] = {};
    s.CopyLayoutTable(out);
    EXPECT_EQ(out[0], c.first) << "mode " << c.mode;
    EXPECT_EQ(out[95], c.last) << "mode " << c.mode;
    s.CopyTableA(out);
    EXPECT_EQ(out[95], -95) << "table A holds what was set";
  }
}

}  // namespace settings_test
