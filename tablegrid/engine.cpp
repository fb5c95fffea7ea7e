// The table view's binding of the engine (by ordinal from its loader) and of the
// co-editing library (by name); a missing operation answers "not built".
#include "tgview.h"

namespace tablegrid {

namespace {

template <typename F>
void BindByName(HMODULE module, F& slot, LPCSTR name) {
  FARPROC p = module ? GetProcAddress(module, name) : nullptr;
  slot = p ? reinterpret_cast<F>(reinterpret_cast<void*>(p)) : zqe::NotBuilt<F>();
}

EngineCalls BindAll() {
  HMODULE m = zqe::Loader();
  EngineCalls c;
#define BIND(ordinal, member) zqe::Bind<ordinal>(m, c.member);
  TG_ENGINE_CALLS(BIND)
#undef BIND
  HMODULE coed = LoadLibraryA("vncoed32");
  if (!coed) coed = LoadLibraryA("libvncoed32.so");
  BindByName(coed, c.beginCoed, "DbiBeginCoed");
  BindByName(coed, c.endCoed, "DbiEndCoed");
  BindByName(coed, c.beginRefresh, "DbiBeginRefresh");
  BindByName(coed, c.endRefresh, "DbiEndRefresh");
  BindByName(coed, c.editCoed, "DbiEditCoedRecord");
  BindByName(coed, c.commitCoed, "DbiCommitCoedRecord");
  BindByName(coed, c.undoCoed, "DbiUndoCoed");
  return c;
}

}  // namespace

EngineCalls& Engine() {
  static EngineCalls calls = BindAll();
  return calls;
}

}  // namespace tablegrid
