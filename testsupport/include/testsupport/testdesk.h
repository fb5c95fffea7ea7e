// The test desktop: a window of the desktop's class "VNDLRUNDESKTOP" with an MDI client
// of its own, answering the desktop's private messages (WM_DODEFAULT to WM_GETMDICLIENT) from records the
// test fills: the desktop-information items, the working directory, the settings
// sections, the child list and the project catalogue. Every message it is sent that a
// test may want to check is logged. TestForm stands for a form window of the forms
// engine (its record, status-warning answer and form commands).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "coresvc/forms.h"
#include "deskproto/messages.h"

// The test desktop's export list: the classes that tests use.
#define VRTESTDESKAPI __attribute__((visibility("default")))

namespace vrtest {

struct DeskMessage {
  HWND window;  // the window that received it (desktop, MDI client or form)
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string text;  // the text argument, for the messages that carry one
};

class VRTESTDESKAPI TestDesktop {
 public:
  TestDesktop();  // creates the desktop window (hidden) and its MDI client
  ~TestDesktop();
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

  HWND window() const { return window_; }
  HWND mdiClient() const { return client_; }

  // Desktop-information items and the working directory ("" is none).
  void setSession(void* session) { session_ = session; }
  void setPrivateDir(const std::string& dir) { privateDir_ = dir; }
  void setStartUpDir(const std::string& dir) { startUpDir_ = dir; }
  // The design item (DESKINFO_DESIGN): 1, design allowed, unless a test makes the desktop run only.
  void setDesignAllowed(LONG value) { designAllowed_ = value; }
  void setWorkingDir(const std::string& dir) { workingDir_ = dir; }
  const std::string& privateDir() const { return privateDir_; }
  const std::string& workingDir() const { return workingDir_; }
  // Whether WM_SETPROP may change the working directory (the desktop could close its documents).
  void setWorkingDirChangeAllowed(bool allowed) { workingDirChangeAllowed_ = allowed; }

  // Settings by section and key, in insertion order per section.
  void setSetting(const std::string& section, const std::string& key, const std::string& value);
  void removeSetting(const std::string& section, const std::string& key);
  void addSection(const std::string& section);
  bool hasSetting(const std::string& section, const std::string& key) const;
  std::string setting(const std::string& section, const std::string& key) const;

  // MDI children: a child window of the MDI client, listed in the child list.
  HWND addChild(const char* title, DWORD style = WS_VISIBLE);
  void listChild(HWND child);
  void unlistChild(HWND child);
  void setActiveChild(HWND child) { activeChild_ = child; }
  HWND activeChild() const { return activeChild_; }

  // The desktop's own project-catalogue entries (name, file-object kind).
  void addCatalogueEntry(const std::string& name, LONG kind);

  // WM_DODEFAULT: the window the desktop opened for a document, or null.
  std::function<HWND(const char* name)> openDocument;
  // Messages a test answers itself before the desktop's own handling: answers true when it did.
  std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer)> answerMessage;

  // The logged messages, oldest first; take() removes those of one message number.
  const std::vector<DeskMessage>& messages() const { return log_; }
  std::vector<DeskMessage> take(UINT message);
  void clearLog() { log_.clear(); }
  int closeRequests() const { return closeRequests_; }

  // Used by the window procedures.
  LRESULT desktopMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT clientMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  Section* findSection(const std::string& name);
  const Section* findSection(const std::string& name) const;
  LRESULT copyItem(WPARAM item, LPARAM buffer);
  LRESULT itemLength(WPARAM item);
  LRESULT nextCatalogueItem(LPARAM previous);
  void log(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* text = nullptr);

  HWND window_ = nullptr;
  HWND client_ = nullptr;
  void* session_ = nullptr;
  std::string privateDir_, startUpDir_, workingDir_;
  LONG designAllowed_ = 1;
  bool workingDirChangeAllowed_ = true;
  std::vector<Section> sections_;
  std::vector<HWND> children_;
  HWND activeChild_ = nullptr;
  std::vector<std::pair<std::string, LONG>> catalogue_;
  std::vector<std::pair<std::string, LONG>> walk_;  // the running catalogue walk
  size_t walkPosition_ = 0;
  std::vector<DeskMessage> log_;
  int closeRequests_ = 0;
};

// A form window registered the way the forms engine registers one: its record in window
// word FORM_WORD_DESKTOP, a frame (an MDI child of the test desktop, or the form window itself when it is
// an independent frame).
class VRTESTDESKAPI TestForm {
 public:
  TestForm(TestDesktop& desktop, const char* title, bool mdiChild = true);
  ~TestForm();
  TestForm(const TestForm&) = delete;
  TestForm& operator=(const TestForm&) = delete;

  HWND window() const { return window_; }
  HWND frame() const { return frame_; }
  FormMgrView& record() { return record_; }

  // WM_STATUSWARNING: when set, the form shows script status events and answers 1.
  bool showsStatus = false;
  std::vector<std::string> statusWarnings;
  // Form command 7102: whether the form refuses to close.
  bool refusesClose = false;
  int repaints = 0;  // calls of the record's repaint operation
  std::vector<DeskMessage> commands;

  LRESULT formMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LONG WINAPI Repaint(void* record);
  TestDesktop& desktop_;
  HWND window_ = nullptr;
  HWND frame_ = nullptr;
  FormMgrView record_ = {};
  FormOperation operations_[FORM_OPERATION_COUNT] = {};
};

}  // namespace vrtest
