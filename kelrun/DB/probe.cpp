// Engine cursors opened on a table by name, and whether a table exists: asked of the engine directly, with a read-only shared cursor that is
// closed at once. No table link is made, so nothing asks the user anything: an encrypted table
// answers that it needs a password (it exists), and the engine's table-not-found request is
// answered by the session without its dialog.
#include <cctype>
#include <cstdio>
#include <string>

#include "DB/engine.h"
#include "DB/keldb.h"

namespace keldb {

int kelOpenTableCursor(hZqeDb db, const char* name, const char* type, const char* indexName, const char* tagName,
                       WORD indexId, WORD openMode, WORD shareMode, WORD translateMode, WORD oneDirection,
                       const void* params, hZqeCur* cursor) {
  // A name with ".XG" in it (any case) is one of the engine's own index files, never a table.
  std::string upper = name ? name : "";
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find(".XG") != std::string::npos) return kNotATableFile;
  return Engine().openTable(db, name, type, indexName, tagName, indexId, openMode, shareMode, translateMode,
                            oneDirection, params, cursor);
}

int kelProbeTable(TableObj* t, bool* exists) {
  *exists = false;
  DatabaseObj* d = t->database;
  if (!d || !d->isOpen()) return kDbNotOpen;
  std::string full;
  if (!kelResolveTableNameIn(d->session, d->db, t->name.c_str(), &full)) full = t->name;
  char type[32] = {};
  std::snprintf(type, sizeof type, "%s", t->type.c_str());
  if (!type[0]) kelDefaultTableType(full.c_str(), type, int(sizeof type));
  VNMSession* s = d->session;
  const bool quiet = s && !(s->flags & VNMS_OPENING_TABLE);
  if (s) VNMsetCurrSession(s);
  if (quiet) s->flags |= VNMS_OPENING_TABLE;
  hZqeCur cursor = 0;
  int r = kelOpenTableCursor(d->db, full.c_str(), type, nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &cursor);
  if (quiet) s->flags &= ~DWORD(VNMS_OPENING_TABLE);
  if (r == 0 && cursor) Engine().closeCursor(&cursor);
  switch (r) {
    case 0:
    case 10498:  // the table is protected: it needs a password
    case 10503:  // another user holds it locked
      *exists = true;
      return r;
    case kNotATableFile:
    case 9988:
    case 10024:
    case 11011:
    case 11010:
    case 9219:
    case 8449:
    case 8451: return r;
    default: kelWarnResult(r); return r;
  }
}

}  // namespace keldb
