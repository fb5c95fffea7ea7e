// A program that serves the conversation tests from a process of its own: it takes the service
// named by its first argument and the topic named by its second ("Orders" when there is none),
// served as orderstopic.h says, and ends on "[Quit]", when its last conversation ends, or two
// minutes after it started.
#include <unistd.h>

#include "orderstopic.h"
#include "win32/user.h"

namespace {

// The topic of orderstopic.h, and the end of the message loop: the conversations come as sent
// messages, which the process answers while it waits for a posted one, so a conversation may
// begin and end within one wait; the loop is told.
LRESULT CALLBACK PeerTopic(HCONV conv, int code, LPCSTR item, void* data, LPARAM user) {
  LRESULT r = ddepeer::OrdersTopic(conv, code, item, data, user);
  const ddepeer::Orders& orders = *reinterpret_cast<const ddepeer::Orders*>(user);
  if (orders.quit || (code == DDETOPIC_DISCONNECT && orders.conversations == 0)) PostQuitMessage(0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  alarm(120);
  const char* topic = argc > 2 ? argv[2] : "Orders";
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window || !InitServer(window, argv[1])) return 1;
  ddepeer::Orders orders;
  orders.topic = DDERegisterTopic(argv[1], topic, PeerTopic, reinterpret_cast<LPARAM>(&orders));
  if (!orders.topic) return 1;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  if (orders.advises) DDEUnregisterAdvise(orders.advises, nullptr, nullptr);
  KillServer();
  DestroyWindow(window);
  return 0;
}
