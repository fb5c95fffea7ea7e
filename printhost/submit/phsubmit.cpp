// phsubmit: hands a queue-code file to the print server as a client program does. The file
// is copied into the server's spool folder (the only place a PRINT is taken from) and the
// PRINT command is written into the submit block; the server prints the copy and deletes it.
//
//   phsubmit [-c copies] [-l language] [-k client code] [-j job id] file
//
// It prints the job's id and ends with 0 once the server took the command; 1 for a usage
// error, 2 when the file cannot be copied, 3 when the server takes no command within 10 s.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printhost/layouts.h"
#include "printhost/server.h"
#include "printhost/sharedtable.h"
#include "vrplat/hostpath.h"
#include "win32/file.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"
#include "win32/time.h"

using namespace printhost;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: phsubmit [-c copies] [-l language] [-k client] [-j job] file\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t copies = 1, job = GetTickCount() & 0x7FFFFFFF;
  std::string language = "EN", client = "VR9", file;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "-c" || a == "-l" || a == "-k" || a == "-j") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "-c") copies = uint32_t(std::strtoul(v.c_str(), nullptr, 10));
      if (a == "-l") language = v;
      if (a == "-k") client = v;
      if (a == "-j") job = uint32_t(std::strtoul(v.c_str(), nullptr, 10));
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      return Usage();
    }
  }
  if (file.empty() || copies == 0 || language.size() != 2 || client.empty() || client.size() > 3) return Usage();

  std::string spooled = SpoolFolder() + "\\PHS" + std::to_string(job) + ".QC";
  // The job's copy is its user's alone, as the spool folder is.
  if (!CopyFileA(file.c_str(), spooled.c_str(), FALSE) || !vrplat::KeepPrivate(spooled.c_str())) {
    DeleteFileA(spooled.c_str());
    std::fprintf(stderr, "phsubmit: cannot copy %s into the spool folder\n", file.c_str());
    return 2;
  }
  SharedTable submit;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, kSubmitEventName);
  if (!OpenSubmitBlock(&submit) || !event) {
    DeleteFileA(spooled.c_str());
    return 3;
  }
  CommandBlock c{};
  std::strncpy(c.name, "PRINT", sizeof(c.name));
  c.clientCode = ClientCode(client.c_str());
  std::strncpy(c.clientName, "phsubmit", sizeof(c.clientName));
  c.jobId = job;
  std::strncpy(c.path, spooled.c_str(), sizeof(c.path) - 1);
  std::strncpy(c.language, language.c_str(), sizeof(c.language) - 1);
  c.copies = copies;
  // The block holds one command: wait for it to be free, write, then wait for it to be taken.
  DWORD start = GetTickCount();
  bool written = false;
  while (GetTickCount() - start < 10000) {
    submit.Wait();
    SubmitBlock* block = reinterpret_cast<SubmitBlock*>(submit.View());
    bool pending = block->pending == 1;
    if (!written && !pending) {
      std::memcpy(&block->command, &c, sizeof(c));
      block->pending = 1;
      written = true;
      pending = true;
      SetEvent(event);
    }
    submit.Release();
    if (written && !pending) {
      std::printf("%u\n", job);
      CloseHandle(event);
      return 0;
    }
    Sleep(5);
  }
  std::fprintf(stderr, "phsubmit: the print server took no command\n");
  if (!written) DeleteFileA(spooled.c_str());
  CloseHandle(event);
  return 3;
}
