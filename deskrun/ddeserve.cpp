// The desktop's server of conversations, and the start's self-test of a conversation with a
// desktop that serves.
#include "ddeserve.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app.h"
#include "coresvc/dde.h"
#include "win32/memory.h"

namespace deskrun {
namespace {

// With VANDREL_DESKTOP_SELFTEST and VANDREL_DESKTOP_DDEPROBE ("service|topic|item|item..."),
// a desktop that does not serve opens a conversation with the one that does, requests each
// item and writes "item=answer" lines to dde.txt in the self-test folder ("<none>" for an
// answer that did not come, "no conversation" when none could be opened).
void probe(HWND desktop) {
  const char* folder = std::getenv("VANDREL_DESKTOP_SELFTEST");
  const char* spec = std::getenv("VANDREL_DESKTOP_DDEPROBE");
  if (!folder || !spec) return;
  std::string rest = spec, out;
  auto next = [&rest] {
    size_t bar = rest.find('|');
    std::string part = rest.substr(0, bar);
    rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
    return part;
  };
  const std::string service = next(), topic = next();
  HCONV conv = DDEInitiate(desktop, service.c_str(), topic.c_str(), FALSE);
  if (!conv) {
    out = "no conversation\n";
  } else {
    while (!rest.empty()) {
      const std::string item = next();
      HGLOBAL answer = DDERequest(conv, item.c_str(), CF_TEXT, nullptr, 0);
      std::string text = "<none>";
      if (answer && answer != DDE_REQUEST_FAILED) {
        text = static_cast<const char*>(GlobalLock(answer));
        GlobalUnlock(answer);
        GlobalFree(answer);
      }
      out += item + "=" + text + "\n";
    }
    DDETerminate(conv);
  }
  const std::string path = std::string(folder) + "/dde.txt";
  if (FILE* f = std::fopen((path + ".tmp").c_str(), "w")) {
    std::fputs(out.c_str(), f);
    std::fclose(f);
    std::rename((path + ".tmp").c_str(), path.c_str());
  }
}

}  // namespace

bool StartDdeServer(HWND desktop) {
  const bool serving = InitServer(desktop, kDdeService) != 0;
  TraceStep(serving ? "conversation server" : "conversation server: taken");
  if (!serving) probe(desktop);
  return serving;
}

void StopDdeServer() {
  KillClient();
  KillServer();
}

}  // namespace deskrun
