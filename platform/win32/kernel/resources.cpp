// Finding resources in a module's resource block (the layout is described in
// win32/resource.h). A resource information handle (HRSRC) is the address of the
// resource's directory entry; a resource handle (HGLOBAL) is the address of its bytes. Both
// are addresses, as on 64-bit Windows: they live only as long as the module and are kept in
// pointer-sized words, never in 32-bit fields.
#include <cstring>
#include <string>

#include "win32/errors.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/textconv.h"
#include "vrplat/lebytes.h"

namespace {

namespace rb = vrplat::resblock;

// Directory fields of an entry.
constexpr DWORD kEntryType = 0;
constexpr DWORD kEntryName = 4;
constexpr DWORD kEntryLanguage = 8;
constexpr DWORD kEntryOffset = 12;
constexpr DWORD kEntrySize = 16;

constexpr WORD kLangEnglishUs = 0x0409;
constexpr WORD kLangEnglish = 0x09;

using vrplat::le::Get16;
using vrplat::le::Get32;

// A module's block after its header was checked.
struct ResourceBlock {
  const BYTE* data = nullptr;
  DWORD size = 0;
  DWORD count = 0;

  const BYTE* Entry(DWORD i) const { return data + rb::kHeaderSize + i * rb::kEntrySize; }
  DWORD Field(DWORD i, DWORD field) const { return Get32(Entry(i) + field); }
};

// False with the last error set when the module has no block or a damaged one.
bool OpenBlock(HMODULE module, ResourceBlock& b) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!vrplat::ModuleResourceData(module, &data, &size) || !data) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  if (size < rb::kHeaderSize || std::memcmp(data, rb::kMagic, 4) != 0 || Get16(data + 4) != rb::kVersion ||
      Get16(data + 6) != rb::kHeaderSize) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  DWORD count = Get32(data + 8);
  if (Get32(data + 12) > size || count > (size - rb::kHeaderSize) / rb::kEntrySize) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  b.data = data;
  b.size = size;
  b.count = count;
  return true;
}

// What a caller looks for: a number, or an upper-case name.
struct Key {
  bool isName = false;
  WORD number = 0;
  std::u16string name;
};

bool KeyOf(LPCSTR arg, Key& key) {
  if (IS_INTRESOURCE(arg)) {
    key.number = LOWORD(reinterpret_cast<ULONG_PTR>(arg));
    return key.number != 0;
  }
  if (arg[0] == '#') {
    // "#123" names the number 123.
    DWORD v = 0;
    const char* p = arg + 1;
    if (!*p) return false;
    for (; *p; ++p) {
      if (*p < '0' || *p > '9') return false;
      v = v * 10 + static_cast<DWORD>(*p - '0');
      if (v > 0xFFFF) return false;
    }
    key.number = static_cast<WORD>(v);
    return v != 0;
  }
  if (!*arg) return false;
  key.isName = true;
  key.name = vrplat::AnsiToUtf16(arg);
  for (char16_t& c : key.name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return true;
}

// Compares a directory field with a key in the block's order: numbers before names,
// names by their UTF-16 units. A name outside the block compares as the largest.
int Compare(const ResourceBlock& b, DWORD field, const Key& key) {
  bool fieldIsName = (field & rb::kNameFlag) != 0;
  if (fieldIsName != key.isName) return fieldIsName ? 1 : -1;
  if (!fieldIsName) {
    WORD n = static_cast<WORD>(field);
    return n < key.number ? -1 : n > key.number ? 1 : 0;
  }
  DWORD offset = field & ~rb::kNameFlag;
  if (offset > b.size - 2) return 1;
  DWORD length = Get16(b.data + offset);
  if (length > (b.size - offset - 2) / 2) return 1;
  const BYTE* units = b.data + offset + 2;
  size_t n = length < key.name.size() ? length : key.name.size();
  for (size_t i = 0; i < n; ++i) {
    WORD c = Get16(units + 2 * i);
    if (c != key.name[i]) return c < key.name[i] ? -1 : 1;
  }
  return length < key.name.size() ? -1 : length > key.name.size() ? 1 : 0;
}

// First entry whose type (and name, when given) is not below the key.
DWORD LowerBound(const ResourceBlock& b, const Key& type, const Key* name) {
  DWORD lo = 0, hi = b.count;
  while (lo < hi) {
    DWORD mid = lo + (hi - lo) / 2;
    int c = Compare(b, b.Field(mid, kEntryType), type);
    if (c == 0 && name) c = Compare(b, b.Field(mid, kEntryName), *name);
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// A payload lies inside the block and starts at a multiple of 4, as the resource compiler
// places them: its readers take its words and structures where they stand.
bool EntryValid(const ResourceBlock& b, DWORD i) {
  DWORD offset = b.Field(i, kEntryOffset);
  DWORD size = b.Field(i, kEntrySize);
  return offset % 4 == 0 && offset <= b.size && size <= b.size - offset;
}

// The entry a handle stands for, when it is one of the module's.
bool EntryOfHandle(HMODULE module, HRSRC info, ResourceBlock& b, DWORD& index) {
  if (!info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!module) module = vrplat::ModuleOfAddress(info);
  if (!OpenBlock(module, b)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto p = reinterpret_cast<const BYTE*>(info);
  const BYTE* first = b.Entry(0);
  if (p < first || p >= b.Entry(b.count) || static_cast<size_t>(p - first) % rb::kEntrySize != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  index = static_cast<DWORD>((p - first) / rb::kEntrySize);
  if (!EntryValid(b, index)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

HRSRC Find(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  Key typeKey, nameKey;
  if (!type || !KeyOf(type, typeKey)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!name || !KeyOf(name, nameKey)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  ResourceBlock b;
  if (!OpenBlock(module, b)) return nullptr;
  DWORD first = LowerBound(b, typeKey, &nameKey);
  DWORD end = first;
  while (end < b.count && Compare(b, b.Field(end, kEntryType), typeKey) == 0 &&
         Compare(b, b.Field(end, kEntryName), nameKey) == 0) {
    ++end;
  }
  if (first == end) {
    DWORD t = LowerBound(b, typeKey, nullptr);
    bool typeKnown = t < b.count && Compare(b, b.Field(t, kEntryType), typeKey) == 0;
    SetLastError(typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }

  // The languages in the order of preference.
  WORD wanted[3];
  int nWanted;
  bool anyLanguage = language == 0;
  if (anyLanguage) {
    wanted[0] = 0;
    wanted[1] = kLangEnglishUs;
    nWanted = 2;
  } else {
    wanted[0] = language;
    wanted[1] = PRIMARYLANGID(language);
    wanted[2] = 0;
    nWanted = 3;
  }
  DWORD chosen = end;
  for (int w = 0; w < nWanted && chosen == end; ++w) {
    for (DWORD i = first; i < end; ++i) {
      if (static_cast<WORD>(Get16(b.Entry(i) + kEntryLanguage)) == wanted[w]) {
        chosen = i;
        break;
      }
    }
  }
  if (chosen == end && anyLanguage) {
    for (DWORD i = first; i < end && chosen == end; ++i) {
      if (PRIMARYLANGID(Get16(b.Entry(i) + kEntryLanguage)) == kLangEnglish) chosen = i;
    }
    if (chosen == end) chosen = first;
  }
  if (chosen == end) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  if (!EntryValid(b, chosen)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<BYTE*>(b.Entry(chosen)));
}

}  // namespace

WINBASEAPI HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) { return Find(module, type, name, 0); }

WINBASEAPI HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  return Find(module, type, name, language);
}

WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC info) {
  ResourceBlock b;
  DWORD index;
  if (!EntryOfHandle(module, info, b, index)) return nullptr;
  return const_cast<BYTE*>(b.data + b.Field(index, kEntryOffset));
}

WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

WINBASEAPI DWORD WINAPI SizeofResource(HMODULE module, HRSRC info) {
  ResourceBlock b;
  DWORD index;
  if (!EntryOfHandle(module, info, b, index)) return 0;
  return b.Field(index, kEntrySize);
}

WINBASEAPI BOOL WINAPI FreeResource(HGLOBAL data) { return FALSE; }

WINBASEAPI BOOL WINAPI EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
  Key typeKey;
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!type || !KeyOf(type, typeKey)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  ResourceBlock b;
  if (!OpenBlock(module, b)) return FALSE;
  DWORD i = LowerBound(b, typeKey, nullptr);
  if (i >= b.count || Compare(b, b.Field(i, kEntryType), typeKey) != 0) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  DWORD previous = 0;
  for (; i < b.count && Compare(b, b.Field(i, kEntryType), typeKey) == 0; ++i) {
    DWORD field = b.Field(i, kEntryName);
    if (i > 0 && field == previous && Compare(b, b.Field(i - 1, kEntryType), typeKey) == 0) {
      continue;  // the same name in another language
    }
    previous = field;
    BOOL goOn;
    if (field & rb::kNameFlag) {
      DWORD offset = field & ~rb::kNameFlag;
      if (offset > b.size - 2 || Get16(b.data + offset) > (b.size - offset - 2) / 2) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      std::u16string name(Get16(b.data + offset), u'\0');
      for (size_t k = 0; k < name.size(); ++k) name[k] = Get16(b.data + offset + 2 + 2 * k);
      std::string ansi = vrplat::Utf16ToAnsi(name.c_str(), static_cast<int>(name.size()));
      goOn = proc(module, type, ansi.data(), param);
    } else {
      goOn = proc(module, type, MAKEINTRESOURCEA(field), param);
    }
    if (!goOn) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  return TRUE;
}
