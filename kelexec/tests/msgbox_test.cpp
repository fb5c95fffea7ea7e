// The message box of a running form: a close asked for while the box comes up finds the form's
// close held back (its nested-loop bit set), reaches the form once, and the bit is the form's
// own again after the box.
#include <cstdint>
#include <string>

#include "kelexec/sysprocs.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/kelclass.h"
#include "kx_support.h"
#include "win32/headless.h"

namespace kxtest {
namespace msgbox_test {

namespace hl = vrplat::headless;

class MessageBoxOfAForm : public ExecTest {};

TEST_F(MessageBoxOfAForm, ACloseAskedForMeanwhileIsHeldBackAndComesOnce) {
  hl::ClearMessageBoxRules();
  hl::TakeMessageBoxLog();
  std::uint32_t& flags = world->objects[kForm].docFlags;
  for (const std::uint32_t before : {0u, 0x20u}) {
    SCOPED_TRACE(before);
    flags = before;
    int closes = 0;
    std::uint32_t flagsAtClose = 0;
    desk->answerMessage = [&](UINT message, WPARAM, LPARAM, LRESULT* answer) {
      if (message != WM_CLOSE) return false;
      ++closes;
      flagsAtClose = flags;
      *answer = 0;
      return true;
    };
    PostMessageA(desk->window(), WM_CLOSE, 0, 0);  // the form's window is the desktop's here
    alignas(8) std::uint8_t captionBytes[64] = {}, textBytes[64] = {};
    kelDatum* caption = reinterpret_cast<kelDatum*>(captionBytes);
    kelDatum* text = reinterpret_cast<kelDatum*>(textBytes);
    kelInitString(caption);
    kelInitString(text);
    kelAssignString(caption, "Cap");
    kelAssignString(text, "While closing");
    kelDatum* args[2] = {caption, text};
    kelSetSelf(kForm);  // the form's script shows the box
    EXPECT_NE(0, kelCallProcedure(std::uint16_t(kelClassSystem << 8 | 77), 2, args, nullptr));
    kelSetSelf(0);
    EXPECT_EQ(1u, hl::TakeMessageBoxLog().size());
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    desk->answerMessage = nullptr;
    EXPECT_EQ(1, closes) << "the close is not asked for a second time";
    EXPECT_EQ(0x20u, flagsAtClose & 0x20u) << "the close came while the box held the form";
    EXPECT_EQ(before, flags) << "the bit is the form's own again";
    for (kelDatum* a : args) kelDestroy(a);
  }
}

}  // namespace msgbox_test
}  // namespace kxtest
