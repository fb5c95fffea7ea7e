// The data layer's call table: the engine's operations by ordinal from its loader, the
// co-editing library's by name; a missing one answers "not built" (12290).
#include "dataint.h"
#include "zqe/coedbind.h"

namespace layoutrt {
namespace {

FMengineCalls bindAll() {
  HMODULE m = zqe::Loader();
  FMengineCalls c;
#define BIND(ordinal, member) zqe::Bind<ordinal>(m, c.member);
  FM_ENGINE_CALLS(BIND)
#undef BIND
  HMODULE coed = zqe::CoedLibrary();
  zqe::BindByName(coed, c.editCoed, "DbiEditCoedRecord");
  zqe::BindByName(coed, c.commitCoed, "DbiCommitCoedRecord");
  zqe::BindByName(coed, c.undoCoed, "DbiUndoCoed");
  zqe::BindByName(coed, c.endCoed, "DbiEndCoed");
  zqe::BindByName(coed, c.endRefresh, "DbiEndRefresh");
  zqe::BindByName(coed, c.coedMode, "DbiGetCoedMode");
  zqe::BindByName(coed, c.beginRefresh, "DbiBeginRefresh");
  return c;
}

}  // namespace

FMengineCalls& fmEngine() {
  static FMengineCalls calls = bindAll();
  return calls;
}

}  // namespace layoutrt
