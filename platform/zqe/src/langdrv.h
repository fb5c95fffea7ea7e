// Language drivers inside the engine: each driver is a code page, a sort order and case
// tables. A driver handle is a value of the driver table (langdrv.cpp).
#pragma once
#include <string>
#include "zqe/zqe.h"

struct sqlite3;

namespace zqe {

struct LangDriver;

// The drivers the engine knows, in list order; null past the end.
ZQETESTAPI const LangDriver* DriverAt(size_t index);
// By name, compared without case; then by description. Null when unknown.
ZQETESTAPI const LangDriver* FindDriver(const char* nameOrDescription);
const LangDriver* FindDriverByNumber(WORD number);
// The driver a handle stands for, null when the handle is not a driver.
const LangDriver* DriverOfHandle(hZqeLd handle);
hZqeLd HandleOf(const LangDriver* driver);
ZQETESTAPI const ZqeLangDriverDesc& DescriptionOf(const LangDriver* driver);
// Between the code-page byte of a dBASE table's header and the driver of its texts: null for
// a byte that names none; the byte a driver writes (0 when it has none).
ZQETESTAPI const LangDriver* DriverOfDbaseCodePage(BYTE codePage);
ZQETESTAPI BYTE DbaseCodePageOf(const LangDriver* driver);

// Characters of the driver's code page.
ZQETESTAPI BYTE DriverUpper(const LangDriver* d, BYTE c);
ZQETESTAPI BYTE DriverLower(const LangDriver* d, BYTE c);
ZQETESTAPI bool DriverIsLetter(const LangDriver* d, BYTE c);
bool DriverIsDigit(const LangDriver* d, BYTE c);

// Compares two texts of the driver's code page (n bytes at most, each side ending at its
// zero byte) in the driver's order: negative, 0 or positive.
ZQETESTAPI int DriverCompare(const LangDriver* d, const char* a, const char* b, size_t n, bool caseBlind);

// Conversions between the driver's code page and ANSI, Unicode and UTF-8. Characters the
// target lacks take their closest form or '?', and *lost is set when that happens.
std::string DriverToAnsi(const LangDriver* d, const char* text, size_t length, bool* lost = nullptr);
ZQETESTAPI std::string AnsiToDriver(const LangDriver* d, const char* text, size_t length, bool* lost = nullptr);
ZQETESTAPI std::string DriverToOem(const LangDriver* d, const char* text, size_t length, bool* lost = nullptr);
ZQETESTAPI std::string OemToDriver(const LangDriver* d, const char* text, size_t length, bool* lost = nullptr);
ZQETESTAPI std::string DriverToUtf8(const LangDriver* d, const char* text, size_t length);
ZQETESTAPI std::string Utf8ToDriver(const LangDriver* d, const char* text, size_t length, bool* lost = nullptr);
// Whether bytes are well-formed UTF-8: no overlong forms, no halves of surrogate pairs,
// nothing above U+10FFFF, no sequence cut short.
ZQETESTAPI bool IsUtf8Text(const char* text, size_t length);
std::u16string DriverToUtf16(const LangDriver* d, const char* text, size_t length);
std::string Utf16ToDriver(const LangDriver* d, const char16_t* text, size_t length, bool* lost = nullptr);

// The name of the SQLite collation of a driver (its name, or its case-blind variant).
ZQETESTAPI std::string CollationName(const LangDriver* d, bool caseBlind);

// The sort key of a UTF-8 text in the driver's order: bytes whose plain (BINARY) order
// and equality are those of the driver's collation (or its case-blind variant). At the
// first level the key of a text's prefix is a prefix of the text's key.
std::string DriverSortKey(const LangDriver* d, const char* utf8, size_t length, bool caseBlind);

// The SQL function kSortKeyFunction(text, driver number, case-blind) answers the sort key
// of a text (NULL for NULL); tables keep the keys of their indexed text fields in stored
// columns it computes, so that their indexes are plain BINARY ones any SQLite tool reads.
extern ZQETESTAPI const char* const kSortKeyFunction;

// Registers the sort-key function, and every driver's collation and its case-blind
// variant (for comparisons in queries), with a connection. The collation compares the
// UTF-8 text SQLite holds by the driver's weights.
ZQETESTAPI bool RegisterDriverCollations(sqlite3* db);

}  // namespace zqe
