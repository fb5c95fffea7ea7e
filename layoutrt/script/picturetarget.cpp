// A scan acquired into an object of a form (Twain's acquire to a UIObject): the object a
// UIObject value designates, its type and its form's edit mode, and the picture written as its
// Value; the class library calls these through the table registered here.
#include "coresvc/bitmap.h"
#include "displayint.h"
#include "kelrun/sys/picturetarget.h"
#include "kelrun/ui/display.h"
#include "layoutrt/data.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace lrpicturetarget {


std::uint32_t attach(kelDatum* value) { return display::resolveReference(value); }
int objectType(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  return o ? int(o->cls->key) : 0;
}
bool inEditMode(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  UIManager* form = o ? UIOmanager(o) : nullptr;
  return form && FMrecord(form) && FDMinEditMode(form);
}
// A graphic value that owns a copy of the picture and gives it away: the object (a graphic
// object, or a field's graphic editor) takes it over as its image. A value it does not take is
// freed here.
bool putPicture(std::uint32_t object, const BitmapRec* picture) {
  UIObject* o = UIOfromHandle(object);
  if (!o || !picture) return false;
  BitmapRec* copy = Bitmap_new();
  if (!copy) return false;
  if (!Bitmap_blank(picture) && !Bitmap_clone(copy, picture, 1, GMEM_MOVEABLE)) {
    Bitmap_free(copy);
    return false;
  }
  ValueProp v;
  NewValueProp(&v);
  v.type = kVTGraphic;
  VPset(&v, copy);
  v.flags = kVPOwns | kVPShared;
  const int rc = UIOputProperty(o, kPRidValue, &v);
  FreeValueProp(&v);
  return rc == 0;
}

const kelPictureTargetServices kServices{attach, objectType, inEditMode, putPicture};
[[gnu::constructor]] void announce() { kelSetPictureTargetServices(&kServices); }

}  // namespace lrpicturetarget
}  // namespace layoutrt
