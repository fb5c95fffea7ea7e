// The fixture of the tests that read the two resource libraries of the program folder: the
// system's VRRES09.DLL and the tests' own VRRESTST.DLL, loaded once for the suite and checked
// before every test (header only, for the platform's own tests).
#pragma once
#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/module.h"

namespace vrtest {

class ResourceModulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    system_ = LoadLibraryA("VRRES09.DLL");
    test_ = LoadLibraryA("VRRESTST.DLL");
  }
  void SetUp() override {
    ASSERT_NE(system_, nullptr) << "VRRES09.DLL: " << GetLastError();
    ASSERT_NE(test_, nullptr) << "VRRESTST.DLL: " << GetLastError();
  }
  static inline HMODULE system_ = nullptr;
  static inline HMODULE test_ = nullptr;
};

}  // namespace vrtest
