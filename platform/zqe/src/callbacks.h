// The engine's questions to its client through the callbacks of the current session.
#pragma once
#include <string>

#include "zqe/zqe.h"

namespace zqe {

// A table that an operation needs was not found: asks the session's input request (kind 3)
// whether to look again. False without a callback, when the client gives up, or when it
// keeps the first choice.
bool AskRetryTableNotFound(const std::string& name);

// Opens the database of an alias through the session's database login (kind 28); 0 when
// there is no callback or the client could not open it. LoginClose gives it back.
hZqeDb LoginOpen(const char* alias, WORD openMode, WORD shareMode, const char* password);
void LoginClose(hZqeDb db);

// Where the plain text of a formatted memo (its bytes in the table's code page) lies, as
// the session's text locator (kind 9) finds it: false without a locator (or the client's
// resolver), or when the bytes are no formatted memo.
bool LocateMemoText(const std::string& value, size_t* offset, size_t* length);

// A BLOB value converted between two field types (ZQE_BLOBTYPE_...) by the session's BLOB
// conversion (kind 19), the bytes in the code pages of source and target. The result is
// written into a target of its own, which becomes the answer only when the whole source
// converted: NotHere when the client does not convert the pair (or gives no resolver),
// Failed when the source is not in the form the conversion expects or the converter
// misbehaves (target untouched).
enum class BlobConversion { NotHere, Converted, Failed };
BlobConversion ConvertBlob(WORD sourceType, WORD targetType, WORD targetSubtype, const std::string& source,
                           std::string& target);

// The text of an SQL statement to the session's SQL trace (kind 27), when the database traces.
void TraceSql(hZqeDb db, const std::string& text);

}  // namespace zqe
