// Undeleting the current record. Native tables remove a deleted record at once and keep
// no deleted records, so there is never one to bring back; dBASE tables mark deleted
// records and keep them, which their driver undoes.
// Not built: the dBASE driver.
#include <strings.h>

#include "core.h"

using namespace zqe;

ZQEAPI ZqeUndeleteRecord(hZqeCur cur) {
  CURSOR_OR_FAIL(cur);
  if (strcasecmp(t.tableType.c_str(), "DBASE") == 0) return Report(ZQE_NOTBUILT, c->name);
  return Report(ZQE_NOTSUPPORTED, c->name);
}
