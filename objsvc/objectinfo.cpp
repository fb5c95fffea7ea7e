// The per-object compile record: the chain of an object and its containers and the names the
// compiler declares them by.
#include "objsvc/objectinfo.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

namespace {
constexpr int kChainStep = 10;
// A new form's generated design name and the name its compiled module declares it by.
constexpr char kNewFormName[] = "#form design1";
constexpr char kNewFormModuleName[] = "#FORM VAREVUR1";
}  // namespace

UIObjectInfo::UIObjectInfo() { chain_.reserve(kChainStep); }

void UIObjectInfo::setUIObject(UIObject* o, const UIObject* top) {
  chain_.clear();
  className_[0] = 0;
  if (!o) return;
  if (o->cls && o->cls->className) std::snprintf(className_, sizeof className_, "%s", o->cls->className);
  for (UIObject* p = o; p; p = p == top ? nullptr : p->container) {
    if (chain_.size() == chain_.capacity()) chain_.reserve(chain_.size() + kChainStep);
    chain_.push_back(p);
  }
}

void UIObjectInfo::setConstName(const char* text) {
  std::snprintf(constName_, sizeof constName_, "%s", text ? text : "");
  named_ = true;
}

int UIObjectInfo::depth() const { return named_ ? 1 : int(chain_.size()); }

std::string UIObjectInfo::nameAt(int depth) const {
  if (named_) return depth == 0 ? std::string(constName_) : std::string();
  if (depth < 0 || depth >= int(chain_.size())) return {};
  char name[257] = {};
  UIOgetName(chain_[chain_.size() - 1 - std::size_t(depth)], name);
  if (strcasecmp(name, kNewFormName) == 0) return kNewFormModuleName;
  std::string out = name;
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> UIObjectInfo::path() const {
  std::vector<std::string> out;
  for (int i = 0, n = depth(); i < n; ++i) out.push_back(nameAt(i));
  return out;
}
