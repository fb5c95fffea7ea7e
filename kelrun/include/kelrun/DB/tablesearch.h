// The table search of forms and table views: Locate (and Locate and Replace) of one field of
// the table shown, by value or by pattern, run through a TCursor kept with the shown table
// link (the TCursor's locate with its search cursor, index choice, range and engine filters),
// and two text helpers of the search dialogs.
#pragma once
#include <cstdint>

struct TableLink;
struct kelDatum;
struct RegTSHandle;

#define KELTS_API extern "C" __attribute__((visibility("default")))

// Flags of the searches: from the first record, forward.
#define REGTS_FROM_FIRST 0x1
#define REGTS_FORWARD 0x2

// A search session over a shown link: none for no link or when no TCursor could be made. The
// first call builds the link's locate TCursor, later ones reuse it (synchronised to the link).
KELTS_API RegTSHandle* regTSCreate(TableLink* shown);
// Frees the session (not the TCursor); 0.
KELTS_API int regTSDestroy(RegTSHandle* h);
// Searches field `field` (1-based) for a value, given as a 32-byte value record (type, flags,
// formats, data; a text by pointer): 0 found (the shown link stands on the record),
// 1 not found or the locate's comparison error (35108, 35109), 33026 without a handle.
KELTS_API int regTSSearchVP(RegTSHandle* h, int field, const void* valueProp, int flags, int ignoreCase);
// Searches for a pattern in a style (0 simple wildcards, 1 advanced; escapes are translated in
// style 1); the text format turns values that are not text into text. Answers as above.
KELTS_API int regTSSearchWithPattern(RegTSHandle* h, int field, const char* pattern, int textFormat, int flags,
                                     int ignoreCase, int style);
// 1 when the text has ".." or "@" (the first argument is not used).
KELTS_API int regTSIsRegularExpression(void* unused, const char* text);
// A new text (the shared allocator; the caller frees it with fastfree) with the escapes of a
// replacement translated, decimal codes not.
KELTS_API char* regTSTranslateReplacement(const char* text);
// The locate TCursor's own link when the link has one, else the link itself.
KELTS_API TableLink* getpTableOfLocate(TableLink* link);
// Ends the locate TCursor's search, detaches it from the link and deletes it.
KELTS_API void removeLocateTCursor(TableLink* link);
