// A client of the print server for the tests: it opens the submit block, its mutex and the
// submit event as any client program does, and writes one command at a time.
#pragma once
#include <cstring>
#include <string>

#include "printhost/layouts.h"
#include "printhost/server.h"
#include "printhost/sharedtable.h"
#include "win32/file.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"

namespace printhost_testclient {

using namespace printhost;

class TestClient {
 public:
  explicit TestClient(const char* code = "VR9", const char* name = "PhTestClient") : code_(ClientCode(code)) {
    std::strncpy(name_, name, sizeof(name_));
    OpenSubmitBlock(&submit_);
    event_ = CreateEventA(nullptr, FALSE, FALSE, kSubmitEventName);
  }
  ~TestClient() {
    if (event_) CloseHandle(event_);
  }
  bool Ready() const { return submit_.IsOpen() && event_; }

  CommandBlock Command(const char* name, uint32_t jobId = 0) const {
    CommandBlock c{};
    std::strncpy(c.name, name, sizeof(c.name));
    c.clientCode = code_;
    std::memcpy(c.clientName, name_, sizeof(c.clientName));
    c.jobId = jobId;
    return c;
  }
  CommandBlock Print(uint32_t jobId, const std::string& path, uint32_t copies = 1, const char* language = "EN") const {
    CommandBlock c = Command("PRINT", jobId);
    std::strncpy(c.path, path.c_str(), sizeof(c.path) - 1);
    std::strncpy(c.language, language, sizeof(c.language) - 1);
    c.copies = copies;
    return c;
  }

  // Writes the command when the slot is free (waits up to `ms` for it); sets the event
  // unless told not to.
  bool Send(const CommandBlock& c, bool setEvent = true, DWORD ms = 10000) {
    DWORD start = GetTickCount();
    for (;;) {
      submit_.Wait();
      SubmitBlock* block = reinterpret_cast<SubmitBlock*>(submit_.View());
      if (block->pending != 1) {
        std::memcpy(&block->command, &c, sizeof(c));
        block->pending = 1;
        submit_.Release();
        if (setEvent) SetEvent(event_);
        return true;
      }
      submit_.Release();
      if (GetTickCount() - start > ms) return false;
      Sleep(1);
    }
  }
  bool Pending() {
    submit_.Wait();
    bool pending = reinterpret_cast<SubmitBlock*>(submit_.View())->pending == 1;
    submit_.Release();
    return pending;
  }
  // Waits until the server took the last command.
  bool Taken(DWORD ms = 10000) {
    DWORD start = GetTickCount();
    while (Pending()) {
      if (GetTickCount() - start > ms) return false;
      Sleep(1);
    }
    return true;
  }
  bool SendAndWait(const CommandBlock& c) { return Send(c) && Taken(); }

 private:
  uint32_t code_;
  char name_[20] = {};
  SharedTable submit_;
  HANDLE event_ = nullptr;
};

// A queue-code file in the spool folder (just its header); returns its DOS path.
inline std::string SpoolFile(const std::string& folder, const std::string& name) {
  std::string path = folder + "\\" + name;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const uint8_t head[16] = {0xFF, 'N', 'W', 'C', 16, 0, 0, 0, 0x01, 0x1C, 0x01, 0x00};
  DWORD wrote = 0;
  WriteFile(f, head, sizeof(head), &wrote, nullptr);
  CloseHandle(f);
  return path;
}

inline bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace printhost_testclient
