// Action and menu commands delivered to an object of a running form as a user's would be: an
// event filled from the prototypes, run through the forms engine's method call, so that the
// object's own method, its containers' methods and the built-in default all see it.
#include <windows.h>

#include "DB/keldb.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "sys/envsave.h"

namespace krsimulate {

constexpr std::uint32_t kMethodAction = 19, kMethodMenuAction = 20;
constexpr int kStoppedAtRequest = 34864, kNotRunning = 33093;
constexpr std::int32_t kMenuControl = 2;
constexpr unsigned kTaskList = 0xF130, kScreenSaver = 0xF140;

// Runs the event on the object with the interpreter's state saved around it; a refusal goes to
// the error stack as a warning, which stops the script only when it traps warnings (or when
// the user asked it to stop).
int deliver(std::uint32_t object, std::uint32_t method, kelBasicEvent* event) {
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (h && h->clearStack) h->clearStack();
  event->target = event->handler = object;
  const kelDisplayServices* forms = kelGetDisplayServices();
  if (!forms || !forms->callMethodUI) {
    event->errorCode = kNotRunning;  // without the forms engine no form runs to receive it
    return kNotRunning;
  }
  {
    kelsys::SavedEnv saved;
    forms->callMethodUI(object, method, event);
  }
  const int code = event->errorCode;
  if (code && h) {
    if (code == kStoppedAtRequest)
      h->error(0, code);
    else
      h->warning(0, code);
    h->failOrTrap();
  }
  return code;
}

}  // namespace krsimulate

int UI_ddt_action(std::uint32_t object, unsigned action) {
  kelActionEvent e;
  kelActionEventConstruct(&e);
  e.actionId = std::int32_t(action);
  e.methodId = std::int32_t(krsimulate::kMethodAction);
  const int code = krsimulate::deliver(object, krsimulate::kMethodAction, &e);
  kelEventDestruct(&e);
  return code;
}

int UI_ddt_menu_action(std::uint32_t object, unsigned menuId) {
  // The task list and the screen saver are the window system's: the desktop carries them out.
  if (menuId == krsimulate::kTaskList || menuId == krsimulate::kScreenSaver) {
    if (HWND desktop = kelHostDesktop()) PostMessageA(desktop, WM_SYSCOMMAND, WPARAM(menuId), 0);
    return 0;
  }
  kelMenuEvent e;
  kelMenuEventConstruct(&e);
  e.menuId = std::int32_t(menuId);
  e.reason = 0;
  const unsigned family = menuId & ~0xFu;
  if (family >= 0xF000 && family <= 0xF150) e.reason = krsimulate::kMenuControl;
  const int code = krsimulate::deliver(object, krsimulate::kMethodMenuAction, &e);
  kelEventDestruct(&e);
  return code;
}
