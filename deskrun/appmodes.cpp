// The names of the desktop's application modes.
#include "appmodes.h"

#include "coresvc/startup.h"

namespace deskrun {

namespace {

struct ModeText {
  UINT objectType;
  UINT textId;
};
const ModeText kModeTexts[] = {
#include "data/appmodes.inc"
};
constexpr UINT kMainModeText = 39212;

}  // namespace

UINT ApplicationModeTextId(UINT objectType) {
  for (const ModeText& m : kModeTexts)
    if (m.objectType == objectType) return m.textId;
  return kMainModeText;
}

std::string ApplicationModeName(UINT objectType) {
  const char* text = GetRCString(nullptr, ApplicationModeTextId(objectType));
  return text ? text : "";
}

}  // namespace deskrun
