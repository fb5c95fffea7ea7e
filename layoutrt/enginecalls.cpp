// The data layer's call table: the engine's operations by ordinal from its loader, the
// co-editing library's by name; a missing one answers "not built" (12290).
#include "dataint.h"

namespace layoutrt {
namespace {

template <typename F>
void bindByName(HMODULE module, F& slot, LPCSTR name) {
  FARPROC p = module ? GetProcAddress(module, name) : nullptr;
  slot = p ? reinterpret_cast<F>(reinterpret_cast<void*>(p)) : zqe::NotBuilt<F>();
}

FMengineCalls bindAll() {
  HMODULE m = zqe::Loader();
  FMengineCalls c;
#define BIND(ordinal, member) zqe::Bind<ordinal>(m, c.member);
  FM_ENGINE_CALLS(BIND)
#undef BIND
  HMODULE coed = LoadLibraryA("vncoed32");
  if (!coed) coed = LoadLibraryA("libvncoed32.so");
  bindByName(coed, c.editCoed, "DbiEditCoedRecord");
  bindByName(coed, c.commitCoed, "DbiCommitCoedRecord");
  bindByName(coed, c.undoCoed, "DbiUndoCoed");
  bindByName(coed, c.endCoed, "DbiEndCoed");
  bindByName(coed, c.endRefresh, "DbiEndRefresh");
  bindByName(coed, c.coedMode, "DbiGetCoedMode");
  return c;
}

}  // namespace

FMengineCalls& fmEngine() {
  static FMengineCalls calls = bindAll();
  return calls;
}

}  // namespace layoutrt
