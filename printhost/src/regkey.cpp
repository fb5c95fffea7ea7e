// Registry keys by full path, typed values, recursive deletion and the expansion of logical
// values.
#include "printhost/regkey.h"

#include <cstring>

#include "win32/errors.h"
#include "win32/registry.h"

namespace printhost {

namespace {

struct RootName {
  const char* name;
  HKEY key;
};
const RootName kRoots[] = {
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

constexpr LONG kNoMemory = 14;
constexpr LONG kRegistryFailure = 1011;
constexpr char kSyntaxValue[] = "Seamlock Logical Syntax Characters";

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x100 ? char(c) : '?';
  return out;
}

std::u16string Widen(const char* text, size_t length) {
  std::u16string out;
  for (size_t i = 0; i < length && text[i]; ++i) out += char16_t(uint8_t(text[i]));
  return out;
}

std::u16string WideFromBytes(const std::vector<uint8_t>& data) {
  std::u16string out;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    char16_t c = char16_t(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    out += c;
  }
  return out;
}

std::vector<std::u16string> Alternatives(const std::u16string& text, char16_t bar) {
  std::vector<std::u16string> out(1);
  for (char16_t c : text) {
    if (c == bar)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

LONG QueryValue(HKEY key, const char* name, std::vector<uint8_t>* data, DWORD* type) {
  DWORD size = 0;
  LONG error = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
  if (error != ERROR_SUCCESS) return error;
  data->assign(size, 0);
  if (size == 0) return ERROR_SUCCESS;
  error = RegQueryValueExA(key, name, nullptr, type, data->data(), &size);
  data->resize(size);
  return error;
}

bool IsLogical(DWORD type) { return (type & ~kLockedBit) == kLogicalType; }

}  // namespace

bool SplitRootName(const char* path, HKEY* root, const char** rest) {
  if (!path) return false;
  for (const RootName& r : kRoots) {
    size_t n = std::strlen(r.name);
    if (strncasecmp(path, r.name, n) == 0) {
      *root = r.key;
      const char* p = path + n;
      while (*p == '\\') ++p;
      *rest = p;
      return true;
    }
  }
  return false;
}

// ---- logical values ------------------------------------------------------------------------

LogicalResolver::LogicalResolver(HKEY userKey) : userKey_(userKey) {
  char chars[17] = {};
  DWORD type = 0, size = 16;
  if (RegQueryValueExA(userKey_, kSyntaxValue, nullptr, &type, reinterpret_cast<BYTE*>(chars), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ && std::strlen(chars) >= 5) {
    quote_ = uint8_t(chars[0]);
    star_ = uint8_t(chars[1]);
    open_ = uint8_t(chars[2]);
    close_ = uint8_t(chars[3]);
    bar_ = uint8_t(chars[4]);
  } else {
    static const char kDefaults[] = "\"*<>|";
    RegSetValueExA(userKey_, kSyntaxValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(kDefaults), sizeof(kDefaults));
  }
}

LONG LogicalResolver::ReadReference(const std::u16string& name, std::u16string* text, DWORD* type) {
  std::string path = Narrow(name);
  HKEY base = userKey_;
  const char* rest = path.c_str();
  while (*rest == '\\') ++rest;
  HKEY root;
  const char* afterRoot;
  if (SplitRootName(rest, &root, &afterRoot)) {
    base = root;
    rest = afterRoot;
  }
  std::string keyPath(rest);
  size_t slash = keyPath.find_last_of('\\');
  std::string valueName = slash == std::string::npos ? keyPath : keyPath.substr(slash + 1);
  keyPath = slash == std::string::npos ? std::string() : keyPath.substr(0, slash);
  HKEY key = nullptr;
  if (RegOpenKeyExA(base, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return kRegistryFailure;
  std::vector<uint8_t> data;
  LONG error = QueryValue(key, valueName.c_str(), &data, type);
  RegCloseKey(key);
  if (error != ERROR_SUCCESS) return kRegistryFailure;
  if (IsLogical(*type))
    *text = WideFromBytes(data);
  else
    *text = Widen(reinterpret_cast<const char*>(data.data()), data.size());
  return 0;
}

LONG LogicalResolver::ExpandInto(const std::u16string& text, std::u16string* out, DWORD* type, bool* ended) {
  size_t i = 0, n = text.size();
  bool afterLogical = false;
  std::u16string* joinTarget = nullptr;
  std::u16string piece;
  while (i < n) {
    char16_t c = text[i];
    if (c == quote_) {
      size_t end = text.find(quote_, i + 1);
      if (end == std::u16string::npos) return kLogicalOpenQuote;
      *out += text.substr(i, end - i + 1);
      i = end + 1;
      afterLogical = false;
    } else if (c == open_) {
      size_t end = text.find(close_, i + 1);
      if (end == std::u16string::npos) return kLogicalOpenReference;
      std::u16string name = text.substr(i + 1, end - i - 1);
      i = end + 1;
      std::u16string value;
      DWORD valueType = 0;
      LONG error = ReadReference(name, &value, &valueType);
      if (error) return error;
      std::u16string expanded;
      if (!IsLogical(valueType)) {
        if (joinTarget == nullptr) {
          *out += value;
          *type = valueType;
          *ended = true;
          return 0;
        }
        expanded = value;
      } else {
        std::u16string key = name;
        for (char16_t& k : key)
          if (k >= u'a' && k <= u'z') k = char16_t(k - 32);
        if (!expanding_.insert(key).second) return kLogicalBadText;
        bool innerEnded = false;
        DWORD innerType = kLogicalType;
        error = ExpandInto(value, &expanded, &innerType, &innerEnded);
        expanding_.erase(key);
        if (error) return error;
      }
      if (joinTarget) {
        // star join: every alternative of the first with every alternative of the second
        std::vector<std::u16string> first = Alternatives(*joinTarget, bar_), second = Alternatives(expanded, bar_);
        std::u16string joined;
        for (size_t a = 0; a < first.size(); ++a)
          for (size_t b = 0; b < second.size(); ++b) {
            if (!joined.empty() || a || b) joined += bar_;
            joined += first[a] + second[b];
          }
        if (first.size() <= 1 && second.size() <= 1) joined = first[0] + second[0];
        *joinTarget = joined;
        joinTarget = nullptr;
      } else {
        piece = expanded;
      }
      if (!piece.empty() || IsLogical(valueType)) {
        afterLogical = true;
      }
      if (i >= n || !(text[i] == star_ && i + 1 < n && text[i + 1] == open_)) {
        *out += piece;
        piece.clear();
        afterLogical = false;
      }
    } else if (c == star_) {
      if (afterLogical && i + 1 < n && text[i + 1] == open_) {
        joinTarget = &piece;
      } else {
        *out += c;
      }
      ++i;
    } else if (c == bar_) {
      *out += c;
      ++i;
      afterLogical = false;
    } else {
      size_t j = i;
      while (j < n && text[j] != quote_ && text[j] != open_ && text[j] != bar_) {
        if (text[j] == close_) return kLogicalBadText;
        ++j;
      }
      *out += text.substr(i, j - i);
      i = j;
      afterLogical = false;
    }
  }
  return 0;
}

LONG LogicalResolver::Expand(const std::u16string& text, std::u16string* result, DWORD* type) {
  result->clear();
  *type = kLogicalType;
  bool ended = false;
  expanding_.clear();
  LONG error;
  try {
    error = ExpandInto(text, result, type, &ended);
  } catch (const std::bad_alloc&) {
    error = kNoMemory;
  }
  expanding_.clear();
  if (error) return error;
  if (!ended) {
    std::u16string collapsed;
    for (size_t i = 0; i < result->size(); ++i) {
      collapsed += (*result)[i];
      if ((*result)[i] == u'"' && i + 1 < result->size() && (*result)[i + 1] == u'"') ++i;
    }
    *result = collapsed;
    *type = kLogicalType;
  }
  return 0;
}

// ---- keys -----------------------------------------------------------------------------------

CSKKey::~CSKKey() { Close(); }

void CSKKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
  resolver_.reset();
}

LONG CSKKey::OpenPath(const char* fullPath, REGSAM access) {
  Close();
  HKEY root;
  const char* rest;
  access_ = access;
  if (!SplitRootName(fullPath, &root, &rest)) return error_ = ERROR_BADKEY;
  DWORD disposition = 0;
  error_ = RegCreateKeyExA(root, rest, 0, nullptr, 0, access, nullptr, &key_, &disposition);
  if (error_ != ERROR_SUCCESS) key_ = nullptr;
  created_ = error_ == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
  return error_;
}

LONG CSKKey::Open(HKEY root, const char* subKey) {
  Close();
  access_ = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
  if (subKey && *subKey) {
    DWORD disposition = 0;
    error_ = RegCreateKeyExA(root, subKey, 0, nullptr, 0, access_, nullptr, &key_, &disposition);
    created_ = error_ == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
  } else {
    error_ = RegOpenKeyExA(root, nullptr, 0, access_, &key_);
  }
  if (error_ != ERROR_SUCCESS) key_ = nullptr;
  return error_;
}

LogicalResolver& CSKKey::Resolver() {
  if (!resolver_) resolver_ = std::make_unique<LogicalResolver>(HKEY_CURRENT_USER);
  return *resolver_;
}

std::unique_ptr<CPrintRegKey> CPrintRegKey::OpenChild(const char* name, LONG* error) {
  auto child = std::make_unique<CPrintRegKey>();
  *error = key_ ? child->Open(key_, name) : ERROR_INVALID_HANDLE;
  if (*error != ERROR_SUCCESS) child.reset();
  return child;
}

std::unique_ptr<CPrintRegKey> CPrintRegKey::OpenExistingChild(const char* name, LONG* error) {
  HKEY key = nullptr;
  *error = key_ ? RegOpenKeyExA(key_, name, 0, KEY_READ | KEY_WRITE, &key) : ERROR_INVALID_HANDLE;
  if (*error != ERROR_SUCCESS) return nullptr;
  auto child = std::make_unique<CPrintRegKey>();
  child->key_ = key;
  return child;
}

namespace {
LONG DeleteTree(HKEY parent, const char* name) {
  HKEY key = nullptr;
  LONG error = RegOpenKeyExA(parent, name, 0, KEY_READ | KEY_WRITE, &key);
  if (error != ERROR_SUCCESS) return error;
  char child[256];
  while (RegEnumKeyA(key, 0, child, sizeof(child)) == ERROR_SUCCESS) {
    error = DeleteTree(key, child);
    if (error != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, name);
}
}  // namespace

LONG CPrintRegKey::DeleteSubtree(const char* name) {
  if (!key_) return ERROR_INVALID_HANDLE;
  return DeleteTree(key_, name);
}

LONG CPrintRegKey::ReadValue(const char* name, std::vector<uint8_t>* data, DWORD* type, bool* locked, bool expand) {
  if (!key_) return ERROR_INVALID_HANDLE;
  LONG error = QueryValue(key_, name, data, type);
  if (error != ERROR_SUCCESS) return error;
  if (locked) *locked = (*type & kLockedBit) != 0;
  if (expand && IsLogical(*type)) {
    std::u16string result;
    DWORD resultType = 0;
    error = Resolver().Expand(WideFromBytes(*data), &result, &resultType);
    if (error) return error;
    data->clear();
    for (char16_t c : result) {
      data->push_back(uint8_t(c));
      data->push_back(uint8_t(c >> 8));
    }
    data->push_back(0);
    data->push_back(0);
    *type = resultType;
  }
  return ERROR_SUCCESS;
}

LONG CPrintRegKey::WriteValue(const char* name, DWORD type, const void* data, DWORD length, bool redirect) {
  if (!key_) return ERROR_INVALID_HANDLE;
  std::vector<uint8_t> old;
  DWORD oldType = 0;
  if (QueryValue(key_, name, &old, &oldType) == ERROR_SUCCESS) {
    if (oldType & kLockedBit) return ERROR_ACCESS_DENIED;
    if (redirect && IsLogical(oldType)) {
      std::u16string target;
      DWORD targetType = 0;
      LONG error = Resolver().Expand(WideFromBytes(old), &target, &targetType);
      if (error) return error;
      std::string path = Narrow(target);
      size_t slash = path.find_last_of('\\');
      std::string valueName = slash == std::string::npos ? path : path.substr(slash + 1);
      std::string keyPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
      while (!keyPath.empty() && keyPath[0] == '\\') keyPath.erase(0, 1);
      HKEY key = nullptr;
      error = RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
      if (error != ERROR_SUCCESS) return error;
      error = RegSetValueExA(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data), length);
      RegCloseKey(key);
      return error;
    }
  }
  return RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), length);
}

bool CPrintRegKey::WriteString(const char* name, const std::string& text) {
  return WriteValue(name, REG_SZ, text.c_str(), DWORD(text.size() + 1), false) == ERROR_SUCCESS;
}

bool CPrintRegKey::WriteDword(const char* name, DWORD value) {
  return WriteValue(name, REG_DWORD, &value, 4, false) == ERROR_SUCCESS;
}

bool CPrintRegKey::WriteBinary(const char* name, const void* data, DWORD length) {
  return WriteValue(name, REG_BINARY, data, length, false) == ERROR_SUCCESS;
}

bool CPrintRegKey::ReadDword(const char* name, DWORD* value) {
  std::vector<uint8_t> data;
  DWORD type = 0;
  if (ReadValue(name, &data, &type, nullptr, false) != ERROR_SUCCESS || type != REG_DWORD || data.size() != 4)
    return false;
  std::memcpy(value, data.data(), 4);
  return true;
}

bool CPrintRegKey::ReadBinary8(const char* name, uint8_t out[8]) {
  std::vector<uint8_t> data;
  DWORD type = 0;
  if (ReadValue(name, &data, &type, nullptr, false) != ERROR_SUCCESS || type != REG_BINARY || data.size() != 8)
    return false;
  std::memcpy(out, data.data(), 8);
  return true;
}

bool CPrintRegKey::ReadString(const char* name, std::string* text) {
  std::vector<uint8_t> data;
  DWORD type = 0;
  if (ReadValue(name, &data, &type, nullptr, false) != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  text->assign(reinterpret_cast<const char*>(data.data()),
               strnlen(reinterpret_cast<const char*>(data.data()), data.size()));
  return true;
}

}  // namespace printhost
