// Registry keys of the print server: keys opened by full path (a root-key name, then the
// subkey path), typed value helpers, recursive deletion, and logical values: values whose
// text refers to other keys and values and is expanded when read.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "printhost/phapi.h"
#include "win32/registry.h"
#include "win32/types.h"

namespace printhost {

constexpr DWORD kLogicalType = 0x80000008u;
constexpr DWORD kLockedBit = 0x40000000u;
constexpr LONG kLogicalOpenQuote = LONG(0xE2D50001u);
constexpr LONG kLogicalOpenReference = LONG(0xE2D50002u);
constexpr LONG kLogicalBadText = LONG(0xE2D50003u);  // also a reference cycle

// Splits "HKEY_...\rest" (root name compared without regard to case); false for an unknown
// root. *rest points behind the root name and its backslash.
PHAPI bool SplitRootName(const char* path, HKEY* root, const char** rest);

// Expands logical values. Its syntax characters come from the value "Seamlock Logical Syntax
// Characters" under its user key, written with the defaults when missing.
class PHAPI LogicalResolver {
 public:
  explicit LogicalResolver(HKEY userKey);
  // Expands a logical value's text; *type becomes the result's type (the logical type, or the
  // type of a plain value a reference ended on). 0 or an error code.
  LONG Expand(const std::u16string& text, std::u16string* result, DWORD* type);

 private:
  LONG ExpandInto(const std::u16string& text, std::u16string* out, DWORD* type, bool* ended);
  LONG ReadReference(const std::u16string& name, std::u16string* text, DWORD* type);
  HKEY userKey_;
  char16_t quote_ = u'"', star_ = u'*', open_ = u'<', close_ = u'>', bar_ = u'|';
  std::set<std::u16string> expanding_;
};

class PHAPI CSKKey {
 public:
  CSKKey() = default;
  virtual ~CSKKey();
  CSKKey(const CSKKey&) = delete;
  CSKKey& operator=(const CSKKey&) = delete;

  LONG OpenPath(const char* fullPath, REGSAM access);
  LONG Open(HKEY root, const char* subKey);
  void Close();
  HKEY Handle() const { return key_; }
  bool Created() const { return created_; }
  LONG LastError() const { return error_; }

 protected:
  LogicalResolver& Resolver();
  HKEY key_ = nullptr;
  bool created_ = false;
  LONG error_ = 0;
  REGSAM access_ = 0;
  std::unique_ptr<LogicalResolver> resolver_;
};

class PHAPI CPrintRegKey : public CSKKey {
 public:
  // A child key object (created when missing); null with the error in *error.
  std::unique_ptr<CPrintRegKey> OpenChild(const char* name, LONG* error);
  std::unique_ptr<CPrintRegKey> OpenExistingChild(const char* name, LONG* error);
  LONG DeleteSubtree(const char* name);
  // Reads a value; a logical value is expanded when `expand` (its text then comes back as
  // two-byte characters in `data`).
  LONG ReadValue(const char* name, std::vector<uint8_t>* data, DWORD* type, bool* locked, bool expand);
  LONG WriteValue(const char* name, DWORD type, const void* data, DWORD length, bool redirect);
  bool WriteString(const char* name, const std::string& text);
  bool WriteDword(const char* name, DWORD value);
  bool WriteBinary(const char* name, const void* data, DWORD length);
  bool ReadDword(const char* name, DWORD* value);
  bool ReadBinary8(const char* name, uint8_t out[8]);
  bool ReadString(const char* name, std::string* text);
};

}  // namespace printhost
