// A scan acquired into an object of a form: the UIObject value's object, its type and whether
// its form is in edit mode, as the class library asks them, and the picture written to a
// graphic object.
#include <cstring>
#include <vector>

#include "coresvc/bitmap.h"
#include "datafixture.h"
#include "kelrun/sys/picturetarget.h"
#include "kelrun/ui/display.h"
#include "objsvc/props.h"

namespace picturetarget_test {
namespace {

class PictureTargets : public data_test::DataTest {};

TEST_F(PictureTargets, ObjectsByTheirValueTypeAndEditMode) {
  const kelPictureTargetServices* s = kelGetPictureTargetServices();
  ASSERT_NE(nullptr, s);
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  UIObject* page = add(d, "Page", "Page1");
  UIObject* field = add(page, "Field", "Photo");
  UIObject* box = add(page, "Box", "Frame");
  UIObject* picture = FindUIClassInfo("Bitmap") ? add(page, "Bitmap", "Logo") : nullptr;
  Run(d);

  // A value bound to an object designates it; one named designates the object of its scope's form.
  alignas(8) unsigned char image[sizeof(kelReference)] = {};
  auto* v = reinterpret_cast<kelReference*>(image);
  kelInitUIObject(v);
  kelReference::attachTo(v, nullptr, 0, UIOhandle(field), kelClassUIObject);
  EXPECT_EQ(UIOhandle(field), s->attach(v));
  kelReference::reset(v);
  v->scope = UIOhandle(page);
  kelReference::setName(v, "Frame");
  EXPECT_EQ(UIOhandle(box), s->attach(v));
  // Attached, the value keeps its designation; a fresh value of another name finds nothing.
  kelReference::setName(v, "Nothing");
  EXPECT_EQ(UIOhandle(box), s->attach(v));
  kelReference::reset(v);
  v->scope = UIOhandle(page);
  kelReference::setName(v, "Nothing");
  EXPECT_EQ(0u, s->attach(v));
  kelReference::reset(v);

  EXPECT_EQ(kelObjectTypeField, s->objectType(UIOhandle(field)));
  EXPECT_EQ(5, s->objectType(UIOhandle(box)));
  if (picture) {
    EXPECT_EQ(kelObjectTypeGraphic, s->objectType(UIOhandle(picture)));
    // A picture written to a graphic object becomes its Value; the object keeps its own copy.
    std::vector<BYTE> packed(40 + 8 * 2, 0x40);
    BITMAPINFOHEADER head{};
    head.biSize = 40, head.biWidth = 2, head.biHeight = 2, head.biPlanes = 1, head.biBitCount = 24;
    std::memcpy(packed.data(), &head, 40);
    BitmapRec* scan = Bitmap_new();
    ASSERT_NE(0, Bitmap_fromPacked(scan, packed.data(), packed.size()));
    EXPECT_TRUE(s->putPicture(UIOhandle(picture), scan));
    Bitmap_free(scan);
    ValueProp v{};
    ASSERT_EQ(0, UIOgetProperty(picture, 88, &v));
    ASSERT_EQ(kVTGraphic, v.type);
    EXPECT_EQ(2, Bitmap_width(VPget<BitmapRec*>(&v)));
    FreeValueProp(&v);
  }
  EXPECT_FALSE(s->inEditMode(UIOhandle(field)));
  ASSERT_EQ(0, Action(d, 3088));  // edit mode
  EXPECT_TRUE(s->inEditMode(UIOhandle(field)));
  ASSERT_EQ(0, Action(d, 3088));
  EXPECT_FALSE(s->inEditMode(UIOhandle(field)));
  lastMessage();
}

}  // namespace
}  // namespace picturetarget_test
