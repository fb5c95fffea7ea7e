// The session's kept descriptions of tables (see described.h).
#include "described.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>

#include "dbase.h"
#include "langdrv.h"
#include "valid.h"

namespace zqe {
namespace {

std::mutex& CommitsLock() {
  static auto* m = new std::mutex;
  return *m;
}
// Commits this process made, by the file's full name as SQLite gives it.
std::map<std::string, unsigned long long, std::less<>>& Commits() {
  static auto* m = new std::map<std::string, unsigned long long, std::less<>>;
  return *m;
}

int OnCommit(void* data) {
  auto* db = static_cast<sqlite3*>(data);
  std::lock_guard<std::mutex> g(CommitsLock());
  for (int i = 0;; i++) {
    const char* schema = sqlite3_db_name(db, i);
    if (!schema) break;
    const char* file = sqlite3_db_filename(db, schema);
    if (!file || !*file) continue;  // temporary and in-memory schemas
    auto it = Commits().find(std::string_view(file));
    if (it != Commits().end())
      it->second++;
    else
      Commits().emplace(file, 1);
  }
  return 0;  // the commit goes ahead
}

unsigned long long CommitsTo(const std::string& file) {
  std::lock_guard<std::mutex> g(CommitsLock());
  auto it = Commits().find(file);
  return it == Commits().end() ? 0 : it->second;
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

void AddStat(const std::string& file, std::string& out) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0) {
    out += "-;";
    return;
  }
  out += std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ";";
}

// The state of the file by its real name.
std::string StateOfReal(const std::string& real) {
  if (real.empty()) return "";
  std::string out;
  AddStat(real, out);
  AddStat(real + "-wal", out);
  return out + std::to_string(CommitsTo(real));
}

// What is kept of a file while it stays in its state: its description, or none for a table
// only known to be one this process made.
struct Kept {
  std::string state;
  std::shared_ptr<const Described> desc;
};

std::map<std::string, Kept>& KeptTables() {
  static auto* m = new std::map<std::string, Kept>;
  return *m;
}

// Tables this process made, by their real names: the state each was left in.
std::map<std::string, Kept>& MadeTables() {
  static auto* m = new std::map<std::string, Kept>;
  return *m;
}

// The entry of the file at path while the file is in the state it was entered in; an entry
// whose file has changed since is dropped.
Kept* Holding(std::map<std::string, Kept>& kept, const std::string& path) {
  std::string real = RealPath(path);
  auto it = kept.find(real);
  if (it == kept.end()) return nullptr;
  if (it->second.state == StateOfReal(real)) return &it->second;
  kept.erase(it);
  return nullptr;
}

// The state of the contents of the file by its real name: as StateOfReal, but an empty or
// missing write-ahead log counts the same.
std::string ContentStateOfReal(const std::string& real) {
  if (real.empty()) return "";
  std::string out;
  AddStat(real, out);
  struct stat wal;
  if (stat((real + "-wal").c_str(), &wal) == 0 && wal.st_size > 0)
    AddStat(real + "-wal", out);
  else
    out += "-;";
  return out + std::to_string(CommitsTo(real));
}

struct KeptColumn {
  std::string state;
  ZqeColumnSummary value;
};
constexpr std::size_t kKeptSummaries = 256;

std::map<std::pair<std::string, WORD>, KeptColumn>& KeptSummaries() {
  static auto* m = new std::map<std::pair<std::string, WORD>, KeptColumn>;
  return *m;
}

}  // namespace

bool SummaryKeepable(const Table& t) {
  const char* file = t.db ? sqlite3_db_filename(t.db, "main") : nullptr;
  return !t.dbase && !t.server && !t.temporary && file && *file && RealPath(t.path) == file;
}

std::string SummaryStateOf(const std::string& path) { return ContentStateOfReal(RealPath(path)); }

bool KeptSummary(const std::string& path, WORD field, const std::string& state, ZqeColumnSummary* out) {
  auto it = KeptSummaries().find({RealPath(path), field});
  if (it == KeptSummaries().end()) return false;
  if (state.empty() || it->second.state != state) {
    KeptSummaries().erase(it);
    return false;
  }
  *out = it->second.value;
  return true;
}

void KeepSummary(const std::string& path, WORD field, const std::string& state, const ZqeColumnSummary& value) {
  const std::string real = RealPath(path);
  if (real.empty() || state.empty()) return;
  if (KeptSummaries().size() >= kKeptSummaries) KeptSummaries().clear();
  KeptSummaries()[{real, field}] = KeptColumn{state, value};
}

void CountCommits(sqlite3* db) { sqlite3_commit_hook(db, &OnCommit, db); }

std::string FileStateOf(const std::string& path) { return StateOfReal(RealPath(path)); }

std::shared_ptr<const Described> KeptDescription(const std::string& path) {
  Kept* k = Holding(KeptTables(), path);
  return k ? k->desc : nullptr;
}

std::shared_ptr<const Described> DescribeTable(Table& t, bool* keepable) {
  // Commits are counted by SQLite's name of the file: it must be the file's real name.
  const char* file = t.db ? sqlite3_db_filename(t.db, "main") : nullptr;
  *keepable =
      !t.dbase && file && !t.temporary && !LooksLikeDbase(t.path) && !IsProtected(t) && RealPath(t.path) == file;
  auto d = std::make_shared<Described>();
  d->driver = t.ld ? DescriptionOf(t.ld).number : 0;
  for (const Field& f : t.fields) {
    d->fields.push_back(f.desc);
    d->namesUtf8.push_back(f.nameUtf8);
  }
  return d;
}

void KeepDescription(const std::string& path, std::shared_ptr<const Described> d) {
  std::string real = RealPath(path);
  if (!d || real.empty()) return;
  KeptTables()[real] = Kept{StateOfReal(real), std::move(d)};
}

void ForgetDescriptions() {
  KeptTables().clear();
  KeptSummaries().clear();
  MadeTables().clear();
}

void NoteMadeTable(const std::string& path) {
  std::string real = RealPath(path);
  if (!real.empty()) MadeTables()[real] = Kept{StateOfReal(real), nullptr};
}

bool IsMadeTable(const std::string& path) { return Holding(MadeTables(), path) != nullptr; }

namespace {

constexpr size_t kTableImages = 16;  // the images last kept; an older one goes

std::mutex& ImagesLock() {
  static auto* m = new std::mutex;
  return *m;
}
// The kept images, the one kept last at the back.
std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>& Images() {
  static auto* v = new std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>;
  return *v;
}

}  // namespace

std::shared_ptr<const std::string> KeptTableImage(const std::string& key) {
  std::lock_guard<std::mutex> g(ImagesLock());
  for (auto& e : Images())
    if (e.first == key) return e.second;
  return nullptr;
}

namespace {

// The files made from a key, by the path they were made at: the real name, the file's state
// just made and the key.
struct MadeFromKey {
  std::string real, state, key;
  dev_t dev = 0;
  ino_t ino = 0;
};
std::map<std::string, MadeFromKey>& MadeFromKeys() {
  static auto* m = new std::map<std::string, MadeFromKey>;
  return *m;
}

}  // namespace

void NoteMadeFrom(const std::string& path, const std::string& key) {
  std::lock_guard<std::mutex> g(ImagesLock());
  auto& m = MadeFromKeys();
  if (m.size() >= kTableImages) m.clear();  // only the last few files made are asked for
  std::string real = key.empty() ? std::string() : RealPath(path);
  struct stat st;
  if (real.empty() || stat(real.c_str(), &st) != 0)
    m.erase(path);
  else
    m[path] = MadeFromKey{real, StateOfReal(real), key, st.st_dev, st.st_ino};
}

std::string MadeFrom(const std::string& path) {
  std::lock_guard<std::mutex> g(ImagesLock());
  auto& m = MadeFromKeys();
  auto it = m.find(path);  // a path never made here costs no look at the disk
  if (it == m.end()) return "";
  if (RealPath(path) == it->second.real && StateOfReal(it->second.real) == it->second.state) return it->second.key;
  m.erase(it);
  return "";
}

bool StillMadeFrom(const std::string& path, const std::string& key) {
  std::lock_guard<std::mutex> g(ImagesLock());
  auto& m = MadeFromKeys();
  auto it = m.find(path);
  struct stat st;
  return it != m.end() && it->second.key == key && stat(it->second.real.c_str(), &st) == 0 &&
         st.st_dev == it->second.dev && st.st_ino == it->second.ino && RealPath(path) == it->second.real;
}

void KeepTableImage(const std::string& key, std::string image) {
  std::lock_guard<std::mutex> g(ImagesLock());
  auto& v = Images();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& e) { return e.first == key; }), v.end());
  if (v.size() >= kTableImages) v.erase(v.begin());
  v.emplace_back(key, std::make_shared<const std::string>(std::move(image)));
}

}  // namespace zqe
