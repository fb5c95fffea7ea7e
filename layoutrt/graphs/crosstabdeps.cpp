// The dependents of table links: the Graphs and Crosstabs that summarise a link's data register
// on it while their form runs, and the form's deferred update tells them, once its dirty
// summaries are recalculated, that the data may have changed (notice 32): each then refreshes
// when a notice of the data layer asked it to.
#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/crosstab.h"

namespace layoutrt {
namespace {

constexpr int kOutOfMemory = 33025;
constexpr std::size_t kMostDependents = 32;

// The lists by link. A link's list goes when it is freed (FLfreeDependents) or empties; an
// object leaves every list when it is destroyed, so that a list never names a dead object.
std::unordered_map<TableLink*, std::vector<UIObject*>>& lists() {
  static auto* all = new std::unordered_map<TableLink*, std::vector<UIObject*>>();
  return *all;
}

void notifyTree(TableLink* link, int depth) {
  // A data model nests no deeper than its tables allow; a damaged tree stops the walk.
  constexpr int kDeepest = 256;
  for (; link && depth < kDeepest; link = link->next) {
    auto it = lists().find(link);
    if (it != lists().end()) {
      // A dependent's refresh may register or drop others: walk a copy, and skip one that left.
      const std::vector<UIObject*> now = it->second;
      for (UIObject* o : now) {
        auto at = lists().find(link);
        if (at == lists().end() || std::find(at->second.begin(), at->second.end(), o) == at->second.end()) continue;
        FOnotice n{};
        n.code = 32;
        FOnotify(o, &n);
      }
    }
    notifyTree(link->firstOneToOne, depth + 1);
    notifyTree(link->firstOneToMany, depth + 1);
  }
}

}  // namespace

int FLaddDependent(UIObject* object, TableLink* link) {
  if (!object || !link) return 0;
  try {
    std::vector<UIObject*>& l = lists()[link];
    if (std::find(l.begin(), l.end(), object) != l.end()) return 0;
    if (l.size() >= kMostDependents) return kOutOfMemory;
    l.push_back(object);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

void FLremoveDependent(UIObject* object, TableLink* link) {
  auto& all = lists();
  for (auto it = all.begin(); it != all.end();) {
    if (link && it->first != link) {
      ++it;
      continue;
    }
    std::erase(it->second, object);
    it = it->second.empty() ? all.erase(it) : std::next(it);
  }
}

void FLfreeDependents(TableLink* link) { lists().erase(link); }

int FLdependentCount(TableLink* link) {
  auto it = lists().find(link);
  return it == lists().end() ? 0 : int(it->second.size());
}

void FLnotifyDependents(UIManager* document) {
  const FormMgr* f = FMrecord(document);
  if (f && f->dataModel && !lists().empty()) notifyTree(f->dataModel, 0);
}

}  // namespace layoutrt
