// A scan acquired into an object of a form (Twain's acquire to a UIObject): the object a
// UIObject value designates, its type and its form's edit mode, and the picture written as its
// Value; the class library calls these through the table registered here.
#include <string>

#include "coresvc/bitmap.h"
#include "internal.h"
#include "kelexec/kelexec.h"
#include "kelrun/sys/picturetarget.h"
#include "kelrun/ui/display.h"
#include "layoutrt/data.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace {

constexpr std::uint32_t kPropValue = 88;

// Bound directly, the value's object while it lives; by name, the object found from the value's
// scope, or from the current self and then its whole form.
std::uint32_t attach(kelDatum* value) {
  if (!value || value->classId != kelClassUIObject) return 0;
  auto* r = static_cast<kelReference*>(value);
  if (r->object && UIOfromHandle(r->object)) return r->object;
  const char* name = kelReference::nameOf(r);
  if (!name || !*name) return 0;
  kelexec::kelRunEnv* env = kelexec::_get_gEnv();
  UIObject* from = UIOfromHandle(r->scope ? r->scope : env ? env->self : 0);
  if (!from) return 0;
  // The name below the scope, as a path from the scope's form (looked up in capitals); else
  // the name anywhere in the form.
  UIObject* form = UIOmanager(from);
  if (!form) return 0;
  char scopePath[256] = "";
  if (from != form) UIOpathName(from, form, scopePath);
  std::string path = *scopePath ? std::string(scopePath) + "." + name : std::string(name);
  CharUpperA(path.data());
  UIObject* found = UICfindName(form, path.c_str(), 1, 0);
  if (!found) found = UICfindNameAbsolute(form, name);
  return found ? UIOhandle(found) : 0;
}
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
  const int rc = UIOputProperty(o, kPropValue, &v);
  FreeValueProp(&v);
  return rc == 0;
}

const kelPictureTargetServices kServices{attach, objectType, inEditMode, putPicture};
[[gnu::constructor]] void announce() { kelSetPictureTargetServices(&kServices); }

}  // namespace
}  // namespace layoutrt
