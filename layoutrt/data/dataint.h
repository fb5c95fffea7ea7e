// What the data layer's sources share: the engine and co-editing calls, the run records kept
// beside the document record and beside each table link, and the record operations the layer's
// parts call in one another.
#pragma once
#include <cstdint>

#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "zqe/binding.h"
#include "zqe/coed.h"

namespace layoutrt {

// ---- The engine, by ordinal, and the co-editing library, by name --------------------------------
#define FM_ENGINE_CALLS(X) \
  X(7, cursorProps)        \
  X(12, closeCursor)       \
  X(13, setToBegin)        \
  X(14, setToEnd)          \
  X(15, setToCursor)       \
  X(16, nextRecord)        \
  X(18, getRecord)         \
  X(21, recordCount)       \
  X(22, insertRecord)      \
  X(24, deleteRecord)      \
  X(39, openRintList)      \
  X(66, forceReread)       \
  X(100, openBlob)         \
  X(101, blobSize)         \
  X(102, getBlob)          \
  X(105, freeBlob)         \
  X(207, getField)         \
  X(208, putField)         \
  X(218, setToBookMark)    \
  X(219, compareBookMarks) \
  X(221, initRecord)       \
  X(215, indexDesc)        \
  X(224, verifyField)      \
  X(802, ansiToNative)     \
  X(803, nativeToAnsi)     \
  X(785, defaultLangDriver)

struct FMengineCalls {
  FM_ENGINE_CALLS(ZQE_CALL_SLOT)
  decltype(&DbiEditCoedRecord) editCoed;
  decltype(&DbiCommitCoedRecord) commitCoed;
  decltype(&DbiUndoCoed) undoCoed;
  decltype(&DbiEndCoed) endCoed;
  decltype(&DbiEndRefresh) endRefresh;
  decltype(&DbiGetCoedMode) coedMode;
  decltype(&DbiBeginRefresh) beginRefresh;
};
// The process's table, bound at the first call; tests may replace single entries and put the
// table back afterwards.
LRTTESTAPI FMengineCalls& fmEngine();

// ---- Record state bits of a link (recordState) that the record editing adds -----------------------
constexpr DWORD kRecOn = TLR_CURRENT, kRecBof = TLR_BOF, kRecEof = TLR_EOF, kRecEdit = TLR_LOCKED,
                kRecRefresh = TLR_BRACKET, kRecNew = TLR_NEW;
constexpr DWORD kRecFailChanged = 0x0020, kRecFailDeleted = 0x0040, kRecFailBits = 0x0060,
                kRecAppended = 0x0100, kRecChanged = 0x0800;
// recordState 0x0080 is the transaction state noted at the lock (FMgetTransactionState).
// Whether the link's record state has any of the bits (false when there is no link).
inline bool has(const TableLink* l, DWORD bits) { return l && (l->recordState & bits) != 0; }

// ---- What FMfieldRights answers for a field of a link ---------------------------------------------
constexpr int kRightsReadWrite = 0, kRightsReadOnly = 1, kRightsNone = 2;
// ---- The lookup types of a field's validity check (lookupType) ------------------------------------
constexpr DWORD kLookupAllCorresponding = 2, kLookupHelp = 3, kLookupHelpAll = 4;

// ---- What the data layer keeps beside each link (the engine's record has no room for it) ----------
struct FDMlinkRun {
  DWORD runState = 0;   // kRun... below
  DWORD dataWord = 0;   // kDm... below
  DWORD editState = 0;  // kEdit... below: the record editing's own bits
  LONG copy = -1;       // current copy number (-1 none)
  LONG savedCopy = 0;
  LONG setSize = 1;     // records shown per set
  LONG masterRecord = -1;
  DWORD transaction = 0;
  int pendingOps = 0;
  const FormMgr* owner = nullptr;  // the link's owner when the record was last asked for
};
constexpr DWORD kRunEndAfter = 0x0002, kRunEndBefore = 0x0004, kRunEnds = 0x0006, kRunMasterChanged = 0x0010,
                kRunNoAppend = 0x0040, kRunPutting = 0x0080, kRunFilling = 0x0100, kRunGuard = 0x0200,
                kRunRedisplayPosted = 0x0400, kRunArrived = 0x4000;
constexpr DWORD kDmArriving = 0x0010, kDmLookupWrote = 0x0020, kDmNoLockTest = 0x8000;
constexpr DWORD kEditBlankInit = 0x1000, kEditPostMasterFirst = 0x20000, kEditForDetail = 0x40000,
                kEditBeforeFirst = 0x80000, kEditInserting = 0x100000, kEditMultiMove = 0x200000,
                kEditMarked = 0x400000, kEditRefreshMark = 0x800000, kEditNoDelete = 0x1000000, kEditNoRetry = 0x2000000;
// The link flag that switches automatic append off (saved with the data model).
constexpr DWORD kLinkNoAutoAppend = 0x0040;
LRTTESTAPI FDMlinkRun& linkRun(TableLink* link);
void forgetLinkRuns(const FormMgr* owner);

// ---- The document's run record --------------------------------------------------------------------
// The data layer keeps its part of a running document in the document record's run fields. A
// record counts as the data layer's once it is bound to its document; a table link's owner that
// is not (a cursor of the class library has a record of its own) has no run fields here.
FDMrunFields* documentRun(FormMgr* f);
// The same, binding the record to the document when it is not yet.
FDMrunFields* documentRun(UIManager* document);
UIManager* documentOf(FormMgr* f);
// Records that the record belongs to the document (the links know only the record).
void bindDocument(FormMgr* f, UIManager* document);
// Drops the binding and the data layer's run fields (the table of links, the prepared search).
void forgetDocument(FormMgr* f);
// Frees the document's prepared search.
void FDMforgetSearch(FDMrunFields* run);
// Whether the link shows a filtered or ranged record set (which has no record numbers).
bool FMlinkFiltered(const TableLink* link);
// The focus is in the document's window or one of its children.
inline bool formHasFocus(const FormMgr* f) {
  if (!f->frame) return false;
  HWND focus = GetFocus();
  return focus && (focus == f->frame || IsChild(f->frame, focus));
}

// ---- Tree helpers ---------------------------------------------------------------------------------
// The top of the link's virtual tuple (masters climbed while the link is one-to-one).
TableLink* tupleTop(TableLink* link);
bool isOneToOne(const TableLink* link);
// Calls f on every link of a tree: the link, its one-to-one and detail links, and its next links.
template <typename F>
void eachTreeLink(TableLink* l, F&& f) {
  for (; l; l = l->next) {
    f(l);
    eachTreeLink(l->firstOneToOne, f);
    eachTreeLink(l->firstOneToMany, f);
  }
}
bool inRunMode(const FormMgr* f);
// Sends a data-model notification to the document and its objects.
std::uint32_t notifyDocument(FormMgr* f, TableLink* link, int code, LONG record = 0, UIObject* object = nullptr,
                             void* pointer = nullptr, std::uint16_t field = 0);
// Performs an action on an object (the form when none) through the run mode's action path.
int performAction(UIManager* document, UIObject* object, int action, TableLink* link = nullptr);
// The link an object shows (the data model's root for the form and objects that show none).
TableLink* objectLink(UIManager* document, UIObject* object);
// The application's switch for editing server tables.
bool serverEditing();
// Whether the engine holds the link's current record locked for this session.
bool recordHeldHere(TableLink* link);

// ---- Record editing over link trees ----------------------------------------------------------------
int FMlockLinkTree(FormMgr* f, TableLink* start, TableLink* link, int depth);
int FMfinishEdit(FormMgr* f, TableLink* link, DWORD options);
int FMinsertRec(FormMgr* f, TableLink* link);
int FMinitRecord(FormMgr* f, TableLink* link);
int FMcopyMasterKeys(TableLink* link, int all, int* changed);
void FMnewDetails(FormMgr* f, TableLink* link, int mark);
void FMnewDependentDetails(FormMgr* f, TableLink* link, TableLink* tree, int mark);
int FMrefreshDependants(FormMgr* f, TableLink* link, int recurse, int invalidate, int keep);
int FMdetailOutOfStep(FormMgr* f, TableLink* master, TableLink* link, int recurse);
TableLink* FMfindEditedLink(TableLink* link);
int FMlinkTreeHasFlag(TableLink* link);
int FManyModifiable(TableLink* link);
int FMlinkTreeRefreshing(TableLink* link);

// ---- Positioning ------------------------------------------------------------------------------------
// The flags of a move (FDMmoveToCopy, FDMrealignLinks, FDMnotifyMove).
constexpr DWORD kPosCopy = 0x1, kPosRealign = 0x2, kPosNotify = 0x4, kPosFirst = 0x8, kPosLast = 0x10,
                kPosDelta = 0x20, kPosBeforeFirst = 0x40, kPosAfterLast = 0x80, kPosRange = 0x100,
                kPosCurrent = 0x200, kPosValidate = 0xC00, kPosInSet = 0x4000, kPosScrolled = 0x8000;
int FDMmoveToCopy(UIManager* document, TableLink* link, LONG copy, DWORD flags);
int FDMseekCopy(TableLink* link, LONG copy, int* moved);
int FDMinReadAhead(TableLink* link, LONG delta);
void FDMrealignLinks(UIManager* document, TableLink* link, TableLink* moved, DWORD flags);
void FDMmarkRefresh(TableLink* link);
// The form's answer to a link's refresh notices: the link and its dependants are read again and
// the focused field and the record status follow (outside: the refresh another user's change
// asks for).
int FDMrecordObjectRefresh(UIManager* document, TableLink* link, int outside);
void FDMnotifyMove(UIManager* document, TableLink* link, LONG moved, DWORD flags);

// The Data actions' work (the status text of a success in status).
int dataActionWork(UIManager* d, UIObject* object, int action, TableLink* link, int* status);

// ---- Memo and BLOB reads that the record buffers use -------------------------------------------------
int readBlobField(TableLink* link, WORD field, BYTE* record, void* value, DWORD* flags, int readOnly);
int writeBlobField(TableLink* link, WORD field, BYTE* record, const void* value);

// The refusal of a desktop operation on a table the data model uses (whatever the mode).
int tableOperationRefusal(UIManager* document, const VNMTransRequest* operation);

// ---- The links of a paste ----------------------------------------------------------------------------
// While a clip is read into a form, its objects find their links by the numbers the clip gave
// them: each number names the link of the document it merged into (found is false outside a paste).
TableLink* pastedLinkFromID(FormMgr* f, std::uint32_t number, bool* found);
void notePastedLink(FormMgr* f, std::uint32_t number, TableLink* link);
// Marks the time of a paste: the numbers it notes are forgotten at its end.
class PasteLinks {
 public:
  explicit PasteLinks(FormMgr* f);
  ~PasteLinks();
  PasteLinks(const PasteLinks&) = delete;
  PasteLinks& operator=(const PasteLinks&) = delete;

 private:
  FormMgr* form;
};

}  // namespace layoutrt
