// The transfer record's life cycle and the library's entry points: making, copying and
// freeing records, the import and export dispatch by file type, the field and range scans,
// the cell range, the message callback of the transfer codes and the module entry.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "excel.h"
#include "sheet.h"
#include "xfer.h"
#include "deskproto/modules.h"

using namespace xfer;

namespace {

void CopyText(char* dest, size_t size, const char* src) {
  std::strncpy(dest, src ? src : "", size - 1);
  dest[size - 1] = 0;
}

// A locale item of at most three characters, else nothing.
void LocaleItem(LCTYPE type, char out[4]) {
  std::memset(out, 0, 4);
  char buffer[64] = "";
  int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
  if (n > 0 && std::strlen(buffer) < 4) std::memcpy(out, buffer, std::strlen(buffer));
}

void Completed(TRANSINFO* t, UINT stringId) {
  if (!(t->ShowUI & BDT_UI_STATUS)) return;
  FileSystemNotifyChange(t->OwnerWindow, 0, 0, nullptr);
  char text[256] = "";
  APloadStringA(nullptr, stringId, text, sizeof text);
  SetStatus(t, text);
}

LONG WINAPI TransferErrorText(ErrorCallbackInfo* info) {
  const DWORD low = info->code & 0xFF;
  if (low == 0 || low > 97) return BDTERR_INTERNAL;
  info->textModule = 1;
  info->stringId = LONG(info->code & 0xFFFF);
  return 0;
}

}  // namespace

void xfer::SetStatus(TRANSINFO* t, const char* text) {
  if (!(t->ShowUI & BDT_UI_STATUS) || !t->OwnerWindow) return;
  HWND desk = GetAncestor(t->OwnerWindow, GA_ROOTOWNER);
  if (!desk) desk = t->OwnerWindow;
  SendMessageA(desk, WM_SETSTATUS, 1, (LPARAM)text);
}

void xfer::SetDefaultSigns(TRANSINFO* t, const char* list, const char* currency, char decimal, char thousands,
                           BYTE fourDigitYear) {
  t->Delimiter = '"';
  t->Currency = currency[0] ? currency[0] : '$';
  t->Thousands = thousands;
  t->Decimal = decimal;
  if (!t->Thousands) t->Thousands = t->Decimal == ',' ? '.' : ',';
  if (!t->Decimal) t->Decimal = t->Thousands == '.' ? ',' : '.';
  t->Separator = list[0] ? list[0] : ',';
  if (t->Separator == t->Decimal) t->Separator = t->Separator == ';' ? ',' : ';';
  t->LongDate = fourDigitYear ? 1 : 0;
}

// The user's list separator and currency, the engine's number and date formats.
XFERAPI LONG BdtInitializeStructure(HWND window, TRANSINFO** out, LONG scriptFlag) {
  TRANSINFO* t = static_cast<TRANSINFO*>(fastmalloc(sizeof(TRANSINFO)));
  if (!t) {
    LogErrorStack(HWNDtoAPInfo(window), BDTERR_NOMEMORY, 1);
    if (out) *out = nullptr;
    return 0;
  }
  std::memset(t, 0, sizeof *t);
  char list[4], currency[4];
  LocaleItem(LOCALE_SLIST, list);
  LocaleItem(LOCALE_SCURRENCY, currency);
  ZqeNumberFormat number{};
  ZqeDateFormat date{};
  if (Engine().getNumberFormat(&number)) std::memset(&number, 0, sizeof number);
  if (Engine().getDateFormat(&date)) std::memset(&date, 0, sizeof date);
  SetDefaultSigns(t, list, currency, number.decimalSeparator, number.thousandSeparator, date.fourDigitYear);
  t->Append = 0;
  t->KelEnvoked = scriptFlag ? 1 : 0;
  t->ShowUI = scriptFlag ? 0 : 255;
  *out = t;
  return 1;
}

XFERAPI LONG BdtCopyStructure(HWND, TRANSINFO** out, const TRANSINFO* source) {
  if (!out || !source) return 0;
  TRANSINFO* t = static_cast<TRANSINFO*>(fastmalloc(sizeof(TRANSINFO)));
  if (!t) {
    LogErrorStack(source->AppInfo, BDTERR_NOMEMORY, 1);
    *out = nullptr;
    return 0;
  }
  std::memcpy(t, source, sizeof *t);
  t->RangeList = nullptr;
  t->StyleCodes = nullptr;
  t->ReservedPtr = nullptr;
  // The copy owns field descriptors of its own, or none.
  t->FieldDescs = nullptr;
  t->FieldCount = 0;
  if (source->FieldDescs && source->FieldCount > 0) {
    const size_t bytes = size_t(source->FieldCount) * sizeof(ZqeFieldDesc);
    t->FieldDescs = static_cast<ZqeFieldDesc*>(fastmalloc(bytes));
    if (t->FieldDescs) {
      std::memcpy(t->FieldDescs, source->FieldDescs, bytes);
      t->FieldCount = source->FieldCount;
    }
  }
  *out = t;
  return 1;
}

XFERAPI TRANSINFO** BdtFreeStructure(TRANSINFO** record) {
  if (!record || !*record) return record;
  TRANSINFO* t = *record;
  if (t->RangeList) BdtCleanUpLinkedList(nullptr, t);
  fastfree(t->StyleCodes);
  fastfree(t->FieldDescs);
  fastfree(t->ReservedPtr);
  fastfree(t);
  *record = nullptr;
  return record;
}

XFERAPI LONG BdtDoImportEngine(TRANSINFO* t) {
  if (!t) return BDTERR_INTERNAL;
  t->IsImport = 1;
  SetStatus(t, "");
  if (t->FileType == BDT_AUTO) BdtFileTypeByName(t);
  if (t->TableType == BDT_AUTO) {
    t->TableType = BdtFileTypeFromName(t->TableName);
    if (!BdtIsTableType(t->TableType)) t->TableType = BDT_VANDREL7;
  }
  WORD r;
  switch (t->FileType) {
    case BDT_ANYTABLE:
    case BDT_DBASE3:
    case BDT_DBASE4:
    case BDT_DBASE5:
    case BDT_DBASE_X1:
    case BDT_DBASE_X2:
    case BDT_VANDREL3:
    case BDT_VANDREL5:
    case BDT_VANDREL7:
    case BDT_VANDREL_X: r = TableImport(t); break;
    case BDT_DELIMITED: r = DelimitedImport(t); break;
    case BDT_FIXED: r = FixedImport(t); break;
    case BDT_TKW9:
    case BDT_EXCEL4:
    case BDT_EXCEL5:
    case BDT_EXCELW: r = ConvertedImport(t); break;
    case BDT_TABRILL:
    case BDT_TABRILLPRO:
    case BDT_LOTUS1:
    case BDT_LOTUS2: r = SheetImport(t); break;
    case BDT_TKW1:
    case BDT_TKW6:
    case BDT_TKW7:
    case BDT_TKW_X: r = NotebookImport(t); break;
    case BDT_ACCESS1:
    case BDT_ACCESS2:
    case BDT_ACCESS95:
    case BDT_ACCESSN:
      // Another program's database files go through a structure library that this edition
      // does not have: refused, never a success that moved nothing.
      return ReportError(t, BDTERR_NOIMPORT);
    default: SetStatus(t, ""); return ReportError(t, BDTERR_NOIMPORT);
  }
  if (r == 0) Completed(t, 19046);
  return r;
}

namespace {
// The record of the export of printed text under way on this thread.
thread_local const TRANSINFO* printedText = nullptr;
}  // namespace

bool xfer::PrintedTextNumber(const char* text, NumberRead* out) {
  if (!printedText || !ReadsAsNumber(text, out, printedText)) return false;
  // The nearest double of the digits, as the text import reads them: the digits, the decimal
  // point and the exponent in the C form, the sign as read.
  std::string digits;
  for (const char* p = text; *p; ++p) {
    if (std::isdigit((unsigned char)*p))
      digits += *p;
    else if (*p == printedText->Decimal)
      digits += '.';
    else if ((*p == 'E' || *p == 'e') && !digits.empty())
      digits += 'e';
    else if ((*p == '+' || *p == '-') && !digits.empty() && digits.back() == 'e')
      digits += *p;
  }
  const double v = std::strtod(digits.c_str(), nullptr);
  out->value = out->value < 0 ? -v : v;
  return true;
}

XFERTESTAPI LONG BdtExportPrintedText(TRANSINFO* t) {
  struct During {
    explicit During(const TRANSINFO* t) { printedText = t; }
    ~During() { printedText = nullptr; }
  } during(t);
  return BdtDoExportEngine(t);
}

XFERAPI LONG BdtDoExportEngine(TRANSINFO* t) {
  if (!t) return BDTERR_INTERNAL;
  t->IsImport = 0;
  SetStatus(t, "");
  if (t->FileType == BDT_AUTO) BdtFileTypeByName(t);
  if (t->FileType == BDT_TEXT) t->FileType = BDT_FIXED;
  WORD r;
  switch (t->FileType) {
    case BDT_ANYTABLE:
    case BDT_DBASE3:
    case BDT_DBASE4:
    case BDT_DBASE5:
    case BDT_DBASE_X1:
    case BDT_DBASE_X2:
    case BDT_VANDREL3:
    case BDT_VANDREL4:
    case BDT_VANDREL5:
    case BDT_VANDREL7:
    case BDT_VANDREL_X: r = TableExport(t); break;
    case BDT_DELIMITED: r = DelimitedExport(t); break;
    case BDT_FIXED: r = FixedExport(t); break;
    case BDT_EXCEL4:
    case BDT_EXCEL5:
    case BDT_EXCELW: r = ExcelExport(t); break;
    case BDT_TABRILL:
    case BDT_TABRILLPRO:
    case BDT_LOTUS1:
    case BDT_LOTUS2: r = SheetExport(t); break;
    case BDT_TKW1:
    case BDT_TKW6:
    case BDT_TKW7:
    case BDT_TKW9:
    case BDT_TKW_X: r = NotebookExport(t); break;
    default: SetStatus(t, ""); return ReportError(t, BDTERR_NOEXPORT);
  }
  if (r == 0) Completed(t, 19047);
  return r;
}

XFERAPI LONG BdtScanForFields(TRANSINFO* t, LONG lines, LONG, LONG options) {
  if (!t) return BDTERR_INTERNAL;
  if (t->FileType == BDT_TEXT || t->FileType == BDT_DELIMITED) {
    fastfree(t->FieldDescs);
    t->FieldDescs = nullptr;
    t->FieldCount = 0;
    ZqeFieldDesc* fields = nullptr;
    int count = 0;
    WORD r = ScanDelimited(t, &fields, &count, lines);
    if (r) {
      fastfree(fields);
      return r;  // reported where it was found
    }
    t->FieldDescs = fields;
    t->FieldCount = SHORT(count);
    return 0;
  }
  if (t->FileType == BDT_FIXED) {
    if (options & 1) {
      fastfree(t->FieldDescs);
      t->FieldDescs = nullptr;
      t->FieldCount = 0;
      ZqeFieldDesc* fields = nullptr;
      int count = 0;
      WORD r = GuessFixedColumns(t, &fields, &count, lines);
      if (r) {
        fastfree(fields);
        return r;
      }
      t->FieldDescs = fields;
      t->FieldCount = SHORT(count);
    }
    if (t->FieldDescs && t->FieldCount) return ScanFixed(t, t->FieldDescs, t->FieldCount, lines);
    return ReportError(t, BDTERR_FIELDDESCS);
  }
  if (!BdtIsTableType(t->FileType)) return ReportError(t, BDTERR_NOIMPORT);
  // A table: its field descriptors.
  fastfree(t->FieldDescs);
  t->FieldDescs = nullptr;
  t->FieldCount = 0;
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  hZqeDb db = 0;
  if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db))
    return ReportErrors(t, r, BDTERR_OPENDB);
  LONG type = t->FileType;
  LPCSTR driver = DriverNameOfType(&type, full);
  t->FileType = type;
  hZqeCur cur = 0;
  WORD r = Engine().openTable(db, full, driver, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &cur);
  if (r) {
    Engine().closeDatabase(&db);
    return ReportErrors(t, r, BDTERR_OPENTABLE);
  }
  ZqeCursorProps props{};
  if ((r = Engine().cursorProps(cur, &props))) {
    r = ReportErrors(t, r, BDTERR_TABLEPROPS);
  } else {
    auto* descs = static_cast<ZqeFieldDesc*>(fastmalloc(sizeof(ZqeFieldDesc) * (props.fields ? props.fields : 1)));
    if (!descs) {
      r = ReportError(t, BDTERR_NOMEMORY);
    } else if (WORD e = Engine().fieldDescs(cur, descs)) {
      fastfree(descs);
      r = ReportErrors(t, e, BDTERR_FIELDDESCS);
    } else {
      t->FieldDescs = descs;
      t->FieldCount = SHORT(props.fields);
    }
  }
  Engine().closeCursor(&cur);
  Engine().closeDatabase(&db);
  return r;
}

XFERAPI LONG BdtScanForRanges(TRANSINFO* t) {
  if (!t) return BDTERR_INTERNAL;
  if (t->FileType == BDT_AUTO) BdtFileTypeByName(t);
  if (t->RangeList) BdtCleanUpLinkedList(nullptr, t);
  switch (t->FileType) {
    case BDT_TABRILL:
    case BDT_TABRILLPRO:
    case BDT_LOTUS1:
    case BDT_LOTUS2: return SheetScanForRanges(t);
    case BDT_TKW1:
    case BDT_TKW6:
    case BDT_TKW7:
    case BDT_TKW_X: return BookScanForRanges(t);
    case BDT_TKW9: return ScanSpreadsheetRanges(t, 845);
    case BDT_EXCEL4:
    case BDT_EXCEL5:
    case BDT_EXCELW: return ScanExcelRanges(t);
    default: return BDTERR_NOTSHEET;  // not logged
  }
}

XFERAPI WORD WINAPI VdlScanSpreadSheetRanges(TRANSINFO* t, WORD kind) {
  return t ? ScanSpreadsheetRanges(t, kind) : WORD(BDTERR_INTERNAL);
}
XFERAPI WORD WINAPI VdlCvtSpreadSheetIntoDelimtedTextFile(TRANSINFO* t, LPCSTR outName, WORD kind) {
  return t && outName ? ConvertSpreadsheetToText(t, outName, kind) : WORD(BDTERR_INTERNAL);
}
XFERAPI WORD WINAPI VdlConvertFile(LPCSTR source, WORD sourceKind, LPCSTR dest, WORD destKind) {
  return source && dest ? ConvertWholeFile(source, sourceKind, dest, destKind) : WORD(BDTERR_INTERNAL);
}

XFERAPI LONG ExcelScanForRanges(TRANSINFO* t) { return t ? LONG(ScanExcelRanges(t)) : LONG(BDTERR_INTERNAL); }

XFERAPI LONG BdtSetRangeText(TRANSINFO* t, LPCSTR text) {
  if (!t) return 0;
  if (!text || !*text) {
    t->SSFromCell[0] = t->SSToCell[0] = 0;
    return 1;
  }
  for (RangeNode* n = t->RangeList; n; n = n->next)
    if (std::strcmp(n->label, text) == 0) {
      CopyText(t->SSFromCell, sizeof t->SSFromCell, n->fromCell);
      CopyText(t->SSToCell, sizeof t->SSToCell, n->toCell);
      return 1;
    }
  if (std::strlen(text) >= 163) return 0;
  char upper[164];
  size_t i = 0;
  for (; text[i]; ++i) upper[i] = char(std::toupper((unsigned char)text[i]));
  upper[i] = 0;
  char* split = std::strstr(upper, "..");
  size_t skip = 2;
  if (!split) {
    split = std::strchr(upper, ':');
    skip = 1;
  }
  if (!split) return 0;
  *split = 0;
  const char* to = split + skip;
  if (std::strlen(upper) >= 81 || std::strlen(to) >= 81) return 0;
  CopyText(t->SSFromCell, sizeof t->SSFromCell, upper);
  CopyText(t->SSToCell, sizeof t->SSToCell, to);
  return 1;
}

XFERAPI LONG BdtGetRangeText(LPSTR buffer, LONG size, const TRANSINFO* t) {
  if (!buffer || !t) return 0;
  if (LONG(std::strlen(t->SSFromCell) + std::strlen(t->SSToCell) + 2) >= size) return 0;
  std::strcpy(buffer, t->SSFromCell);
  if (t->SSToCell[0]) {
    std::strcat(buffer, "..");
    std::strcat(buffer, t->SSToCell);
  }
  return 1;
}


XFERAPI LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM) {
  if (code == DRIFTAL_START) {
    RegisterErrorCallback(HWNDtoAPInfo(desktop), 143, &TransferErrorText);
    return DRIFTAL_HANDSHAKE;
  }
  if (code == DRIFTAL_MEMORY) return LRESULT((0x7FFFu << 16) | 26288u);
  return 0;
}
