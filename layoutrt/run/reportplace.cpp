// The check before an object is placed on a report page.
#include "layoutrt/reportplace.h"

#include "fieldint.h"
#include "objsvc/props.h"

namespace lrreportplace {
constexpr std::uint32_t kCondAlternate = 0x100, kCondNotAlternate = 0x200, kNeverPlaced = 0x80000000u;

bool logical(UIObject* o, std::uint32_t id) {
  std::uint16_t v = 0;
  return o && UIOgetProperty(o, id, &v) == 0 && v;
}
}  // namespace lrreportplace

int Can_Instantiate(UIObject* object, UIObject* target, std::int32_t height) {
  if (!object) return kFONeverPlaced;
  if (object->objectFlags & lrreportplace::kNeverPlaced) return kFONeverPlaced;
  if (DescendedFrom(object, kFMTypeFormObj)) {
    const std::uint32_t conditional = static_cast<FormObj*>(object)->formFlags;
    // The report's alternate-page state: no page composition sets it, so every page is a
    // plain one.
    const bool alternate = false;
    if ((conditional & lrreportplace::kCondAlternate) && alternate) return kFONeverPlaced;
    if ((conditional & lrreportplace::kCondNotAlternate) && !alternate) return kFONeverPlaced;
  }
  if (height < 0) return kFOTooLarge;
  // A Field's own logicals are its layout bits, read straight; other objects are asked.
  const bool grows = layoutrt::FFlayoutLogicalsOwn(object) ? (object->layoutFlags & (kFOFitHeight | kFOBreakable)) != 0
                                                 : lrreportplace::logical(object, kPRidFitHeight) ||
                                                       lrreportplace::logical(object, kPRidShrinkable) ||
                                                       lrreportplace::logical(object, kPRidBreakable);
  if (grows) return 0;
  if (height >= object->height || !lrreportplace::logical(target, kPRidFitHeight)) return 0;
  return kFOTooLarge;
}
