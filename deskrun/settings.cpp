// The desktop settings store: the working directory's store and the global store, each a list of
// sections of key/value texts whose names compare without regard to case.
#include "deskrun/settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace deskrun {

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

namespace {

SettingsSection* findIn(std::vector<SettingsSection>& store, const char* name) {
  for (SettingsSection& s : store)
    if (EqualNoCase(s.name, name)) return &s;
  return nullptr;
}

const SettingsSection* findIn(const std::vector<SettingsSection>& store, const char* name) {
  for (const SettingsSection& s : store)
    if (EqualNoCase(s.name, name)) return &s;
  return nullptr;
}

}  // namespace

const SettingsSection* SettingsStore::find(const char* section) const {
  if (!section) return nullptr;
  const SettingsSection* s = findIn(working_, section);
  return s ? s : findIn(global_, section);
}

bool SettingsStore::SectionExists(const char* section) const { return find(section) != nullptr; }

std::optional<std::string> SettingsStore::Get(const char* section, const char* key) const {
  const SettingsSection* s = find(section);
  if (!s) return std::nullopt;
  if (!key) return std::string();
  for (const auto& [k, v] : s->pairs)
    if (EqualNoCase(k, key)) return v;
  return std::nullopt;  // only the first section found is searched
}

bool SettingsStore::Put(const char* section, const char* key, const char* value, int selector) {
  if (!section || !key) return false;
  std::vector<SettingsSection>& store = selector ? global_ : working_;
  SettingsSection* s = findIn(store, section);
  if (value && *value) {
    if (!s) {
      store.push_back(SettingsSection{section, {}});
      s = &store.back();
    }
    for (auto& [k, v] : s->pairs)
      if (EqualNoCase(k, key)) {
        v = value;
        return true;
      }
    s->pairs.emplace_back(key, value);
    return true;
  }
  if (!s) return false;
  auto& pairs = s->pairs;
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&](const auto& p) { return EqualNoCase(p.first, key); }),
              pairs.end());
  if (pairs.empty())
    store.erase(std::remove_if(store.begin(), store.end(), [&](const SettingsSection& x) { return &x == s; }),
                store.end());
  return true;
}

bool SettingsStore::KeyAt(const char* section, int index, std::string& key, std::string& value) const {
  const SettingsSection* s = find(section);
  if (!s || index < 0 || static_cast<size_t>(index) >= s->pairs.size()) return false;
  key = s->pairs[static_cast<size_t>(index)].first;
  value = s->pairs[static_cast<size_t>(index)].second;
  return true;
}

int SettingsStore::GetInto(const char* section, const char* key, char* buffer, size_t size) const {
  std::optional<std::string> v = key ? Get(section, key) : std::nullopt;
  if (!v || !buffer || v->size() >= size) return 0;
  std::memcpy(buffer, v->c_str(), v->size() + 1);
  return 1;
}

}  // namespace deskrun
