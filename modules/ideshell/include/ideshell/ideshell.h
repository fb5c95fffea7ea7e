// The script tracer: one window per application record that shows what scripts trace and the
// SQL the engine runs, and its entry points; and the event manager.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "zqe/zqe.h"

#define IDESHELLAPI __attribute__((visibility("default")))

struct APInfo;
struct kelBasicEvent;

// Trace flags of the application record's trace-options word.
enum : DWORD {
  TRACE_ENABLED = 0x400,
  TRACE_SHOW_CODE = 0x800,
  TRACE_PCODE = 0x10000,
  TRACE_OCX = 0x20000,
  TRACE_PREFILTER = 0x40000,
  TRACE_SQL = 0x80000,
  TRACE_STRINGLIST = 0x100000,
};

// The tracer's print layout (kept for the process): margins in lines and characters.
struct TracerPrintLayout {
  int top = 3, left = 5, right = 5, bottom = 3;
  bool lineNumbers = false;
  bool header = true;
};

class IDESHELLAPI KelTracer {
 public:
  explicit KelTracer(APInfo* app);
  ~KelTracer();
  KelTracer(const KelTracer&) = delete;
  KelTracer& operator=(const KelTracer&) = delete;

  HWND create();  // turns tracing on and makes the window; answers the edit
  void putText(const char* text);
  void SetSilent(bool silent);
  bool isVisible() const;
  void showWindow(bool show);
  void hide(bool hidden);
  void bringToTop();
  std::string GetText() const;
  bool writeToFile(const char* name);
  void cmdClear();
  // Prints the trace on the current printer; false when no job ran.
  bool print(const TracerPrintLayout& layout);
  void command(UINT id);
  void destroyed();  // the frame went: tracing off, placement kept

  HWND frame() const { return frame_; }
  HWND edit() const { return edit_; }
  const std::string& pending() const { return pending_; }
  bool silent() const { return silent_; }

  APInfo* app;
  char fileName[261] = "";
  bool saveAsOem = false;  // the file chosen last takes the OEM character set
  int tabSize = 3;
  RECT place{};  // the last placement of the frame
  TracerPrintLayout printLayout;
  // The SQL trace: its buffer while registered, and the databases it traces with their
  // options from before.
  void* sqlBuffer = nullptr;
  int sqlDatabases = 0;
  DWORD savedSqlOptions = 0;
  // The built-in event methods traced: bit (event id modulo 32) for each method.
  DWORD tracedMethods = 0;
  // The built-ins dialog: the methods and kinds of event traced; 1 with OK, 0 with Cancel (the
  // methods then as they were).
  int cmdBuiltins();

 private:
  void putTextToEditor(const std::string& text);
  HWND frame_ = nullptr;
  HWND edit_ = nullptr;
  std::string pending_;
  bool silent_ = false;
};

// Forgets every tracer and its window (at the module's stop).
IDESHELLAPI void ReleaseTracers();

extern "C" {
// The tracer of an application record (the current one when null), made on first use; with
// enabledOnly, none while tracing is off.
IDESHELLAPI KelTracer* GetTracer(APInfo* app, bool enabledOnly);

// Entry points the script run time reaches through its hook tables.
IDESHELLAPI void TracerToTop();
IDESHELLAPI void TracerShow();
IDESHELLAPI void TracerHide();
IDESHELLAPI void TracerOn();
IDESHELLAPI void TracerOff();
IDESHELLAPI void TracerClear();
IDESHELLAPI void TracerSave(const char* fileName);
IDESHELLAPI void TracerSilent(int flag);
IDESHELLAPI void TracerWriteText(const char* text);
// A built-in event method about to run on an object (self) of a running form: its line goes to
// the tracer when the built-ins choice traces it.
IDESHELLAPI void TraceBuiltIn(std::uint32_t form, std::uint32_t self, std::uint32_t eventId, kelBasicEvent* event);
// The SQL trace of a database: registered before a database opens (db 0, on 1), its options set
// after the open, removed at its close (db, on 0). Counted per database.
IDESHELLAPI void registerSqlTrace(hZqeDb db, int on);
IDESHELLAPI void setSqlTraceOptions(hZqeDb db, DWORD options);
// The engine's SQL trace callback.
IDESHELLAPI DWORD WINAPI SqlTraceCallback(DWORD kind, ULONG_PTR client, void* record);
IDESHELLAPI LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam);
}
