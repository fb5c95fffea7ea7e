// The engine operations of the database objects, bound by ordinal from the engine's loader.
#include "DB/engine.h"

namespace keldb {

EngineOps& Engine() {
  static EngineOps ops = ZQE_BOUND_TABLE(EngineOps, KELDB_ENGINE_CALLS);
  return ops;
}

}  // namespace keldb
