// The clipboard of a document's objects: what can be cut, copied or pasted, the clipboard file a
// copy writes (one object as itself, several as a group of clones) and reading it into a page.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "docfixture.h"
#include "coresvc/fastmem.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/selection.h"
#include "testsupport/child.h"


namespace clipboard_test {
using docfile_test::Bytes;

// Most tests go through memory: saveClip gives the bytes of a clip and loadClip reads them, so
// only calls such as FMcopyToClipboard and FDMpasteObjects need the system clipboard. Header
// numbers are read by offset and low byte first: the object count is at 58 and the class list
// starts at 60.
class Clipboard : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    // Silenced errors are still recorded: lastShown reads their codes afterwards from
    // prevErrorStack.
    app->errorStack.flags |= ERRSTACK_SILENT;
    // The system clipboard outlives a test, so a clip left by an earlier one would spoil the
    // checks that expect an empty clipboard, such as the 33883 for a paste.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  void TearDown() override {
    app->errorStack.flags &= ~ERRSTACK_SILENT;
    DocFileBase::TearDown();
  }
  UIManager* newOf(const char* cls) {
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo(cls)));
    docs.push_back(d);
    return d;
  }
  // The cast is unchecked, so the object passed must really be a FormObj; a write to selectState
  // or formFlags would otherwise land in foreign memory.
  static FormObj* placed(UIObject* o) { return static_cast<FormObj*>(o); }
  // This only adds to the selection, by setting the bit directly. Objects selected earlier stay
  // selected until a test clears their bit or calls FOBselectAll with zeros.
  static void select(std::initializer_list<UIObject*> objects) {
    for (UIObject* o : objects) placed(o)->selectState |= 0x1;
  }
  // The code of the last error shown, 0 when none was.
  DWORD lastShown() const {
    return app->prevErrorStack.count > 0 ? app->prevErrorStack.entries[app->prevErrorStack.count - 1].code : 0;
  }
  // What the clipboard holds in a format, empty when it holds nothing there.
  static Bytes clipboardData(UINT format) {
    // The handle stays the clipboard's property, so the bytes are copied out before CloseClipboard
    // and the handle is not freed. GlobalSize may round up, so the result can be longer than the
    // clip that was written.
    Bytes out;
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE h = GetClipboardData(format)) {
      out.resize(GlobalSize(h));
      std::memcpy(out.data(), GlobalLock(h), out.size());
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  // The code comes back through rc because intoMemory returns the bytes. Check rc first: bytes are
  // returned after a failed save as well.
  static Bytes saveClip(UIManager* d, std::vector<UIObject*> objects, int* rc) {
    return intoMemory([&](BIOSTRUCT* s) { *rc = FMsaveClipboardFile(d, s, int(objects.size()), objects.data()); });
  }
  // Reads a clipboard file into the target (or without one): the code, the object in *out.
  static int loadClip(UIManager* d, const Bytes& bytes, UIObject* target, UIObject** out) {
    return fromMemory(bytes, [&](BIOSTRUCT* s, bool*) { return FMloadClipboardFile(d, s, target, out); });
  }
  // The class names of a clipboard file's class list.
  static std::vector<std::string> classList(const Bytes& b) {
    // The list is a record with the tag 0xFFF0 at offset 60, holding a 16-bit count and then the
    // names, each ended by a zero byte. Another tag gives an empty result, which the tests catch
    // by asserting that the list is not empty.
    std::vector<std::string> out;
    if (b.size() < 66 || (b[60] | b[61] << 8) != 0xFFF0) return out;
    // The top bit of byte 63 tells the two forms apart. In the long form the count is at 66 and
    // the first name at 68, in the short form they are at 64 and 66.
    const std::size_t body = (b[63] & 0x80) ? 66 : 64;  // the long or the short record form
    const int count = b[body] | b[body + 1] << 8;
    std::size_t at = body + 2;
    for (int i = 0; i < count && at < b.size(); ++i) {
      out.emplace_back(reinterpret_cast<const char*>(&b[at]));
      // The step covers the name and its zero byte: "Field" at 68 puts the next name at 74.
      at += out.back().size() + 1;
    }
    return out;
  }
};

TEST_F(Clipboard, WhatASelectionAllowsToCutCopyOrPaste) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* a = add(page, "Box", "A");
  UIObject* b = add(page, "Box", "B");
  UIObject* group = add(page, "Group", "G");
  UIObject* inner = add(group, "Box", "Inner");
  UIObject* pageBreak = add(page, "PageBreak", "Break");
  struct Case {
    const char* what;
    std::vector<UIObject*> selected;
    // Bit i stands for selected[i], so 0x2 marks the second object and 0x3 the first two. A copy
    // mark is lost by setting 0x2000, a removal mark by clearing kFORemovable.
    std::uint32_t notCopyable, notRemovable;  // which selected objects lose the mark (by index bit)
    int cut, copy;
  };
  // The two marks count differently. One object that may not be copied refuses both cut and copy,
  // while a cut needs just one removable object among those selected: with 0x1 of two it is
  // allowed, with 0x3 it gives 33811 and the copy still goes through.
  const Case cases[] = {
      {"nothing selected", {}, 0, 0, 33819, 33819},
      {"one box: it goes as a form object", {a}, 0, 0, 0, 0},
      {"one box not copyable", {a}, 0x1, 0, 33811, 33812},
      {"one box not removable: copy only", {a}, 0, 0x1, 33811, 0},
      {"two boxes side by side", {a, b}, 0, 0, 0, 0},
      {"one of two not copyable", {a, b}, 0x2, 0, 33811, 33812},
      {"neither removable: copy only", {a, b}, 0, 0x3, 33811, 0},
      {"one of two removable", {a, b}, 0, 0x1, 0, 0},
      {"in different containers", {a, inner}, 0, 0, 33811, 33812},
      {"with a page break", {a, pageBreak}, 0, 0, 33811, 33812},
  };
  for (const Case& c : cases) {
    // Each row starts from unselected, copyable and removable objects, since the flags set for the
    // row before would otherwise carry over. The group is left out because no row selects or marks
    // it.
    for (UIObject* o : {a, b, inner, pageBreak}) {
      placed(o)->selectState &= ~0x1u;
      placed(o)->formFlags = (placed(o)->formFlags | kFORemovable) & ~0x2000u;
    }
    for (std::size_t i = 0; i < c.selected.size(); ++i) {
      select({c.selected[i]});
      if (c.notCopyable & (1u << i)) placed(c.selected[i])->formFlags |= 0x2000;
      if (c.notRemovable & (1u << i)) placed(c.selected[i])->formFlags &= ~kFORemovable;
    }
    // The second argument is the action asked about: 0 for cut, 1 for copy, 2 for paste. The
    // answer is 0 when it is allowed, otherwise the code of the refusal.
    EXPECT_EQ(c.cut, FMcutCopyPaste(d, 0)) << c.what;
    EXPECT_EQ(c.copy, FMcutCopyPaste(d, 1)) << c.what;
  }
  // Paste with nothing selected goes to the current page, which embeds nothing from the clipboard.
  for (UIObject* o : {a, b, inner, pageBreak}) placed(o)->selectState &= ~0x1u;
  // This rests on the clipboard emptied in SetUp; with a copied box on it the same question is
  // answered with 0.
  EXPECT_EQ(33883, FMcutCopyPaste(d, 2));
  // Run mode without an active object.
  FMrecord(d)->runState |= kFMRunMode;
  // The boxes are unselected by now, so copy answers as it does for an empty selection, while
  // paste has a refusal of its own, different from the 33883 of an empty clipboard.
  EXPECT_EQ(33819, FMcutCopyPaste(d, 1));
  EXPECT_EQ(33813, FMcutCopyPaste(d, 2));
  FMrecord(d)->runState &= ~kFMRunMode;

  // Bands of a report: an empty band alone has nothing to copy; a band first among more than
  // two is refused.
  UIManager* r = newOf("Report");
  UIObject* band = add(r, "Band", "Record");
  UIObject* other = add(r, "Band", "Other");
  UIObject* field = add(other, "Field", "F");
  select({band});
  EXPECT_EQ(33819, FMcutCopyPaste(r, 1));
  // The empty band is still selected from the step before, which makes three selected objects:
  // band, other and field.
  select({other, field});
  EXPECT_EQ(33812, FMcutCopyPaste(r, 1)) << "three with a band first";
}

TEST_F(Clipboard, CopyingTwoFieldsWritesOneGroupThatPastesApart) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* one = add(page, "Field", "One");
  UIObject* two = add(page, "Field", "Two");
  UIObject* outside = add(page, "Field", "Outside");
  one->left = 1440, one->top = 720, one->width = 1440, one->height = 360;
  two->left = 1440, two->top = 1440, two->width = 1440, two->height = 360;
  // Tab links set by the designer (not the tab-order cache a new object drops).
  placed(one)->nextTab = two;
  // The link from the second field leads out of the selection on purpose: the paste must keep the
  // link between the two fields and drop this one.
  placed(two)->prevTab = one;
  placed(two)->nextTab = outside;
  placed(one)->formFlags |= 0x8000;
  placed(two)->formFlags |= 0x8000 | kFOTabTarget;
  select({one, two});
  ClearErrorStack(app);
  ASSERT_EQ(0, FMcopyToClipboard(d, 1, nullptr));
  // The picture of the two and the clipboard file, the source objects as they were.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  // These bytes are kept for the paste further down, so that step reads what really went onto the
  // clipboard.
  const Bytes clip = clipboardData(FMclipboardFormat(1));
  ASSERT_GE(clip.size(), 66u);
  // The 23 bytes are the 22 letters and spaces of the signature and its closing zero.
  EXPECT_EQ(0, std::memcmp(clip.data(), "Kaldorn Clipboard File", 23));
  // The number at 50 equals the offset at which classList finds the first record.
  EXPECT_EQ(60, clip[50] | clip[51] << 8);
  EXPECT_EQ(3, clip[58] | clip[59] << 8) << "the group and its two clones";
  const std::vector<std::string> classes = classList(clip);
  ASSERT_FALSE(classes.empty());
  EXPECT_EQ("Group", classes[0]);
  EXPECT_NE(std::find(classes.begin(), classes.end(), "Field"), classes.end());
  // To write several objects, the copy puts clones into a temporary group. These checks make sure
  // that the work leaves no trace: the tab links are unchanged, no twin pointer remains and the
  // page has its three fields and no group.
  EXPECT_EQ(two, placed(one)->nextTab);
  EXPECT_EQ(outside, placed(two)->nextTab);
  EXPECT_EQ(nullptr, placed(one)->twin);
  EXPECT_EQ(std::vector<UIObject*>({one, two, outside}), children(page)) << "the group is gone again";

  // Read into a second page: two fields and no group, their tab links inside the clip only.
  UIObject* second = FormPageAdd(d);
  UIObject* pasted = nullptr;
  ASSERT_EQ(0, loadClip(d, clip, second, &pasted));
  // A dissolved group can't be handed back, so the caller gets the target page and must look for
  // the new objects among its children.
  EXPECT_EQ(second, pasted) << "the group dissolved into its target";
  const std::vector<UIObject*> got = children(second);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ("Field", std::string(got[0]->cls->className));
  EXPECT_EQ("Field", std::string(got[1]->cls->className));
  EXPECT_EQ(got[1], placed(got[0])->nextTab);
  EXPECT_EQ(got[0], placed(got[1])->prevTab);
  EXPECT_EQ(nullptr, placed(got[1])->nextTab) << "the field outside the clip was not copied";
  // Only the distance is checked, 1440 - 720 = 720, because the pair as a whole may be moved when
  // it is pasted.
  EXPECT_EQ(720, got[1]->top - got[0]->top) << "their places to each other kept";
  EXPECT_TRUE(placed(got[0])->selectState & 0x1);
  EXPECT_TRUE(FMrecord(d)->state & kFMStNeedsCompile);
}

TEST_F(Clipboard, OneObjectIsWrittenAsItselfAndDamagedClipsAreRefused) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* field = add(page, "Field", "Alone");
  field->width = 2000;
  int rc = -1;
  const Bytes clip = saveClip(d, {field}, &rc);
  ASSERT_EQ(0, rc);
  EXPECT_EQ(1, clip[58] | clip[59] << 8);
  const std::vector<std::string> classes = classList(clip);
  ASSERT_FALSE(classes.empty());
  EXPECT_EQ("Field", classes[0]) << "no group for one object";
  UIObject* read = nullptr;
  // Without a target the object read belongs to no container, so the test has to destroy it
  // itself.
  ASSERT_EQ(0, loadClip(d, clip, nullptr, &read));
  ASSERT_TRUE(read);
  EXPECT_EQ("Field", std::string(read->cls->className));
  EXPECT_EQ(2000, read->width);
  EXPECT_EQ(nullptr, read->container);
  UIOdestroy(read);

  struct Damage {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  // This is where the first class name begins, the same place classList computes as body + 2.
  // Writing 'Q' there turns "Field" into "Qield", which no class is called.
  const std::size_t nameAt = (clip[63] & 0x80) ? 68 : 66;
  // Each row changes one byte of a good clip. Putting 0x01 at 60 turns the tag 0xFFF0 into 0xFF01,
  // so the class list is no longer recognised.
  for (const Damage& g : {Damage{"no objects", 58, 0}, Damage{"another signature", 0, 'X'},
                          Damage{"no class list", 60, 0x01}, Damage{"an unknown class", nameAt, 'Q'}}) {
    Bytes bad = clip;
    bad[g.at] = g.value;
    if (g.at == 58) bad[59] = 0;
    // A pointer that is not null shows that the loader itself clears the result when it refuses a
    // clip.
    UIObject* none = reinterpret_cast<UIObject*>(1);
    EXPECT_EQ(33918, loadClip(d, bad, page, &none)) << g.what;
    EXPECT_EQ(nullptr, none) << g.what;
  }
  // The cuts fall inside the 60-byte header, inside the class list record, halfway through and
  // just before the end. The code may depend on where reading stops, so any error will do.
  for (std::size_t cut : {std::size_t(30), std::size_t(64), clip.size() / 2, clip.size() - 3}) {
    Bytes shorter(clip.begin(), clip.begin() + long(cut));
    UIObject* none = nullptr;
    EXPECT_NE(0, loadClip(d, shorter, page, &none)) << cut;
    EXPECT_EQ(nullptr, none);
  }
  EXPECT_EQ(std::vector<UIObject*>({field}), children(page)) << "nothing half-read was left in the page";
}

TEST_F(Clipboard, WhereAPastedObjectMayGo) {
  UIManager* form = newDocument();
  UIObject* page = FormPageAdd(form);
  UIObject* box = add(page, "Box", "Box");
  UIManager* report = newOf("Report");
  UIObject* band = add(report, "Band", "Record");
  struct Case {
    const char* what;
    UIManager* into;
    UIObject* target;
    const char* cls;
    int code;
    const char* text;  // the refusal's text, or null
  };
  // The first three rows are refused with codes of their own. The last two share 33813 and differ
  // only in the text, which is why that is compared too.
  const Case cases[] = {
      {"a page into a report", report, band, "Page", 33843, nullptr},
      {"a page onto a box", form, box, "Page", 33844, nullptr},
      {"a notebook page outside a notebook", form, page, "NotePage", 33881, nullptr},
      {"a button into a report", report, band, "Button", 33813, "Pasted from Clipboard is not allowed in a report."},
      {"a page break into a form", form, page, "PageBreak", 33813, "Pasted from Clipboard is not allowed in a form."},
  };
  for (const Case& c : cases) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(c.cls));
    UIOputName(o, "Pasted");
    ClearErrorStack(app);
    UIObject* result = nullptr;
    EXPECT_EQ(c.code, FMinsertPastedObject(c.into, c.target, o, 0, &result)) << c.what;
    EXPECT_EQ(nullptr, result) << c.what;
    EXPECT_EQ(DWORD(c.code), lastShown()) << c.what;
    if (c.text && app->prevErrorStack.count > 0)
      EXPECT_STREQ(c.text, app->prevErrorStack.entries[app->prevErrorStack.count - 1].text) << c.what;
  }
  // A box lands at the last mouse position, inside the page.
  UIObject* pasted = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  pasted->width = 720;
  pasted->height = 720;
  // The mouse position becomes the top left corner. It is kept unchanged only if the whole box
  // fits, so the page must be at least 2880 + 720 = 3600 wide and 1440 + 720 = 2160 high.
  FMrecord(form)->lastMouse = LongPoint{2880, 1440};
  UIObject* result = nullptr;
  ASSERT_EQ(0, FMinsertPastedObject(form, page, pasted, 0, &result));
  EXPECT_EQ(pasted, result);
  EXPECT_EQ(page, pasted->container);
  EXPECT_EQ(2880, pasted->left);
  EXPECT_EQ(1440, pasted->top);
  EXPECT_TRUE(placed(pasted)->selectState & 0x1);
  // This point is outside on both axes. The box is pulled back until its right edge meets the
  // page's, at page width - 720, and its top rises no higher than 0.
  FMrecord(form)->lastMouse = LongPoint{page->width * 2, -500};
  UIObject* clamped = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  clamped->width = 720;
  clamped->height = 720;
  ASSERT_EQ(0, FMinsertPastedObject(form, page, clamped, 0, &result));
  EXPECT_EQ(page->width - 720, clamped->left);
  EXPECT_EQ(0, clamped->top);
}

TEST_F(Clipboard, CopyingABandCopiesWhatIsInIt) {
  UIManager* r = newOf("Report");
  UIObject* band = add(r, "Band", "Record");
  UIObject* a = add(band, "Box", "A");
  UIObject* b = add(band, "Line", "B");
  a->left = 100;
  b->left = 300;
  int rc = -1;
  const Bytes clip = saveClip(r, {band}, &rc);
  ASSERT_EQ(0, rc);
  // The three are a group and clones of the box and the line; the band gives its contents but
  // isn't counted.
  EXPECT_EQ(3, clip[58] | clip[59] << 8);
  const std::vector<std::string> classes = classList(clip);
  EXPECT_EQ(std::find(classes.begin(), classes.end(), "Band"), classes.end()) << "the band itself is not copied";
  UIObject* group = nullptr;
  ASSERT_EQ(0, loadClip(r, clip, nullptr, &group));
  ASSERT_TRUE(group);
  EXPECT_EQ("Group", std::string(group->cls->className));
  const std::vector<UIObject*> inside = children(group);
  ASSERT_EQ(2u, inside.size());
  // 300 - 100 = 200: the distance between the two survives, whatever place the group gives them.
  EXPECT_EQ(200, inside[1]->left - inside[0]->left);
  UIOdestroy(group);
  EXPECT_EQ(std::vector<UIObject*>({a, b}), children(band));
}

// In design the copied objects go into the container of the first selected object (a band
// selected first takes them itself), or with nothing selected into the page or the first band;
// a report refuses a button and keeps what it had.
TEST_F(Clipboard, ADesignPastesTheCopiedObjectsBesideTheSelection) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* box = add(page, "Box", "A");
  UIObject* button = add(page, "Button", "Go");
  box->width = button->width = 720, box->height = button->height = 360;
  UIManager* r = newOf("Report");
  UIObject* band = add(r, "Band", "Record");
  UIObject* field = add(band, "Field", "F");
  field->width = 1440, field->height = 360;
  band->width = 10000, band->height = 2000;
  // This has to run before the first copy. The paste itself answers -1 for an empty clipboard,
  // while the question whether a paste is allowed answers 33883.
  EXPECT_EQ(-1, FDMpasteObjects(d)) << "nothing on the clipboard";
  EXPECT_EQ(33883, FMcutCopyPaste(d, 2));

  select({box});
  ASSERT_EQ(0, FMcopyToClipboard(d, 1, nullptr));
  EXPECT_EQ(0, FMcutCopyPaste(d, 2));
  ASSERT_EQ(0, FDMpasteObjects(d));
  std::vector<UIObject*> got = children(page);
  // The three are the box, the button and the pasted box, which comes last; the checks below rely
  // on that order.
  ASSERT_EQ(3u, got.size());
  EXPECT_STREQ("Box", got.back()->cls->className);
  EXPECT_FALSE(placed(box)->selectState & 0x1) << "the pasted box is selected in place of the source";
  EXPECT_TRUE(placed(got.back())->selectState & 0x1);
  placed(got.back())->selectState &= ~0x1u;
  EXPECT_EQ(0, FMcutCopyPaste(d, 2)) << "nothing selected: into the current page";
  ASSERT_EQ(0, FDMpasteObjects(d));
  EXPECT_EQ(4u, children(page).size());

  struct Case {
    const char* what;
    UIObject* selected;
  } cases[] = {{"a field of the band selected", field}, {"the band selected", band}, {"nothing selected", nullptr}};
  // The band starts with its one field and each row adds a box, so the count goes 2, 3, 4. A paste
  // leaves the clip on the clipboard, and the one copied from the form serves all three rows.
  std::size_t expected = 1;
  for (const Case& c : cases) {
    // Called with zeros, this clears the selection. It is needed in each row because a pasted
    // object is left selected and would decide where the next one goes.
    FOBselectAll(r, 0, 0);
    if (c.selected) select({c.selected});
    EXPECT_EQ(0, FMcutCopyPaste(r, 2)) << c.what;
    ASSERT_EQ(0, FDMpasteObjects(r)) << c.what;
    EXPECT_EQ(++expected, children(band).size()) << c.what;
    EXPECT_EQ(band, children(band).back()->container);
  }
  // The box pasted last is still selected, and copying it along with the button would make a group
  // of two instead of a clip of the button alone.
  for (UIObject* o : children(page)) placed(o)->selectState &= ~0x1u;
  select({button});
  ASSERT_EQ(0, FMcopyToClipboard(d, 1, nullptr));
  FOBselectAll(r, 0, 0);
  EXPECT_EQ(33813, FDMpasteObjects(r)) << "no button in a report";
  EXPECT_EQ(expected, children(band).size());
}

TEST_F(Clipboard, ACopyInARunningFormWritesEveryClassOfTheObjectsItHolds) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* box = add(page, "Box", "Outer");
  box->width = 2880, box->height = 1440;
  UIObject* inner = add(box, "Ellipse", "Inner");
  inner->left = 100, inner->width = 700, inner->height = 500;
  UIObject* line = add(inner, "Line", "Deep");
  line->left = 300, line->top = 200, line->width = 100, line->height = 100;
  // Run mode is switched on only around the save and off again before the first assertion, so a
  // failed check can't leave the form running. The box is passed directly, so no active object is
  // needed.
  FMrecord(d)->runState |= kFMRunMode;
  int rc = -1;
  const Bytes clip = saveClip(d, {box}, &rc);
  FMrecord(d)->runState &= ~kFMRunMode;
  ASSERT_EQ(0, rc);
  // A single object brings what is nested in it: box, ellipse and line make three, with no group
  // added.
  EXPECT_EQ(3, clip[58] | clip[59] << 8) << "the box and the two objects inside it";
  const std::vector<std::string> classes = classList(clip);
  for (const char* cls : {"Box", "Ellipse", "Line"})
    EXPECT_NE(std::find(classes.begin(), classes.end(), cls), classes.end()) << cls;
  // The clip reads back whole.
  UIObject* read = nullptr;
  ASSERT_EQ(0, loadClip(d, clip, nullptr, &read));
  ASSERT_TRUE(read);
  EXPECT_EQ("Box", std::string(read->cls->className));
  const std::vector<UIObject*> got = children(read);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("Ellipse", std::string(got[0]->cls->className));
  EXPECT_EQ(100, got[0]->left);
  ASSERT_EQ(1u, children(got[0]).size());
  EXPECT_EQ("Line", std::string(children(got[0])[0]->cls->className));
  UIOdestroy(read);
}

// The other process's half of the test between processes: it keeps the clipboard as it finds it
// and pastes what is there into a page of its own form.
class ClipboardChild : public Clipboard {
 protected:
  // This calls the base SetUp and skips that of Clipboard, which would empty the clipboard and
  // destroy the clip that the other process left there.
  void SetUp() override {
    DocFileBase::SetUp();
    app->errorStack.flags |= ERRSTACK_SILENT;
  }
};
TEST_F(ClipboardChild, PastesWhatAnotherProcessCopied) {
  // In an ordinary run nobody has prepared the clipboard, so the test skips itself unless the
  // starting process sets the variable.
  if (!std::getenv("VR_FORMCLIP_CHILD")) GTEST_SKIP() << "run by Clipboard.ACopyInOneProcessPastesInAnother";
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  // FMclipboardFormat must give the same number in both processes; otherwise nothing is found
  // under it and the size check fails.
  const Bytes clip = clipboardData(FMclipboardFormat(1));
  ASSERT_GE(clip.size(), 66u) << "the other process's clip is on the clipboard";
  UIObject* pasted = nullptr;
  ASSERT_EQ(0, fromMemory(clip, [&](BIOSTRUCT* s, bool*) { return FMLoadNativeObject(d, s, page, &pasted); }));
  const std::vector<UIObject*> got = children(page);
  ASSERT_EQ(2u, got.size());
  char one[64] = {}, two[64] = {};
  UIOgetName(got[0], one);
  UIOgetName(got[1], two);
  EXPECT_STREQ("One", one);
  EXPECT_STREQ("Two", two);
  EXPECT_EQ(720, got[1]->top - got[0]->top);
  EXPECT_EQ(1440, got[0]->width);
}

TEST_F(Clipboard, ACopyInOneProcessPastesInAnother) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* one = add(page, "Field", "One");
  UIObject* two = add(page, "Field", "Two");
  one->left = 1440, one->top = 720, one->width = 1440, one->height = 360;
  two->left = 1440, two->top = 1440, two->width = 1440, two->height = 360;
  select({one, two});
  ASSERT_EQ(0, FMcopyToClipboard(d, 1, nullptr));
  // The test name and the variable are plain strings that the compiler can't check against the
  // child's code. Keep them in step when renaming: a gtest run in which the test is skipped, or
  // none matches, can also end with 0.
  pid_t child = testsupport::StartSelf("ClipboardChild.PastesWhatAnotherProcessCopied", {"VR_FORMCLIP_CHILD=1"});
  ASSERT_GT(child, 0);
  // Waiting here keeps the copying process and its document alive until the child has read the
  // clipboard.
  EXPECT_EQ(0, testsupport::WaitChild(child)) << "the other process pasted the two fields";
}
}  // namespace clipboard_test
namespace clipboard_test {

// A clip of boxes nested n deep, made from the clip of three: the middle box's record repeated
// with its numbers (its own twice, its file number, its container's, its first child's) set for
// each depth, and the object count of the clip.
class ClipNesting : public Clipboard {
 protected:
  static Bytes nestedClip(UIManager* d, UIObject* page, std::size_t n);
};
// Three real boxes are saved, and the middle one serves as the pattern because it has both a
// container and a child, so all its links are filled in. The boxes are removed from the page and
// destroyed before the clip is built, which leaves the page as it was.
Bytes ClipNesting::nestedClip(UIManager* d, UIObject* page, std::size_t n) {
  UIObject* top = add(page, "Box");
  UIObject* c = top;
  for (int k = 1; k < 3; ++k) c = add(c, "Box");
  int rc = -1;
  const Bytes clip = saveClip(d, {top}, &rc);
  UICremoveObject(page, top);
  UIOdestroy(top);
  EXPECT_EQ(3, docfile_test::u16(clip, 58));
  // The object records follow the class list and the methods; each box's is 128 bytes.
  std::size_t at = 60;
  // The search begins after the header and stops at the four bytes that open the first object
  // record. All before that point is copied unchanged.
  while (at + 4 < clip.size() && !(clip[at] == 0x00 && clip[at + 1] == 0xFF && clip[at + 2] == 0x00 && clip[at + 3] == 0x80))
    ++at;
  const std::size_t record = 128;
  EXPECT_LE(at + 3 * record, clip.size());
  const Bytes middle(clip.begin() + long(at + record), clip.begin() + long(at + 2 * record));
  // These checks confirm the offsets before they are written to: in the middle record the file
  // number at 20 is 2, the container's at 10 is 1 and the first child's at 52 is 3.
  EXPECT_EQ(2, docfile_test::u16(middle, 20));
  EXPECT_EQ(1, docfile_test::u16(middle, 10));
  EXPECT_EQ(3, docfile_test::u16(middle, 52));
  // Numbers are stored in 16 bits, low byte first, and higher bits are lost. The largest one
  // written is n + 2, so n must not exceed 65533; 60000 fits.
  auto put16 = [](Bytes& b, std::size_t o, std::uint32_t v) {
    b[o] = std::uint8_t(v);
    b[o + 1] = std::uint8_t(v >> 8);
  };
  Bytes out(clip.begin(), clip.begin() + long(at));
  for (std::size_t k = 0; k < n; ++k) {
    Bytes r = middle;
    const std::uint32_t number = std::uint32_t(k + 1);
    // With n = 65 the first record gets file number 1, container 0 and child 2, and its own
    // number, 3, at both 8 and 72. The last gets file number 65, container 64 and child 0, which
    // ends the chain.
    put16(r, 8, number + 2);
    put16(r, 72, number + 2);
    put16(r, 20, number);
    put16(r, 10, number - 1);
    put16(r, 52, k + 1 < n ? number + 1 : 0);
    out.insert(out.end(), r.begin(), r.end());
  }
  // What follows the three original records is kept, and the count in the header is then set to
  // the number of records really written.
  out.insert(out.end(), clip.begin() + long(at + 3 * record), clip.end());
  put16(out, 58, std::uint32_t(n));
  return out;
}

// A clip nests no deeper than a document file may: 65 nested boxes (64 below the first) read,
// 66 and 60 000 are refused as damaged, without a stack overflow, and nothing is left behind.
TEST_F(ClipNesting, AClipNestedDeeperThanTheBoundIsRefused) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* read = nullptr;
  // 65 and 66 lie on either side of the bound, so a limit that is off by one fails one of the two
  // checks.
  ASSERT_EQ(0, loadClip(d, nestedClip(d, page, 65), nullptr, &read));
  ASSERT_TRUE(read);
  UIOdestroy(read);
  for (std::size_t n : {std::size_t(66), std::size_t(60000)}) {
    UIObject* none = nullptr;
    EXPECT_EQ(33918, loadClip(d, nestedClip(d, page, n), nullptr, &none)) << n;
    EXPECT_EQ(nullptr, none) << n;
  }
  EXPECT_TRUE(children(page).empty());
}

}  // namespace clipboard_test
