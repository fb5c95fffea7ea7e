// The String class's procedures in the routine form of the registry, and the key-name services
// that the event classes use too.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>
#include <string>
#include "kelrun/RTL/routines.h"

// The name of a virtual-key code: the key-name table's, else the keyboard driver's name of the
// key (at most 29 characters). buffer has room for 64 bytes.
KELTESTAPI void kelVirtualKeyName(char* buffer, int code);
// The code of a key name: the table entry of that name without case, else the name's first
// character (0 for an empty name).
KELTESTAPI int kelKeyNameToCode(const char* name);
// The size a value gives of itself, not the length of its text form: a Memo's, Binary's or
// Graphic's own size, or a property-value holder's by the type of its record; -1 for values
// without one.
std::int64_t kelOwnSize(kelDatum* v);

// The sound codes of the words of a text (each its first letter and three digits, the white
// space between words kept); false, with an empty code, for a text without letters.
bool kelSoundCode(const char* text, std::string* code);
// The whole content of a file as text; false when it cannot be opened or read.
bool kelReadWholeFile(const char* path, std::string* text);

// Appends a record's text, or a value's, to a Memo (flag 4: failures logged).
int kelMemoAppendValueProp(kelDatum* memo, std::uint8_t* record, int flags);
KELTESTAPI int kelMemoAppendValue(kelDatum* memo, kelDatum* value, int flags);

// A Memo of a formatted memo field's bytes (the text engine's native layout with its font and
// ruler catalogues), its characters converted out of a table's language driver (0: none): 0,
// or the engine's error with the Memo left as it was. Fewer than 2 bytes give a blank Memo.
KELTESTAPI int kelMemoFromFormatted(kelDatum* memo, const void* bytes, std::size_t size, unsigned long driver,
                                    int* lost);
// The formatted memo bytes of a text: the formatted form of a Memo's text (the text pointer of
// its store), else the text in the default font and ruler; characters converted into the driver.
KELTESTAPI int kelFormattedOfText(const char* text, unsigned long driver, std::string* bytes, int* lost);

const kelRoutineBinding* kelStringBindings(int* count);
const kelRoutineBinding* kelMemoBindings(int* count);
const kelRoutineBinding* kelBinaryBindings(int* count);
const kelRoutineBinding* kelGraphicBindings(int* count);
// Reads a picture file into a record of type 10 owning its bitmap (the record is freed first):
// 1, else 0 with 34825 (27443) logged; an empty path raises the parameter error 27440.
int ImageReadFromFile(const char* fileName, std::uint8_t* record);
const kelRoutineBinding* kelStringMatchBindings(int* count);
