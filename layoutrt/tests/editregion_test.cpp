// The EditRegion: its record, copy and bits, the properties it keeps, forwards to its field or
// refuses, the box it draws, and its width inside a labeled field.
#include <cstring>
#include <vector>

#include "docfixture.h"
#include "layoutrt/field.h"
#include "coresvc/tablelink.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/shapes.h"
#include "objsvc/props.h"

namespace editregion_test {
using docfile_test::Bytes;

// The field's property operations as the region reaches them, recorded.
struct Forwarded {
  bool put;
  std::uint32_t code;
};
std::vector<Forwarded> gForwarded;
int recordPut(UIObject*, std::uint32_t code, void*) {
  gForwarded.push_back({true, code});
  return 0;
}
int recordGet(UIObject*, std::uint32_t code, void* value) {
  gForwarded.push_back({false, code});
  if (code == 37) *static_cast<std::uint32_t*>(value) = 0x00FF00;
  return 0;
}

class EditRegions : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    gForwarded.clear();
  }
  // A field on a page with a region inside it; the field's property operations are recorded
  // while the test runs.
  struct Recorded {
    UIClassInfo* cls;
    UIOpSlot put, get;
    Recorded() : cls(FindUIClassInfo("Field")), put(cls->ops[kSlotPutProperty]), get(cls->ops[kSlotGetProperty]) {
      cls->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(recordPut);
      cls->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(recordGet);
    }
    ~Recorded() {
      cls->ops[kSlotPutProperty] = put;
      cls->ops[kSlotGetProperty] = get;
    }
  };
  FormEditRegion* regionInField(UIManager** d, UIObject** field) {
    *d = newDocument();
    UIObject* page = add(*d, "Page", "Page1");
    *field = add(page, "Field", "Field1");
    return static_cast<FormEditRegion*>(add(*field, "EditRegion", "Region"));
  }
};

TEST_F(EditRegions, ANewRegionIsAFramelessFieldPartAndItsRecordRoundTrips) {
  // The record does not depend on the container: a box holds it here.
  UIManager* d = newDocument();
  UIObject* holder = add(add(d, "Page", "Page1"), "Box", "Field1");
  auto* r = static_cast<FormEditRegion*>(add(holder, "EditRegion", "Region"));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(0xFFFFFFFFu, r->colour);
  EXPECT_EQ(5, +r->frame.style);
  EXPECT_EQ(0, +r->frame.thickness);
  EXPECT_EQ(kERPartOfField | kERInField, r->formFlags & (kERPartOfField | kERInField | 0x8 | 0x20 | 0x1000));
  EXPECT_EQ(0x1Cu, r->layoutFlags & 0x1C);

  r->colour = 0x112233;
  r->frame = FormFrame{2, 0x445566, 30};
  r->frameExtra = 0x7788;
  const Bytes bytes = write(d);
  UIManager* back = read(bytes);
  ASSERT_NE(nullptr, back);
  auto* again = static_cast<FormEditRegion*>(
      UICfindName(UICfindName(UICfindName(back, "Page1", 1, 0), "Field1", 1, 0), "Region", 1, 0));
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(0x112233u, again->colour);
  EXPECT_EQ(2, +again->frame.style);
  EXPECT_EQ(0x445566u, +again->frame.colour);
  EXPECT_EQ(30, +again->frame.thickness);
  EXPECT_EQ(0x7788, +again->frameExtra);
  EXPECT_TRUE(again->formFlags & kERInField) << "set again by the load";
  EXPECT_EQ(bytes, write(back));
}

TEST_F(EditRegions, ACopyGetsTheDefaultThicknessAndWithoutBindingKeepsNoFrameWord) {
  UIManager* d = nullptr;
  UIObject* field = nullptr;
  FormEditRegion* r = regionInField(&d, &field);
  r->colour = 0x0000FF;
  r->frame = FormFrame{1, 0xABCDEF, 0};
  r->frameExtra = 9;
  r->formFlags |= 0x1000;
  struct Case {
    std::uint32_t flags;
    std::uint16_t extra;
  };
  for (const Case c : {Case{0, 9}, Case{0x20, 0}}) {
    auto* copy = static_cast<FormEditRegion*>(UIop<UIOcloneOp>(r, kSlotClone)(r, c.flags, nullptr));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(0x0000FFu, copy->colour);
    EXPECT_EQ(0xABCDEFu, +copy->frame.colour);
    EXPECT_EQ(FMgetDefaultThickness(d), +copy->frame.thickness);
    EXPECT_EQ(c.extra, +copy->frameExtra) << "clone flags " << c.flags;
    EXPECT_EQ(0u, copy->formFlags & 0x1000);
    UIOdestroy(copy);
  }
}

TEST_F(EditRegions, TheFieldAnswersForTheRegionAndSomePropertiesAreRefused) {
  UIManager* d = nullptr;
  UIObject* field = nullptr;
  FormEditRegion* r = regionInField(&d, &field);
  std::int32_t value[8] = {};
  {
    Recorded recorded;
    EXPECT_EQ(0, UIOgetProperty(r, 70, value));
    EXPECT_EQ(5, value[0] & 0xFF) << "a region shows a labeled field";
    // Font and its parts, the font colour and the field's own properties go to the field.
    for (std::uint32_t code : {3u, (3u << 16) | 42, 0x30025u, 97u, 131u, 135u}) {
      gForwarded.clear();
      EXPECT_EQ(0, UIOputProperty(r, code, value));
      ASSERT_EQ(1u, gForwarded.size()) << code;
      EXPECT_TRUE(gForwarded[0].put);
      EXPECT_EQ(code, gForwarded[0].code);
    }
    gForwarded.clear();
    EXPECT_EQ(0, UIOgetProperty(r, 252, value));
    ASSERT_EQ(1u, gForwarded.size());
    EXPECT_EQ(252u, gForwarded[0].code);
    // The region's own colour is its own.
    gForwarded.clear();
    std::uint32_t red = 0x0000FF;
    EXPECT_EQ(0, UIOputProperty(r, 37, &red));
    EXPECT_TRUE(gForwarded.empty());
    EXPECT_EQ(0x0000FFu, r->colour);
  }
  for (std::uint32_t code : {55u, 127u, 181u}) {
    EXPECT_EQ(kPRNotValid, UIOgetProperty(r, code, value)) << code;
    EXPECT_EQ(kPRNotValid, UIOputProperty(r, code, value)) << code;
  }
  // Outside a field nothing answers for it.
  UIObject* alone = add(FormPageNth(d, 1), "EditRegion", "Alone");
  EXPECT_EQ(kPRCannotAccess, UIOgetProperty(alone, 70, value));
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(alone, 3, value));
  EXPECT_EQ(kPRCannotAccess, UIOgetProperty(alone, 131, value));
  // An illegal frame style is refused and the frame is kept.
  const FormFrame before = r->frame;
  std::uint8_t style = 200;
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(r, (5u << 16) | 38, &style));
  EXPECT_EQ(before.style, r->frame.style);
}

TEST_F(EditRegions, ARegionOfItsFieldsColourWithoutThicknessDrawsNoBox) {
  UIManager* d = nullptr;
  UIObject* field = nullptr;
  FormEditRegion* r = regionInField(&d, &field);
  FFfield(field)->colour = 0x00FF00;
  LongRect area{0, 0, 1000, 300};
  struct Case {
    std::uint32_t colour;
    std::int16_t thickness;
    std::uint32_t frameColour;
    bool transparent;
  };
  for (const Case c : {Case{0x00FF00, 0, 0, true}, Case{0x00FF00, 15, 0x00FF00, true},
                       Case{0x00FF00, 15, 0, false}, Case{0x0000FF, 0, 0, false}}) {
    r->formFlags &= ~kERTransparent;
    r->colour = c.colour;
    r->frame = FormFrame{0, c.frameColour, c.thickness};
    UIop<UIOdrawOp>(r, kSlotDraw)(r, &area);
    EXPECT_EQ(c.transparent, (r->formFlags & kERTransparent) != 0) << std::hex << c.colour << " " << c.thickness;
  }
}

TEST_F(EditRegions, ALabeledFieldGetsARegionNarrowerThanItselfByItsWidth) {
  UIManager* d = newDocument();
  UIObject* page = add(d, "Page", "Page1");
  struct Case {
    std::int32_t field, region;
  };
  for (const Case c : {Case{1000, 720}, Case{2000, 1280}, Case{600, 600}}) {
    FormField* f = FFfield(add(page, "Field"));
    ASSERT_NE(nullptr, f);
    f->formFlags &= ~kFOSizeToFit;
    LongRect r{0, 0, c.field, 400};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, f, &r);
    ASSERT_EQ(0, FFsetDisplayType(f, kFDLabeled));
    UIObject* region = FFgetEditRegion(f);
    ASSERT_NE(nullptr, region) << c.field;
    EXPECT_EQ(kFMTypeEditRegion, region->cls->key);
    EXPECT_EQ(c.region, region->width) << "a field " << c.field << " wide";
  }
}
// A size-to-fit labeled field follows its children: a region or label given new bounds makes the
// field reach their right and lower edges, with a margin as wide as the label stands off the
// field's corner (at most 144 twips); a field of fixed size keeps its size.
TEST_F(EditRegions, ASizeToFitLabeledFieldGrowsAndShrinksAroundItsRegionAndLabel) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  auto labeled = [&](bool fit) {
    FormField* f = FFfield(add(page, "Field"));
    f->formFlags &= ~kFOSizeToFit;
    f->frame.style = 0;
    LongRect r{100, 100, 100 + 2000, 100 + 400};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, f, &r);
    EXPECT_EQ(0, FFsetDisplayType(f, kFDLabeled));
    if (fit) f->formFlags |= kFOSizeToFit;
    return f;
  };
  auto setBounds = [](FormField* f, UIObject* child, LongRect r) {
    UIop<UICsetChildBoundsOp>(f, kSlotSetChildBounds)(f, child, &r);
  };
  FormField* f = labeled(true);
  UIObject* region = FFgetEditRegion(f);
  UIObject* label = f->linked;
  ASSERT_NE(nullptr, region);
  ASSERT_NE(nullptr, label);
  // The children stand inside the frame's inset, on every side the same here.
  LongRect inner{0, 0, 0, 0};
  UIop<UICinnerRectOp>(f, kSlotInnerRect)(f, &inner);
  const std::int32_t i = inner.left;
  ASSERT_EQ(i, inner.top);
  ASSERT_EQ(-i, inner.right);
  ASSERT_LT(i, 60);
  struct Case {
    const char* what;
    bool region;
    LongRect bounds;
    std::int32_t width, height;
  } cases[] = {
      {"the label 60 off the corner", false, {60, 60, 660, 300}, 0, 0},
      {"a region reaching further right", true, {700, 60, 3700, 360}, i + 3700 + 60, i + 360 + 60},
      {"a region narrower and lower", true, {700, 60, 1700, 900}, i + 1700 + 60, i + 900 + 60},
      {"a label 500 off: the margin stops at 144", false, {500, 500, 1100, 700}, i + 1700 + 144, i + 900 + 144},
  };
  for (const Case& c : cases) {
    setBounds(f, c.region ? region : label, c.bounds);
    if (!c.width) continue;
    EXPECT_EQ(c.width, f->width) << c.what;
    EXPECT_EQ(c.height, f->height) << c.what;
    EXPECT_EQ(100, f->left) << c.what << ": the field stays where it is";
    EXPECT_EQ(100, f->top) << c.what;
  }
  FormField* fixed = labeled(false);
  setBounds(fixed, FFgetEditRegion(fixed), LongRect{700, 60, 3700, 360});
  EXPECT_EQ(2000, fixed->width);
  EXPECT_EQ(400, fixed->height);
}

// The property menu and sheet: the field answers the menu's item steps and the Format and Picture
// pages, the field's column decides the pages of magnification and raster operation; binding to
// a table is the field's question unless the field asks.
std::vector<std::pair<int, std::uint32_t>> gFieldSteps;
int recordStep(UIObject*, int n, void* request) {
  gFieldSteps.push_back({n, n == 9 ? static_cast<FMsheetRequest*>(request)->property : 0});
  return 0;
}

TEST_F(EditRegions, TheFieldAnswersTheMenuStepsAndTheColumnDecidesThePages) {
  UIManager* d = nullptr;
  UIObject* field = nullptr;
  FormEditRegion* r = regionInField(&d, &field);
  UIClassInfo* cls = FindUIClassInfo("Field");
  const UIOpSlot fieldStep = cls->ops[kSlotPropertyMenu];
  cls->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(recordStep);
  gFieldSteps.clear();
  auto step = [&](int n, void* request) { return UIop<UIOpropertyMenuOp>(r, kSlotPropertyMenu)(r, n, request); };
  FMmenuRequest item{};
  EXPECT_EQ(0, step(6, &item));
  FMsheetRequest page{};
  struct Case {
    std::uint32_t property;
    bool forwarded, refused;
  };
  // An undefined field: no graphic column to magnify; its raster operation, font and alignment
  // are the region's own pages.
  for (const Case c : {Case{6, true, false}, Case{172, true, false}, Case{138, false, true}, Case{206, false, false},
                       Case{3, false, false}, Case{84, false, false}}) {
    gFieldSteps.clear();
    page.property = c.property;
    const int rc = step(9, &page);
    EXPECT_EQ(c.refused, rc == kPRCannotAccess) << c.property;
    EXPECT_EQ(c.forwarded, gFieldSteps.size() == 1u) << c.property;
  }
  cls->ops[kSlotPropertyMenu] = fieldStep;

  using RebindOp = int (*)(UIObject*, UIObject*, TableLink*, TableLink*, std::uint32_t, std::uint32_t, std::uint32_t);
  auto rebind = reinterpret_cast<RebindOp>(r->cls->ops[kFOSlotRebind]);
  TableLink other{};
  EXPECT_EQ(0, rebind(r, nullptr, &other, nullptr, 128, 0, 0x1)) << "the field refuses an unrelated table";
  EXPECT_EQ(1, rebind(r, field, &other, nullptr, 128, 0, 0x1)) << "asked by the field itself";
  EXPECT_EQ(1, rebind(r, nullptr, nullptr, nullptr, 128, 0, 0)) << "no table";
}

// The parts a labeled field makes copy those of its prototype: the style sheet's Field, when it
// is labeled, gives the new field's region and label; the parts' prototype operation answers
// the part they were copied from, other objects the document's prototype of their class.
TEST_F(EditRegions, ALabeledFieldCopiesTheRegionAndLabelOfALabeledPrototype) {
  UIManager* d = newDocument();
  UIObject* page = add(d, "Page", "Page1");
  StyleSheet* sheet = StyleSheetFetch(desk->window(), app, -1);
  ASSERT_TRUE(sheet);
  UIClassInfo* fieldClass = FindUIClassInfo("Field");
  FormField* model = FFfield(add(page, "Field", "Model"));
  ASSERT_EQ(0, FFsetDisplayType(model, kFDLabeled));
  auto* modelRegion = static_cast<FormEditRegion*>(FFgetEditRegion(model));
  ASSERT_NE(nullptr, modelRegion);
  modelRegion->colour = 0x123456;
  modelRegion->frame = FormFrame{2, 0x445566, 30};
  ASSERT_NE(nullptr, model->linked);
  model->linked->width = 777;
  UIObject* proto = FMmakePrototype(model, 0);
  ASSERT_EQ(0, StyleSheetStore(sheet, proto));
  UIObject* protoRegion = FFgetEditRegion(FFfield(proto));
  ASSERT_NE(nullptr, protoRegion);

  FormField* f = FFfield(add(page, "Field", "Copy"));
  ASSERT_EQ(0, FFsetDisplayType(f, kFDLabeled));
  auto* region = static_cast<FormEditRegion*>(FFgetEditRegion(f));
  ASSERT_NE(nullptr, region);
  EXPECT_NE(protoRegion, region);
  EXPECT_EQ(0x123456u, region->colour) << "the prototype's region copied";
  EXPECT_EQ(30, +region->frame.thickness);
  EXPECT_EQ(static_cast<UIObject*>(f), region->container);
  EXPECT_EQ(nullptr, region->twin) << "no pair kept with the prototype";
  ASSERT_NE(nullptr, f->linked);
  EXPECT_EQ(777, f->linked->width) << "the prototype's label copied";
  EXPECT_EQ(protoRegion, FOBprototype(region));
  EXPECT_EQ(proto, FOBprototype(f));
  UIObject* box = add(page, "Box", "Box1");
  EXPECT_EQ(FMgetProto(d, FindUIClassInfo("Box")), FOBprototype(box));

  // A prototype of another display type gives the document's prototype parts; a list field's
  // List has none in a labeled prototype and answers the document's List.
  FormField* listed = FFfield(add(page, "Field", "Listed"));
  ASSERT_EQ(0, FFsetDisplayType(listed, kFDList));
  UIObject* list = nullptr;
  for (UIObject* c = listed->first; c && !list; c = c->next)
    if (c->cls == FindUIClassInfo("List")) list = c;
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(FMgetProto(d, FindUIClassInfo("List")), FOBprototype(list));

  // An edit-field prototype holds no region: a new labeled field gets a fresh one.
  ASSERT_EQ(0, StyleSheetStore(sheet, FMfreshPrototype(fieldClass)));
  FormField* plain = FFfield(add(page, "Field", "Plain"));
  ASSERT_EQ(0, FFsetDisplayType(plain, kFDLabeled));
  ASSERT_NE(nullptr, FFgetEditRegion(plain));
  EXPECT_EQ(0xFFFFFFFFu, static_cast<FormEditRegion*>(FFgetEditRegion(plain))->colour);
  EXPECT_EQ(FMgetProto(d, FindUIClassInfo("EditRegion")), FOBprototype(FFgetEditRegion(plain)));
}
}  // namespace editregion_test
