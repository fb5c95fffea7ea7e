// The txt interface: load and save kinds, the store conversions, the character limit, typed
// keys with picture fill-in, the editing actions and the design-time key map.
#include <algorithm>
#include <cstring>

#include "coresvc/pix.h"
#include "textfixture.h"
#include "zqe/zqe.h"

namespace textedit_test {
using textfixture::all;
using textfixture::TextTest;

// A store saved with a kind into memory and loaded back with the same kind (the caller closes it).
RichTextStore* roundTrip(RichTextStore* s, int kind, int* saveRc, int* loadRc) {
  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* out = nullptr;
  bioOpen(7, &src, &out, BIO_WRITE | BIO_SRC_MEMORY);
  *saveRc = txtSaveAll(s, out, kind, nullptr, nullptr);
  const LONG size = bioGetPosition(out);
  HGLOBAL memory = nullptr;
  bioClose(out, &memory);
  if (!memory) memory = GlobalAlloc(GMEM_MOVEABLE, 1);
  BIOMEMSOURCE in{memory};
  BIOSTRUCT* from = nullptr;
  bioOpen(0, &in, &from, BIO_READ | BIO_SRC_MEMORY);
  from->sourceSize = size;
  RichTextStore* back = nullptr;
  *loadRc = txtLoadErr(from, kind, size, nullptr, nullptr, &back);
  bioClose(from, nullptr);
  GlobalFree(memory);
  return back;
}
std::string roundTripText(RichTextStore* s, int kind, int* saveRc, int* loadRc) {
  RichTextStore* back = roundTrip(s, kind, saveRc, loadRc);
  std::string text = back ? all(back) : "<none>";
  txtClose(back);
  return text;
}

TEST_F(TextTest, EveryKindSavesAndLoadsItsLayoutAndOthersAreRefused) {
  RichTextStore* s = nullptr;
  ASSERT_EQ(0, txtLoadErr(nullptr, 7, 0, nullptr, nullptr, &s));
  ASSERT_EQ(0x18, s->mode & 0x18) << "a new store squeezes fields and lines";
  txtText2Memo(s, "Dear\r\nreader", -1);
  esMoveCaretTo(s, 0, 0);
  esMoveCaretTo(s, 1, 4);
  esSetFont(s, fonPutAttributes(esFontAt(s, 0), 0x02), 0);
  struct Case {
    int kind;
    const char* text;
  };
  const Case cases[] = {{3, "Dear\r\nreader"}, {4, "Dear\r\nreader"}, {5, "Dear\r\nreader"},
                        {7, "Dear\r\nreader"}, {8, "Dear\r\nreader"}, {10, "Dear\r\nreader"}};
  for (const Case& c : cases) {
    int save = -1, load = -1;
    EXPECT_EQ(c.text, roundTripText(s, c.kind, &save, &load)) << "kind " << c.kind;
    EXPECT_EQ(0, save) << c.kind;
    EXPECT_EQ(0, load) << c.kind;
  }
  // The formatted kinds keep the bold word, the plain ones do not.
  for (int kind : {4, 5, 7}) {
    int save = -1, load = -1;
    RichTextStore* back = roundTrip(s, kind, &save, &load);
    ASSERT_TRUE(back);
    EXPECT_EQ(kind == 7 ? 0u : 0x02u, fonGetAttributes(esFontAt(back, 1)) & 0x02) << kind;
    txtClose(back);
  }
  int save = -1, load = -1;
  txtClose(roundTrip(s, 6, &save, &load));
  EXPECT_EQ(kTxtBadArgument, save) << "no save kind 6";
  EXPECT_EQ(6, load) << "an unknown load kind answers itself";
  EXPECT_EQ(nullptr, txtKindEntry(11));
  EXPECT_EQ(-1, txtKindEntry(2)->loadCode) << "kind 2 saves a selection only";
  txtClose(s);
}

// A store is blank when the plain save of its whole text is empty (which leaves out only the
// carriage returns): a paragraph mark, a space or a tab is not blank, a zero byte inserts
// nothing; the selection it had is left as it was.
TEST_F(TextTest, BlankMeansThePlainSaveIsEmpty) {
  const std::string many(100, '\r');
  const struct {
    std::string text;
    int blank;
  } cases[] = {{"", 1},       {"\r", 0},        {"\r\r\r", 0}, {"a", 0},    {"\r\nb", 0},       {" ", 0},
               {"\t", 0},     {std::string(1, '\0'), 1}, {many, 0}, {many + "x", 0}, {"\r\rz\r", 0}};
  for (const auto& c : cases) {
    RichTextStore* s = nullptr;
    ASSERT_EQ(0, txtLoadErr(nullptr, 7, 0, nullptr, nullptr, &s));
    if (!c.text.empty()) txtText2Memo(s, c.text.data(), std::int32_t(c.text.size()));
    esMoveCaretTo(s, 0, 0);
    esMoveCaretTo(s, 1, std::min<std::int32_t>(1, esTextSize(s)));
    const std::int32_t caret = esCaretPos(s), anchor = esAnchorPos(s);
    EXPECT_EQ(c.blank, txtBlank(s)) << c.text.size();
    EXPECT_EQ(caret, esCaretPos(s));
    EXPECT_EQ(anchor, esAnchorPos(s));
    // The same answer as the plain save of the whole text.
    esMoveCaretTo(s, 0, 0);
    esMoveCaretTo(s, 1, esTextSize(s));
    EXPECT_EQ(c.blank, esSavedSize(s, ES_SELECTION_ONLY | 1) == 0 ? 1 : 0) << c.text.size();
    txtClose(s);
  }
}

TEST_F(TextTest, ConversionsOfStores) {
  RichTextStore* s = nullptr;
  ASSERT_EQ(0, txtLoadErr(nullptr, 7, 0, nullptr, nullptr, &s));
  txtText2Memo(s, "abc", -1);
  char buffer[8] = "xxxxxxx";
  std::int32_t length = 1;
  EXPECT_EQ(0, txtMemo2Text(s, buffer, &length));
  EXPECT_STREQ("", buffer) << "a buffer of one byte holds the terminator only";
  EXPECT_EQ(0, length);
  length = 3;
  txtMemo2Text(s, buffer, &length);
  EXPECT_STREQ("ab", buffer);
  length = 8;
  txtMemo2Text(nullptr, buffer, &length);
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(0, txtBlank(s));
  RichTextStore* copy = nullptr;
  ASSERT_EQ(0, txtMemo2Memo(s, &copy));
  EXPECT_EQ(3, esSelectionLength(copy)) << "a copy without a selection is wholly selected";
  txtInsert(s, copy, 1);
  EXPECT_EQ("abcabc", all(s));
  EXPECT_EQ(6, txtMemoSize(s));
  EXPECT_EQ(0, txtMemoSize(nullptr));
  txtClose(copy);
  txtClose(s);
}

TEST_F(TextTest, TheCharacterLimitIsKeptWhole) {
  RichTextStore* s = nullptr;
  ASSERT_EQ(0, txtLoadErr(nullptr, 7, 0, nullptr, nullptr, &s));
  txtSetCharLimit(s, 300);
  EXPECT_EQ(300, s->charLimit) << "not its low byte (44)";
  std::string many(300, 'x');
  EXPECT_EQ(0, esInsertText(s, many.data(), 300, 0));
  EXPECT_EQ(kTxtCharLimit, esTypeChar(s, 0, 'y'));
  EXPECT_EQ(300, esTextSize(s));
  txtClose(s);
}

TEST_F(TextTest, TypedCharactersWithAPictureAndTheRefusedKeyPutTheTextBack) {
  hZqeLd driver = 0;
  if (ZqeGetDefaultLangDriver(&driver) != ZQE_OK) {
    ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
    ASSERT_EQ(ZQE_OK, ZqeGetDefaultLangDriver(&driver));
  }
  void* context = reinterpret_cast<void*>(std::uintptr_t(driver));
  TEXTOBJ* t = looseText("");
  RichTextStore* s = &t->store;
  TxtEvent e{-1};
  EXPECT_EQ(1, txtKeyEdit(s, '1', &e, "###", context, 0));
  EXPECT_EQ(1, txtKeyEdit(s, '2', &e, "###", context, 0));
  EXPECT_EQ(0, e.error);
  EXPECT_EQ(1, txtKeyEdit(s, 'a', &e, "###", context, 0));
  EXPECT_EQ(1, e.error) << "the key is refused";
  EXPECT_EQ("12", all(s)) << "the text before the key";
  EXPECT_EQ(2, esCaretPos(s));
  // A control character is not typed; typing over a selection replaces it.
  EXPECT_EQ(3, txtTypeChar(s, 0x07));
  esMoveCaretTo(s, 0, 0);
  esMoveCaretTo(s, 1, 2);
  EXPECT_EQ(2, txtTypeChar(s, 'z'));
  EXPECT_EQ("z", all(s));
  EXPECT_TRUE(t->editWord & kTeChanged);
  EXPECT_EQ(0, txtKeyEdit(s, 0, &e, nullptr, nullptr, 0)) << "character 0 does nothing";
}

TEST_F(TextTest, MoveBeginAndMoveEndOnlyInTheMemoEditors) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  TEXTOBJ* t = text(page, "one two\r\nthree");
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 5);
  TxtEvent e{0};
  txtActionEdit(s, 0x80B, &e, nullptr, nullptr, 0, 1);
  EXPECT_EQ(5, esCaretPos(s)) << "an ordinary field: MoveEnd does nothing";
  txtActionEdit(s, 0x80A, &e, nullptr, nullptr, 0, 1);
  EXPECT_EQ(5, esCaretPos(s));
  FMrecord(d)->runState |= kFMRunMemoView;
  txtActionEdit(s, 0x80B, &e, nullptr, nullptr, 0, 1);
  EXPECT_EQ(esTextSize(s), esCaretPos(s));
  txtActionEdit(s, 0x80A, &e, nullptr, nullptr, 0, 1);
  EXPECT_EQ(0, esCaretPos(s));
  EXPECT_EQ(0, txtActionEdit(s, 0xC00, &e, nullptr, nullptr, 0, 1)) << "data actions are the caller's";
  EXPECT_EQ(0, txtActionEdit(s, 0xA09, &e, nullptr, nullptr, 0, 1)) << "cut, copy and paste are the caller's";
  FMrecord(d)->runState &= ~kFMRunMemoView;
  txtActionEdit(s, 0xA0C, &e, nullptr, nullptr, 0, 1);
  EXPECT_EQ(33804, e.error) << "EditInsertLine outside memo editing";
}

// The editing actions, one text and caret each: what is left and where the caret is.
TEST_F(TextTest, EditingActionsTable) {
  struct Case {
    int action;
    int editable;
    std::int32_t caret;
    const char* text;
    std::int32_t caretAfter;
    int handled;
  };
  const char* start = "alpha beta gamma";
  const Case cases[] = {
      {0x800, 1, 6, "alpha beta gamma", 5, 1},   // MoveLeft
      {0x801, 1, 6, "alpha beta gamma", 7, 1},   // MoveRight
      {0x804, 1, 8, "alpha beta gamma", 6, 1},   // MoveLeftWord
      {0x805, 1, 6, "alpha beta gamma", 11, 1},  // MoveRightWord
      {0x806, 1, 8, "alpha beta gamma", 0, 1},   // MoveBeginLine
      {0x807, 1, 8, "alpha beta gamma", 16, 1},  // MoveEndLine
      {0xA00, 1, 6, "alphabeta gamma", 5, 1},    // EditDeleteLeft
      {0xA00, 0, 6, "alpha beta gamma", 6, 1},   // ... only when editable
      {0xA01, 1, 6, "alpha eta gamma", 6, 1},    // EditDeleteRight
      {0xA02, 0, 10, "alpha  gamma", 6, 1},      // EditDeleteLeftWord, editable or not
      {0xA03, 1, 6, "alpha gamma", 6, 1},        // EditDeleteRightWord
      {0xA04, 1, 6, "beta gamma", 0, 1},         // EditDeleteBeginLine
      {0xA05, 1, 6, "alpha ", 6, 1},             // EditDeleteEndLine
      {0xA0B, 1, 5, "alpha  beta gamma", 6, 1},  // EditInsertBlank
      {0xA0B, 0, 5, "alpha beta gamma", 5, 1},   // ... only when editable
      {0xB00, 1, 5, "alpha\t beta gamma", 6, 1}, // FieldForward types a tab
      {0xB01, 1, 5, "alpha beta gamma", 5, 0},   // other field actions are not handled
  };
  for (const Case& c : cases) {
    TEXTOBJ* t = looseText(start);
    RichTextStore* s = &t->store;
    esMoveCaretTo(s, 0, c.caret);
    TxtEvent e{0};
    EXPECT_EQ(c.handled, txtActionEdit(s, c.action, &e, nullptr, nullptr, 0, c.editable)) << std::hex << c.action;
    EXPECT_EQ(c.text, all(s)) << std::hex << c.action << " editable " << c.editable;
    EXPECT_EQ(c.caretAfter, esCaretPos(s)) << std::hex << c.action;
  }
  TEXTOBJ* t = looseText("ab");
  txtActionEdit(&t->store, 0xA10, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_TRUE(t->store.mode & kTsOverstrike) << "EditReplace toggles overstrike whether editable or not";
  txtActionEdit(&t->store, 0x920, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_EQ(2, esSelectionLength(&t->store)) << "SelectSelectAll";
  txtActionEdit(&t->store, 0x800 | 31, nullptr, reinterpret_cast<const char*>(std::intptr_t(1)), nullptr, 0, 0);
  EXPECT_EQ(1, esCaretPos(&t->store)) << "code 31 puts the caret at the position given";
}

// The design-time keys: the result code and what the key did.
TEST_F(TextTest, DesignTimeKeyMap) {
  constexpr std::uint32_t shift = 0x1, ctrl = 0x2, alt = 1u << 29;
  struct Case {
    int key;
    int character;
    std::uint32_t flags;
    int result;
    const char* text;
    std::int32_t caretAfter;
  };
  const Case cases[] = {
      {VK_BACK, 0, 0, 1, "one to three", 5},
      {VK_BACK, 0, ctrl, 1, "one o three", 4},
      {VK_DELETE, 0, 0, 1, "one tw three", 6},
      {VK_DELETE, 0, ctrl, 1, "one twthree", 6},
      {VK_LEFT, 0, 0, 2, "one two three", 5},
      {VK_LEFT, 0, shift, 0, "one two three", 5},
      {VK_RIGHT, 0, ctrl, 2, "one two three", 8},
      {VK_HOME, 0, 0, 2, "one two three", 0},
      {VK_END, 0, ctrl, 2, "one two three", 13},
      {VK_TAB, 0, 0, 2, "one tw\to three", 7},
      {VK_TAB, 0, shift, 3, "one two three", 6},
      {VK_INSERT, 0, shift, 3, "one two three", 6},
      {VK_F5, 0, shift, 0, "one two three", 6},
      {VK_F5, 0, ctrl, 3, "one two three", 6},
      {'A', 0, ctrl | shift, 4, "one two three", 6},
      {'A', 'a', alt, 3, "one two three", 6},
      {0x15, 0, 0, 4, "one two three", 6},  // a key of the ignored ranges without a character
      {0x90, 0, 0, 4, "one two three", 6},  // outside the keys of the map
      {'Q', 'q', 0, 3, "one two three", 6},
  };
  for (const Case& c : cases) {
    TEXTOBJ* t = looseText("one two three");
    esMoveCaretTo(&t->store, 0, 6);
    EXPECT_EQ(c.result, txtDesignKey(t, c.key, c.character, c.flags)) << c.key << " " << c.flags;
    EXPECT_EQ(c.text, all(&t->store)) << c.key << " " << c.flags;
    EXPECT_EQ(c.caretAfter, esCaretPos(&t->store)) << c.key << " " << c.flags;
  }
  TEXTOBJ* t = looseText("ab");
  EXPECT_EQ(2, txtDesignKey(t, VK_INSERT, 0, 0));
  EXPECT_TRUE(t->store.mode & kTsOverstrike);
}

// Down in a word-wrapped text whose wrap width is still free fixes the width at the object's
// own inner width and types a space before moving down.
TEST_F(TextTest, DownInAWrappedTextOfFreeWidthFixesTheWidthFromTheObject) {
  UIObject* page = nullptr;
  form(&page);
  TEXTOBJ* t = text(page, "first line", {720, 720, 720 + 2000, 720 + 1440});
  RichTextStore* s = &t->store;
  s->mode = std::uint8_t((s->mode | kTsWordWrap) & ~kTsWrapFixed);
  esSetWrapWidth(s, 0);
  esMoveCaretTo(s, 0, esTextSize(s));
  EXPECT_EQ(2, txtDesignKey(t, VK_DOWN, 0, 0));
  EXPECT_TRUE(s->mode & kTsWrapFixed);
  LongRect inner{0, 0, t->width, t->height};
  FOBinnerBox(t, &inner, t->frame.style | (t->frame.colour & 0xFFFFFF) << 8,
              (t->frame.colour >> 24) | std::uint32_t(std::uint16_t(t->frame.thickness)) << 8);
  EXPECT_NEAR(inner.right - inner.left, s->wrapWidth, 15) << "the object's real width, to the pixel";
  EXPECT_EQ("first line ", all(s));
  // Once fixed, Down only moves.
  EXPECT_EQ(2, txtDesignKey(t, VK_DOWN, 0, 0));
  EXPECT_EQ("first line ", all(s));
}

}  // namespace textedit_test
