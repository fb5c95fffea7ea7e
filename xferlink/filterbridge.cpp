// The bridge to the conversion filters (SKLK110): the named ranges of a spreadsheet listed as
// the record's range list, a range converted into a delimited text file, and whole files
// converted, each call under the hidden link window the filters need; range texts read and
// written in the filters' blocks. The spreadsheet imports convert their range into a private
// temporary text file and import that as delimited text.
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "excel.h"
#include "maker/sklk110.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"
#include "win32/module.h"

namespace xfer {

namespace {

// The link window and its creation record; one call at a time uses them.
HWND gLinkWindow;
BYTE gLinkRecord[sklk::kLinkRecordSize];
ATOM gLinkAtom, gSecondAtom;

bool CreateLinkWindow() {
  if (gLinkWindow) return true;
  char language[8] = "";
  APloadStringA(nullptr, 25106, language, sizeof language);
  std::memset(gLinkRecord, 0, sizeof gLinkRecord);
  using vrplat::le::Put16;
  using vrplat::le::Put32;
  Put32(gLinkRecord + 0, 1);
  Put32(gLinkRecord + 4, 41);
  Put32(gLinkRecord + 20, 65531);
  gLinkRecord[24] = BYTE(language[0]);
  gLinkRecord[25] = language[0] ? BYTE(language[1]) : 0;
  gLinkAtom = GlobalAddAtomA("Vandrel");
  if (!gLinkAtom) return false;
  Put16(gLinkRecord + 27, gLinkAtom);
  Put16(gLinkRecord + 29, gSecondAtom);
  Put32(gLinkRecord + 35, 65531);
  const auto instance = reinterpret_cast<HINSTANCE>(vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&CreateLinkWindow)));
  gLinkWindow = CreateWindowExA(0, WCVT_LINK_CLASS, "MF_LINK_WINDOW", WS_POPUP, -10, -10, 1, 1, nullptr, nullptr,
                                instance, gLinkRecord);
  if (!gLinkWindow) {
    GlobalDeleteAtom(gLinkAtom);
    gLinkAtom = 0;
  }
  return gLinkWindow != nullptr;
}

void DestroyLinkWindow() {
  if (gLinkWindow) DestroyWindow(gLinkWindow);
  gLinkWindow = nullptr;
  if (gLinkAtom) GlobalDeleteAtom(gLinkAtom);
  if (gSecondAtom) GlobalDeleteAtom(gSecondAtom);
  gLinkAtom = gSecondAtom = 0;
}

// The link window for the length of one bridge call.
struct LinkWindow {
  bool made = CreateLinkWindow();
  ~LinkWindow() { DestroyLinkWindow(); }
};

bool HasPages(const WcvtSsname* entries) {
  return entries && entries[0].blocks && (entries[0].blocks[0].endPage & WCVT_HAS_PAGES);
}

void AppendColumnLetters(std::string& s, unsigned n) {
  if (n < 26) {
    s += char('A' + n);
  } else {
    s += char('A' + n / 26 - 1);
    s += char('A' + n % 26);
  }
}
void AppendRowNumber(std::string& s, unsigned row) { s += std::to_string(row + 1); }

// One reference's page, column or row text. Letters: one or two, A = 0, two letters L1 L2 =
// (index of L1 + 1) * 26 + index of L2. Rows: a decimal number from 1 to 65,536 that prints
// back as it is written, kept from 0.
bool ParseFilterRangePart(const std::string& s, bool row, unsigned* out) {
  if (row) {
    if (s.empty() || s.size() > 5 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    const unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
    if (v == 0 || v > 65536 || std::to_string(v) != s) return false;
    *out = unsigned(v - 1);
    return true;
  }
  if (s.empty() || s.size() > 2) return false;
  unsigned v[2];
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] < 'A' || s[i] > 'Z') return false;
    v[i] = unsigned(s[i] - 'A');
  }
  *out = s.size() == 1 ? v[0] : (v[0] + 1) * 26 + v[1];
  return true;
}

// A reference: [page letters ":"] column letters, then its row digits at [digits, end).
bool ParseReference(const std::string& ref, size_t digits, unsigned* page, unsigned* col, unsigned* row) {
  const std::string letters = ref.substr(0, digits);
  const size_t colon = letters.find(':');
  *page = 0;
  if (colon != std::string::npos && !ParseFilterRangePart(letters.substr(0, colon), false, page)) return false;
  return ParseFilterRangePart(colon == std::string::npos ? letters : letters.substr(colon + 1), false, col) &&
         ParseFilterRangePart(ref.substr(digits), true, row);
}

// Where the run of digits that ends at `end` starts; `end` when there is none.
size_t DigitsBefore(const std::string& s, size_t end) {
  size_t k = end;
  while (k > 0 && std::isdigit((unsigned char)s[k - 1])) --k;
  return k;
}

void NormalizeFilterRange(WcvtBlock& b) {
  if (b.startPage > b.endPage) std::swap(b.startPage, b.endPage);
  if (b.startRow > b.endRow) std::swap(b.startRow, b.endRow);
  if (b.startCol > b.endCol) std::swap(b.startCol, b.endCol);
}

}  // namespace

WORD ParseFilterRange(std::string& text, const WcvtSsname* entries, WcvtBlock* out) {
  const size_t comma = text.find(',');
  if (comma != std::string::npos) text.resize(comma);
  for (char& c : text) c = char(std::toupper((unsigned char)c));
  size_t sep = text.find('.');
  if (sep == std::string::npos) sep = text.find(':');
  if (sep == std::string::npos) {
    // One cell: a range of that cell.
    if (2 * text.size() >= 254) return 36609;
    sep = text.size();
    text = text + "." + text;
  }
  const size_t second = sep + ((text[sep] == '.' && sep + 1 < text.size() && text[sep + 1] == '.') ? 2 : 1);
  const std::string a = text.substr(0, sep), b = text.substr(second);
  const size_t da = DigitsBefore(a, a.size()), db = DigitsBefore(b, b.size());
  if (da == a.size() || db == b.size()) return 36609;
  unsigned p0, c0, r0, p1, c1, r1;
  if (!ParseReference(a, da, &p0, &c0, &r0) || !ParseReference(b, db, &p1, &c1, &r1)) return 36609;
  if (p0 > WCVT_PAGE_MASK || p1 > WCVT_PAGE_MASK) return 36609;
  WcvtBlock block{WORD(r0), WORD(c0), WORD(p0), WORD(r1), WORD(c1), WORD(p1)};
  NormalizeFilterRange(block);
  if (HasPages(entries)) block.endPage |= WCVT_HAS_PAGES;
  block.endPage |= WCVT_LAST_BLOCK;
  *out = block;
  return 0;
}

const char* FormatFilterRange(const WcvtBlock* blocks, const WcvtSsname* entries) {
  static char text[256];
  const bool pages = HasPages(entries);
  std::string s;
  for (const WcvtBlock* b = blocks; b; ++b) {
    if (b != blocks) s += ',';
    if (pages) {
      AppendColumnLetters(s, b->startPage & WCVT_PAGE_MASK);
      s += ':';
    }
    AppendColumnLetters(s, b->startCol);
    AppendRowNumber(s, b->startRow);
    s += pages ? ".." : ":";
    if (pages) {
      AppendColumnLetters(s, b->endPage & WCVT_PAGE_MASK);
      s += ':';
    }
    AppendColumnLetters(s, b->endCol);
    AppendRowNumber(s, b->endRow);
    if ((b->endPage & WCVT_LAST_BLOCK) || s.size() >= sizeof text) break;
  }
  std::snprintf(text, sizeof text, "%s", s.c_str());
  return text;
}

namespace {

// The label of an entry of the range list: the whole spreadsheet, a page with its letters
// over the blanks of the text after the one that parts them from the word ("<Spreadsheet A >",
// "<Spreadsheet AA>"), or the print area; none for other entries.
bool FilterRangeLabel(const WcvtSsname* entries, unsigned index, std::string& label) {
  const WORD flags = entries[index].blocks ? entries[index].blocks[0].endPage : 0;
  char text[64] = "";
  if (index == 0) {
    APloadStringA(nullptr, 19067, text, sizeof text);
    label = text[0] ? text : "<Spreadsheet>";
  } else if (flags & WCVT_PAGE_ENTRY) {
    APloadStringA(nullptr, 19068, text, sizeof text);
    label = text[0] ? text : "<Spreadsheet   >";
    std::string letters;
    AppendColumnLetters(letters, flags & WCVT_PAGE_MASK);
    const size_t blank = label.find("   ");
    if (blank != std::string::npos) label.replace(blank + 1, letters.size(), letters);
  } else if (flags & WCVT_PRINT_AREA) {
    APloadStringA(nullptr, 19069, text, sizeof text);
    label = text[0] ? text : "<Print>";
  } else {
    return false;
  }
  return true;
}

RangeNode* NewNode() {
  auto* n = static_cast<RangeNode*>(fastmalloc(sizeof(RangeNode)));
  if (n) std::memset(n, 0, sizeof *n);
  return n;
}

// Fills `first` and the nodes after it from the entries of the information record, one node
// per entry; false when a node cannot be allocated.
bool BuildFilterRangeList(const WcvtInfo* info, RangeNode* first) {
  RangeNode* node = first;
  for (unsigned k = 0; k < info->count; ++k) {
    if (k > 0) {
      RangeNode* n = NewNode();
      if (!n) return false;
      n->prev = node;
      node->next = n;
      node = n;
    }
    std::string label;
    if (FilterRangeLabel(info->entries, k, label)) std::snprintf(node->label, sizeof node->label, "%s", label.c_str());
    const std::string text =
        info->entries[k].blocks ? FormatFilterRange(info->entries[k].blocks, info->entries) : std::string();
    const size_t dots = text.find("..");
    if (dots != std::string::npos) {
      std::snprintf(node->fromCell, sizeof node->fromCell, "%s", text.substr(0, dots).c_str());
      std::snprintf(node->toCell, sizeof node->toCell, "%s", text.substr(dots + 2).c_str());
    }
  }
  return true;
}

void FreeNodes(RangeNode* n) {
  while (n) {
    RangeNode* next = n->next;
    fastfree(n);
    n = next;
  }
}

// A unique private temporary file "<stem>XXXXXX.txt" (host name), created empty; empty when
// none can be made.
std::string PrivateTempFile(const char* stem) {
  std::string folder;
  char tempDos[MAX_PATH + 1] = "";
  GetTempPathA(sizeof tempDos, tempDos);
  if (!vrplat::HostPathOf(tempDos, folder)) folder = "/tmp";
  std::string pattern = folder + "/" + stem + "XXXXXX.txt";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) return "";
  close(fd);
  return name.data();
}

// The filters' delimiter settings while a conversion runs: put back on every way out, with
// their first word set to 1.
struct DelimiterSettings {
  WcvtDelimiters saved{};
  explicit DelimiterSettings(const TRANSINFO* t) {
    WcvtGetDelimiters(&saved);
    WcvtDelimiters use = saved;
    use.mode = 1;
    use.separator = 7;
    // The text is read back by the delimited import with the record's delimiter and decimal
    // sign and the engine's date format.
    use.quote = t->Delimiter;
    use.decimal = t->Decimal ? t->Decimal : '.';
    ZqeDateFormat dates{};
    if (Engine().getDateFormat(&dates) == 0) {
      use.dateOrder = dates.order;
      std::memcpy(use.dateSeparator, dates.separator, sizeof use.dateSeparator);
      use.dateSeparator[3] = 0;
      if (!use.dateSeparator[0]) use.dateSeparator[0] = '/';
      use.monthZero = dates.monthLeadingZero;
      use.dayZero = dates.dayLeadingZero;
    }
    WcvtSetupDelimiters(&use);
  }
  void Restore() {
    saved.mode = 1;
    WcvtSetupDelimiters(&saved);
  }
  ~DelimiterSettings() { Restore(); }
};

// Copies the filters' text into the output file in pieces of 1,000 bytes, each zero byte as
// a space.
WORD CopyWithoutZeros(const std::string& hostFrom, LPCSTR outName) {
  BdtFile* in = FileOpen(vrplat::DosPathOf(hostFrom).c_str(), 0);
  BdtFile* out = in ? FileCreate(outName, FILE_ATTRIBUTE_NORMAL) : nullptr;
  bool ok = in && out;
  char chunk[1000];
  while (ok) {
    const DWORD n = FileRead(in, chunk, sizeof chunk);
    std::replace(chunk, chunk + n, '\0', ' ');
    if (n && FileWrite(out, chunk, n) != n) ok = false;
    if (n < sizeof chunk) break;
  }
  if (in) FileClose(in);
  if (out) FileClose(out);
  return ok ? WORD(0) : WORD(BDTERR_READFILE);
}

}  // namespace

WORD ScanSpreadsheetRanges(TRANSINFO* t, WORD kind) {
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  if (t->RangeList) BdtCleanUpLinkedList(nullptr, t);
  LinkWindow link;
  WcvtSsname* entries = nullptr;
  WcvtInfo* info = nullptr;
  WORD count = 0;
  if (WcvtGetSsnames(full, kind, &entries, &count, &info)) return ReportError(t, BDTERR_FIELDDESCS);
  RangeNode* first = NewNode();
  if (!first || !BuildFilterRangeList(info, first)) {
    FreeNodes(first);
    WcvtFreeSsnames(entries, info->count, info);
    return BDTERR_NOMEMORY;
  }
  t->RangeList = first;
  std::snprintf(t->SSFromCell, sizeof t->SSFromCell, "%s", first->fromCell);
  std::snprintf(t->SSToCell, sizeof t->SSToCell, "%s", first->toCell);
  WcvtFreeSsnames(entries, info->count, info);
  return 0;
}

WORD ConvertSpreadsheetToText(TRANSINFO* t, const char* outName, WORD kind) {
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  // The filters write into a private file of their own, removed on every way out.
  const std::string between = PrivateTempFile("vdl");
  if (between.empty()) return BDTERR_READFILE;
  struct Unlink {
    const std::string& name;
    ~Unlink() { unlink(name.c_str()); }
  } unlinkBetween{between};
  LinkWindow link;
  DelimiterSettings settings(t);
  WcvtSsname* entries = nullptr;
  WcvtInfo* info = nullptr;
  WORD count = 0;
  if (WcvtGetSsnames(full, kind, &entries, &count, &info)) return ReportError(t, BDTERR_FIELDDESCS);
  struct FreeList {
    WcvtSsname* entries;
    WcvtInfo* info;
    ~FreeList() { WcvtFreeSsnames(entries, info->count, info); }
  } freeList{entries, info};
  std::string requested = std::string(t->SSFromCell) + ".." + t->SSToCell;
  WcvtBlock parsed;
  if (ParseFilterRange(requested, entries, &parsed)) return 36609;
  // A listed entry of the same text is converted; any other range takes the first entry's place.
  unsigned chosen = 0;
  bool listed = false;
  for (unsigned k = 0; k < count && k < info->count && !listed; ++k)
    if (entries[k].blocks && requested == FormatFilterRange(entries[k].blocks, entries)) chosen = k, listed = true;
  if (!listed) *info->entries[0].blocks = parsed;
  info->entries[chosen].blocks[0].endPage |= WCVT_CHOSEN;
  const WORD converted = WcvtConvertSpreadsheet(full, kind, vrplat::DosPathOf(between).c_str(), 163, 65, 0, info);
  settings.Restore();
  DestroyLinkWindow();
  if (converted) return BDTERR_READFILE;
  return CopyWithoutZeros(between, outName);
}

WORD ConvertWholeFile(LPCSTR source, WORD sourceKind, LPCSTR dest, WORD destKind) {
  LinkWindow link;
  if (!link.made) return BDTERR_READFILE;
  return WcvtConvertFile(source, sourceKind, dest, destKind, 65, 0) ? WORD(BDTERR_READFILE) : WORD(0);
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

WORD ConvertedImport(TRANSINFO* t) {
  const WORD kind = t->FileType == BDT_TKW9 ? WCVT_KIND_NOTEBOOK : WCVT_KIND_EXCEL;
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  // Sheet names of a workbook's range need the workbook's pages.
  if (kind == WCVT_KIND_EXCEL && (std::strchr(t->SSFromCell, '!') || std::strchr(t->SSToCell, '!')) &&
      !t->PageNames[0][0]) {
    std::string bytes;
    LONG stream = 0;
    if (WORD r = LoadSpreadsheet(full, bytes, &stream)) return ReportError(t, r);
    TRANSINFO probe = *t;
    probe.RangeList = nullptr;
    probe.FileType = stream ? stream : t->FileType;
    ScanWorkbookBytes(&probe, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), probe.FileType);
    std::memcpy(t->PageNames, probe.PageNames, sizeof t->PageNames);
    BdtCleanUpLinkedList(nullptr, &probe);
  }
  // The text goes to a private temporary file of its own, removed on every path.
  const std::string text = PrivateTempFile("VdlCvt");
  if (text.empty()) return ReportError(t, BDTERR_READFILE);
  char savedFrom[sizeof t->SSFromCell], savedTo[sizeof t->SSToCell];
  std::memcpy(savedFrom, t->SSFromCell, sizeof savedFrom);
  std::memcpy(savedTo, t->SSToCell, sizeof savedTo);
  std::snprintf(t->SSFromCell, sizeof t->SSFromCell, "%s", PageLettersOf(t, savedFrom).c_str());
  std::snprintf(t->SSToCell, sizeof t->SSToCell, "%s", PageLettersOf(t, savedTo).c_str());
  WORD r = ConvertSpreadsheetToText(t, vrplat::DosPathOf(text).c_str(), kind);
  std::memcpy(t->SSFromCell, savedFrom, sizeof savedFrom);
  std::memcpy(t->SSToCell, savedTo, sizeof savedTo);
  if (r) {
    unlink(text.c_str());
    return r;
  }
  char savedName[sizeof t->FileName];
  std::memcpy(savedName, t->FileName, sizeof savedName);
  const LONG savedType = t->FileType;
  const char savedSeparator = t->Separator;
  std::snprintf(t->FileName, sizeof t->FileName, "%s", vrplat::DosPathOf(text).c_str());
  t->FileType = BDT_DELIMITED;
  t->Separator = 7;
  r = DelimitedImport(t);
  unlink(text.c_str());
  std::memcpy(t->FileName, savedName, sizeof savedName);
  t->FileType = savedType;
  t->Separator = savedSeparator;
  return r;
}

}  // namespace xfer
