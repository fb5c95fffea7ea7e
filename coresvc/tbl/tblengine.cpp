// The table links' call table: bound once, by ordinal from the engine's loader and by name
// from the co-editing library.
#include "tblengine.h"
#include "zqe/coedbind.h"

namespace coresvc::tbl {

namespace {

TableCalls BindAll() {
  TableCalls c = ZQE_BOUND_TABLE(TableCalls, TBL_ENGINE_CALLS);
  HMODULE coed = zqe::CoedLibrary();
  zqe::BindByName(coed, c.beginCoed, "DbiBeginCoed");
  zqe::BindByName(coed, c.endCoed, "DbiEndCoed");
  zqe::BindByName(coed, c.beginRefresh, "DbiBeginRefresh");
  zqe::BindByName(coed, c.endRefresh, "DbiEndRefresh");
  return c;
}

}  // namespace

TableCalls& Calls() {
  static TableCalls calls = BindAll();
  return calls;
}

}  // namespace coresvc::tbl
