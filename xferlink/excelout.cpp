// The Excel export: a table written as one Excel 3.0 worksheet (BIFF3 records), from fixed
// record images and the table's records, in one pass with every position worked out ahead;
// the column widths are set at the end.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "excel.h"

namespace xfer {

namespace {

// Little-endian record building.
struct Bytes {
  std::string b;
  // Each appender returns the object, so a record body can be built in one expression. Only the
  // low 8 bits of v are kept, which lets u16 pass its value unmasked.
  Bytes& u8(unsigned v) {
    b += char(v & 0xFF);
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
  Bytes& u32(DWORD v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& f64(double v) {
    unsigned char raw[8];
    // The double goes out in the byte order of the machine, which matches the file on a
    // little-endian host.
    std::memcpy(raw, &v, 8);
    b.append(reinterpret_cast<char*>(raw), 8);
    return *this;
  }
  // Turns pairs of hex digits into bytes. Every byte must be written with two digits, since the
  // pointer moves on by two whatever was read.
  Bytes& hex(const char* h) {
    for (const char* p = h; *p;) {
      while (*p == ' ') ++p;
      if (!*p) break;
      unsigned v = 0;
      std::sscanf(p, "%2x", &v);
      u8(v);
      p += 2;
    }
    return *this;
  }
  Bytes& text(const std::string& s) {
    b += s;
    return *this;
  }
};

void Record(std::string& out, unsigned type, const std::string& body) {
  Bytes r;
  // The length field has 16 bits and leaves out the four header bytes, which is why the position
  // sums below add 4 for each record.
  r.u16(type).u16(unsigned(body.size()));
  out += r.b;
  out += body;
}
void Record(std::string& out, unsigned type, const char* hexBody) { Record(out, type, Bytes().hex(hexBody).b); }

// The order matters: XF records name a format by its place here, so XF 20 with 0e picks entry 14,
// "m/d/yy", and XF 19 with 04 picks "#,##0.00". The \? escapes keep the compiler from reading a
// trigraph.
const char* const kFormats[23] = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "\"$\"#,##0_);\\(\"$\"#,##0\\)",
    "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)",
    "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)",
    "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)",
    "0%",
    "0.00%",
    "0.00E+00",
    "#\\ ?/?",
    "#\\ ?\?/?\?",
    "m/d/yy",
    "d\\-mmm\\-yy",
    "d\\-mmm",
    "mmm\\-yy",
    "h:mm\\ AM/PM",
    "h:mm:ss\\ AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yy\\ h:mm",
};

// The records from CODEPAGE to the last FORMAT (130 + 75 + 79 + 360 bytes).
std::string SettingsRecords() {
  std::string o;
  Record(o, 0x0042, "01 80");
  Record(o, 0x000C, "64 00");
  Record(o, 0x000D, "01 00");
  Record(o, 0x000E, "01 00");
  Record(o, 0x000F, "01 00");
  Record(o, 0x0010, Bytes().f64(0.001).b);
  for (unsigned type : {0x0011u, 0x0022u, 0x002Au}) Record(o, type, "00 00");
  Record(o, 0x002B, "01 00");
  Record(o, 0x005F, "01 00");
  for (unsigned type : {0x0082u, 0x0083u, 0x0084u}) Record(o, type, "00 00");
  // GUTS: no outline, its four words (row and column gutter widths, row and column levels) zero.
  Record(o, 0x0080, "00 00 00 00 00 00 00 00");
  Record(o, 0x0225, "00 00 ff 00");
  Record(o, 0x008C, "01 00 01 00");
  Record(o, 0x008D, "00 00");
  Record(o, 0x0081, "c1 04");
  for (unsigned attr : {0u, 1u, 2u, 3u, 0u})
    Record(o, 0x0231, Bytes().u16(200).u16(attr).u16(0x7FFF).u8(4).text("Helv").b);
  Record(o, 0x0014, Bytes().u8(2).text("&f").b);
  Record(o, 0x0015, Bytes().u8(7).text("Page &p").b);
  Record(o, 0x0026, Bytes().f64(0.75).b);
  Record(o, 0x0027, Bytes().f64(0.75).b);
  Record(o, 0x0028, Bytes().f64(1.0).b);
  Record(o, 0x0029, Bytes().f64(1.0).b);
  Record(o, 0x0040, "00 00");
  Record(o, 0x0056, "17 00");
  // A FORMAT body is a length byte and the text. It carries no number, so the place in the run is
  // what identifies it.
  for (const char* f : kFormats) Record(o, 0x001E, Bytes().u8(unsigned(std::strlen(f))).text(f).b);
  return o;
}

// The six built-in NAME records and the four protection records (66 + 24 bytes).
std::string NameRecords() {
  // ExcelWriteWorksheet finds the first NAME by going back 66 and 24 bytes from the end of the
  // head. Six records of 11 bytes and four of 6 give those figures, so a change here must be made
  // there too.
  std::string o;
  for (unsigned k : {5u, 4u, 9u, 6u, 7u, 8u}) Record(o, 0x0218, Bytes().hex("20 00 2f 01 00 00").u8(k).b);
  for (unsigned type : {0x0012u, 0x0019u, 0x0063u, 0x0013u}) Record(o, type, "00 00");
  return o;
}

// The 21 XF records and the four STYLE records (336 + 32 bytes).
std::string StyleRecords() {
  std::string o;
  // Cells refer to these by position: 0 for plain numbers, 15 for text, 19 for money and 20 for
  // dates. Inserting or moving an entry would change the look of every cell behind it.
  static const char* const kXf[21] = {
      "00 00 05 00 f0 ff 00 ce 00 00 00 00", "01 00 05 f4 f0 ff 00 ce 00 00 00 00",
      "01 00 05 f4 f0 ff 00 ce 00 00 00 00", "02 00 05 f4 f0 ff 00 ce 00 00 00 00",
      "02 00 05 f4 f0 ff 00 ce 00 00 00 00", "00 00 05 f4 f0 ff 00 ce 00 00 00 00",
      "00 00 05 f4 f0 ff 00 ce 00 00 00 00", "00 00 05 f4 f0 ff 00 ce 00 00 00 00",
      "00 00 05 f4 f0 ff 00 ce 00 00 00 00", "00 00 05 f4 f0 ff 00 ce 00 00 00 00",
      "00 00 05 f4 f0 ff 00 ce 00 00 00 00", "00 00 05 f4 f0 ff 00 ce 00 00 00 00",
      "00 00 05 f4 f0 ff 00 ce 00 00 00 00", "00 00 05 f4 f0 ff 00 ce 00 00 00 00",
      "00 00 05 f4 f0 ff 00 ce 00 00 00 00", "00 00 01 00 00 00 00 ce 00 00 00 00",
      "05 04 05 f8 f0 ff 00 ce 00 00 00 00", "05 08 05 f8 f0 ff 00 ce 00 00 00 00",
      "05 09 05 f8 f0 ff 00 ce 00 00 00 00", "00 04 00 00 f0 ff 00 ce 00 00 00 00",
      "00 0e 00 00 f0 ff 00 ce 00 00 00 00",
  };
  for (const char* x : kXf) Record(o, 0x0243, x);
  for (const char* s : {"10 80 03 ff", "11 80 04 ff", "00 80 00 ff", "12 80 05 ff"}) Record(o, 0x0293, s);
  return o;
}

// Written behind the last cell. The final record, 0x000A with no body, is the EOF that closes the
// sheet.
std::string TrailerRecords() {
  std::string o;
  Record(o, 0x003D, "78 00 87 00 db 24 63 15 00");
  Record(o, 0x023E, "b6 00 00 00 00 00 00 00 00 00");
  Record(o, 0x001D, "03 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
  Record(o, 0x0094, "01 00 02 00 ff ff");
  Record(o, 0x000A, "");
  return o;
}

// Describes a single column, hence the field twice. The record takes 4 + 11 = 15 bytes whatever
// the width, so the first version can be overwritten in place once the widths are known.
std::string ColInfo(unsigned field, unsigned width) {
  std::string o;
  Record(o, 0x007D, Bytes().u16(field).u16(field).u16(width).hex("00 00 00 00 00").b);
  return o;
}

// The serial number of a day (day 1 = 1 January of the year 1) in the sheets' calendar, which
// has a 29 February 1900 (serial 60): the days before it are counted one lower.
double ExcelDaySerial(LONG day) {
  // 1 January 1900 is day 693596, which gives 2 and is lowered to 1; 28 February gives 60 and
  // becomes 59. 1 March gives 61 and stays, so serial 60 is never produced.
  const double serial = double(day) - 693594.0;
  return serial >= 1 && serial <= 60 ? serial - 1 : serial;
}

std::string NumberCell(unsigned row, unsigned col, unsigned xf, double v) {
  std::string o;
  Record(o, 0x0203, Bytes().u16(row).u16(col).u16(xf).f64(v).b);
  return o;
}

std::string LabelCell(unsigned row, unsigned col, const std::string& text) {
  // The cut comes before the length is written, so the stored length and the text agree.
  std::string s = text.substr(0, 255);  // a BIFF3 label holds at most 255 characters
  std::string o;
  Record(o, 0x0204, Bytes().u16(row).u16(col).u16(15).u16(unsigned(s.size())).text(s).b);
  return o;
}

// The width of a number cell: its text with up to 12 significant digits.
unsigned NumberWidth(double v, bool money, unsigned u) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", v);
  unsigned l = unsigned(std::strlen(text));
  // Money gains a separator for every three digits and three places for the decimals: 1234567 has
  // 7 characters, plus 2 and 3 makes 12, the length of "1,234,567.00".
  return money ? (l + (l - 1) / 3 + 3) * u : l * u;
}

// Widths only grow, and they stop at 65535 because the column record stores 16 bits. 255
// characters at a unit of 512 would otherwise come to 130560 and wrap.
void Raise(WORD& width, unsigned w) {
  if (w > 0xFFFF) w = 0xFFFF;
  if (w > width) width = WORD(w);
}

}  // namespace

DWORD ExcelWidthUnit(HWND owner) {
  HDC dc = GetDC(owner);
  TEXTMETRICA tm{};
  DWORD u = 256;
  // Widths count in 1/256 of a character. The ratio of widest to average character is halved and
  // rounded in whole steps: 30 and 6 give 36 / 12 = 3, so 768.
  if (dc && GetTextMetricsA(dc, &tm) && tm.tmAveCharWidth > 0)
    u = DWORD((tm.tmMaxCharWidth + tm.tmAveCharWidth) / (2 * tm.tmAveCharWidth)) * 256;
  if (dc) ReleaseDC(owner, dc);
  // A ratio that comes out as 0 would make every column width 0, so one character is the least.
  return u ? u : 256;
}

// The NAME and protection records have to stay last, because the position of the names is counted
// back from the end of this string.
std::string ExcelFixedHead() { return SettingsRecords() + NameRecords(); }

// A text with a letter the workbook's character set cannot hold counts in problems.
WORD ExcelCellOf(hZqeCur cur, const ZqeFieldDesc& d, unsigned field, unsigned row, BYTE* record, bool oem,
                 std::string& cell, unsigned u, WORD& width, LONG& problems) {
  // An empty cell with result 0 means nothing is written at this place: that is how blank values
  // and unsupported types leave a gap in the row.
  cell.clear();
  switch (d.type) {
    case ZQE_FLD_BLOB:
    case ZQE_FLD_BYTES: return 0;
    case ZQE_FLD_ALPHA:
    case ZQE_FLD_DATE:
    case ZQE_FLD_LOGICAL:
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
    case ZQE_FLD_TIME:
    case ZQE_FLD_TIMESTAMP:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG: break;
    default: return 0;
  }
  // The spare 64 zero bytes leave room for the fixed-size copies below and end a text that fills
  // its whole field with a terminator.
  std::vector<BYTE> value(size_t(d.units1 > 0 ? d.units1 : 0) + 64, 0);
  // The declared units of a BCD field need not cover the structure copied out of this buffer
  // later.
  if (d.type == ZQE_FLD_BCD && value.size() < kZqeBcdSize) value.resize(kZqeBcdSize);
  WORD blank = 0;
  // The engine counts fields from 1, the sheet from 0. An error is returned unreported; the caller
  // reports it.
  if (WORD r = Engine().getField(cur, WORD(field + 1), record, value.data(), &blank)) return r;
  if (blank) return 0;
  // Both helpers set the cell and raise the column width together, so the two cannot drift apart.
  auto number = [&](double v, unsigned xf, bool money) {
    cell = NumberCell(row, field, xf, v);
    Raise(width, NumberWidth(v, money, u));
  };
  auto label = [&](const std::string& text) {
    cell = LabelCell(row, field, text);
    Raise(width, unsigned(std::min<size_t>(text.size(), 255)) * u);
  };
  switch (d.type) {
    case ZQE_FLD_ALPHA: {
      std::string text(reinterpret_cast<char*>(value.data()));
      if (oem) {
        std::vector<char> ansi(text.size() + 1);
        if (ChooseTextConversion(false, true)(text.c_str(), ansi.data(), nullptr)) ++problems;
        text = ansi.data();
      }
      // Text that reads as a number becomes a number cell, so that the sheet can calculate with
      // it; money text also gets the money format.
      if (NumberRead n; PrintedTextNumber(text.c_str(), &n))
        number(n.value, n.money ? 19 : 0, n.money != 0);
      else
        label(text);
      break;
    }
    case ZQE_FLD_DATE: {
      LONG day;
      std::memcpy(&day, value.data(), 4);
      // Style 20 shows the serial as a date. Eight characters is the longest "m/d/yy" gets, as in
      // 12/31/99.
      cell = NumberCell(row, field, 20, ExcelDaySerial(day));
      Raise(width, 8 * u);
      break;
    }
    // Logical values share the 16-bit path and end up as number cells, not as a cell type of their
    // own.
    case ZQE_FLD_LOGICAL:
    case ZQE_FLD_USHORT: {
      WORD v;
      std::memcpy(&v, value.data(), 2);
      number(v, 0, false);
      break;
    }
    case ZQE_FLD_SHORT: {
      SHORT v;
      std::memcpy(&v, value.data(), 2);
      number(v, 0, false);
      break;
    }
    case ZQE_FLD_LONG: {
      LONG v;
      std::memcpy(&v, value.data(), 4);
      number(v, 0, false);
      break;
    }
    case ZQE_FLD_ULONG: {
      // A separate unsigned copy keeps values above 2147483647 positive; a double holds any 32-bit
      // integer exactly.
      DWORD v;
      std::memcpy(&v, value.data(), 4);
      number(v, 0, false);
      break;
    }
    case ZQE_FLD_NUMBER: {
      double v;
      std::memcpy(&v, value.data(), 8);
      const bool money = d.subType == ZQE_SUB_MONEY;
      number(v, money ? 19 : 0, money);
      break;
    }
    case ZQE_FLD_BCD: {
      ZqeBcd bcd;
      std::memcpy(&bcd, value.data(), sizeof bcd);
      double v = 0;
      // A BCD value that cannot be converted becomes an empty text cell, and the export goes on.
      if (Engine().bcdToFloat(&bcd, &v))
        label("");
      else
        number(v, 0, false);
      break;
    }
    case ZQE_FLD_TIME:
    case ZQE_FLD_TIMESTAMP: {
      WORD handle = 0;
      char text[256] = "";
      DWORD flag = 0;
      // Times are written as formatted text, not as serial numbers. Each step runs only if the one
      // before succeeded, and a failure gives an empty cell rather than an error.
      bool ok = FmtGetDefFormat(d.type == ZQE_FLD_TIME ? 11 : 15, &handle) == 0;
      if (ok && d.type == ZQE_FLD_TIME) {
        LONG ms;
        std::memcpy(&ms, value.data(), 4);
        ok = FormatTime(text, &flag, ms, handle) == 0;
      } else if (ok) {
        double stamp;
        std::memcpy(&stamp, value.data(), 8);
        ok = FormatTimeStamp(text, &flag, stamp, handle) == 0;
      }
      label(ok ? std::string(text) : std::string());
      break;
    }
    default: break;
  }
  return 0;
}

namespace {

// Everything the export opens, released on every path; the file goes when the export fails.
struct ExcelJob {
  TRANSINFO* t;
  hZqeDb db = 0;
  hZqeCur cur = 0;
  BdtFile* file = nullptr;
  std::string fileName;
  // Starts true, so every early return counts as a failure; only the last lines of
  // ExcelWriteWorksheet clear it.
  bool failed = true;
  explicit ExcelJob(TRANSINFO* tr) : t(tr) {}
  ~ExcelJob() {
    // The cursor belongs to the database and is closed before it. The file has to be closed before
    // it can be deleted.
    if (cur) Engine().closeCursor(&cur);
    if (db) Engine().closeDatabase(&db);
    if (file) FileClose(file);
    // The name is set only after the file was created, so an earlier failure or a refused
    // overwrite leaves an existing file alone.
    if (failed && !fileName.empty()) DeleteFileA(fileName.c_str());
  }
};

WORD Write(ExcelJob& j, const std::string& bytes) {
  // A short write, as on a full disk, counts as a failure and is already reported here, so callers
  // just pass the code on.
  if (FileWrite(j.file, bytes.data(), DWORD(bytes.size())) != bytes.size()) return ReportError(j.t, 36625);
  return 0;
}
WORD WriteAt(ExcelJob& j, DWORD at, const std::string& bytes) {
  // Positions count from the start of the file, so calls may come in any order, and the column and
  // INDEX records can be rewritten after the rows.
  FileSeek(j.file, LONG(at), 0);
  return Write(j, bytes);
}

// Advances the progress counters by one percentage step; a nonzero answer ends the export.
WORD Progress(TRANSINFO* t, DWORD step) {
  // Without the progress flag nothing is yielded.
  if (!(t->ShowUI & BDT_UI_PROGRESS)) return 0;
  t->ProgressStep = step;
  t->ProgressShown = t->ProgressPercent;
  t->ProgressPercent = t->ProgressTotal ? step * 100 / t->ProgressTotal : 100;
  return BdtYielder(t);
}

}  // namespace

WORD ExcelWriteWorksheet(TRANSINFO* t) {
  const DWORD u = ExcelWidthUnit(t->OwnerWindow);
  ExcelJob j(t);
  char fileFull[MAX_PATH + 1], tableFull[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, fileFull)) return r;
  if (WORD r = ResolveTableName(t, t->TableName, tableFull)) return r;
  // Checked before the file is created, because creating it would destroy the very table to be
  // read. Case is ignored, as in Windows file names.
  if (strcasecmp(fileFull, tableFull) == 0) return ReportError(t, BDTERR_FILENAME);
  if ((t->ShowUI & BDT_UI_ASKOVERWRITE) && GetFileAttributesA(fileFull) != INVALID_FILE_ATTRIBUTES &&
      !AskOverwrite(t, 19035))
    return BDTERR_CANCELED;
  j.file = FileCreate(fileFull, FILE_ATTRIBUTE_NORMAL);
  if (!j.file) return ReportErrors(t, 36615, BDTERR_CANTOPENFILE);
  // From here on the destructor removes the file unless the export succeeds.
  j.fileName = fileFull;
  if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &j.db))
    return ReportErrors(t, r, BDTERR_OPENTABLE);
  {
    LONG type = t->TableType;
    LPCSTR driver = DriverNameOfType(&type, tableFull);
    // The type is passed by address above, so what comes back in it is stored for later use.
    t->TableType = type;
    if (WORD r = Engine().openTable(j.db, tableFull, driver, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &j.cur))
      return ReportErrors(t, r, BDTERR_OPENTABLE);
  }
  ZqeCursorProps props{};
  if (WORD r = Engine().cursorProps(j.cur, &props)) return ReportErrors(t, r, BDTERR_TABLEPROPS);
  const bool oem = IsOemDriver(props.langDriver);
  t->ProblemsCount = 0;
  // A sheet has 256 columns, numbered 0 to 255; a table of 256 fields or more is refused.
  if (props.fields >= 256) return ReportError(t, 36665);
  std::vector<ZqeFieldDesc> descs(props.fields ? props.fields : 1);
  if (props.fields)
    if (WORD r = Engine().fieldDescs(j.cur, descs.data())) return ReportErrors(t, r, BDTERR_FIELDDESCS);
  descs.resize(props.fields);
  // Done before fields is counted, so a last field of type 16 gets no column, title or width.
  if (!descs.empty() && descs.back().type == 16) descs.pop_back();
  const unsigned fields = unsigned(descs.size());
  std::vector<BYTE> record(props.recBufSize ? props.recBufSize : 1);
  if (WORD r = Engine().initRecord(j.cur, record.data())) return ReportErrors(t, r, BDTERR_INITRECORD);
  DWORD count = 0;
  if (WORD r = Engine().recordCount(j.cur, &count)) return ReportErrors(t, r, BDTERR_RECCOUNT);
  const bool header = t->FieldNamesFromFirst != 0;
  // The title row uses up one of the sheet's rows, so one record fewer fits.
  const DWORD cap = header ? kExcelMaxRows - 1 : kExcelMaxRows;
  DWORD toWrite = count;
  if (count > cap) {
    // Records beyond the limit are not exported. This is not an error, and the user hears of it
    // only if the warning flag is set.
    toWrite = cap;
    if (t->ShowUI & BDT_UI_WARNSHEET) {
      char text[256] = "", caption[64] = "";
      APloadStringA(nullptr, 19044, text, sizeof text);
      APloadStringA(nullptr, 14138, caption, sizeof caption);
      MessageBoxA(DialogOwnerOf(t), text, caption[0] ? caption : "Warning", MB_OK | MB_ICONWARNING);
      if (t->ShowUI & BDT_UI_WAITCURSOR) SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    }
  }
  const DWORD rows = toWrite + (header ? 1 : 0);
  if (t->ShowUI & BDT_UI_PROGRESS) {
    // The 60 extra units stand for the fixed parts. With 140 rows the total is 200, so the head
    // brings the display to 12 percent and the title row to 25.
    t->ProgressTotal = rows + 60;
    t->ProgressStep = t->ProgressPercent = t->ProgressShown = 0;
    if (WORD r = BdtYielder(t)) return r;
  }
  // The layout, as positions from the start of the file.
  const DWORD blocks = rows / 32 + 1;
  // The BOF record takes 4 + 6 = 10 bytes and INDEX starts right behind it, with a header of 4, 12
  // fixed bytes and 4 for each block.
  const DWORD indexAt = 10, indexSize = 4 + 12 + 4 * blocks;
  const std::string head = ExcelFixedHead();
  const DWORD nameAt = indexAt + indexSize + DWORD(head.size()) - 66 - 24;
  const std::string styles = StyleRecords();
  const DWORD xfAt = indexAt + indexSize + DWORD(head.size());
  const DWORD colInfoAt = xfAt + DWORD(styles.size());
  // Behind the 15-byte column records comes the 0x0200 record of 4 + 10 = 14 bytes. A change in
  // the size of any record before this point must be carried into these sums.
  const DWORD firstRowAt = colInfoAt + 15 * fields + 14;
  std::vector<DWORD> entries(blocks, 0);
  entries[0] = firstRowAt;
  // Used twice: first to reserve the space while later block positions are still 0, then at the
  // end with the real ones. The size is the same both times.
  auto indexRecord = [&] {
    Bytes b;
    b.u32(nameAt).u16(0).u16(rows).u32(xfAt);
    for (DWORD e : entries) b.u32(e);
    std::string o;
    Record(o, 0x020B, b.b);
    return o;
  };
  {
    std::string o;
    Record(o, 0x0209, "00 00 10 00 b9 04");
    if (WORD r = Write(j, o + indexRecord() + head)) return r;
  }
  if (WORD r = Progress(t, 25)) return r;
  // 1280 is five characters of 256; no column gets narrower than that.
  std::vector<WORD> widths(fields, 1280);
  {
    std::string o = styles;
    for (unsigned f = 0; f < fields; ++f) o += ColInfo(f, 1280);
    Record(o, 0x0200, Bytes().u16(0).u16(rows).u16(0).u16(fields).u16(0).b);
    if (WORD r = Write(j, o)) return r;
  }
  // Rows: the ROW slots of each block of 32 sheet rows, then the cells of those rows.
  DWORD rowSlot = firstRowAt;
  DWORD cellAt = firstRowAt + 20 * std::min<DWORD>(rows, 32);
  DWORD previousCell = 0;
  DWORD block = 0;
  // Must be called once for every sheet row, in order, and before cellAt moves past that row's
  // cells, because it stores cellAt as the place where they start.
  auto rowRecord = [&](DWORD sheetRow) -> WORD {
    if (sheetRow > 0 && sheetRow % 32 == 0) {
      // The last block may be shorter: with 40 rows the second reserves 8 slots, 160 bytes,
      // starting where the first block's cells ended.
      const DWORD slots = std::min<DWORD>(rows - sheetRow, 32);
      rowSlot = cellAt;
      entries[++block] = rowSlot;
      cellAt += 20 * slots;
    }
    // The first row of a block measures from the end of its own ROW record, the others from the
    // previous row's first cell. In a full block the first offset is thus 31 * 20 = 620.
    const DWORD from = sheetRow % 32 == 0 ? rowSlot + 20 : previousCell;
    const DWORD offset = cellAt - from;
    if (offset > 0xFFFF) return ReportError(t, BDTERR_INTERNAL);  // the row's cells lie out of reach
    std::string o;
    Record(o, 0x0208, Bytes().u16(sheetRow).u16(0).u16(fields).hex("ff 00 00 00").u16(offset).hex("00 00 65 00").b);
    if (WORD r = WriteAt(j, rowSlot, o)) return r;
    rowSlot += 20;
    previousCell = cellAt;
    return 0;
  };
  if (header) {
    if (WORD r = rowRecord(0)) return r;
    std::string cells;
    for (unsigned f = 0; f < fields; ++f) {
      char name[64] = "";
      // Titles go through the same kind of conversion as the data, and a nonzero answer counts as
      // one problem for the whole name.
      if (ChooseTextConversion(!oem, true)(descs[f].name, name, nullptr)) ++t->ProblemsCount;
      cells += LabelCell(0, f, name);
      Raise(widths[f], unsigned(std::strlen(name)) * u);
    }
    // Written after rowRecord(0), which has stored cellAt as the start of these cells.
    if (WORD r = WriteAt(j, cellAt, cells)) return r;
    cellAt += DWORD(cells.size());
  }
  if (WORD r = Progress(t, 50)) return r;
  if (WORD r = Engine().setToBegin(j.cur)) return ReportErrors(t, r, BDTERR_SETTOTOP);
  WORD result = 0;
  for (DWORD rec = 0; rec < toWrite; ++rec) {
    WORD r = Engine().nextRecord(j.cur, 0, record.data(), nullptr);
    if (r == 0) {
      const DWORD sheetRow = rec + (header ? 1 : 0);
      if ((r = rowRecord(sheetRow))) return r;
      std::string cells, cell;
      // Counted for the record and added to the total even if one of its fields then fails.
      LONG lost = 0;
      for (unsigned f = 0; f < fields && !r; ++f) {
        r = ExcelCellOf(j.cur, descs[f], f, sheetRow, record.data(), oem, cell, u, widths[f], lost);
        cells += cell;
      }
      t->ProblemsCount += lost;
      if (r) return ReportErrors(t, r, BDTERR_GETFIELD);
      if (WORD w = WriteAt(j, cellAt, cells)) return w;
      cellAt += DWORD(cells.size());
    } else {
      result = r;
      // A record that cannot be fetched leaves its row empty.
      if (WORD w = rowRecord(rec + (header ? 1 : 0))) return w;
    }
    if (t->ShowUI & BDT_UI_PROGRESS) {
      ++t->ProgressStep;
      const DWORD percent = 100 * t->ProgressStep / t->ProgressTotal;
      // Yields only when the whole percentage rises, which is at most about a hundred times
      // however many records there are.
      if (percent > t->ProgressPercent) {
        t->ProgressShown = t->ProgressPercent;
        t->ProgressPercent = percent;
        if ((result = BdtYielder(t))) return result;
      }
    }
  }
  if (result) return ReportErrors(t, result, BDTERR_NEXTRECORD);
  if (WORD r = WriteAt(j, cellAt, TrailerRecords())) return r;
  {
    std::string o;
    // Overwrites the first column records with the final widths, which are known only after all
    // cells have been measured.
    for (unsigned f = 0; f < fields; ++f) o += ColInfo(f, widths[f]);
    if (WORD r = WriteAt(j, colInfoAt, o)) return r;
  }
  // By now every block has its position in entries, so the INDEX is written again over the first
  // one.
  if (WORD r = WriteAt(j, indexAt, indexRecord())) return r;
  if (t->ShowUI & BDT_UI_PROGRESS) {
    t->ProgressStep = t->ProgressTotal;
    t->ProgressShown = t->ProgressPercent;
    t->ProgressPercent = 100;
    if (WORD r = BdtYielder(t)) return r;
  }
  // Counts records only, not the title row.
  t->RecordsMoved = toWrite;
  FileClose(j.file);
  // Cleared so that the destructor does not close the file a second time.
  j.file = nullptr;
  j.failed = false;
  return 0;
}

namespace {

constexpr UINT kStartExport = WM_USER + 1;
constexpr char kExportRecordProperty[] = "l";

// The progress dialog of the export: the work runs inside its modal loop; Cancel while it
// runs asks the export to stop at its next yield.
INT_PTR WINAPI EngineDialogProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* t = reinterpret_cast<TRANSINFO*>(lp);
      // WM_COMMAND does not carry the record in its parameters, so it is kept as a window
      // property. It is removed before the dialog ends, and a click that finds it gone is ignored.
      SetPropA(w, kExportRecordProperty, t);
      t->ProgressWindow = w;
      t->StatusAbortRequested = t->StatusRunning = 0;
      SetWindowTextA(w, GetRCString(nullptr, t->IsImport ? 19033 : 19034));
      ShowWindow(w, SW_SHOW);
      ShowWindow(GetDlgItem(w, 1327), SW_SHOW);
      UpdateWindow(w);
      // Posted, not called: WM_INITDIALOG has to return before the long work begins.
      PostMessageA(w, kStartExport, 0, lp);
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD id = LOWORD(wp);
      // 1 and 2 are the standard IDOK and IDCANCEL, so Esc and the close button arrive here as
      // well.
      if (id != 1 && id != 2) return FALSE;
      auto* t = static_cast<TRANSINFO*>(GetPropA(w, kExportRecordProperty));
      if (!t) return TRUE;
      if (t->StatusRunning) {
        // The dialog must stay while the export still uses it, so a click only sets the flag; the
        // kStartExport branch ends the dialog afterwards.
        t->StatusAbortRequested = 1;
      } else {
        RemovePropA(w, kExportRecordProperty);
        EndDialog(w, 0);
      }
      return TRUE;
    }
    case kStartExport: {
      auto* t = reinterpret_cast<TRANSINFO*>(lp);
      t->StatusRunning = 1;
      t->DialogResult = ExcelWriteWorksheet(t);
      t->StatusRunning = 0;
      const bool aborted = t->StatusAbortRequested || t->DialogResult == BDTERR_CANCELED;
      if (!aborted) SetDlgItemInt(w, 1327, 100, FALSE);
      RemovePropA(w, kExportRecordProperty);
      // 0 makes ExcelExport report a cancellation; 1 makes it return DialogResult, which may
      // itself be an error code.
      EndDialog(w, aborted ? 0 : 1);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

WORD ExcelExport(TRANSINFO* t) {
  if (!(t->ShowUI & BDT_UI_PROGRESS)) return ExcelWriteWorksheet(t);
  t->IsImport = 0;
  const INT_PTR done =
      APdialogBoxParam(nullptr, MAKEINTRESOURCEA(19009), DialogOwnerOf(t), &EngineDialogProc, LPARAM(t));
  // The window no longer exists once the modal call returns, so the handle must not be used again.
  t->ProgressWindow = nullptr;
  if (done == -1) return ReportError(t, BDTERR_INTERNAL);  // the dialog could not be made: nothing written
  if (done == 0) return ReportError(t, BDTERR_CANCELED);
  // Errors met during the export were reported where they occurred, so the code is passed on
  // without a second message.
  return WORD(t->DialogResult);
}

}  // namespace xfer
