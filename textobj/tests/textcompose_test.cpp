// Composing text objects onto report pages through a recording page composer: the store a copy
// shows, a long text continued over pages, refused when it may not break, clipped with one
// warning without FitHeight, and the design text unchanged by a composition with a field.
#include <functional>
#include <string>
#include <vector>

#include "layoutrt/reportplace.h"
#include "textfixture.h"

namespace textcompose_test {
using textfixture::all;
using textfixture::TextTest;

int gWarnings = 0;
void heardWarning(UIManager*, UIObject*, int id) {
  if (id == kTxtClipped) ++gWarnings;
}
const TxtComposeHooks kHooks{heardWarning, nullptr};

// What the composer placed on one page.
struct PagePart {
  int rc;
  std::int32_t top, bottom, height;
  RichTextStore* store;
};

// Composes a text on pages of a height until it ends (or a page refuses it), as the report
// engine will, and keeps what each page got.
class Composer {
 public:
  // `each` sees every copy before it is destroyed.
  std::vector<PagePart> run(TEXTOBJ* t, UIObject* page, std::int32_t pageHeight, int most = 10,
                            const std::function<void(UIObject*)>& each = nullptr) {
    std::vector<PagePart> parts;
    TextComposeState* state = nullptr;
    for (int i = 0; i < most; ++i) {
      UIObject* copy = nullptr;
      TextComposeState* next = nullptr;
      PagePart p{};
      p.rc = txtCompose(t, state, pageHeight, 0, 0, page, &copy, &next);
      if (copy) {
        txtComposedRange(copy, &p.top, &p.bottom);
        p.height = copy->height;
        p.store = txtComposedStore(copy);
        if (each) each(copy);
        UIOdestroy(copy);
      }
      txtFreeComposeState(t, state);
      state = next;
      parts.push_back(p);
      if (p.rc || !state) break;
    }
    txtFreeComposeState(t, state);
    return parts;
  }
};

class Compose : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    gWarnings = 0;
    txtSetComposeHooks(&kHooks);
    form(&page);
  }
  void TearDown() override {
    txtSetComposeHooks(nullptr);
    TextTest::TearDown();
  }
  TEXTOBJ* longText() {
    std::string lines;
    for (int i = 1; i <= 12; ++i) lines += "Line " + std::to_string(i) + "\r\n";
    TEXTOBJ* t = text(page, lines.c_str(), {0, 0, 4000, 600});
    t->store.mode = std::uint8_t(t->store.mode & ~kTsSizing);  // fixed size
    txtRelayoutAll(t);
    return t;
  }
  UIObject* page = nullptr;
};

TEST_F(Compose, WithFitHeightAndBreakableTheTextContinuesOnTheNextPage) {
  TEXTOBJ* t = longText();
  t->optionWord |= kToFitHeight | kToBreakable;
  std::int32_t w = 0, all = 0;
  esGetExtent(&t->store, 1, &w, &all);
  const std::vector<PagePart> parts = Composer().run(t, nullptr, all / 3 + 10);
  ASSERT_GE(parts.size(), 3u);
  EXPECT_EQ(0, parts[0].top);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(0, parts[i].rc) << i;
    if (i) EXPECT_EQ(parts[i - 1].bottom, parts[i].top) << "page " << i << " starts where the last stopped";
    EXPECT_GT(parts[i].bottom, parts[i].top) << i;
  }
  EXPECT_EQ(all, parts.back().bottom) << "every line placed";
  EXPECT_NE(&t->store, parts[0].store) << "composed on a copy of the store, not the object's own";
  EXPECT_EQ(0, gWarnings);
}

TEST_F(Compose, WithFitHeightButNotBreakableItIsRefused) {
  TEXTOBJ* t = longText();
  t->optionWord = (t->optionWord | kToFitHeight) & ~kToBreakable;
  const std::vector<PagePart> parts = Composer().run(t, nullptr, 500);
  ASSERT_EQ(1u, parts.size());
  EXPECT_EQ(kTxtDoesNotFit, parts[0].rc) << "placed on the next page whole";
}

TEST_F(Compose, WithoutFitHeightItKeepsItsHeightAndIsClippedWithOneWarning) {
  TEXTOBJ* t = longText();
  t->optionWord &= ~kToFitHeight;
  const std::vector<PagePart> parts = Composer().run(t, nullptr, 20000);
  ASSERT_EQ(1u, parts.size()) << "the text counts as ended";
  EXPECT_EQ(0, parts[0].rc);
  EXPECT_EQ(600, parts[0].height);
  EXPECT_EQ(1, gWarnings) << "Portions of the report are clipped out and will not print.";
}

TEST_F(Compose, ATextWithAFieldIsComposedOnASharedStoreAndTheDesignIsUnchanged) {
  TEXTOBJ* t = text(page, "Dear , welcome", {0, 0, 4000, 600});
  esMoveCaretTo(&t->store, 0, 5);
  ASSERT_EQ(0, txtInsertFieldObject(&t->store));
  t->optionWord |= kToFitHeight | kToBreakable;
  const std::string before = all(&t->store);
  const std::vector<PagePart> parts = Composer().run(t, nullptr, 20000);
  ASSERT_EQ(1u, parts.size());
  EXPECT_EQ(0, parts[0].rc);
  EXPECT_NE(&t->store, parts[0].store) << "a shared copy of the store";
  EXPECT_EQ(before, all(&t->store));
  ASSERT_TRUE(t->first);
  EXPECT_EQ(nullptr, t->first->next) << "the design keeps its one field";
  EXPECT_EQ(5, esMarkPosition(&t->store, 0));
  EXPECT_EQ(t, t->store.owner);
}

// Whether a text may be placed where the composer offers it: never with bit 31 of its flags or
// a Conditional setting for the other kind of page, not in too little room of a FitHeight
// container unless it can grow or break.
TEST_F(Compose, ThePlaceIsCheckedBeforeTheTextIsComposed) {
  UIObject* fitting = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  UICinsertChild(page, fitting, 1, nullptr, 0);
  std::uint16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(fitting, 54, &on));
  UIObject* fixed = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  UICinsertChild(page, fixed, 1, nullptr, 0);
  std::uint16_t off = 0;
  ASSERT_EQ(0, UIOputProperty(fixed, 54, &off));
  struct Case {
    const char* what;
    std::uint32_t objectFlags, conditional, options;
    UIObject* target;
    std::int32_t room;
    int answer;
  };
  const Case cases[] = {
      {"room enough", 0, 0, 0, fitting, 600, 0},
      {"too little room in a FitHeight container", 0, 0, 0, fitting, 500, 34049},
      {"too little room elsewhere: clipped there", 0, 0, 0, fixed, 500, 0},
      {"FitHeight grows", 0, 0, kToFitHeight, fitting, 500, 0},
      {"Breakable breaks", 0, 0, kToBreakable, fitting, 500, 0},
      {"no room at all", 0, 0, kToFitHeight, fitting, -1, 34049},
      {"bit 31 of the flags", 0x80000000u, 0, 0, fitting, 600, 34128},
      {"only on alternate pages", 0, 0x200, 0, fitting, 600, 34128},
      {"never on alternate pages", 0, 0x100, 0, fitting, 600, 0},
  };
  for (const Case& c : cases) {
    TEXTOBJ* t = text(page, "Some text", {0, 0, 4000, 600});
    t->objectFlags |= c.objectFlags;
    t->formFlags |= c.conditional;
    t->optionWord = (t->optionWord & ~(kToFitHeight | kToBreakable)) | c.options;
    EXPECT_EQ(c.answer, Can_Instantiate(t, c.target, c.room)) << c.what;
    UIObject* copy = nullptr;
    TextComposeState* next = nullptr;
    const int rc = txtCompose(t, nullptr, c.room, 0, 0, c.target, &copy, &next);
    if (c.answer) {
      EXPECT_EQ(c.answer, rc) << c.what << ": the composition is refused";
      EXPECT_EQ(nullptr, copy);
    }
    if (copy) UIOdestroy(copy);
    txtFreeComposeState(t, next);
    t->objectFlags &= ~c.objectFlags;
  }
}

}  // namespace textcompose_test

namespace textcompose_test {
// A text as a report's band holds it: its box, its extent and the lines published from it read
// the same after its copies were composed (on pages of room and with too little) as before.
TEST_F(Compose, TheDesignTextsBoundsAndLinesReadTheSameAfterComposingIt) {
  TEXTOBJ* t = text(page, "Blue words then plain words that wrap over the narrow box", {1440, 0, 1440 + 1500, 1200});
  t->optionWord |= kToFitHeight | kToBreakable;
  struct Seen {
    std::int32_t left, top, width, height, extentW, extentH;
    std::vector<std::string> lines;
    bool operator==(const Seen&) const = default;
  };
  const auto seen = [t] {
    Seen s{t->left, t->top, t->width, t->height, t->extentW, t->extentH, {}};
    EXPECT_EQ(0, txtExportLines(t, nullptr, nullptr, &s.lines));
    return s;
  };
  const Seen before = seen();
  ASSERT_GE(before.lines.size(), 3u) << "wraps over its box";
  for (std::int32_t room : {20000, 300}) {
    const std::vector<PagePart> parts = Composer().run(t, page, room);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(0, parts[0].rc) << room;
    const Seen after = seen();
    EXPECT_TRUE(before == after) << "room " << room << ": " << after.width << " x " << after.height << ", "
                                 << after.lines.size() << " lines";
  }
}
}  // namespace textcompose_test

namespace textcompose_test {
// Each copy of a text composed over pages publishes the lines its page shows: together they are
// the design text's lines, each once and in order.
TEST_F(Compose, EachCopyPublishesTheLinesItsPageShows) {
  TEXTOBJ* t = longText();
  t->optionWord |= kToFitHeight | kToBreakable;
  std::vector<std::string> design;
  ASSERT_EQ(0, txtExportLines(t, nullptr, nullptr, &design));
  ASSERT_EQ(13u, design.size()) << "twelve lines and the empty one after the last line end";
  std::int32_t w = 0, all = 0;
  esGetExtent(&t->store, 1, &w, &all);
  std::vector<std::vector<std::string>> pages;
  const std::vector<PagePart> parts = Composer().run(t, nullptr, all / 3 + 10, 10, [&](UIObject* copy) {
    pages.emplace_back();
    EXPECT_EQ(0, txtExportLines(copy, nullptr, nullptr, &pages.back()));
  });
  ASSERT_GE(pages.size(), 3u);
  std::vector<std::string> together;
  for (const std::vector<std::string>& lines : pages) {
    EXPECT_FALSE(lines.empty());
    EXPECT_LT(lines.size(), design.size());
    together.insert(together.end(), lines.begin(), lines.end());
  }
  EXPECT_EQ(design, together);
}
}  // namespace textcompose_test
