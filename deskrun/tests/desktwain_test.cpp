// The desktop's scanner link: scanning is there when scanlink.dll of the program folder has a
// source, over a stand-in scanner library with one device or none.
#include <gtest/gtest.h>

#include "desktop.h"
#include "win32/twain.h"
#include "win32/twaindsm.h"

namespace desktwain_test {

using deskrun::BindTwain;
using deskrun::EndTwain;

bool gHasDevice = false;
SANE_Device gDevice{"Stand-in", "Vendor", "Model", "flatbed scanner"};
const SANE_Device* gOne[] = {&gDevice, nullptr};
const SANE_Device* gNone[] = {nullptr};

const vrplat::ScannerLibrary kStandIn = {
    [](SANE_Int*, SANE_Auth_Callback) { return SANE_STATUS_GOOD; },
    [](const SANE_Device*** list, SANE_Bool) {
      *list = gHasDevice ? gOne : gNone;
      return SANE_STATUS_GOOD;
    },
    [](SANE_String_Const, SANE_Handle*) { return SANE_STATUS_INVAL; },
    [](SANE_Handle) {},
    [](SANE_Handle) { return SANE_STATUS_INVAL; },
    [](SANE_Handle, SANE_Parameters*) { return SANE_STATUS_INVAL; },
    [](SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) { return SANE_STATUS_INVAL; },
    [](SANE_Handle) {},
    nullptr,
    nullptr,
};

TEST(DesktopTwain, ScanningIsThereWhenTheLinkFindsASource) {
  vrplat::UseScannerLibrary(&kStandIn);
  gHasDevice = false;
  EXPECT_FALSE(BindTwain(nullptr));
  EndTwain(false);
  gHasDevice = true;
  EXPECT_TRUE(BindTwain(nullptr));
  EndTwain(true);
  vrplat::UseScannerLibrary(nullptr);
}

}  // namespace desktwain_test
