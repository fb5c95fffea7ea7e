// A program that serves the conversation tests from a process of its own: it takes the service
// named by its first argument and the topic named by its second ("Orders" when there is none),
// served as orderstopic.h says, and ends on "[Quit]", when its last conversation ends, or two
// minutes after it started.
#include <unistd.h>

#include "orderstopic.h"
#include "win32/user.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  alarm(120);
  const char* topic = argc > 2 ? argv[2] : "Orders";
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window || !InitServer(window, argv[1])) return 1;
  ddepeer::Orders orders;
  orders.topic = DDERegisterTopic(argv[1], topic, ddepeer::OrdersTopic, reinterpret_cast<LPARAM>(&orders));
  if (!orders.topic) return 1;
  bool served = false;
  MSG msg;
  while (!orders.quit && !(served && orders.conversations == 0)) {
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
    DispatchMessageA(&msg);
    served = served || orders.conversations > 0;
  }
  if (orders.advises) DDEUnregisterAdvise(orders.advises, nullptr, nullptr);
  KillServer();
  DestroyWindow(window);
  return 0;
}
