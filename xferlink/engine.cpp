// The common base of the transfer engines: the engine's calls, error reports, name
// resolution, side-table names, the batch move with its progress dialog, the buffered
// file and the text conversions between the table's and the file's character sets.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "xfer.h"

namespace xfer {

// The call table is built on the first use and shared by every caller, as a reference to one
// static object.
EngineCalls& Engine() {
  static EngineCalls calls = ZQE_BOUND_TABLE(EngineCalls, XFER_CALLS);
  return calls;
}

// Passes the code through, so callers can report and return in one statement. Zero is returned
// without being logged.
WORD ReportError(TRANSINFO* t, WORD code) {
  if (code) LogErrorStack(t ? t->AppInfo : nullptr, code, 1);
  return code;
}

// Logs the engine's code first and the transfer's own code after it. Only the transfer code is
// returned, so callers never see the engine's code.
WORD ReportErrors(TRANSINFO* t, WORD engineCode, WORD transferCode) {
  ReportError(t, engineCode);
  return ReportError(t, transferCode);
}

// Asks the owner window for its session by handing it the address of s. If there is no owner, or
// it leaves s null, the default session is used.
VNMSession* SessionOf(const TRANSINFO* t) {
  VNMSession* s = nullptr;
  if (t && t->OwnerWindow) SendMessageA(t->OwnerWindow, WM_GETDESKINFO, DESKINFO_SESSION, (LPARAM)&s);
  if (!s) s = AppGetDefaultSession();
  return s;
}

namespace {

// Shared by the file and table resolvers, which differ only in the code reported for an empty or
// invalid name. An engine failure is reported under the engine's own code.
WORD Resolve(TRANSINFO* t, LPCSTR name, LPSTR out, WORD invalid) {
  char in[MAX_PATH + 1];
  // The name is copied before out is cleared, so name and out may be the same buffer. strncpy adds
  // no terminator when the name fills the space, hence the explicit one.
  std::strncpy(in, name ? name : "", MAX_PATH);
  in[MAX_PATH] = 0;
  out[0] = 0;
  if (!in[0]) return ReportError(t, invalid);
  if (WORD r = VNMfullPathname(SessionOf(t), in, out)) return ReportError(t, r);
  char checked[MAX_PATH + 1];
  if (!ValidateFileName(nullptr, out, checked)) return ReportError(t, invalid);
  return 0;
}

}  // namespace

WORD ResolveFileName(TRANSINFO* t, LPCSTR name, LPSTR out) { return Resolve(t, name, out, BDTERR_FILENAME); }
WORD ResolveTableName(TRANSINFO* t, LPCSTR name, LPSTR out) { return Resolve(t, name, out, BDTERR_TABLENAME); }

// Puts the full path of a side table into buffer. The name from the resources is used as it is
// when no such file exists; otherwise a number is worked into it until a free name turns up. The
// file is not created here, so the name is only free at the moment of the check.
WORD MakeSideTableName(TRANSINFO* t, LPSTR buffer, int size, UINT stringId) {
  char name[MAX_PATH + 1] = "";
  APloadStringA(nullptr, stringId, name, int(sizeof name) < size ? int(sizeof name) : size);
  char full[MAX_PATH + 1] = "";
  WORD r = VNMfullPathname(SessionOf(t), name, full);
  if (r) return r;
  if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) {
    std::snprintf(buffer, size_t(size), "%s", full);
    return 0;
  }
  // folder \ name part . extension
  std::string path = full;
  // The colon counts as a separator too, so a drive-relative name such as C:PROB.DB splits into C:
  // and PROB.DB.
  size_t slash = path.find_last_of("\\/:");
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : file.substr(dot);
  for (unsigned n = 1; n < 100000000u; ++n) {
    std::string counter = std::to_string(n);
    // The counter replaces the tail of the base so that the name part stays within eight
    // characters: PROBLEMS gives PROBLEM1, and from ten on PROBLE10. The loop bound keeps the
    // counter itself to eight digits.
    std::string part = base.substr(0, counter.size() >= 8 ? 0 : 8 - counter.size()) + counter;
    std::string candidate = folder + part + ext;
    if (GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::snprintf(buffer, size_t(size), "%s", candidate.c_str());
      return 0;
    }
  }
  return ReportError(t, BDTERR_INTERNAL);
}

// ---- The batch move ---------------------------------------------------------------------------

namespace {

// State of one move, shared by RunMove, the dialog procedure and the progress callback. It lives
// on the stack of BatchMove, so no pointer to it may outlast that call.
struct MoveRecord {
  // Null until the dialog is initialised. A move without a dialog keeps it null, which turns
  // progress reports off.
  HWND window = nullptr;
  TRANSINFO* t = nullptr;
  hZqeCur src = 0, dst = 0;
  WORD fieldCount = 0;
  const WORD* fieldMap = nullptr;
  // A null side table name means that the caller does not want that table.
  const char* keyViol = nullptr;
  const char* problems = nullptr;
  const char* changed = nullptr;
  bool busy = false;
  // Set by the dialog or the callback and read by the running move. Cancelling is a request; the
  // move stops at its next progress report.
  bool cancel = false;
  WORD result = 0;
};

// The one job that runs: a second job started from inside its modal loop is refused.
bool gJobRunning = false;

// The progress record of the batch move: a percentage and a message.
#pragma pack(push, 1)
struct ProgressRecord {
  // A negative value means that message is to be shown instead of a percentage.
  SHORT percent;
  char message[128];
};
#pragma pack(pop)
// The engine is given this record's size and address, so its layout must stay at 2 + 128 bytes.
static_assert(sizeof(ProgressRecord) == 130);
ProgressRecord gProgress;

// Compares only the length of the given type and ignores case, so a longer type name beginning
// with "dBASE" also matches "DBASE". If the properties can't be read, the answer is false.
bool HasTableType(hZqeCur c, const char* type) {
  ZqeCursorProps p{};
  return Engine().cursorProps(c, &p) == 0 && strncasecmp(p.tableType, type, std::strlen(type)) == 0;
}

// A native side table of the given fields, filled from records of the cursor `from`: field k
// takes the value of field fieldOf[k] (from 1) of each record.
WORD WriteSideTable(TRANSINFO* t, const char* name, std::vector<ZqeFieldDesc> fields, hZqeCur from,
                    const std::vector<WORD>& fieldOf, const std::vector<std::vector<BYTE>>& records) {
  hZqeDb db = 0;
  if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db))
    return ReportErrors(t, r, BDTERR_OPENTABLE);
  // The descriptors may come from another table with gaps or another order, so they are renumbered
  // from 1. The vector is a copy, and the caller's descriptors keep their numbers.
  for (size_t k = 0; k < fields.size(); ++k) fields[k].fieldNum = WORD(k + 1);
  ZqeCreateBlock block{};
  std::snprintf(block.tableName, sizeof block.tableName, "%s", name);
  std::snprintf(block.tableType, sizeof block.tableType, "%s", "VANDREL");
  block.fieldCount = WORD(fields.size());
  block.fields = fields.data();
  hZqeCur side = 0;
  WORD r = Engine().createTable(db, 1, &block);
  if (r) {
    r = ReportErrors(t, r, BDTERR_CREATETABLE);
  } else if ((r = Engine().openTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &side))) {
    r = ReportErrors(t, r, BDTERR_OPENTABLE);
  } else {
    ZqeCursorProps p{};
    Engine().cursorProps(side, &p);
    std::vector<BYTE> out(p.recBufSize), value(65536);
    // The first failed insert ends the loop. Records inserted before it stay in the side table.
    for (size_t n = 0; !r && n < records.size(); ++n) {
      Engine().initRecord(side, out.data());
      for (size_t k = 0; k < fields.size(); ++k) {
        WORD blank = 0;
        // A blank or unreadable value is skipped, which leaves the field as initRecord set it.
        if (Engine().getField(from, fieldOf[k], records[n].data(), value.data(), &blank) == 0 && !blank)
          Engine().putField(side, WORD(k + 1), out.data(), value.data());
      }
      if ((r = Engine().insertRecord(side, 0, out.data()))) r = ReportError(t, r);
    }
  }
  // Reached on success and on failure once the database is open; the cursor is closed before the
  // database it belongs to.
  if (side) Engine().closeCursor(&side);
  Engine().closeDatabase(&db);
  return r;
}

// The engine's batch move reads native tables only: a dBASE source is copied record by record,
// each value put into the destination field of the same logical type (another type is a
// problem and leaves the field blank), with the same progress reports and answers.
WORD CopyRecords(MoveRecord& m, DWORD* problems, DWORD* keyViols, DWORD* moved) {
  TRANSINFO* t = m.t;
  ZqeCursorProps sp{}, dp{};
  if (WORD r = Engine().cursorProps(m.src, &sp)) return r;
  if (WORD r = Engine().cursorProps(m.dst, &dp)) return r;
  std::vector<ZqeFieldDesc> sd(sp.fields), dd(dp.fields);
  if (sp.fields)
    if (WORD r = Engine().fieldDescs(m.src, sd.data())) return r;
  if (dp.fields)
    if (WORD r = Engine().fieldDescs(m.dst, dd.data())) return r;
  // For each destination field, the index from 0 of its source field, or -1 for none. The map
  // counts from 1 with 0 for none, so a map of {2, 0} gives {1, -1}, and destination fields past
  // its end also get -1.
  std::vector<int> from(dd.size(), -1);
  for (size_t k = 0; k < dd.size(); ++k) {
    int f = m.fieldCount ? (k < m.fieldCount ? int(m.fieldMap[k]) - 1 : -1) : int(k);
    // Checked before any record is read. Without a map the fields pair by position, so a
    // destination with more fields than the source is refused here.
    if (f >= int(sd.size())) return ZQE_INVALIDFIELDNO;
    from[k] = f;
  }
  DWORD total = 0;
  Engine().recordCount(m.src, &total);
  std::vector<BYTE> in(sp.recBufSize), out(dp.recBufSize), value(65536);
  WORD r = 0;
  DWORD seen = 0;
  std::vector<std::vector<BYTE>> refused, unfit;
  while ((r = Engine().nextRecord(m.src, 0, in.data(), nullptr)) == 0) {
    ++seen;
    Engine().initRecord(m.dst, out.data());
    bool lost = false;
    for (size_t k = 0; k < dd.size(); ++k) {
      if (from[k] < 0) continue;
      const ZqeFieldDesc& s = sd[size_t(from[k])];
      WORD blank = 0;
      // A blank or unreadable source value leaves the destination field as initialised and does
      // not count as a problem.
      if (Engine().getField(m.src, WORD(from[k] + 1), in.data(), value.data(), &blank) || blank) continue;
      if (s.type != dd[k].type || Engine().putField(m.dst, WORD(k + 1), out.data(), value.data())) lost = true;
    }
    // A record with a lost value is counted once, however many fields were lost, and is still
    // inserted without them unless ProblemsAbort ends the move first.
    if (lost) {
      ++*problems;
      // The source record is kept here, since the value that did not fit is missing from out. A
      // key violation below keeps out instead, the record the destination refused.
      if (m.problems) unfit.push_back(in);
      if (t->ProblemsAbort) break;
    }
    WORD put = Engine().insertRecord(m.dst, 0, out.data());
    // A key violation is counted and the move goes on, unless KeyViolAbort is set. Any other
    // insert error ends the move at once, without side tables.
    if (put == ZQE_KEYVIOL) {
      ++*keyViols;
      if (m.keyViol) refused.push_back(out);
      if (t->KeyViolAbort) break;
    } else if (put) {
      return put;
    } else {
      ++*moved;
    }
    if (m.window && seen % 100 == 0) {
      // With 400 records in the source, the first report after 100 gives 25. An unknown or zero
      // total gives 0 and avoids the division.
      gProgress.percent = SHORT(total ? seen * 100 / total : 0);
      gProgress.message[0] = 0;
      // Calls the callback directly, as the engine's own move would through its registration. On
      // cancel the return is 0 because m.cancel already carries the outcome; records inserted so
      // far stay.
      if (BatchMoveProgress(23, reinterpret_cast<ULONG_PTR>(&m), &gProgress) == 2) return 0;
    }
  }
  // Only a read to the end of the source goes on to the side tables. A break on ProblemsAbort or
  // KeyViolAbort leaves r at 0 and returns here.
  if (r != ZQE_EOF) return r;
  // The side tables, once the move stands: the refused records with the destination's fields,
  // the unfit ones as they were in the source under the destination's names.
  if (!refused.empty()) {
    std::vector<WORD> same;
    for (size_t k = 0; k < dd.size(); ++k) same.push_back(WORD(k + 1));
    if ((r = WriteSideTable(t, m.keyViol, dd, m.dst, same, refused))) return r;
  }
  if (!unfit.empty()) {
    std::vector<ZqeFieldDesc> fields;
    std::vector<WORD> fieldOf;
    for (size_t k = 0; k < dd.size(); ++k) {
      if (from[k] < 0) continue;
      // The side field keeps the source's type and size, so it can hold the value that the
      // destination could not, but takes the destination's name. With from = {1, -1, 0} the side
      // table has two fields, read from source fields 2 and 1.
      ZqeFieldDesc f = sd[size_t(from[k])];
      std::memcpy(f.name, dd[k].name, sizeof f.name);
      fields.push_back(f);
      fieldOf.push_back(WORD(from[k] + 1));
    }
    if ((r = WriteSideTable(t, m.problems, fields, m.src, fieldOf, unfit))) return r;
  }
  return 0;
}

WORD RunMove(MoveRecord& m) {
  TRANSINFO* t = m.t;
  DWORD problems = 0, keyViols = 0, changed = 0, moved = 0;
  // A dBASE source is copied here record by record, except into a text table, which goes to the
  // engine's move like every other pairing.
  if (HasTableType(m.src, "DBASE") && !HasTableType(m.dst, "ASCIIDRV")) {
    WORD r = CopyRecords(m, &problems, &keyViols, &moved);
    // The counts are stored before the result is returned, so the caller sees how far a failed
    // move got.
    t->ProblemsCount = LONG(problems);
    t->KeyViolCount = LONG(keyViols);
    t->ChangedCount = 0;
    t->RecordsMoved = LONG(moved);
    return r;
  }
  WORD r = Engine().batchMove(nullptr, m.src, nullptr, m.dst, ZQE_BAT_APPEND, m.fieldCount, m.fieldMap, nullptr,
                              nullptr, 0, m.keyViol, m.problems, m.changed, &problems, &keyViols, &changed,
                              WORD(t->ProblemsAbort), WORD(t->KeyViolAbort), &moved, 1);
  t->ProblemsCount = LONG(problems);
  t->KeyViolCount = LONG(keyViols);
  t->ChangedCount = LONG(changed);
  t->RecordsMoved = LONG(moved);
  return r;
}

constexpr UINT kStartWork = WM_USER + 1;
constexpr char kRecordProperty[] = "l";

INT_PTR WINAPI MoveDialogProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* m = reinterpret_cast<MoveRecord*>(lp);
      // WM_COMMAND does not carry the record in its parameters, so it is attached to the window as
      // a property.
      SetPropA(w, kRecordProperty, m);
      m->window = w;
      m->busy = m->cancel = false;
      ShowWindow(GetDlgItem(w, 1327), SW_HIDE);
      // An import takes string 19033, an export 19034.
      SetWindowTextA(w, GetRCString(nullptr, 19034 - (m->t->IsImport ? 1 : 0)));
      ShowWindow(w, SW_SHOW);
      UpdateWindow(w);
      // Posted rather than called, so the dialog finishes initialising and is visible before the
      // move occupies this thread.
      PostMessageA(w, kStartWork, 0, lp);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD id = LOWORD(wp);
      if (id != 1 && id != 2) return FALSE;
      auto* m = static_cast<MoveRecord*>(GetPropA(w, kRecordProperty));
      if (!m) return TRUE;
      // While the move runs the dialog must stay, because the move still writes to its controls.
      // The button only sets the flag, and kStartWork ends the dialog when RunMove returns.
      if (m->busy) {
        m->cancel = true;
      } else {
        RemovePropA(w, kRecordProperty);
        EndDialog(w, 0);
      }
      return TRUE;
    }
    case kStartWork: {
      auto* m = reinterpret_cast<MoveRecord*>(lp);
      m->busy = true;
      m->result = RunMove(*m);
      m->busy = false;
      if (!m->cancel) SetDlgItemInt(w, 1327, 100, FALSE);
      RemovePropA(w, kRecordProperty);
      // 0 means cancelled, 1 that the move ran to its end. An error of the move travels in
      // m->result, not in the dialog's result.
      EndDialog(w, m->cancel ? 0 : 1);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

// Whether a message presses the Cancel button of the dialog: the mouse button goes down on
// it, or the space bar while it has the focus (the click need not complete).
bool PressesCancel(const MSG& msg, HWND cancel) {
  if (!cancel || msg.hwnd != cancel) return false;
  return msg.message == WM_LBUTTONDOWN || (msg.message == WM_KEYDOWN && msg.wParam == VK_SPACE);
}

// Shows the progress and lets the dialog handle its input, since the move blocks the thread that
// owns it. Returns 2 to stop the move and 0 to go on.
DWORD WINAPI BatchMoveProgress(DWORD kind, ULONG_PTR client, void* data) {
  if (kind != 4 && kind != 7 && kind != 23) return 0;
  auto* m = reinterpret_cast<MoveRecord*>(client);
  if (!m || !m->window) return 0;
  HWND w = m->window;
  auto* p = static_cast<ProgressRecord*>(data);
  // For kind 7 data is not read as a progress record; the call only pumps messages and checks for
  // cancel.
  if (p && kind != 7) {
    if (p->percent < 0) {
      ShowWindow(GetDlgItem(w, 1327), SW_HIDE);
      // The message need not be terminated within its 128 bytes, so it is copied into a buffer
      // with room for the zero.
      char text[129];
      std::memcpy(text, p->message, 128);
      text[128] = 0;
      SetDlgItemTextA(w, 1329, text);
      ShowWindow(GetDlgItem(w, 1329), SW_SHOW);
    } else {
      ShowWindow(GetDlgItem(w, 1329), SW_HIDE);
      ShowWindow(GetDlgItem(w, 1327), SW_SHOW);
      SetDlgItemInt(w, 1327, UINT(p->percent), TRUE);
    }
    UpdateWindow(w);
  }
  if (m->cancel) return 2;
  HWND cancel = GetDlgItem(w, 2);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (PressesCancel(msg, cancel)) {
      m->cancel = true;
      return 2;
    }
  }
  // A dispatched WM_COMMAND may have set the flag during the loop, without PressesCancel having
  // seen a press.
  return m->cancel ? 2 : 0;
}

WORD BatchMove(TRANSINFO* t, hZqeCur src, hZqeCur dst, WORD fieldCount, const WORD* fieldMap) {
  t->RecordsMoved = 0;
  // A name is made up only when the caller gave none. It is written into the TRANSINFO, where the
  // caller can find it afterwards.
  if (t->Problems && !t->ProblemsTable[0]) {
    if (WORD r = MakeSideTableName(t, t->ProblemsTable, sizeof t->ProblemsTable, 19062)) return ReportError(t, r);
  }
  if (t->KeyViol && !t->KeyViolTable[0]) {
    if (WORD r = MakeSideTableName(t, t->KeyViolTable, sizeof t->KeyViolTable, 19061)) return ReportError(t, r);
  }
  // The start row: the source stands before its StartRow-th record.
  if (t->StartRow > 1) {
    DWORD count = 0;
    WORD r = Engine().recordCount(src, &count);
    if (r) return ReportError(t, r);
    // The start row lies past the last record, so there is nothing to move: the source is set to
    // its end and the call succeeds with RecordsMoved at 0.
    if (count < t->StartRow) {
      r = Engine().setToEnd(src);
      return r ? ReportError(t, r) : 0;
    }
    // StartRow counts from 1. For 5 the loop reads four records, and the move's first read then
    // returns the fifth.
    for (DWORD i = 1; i < t->StartRow && !r; ++i) r = Engine().nextRecord(src, 0, nullptr, nullptr);
    if (r && r != ZQE_EOF) return ReportError(t, r);
  }
  MoveRecord m;
  m.t = t;
  m.src = src;
  m.dst = dst;
  m.fieldCount = fieldCount;
  m.fieldMap = fieldMap;
  m.keyViol = t->KeyViol ? t->KeyViolTable : nullptr;
  m.problems = t->Problems ? t->ProblemsTable : nullptr;
  m.changed = t->Changed ? t->ChangedTable : nullptr;
  if (!(t->ShowUI & BDT_UI_PROGRESS)) {
    WORD r = RunMove(m);
    return r ? ReportError(t, r) : 0;
  }
  // The dialog's message loop can lead back into this function. A second job would share gProgress
  // with the first, so it is refused.
  if (gJobRunning) return ReportError(t, ZQE_TABLEINUSE);
  gJobRunning = true;
  // Registered before the dialog opens, because the whole move runs inside it. It is removed right
  // afterwards, since m and its address end with this call.
  Engine().registerCallback(src, 23, reinterpret_cast<ULONG_PTR>(&m), sizeof gProgress, &gProgress, &BatchMoveProgress);
  INT_PTR done = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(19009), DialogOwnerOf(t), &MoveDialogProc, (LPARAM)&m);
  Engine().registerCallback(src, 23, 0, 0, nullptr, nullptr);
  gJobRunning = false;
  // Clears the name when no problems were counted, whether it was made up here or given by the
  // caller.
  if (t->Problems && t->ProblemsCount == 0) t->ProblemsTable[0] = 0;
  if (done == -1) return ReportError(t, BDTERR_INTERNAL);  // the dialog could not be made: nothing moved
  if (done == 0 || m.cancel) return ReportError(t, BDTERR_CANCELED);
  return m.result ? ReportError(t, m.result) : 0;
}

// ---- The buffered file ------------------------------------------------------------------------

namespace {

// Takes over the handle: it ends up in the returned file or, if memory runs out, is closed here.
// Callers need only test for null.
BdtFile* NewFile(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  auto* f = static_cast<BdtFile*>(fastmalloc(sizeof(BdtFile)));
  BYTE* buffer = static_cast<BYTE*>(fastmalloc(kFileWindow));
  if (!f || !buffer) {
    fastfree(f);
    fastfree(buffer);
    CloseHandle(h);
    return nullptr;
  }
  *f = BdtFile{};
  f->handle = h;
  f->buffer = buffer;
  return f;
}

// dirty counts from the start of the window to the end of the last change, so unchanged bytes
// before a change are written again. Ten bytes changed at index 20 write 30 bytes. A negative
// windowOffset means no window is loaded.
void WriteBack(BdtFile* f) {
  if (f->windowOffset < 0 || f->dirty == 0) return;
  SetFilePointer(f->handle, f->windowOffset, nullptr, FILE_BEGIN);
  DWORD written = 0;
  WriteFile(f->handle, f->buffer, f->dirty, &written, nullptr);
  f->dirty = 0;
}

void LoadWindow(BdtFile* f, LONG offset) {
  // The old changes must go out first, because WriteBack uses the window offset that the next line
  // replaces.
  WriteBack(f);
  f->windowOffset = offset;
  // Left at 0 if the seek or the read fails, so the window then reads as empty.
  f->valid = 0;
  if (SetFilePointer(f->handle, offset, nullptr, FILE_BEGIN) != DWORD(offset)) return;
  DWORD read = 0;
  if (ReadFile(f->handle, f->buffer, kFileWindow, &read, nullptr)) f->valid = read;
}

// Returns the index in the buffer where offset lies. The window moves only if the whole span does
// not fit in it, and then starts exactly at offset, giving index 0. Callers pass lengths below
// kFileWindow.
DWORD Map(BdtFile* f, LONG offset, DWORD length) {
  if (f->windowOffset < 0 || offset < f->windowOffset || DWORD(offset - f->windowOffset) + length > kFileWindow)
    LoadWindow(f, offset);
  return DWORD(offset - f->windowOffset);
}

}  // namespace

// An existing file is emptied, and no one else can open it while it is held. Attributes of 0 mean
// a normal file.
BdtFile* FileCreate(LPCSTR name, DWORD attributes) {
  return NewFile(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr));
}

BdtFile* FileOpen(LPCSTR name, DWORD access) {
  // Only the two low bits count: 0 reads, 1 writes, 2 and 3 do both.
  DWORD mode = (access & 3) == 0 ? GENERIC_READ : (access & 3) == 1 ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  return NewFile(CreateFileA(name, mode, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void FileFlush(BdtFile* f) {
  WriteBack(f);
  // Dropping the window forces a reload on the next access. The large reads and writes depend on
  // this, as they change or read the file without going through the buffer.
  f->windowOffset = -1;
  f->valid = 0;
}

void FileClose(BdtFile* f) {
  if (!f) return;
  FileFlush(f);
  CloseHandle(f->handle);
  fastfree(f->buffer);
  fastfree(f);
}

DWORD FileRead(BdtFile* f, void* buffer, DWORD count) {
  // A request of a full window or more goes straight to the file. The flush comes first so that
  // the read sees pending changes.
  if (count >= kFileWindow) {
    FileFlush(f);
    // The system's file pointer stands wherever the last window access left it, so it is set from
    // the logical position.
    SetFilePointer(f->handle, f->position, nullptr, FILE_BEGIN);
    DWORD read = 0;
    if (!ReadFile(f->handle, buffer, count, &read, nullptr)) read = 0;
    f->position += LONG(read);
    return read;
  }
  DWORD at = Map(f, f->position, count);
  // Near the end of the file fewer bytes are valid than asked for: with 100 valid, a read of 20 at
  // index 90 returns 10, and one at 100 returns 0.
  DWORD n = at < f->valid ? f->valid - at : 0;
  if (n > count) n = count;
  std::memcpy(buffer, f->buffer + at, n);
  f->position += LONG(n);
  return n;
}

DWORD FileWrite(BdtFile* f, const void* buffer, DWORD count) {
  if (count >= kFileWindow) {
    FileFlush(f);
    SetFilePointer(f->handle, f->position, nullptr, FILE_BEGIN);
    DWORD written = 0;
    if (!WriteFile(f->handle, buffer, count, &written, nullptr)) written = 0;
    f->position += LONG(written);
    return written;
  }
  DWORD at = Map(f, f->position, count);
  std::memcpy(f->buffer + at, buffer, count);
  // dirty only grows, so a smaller write earlier in the window does not shorten it. valid follows
  // it, which lets a read see new bytes before they reach the disk.
  if (at + count > f->dirty) f->dirty = at + count;
  if (f->dirty > f->valid) f->valid = f->dirty;
  f->position += LONG(count);
  return count;
}

// Writes full windows first and the remainder after. If a full block writes nothing, the rest of
// the count is dropped and the loop ends.
void FileZeroFill(BdtFile* f, DWORD count) {
  static const BYTE zeros[kFileWindow] = {};
  while (count >= kFileWindow) count -= FileWrite(f, zeros, kFileWindow) ? kFileWindow : count;
  if (count) FileWrite(f, zeros, count);
}

// Only moves the logical position; the file is not touched until the next read or write. Origins
// other than 0 and 1 leave the position as it is.
LONG FileSeek(BdtFile* f, LONG offset, int origin) {
  if (origin == 0)
    f->position = offset;
  else if (origin == 1)
    f->position += offset;
  return f->position;
}

LONG FileTell(BdtFile* f) { return f->position; }

// ---- Text conversion ------------------------------------------------------------------------

namespace {

// Like the other conversions, returns the number of characters lost, here always 0. Source and
// dest may be the same buffer or overlap.
WORD CopyText(const char* source, char* dest, const void*) {
  if (source != dest) std::memmove(dest, source, std::strlen(source) + 1);
  return 0;
}
// The characters of a text that the other code page has no character for (a stand-in or the
// nearest letter would take their place).
WORD Unheld(const char* text, UINT from, UINT to) {
  // The count stops at 65535 instead of wrapping round to a small number.
  WORD lost = 0;
  for (const char* p = text; *p; ++p) {
    // Bytes below 0x80 are taken as the same in both code pages and are not tested.
    if (static_cast<unsigned char>(*p) < 0x80) continue;
    WCHAR wide = 0;
    char narrow = 0;
    BOOL defaulted = FALSE;
    if (MultiByteToWideChar(from, 0, p, 1, &wide, 1) != 1 ||
        WideCharToMultiByte(to, WC_NO_BEST_FIT_CHARS, &wide, 1, &narrow, 1, nullptr, &defaulted) != 1 || defaulted)
      if (lost < 0xFFFF) ++lost;
  }
  return lost;
}
WORD AnsiToOemText(const char* source, char* dest, const void*) {
  // Counted before converting, so the count is right even if dest is the same buffer as source.
  const WORD lost = Unheld(source, CP_ACP, CP_OEMCP);
  VNMansiToOem(source, dest);
  return lost;
}
WORD OemToAnsiText(const char* source, char* dest, const void*) {
  const WORD lost = Unheld(source, CP_OEMCP, CP_ACP);
  VNMoemToAnsi(source, dest);
  return lost;
}

}  // namespace

bool IsOemDriver(const char* name) {
  hZqeLd ld = 0;
  // A missing name or a driver that does not open counts as not OEM.
  if (!name || !*name || Engine().openLangDriver(name, &ld)) return false;
  ZqeLangDriverDesc d{};
  bool oem = Engine().langDriverDesc(ld, &d) == 0 && d.kind == ZQE_LD_OEM;
  Engine().closeLangDriver(&ld);
  return oem;
}

TextConversion ChooseTextConversion(bool tableAnsi, bool fileAnsi) {
  // With the same character set on both sides a plain copy is enough. Otherwise the table's side
  // decides the direction, from the table's set to the file's.
  if (tableAnsi == fileAnsi) return &CopyText;
  return tableAnsi ? &AnsiToOemText : &OemToAnsiText;
}

}  // namespace xfer

// ---- Progress exports ---------------------------------------------------------------------------

XFERAPI WORD BdtYielder(TRANSINFO* t) {
  if (!t) return 0;
  HWND w = t->ProgressWindow;
  // The percentage is compared as a signed number; a negative one means there is none to show.
  if (w && LONG(t->ProgressPercent) >= 0) {
    SetDlgItemInt(w, 1327, t->ProgressPercent, TRUE);
    UpdateWindow(w);
  }
  // Without a progress window there is no button to match, but messages are still pumped and the
  // abort flag is still honoured.
  HWND cancel = w ? GetDlgItem(w, 2) : nullptr;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (xfer::PressesCancel(msg, cancel)) return BDTERR_CANCELED;
  }
  // Read after the messages, so a request made by one of their handlers takes effect in this same
  // call.
  return t->StatusAbortRequested ? BDTERR_CANCELED : 0;
}

XFERAPI DWORD BdtYielderPhase(TRANSINFO* t, DWORD stringId, LONG showThermometer) {
  if (!t || !t->ProgressWindow) return 0;
  HWND w = t->ProgressWindow;
  SetWindowTextA(w, GetRCString(nullptr, stringId));
  ShowWindow(GetDlgItem(w, 1327), showThermometer ? SW_SHOW : SW_HIDE);
  if (showThermometer && LONG(t->ProgressPercent) >= 0) SetDlgItemInt(w, 1327, t->ProgressPercent, TRUE);
  UpdateWindow(w);
  return 0;
}

XFERAPI void BdtCleanUpLinkedList(HWND window, TRANSINFO* t) {
  if (!t || !t->RangeList) return;
  // The list may be held by any of its nodes, so the walk goes to the last one first and then
  // frees backwards.
  RangeNode* n = t->RangeList;
  while (n->next) n = n->next;
  while (n->prev) {
    // Steps back before freeing, so the link is never read from a freed node. For A, B, C this
    // frees C, then B, and leaves A for the call after the loop.
    n = n->prev;
    fastfree(n->next);
  }
  fastfree(n);
  t->RangeList = nullptr;
  // The controls are emptied only when a list was freed, a window was given and KelEnvoked is not
  // set.
  if (!t->KelEnvoked && window) {
    SendDlgItemMessageA(window, 1307, CB_RESETCONTENT, 0, 0);
    SetDlgItemTextA(window, 1305, "");
    SetDlgItemTextA(window, 1306, "");
  }
}
