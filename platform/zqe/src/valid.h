// Validity checks, referential integrity and security of native tables: kept in the table
// file beside its description, enforced on the writes and on open.
#pragma once
#include <string>
#include <vector>

#include "core.h"

namespace zqe {

// A stored value that does not fit its field's picture: the engine has no code of its
// own for it, so it answers that the value is not valid for the field.
inline constexpr ZqeResult kPictureMismatch = ZQE_INVALIDPARAM;

// Writes the create block's checks, rules and passwords into the new table file.
ZqeResult StoreCreateRules(Database& db, const std::string& path, const ZqeCreateBlock* block);
// Checks before a record is written; a modify cascades to the details when the rule says so.
ZqeResult CheckInsertRules(Cursor& c, const BYTE* rec);
ZqeResult CheckModifyRules(Cursor& c, const BYTE* rec, sqlite3_int64 rowid);
ZqeResult CheckDeleteRules(Cursor& c, sqlite3_int64 rowid);
// The validity check of one field for a value in the record's form (check-field-value).
ZqeResult CheckFieldValue(Table& t, WORD field, const BYTE* value);
// Fills the defaults of a blank record.
void ApplyDefaults(Table& t, BYTE* rec);
WORD ValCheckCount(Table& t);
WORD RefIntCount(Table& t);

// A restructure's changes to the checks, rules and passwords of the new file at tmp (the
// rules to add excepted, which need the final name): existing records are checked
// against new checks and new detail rules; the other tables' sides of dropped or changed
// rules are listed for ApplyRuleChanges once the new file has replaced the old one.
struct RuleChange {
  std::string otherPath;
  ZqeRefIntDesc desc;  // this table's side, as changed
  bool drop;
};
ZqeResult ApplyRestructureRules(Database& db, const std::string& tmp, const ZqeCreateBlock& in,
                                std::vector<RuleChange>* others);
ZqeResult ApplyRuleChanges(const std::string& path, const std::vector<RuleChange>& changes);
// The passwords a restructure adds, changes or drops; a request with nothing in it but
// the protection flag clear removes the protection.
ZqeResult RestructureSecurity(sqlite3* db, const ZqeCreateBlock& in);
bool IsBareRequest(const ZqeCreateBlock& in);

// Encrypted tables (cryptvfs.h). Before a restructure builds its copy at `tmp`: the key the
// copy is encrypted with (the old file's, with its passwords' slots; a new one for a table
// protected in an earlier build when every password is known here), or none for a plain copy.
ZqeResult PlanRestructureKey(Table& old, const ZqeCreateBlock& in, const std::string& tmp);
// Gives every password row of an encrypted file its key slot, hashing rows of an earlier
// build again with the password (the session's or the block's) that opens them.
ZqeResult CompleteKeySlots(sqlite3* db, const ZqeCreateBlock& in);
// Finds the file key of an encrypted table file with the session's passwords;
// ZQE_NOTABLERIGHTS when none of them opens it.
ZqeResult UnlockTableFile(const std::string& path);
// A table made from the protected table at `src` (a copy, a sorted copy) is encrypted as
// `src` is: before the file at `made` is made, its key, key slots and rights key are planned
// (taken up by the create, `plan`) or registered at once (a file SQLite makes itself). False
// when `src` has no key: it is plain or protected in the earlier form.
bool KeyLikeSource(const std::string& src, const std::string& made, bool plan);
// An answer made from an encrypted table at `src` gets a new key of its own, planned for `made`.
bool PlanAnswerKey(const std::string& src, const std::string& made);
// The password rows of the protected table at `src` written into the new table of connection
// `made` (its final path `madePath`): all of them as they are for a table of the same fields;
// for an answer (its fields' names in `answerFields`) the rows the session's passwords open,
// with their rights (ProtectAnswer in security.cpp). Nothing when `src` is not protected.
ZqeResult CarrySecurity(sqlite3* made, const std::string& src, const std::vector<std::string>* answerFields,
                        const std::string& madePath);
// The same into the table file at `made`, which nobody has open.
ZqeResult CarrySecurityTo(const std::string& made, const std::string& src,
                          const std::vector<std::string>* answerFields = nullptr);
// The first of the tables at `paths` that is protected, or "".
std::string ProtectedSource(const std::vector<std::string>& paths);

// Security: the rights the current session's passwords give on the table (31 all when the
// table is not protected); ZQE_NOTABLERIGHTS when none of them opens it.
ZqeResult OpenRights(Table& t, DWORD* rights);
// The same with the family rights and the rights of each field (0 read and write, 1 read
// only, 2 none), the best any of the session's passwords gives.
ZqeResult OpenRightsOf(Table& t, DWORD* rights, WORD* famRights, std::vector<BYTE>* fieldRights);
bool IsProtected(Table& t);
// Takes the rights of a cursor being opened into it.
ZqeResult CursorRights(Cursor& c, DWORD* rights);
// Table rights bits and field rights codes.
enum : DWORD { kRightRead = 1, kRightModify = 2, kRightInsert = 4, kRightDelete = 8, kRightFull = 16 };
enum : WORD { kFamForms = 1, kFamReports = 2, kFamValChecks = 4, kFamSettings = 8 };
enum : BYTE { kFieldReadWrite = 0, kFieldReadOnly = 1, kFieldNone = 2 };
BYTE FieldRightsOf(const Cursor& c, WORD field);
// The rights words of the cursor properties, and the descriptors' validity-check flag
// (bytes 48-51) and field rights (bytes 52-55).
void RightsProps(Cursor& c, ZqeCursorProps& p);
void MarkFieldDescs(Cursor& c, ZqeFieldDesc* descs);
ZqeResult StoreSecurity(sqlite3* db, const ZqeCreateBlock* block);
// PBKDF2 with HMAC-SHA-256.
ZQETESTAPI void Sha256(const BYTE* data, size_t len, BYTE out[32]);
ZQETESTAPI void Pbkdf2Sha256(const BYTE* pw, size_t pwLen, const BYTE* salt, size_t saltLen, unsigned iterations,
                             BYTE* out, size_t outLen);

}  // namespace zqe
