// Engine cursors opened on a table by name, and whether a table exists: asked of the engine directly, with a read-only shared cursor that is
// closed at once. No table link is made, so nothing asks the user anything: an encrypted table
// answers that it needs a password (it exists), and the engine's table-not-found request is
// answered by the session without its dialog.
#include <cctype>
#include <cstdio>
#include <string>

#include <strings.h>

#include <cstring>
#include <vector>

#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "kelrun/RTL/dynarray.h"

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

int kelFillOptionalParams(const char* driverType, ZqeFieldDesc* params, WORD paramRoom, BYTE* values,
                          std::size_t valueRoom, WORD* count, kelDatum* pairs) {
  WORD n = 0;
  int res = ZqeGetDatabaseOptParams(ZQE_OPTPARAM_DBOPEN, driverType, &n, params, values);
  if (res) return res;
  kelDatum* dyn = pairs ? kelResolveOperand(pairs) : nullptr;
  if (!dyn || dyn->classId != kelClassDynArray || kelDynCount(dyn) == 0) return 0;
  std::size_t end = n ? std::size_t(params[n - 1].offset) + params[n - 1].length : 0;
  Temp it(kelInitDynIterator);
  kelDynIteratorAttach(it.v(), dyn);
  const char* key = nullptr;
  kelDatum* value = nullptr;
  while (kelDynIteratorNext(it.v(), &key, &value)) {
    std::string text;
    kelDatum* v = kelResolveOperand(value);
    if (kelIsAssigned(v)) {
      Temp s(kelInitString);
      try {
        if (kelAssign(s.v(), v, 0) && kelTextOf(s.v())) text = kelTextOf(s.v());
      } catch (const kelScriptError&) {}
    }
    if (text.size() > 260) text.resize(260);
    std::vector<char> oem(text.size() + 1, '\0');
    VNMansiToOem(text.c_str(), oem.data());
    const std::size_t length = std::strlen(oem.data()) + 1;
    WORD at = 0;
    for (WORD i = 0; i < n && !at; ++i)
      if (strcasecmp(params[i].name, key) == 0) at = WORD(i + 1);
    if (at) {
      // The value in the parameter's own place, cut to its length and ended there.
      ZqeFieldDesc& p = params[at - 1];
      if (!p.length) continue;
      std::memset(values + p.offset, 0, p.length);
      std::memcpy(values + p.offset, oem.data(), std::min<std::size_t>(length, p.length) - 1);
      continue;
    }
    if (n >= paramRoom || end + length > valueRoom || std::strlen(key) >= sizeof params[0].name) {
      res = ZQE_BUFTOOSMALL;  // left out; the pairs that follow are still laid over
      continue;
    }
    ZqeFieldDesc& p = params[n];
    std::memset(&p, 0, sizeof p);
    p.fieldNum = WORD(n + 1);
    std::snprintf(p.name, sizeof p.name, "%s", key);
    p.type = ZQE_FLD_ALPHA;
    p.subType = 0;
    p.units1 = SHORT(length - 1);
    p.length = WORD(length);
    p.offset = WORD(end);
    std::memcpy(values + end, oem.data(), length);
    end += length;
    ++n;
  }
  *count = n;
  return res;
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
  if (s) VNMsetCurrSession(s);
  hZqeCur cursor = 0;
  int r;
  {
    const VNMOpeningTable opening(s);
    r = kelOpenTableCursor(d->db, full.c_str(), type, nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &cursor);
  }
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
