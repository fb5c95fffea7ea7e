// Where an object stands among the containers of its form: whether the chain of its containers
// reaches a container, seen through the repeated records it lies in.
#include "layoutrt/records.h"

namespace {

// A record copy repeats its template: the objects in it stand for the template's objects.
FormRecord* repeatedRecord(UIObject* o) {
  if (!o->cls || o->cls->key != kFMTypeRecord) return nullptr;
  auto* r = static_cast<FormRecord*>(o);
  return (r->recordFlags & kFRCopy) && r->master && r->master != r ? r : nullptr;
}

bool liesInside(UIObject* o, UIObject* region) {
  for (UIObject* at = o; at; at = at->container == at ? nullptr : at->container)
    if (at == region) return true;
  return false;
}

}  // namespace

int FOBreachesContainer(UIObject* object, UIObject* container, int* crossed) {
  if (crossed) *crossed = 0;
  if (!object || !container) return 0;
  for (UIObject* at = object; at;) {
    if (at == container) return 1;
    if (FormRecord* copy = repeatedRecord(at)) {
      // A container inside this copy is not one the object's chain leads to; any other is
      // reached, if at all, through the template the copy repeats.
      if (liesInside(container, at)) return 0;
      if (crossed) *crossed = 1;
      at = copy->master;
      continue;
    }
    at = at->container == at ? nullptr : at->container;
  }
  return 0;
}
