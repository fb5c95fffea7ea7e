// Confidential table files: an encrypting layer under SQLite (the process's default VFS,
// over SQLite's own) that keeps a protected table's pages encrypted on disk.
//
// An encrypted table file is a header of its own, then SQLite's pages. The header holds, for
// each password of the table, a key slot: the table's random file key wrapped with a key
// derived from that password. Each page (of the table, of its write-ahead log and of its
// rollback journal) is sealed with XChaCha20-Poly1305 under the file key, its nonce and tag in
// the page's 40 reserved bytes. Files without a registered key pass through untouched, so
// unprotected tables stay plain SQLite files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zqe/zqe.h"

namespace zqe {

using FileKey = std::array<uint8_t, 32>;

constexpr uint32_t kCryptPageSize = 4096;  // every encrypted table's page size
constexpr uint32_t kCryptReserve = 40;     // nonce (24) and tag (16) at each page's end

// One password's wrapped copy of the file key (stored little-endian, 128 bytes).
struct KeySlot {
  uint32_t num = 0;        // the password row it belongs to (0: the master password)
  uint32_t kdf = 0;        // 1: Argon2id (libsodium's crypto_pwhash)
  uint64_t ops = 0;        // the derivation's work factor
  uint64_t mem = 0;        // and its memory, in bytes
  uint8_t salt[16] = {};   // the row's salt
  uint8_t nonce[24] = {};  // of the wrapping
  uint8_t wrapped[48] = {};
  uint8_t extra[16] = {};  // what the slot's kind adds (security.cpp)
};

// The public half of a protected table's rights key (Ed25519): the password rows carry its
// signatures, and every newer key slot binds it, so that an open knows it from the slot it
// opened with.
using RightsKey = std::array<uint8_t, 32>;

// Whether the file at `path` begins with the encrypted-table header; whether the first n
// bytes of a file are that header.
ZQETESTAPI bool IsEncryptedFile(const std::string& path);
bool IsEncryptedHead(const unsigned char* head, size_t n);

// A new random file key.
FileKey NewFileKey();

// The key the layer encrypts the file at `path` (and its log and journal) with, for the life
// of the process. A file created at `path` gets a header with room for `capacity` key slots,
// holding `initial`.
void RegisterFileKey(const std::string& path, const FileKey& key, uint32_t capacity,
                     const std::vector<KeySlot>& initial = {}, const RightsKey* rights = nullptr);
// The rights key of a registered file, once its key slots have one.
void SetRightsKey(const std::string& path, const RightsKey& rights);
bool RightsKeyOf(const std::string& path, RightsKey& rights);
ZQETESTAPI bool FileKeyOf(const std::string& path, FileKey& key);
ZQETESTAPI void ForgetFileKey(const std::string& path);
// The registration follows a file renamed from `from` to `to`.
void MoveFileKey(const std::string& from, const std::string& to);

// The key a table file about to be made at `path` is to be encrypted with (a create of a
// protected table, a restructure's copy). The making takes it up for the file and for the
// work file it is built in (TakePlannedKey); any other new file at `path` is plain.
void PlanFileKey(const std::string& path, const FileKey& key, uint32_t capacity,
                 const std::vector<KeySlot>& initial = {}, const RightsKey* rights = nullptr);
// True when a key was planned for `path`: it now serves `path` and `work`. Else neither has one.
bool TakePlannedKey(const std::string& path, const std::string& work);
// Drops a plan that no file took up (the making failed first).
void DropPlannedKey(const std::string& path);

// The key slots of an encrypted file's header and its room for them; false for a file
// without a sound header.
ZQETESTAPI bool ReadKeySlots(const std::string& path, std::vector<KeySlot>& slots, uint32_t* capacity = nullptr);
// Replaces them; false when they do not fit or the file cannot be written.
ZQETESTAPI bool WriteKeySlots(const std::string& path, const std::vector<KeySlot>& slots);

}  // namespace zqe
