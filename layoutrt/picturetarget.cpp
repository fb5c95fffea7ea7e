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
namespace {

constexpr std::uint32_t kPropValue = 88;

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
// A graphic value of a borrowed copy of the record: the object takes its own copy of the picture.
bool putPicture(std::uint32_t object, const BitmapRec* picture) {
  UIObject* o = UIOfromHandle(object);
  if (!o || !picture) return false;
  BitmapRec borrowed = *picture;
  borrowed.kind = 0;
  borrowed.borrowed = 1;
  ValueProp v;
  NewValueProp(&v);
  v.type = kVTGraphic;
  VPset(&v, &borrowed);
  return UIOputProperty(o, kPropValue, &v) == 0;
}

const kelPictureTargetServices kServices{attach, objectType, inEditMode, putPicture};
[[gnu::constructor]] void announce() { kelSetPictureTargetServices(&kServices); }

}  // namespace
}  // namespace layoutrt
