// The spreadsheet conversion: a cell range of an Excel worksheet (BIFF3, BIFF4) or workbook
// (BIFF5, BIFF8) turned into delimited text, which the delimited import then reads; numbers
// from NUMBER, RK and MULRK cells, texts from labels and the shared strings, formulas by their
// cached results, and dates by the format of the cell's XF.
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "excel.h"
#include "vrplat/hostpath.h"

namespace xfer {

namespace {

double F64(const BYTE* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}
double RkValue(DWORD rk) {
  double v;
  if (rk & 2) {
    v = double(int32_t(rk) >> 2);
  } else {
    const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

// Letters of a page or column index: A .. Z, then AA (26) .. IV (255).
bool ReadLetters(const std::string& s, unsigned* out) {
  if (s.empty() || s.size() > 2) return false;
  unsigned v[2];
  for (size_t i = 0; i < s.size(); ++i) {
    const int c = std::toupper((unsigned char)s[i]);
    if (c < 'A' || c > 'Z') return false;
    v[i] = unsigned(c - 'A');
  }
  *out = s.size() == 1 ? v[0] : (v[0] + 1) * 26 + v[1];
  return true;
}

// One reference: [page ":"] column letters, row digits.
bool ReadReference(const std::string& ref, unsigned* page, unsigned* col, unsigned* row) {
  size_t digits = ref.size();
  while (digits > 0 && std::isdigit((unsigned char)ref[digits - 1])) --digits;
  if (digits == ref.size()) return false;
  const std::string number = ref.substr(digits);
  if (number.size() > 6 || (number.size() > 1 && number[0] == '0')) return false;
  const unsigned r = unsigned(std::atoi(number.c_str()));
  if (r == 0) return false;
  std::string letters = ref.substr(0, digits);
  *page = 0;
  const size_t colon = letters.find(':');
  if (colon != std::string::npos) {
    if (!ReadLetters(letters.substr(0, colon), page)) return false;
    letters = letters.substr(colon + 1);
  }
  if (!ReadLetters(letters, col)) return false;
  *row = r - 1;
  return true;
}

}  // namespace

WORD ParseFilterRange(const char* text, FilterRange* out) {
  std::string t = text ? text : "";
  const size_t comma = t.find(',');
  if (comma != std::string::npos) t.resize(comma);
  size_t sep = t.find('.');
  if (sep == std::string::npos) sep = t.find(':');
  // A colon that is a page prefix (A:A1..) is no separator: the separator is the first '.'
  // or, without one, the colon between the references.
  if (sep == std::string::npos) {
    if (2 * t.size() >= 254) return 36609;
    t = t + "." + t;
    sep = t.size() / 2;
  }
  std::string first = t.substr(0, sep);
  std::string second = t.substr(sep + 1);
  if (t[sep] == '.' && !second.empty() && second[0] == '.') second = second.substr(1);
  FilterRange r;
  unsigned p1, c1, r1, p2, c2, r2;
  if (!ReadReference(first, &p1, &c1, &r1) || !ReadReference(second, &p2, &c2, &r2)) return 36609;
  r.firstPage = std::min(p1, p2), r.lastPage = std::max(p1, p2);
  r.firstCol = std::min(c1, c2), r.lastCol = std::max(c1, c2);
  r.firstRow = std::min(r1, r2), r.lastRow = std::max(r1, r2);
  *out = r;
  return 0;
}

namespace {

// Whether a number format shows a date: built-in date formats, or a format text with day,
// month-with-day or year codes outside quotes, escapes and brackets.
bool IsDateFormat(unsigned index, const std::string* text) {
  if (!text)
    return (index >= 14 && index <= 17) || index == 22 || (index >= 27 && index <= 36) || (index >= 50 && index <= 58);
  bool quoted = false, bracket = false;
  for (size_t i = 0; i < text->size(); ++i) {
    const char c = (*text)[i];
    if (quoted) {
      quoted = c != '"';
      continue;
    }
    if (bracket) {
      bracket = c != ']';
      continue;
    }
    if (c == '"')
      quoted = true;
    else if (c == '[')
      bracket = true;
    else if (c == '\\' || c == '_' || c == '*')
      ++i;
    else if (c == 'd' || c == 'D' || c == 'y' || c == 'Y')
      return true;
  }
  return false;
}

// The engine's day number as text in the engine's date format, with four-digit years.
std::string DateText(LONG day, const ZqeDateFormat& f) {
  // Day 1 is 1 January of the year 1 (proleptic Gregorian); day 719,163 is 1 January 1970.
  const long z = long(day) - 719163 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char ms[16], ds[16], ys[16];
  std::snprintf(ms, sizeof ms, f.monthLeadingZero ? "%02ld" : "%ld", m);
  std::snprintf(ds, sizeof ds, f.dayLeadingZero ? "%02ld" : "%ld", d);
  std::snprintf(ys, sizeof ys, "%ld", y);
  const std::string sep = f.separator[0] ? std::string(f.separator, strnlen(f.separator, 3)) : "/";
  switch (f.order) {
    case 1: return std::string(ds) + sep + ms + sep + ys;
    case 2: return std::string(ys) + sep + ms + sep + ds;
    default: return std::string(ms) + sep + ds + sep + ys;
  }
}

}  // namespace

std::string CellGrid::Quote(std::string s) const {
  for (char& c : s)
    if (c == 0) c = ' ';
  if (!delimiter) return s;
  std::string q(1, delimiter);
  for (char c : s) {
    q += c;
    if (c == delimiter) q += c;
  }
  q += delimiter;
  return q;
}

std::string CellGrid::NumberText(double v, bool isDate) const {
  if (!std::isfinite(v)) return "";
  if (isDate && v >= 1 && v < 2958466) return DateText(LONG(std::floor(v)) + 693594, date);
  char text[48];
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", v);
  else
    std::snprintf(text, sizeof text, "%.15g", v);
  std::string s = text;
  if (decimal != '.')
    for (char& c : s)
      if (c == '.') c = decimal;
  return s;
}

void CellGrid::Put(int page, unsigned row, unsigned col, const std::string& text) {
  if (page < 0 || unsigned(page) < range.firstPage || unsigned(page) > range.lastPage || row < range.firstRow ||
      row > range.lastRow || col < range.firstCol || col > range.lastCol)
    return;
  std::vector<Row>& rows = cells[unsigned(page)];
  const size_t r = row - range.firstRow, c = col - range.firstCol;
  if (rows.size() <= r) rows.resize(r + 1);
  if (rows[r].size() <= c) rows[r].resize(c + 1);
  rows[r][c] = text;
}

// The range as lines: rows up to the last used one, columns up to the last used one.
std::string CellGrid::Lines(char separator) const {
  size_t width = 1;
  for (auto& [pg, rows] : cells)
    for (const Row& r : rows) width = std::max(width, r.size());
  std::string out;
  for (auto& [pg, rows] : cells)
    for (const Row& r : rows) {
      for (size_t c = 0; c < width; ++c) {
        if (c) out += separator;
        if (c < r.size()) out += r[c];
      }
      out += "\r\n";
    }
  return out;
}

namespace {

// The bodies of a record and the CONTINUE records after it, read as one string of bytes where
// character data that crosses into a new piece starts with a fresh option byte there.
struct Pieces {
  std::vector<std::pair<const BYTE*, size_t>> parts;
  size_t part = 0, at = 0;
  bool More(size_t n) const {
    size_t left = 0;
    for (size_t k = part; k < parts.size() && left < n; ++k) left += parts[k].second - (k == part ? at : 0);
    return left >= n;
  }
  bool Next() {
    while (part < parts.size() && at >= parts[part].second) ++part, at = 0;
    return part < parts.size();
  }
  bool Byte(BYTE* b) {
    if (!Next()) return false;
    *b = parts[part].first[at++];
    return true;
  }
  bool Word(unsigned* v) {
    BYTE a, b;
    if (!Byte(&a) || !Byte(&b)) return false;
    *v = unsigned(a) | unsigned(b) << 8;
    return true;
  }
  bool Skip(size_t n) {
    while (n > 0) {
      if (!Next()) return false;
      const size_t step = std::min(n, parts[part].second - at);
      at += step, n -= step;
    }
    return true;
  }
  // A BIFF8 string: count, options, characters (8 or 16 bits), rich runs and extension skipped.
  bool String(std::string& s) {
    unsigned count;
    BYTE options;
    if (!Word(&count) || !Byte(&options)) return false;
    unsigned runs = 0;
    DWORD ext = 0;
    if (options & 8)
      if (!Word(&runs)) return false;
    if (options & 4) {
      unsigned lo, hi;
      if (!Word(&lo) || !Word(&hi)) return false;
      ext = DWORD(lo) | DWORD(hi) << 16;
    }
    s.clear();
    bool wide = options & 1;
    for (unsigned i = 0; i < count; ++i) {
      if (part < parts.size() && at >= parts[part].second && part + 1 < parts.size()) {
        // Characters continued in the next piece take its option byte.
        ++part, at = 0;
        BYTE o;
        if (!Byte(&o)) return false;
        wide = o & 1;
      }
      unsigned c;
      if (wide) {
        if (!Word(&c)) return false;
      } else {
        BYTE b;
        if (!Byte(&b)) return false;
        c = b;
      }
      s += c < 256 ? char(c) : '?';
    }
    return Skip(size_t(runs) * 4) && Skip(ext);
  }
};

// A BIFF8 string inside one record body; false when it runs past the body.
bool Biff8Text(const BYTE* p, size_t n, std::string& s) {
  Pieces one;
  one.parts.push_back({p, n});
  return one.String(s);
}

struct Converter : CellGrid {
  const BYTE* data = nullptr;
  size_t size = 0;
  bool workbook = false;  // a compound file's stream, with BOUNDSHEET records in its globals
  std::vector<std::string> shared;
  std::vector<unsigned> xfFormat;
  std::map<unsigned, std::string> formats;
  unsigned implicitFormats = 0;
  std::vector<DWORD> visibleSheets;  // BOF positions of the worksheets, in page order
  unsigned biff = 0;                 // 3, 4, 5 or 8 of the substream in hand

  std::string Number(double v, unsigned xf) const {
    const unsigned fmt = xf < xfFormat.size() ? xfFormat[xf] : 0;
    auto f = formats.find(fmt);
    return NumberText(v, IsDateFormat(fmt, f == formats.end() ? nullptr : &f->second));
  }
  // A text of a BIFF3-BIFF5 record: a 16-bit length, then 8-bit characters.
  bool OldText(const BYTE* p, size_t n, std::string& s) const {
    if (n < 2) return false;
    const unsigned len = U16(p);
    if (2 + size_t(len) > n) return false;
    s.assign(reinterpret_cast<const char*>(p + 2), len);
    return true;
  }
  bool Text(const BYTE* p, size_t n, std::string& s) const { return biff == 8 ? Biff8Text(p, n, s) : OldText(p, n, s); }

  WORD Run(std::string& out, char separator) {
    size_t pos = 0;
    int page = -1;       // the page of the substream in hand; -1: not a worksheet of the range
    int sheetsSeen = 0;  // plain files: worksheet substreams so far
    bool pendingString = false;
    unsigned pendRow = 0, pendCol = 0;
    bool sawBof = false;
    while (pos + 4 <= size) {
      const unsigned type = U16(data + pos), length = U16(data + pos + 2);
      const size_t at = pos;
      if (pos + 4 + length > size) break;  // a cut record ends the stream
      const BYTE* b = data + pos + 4;
      pos += 4 + length;
      if (!sawBof) {
        if (type != 0x0209 && type != 0x0409 && type != 0x0809) return 36648;
        sawBof = true;
      }
      switch (type) {
        case 0x0209:
        case 0x0409:
        case 0x0809: {
          const unsigned kind = length >= 4 ? U16(b + 2) : 0x10;
          biff = type == 0x0209 ? 3 : type == 0x0409 ? 4 : (length >= 2 && U16(b) == 0x0600) ? 8 : 5;
          page = -1;
          if (kind != 0x0010) break;  // globals, charts, macro sheets
          if (workbook) {
            auto f = std::find(visibleSheets.begin(), visibleSheets.end(), DWORD(at));
            page = f == visibleSheets.end() ? -1 : int(f - visibleSheets.begin());
          } else {
            page = sheetsSeen++;
            // The formats and XFs of a plain worksheet are its own.
            xfFormat.clear();
            formats.clear();
            implicitFormats = 0;
          }
          break;
        }
        case 0x000A: page = -1; break;
        case 0x002F: return 36614;
        case 0x0085:
          if (workbook && length >= 6 && !(U16(b + 4) & 0x030F)) visibleSheets.push_back(U32(b));
          break;
        case 0x001E:
        case 0x041E: {
          std::string text;
          unsigned index = implicitFormats++;
          if (biff == 8 && length >= 2) {
            index = U16(b);
            Biff8Text(b + 2, length - 2, text);
          } else if (biff == 5 && length >= 3) {
            index = U16(b);
            text.assign(reinterpret_cast<const char*>(b + 3), std::min<size_t>(b[2], length - 3));
          } else if (biff == 4 && length >= 3) {
            text.assign(reinterpret_cast<const char*>(b + 3), std::min<size_t>(b[2], length - 3));
          } else if (length >= 1) {
            text.assign(reinterpret_cast<const char*>(b + 1), std::min<size_t>(b[0], length - 1));
          }
          formats[index] = text;
          break;
        }
        case 0x0243:
        case 0x0443:
          if (length >= 2) xfFormat.push_back(b[1]);
          break;
        case 0x00E0:
          if (length >= 4) xfFormat.push_back(U16(b + 2));
          break;
        case 0x00FC: {
          Pieces p;
          p.parts.push_back({b, length});
          size_t next = pos;
          while (next + 4 <= size && U16(data + next) == 0x003C) {
            const unsigned l = U16(data + next + 2);
            if (next + 4 + l > size) break;
            p.parts.push_back({data + next + 4, l});
            next += 4 + l;
          }
          pos = next;
          unsigned lo, hi, ulo, uhi;
          if (!p.Word(&lo) || !p.Word(&hi) || !p.Word(&ulo) || !p.Word(&uhi)) break;
          const DWORD unique = DWORD(ulo) | DWORD(uhi) << 16;
          shared.clear();
          std::string s;
          for (DWORD k = 0; k < unique && p.String(s); ++k) shared.push_back(s);
          break;
        }
        case 0x0203:
          if (length >= 14) Put(page, U16(b), U16(b + 2), Number(F64(b + 6), U16(b + 4)));
          break;
        case 0x027E:
          if (length >= 10) Put(page, U16(b), U16(b + 2), Number(RkValue(U32(b + 6)), U16(b + 4)));
          break;
        case 0x00BD:
          if (length >= 6) {
            const unsigned row = U16(b), first = U16(b + 2);
            const unsigned n = (length - 6) / 6;
            for (unsigned k = 0; k < n; ++k)
              Put(page, row, first + k, Number(RkValue(U32(b + 4 + 6 * k + 2)), U16(b + 4 + 6 * k)));
          }
          break;
        case 0x0204:
        case 0x00D6: {
          std::string s;
          if (length >= 6 && Text(b + 6, length - 6, s)) Put(page, U16(b), U16(b + 2), Quote(s));
          break;
        }
        case 0x00FD:
          if (length >= 10) {
            const DWORD k = U32(b + 6);
            Put(page, U16(b), U16(b + 2), k < shared.size() ? Quote(shared[k]) : std::string());
          }
          break;
        case 0x0205:
          if (length >= 8 && b[7] == 0) Put(page, U16(b), U16(b + 2), b[6] ? "1" : "0");
          break;
        case 0x0006:
        case 0x0206:
        case 0x0406:
          if (length >= 14) {
            const unsigned row = U16(b), col = U16(b + 2);
            if (U16(b + 12) == 0xFFFF) {
              if (b[6] == 0) {
                pendingString = true, pendRow = row, pendCol = col;
              } else if (b[6] == 1) {
                Put(page, row, col, b[8] ? "1" : "0");
              }
            } else {
              Put(page, row, col, Number(F64(b + 6), U16(b + 4)));
            }
          }
          continue;  // the pending string stays for the next record
        case 0x0207:
          if (pendingString) {
            std::string s;
            if (Text(b, length, s)) Put(page, pendRow, pendCol, Quote(s));
          }
          break;
        default: break;
      }
      pendingString = false;
    }
    if (!sawBof) return BDTERR_READFILE;
    out = Lines(separator);
    return 0;
  }
};

}  // namespace

WORD ConvertBiffBytes(const BYTE* data, size_t size, bool workbookStream, const FilterRange& range, char separator,
                      char delimiter, char decimal, const ZqeDateFormat* dates, std::string& out) {
  Converter c;
  c.data = data;
  c.size = size;
  c.workbook = workbookStream;
  c.range = range;
  c.delimiter = delimiter;
  c.decimal = decimal ? decimal : '.';
  c.date.separator[0] = '/';
  c.date.fourDigitYear = 1;
  if (dates) c.date = *dates;
  return c.Run(out, separator);
}

namespace {

// A cell text of a workbook's sheet (Sheet2!B3) in page letters (B:B3); other texts unchanged.
// Sheets are looked for by exact name, then without case.
std::string PageLettersOf(TRANSINFO* t, const std::string& cell) {
  const size_t bang = cell.find('!');
  if (bang == std::string::npos) return cell;
  const std::string sheet = cell.substr(0, bang);
  int page = -1;
  for (int k = 0; k < 256 && page < 0; ++k)
    if (sheet == t->PageNames[k]) page = k;
  for (int k = 0; k < 256 && page < 0 && t->PageNames[k][0]; ++k)
    if (strcasecmp(sheet.c_str(), t->PageNames[k]) == 0) page = k;
  if (page < 0) return cell;
  return ExcelColumnLetters(unsigned(page)) + ":" + cell.substr(bang + 1);
}

}  // namespace

namespace {

// The used area of each page of a worksheet or workbook: pages with cells, in order.
struct PageArea {
  unsigned page, firstRow, lastRow, firstCol, lastCol;
};
void PageAreas(const CellGrid& g, std::vector<PageArea>& areas) {
  for (auto& [page, rows] : g.cells) {
    PageArea a{page, 65535, 0, 255, 0};
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t k = 0; k < rows[r].size(); ++k)
        if (!rows[r][k].empty()) {
          a.firstRow = std::min(a.firstRow, unsigned(r)), a.lastRow = std::max(a.lastRow, unsigned(r));
          a.firstCol = std::min(a.firstCol, unsigned(k)), a.lastCol = std::max(a.lastCol, unsigned(k));
        }
    if (a.firstRow <= a.lastRow) areas.push_back(a);
  }
}

// The cells of the grid's range from a file's bytes by the conversion kind: 1020 Excel (the
// record stream of a compound file when `stream` is set), 845 a notebook's records.
WORD FillGrid(const std::string& bytes, WORD kind, LONG stream, CellGrid& g) {
  if (kind == 845) return NotebookCells(bytes, g);
  Converter c;
  c.data = reinterpret_cast<const BYTE*>(bytes.data());
  c.size = bytes.size();
  c.workbook = stream != 0;
  c.range = g.range;
  c.delimiter = g.delimiter;
  c.decimal = g.decimal;
  c.date = g.date;
  std::string text;
  const WORD r = c.Run(text, 7);
  g.cells = std::move(c.cells);
  return r;
}

// The settings of a conversion for the record: its delimiter and decimal sign, and the
// engine's date format.
void GridSettings(const TRANSINFO* t, CellGrid& g) {
  g.delimiter = t->Delimiter;
  g.decimal = t->Decimal ? t->Decimal : '.';
  g.date.separator[0] = '/';
  g.date.fourDigitYear = 1;
  ZqeDateFormat dates{};
  if (Engine().getDateFormat(&dates) == 0) g.date = dates;
}

std::string RangeText(bool pages, unsigned p0, unsigned c0, unsigned r0, unsigned p1, unsigned c1, unsigned r1) {
  if (!pages)
    return ExcelColumnLetters(c0) + std::to_string(r0 + 1) + ":" + ExcelColumnLetters(c1) + std::to_string(r1 + 1);
  return ExcelColumnLetters(p0) + ":" + ExcelColumnLetters(c0) + std::to_string(r0 + 1) + ".." +
         ExcelColumnLetters(p1) + ":" + ExcelColumnLetters(c1) + std::to_string(r1 + 1);
}

}  // namespace

WORD ScanSpreadsheetRanges(TRANSINFO* t, WORD kind) {
  if (kind != 1020 && kind != 845) return ReportError(t, ZQE_NOTBUILT);  // other kinds have no converter here
  char full[MAX_PATH + 1];
  std::string bytes;
  LONG stream = 0;
  CellGrid g;
  g.range.lastPage = 255, g.range.lastRow = 65535, g.range.lastCol = 255;
  GridSettings(t, g);
  if (ResolveFileName(t, t->FileName, full) || LoadSpreadsheet(full, bytes, &stream) ||
      FillGrid(bytes, kind, stream, g))
    return ReportError(t, BDTERR_FIELDDESCS);
  std::vector<PageArea> areas;
  PageAreas(g, areas);
  const bool pages = stream != 0 || kind == 845;
  if (t->RangeList) BdtCleanUpLinkedList(nullptr, t);
  RangeNode* tail = nullptr;
  auto add = [&](const std::string& label, const std::string& text) -> bool {
    auto* n = static_cast<RangeNode*>(fastmalloc(sizeof(RangeNode)));
    if (!n) return false;
    std::memset(n, 0, sizeof *n);
    std::snprintf(n->label, sizeof n->label, "%s", label.c_str());
    const size_t dots = text.find("..");
    if (dots != std::string::npos) {
      std::snprintf(n->fromCell, sizeof n->fromCell, "%s", text.substr(0, dots).c_str());
      std::snprintf(n->toCell, sizeof n->toCell, "%s", text.substr(dots + 2).c_str());
    }
    if (tail) {
      tail->next = n;
      n->prev = tail;
    } else {
      t->RangeList = n;
    }
    tail = n;
    return true;
  };
  char whole[64] = "", page[64] = "";
  APloadStringA(nullptr, 19067, whole, sizeof whole);
  APloadStringA(nullptr, 19068, page, sizeof page);
  PageArea all{0, 65535, 0, 255, 0};
  for (const PageArea& a : areas) {
    all.firstRow = std::min(all.firstRow, a.firstRow), all.lastRow = std::max(all.lastRow, a.lastRow);
    all.firstCol = std::min(all.firstCol, a.firstCol), all.lastCol = std::max(all.lastCol, a.lastCol);
  }
  if (areas.empty()) all = PageArea{0, 0, 0, 0, 0};
  const unsigned lastPage = areas.empty() ? 0 : areas.back().page;
  if (!add(whole[0] ? whole : "<Spreadsheet>",
           RangeText(pages, 0, all.firstCol, all.firstRow, lastPage, all.lastCol, all.lastRow)))
    return BDTERR_NOMEMORY;
  for (const PageArea& a : areas) {
    if (!pages) break;
    // The page's letters over the blanks of the label, after the one that parts them from
    // the word: <Spreadsheet A >, <Spreadsheet AA>.
    std::string label = page[0] ? page : "<Spreadsheet   >";
    const size_t blank = label.find("   ");
    const std::string letters = ExcelColumnLetters(a.page);
    if (blank != std::string::npos) label.replace(blank + 1, letters.size(), letters);
    if (!add(label, RangeText(true, a.page, a.firstCol, a.firstRow, a.page, a.lastCol, a.lastRow)))
      return BDTERR_NOMEMORY;
  }
  RangeNode* first;
  std::memcpy(&first, &t->RangeList, sizeof first);
  std::snprintf(t->SSFromCell, sizeof t->SSFromCell, "%s", first->fromCell);
  std::snprintf(t->SSToCell, sizeof t->SSToCell, "%s", first->toCell);
  return 0;
}

WORD ConvertSpreadsheetToText(TRANSINFO* t, const char* outName, WORD kind) {
  if (kind != 1020 && kind != 845) return ReportError(t, ZQE_NOTBUILT);
  char full[MAX_PATH + 1];
  std::string bytes;
  LONG stream = 0;
  if (ResolveFileName(t, t->FileName, full) || LoadSpreadsheet(full, bytes, &stream))
    return ReportError(t, BDTERR_FIELDDESCS);
  const std::string requested = std::string(t->SSFromCell) + ".." + t->SSToCell;
  CellGrid g;
  if (WORD r = ParseFilterRange(requested.c_str(), &g.range)) return r;
  GridSettings(t, g);
  if (FillGrid(bytes, kind, stream, g)) return BDTERR_READFILE;
  const std::string text = g.Lines(7);
  BdtFile* f = FileCreate(outName, FILE_ATTRIBUTE_NORMAL);
  if (!f) return BDTERR_READFILE;
  const bool ok = FileWrite(f, text.data(), DWORD(text.size())) == text.size();
  FileClose(f);
  return ok ? 0 : BDTERR_READFILE;
}

WORD ConvertedImport(TRANSINFO* t) {
  const WORD kind = t->FileType == 32 ? 845 : 1020;
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  std::string bytes;
  LONG stream = 0;
  if (WORD r = LoadSpreadsheet(full, bytes, &stream)) return ReportError(t, r);
  const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
  // Sheet names of a workbook's range need the workbook's pages.
  if (kind == 1020 && (std::strchr(t->SSFromCell, '!') || std::strchr(t->SSToCell, '!')) && !t->PageNames[0][0]) {
    TRANSINFO probe = *t;
    probe.RangeList = nullptr;
    probe.FileType = stream ? stream : t->FileType;
    ScanWorkbookBytes(&probe, data, bytes.size(), probe.FileType);
    std::memcpy(t->PageNames, probe.PageNames, sizeof t->PageNames);
    BdtCleanUpLinkedList(nullptr, &probe);
  }
  const std::string requested = PageLettersOf(t, t->SSFromCell) + ".." + PageLettersOf(t, t->SSToCell);
  CellGrid g;
  if (WORD r = ParseFilterRange(requested.c_str(), &g.range)) return r;
  GridSettings(t, g);
  if (WORD r = FillGrid(bytes, kind, stream, g)) return ReportError(t, r);
  const std::string text = g.Lines(7);
  // The text goes to a private temporary file of its own, removed on every path.
  std::string folder;
  char tempDos[MAX_PATH + 1] = "";
  GetTempPathA(sizeof tempDos, tempDos);
  if (!vrplat::HostPathOf(tempDos, folder)) folder = "/tmp";
  std::string pattern = folder + "/VdlCvtXXXXXX.txt";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) return ReportError(t, BDTERR_READFILE);
  const std::string hostName = name.data();
  bool written = true;
  for (size_t at = 0; at < text.size() && written;) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n <= 0)
      written = false;
    else
      at += size_t(n);
  }
  close(fd);
  if (!written) {
    unlink(hostName.c_str());
    return ReportError(t, 36625);
  }
  char savedName[sizeof t->FileName];
  std::memcpy(savedName, t->FileName, sizeof savedName);
  const LONG savedType = t->FileType;
  const char savedSeparator = t->Separator;
  std::snprintf(t->FileName, sizeof t->FileName, "%s", vrplat::DosPathOf(hostName).c_str());
  t->FileType = BDT_DELIMITED;
  t->Separator = 7;
  WORD r = DelimitedImport(t);
  unlink(hostName.c_str());
  std::memcpy(t->FileName, savedName, sizeof savedName);
  t->FileType = savedType;
  t->Separator = savedSeparator;
  return r;
}

}  // namespace xfer
