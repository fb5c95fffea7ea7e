// The report data engine's private pieces that the aggregators and the run share: the unique
// filter tables and the value spool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "coresvc/dbsvc.h"
#include "zqe/zqe.h"

namespace objsvc {

// A unique filter: a temporary engine table of one key field "u" with a unique primary index,
// in the session's private folder. A value is new exactly when inserting it is not refused
// with a key violation, so the engine's own key equality decides what counts as distinct.
class UniqueTable {
 public:
  ~UniqueTable();
  // Makes the table of a key field of the engine type (its length for texts) in the session's
  // private database: 0, 33025 without memory, 34078 for a type the engine refuses (its 10000),
  // or the engine's error.
  static int make(VNMSession* session, WORD fieldType, WORD length, UniqueTable** out);
  // Puts the value (in the record's form; null for blank) and inserts it: 1 new, 0 seen
  // before, or the engine's error code (above 1) for any other refusal.
  int test(const void* value);
  // Deletes every value taken: 0 or the engine's error (its end of table is not one).
  int empty();
  WORD fieldType() const { return fieldType_; }

 private:
  UniqueTable() = default;
  VNMSession* session_ = nullptr;
  hZqeDb db_ = 0;
  hZqeCur cursor_ = 0;
  WORD fieldType_ = 0;
  std::vector<BYTE> record_;
};

}  // namespace objsvc
