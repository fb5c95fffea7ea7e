// Placed objects beyond their records: the properties they handle themselves, their
// notifications, hit test, destroy while a method runs, detaching from the form, the notices
// they pass among themselves, their boxes and the grey design frame, and the document's error
// bracket.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/tablelink.h"
#include "docfixture.h"
#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/shapes.h"
#include "maker/txtlist.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "uidriver/uidriver.h"

struct APNotifyInfo {
  LONG source, detail, object, extra;
};
SRVAPI void APNregisterFct(APInfo* app, HINSTANCE instance, HWND window, int kind,
                           void (*callback)(APNotifyInfo*, HWND));
SRVAPI void APNunregisterAll(APInfo* app, HINSTANCE instance, HWND window);

namespace placed_ops_test {
using layoutrt::CachesGoingBatch;
using layoutrt::CopiesTeardown;
struct Heard {
  int kind;
  APNotifyInfo info;
};
std::vector<Heard> gHeard;
template <int K>
void listen(APNotifyInfo* info, HWND) {
  gHeard.push_back({K, *info});
}

class PlacedOps : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    gHeard.clear();
    APNregisterFct(app, GetModuleHandleA(nullptr), desk->window(), 4, listen<4>);
    APNregisterFct(app, GetModuleHandleA(nullptr), desk->window(), 5, listen<5>);
    APNregisterFct(app, GetModuleHandleA(nullptr), desk->window(), 7, listen<7>);
    APNregisterFct(app, GetModuleHandleA(nullptr), desk->window(), 11, listen<11>);
  }
  void TearDown() override {
    APNunregisterAll(app, GetModuleHandleA(nullptr), desk->window());
    DocFileBase::TearDown();
  }
  // A form with a page of the document's page size.
  UIManager* form(UIObject** page) {
    UIManager* d = newDocument();
    *page = FormPageAdd(d);
    return d;
  }
  static FormObj* placed(UIObject* o) { return static_cast<FormObj*>(o); }
  static int heardOf(int kind, std::uint32_t property = 0) {
    int n = 0;
    for (const Heard& h : gHeard)
      if (h.kind == kind && (!property || std::uint32_t(h.info.extra) == property)) ++n;
    return n;
  }
  std::string writeList(const char* text) { return writeScratch("tips", ".vnr", text); }
  // A new form shown in a window of its own of the given size (the test desktop is hidden):
  // the form's window, its frame in *frame.
  HWND shownForm(int width, int height, UIManager** form, HWND* frame) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    if (!d) return nullptr;
    docs.push_back(d);
    *form = d;
    *frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    HWND window = *frame ? CreateFormMgrWindow(*frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr) : nullptr;
    if (window) UpdateWindow(window);
    return window;
  }
};

TEST_F(PlacedOps, PositionAndSizeMoveTheObjectOrAreRefused) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* box = add(page, "Box", "Box1");
  LongRect start{1440, 720, 1440 + 2880, 720 + 1440};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, box, &start);
  LongPoint size{-1, 100};
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(box, 32, &size));
  EXPECT_EQ(2880, box->width);
  EXPECT_EQ(1440, box->height) << "unchanged";
  EXPECT_EQ(0, heardOf(11, 32));
  size = {2000, 500};
  EXPECT_EQ(0, UIOputProperty(box, 32, &size));
  EXPECT_EQ(2000, box->width);
  EXPECT_EQ(500, box->height);
  EXPECT_EQ(1440, box->left) << "resized from the bottom-right corner";
  LongPoint at{300, 400};
  EXPECT_EQ(0, UIOputProperty(box, 31, &at));
  EXPECT_EQ(300, box->left);
  EXPECT_EQ(400, box->top);
  EXPECT_EQ(2000, box->width);
  LongPoint back{};
  EXPECT_EQ(0, UIOgetProperty(box, 31, &back));
  EXPECT_EQ(300, back.x);
  EXPECT_EQ(1, heardOf(11, 32));
  EXPECT_EQ(1, heardOf(11, 31));
  EXPECT_EQ(0u, FMrecord(d)->interactionFlags & 0x8) << "the resize state is restored";
  EXPECT_EQ(nullptr, FMrecord(d)->mouseObject);
  // A form that holds its notifications back sends none.
  FMrecord(d)->state |= kFMStNotifyHeld;
  gHeard.clear();
  at = {0, 0};
  EXPECT_EQ(0, UIOputProperty(box, 31, &at));
  EXPECT_EQ(0, heardOf(11));
}

TEST_F(PlacedOps, TabLinksByObjectAndByName) {
  UIObject* page = nullptr;
  form(&page);
  FormObj* a = placed(add(page, "Button", "A"));
  FormObj* b = placed(add(page, "Button", "B"));
  FormObj* c = placed(add(page, "Button", "C"));
  FormObj* plain = placed(add(page, "Box", "Plain"));
  for (FormObj* o : {a, b, c}) o->formFlags |= kFOTabStop;
  std::uint32_t target = UIOhandle(b);
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(plain, 253, &target)) << "not a tab stop";
  target = UIOhandle(plain);
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(a, 253, &target)) << "the target is not a tab stop";
  target = UIOhandle(b);
  ASSERT_EQ(0, UIOputProperty(a, 253, &target));
  EXPECT_EQ(b, a->nextTab);
  EXPECT_EQ(a, b->prevTab);
  EXPECT_EQ(0x8000u, a->formFlags & 0x8000);
  EXPECT_EQ(kFOTabTarget, b->formFlags & kFOTabTarget);
  // Re-pointed to C: B loses its mark and its back link.
  target = UIOhandle(c);
  ASSERT_EQ(0, UIOputProperty(a, 253, &target));
  EXPECT_EQ(nullptr, b->prevTab);
  EXPECT_EQ(0u, b->formFlags & kFOTabTarget);
  EXPECT_EQ(a, c->prevTab);
  EXPECT_EQ(kFOTabTarget, c->formFlags & kFOTabTarget);
  std::uint32_t got = 0;
  EXPECT_EQ(0, UIOgetProperty(a, 253, &got));
  EXPECT_EQ(UIOhandle(c), got);
  target = 0;
  ASSERT_EQ(0, UIOputProperty(a, 253, &target));
  EXPECT_EQ(0u, a->formFlags & 0x8000) << "no target, no mark";
  // By name: the nearest container holding the name first, then anywhere in the form.
  UIObject* group = add(page, "Box", "Group");
  FormObj* inner = placed(add(group, "Button", "Twin"));
  FormObj* outer = placed(add(page, "Button", "Twin"));
  FormObj* mover = placed(add(group, "Button", "Mover"));
  for (FormObj* o : {inner, outer, mover}) o->formFlags |= kFOTabStop;
  char name[256] = "Twin";
  ASSERT_EQ(0, UIOputProperty(mover, 255, name));
  EXPECT_EQ(inner, mover->nextTab);
  ASSERT_EQ(0, UIOgetProperty(mover, 255, name));
  EXPECT_NE(nullptr, std::strstr(name, "Group.Twin")) << name;
  std::strcpy(name, "B");
  ASSERT_EQ(0, UIOputProperty(mover, 255, name)) << "found in the page";
  EXPECT_EQ(b, mover->nextTab);
  EXPECT_EQ(nullptr, inner->prevTab);
  std::strcpy(name, "Nobody");
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(mover, 255, name));
  EXPECT_EQ(nullptr, mover->nextTab) << "the old link is gone";
  EXPECT_EQ(nullptr, b->prevTab);
  std::strcpy(name, "Plain");
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(mover, 255, name)) << "not a tab stop";
  EXPECT_EQ(kPRCannotAccess, UIOgetProperty(plain, 255, name));
}

TEST_F(PlacedOps, SelectableConditionalToolTipsAndBorders) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormObj* box = placed(add(page, "Box", "Box1"));
  std::int16_t yes = 1, no = 0;
  ASSERT_EQ(0, UIOputProperty(box, 217, &yes));
  EXPECT_EQ(1u, box->selectState & 0x1);
  EXPECT_EQ(1, heardOf(5));
  ASSERT_EQ(0, UIOputProperty(box, 159, &no));
  EXPECT_EQ(0u, box->selectState & 0x1) << "no longer selectable: deselected";
  EXPECT_EQ(0u, box->formFlags & kFOSelectable);
  std::int16_t out = 1;
  ASSERT_EQ(0, UIOgetProperty(box, 159, &out));
  EXPECT_EQ(0, out);
  ASSERT_EQ(0, UIOputProperty(box, 159, &yes));
  EXPECT_EQ(kFOSelectable, box->formFlags & kFOSelectable);
  // Conditional: stored in the flags; read only inside a report's band.
  std::uint16_t conditional = 0x300;
  ASSERT_EQ(0, UIOputProperty(box, 66, &conditional));
  EXPECT_EQ(0x300u, box->formFlags & 0x300);
  conditional = 0x100;
  ASSERT_EQ(0, UIOputProperty(box, 66, &conditional));
  EXPECT_EQ(0x100u, box->formFlags & 0x300);
  EXPECT_EQ(kPRCannotAccess, UIOgetProperty(box, 66, &conditional)) << "on a form";
  // The tooltip text follows the string id; a text given while an id is set is ignored.
  std::int32_t id = -1;
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(box, 294, &id));
  char list[] = "VNR1\n12=Shows the order\n";
  std::string path = writeList(list);
  char file[300];
  std::snprintf(file, sizeof file, "%s", path.c_str());
  ASSERT_EQ(0, UIOputProperty(d, 292, file));
  id = 12;
  ASSERT_EQ(0, UIOputProperty(box, 294, &id));
  EXPECT_STREQ("Shows the order", box->tooltipText);
  char text[256] = "Typed over";
  EXPECT_EQ(0, UIOputProperty(box, 290, text));
  EXPECT_STREQ("Shows the order", box->tooltipText);
  std::int32_t gotId = 0;
  ASSERT_EQ(0, UIOgetProperty(box, 294, &gotId));
  EXPECT_EQ(12, gotId);
  // Reading the list again gives every object its text.
  std::free(box->tooltipText);
  box->tooltipText = nullptr;
  EXPECT_EQ(0, FMSetSLIDTextAll(d));
  EXPECT_STREQ("Shows the order", box->tooltipText);
  // An id the list does not hold is shown, not fatal.
  ClearErrorStack(app);
  app->errorStack.flags |= ERRSTACK_SILENT;
  id = 13;
  EXPECT_EQ(0, UIOputProperty(box, 294, &id));
  EXPECT_EQ(1, app->prevErrorStack.count);
  // Without a frame the borders are 0.
  for (std::uint32_t border : {267u, 268u, 269u, 270u}) {
    std::int32_t inset = -5;
    ASSERT_EQ(0, UIOgetProperty(box, border, &inset)) << border;
    EXPECT_EQ(0, inset) << border;
  }
}

TEST_F(PlacedOps, HitTestDestroyWhileInUseDetachAndNotices) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* group = add(page, "Box", "Group");
  LongRect r{1000, 1000, 5000, 5000};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, group, &r);
  UIObject* inside = add(group, "Button", "Inside");
  LongRect ri{100, 100, 900, 900};
  UIop<UICsetChildBoundsOp>(group, kSlotSetChildBounds)(group, inside, &ri);
  auto hit = [&](LongPoint p) { return UIop<UIOhitTestOp>(group, kSlotHitTest)(group, p); };
  FMrecord(d)->displayFlags &= ~0x8000u;
  EXPECT_EQ(nullptr, hit({500, 500})) << "outside";
  EXPECT_EQ(inside, hit({1500, 1500})) << "the child under the point";
  placed(group)->selectState |= 0x1;
  EXPECT_EQ(group, hit({1500, 1500})) << "a selected object answers for itself";
  placed(group)->formFlags |= kFOTabTarget;
  EXPECT_EQ(inside, hit({1500, 1500})) << "unless it is a tab target";
  placed(group)->formFlags &= ~kFOTabTarget;
  placed(group)->selectState = 0;
  FMrecord(d)->displayFlags |= 0x8000;
  EXPECT_EQ(group, hit({1500, 1500})) << "the outer object first";
  FMrecord(d)->displayFlags &= ~0x8000u;
  // Questions climb to the form; code 13 names the governing object.
  FOnotice n{};
  n.code = 13;
  EXPECT_EQ(3072u, FOnotify(inside, &n));
  EXPECT_EQ(static_cast<UIObject*>(d), n.object) << "the form, the page's container";
  // With a data model the form answers its root as the governing link.
  TableLink* root = FMnewTableLink("C:\\DATA\\orders");
  TableLink* lines = FMnewTableLink("C:\\DATA\\lines");
  FMaddTableLink(lines, root, TLO_ONE_TO_MANY);
  FMrecord(d)->dataModel = root;
  n = FOnotice{};
  n.code = 13;
  EXPECT_EQ(1024u, FOnotify(inside, &n));
  EXPECT_EQ(root, n.link);
  // A document without pages answers code 3 with its root (its pages would clear it again).
  auto* bare = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  ASSERT_TRUE(bare);
  FMrecord(bare)->dataModel = root;
  n = FOnotice{};
  n.code = 3;
  FMnotify(bare, &n);
  EXPECT_EQ(root, n.link);
  FMrecord(bare)->dataModel = nullptr;
  UIOdestroy(bare);
  n = FOnotice{};
  n.code = 3;
  n.field = 4;
  n.value = 9;
  EXPECT_EQ(0u, FOnotify(inside, &n));
  EXPECT_EQ(0u, n.value);
  EXPECT_EQ(0, n.field);
  // Destroyed while one of its methods runs in run mode: it stays, marked deleted, answers
  // nothing, and its form remembers to remove it.
  FormMgr* f = FMrecord(d);
  f->activeObject = inside;
  f->mouseObject = inside;
  f->runState |= kFMRunMode;
  inside->inUse = 1;
  EXPECT_EQ(0, UIOdestroy(group));
  EXPECT_EQ(group, UICfindName(page, "Group", 0, 0)) << "still in its container";
  EXPECT_EQ(kUIODeferred | kUIODestroyed, group->objectFlags & (kUIODeferred | kUIODestroyed));
  EXPECT_EQ(kUIDefDestroyedWait, d->deferral & kUIDefDestroyedWait);
  n = FOnotice{};
  n.code = 7;
  EXPECT_EQ(0u, FOnotify(group, &n));
  EXPECT_EQ(nullptr, hit({1500, 1500}));
  EXPECT_EQ(1, heardOf(4));
  // Once nothing runs the form can remove it; detaching cleared the form's references to it.
  inside->inUse = 0;
  f->runState &= ~kFMRunMode;
  UIObject* gone = add(page, "Box", "Gone");
  f->activeObject = gone;
  f->mouseObject = gone;
  f->currentSelection = gone;
  f->selectionCount = 1;
  root->boundObject = gone;
  lines->boundObject = gone;
  TableLink* other = FMnewTableLink("C:\\DATA\\stock");
  FMaddTableLink(other, root, TLO_ONE_TO_MANY);
  other->boundObject = page;
  UIOdestroy(gone);
  EXPECT_EQ(nullptr, root->boundObject) << "the data model's links forget it, the details too";
  EXPECT_EQ(nullptr, lines->boundObject);
  EXPECT_EQ(page, other->boundObject) << "another object's link keeps it";
  EXPECT_EQ(nullptr, f->activeObject);
  EXPECT_EQ(nullptr, f->mouseObject);
  EXPECT_EQ(nullptr, f->currentSelection);
  EXPECT_EQ(0, f->selectionCount);
  EXPECT_EQ(nullptr, UICfindName(page, "Gone", 0, 0));
  group->objectFlags &= ~(kUIODeferred | kUIODestroyed);
}

// A tree of copies torn down in one go looks its document's lookups up once, but still does
// what each object going does where there is something to do: a listener hears of every object
// (and the objects after it look theirs up again), a governing object is forgotten by its link,
// the form forgets it as its active object, an object of another document keeps its own.
TEST_F(PlacedOps, ATeardownOfCopiesStillDoesWhatEachObjectNeeds) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormMgr* f = FMrecord(d);
  UIObject* group = add(page, "Box", "Group");
  UIObject* a = add(group, "Box", "A");
  UIObject* b = add(a, "Button", "B");
  add(group, "Button", "C");
  TableLink* root = FMnewTableLink("C:\\DATA\\orders");
  f->dataModel = root;
  root->boundObject = b;
  f->activeObject = b;
  const std::uint32_t handles[] = {UIOhandle(group), UIOhandle(a), UIOhandle(b)};
  gHeard.clear();
  {
    CopiesTeardown going(group);
    EXPECT_TRUE(going.usable && going.governing);
    UIOdestroy(group);
    EXPECT_FALSE(going.usable) << "a listener was told: the rest look theirs up";
  }
  EXPECT_EQ(4, heardOf(4)) << "the group and the three objects inside it";
  EXPECT_EQ(nullptr, root->boundObject);
  EXPECT_EQ(nullptr, f->activeObject);
  for (std::uint32_t h : handles) EXPECT_EQ(nullptr, UIOfromHandle(h));
  // Where nobody registered for the notice the lookups hold for the whole tree; a governing
  // object is still forgotten.
  apnArray* listeners = app->notifyRegistries[4];
  app->notifyRegistries[4] = nullptr;
  gHeard.clear();
  UIObject* other = nullptr;
  UIManager* second = form(&other);
  UIObject* box = add(page, "Box", "Again");
  UIObject* inner = add(box, "Button", "Inner");
  UIObject* foreign = add(other, "Button", "Foreign");
  FMrecord(second)->activeObject = foreign;
  root->boundObject = inner;
  {
    CopiesTeardown going(box);
    UIOdestroy(box);
    EXPECT_TRUE(going.usable);
    // An object of another document destroyed meanwhile is its own document's.
    UIOdestroy(foreign);
    EXPECT_EQ(nullptr, FMrecord(second)->activeObject);
  }
  EXPECT_EQ(nullptr, root->boundObject);
  EXPECT_EQ(0, heardOf(4));
  EXPECT_EQ(nullptr, UICfindName(page, "Again", 0, 0));
  // A data model without governing objects has nothing to forget in a teardown.
  root->boundObject = nullptr;
  UIObject* last = add(page, "Box", "Last");
  {
    CopiesTeardown going(last);
    EXPECT_FALSE(going.governing);
    UIOdestroy(last);
  }
  EXPECT_EQ(nullptr, UICfindName(page, "Last", 0, 0));
  app->notifyRegistries[4] = listeners;
  f->dataModel = nullptr;
  FMfreeTableLink(root);
}

// Objects taken out of the form and destroyed together: one walk lets go of every link into
// them and of the cached orders; while they go, none of them walks the form again.
TEST_F(PlacedOps, ObjectsGoingTogetherLeaveTheCachesInOneWalk) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormObj* a = placed(add(page, "Button", "A"));
  FormObj* b = placed(add(page, "Button", "B"));
  FormObj* y = placed(add(page, "Button", "Y"));
  UIObject* g = add(page, "Box", "G");
  FormObj* x = placed(add(g, "Button", "X"));
  UIObject* h = add(page, "Box", "H");
  for (FormObj* o : {a, b, y, x}) o->formFlags |= kFOTabStop;
  std::uint32_t target = UIOhandle(x);
  ASSERT_EQ(0, UIOputProperty(a, 253, &target));
  target = UIOhandle(y);
  ASSERT_EQ(0, UIOputProperty(b, 253, &target));
  b->orderList = std::malloc(16);
  UICinsertChild(page, g, 0, nullptr, 0);
  UICinsertChild(page, h, 0, nullptr, 0);
  {
    const CachesGoingBatch batch(d, {g, h});
    EXPECT_EQ(nullptr, a->nextTab) << "it led into an object that goes";
    EXPECT_EQ(y, b->nextTab) << "a set link to an object that stays stays";
    EXPECT_EQ(nullptr, b->orderList);
    EXPECT_TRUE(CachesGoingBatch::covers(d, g));
    EXPECT_TRUE(CachesGoingBatch::covers(d, x)) << "inside one that goes";
    EXPECT_FALSE(CachesGoingBatch::covers(d, y));
    // An order cached meanwhile is kept while the batch's objects go.
    b->orderList = std::malloc(16);
    UIOdestroy(g);
    UIOdestroy(h);
    EXPECT_NE(nullptr, b->orderList);
    EXPECT_EQ(y, b->nextTab);
  }
  EXPECT_FALSE(CachesGoingBatch::covers(d, y));
  UIObject* last = add(page, "Box", "Last");
  UICinsertChild(page, last, 0, nullptr, 0);
  FMdiscardObjectCaches(d, last);
  EXPECT_EQ(nullptr, b->orderList) << "outside a batch every object that goes walks the form";
  UIOdestroy(last);
}

// A changed property is told to the desktop as notification 11 with the object's class type, the
// object and the property: for a field's and a button's property and when asked directly; not
// while the form holds its notifications back.
TEST_F(PlacedOps, AChangedPropertyLeavesAsNoticeElevenWithItsObject) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* field = add(page, "Field", "F");
  UIObject* button = add(page, "Button", "B");
  auto last = [&]() -> APNotifyInfo {
    for (auto h = gHeard.rbegin(); h != gHeard.rend(); ++h)
      if (h->kind == 11) return h->info;
    return APNotifyInfo{-1, -1, -1, -1};
  };
  auto expectHeard = [&](UIObject* o, std::uint32_t property) {
    const APNotifyInfo i = last();
    EXPECT_EQ(LONG(o->cls->key), i.source);
    EXPECT_EQ(0, i.detail);
    EXPECT_EQ(LONG(UIOhandle(o)), i.object);
    EXPECT_EQ(LONG(property), i.extra);
  };
  gHeard.clear();
  std::int32_t touched = 1;
  ASSERT_EQ(0, UIOputProperty(field, 151, &touched));
  EXPECT_EQ(1, heardOf(11, 151));
  expectHeard(field, 151);
  std::uint16_t centre = 1;
  ASSERT_EQ(0, UIOputProperty(button, 161, &centre));
  EXPECT_EQ(1, heardOf(11, 161));
  expectHeard(button, 161);
  FMnotifyObjectChange(field, 88);
  expectHeard(field, 88);
  FMrecord(d)->state |= kFMStNotifyHeld;
  gHeard.clear();
  FMnotifyObjectChange(field, 88);
  EXPECT_EQ(0, heardOf(11)) << "held back";
  FMrecord(d)->state &= ~kFMStNotifyHeld;
}

TEST_F(PlacedOps, AReportContainersLayoutListIsStored) {
  auto* report = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  ASSERT_TRUE(report);
  docs.push_back(report);
  UIObject* page = add(report, "Page", "Page1");
  FormObj* band = placed(add(page, "Box", "Band"));
  UIObject* first = add(band, "Box", "First");
  UIObject* second = add(band, "Box", "Second");
  auto* list = static_cast<FOlayoutEntry*>(std::calloc(3, sizeof(FOlayoutEntry)));
  list[0] = FOlayoutEntry{100, -20, second, nullptr, 1, 0, {}};
  list[1] = FOlayoutEntry{300, 400, first, nullptr, 0, 0, {}};
  list[2].flags = kFOLayoutEnd;
  band->orderList = list;
  const docfile_test::Bytes bytes = write(report);
  // Tag 49, 30 bytes: the count, then x, y, order index and object id of each entry.
  const std::uint16_t secondId = UIOid(second, 0), firstId = UIOid(first, 0);
  const docfile_test::Bytes body = {49, 0, 30, 0, 2, 0, 100, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF, 1, 0,
                                    std::uint8_t(secondId), std::uint8_t(secondId >> 8), 0x2C, 1, 0, 0, 0x90, 1, 0, 0,
                                    0, 0, std::uint8_t(firstId), std::uint8_t(firstId >> 8)};
  ASSERT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), body.begin(), body.end()));
  UIManager* back = read(bytes);
  ASSERT_TRUE(back) << FMlastReadError();
  auto* band2 = placed(static_cast<UIContainer*>(FormPageNth(back, 1))->first);
  ASSERT_TRUE(band2 && band2->orderList);
  const auto* e = static_cast<const FOlayoutEntry*>(band2->orderList);
  UIObject* first2 = band2->first;
  EXPECT_EQ(first2->next, e[0].object);
  EXPECT_EQ(-20, e[0].y);
  EXPECT_EQ(first2, e[1].object);
  EXPECT_EQ(0, e[1].order);
  EXPECT_EQ(kFOLayoutEnd, e[2].flags & kFOLayoutEnd) << "n + 1 entries, the last the end";
  EXPECT_TRUE(write(back) == bytes);
  // A form keeps no layout list in its file.
  UIObject* formPage = nullptr;
  UIManager* form = this->form(&formPage);
  FormObj* box = placed(add(formPage, "Box", "Box1"));
  box->orderList = std::calloc(1, sizeof(FOlayoutEntry));
  static_cast<FOlayoutEntry*>(box->orderList)->flags = kFOLayoutEnd;
  const docfile_test::Bytes formBytes = write(form);
  const docfile_test::Bytes head = {49, 0, 6, 0, 0, 0};
  EXPECT_EQ(formBytes.end(), std::search(formBytes.begin(), formBytes.end(), head.begin(), head.end()));
}

TEST_F(PlacedOps, InvisibleBoxesAndFrameLimits) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIMsetScaleFactors(d, 96, 96, 0);
  FormObj* box = placed(add(page, "Box", "Box1"));
  const std::uint32_t clear = 0x40FFFFFF;
  struct Case {
    std::uint32_t fill, pattern;
    std::uint8_t patternStyle;
    FormFrame frame;
    std::uint32_t look;
    int drawn;
    std::uint32_t designFrame;
  };
  const Case cases[] = {
      {clear, 0xFFFFFF, 0, {5, 0, 15}, 0, 0, kFODesignFrame},     // nothing shows: the grey frame
      {clear, 0x000000, 0, {0, 0, 0}, 0, 0, kFODesignFrame},      // no pattern and no thickness
      {clear, 0xFFFFFF, 0, {5, 0, 15}, 0x10000, 0, 0},            // the flat look: no grey frame
      {0x00FF00, 0xFFFFFF, 0, {5, 0, 15}, 0, 1, 0},               // a fill
      {clear, 0xFFFFFF, 0, {0, 0, 15}, 0, 1, 0},                  // a line
      {clear, 0x000000, 1, {5, 0, 15}, 0, 1, 0},                  // a pattern
  };
  for (const Case& c : cases) {
    box->formFlags = (kFONew & ~kFODesignFrame) | c.look;
    if (c.designFrame == 0) box->formFlags |= kFODesignFrame;
    EXPECT_EQ(c.drawn, FOBdrawBox(box, nullptr, c.fill, c.pattern, c.patternStyle, c.frame)) << c.fill;
    EXPECT_EQ(c.designFrame, box->formFlags & kFODesignFrame) << c.fill << " " << int(c.frame.style);
  }
  // Broken lines: at most 5 twips on a printer design, one screen pixel on a screen design.
  const FormFrame current{0, 0, 15};
  const FormFrame dashed20{1, 0, 20}, dashed5{1, 0, 5}, solid20{0, 0, 20};
  FormMgr* f = FMrecord(d);
  box->width = box->height = 2880;
  f->displayFlags &= ~kFMDispScreen;
  EXPECT_EQ(0, FOBframeChanged(box, &current, 5, &dashed20, 1));
  EXPECT_EQ(1, FOBframeChanged(box, &current, 5, &dashed5, 1));
  EXPECT_EQ(1, FOBframeChanged(box, &current, 5, &solid20, 1));
  f->displayFlags |= kFMDispScreen;
  EXPECT_EQ(0, FOBframeChanged(box, &current, 5, &dashed20, 1)) << "96 pixels an inch: 15 twips";
  const FormFrame dashed15{1, 0, 15};
  EXPECT_EQ(1, FOBframeChanged(box, &current, 5, &dashed15, 1));
  EXPECT_EQ(1, FOBframeChanged(box, &current, 37, &dashed20, 1)) << "a colour never changes the box";
  // The thickness menu: nothing to choose without a line.
  const FormFrame none{5, 0, 15};
  FormMenuItem items[] = {{1, {0, 0, 15}, 0}, {2, {0, 0, 30}, 0}, {-1, {}, 0}};
  FOBcheckFrameValues(box, &none, 40, items, 0);
  EXPECT_EQ(0x20u, items[0].state & 0x20);
  EXPECT_EQ(0x20u, items[1].state & 0x20);
  FOBcheckFrameValues(box, &current, 40, items, 0);
  EXPECT_EQ(0u, items[0].state & 0x20);
  EXPECT_EQ(0u, items[1].state & 0x20);
  // A prototype may take any frame.
  box->objectFlags |= kUIOPrototype;
  EXPECT_EQ(1, FOBframeChanged(box, &current, 5, &dashed20, 1));
  box->objectFlags &= ~kUIOPrototype;
}

// The inner box goes through the document's pixel grid: it follows the document's scale and its
// exact-edges option, also when the same rectangles are asked for again and again.
TEST_F(PlacedOps, TheInnerBoxFollowsTheScaleAndTheExactEdges) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* box = add(page, "Box", "Box1");
  const std::uint32_t solid = 0, thickness20 = 20u << 8;
  auto inner = [&](LongRect r) {
    FOBinnerBox(box, &r, solid, thickness20);
    return r;
  };
  auto same = [](const LongRect& a, const LongRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  const LongRect whole{0, 0, 1440, 1440}, offGrid{7, 7, 1441, 1441};
  FormMgr* f = FMrecord(d);
  f->drawingOptions &= ~0x4u;
  UIMsetScaleFactors(d, 96, 96, 0);
  const LongRect screen = inner(whole);
  // 96 pixels an inch: 15 twips a pixel, and the 20-twip line is one pixel wide.
  EXPECT_TRUE(same(screen, LongRect{15, 15, 1425, 1425}));
  UIMsetScaleFactors(d, 600, 600, 0);
  const LongRect printer = inner(whole);
  EXPECT_TRUE(same(printer, LongRect{19, 19, 1420, 1420})) << printer.left << " " << printer.right;
  UIMsetScaleFactors(d, 96, 96, 0);
  EXPECT_TRUE(same(inner(whole), screen));
  UIMsetScaleFactors(d, 600, 600, 0);
  EXPECT_TRUE(same(inner(whole), printer));
  // Exact edges keep the box inside a rectangle that does not start on a pixel.
  UIMsetScaleFactors(d, 96, 96, 0);
  const LongRect loose = inner(offGrid);
  f->drawingOptions |= 0x4;
  const LongRect exact = inner(offGrid);
  EXPECT_TRUE(same(loose, LongRect{15, 15, 1425, 1425}));
  EXPECT_TRUE(same(exact, LongRect{30, 30, 1425, 1425}));
  f->drawingOptions &= ~0x4u;
  EXPECT_TRUE(same(inner(offGrid), loose));
}

TEST_F(PlacedOps, TheGreyDesignFrameShowsOnTheWindow) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND window = shownForm(400, 600, &d, &frame);
  ASSERT_TRUE(window);
  UIObject* page = FormPageNth(d, 1);
  UIObject* box = add(page, "Box", "Invisible");
  UIObject* shown = add(page, "Box", "Filled");
  LongRect r{1440, 1440, 2880, 2880}, r2{1440, 4320, 2880, 5760};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, box, &r);
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, shown, &r2);
  // A transparent box with the frame style none; the other one filled.
  EXPECT_EQ(0, FOBdrawBox(box, nullptr, 0x40FFFFFF, 0xFFFFFF, 0, FormFrame{5, 0, 0}));
  EXPECT_EQ(kFODesignFrame, placed(box)->formFlags & kFODesignFrame);
  EXPECT_EQ(1, FOBdrawBox(shown, nullptr, 0x00FF00, 0xFFFFFF, 0, FormFrame{5, 0, 0}));
  static_cast<FormBox*>(shown)->fill = 0x00FF00;  // what the box's own drawing paints
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(vrplat::uidriver::SavePng(window, std::string(out ? out : ".") + "/layoutrt_design_frame.png"));
  LongPoint p[3] = {{1440, 1440}, {2160, 2160}, {1440, 4320}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 3);
  EXPECT_EQ(COLORREF(0xBFBFBF), vrplat::uidriver::PixelAt(window, p[0].x, p[0].y + 5)) << "the grey frame";
  EXPECT_EQ(COLORREF(0xFFFFFF), vrplat::uidriver::PixelAt(window, p[1].x, p[1].y)) << "the page inside it";
  EXPECT_EQ(COLORREF(0x00FF00), vrplat::uidriver::PixelAt(window, p[2].x, p[2].y + 5)) << "no frame on the other: its fill";
  // Without FrameObjects no frame is drawn.
  FMrecord(d)->displayFlags &= ~kFMDispFrameObjects;
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  EXPECT_EQ(COLORREF(0xFFFFFF), vrplat::uidriver::PixelAt(window, p[0].x, p[0].y + 5));
  DestroyWindow(window);
  DestroyWindow(frame);
}

TEST_F(PlacedOps, TheErrorBracketShowsAtItsOutermostClose) {
  UIManager* d = newDocument();
  FormMgr* f = FMrecord(d);
  ClearErrorStack(app);
  const LONG shownBefore = app->prevErrorStack.count;
  app->errorStack.flags |= ERRSTACK_SILENT;
  EXPECT_EQ(0, FMerror(d, nullptr, 33091, 1)) << "a cancel";
  EXPECT_EQ(0, app->errorStack.count);
  EXPECT_EQ(shownBefore, app->prevErrorStack.count) << "nothing logged, nothing shown";
  EXPECT_EQ(-1, FMcloseErrors(d)) << "no bracket open";
  EXPECT_EQ(0, f->errorDepth);
  FMopenErrors(d);
  FMerror(d, nullptr, 33817, 1);
  EXPECT_EQ(1, app->errorStack.count) << "held until the outer bracket closes";
  EXPECT_EQ(0, FMcloseErrors(d));
  EXPECT_EQ(0, app->errorStack.count);
  ASSERT_EQ(1, app->prevErrorStack.count) << "shown";
  EXPECT_EQ(33817u, app->prevErrorStack.entries[0].code);
  EXPECT_EQ(0, f->errorDepth);
  EXPECT_EQ(kFMErrHolding, f->errorState & kFMErrHolding);
  app->errorStack.flags &= ~ERRSTACK_SILENT;
  struct Sub {
    int code, specific, expected;
  };
  for (const Sub& s : {Sub{33026, 33817, 33817}, Sub{33902, 33817, 33817}, Sub{33926, 1, 1}, Sub{33927, 1, 33927},
                       Sub{33042, 1, 33042}})
    EXPECT_EQ(s.expected, FMsubstituteError(s.code, s.specific)) << s.code;
}
}  // namespace placed_ops_test

namespace scrolling_test {
class Scrolling : public placed_ops_test::PlacedOps {
 protected:
  // Content ten windows high, scrolled by the vertical bar, at its top: the bar's geometry.
  static UIScrollBarRecord tallContent(UIManager* d) {
    d->scrollFlags = (d->scrollFlags & ~0x3Fu) | 0x2 | 0x8 | 0x20;
    d->extentH = 10 * d->height;
    d->scrollY = 0;
    UIScrollBarRecord g{};
    UICscrollBarGeometry(d, kSBVertical, &g);
    return g;
  }
  // A point of the window, in pixels, as a point of the document.
  static LongPoint toDocument(UIManager* d, std::int32_t x, std::int32_t y) {
    LongPoint px{x, y}, at{};
    UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, &at, &px, 1);
    return at;
  }
};

TEST_F(Scrolling, AHeldArrowRepaintsFirstAndTracksFrom200ms) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND window = shownForm(400, 300, &d, &frame);
  ASSERT_TRUE(window);
  FormMgr* f = FMrecord(d);
  const UIScrollBarRecord g = tallContent(d);
  const LongPoint at = toDocument(d, g.left + 2, g.bottom - 2);
  f->scrollHit = UICscrollBarHit(d, kSBVertical | kSBHorizontal, at.x, at.y);
  ASSERT_EQ(0x4001u, f->scrollHit) << "the down arrow";
  SetCursorPos(700, 700);  // away from the windows of the test
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  f->mouseObject = d;
  FMscrolling(d, at, 0);
  const std::int32_t line = d->scrollY;
  EXPECT_GT(line, 0) << "the press scrolls a line";
  EXPECT_EQ(kFMDefScrollUpdate | kFMDefRepeatPosted, f->deferredFlags & (kFMDefScrollUpdate | kFMDefRepeatPosted));
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "the repeat command posted";
  EXPECT_EQ(7360u, LOWORD(m.wParam));
  f->deferredFlags &= ~kFMDefRepeatPosted;
  // Held for 150 ms: repainted, no track request; it posts the next repeat.
  f->pressTick = GetTickCount() - 150;
  FMscrolling(d, at, 1);
  EXPECT_EQ(line, d->scrollY);
  EXPECT_EQ(kFMDefRepeatPosted, f->deferredFlags & kFMDefRepeatPosted);
  f->deferredFlags &= ~kFMDefRepeatPosted;
  // From 200 ms on it tracks, and every repeat after that tracks at once.
  f->pressTick = GetTickCount() - 200;
  FMscrolling(d, at, 1);
  EXPECT_EQ(2 * line, d->scrollY);
  EXPECT_EQ(kFMDefScrollReopened, f->deferredFlags & kFMDefScrollReopened);
  f->pressTick = GetTickCount();
  SendMessageA(window, WM_COMMAND, 7360, 0);
  // The repeat command runs at the cursor, which is off the bar: no line there.
  EXPECT_EQ(2 * line, d->scrollY);
  FMscrolling(d, at, 3);
  EXPECT_EQ(3 * line, d->scrollY);
  // Released: no more tracking; the release ends the update and forgets the object.
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  FMscrolling(d, at, 1);
  EXPECT_EQ(3 * line, d->scrollY);
  FMscrolling(d, at, 2);
  EXPECT_EQ(nullptr, f->mouseObject);
  EXPECT_EQ(0u, f->deferredFlags & (kFMDefScrollUpdate | kFMDefScrollReopened));
  while (PeekMessageA(&m, window, 0, 0, PM_REMOVE)) {
  }
  DestroyWindow(window);
  DestroyWindow(frame);
}

// A held thumb follows the moves of the mouse and posts no repeat command: it would come again
// and again at the same place, and the queue would never be empty while the thumb is held.
TEST_F(Scrolling, AHeldThumbTracksTheMovesAndPostsNoRepeat) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND window = shownForm(400, 300, &d, &frame);
  ASSERT_TRUE(window);
  FormMgr* f = FMrecord(d);
  const UIScrollBarRecord g = tallContent(d);
  const std::int32_t thumbY = g.top + g.arrow + g.thumbPosition + g.thumbLength / 2;
  const LongPoint from = toDocument(d, g.left + 2, thumbY);
  f->scrollHit = UICscrollBarHit(d, kSBVertical | kSBHorizontal, from.x, from.y);
  ASSERT_EQ(kSBVertical | kSBThumb, f->scrollHit);
  SetCursorPos(700, 700);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  f->mouseObject = d;
  FMscrolling(d, from, 0);
  EXPECT_EQ(0, d->scrollY) << "the press moves nothing";
  MSG m;
  std::int32_t last = d->scrollY;
  for (std::int32_t down : {20, 40, 60}) {
    FMscrolling(d, toDocument(d, g.left + 2, thumbY + down), 1);
    EXPECT_GT(d->scrollY, last) << "the thumb follows the move of " << down;
    last = d->scrollY;
    EXPECT_EQ(0u, f->deferredFlags & kFMDefRepeatPosted) << down;
    EXPECT_FALSE(PeekMessageA(&m, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "no repeat posted at " << down;
  }
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  FMscrolling(d, toDocument(d, g.left + 2, thumbY + 60), 2);
  EXPECT_EQ(last, d->scrollY);
  EXPECT_EQ(nullptr, f->mouseObject);
  while (PeekMessageA(&m, window, 0, 0, PM_REMOVE)) {
  }
  DestroyWindow(window);
  DestroyWindow(frame);
}

// Scrolling into view in a container that scrolls its content: a rectangle below the visible
// part comes to its bottom edge, one above to its top edge; a wider one than the container
// covers it from its start; a point with nothing that fits is put at its fraction of the height.
TEST_F(Scrolling, ScrollIntoViewBringsTheRectangleToTheNearerEdge) {
  UIManager* d = newDocument();
  UIObject* page = add(d, "Page", "Page1");
  UIObject* box = add(page, "Box", "Scroller");
  LongRect r{1440, 1440, 4320, 4320};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, box, &r);
  auto* c = static_cast<UIContainer*>(box);
  c->scrollFlags = (c->scrollFlags & ~0x4B0u) | 0x3;  // scrolls both ways, no bars
  c->extentW = 2880;
  c->extentH = 2880 * 4;
  LongRect inner{0, 0, box->width, box->height};
  UIop<UICinnerRectOp>(box, kSlotInnerRect)(box, &inner);
  const std::int32_t h = inner.bottom - inner.top;
  auto into = [&](LongRect rect, UIScrollPoint p = {}) {
    UIScrollRect chain{rect, nullptr};
    return UICscrollIntoView(box, &p, &chain);
  };
  EXPECT_EQ(0, into({100, 100, 500, 500})) << "in view: nothing scrolls";
  EXPECT_EQ(1, into({100, 5000, 500, 5400}));
  EXPECT_EQ(5400 - inner.bottom, c->scrollY) << "its bottom at the bottom edge";
  const std::int32_t at = c->scrollY;
  EXPECT_EQ(1, into({100, 1000 - at, 500, 1400 - at}));
  EXPECT_EQ(1000 - inner.top, c->scrollY) << "its top at the top edge";
  c->scrollY = 0;
  UIScrollRect narrow{{100, 6000, 500, 6200}, nullptr};
  UIScrollRect wide{{100, 6000, 500, 6000 + 2 * h}, &narrow};
  UIScrollPoint none{};
  EXPECT_EQ(1, UICscrollIntoView(box, &none, &wide));
  EXPECT_EQ(6000 - inner.top, c->scrollY) << "the wide one starts at the top edge, the narrow one is in view";
  c->scrollY = 0;
  EXPECT_EQ(1, into({100, 7000, 500, 7000 + 2 * h}, UIScrollPoint{100, 7000, 0, 512}));
  EXPECT_EQ(7000 - inner.top - h / 2, c->scrollY) << "nothing fits: the point at half the height";
}

TEST_F(Scrolling, ScrollByLimitsAndWholePixels) {
  UIManager* d = newDocument();
  UIMsetScaleFactors(d, 96, 96, 0);
  d->width = 300 * 15;
  d->height = 200 * 15;
  d->extentW = 20000;
  d->extentH = 30000;
  d->scrollFlags = (d->scrollFlags & ~0x3Fu) | 0x3 | 0xC | 0x30;
  auto bar = [&](std::uint32_t code, std::int32_t x, std::int32_t y) { return UIScrollBar(d, code, x, y, nullptr); };
  d->scrollY = 300;
  bar(kSBVertical | 10, 0, -500);
  EXPECT_EQ(0, d->scrollY) << "by -500 at 300 scrolls by -300";
  bar(kSBVertical | 10, 0, 10);
  EXPECT_EQ(15, d->scrollY) << "10 twips is one pixel at 96 dpi";
  bar(kSBHorizontal | 10, 0, 1000);
  EXPECT_EQ(15, d->scrollY) << "the other axis is not the code's";
  bar(kSBVertical | 7, 0, 0);
  EXPECT_EQ(30000 - 3000, d->scrollY) << "the end: the extent less the inner height";
  bar(kSBVertical | 1, 0, 0);
  EXPECT_EQ(30000 - 3000, d->scrollY) << "a line past the end changes nothing";
  bar(kSBVertical | 6, 0, 0);
  EXPECT_EQ(0, d->scrollY);
  bar(kSBVertical | 1, 0, 0);
  EXPECT_EQ(16 * 15, d->scrollY) << "a line is 16 pixels";
  bar(kSBVertical | 3, 0, 0);
  EXPECT_EQ(16 * 15 + 3000, d->scrollY) << "a page is the inner height";
  bar(kSBHorizontal | kSBVertical | 11, 1500, 4500);
  EXPECT_EQ(1500, d->scrollX);
  EXPECT_EQ(4500, d->scrollY);
  // The content shrinks below the window: back to 0.
  d->extentH = 1000;
  EXPECT_EQ(1, UICsetSize(d));
  EXPECT_EQ(0, d->scrollY);
  EXPECT_EQ(0, UICsetSize(d));
}
}  // namespace scrolling_test

namespace modes_test {
using placed_ops_test::gHeard;
class Modes : public placed_ops_test::PlacedOps {};

TEST_F(Modes, ClassSwitchAndTheReturnToDesignMode) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormMgr* f = FMrecord(d);
  auto* box = static_cast<FormObj*>(add(page, "Box", "Box1"));
  auto* copy = static_cast<FormObj*>(add(page, "Box", "Box2"));
  box->twin = copy;
  copy->twin = box;
  box->selectState = 0x1 | 0x4 | 0x10;
  gHeard.clear();
  ASSERT_EQ(0, FMchangeClass(d, FindUIClassInfo("FormData")));
  EXPECT_STREQ("FormData", d->cls->className);
  EXPECT_EQ(nullptr, box->twin);
  EXPECT_EQ(nullptr, copy->twin);
  EXPECT_EQ(0x10u, box->selectState) << "the mode change clears selection and editing";
  EXPECT_EQ(0, heardOf(4)) << "nothing destroyed";
  // Back to design mode: the design class, nothing selected or active.
  f->documentFlags &= ~kFMDocDesign;
  f->runState |= kFMRunMode;
  box->selectState = 0x1;
  f->activeObject = box;
  ASSERT_EQ(0, FMdesignMode(d));
  EXPECT_STREQ("Form", d->cls->className);
  EXPECT_EQ(kFMDocDesign, f->documentFlags & kFMDocDesign);
  EXPECT_EQ(0u, f->runState & kFMRunMode);
  EXPECT_EQ(0u, box->selectState & 0x1);
  EXPECT_EQ(nullptr, f->activeObject);
  EXPECT_EQ(kUIMgrShowHidden, d->managerFlags & kUIMgrShowHidden);
  // A notice of a changed data model marks a design changed.
  f->state &= ~kFMStModified;
  FOnotice n{};
  n.code = 6;
  EXPECT_EQ(0u, FMnotify(d, &n));
  EXPECT_EQ(kFMStModified, f->state & kFMStModified);
}

TEST_F(Modes, ADeliveredFormClosesItsWindowOnItsWayBack) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND window = shownForm(200, 200, &d, &frame);
  ASSERT_TRUE(window);
  reinterpret_cast<FormDocument*>(d)->documentFlags |= kFMDelivered;
  EXPECT_EQ(0, FMdesignMode(d));
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_FALSE(IsWindow(window));
}
}  // namespace modes_test

namespace dialog_test {
class Dialogs : public placed_ops_test::PlacedOps {
 protected:
  // Every coordinate to be computed, the style from the document.
  static FMplacement computed() {
    const std::int32_t any = std::int32_t(CW_USEDEFAULT);
    return FMplacement{0x2000, any, any, any, any};
  }
  // A form whose one page is the given size in twips, with the window style bits given.
  UIManager* sized(std::int32_t w, std::int32_t h, std::uint32_t dialogStyle, const char* cls = "Form") {
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo(cls)));
    docs.push_back(d);
    reinterpret_cast<FormDocument*>(d)->owner = desk->window();
    UIObject* page = add(d, "Page", "Page1");
    LongRect r{0, 0, w, h};
    UIop<UICsetChildBoundsOp>(d, kSlotSetChildBounds)(d, page, &r);
    d->scrollFlags &= ~0x3Cu;
    FormMgr* f = FMrecord(d);
    f->windowState |= 0x1000;  // a pop-up dialog form
    f->windowStyle = dialogStyle;
    return d;
  }
};

TEST_F(Dialogs, SizedToTheContentsOrCutToTheArea) {
  const std::int32_t bw = GetSystemMetrics(SM_CXBORDER), bh = GetSystemMetrics(SM_CYBORDER);
  // 1440 x 720 twips at 96 pixels an inch: 96 x 48 pixels.
  UIManager* thin = sized(1440, 720, WS_BORDER);
  FMplacement at = computed();
  FMwinSizeAndStyle(thin, &at, nullptr, 1);
  EXPECT_EQ(96 - 1 + 2 * bw, at.width);
  EXPECT_EQ(48 - 1 + 2 * bh, at.height);
  EXPECT_EQ(std::uint32_t(WS_POPUP), std::uint32_t(at.style) & WS_POPUP);
  HDC screen = GetDC(nullptr);
  const int screenW = GetDeviceCaps(screen, HORZRES), screenH = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ((screenW - at.width) / 2, at.left) << "centred";
  EXPECT_EQ((screenH - at.height) / 2, at.top);
  // Without border or frame: cut to the area.
  UIManager* bare = sized(1440 * 100, 720, 0);
  FMplacement b = computed();
  FMwinSizeAndStyle(bare, &b, nullptr, 1);
  EXPECT_EQ(screenW, b.width);
  // A form too wide keeps its width at the left edge; a report is cut to the width.
  UIManager* wide = sized(1440 * 100, 720, WS_BORDER | WS_THICKFRAME);
  FMplacement c = computed();
  FMwinSizeAndStyle(wide, &c, nullptr, 1);
  EXPECT_GT(c.width, screenW);
  EXPECT_EQ(0, c.left);
  UIManager* report = sized(1440 * 100, 720, WS_BORDER | WS_THICKFRAME, "Report");
  FMplacement r = computed();
  FMwinSizeAndStyle(report, &r, nullptr, 1);
  EXPECT_EQ(screenW, r.width);
  EXPECT_EQ(0, r.left);
  // Given coordinates stay.
  FMplacement given{0x2000, 10, 20, 300, 200};
  FMwinSizeAndStyle(thin, &given, nullptr, 1);
  EXPECT_EQ(10, given.left);
  EXPECT_EQ(300, given.width);
}

TEST_F(Dialogs, ADialogWithACaptionAndSystemMenuOnly) {
  UIManager* d = sized(1440, 720, WS_CAPTION | WS_SYSMENU);
  HWND window = FMopenAsDialog(d, nullptr);
  ASSERT_TRUE(window);
  EXPECT_EQ(window, d->window);
  EXPECT_EQ(std::uint32_t(WS_POPUP), std::uint32_t(GetWindowLongA(window, GWL_STYLE)) & WS_POPUP);
  HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_TRUE(menu);
  EXPECT_GT(GetMenuItemCount(menu), 0) << "Move and Close stay";
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT id = GetMenuItemID(menu, i);
    EXPECT_NE(0u, id) << "no separators";
    EXPECT_NE(UINT(SC_MINIMIZE), id);
    EXPECT_NE(UINT(SC_MAXIMIZE), id);
    EXPECT_NE(UINT(SC_RESTORE), id);
    EXPECT_NE(UINT(SC_SIZE), id);
  }
  EXPECT_TRUE(IsWindowVisible(window));
  // A modal dialog opens and answers null.
  UIManager* modal = sized(1440, 720, WS_CAPTION | 0x2);
  FMrecord(modal)->run.runFlags |= 0x100;  // the test waits itself: no modal loop
  EXPECT_EQ(nullptr, FMopenAsDialog(modal, nullptr));
  EXPECT_TRUE(IsWindow(modal->window));
  DestroyWindow(modal->window);
  DestroyWindow(window);
}
}  // namespace dialog_test
