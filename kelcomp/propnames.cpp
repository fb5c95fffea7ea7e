// Property names and property ids: the run time's table of the property catalog's script names
// (a name pool with its offset table) and the hash of full dotted property names, and the
// property-part finder the code generator uses on dotted names.
//
// The names come from the design-object runtime's property catalog, which it registers with its
// object lookups (kelObjectLookup); the table is built when first needed after that. Until that
// runtime has started the table is empty: no name is a property then, and property parts are refused (or late-bound on
// automation values) by the code generator.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"

namespace kelcomp {

namespace {
constexpr int kBuckets = 1024;

struct FullEntry {
  std::string name;
  std::uint32_t id;
  int next;  // index of the next entry of the bucket, -1 at the end
};

struct PropertyTables {
  bool built = false;
  std::vector<char> pool;              // the simple names, each with its zero byte
  std::vector<std::uint16_t> offsets;  // one entry a name and one past the last: entry i starts name i
  int simpleCount = 0;
  int heads[kBuckets];
  int tails[kBuckets];
  std::vector<FullEntry> entries;
  // Set by the test hook: stands for the catalog and the class enumeration.
  bool overridden = false;
  std::vector<std::string> overrideNames;
  std::vector<std::pair<std::string, std::uint32_t>> overrideFull;
};

PropertyTables& tables() {
  static PropertyTables t;
  return t;
}

int upperChar(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool equalNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (upperChar(static_cast<unsigned char>(a[i])) != upperChar(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && !b[i];
}

// h = (h + u*u) << 1 per character (u the upper-case byte), then h ^ (h >> 8); low 10 bits.
unsigned bucketOf(const char* name) {
  std::uint32_t h = 0;
  for (const char* p = name; *p; ++p) {
    const std::uint32_t u = std::uint32_t(upperChar(static_cast<unsigned char>(*p)) & 0xFF);
    h = (h + u * u) << 1;
  }
  h ^= h >> 8;
  return h & (kBuckets - 1);
}

void addFull(PropertyTables& t, const std::string& name, std::uint32_t id) {
  if (name.empty() || kelGetFullPropertyId(name.c_str()) != 0) return;
  const unsigned b = bucketOf(name.c_str());
  t.entries.push_back({name, id, -1});
  const int at = int(t.entries.size() - 1);
  if (t.tails[b] >= 0)
    t.entries[size_t(t.tails[b])].next = at;
  else
    t.heads[b] = at;
  t.tails[b] = at;
}

void build() {
  PropertyTables& t = tables();
  if (t.built) return;
  for (int b = 0; b < kBuckets; ++b) t.heads[b] = t.tails[b] = -1;
  t.entries.clear();
  t.pool.clear();
  std::vector<std::string> names;
  const kelObjectLookup* catalog = RegisteredObjectLookup();
  if (t.overridden) {
    names = t.overrideNames;
  } else {
    if (catalog && catalog->propertyCount && catalog->propertyName) {
      // As many names as the catalog holds properties: the id of each is its place.
      const int n = catalog->propertyCount();
      for (int i = 0; i < n; ++i) {
        char buffer[48] = {};
        const char* s = catalog->propertyName(i, buffer);
        names.push_back(s ? s : "");
      }
    }
  }
  t.simpleCount = int(names.size());
  t.offsets.assign(names.size() + 1, 0);
  for (size_t i = 0; i < names.size(); ++i) {
    t.offsets[i] = std::uint16_t(t.pool.size());
    t.pool.insert(t.pool.end(), names[i].begin(), names[i].end());
    t.pool.push_back(0);
  }
  t.offsets[names.size()] = std::uint16_t(t.pool.size());
  t.built = true;
  // The full names the classes expose, first id met winning; without the class enumeration of
  // the design-object runtime these are the simple names themselves.
  if (t.overridden) {
    for (const auto& [n, id] : t.overrideFull) addFull(t, n, id);
  } else if (catalog && catalog->propertyNames) {
    catalog->propertyNames([](const char* n, std::uint32_t id, void* data) { addFull(*static_cast<PropertyTables*>(data), n, id); }, &t);
  }
  for (size_t i = 0; i < names.size(); ++i) addFull(t, names[i], std::uint32_t(i));
}
}  // namespace

int PropertyPartStart(const std::vector<std::string>& names, int classId, bool* takesNames) {
  *takesNames = false;
  switch (classId) {
    case kelClassOleAuto: *takesNames = true; return 0;
    // A conversation's names are a property of its item (only Value is served at run time).
    case kelClassDDE: *takesNames = true; return 0;
    case kelClassUIObject:
    case kelClassForm:
    case kelClassTableView:
    case kelClassReport:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
    case 71: {
      *takesNames = true;
      std::string suffix;
      for (size_t start = 0; start < names.size(); ++start) {
        std::string whole;
        for (size_t k = start; k < names.size(); ++k) whole += (k > start ? "." : "") + names[k];
        if (kelGetFullPropertyId(whole.c_str()) != 0) return int(start);
      }
      return -1;
    }
    case kelClassTCursor:
    case kelClassRecordReference:
    case kelClassQuery:
    case 35:
    case kelClassTable:
    case 37: *takesNames = true; return -1;
    default: return -1;
  }
}

void SetPropertyCatalogForTest(const std::vector<std::string>* names,
                               const std::vector<std::pair<std::string, std::uint32_t>>* full) {
  PropertyTables& t = tables();
  t.overridden = names != nullptr;
  t.overrideNames = names ? *names : std::vector<std::string>{};
  t.overrideFull = full ? *full : std::vector<std::pair<std::string, std::uint32_t>>{};
  kelReleasePropertyTables();
}

}  // namespace kelcomp

extern "C" {

char* kelGetPropertyName(int index, char* buffer) {
  kelcomp::build();
  auto& t = kelcomp::tables();
  if (!buffer) return buffer;
  buffer[0] = 0;
  if (index < 0 || index >= t.simpleCount) return buffer;
  std::strcpy(buffer, t.pool.data() + t.offsets[size_t(index)]);
  return buffer;
}

char* kelGetFullPropertyName(std::uint32_t id, char* buffer) {
  if (!buffer) return buffer;
  buffer[0] = 0;
  if (id == 0) return buffer;
  std::string out;
  const int parts[4] = {int((id >> 26) & 31), int((id >> 21) & 31), int((id >> 16) & 31), int(id & 0xFFFF)};
  char name[80];
  for (int i = 0; i < 4; ++i) {
    if (parts[i] == 0 && i < 3) continue;
    kelGetPropertyName(parts[i], name);
    if (!out.empty()) out += ".";
    out += name;
  }
  std::snprintf(buffer, 256, "%s", out.c_str());
  return buffer;
}

std::uint32_t kelGetFullPropertyId(const char* name) {
  kelcomp::build();
  auto& t = kelcomp::tables();
  if (!name || !*name) return 0;
  for (int e = t.heads[kelcomp::bucketOf(name)]; e >= 0; e = t.entries[size_t(e)].next)
    if (kelcomp::equalNoCase(t.entries[size_t(e)].name, name)) return t.entries[size_t(e)].id;
  return 0;
}

void kelReleasePropertyTables() {
  auto& t = kelcomp::tables();
  t.entries.clear();
  t.pool.clear();
  t.offsets.clear();
  t.simpleCount = 0;
  t.built = false;
}

}  // extern "C"
