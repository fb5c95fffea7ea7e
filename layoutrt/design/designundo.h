// The design changes the designer records for undo: moves and resizes, property changes and
// deletions, each taken back and done again through the document's undo stack.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "internal.h"
#include "layoutrt/field.h"

namespace layoutrt::lrdesignundo {

// An object's place: its container and its bounds there.
struct Place {
  std::uint32_t object, container;
  LongRect bounds;
};

// Where a set of objects stood before a move or a resize: pushed as one step once they stand
// elsewhere (nothing when none moved).
class BoundsRecord {
 public:
  BoundsRecord(UIManager* document, const std::vector<UIObject*>& objects);
  void commit();

 private:
  UIManager* document_;
  std::vector<Place> before_;
};

// While one is alive, the steps recorded for the document are kept as one step, taken back and
// done again together (the properties a property page applies at once); scopes nest.
class StepsAsOne {
 public:
  explicit StepsAsOne(UIManager* document);
  ~StepsAsOne();
  StepsAsOne(const StepsAsOne&) = delete;
  StepsAsOne& operator=(const StepsAsOne&) = delete;

 private:
  UIManager* document_;
  bool outermost_;
};

// The property put on the object, the value it had before kept for undo: the put's answer.
int putProperty(UIManager* document, UIObject* o, std::uint32_t property, const void* value);

// The objects taken out of the design (held by the step, so that undo puts them back where they
// were): 0.
int deleteObjects(UIManager* document, const std::vector<UIObject*>& objects);

// The objects just placed in the design (they stand in their containers) kept as one step, so
// that undo takes them out again and redo puts them back: 0.
int recordPlaced(UIManager* document, const std::vector<UIObject*>& objects);

// The field defined as the binding gives (a table field, or none), what it was before kept for
// undo when it was undefined or a table field: the definition's answer.
int defineField(UIManager* document, FormField* field, const FieldBinding& binding);

}  // namespace layoutrt::lrdesignundo

namespace layoutrt::lrdesigninput {
// The selected objects of the design, outermost first (what they hold moves with them).
std::vector<UIObject*> selection(UIManager* m);
}  // namespace layoutrt::lrdesigninput
