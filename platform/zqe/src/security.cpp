// Passwords of protected tables: the master password and auxiliary passwords with their
// rights are kept as salted hashes (Argon2id; rows of earlier builds PBKDF2-HMAC-SHA-256,
// which still check); the session's passwords (74, 75) open the tables they match. A
// protected table's file is encrypted (cryptvfs.h): each password's derivation also wraps
// the file key in the file's header, so any of them opens it and none is stored.
#include <sodium.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "cryptvfs.h"
#include "rowcodec.h"
#include "valid.h"

namespace zqe {

namespace {

// The most iterations a stored PBKDF2 hash may ask for: a damaged or hostile table file must
// not hold the program for hours at its open.
constexpr unsigned kMaxIterations = 1u << 20;
// The most password rows a table holds: the master password and the auxiliary passwords, whose
// numbers are 16-bit words. The engine reads no more; a table with more is damaged.
constexpr int kMaxSecRows = 1 + 65535;
// The most key derivation one open spends on a table's rows (the iterations of every row tried
// with every password of the session): four rows at the highest count, or a thousand at the
// count this engine writes. A table that asks for more is refused as damaged.
constexpr unsigned long long kMaxOpenWork = 4ull * kMaxIterations;
constexpr size_t kSaltSize = 16, kHashSize = 32;
// The kinds of stored hash (column kdf): none stored is PBKDF2-HMAC-SHA-256.
constexpr int kKdfPbkdf2 = 0, kKdfArgon2id = 1;
// The largest Argon2id work a stored row or key slot may ask for (as for PBKDF2 above).
constexpr uint64_t kMaxArgonOps = 4, kMaxArgonMem = uint64_t(256) << 20;

// The work factor of new hashes: Argon2id over 64 MiB, two passes (libsodium's interactive
// level, above the usual recommendation of 19 MiB). The test programs ask for the least work
// (ZqeTestSetLeastHashWork), so that their many protected tables stay quick; the hashes then
// made are weak and serve tests only.
struct WorkFactor {
  uint64_t ops, mem;
};
std::atomic<int> gLeastHashWork{0};
WorkFactor NewHashWork() {
  if (gLeastHashWork.load()) return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

const uint32_t K[64] = {0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
                        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
                        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
                        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
                        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
                        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
                        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
                        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

struct Sha {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  BYTE buf[64];
  size_t used = 0;
  uint64_t total = 0;
  void Block(const BYTE* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
      w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; i++) {
      uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; i++) {
      uint32_t t1 = hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
      uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }
  void Add(const BYTE* p, size_t n) {
    total += n;
    while (n) {
      size_t k = std::min(n, 64 - used);
      std::memcpy(buf + used, p, k);
      used += k;
      p += k;
      n -= k;
      if (used == 64) {
        Block(buf);
        used = 0;
      }
    }
  }
  void End(BYTE out[32]) {
    uint64_t bits = total * 8;
    BYTE pad = 0x80;
    Add(&pad, 1);
    BYTE zero = 0;
    while (used != 56) Add(&zero, 1);
    BYTE len[8];
    for (int i = 0; i < 8; i++) len[i] = BYTE(bits >> (56 - 8 * i));
    Add(len, 8);
    for (int i = 0; i < 8; i++)
      for (int j = 0; j < 4; j++) out[4 * i + j] = BYTE(h[i] >> (24 - 8 * j));
  }
};

// HMAC with the key's inner and outer states prepared once.
struct Hmac {
  Sha inner, outer;
  Hmac(const BYTE* key, size_t len) {
    BYTE k[64] = {};
    if (len > 64)
      Sha256(key, len, k);
    else
      std::memcpy(k, key, len);
    BYTE ip[64], op[64];
    for (int i = 0; i < 64; i++) {
      ip[i] = k[i] ^ 0x36;
      op[i] = k[i] ^ 0x5c;
    }
    inner.Add(ip, 64);
    outer.Add(op, 64);
  }
  void Mac(const BYTE* a, size_t an, const BYTE* b, size_t bn, BYTE out[32]) const {
    Sha s = inner;
    s.Add(a, an);
    if (bn) s.Add(b, bn);
    BYTE mid[32];
    s.End(mid);
    Sha o = outer;
    o.Add(mid, 32);
    o.End(out);
  }
};

struct SecRow {
  int num;
  std::vector<BYTE> salt, hash;
  unsigned iterations;  // PBKDF2's count, or Argon2id's passes
  int kdf = kKdfPbkdf2;
  uint64_t mem = 0;  // Argon2id's memory
  DWORD rights;
  WORD famRights = 0;
  std::vector<BYTE> fieldRights;  // 256 32-bit codes, or empty for all
  std::vector<BYTE> mac;          // the rights key's signature of the row, if any
};

// What checking one password against a row costs, in PBKDF2 iterations: an Argon2id row
// counts 256 for each pass over each MiB (its 64 MiB and two passes cost about as much as
// 32 768 iterations). Rows that ask for more than a row may are checked against nothing.
unsigned long long RowWork(const SecRow& row) {
  if (row.kdf == kKdfArgon2id) {
    if (row.iterations > kMaxArgonOps || row.mem > kMaxArgonMem) return 0;
    return 256ull * row.iterations * (row.mem >> 20);
  }
  return row.iterations;
}

// The levels a password gives on the table: read only, update, data entry, insert and
// delete, all.
bool IsRightsLevel(DWORD r) { return r == 1 || r == 3 || r == 7 || r == 15 || r == 31; }

std::vector<BYTE> Derive(const std::string& pw, const std::vector<BYTE>& salt, unsigned iterations) {
  // Deriving is slow on purpose; a session's repeated opens reuse what it derived.
  static std::map<std::string, std::vector<BYTE>> cache;
  std::string key(salt.begin(), salt.end());
  key += '\0' + std::to_string(iterations) + '\0' + pw;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::vector<BYTE> out(kHashSize);
  Pbkdf2Sha256(reinterpret_cast<const BYTE*>(pw.data()), pw.size(), salt.data(), salt.size(), iterations, out.data(),
               out.size());
  if (cache.size() > 256) cache.clear();
  cache[key] = out;
  return out;
}

// Argon2id's 64 bytes for a password: the first half wraps the file key, the second is the
// stored hash. Empty when the work asked for is out of bounds or the derivation fails.
std::vector<BYTE> DeriveArgon(const std::string& pw, const BYTE* salt, size_t saltLen, uint64_t ops, uint64_t mem) {
  if (saltLen != crypto_pwhash_SALTBYTES || ops < crypto_pwhash_OPSLIMIT_MIN || ops > kMaxArgonOps ||
      mem < crypto_pwhash_MEMLIMIT_MIN || mem > kMaxArgonMem)
    return {};
  static std::map<std::string, std::vector<BYTE>> cache;
  std::string key(reinterpret_cast<const char*>(salt), saltLen);
  key += '\0' + std::to_string(ops) + '\0' + std::to_string(mem) + '\0' + pw;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::vector<BYTE> out(64);
  if (crypto_pwhash(out.data(), out.size(), pw.data(), pw.size(), salt, ops, size_t(mem),
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  if (cache.size() > 256) cache.clear();
  cache[key] = out;
  return out;
}

// Whether a password is the one a stored row holds; a row with a work factor out of bounds
// or a hash of another size matches none.
bool Matches(const std::string& pw, const SecRow& row) {
  if (row.hash.size() != kHashSize) return false;
  if (row.kdf == kKdfArgon2id) {
    std::vector<BYTE> d = DeriveArgon(pw, row.salt.data(), row.salt.size(), row.iterations, row.mem);
    return !d.empty() && sodium_memcmp(d.data() + 32, row.hash.data(), kHashSize) == 0;
  }
  if (row.kdf != kKdfPbkdf2 || row.iterations < 1 || row.iterations > kMaxIterations) return false;
  return Derive(pw, row.salt, row.iterations) == row.hash;
}

// The database file of a connection, for its key and key slots.
std::string FileOf(sqlite3* db) {
  const char* f = sqlite3_db_filename(db, "main");
  return f ? f : "";
}

// What a key slot's wrapping is bound to: its row number and, in a slot that says so
// (extra[0] 1), the table's rights key, so that nobody without the password changes the
// rights key that an open with it trusts.
std::vector<BYTE> SlotAd(uint32_t num, const RightsKey* rights) {
  std::vector<BYTE> ad = {BYTE(num), BYTE(num >> 8), BYTE(num >> 16), BYTE(num >> 24)};
  if (rights) ad.insert(ad.end(), rights->begin(), rights->end());
  return ad;
}

// The key slot of row `num` for a password's derivation, wrapping the file key.
KeySlot MakeSlot(int num, const std::vector<BYTE>& salt, const WorkFactor& work, const std::vector<BYTE>& derived,
                 const FileKey& key, const RightsKey* rights) {
  KeySlot slot;
  slot.num = uint32_t(num);
  slot.kdf = kKdfArgon2id;
  slot.ops = work.ops;
  slot.mem = work.mem;
  std::memcpy(slot.salt, salt.data(), sizeof slot.salt);
  randombytes_buf(slot.nonce, sizeof slot.nonce);
  slot.extra[0] = rights ? 1 : 0;
  std::vector<BYTE> ad = SlotAd(slot.num, rights);
  crypto_aead_xchacha20poly1305_ietf_encrypt(slot.wrapped, nullptr, key.data(), key.size(), ad.data(), ad.size(),
                                             nullptr, slot.nonce, derived.data());
  return slot;
}

// The file key a password unwraps from a slot; a slot bound to a rights key opens only with it.
bool OpenSlot(const KeySlot& slot, const std::string& pw, FileKey& key, const RightsKey* rights) {
  if (slot.kdf != kKdfArgon2id || (slot.extra[0] == 1 && !rights)) return false;
  std::vector<BYTE> d = DeriveArgon(pw, slot.salt, sizeof slot.salt, slot.ops, slot.mem);
  if (d.empty()) return false;
  std::vector<BYTE> ad = SlotAd(slot.num, slot.extra[0] == 1 ? rights : nullptr);
  unsigned long long n = 0;
  return crypto_aead_xchacha20poly1305_ietf_decrypt(key.data(), &n, nullptr, slot.wrapped, sizeof slot.wrapped,
                                                    ad.data(), ad.size(), slot.nonce, d.data()) == 0 &&
         n == key.size();
}

// ---- The rights key ----
//
// The header's signing slot (number kSigningSlot) holds the rights key's public half (in
// salt and extra) and, when ops is 1, its 32-byte seed sealed with the master password's
// wrapping key (the first half of its derivation, which is not stored). Only the holder of
// the master password signs password rows; everyone who opens the table checks them.
constexpr uint32_t kSigningSlot = 0xFFFFFFFFu;
constexpr uint32_t kKdfSigning = 2;
using RightsSeed = std::array<BYTE, 32>;

RightsKey PublicOf(const KeySlot& signing) {
  RightsKey pk;
  std::memcpy(pk.data(), signing.salt, 16);
  std::memcpy(pk.data() + 16, signing.extra, 16);
  return pk;
}

const KeySlot* SlotOf(const std::vector<KeySlot>& slots, uint32_t num) {
  for (const KeySlot& k : slots)
    if (k.num == num && (num != kSigningSlot || k.kdf == kKdfSigning)) return &k;
  return nullptr;
}

// The signing slot for a seed, sealed with a master derivation (or left unsealed: nobody can
// sign again, as for an answer made without the master password).
KeySlot SigningSlot(const RightsSeed& seed, const std::vector<BYTE>* masterDerived) {
  RightsKey pk;
  BYTE sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk.data(), sk, seed.data());
  sodium_memzero(sk, sizeof sk);
  KeySlot slot;
  slot.num = kSigningSlot;
  slot.kdf = kKdfSigning;
  std::memcpy(slot.salt, pk.data(), 16);
  std::memcpy(slot.extra, pk.data() + 16, 16);
  if (masterDerived) {
    slot.ops = 1;
    randombytes_buf(slot.nonce, sizeof slot.nonce);
    crypto_aead_xchacha20poly1305_ietf_encrypt(slot.wrapped, nullptr, seed.data(), seed.size(), pk.data(), pk.size(),
                                               nullptr, slot.nonce, masterDerived->data());
  }
  return slot;
}

// The seed a master password unseals from the signing slot.
bool UnsealSeed(const KeySlot& signing, const KeySlot& master, const std::string& pw, RightsSeed& seed) {
  if (signing.ops != 1 || master.kdf != kKdfArgon2id) return false;
  std::vector<BYTE> d = DeriveArgon(pw, master.salt, sizeof master.salt, master.ops, master.mem);
  if (d.empty()) return false;
  RightsKey pk = PublicOf(signing);
  unsigned long long n = 0;
  return crypto_aead_xchacha20poly1305_ietf_decrypt(seed.data(), &n, nullptr, signing.wrapped, sizeof signing.wrapped,
                                                    pk.data(), pk.size(), signing.nonce, d.data()) == 0 &&
         n == seed.size();
}

// The seed any of the passwords unseals from a file's header.
bool FindSeed(const std::vector<KeySlot>& slots, const std::vector<std::string>& pws, RightsSeed& seed) {
  const KeySlot* signing = SlotOf(slots, kSigningSlot);
  const KeySlot* master = SlotOf(slots, 0);
  if (!signing || !master) return false;
  for (const std::string& pw : pws)
    if (UnsealSeed(*signing, *master, pw, seed)) return true;
  return false;
}

// What a row's signature covers: every column that decides what a password opens and with
// which rights.
std::vector<BYTE> RowMessage(const SecRow& r) {
  std::vector<BYTE> m = {'Z', 'Q', 'E', 'R', 'I', 'G', 'H', 'T', 'S', '1'};
  auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) m.push_back(BYTE(v >> (8 * i)));
  };
  auto blob = [&](const std::vector<BYTE>& b) {
    put(b.size(), 4);
    m.insert(m.end(), b.begin(), b.end());
  };
  put(uint32_t(r.num), 4);
  put(uint32_t(r.kdf), 4);
  put(r.iterations, 4);
  put(r.mem, 8);
  put(r.rights, 4);
  put(r.famRights, 2);
  blob(r.salt);
  blob(r.hash);
  blob(r.fieldRights);
  return m;
}

bool RowSigned(const SecRow& r, const RightsKey& pk) {
  std::vector<BYTE> m = RowMessage(r);
  return r.mac.size() == crypto_sign_BYTES &&
         crypto_sign_verify_detached(r.mac.data(), m.data(), m.size(), pk.data()) == 0;
}

// Puts (or with `drop`, takes out) row `num`'s slot in an encrypted file's header.
bool PutSlot(const std::string& file, int num, const KeySlot* slot) {
  std::vector<KeySlot> slots;
  if (!ReadKeySlots(file, slots)) return false;
  slots.erase(std::remove_if(slots.begin(), slots.end(), [&](const KeySlot& k) { return k.num == uint32_t(num); }),
              slots.end());
  if (slot) slots.push_back(*slot);
  return WriteKeySlots(file, slots);
}

bool EnsureSecurityTable(sqlite3* db) {
  if (!Exec(db,
            "CREATE TABLE IF NOT EXISTS zqe_security(num INTEGER PRIMARY KEY, salt BLOB, hash BLOB, "
            "iterations INTEGER, tablerights INTEGER, famrights INTEGER, fieldrights BLOB, kdf INTEGER, "
            "memlimit INTEGER, rightsmac BLOB)"))
    return false;
  // A table of an earlier build gets the columns of the newer hashes; its rows keep theirs.
  sqlite3_stmt* q = nullptr;
  bool hasKdf = false;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info('zqe_security') WHERE name = 'kdf'", -1, &q, nullptr) ==
      SQLITE_OK)
    hasKdf = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  if (!hasKdf && !Exec(db,
                       "ALTER TABLE zqe_security ADD COLUMN kdf INTEGER; "
                       "ALTER TABLE zqe_security ADD COLUMN memlimit INTEGER"))
    return false;
  bool hasMac = false;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info('zqe_security') WHERE name = 'rightsmac'", -1, &q,
                         nullptr) == SQLITE_OK)
    hasMac = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return hasMac || Exec(db, "ALTER TABLE zqe_security ADD COLUMN rightsmac BLOB");
}

// The field rights a password's description gives, one code per field.
std::vector<DWORD> GivenFieldRights(const ZqeSecDesc& d) {
  std::vector<DWORD> codes(sizeof d.fieldRights / sizeof(DWORD));
  for (size_t i = 0; i < codes.size(); i++) codes[i] = d.fieldRights[i];
  return codes;
}

// Writes a password row (in place of the row of its number), unsigned.
bool WriteSecRow(sqlite3* db, const SecRow& row) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db,
                         "INSERT OR REPLACE INTO zqe_security(num, salt, hash, iterations, tablerights, famrights, "
                         "fieldrights, kdf, memlimit) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                         -1, &q, nullptr) != SQLITE_OK)
    return false;
  sqlite3_bind_int(q, 1, row.num);
  sqlite3_bind_blob(q, 2, row.salt.data(), int(row.salt.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(q, 3, row.hash.data(), int(row.hash.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(q, 4, row.iterations);
  sqlite3_bind_int64(q, 5, row.rights);
  sqlite3_bind_int(q, 6, row.famRights);
  if (!row.fieldRights.empty())
    sqlite3_bind_blob(q, 7, row.fieldRights.data(), int(row.fieldRights.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(q, 8, row.kdf);
  sqlite3_bind_int64(q, 9, sqlite3_int64(row.mem));
  int rc = sqlite3_step(q);
  sqlite3_finalize(q);
  return rc == SQLITE_DONE;
}

// Writes row `num` for a password with a new salt and hash; in an encrypted file its key
// slot goes with it. `rawRights` keeps a row's stored field rights as they are.
ZqeResult PutRow(sqlite3* db, int num, const std::string& pw, DWORD tableRights, WORD famRights,
                 const std::vector<BYTE>* rawRights) {
  std::vector<BYTE> salt(kSaltSize);
  if (getrandom(salt.data(), salt.size(), 0) != ssize_t(salt.size())) return ZQE_WRITEFAILED;
  WorkFactor work = NewHashWork();
  std::vector<BYTE> derived = DeriveArgon(pw, salt.data(), salt.size(), work.ops, work.mem);
  if (derived.empty()) return ZQE_WRITEFAILED;
  // In an encrypted file the row's key slot goes with it, bound to the table's rights key.
  // The master password's row seals that key: the one the file has (which a password the
  // session knows must unseal) or, in a file without one yet, a new one.
  std::string file = FileOf(db);
  FileKey key;
  std::vector<KeySlot> slots, put;
  const bool encrypted = FileKeyOf(file, key);
  RightsKey pk;
  bool hasPk = false;
  if (encrypted) {
    if (!ReadKeySlots(file, slots)) return ZQE_WRITEFAILED;
    hasPk = RightsKeyOf(file, pk);
    if (num == 0) {
      RightsSeed seed;
      if (SlotOf(slots, kSigningSlot)) {
        std::vector<std::string> pws = {pw};
        if (Session* s = CurrentSessionRec()) pws.insert(pws.end(), s->passwords.begin(), s->passwords.end());
        if (!FindSeed(slots, pws, seed)) return ZQE_INVALIDPASSWORD;  // the master password changes with it only
      } else {
        randombytes_buf(seed.data(), seed.size());
      }
      put.push_back(SigningSlot(seed, &derived));
      sodium_memzero(seed.data(), seed.size());
      pk = PublicOf(put.back());
      hasPk = true;
    }
    put.push_back(MakeSlot(num, salt, work, derived, key, hasPk ? &pk : nullptr));
    sodium_memzero(key.data(), key.size());
  }
  SecRow row;
  row.num = num;
  row.salt = salt;
  row.hash.assign(derived.begin() + 32, derived.begin() + 32 + kHashSize);
  row.iterations = unsigned(work.ops);
  row.kdf = kKdfArgon2id;
  row.mem = work.mem;
  row.rights = tableRights;
  row.famRights = famRights;
  if (rawRights) row.fieldRights = *rawRights;
  if (!WriteSecRow(db, row)) return ZQE_WRITEFAILED;
  if (!encrypted) return ZQE_OK;
  slots.erase(std::remove_if(slots.begin(), slots.end(),
                             [&](const KeySlot& k) {
                               return std::any_of(put.begin(), put.end(), [&](const KeySlot& p) { return p.num == k.num; });
                             }),
              slots.end());
  slots.insert(slots.end(), put.begin(), put.end());
  if (!WriteKeySlots(file, slots)) return ZQE_WRITEFAILED;
  if (num == 0) SetRightsKey(file, pk);
  return ZQE_OK;
}

ZqeResult AddRow(sqlite3* db, int num, const std::string& pw, DWORD tableRights, WORD famRights,
                 const std::vector<DWORD>* fieldRights) {
  std::vector<BYTE> rights;
  if (fieldRights) rights = rowcodec::EncodeFieldRights(fieldRights->data(), fieldRights->size());
  return PutRow(db, num, pw, tableRights, famRights, fieldRights ? &rights : nullptr);
}

}  // namespace

void Sha256(const BYTE* data, size_t len, BYTE out[32]) {
  Sha s;
  s.Add(data, len);
  s.End(out);
}

void Pbkdf2Sha256(const BYTE* pw, size_t pwLen, const BYTE* salt, size_t saltLen, unsigned iterations, BYTE* out,
                  size_t outLen) {
  Hmac mac(pw, pwLen);
  for (uint32_t block = 1; outLen; block++) {
    BYTE be[4] = {BYTE(block >> 24), BYTE(block >> 16), BYTE(block >> 8), BYTE(block)};
    BYTE u[32], t[32];
    mac.Mac(salt, saltLen, be, 4, u);
    std::memcpy(t, u, 32);
    for (unsigned i = 1; i < iterations; i++) {
      mac.Mac(u, 32, nullptr, 0, u);
      for (int j = 0; j < 32; j++) t[j] ^= u[j];
    }
    size_t k = std::min<size_t>(outLen, 32);
    std::memcpy(out, t, k);
    out += k;
    outLen -= k;
  }
}

static std::vector<std::string> KnownPasswords(const ZqeCreateBlock& in);
static ZqeResult SignRows(sqlite3* db, const std::vector<std::string>& pws);

ZqeResult StoreSecurity(sqlite3* db, const ZqeCreateBlock* block) {
  std::string master = zqe::rowcodec::FieldText(block->password, sizeof block->password);
  if (master.empty() && !block->protect) return ZQE_OK;
  if (master.empty()) return ZQE_INVALIDPASSWORD;  // protection needs a master password
  if (!EnsureSecurityTable(db)) return ZQE_WRITEFAILED;
  if (ZqeResult r = AddRow(db, 0, master, 0x1F, 0x0F, nullptr)) return r;
  const BYTE* secs = reinterpret_cast<const BYTE*>(block->secs);
  if (block->secCount && !secs) return ZQE_INVALIDPARAM;
  for (WORD i = 0; i < block->secCount; i++) {
    ZqeSecDesc d;
    std::memcpy(&d, secs + size_t(i) * sizeof d, sizeof d);
    std::string pw = zqe::rowcodec::FieldText(d.password, sizeof d.password);
    if (pw.empty() || pw == master) return ZQE_INVALIDPASSWORD;
    if (!IsRightsLevel(d.tableRights) || d.familyRights > 0x0F) return ZQE_INVALIDPARAM;
    for (DWORD fr : d.fieldRights)
      if (fr > kFieldNone) return ZQE_INVALIDPARAM;
    std::vector<DWORD> codes = GivenFieldRights(d);
    if (ZqeResult r = AddRow(db, i + 1, pw, d.tableRights, d.familyRights, &codes)) return r;
  }
  return SignRows(db, KnownPasswords(*block));
}

// Reads the password rows (false: the table has none, it is not protected); *damaged is set
// when the table holds more rows than any table can.
static bool ReadSecRows(sqlite3* db, std::vector<SecRow>& rows, std::vector<std::vector<BYTE>>* extra,
                        bool* damaged = nullptr) {
  sqlite3_stmt* q = nullptr;
  // Tables of earlier builds lack the columns of the newer hashes and of the signatures.
  if (sqlite3_prepare_v2(db, "SELECT * FROM zqe_security ORDER BY num LIMIT ?", -1, &q, nullptr) != SQLITE_OK)
    return false;  // no passwords: the table is not protected
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(q, sqlite3_finalize);
  auto column = [&](const char* name) {
    for (int i = 0; i < sqlite3_column_count(q); i++)
      if (sqlite3_stricmp(sqlite3_column_name(q, i), name) == 0) return i;
    return -1;
  };
  const int cNum = column("num"), cSalt = column("salt"), cHash = column("hash"), cIter = column("iterations"),
            cRights = column("tablerights"), cFam = column("famrights"), cFields = column("fieldrights"),
            cKdf = column("kdf"), cMem = column("memlimit"), cMac = column("rightsmac");
  if (cNum < 0 || cSalt < 0 || cHash < 0 || cIter < 0 || cRights < 0 || cFam < 0 || cFields < 0) return false;
  sqlite3_bind_int(q, 1, kMaxSecRows + 1);
  if (damaged) *damaged = false;
  while (sqlite3_step(q) == SQLITE_ROW) {
    if (rows.size() == size_t(kMaxSecRows)) {
      if (damaged) *damaged = true;
      break;
    }
    SecRow r;
    r.num = sqlite3_column_int(q, cNum);
    auto blob = [&](int col) {
      if (col < 0) return std::vector<BYTE>();
      const BYTE* p = static_cast<const BYTE*>(sqlite3_column_blob(q, col));
      return std::vector<BYTE>(p, p + sqlite3_column_bytes(q, col));
    };
    r.salt = blob(cSalt);
    r.hash = blob(cHash);
    sqlite3_int64 iterations = sqlite3_column_int64(q, cIter);
    r.iterations = iterations >= 1 && iterations <= kMaxIterations ? unsigned(iterations) : 0;
    if (cKdf >= 0) r.kdf = sqlite3_column_type(q, cKdf) == SQLITE_NULL ? kKdfPbkdf2 : sqlite3_column_int(q, cKdf);
    if (cMem >= 0) {
      sqlite3_int64 mem = sqlite3_column_int64(q, cMem);
      r.mem = mem > 0 ? uint64_t(mem) : 0;
    }
    r.rights = DWORD(sqlite3_column_int64(q, cRights));
    r.famRights = WORD(sqlite3_column_int(q, cFam));
    r.fieldRights = blob(cFields);
    r.mac = blob(cMac);
    if (extra) {
      std::vector<BYTE> e(sizeof(ZqeSecDesc), 0);
      ZqeSecDesc d;
      std::memset(&d, 0, sizeof d);
      d.number = WORD(r.num);
      d.tableRights = r.rights;
      d.familyRights = r.famRights;
      for (size_t i = 0; i < sizeof d.fieldRights / sizeof(DWORD); i++)
        d.fieldRights[i] = rowcodec::FieldRightAt(r.fieldRights, i);
      std::memcpy(e.data(), &d, sizeof d);
      extra->push_back(e);
    }
    rows.push_back(std::move(r));
  }
  return true;
}

// Signs the password rows of an encrypted file that its rights key's signature does not
// cover (new or changed ones) with the seed one of the passwords unseals; a change of rows
// without the master password is refused.
static ZqeResult SignRows(sqlite3* db, const std::vector<std::string>& pws) {
  std::string file = FileOf(db);
  RightsKey pk;
  if (!RightsKeyOf(file, pk)) return ZQE_OK;  // not encrypted, or protected in the earlier form
  std::vector<SecRow> rows;
  if (!ReadSecRows(db, rows, nullptr)) return ZQE_OK;
  std::vector<const SecRow*> unsigned_;
  for (const SecRow& r : rows)
    if (!RowSigned(r, pk)) unsigned_.push_back(&r);
  if (unsigned_.empty()) return ZQE_OK;
  std::vector<KeySlot> slots;
  RightsSeed seed;
  if (!ReadKeySlots(file, slots) || !FindSeed(slots, pws, seed)) return ZQE_INVALIDPASSWORD;
  RightsKey derivedPk;
  BYTE sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(derivedPk.data(), sk, seed.data());
  sodium_memzero(seed.data(), seed.size());
  ZqeResult r = derivedPk == pk ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_NOTATABLE);
  sqlite3_stmt* w = nullptr;
  if (!r && sqlite3_prepare_v2(db, "UPDATE zqe_security SET rightsmac = ?2 WHERE num = ?1", -1, &w, nullptr) != SQLITE_OK)
    r = ZQE_WRITEFAILED;
  for (size_t i = 0; !r && i < unsigned_.size(); i++) {
    std::vector<BYTE> m = RowMessage(*unsigned_[i]);
    BYTE sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, m.data(), m.size(), sk);
    sqlite3_reset(w);
    sqlite3_bind_int(w, 1, unsigned_[i]->num);
    sqlite3_bind_blob(w, 2, sig, int(sizeof sig), SQLITE_TRANSIENT);
    if (sqlite3_step(w) != SQLITE_DONE) r = ZQE_WRITEFAILED;
  }
  sqlite3_finalize(w);
  sodium_memzero(sk, sizeof sk);
  return r;
}

ZqeResult OpenRights(Table& t, DWORD* rights) { return OpenRightsOf(t, rights, nullptr, nullptr); }

ZqeResult OpenRightsOf(Table& t, DWORD* rights, WORD* famRights, std::vector<BYTE>* fieldRights) {
  *rights = 0x1F;
  if (famRights) *famRights = 0x0F;
  if (fieldRights) fieldRights->clear();
  std::vector<SecRow> rows;
  bool damaged = false;
  if (!ReadSecRows(t.db, rows, nullptr, &damaged) || rows.empty()) return ZQE_OK;
  if (damaged) return ZQE_NOTATABLE;
  // Rows of an encrypted table must carry the rights key's signature: a row changed by
  // anyone who could not sign it (a holder of an auxiliary password with the file) is damage.
  if (RightsKey pk; RightsKeyOf(t.path, pk))
    for (const SecRow& row : rows)
      if (!RowSigned(row, pk)) return ZQE_NOTATABLE;
  Session* s = CurrentSessionRec();
  // The work the session's passwords would cost, bounded before any of it is done.
  if (s && !s->passwords.empty()) {
    unsigned long long work = 0;
    for (const SecRow& row : rows) work += RowWork(row);
    if (work > kMaxOpenWork / s->passwords.size()) return ZQE_NOTATABLE;
  }
  DWORD best = 0;
  WORD fam = 0;
  // Each field gets the most any matching password allows (the lowest code).
  std::vector<BYTE> fields(t.fields.size(), kFieldNone);
  bool any = false;
  if (s)
    for (auto& row : rows) {
      bool match = false;
      for (auto& pw : s->passwords)
        if (Matches(pw, row)) match = true;
      if (!match) continue;
      any = true;
      best |= row.rights;
      fam |= row.famRights;
      for (size_t i = 0; i < fields.size(); i++) {
        DWORD code = rowcodec::FieldRightAt(row.fieldRights, i);  // read and write past the stored ones
        fields[i] = std::min<BYTE>(fields[i], code > kFieldNone ? BYTE(kFieldNone) : BYTE(code));
      }
    }
  if (!any) return ZQE_NOTABLERIGHTS;
  *rights = best;
  if (famRights) *famRights = fam;
  if (fieldRights) {
    bool all = std::all_of(fields.begin(), fields.end(), [](BYTE b) { return b == kFieldReadWrite; });
    if (!all) *fieldRights = std::move(fields);
  }
  return ZQE_OK;
}

bool IsProtected(Table& t) {
  sqlite3_stmt* q = nullptr;
  bool any = false;
  if (sqlite3_prepare_v2(t.db, "SELECT 1 FROM zqe_security LIMIT 1", -1, &q, nullptr) == SQLITE_OK)
    any = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return any;
}

ZqeResult CursorRights(Cursor& c, DWORD* rights) {
  WORD fam = 0x0F;
  std::vector<BYTE> fields;
  ZqeResult r = OpenRightsOf(*c.table, rights, &fam, &fields);
  if (r) return r;
  c.rights = *rights;
  c.famRights = fam;
  c.fieldRights = std::move(fields);
  return ZQE_OK;
}

BYTE FieldRightsOf(const Cursor& c, WORD field) {
  if (field < 1 || field > c.fieldRights.size()) return kFieldReadWrite;
  return c.fieldRights[field - 1];
}

void RightsProps(Cursor& c, ZqeCursorProps& p) {
  p.rights = c.openMode == 1 ? (c.rights & kRightRead) : c.rights;
  p.famRights = c.famRights;
  p.protect = IsProtected(*c.table) ? 1 : 0;
}

}  // namespace zqe

using namespace zqe;

ZQEAPI ZqeAddPassword(const char* password) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!password || !*password || strnlen(password, 32) > 31) return Report(ZQE_INVALIDPASSWORD, "");
  Session* s = CurrentSessionRec();
  if (!s) return Report(ZQE_INVALIDHNDL, "");
  if (std::find(s->passwords.begin(), s->passwords.end(), password) == s->passwords.end())
    s->passwords.push_back(password);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeDropPassword(const char* password) {
  LOCKED_STATE;
  NEED_STARTED;
  Session* s = CurrentSessionRec();
  if (!s) return Report(ZQE_INVALIDHNDL, "");
  if (!password) {
    s->passwords.clear();
    return Report(ZQE_OK, "");
  }
  auto it = std::find(s->passwords.begin(), s->passwords.end(), password);
  if (it == s->passwords.end()) return Report(ZQE_INVALIDPASSWORD, "");
  s->passwords.erase(it);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeOpenSecurityList(hZqeDb dbh, const char* tableName, const char*, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  *list = 0;
  NEED_DATABASE(dbh);
  const char* ctx = tableName ? tableName : "";
  std::shared_ptr<Table> t;
  if (ZqeResult r = ShareNamedTable(*db, tableName, true, t)) return Report(r, ctx);
  DWORD rights;
  if (ZqeResult r = OpenRights(*t, &rights)) return Report(r, ctx);
  std::vector<SecRow> rows;
  std::vector<std::vector<BYTE>> recs;
  ReadSecRows(t->db, rows, &recs);
  // The master password is not an auxiliary one; no password leaves the engine.
  if (!recs.empty() && rows[0].num == 0) recs.erase(recs.begin());
  return Report(MakeListCursor(WORD(sizeof(ZqeSecDesc)), std::move(recs), list), "");
}

namespace zqe {

bool IsBareRequest(const ZqeCreateBlock& in) {
  return !in.protect && !in.password[0] && !in.pack && !in.fieldCount && !in.indexCount && !in.secCount &&
         !in.valCheckCount && !in.refIntCount;
}

ZqeResult RestructureSecurity(sqlite3* db, const ZqeCreateBlock& in) {
  if (IsBareRequest(in)) {  // unprotect
    return Exec(db, "DROP TABLE IF EXISTS zqe_security") ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_WRITEFAILED);
  }
  std::string master = zqe::rowcodec::FieldText(in.password, sizeof in.password);
  if (master.empty() && !in.secCount) return CompleteKeySlots(db, in);  // the protection stays as it is
  if (!EnsureSecurityTable(db)) return ZQE_WRITEFAILED;
  std::vector<SecRow> rows;
  ReadSecRows(db, rows, nullptr);
  bool hasMaster = !rows.empty() && rows[0].num == 0;
  auto matches = [&](const std::string& pw) -> int {
    for (auto& row : rows)
      if (Matches(pw, row)) return row.num;
    return -1;
  };
  if (!master.empty()) {
    int n = matches(master);
    if (n > 0) return ZQE_INVALIDPASSWORD;  // an auxiliary password cannot become the master
    if (ZqeResult r = AddRow(db, 0, master, 0x1F, 0x0F, nullptr)) return r;
    hasMaster = true;
  }
  if (!hasMaster) return ZQE_INVALIDPASSWORD;  // auxiliary passwords need a master password
  const BYTE* secs = reinterpret_cast<const BYTE*>(in.secs);
  if (in.secCount && !secs) return ZQE_INVALIDPARAM;
  int next = 1;
  for (auto& row : rows) next = std::max(next, row.num + 1);
  for (WORD i = 0; i < in.secCount; i++) {
    ZqeSecDesc d;
    std::memcpy(&d, secs + size_t(i) * sizeof d, sizeof d);
    DWORD op = in.secOps ? DWORD(0) : DWORD(ZQE_CR_ADD);
    if (in.secOps) std::memcpy(&op, in.secOps + i, 4);
    if (op == ZQE_CR_NOOP || op == ZQE_CR_COPY || op == ZQE_CR_REDO) continue;
    if (op > ZQE_CR_REDO) return ZQE_INVALIDRESTRUCTOP;
    std::string pw = zqe::rowcodec::FieldText(d.password, sizeof d.password);
    // The entry is the one its password opens, else the one of its number.
    int num = pw.empty() ? -1 : matches(pw);
    if (num < 0 && d.number)
      for (auto& row : rows)
        if (row.num == d.number) num = row.num;
    if (num == 0 || (!pw.empty() && pw == master)) return ZQE_INVALIDPASSWORD;
    if (op == ZQE_CR_DROP) {
      if (num < 0) return ZQE_INVALIDPASSWORD;
      sqlite3_stmt* q = nullptr;
      sqlite3_prepare_v2(db, "DELETE FROM zqe_security WHERE num = ?1", -1, &q, nullptr);
      sqlite3_bind_int(q, 1, num);
      int rc = q ? sqlite3_step(q) : SQLITE_ERROR;
      sqlite3_finalize(q);
      if (rc != SQLITE_DONE) return ZQE_WRITEFAILED;
      FileKey key;
      if (FileKeyOf(FileOf(db), key) && !PutSlot(FileOf(db), num, nullptr)) return ZQE_WRITEFAILED;
      continue;
    }
    if (!IsRightsLevel(d.tableRights) || d.familyRights > 0x0F) return ZQE_INVALIDPARAM;
    for (DWORD fr : d.fieldRights)
      if (fr > kFieldNone) return ZQE_INVALIDPARAM;
    if (op == ZQE_CR_ADD && num >= 0) return ZQE_INVALIDPASSWORD;  // the password is there already
    if (op == ZQE_CR_MODIFY && num < 0) return ZQE_INVALIDPASSWORD;
    if (pw.empty()) return ZQE_INVALIDPASSWORD;
    std::vector<DWORD> codes = GivenFieldRights(d);
    if (ZqeResult r = AddRow(db, num >= 0 ? num : next++, pw, d.tableRights, d.familyRights, &codes)) return r;
  }
  return CompleteKeySlots(db, in);
}

// The passwords a restructure knows: the session's and the ones its block gives.
static std::vector<std::string> KnownPasswords(const ZqeCreateBlock& in) {
  std::vector<std::string> known;
  if (Session* s = CurrentSessionRec()) known = s->passwords;
  if (in.password[0]) known.push_back(zqe::rowcodec::FieldText(in.password, sizeof in.password));
  const BYTE* secs = reinterpret_cast<const BYTE*>(in.secs);
  for (WORD i = 0; secs && i < in.secCount; i++) {
    ZqeSecDesc d;
    std::memcpy(&d, secs + size_t(i) * sizeof d, sizeof d);
    if (d.password[0]) known.push_back(zqe::rowcodec::FieldText(d.password, sizeof d.password));
  }
  return known;
}

ZqeResult PlanRestructureKey(Table& old, const ZqeCreateBlock& in, const std::string& tmp) {
  DropPlannedKey(tmp);
  if (IsBareRequest(in)) return ZQE_OK;  // the protection goes: a plain file
  std::vector<SecRow> rows;
  ReadSecRows(old.db, rows, nullptr);
  if (rows.empty() && !in.password[0]) return ZQE_OK;  // not protected before or after
  uint32_t room = uint32_t(rows.size()) + in.secCount + 1;
  FileKey key;
  std::vector<KeySlot> slots;
  if (FileKeyOf(old.path, key)) {
    // Encrypted already: the copy keeps the file key and the passwords' slots.
    if (!ReadKeySlots(old.path, slots)) return ZQE_NOTATABLE;
    RightsKey pk;
    const bool signs = RightsKeyOf(old.path, pk);
    PlanFileKey(tmp, key, uint32_t(slots.size()) + room, slots, signs ? &pk : nullptr);
    return ZQE_OK;
  }
  // A table protected by an earlier build is encrypted now when every password it has is
  // known here (a slot needs the password); else it keeps its earlier form.
  std::vector<std::string> known = KnownPasswords(in);
  for (const SecRow& row : rows) {
    bool found = false;
    for (const std::string& pw : known) found = found || Matches(pw, row);
    if (!found) return ZQE_OK;
  }
  PlanFileKey(tmp, NewFileKey(), room);
  return ZQE_OK;
}

ZqeResult CompleteKeySlots(sqlite3* db, const ZqeCreateBlock& in) {
  std::string file = FileOf(db);
  FileKey key;
  if (!FileKeyOf(file, key)) return ZQE_OK;
  std::vector<SecRow> rows;
  std::vector<KeySlot> slots;
  if (!ReadSecRows(db, rows, nullptr) || !ReadKeySlots(file, slots)) return ZQE_OK;
  if (!EnsureSecurityTable(db)) return ZQE_WRITEFAILED;
  std::vector<std::string> known = KnownPasswords(in);
  for (const SecRow& row : rows) {
    bool slotted =
        std::any_of(slots.begin(), slots.end(), [&](const KeySlot& k) { return k.num == uint32_t(row.num); });
    if (slotted) continue;
    // A row of an earlier build: hashed again with its password, which wraps the key.
    auto pw = std::find_if(known.begin(), known.end(), [&](const std::string& p) { return Matches(p, row); });
    if (pw == known.end()) return ZQE_INVALIDPASSWORD;
    if (ZqeResult r = PutRow(db, row.num, *pw, row.rights, row.famRights, &row.fieldRights)) return r;
  }
  return SignRows(db, known);
}

ZqeResult UnlockTableFile(const std::string& path) {
  FileKey key;
  if (FileKeyOf(path, key)) return ZQE_OK;
  std::vector<KeySlot> slots;
  uint32_t capacity = 0;
  if (!ReadKeySlots(path, slots, &capacity)) return ZQE_NOTATABLE;
  // The rights key the slots bind; a file whose bound slots lost it is damaged.
  const KeySlot* signing = SlotOf(slots, kSigningSlot);
  RightsKey pk{};
  if (signing) pk = PublicOf(*signing);
  if (!signing && std::any_of(slots.begin(), slots.end(), [](const KeySlot& k) { return k.extra[0] == 1; }))
    return ZQE_NOTATABLE;
  Session* s = CurrentSessionRec();
  if (s)
    for (const KeySlot& slot : slots)
      for (const std::string& pw : s->passwords)
        if (OpenSlot(slot, pw, key, signing ? &pk : nullptr)) {
          RegisterFileKey(path, key, capacity, {}, signing ? &pk : nullptr);
          sodium_memzero(key.data(), key.size());
          return ZQE_OK;
        }
  return ZQE_NOTABLERIGHTS;
}

}  // namespace zqe

namespace zqe {

bool KeyLikeSource(const std::string& src, const std::string& made, bool plan) {
  FileKey key;
  if (!FileKeyOf(src, key)) return false;
  std::vector<KeySlot> slots;
  uint32_t capacity = 0;
  bool ok = ReadKeySlots(src, slots, &capacity);
  RightsKey pk;
  const RightsKey* signs = RightsKeyOf(src, pk) ? &pk : nullptr;
  if (ok) {
    if (plan)
      PlanFileKey(made, key, capacity, slots, signs);
    else
      RegisterFileKey(made, key, capacity, slots, signs);
  }
  sodium_memzero(key.data(), key.size());
  return ok;
}

bool PlanAnswerKey(const std::string& src, const std::string& made) {
  FileKey key;
  if (!FileKeyOf(src, key)) return false;
  sodium_memzero(key.data(), key.size());
  Session* s = CurrentSessionRec();
  PlanFileKey(made, NewFileKey(), std::max<uint32_t>(31, s ? uint32_t(s->passwords.size()) + 1 : 1));
  return true;
}

// Signs every password row of the connection's table with the rights key of a seed.
static ZqeResult SignRowsWith(sqlite3* db, const std::vector<SecRow>& rows, const RightsSeed& seed) {
  RightsKey pk;
  BYTE sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk.data(), sk, seed.data());
  sqlite3_stmt* w = nullptr;
  ZqeResult r = ZQE_OK;
  if (sqlite3_prepare_v2(db, "UPDATE zqe_security SET rightsmac = ?2 WHERE num = ?1", -1, &w, nullptr) != SQLITE_OK)
    r = ZQE_WRITEFAILED;
  for (size_t i = 0; !r && i < rows.size(); i++) {
    std::vector<BYTE> m = RowMessage(rows[i]);
    BYTE sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, m.data(), m.size(), sk);
    sqlite3_reset(w);
    sqlite3_bind_int(w, 1, rows[i].num);
    sqlite3_bind_blob(w, 2, sig, int(sizeof sig), SQLITE_TRANSIENT);
    if (sqlite3_step(w) != SQLITE_DONE) r = ZQE_WRITEFAILED;
  }
  sqlite3_finalize(w);
  sodium_memzero(sk, sizeof sk);
  return r;
}

// The password rows of an answer: the source's rows that the session's passwords open, each
// with its rights; its field rights follow the fields by name, and a field of no source field
// (a calculation, another table's) is read by a password that restricts fields only when it
// is the session's only one. An encrypted source gives the answer's new key a slot for each
// of those passwords and a rights key of its own, which only the master password (when the
// session holds it) can sign with again.
static ZqeResult ProtectAnswer(sqlite3* made, Table& src, const std::vector<std::string>& fields,
                               const std::string& madePath) {
  std::vector<SecRow> rows;
  ReadSecRows(src.db, rows, nullptr);
  Session* ses = CurrentSessionRec();
  std::vector<std::pair<SecRow, std::string>> mine;
  for (const SecRow& row : rows)
    for (const std::string& pw : ses ? ses->passwords : std::vector<std::string>())
      if (Matches(pw, row)) {
        mine.emplace_back(row, pw);
        break;
      }
  if (mine.empty()) return ZQE_NOTABLERIGHTS;
  for (auto& [row, pw] : mine) {
    bool restricts = false;
    for (size_t i = 0; i < src.fields.size(); i++)
      restricts = restricts || rowcodec::FieldRightAt(row.fieldRights, i) != kFieldReadWrite;
    if (!restricts) {
      row.fieldRights.clear();
      continue;
    }
    std::vector<DWORD> codes(fields.size(), mine.size() == 1 ? kFieldReadWrite : kFieldNone);
    for (size_t i = 0; i < fields.size(); i++)
      for (size_t j = 0; j < src.fields.size(); j++)
        if (sqlite3_stricmp(fields[i].c_str(), src.fields[j].nameUtf8.c_str()) == 0)
          codes[i] = rowcodec::FieldRightAt(row.fieldRights, j);
    row.fieldRights = rowcodec::EncodeFieldRights(codes.data(), codes.size());
  }
  if (!EnsureSecurityTable(made)) return ZQE_WRITEFAILED;
  for (const auto& m : mine)
    if (!WriteSecRow(made, m.first)) return ZQE_WRITEFAILED;
  const std::string file = FileOf(made);
  FileKey key;
  if (!FileKeyOf(file, key)) return ZQE_OK;  // a source protected in the earlier form: so is its answer
  RightsSeed seed;
  randombytes_buf(seed.data(), seed.size());
  std::vector<BYTE> masterDerived;
  for (const auto& [row, pw] : mine)
    if (row.num == 0 && row.kdf == kKdfArgon2id)
      masterDerived = DeriveArgon(pw, row.salt.data(), row.salt.size(), row.iterations, row.mem);
  std::vector<KeySlot> slots = {SigningSlot(seed, masterDerived.empty() ? nullptr : &masterDerived)};
  const RightsKey pk = PublicOf(slots[0]);
  for (const auto& [row, pw] : mine) {
    if (row.kdf != kKdfArgon2id) continue;
    std::vector<BYTE> d = DeriveArgon(pw, row.salt.data(), row.salt.size(), row.iterations, row.mem);
    if (d.empty()) continue;
    slots.push_back(MakeSlot(row.num, row.salt, WorkFactor{row.iterations, row.mem}, d, key, &pk));
  }
  sodium_memzero(key.data(), key.size());
  std::vector<SecRow> written;
  for (const auto& m : mine) written.push_back(m.first);
  ZqeResult r = SignRowsWith(made, written, seed);
  sodium_memzero(seed.data(), seed.size());
  if (r) return r;
  if (!WriteKeySlots(file, slots)) return ZQE_WRITEFAILED;
  SetRightsKey(file, pk);
  SetRightsKey(madePath, pk);
  return ZQE_OK;
}

ZqeResult CarrySecurity(sqlite3* made, const std::string& src, const std::vector<std::string>* answerFields,
                        const std::string& madePath) {
  std::shared_ptr<Table> t;
  if (ZqeResult r = ShareTable(src, true, t)) return r;
  if (t->dbase || !IsProtected(*t)) return ZQE_OK;
  if (answerFields) return ProtectAnswer(made, *t, *answerFields, madePath);
  std::string ddl;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(t->db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'zqe_security'", -1, &q,
                       nullptr);
    if (q && sqlite3_step(q) == SQLITE_ROW) ddl = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
  }
  if (ddl.empty() || !Exec(made, "DROP TABLE IF EXISTS main.zqe_security") || !Exec(made, ddl)) return ZQE_WRITEFAILED;
  // The same rows, their signatures with them.
  sqlite3_stmt* q = nullptr;
  sqlite3_stmt* w = nullptr;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> gq(nullptr, sqlite3_finalize), gw(nullptr, sqlite3_finalize);
  if (sqlite3_prepare_v2(t->db, "SELECT * FROM zqe_security ORDER BY num", -1, &q, nullptr) != SQLITE_OK)
    return ZQE_NOTATABLE;
  gq.reset(q);
  const int cols = sqlite3_column_count(q);
  std::string sql = "INSERT INTO main.zqe_security VALUES (";
  for (int i = 0; i < cols; i++) sql += i ? ", ?" : "?";
  if (sqlite3_prepare_v2(made, (sql + ")").c_str(), -1, &w, nullptr) != SQLITE_OK) return ZQE_WRITEFAILED;
  gw.reset(w);
  while (sqlite3_step(q) == SQLITE_ROW) {
    sqlite3_reset(w);
    for (int i = 0; i < cols; i++) sqlite3_bind_value(w, i + 1, sqlite3_column_value(q, i));
    if (sqlite3_step(w) != SQLITE_DONE) return ZQE_WRITEFAILED;
  }
  return ZQE_OK;
}

ZqeResult CarrySecurityTo(const std::string& made, const std::string& src, const std::vector<std::string>* answerFields) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(made.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return ZQE_OPENFAILED;
  }
  ZqeResult r = CarrySecurity(db, src, answerFields, made);
  // Everything in the file itself before it moves (its log stays behind).
  if (!r && sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
    r = ZQE_WRITEFAILED;
  sqlite3_close_v2(db);
  return r;
}

std::string ProtectedSource(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    FileKey key;
    if (FileKeyOf(p, key)) {
      sodium_memzero(key.data(), key.size());
      return p;
    }
    // Read as the engine reads a table's head: a plain descriptor's close would give up the
    // locks this process's connections hold on the file.
    BYTE head[16] = {};
    if (ReadFileHead(p, head, sizeof head) < sizeof head || std::memcmp(head, "SQLite format 3", 16) != 0) continue;
    std::shared_ptr<Table> t;
    if (ShareTable(p, true, t) == ZQE_OK && !t->dbase && IsProtected(*t)) return p;
  }
  return "";
}

}  // namespace zqe

int ZqeTestSetLeastHashWork(int on) { return zqe::gLeastHashWork.exchange(on ? 1 : 0); }
