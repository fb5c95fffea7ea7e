// The table links' call table: bound once, by ordinal from the engine's loader and by name
// from the co-editing library.
#include "tblengine.h"
#include "zqe/coedbind.h"

namespace coresvc::tbl {

namespace {

TableCalls BindAll() {
  HMODULE m = zqe::Loader();
  TableCalls c;
#define BIND(ordinal, member) zqe::Bind<ordinal>(m, c.member);
  TBL_ENGINE_CALLS(BIND)
#undef BIND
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
