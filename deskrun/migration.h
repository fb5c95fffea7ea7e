// The settings migration of the first start after a set-up: the per-user settings that the
// suite's set-up left under HKEY_LOCAL_MACHINE (a mirror of HKEY_CURRENT_USER, stamped with the
// set-up's time) are copied into the user's hive once, at the very start of the program.
#pragma once
#include <cstdint>

#include "win32/registry.h"

namespace deskrun {

constexpr char kMigrationKey[] = "SOFTWARE\\Tolvo\\Setup\\Inkwright Suite\\11\\Migrate";
constexpr char kMigrationBenchmarkKey[] = "SOFTWARE\\Tolvo\\Setup\\Inkwright Suite\\11\\Benchmark";

// Does the whole work in its constructor: decides, copies the machine's tree into the user's
// hive (a value the user holds with data is never replaced), stamps the user's copy, and shows
// the time taken when the benchmark key exists. Every registry failure is silent.
class SettingsMigration {
 public:
  SettingsMigration();
  SettingsMigration(const SettingsMigration&) = delete;
  SettingsMigration& operator=(const SettingsMigration&) = delete;
  virtual ~SettingsMigration();

  bool migrated() const { return migrated_; }
  // Copies subkeys then values of `source` into `destination`; true while every subkey was
  // opened, made and copied and the last value written was written.
  bool CopyMigrationTree(HKEY source, HKEY destination);

 private:
  bool grow(DWORD size);
  DWORD capacity_ = 0;
  unsigned char* buffer_ = nullptr;
  bool migrated_ = false;
};

// Whether the user's copy is current: both stamps read as 8 bytes and the machine's is not later.
bool UserSettingsCurrent();

}  // namespace deskrun
