// Shared pieces of the registry tests: a fixture that starts every test on an empty
// registry file, and small readers of values.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/hostfiles.h"
#include "win32/errors.h"
#include "win32/registry.h"

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unlink(vrplat::RegistryFilePath().c_str());
    vrplat::RegistryReload();
  }
  void TearDown() override { vrplat::RegistryReload(); }
};

// The type and bytes of a value, or the error of the query.
struct ValueRead {
  LONG status = ERROR_SUCCESS;
  DWORD type = 0;
  std::string data;
};

inline ValueRead QueryValue(HKEY key, const char* name) {
  ValueRead r;
  DWORD size = 0;
  r.status = RegQueryValueExA(key, name, nullptr, &r.type, nullptr, &size);
  if (r.status != ERROR_SUCCESS) return r;
  r.data.assign(size, '\0');
  r.status = RegQueryValueExA(key, name, nullptr, &r.type, (LPBYTE)r.data.data(), &size);
  r.data.resize(size);
  return r;
}

inline HKEY CreateKey(HKEY root, const char* path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  return key;
}

inline LONG SetValue(HKEY key, const char* name, DWORD type, const std::string& data) {
  return RegSetValueExA(key, name, 0, type, (const BYTE*)data.data(), (DWORD)data.size());
}
