// The test desktop and the test form window.
#include "testsupport/testdesk.h"

#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"

#ifndef WM_MDIGETACTIVE
#define WM_MDIGETACTIVE 0x0229
#endif

namespace vrtest {
namespace {

const char kClientClass[] = "VrTestMdiClient";
const char kChildClass[] = "VrTestMdiChild";
const char kFormClass[] = "VrTestForm";

LRESULT CALLBACK DesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TestDesktop* desk = reinterpret_cast<TestDesktop*>(GetWindowLongPtrA(window, 0));
  if (desk && desk->window() == window) return desk->desktopMessage(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TestDesktop* desk = reinterpret_cast<TestDesktop*>(GetWindowLongPtrA(window, 0));
  if (desk && desk->mdiClient() == window) return desk->clientMessage(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TestForm* form = reinterpret_cast<TestForm*>(GetWindowLongPtrA(window, 0));
  if (form && form->window() == window) return form->formMessage(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

HINSTANCE Instance() { return (HINSTANCE)vrplat::ModuleOfAddress((const void*)&DesktopProc); }

void RegisterClasses() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc = {};
  wc.hInstance = Instance();
  wc.cbWndExtra = FORM_WINDOW_EXTRA;
  wc.lpfnWndProc = DesktopProc;
  wc.lpszClassName = DESKTOP_CLASS_NAME;
  RegisterClassA(&wc);
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = kClientClass;
  RegisterClassA(&wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kChildClass;
  RegisterClassA(&wc);
  wc.lpfnWndProc = FormProc;
  wc.lpszClassName = kFormClass;
  RegisterClassA(&wc);
  registered = true;
}

LPSTR Copy(const std::string& text) {
  LPSTR copy = static_cast<LPSTR>(fastmalloc((DWORD)text.size() + 1));
  if (copy) memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The plain files of a directory, in the order the file system lists them.
std::vector<std::string> FilesOf(const std::string& directory) {
  std::vector<std::string> files;
  if (directory.empty()) return files;
  std::string pattern = directory;
  if (pattern.back() != '\\') pattern += '\\';
  pattern += "*.*";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return files;
}

}  // namespace

TestDesktop::TestDesktop() {
  RegisterClasses();
  window_ = CreateWindowExA(0, DESKTOP_CLASS_NAME, "Vandrel", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                            Instance(), nullptr);
  SetWindowLongPtrA(window_, 0, reinterpret_cast<LONG_PTR>(this));
  client_ = CreateWindowExA(0, kClientClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800, 560, window_,
                            nullptr, Instance(), nullptr);
  SetWindowLongPtrA(client_, 0, reinterpret_cast<LONG_PTR>(this));
}

TestDesktop::~TestDesktop() {
  if (IsWindow(window_)) {
    SetWindowLongPtrA(window_, 0, 0);
    if (IsWindow(client_)) SetWindowLongPtrA(client_, 0, 0);
    DestroyWindow(window_);
  }
}

TestDesktop::Section* TestDesktop::findSection(const std::string& name) {
  for (Section& s : sections_)
    if (lstrcmpiA(s.name.c_str(), name.c_str()) == 0) return &s;
  return nullptr;
}

const TestDesktop::Section* TestDesktop::findSection(const std::string& name) const {
  return const_cast<TestDesktop*>(this)->findSection(name);
}

void TestDesktop::addSection(const std::string& section) {
  if (!findSection(section)) sections_.push_back({section, {}});
}

void TestDesktop::setSetting(const std::string& section, const std::string& key, const std::string& value) {
  addSection(section);
  Section* s = findSection(section);
  for (auto& entry : s->entries)
    if (lstrcmpiA(entry.first.c_str(), key.c_str()) == 0) {
      entry.second = value;
      return;
    }
  s->entries.push_back({key, value});
}

void TestDesktop::removeSetting(const std::string& section, const std::string& key) {
  Section* s = findSection(section);
  if (!s) return;
  for (size_t i = 0; i < s->entries.size(); ++i)
    if (lstrcmpiA(s->entries[i].first.c_str(), key.c_str()) == 0) {
      s->entries.erase(s->entries.begin() + i);
      return;
    }
}

bool TestDesktop::hasSetting(const std::string& section, const std::string& key) const {
  const Section* s = findSection(section);
  if (!s) return false;
  for (const auto& entry : s->entries)
    if (lstrcmpiA(entry.first.c_str(), key.c_str()) == 0) return true;
  return false;
}

std::string TestDesktop::setting(const std::string& section, const std::string& key) const {
  const Section* s = findSection(section);
  if (s)
    for (const auto& entry : s->entries)
      if (lstrcmpiA(entry.first.c_str(), key.c_str()) == 0) return entry.second;
  return "";
}

HWND TestDesktop::addChild(const char* title, DWORD style) {
  RegisterClasses();
  HWND child = CreateWindowExA(WS_EX_MDICHILD, kChildClass, title, WS_CHILD | style, 0, 0, 300, 200, client_, nullptr,
                               Instance(), nullptr);
  listChild(child);
  return child;
}

void TestDesktop::listChild(HWND child) { children_.push_back(child); }

void TestDesktop::unlistChild(HWND child) {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i] == child) {
      children_.erase(children_.begin() + i);
      break;
    }
  if (activeChild_ == child) activeChild_ = nullptr;
}

void TestDesktop::addCatalogueEntry(const std::string& name, LONG kind) { catalogue_.push_back({name, kind}); }

std::vector<DeskMessage> TestDesktop::take(UINT message) {
  std::vector<DeskMessage> taken, kept;
  for (DeskMessage& m : log_) (m.message == message ? taken : kept).push_back(m);
  log_ = kept;
  return taken;
}

void TestDesktop::log(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* text) {
  log_.push_back({window, message, wParam, lParam, text ? text : ""});
}

LRESULT TestDesktop::itemLength(WPARAM item) {
  switch (item) {
    case DESKINFO_MDICLIENT:  // a window handle and a pointer: pointer-sized words
    case DESKINFO_SESSION: return sizeof(void*);
    case DESKINFO_PRIVDIR: return (LRESULT)privateDir_.size();
    case DESKINFO_STARTUPDIR: return (LRESULT)startUpDir_.size();
    case DESKINFO_DESIGN: return sizeof designAllowed_;
  }
  return 0;
}

LRESULT TestDesktop::copyItem(WPARAM item, LPARAM buffer) {
  if (!buffer) return 0;
  switch (item) {
    case DESKINFO_MDICLIENT: memcpy((void*)buffer, &client_, sizeof client_); return sizeof client_;
    case DESKINFO_SESSION: memcpy((void*)buffer, &session_, sizeof session_); return sizeof session_;
    case DESKINFO_PRIVDIR:
      memcpy((void*)buffer, privateDir_.c_str(), privateDir_.size() + 1);
      return (LRESULT)privateDir_.size() + 1;
    case DESKINFO_STARTUPDIR:
      memcpy((void*)buffer, startUpDir_.c_str(), startUpDir_.size() + 1);
      return (LRESULT)startUpDir_.size() + 1;
    case DESKINFO_DESIGN: memcpy((void*)buffer, &designAllowed_, sizeof designAllowed_); return sizeof designAllowed_;
  }
  return 0;
}

LRESULT TestDesktop::nextCatalogueItem(LPARAM previous) {
  ProjCatItem* item = reinterpret_cast<ProjCatItem*>(previous);
  if (!item) {
    // A new walk: the own entries, then the working directory, then the private one.
    walk_.clear();
    walkPosition_ = 0;
    auto listed = [&](const std::string& name) {
      for (const auto& w : walk_)
        if (lstrcmpiA(w.first.c_str(), name.c_str()) == 0) return true;
      return false;
    };
    for (const auto& entry : catalogue_)
      if (!listed(entry.first)) walk_.push_back(entry);
    for (const std::string& file : FilesOf(workingDir_))
      if (!listed(file)) walk_.push_back({file, 0});
    if (lstrcmpiA(privateDir_.c_str(), workingDir_.c_str()) != 0) {
      std::string prefix = privateDir_;
      if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
      for (const std::string& file : FilesOf(privateDir_))
        if (!listed(prefix + file)) walk_.push_back({prefix + file, -1});
    }
    item = static_cast<ProjCatItem*>(fastmalloc(sizeof(ProjCatItem)));
    if (!item) return 0;
  }
  if (walkPosition_ >= walk_.size()) {
    fastfree(item);
    return 0;
  }
  const auto& entry = walk_[walkPosition_++];
  memset(item, 0, sizeof(ProjCatItem));
  strncpy(item->name, entry.first.c_str(), sizeof(item->name) - 1);
  item->isPrivate = entry.second == -1 ? 1 : 0;
  item->fileObject = entry.second == -1 ? 0 : entry.second;
  return (LRESULT)item;
}

LRESULT TestDesktop::desktopMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  if (answerMessage && answerMessage(message, wParam, lParam, &answer)) return answer;
  switch (message) {
    case WM_DODEFAULT: {
      log(window_, message, wParam, lParam, (const char*)lParam);
      HWND opened = openDocument ? openDocument((const char*)lParam) : nullptr;
      return (LRESULT)opened;
    }
    case WM_SETSTATUS: log(window_, message, wParam, lParam, (const char*)lParam); return 0;
    case WM_CHANGEMENU:
    case WM_SETTOOLBAR:
    case WM_DOHELP:
    case WM_MDIACTIVATE: log(window_, message, wParam, lParam); return 0;
    case WM_GETDESKINFO: return copyItem(wParam, lParam);
    case WM_GETDESKINFOLEN: return itemLength(wParam);
    case WM_SETDESKINFO: {
      const DeskInfoText* text = reinterpret_cast<const DeskInfoText*>(lParam);
      if (wParam != DESKINFO_PRIVDIR || !text) return 0;
      privateDir_ = text->text ? text->text : "";
      log(window_, message, wParam, lParam, privateDir_.c_str());
      return text->length;
    }
    case WM_SETPROP:
      if (wParam == DESKPROP_WORKDIR && workingDirChangeAllowed_) workingDir_ = lParam ? (const char*)lParam : "";
      return 0;
    case WM_GETPROP:
      if (wParam == DESKPROP_WORKDIR && lParam) {
        // The text and its terminator, at most 260 bytes.
        size_t n = workingDir_.size() < MAX_PATH - 1 ? workingDir_.size() : MAX_PATH - 1;
        memcpy((char*)lParam, workingDir_.c_str(), n);
        ((char*)lParam)[n] = 0;
      }
      return 0;
    case WM_GETPROPLEN: return wParam == DESKPROP_WORKDIR ? (LRESULT)workingDir_.size() : 0;
    case WM_ENUMPROJCAT: return nextCatalogueItem(lParam);
    case WM_ADDPROJITEM:
      if (lParam) {
        const ProjCatItem* item = reinterpret_cast<const ProjCatItem*>(lParam);
        catalogue_.push_back({item->name, item->fileObject});
      }
      return 0;
    case WM_SETPROJVAL: {
      const ProjVal* values = reinterpret_cast<const ProjVal*>(lParam);
      for (WPARAM i = 0; values && i < wParam; ++i) {
        if (!values[i].section || !values[i].key) break;
        if (values[i].value)
          setSetting(values[i].section, values[i].key, values[i].value);
        else
          removeSetting(values[i].section, values[i].key);
      }
      return 0;
    }
    case WM_GETPROJVAL: {
      ProjVal* val = reinterpret_cast<ProjVal*>(lParam);
      if (!val || !val->section) return 0;
      if (!val->key) return findSection(val->section) ? 1 : 0;
      if (!hasSetting(val->section, val->key)) return 0;
      val->value = Copy(setting(val->section, val->key));
      return 1;
    }
    case WM_ENUMPROJVAL: {
      struct Enum {
        LPCSTR section;
        LPSTR key;
        LPSTR value;
      }* e = reinterpret_cast<Enum*>(lParam);
      const Section* s = e && e->section ? findSection(e->section) : nullptr;
      if (!s || wParam >= s->entries.size()) return 0;
      e->key = Copy(s->entries[wParam].first);
      e->value = Copy(s->entries[wParam].second);
      return 1;
    }
    case WM_GETCHILDLIST:
      if (lParam) *reinterpret_cast<HWND**>(lParam) = children_.empty() ? nullptr : children_.data();
      return (LRESULT)children_.size();
    case WM_SETPRIVDIR: privateDir_ = lParam ? (const char*)lParam : ""; return 0;
    case WM_GETMDICLIENT: return (LRESULT)client_;
    // No command dispatcher: every command offered by a document is left to the document.
    case WM_MENUEVENT: return -2;
    case WM_MENUEVENTEX:
      fastfree(reinterpret_cast<void*>(lParam));  // the handed-over record
      return -2;
    case WM_CLOSE: {
      // The desktop's close rule: closing already, or held while a modal dialog runs.
      APInfo* app = reinterpret_cast<APInfo*>(GetWindowLongPtrA(window_, DESKTOP_WORD_APINFO));
      log(window_, message, wParam, lParam);
      if (app && (app->flags & APF_CLOSING)) return 0;
      if (app && (app->flags & APF_MODAL)) {
        app->flags |= APF_CLOSE_PENDING;
        return 0;
      }
      if (app) app->flags |= APF_CLOSING;
      ++closeRequests_;
      return 0;
    }
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}

LRESULT TestDesktop::clientMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MDIGETACTIVE: return (LRESULT)(IsWindow(activeChild_) ? activeChild_ : nullptr);
    case WM_MDIACTIVATE:
      log(client_, message, wParam, lParam);
      activeChild_ = (HWND)wParam;
      return 0;
    case WM_MDIDESTROY:
      log(client_, message, wParam, lParam);
      unlistChild((HWND)wParam);
      DestroyWindow((HWND)wParam);
      return 0;
  }
  return DefWindowProcA(client_, message, wParam, lParam);
}

TestForm::TestForm(TestDesktop& desktop, const char* title, bool mdiChild) : desktop_(desktop) {
  RegisterClasses();
  operations_[FORM_OPERATION_REPAINT] = &TestForm::Repaint;
  record_.operations = operations_;
  if (mdiChild) {
    frame_ = desktop.addChild(title);
    window_ = CreateWindowExA(0, kFormClass, title, WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, frame_, nullptr, Instance(),
                              nullptr);
  } else {
    window_ = CreateWindowExA(0, kFormClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, desktop.window(),
                              nullptr, Instance(), nullptr);
    frame_ = window_;
    record_.stateFlags |= FORM_STATE_NOT_MDI;
  }
  record_.formWindow = window_;
  record_.frameWindow = frame_;
  SetWindowLongPtrA(window_, 0, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window_, FORM_WORD_DESKTOP, reinterpret_cast<LONG_PTR>(&record_));
}

TestForm::~TestForm() {
  if (IsWindow(window_)) {
    SetWindowLongPtrA(window_, 0, 0);
    SetWindowLongPtrA(window_, FORM_WORD_DESKTOP, 0);
  }
  if (frame_ != window_ && IsWindow(frame_)) {
    desktop_.unlistChild(frame_);
    DestroyWindow(frame_);
  } else if (IsWindow(window_)) {
    DestroyWindow(window_);
  }
}

LONG WINAPI TestForm::Repaint(void* record) {
  FormMgrView* view = static_cast<FormMgrView*>(record);
  TestForm* form = reinterpret_cast<TestForm*>(GetWindowLongPtrA(view->formWindow, 0));
  if (form) ++form->repaints;
  return 1;
}

LRESULT TestForm::formMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_STATUSWARNING:
      if (!showsStatus) return 0;
      statusWarnings.push_back(lParam ? (const char*)lParam : "");
      return 1;
    case WM_COMMAND:
      commands.push_back({window_, message, wParam, lParam, ""});
      if (LOWORD(wParam) == FORM_CMD_REFUSES_CLOSE) return refusesClose ? 1 : 0;
      return 0;
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}

}  // namespace vrtest
