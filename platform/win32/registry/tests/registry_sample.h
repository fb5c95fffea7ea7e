// The sample registry of the stored-format test: keys of every hive, a value of every type
// (and values whose bytes are not the canonical form of their type), names in Windows-1252
// and a fixed clock, so the file it makes is the same on every build. The fixture-writing
// program of an older build and the test share this file.
#pragma once
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/testhooks.h"
#include "win32/time.h"

namespace regsample {

struct SampleKey {
  HKEY root;
  const char* path;
  const char* keyClass;  // given when the key is made
};

struct SampleValue {
  int key;  // index into Keys()
  std::string name;
  DWORD type;
  std::string data;
};

// The bytes of a literal, inner and final zeros included (the literal's own end excluded).
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// Parents come before their children; every key is made with the clock 1 s later than the
// one before, so every key has its own last-write time.
inline const std::vector<SampleKey>& Keys() {
  static const std::vector<SampleKey> keys = {
      {HKEY_CURRENT_USER, "Software\\Tolvo\\Vandrel Varevur\\11.0\\INIT", ""},
      {HKEY_CURRENT_USER, "Software\\Tolvo\\Fixture\\Caf\xE9 \x80 \xFF", "Klasse \xC4"},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolvo\\Fixture\\Nested\\Deeper\\Deepest", "FixtureClass"},
      {HKEY_CLASSES_ROOT, ".vdb", ""},
      {HKEY_USERS, ".DEFAULT\\Fixture\\Empty", ""},
  };
  return keys;
}

inline std::string EveryByte() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

inline const std::vector<SampleValue>& Values() {
  static const std::vector<SampleValue> values = {
      {0, "LANGUAGE", REG_DWORD, Bytes("\x09\x00\x00\x00")},
      {0, "", REG_SZ, Bytes("C:\\Program Files\\Vandrel\0")},
      {0, "Window", REG_BINARY, Bytes("\x10\x00\x20\x00\x80\x02\xE0\x01")},
      {1, "Na\xEFve", REG_SZ, Bytes("\xC0 la carte \x96 \x93quoted\x94 100% \"x\"\0")},
      {1, "Path", REG_EXPAND_SZ, Bytes("%SystemRoot%\\system32;\xE9t\xE9\0")},
      {1, "List", REG_MULTI_SZ, Bytes("one\0two\0\xE9t\xE9\0\0")},
      {1, "Every byte", REG_BINARY, EveryByte()},
      {1, "Big", REG_QWORD, Bytes("\xEF\xCD\xAB\x89\x67\x45\x23\x01")},
      {1, "Motorola", REG_DWORD_BIG_ENDIAN, Bytes("\x12\x34\x56\x78")},
      {1, "Negative", REG_DWORD, Bytes("\xFF\xFF\xFF\xFF")},
      {1, "Empty binary", REG_BINARY, ""},
      {1, "Empty text", REG_SZ, ""},
      {1, "Nothing", REG_NONE, ""},
      {1, "a\\b\"c%d\te", REG_SZ, Bytes("tab\tnew line\n\0")},
      {1, "Unterminated", REG_SZ, "no zero"},
      {1, "Inner zero", REG_SZ, Bytes("a\0b\0")},
      {1, "Short dword", REG_DWORD, Bytes("\x01\x02")},
      {1, "Odd list", REG_MULTI_SZ, Bytes("one\0")},
      {1, "Own type", 0x80000008UL, Bytes("A\0B\0")},
      {2, "Depth", REG_DWORD, Bytes("\x06\x00\x00\x00")},
      {3, "", REG_SZ, Bytes("Vandrel.Table\0")},
      {3, "Content Type", REG_SZ, Bytes("application/x-vandrel\0")},
  };
  return values;
}

// The clock of the first key: 2024-03-05 12:34:56.789 UTC.
inline SYSTEMTIME SampleClock() {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 12;
  t.wMinute = 34;
  t.wSecond = 56;
  t.wMilliseconds = 789;
  return t;
}

// Writes the sample into the registry (which the caller has emptied); "" or what failed.
inline std::string Write() {
  vrplat::SetClock(SampleClock());
  std::string failure;
  const auto& keys = Keys();
  for (size_t k = 0; k < keys.size() && failure.empty(); ++k) {
    if (k) vrplat::AdvanceClock(1000);
    HKEY key = nullptr;
    std::string keyClass = keys[k].keyClass;
    LONG rc = RegCreateKeyExA(keys[k].root, keys[k].path, 0, keyClass.empty() ? nullptr : keyClass.data(),
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) {
      failure = std::string("create ") + keys[k].path;
      break;
    }
    for (const SampleValue& v : Values()) {
      if (v.key != static_cast<int>(k)) continue;
      rc = RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                          static_cast<DWORD>(v.data.size()));
      if (rc != ERROR_SUCCESS) {
        failure = "set " + v.name;
        break;
      }
    }
    RegCloseKey(key);
  }
  vrplat::UseRealClock();
  return failure;
}

}  // namespace regsample
