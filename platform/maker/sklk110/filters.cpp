// The conversion filters' calls: the delimiter settings, the range list of a spreadsheet file
// (the whole spreadsheet, then each page of one that has pages) and the conversion of the
// entry its caller chose into a delimited text file; and the link window class, registered
// while the library is loaded.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "maker/sklk110.h"
#include "vrplat/hostpath.h"
#include "win32/module.h"

namespace sklk {

namespace {

// Error codes of the filter calls.
enum : WORD {
  kBadArgument = 1,
  kUnknownKind = 2,
  kCannotRead = 3,
  kNotReadable = 4,
  kNothingChosen = 5,
  kCannotWrite = 6,
  kNoMemory = 8,
};
constexpr DWORD kSignature = 0x4B4C4B53;  // "SKLK"

WcvtDelimiters DefaultSettings() {
  WcvtDelimiters d{};
  d.mode = 1;
  d.separator = ',';
  d.quote = '"';
  d.decimal = '.';
  d.dateSeparator[0] = '/';
  return d;
}
WcvtDelimiters gSettings = DefaultSettings();
// The creation record of the last link window made.
std::string gLinkRecord;

bool ReadHostFile(LPCSTR dosName, std::string& bytes) {
  std::string host;
  if (!dosName || !vrplat::HostPathOf(dosName, host)) return false;
  std::ifstream in(host, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return !in.bad();
}

// The cells of a file of the conversion kind in the grid's range; `pages` tells whether the
// source has pages (a notebook, or the workbook of a compound file).
WORD ReadCells(LPCSTR file, WORD kind, CellGrid& g, bool* pages) {
  if (kind != WCVT_KIND_EXCEL && kind != WCVT_KIND_NOTEBOOK) return kUnknownKind;
  std::string bytes;
  if (!ReadHostFile(file, bytes)) return kCannotRead;
  if (kind == WCVT_KIND_NOTEBOOK) {
    *pages = true;
    return NotebookCells(bytes, g);
  }
  LONG stream = 0;
  if (!ExcelRecordStream(bytes, &stream)) return kNotReadable;
  *pages = stream != 0;
  return ExcelCells(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), stream != 0, g);
}

// The used area of each page with cells, in page order.
struct PageArea {
  unsigned page, firstRow, lastRow, firstCol, lastCol;
};
std::vector<PageArea> PageAreas(const CellGrid& g) {
  std::vector<PageArea> areas;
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
  return areas;
}

void FreeEntries(WcvtSsname* entries, size_t count) {
  if (!entries) return;
  for (size_t k = 0; k < count; ++k) std::free(entries[k].blocks);
  std::free(entries);
}

// An entry array of one block per entry, copied from `blocks`.
WcvtSsname* MakeEntries(const std::vector<WcvtBlock>& blocks) {
  auto* entries = static_cast<WcvtSsname*>(std::calloc(blocks.size(), sizeof(WcvtSsname)));
  if (!entries) return nullptr;
  for (size_t k = 0; k < blocks.size(); ++k) {
    entries[k].blocks = static_cast<WcvtBlock*>(std::malloc(sizeof(WcvtBlock)));
    if (!entries[k].blocks) {
      FreeEntries(entries, k);
      return nullptr;
    }
    *entries[k].blocks = blocks[k];
  }
  return entries;
}

// The range of one block, its pages from their low bits.
CellRange RangeOf(const WcvtBlock& b) {
  CellRange r;
  r.firstPage = b.startPage & WCVT_PAGE_MASK, r.lastPage = b.endPage & WCVT_PAGE_MASK;
  r.firstRow = b.startRow, r.lastRow = b.endRow;
  r.firstCol = b.startCol, r.lastCol = b.endCol;
  if (r.firstPage > r.lastPage) std::swap(r.firstPage, r.lastPage);
  if (r.firstRow > r.lastRow) std::swap(r.firstRow, r.lastRow);
  if (r.firstCol > r.lastCol) std::swap(r.firstCol, r.lastCol);
  return r;
}

// The whole spreadsheet: the used rows and columns of all pages, over the pages up to the
// last with cells (the first entry of a range list).
WcvtBlock WholeBlock(const std::vector<PageArea>& areas, bool pages) {
  PageArea all{0, 65535, 0, 255, 0};
  for (const PageArea& a : areas) {
    all.firstRow = std::min(all.firstRow, a.firstRow), all.lastRow = std::max(all.lastRow, a.lastRow);
    all.firstCol = std::min(all.firstCol, a.firstCol), all.lastCol = std::max(all.lastCol, a.lastCol);
  }
  if (areas.empty()) all = PageArea{0, 0, 0, 0, 0};
  const unsigned lastPage = areas.empty() ? 0 : areas.back().page;
  return WcvtBlock{WORD(all.firstRow), WORD(all.firstCol), 0, WORD(all.lastRow), WORD(all.lastCol),
                   WORD(lastPage | (pages ? WCVT_HAS_PAGES : 0) | WCVT_LAST_BLOCK)};
}

void UseSettings(CellGrid& g) {
  g.quote = gSettings.quote;
  g.decimal = gSettings.decimal ? gSettings.decimal : '.';
  g.dateOrder = gSettings.dateOrder;
  g.dateSeparator.assign(gSettings.dateSeparator, strnlen(gSettings.dateSeparator, 3));
  g.monthZero = gSettings.monthZero != 0;
  g.dayZero = gSettings.dayZero != 0;
}

// The delimited text of a list of blocks (up to the one with WCVT_LAST_BLOCK) of a file,
// under the settings in force.
WORD BlocksText(LPCSTR file, WORD kind, const WcvtBlock* blocks, std::string& text, bool& utf8) {
  for (const WcvtBlock* b = blocks;; ++b) {
    CellGrid g;
    g.range = RangeOf(*b);
    UseSettings(g);
    bool pages;
    if (WORD r = ReadCells(file, kind, g, &pages)) return r;
    text += g.Lines(gSettings.separator);
    utf8 = g.utf8;
    if (b->endPage & WCVT_LAST_BLOCK) return 0;
  }
}

// Writes a conversion's text to `out`; text of UTF-8 beyond ASCII says so with the
// byte-order mark.
WORD WriteText(LPCSTR out, std::string text, bool utf8) {
  if (utf8 && std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }))
    text.insert(0, "\xEF\xBB\xBF");
  std::string host;
  if (!vrplat::HostPathOf(out, host)) return kCannotWrite;
  std::ofstream o(host, std::ios::binary | std::ios::trunc);
  o.write(text.data(), std::streamsize(text.size()));
  o.close();
  return o ? WORD(0) : WORD(kCannotWrite);
}

}  // namespace

std::string LastLinkRecord() { return gLinkRecord; }

}  // namespace sklk

using namespace sklk;

SKLK110API WORD WINAPI WcvtGetDelimiters(WcvtDelimiters* settings) {
  if (!settings) return kBadArgument;
  *settings = gSettings;
  return 0;
}

SKLK110API WORD WINAPI WcvtSetupDelimiters(const WcvtDelimiters* settings) {
  if (!settings) return kBadArgument;
  gSettings = *settings;
  return 0;
}

SKLK110API WORD WINAPI WcvtGetSsnames(LPCSTR file, WORD kind, WcvtSsname** entries, WORD* count, WcvtInfo** info) {
  if (!entries || !count || !info) return kBadArgument;
  *entries = nullptr;
  *count = 0;
  *info = nullptr;
  CellGrid g;
  g.range.lastPage = 255, g.range.lastRow = 65535, g.range.lastCol = 255;
  bool pages = false;
  if (WORD r = ReadCells(file, kind, g, &pages)) return r;
  const std::vector<PageArea> areas = PageAreas(g);
  const WORD threeD = pages ? WCVT_HAS_PAGES : 0;
  std::vector<WcvtBlock> blocks{WholeBlock(areas, pages)};
  if (pages)
    for (const PageArea& a : areas)
      blocks.push_back(WcvtBlock{WORD(a.firstRow), WORD(a.firstCol), WORD(a.page), WORD(a.lastRow), WORD(a.lastCol),
                                 WORD(a.page | threeD | WCVT_PAGE_ENTRY | WCVT_LAST_BLOCK)});
  WcvtSsname* list = MakeEntries(blocks);
  WcvtSsname* own = MakeEntries(blocks);
  auto* record = static_cast<WcvtInfo*>(std::calloc(1, sizeof(WcvtInfo)));
  if (!list || !own || !record) {
    FreeEntries(list, blocks.size());
    FreeEntries(own, blocks.size());
    std::free(record);
    return kNoMemory;
  }
  record->signature = kSignature;
  record->kind = kind;
  record->entries = own;
  record->count = WORD(blocks.size());
  *entries = list;
  *count = WORD(blocks.size());
  *info = record;
  return 0;
}

SKLK110API WORD WINAPI WcvtConvertSpreadsheet(LPCSTR file, WORD kind, LPCSTR out, WORD, WORD, DWORD, WcvtInfo* info) {
  if (!info || info->signature != kSignature || !out) return kBadArgument;
  if (gSettings.mode != 1) return kBadArgument;  // delimited text is the one output form
  const WcvtSsname* chosen = nullptr;
  for (WORD k = 0; k < info->count && !chosen; ++k)
    if (info->entries[k].blocks && (info->entries[k].blocks[0].endPage & WCVT_CHOSEN)) chosen = &info->entries[k];
  if (!chosen) return kNothingChosen;
  std::string text;
  bool utf8 = false;
  if (WORD r = BlocksText(file, kind, chosen->blocks, text, utf8)) return r;
  return WriteText(out, std::move(text), utf8);
}

SKLK110API WORD WINAPI WcvtFreeSsnames(WcvtSsname* entries, WORD count, WcvtInfo* info) {
  FreeEntries(entries, count);
  if (info) {
    FreeEntries(info->entries, info->count);
    std::free(info);
  }
  return 0;
}

// The whole file, every page with cells, as delimited text: what the first entry of its range
// list converts to.
SKLK110API WORD WINAPI WcvtConvertFile(LPCSTR source, WORD sourceKind, LPCSTR dest, WORD destKind, WORD, DWORD) {
  if (!source || !dest) return kBadArgument;
  if (destKind != WCVT_KIND_TEXT) return kUnknownKind;
  if (gSettings.mode != 1) return kBadArgument;  // delimited text is the one output form
  CellGrid g;
  g.range.lastPage = 255, g.range.lastRow = 65535, g.range.lastCol = 255;
  bool pages = false;
  if (WORD r = ReadCells(source, sourceKind, g, &pages)) return r;
  const WcvtBlock whole = WholeBlock(PageAreas(g), pages);
  std::string text;
  bool utf8 = false;
  if (WORD r = BlocksText(source, sourceKind, &whole, text, utf8)) return r;
  return WriteText(dest, std::move(text), utf8);
}

namespace {

HINSTANCE gInstance;

LRESULT CALLBACK LinkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    gLinkRecord.assign(cs && cs->lpCreateParams ? static_cast<const char*>(cs->lpCreateParams) : "",
                       cs && cs->lpCreateParams ? kLinkRecordSize : 0);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    gInstance = instance;
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = LinkWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = WCVT_LINK_CLASS;
    RegisterClassA(&wc);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    UnregisterClassA(WCVT_LINK_CLASS, gInstance);
  }
  return TRUE;
}

}  // namespace

VR_DLL_ENTRY(DllMain)
