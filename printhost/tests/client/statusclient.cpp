// A client program of the print server for the tests, run in a process of its own. It makes a
// top-level window of the class it is given and then, by its mode:
//   status <code> <class> <report> <count>   registers, answers the status broadcast and
//       writes each status block it is handed into the report, one line each
//       ("status <code> <job> <copies> <document> <sender's title>"), until <count> came;
//   control <code> <class> <report> <job> <title> <register> [post]   registers when <register>
//       is 1, finds the server's window by its title and sends (or posts) it the control message
//       that cancels <job>; the report says "sent" or "no server".
// The report's first line, "ready", is written once the window exists (and the registration
// was taken). It ends by itself after 20 s.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printhost/sharedtable.h"
#include "win32/file.h"
#include "win32/sync.h"
#include "win32/time.h"
#include "printhost/layouts.h"
#include "printhost/server.h"
#include "win32/sysinfo.h"
#include "win32/time.h"
#include "win32/user.h"

namespace {

std::string report;
int wanted = 0, received = 0;
UINT statusMessage = 0;

void Say(const std::string& line) {
  FILE* f = std::fopen(report.c_str(), "a");
  if (!f) return;
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == statusMessage) return 1;
  if (m == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    if (data && data->cbData == sizeof(printhost::StatusBlock)) {
      printhost::StatusBlock s;
      std::memcpy(&s, data->lpData, sizeof(s));
      char title[256] = {};
      GetWindowTextA(reinterpret_cast<HWND>(wp), title, sizeof(title));
      char line[700];
      std::snprintf(line, sizeof(line), "status %u %u %u %s %s", unsigned(s.code), unsigned(s.jobId),
                    unsigned(s.copies), s.documentName, title);
      Say(line);
      ++received;
    }
    return 1;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Registers as a client does: the command into the free submit block, then the event; true
// once the server has taken it.
bool Register(const char* code, const char* name) {
  using namespace printhost;
  SharedTable submit;
  if (!OpenSubmitBlock(&submit)) return false;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, kSubmitEventName);
  CommandBlock c{};
  std::strncpy(c.name, "REGCLNT", sizeof(c.name));
  c.clientCode = ClientCode(code);
  std::strncpy(c.clientName, name, sizeof(c.clientName));
  bool written = false, taken = false;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 10000 && !taken) {
    submit.Wait();
    auto* block = reinterpret_cast<SubmitBlock*>(submit.View());
    if (!written && block->pending != 1) {
      std::memcpy(&block->command, &c, sizeof(c));
      block->pending = 1;
      written = true;
      submit.Release();
      SetEvent(event);
    } else {
      taken = written && block->pending != 1;
      submit.Release();
    }
    usleep(1000);
  }
  CloseHandle(event);
  return taken;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  std::string mode = argv[1];
  report = argv[4];
  statusMessage = RegisterWindowMessageA(printhost::kStatusMessageName);
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = argv[3];
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, argv[3], "client", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!window) return 3;
  bool registering = mode == "status" || (argc > 7 && std::strcmp(argv[7], "1") == 0);
  if (registering && !Register(argv[2], argv[3])) return 4;
  Say("ready");
  DWORD start = GetTickCount();
  if (mode == "control") {
    if (argc < 8) return 2;
    HWND server = FindWindowA(nullptr, argv[6]);
    if (!server) {
      Say("no server");
      return 0;
    }
    UINT control = RegisterWindowMessageA(printhost::kControlMessageName);
    if (argc > 8 && std::strcmp(argv[8], "post") == 0)
      PostMessageA(server, control, 0, std::atol(argv[5]));
    else
      SendMessageA(server, control, 0, std::atol(argv[5]));
    Say("sent");
    return 0;
  }
  wanted = std::atoi(argv[5]);
  while (received < wanted && GetTickCount() - start < 20000) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    usleep(1000);
  }
  DestroyWindow(window);
  return received == wanted ? 0 : 1;
}
