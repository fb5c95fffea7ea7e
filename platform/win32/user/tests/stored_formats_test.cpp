// The clipboard file as the i386 build wrote it (tests/data/clipboard.dat): taken in as
// another process's clipboard, every format holds the bytes that were put; written again
// by this build, the file has the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clipboard_sample.h"
#include <windows.h>

#include "testsupport/hostfiles.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"

namespace stored_formats_test {

std::string Fixture() { return vrtest::ReadHostFile(std::string(std::getenv("VR_TEST_DATA")) + "/clipboard.dat"); }
std::string BoardFile() { return vrplat::VandrelHome() + "/clipboard.dat"; }

std::string BytesOf(HANDLE h) {
  if (!h) return "<none>";
  std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
  GlobalUnlock(h);
  return s;
}

using vrplat::le::Append32;
using vrplat::le::Get32;

// Two fields depend on what the process did before, not on the build: the sequence number
// counts the changes seen by the processes sharing the file, and a registered format's
// number is given in the order of registration (the file keeps its name for the readers).
std::string WithoutProcessState(std::string file) {
  if (file.size() < 20) return file;
  file.replace(8, 4, 4, '\0');
  uint32_t count = Get32(file.data() + 16);
  size_t at = 20;
  for (uint32_t i = 0; i < count && at + 8 <= file.size(); ++i) {
    uint32_t nameLength = Get32(file.data() + at + 4);
    if (nameLength) file.replace(at, 4, 4, '\0');
    at += 8 + nameLength;
    if (at + 8 > file.size()) break;
    at += 8 + Get32(file.data() + at + 4);
  }
  return file;
}

TEST(ClipboardStoredFormat, FileOfTheI386BuildReadsBackEqual) {
  std::string fixture = Fixture();
  ASSERT_GT(fixture.size(), 20u);
  // A sequence the clipboard of this process has not seen, so the file is taken in.
  fixture[8] = '\x7F';
  fixture[9] = '\x7F';
  {
    std::ofstream out(BoardFile(), std::ios::binary | std::ios::trunc);
    out << fixture;
  }
  ASSERT_TRUE(OpenClipboard(nullptr));
  UINT rows = RegisterClipboardFormatA(clipsample::RegisteredName());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(IsClipboardFormatAvailable(rows));
  EXPECT_EQ(BytesOf(GetClipboardData(CF_TEXT)), clipsample::Text());
  EXPECT_EQ(BytesOf(GetClipboardData(CF_DIB)), clipsample::Dib());
  EXPECT_EQ(BytesOf(GetClipboardData(rows)), clipsample::Rows());
  // The bitmap made from the DIB has the DIB's size.
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_TRUE(CloseClipboard());
}

TEST(ClipboardStoredFormat, SampleWrittenByThisBuildHasTheBytesOfTheI386File) {
  unlink(BoardFile().c_str());
  ASSERT_EQ(clipsample::Write(), "");
  std::string written = vrtest::ReadHostFile(BoardFile());
  EXPECT_EQ(WithoutProcessState(written), WithoutProcessState(Fixture()));
  EXPECT_EQ(written.compare(0, 8, "VRCLIP02"), 0);
}

// One format of a clipboard file: number, name, flags and bytes.
struct FileFormat {
  uint32_t id;
  std::string name;
  uint32_t flags;
  std::string data;
};

std::string BoardBytes(uint32_t sequence, const std::vector<FileFormat>& formats) {
  std::string out("VRCLIP02");
  Append32(out, sequence);
  Append32(out, 0);
  Append32(out, static_cast<uint32_t>(formats.size()));
  for (const FileFormat& f : formats) {
    Append32(out, f.id);
    Append32(out, static_cast<uint32_t>(f.name.size()));
    out += f.name;
    Append32(out, f.flags);
    Append32(out, static_cast<uint32_t>(f.data.size()));
    out += f.data;
  }
  return out;
}

std::string TextNow() {
  if (!OpenClipboard(nullptr)) return "<not open>";
  std::string text = BytesOf(GetClipboardData(CF_TEXT));
  CloseClipboard();
  return text;
}

// The reader takes only what the writer writes: formats whose data are handles in the
// writing process (bitmaps, palettes, private formats) never travel, registered formats
// travel by name and only they, each format once, and a promised format has no bytes.
// A file with anything else is left alone.
TEST(ClipboardStoredFormat, FileWithFormatsTheWriterNeverWritesIsLeftAlone) {
  const FileFormat text{CF_TEXT, "", 0, std::string("after\0", 6)};
  const struct {
    const char* what;
    FileFormat format;
  } cases[] = {
      {"a bitmap handle", {CF_BITMAP, "", 0, "1234"}},
      {"a palette handle", {CF_PALETTE, "", 0, "1234"}},
      {"an enhanced metafile handle", {CF_ENHMETAFILE, "", 0, "1234"}},
      {"a drawing object", {CF_GDIOBJFIRST + 1, "", 0, "1234"}},
      {"a private format", {CF_PRIVATEFIRST, "", 0, "1234"}},
      {"format 0", {0, "", 0, "1234"}},
      {"a registered number without its name", {0xC123, "", 0, "1234"}},
      {"a name on a predefined format", {CF_OEMTEXT, "Vandrel Named", 0, "1234"}},
      {"a number past the registered ones", {0x10000, "Vandrel Far", 0, "1234"}},
      {"a name with a zero in it", {0xC123, std::string("Vandrel\0Odd", 11), 0, "1234"}},
      {"the same format twice", text},
      {"unknown flags", {CF_UNICODETEXT, "", 2, std::string("a\0\0\0", 4)}},
      {"a promised format with bytes", {CF_UNICODETEXT, "", 1, std::string("a\0\0\0", 4)}},
  };
  unlink(BoardFile().c_str());
  uint32_t sequence = 0x70000000;
  {
    std::ofstream out(BoardFile(), std::ios::binary | std::ios::trunc);
    out << BoardBytes(++sequence, {FileFormat{CF_TEXT, "", 0, std::string("before\0", 7)}});
  }
  ASSERT_EQ(TextNow(), std::string("before\0", 7));
  for (const auto& c : cases) {
    {
      std::ofstream out(BoardFile(), std::ios::binary | std::ios::trunc);
      out << BoardBytes(++sequence, {text, c.format});
    }
    EXPECT_EQ(TextNow(), std::string("before\0", 7)) << c.what;
    bool isText = c.format.id == CF_TEXT || c.format.id == CF_OEMTEXT || c.format.id == CF_UNICODETEXT;
    if (!isText) {
      EXPECT_FALSE(IsClipboardFormatAvailable(c.format.id)) << c.what;
    }
  }
  // The same file without the odd format is taken in.
  {
    std::ofstream out(BoardFile(), std::ios::binary | std::ios::trunc);
    out << BoardBytes(++sequence, {text, FileFormat{0xC000, "Vandrel Reader Rows", 0, "rows"}});
  }
  EXPECT_EQ(TextNow(), text.data);
  EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA("Vandrel Reader Rows")));
  unlink(BoardFile().c_str());
}

}  // namespace stored_formats_test
