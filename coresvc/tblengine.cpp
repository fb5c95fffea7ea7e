// The table links' call table: bound once, by ordinal from the engine's loader and by name
// from the co-editing library.
#include "tblengine.h"

namespace coresvc::tbl {

namespace {

template <typename F>
struct NotBuiltOf;
template <typename R, typename... A>
struct NotBuiltOf<R (*)(A...)> {
  static R call(A...) { return static_cast<R>(ZQE_NOTBUILT); }
};

template <typename F>
void Bind(HMODULE module, F& slot, LPCSTR name) {
  FARPROC p = module ? GetProcAddress(module, name) : nullptr;
  slot = p ? reinterpret_cast<F>(reinterpret_cast<void*>(p)) : &NotBuiltOf<F>::call;
}
template <typename F>
void Bind(HMODULE module, F& slot, WORD ordinal) {
  // GetProcAddress reads a name pointer whose high part is zero as an ordinal, which is what the
  // macro builds.
  Bind(module, slot, MAKEINTRESOURCEA(ordinal));
}

TableCalls BindAll() {
  HMODULE m = LoadLibraryA("zqeldr");
  if (!m) m = LoadLibraryA("libzqeldr.so");
  TableCalls c;
  // The table starts uninitialised, so a member added to TableCalls needs its own line here.
  // Nothing checks that an ordinal fits the slot's signature.
  Bind(m, c.openTable, 6);
  Bind(m, c.cursorProps, 7);
  Bind(m, c.fieldDescs, 9);
  Bind(m, c.closeCursor, 12);
  Bind(m, c.setToBegin, 13);
  Bind(m, c.setToEnd, 14);
  Bind(m, c.setToCursor, 15);
  Bind(m, c.nextRecord, 16);
  Bind(m, c.priorRecord, 17);
  Bind(m, c.getRecord, 18);
  Bind(m, c.recordCount, 21);
  Bind(m, c.setRange, 28);
  Bind(m, c.openIndexList, 35);
  Bind(m, c.openVchkList, 38);
  Bind(m, c.forceReread, 66);
  Bind(m, c.registerCallback, 206);
  Bind(m, c.getField, 207);
  Bind(m, c.putField, 208);
  Bind(m, c.openIndex, 212);
  Bind(m, c.switchToIndex, 214);
  Bind(m, c.indexDesc, 215);
  Bind(m, c.extractKey, 216);
  Bind(m, c.getBookMark, 217);
  Bind(m, c.setToBookMark, 218);
  Bind(m, c.compareBookMarks, 219);
  Bind(m, c.cloneCursor, 220);
  Bind(m, c.initRecord, 221);
  Bind(m, c.setToSeqNo, 222);
  Bind(m, c.indexSeqNo, 238);
  Bind(m, c.setToRecordNo, 239);
  Bind(m, c.recordForKey, 254);
  Bind(m, c.errorContext, 299);
  Bind(m, c.setRefreshRange, 330);
  Bind(m, c.beginReadBatch, 331);
  Bind(m, c.endReadBatch, 332);
  Bind(m, c.openLd, 789);
  Bind(m, c.ldDesc, 798);
  Bind(m, c.closeLd, 808);
  Bind(m, c.undelete, 830);
  Bind(m, c.tranInfo, 862);
  Bind(m, c.getProp, 1071);
  Bind(m, c.setProp, 1072);
  Bind(m, c.vchkDesc, 1097);
  Bind(m, c.sqlPrepare, 131);
  Bind(m, c.sqlExecute, 132);
  Bind(m, c.sqlFreeStmt, 136);
  Bind(m, c.sqlAllocStmt, 137);
  Bind(m, c.qryFree, 905);
  Bind(m, c.qryAnswerProps, 907);
  Bind(m, c.qryAnswerDescs, 908);
  Bind(m, c.qryPrepare, 911);
  Bind(m, c.qryNameAnswer, 922);
  Bind(m, c.qryExecute, 928);
  Bind(m, c.qrySetProp, 929);
  Bind(m, c.qryGetProp, 932);
  // Neither library is freed, since the bound pointers must stay valid for as long as the table is
  // used.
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
  // The static is initialised once, even when several threads make the first call together.
  static TableCalls calls = BindAll();
  return calls;
}

}  // namespace coresvc::tbl
