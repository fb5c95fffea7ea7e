// The OLE objects' calls for the families below them, as the OLE family registers them, and the
// class id's text that both sides write.
#include "olerecord.h"

namespace layoutrt {
namespace lrolecalls {
void noExtent(UIObject*) {}
std::string noNativeClass(UIObject*) { return std::string(); }
void noOwner(UIObject*, UIObject*) {}

const FMoleCalls kLeast = {noExtent, noNativeClass, noOwner};
const FMoleCalls* gCalls = nullptr;
}  // namespace lrolecalls

void FMsetOleCalls(const FMoleCalls* calls) { lrolecalls::gCalls = calls; }
const FMoleCalls& FMoleCallsOf() { return lrolecalls::gCalls ? *lrolecalls::gCalls : lrolecalls::kLeast; }

std::string oleClassIdText(const CLSID& id) {
  WCHAR wide[64] = {};
  if (StringFromGUID2(id, wide, 64) <= 0) return std::string();
  std::string s;
  for (const WCHAR* p = wide; *p; ++p) s += char(*p);
  return s;
}

}  // namespace layoutrt
