// The text engines: delimited and fixed-length text imported into a new or existing table
// and tables exported to text, through the engine's text driver, with the specification
// tables of fixed-length layouts and the field-name line of delimited files.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "xfer.h"

namespace xfer {

// The field types of the program's descriptors (native and dBASE codes of the scans and
// specifications) as the engine's logical types; one place maps them.
void ToEngineDesc(ZqeFieldDesc& d) {
  // Codes without a case keep their type, so descriptors already in logical types pass through the
  // switch unchanged.
  switch (d.type) {
    case 257:
    case 513: d.type = ZQE_FLD_ALPHA; break;
    case 258:
    case 514:
    case 518: d.type = ZQE_FLD_NUMBER; break;
    case 259: d.type = ZQE_FLD_NUMBER, d.subType = ZQE_SUB_MONEY; break;
    case 260:
    case 517: d.type = ZQE_FLD_DATE; break;
    case 261: d.type = ZQE_FLD_SHORT; break;
    case 267: d.type = ZQE_FLD_LONG; break;
    case 268: d.type = ZQE_FLD_TIME; break;
    case 269: d.type = ZQE_FLD_TIMESTAMP; break;
    case 270:
    case 516: d.type = ZQE_FLD_LOGICAL; break;
    case 273: d.type = ZQE_FLD_BCD, d.units1 = 32; break;
    default: break;
  }
  // A text field needs a width of at least one, so an alpha column scanned or specified with width
  // 0 becomes width 1.
  if (d.type == ZQE_FLD_ALPHA && d.units1 < 1) d.units1 = 1;
  // Only alpha and BCD keep units1, and a number keeps units2. A dBASE field of type 518 with
  // units 19 and 2 thus ends as a number with units 0 and 2.
  if (d.type != ZQE_FLD_ALPHA && d.type != ZQE_FLD_BCD) {
    d.units1 = 0;
    if (d.type != ZQE_FLD_NUMBER) d.units2 = 0;
  }
  // In a specification's descriptors these two hold the position in the text line, which has no
  // meaning for a table being created.
  d.offset = d.length = 0;
}

namespace {

// A folder of that name counts as existing too, and a failed attribute query of whatever cause
// counts as absent.
bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }


// Appends "." to a text file name without a dot in its file part, so the driver takes the
// name as it is.
std::string TextFileName(const char* full) {
  std::string n = full;
  size_t slash = n.find_last_of("\\/:");
  // The search starts after the last separator, so a dot in a folder name does not count:
  // C:\A.B\DATA gets the dot appended, C:\A.B\DATA.TXT stays.
  if (n.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) n += '.';
  return n;
}

// Everything one job opens, closed on every path.
struct Job {
  TRANSINFO* t;
  hZqeDb db = 0;
  hZqeCur text = 0, table = 0;
  explicit Job(TRANSINFO* tr) : t(tr) {}
  // Cursors belong to the database, so they are closed before it. A handle still 0 was not opened
  // and is skipped, which lets a job return early at any step.
  ~Job() {
    if (text) Engine().closeCursor(&text);
    if (table) Engine().closeCursor(&table);
    if (db) Engine().closeDatabase(&db);
  }
  WORD OpenDb() {
    if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db))
      return ReportErrors(t, r, BDTERR_OPENDB);
    return 0;
  }
};

// The table's character set fitted to the file's (ANSI table and OEM file: the system's
// OEM driver; OEM table and ANSI file: the ANSI driver; else the table's own).
WORD MatchTextLangDriver(TRANSINFO* t, hZqeCur table, hZqeCur text) {
  ZqeCursorProps p{};
  Engine().cursorProps(table, &p);
  const bool tableOem = IsOemDriver(p.langDriver);
  // The system's OEM and ANSI drivers (code order).
  const char* driver = p.langDriver;
  // The driver is replaced only where table and file differ. An OEM table with an OEM file, or an
  // ANSI table with an ANSI file, keeps the table's own driver name; a UTF-8 file takes the UTF-8
  // driver whatever the table has.
  if (t->TextCharSet == kTextUtf8)
    driver = ZQE_TEXT_UTF8;
  else if (t->TextCharSet == 0 && !tableOem)
    driver = "ascii";
  else if (t->TextCharSet == 1 && tableOem)
    driver = "ANSI1252";
  WORD r = Engine().setProp(text, 0x0005000A, ULONG_PTR(driver));
  // When the table has no driver name and none was chosen, a refusal by the engine is ignored.
  // Other failures go back unreported, and the callers put them on the error stack.
  return r == ZQE_OK || !driver[0] ? 0 : r;
}

// The kept descriptors of the fields that can pass through text, with their field numbers.
WORD KeepCopyableFields(int count, const ZqeFieldDesc* in, std::vector<ZqeFieldDesc>& out, std::vector<WORD>& numbers) {
  out.clear();
  numbers.clear();
  // The two output lists grow together, and the numbers are one-based positions in the source. An
  // alpha field, a graphic BLOB and a number field give two kept descriptors with the numbers 1
  // and 3.
  for (int i = 0; i < count; ++i) {
    switch (in[i].type) {
      case 1:
      case 2:
      case 4:
      case 5:
      case 6:
      case 7:
      case 8:
      case 10:
      case 11:
      case 257:
      case 258:
      case 259:
      case 260:
      case 261:
      case 267:
      case 268:
      case 269:
      case 270:
      case 271:
      case 273:
      case 513:
      case 514:
      case 516:
      case 517:
      case 518:
        out.push_back(in[i]);
        numbers.push_back(WORD(i + 1));
        break;
      case ZQE_FLD_BLOB:
        // A memo of plain text passes whole; binary, formatted and graphic BLOBs do not.
        if (in[i].subType == ZQE_SUB_MEMO) {
          out.push_back(in[i]);
          numbers.push_back(WORD(i + 1));
        }
        break;
      default: break;
    }
  }
  // With no field left there is nothing to build a text layout from, so an empty result is an
  // error.
  return out.empty() ? WORD(BDTERR_INTERNAL) : WORD(0);
}

WORD ReadDescs(TRANSINFO* t, hZqeCur cur, std::vector<ZqeFieldDesc>& descs) {
  // A cursor with no fields gives an empty list and success without asking the engine for
  // descriptors.
  ZqeCursorProps p{};
  if (WORD r = Engine().cursorProps(cur, &p)) return ReportErrors(t, r, BDTERR_TABLEPROPS);
  descs.assign(p.fields, ZqeFieldDesc{});
  if (p.fields)
    if (WORD r = Engine().fieldDescs(cur, descs.data())) return ReportErrors(t, r, BDTERR_FIELDDESCS);
  return 0;
}

// Opens a table read-only with translated (logical) field types.
WORD OpenSource(Job& j, const char* name) {
  // DriverNameOfType takes the type by address, and what it leaves there is stored in the record,
  // so later steps that look at TableType see the same type the table was opened with.
  LONG type = j.t->TableType;
  LPCSTR driver = DriverNameOfType(&type, name);
  j.t->TableType = type;
  WORD r = Engine().openTable(j.db, name, driver, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &j.table);
  // The password is asked for once, and only if the record's ShowUI allows it. A refusal in the
  // dialog returns BDTERR_CANCELED without an entry on the error stack, while a second failed open
  // is reported as an ordinary open error.
  if (r == ZQE_NOTABLERIGHTS && (j.t->ShowUI & BDT_UI_PASSWORD)) {
    if (VNMaskPassword(SessionOf(j.t), name)) {
      r = Engine().openTable(j.db, name, driver, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &j.table);
    } else {
      return BDTERR_CANCELED;
    }
  }
  if (r) return ReportErrors(j.t, r, BDTERR_OPENTABLE);
  return 0;
}

// Copies with four-digit years; the engine's date format is put back afterwards.
WORD CopyWithLongYears(Job& j, hZqeCur src, hZqeCur dst, WORD count, const WORD* map) {
  ZqeDateFormat date{};
  WORD got = Engine().getDateFormat(&date);
  ZqeDateFormat four = date;
  four.fourDigitYear = 1;
  // The date format belongs to the engine and not to this job, so it is changed only if the old
  // one could be read and thus put back. The restore below runs whether or not the copy succeeded,
  // because r is returned only after it.
  if (!got) Engine().setDateFormat(&four);
  WORD r = BatchMove(j.t, src, dst, count, map);
  if (!got) Engine().setDateFormat(&date);
  return r;
}

// ---- Specification tables ---------------------------------------------------------------

struct SpecEntry {
  char name[26] = "";
  // Upper-cased type letter of an import specification; stays 0 for exports, whose specification
  // has no type column.
  char letter = 0;
  // The number behind the type letter: A20 gives 20, a bare D gives 0, meaning that no width was
  // stated.
  int typeWidth = 0;
  // Zero-based after reading an import specification, still one-based after reading an export one.
  int start = 0;
  int length = 0;
};

// Finds the columns by type and order, not by name. The first field must be alpha and holds the
// field name; for imports the next alpha field holds the type; the first short field is the start
// and the next short field the length. Other columns are passed over.
WORD ReadSpecTable(Job& j, std::vector<SpecEntry>& entries, bool isExport) {
  TRANSINFO* t = j.t;
  const WORD invalid = isExport ? BDTERR_EXPORTSPEC : BDTERR_IMPORTSPEC;
  char name[MAX_PATH + 1];
  // A table named in the record counts only for calls with KelEnvoked set; otherwise the
  // specification is the private table whose file name comes from the resources, one for import
  // and one for export.
  if (t->KelEnvoked && t->SpecTable[0]) {
    std::snprintf(name, sizeof name, "%s", t->SpecTable);
  } else {
    char file[64] = "";
    APloadStringA(nullptr, isExport ? 19011 : 19010, file, sizeof file);
    std::snprintf(name, sizeof name, ":%s:%s", VNMprivateString(), file);
  }
  char full[MAX_PATH + 1];
  if (WORD r = ResolveTableName(t, name, full)) return r;
  hZqeCur cur = 0;
  if (WORD r = Engine().openTable(j.db, full, "", nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &cur))
    return ReportErrors(t, r, BDTERR_OPENTABLE);
  // This cursor is not one of the two that Job closes, so it needs its own guard for the many
  // returns below.
  struct Closer {
    hZqeCur& c;
    ~Closer() { Engine().closeCursor(&c); }
  } closer{cur};
  std::vector<ZqeFieldDesc> d;
  if (WORD r = ReadDescs(t, cur, d)) return r;
  // An export needs name, start and length; an import needs the type column as well.
  const size_t least = isExport ? 3 : 4;
  auto alpha = [](const ZqeFieldDesc& f) { return f.type == ZQE_FLD_ALPHA || f.type == 257; };
  auto shortInt = [](const ZqeFieldDesc& f) { return f.type == ZQE_FLD_SHORT || f.type == 261; };
  if (d.size() < least || !alpha(d[0])) return ReportError(t, invalid);
  int typeField = 0, startField = 0, lengthField = 0;
  for (size_t i = 1; i < d.size() && !isExport; ++i)
    if (alpha(d[i])) {
      typeField = int(i + 1);
      break;
    }
  for (size_t i = 1; i < d.size(); ++i)
    if (shortInt(d[i])) {
      startField = int(i + 1);
      break;
    }
  // startField is a one-based number, so used as an index it already points at the column after
  // the start column: a start at index 2 gives 3, and the search goes on at d[3]. The value 0
  // means none was found and skips the loop.
  for (size_t i = size_t(startField); startField && i < d.size(); ++i)
    if (shortInt(d[i])) {
      lengthField = int(i + 1);
      break;
    }
  if ((!isExport && !typeField) || !startField || !lengthField) return ReportError(t, invalid);
  ZqeCursorProps p{};
  Engine().cursorProps(cur, &p);
  std::vector<BYTE> rec(p.recBufSize ? p.recBufSize : 1);
  // The loop below reads exactly this many records, so a failing nextRecord is a real error there
  // and not the end of the table.
  DWORD count = 0;
  if (WORD r = Engine().recordCount(cur, &count)) return ReportErrors(t, r, BDTERR_RECCOUNT);
  if (WORD r = Engine().setToBegin(cur)) return ReportErrors(t, r, BDTERR_SETTOTOP);
  // Reads one field of the record now in rec. Short integers are turned into text too, so the
  // checks below treat all columns alike; a blank field gives an empty string with blank set.
  auto text = [&](int field, std::string& out, bool& blank) -> WORD {
    char buf[512] = "";
    WORD b = 0;
    const ZqeFieldDesc& f = d[size_t(field - 1)];
    if (WORD r = Engine().getField(cur, WORD(field), rec.data(), buf, &b)) return ReportErrors(t, r, BDTERR_GETFIELD);
    blank = b != 0;
    if (shortInt(f)) {
      SHORT v;
      // Copying the bytes avoids reading a SHORT through a char buffer that need not be aligned
      // for it.
      std::memcpy(&v, buf, 2);
      out = blank ? "" : std::to_string(v);
    } else {
      buf[sizeof buf - 1] = 0;
      out = blank ? "" : buf;
    }
    return 0;
  };
  for (DWORD i = 0; i < count; ++i) {
    if (WORD r = Engine().nextRecord(cur, 0, rec.data(), nullptr)) return ReportErrors(t, r, BDTERR_NEXTRECORD);
    SpecEntry e;
    std::string v;
    bool blank;
    if (WORD r = text(1, v, blank)) return r;
    std::snprintf(e.name, sizeof e.name, "%s", v.c_str());
    if (!isExport) {
      if (WORD r = text(typeField, v, blank)) return r;
      // An empty type text must stop here, since the next two lines read its first character and
      // what follows it.
      if (v.empty()) return ReportError(t, BDTERR_FIELDSPEC);
      e.letter = char(std::toupper((unsigned char)v[0]));
      e.typeWidth = std::atoi(v.c_str() + 1);
    }
    if (WORD r = text(startField, v, blank)) return r;
    // Start and length must both be present and at least 1, so an import start cannot become
    // negative when 1 is taken off below.
    if (blank || std::atoi(v.c_str()) < 1) return ReportError(t, BDTERR_FIELDSPEC);
    // Import layouts are stored as offsets, so column 1 becomes 0. Export entries keep column 1 as
    // 1, and FixedExport takes the 1 off when it builds its layout.
    e.start = std::atoi(v.c_str()) - (isExport ? 0 : 1);
    if (WORD r = text(lengthField, v, blank)) return r;
    if (blank || std::atoi(v.c_str()) < 1) return ReportError(t, BDTERR_FIELDSPEC);
    e.length = std::atoi(v.c_str());
    entries.push_back(e);
  }
  return 0;
}

// Makes one descriptor per entry, in the same order. Types use native codes for a Vandrel table,
// dBASE codes for a dBASE table and logical codes for others; ToEngineDesc later brings them to
// logical types. A letter the destination's family lacks ends the job with an error for that
// family.
WORD SpecToFieldDescs(TRANSINFO* t, const std::vector<SpecEntry>& entries, std::vector<ZqeFieldDesc>& out,
                      bool isExport) {
  const bool native = BdtIsVandrelType(t->TableType) != 0;
  const bool dbase = BdtIsdBaseType(t->TableType) != 0;
  const WORD wrong = dbase ? BDTERR_DBASETYPE : BDTERR_VANDRELTYPE;
  out.assign(entries.size(), ZqeFieldDesc{});
  for (size_t i = 0; i < entries.size(); ++i) {
    const SpecEntry& e = entries[i];
    if (e.typeWidth < 0 || e.length < 0) return ReportError(t, BDTERR_FIELDSPEC);
    ZqeFieldDesc& d = out[i];
    // A width stated with the type wins over the length in the text: A20 over 10 characters makes
    // a column of 20, a bare A makes one of 10.
    const SHORT width = SHORT(e.typeWidth ? e.typeWidth : (e.length > 0 ? e.length : 1));
    SHORT dbWidth = SHORT(e.length);
    // Numeric dBASE fields have an upper width: a text length of 25 gives 19 for BDT_DBASE3 and 20
    // for the other types.
    if (dbWidth >= 20) dbWidth = t->TableType == BDT_DBASE3 ? 19 : 20;
    char letter = isExport ? 0 : e.letter;
    // Export entries have no letter, so they take the plain text type of the table's family and
    // pass the switch without a type error.
    if (!letter) letter = dbase ? 'C' : 'A';
    switch (letter) {
      case 'A':
        if (dbase) return ReportError(t, wrong);
        d.type = native ? 257 : ZQE_FLD_ALPHA, d.units1 = width;
        break;
      case 'C':
        if (!dbase) return ReportError(t, wrong);
        d.type = 513, d.units1 = width;
        break;
      case '#':
        if (dbase) return ReportError(t, wrong);
        d.type = native ? 273 : ZQE_FLD_BCD, d.units2 = SHORT(e.typeWidth);
        break;
      case '$':
        if (dbase) return ReportError(t, wrong);
        if (native)
          d.type = 259;
        else
          d.type = ZQE_FLD_NUMBER, d.subType = ZQE_SUB_MONEY;
        break;
      case '@':
        if (dbase) return ReportError(t, wrong);
        d.type = native ? 269 : ZQE_FLD_TIMESTAMP;
        break;
      case 'D': d.type = native ? 260 : dbase ? 517 : ZQE_FLD_DATE; break;
      case 'F':
        if (!dbase) return ReportError(t, wrong);
        d.type = 518, d.units1 = dbWidth, d.units2 = 2;
        break;
      case 'I':
        if (dbase) return ReportError(t, wrong);
        d.type = native ? 267 : ZQE_FLD_LONG;
        break;
      case 'L': d.type = native ? 270 : dbase ? 516 : ZQE_FLD_LOGICAL; break;
      case 'N':
        if (dbase) {
          d.type = 514, d.units1 = dbWidth;
          // Decimals grow with the width up to two: widths 1 and 2 have none, width 3 has one,
          // width 4 and above have two.
          d.units2 = SHORT(dbWidth < 2 ? 0 : dbWidth <= 3 ? dbWidth - 2 : 2);
        } else {
          d.type = native ? 258 : ZQE_FLD_NUMBER;
        }
        break;
      case 'S':
        if (dbase) return ReportError(t, wrong);
        d.type = native ? 261 : ZQE_FLD_SHORT;
        break;
      case 'T':
        if (dbase) return ReportError(t, wrong);
        d.type = native ? 268 : ZQE_FLD_TIME;
        break;
      default: return ReportError(t, wrong);
    }
    d.fieldNum = WORD(i + 1);
    std::string name = e.name;
    // Cutting can make two long names equal, so the check for duplicates has to follow after all
    // names are in place.
    const size_t limit = size_t(MaxFieldNameLength(t->TableType));
    if (name.size() > limit) name.resize(limit);
    if (!native)
      for (char& c : name)
        if (c == ' ') c = '_';
    std::snprintf(d.name, sizeof d.name, "%s", name.c_str());
    // The position in the text line travels in the descriptor, from where CopyTextIntoTable takes
    // it for the field map.
    d.offset = WORD(e.start);
    d.length = WORD(e.length);
  }
  // Unique names, compared without case, within the destination's name length.
  const size_t limit = size_t(MaxFieldNameLength(t->TableType));
  // The letter runs on over all pairs instead of starting again for each name. Three fields called
  // X become X, XA and XB.
  char letter = 'A';
  for (size_t j = 0; j < out.size(); ++j)
    for (size_t k = j + 1; k < out.size(); ++k) {
      if (strcasecmp(out[j].name, out[k].name) != 0) continue;
      size_t n = std::strlen(out[k].name);
      if (n < limit) {
        // There is room for one more character, so the later of the two names is lengthened and
        // the earlier one keeps its spelling.
        out[k].name[n] = letter;
        out[k].name[n + 1] = 0;
        letter = letter == 'Z' ? 'A' : char(letter + 1);
      } else {
        // A name already at full length cannot take a letter, so the earlier field is named by its
        // position instead. With the built-in pattern the third field becomes FIELD003.
        char pattern[32] = "";
        APloadStringA(nullptr, 19040, pattern, sizeof pattern);
        std::snprintf(out[j].name, sizeof out[j].name, pattern[0] ? pattern : "FIELD%03d", int(j + 1));
      }
    }
  return 0;
}

// Whether the destination exists; asks before it is replaced (false: the user cancelled).
WORD ProbeDestination(TRANSINFO* t, const char* full, bool ask) {
  // Zero means go on, for a free name as well as for a confirmed one. If ShowUI lacks the asking
  // flag, an existing file passes without a question.
  if (!FileExists(full)) return 0;
  if (ask && (t->ShowUI & BDT_UI_ASKOVERWRITE) && !AskOverwrite(t, 19018)) return BDTERR_CANCELED;
  return 0;
}

// The descriptors come by value because ToEngineDesc clears offset and length; FixedImport still
// needs those in its own list for the copy that follows.
WORD CreateTable(Job& j, const char* full, std::vector<ZqeFieldDesc> descs) {
  TRANSINFO* t = j.t;
  LONG type = t->TableType;
  LPCSTR driver = DriverNameOfType(&type, full);
  t->TableType = type;
  for (size_t i = 0; i < descs.size(); ++i) {
    ToEngineDesc(descs[i]);
    descs[i].fieldNum = WORD(i + 1);
  }
  ZqeCreateBlock block{};
  std::snprintf(block.tableName, sizeof block.tableName, "%s", full);
  std::snprintf(block.tableType, sizeof block.tableType, "%s", driver);
  block.fieldCount = WORD(descs.size());
  block.fields = descs.data();
  if (WORD r = Engine().createTable(j.db, 1, &block)) return ReportErrors(t, r, BDTERR_CREATETABLE);
  return 0;
}

// Copies the text file into the destination table in the destination's field order.
WORD CopyTextIntoTable(Job& j, const char* fileFull, const char* tableFull, const std::string& driverName,
                       const std::vector<ZqeFieldDesc>* fixed, const std::vector<WORD>* fixedNumbers) {
  TRANSINFO* t = j.t;
  // The text is opened under the adjusted name, read-only; the destination table is opened for
  // writing further down.
  std::string textName = TextFileName(fileFull);
  if (WORD r = Engine().openTable(j.db, textName.c_str(), driverName.c_str(), nullptr, nullptr, 0, 1, 0, 1, 0, nullptr,
                                  &j.text))
    return ReportErrors(t, r, BDTERR_OPENTABLE);
  LONG type = t->TableType;
  LPCSTR driver = DriverNameOfType(&type, tableFull);
  if (WORD r = Engine().openTable(j.db, tableFull, driver, nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &j.table))
    return ReportErrors(t, r, BDTERR_OPENTABLE);
  if (WORD r = MatchTextLangDriver(t, j.table, j.text)) return ReportError(t, r);
  std::vector<ZqeFieldDesc> dest;
  if (WORD r = ReadDescs(t, j.table, dest)) return r;
  std::vector<ZqeFieldDesc> map;
  if (fixed) {
    // The specification's layout over the destination's fields, as many as both have.
    size_t n = std::min(fixed->size(), dest.size());
    // Fields are paired by position, not by name. Type and units come from the real table, which
    // matters when appending, and only the place in the line comes from the specification. With
    // five entries and a table of three fields, the first three entries are used.
    for (size_t i = 0; i < n; ++i) {
      ZqeFieldDesc d = dest[i];
      d.offset = (*fixed)[i].offset;
      d.length = (*fixed)[i].length;
      map.push_back(d);
    }
    (void)fixedNumbers;
  } else {
    // A delimited line has no fixed positions, so the table's own descriptors serve as the layout
    // and the columns are taken in table order.
    map = dest;
  }
  if (WORD r = Engine().setFieldMap(j.text, WORD(map.size()), map.data())) return ReportError(t, r);
  if (WORD r = Engine().setToBegin(j.text)) return ReportErrors(t, r, BDTERR_SETTOTOP);
  if (WORD r = Engine().setToBegin(j.table)) return ReportErrors(t, r, BDTERR_SETTOTOP);
  // The batch move takes the records after the source's position: one step passes the name line.
  if (t->FieldNamesFromFirst) Engine().nextRecord(j.text, 0, nullptr, nullptr);
  // No field map is passed, because the map set on the text cursor already puts the text in the
  // order of the table's fields.
  return BatchMove(t, j.text, j.table, 0, nullptr);
}

}  // namespace

bool AskOverwrite(TRANSINFO* t, UINT textId) {
  char text[256] = "", caption[64] = "";
  APloadStringA(nullptr, textId, text, sizeof text);
  APloadStringA(nullptr, 14138, caption, sizeof caption);
  // The caption falls back to a built-in word if the resource is missing.
  if (!caption[0]) std::strcpy(caption, "Warning");
  int answer = MessageBoxA(DialogOwnerOf(t), text, caption, MB_OKCANCEL | MB_ICONWARNING);
  // Whatever is not OK counts as a refusal, including a message box that could not be shown.
  if (answer != IDOK) return false;
  // The cursor may have changed while the box was up, so the wait cursor is set again if the
  // record asks for one.
  if (t->ShowUI & BDT_UI_WAITCURSOR) SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  return true;
}

// The driver takes its delimiter and separator from its name. A quote and a comma give
// ASCIIDRV-"-, and with no delimiter the name is ASCIIDRV--, with the two dashes side by side.
std::string TextDriverName(const TRANSINFO* t) {
  std::string n = "ASCIIDRV-";
  if (t->Delimiter) n += t->Delimiter;
  n += '-';
  n += t->Separator;
  // For an OEM file the delimiter and separator must be the characters as they stand in the file.
  // The conversion leaves the ASCII part of the name unchanged.
  if (t->TextCharSet == 0) {
    char oem[32];
    VNMansiToOem(n.c_str(), oem);
    n = oem;
  }
  return n;
}

// For a new table the file is scanned first and its columns are made from what the scan finds.
// When appending, the table already defines the columns, so the scan and the creation are skipped.
WORD DelimitedImport(TRANSINFO* t) {
  if (!t->Delimiter) t->DelimitAllFields = 0;
  Job j(t);
  char fileFull[MAX_PATH + 1], tableFull[MAX_PATH + 1];
  if (!t->Append) {
    ZqeFieldDesc* fields = nullptr;
    int count = 0;
    if (WORD r = ScanDelimited(t, &fields, &count, 0)) {
      // The scan may have allocated its list before it failed, so the list is released on this
      // path as well.
      fastfree(fields);
      return r;
    }
    // The list is copied so that the scan's block can be released at once, before the many returns
    // that follow.
    std::vector<ZqeFieldDesc> descs(fields, fields + count);
    fastfree(fields);
    const char* dot = GetExtensionDot(t->TableName);
    if (!dot || !*dot) {
      // The extension is added to the record itself, so the caller sees the name actually used:
      // ORDERS becomes ORDERS.db, or ORDERS.dbf for dBASE. A name that has an extension is left
      // alone.
      std::string n = t->TableName;
      n += BdtIsdBaseType(t->TableType) ? ".dbf" : ".db";
      std::snprintf(t->TableName, sizeof t->TableName, "%s", n.c_str());
    }
    if (WORD r = ResolveTableName(t, t->TableName, tableFull)) return r;
    // The question comes before the database is opened, so cancelling leaves an existing table as
    // it was.
    if (WORD r = ProbeDestination(t, tableFull, true)) return r;
    if (WORD r = j.OpenDb()) return r;
    if (WORD r = CreateTable(j, tableFull, descs)) return r;
  } else {
    if (WORD r = ResolveTableName(t, t->TableName, tableFull)) return r;
    if (WORD r = j.OpenDb()) return r;
  }
  if (WORD r = ResolveFileName(t, t->FileName, fileFull)) return r;
  return CopyTextIntoTable(j, fileFull, tableFull, TextDriverName(t), nullptr, nullptr);
}

WORD FixedImport(TRANSINFO* t) {
  Job j(t);
  char fileFull[MAX_PATH + 1], tableFull[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, fileFull)) return r;
  {
    // Opened and closed only to prove that the file can be read. Without this a missing file would
    // show up only after the destination had been created.
    HANDLE h =
        CreateFileA(fileFull, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ReportError(t, BDTERR_CANTOPENFILE);
    CloseHandle(h);
  }
  if (WORD r = ResolveTableName(t, t->TableName, tableFull)) return r;
  if (!t->Append)
    if (WORD r = ProbeDestination(t, tableFull, true)) return r;
  if (WORD r = j.OpenDb()) return r;
  std::vector<SpecEntry> entries;
  if (WORD r = ReadSpecTable(j, entries, false)) return r;
  std::vector<ZqeFieldDesc> descs;
  if (WORD r = SpecToFieldDescs(t, entries, descs, false)) return r;
  // The specification is read and checked in full before this point, so a bad one ends the job
  // before a table is created.
  if (!t->Append)
    if (WORD r = CreateTable(j, tableFull, descs)) return r;
  std::vector<WORD> numbers;
  return CopyTextIntoTable(j, fileFull, tableFull, "ASCIIDRV", &descs, &numbers);
}

namespace {

// The common start of both exports: names, the same-file check, the question, the database,
// the source table and the empty text file.
WORD ExportStart(Job& j, char* fileFull, char* tableFull) {
  TRANSINFO* t = j.t;
  if (WORD r = ResolveFileName(t, t->FileName, fileFull)) return r;
  if (WORD r = ResolveTableName(t, t->TableName, tableFull)) return r;
  // The resolved names are compared without case, before anything is written, because creating the
  // text file under the source table's name would destroy the source.
  if (strcasecmp(fileFull, tableFull) == 0) return ReportError(t, BDTERR_FILENAME);
  if ((t->ShowUI & BDT_UI_ASKOVERWRITE) && FileExists(fileFull) && !AskOverwrite(t, 19035)) return BDTERR_CANCELED;
  if (WORD r = j.OpenDb()) return r;
  // The source is opened before the text file is created, so a table that cannot be opened does
  // not cost the user an existing file.
  if (WORD r = OpenSource(j, tableFull)) return r;
  // Only name and driver are filled in, leaving the field count 0; the layout is given later
  // through setFieldMap.
  ZqeCreateBlock block{};
  std::snprintf(block.tableName, sizeof block.tableName, "%s", fileFull);
  std::strcpy(block.tableType, "ASCIIDRV");
  if (WORD r = Engine().createTable(j.db, 1, &block)) return ReportErrors(t, r, BDTERR_CREATETABLE);
  return 0;
}

// An ANSI text in UTF-8.
std::string Utf8OfAnsi(const char* ansi) {
  WCHAR wide[64];
  // The text goes by way of UTF-16. If it does not fit in 64 characters with its terminator the
  // conversion returns 0, and the result is an empty string.
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 64);
  char utf8[256] = "";
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr);
  utf8[sizeof utf8 - 1] = 0;
  return utf8;
}

// The name line of a delimited export: the kept fields' names, delimited, then CR LF 0x1A.
WORD WriteNameLine(TRANSINFO* t, const char* fileFull, const std::vector<ZqeFieldDesc>& kept, const char* tableLd) {
  BdtFile* f = FileOpen(fileFull, 2);
  if (!f) return ReportError(t, BDTERR_CREATETABLE);
  const bool tableAnsi = !IsOemDriver(tableLd);
  const bool utf8 = t->TextCharSet == kTextUtf8;
  // For UTF-8 the names are first brought to ANSI like those of an ANSI file, and Utf8OfAnsi then
  // does the second step.
  TextConversion convert = ChooseTextConversion(tableAnsi, utf8 || t->TextCharSet == 1);
  for (size_t i = 0; i < kept.size(); ++i) {
    std::string part;
    // The separator goes before each name but the first, so none trails at the end. With a quote
    // and a comma, the fields A and B give "A","B".
    if (i) part += t->Separator;
    if (t->Delimiter) part += t->Delimiter;
    char name[64];
    convert(kept[i].name, name, nullptr);
    part += utf8 ? Utf8OfAnsi(name) : std::string(name);
    if (t->Delimiter) part += t->Delimiter;
    FileWrite(f, part.data(), DWORD(part.size()));
  }
  static const char kEnd[3] = {13, 10, 26};
  FileWrite(f, kEnd, 3);
  FileClose(f);
  return 0;
}

}  // namespace

WORD DelimitedExport(TRANSINFO* t) {
  Job j(t);
  char fileFull[MAX_PATH + 1], tableFull[MAX_PATH + 1];
  if (WORD r = ExportStart(j, fileFull, tableFull)) return r;
  const std::string driver = TextDriverName(t);
  // Kept as one step because an export with a name line opens the text twice, and the property for
  // delimiting all fields is set on the cursor and so must be set again after reopening.
  auto openText = [&]() -> WORD {
    if (WORD r = Engine().openTable(j.db, fileFull, driver.c_str(), nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &j.text))
      return ReportErrors(t, r, BDTERR_OPENTABLE);
    if (t->DelimitAllFields == 1) Engine().setProp(j.text, 0x03050000, 1);
    return 0;
  };
  if (WORD r = openText()) return r;
  std::vector<ZqeFieldDesc> source, kept;
  std::vector<WORD> numbers;
  if (WORD r = ReadDescs(t, j.table, source)) return r;
  if (KeepCopyableFields(int(source.size()), source.data(), kept, numbers)) return ReportError(t, BDTERR_INTERNAL);
  if (t->FieldNamesFromFirst) {
    // The name line is written with plain file calls, so the engine's cursor on the file is closed
    // first and opened anew afterwards.
    Engine().closeCursor(&j.text);
    ZqeCursorProps p{};
    Engine().cursorProps(j.table, &p);
    if (WORD r = WriteNameLine(t, fileFull, kept, p.langDriver)) return r;
    if (WORD r = openText()) return r;
  }
  // This and the following settings apply to the text cursor, so they come after the last time it
  // is opened.
  Engine().setProp(j.text, 0x00040005, 0);
  if (WORD r = MatchTextLangDriver(t, j.table, j.text)) return ReportError(t, r);
  // The kept descriptors lay out the text, and the numbers passed to the copy below say which
  // source field fills each place. Both lists have the same length and order.
  if (WORD r = Engine().setFieldMap(j.text, WORD(kept.size()), kept.data())) return ReportError(t, r);
  if (WORD r = Engine().setToBegin(j.table)) return ReportErrors(t, r, BDTERR_SETTOTOP);
  return CopyWithLongYears(j, j.table, j.text, WORD(numbers.size()), numbers.data());
}

WORD FixedExport(TRANSINFO* t) {
  Job j(t);
  char fileFull[MAX_PATH + 1], tableFull[MAX_PATH + 1];
  if (WORD r = ExportStart(j, fileFull, tableFull)) return r;
  if (WORD r = Engine().openTable(j.db, fileFull, "ASCIIDRV", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &j.text))
    return ReportErrors(t, r, BDTERR_OPENTABLE);
  std::vector<ZqeFieldDesc> source;
  if (WORD r = ReadDescs(t, j.table, source)) return r;
  std::vector<SpecEntry> entries;
  if (WORD r = ReadSpecTable(j, entries, true)) return r;
  std::vector<ZqeFieldDesc> spec;
  if (WORD r = SpecToFieldDescs(t, entries, spec, true)) return r;
  // Each entry names a field at or after the previous entry's field (names without case).
  std::vector<WORD> numbers;
  std::vector<ZqeFieldDesc> layout;
  size_t at = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // The search goes forward only, starting at the field found last. For a table with fields A, B
    // and C, a specification of B, C works, while C, B fails with BDTERR_SPECFIELD. Naming the
    // same field twice in a row is allowed.
    size_t k = at;
    while (k < source.size() && strcasecmp(source[k].name, entries[i].name) != 0) ++k;
    if (k >= source.size()) return ReportError(t, BDTERR_SPECFIELD);
    at = k;
    ZqeFieldDesc d = source[k];
    // Stricter than KeepCopyableFields: BLOBs are not in this list, so a memo that a delimited
    // export writes is left out of a fixed-length one.
    switch (d.type) {
      case 1:
      case 2:
      case 4:
      case 5:
      case 6:
      case 7:
      case 8:
      case 10:
      case 11: break;
      default: continue;  // a field that cannot pass through text is dropped with its layout
    }
    // An alpha field wider than its place is narrowed to it: 30 characters in a place of 10 are
    // declared as 10.
    if (d.type == ZQE_FLD_ALPHA && d.units1 > entries[i].length) d.units1 = SHORT(entries[i].length);
    // Column 1 of the specification is offset 0 in the line; ReadSpecTable left the start
    // one-based for exports.
    d.offset = WORD(entries[i].start - 1);
    d.length = WORD(entries[i].length);
    layout.push_back(d);
    // Pushed together with the layout, so a dropped field leaves no gap between the two lists.
    numbers.push_back(WORD(k + 1));
  }
  // Reached with an empty specification as well as when each named field was of a type that had to
  // be dropped.
  if (layout.empty()) return ReportError(t, BDTERR_INTERNAL);
  if (WORD r = MatchTextLangDriver(t, j.table, j.text)) return ReportError(t, r);
  if (WORD r = Engine().setFieldMap(j.text, WORD(layout.size()), layout.data())) return ReportError(t, r);
  if (WORD r = Engine().setToBegin(j.table)) return ReportErrors(t, r, BDTERR_SETTOTOP);
  Engine().setProp(j.text, 0x00040005, 0);
  return CopyWithLongYears(j, j.table, j.text, WORD(numbers.size()), numbers.data());
}

}  // namespace xfer
