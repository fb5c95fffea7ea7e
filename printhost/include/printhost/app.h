// The print server program: its command line, the language bundle, the crash-recovery hook,
// the status window that hosts the queue, and the application that ties them together.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "mfc/dialog.h"
#include "printhost/phapi.h"
#include "printhost/server.h"
#include "win32/sync.h"
#include "win32/types.h"
#include "win32/user.h"

namespace printhost {

constexpr char kApplicationName[] = "Print Host 110";
constexpr UINT kAboutCommand = 57664;
constexpr UINT kHelpCommand = 57670;
constexpr UINT kCloseCommand = 1006;

class PHAPI CPrintHostCommandLineInfo : public CCommandLineInfo {
 public:
  std::string language = "EN";
  bool selfDestruct = false;
  bool visible = false;
  // Only switches ("/" or "-") are looked at: V, SelfDestruct (any case), L followed by a code.
  void ParseParam(const char* param, BOOL flag, BOOL last) override;
  void Parse(const std::vector<std::string>& arguments);
};

// A structured fault turned into an exception the job run can catch.
class PHAPI CSeException {
 public:
  CSeException(uint32_t code, void* info) : code_(code), info_(info) {}
  virtual ~CSeException() = default;
  uint32_t Code() const { return code_; }
  void* Info() const { return info_; }
  // No message of its own.
  virtual int ReportError() { return 0; }

 private:
  uint32_t code_;
  void* info_;
};

// The crash-recovery library's hook-up: 1 when the library is bound and its thread handler ran.
PHAPI int HookUpCrashRecovery();
// Hands a window-procedure exception to the library: 0 without an exception, else 1.
PHAPI int ProcessWndProcException(void* exception, const MSG* message);
// Whether the structured-exception translator is asked for (registry switch).
PHAPI bool CrashTranslatorWanted();

class CPrintHostApp;

// The status window: a modeless dialog (template 133 of the language bundle), hidden unless
// the program was started with V, which hosts the queue and decides how the server closes.
class PHAPI CPrintHostMainDlg : public CDialog, public StatusView {
 public:
  CPrintHostMainDlg(CPrintHostApp& app);
  ~CPrintHostMainDlg() override;
  bool Create(bool visible);
  HWND Window() const { return m_hWnd; }
  // Close confirmation: asks while a job prints; true when the close is pending.
  bool ConfirmClose();
  void CloseRequest();
  void ShowLines(const std::string& status, const std::string& queue, const std::string& document) override;
  void ShowProgress(int percent) override;
  std::string statusLine = "Status : ", queueLine = "Number of print jobs in queue : ",
              documentLine = "Printing document :";
  int progress = 0;
  int aboutShown = 0;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnClose();
  void OnDestroy();
  void OnAbout();
  void OnHelp();
  void OnCloseCommand();
  LRESULT OnQueueMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnStatusMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);
  LRESULT OnEndSession(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void Refresh();
  CPrintHostApp& app_;
  UINT controlMessage_ = 0;
};

// The about box (template 131), modal, with nothing of its own to fill.
class PHAPI CPrintHostAboutDlg : public CDialog {
 public:
  CPrintHostAboutDlg(CWnd* parent) : CDialog(131, parent) {}
};

// The printer-services and printer-selection objects: the spooler's printers and the user's
// default printer, which prints the jobs that name none.
struct PHAPI PrinterObjects {
  bool servicesStarted = false;
  bool selectionStarted = false;
  std::vector<std::string> printerNames;
  std::string defaultPrinter;
  bool Start(const std::string& language, uint32_t clientCode);
};

class PHAPI CPrintHostApp {
 public:
  CPrintHostApp();
  ~CPrintHostApp();
  // FALSE to end at once (another server runs, or a part could not be made).
  bool InitInstance(const std::vector<std::string>& arguments);
  int ExitInstance();
  // The message loop until the status window is gone.
  int Run();
  // Loads PrintHost110<code>.DLL; on failure a message, and the bundle loaded before stays.
  bool SwitchLanguage();
  // Frees the bundle; the framework's resource module no longer names it.
  void ReleaseLanguageBundle();
  std::string Text(UINT id) const;

  CPrintHostCommandLineInfo commandLine;
  HMODULE languageBundle = nullptr;
  PrinterObjects printers;
  CPrintJobSubmissionListener listener;
  std::unique_ptr<CQueueCodeProcessor> processor;
  std::unique_ptr<PrintQueue> queue;
  std::unique_ptr<CPrintHostMainDlg> mainWindow;
  int recovery = 0;
  // The user's endpoint of this program: a second start that finds it ends at once.
  std::unique_ptr<vrplat::InstanceListener> instance;
};

}  // namespace printhost
