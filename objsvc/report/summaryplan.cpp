// The order of a band level's summaries: requirement nodes, the edges of calculated fields, and
// their topological order.
#include <deque>
#include <new>

#include "objsvc/reportdata.h"

namespace objsvc {

int SummaryPlan::node(const Requirement& r, int* number) {
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].requirement == r) {
      if (number) *number = int(i + 1);
      return 0;
    }
  try {
    nodes_.push_back(Node{r, 0, {}, false});
  } catch (...) {
    return 33025;
  }
  if (number) *number = int(nodes_.size());
  return 0;
}

int SummaryPlan::addCalculated(const Requirement& field, const std::vector<Item>& items, int* number) {
  const std::vector<Node> before = nodes_;
  int self = 0;
  if (int rc = node(field, &self)) return rc;
  int counted = 0;
  std::vector<std::pair<int, int>> edges;  // (from, to), added once every node exists
  for (const Item& item : items) {
    if (item.kind == kNoDependency) continue;
    if (item.kind == kSelf) {
      // Only the dependencies met so far are waited for; the field still gets its summary.
      nodes_[std::size_t(self - 1)].self = true;
      break;
    }
    int from = 0;
    if (const int rc = node(item.requirement, &from)) {
      nodes_ = before;  // a field whose requirements could not all be added keeps none
      return rc;
    }
    try {
      edges.emplace_back(from, self);
    } catch (...) {
      nodes_ = before;
      return 33025;
    }
    ++counted;
  }
  try {
    for (const auto& [from, to] : edges) nodes_[std::size_t(from - 1)].successors.push_back(to);
  } catch (...) {
    nodes_ = before;
    return 33025;
  }
  nodes_[std::size_t(self - 1)].inDegree += counted;
  if (number) *number = self;
  return 0;
}

std::vector<int> SummaryPlan::order() const {
  std::vector<int> degree(nodes_.size());
  std::deque<int> ready;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    degree[i] = nodes_[i].inDegree;
    if (degree[i] == 0) ready.push_back(int(i + 1));
  }
  std::vector<int> out;
  while (!ready.empty()) {
    const int n = ready.front();
    ready.pop_front();
    out.push_back(n);
    for (int s : nodes_[std::size_t(n - 1)].successors)
      if (--degree[std::size_t(s - 1)] == 0) ready.push_back(s);
  }
  return out;
}

}  // namespace objsvc
