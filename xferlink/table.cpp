// The table-to-table engines: a table copied into a new or existing table of another type,
// its structure fitted to what the destination type can hold, and the import that runs the
// same copy with the two sides of the record exchanged.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/resload.h"
#include "xfer.h"

namespace xfer {

namespace {

enum class Fit { Keep, Drop, Text, Number };

// What a destination type does with a source field: the columns are dBASE III, IV, V, the
// further dBASE types, native 3, native 4 and the later native types.
Fit FitOf(const ZqeFieldDesc& d, LONG dest, WORD* textSize) {
  const int col = dest == 2                  ? 0
                  : dest == 3                ? 1
                  : dest == 4                ? 2
                  : (dest == 5 || dest == 6) ? 3
                  : dest == 7                ? 4
                  : dest == 8                ? 5
                                             : 6;
  auto row = [&](const char* marks) {  // 7 marks: K keep, - drop, T text, N number
    switch (marks[col]) {
      case 'K': return Fit::Keep;
      case 'T': return Fit::Text;
      case 'N': return Fit::Number;
      default: return Fit::Drop;
    }
  };
  switch (d.type) {
    case ZQE_FLD_ALPHA:
    case ZQE_FLD_DATE:
    case ZQE_FLD_SHORT:
    case ZQE_FLD_NUMBER: return Fit::Keep;
    case ZQE_FLD_BLOB:
      if (d.subType == ZQE_SUB_MEMO) return row("KKKK-KK");
      if (d.subType >= ZQE_SUB_BINARY && d.subType <= ZQE_SUB_GRAPHIC) return row("-KKK-KK");
      return row("--KK--K");
    case ZQE_FLD_LOGICAL: *textSize = 1; return row("KKKKTTK");
    case ZQE_FLD_LONG:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG:
    case ZQE_FLD_FLOATIEEE: return row("NKKKNNK");
    case ZQE_FLD_BCD: return row("NNNKNNK");
    case ZQE_FLD_BYTES: return row("---K--K");
    case ZQE_FLD_TIME: *textSize = 12; return row("TTTKTTK");
    case ZQE_FLD_TIMESTAMP: *textSize = 24; return row("TTTKTTK");
    case ZQE_FLD_VARBYTES: *textSize = WORD(d.units1 > 0 ? d.units1 : 1); return row("KTTKTTT");
    case 16: return row("-KKK---");
    default: return Fit::Drop;
  }
}

}  // namespace

WORD BuildDestFields(TRANSINFO* t, const ZqeFieldDesc* source, int count, bool sourceNative, LONG destType,
                     std::vector<ZqeFieldDesc>& out, std::vector<WORD>& map) {
  out.clear();
  map.clear();
  const bool destNative = BdtIsVandrelType(destType) != 0;
  const bool dbase3 = destType == BDT_DBASE3;
  for (int i = 0; i < count; ++i) {
    ZqeFieldDesc d = source[i];
    if (!destNative)
      for (char& c : d.name)
        if (c == ' ') c = '_';
    if (sourceNative && !destNative) {
      if (d.type == ZQE_FLD_SHORT)
        d.type = ZQE_FLD_NUMBER, d.units1 = 6, d.units2 = 0;
      else if (d.type == ZQE_FLD_LONG || d.type == ZQE_FLD_ULONG)
        d.type = ZQE_FLD_NUMBER, d.units1 = 11, d.units2 = 0;
      else if (d.type == ZQE_FLD_USHORT)
        d.type = ZQE_FLD_NUMBER, d.units1 = 6, d.units2 = 0;
      else if (d.type == ZQE_FLD_NUMBER || d.type == ZQE_FLD_FLOATIEEE)
        d.type = ZQE_FLD_NUMBER, d.units1 = dbase3 ? 19 : 20, d.units2 = 4;
    }
    WORD textSize = 0;
    switch (FitOf(d, destType, &textSize)) {
      case Fit::Drop: continue;
      case Fit::Text: d.type = ZQE_FLD_ALPHA, d.subType = 0, d.units1 = SHORT(textSize), d.units2 = 0; break;
      case Fit::Number: {
        const SHORT limit = dbase3 ? 19 : 20;
        d.type = ZQE_FLD_NUMBER, d.subType = 0;
        if (d.units1 <= 0 || d.units1 > limit) d.units1 = limit;
        if (d.units2 > d.units1) d.units2 = d.units1;
        break;
      }
      case Fit::Keep:
        if (d.type == ZQE_FLD_ALPHA && BdtIsdBaseType(destType) && d.units1 > 254) d.units1 = 254;
        if (d.type == ZQE_FLD_NUMBER) {
          const SHORT limit = dbase3 ? 19 : 20;
          if (d.units1 > limit) d.units1 = limit;
          if (BdtIsdBaseType(destType) && destType <= BDT_DBASE5 && d.subType == ZQE_SUB_MONEY) d.subType = 0;
        }
        break;
    }
    out.push_back(d);
    map.push_back(WORD(i + 1));
  }
  if (out.empty()) return ReportError(t, BDTERR_NOFIELDS);
  const size_t limit = size_t(MaxFieldNameLength(destType));
  for (auto& d : out)
    if (std::strlen(d.name) > limit) d.name[limit] = 0;
  // Unique names without regard to case: a counter character ('0' to '9', then 'A' on),
  // shared by the whole structure, at the end of a repeated name or over its last allowed
  // character, tried until the name is unique.
  static const char kCounter[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  size_t next = 0;
  for (size_t k = 1; k < out.size(); ++k) {
    auto taken = [&](const char* name) {
      for (size_t j = 0; j < k; ++j)
        if (strcasecmp(out[j].name, name) == 0) return true;
      return false;
    };
    if (!taken(out[k].name)) continue;
    std::string base = out[k].name;
    for (;;) {
      if (next >= sizeof kCounter - 1) return ReportError(t, BDTERR_CREATETABLE);
      std::string n = base;
      if (n.size() >= limit) n.resize(limit - 1);
      n += kCounter[next++];
      std::snprintf(out[k].name, sizeof out[k].name, "%s", n.c_str());
      if (!taken(out[k].name)) break;
    }
  }
  for (size_t k = 0; k < out.size(); ++k) out[k].fieldNum = WORD(k + 1);
  return 0;
}

WORD TableExport(TRANSINFO* t) {
  char destFull[MAX_PATH + 1], srcFull[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, destFull)) return r;
  if (WORD r = ResolveTableName(t, t->TableName, srcFull)) return r;
  LONG destType = t->FileType;
  LPCSTR destDriver = DriverNameOfType(&destType, destFull);
  t->FileType = destType;
  LONG srcType = t->TableType;
  LPCSTR srcDriver = DriverNameOfType(&srcType, srcFull);
  t->TableType = srcType;
  if (!*destDriver || !*srcDriver) return ReportError(t, ZQE_NOTBUILT);  // Not built: other drivers' tables
  if (strcasecmp(destFull, srcFull) == 0) return ReportError(t, BDTERR_FILENAME);
  hZqeDb db = 0;
  if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db)) return ReportError(t, r);
  hZqeCur src = 0, dst = 0;
  bool created = false;
  WORD r = 0;
  std::vector<ZqeFieldDesc> source, fields;
  std::vector<WORD> map;
  ZqeCursorProps props{};
  const bool exists = GetFileAttributesA(destFull) != INVALID_FILE_ATTRIBUTES;
  if ((r = Engine().openTable(db, srcFull, srcDriver, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &src))) {
    r = ReportErrors(t, r, BDTERR_OPENTABLE);
    goto done;
  }
  if ((r = Engine().acquireTableLock(src, ZQE_TLOCK_READ))) {
    r = ReportError(t, r);
    goto done;
  }
  if ((t->ShowUI & BDT_UI_ASKOVERWRITE) && exists && !t->Append) {
    char text[256] = "", caption[64] = "";
    APloadStringA(nullptr, 19035, text, sizeof text);
    APloadStringA(nullptr, 14138, caption, sizeof caption);
    if (MessageBoxA(DialogOwnerOf(t), text, caption[0] ? caption : "Warning", MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
      r = BDTERR_CANCELED;  // not logged
      goto done;
    }
    if (t->ShowUI & BDT_UI_WAITCURSOR) SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  }
  if ((r = Engine().cursorProps(src, &props))) {
    r = ReportErrors(t, r, BDTERR_TABLEPROPS);
    goto done;
  }
  source.assign(props.fields, ZqeFieldDesc{});
  if (props.fields && (r = Engine().fieldDescs(src, source.data()))) {
    r = ReportErrors(t, r, BDTERR_FIELDDESCS);
    goto done;
  }
  if ((r = BuildDestFields(t, source.data(), int(source.size()), BdtIsVandrelType(srcType) != 0, destType, fields,
                           map)))
    goto done;
  if (!t->Append) {
    ZqeCreateBlock block{};
    std::snprintf(block.tableName, sizeof block.tableName, "%s", destFull);
    std::snprintf(block.tableType, sizeof block.tableType, "%s", destDriver);
    block.fieldCount = WORD(fields.size());
    block.fields = fields.data();
    // The source's language driver goes with the structure.
    ZqeFieldDesc opt{};
    std::strcpy(opt.name, "LANGDRIVER");
    opt.type = ZQE_FLD_ALPHA;
    opt.units1 = 20;
    opt.offset = 0;
    opt.length = 20;
    char value[32] = "";
    std::snprintf(value, sizeof value, "%s", props.langDriver);
    block.optParamCount = 1;
    block.optParamDescs = &opt;
    block.optParamValues = value;
    if ((r = Engine().createTable(db, 1, &block))) {
      r = ReportErrors(t, r, BDTERR_CREATETABLE);
      goto done;
    }
    created = true;
  }
  if ((r = Engine().openTable(db, destFull, destDriver, nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &dst))) {
    r = ReportErrors(t, r, BDTERR_OPENTABLE);
    goto done;
  }
  Engine().setToBegin(src);
  r = BatchMove(t, src, dst, WORD(map.size()), map.data());
done:
  if (dst) Engine().closeCursor(&dst);
  if (src) {
    Engine().releaseTableLock(src, 0, ZQE_TLOCK_READ);
    Engine().closeCursor(&src);
  }
  if (r && created) Engine().deleteTable(db, destFull, destDriver);
  Engine().closeDatabase(&db);
  return r;
}

WORD TableImport(TRANSINFO* t) {
  char name[260];
  std::memcpy(name, t->FileName, sizeof name);
  std::memcpy(t->FileName, t->TableName, sizeof name);
  std::memcpy(t->TableName, name, sizeof name);
  std::swap(t->FileType, t->TableType);
  return TableExport(t);
}

}  // namespace xfer
