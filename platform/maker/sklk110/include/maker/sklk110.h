// SKLK110, the maker's conversion filters and file calls. The filters: the named ranges of a
// spreadsheet file and the conversion of one of them, or of the whole file, into delimited
// text, under delimiter settings that stay in force for later conversions. The filters read Excel files (kind 1020:
// BIFF3 and BIFF4 worksheets, BIFF5 and BIFF8 workbooks in compound files) and notebook record
// files (kind 845).
//
// While the filters work, their caller keeps a hidden link window of the class
// WCVT_LINK_CLASS, which this library registers when it loads.
//
// The file calls open, read and seek files by the library's name form of their paths.
//
// The C++ services below the filter calls are the readers they are built on, for the
// programs that read the same files (the compound-file streams) and for tests.
#pragma once
#include <windows.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#define SKLK110API extern "C" __attribute__((visibility("default")))
#define SKLK110CPPAPI __attribute__((visibility("default")))

#define WCVT_LINK_CLASS "NWLinkWnd110"

// Conversion kinds: the source formats the filters read, and delimited text, the form they
// write.
enum : WORD { WCVT_KIND_NOTEBOOK = 845, WCVT_KIND_EXCEL = 1020, WCVT_KIND_TEXT = 160 };

// A block of cells: rows, columns and pages from 0, bounds included. The end page word
// carries the page in its low 9 bits and the flags of the block.
struct WcvtBlock {
  WORD startRow, startCol, startPage, endRow, endCol, endPage;
};
static_assert(sizeof(WcvtBlock) == 12);
enum : WORD {
  WCVT_PAGE_MASK = 0x01FF,
  WCVT_HAS_PAGES = 0x0200,  // the source has pages (a notebook or workbook)
  WCVT_PRINT_AREA = 0x0800,
  WCVT_PAGE_ENTRY = 0x1000,  // the entry is one page
  WCVT_CHOSEN = 0x4000,      // the entry to convert
  WCVT_LAST_BLOCK = 0x8000,
};

// One entry of a range list: a value of the filters' own and the entry's blocks, the last
// one with WCVT_LAST_BLOCK. The first entry stands for the whole spreadsheet.
struct WcvtSsname {
  DWORD value;
  WcvtBlock* blocks;
};

// The filters' information record of a file: its own part, then its entry array (of the same
// form as the one WcvtGetSsnames hands out separately) and the entry count.
#pragma pack(push, 1)
struct WcvtInfo {
  DWORD signature;  // 'SKLK'
  WORD kind;
  BYTE own[44];
  WcvtSsname* entries;
  WORD count;
};
#pragma pack(pop)
static_assert(offsetof(WcvtInfo, entries) == 50 && offsetof(WcvtInfo, count) == 58);

// The delimiter settings of the conversions (73 bytes).
#pragma pack(push, 1)
struct WcvtDelimiters {
  DWORD mode;          // 1: delimited text
  char separator;      // between fields
  char quote;          // around texts, doubled inside; 0: none
  char decimal;        // decimal sign of numbers
  BYTE dateOrder;      // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char dateSeparator[4];
  BYTE monthZero;      // months and days below 10 with a leading zero
  BYTE dayZero;
  BYTE reserved[59];
};
#pragma pack(pop)
static_assert(sizeof(WcvtDelimiters) == 73);

// Every call answers 0 on success, else an error code of its own.
SKLK110API WORD WINAPI WcvtGetDelimiters(WcvtDelimiters* settings);
SKLK110API WORD WINAPI WcvtSetupDelimiters(const WcvtDelimiters* settings);
// The range list of a file (its DOS name) of the conversion kind, allocated here until
// WcvtFreeSsnames.
SKLK110API WORD WINAPI WcvtGetSsnames(LPCSTR file, WORD kind, WcvtSsname** entries, WORD* count, WcvtInfo** info);
// Writes the entry of the information record marked WCVT_CHOSEN as delimited text to `out`.
SKLK110API WORD WINAPI WcvtConvertSpreadsheet(LPCSTR file, WORD kind, LPCSTR out, WORD format, WORD options,
                                              DWORD reserved, WcvtInfo* info);
SKLK110API WORD WINAPI WcvtFreeSsnames(WcvtSsname* entries, WORD count, WcvtInfo* info);
// Converts a whole file of a conversion kind into delimited text (destination kind
// WCVT_KIND_TEXT) under the settings in force: every page with cells, its used rows and
// columns, as the first entry of the file's range list converts.
SKLK110API WORD WINAPI WcvtConvertFile(LPCSTR source, WORD sourceKind, LPCSTR dest, WORD destKind, WORD options,
                                       DWORD reserved);

// ---- the file calls --------------------------------------------------------------------------
// Files by the library's own name form: a path of document characters (high byte the character
// set, low byte the index in it; the bytes of an ANSI path are set 0), zero-terminated, made by
// ByteToNWFNAME and freed by wfreeNWFNAME.
typedef WORD* LPNWFNAME;
// An open file of the file calls.
typedef struct tagWFILE* HWFILE;
// Open modes: reading, writing (both: reading and writing), and shared: others may open,
// change or delete the file while it is open. A queue-code file is opened 0x81.
enum : WORD { WOPEN_READ = 0x01, WOPEN_WRITE = 0x02, WOPEN_SHARED = 0x80 };
// File flags: the file is given back (deleted) when it is closed.
enum : DWORD { WFLAG_DELETE_ON_CLOSE = 0x200 };

// The name form of an ANSI path; null for no path or no memory.
SKLK110API LPNWFNAME WINAPI ByteToNWFNAME(LPCSTR path);
SKLK110API void WINAPI wfreeNWFNAME(LPNWFNAME name);
// Opens an existing file; null (with the last error) when it cannot be opened, the mode has no
// access or other bits, or a character of the name has no ANSI form.
SKLK110API HWFILE WINAPI wopen(LPNWFNAME name, WORD mode);
// The bytes read (0 at the end), -1 when the read fails.
SKLK110API LONG WINAPI wread(HWFILE file, LPVOID buffer, DWORD size);
// Moves to `offset` from the start (origin 0), the position (1) or the end (2); the new
// position, or -1 (the position stays) for another origin or a position before the start.
SKLK110API LONGLONG WINAPI wseek(HWFILE file, LONGLONG offset, int origin);
// The position and the size, -1 for no file.
SKLK110API LONGLONG WINAPI wtell(HWFILE file);
SKLK110API LONGLONG WINAPI wfsize(HWFILE file);
// Closes the file (and with WFLAG_DELETE_ON_CLOSE deletes it): 0, or -1 for no file.
SKLK110API int WINAPI wclose(HWFILE file);
// The file's flags; wSetFlags answers the flags before.
SKLK110API DWORD WINAPI wflags(HWFILE file);
SKLK110API DWORD WINAPI wSetFlags(HWFILE file, DWORD flags);

// The ANSI character of a document character: the index of set 0 from 32 on. The other sets
// have no ANSI table in this library and give 0, as characters below 32 do.
SKLK110API BYTE WINAPI TpiGetAnsi(WORD character);

namespace sklk {

// The creation record a link window is made with (39 bytes), and the bytes of the one the
// last link window was made with (empty before the first).
constexpr size_t kLinkRecordSize = 39;
SKLK110CPPAPI std::string LastLinkRecord();

// Whether the bytes are a compound (structured-storage) file.
SKLK110CPPAPI bool IsCompoundFile(const std::string& bytes);
// The whole stream `name` of a compound file in memory; false when the file or the stream
// cannot be read.
SKLK110CPPAPI bool CompoundStream(const std::string& bytes, const char* name, std::string& stream);
// The record stream of an Excel file: a plain file's bytes as they are (kind 0), or the "Book"
// stream (kind 43) or else the "Workbook" stream (kind 44) of a compound file, which replaces
// the bytes. False for a compound file with neither.
SKLK110CPPAPI bool ExcelRecordStream(std::string& bytes, LONG* kind);

// A range of cells of a conversion: pages, rows and columns from 0, bounds included.
struct CellRange {
  unsigned firstPage = 0, lastPage = 0, firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
};

// The cells of a conversion's range and their delimited text: texts enclosed in the quote
// (doubled inside), numbers in the shortest form that reads back as the same double or as dates in the date style, one line per
// row up to the last used one.
struct SKLK110CPPAPI CellGrid {
  using Row = std::vector<std::string>;
  CellRange range;
  char quote = '"', decimal = '.';
  BYTE dateOrder = 0;
  std::string dateSeparator = "/";
  bool monthZero = false, dayZero = false;
  std::map<unsigned, std::vector<Row>> cells;  // by page
  bool utf8 = false;                            // the texts are UTF-8 (else the system's set)
  bool leapDay1900 = false;                     // day numbers count a 29 February 1900

  std::string Quote(const std::string& s) const;
  std::string NumberText(double v, bool isDate) const;
  void Put(int page, unsigned row, unsigned col, const std::string& text);
  std::string Lines(char separator) const;
};

// The cells of an Excel record stream in the grid's range (`workbook`: the stream of a
// compound file, whose sheets its globals list). 0, or 36648 for a stream that does not start
// with a BOF record, 36614 for a protected one, 36624 for one without records.
SKLK110CPPAPI WORD ExcelCells(const BYTE* data, size_t size, bool workbook, CellGrid& g);
// One record of a notebook's record stream.
struct NotebookRecord {
  unsigned type = 0, length = 0;
  const BYTE* body = nullptr;
};
// The record at *pos of a notebook's stream, and *pos moved past it; false at the end or at a
// record cut short. Bodies above 16,384 bytes read as empty records of type 0; a group that
// starts with type 603 or 901 is passed over with its 603, 604 and 801-1000s.
SKLK110CPPAPI bool NextNotebookRecord(const std::string& bytes, size_t* pos, NotebookRecord* r);

// The cells of a notebook's records in the grid's range; 36613 for a file that does not start
// as a notebook.
SKLK110CPPAPI WORD NotebookCells(const std::string& bytes, CellGrid& g);

}  // namespace sklk
