// The design steps of the undo stack: a move or resize of objects, a property put on an object,
// objects deleted. A step names its objects by handle, so that one gone since finds nothing to
// change; a deleted object is held by its step, outside the design, until the step is forgotten.
#include "designundo.h"

#include <cstring>
#include <memory>

#include "layoutrt/field.h"
#include "layoutrt/selection.h"
#include "objsvc/props.h"

namespace layoutrt::lrdesignundo {
namespace {

void repaint(UIManager* d) {
  FMsetModified(d, 1);
  if (d->window) InvalidateRect(d->window, nullptr, FALSE);
}

void putPlace(const Place& p) {
  UIObject* o = UIOfromHandle(p.object);
  UIObject* c = UIOfromHandle(p.container);
  if (!o || !c) return;
  if (o->container != c) UICinsertChild(c, o, 1, nullptr, 0);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, o, &p.bounds);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}

Place placeOf(UIObject* o) {
  Place p{UIOhandle(o), o->container ? UIOhandle(o->container) : 0, {}};
  ObjectBounds(o, &p.bounds);
  return p;
}

bool samePlace(const Place& a, const Place& b) {
  return a.container == b.container && std::memcmp(&a.bounds, &b.bounds, sizeof a.bounds) == 0;
}

class BoundsStep : public FMundoStep {
 public:
  BoundsStep(std::vector<Place> before, std::vector<Place> after) : before_(std::move(before)), after_(std::move(after)) {}
  void undo(UIManager* d) override { put(d, before_); }
  void redo(UIManager* d) override { put(d, after_); }

 private:
  static void put(UIManager* d, const std::vector<Place>& places) {
    for (const Place& p : places) putPlace(p);
    repaint(d);
  }
  std::vector<Place> before_, after_;
};

constexpr std::size_t kValueSize = 256;

// Steps done together: taken back last first, done again in their order.
class StepGroup : public FMundoStep {
 public:
  void undo(UIManager* d) override {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)->undo(d);
  }
  void redo(UIManager* d) override {
    for (auto& step : steps) step->redo(d);
  }
  std::vector<std::unique_ptr<FMundoStep>> steps;
};

// The group being gathered for a document (one at a time: the designer's commands run on the
// UI thread, one after the other).
struct Gathering {
  UIManager* document = nullptr;
  std::unique_ptr<StepGroup> group;
};
Gathering& gathering() {
  static Gathering g;
  return g;
}

void pushStep(UIManager* document, FMundoStep* step) {
  Gathering& g = gathering();
  if (g.group && g.document == document) {
    g.group->steps.emplace_back(step);
    return;
  }
  FMpushUndoStep(document, step);
}

// Whether a property's value is all in its bytes (no text or block it points to), so that the
// bytes read before a change put it back: the scalar types, texts kept in place, and compounds
// of such parts.
bool heldByValue(std::uint32_t property, int depth = 0) {
  const std::uint32_t id = property & 0xFFFF;
  if (id == 4 || id >= std::uint32_t(PRgetPropertyCatalogCount()) || depth > 4) return false;
  const PRcatalogRecord& r = PRgetPropertyCatalog()[id];
  if (r.size == 0 || r.size > kValueSize) return false;
  switch (r.type) {
    case kVTLogical: case kVTShort: case kVTLong: case kVTNumber: case kVTNumber5: case kVTDate: case kVTTime:
    case kVTText: case kVTPoint: case kVTByte: case kVTTimestamp:
      return true;
    case kVTCompound:
      if (!r.components) return false;
      for (std::uint32_t i = 0; i < r.mask; ++i)
        if (!heldByValue(r.components[i].id, depth + 1)) return false;
      return true;
    default: return false;
  }
}

class PropertyStep : public FMundoStep {
 public:
  PropertyStep(std::uint32_t object, std::uint32_t property, const std::uint8_t* before, const std::uint8_t* after)
      : object_(object), property_(property) {
    std::memcpy(before_, before, kValueSize);
    std::memcpy(after_, after, kValueSize);
  }
  void undo(UIManager* d) override { put(d, before_); }
  void redo(UIManager* d) override { put(d, after_); }

 private:
  void put(UIManager* d, std::uint8_t* value) {
    UIObject* o = UIOfromHandle(object_);
    if (!o) return;
    alignas(8) std::uint8_t copy[kValueSize];
    std::memcpy(copy, value, kValueSize);
    UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, property_, copy);
    FOBrefreshTearOff(o, 0, 1);
    repaint(d);
  }
  std::uint32_t object_, property_;
  alignas(8) std::uint8_t before_[kValueSize], after_[kValueSize];
};

// The objects a deletion took out, each with the container it stood in and the object it stood
// before. While they are out the step holds them; forgotten then, it destroys them.
class DeleteStep : public FMundoStep {
 public:
  struct Held {
    UIObject* object;
    std::uint32_t container, before;
  };
  explicit DeleteStep(std::vector<Held> held) : held_(std::move(held)) {}
  ~DeleteStep() override {
    if (out_)
      for (const Held& h : held_) UIOdestroy(h.object);
  }
  void undo(UIManager* d) override {
    FOBselectAll(d, 0, 0);
    // Back in the opposite order, so that each finds the object it stood before.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
      UIObject* c = UIOfromHandle(it->container);
      if (!c) c = FormPageNth(d, 1);
      if (!c) continue;
      UIObject* before = it->before ? UIOfromHandle(it->before) : nullptr;
      if (before && before->container != c) before = nullptr;
      UICinsertChild(c, it->object, 1, before, 0);
      UIop<UIOinvalidateOp>(it->object, kSlotInvalidate)(it->object, nullptr, 0);
    }
    out_ = false;
    repaint(d);
  }
  void redo(UIManager* d) override {
    FOBselectAll(d, 0, 0);
    takeOut(d);
  }
  void takeOut(UIManager* d) {
    for (Held& h : held_) {
      UIObject* o = h.object;
      UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
      if (o->container) {
        h.container = UIOhandle(o->container);
        h.before = o->next ? UIOhandle(o->next) : 0;
        UICinsertChild(o->container, o, 0, nullptr, 0);
      }
    }
    out_ = true;
    FMdiscardObjectCaches(d, nullptr);
    repaint(d);
  }

 private:
  std::vector<Held> held_;
  bool out_ = false;
};

// Objects just placed in the design: undo takes them out as a deletion would, redo puts them
// back where they stood.
class PlaceStep : public FMundoStep {
 public:
  explicit PlaceStep(std::vector<DeleteStep::Held> held) : placed_(std::move(held)) {}
  void undo(UIManager* d) override { placed_.redo(d); }
  void redo(UIManager* d) override { placed_.undo(d); }

 private:
  DeleteStep placed_;
};

// A field's definition as undo puts it back: the parts of an undefined or table binding, with
// the field's name and bounds (a definition renames and sizes a field).
struct Definition {
  std::uint8_t kind = kFBUnbound;
  std::uint16_t valueType = 0, fieldNumber = 0;
  std::uint32_t summaryOp = 0, summaryModifiers = 0, unboundType = 0;
  TableLink* table = nullptr;
  char name[300] = {};
  LongRect bounds{};
};

Definition definitionOf(FormField* f) {
  Definition d;
  const FieldBinding& b = f->binding;
  d.kind = b.kind;
  d.valueType = b.valueType;
  if (b.kind == kFBTable) {
    d.table = b.tableLink;
    d.fieldNumber = b.fieldNumber;
    d.summaryOp = b.summaryOp;
    d.summaryModifiers = b.summaryModifiers;
  } else {
    d.unboundType = b.value.type;
  }
  UIOgetName(f, d.name);
  ObjectBounds(f, &d.bounds);
  return d;
}

class DefineStep : public FMundoStep {
 public:
  DefineStep(std::uint32_t field, Definition before, Definition after)
      : field_(field), before_(before), after_(after) {}
  void undo(UIManager* d) override { put(d, before_); }
  void redo(UIManager* d) override { put(d, after_); }

 private:
  void put(UIManager* d, const Definition& to) {
    FormField* f = FFfield(UIOfromHandle(field_));
    if (!f) return;
    FieldBinding b{};
    b.kind = to.kind;
    b.valueType = to.valueType;
    if (to.kind == kFBTable) {
      b.tableLink = to.table;
      b.fieldNumber = to.fieldNumber;
      b.summaryOp = to.summaryOp;
      b.summaryModifiers = to.summaryModifiers;
    } else {
      b.value.type = to.unboundType;
    }
    UIop<UIOinvalidateOp>(f, kSlotInvalidate)(f, nullptr, 0);
    FFdefineField(f, &b);
    UIOputName(f, to.name);
    if (f->container) UIop<UICsetChildBoundsOp>(f->container, kSlotSetChildBounds)(f->container, f, &to.bounds);
    FOBrefreshTearOff(f, 0, 1);
    UIop<UIOinvalidateOp>(f, kSlotInvalidate)(f, nullptr, 0);
    repaint(d);
  }
  std::uint32_t field_;
  Definition before_, after_;
};

}  // namespace

int defineField(UIManager* document, FormField* field, const FieldBinding& binding) {
  FieldBinding given = binding;
  FieldBinding* put = &given;
  const std::uint8_t was = field->binding.kind;
  // Only undefined and table bindings are put back by their parts; another (a calculation, a
  // special field) ends the steps before it.
  const bool kept = (was == kFBUnbound || was == kFBTable) && (binding.kind == kFBUnbound || binding.kind == kFBTable);
  if (!kept) {
    FMclearUndoStack(document);
    return UIOputProperty(field, kPRidDefineField, &put);
  }
  const Definition before = definitionOf(field);
  FMbeforeUndoableChange(document);
  const int rc = UIOputProperty(field, kPRidDefineField, &put);
  if (rc == 0) pushStep(document, new DefineStep(UIOhandle(field), before, definitionOf(field)));
  return rc;
}

StepsAsOne::StepsAsOne(UIManager* document) : document_(document), outermost_(!gathering().group) {
  if (!outermost_) return;
  gathering().document = document;
  gathering().group = std::make_unique<StepGroup>();
}

StepsAsOne::~StepsAsOne() {
  if (!outermost_) return;
  std::unique_ptr<StepGroup> group = std::move(gathering().group);
  gathering().document = nullptr;
  if (group->steps.size() == 1) {
    FMpushUndoStep(document_, group->steps.front().release());
  } else if (!group->steps.empty()) {
    FMpushUndoStep(document_, group.release());
  }
}

BoundsRecord::BoundsRecord(UIManager* document, const std::vector<UIObject*>& objects) : document_(document) {
  for (UIObject* o : objects)
    if (o && o->container) before_.push_back(placeOf(o));
}

void BoundsRecord::commit() {
  std::vector<Place> before, after;
  bool moved = false;
  for (const Place& was : before_) {
    UIObject* o = UIOfromHandle(was.object);
    if (!o || !o->container) continue;
    const Place now = placeOf(o);
    moved = moved || !samePlace(was, now);
    before.push_back(was);
    after.push_back(now);
  }
  if (moved) pushStep(document_, new BoundsStep(std::move(before), std::move(after)));
}

int putProperty(UIManager* document, UIObject* o, std::uint32_t property, const void* value) {
  alignas(8) std::uint8_t before[kValueSize] = {}, after[kValueSize] = {};
  if (!heldByValue(property) || UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, property, before) != 0) {
    // A value that points elsewhere (or one that cannot be read) cannot be kept for later: the
    // change is not recorded, and the steps before it no longer apply, those gathered with it
    // neither.
    if (Gathering& g = gathering(); g.group && g.document == document) g.group->steps.clear();
    FMclearUndoStack(document);
    return UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, property, const_cast<void*>(value));
  }
  std::memcpy(after, value, kValueSize);
  FMbeforeUndoableChange(document);
  alignas(8) std::uint8_t put[kValueSize];
  std::memcpy(put, after, kValueSize);
  const int rc = UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, property, put);
  const std::size_t size = PRgetPropertyCatalog()[property & 0xFFFF].size;
  if (rc == 0 && std::memcmp(before, after, size) != 0)
    pushStep(document, new PropertyStep(UIOhandle(o), property, before, after));
  return rc;
}

int deleteObjects(UIManager* document, const std::vector<UIObject*>& objects) {
  if (objects.empty()) return 0;
  FMbeforeUndoableChange(document);
  FOBselectAll(document, 0, 0);
  std::vector<DeleteStep::Held> held;
  for (UIObject* o : objects) held.push_back(DeleteStep::Held{o, 0, 0});
  auto* step = new DeleteStep(std::move(held));
  step->takeOut(document);
  pushStep(document, step);
  return 0;
}

int recordPlaced(UIManager* document, const std::vector<UIObject*>& objects) {
  std::vector<DeleteStep::Held> held;
  for (UIObject* o : objects)
    if (o && o->container) held.push_back(DeleteStep::Held{o, 0, 0});
  if (held.empty()) return 0;
  FMbeforeUndoableChange(document);
  pushStep(document, new PlaceStep(std::move(held)));
  return 0;
}

}  // namespace layoutrt::lrdesignundo
