// The desktop program's application object: the order of start-up, the message loop's idle
// processing and key routing, and the order of the end.
#pragma once
#include <string>
#include <vector>

#include "mainframe.h"
#include "deskrun/startopts.h"
#include "toolbars.h"
#include "maker/tlvctl90.h"

namespace deskrun {

// The steps of start-up as they run, for the trace (VANDREL_DESKTOP_TRACE) and the tests.
std::vector<std::string>& StartupTrace();
void TraceStep(const char* step);

// What the splash step chooses: the splash window (with "MyOwnSplashScreen"), the welcome box,
// or nothing.
enum class SplashChoice { None, Splash, Welcome };
SplashChoice ChooseSplash(bool ownSplashValue, bool quiet, int showCommand);

// The value "256Colors" for a screen of that many bits per pixel.
const char* ColourDepthValue(int bitsPerPixel);
// Writes "256Colors" for the screen under the configuration key (nothing when it cannot open).
void WriteColourDepth();
// Starts the font catalog that documents' font sections map into, once: after the desktop's
// first paint, which does not use it, or before what may use it while the desktop starts
// (add-ins, the start-up expert).
void StartFontCatalog(HWND desktop);

class CVandrelApp : public WTolvoWinApp {
 public:
  CVandrelApp();
  ~CVandrelApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL OnIdle(LONG count) override;
  BOOL IsIdleMessage(MSG* msg) override;
  int Run() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void WinHelp(DWORD_PTR data, UINT command) override;
  void OnAppAbout() {}

  // The arguments after the program name (set by the entry before the framework runs).
  std::vector<std::string> m_arguments;

  // The start-up outcome flags; the last two say how far start-up got (past the feature queue,
  // past the command line), which is what the end cleans up.
  bool m_earlyFailure = false, m_handedOver = false, m_classFailed = false, m_createFailed = false;
  bool m_commandLineHandled = false, m_fullCleanup = false;
  int m_exitCode = 0;  // a verb that was refused or not carried out ends the program with 1 or 2
  HWND m_hDesktop = nullptr;
  StartupOptions* m_pOptions = nullptr;
  WAppCustomizeMgr* m_pCustomize = nullptr;
  bool m_welcomeUp = false;
  CMainFrame* m_pFrame = nullptr;

 private:
  bool StartUp();
  void Cleanup();
  LPCSTR m_savedHelpPath = nullptr;
  std::string m_helpPath;
  bool m_helpPathReplaced = false;
  bool m_bitmapCacheStarted = false;
  bool m_controlClasses = false;  // the desktop's own control classes are registered

 protected:
  DECLARE_MESSAGE_MAP()
};

// The framework's message loop with a fault guard around each pump: a processor fault or a
// raised exception while messages are handled goes to the error filter, the error stack is
// shown (mode 5) and the loop goes on with the next message. Ends with ExitInstance.
int RunGuardedLoop(CWinThread& thread);

// The desktop key routing of the message loop (key messages only): true when the key was
// consumed. Without a desktop record every key is swallowed.
bool RouteDesktopKey(DesktopRecord* desk, MSG* msg, HWND desktop);
// The desktop's message filter, before anything else sees the message: true consumes it.
bool FilterDesktopMessage(DesktopRecord* desk, MSG* msg, HWND desktop);

// The help component: false only when "vndsrv32.dll" loads, exports "isComponentInstalled"
// and that answers 0 for "VN_Help" (then no help is shown).
bool HelpComponentInstalled();

// Process-wide values of start-up.
HINSTANCE ResourceLibraryHandle();
DWORD StartTicks();
// Milliseconds since the program's entry.
double MillisecondsSinceEntry();

// Runs the program: the arguments after its name, the show command. The exit code.
int RunDesktopProgram(const std::vector<std::string>& arguments, int showCommand);

}  // namespace deskrun
