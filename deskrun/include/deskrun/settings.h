// The desktop settings store: the working directory's store (selector 0) and the global
// store (selector nonzero), each a list of sections of key/value texts. Names are compared
// without regard to case.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace deskrun {

struct SettingsSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> pairs;
};

class SettingsStore {
 public:
  // The value of key in the first section of that name (working store first); a null key
  // answers whether the section exists (an empty text when it does).
  std::optional<std::string> Get(const char* section, const char* key) const;
  bool SectionExists(const char* section) const;
  // A non-empty value adds or replaces; a null or empty one removes the key (and a section left
  // empty). False when removing from a section the store does not have.
  bool Put(const char* section, const char* key, const char* value, int selector);
  // The index-th key and value of the section as Get finds it.
  bool KeyAt(const char* section, int index, std::string& key, std::string& value) const;
  // Copies the value into a buffer of `size` bytes when it is shorter than that: 1, else 0.
  int GetInto(const char* section, const char* key, char* buffer, size_t size) const;

  const std::vector<SettingsSection>& store(int selector) const { return selector ? global_ : working_; }
  void Clear() {
    working_.clear();
    global_.clear();
  }

 private:
  const SettingsSection* find(const char* section) const;
  std::vector<SettingsSection> working_, global_;
};

bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace deskrun
