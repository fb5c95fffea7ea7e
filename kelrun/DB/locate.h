// The search a TCursor's locate keeps between calls, and the script methods of locate and of
// the range read-back that the class's procedure vector installs.
#pragma once
#include <memory>
#include <vector>

#include "DB/keldb.h"

namespace keldb {

// A copy of a script value, destroyed with its holder.
struct LocateValue {
  alignas(8) unsigned char storage[72] = {};
  kelDatum* v() { return reinterpret_cast<kelDatum*>(storage); }
  LocateValue();
  ~LocateValue();
  LocateValue(const LocateValue&) = delete;
  LocateValue& operator=(const LocateValue&) = delete;
};

struct LocateState {
  enum Kind { kExact = 1, kPattern = 2 };
  Kind kind = kExact;
  hZqeCur search = 0;  // the read-only clone the search moves
  bool ignoreCase = false;
  bool advanced = false;  // a pattern search's wildcard style
  // The remembered search: field numbers and copies of the values (the pattern last).
  std::vector<WORD> fields;
  std::vector<std::unique_ptr<LocateValue>> values;
  // The path the search took: a range of key values set on the clone, a direct key lookup, or
  // another index than the user's (the clone's order then differs from the cursor's).
  bool rangeSet = false;
  bool keyLookup = false;
  bool switched = false;
  ZqeIndexDesc searchIndex{};
  // The engine filters made from the searched values, installed on the clone (0: none): the
  // exact fields still compared, and the pattern field's fixed start.
  hZqeFilter exactFilter = 0;
  hZqeFilter patternFilter = 0;
  // Positions (into fields) that the scan still compares: those the range does not decide.
  std::vector<int> compare;
  LocateState() = default;
  LocateState(const LocateState&) = delete;
  LocateState& operator=(const LocateState&) = delete;
  ~LocateState();
};

// The six locate methods (45-50), getRange (157) and qLocate (144).
int tcLocateFirst(int n, kelDatum* const* a, kelDatum* r);
int tcLocateNextRecord(int n, kelDatum* const* a, kelDatum* r);
int tcLocatePriorRecord(int n, kelDatum* const* a, kelDatum* r);
int tcLocatePatternFirst(int n, kelDatum* const* a, kelDatum* r);
int tcLocatePatternNext(int n, kelDatum* const* a, kelDatum* r);
int tcLocatePatternPrior(int n, kelDatum* const* a, kelDatum* r);
int tcGetRange(int n, kelDatum* const* a, kelDatum* r);
int tcQLocate(int n, kelDatum* const* a, kelDatum* r);
int tcUpdatePairs(int n, kelDatum* const* a, kelDatum* r);

}  // namespace keldb
