// A form's scripts made ready as the desktop readies them when it opens the form: a button's
// pushButton method from the body given, and the form opened in a window of the desktop with
// its scripts compiled.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"

namespace data_test {

inline void SetPushButtonMethod(UIObject* button, const std::string& body) {
  const std::string source = "method pushButton(var eventInfo Event)\r\n" + body + "\r\nendMethod\r\n";
  EXPECT_EQ(0, dsvtNewSource(button, kEvPushButton, "pushButton", source.c_str()));
}

// The compiled module goes to `writer`, which the caller releases at the end of the test.
inline void OpenCompiled(HWND desktop, UIManager* d, kelexec::kelDLLComp** writer) {
  EXPECT_TRUE(CreateFormMgrWindow(desktop, nullptr, 1, d, 0x20, nullptr));
  int errors = 0;
  DsvtDocumentOf(d)->state |= kDocNeedsCompile;
  EXPECT_EQ(0, dsvtCompile(d, 0, &errors, 0, writer));
  EXPECT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
}

}  // namespace data_test
