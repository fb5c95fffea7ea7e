// Record values: construction from the compiler's record descriptor (a 32-bit field count, then
// for each field its class id byte and its zero-terminated name) and the operations of the
// class beyond the common slots.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>
#include "kelrun/RTL/datum.h"

struct kelRecordBlock;
// The fields blocks of the Records.
kelHandleTable<kelRecordBlock>& kelRecordFields();

// An empty Record (no fields); a Record of the descriptor's fields, each the default value of
// its class. A missing descriptor is the internal error 34818.
void kelInitRecord(kelDatum* storage);
KELTESTAPI int kelInitRecordFrom(kelDatum* storage, const void* descriptor);

KELTESTAPI std::uint32_t kelRecordFieldCount(kelDatum* record);
// Field by 0-based index (outside: the internal error 34818).
KELTESTAPI kelDatum* kelRecordFieldAt(kelDatum* record, std::uint32_t index);
// The name of field index (outside: the internal error 34818).
KELTESTAPI const char* kelRecordFieldName(kelDatum* record, std::uint32_t index);
// The [] operator: field number 1 to n; any other number raises 34960 with the number.
KELTESTAPI kelDatum* kelRecordFieldByNumber(kelDatum* record, std::int16_t number);
// The first field whose name matches without regard to case; null when none does.
KELCPPAPI kelDatum* kelRecordFieldByName(kelDatum* record, const char* name);
// Reads a field by name into a receiver; *found 1 when the field is assigned and stored.
KELTESTAPI kelDatum* kelRecordReadField(kelDatum* record, const char* name, kelDatum* receiver, int* found);
// Stores a value (converted into the field's class) or a property record into field index.
KELTESTAPI int kelRecordStoreField(kelDatum* record, std::uint32_t index, kelDatum* value);
int kelRecordStoreFieldRecord(kelDatum* record, std::uint32_t index, std::uint8_t* propertyRecord);
int kelRecordStoreIntoCursor(kelDatum* record, kelDatum* cursor);
