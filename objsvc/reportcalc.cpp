// Calculated fields of a report whose calculation combines summaries: the summaries' current
// values handed to the design object's calculation as the elements of an array, and its answer.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/kelclass.h"
#include "objsvc/methods.h"
#include "internal.h"
#include "objsvc/reportdata.h"

namespace objsvc {
namespace {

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

int ReportRun::addCalculated(UIObject* object, const std::vector<std::uint32_t>& keys, std::uint32_t* id) {
  if (!object) return 33026;
  for (std::uint32_t k : keys)
    if (k >= summaries_.size()) return 33026;
  try {
    calculated_.push_back({object, keys, false});
  } catch (...) {
    return 33025;
  }
  if (id) *id = std::uint32_t(calculated_.size() - 1);
  return 0;
}

int ReportRun::calculatedValue(std::uint32_t id, ValueProp* out) {
  if (id >= calculated_.size()) return 33026;
  FreeValueProp(out);
  NewValueProp(out);
  out->type = kVTNumber;
  out->flags |= kVPBlank;
  // A calculation that asks for its own value gets blank instead of running again.
  if (calculated_[id].evaluating) return 0;
  const std::vector<std::uint32_t> keys = calculated_[id].keys;
  UIObject* object = calculated_[id].object;
  // The array lies in a block the compiled calculation can address.
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, 64));
  const std::uint32_t base = block ? kelexec::kelMapArea(block, 64, true) : 0;
  if (!base) {
    std::free(block);
    return 33025;
  }
  auto* array = reinterpret_cast<kelDatum*>(block);
  kelInitArrayOf(array, kelClassAnyType, std::uint32_t(keys.size() + 1));
  alignas(8) std::uint8_t cell[64] = {};
  auto* element = reinterpret_cast<kelDatum*>(cell);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ValueSpool::Found found;
    const bool has = headerValue(keys[i], &found) == 1;
    const int type = summaries_[keys[i]]->slot.valueType;
    kelInitAnyType(element);
    if (has && found.hasProp) {
      StoreValuePropInto(element, found.prop, false);
    } else if (std::unique_ptr<RPValue> v = ElementValue(type, has ? &found : nullptr)) {
      v->storeScript(element);
    }
    // An element that cannot be made stays untyped.
    kelArrayStoreAt(array, std::uint32_t(i + 1), element);
    kelDestroy(element);
  }
  // Element 0 selects the whole expression.
  kelInitSmallIntWith(element, 1);
  kelArrayStoreAt(array, 0, element);
  kelDestroy(element);
  calculated_[id].evaluating = true;
  const int rc = dsvtCallCalculation(object, array);
  calculated_[id].evaluating = false;
  kelDatum* result = kelArrayElementAt(array, 0, 0);
  if (result) result = kelResolveOperand(result);
  if (rc) {
    kelexec::kelTFClear();
  } else if (result && kelIsAssigned(result) && !kelIsBlank(result) && !kelIsError(result)) {
    FreeValueProp(out);
    NewValueProp(out);
    kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(result, kelSlotToValueProp)(result,
                                                                             reinterpret_cast<std::uint8_t*>(out));
  }
  kelDestroy(array);
  kelexec::kelUnmapArea(base);
  std::free(block);
  return 0;
}

}  // namespace objsvc
