// The engine operations of the database objects, bound by ordinal from the engine's loader.
#include "DB/engine.h"

namespace keldb {

EngineOps& Engine() {
  static EngineOps ops = [] {
    HMODULE m = zqe::Loader();
    EngineOps e;
#define KELDB_BIND(ordinal, member) zqe::Bind<ordinal>(m, e.member);
    KELDB_ENGINE_CALLS(KELDB_BIND)
#undef KELDB_BIND
    return e;
  }();
  return ops;
}

}  // namespace keldb
