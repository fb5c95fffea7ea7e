// Validity checks, referential integrity and security of native tables: kept in the table
// file beside its description, enforced on the writes and on open.
#pragma once
#include <string>

#include "core.h"

namespace zqe {

// Writes the create block's checks, rules and passwords into the new table file.
ZqeResult StoreCreateRules(Database& db, const std::string& path, const ZqeCreateBlock* block);
// Checks before a record is written; a modify cascades to the details when the rule says so.
ZqeResult CheckInsertRules(Cursor& c, const BYTE* rec);
ZqeResult CheckModifyRules(Cursor& c, const BYTE* rec, sqlite3_int64 rowid);
ZqeResult CheckDeleteRules(Cursor& c, sqlite3_int64 rowid);
// Fills the defaults of a blank record.
void ApplyDefaults(Table& t, BYTE* rec);
WORD ValCheckCount(Table& t);
WORD RefIntCount(Table& t);

// Security: the rights the current session's passwords give on the table (31 all when the
// table is not protected); ZQE_NOTABLERIGHTS when none of them opens it.
ZqeResult OpenRights(Table& t, DWORD* rights);
ZqeResult StoreSecurity(sqlite3* db, const ZqeCreateBlock* block);
// PBKDF2 with HMAC-SHA-256.
void Sha256(const BYTE* data, size_t len, BYTE out[32]);
void Pbkdf2Sha256(const BYTE* pw, size_t pwLen, const BYTE* salt, size_t saltLen, unsigned iterations,
                  BYTE* out, size_t outLen);

}  // namespace zqe
