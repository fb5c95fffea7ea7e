// The table links' call table: bound once, by ordinal from the engine's loader and by name
// from the co-editing library.
#include "tblengine.h"

namespace coresvc::tbl {

namespace {

// An operation of the co-editing library, by name.
template <typename F>
void Bind(HMODULE module, F& slot, LPCSTR name) {
  FARPROC p = module ? GetProcAddress(module, name) : nullptr;
  slot = p ? reinterpret_cast<F>(reinterpret_cast<void*>(p)) : zqe::NotBuilt<F>();
}

TableCalls BindAll() {
  HMODULE m = zqe::Loader();
  TableCalls c;
#define BIND(ordinal, member) zqe::Bind<ordinal>(m, c.member);
  TBL_ENGINE_CALLS(BIND)
#undef BIND
  HMODULE coed = LoadLibraryA("vncoed32");
  if (!coed) coed = LoadLibraryA("libvncoed32.so");
  Bind(coed, c.beginCoed, "DbiBeginCoed");
  Bind(coed, c.endCoed, "DbiEndCoed");
  Bind(coed, c.beginRefresh, "DbiBeginRefresh");
  Bind(coed, c.endRefresh, "DbiEndRefresh");
  return c;
}

}  // namespace

TableCalls& Calls() {
  static TableCalls calls = BindAll();
  return calls;
}

}  // namespace coresvc::tbl
