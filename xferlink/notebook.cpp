// The notebook transfers (.wb1, .wb2, .wb3): a table written as a notebook of pages of 8,192
// rows (a compound document for .wb3), a notebook's pages, styles and named ranges listed,
// and a block of cells over one or more pages imported into a table.
#include <gsf/gsf.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/resload.h"
#include "excel.h"
#include "sheet.h"
#include "vrplat/hostpath.h"

namespace xfer {

namespace {

constexpr DWORD kPageRows = 8192;
constexpr char kMainStream[] = "InkwrightOffice_MAIN";

using BookRecord = sklk::NotebookRecord;

// The record stream of a notebook in memory.
struct Book {
  std::string bytes;
  size_t pos = 0;
  bool Next(BookRecord& r) { return sklk::NextNotebookRecord(bytes, &pos, &r); }
};

WORD OpenBook(TRANSINFO* t, Book& b) {
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  BdtFile* f = FileOpen(full, 0);
  if (!f) return ReportError(t, BDTERR_CANTOPENFILE);
  char buffer[65536];
  DWORD n;
  b.bytes.clear();
  while ((n = FileRead(f, buffer, sizeof buffer)) > 0) b.bytes.append(buffer, n);
  FileClose(f);
  b.pos = 0;
  if (t->FileType != BDT_TKW7 || !sklk::IsCompoundFile(b.bytes)) return 0;
  std::string stream;
  if (!sklk::CompoundStream(b.bytes, kMainStream, stream) && !sklk::CompoundStream(b.bytes, "VARROWLY_MAIN", stream))
    return ReportError(t, BDTERR_CANTOPENFILE);
  b.bytes.swap(stream);
  return 0;
}

struct Address {
  unsigned col, page, row;
};
bool CellAddress(const BookRecord& r, Address* a) {
  if (!((r.type >= 12 && r.type <= 16) || r.type == 51) || r.length < 6) return false;
  a->col = r.body[0], a->page = r.body[1], a->row = U16(r.body + 2);
  return true;
}

std::string Letters(unsigned n) { return ExcelColumnLetters(n); }
std::string CellOf(unsigned page, unsigned col, unsigned row) {
  return Letters(page) + ":" + Letters(col) + std::to_string(row + 1);
}

// A label's text after its prefix character.
std::string BookLabel(const BookRecord& r) {
  if (r.length < 7) return "";
  return std::string(reinterpret_cast<const char*>(r.body + 7),
                     strnlen(reinterpret_cast<const char*>(r.body + 7), r.length - 7));
}

// The page of a cell text: the part before '!' or ':' among the page names, exactly, then
// without case; -1 when none.
int PageIndexByName(const TRANSINFO* t, const std::string& text) {
  size_t cut = text.find('!');
  if (cut == std::string::npos) cut = text.find(':');
  const std::string name = text.substr(0, cut);
  for (int k = 0; k < 256; ++k)
    if (name == t->PageNames[k]) return k;
  std::string upper = name;
  for (char& c : upper) c = char(std::toupper((unsigned char)c));
  for (int k = 0; k < 256 && t->PageNames[k][0]; ++k) {
    std::string entry = t->PageNames[k];
    for (char& c : entry) c = char(std::toupper((unsigned char)c));
    if (entry == upper) return k;
  }
  return -1;
}

// A cell text whose page is given by its letters, with the page's name instead.
std::string PageLettersToName(const TRANSINFO* t, const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return text;
  const std::string page = text.substr(0, colon);
  for (int k = 0; k < 256; ++k)
    if (page == t->PageNames[k]) return text;
  unsigned index = 0;
  bool ok = !page.empty() && page.size() <= 2;
  for (size_t i = 0; ok && i < page.size(); ++i) ok = std::isalpha((unsigned char)page[i]);
  if (!ok) return text;
  const int a = std::toupper((unsigned char)page[0]) - 'A';
  index = page.size() == 1 ? unsigned(a) : unsigned(a + 1) * 26 + unsigned(std::toupper((unsigned char)page[1]) - 'A');
  if (index > 255 || !t->PageNames[index][0]) return text;
  return std::string(t->PageNames[index]) + text.substr(colon);
}

RangeNode* Append(TRANSINFO* t, RangeNode** tail, const std::string& label, const std::string& from,
                  const std::string& to) {
  auto* n = static_cast<RangeNode*>(fastmalloc(sizeof(RangeNode)));
  if (!n) return nullptr;
  std::memset(n, 0, sizeof *n);
  std::snprintf(n->label, sizeof n->label, "%s", label.c_str());
  std::snprintf(n->fromCell, sizeof n->fromCell, "%s", from.c_str());
  std::snprintf(n->toCell, sizeof n->toCell, "%s", to.c_str());
  if (*tail) {
    (*tail)->next = n;
    n->prev = *tail;
  } else {
    t->RangeList = n;
  }
  *tail = n;
  return n;
}

}  // namespace

namespace {
WORD ScanBook(TRANSINFO* t, Book& b);
}  // namespace

WORD BookScanForRanges(TRANSINFO* t) {
  if (t->FileType < BDT_TKW1 || t->FileType > BDT_TKW7) return ReportError(t, 36613);
  if (t->RangeList) BdtCleanUpLinkedList(nullptr, t);
  StatusText status(t, "Analyzing file...");
  if (t->ShowUI & BDT_UI_WAITCURSOR) SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  Book b;
  WORD r = OpenBook(t, b);
  if (!r) r = ScanBook(t, b);
  if (t->ShowUI & BDT_UI_WAITCURSOR) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return r;
}

WORD ScanBookBytes(TRANSINFO* t, const BYTE* data, size_t size) {
  Book b;
  b.bytes.assign(reinterpret_cast<const char*>(data), size);
  return ScanBook(t, b);
}

namespace {

WORD ScanBook(TRANSINFO* t, Book& b) {
  if (!t->StyleCodes) {
    auto* codes = static_cast<WORD*>(fastmalloc(4096 * sizeof(WORD)));
    if (!codes) return ReportError(t, BDTERR_NOMEMORY);
    std::memcpy(&t->StyleCodes, &codes, sizeof codes);
  }
  WORD* styles;
  std::memcpy(&styles, &t->StyleCodes, sizeof styles);
  std::memset(styles, 0, 4096 * sizeof(WORD));
  BookRecord r;
  if (!b.Next(r)) return ReportError(t, BDTERR_READFILE);
  if (r.type != 0) return ReportError(t, 36613);
  const size_t second = b.pos;
  if (b.Next(r) && (r.type == 75 || (r.type == 76 && r.length >= 2 && U16(r.body) != 0))) return ReportError(t, 36614);
  b.pos = second;
  std::memset(t->PageNames, 0, sizeof t->PageNames);
  RangeNode* tail = nullptr;
  RangeNode* first = Append(t, &tail, "", "", "");
  if (!first) return ReportError(t, BDTERR_NOMEMORY);
  unsigned styleCount = 0;
  char all[32] = "", page[32] = "";
  APloadStringA(nullptr, 19019, all, sizeof all);
  APloadStringA(nullptr, 19038, page, sizeof page);
  while (b.Next(r)) {
    if (r.type == 6 && r.length >= 8) {
      if (!t->SSFromCell[0])
        std::snprintf(t->SSFromCell, sizeof t->SSFromCell, "%s", CellOf(r.body[1], r.body[0], U16(r.body + 2)).c_str());
      if (!t->SSToCell[0])
        std::snprintf(t->SSToCell, sizeof t->SSToCell, "%s", CellOf(r.body[5], r.body[4], U16(r.body + 6)).c_str());
      std::snprintf(first->label, sizeof first->label, "%s", all[0] ? all : "<all>");
      std::snprintf(first->fromCell, sizeof first->fromCell, "%s", t->SSFromCell);
      std::snprintf(first->toCell, sizeof first->toCell, "%s", t->SSToCell);
    } else if (r.type == 11 && r.length >= 4) {
      const unsigned n = r.body[3];
      if (r.length < 11 + n) continue;
      const std::string name(reinterpret_cast<const char*>(r.body + 4),
                             strnlen(reinterpret_cast<const char*>(r.body + 4), n));
      const unsigned kind = r.body[5 + n];
      const BYTE* a = r.body + 7 + n;
      const std::string from = CellOf(a[1], a[0], U16(a + 2));
      if (kind == 16 && r.length >= 15 + n) {
        const BYTE* z = r.body + 11 + n;
        if (!Append(t, &tail, name, from, CellOf(z[1], z[0], U16(z + 2)))) return ReportError(t, BDTERR_NOMEMORY);
      } else if (kind == 0) {
        if (!Append(t, &tail, name, from, from)) return ReportError(t, BDTERR_NOMEMORY);
      }
    } else if (r.type == 202 && r.length >= 1) {
      const unsigned index = r.body[0];
      std::string name = Letters(index);
      const size_t after = b.pos;
      BookRecord n;
      if (b.Next(n) && n.type == 204)
        name.assign(reinterpret_cast<const char*>(n.body), strnlen(reinterpret_cast<const char*>(n.body), n.length));
      else
        b.pos = after;
      std::snprintf(t->PageNames[index], sizeof t->PageNames[index], "%.63s", name.c_str());
      // The page's extents: its cells up to the end-page record.
      unsigned c0 = 255, c1 = 0, r0 = kPageRows - 1, r1 = 0;
      BookRecord c;
      while (b.Next(c) && c.type != 203) {
        Address a;
        if (c.type == 12 || !CellAddress(c, &a)) continue;
        c0 = std::min(c0, a.col), c1 = std::max(c1, a.col), r0 = std::min(r0, a.row), r1 = std::max(r1, a.row);
      }
      const std::string label = std::string(page[0] ? page : "[Page] ") + name;
      if (!Append(t, &tail, label, name + ":" + Letters(c0) + std::to_string(r0 + 1),
                  name + ":" + Letters(c1) + std::to_string(r1 + 1)))
        return ReportError(t, BDTERR_NOMEMORY);
    } else if (r.type == 206 && r.length >= 1) {
      if (styleCount < 4096) styles[styleCount++] = r.body[0];
    }
  }
  // Cell texts name their pages.
  std::snprintf(t->SSFromCell, sizeof t->SSFromCell, "%s", PageLettersToName(t, t->SSFromCell).c_str());
  std::snprintf(t->SSToCell, sizeof t->SSToCell, "%s", PageLettersToName(t, t->SSToCell).c_str());
  for (RangeNode* n = t->RangeList; n; n = n->next) {
    std::snprintf(n->fromCell, sizeof n->fromCell, "%s", PageLettersToName(t, n->fromCell).c_str());
    std::snprintf(n->toCell, sizeof n->toCell, "%s", PageLettersToName(t, n->toCell).c_str());
  }
  return 0;
}

}  // namespace

namespace {

std::string Head(unsigned type, unsigned length) {
  return std::string{char(type & 0xFF), char(type >> 8), char(length & 0xFF), char(length >> 8)};
}
std::string AddressOf(unsigned col, unsigned page, unsigned row, unsigned format) {
  return std::string{char(col), char(page), char(row & 0xFF), char(row >> 8), char(format & 0xFF), char(format >> 8)};
}
std::string BookLabelCell(unsigned col, unsigned page, unsigned row, const std::string& text) {
  std::string body = AddressOf(col, page, row, 0x0001) + "'" + text + std::string(1, '\0');
  if (body.size() % 2) body += '\0';
  return Head(15, unsigned(body.size())) + body;
}
std::string BookNumberCell(unsigned col, unsigned page, unsigned row, unsigned format, double v) {
  std::string body = AddressOf(col, page, row, format);
  body.append(reinterpret_cast<const char*>(&v), 8);
  return Head(14, 14) + body;
}

const char* const kStyles[12] = {
    "02 00 03 30 01 00 fe 00", "52 00 03 30 01 00 02 00", "32 00 03 30 01 00 02 00", "42 00 03 30 01 00 02 00",
    "12 00 03 30 01 00 02 00", "32 00 03 30 01 00 02 00", "02 00 03 30 02 00 10 00", "02 00 03 30 03 00 10 00",
    "02 00 03 30 01 08 20 00", "50 00 03 30 01 00 02 00", "30 00 03 30 01 00 02 00", "08 00 03 30 01 00 02 01",
};

bool WriteCompound(const std::string& hostName, const std::string& stream) {
  GsfOutput* out = gsf_output_stdio_new(hostName.c_str(), nullptr);
  if (!out) return false;
  GsfOutfile* ole = gsf_outfile_msole_new(out);
  bool ok = ole != nullptr;
  if (ole) {
    GsfOutput* child = gsf_outfile_new_child(ole, kMainStream, FALSE);
    ok = child && gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
    if (child) {
      ok = gsf_output_close(child) && ok;
      g_object_unref(child);
    }
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
  }
  g_object_unref(out);
  return ok;
}

// The cell of a field's value (not blank) at a row of a page; empty for a value no cell shows.
std::string NotebookCell(const ZqeFieldDesc& d, unsigned f, unsigned page, unsigned row, const BYTE* value,
                         const std::function<std::string(const char*)>& ansi, const char* yes, const char* no) {
  const unsigned number = d.subType == ZQE_SUB_MONEY ? 0x0058 : 0x0002;
  switch (d.type) {
    case ZQE_FLD_ALPHA: {
      const std::string text = ansi(reinterpret_cast<const char*>(value));
      if (NumberRead n; PrintedTextNumber(text.c_str(), &n))
        return BookNumberCell(f, page, row, n.money ? 0x0058 : 0x0002, n.value);
      return BookLabelCell(f, page, row, text);
    }
    case ZQE_FLD_DATE: {
      LONG day;
      std::memcpy(&day, value, 4);
      return BookNumberCell(f, page, row, 0x0063, double(day) - 693594.0);
    }
    case ZQE_FLD_LOGICAL: {
      SHORT v;
      std::memcpy(&v, value, 2);
      return BookLabelCell(f, page, row, v ? (yes[0] ? yes : "TRUE") : (no[0] ? no : "FALSE"));
    }
    case ZQE_FLD_SHORT:
      return Head(13, 8) + AddressOf(f, page, row, 0x0002) + std::string(reinterpret_cast<const char*>(value), 2);
    case ZQE_FLD_LONG: {
      LONG v;
      std::memcpy(&v, value, 4);
      return BookNumberCell(f, page, row, number, v);
    }
    case ZQE_FLD_USHORT: {
      WORD v;
      std::memcpy(&v, value, 2);
      return BookNumberCell(f, page, row, number, v);
    }
    case ZQE_FLD_ULONG: {
      DWORD v;
      std::memcpy(&v, value, 4);
      return BookNumberCell(f, page, row, number, v);
    }
    case ZQE_FLD_NUMBER: {
      double v;
      std::memcpy(&v, value, 8);
      return BookNumberCell(f, page, row, number, v);
    }
    case ZQE_FLD_BCD: {
      ZqeBcd bcd;
      std::memcpy(&bcd, value, sizeof bcd);
      double v = 0;
      return Engine().bcdToFloat(&bcd, &v) ? BookLabelCell(f, page, row, "") : BookNumberCell(f, page, row, number, v);
    }
    case ZQE_FLD_TIME:
    case ZQE_FLD_TIMESTAMP: {
      WORD handle = 0;
      char text[256] = "";
      DWORD flag = 0;
      bool ok = FmtGetDefFormat(d.type == ZQE_FLD_TIME ? 11 : 15, &handle) == 0;
      if (ok && d.type == ZQE_FLD_TIME) {
        LONG ms;
        std::memcpy(&ms, value, 4);
        ok = FormatTime(text, &flag, ms, handle) == 0;
      } else if (ok) {
        double stamp;
        std::memcpy(&stamp, value, 8);
        ok = FormatTimeStamp(text, &flag, stamp, handle) == 0;
      }
      return BookLabelCell(f, page, row, ok ? text : "");
    }
    default: return std::string();
  }
}

}  // namespace

WORD NotebookExport(TRANSINFO* t) {
  char fileFull[MAX_PATH + 1], tableFull[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, fileFull)) return r;
  if (WORD r = ResolveTableName(t, t->TableName, tableFull)) return r;
  if (strcasecmp(fileFull, tableFull) == 0) return ReportError(t, BDTERR_FILENAME);
  if ((t->ShowUI & BDT_UI_ASKOVERWRITE) && GetFileAttributesA(fileFull) != INVALID_FILE_ATTRIBUTES &&
      !AskOverwrite(t, 19035))
    return BDTERR_CANCELED;
  hZqeDb db = 0;
  hZqeCur cur = 0;
  struct Closer {
    hZqeDb* db;
    hZqeCur* cur;
    ~Closer() {
      if (*cur) Engine().closeCursor(cur);
      if (*db) Engine().closeDatabase(db);
    }
  } closer{&db, &cur};
  if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db))
    return ReportErrors(t, r, BDTERR_OPENDB);
  {
    LONG type = t->TableType;
    LPCSTR driver = DriverNameOfType(&type, tableFull);
    t->TableType = type;
    if (WORD r = Engine().openTable(db, tableFull, driver, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &cur))
      return ReportErrors(t, r, BDTERR_OPENTABLE);
  }
  ZqeCursorProps props{};
  if (WORD r = Engine().cursorProps(cur, &props)) return ReportErrors(t, r, BDTERR_TABLEPROPS);
  if (props.fields >= 256) return ReportError(t, 36665);
  std::vector<ZqeFieldDesc> descs(props.fields ? props.fields : 1);
  if (props.fields)
    if (WORD r = Engine().fieldDescs(cur, descs.data())) return ReportErrors(t, r, BDTERR_FIELDDESCS);
  descs.resize(props.fields);
  if (!descs.empty() && descs.back().type == 16) descs.pop_back();
  std::vector<BYTE> record(props.recBufSize ? props.recBufSize : 1);
  DWORD count = 0;
  if (WORD r = Engine().recordCount(cur, &count)) return ReportErrors(t, r, BDTERR_RECCOUNT);
  const bool header = t->FieldNamesFromFirst != 0;
  const DWORD perPage = header ? kPageRows - 1 : kPageRows;
  DWORD toWrite = std::min<DWORD>(count, 256 * perPage);
  if (count > toWrite && (t->ShowUI & BDT_UI_WARNSHEET)) {
    char text[256] = "", caption[64] = "";
    APloadStringA(nullptr, 19044, text, sizeof text);
    APloadStringA(nullptr, 14138, caption, sizeof caption);
    MessageBoxA(DialogOwnerOf(t), text, caption[0] ? caption : "Warning", MB_OK | MB_ICONWARNING);
    if (t->ShowUI & BDT_UI_WAITCURSOR) SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  }
  const DWORD pages = toWrite ? (toWrite + perPage - 1) / perPage : 1;
  const unsigned lastRow = pages > 1 ? kPageRows - 1 : unsigned(toWrite ? toWrite - 1 + (header ? 1 : 0) : 0);
  std::string out = Head(0, 2) + std::string{0x01, 0x10} + Head(201, 2) + std::string{1, 0} + Head(6, 8);
  out += std::string{0, 0, 0, 0};
  out += std::string{char(descs.empty() ? 0 : descs.size() - 1), char(pages - 1), char(lastRow & 0xFF),
                     char(lastRow >> 8)};
  for (const char* s : kStyles) {
    out += Head(206, 8);
    for (size_t i = 0; i + 1 < std::strlen(s); i += 3)
      out += char(std::strtoul(std::string(s + i, 2).c_str(), nullptr, 16));
  }
  const bool tableOem = IsOemDriver(props.langDriver);
  TextConversion toAnsi = ChooseTextConversion(!tableOem, true);
  auto ansi = [&](const char* text) {
    std::vector<char> b(std::strlen(text) + 1);
    if (toAnsi(text, b.data(), nullptr)) ++t->ProblemsCount;
    return std::string(b.data());
  };
  t->ProblemsCount = 0;
  char yes[16] = "", no[16] = "";
  APloadStringA(nullptr, 19020, yes, sizeof yes);
  APloadStringA(nullptr, 19021, no, sizeof no);
  if (WORD r = Engine().setToBegin(cur)) return ReportErrors(t, r, BDTERR_SETTOTOP);
  std::vector<BYTE> value(512);
  DWORD written = 0;
  DWORD rec = 0;
  StepInfo steps;
  steps.step = [&]() -> bool {
    for (int k = 0; k < 11 && rec < toWrite; ++k, ++rec) {
      Engine().initRecord(cur, record.data());
      if (Engine().nextRecord(cur, 0, record.data(), nullptr)) {
        rec = toWrite;
        break;
      }
      const unsigned page = unsigned(rec / perPage);
      unsigned row = unsigned(rec % perPage);
      if (row == 0) {
        out += Head(202, 1) + char(page);
        if (header)
          for (unsigned f = 0; f < descs.size(); ++f) out += BookLabelCell(f, page, 0, ansi(descs[f].name));
      }
      if (header) ++row;
      for (unsigned f = 0; f < descs.size(); ++f) {
        const ZqeFieldDesc& d = descs[f];
        if (d.type == ZQE_FLD_BLOB || d.type == ZQE_FLD_BYTES) continue;
        if (value.size() < size_t(std::max<int>(d.units1, 0)) + 64) value.resize(size_t(d.units1) + 64);
        std::fill(value.begin(), value.end(), 0);
        WORD blank = 0;
        if (Engine().getField(cur, WORD(f + 1), record.data(), value.data(), &blank) || blank) continue;
        out += NotebookCell(d, f, page, row, value.data(), ansi, yes, no);
      }
      ++written;
      if (row == kPageRows - 1 || rec + 1 == toWrite) out += Head(203, 1) + char(page);
    }
    steps.percent = toWrite ? LONG(rec * 100 / toWrite) : 100;
    return rec < toWrite;
  };
  if (WORD r = RunSteps(t, steps)) return r;
  out += Head(1, 0);
  if (t->FileType == BDT_TKW7) {
    std::string host;
    if (!vrplat::HostPathOf(fileFull, host) || !WriteCompound(host, out)) {
      DeleteFileA(fileFull);
      return ReportErrors(t, 36615, BDTERR_CANTOPENFILE);
    }
  } else {
    BdtFile* f = FileCreate(fileFull, FILE_ATTRIBUTE_NORMAL);
    if (!f) return ReportErrors(t, 36615, BDTERR_CANTOPENFILE);
    const bool ok = FileWrite(f, out.data(), DWORD(out.size())) == out.size();
    FileClose(f);
    if (!ok) {
      DeleteFileA(fileFull);
      return ReportError(t, 36625);
    }
  }
  t->RecordsMoved = LONG(written);
  return 0;
}

namespace {

// The block of a notebook import: pages by name, then columns and rows (rows from 0).
struct BookBlock {
  unsigned firstPage = 0, lastPage = 0, firstCol = 0, lastCol = 0, firstRow = 0, lastRow = 0, columns = 0;
  bool In(const Address& a, unsigned fromRow) const {
    return a.col >= firstCol && a.col <= lastCol && a.page >= firstPage && a.page <= lastPage && a.row >= fromRow &&
           a.row <= lastRow;
  }
  bool Beyond(const Address& a) const { return a.col > lastCol && a.page > lastPage && a.row > lastRow; }
};

// Reads the block from the transfer record's first and last cells: 0, or the error reported.
WORD ReadBookBlock(TRANSINFO* t, BookBlock* k) {
  unsigned pages[2], cols[2], rows[2];
  const char* texts[2] = {t->SSFromCell, t->SSToCell};
  bool missingRow = false;
  for (int i = 0; i < 2; ++i) {
    std::string s = texts[i];
    const int page = PageIndexByName(t, s);
    pages[i] = page < 0 ? 0 : unsigned(page);
    const size_t colon = s.find(':');
    if (colon != std::string::npos) s = s.substr(colon + 1);
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    if (s.empty() || !std::isalpha((unsigned char)s[0])) return ReportError(t, 36609);
    size_t at = 1;
    cols[i] = unsigned(s[0] - 'A');
    if (s.size() > 1 && std::isalpha((unsigned char)s[1])) {
      cols[i] = unsigned(s[0] - 'A' + 1) * 26 + unsigned(s[1] - 'A');
      at = 2;
    }
    const std::string rest = s.substr(at);
    bool digits = !rest.empty() && rest.size() <= 6;
    for (char c : rest) digits = digits && std::isdigit((unsigned char)c);
    rows[i] = digits ? unsigned(std::atol(rest.c_str())) : 0;
    missingRow = missingRow || rows[i] == 0;
  }
  k->firstPage = std::min(pages[0], pages[1]), k->lastPage = std::max(pages[0], pages[1]);
  k->firstCol = std::min(cols[0], cols[1]), k->lastCol = std::max(cols[0], cols[1]);
  if (missingRow || k->lastCol > 255) return ReportError(t, 36609);
  if (k->firstCol == 0 && k->lastCol == 255) return ReportError(t, 36610);
  k->firstRow = std::min(rows[0], rows[1]) - 1;
  k->lastRow = std::max(rows[0], rows[1]) - 1;
  k->columns = k->lastCol - k->firstCol + 1;
  return 0;
}

// Makes the table of a notebook import from the block's cells (the field names from its first
// row when asked): 0, or the error reported (BDTERR_CANCELED when the user keeps the old table).
WORD CreateBookTable(TRANSINFO* t, Book& b, const BookBlock& k, bool native, WORD* styles, hZqeDb db,
                     const char* tableFull, LPCSTR driver, bool* created) {
  WORD result = 0;
  std::vector<ZqeFieldDesc> d(k.columns, ZqeFieldDesc{});
  StatusText status(t, "Analyzing block...");
  BookRecord r;
  b.pos = 0;
  if (!b.Next(r) || r.type != 0) result = ReportError(t, 36613);
  while (!result && b.Next(r)) {
    Address a;
    if (!CellAddress(r, &a)) continue;
    if (k.Beyond(a)) break;
    if (!k.In(a, k.firstRow)) continue;
    ZqeFieldDesc& f = d[a.col - k.firstCol];
    if (t->FieldNamesFromFirst && a.row == k.firstRow) {
      if (r.type == 15 && a.page == k.firstPage) std::snprintf(f.name, 31, "%s", BookLabel(r).c_str());
      continue;
    }
    const std::string text = (r.type == 15 || r.type == 51) ? BookLabel(r) : std::string();
    InferFieldType(r.type, r.body, r.length, &f, native, t->FileType, text.c_str(), styles);
  }
  if (!result) {
    PrepareFieldDescs(d, native);
    if (GetFileAttributesA(tableFull) != INVALID_FILE_ATTRIBUTES && (t->ShowUI & BDT_UI_ASKOVERWRITE) &&
        !AskOverwrite(t, 19018))
      result = BDTERR_CANCELED;
  }
  if (!result) {
    for (size_t i = 0; i < d.size(); ++i) {
      ToEngineDesc(d[i]);
      d[i].fieldNum = WORD(i + 1);
    }
    ZqeCreateBlock cb{};
    std::snprintf(cb.tableName, sizeof cb.tableName, "%s", tableFull);
    std::snprintf(cb.tableType, sizeof cb.tableType, "%s", driver);
    cb.fieldCount = WORD(d.size());
    cb.fields = d.data();
    if (WORD e = Engine().createTable(db, 1, &cb))
      result = ReportErrors(t, e, BDTERR_CREATETABLE);
    else
      *created = true;
  }
  return result;
}

}  // namespace

WORD NotebookImport(TRANSINFO* t) {
  if (WORD r = BookScanForRanges(t)) return r;
  if (!t->SSFromCell[0] || !t->SSToCell[0]) return ReportError(t, 36609);
  BookBlock k;
  if (WORD r = ReadBookBlock(t, &k)) return r;
  const unsigned firstPage = k.firstPage, lastPage = k.lastPage, firstCol = k.firstCol, columns = k.columns;
  unsigned firstRow = k.firstRow;
  const unsigned lastRow = k.lastRow;
  auto inBlock = [&](const Address& a, unsigned fromRow) { return k.In(a, fromRow); };
  auto beyond = [&](const Address& a) { return k.Beyond(a); };
  const bool native = BdtIsVandrelType(t->TableType) != 0;
  WORD* styles;
  std::memcpy(&styles, &t->StyleCodes, sizeof styles);
  Book b;
  if (WORD r = OpenBook(t, b)) return r;
  char tableFull[MAX_PATH + 1];
  if (!t->Append) {
    const char* dot = std::strrchr(t->TableName, '.');
    if (!dot || std::strpbrk(dot, "\\/:")) {
      std::string n = std::string(t->TableName) + (BdtIsdBaseType(t->TableType) ? ".dbf" : ".db");
      std::snprintf(t->TableName, sizeof t->TableName, "%s", n.c_str());
    }
  }
  if (WORD r = ResolveTableName(t, t->TableName, tableFull)) return r;
  hZqeDb db = 0;
  if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db))
    return ReportErrors(t, r, BDTERR_OPENDB);
  LONG type = t->TableType;
  LPCSTR driver = DriverNameOfType(&type, tableFull);
  t->TableType = type;
  bool created = false;
  WORD result = 0;
  if (!t->Append) result = CreateBookTable(t, b, k, native, styles, db, tableFull, driver, &created);
  if (t->FieldNamesFromFirst) ++firstRow;
  hZqeCur cur = 0;
  SheetBatch batch;
  if (!result && firstRow > lastRow) result = ReportError(t, 36661);
  if (!result)
    if (WORD e = Engine().openTable(db, tableFull, driver, nullptr, nullptr, 0, 0, 1, 1, 0, nullptr, &cur))
      result = ReportErrors(t, e, BDTERR_OPENTABLE);
  const DWORD height = lastRow - firstRow + 1;
  if (!result) result = batch.Open(t, cur, height * (lastPage - firstPage + 1));
  if (!result) {
    ZqeCursorProps p{};
    Engine().cursorProps(cur, &p);
    TextConversion fromAnsi = ChooseTextConversion(true, !IsOemDriver(p.langDriver));
    t->ProblemsCount = t->KeyViolCount = t->RecordsMoved = 0;
    WORD dateHandle = 0;
    FmtGetDefFormat(8, &dateHandle);
    BookRecord r;
    b.pos = 0;
    b.Next(r);
    LONG at = 0;
    bool reading = true;
    DWORD done = 0;
    const DWORD cellCount = std::max<DWORD>(1, height * (lastPage - firstPage + 1) * columns);
    StepInfo steps;
    steps.isImport = true;
    steps.step = [&]() -> bool {
      if (!reading) {
        bool finished = false;
        if (!result) result = batch.PostStep(100, &finished);
        return !result && !finished;
      }
      for (int taken = 0; taken < 101;) {
        if (result || !b.Next(r)) {
          reading = false;
          break;
        }
        Address a;
        if (!CellAddress(r, &a)) continue;
        if (beyond(a)) {
          reading = false;
          break;
        }
        if (!inBlock(a, firstRow)) continue;
        ++taken;
        ++done;
        const LONG row = LONG((a.page - firstPage) * height + (a.row - firstRow));
        if (row - at > 65535 || at - row > 65536) {
          result = ReportError(t, BDTERR_SPARSE);
          return false;
        }
        at = row;
        batch.MoveTo(row);
        const unsigned field = a.col - firstCol + 1;
        const bool textField = batch.descs[field - 1].type == ZQE_FLD_ALPHA;
        const unsigned style = U16(r.body + 4);
        const unsigned code = style > 7 && styles && style / 8 - 1 < 4096 ? styles[style / 8 - 1] : 0;
        const unsigned kind = code & 0xF0, sub = code & 0x0F;
        const bool date = (kind == 0x00 || kind == 0x60 || kind == 0x70) && sub >= 5 && sub <= 9 && code;
        const bool money = kind == 0x30;
        auto putText = [&](const std::string& s) {
          std::vector<char> buffer(s.size() + 1);
          if (fromAnsi(s.c_str(), buffer.data(), nullptr))
            if (WORD r = batch.Problem(field, 0, buffer.data())) return r;
          return batch.PutConverted(field, buffer.data(), 1);
        };
        auto putNumber = [&](double v, bool whole) -> WORD {
          if (textField) {
            char text[64] = "";
            DWORD flag = 0;
            if (date) {
              if (FormatDate(text, &flag, LONG(std::trunc(v)) + 693594, dateHandle)) return batch.Put(field, nullptr);
            } else if (money) {
              std::snprintf(text, sizeof text, "%.2f", v);
            } else {
              std::snprintf(text, sizeof text, whole ? "%.0f" : "%.15g", v);
            }
            return batch.Put(field, text);
          }
          if (date) {
            LONG day = LONG(std::trunc(v)) + 693594;
            return batch.PutConverted(field, &day, 2);
          }
          if (whole && batch.descs[field - 1].type != ZQE_FLD_NUMBER) {
            SHORT s = SHORT(v);
            return batch.PutConverted(field, &s, 5);
          }
          return batch.PutConverted(field, &v, 7);
        };
        double v = 0;
        switch (r.type) {
          case 13: result = r.length >= 8 ? putNumber(SHORT(U16(r.body + 6)), true) : 0; break;
          case 14:
          case 16:
            if (r.length < 14) break;
            std::memcpy(&v, r.body + 6, 8);
            if (r.type == 16 && (U16(r.body + 12) & 0x7FF0) == 0x7FF0) {
              if (U16(r.body + 10) == 3) result = putNumber(SHORT(U16(r.body + 6)), true);
              break;  // else the text record after it gives the value
            }
            result = putNumber(v, false);
            break;
          case 15:
          case 51: result = putText(BookLabel(r)); break;
          default: break;
        }
        if (result == 1)
          result = 0;
        else if (result)
          result = ReportError(t, result);
      }
      if (result) return false;
      if (reading) {
        steps.percent = LONG(done * 100 / cellCount);
      } else {
        steps.captionId = 19060;  // writing the records
        steps.percent = 100;
      }
      return true;
    };
    if (WORD e = RunSteps(t, steps)) result = e;
  }
  batch.Close();
  if (cur) Engine().closeCursor(&cur);
  if (result && created) Engine().deleteTable(db, tableFull, driver);
  Engine().closeDatabase(&db);
  return result;
}

}  // namespace xfer
