// The readers of the conversion filters: the cells of a range of an Excel worksheet (BIFF3,
// BIFF4) or workbook (BIFF5, BIFF8) and of a notebook's records, as the delimited text the
// filters write. Excel numbers come from NUMBER, RK and MULRK cells, texts from labels and the
// shared strings, formulas by their cached results, and dates by the format of the cell's XF.
#include <gsf/gsf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "maker/sklk110.h"
#include "vrplat/compoundfile.h"
#include "vrplat/lebytes.h"

namespace sklk {

namespace {

inline unsigned U16(const BYTE* p) { return vrplat::le::Get16(p); }
inline DWORD U32(const BYTE* p) { return vrplat::le::Get32(p); }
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

// A day number as text in the grid's date style, with four-digit years.
std::string DateText(long day, const CellGrid& f) {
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
  std::snprintf(ms, sizeof ms, f.monthZero ? "%02ld" : "%ld", m);
  std::snprintf(ds, sizeof ds, f.dayZero ? "%02ld" : "%ld", d);
  std::snprintf(ys, sizeof ys, "%ld", y);
  const std::string& sep = f.dateSeparator;
  switch (f.dateOrder) {
    case 1: return std::string(ds) + sep + ms + sep + ys;
    case 2: return std::string(ys) + sep + ms + sep + ds;
    default: return std::string(ms) + sep + ds + sep + ys;
  }
}

}  // namespace

std::string CellGrid::Quote(const std::string& s) const {
  if (!quote) return s;
  std::string q(1, quote);
  for (char c : s) {
    q += c;
    if (c == quote) q += c;
  }
  q += quote;
  return q;
}

std::string CellGrid::NumberText(double v, bool isDate) const {
  if (!std::isfinite(v)) return "";
  if (isDate && v >= 1 && v < 2958466) {
    // In a workbook's calendar day 60 is 29 February 1900, a day the year had not: the days
    // before it are counted one higher than the days they are, and it is read as the 28th.
    const long day = long(std::floor(v));
    return DateText(day + 693594 + (leapDay1900 && day < 60 ? 1 : 0), *this);
  }
  // Whole numbers below 10^15 in all their digits, others in the shortest text that reads
  // back as the same double: with a point from 0.0001 up to 10^15, else with an exponent.
  char text[48];
  size_t n = 0;
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    n = size_t(std::snprintf(text, sizeof text, "%.0f", v));
  } else {
    const bool plain = std::fabs(v) >= 1e-4 && std::fabs(v) < 1e15;
    const auto written = std::to_chars(text, text + sizeof text, v,
                                       plain ? std::chars_format::fixed : std::chars_format::scientific);
    n = written.ec == std::errc() ? size_t(written.ptr - text) : 0;
  }
  std::string s(text, n);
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

// Unicode characters in UTF-8 (a lone half of a pair as U+FFFD).
std::string Utf8Of(const std::u16string& u) {
  if (u.empty()) return "";
  std::string s(u.size() * 3, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, u.data(), int(u.size()), s.data(), int(s.size()), nullptr, nullptr);
  s.resize(n > 0 ? size_t(n) : 0);
  return s;
}

// Characters of the system's character set in UTF-8.
std::string Utf8OfAnsi(const char* p, size_t n) {
  std::u16string u(n, u'\0');
  const int k = n ? MultiByteToWideChar(CP_ACP, 0, p, int(n), u.data(), int(n)) : 0;
  u.resize(k > 0 ? size_t(k) : 0);
  return Utf8Of(u);
}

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
    std::u16string u;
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
      u += char16_t(c);
    }
    s = Utf8Of(u);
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
    s = Utf8OfAnsi(reinterpret_cast<const char*>(p + 2), len);
    return true;
  }
  bool Text(const BYTE* p, size_t n, std::string& s) const { return biff == 8 ? Biff8Text(p, n, s) : OldText(p, n, s); }

  WORD Run() {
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
    return sawBof ? WORD(0) : WORD(36624);
  }
};

}  // namespace

WORD ExcelCells(const BYTE* data, size_t size, bool workbook, CellGrid& g) {
  Converter c;
  static_cast<CellGrid&>(c) = g;
  c.data = data;
  c.size = size;
  c.workbook = workbook;
  c.leapDay1900 = true;
  const WORD r = c.Run();
  g.cells = std::move(c.cells);
  g.utf8 = true;
  return r;
}

bool NextNotebookRecord(const std::string& bytes, size_t* pos, NotebookRecord* r) {
  bool skipping = false;
  while (true) {
    if (*pos + 4 > bytes.size()) return false;
    const BYTE* p = reinterpret_cast<const BYTE*>(bytes.data()) + *pos;
    r->type = U16(p);
    r->length = U16(p + 2);
    if (*pos + 4 + r->length > bytes.size()) return false;
    r->body = p + 4;
    *pos += 4 + r->length;
    if (r->type == 603 || r->type == 901) {
      skipping = true;
      continue;
    }
    if (skipping && (r->type == 604 || (r->type >= 801 && r->type <= 1000))) continue;
    if (r->length > 16384) r->type = r->length = 0;
    return true;
  }
}

WORD NotebookCells(const std::string& bytes, CellGrid& g) {
  size_t pos = 0;
  NotebookRecord r;
  if (!NextNotebookRecord(bytes, &pos, &r) || r.type != 0) return 36613;
  std::vector<WORD> styles;
  while (NextNotebookRecord(bytes, &pos, &r)) {
    if (r.type == 206 && r.length >= 1) {
      styles.push_back(r.body[0]);
      continue;
    }
    // Cells: column, page, row, style, value.
    if (!((r.type >= 12 && r.type <= 16) || r.type == 51) || r.length < 6) continue;
    const int page = r.body[1];
    const unsigned col = r.body[0], row = U16(r.body + 2);
    const unsigned style = U16(r.body + 4);
    const unsigned code = style > 7 && style / 8 - 1 < styles.size() ? styles[style / 8 - 1] : 0;
    const unsigned kind = code & 0xF0, sub = code & 0x0F;
    const bool date = code && (kind == 0x00 || kind == 0x60 || kind == 0x70) && sub >= 5 && sub <= 9;
    double v = 0;
    switch (r.type) {
      case 13:
        if (r.length >= 8) g.Put(page, row, col, g.NumberText(SHORT(U16(r.body + 6)), date));
        break;
      case 14:
      case 16:
        if (r.length < 14) break;
        std::memcpy(&v, r.body + 6, 8);
        if (r.type == 16 && (U16(r.body + 12) & 0x7FF0) == 0x7FF0) {
          // No numeric result: an integer in its first word, or the text record after it.
          if (U16(r.body + 10) == 3) g.Put(page, row, col, g.NumberText(SHORT(U16(r.body + 6)), false));
          break;
        }
        g.Put(page, row, col, g.NumberText(v, date));
        break;
      case 15:
      case 51:
        // A label's text after its prefix character.
        if (r.length >= 7)
          g.Put(page, row, col,
                g.Quote(std::string(reinterpret_cast<const char*>(r.body + 7),
                                    strnlen(reinterpret_cast<const char*>(r.body + 7), r.length - 7))));
        else
          g.Put(page, row, col, g.Quote(""));
        break;
      default: break;
    }
  }
  return 0;
}

bool IsCompoundFile(const std::string& bytes) {
  static const unsigned char kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kCompound, 8) == 0;
}

namespace {

// Reads a whole stream of an open compound file.
bool ReadStream(GsfInfile* storage, const char* name, std::string& bytes) {
  GsfInput* in = gsf_infile_child_by_name(storage, name);
  if (!in) return false;
  bytes.clear();
  gsf_off_t size = gsf_input_size(in);
  bool ok = size >= 0;
  while (ok && size > 0) {
    size_t n = size_t(std::min<gsf_off_t>(size, 65536));
    const guint8* p = gsf_input_read(in, n, nullptr);
    if (!p) {
      ok = false;
      break;
    }
    bytes.append(reinterpret_cast<const char*>(p), n);
    size -= gsf_off_t(n);
  }
  g_object_unref(in);
  return ok;
}

// The first of the named streams that a compound file in memory has, and its index.
int FirstStream(const std::string& bytes, std::initializer_list<const char*> names, std::string& stream) {
  // A directory past the bounds that libgsf's walk of it takes is not given to it.
  if (!IsCompoundFile(bytes) ||
      !vrplat::CompoundDirectoryFits(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
    return -1;
  GsfInput* mem = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), gsf_off_t(bytes.size()), FALSE);
  if (!mem) return -1;
  GsfInfile* storage = gsf_infile_msole_new(mem, nullptr);
  int found = -1;
  if (storage) {
    int k = 0;
    for (const char* name : names) {
      if (ReadStream(storage, name, stream)) {
        found = k;
        break;
      }
      ++k;
    }
    g_object_unref(storage);
  }
  g_object_unref(mem);
  return found;
}

}  // namespace

bool CompoundStream(const std::string& bytes, const char* name, std::string& stream) {
  return FirstStream(bytes, {name}, stream) == 0;
}

bool ExcelRecordStream(std::string& bytes, LONG* kind) {
  *kind = 0;
  if (!IsCompoundFile(bytes)) return true;
  // A "Book" stream (BIFF5) is taken before a "Workbook" stream (BIFF8).
  std::string stream;
  const int k = FirstStream(bytes, {"Book", "Workbook"}, stream);
  if (k < 0) return false;
  *kind = k == 0 ? 43 : 44;
  bytes.swap(stream);
  return true;
}

}  // namespace sklk
