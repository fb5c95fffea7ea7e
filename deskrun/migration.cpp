// The settings migration of the first start after a set-up.
#include "migration.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/errors.h"
#include "win32/time.h"
#include "win32/user.h"

namespace deskrun {

namespace {

constexpr char kStampValue[] = "SetupTimeStamp";
constexpr DWORD kNameLimit = 260;

// An 8-byte stamp; false when the value is missing or of another size.
bool readStamp(HKEY key, uint64_t* stamp) {
  unsigned char data[16] = {};
  DWORD size = sizeof data, type = 0;
  LONG rc = RegQueryValueExA(key, kStampValue, nullptr, &type, data, &size);
  if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || size != 8) return false;
  uint64_t v = 0;
  for (int i = 7; i >= 0; i--) v = (v << 8) | data[i];
  *stamp = v;
  return true;
}

}  // namespace

bool UserSettingsCurrent() {
  HKEY user = nullptr, machine = nullptr;
  bool current = false;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMigrationKey, 0, KEY_QUERY_VALUE, &user) == ERROR_SUCCESS) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMigrationKey, 0, KEY_QUERY_VALUE, &machine) == ERROR_SUCCESS) {
      uint64_t mine = 0, theirs = 0;
      current = readStamp(user, &mine) && readStamp(machine, &theirs) && theirs <= mine;
      RegCloseKey(machine);
    }
    RegCloseKey(user);
  }
  return current;
}

SettingsMigration::SettingsMigration() {
  if (UserSettingsCurrent()) return;
  LARGE_INTEGER frequency{}, start{}, end{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  grow(512);
  HKEY machine = nullptr, user = nullptr;
  const LONG machineOpened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMigrationKey, 0, KEY_READ, &machine);
  const LONG userOpened = RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                                        &user);
  if (machineOpened == ERROR_SUCCESS && userOpened == ERROR_SUCCESS) CopyMigrationTree(machine, user);
  if (machineOpened == ERROR_SUCCESS) RegCloseKey(machine);
  if (userOpened == ERROR_SUCCESS) RegCloseKey(user);
  std::free(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  // The stamp is written even when nothing could be copied.
  HKEY stamped = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kMigrationKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &stamped, nullptr) == ERROR_SUCCESS) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    unsigned char data[8];
    const uint64_t v = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    for (int i = 0; i < 8; i++) data[i] = static_cast<unsigned char>(v >> (8 * i));
    RegSetValueExA(stamped, kStampValue, 0, REG_BINARY, data, sizeof data);
    RegCloseKey(stamped);
  }
  migrated_ = true;
  QueryPerformanceCounter(&end);
  HKEY benchmark = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMigrationBenchmarkKey, 0, KEY_READ, &benchmark) == ERROR_SUCCESS) {
    char value[261] = {};
    LONG size = sizeof value - 1;
    const bool readable = RegQueryValueA(benchmark, nullptr, value, &size) == ERROR_SUCCESS;
    RegCloseKey(benchmark);
    if (readable) {
      const double seconds =
          frequency.QuadPart ? double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart) : 0.0;
      char text[261];
      std::snprintf(text, sizeof text, "\n\rTime to execute migration: %f s\r\n\r\n", seconds);
      MessageBoxA(nullptr, text, "Benchmark of migration", MB_OK);
    }
  }
}

SettingsMigration::~SettingsMigration() { std::free(buffer_); }

bool SettingsMigration::grow(DWORD size) {
  if (capacity_ >= size && buffer_) return true;
  std::free(buffer_);
  buffer_ = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  capacity_ = buffer_ ? size : 0;
  return buffer_ != nullptr;
}

bool SettingsMigration::CopyMigrationTree(HKEY source, HKEY destination) {
  bool result = true;
  for (DWORD i = 0;; i++) {
    char name[kNameLimit + 1], keyClass[kNameLimit + 1];
    DWORD nameSize = kNameLimit, classSize = kNameLimit;
    if (RegEnumKeyExA(source, i, name, &nameSize, nullptr, keyClass, &classSize, nullptr) != ERROR_SUCCESS) break;
    keyClass[classSize <= kNameLimit ? classSize : kNameLimit] = '\0';
    HKEY from = nullptr, to = nullptr;
    const bool opened = RegOpenKeyExA(source, name, 0, KEY_READ, &from) == ERROR_SUCCESS;
    const bool made = RegCreateKeyExA(destination, name, 0, keyClass, REG_OPTION_NON_VOLATILE,
                                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &to,
                                      nullptr) == ERROR_SUCCESS;
    if (opened && made)
      result = CopyMigrationTree(from, to) && result;
    else
      result = false;
    if (from) RegCloseKey(from);
    if (to) RegCloseKey(to);
  }
  for (DWORD i = 0;; i++) {
    char name[kNameLimit + 1];
    DWORD nameSize = kNameLimit, type = 0, size = 0;
    if (RegEnumValueA(source, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    if (!grow(size)) continue;  // no buffer: the value is not copied
    DWORD mineSize = 0;
    const LONG mine = RegQueryValueExA(destination, name, nullptr, nullptr, nullptr, &mineSize);
    if (mine == ERROR_SUCCESS && mineSize > 0) continue;  // the user's own value stays
    DWORD got = capacity_;
    nameSize = kNameLimit;
    LONG rc = RegEnumValueA(source, i, name, &nameSize, nullptr, &type, buffer_, &got);
    if (rc == ERROR_MORE_DATA && grow(got + kNameLimit)) {
      got = capacity_;
      nameSize = kNameLimit;
      rc = RegEnumValueA(source, i, name, &nameSize, nullptr, &type, buffer_, &got);
    }
    if (rc != ERROR_SUCCESS) continue;
    result = RegSetValueExA(destination, name, 0, type, buffer_, got) == ERROR_SUCCESS;
  }
  return result;
}

}  // namespace deskrun
