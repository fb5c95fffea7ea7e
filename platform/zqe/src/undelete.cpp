// Undeleting the current record. Native tables remove a deleted record at once and keep
// no deleted records, so there is never one to bring back; dBASE tables mark deleted
// records and keep them until pack: a cursor that shows them can clear the mark.
#include <strings.h>

#include "core.h"
#include "dbase.h"
#include "lock.h"

using namespace zqe;

ZQEAPI ZqeUndeleteRecord(hZqeCur cur) {
  CURSOR_OR_FAIL(cur);
  if (!t.dbase) return Report(ZQE_NOTSUPPORTED, c->name);
  if (!CanWrite(*c)) return Report(ZQE_READONLYFIELD, c->name);
  if (c->pos != Pos::On) return Report(ZQE_NOCURRREC, c->name);
  if (ZqeResult lr = CheckWrite(*c, c->rowid))
    return ReportLock(lr, lr == ZQE_INVALIDHNDL ? std::string() : c->name);  // closed while waiting
  BeforeWrite(t, c);
  if (ZqeResult r = UndeleteDbaseRecord(t, c->rowid)) return Report(r, c->name);
  NotifyChanged(t, c);
  return Report(ZQE_OK, "");
}
