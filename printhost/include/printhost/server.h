// The print server's core: the command listener, which takes one client command at a time
// from the submit block and fills the shared job queue, and the queue, which runs the jobs
// one after the other in the user-interface thread and reports their status.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "printhost/commands.h"
#include "printhost/layouts.h"
#include "printhost/phapi.h"
#include "printhost/pspublisher.h"
#include "printhost/queuecode.h"
#include "printhost/settings.h"
#include "printhost/sharedtable.h"
#include "win32/types.h"

class CWinThread;

namespace printhost {

// Private messages of the main window.
constexpr UINT kQueueMessage = 5025;
constexpr UINT kStatusMessage = 5024;

constexpr char kSubmitEventName[] = "JobSubmitPrintProcessEvent";
constexpr char kClosePendingEventName[] = "Print Host 110 Event: Close pending";
constexpr char kShutdownEventName[] = "Print Host 110 Event: Shutdown";
constexpr char kSubmitObjectName[] = "SKP110SubmitJobObject";
constexpr char kSubmitMutexName[] = "SKP110SubmitJobMutex";
constexpr char kControlMessageName[] = "Print engine, Print Status Control Message";
constexpr char kStatusMessageName[] = "Print engine, Server Job Status Message";

// Opens the submit block as the server does (also what a client opens).
PHAPI bool OpenSubmitBlock(SharedTable* table);
// The shared tables of the server, by role.
PHAPI SharedTableOptions QueueTableOptions();
PHAPI SharedTableOptions CurrentJobTableOptions();
PHAPI SharedTableOptions PopInfoTableOptions();
PHAPI SharedTableOptions StatusFileTableOptions();
// The folder the server takes queue-code files from (and deletes them in).
PHAPI std::string SpoolFolder();

// One registered client (an entry of the private list).
#pragma pack(push, 1)
struct ClientEntry {
  uint32_t code;
  char name[20];
  int32_t count;
  uint32_t filter;
};
#pragma pack(pop)
static_assert(sizeof(ClientEntry) == 32);

class PHAPI CPrintJobSubmissionListener {
 public:
  CPrintJobSubmissionListener();
  ~CPrintJobSubmissionListener();

  // Set before Start.
  HWND mainWindow = nullptr;
  bool selfDestruct = false;
  bool keepStatusFile = false;
  DWORD roundTimeout = 30000;  // how long a round waits for the submit event, on the system's clock
  std::string spoolFolder;

  // 1 when the events, the thread and the tables are there.
  int Start();
  // Sets the close-pending event and waits for the thread.
  void Stop();
  // Takes one command (under the submit mutex, from the listener thread).
  void Dispatch(const CommandBlock& command);

  // Registered clients (own lock).
  bool Unregister(uint32_t code);
  size_t ClientCount();
  bool IsRegistered(uint32_t code);
  std::vector<ClientEntry> Clients();

  SharedTable queue, current, popInfo, statusFile;
  std::atomic<uint32_t> filter{0};
  std::atomic<bool> idle{true};
  // The job being printed (its id and client), set by the queue; 0 when none.
  std::atomic<uint32_t> runningJob{0};
  std::atomic<uint32_t> runningClient{0};
  std::atomic<bool> jobRunning{false};
  // Aborts the running job (the queue's run); set by the queue.
  std::function<void()> abortRunning;
  std::function<std::u16string()> defaultTitle;
  HANDLE closePending = nullptr, shutdown = nullptr, submitEvent = nullptr;
  std::atomic<uint32_t> commandsTaken{0};

  bool OpenTables();
  void AppendToStatusFile(const JobRecord& record);

 private:
  void Thread();
  DWORD WaitRound();
  void Post(UINT message, WPARAM wParam, LPARAM lParam);
  std::mutex clientLock_;
  OverflowChain clients_;
  CWinThread* thread_ = nullptr;  // the listener thread, kept until Stop has waited for it
  std::atomic<bool> threadStarted_{false};
};

// Runs one PRINT job.
class PHAPI JobRunner {
 public:
  virtual ~JobRunner() = default;
  // Runs the job of `record`; the queue's flags (abort, pause) are read between steps.
  virtual void Run(JobRecord& record) = 0;
  std::atomic<bool> abort{false};
  std::atomic<bool> pause{false};
  // Publishes the current job record for status clients whose filter has `filterBit`.
  std::function<void(uint32_t filterBit)> publish;
};

// The queue-code processor: runs a PRINT job's queue-code file on the job's printer and
// deletes the file afterwards.
class PHAPI CQueueCodeProcessor : public JobRunner {
 public:
  explicit CQueueCodeProcessor(std::string spoolFolder) : spool_(std::move(spoolFolder)) {}
  void Run(JobRecord& record) override;
  CPrintHostSettings settings;
  // The program's PostScript publisher, which PostScript jobs' pages are written through.
  CPostScriptPublisher postScript{&settings, nullptr};
  // Job error reports (the error's text identifier and a detail), newest last.
  std::vector<std::string> errors;
  // Shows a job error report (the warning box); none: the report is only kept.
  std::function<void(uint32_t code, const std::string& detail)> errorBox;
  // The main window, which takes the job's status reports.
  HWND window = nullptr;
  // A text of the language bundle (empty when there is none).
  std::function<std::string(UINT)> text;
  // The printer of a job that names none, and the output file the documents go to (empty:
  // the printer's own choice).
  std::string defaultPrinter = "PDF File";
  std::string outputName;
  // What the last job gave: its set-up and the pages that went out.
  JobContext lastJob;
  int lastPages = 0;
  std::atomic<uint32_t> jobsRun{0};
  void Report(uint32_t code, bool fatal, const std::string& detail);
  // The warnings that ask for paper (status report 9), newest last, and what shows them.
  std::vector<std::string> warnings;
  std::function<void(const std::string& text)> warningBox;
  // Status reports 3 (page count), 4 (current page number) and 9 (the request for paper).
  void StatusReport(JobRecord& record, int code, uint32_t value, HDC device);

 private:
  // A job on its printer; for PostScript output the printer's PostScript context is set up for
  // the job's EPS first.
  void PrintJob(JobRecord& record, CQueueCodeExtractor& reader, JobContext& job, bool postScript = false);
  // A job whose settings ask for PDF: published through the PDF engine to the file its PDF
  // settings name (the output file when they name none).
  void PublishPdf(JobRecord& record, CQueueCodeExtractor& reader, JobContext& job);
  std::string spool_;
};

// What the status window shows.
class StatusView {
 public:
  virtual ~StatusView() = default;
  virtual void ShowLines(const std::string& status, const std::string& queue, const std::string& document) = 0;
  virtual void ShowProgress(int percent) = 0;
};

struct CompletedJob {
  std::string subkey, documentName, text1;
  uint32_t clientCode = 0, copies = 0;
  double submitDate = 0, startDate = 0;
};

// The list of the last 20 finished jobs, in memory and in the registry.
class PHAPI CPrintStatusComletedJobList {
 public:
  static constexpr size_t kLimit = 20;
  // keyPath: a full path with a root name; subkey under it.
  void Load(const std::string& keyPath, const std::string& subkey, const std::function<std::string(UINT)>& text);
  void Add(const CompletedJob& job);
  const std::vector<CompletedJob>& Entries() const { return entries_; }

 private:
  void Trim();
  std::string path_;
  std::function<std::string(UINT)> text_;
  std::vector<CompletedJob> entries_;
  bool open_ = false;
};

class PHAPI PrintQueue {
 public:
  PrintQueue(CPrintJobSubmissionListener& listener, JobRunner& runner);
  ~PrintQueue();

  HWND window = nullptr;
  StatusView* view = nullptr;
  // Loads the language bundle of a code; true when loaded.
  std::function<bool(const std::string&)> switchLanguage;
  // A text of the language bundle (empty when there is none).
  std::function<std::string(UINT)> text;

  // The three message handlers.
  void OnQueueMessage();
  void OnStatusMessage(WPARAM state, LPARAM value);
  void OnControlMessage(WPARAM wParam, LPARAM lParam);
  // Close confirmation: the running job is aborted and the close made pending.
  void SetClosePending();

  bool Busy() const { return busy_; }
  bool ClosePending() const { return closePending_; }
  std::string language = "EN";
  JobRecord currentJob{};
  std::set<uint32_t> cancelSet, finishedSet, pauseSet;
  CPrintStatusComletedJobList completed;
  StatusBlock lastStatus{};
  uint32_t broadcasts = 0;
  void LoadCompletedList();

 private:
  bool TakeNext();
  void Publish();
  void Broadcast();
  static void CALLBACK StatusAnswered(HWND window, UINT message, ULONG_PTR number, LRESULT result);
  bool FromClientWindow();
  std::string Text(UINT id) { return text ? text(id) : std::string(); }
  CPrintJobSubmissionListener& listener_;
  JobRunner& runner_;
  bool busy_ = false;
  bool closePending_ = false;
  UINT statusMessage_ = 0;
};

}  // namespace printhost
