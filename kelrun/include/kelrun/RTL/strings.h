// The String value inside the value layer: its text storage, reading any value as text, the
// text comparisons under the ignore-case setting, and the scratch Strings of the methods.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include "kelrun/RTL/datum.h"

// Text storage. setText stores a copy of n characters of text (adopt: takes the caller's buffer
// of n + 1 bytes from std::malloc as its own); assignText stores a copy and reuses the buffer.
// A missing text or n 0 makes the String blank; both leave it assigned. When memory runs out
// the String is left unassigned (never a blank value that looks valid) and 34822 is raised.
KELCPPAPI int kelStringSetText(kelDatum* s, const char* text, std::size_t n, bool adopt);
KELCPPAPI int kelStringAssignText(kelDatum* s, const char* text, std::size_t n);
// Makes the buffer hold at least n characters and answers the capacity (exactly n when it
// grew); 34822 when memory runs out. Length and state are the caller's.
KELCPPAPI std::size_t kelStringReserve(kelDatum* s, std::size_t n);
// The text (null before the first assignment) and its length.
KELCPPAPI char* kelStringText(const kelDatum* s);
KELCPPAPI std::size_t kelStringLength(const kelDatum* s);
// Sets the length of a text written into the reserved buffer and terminates it.
void kelStringSetLength(kelDatum* s, std::size_t n);

// A String constant over a C string: fixed class, assigned, its own copy of the text; an empty
// or missing text gives a blank constant. It has no link words.
KELCPPAPI void kelInitConstString(kelDatum* storage, const char* text);

// A String on the stack for reading values as text; destroyed with its scope.
struct kelScratchString {
  kelAnnn value;
  kelScratchString() { kelInitString(&value); }
  ~kelScratchString() { kelDestroy(&value); }
  kelScratchString(const kelScratchString&) = delete;
  kelScratchString& operator=(const kelScratchString&) = delete;
  kelDatum* operator&() { return &value; }
};

// Any value as text. kelAsString answers a String receiver itself, else the scratch String
// holding the value's text (assigned with flag 4), or null (error state or a failed
// conversion); an unassigned value raises 34832. kelCopyAsString always copies into the
// scratch. kelArgToString copies the text of a value into a buffer (at most size - 1
// characters, always terminated); 1 when text was copied.
KELCPPAPI kelDatum* kelAsString(kelDatum* v, kelDatum* scratch);
kelDatum* kelCopyAsString(kelDatum* v, kelDatum* scratch);
KELCPPAPI int kelArgToString(kelDatum* v, char* buffer, int size);

// The ignore-case setting of String comparisons, searches and matches (process-wide).
KELCPPAPI void kelSetIgnoreCase(bool on);
KELCPPAPI bool kelIsIgnoreCase();
// Order and equality of two texts by the language driver under that setting; a missing text
// equals an empty one in the order, and only itself in equality.
int kelStrCompare(const char* a, const char* b);
bool kelStrEqual(const char* a, const char* b);

// The clipboard's text (CF_TEXT), as the String and Memo classes put and read it. Putting opens
// and empties the clipboard, registers the named formats first (a list ended by nullptr, or
// nullptr for none) and answers whether the text was placed; reading answers false when the
// clipboard cannot be opened or holds no text.
bool kelPutClipboardText(const std::string& text, const char* const* registerFirst = nullptr);
bool kelGetClipboardText(std::string* text);
