// Text load and save: byte-exact layouts of the raw, plain and native kinds, the block table,
// round trips of formatted text and failed loads that leave the store as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "richtext/richtext.h"
#include "testsupport/hostfiles.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"

namespace loadsave_test {

std::string Save(RichTextStore* s, int code, DWORD driver = 0, int* lost = nullptr) {
  BIOSTRUCT* st = nullptr;
  BIOMEMSOURCE src{nullptr};
  EXPECT_EQ(0, bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY));
  EXPECT_EQ(0, esSave(s, st, code, driver, lost));
  LONG size = bioGetPosition(st);
  HGLOBAL memory = nullptr;
  bioClose(st, &memory);
  std::string out(size, '\0');
  if (memory) {
    std::memcpy(out.data(), GlobalLock(memory), size);
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  return out;
}

int Load(RichTextStore* s, const std::string& bytes, int code, DWORD driver = 0, int* lost = nullptr) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* st = nullptr;
  EXPECT_EQ(0, bioOpen(0, &src, &st, BIO_READ | BIO_SRC_MEMORY));
  st->sourceSize = LONG(bytes.size());
  int rc = esLoad(s, st, code, -1, driver, lost);
  bioClose(st, nullptr);
  GlobalFree(memory);
  return rc;
}

std::string Text(RichTextStore* s) {
  std::string out(esTextSize(s), '\0');
  esGetText(s, 0, out.data(), int32_t(out.size()));
  return out;
}

class LoadSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, fonInitFonts(nullptr));
    ASSERT_EQ(0, esStartup());
    ASSERT_EQ(0, esInitStore(&s, nullptr));
  }
  void TearDown() override {
    esFreeStore(&s);
    esShutdown();
    fonDeinitFonts(nullptr);
  }
  void Put(RichTextStore* st, const std::string& t) {
    esSelect(st, 0);
    esDeleteSelection(st);
    ASSERT_EQ(0, esInsertText(st, t.data(), int32_t(t.size()), 0));
    esSetSelecting(st, 0);
  }
  RichTextStore s{};
};

TEST_F(LoadSave, PlainLayoutsByteForByte) {
  std::string hundred(100, 'x');
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word ";
  struct Case {
    const char* name;
    std::string text;
    int kind;
    std::string saved;
    std::string loaded;  // what loading the saved bytes in the same kind gives
  } cases[] = {
      {"raw", "ab\r\ncd", 0, "ab\r\ncd", "ab\r\ncd"},
      {"lf", "ab\r\ncd", 1, "ab\ncd", "ab\r\ncd"},
      {"two paragraphs", "one two\r\nthree", 3, "one two\r\n\r\nthree", "one two\r\nthree"},
      {"72 columns", hundred, 3, hundred.substr(0, 72) + "\r\n" + hundred.substr(72), hundred},
      {"soft ends", hundred, 2, hundred.substr(0, 72) + "\x8D\n" + hundred.substr(72), hundred},
      {"words", words, 3, words.substr(0, 70) + "\r\n" + words.substr(70), words},
  };
  for (const Case& c : cases) {
    Put(&s, c.text);
    EXPECT_EQ(c.saved, Save(&s, c.kind)) << c.name;
    RichTextStore back{};
    ASSERT_EQ(0, esInitStore(&back, nullptr));
    EXPECT_EQ(0, Load(&back, c.saved, c.kind)) << c.name;
    EXPECT_EQ(c.loaded, Text(&back)) << c.name;
    esFreeStore(&back);
  }
  // The zero-byte terminator of flag 0x4000 and the selection only of 0x8000.
  Put(&s, "abcdef");
  esMoveCaretTo(&s, 0, 1);
  esMoveCaretTo(&s, 1, 3);
  EXPECT_EQ(std::string("bc\0", 3), Save(&s, 0 | ES_SELECTION_ONLY | ES_TERMINATE));
}

TEST_F(LoadSave, LoadingBringsLineEndsIntoTheStoredForm) {
  struct Case {
    const char* name;
    std::string bytes;
    int kind;
    std::string text;
  } cases[] = {
      {"lone lf and cr", "a\nb\rc", 0, "a\r\nb\r\nc"},
      {"control bytes dropped, tab kept", "a\x01\tb", 0, "a\tb"},
      {"zero ends the text", std::string("ab\0cd", 5), 0, "ab"},
      {"ctrl z ends the text",
       "ab\x1A"
       "cd",
       1, "ab"},
      {"kind 3 joins lines", "ab\r\ncd\r\n\r\nef", 3, "abcd\r\nef"},
      {"kind 2 soft end", "ab\x8D\ncd", 2, "abcd"},
  };
  for (const Case& c : cases) {
    RichTextStore st{};
    ASSERT_EQ(0, esInitStore(&st, nullptr));
    EXPECT_EQ(0, Load(&st, c.bytes, c.kind)) << c.name;
    EXPECT_EQ(c.text, Text(&st)) << c.name;
    esFreeStore(&st);
  }
}

// Under a character limit a loaded text is kept only when all of it fits beside what the store
// holds: what a zero byte ends counts no further, and a text one character too long is refused
// with the store as it was.
TEST_F(LoadSave, ATextLongerThanTheRoomUnderTheLimitIsRefusedWhole) {
  struct Case {
    const char* name;
    std::string bytes;
    int rc;
    std::string text;
  } cases[] = {
      {"fills the room", "12345", 0, "Ab12345"},
      {"one too many", "123456", ESERR_LIMIT, "Ab"},
      {"far too many", std::string(300, 'z'), ESERR_LIMIT, "Ab"},
      {"the rest after a zero byte does not count", std::string("123\0overflowing", 16), 0, "Ab123"},
      {"line ends count as stored", "12\n34", ESERR_LIMIT, "Ab"},
  };
  for (const Case& c : cases) {
    RichTextStore st{};
    ASSERT_EQ(0, esInitStore(&st, nullptr));
    Put(&st, "Ab");
    st.charLimit = 7;
    EXPECT_EQ(c.rc, Load(&st, c.bytes, 0)) << c.name;
    EXPECT_EQ(c.text, Text(&st)) << c.name;
    EXPECT_EQ(int32_t(c.text.size()), esTextSize(&st)) << c.name;
    esFreeStore(&st);
  }
}

TEST_F(LoadSave, NativeLayoutsCarryRunsAndRulers) {
  EXPECT_EQ("", Save(&s, 4));  // an empty store writes nothing in kind 4
  ASSERT_EQ(0, fonPreSave());
  ASSERT_EQ(0, ruPreSave());
  std::string empty5 = Save(&s, 5);
  ruSaveDone();
  fonSaveDone();
  ASSERT_GE(empty5.size(), 2u + 36u);
  uint16_t blocks;
  std::memcpy(&blocks, empty5.data(), 2);
  EXPECT_EQ(6, blocks);
  int32_t textSize;
  std::memcpy(&textSize, empty5.data() + 4, 4);
  EXPECT_EQ(0, textSize);

  Put(&s, "plain bold\r\nnext");
  FontId plain = esFontAt(&s, 0);
  FontRec rec{};
  rec.size = 280;
  rec.weight = 700;
  rec.attributes = FONATTR_BOLD;
  rec.pitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
  lstrcpynA(rec.faceName, "Times New Roman", 32);
  FontId times = fonPutCatFont(nullptr, &rec);
  esMoveCaretTo(&s, 0, 6);
  esMoveCaretTo(&s, 1, 10);
  ASSERT_EQ(0, esSetFont(&s, times, 0));
  RulerRecord r{};
  r.para.leftIndent = 720;
  r.para.tabInterval = 360;
  r.para.alignment = 2;
  uint32_t right = 0;
  ASSERT_EQ(0, ruInsert(&r, &right));
  esMoveCaretTo(&s, 0, 13);
  ASSERT_EQ(0, esSetRuler(&s, right, 0));
  std::string k4 = Save(&s, 4);
  EXPECT_EQ(int32_t(k4.size()), esSavedSize(&s, 4));
  std::memcpy(&blocks, k4.data(), 2);
  EXPECT_EQ(7, blocks);

  RichTextStore back{};
  ASSERT_EQ(0, esInitStore(&back, nullptr));
  ASSERT_EQ(0, Load(&back, k4, 4));
  EXPECT_EQ(Text(&s), Text(&back));
  FontId f = esFontAt(&back, 7);
  EXPECT_STREQ("Times New Roman", fonGetFaceName(f));
  EXPECT_EQ(14, fonGetPointSize(f));
  EXPECT_EQ(plain, esFontAt(&back, 0));
  RulerRecord got{};
  ruGetRuler(esRulerAt(&back, 13), &got);
  EXPECT_EQ(720, got.para.leftIndent);
  EXPECT_EQ(2, got.para.alignment);
  ruGetRuler(esRulerAt(&back, 0), &got);
  EXPECT_EQ(0, got.para.leftIndent);
  esFreeStore(&back);

  // A damaged block kind fails and leaves the store as it was.
  std::string bad = k4;
  uint16_t nine = 9;
  std::memcpy(&bad[2 + 6 * 2], &nine, 2);
  RichTextStore keep{};
  ASSERT_EQ(0, esInitStore(&keep, nullptr));
  Put(&keep, "kept");
  EXPECT_EQ(33043, Load(&keep, bad, 4));
  EXPECT_EQ("kept", Text(&keep));
  EXPECT_EQ(1, esRunCount(&keep, RL_FONT));
  esFreeStore(&keep);
}

// The references of embedded objects (marks) are saved with a document's text and come back
// at their characters under their ids, also when the text is read in at the caret of a store
// that holds marks of its own (which move with the text after the caret).
TEST_F(LoadSave, ADocumentsTextBringsItsMarksBack) {
  const auto mark = [](RichTextStore* st, std::int32_t at, int id) {
    std::int32_t value = 10;
    esMoveCaretTo(st, 0, at);
    return esSetMark(st, id, 0, &value);
  };
  Put(&s, "Page  of ");
  ASSERT_EQ(0, mark(&s, 9, 1));
  ASSERT_EQ(0, mark(&s, 5, 0));
  ASSERT_EQ(5, esMarkPosition(&s, 0));
  ASSERT_EQ(0, fonPreSave());
  ASSERT_EQ(0, ruPreSave());
  const std::string saved = Save(&s, 5);
  ruSaveDone();
  fonSaveDone();

  RichTextStore back{};
  ASSERT_EQ(0, esInitStore(&back, nullptr));
  ASSERT_EQ(0, Load(&back, saved, 5));
  EXPECT_EQ(Text(&s), Text(&back));
  EXPECT_EQ(5, esMarkPosition(&back, 0));
  EXPECT_EQ(10, esMarkPosition(&back, 1));
  esFreeStore(&back);

  RichTextStore into{};
  ASSERT_EQ(0, esInitStore(&into, nullptr));
  Put(&into, "ab");
  ASSERT_EQ(0, mark(&into, 1, 7));  // "a*b"
  esMoveCaretTo(&into, 0, 1);
  ASSERT_EQ(0, Load(&into, saved, 5));
  EXPECT_EQ(std::int32_t(Text(&s).size()) + 3, esTextSize(&into));
  EXPECT_EQ(1 + 5, esMarkPosition(&into, 0));
  EXPECT_EQ(1 + 10, esMarkPosition(&into, 1));
  EXPECT_EQ(1 + 11, esMarkPosition(&into, 7)) << "the store's own mark after the text read in";
  esFreeStore(&into);
}

// A document's catalogues around a kind-5 text, as the document writer and reader do it.
struct DocumentSave {
  std::string fonts, rulers, text;
};
int WriteString(void* user, const void* bytes, DWORD count) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(bytes), count);
  return 0;
}
struct ReadCursor {
  std::string data;
  size_t pos = 0;
};
int ReadString(void* user, void* buffer, DWORD count) {
  ReadCursor* c = static_cast<ReadCursor*>(user);
  if (c->pos + count > c->data.size()) return BIOERR_READ;
  std::memcpy(buffer, c->data.data() + c->pos, count);
  c->pos += count;
  return 0;
}

int FontVersion() {
  SHORT current = 0, oldest = 0, required = 0;
  GetCatVersions(5, &current, &oldest, &required);
  return current;
}

TEST_F(LoadSave, BlockTablesAreReadWholeAndAZeroByteKeepsTheRuns) {
  Put(&s, "abcdef");
  FontId bold = fonPutAttributes(esFontAt(&s, 0), FONATTR_BOLD | FONATTR_ADD);
  esMoveCaretTo(&s, 0, 2);
  esMoveCaretTo(&s, 1, 4);
  ASSERT_EQ(0, esSetFont(&s, bold, 0));
  ASSERT_EQ(0, fonPreSave());
  ASSERT_EQ(0, ruPreSave());
  std::string k5 = Save(&s, 5);
  std::string fonts;
  ASSERT_EQ(0, fonSave(WriteString, &fonts));
  fonSaveDone();
  ruSaveDone();
  // Twenty entries: fourteen empty old headers go between the header and the run blocks.
  uint16_t n;
  std::memcpy(&n, k5.data(), 2);
  ASSERT_EQ(6, n);
  std::string table = k5.substr(2, 6 * n), body = k5.substr(2 + 6 * n);
  std::string wide;
  uint16_t twenty = 20;
  wide.append(reinterpret_cast<char*>(&twenty), 2);
  wide += table.substr(0, 12);
  for (int i = 0; i < 14; ++i) wide += std::string("\x01\x00\x00\x00\x00\x00", 6);
  wide += table.substr(12);
  // A zero byte inside the text ends it; the runs that follow still load.
  body[1] = '\0';
  wide += body;
  ReadCursor cur{fonts};
  ASSERT_EQ(0, fonLoad(ReadString, &cur, FontVersion()));
  RichTextStore back{};
  ASSERT_EQ(0, esInitStore(&back, nullptr));
  ASSERT_EQ(0, Load(&back, wide, 5));
  fonLoadDone();
  EXPECT_EQ("a", Text(&back));
  EXPECT_EQ(1, esRunCount(&back, RL_FONT));
  esFreeStore(&back);
  // The same stream without the zero byte: the bold run from entry 18 is there.
  body[1] = 'b';
  wide = wide.substr(0, wide.size() - body.size()) + body;
  cur = ReadCursor{fonts};
  ASSERT_EQ(0, fonLoad(ReadString, &cur, FontVersion()));
  RichTextStore full{};
  ASSERT_EQ(0, esInitStore(&full, nullptr));
  ASSERT_EQ(0, Load(&full, wide, 5));
  fonLoadDone();
  EXPECT_EQ("abcdef", Text(&full));
  EXPECT_EQ(3, esRunCount(&full, RL_FONT));
  EXPECT_EQ(fonGetAttributes(bold) & 0xFF, fonGetAttributes(esFontAt(&full, 2)) & 0xFF);
  esFreeStore(&full);
}

TEST_F(LoadSave, TheBlockTableOfASaveAddsUpToWhatTheSaveWrites) {
  Put(&s, "plain and bold\r\nnext");
  esMoveCaretTo(&s, 0, 10);
  esMoveCaretTo(&s, 1, 14);
  ASSERT_EQ(0, esSetFont(&s, fonPutAttributes(esFontAt(&s, 0), FONATTR_BOLD | FONATTR_ADD), 0));
  ASSERT_EQ(0, esSetColour(&s, RGB(0, 0, 200)));
  esSetSelecting(&s, 0);
  const int32_t len = esTextSize(&s);
  struct Case {
    int code;
    std::vector<int> kinds;
    int32_t textBlock;
  } cases[] = {
      {5, {0, 10, 3, 2, 4, 5}, len},
      {4, {0, 10, 3, 2, 4, 6, 7}, len + 1},
      {1, {0}, len},
      {6, {9}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Kind 5 saves on a document's catalogues, inside the document's save.
    if (c.code == 5) {
      ASSERT_EQ(0, fonPreSave());
      ASSERT_EQ(0, ruPreSave());
    }
    SaveBlock table[8] = {};
    int n = esSaveBlockSizes(&s, table, c.code);
    ASSERT_EQ(int(c.kinds.size()), n);
    int32_t sum = n > 1 ? 2 + 6 * n : 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(c.kinds[i], table[i].kind);
      sum += table[i].size;
    }
    if (c.textBlock >= 0) EXPECT_EQ(c.textBlock, table[0].size);
    if (c.code == 4 || c.code == 5) {
      EXPECT_EQ(17, table[1].size);
      EXPECT_EQ(3 * 8, table[2].size);  // black, blue, black
    }
    if (c.code != 1) EXPECT_EQ(int32_t(Save(&s, c.code).size()), sum);
    if (c.code == 5) {
      ruSaveDone();
      fonSaveDone();
    }
  }
  ASSERT_EQ(0, fonPreSave());
  ASSERT_EQ(0, ruPreSave());
  // The selection only: its length, from its lower end.
  esMoveCaretTo(&s, 0, 12);
  esMoveCaretTo(&s, 1, 3);
  SaveBlock table[8] = {};
  ASSERT_EQ(6, esSaveBlockSizes(&s, table, 5 | ES_SELECTION_ONLY));
  EXPECT_EQ(9, table[0].size);
  EXPECT_EQ(2 * 8, table[2].size);  // the run in effect at its start and the blue one
  ruSaveDone();
  fonSaveDone();
}

// A memo of a table whose language driver is not ANSI: characters go into its set on save and
// come back on load; one the set lacks is reported lost. RTF keeps its own escapes.
TEST_F(LoadSave, ATablesLanguageDriverConvertsTheCharacters) {
  auto desk = std::make_unique<vrtest::TestDesktop>();
  APinit(desk->window());
  char pattern[] = "/tmp/vrrtXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  std::string root = pattern;
  ASSERT_EQ(0, system(("mkdir -p '" + root + "/work' '" + root + "/priv'").c_str()));
  desk->setWorkingDir(vrplat::DosPathOf(root + "/work"));
  desk->setPrivateDir(vrplat::DosPathOf(root + "/priv"));
  VNMSession* session = nullptr;
  ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
  desk->setSession(session);
  DWORD oemDriver = VNMoemLD(), ansiDriver = VNMansiLD();
  ASSERT_NE(0u, oemDriver);

  const char ansi[] = "caf\xE9\r\nna\xEFve";
  char oem[32];
  CharToOemA(ansi, oem);
  Put(&s, ansi);
  int lost = -1;
  for (int kind : {0, 1, 4}) {
    SCOPED_TRACE(kind);
    std::string plain = Save(&s, kind), converted = Save(&s, kind, oemDriver, &lost);
    EXPECT_EQ(0, lost);
    EXPECT_EQ(plain.size(), converted.size());
    if (kind == 0) EXPECT_EQ(oem, converted);
    EXPECT_EQ(plain, Save(&s, kind, ansiDriver, &lost));  // an ANSI table: unchanged
    RichTextStore back{};
    ASSERT_EQ(0, esInitStore(&back, nullptr));
    ASSERT_EQ(0, Load(&back, converted, kind, oemDriver, &lost));
    EXPECT_EQ(Text(&s), Text(&back));
    esFreeStore(&back);
  }
  EXPECT_EQ(Save(&s, 6), Save(&s, 6, oemDriver, &lost));
  Put(&s, "x\xA4y");
  EXPECT_EQ(3u, Save(&s, 0, oemDriver, &lost).size());
  EXPECT_EQ(1, lost);

  desk->setSession(nullptr);
  VNMexit(session);
  vrtest::RemoveScratchFolder(root);
  APfini(desk->window());
}

}  // namespace loadsave_test

namespace loadsave_test {

// A stored ruler whose indents, tab interval and tab positions lie at the ends of 32 bits: the
// ruler read keeps them within the bound, and laying the text out (which subtracts and adds them)
// runs without an overflow.
TEST_F(LoadSave, AStoredRulersLengthsAreBoundedWhenRead) {
  Put(&s, "a\tb\tc\td\r\nnext\tline");
  const int32_t marks[] = {0x0A0B0C01, 0x0A0B0C02, 0x0A0B0C03, 0x0A0B0C04, 0x0A0B0C05, 0x0A0B0C06};
  RulerRecord r{};
  r.para.firstLine = marks[0];
  r.para.leftIndent = marks[1];
  r.para.rightIndent = marks[2];
  r.para.further = marks[3];
  r.para.tabInterval = marks[4];
  TabSet* tabs = ruNewTabSet(1);
  tabs->stops[0] = TabStop{5, 0, marks[5]};  // a right tab
  r.tabs = tabs;
  uint32_t handle = 0;
  ASSERT_EQ(0, ruInsert(&r, &handle));
  ruFreeTabSet(tabs);
  esSelect(&s, 0);
  ASSERT_EQ(0, esSetRuler(&s, handle, 0));
  esSetSelecting(&s, 0);
  const std::string saved = Save(&s, 4);
  const int32_t hostile[2][6] = {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                                 {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN + 1, INT32_MIN}};
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    std::string bytes = saved;
    for (int i = 0; i < 6; ++i) {
      const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&marks[i]), 4));
      ASSERT_NE(std::string::npos, at) << i;
      std::memcpy(&bytes[at], &hostile[variant][i], 4);
    }
    RichTextStore back{};
    ASSERT_EQ(0, esInitStore(&back, nullptr));
    ASSERT_EQ(0, Load(&back, bytes, 4));
    RulerRecord got{};
    ruGetRuler(esRulerAt(&back, 0), &got);
    for (int32_t v : {got.para.firstLine, got.para.leftIndent, got.para.rightIndent, got.para.further,
                      got.para.tabInterval}) {
      EXPECT_LE(v, 1 << 24);
      EXPECT_GE(v, -(1 << 24));
    }
    ASSERT_TRUE(got.tabs);
    EXPECT_EQ(variant ? -(1 << 24) : 1 << 24, got.tabs->stops[0].position);
    back.mode |= ES_MODE_WRAP;
    esSetWrapWidth(&back, 4000);
    EXPECT_EQ(0, esLayoutAll(&back));
    back.mode &= ~ES_MODE_WRAP;
    esInvalidateLayout(&back);
    EXPECT_EQ(0, esLayoutAll(&back));
    esFreeStore(&back);
  }
}

}  // namespace loadsave_test

namespace loadsave_test {

// A document's rulers are read before any text has started the text engine (a form opened first
// thing in a session): the stored paragraphs load and map, and empty catalogues read as empty.
TEST(RulersLoad, StoredRulersReadBeforeTheEngineHasStarted) {
  ASSERT_EQ(0, fonInitFonts(nullptr));
  ASSERT_EQ(0, esStartup());
  RulerRecord r{};
  r.para.leftIndent = 360;
  r.para.tabInterval = 1440;
  std::uint32_t handle = 0;
  ASSERT_EQ(0, ruInsert(&r, &handle));
  ASSERT_EQ(0, ruPreSave());
  std::uint32_t saved = handle;
  ASSERT_EQ(0, ruSaveID(&saved));
  BIOSTRUCT* st = nullptr;
  BIOMEMSOURCE src{nullptr};
  ASSERT_EQ(0, bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY));
  ASSERT_EQ(0, ruSave(st));
  ruSaveDone();
  const LONG size = bioGetPosition(st);
  HGLOBAL written = nullptr;
  bioClose(st, &written);
  std::string bytes(std::size_t(size), '\0');
  std::memcpy(bytes.data(), GlobalLock(written), bytes.size());
  GlobalUnlock(written);
  GlobalFree(written);
  esShutdown();

  for (const std::string& stored : {bytes, std::string(4, '\0')}) {
    SCOPED_TRACE(stored.size());
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, stored.size());
    std::memcpy(GlobalLock(memory), stored.data(), stored.size());
    GlobalUnlock(memory);
    BIOMEMSOURCE in{memory};
    ASSERT_EQ(0, bioOpen(0, &in, &st, BIO_READ | BIO_SRC_MEMORY));
    st->sourceSize = LONG(stored.size());
    EXPECT_EQ(0, ruLoad(st, 0));
    bioClose(st, nullptr);
    GlobalFree(memory);
    if (stored.size() > 4) {
      std::uint32_t back = saved;
      ruMapLoaded(&back);
      RulerRecord got{};
      EXPECT_EQ(0, ruGetRuler(back, &got));
      EXPECT_EQ(360, got.para.leftIndent);
      EXPECT_EQ(1440, got.para.tabInterval);
    }
    ruLoadDone();
    // What the load started goes with the engine.
    ASSERT_EQ(0, esStartup());
    esShutdown();
  }
  fonDeinitFonts(nullptr);
}

}  // namespace loadsave_test
