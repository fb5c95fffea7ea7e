// Automatic embedding: the innermost container that accepts an object, and ContainObjects taking
// the siblings over it in and letting its children out.
#include <cstdint>
#include <string>

#include "docfixture.h"
#include "layoutrt/embed.h"
#include "objsvc/props.h"

namespace embed_test {

// Fixture whose helpers place objects at exact positions and switch a container's ContainObjects
// property, so that each test can work out which container should win.
class Embed : public docfile_test::DocFileBase {
 protected:
  // Writes the position fields directly, with the rectangle relative to the parent: {1000, 1000,
  // 7000, 5000} gives a width of 6000 and a height of 4000.
  static UIObject* at(UIObject* parent, const char* cls, const char* name, LongRect r) {
    UIObject* o = add(parent, cls, name);
    o->left = r.left;
    o->top = r.top;
    o->width = r.right - r.left;
    o->height = r.bottom - r.top;
    return o;
  }
  static FormObj* placed(UIObject* o) { return static_cast<FormObj*>(o); }
  // Goes through the property put instead of setting the form flag, because the put is what moves
  // siblings in and children out.
  static void containObjects(UIObject* o, bool on) {
    std::int32_t value = on ? 1 : 0;
    ASSERT_EQ(0, UIOputProperty(o, 127, &value));
  }
};

TEST_F(Embed, TheInnermostContainerThatAcceptsTheObjectWins) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* frame = at(page, "Box", "Frame", {1000, 1000, 7000, 5000});
  // Switched on before the field exists, so the put cannot take it in and the field is still on
  // the page for the first question.
  containObjects(frame, true);
  UIObject* field = at(page, "Field", "Over", {2000, 2000, 3000, 2300});
  EXPECT_EQ(frame, FMautoEmbedSelf(field, 0, nullptr)) << "asked only";
  EXPECT_EQ(page, field->container);
  EXPECT_EQ(frame, FMautoEmbedSelf(field, 2, nullptr));
  EXPECT_EQ(frame, field->container) << "in the box, not the page";
  // Positions are relative to the container: 2000 on the page less the box's 1000.
  EXPECT_EQ(1000, field->left);
  EXPECT_EQ(1000, field->top);
  // Without the embeddable bit an object stays where it is.
  UIObject* fixed = at(page, "Field", "Fixed", {2000, 3000, 3000, 3300});
  // This field lies within Frame too, so only the cleared bit can explain why the page is the
  // answer.
  placed(fixed)->formFlags &= ~kFOAutoEmbed;
  EXPECT_EQ(page, FMautoEmbedSelf(fixed, 2, nullptr));
  EXPECT_EQ(page, fixed->container);
}

TEST_F(Embed, ContainObjectsTakesSiblingsInAndLetsChildrenOut) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* box = at(page, "Box", "Holder", {1000, 1000, 5000, 4000});
  UIObject* inside = at(page, "Field", "Inside", {1500, 1500, 2500, 1800});
  UIObject* pinned = at(page, "Field", "Pinned", {1500, 2000, 2500, 2300});
  // Must be set before the put below; Pinned lies wholly over the box and would otherwise go in
  // like Inside.
  pinned->objectFlags |= 0x800;
  UIObject* outside = at(page, "Field", "Outside", {6000, 1500, 7000, 1800});
  containObjects(box, true);
  EXPECT_TRUE(placed(box)->formFlags & kFOContainObjects);
  EXPECT_EQ(box, inside->container);
  EXPECT_EQ(500, inside->left);
  EXPECT_EQ(page, pinned->container) << "pinned in design";
  EXPECT_EQ(page, outside->container) << "not over the box";
  containObjects(box, false);
  EXPECT_FALSE(placed(box)->formFlags & kFOContainObjects);
  EXPECT_EQ(page, inside->container);
  EXPECT_EQ(1500, inside->left);

  // A child that no other container takes stays and says so.
  UIObject* edge = at(page, "Box", "Edge", {11000, 1000, 14000, 3000});
  UIObject* kid = at(edge, "Field", "Kid", {500, 500, 1500, 800});
  containObjects(edge, true);
  // Drops earlier messages, so that only those of switching the property off are searched.
  desk->clearLog();
  containObjects(edge, false);
  EXPECT_EQ(edge, kid->container);
  bool said = false;
  for (const vrtest::DeskMessage& m : desk->take(WM_SETSTATUS)) said = said || m.text == "Cannot unembed Kid.";
  EXPECT_TRUE(said);
}
}  // namespace embed_test
