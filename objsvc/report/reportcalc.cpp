// Calculated fields of a report whose calculation combines summaries: the summaries' current
// values handed to the design object's calculation as the elements of an array, and its answer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/kelclass.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "internal.h"
#include "objsvc/reportdata.h"

namespace objsvc {
namespace {
// A value that lends its text, memo, picture or binary takes a copy of its own; one that cannot
// be copied becomes blank.
void ownResult(ValueProp* out) {
  const std::uint32_t type = out->type;
  if (type == kVTText || type == kVTMemo) {
    ValueProp lent = *out;
    NewValueProp(out);
    if (ConvertValueProp(&lent, out, type, 0, nullptr) == 0) return;
    FreeValueProp(out);
  } else if (type == kVTGraphic && VPget<BitmapRec*>(out)) {
    BitmapRec* copy = Bitmap_new();
    if (copy && Bitmap_clone(copy, VPget<BitmapRec*>(out), 1, GMEM_MOVEABLE)) {
      VPset(out, copy);
      out->flags |= kVPOwns;
      return;
    }
    if (copy) Bitmap_free(copy);
  } else if (type == kVTBinary && VPget<Blob*>(out)) {
    Blob* copy = Blob_new();
    if (copy && Blob_clone(copy, VPget<Blob*>(out), 1)) {
      VPset(out, copy);
      out->flags |= kVPOwns;
      return;
    }
    if (copy) Blob_free(copy);
  } else {
    return;
  }
  NewValueProp(out);
  out->type = type;
  out->flags |= kVPBlank;
}

bool IsNumericType(int type) { return type >= kRPSmallInt && type <= kRPWide && type != kRPDate; }

// A summary's value as its element: in the summary's type, a small integer widened to a long
// one, a blank number made 0 when blanks count as zero.
std::unique_ptr<RPValue> ElementValue(int type, const ValueSpool::Found* found) {
  std::unique_ptr<RPValue> v(RPNewValue(type, 0));
  if (!v) return nullptr;
  if (found && !found->blank && !found->hasProp) v->readSpool(found->value.data(), int(found->value.size()));
  if (v->type() == kRPSmallInt) {
    std::unique_ptr<RPValue> wide(RPNewValue(kRPLongInt, 0));
    if (!wide) return nullptr;
    wide->assign(*v);
    v = std::move(wide);
  }
  if (v->isBlank() && IsNumericType(v->type()) && kelIsBlankZero()) v->setBlank(false);
  return v;
}

}  // namespace

int RPGuessTermType(ValueProp* value, UIObject* object) {
  if (!value || value->type != 0 || !object) return 0;
  const auto* info = static_cast<const AggregatorInfo*>(dsvtGetMethodParam(object, 24));
  if (!info) return 0;
  bool text = false, number = false, integer = false;
  const std::size_t n = info->entries.size();
  for (std::size_t i = 0; i < n; ++i) {
    const AggregatorInfo::Entry& g = info->entries[i];
    if (g.kind != 2) continue;
    // The table fields of the summary's terms.
    for (std::size_t k = i + 1; k < n && k <= i + g.count; ++k) {
      const AggregatorInfo::Entry& e = info->entries[k];
      if (e.kind != 0) continue;
      switch (e.fieldType & 0xFFFF) {
        case 1: text = true; break;
        case 2: case 5: case 6: case 12: case 13: integer = true; break;
        case 7: case 8: case 14: number = true; break;
        default: break;
      }
    }
  }
  if (!text && !number && !integer) return 0;
  FreeValueProp(value);
  NewValueProp(value);
  if (text) {
    char* empty = static_cast<char*>(std::malloc(1));
    if (empty) {
      *empty = 0;
      VPset(value, empty);
      value->flags |= kVPOwns;
    }
    value->type = kVTText;
  } else if (number) {
    value->type = kVTNumber5;
    VPset(value, 0.0);
  } else {
    value->type = kVTLong;
    VPset(value, std::int32_t(0));
  }
  // Blank, and no longer marked as found without a record (the flag a term without one sets).
  value->flags = (value->flags | kVPBlank) & ~kVPError;
  return 1;
}

RPLazyAggregator::~RPLazyAggregator() { FMdestroyAgg(made_); }

// The term is evaluated once for its type (guessed from the summaries' table fields when there
// is no record to evaluate it on), and the aggregator made over it; the descriptor's term comes
// back as it was.
int RPLazyAggregator::make() {
  if (!descriptor_) return 33025;
  const ValueProp held = descriptor_->term;
  ValueProp v;
  const int rc = descriptor_->termReader ? descriptor_->termReader(descriptor_->termData, object_, term_, &v)
                                         : RPreadCalcTerm(object_, term_, &v);
  if (v.type == 0 || (rc && !(v.flags & kVPError))) RPGuessTermType(&v, object_);
  int made = v.type ? 0 : (rc ? rc : 33026);
  if (!made) {
    descriptor_->term = v;
    made = FMcreateAggExpr(object_, descriptor_, &made_, term_);
    descriptor_->term = held;
  }
  FreeValueProp(&v);
  if (made || !made_) {
    FMdestroyAgg(made_);
    made_ = nullptr;
    failed_ = true;
  }
  return made;
}

void RPLazyAggregator::accumulate() {
  if (failed_) return;
  if (!made_ && make()) return;
  FMaccumAgg(made_);
}

void RPLazyAggregator::clear() { FMclearAgg(made_); }

int ReportRun::addCalculatedField(UIObject* object, const std::vector<CalcElement>& elements, std::uint32_t* id,
                                  bool fixedSummary) {
  if (!object) return 33026;
  for (const CalcElement& e : elements)
    if (e.kind == CalcElement::kSummary && e.key >= summaries_.size()) return 33026;
  if (fixedSummary && (elements.size() != 1 || elements[0].kind != CalcElement::kSummary)) return 33026;
  try {
    calculated_.push_back({object, elements, false, fixedSummary});
  } catch (...) {
    return 33025;
  }
  if (id) *id = std::uint32_t(calculated_.size() - 1);
  return 0;
}

int ReportRun::addCalculated(UIObject* object, const std::vector<std::uint32_t>& keys, std::uint32_t* id) {
  std::vector<CalcElement> elements(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) elements[i].kind = CalcElement::kSummary, elements[i].key = keys[i];
  return addCalculatedField(object, elements, id);
}

int ReportRun::calculatedOf(UIObject* object, std::uint32_t* id) const {
  for (std::size_t i = 0; i < calculated_.size(); ++i)
    if (calculated_[i].object == object) {
      if (id) *id = std::uint32_t(i);
      return 1;
    }
  return 0;
}

// An element's value as a value property (blank when it has none).
int ReportRun::elementValue(const CalcElement& e, ValueProp* out) {
  NewValueProp(out);
  out->type = kVTNumber;
  out->flags |= kVPBlank;
  switch (e.kind) {
    case CalcElement::kTableField: {
      TableLink* run = runLink(e.link);
      const int rc = RPFieldValueProp(run, runField(e.link, e.field), out);
      if (rc == 33025) return rc;
      return 0;
    }
    case CalcElement::kObject: {
      std::uint32_t id = 0;
      if (calculatedOf(e.object, &id)) return calculatedValue(id, out);
      ValueProp v;
      NewValueProp(&v);
      if (e.object && PRgetPropValue(e.object, 88, &v) == 0) {
        FreeValueProp(out);
        *out = v;
      } else {
        FreeValueProp(&v);
      }
      return 0;
    }
    default: return 0;
  }
}

TableLink* ReportRun::designLinkOf(std::int32_t number) const {
  return number > 0 && designMaster_ ? TLtableFromID(designMaster_, DWORD(number)) : nullptr;
}

int ReportRun::readTerm(void* data, UIObject* object, int term, ValueProp* value) {
  auto* run = static_cast<ReportRun*>(data);
  NewValueProp(value);
  value->type = kVTNumber;
  value->flags |= kVPBlank;
  const auto* info = object ? static_cast<const AggregatorInfo*>(dsvtGetMethodParam(object, 24)) : nullptr;
  if (!run || !info || term < 1) return 33026;
  const auto& es = info->entries;
  const std::size_t g = std::size_t(term - 1);
  if (g >= es.size() || es[g].kind != 2) return 33026;
  // The selector counts the groups before this one (the leading one too), from 1.
  int selector = 1;
  for (std::size_t i = 0; i < g; ++i) selector += es[i].kind == 2;
  std::vector<CalcElement> elements;
  for (std::size_t k = g + 1; k <= g + es[g].count && k < es.size(); ++k) {
    CalcElement e;
    if (es[k].kind == 0) {
      e.kind = CalcElement::kTableField;
      e.link = run->designLinkOf(es[k].link);
      e.field = WORD(es[k].field);
      RecordSource* s = run->source(e.link);
      if (s && s->empty()) {
        // No record to evaluate the term on.
        value->type = 0;
        value->flags = (value->flags & ~kVPBlank) | kVPError;
        return 0;
      }
    }
    elements.push_back(e);
  }
  return run->evaluate(object, elements, selector, value);
}

int ReportRun::calculatedValue(std::uint32_t id, ValueProp* out) {
  if (id >= calculated_.size()) return 33026;
  FreeValueProp(out);
  NewValueProp(out);
  out->type = kVTNumber;
  out->flags |= kVPBlank;
  // A calculation that asks for its own value gets blank instead of running again.
  if (calculated_[id].evaluating) return 0;
  const std::vector<CalcElement> elements = calculated_[id].elements;
  if (calculated_[id].fixed) {
    ValueSpool::Found found;
    const std::uint32_t key = elements[0].key;
    const bool has = headerValue(key, &found) == 1;
    if (has && found.hasProp) {
      FreeValueProp(out);
      PRcloneValueProp(out, &found.prop);
      FreeValueProp(&found.prop);
    } else if (std::unique_ptr<RPValue> v = ElementValue(summaries_[key]->slot.valueType, has ? &found : nullptr)) {
      FreeValueProp(out);
      v->fillValueProp(out);
    }
    return 0;
  }
  calculated_[id].evaluating = true;
  const int rc = evaluate(calculated_[id].object, elements, 1, out);
  calculated_[id].evaluating = false;
  return rc;
}

int ReportRun::evaluate(UIObject* object, const std::vector<CalcElement>& elements, int selector, ValueProp* out) {
  // The array lies in a block the compiled calculation can address.
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, 64));
  const std::uint32_t base = block ? kelexec::kelMapArea(block, 64, true) : 0;
  if (!base) {
    std::free(block);
    return 33025;
  }
  auto* array = reinterpret_cast<kelDatum*>(block);
  kelInitArrayOf(array, kelClassAnyType, std::uint32_t(elements.size() + 1));
  alignas(8) std::uint8_t cell[64] = {};
  auto* element = reinterpret_cast<kelDatum*>(cell);
  int failed = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const CalcElement& e = elements[i];
    kelInitAnyType(element);
    if (e.kind == CalcElement::kSummary) {
      ValueSpool::Found found;
      const bool has = headerValue(e.key, &found) == 1;
      const int type = summaries_[e.key]->slot.valueType;
      if (has && found.hasProp) {
        StoreValuePropInto(element, found.prop, false);
        FreeValueProp(&found.prop);
      } else if (std::unique_ptr<RPValue> v = ElementValue(type, has ? &found : nullptr)) {
        v->storeScript(element);
      }
    } else if (e.kind != CalcElement::kNone) {
      ValueProp v;
      const int rc = elementValue(e, &v);
      if (rc && !failed) failed = rc;
      // A logical enters as a whole number, a blank number as 0 with blank-as-zero.
      if (v.type == kVTLogical) v.type = kVTShort;
      if (v.type == kVTShort && !(v.flags & kVPBlank)) {
        const std::int32_t n = VPget<std::int16_t>(&v);
        v.type = kVTLong;
        VPset(&v, n);
      }
      if (kelIsBlankZero()) PRblankToZero(&v);
      StoreValuePropInto(element, v, (v.flags & (kVPBlank | kVPError)) != 0);
      FreeValueProp(&v);
    }
    // An element that cannot be made stays untyped.
    kelArrayStoreAt(array, std::uint32_t(i + 1), element);
    kelDestroy(element);
  }
  kelInitSmallIntWith(element, std::int16_t(selector));
  kelArrayStoreAt(array, 0, element);
  kelDestroy(element);
  const int rc = failed ? failed : dsvtCallCalculation(object, array);
  kelDatum* result = kelArrayElementAt(array, 0, 0);
  if (result) result = kelResolveOperand(result);
  if (rc) {
    kelexec::kelTFClear();
  } else if (result && kelIsAssigned(result) && !kelIsBlank(result) && !kelIsError(result)) {
    FreeValueProp(out);
    NewValueProp(out);
    kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(result, kelSlotToValueProp)(result,
                                                                              reinterpret_cast<std::uint8_t*>(out));
    // A text, memo, picture or binary result lends what it holds, which goes with the array:
    // the answer is a copy of its own.
    if (!(out->flags & kVPOwns)) ownResult(out);
  }
  kelDestroy(array);
  kelexec::kelUnmapArea(base);
  std::free(block);
  return failed == 33025 ? failed : 0;
}

}  // namespace objsvc
