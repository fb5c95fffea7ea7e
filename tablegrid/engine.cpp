// The table view's binding of the engine (by ordinal from its loader) and of the
// co-editing library (by name); a missing operation answers "not built".
#include "tgview.h"
#include "zqe/coedbind.h"

namespace tablegrid {

namespace {

EngineCalls BindAll() {
  EngineCalls c = ZQE_BOUND_TABLE(EngineCalls, TG_ENGINE_CALLS);
  HMODULE coed = zqe::CoedLibrary();
  zqe::BindByName(coed, c.beginCoed, "DbiBeginCoed");
  zqe::BindByName(coed, c.endCoed, "DbiEndCoed");
  zqe::BindByName(coed, c.beginRefresh, "DbiBeginRefresh");
  zqe::BindByName(coed, c.endRefresh, "DbiEndRefresh");
  zqe::BindByName(coed, c.editCoed, "DbiEditCoedRecord");
  zqe::BindByName(coed, c.commitCoed, "DbiCommitCoedRecord");
  zqe::BindByName(coed, c.undoCoed, "DbiUndoCoed");
  return c;
}

}  // namespace

EngineCalls& Engine() {
  static EngineCalls calls = BindAll();
  return calls;
}

}  // namespace tablegrid
