// Excel workbooks read: the record stream of a plain worksheet file or of a compound file's
// "Book" or "Workbook" stream, the range scan that lists a workbook's sheets and defined names
// from its INDEX and ROW records, and the conversion of a cell range into delimited text.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "excel.h"
#include "vrplat/hostpath.h"

namespace xfer {

// Reads the whole file into bytes in 64 KB pieces, then hands it to RecordStreamOf, which works on
// the same string. Both outputs are reset first, so a file that cannot be opened leaves kind 0 and
// bytes empty.
WORD LoadSpreadsheet(const char* dosName, std::string& bytes, LONG* kind) {
  *kind = 0;
  bytes.clear();
  BdtFile* f = FileOpen(dosName, 0);
  if (!f) return BDTERR_CANTOPENFILE;
  char buffer[65536];
  DWORD n;
  while ((n = FileRead(f, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  FileClose(f);
  return RecordStreamOf(bytes, kind);
}

// Works on bytes in place and folds each failure of ExcelRecordStream into one code, so a file
// that opens but holds no usable stream looks to the caller like one that cannot be opened.
WORD RecordStreamOf(std::string& bytes, LONG* kind) {
  return sklk::ExcelRecordStream(bytes, kind) ? WORD(0) : WORD(BDTERR_CANTOPENFILE);
}

// Takes a column counted from 0: 0 gives "A", 25 "Z", 26 "AA" and 255 "IV". Two letters are the
// most it makes, which suffices up to column 701, "ZZ".
std::string ExcelColumnLetters(unsigned c) {
  const unsigned n = c + 1;
  std::string s;
  if (n <= 26) {
    s += char('A' + n - 1);
  } else {
    s += char('A' + (n - 1) / 26 - 1);
    s += char('A' + (n - 1) % 26);
  }
  return s;
}

// The row is printed as given, so callers pass it counted from 1, while the column counts from 0:
// sheet "Q1", row 3, column 27 gives "Q1!AB3". A null or empty sheet name leaves out the prefix.
std::string ExcelCellRefText(const char* sheet, unsigned row, unsigned column) {
  std::string s;
  if (sheet && *sheet) {
    s.assign(sheet, strnlen(sheet, 69));
    s += '!';
  }
  s += ExcelColumnLetters(column);
  s += std::to_string(row);
  return s;
}

// ---- The range scan ----------------------------------------------------------------------

namespace {

// The longest record body a stream holds (longer data goes on in CONTINUE records); an INDEX
// record of a sheet of 65,536 rows takes 8,208 bytes.
constexpr DWORD kLongestRecord = 8224;

// A sheet name of a workbook in the system's character set (a character it lacks is its
// default character): the name the user types for the sheet.
std::string AnsiOfUnicode(const std::u16string& wide) {
  // WideCharToMultiByte fails on a length of 0, so an empty name is answered before the call.
  if (wide.empty()) return "";
  char ansi[256] = "";
  // The length is passed, so the result carries no terminator of its own and n is the exact byte
  // count. A failed conversion, such as one that needs more than 255 bytes, returns 0 and gives an
  // empty name.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), ansi, sizeof ansi - 1, nullptr, nullptr);
  return std::string(ansi, n > 0 ? size_t(n) : 0);
}

// One listed sheet. The two cell references stay empty for a sheet whose INDEX has no entries.
struct SheetNode {
  std::string name;
  DWORD position = 0;  // of the sheet's BOF; 0 = not recorded
  std::string from, to;
};

// A reader over record bytes it does not own; they must outlive it. Globals has to run first,
// since it sets the BOF type, the sheets and the first INDEX. Every method that reads or seeks
// moves the one shared pos, so a row walk keeps its own place in nextRow.
struct Workbook {
  const BYTE* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  LONG kind = 0;  // the file type the layouts follow (43 BIFF5, 44 BIFF8, else by the transfer)
  unsigned bofType = 0;
  unsigned firstRow = 1, lastRow = 1;
  std::vector<SheetNode> sheets;
  // The number, from 1, of the sheet whose INDEX body now sits in index.
  unsigned current = 0;
  // basePosition is the offset of the latest 0x008F record and is added to each INDEX entry;
  // namePosition is where the defined names begin, 0 for none.
  DWORD basePosition = 0, namePosition = 0;
  BYTE index[kLongestRecord] = {};
  unsigned indexLength = 0, entries = 0;
  // The row walk.
  unsigned nextSheet = 0, lastSheet = 0, cursor = 0;
  // True while nextRow points just behind a ROW record, so that the walk may simply read on from
  // there.
  bool active = false;
  DWORD nextRow = 0;

  // One record into a body of kLongestRecord bytes: false at the end of the stream, on a
  // short record or one too long to be any.
  bool Read(unsigned* type, unsigned* length, BYTE* body) {
    if (pos + 4 > size) return false;
    *type = U16(data + pos);
    *length = U16(data + pos + 2);
    // Both limits are checked before the copy, so body cannot overrun and nothing past size is
    // read. On failure pos stays where it was.
    if (*length > kLongestRecord || pos + 4 + *length > size) return false;
    std::memcpy(body, data + pos + 4, *length);
    pos += 4 + *length;
    return true;
  }
  bool Seek(DWORD to) {
    // A position equal to size is accepted; the next Read then reports the end.
    if (to > size) return false;
    pos = to;
    return true;
  }
  bool Biff8() const { return kind == 44; }

  // Keeps the INDEX body for Entry and takes the row range from it. The record stores the first
  // row from 0 and the row after the last, so 0 and 10 become rows 1 to 10: only the first needs
  // one added.
  void TakeIndex(const BYTE* body, unsigned length) {
    std::memcpy(index, body, length);
    indexLength = length;
    if (Biff8()) {
      // The BIFF8 layout has 32-bit rows and 16 bytes ahead of the entries, so a body of 28 bytes
      // holds (28 - 16) / 4 = 3. The other layout has 16-bit rows and 12 bytes.
      entries = length >= 16 ? (length - 16) / 4 : 0;
      firstRow = length >= 12 ? (U32(body + 4) & 0xFFFF) + 1 : 1;
      lastRow = length >= 12 ? std::min<DWORD>(U32(body + 8), 65536) : 1;
    } else {
      entries = length >= 12 ? (length - 12) / 4 : 0;
      firstRow = length >= 8 ? U16(body + 4) + 1 : 1;
      lastRow = length >= 8 ? U16(body + 6) : 1;
    }
    // A stored first row of 65535 becomes 65536 above, wraps to 0 here and is then put back to 1,
    // so no reference names row 0.
    firstRow &= 0xFFFF;
    if (!firstRow) firstRow = 1;
    if (!lastRow) lastRow = 1;
    // Under the other BOF types the first four bytes of INDEX give the position of the names,
    // which replaces the one Globals noted from a NAME record.
    if (bofType != 0x0809 && length >= 4) namePosition = U32(body);
  }
  DWORD Entry(unsigned k) const {
    const unsigned at = (Biff8() ? 16 : 12) + 4 * k;
    // An entry beyond the stored body reads as 0, which NextRow passes over.
    return at + 4 <= indexLength ? U32(index + at) + basePosition : 0;
  }

  void AddSheet(const BYTE* body, unsigned length, LONG fileType) {
    SheetNode n;
    if (fileType == BDT_EXCEL4 || fileType == BDT_EXCEL5 || fileType == BDT_EXCEL95 || fileType == BDT_EXCEL97) {
      if (length < 7) return;
      // A sheet dropped here gets no number, so sheet numbers count only the kept ones.
      if (U16(body + 4) & 0x030F) return;  // hidden, or not a worksheet
      n.position = U32(body);
      const unsigned len = body[6];
      const unsigned from = fileType == BDT_EXCEL97 ? 8 : 7;
      // The name bytes really present; the declared length is cut to this, so a short record
      // yields a shorter name.
      const unsigned have = length > from ? length - from : 0;
      if (fileType == BDT_EXCEL97 && length >= 8) {
        // Characters of 8 bits are the first 256 of Unicode; of 16 bits, Unicode.
        std::u16string wide;
        const bool sixteen = body[7] & 1;
        for (unsigned k = 0; k < len && (sixteen ? 2 * k + 2 : k + 1) <= have; ++k)
          wide += char16_t(sixteen ? U16(body + from + 2 * k) : body[from + k]);
        n.name = AnsiOfUnicode(wide);
      } else {
        n.name.assign(reinterpret_cast<const char*>(body + from), std::min<unsigned>(len, have));
      }
    } else {
      if (length < 1) return;
      // These records hold only a length byte and the name. The position stays 0, which tells
      // SeekSheet to find the sheet by counting BOF records.
      n.name.assign(reinterpret_cast<const char*>(body + 1), std::min<unsigned>(body[0], length - 1));
    }
    sheets.push_back(n);
  }

  // The globals pass: 0, or 36624 / 36648 / 36614 / 36647.
  WORD Globals(LONG fileType) {
    BYTE body[kLongestRecord];
    unsigned type, length;
    pos = 0;
    if (!Read(&type, &length, body)) return BDTERR_READFILE;
    if (type != 0x0009 && type != 0x0209 && type != 0x0409 && type != 0x0809) return 36648;
    bofType = type;
    namePosition = 0;
    sheets.clear();
    bool haveIndex = false, haveFormats = false;
    while (true) {
      // Read moves pos past the record, so its start is noted beforehand for the positions kept
      // below.
      const size_t at = pos;
      if (!Read(&type, &length, body)) break;
      if (type == 0x0085) {
        AddSheet(body, length, fileType);
      } else if (type == 0x0018) {
        // Only the first NAME counts, because the names are later read as one run from there.
        if (!namePosition) namePosition = DWORD(at);
      } else if (type == 0x008F) {
        basePosition = DWORD(at);
      } else if (type == 0x002F) {
        // FILEPASS: the records after it are encrypted, so the scan gives up.
        return 36614;
      } else if (type == 0x001E || type == 0x041E) {
        // The inner loop reads one record too many to learn that the FORMAT run is over. Going
        // back to after lets the outer loop see that record, which may be the INDEX.
        size_t after = pos;
        while (Read(&type, &length, body) && (type == 0x001E || type == 0x041E)) after = pos;
        pos = after;
        haveFormats = true;
        // The pass ends once both the FORMAT run and an INDEX were met, in either order.
        if (haveIndex) break;
      } else if (type == 0x020B) {
        TakeIndex(body, length);
        haveIndex = true;
        if (haveFormats) break;
      }
    }
    // The INDEX just taken counts as that of sheet 1, so SeekSheet(1) returns at once.
    current = 1;
    return haveIndex ? 0 : 36647;
  }

  // Makes sheet n (from 1) current.
  WORD SeekSheet(unsigned n) {
    // The wanted INDEX is already loaded. pos is not moved, which does no harm because rows are
    // reached through absolute entries.
    if (n == current) return 0;
    if (n < 1 || n > sheets.size()) return 36647;
    SheetNode& node = sheets[n - 1];
    BYTE body[kLongestRecord];
    unsigned type, length;
    if (node.position) {
      if (!Seek(node.position)) return 36647;
    } else {
      // Counted from the start: the sheet begins after the (n + 1)-th BIFF4 BOF.
      pos = 0;
      unsigned bofs = 0;
      // The workbook's own BOF comes first, hence n + 1: for sheet 2 the loop stops after the
      // third.
      while (bofs < n + 1) {
        const size_t at = pos;
        if (!Read(&type, &length, body)) return BDTERR_READFILE;
        if (type == 0x008F) basePosition = DWORD(at);
        if (type == 0x0409) ++bofs;
      }
      node.position = basePosition;
    }
    while (true) {
      if (!Read(&type, &length, body)) return 36647;
      if (type == 0x0085) continue;
      if (type == 0x002F) return 36614;
      if (type == 0x020B) {
        TakeIndex(body, length);
        current = n;
        return 0;
      }
    }
  }

  // The row walk: 0 with a ROW record in body, 36624 when it is over.
  WORD NextRow(BYTE* body) {
    unsigned type, length;
    // ROW records of a block lie one behind the other, so the next one is tried first. Any other
    // record ends the run, and the walk goes back to the INDEX entries.
    if (active && Seek(nextRow) && Read(&type, &length, body) && type == 0x0208) {
      nextRow = DWORD(pos);
      return 0;
    }
    DWORD tried = 0;
    while (true) {
      while (cursor >= entries) {
        // Past the last sheet asked for, the walk is over. Callers take this code as the normal
        // end, not as a failure.
        if (nextSheet > lastSheet || nextSheet > std::max<size_t>(sheets.size(), 1)) return BDTERR_READFILE;
        if (!sheets.empty())
          if (WORD r = SeekSheet(nextSheet)) return r;
        ++nextSheet;
        cursor = 0;
        active = false;
        tried = 0;
      }
      const DWORD entry = Entry(cursor++);
      // Zero entries are unused slots, and one equal to the entry just tried would give the same
      // rows twice.
      if (entry == tried || entry == 0) continue;
      tried = entry;
      if (!Seek(entry) || !Read(&type, &length, body)) continue;
      // An entry may lead straight to a ROW or to a DBCELL, whose first four bytes are the
      // distance back to the block's first ROW: a DBCELL at 5000 holding 1200 leads to 3800.
      if (type == 0x00D7 && length >= 4) {
        const DWORD back = U32(body);
        // A distance larger than the position would wrap below zero, so such an entry is skipped.
        if (back > entry || !Seek(entry - back) || !Read(&type, &length, body)) continue;
      }
      if (type != 0x0208) continue;
      active = true;
      nextRow = DWORD(pos);
      return 0;
    }
  }
  WORD FirstRow(unsigned first, unsigned last, BYTE* body) {
    if (!sheets.empty())
      if (WORD r = SeekSheet(first)) return r;
    // The first sheet is loaded already, so the walk continues with the one after it when the
    // entries run out.
    nextSheet = first + 1;
    lastSheet = last;
    cursor = 0;
    active = false;
    return NextRow(body);
  }

  // Walks all rows of one sheet for the widest column span, counted from 0. A sheet without any
  // ROW returns 36624 and leaves both outputs untouched.
  WORD SheetColumns(unsigned n, unsigned* first, unsigned* last) {
    BYTE body[kLongestRecord] = {};
    unsigned lo = 255, hi = 0;
    WORD r = FirstRow(n, n, body);
    if (r) return r;
    while (!r) {
      lo = std::min(lo, U16(body + 2));
      const unsigned end = U16(body + 4);
      // The ROW record stores the column after its last, so 5 means column 4. An empty row stores
      // 0, and subtracting from that would wrap.
      if (end > 0) hi = std::max(hi, end - 1);
      r = NextRow(body);
    }
    *first = std::min(lo, 255u);
    *last = std::min(hi, 255u);
    return r == BDTERR_READFILE ? 0 : r;
  }
};

std::string LoadText(UINT id, const char* fallback) {
  char text[128] = "";
  APloadStringA(nullptr, id, text, sizeof text);
  return text[0] ? text : fallback;
}

RangeNode* NewNode(TRANSINFO* t, RangeNode** tail, const std::string& label, const std::string& from,
                   const std::string& to) {
  auto* n = static_cast<RangeNode*>(fastmalloc(sizeof(RangeNode)));
  if (!n) return nullptr;
  // Zeroed memory gives null links and zero scanner values; the nodes of defined names rely on
  // this, as they set none.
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

// Fills t's range list, its page names and, where still empty, its start and end cells. Nodes
// linked before an error stay in t->RangeList.
WORD ScanWorkbookBytes(TRANSINFO* t, const BYTE* data, size_t size, LONG kind) {
  Workbook w;
  w.data = data;
  w.size = size;
  w.kind = kind ? kind : t->FileType;
  if (WORD r = w.Globals(w.kind)) return r;
  // The used area of each sheet, and the whole.
  unsigned firstCol = 255, lastCol = 0, firstRow = 65535, lastRow = 0;
  std::string startSheet, endSheet;
  if (!w.sheets.empty()) {
    startSheet = w.sheets[0].name;
    for (unsigned n = 1; n <= w.sheets.size(); ++n) {
      if (WORD r = w.SeekSheet(n)) return r;
      // An empty sheet keeps blank references and does not widen the overall area.
      if (!w.entries) continue;
      unsigned a = 0, b = 0;
      const unsigned rowA = w.firstRow, rowB = w.lastRow;
      if (WORD r = w.SheetColumns(n, &a, &b)) return r;
      SheetNode& s = w.sheets[n - 1];
      s.from = ExcelCellRefText(s.name.c_str(), rowA, a);
      s.to = ExcelCellRefText(s.name.c_str(), rowB, b);
      firstCol = std::min(firstCol, a), lastCol = std::max(lastCol, b);
      firstRow = std::min(firstRow, rowA), lastRow = std::max(lastRow, rowB);
      endSheet = s.name;
    }
  } else {
    unsigned a = 0, b = 0;
    const unsigned rowA = w.firstRow, rowB = w.lastRow;
    if (WORD r = w.SheetColumns(1, &a, &b)) return r;
    firstCol = a, lastCol = b, firstRow = rowA, lastRow = rowB;
  }
  {
    BYTE body[kLongestRecord];
    WORD r = w.FirstRow(1, unsigned(std::max<size_t>(w.sheets.size(), 1)), body);
    // With no sheet list there is just the one worksheet.
    if (r == BDTERR_READFILE && w.sheets.empty()) return BDTERR_READFILE;  // an empty worksheet
    if (r == 0) {
      // A range already given is kept. Otherwise the extremes of all sheets are joined: Jan A1:C5
      // and Feb B2:F9 give "Jan!A1" to "Feb!F9".
      if (!t->SSFromCell[0])
        std::snprintf(t->SSFromCell, sizeof t->SSFromCell, "%s",
                      ExcelCellRefText(startSheet.c_str(), firstRow, firstCol).c_str());
      if (!t->SSToCell[0])
        std::snprintf(t->SSToCell, sizeof t->SSToCell, "%s",
                      ExcelCellRefText(endSheet.c_str(), lastRow, lastCol).c_str());
    } else if (r != BDTERR_READFILE) {
      return r;
    }
  }
  // The list: the whole, the sheets, the defined names.
  RangeNode* tail = nullptr;
  if (!NewNode(t, &tail, LoadText(19019, "<all>"), t->SSFromCell, t->SSToCell)) return BDTERR_NOMEMORY;
  const std::string page = LoadText(19038, "[Page] ");
  for (size_t k = 0; k < w.sheets.size(); ++k) {
    const SheetNode& s = w.sheets[k];
    RangeNode* n = NewNode(t, &tail, page + s.name, s.from, s.to);
    if (!n) return BDTERR_NOMEMORY;
    // The node carries the sheet number twice, as first and last sheet, then the length of the
    // label's prefix, behind which the bare name starts, and the sheet's position.
    n->scanner[0] = n->scanner[1] = DWORD(k + 1);
    n->scanner[2] = DWORD(page.size());
    n->scanner[3] = s.position;
    if (k < 255) std::snprintf(t->PageNames[k], sizeof t->PageNames[k], "%.63s", s.name.c_str());
  }
  if (!w.namePosition || !w.Seek(w.namePosition)) return 0;
  auto sheetName = [&](unsigned n) -> const char* {
    return n >= 1 && n <= w.sheets.size() ? w.sheets[n - 1].name.c_str() : nullptr;
  };
  BYTE body[kLongestRecord];
  unsigned type, length;
  // The names form one unbroken run; the first record of another type ends it.
  while (w.Read(&type, &length, body) && (type == 0x0218 || type == 0x0018)) {
    if (type == 0x0218) {
      // Names with any option bit set are left out, among them the built-in ones that NameRecords
      // writes, which begin with 20 00.
      if (length < 6 || U16(body) != 0) continue;
      const unsigned nameLength = body[3], formula = U16(body + 4);
      const unsigned at = 6 + nameLength + 1;  // the formula's operands after its token
      if (6 + nameLength > length) continue;
      std::string name(reinterpret_cast<const char*>(body + 6), nameLength);
      unsigned r1, r2, c1, c2;
      // Seven bytes are an area: a token, two rows of two bytes and two columns of one. Anything
      // else is read as a single cell, which becomes both corners.
      if (formula == 7) {
        if (at + 6 > length) continue;
        r1 = U16(body + at), r2 = U16(body + at + 2), c1 = body[at + 4], c2 = body[at + 5];
      } else {
        if (at + 3 > length) continue;
        r1 = r2 = U16(body + at), c1 = c2 = body[at + 2];
      }
      // The top two bits of a stored row are flags, not part of its number, and the row counts
      // from 0: 0xC004 becomes row 5.
      r1 = (r1 + 1) & 0x3FFF, r2 = (r2 + 1) & 0x3FFF;
      if (!NewNode(t, &tail, name, ExcelCellRefText(nullptr, r1, c1), ExcelCellRefText(nullptr, r2, c2)))
        return BDTERR_NOMEMORY;
    } else {
      // Only a formula of exactly one area with sheet numbers is taken: the token 0x3B and 20
      // bytes of operands.
      if (length < 14 || U16(body) != 0 || U16(body + 4) != 21) continue;
      const unsigned nameLength = body[3];
      const unsigned token = 14 + nameLength;
      if (token + 21 > length || body[token] != 0x3B) continue;
      const BYTE* op = body + token + 1;
      // A negative index means the workbook itself; references to other workbooks are skipped.
      if (SHORT(U16(op)) >= 0) continue;
      const unsigned row1 = U16(op + 14), row2 = U16(op + 16);
      if ((row1 | row2) & 0xC000) continue;
      unsigned s1 = U16(body + 6), s2 = s1;
      // A nonzero number marks a name local to that sheet. For a global name the sheets come from
      // the operands, which count from 0: 0 and 2 become sheets 1 and 3.
      if (!s1) s1 = U16(op + 10) + 1, s2 = U16(op + 12) + 1;
      std::string name(reinterpret_cast<const char*>(body + 14), nameLength);
      if (!NewNode(t, &tail, name, ExcelCellRefText(sheetName(s1), row1 + 1, op[18]),
                   ExcelCellRefText(sheetName(s2), row2 + 1, op[19])))
        return BDTERR_NOMEMORY;
    }
  }
  return 0;
}

WORD ScanExcelRanges(TRANSINFO* t) {
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  std::string bytes;
  LONG kind = 0;
  if (WORD r = LoadSpreadsheet(full, bytes, &kind)) return ReportError(t, r);
  // The type found in the file replaces the caller's only when one was recognised.
  if (kind) t->FileType = kind;
  if (WORD r = ScanWorkbookBytes(t, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), kind))
    return ReportError(t, r);
  return 0;
}

}  // namespace xfer
