// The co-editing library vncoed32: editing records of an engine cursor under the record
// lock, committing them with the check that nobody changed them meanwhile, and the
// refresh bracket of a bound view. Every function answers an engine result code, 0 for
// success.
#pragma once
#include "zqe/zqe.h"

// The engine's side of co-editing: how many times a record of the cursor went into a
// caller's buffer, and the buffer that last received the cursor's current record (null
// when the last one received another record).
ZQEAPI ZqeCoedReadBuffer(hZqeCur cur, DWORD* reads, BYTE** buffer);

// The commit met another user's change of the record and merged it into the edit buffer
// (fields the caller left alone take the stored values): refresh and commit once more.
enum : WORD { COED_ERR_RETRY = 10255 };

#define VNCOEDAPI extern "C" __attribute__((visibility("default"))) ZqeResult WINAPI

// Co-editing modes (DbiGetCoedMode).
enum : WORD {
  COED_MODE_NONE = 0,    // co-editing has not begun on the cursor
  COED_MODE_BROWSE = 1,  // co-editing, no record held
  COED_MODE_EDIT = 2,    // a record is being edited under its lock
  COED_MODE_HELD = 3,    // a record was committed and stays locked
};

VNCOEDAPI DbiBeginCoed(hZqeCur cur);
VNCOEDAPI DbiEndCoed(hZqeCur* cur);
// Locks the current record and reads it into rec; rec (when given) is the buffer that a
// later commit writes. Without rec the commit writes the buffer the caller last read the
// record into through the cursor after the edit began (the library's own copy when it read
// none). Called again while editing, only the buffer is taken over.
VNCOEDAPI DbiEditCoedRecord(hZqeCur cur, BYTE* rec);
// Writes the edited record. The lock is given up when release is nonzero and keepEditing
// is zero; *moved (may be null) is 1 when the record's key in the active order changed.
// When another user changed the record since the edit began: COED_ERR_RETRY after merging
// their changes, ZQE_CHANGED when both changed one field, ZQE_DELETED when it is gone; the
// edit and its lock stay in every failure.
VNCOEDAPI DbiCommitCoedRecord(hZqeCur cur, WORD release, WORD keepEditing, WORD* moved);
VNCOEDAPI DbiUndoCoed(hZqeCur cur);
VNCOEDAPI DbiBeginRefresh(hZqeCur cur);
VNCOEDAPI DbiEndRefresh(hZqeCur* cur);
VNCOEDAPI DbiGetCoedMode(hZqeCur cur, WORD* mode);
