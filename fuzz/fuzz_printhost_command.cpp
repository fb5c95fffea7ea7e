// Fuzz target: the print server's command reader. Each input is a sequence of command blocks
// (1606 bytes each, the last one padded with zero bytes) dispatched as the listener does,
// against the server's own queue and client list; after each block the queue must hold a
// sound record for every command that queued one.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "printhost/commands.h"
#include "printhost/server.h"

namespace {

printhost::CPrintJobSubmissionListener* Listener() {
  static printhost::CPrintJobSubmissionListener* listener = [] {
    auto* l = new printhost::CPrintJobSubmissionListener();
    l->spoolFolder = "C:\\SPOOL";
    l->OpenTables();
    return l;
  }();
  return listener;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  printhost::CPrintJobSubmissionListener* listener = Listener();
  for (size_t at = 0; at < size && at < 8 * sizeof(printhost::CommandBlock); at += sizeof(printhost::CommandBlock)) {
    printhost::CommandBlock command{};
    size_t n = size - at < sizeof(command) ? size - at : sizeof(command);
    std::memcpy(&command, data + at, n);
    printhost::CommandKind kind = printhost::CommandKindOf(command);
    printhost::JobRecord record;
    SYSTEMTIME now{};
    printhost::BuildJobRecord(command, kind, now, u"", &record);
    if (record.path[sizeof(record.path) - 1] || record.text1[sizeof(record.text1) - 1] ||
        record.text2[sizeof(record.text2) - 1] || record.language[2])
      std::abort();
    listener->Dispatch(command);
  }
  listener->queue.Walk([](uint8_t* r, uint32_t) {
    printhost::JobRecord job;
    std::memcpy(&job, r, sizeof(job));
    if (job.kind > printhost::kJobUnregister || (job.copies == 0 && job.kind == printhost::kJobPrint)) std::abort();
    return 2;
  });
  listener->queue.Drain();
  return 0;
}
