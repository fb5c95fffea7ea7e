// Binding the engine's operations by ordinal, from their one list (zqe/operations.inc):
// zqe::Fn<N> is the pointer type of operation N, and zqe::Bind takes operation N from the
// loader, or gives a stand-in that answers "not built" (12290) when the loader lacks it.
// A caller's table names each operation it uses once, by ordinal and member, and is bound
// whole by ZQE_BOUND_TABLE:
//
//   #define MY_CALLS(X) X(6, openTable) X(7, cursorProps)
//   struct MyCalls { MY_CALLS(ZQE_CALL_SLOT) };
//   static MyCalls calls = ZQE_BOUND_TABLE(MyCalls, MY_CALLS);
#pragma once
#include "win32/module.h"
#include "zqe/zqe.h"

namespace zqe {

// The operations of the list, by ordinal; an ordinal outside the list has none.
template <WORD N>
struct Op;
#define ZQE_OP(ordinal, name, result, parameters, role) \
  template <>                                           \
  struct Op<ordinal> {                                  \
    typedef result(WINAPI* Fn) parameters;              \
  };
#define ZQE_NB(ordinal, role)
#include "zqe/operations.inc"
#undef ZQE_OP
#undef ZQE_NB

template <WORD N>
using Fn = typename Op<N>::Fn;

// The stand-in of an operation the loader does not export.
template <typename F>
struct NotBuiltOf;
template <typename R, typename... A>
struct NotBuiltOf<R(WINAPI*)(A...)> {
  static R WINAPI call(A...) { return static_cast<R>(ZQE_NOTBUILT); }
};
template <typename F>
F NotBuilt() {
  return &NotBuiltOf<F>::call;
}

// The engine's loader, loaded (again) for the caller; null when it cannot be found.
inline HMODULE Loader() {
  HMODULE m = LoadLibraryA("zqeldr");
  return m ? m : LoadLibraryA("libzqeldr.so");
}

template <WORD N>
void Bind(HMODULE loader, Fn<N>& slot) {
  FARPROC p = loader ? GetProcAddress(loader, MAKEINTRESOURCEA(N)) : nullptr;
  slot = p ? reinterpret_cast<Fn<N>>(reinterpret_cast<void*>(p)) : NotBuilt<Fn<N>>();
}

template <WORD N>
Fn<N> Bound(HMODULE loader) {
  Fn<N> f;
  Bind<N>(loader, f);
  return f;
}

}  // namespace zqe

// A member of a caller's table: the pointer type of its operation.
#define ZQE_CALL_SLOT(ordinal, member) ::zqe::Fn<ordinal> member;

// A caller's table (Table, its list CALLS) with every operation bound from the engine's loader.
#define ZQE_BOUND_TABLE(Table, CALLS)                \
  ([] {                                              \
    const HMODULE zqeLoader = ::zqe::Loader();       \
    Table zqeTable;                                  \
    CALLS(ZQE_BIND_SLOT)                             \
    return zqeTable;                                 \
  }())
#define ZQE_BIND_SLOT(ordinal, member) ::zqe::Bind<ordinal>(zqeLoader, zqeTable.member);
