// The engine's operations by ordinal, from their one list (zqe/operations.inc).
// VrOrdinals_zqeldr lists the operations that are built, so GetProcAddress(module,
// MAKEINTRESOURCE(n)) finds them; ZqeOperations lists every operation the system binds,
// with a null entry for those not built yet.
#include "win32/module.h"
#include "zqe/zqe.h"

#define ZQE_PROC(fn) reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&fn))

extern "C" __attribute__((visibility("default"))) const VrOrdinalEntry VrOrdinals_zqeldr[] = {
#define ZQE_OP(ordinal, name, result, parameters, role) {ordinal, ZQE_PROC(name)},
#define ZQE_NB(ordinal, role)
#include "zqe/operations.inc"
#undef ZQE_OP
#undef ZQE_NB
    {0, nullptr},
};

extern "C" __attribute__((visibility("default"))) const ZqeOperation ZqeOperations[] = {
#define ZQE_OP(ordinal, name, result, parameters, role) {ordinal, role, ZQE_PROC(name)},
#define ZQE_NB(ordinal, role) {ordinal, role, nullptr},
#include "zqe/operations.inc"
#undef ZQE_OP
#undef ZQE_NB
    {0, nullptr, nullptr},
};

extern "C" __attribute__((visibility("default"))) ZqeResult ZqeOperationStatus(WORD ordinal) {
  for (const ZqeOperation* op = ZqeOperations; op->ordinal; op++)
    if (op->ordinal == ordinal) return op->proc ? ZQE_OK : ZQE_NOTBUILT;
  return ZQE_NOTBUILT;
}
