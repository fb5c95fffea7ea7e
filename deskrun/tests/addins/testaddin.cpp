// An add-in of the tests: one command item in the desktop's Tool menu (kind 7) whose popup runs
// three commands: 100 writes the add-in's name into the status pane and notes the run, 101
// raises an error through the desktop, 102 lets a C++ exception escape. Built once for each
// name in TEST_ADDIN_NAME; AddinLog tells what the desktop asked of it. Built with
// TEST_ADDIN_SERVER it also registers the tests' automation server in the desktop's process.
// Its add-in object also provides forms to scripts: "Notes" (and, in ADDINA, "Sums"), each a
// top-level window titled "<name> <form>" that keeps the properties it is given as text and
// notes which setter gave them ("lastSetter"); sendMessage with command 999 lets a C++
// exception escape, with 1000 answers the desktop's error count as the desktop's automation
// object gives it by name (-1 without the object, -2 when it refuses the name or the call), and
// wait answers 7.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "deskrun/addin.h"
#include "kelrun/ui/addinform.h"
#include "win32/menus.h"
#include "win32/ole.h"
#include "win32/oleauto.h"
#include "win32/string.h"
#include "win32/user.h"
#ifdef TEST_ADDIN_SERVER
#include "testsupport/autoserver.h"
#endif

#ifndef TEST_ADDIN_NAME
#define TEST_ADDIN_NAME "ADDIN"
#endif

namespace {

constexpr IID kUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
std::string gLog;
IVandrel* gDesktop = nullptr;

void note(const std::string& what) { gLog += (gLog.empty() ? "" : " ") + what; }

std::string narrow(BSTR b) {
  std::string s;
  for (UINT i = 0, n = b ? SysStringLen(b) : 0; i < n; ++i) s += char(b[i]);
  return s;
}
BSTR wide(const std::string& s) {
  BSTR b = SysAllocStringLen(nullptr, UINT(s.size()));
  for (std::size_t i = 0; i < s.size(); ++i) b[i] = OLECHAR(static_cast<unsigned char>(s[i]));
  return b;
}

// A number property of the desktop's automation object read by its name through its dispatch
// interface, as a client that knows only the names reads it.
LONG askDesktop(const char16_t* property) {
  IUnknown* object = gDesktop ? gDesktop->GetAutomationObject() : nullptr;
  if (!object) return -1;
  IDispatch* dispatch = nullptr;
  const HRESULT asked = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  object->Release();
  if (FAILED(asked) || !dispatch) return -2;
  LPOLESTR names[] = {const_cast<LPOLESTR>(property)};
  DISPID id = 0;
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  LONG answer = -2;
  if (SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, 1033, &id)) &&
      SUCCEEDED(dispatch->Invoke(id, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr)) &&
      result.vt == VT_I4)
    answer = result.lVal;
  VariantClear(&result);
  dispatch->Release();
  return answer;
}

class Form final : public IAddInForm {
 public:
  explicit Form(std::string name) : name_(std::move(name)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) {
      if (window_ && IsWindow(window_)) DestroyWindow(window_);
      delete this;
    }
    return left;
  }
  void STDMETHODCALLTYPE BringToTop() override { note("top " + name_); }
  LONG STDMETHODCALLTYPE Close() override {
    if (!window_) return 0;
    DestroyWindow(window_);
    window_ = nullptr;
    return 1;
  }
  LONG STDMETHODCALLTYPE CloseQuery() override { return window_ != nullptr; }
  void STDMETHODCALLTYPE GetPosition(LONG* x, LONG* y, LONG* w, LONG* h) override {
    RECT r{};
    GetWindowRect(window_, &r);
    *x = r.left;
    *y = r.top;
    *w = r.right - r.left;
    *h = r.bottom - r.top;
  }
  BSTR STDMETHODCALLTYPE GetTitle() override {
    char text[256] = {};
    GetWindowTextA(window_, text, sizeof text);
    return wide(text);
  }
  void STDMETHODCALLTYPE Hide() override { ShowWindow(window_, SW_HIDE); }
  LONG STDMETHODCALLTYPE IsMaximized() override { return IsZoomed(window_) ? 1 : 0; }
  LONG STDMETHODCALLTYPE IsMinimized() override { return IsIconic(window_) ? 1 : 0; }
  LONG STDMETHODCALLTYPE IsVisible() override { return IsWindowVisible(window_) ? 0x101 : 0x100; }
  void STDMETHODCALLTYPE Maximize() override { ShowWindow(window_, SW_MAXIMIZE); }
  LONG STDMETHODCALLTYPE MenuAction(LONG id) override { return id == 1; }
  void STDMETHODCALLTYPE Minimize() override { ShowWindow(window_, SW_MINIMIZE); }
  void STDMETHODCALLTYPE Open() override { OpenAs(0, 1); }
  void STDMETHODCALLTYPE OpenAs(LONG, LONG visible) override {
    if (!window_)
      window_ = CreateWindowExA(0, "STATIC", (TEST_ADDIN_NAME " " + name_).c_str(), WS_OVERLAPPEDWINDOW, 40, 40,
                                200, 100, nullptr, nullptr, nullptr, nullptr);
    if (window_ && visible) ShowWindow(window_, SW_SHOW);
  }
  void STDMETHODCALLTYPE PostFormMessage(LONG command, LONG, LONG) override { note("post " + std::to_string(command)); }
  LONG STDMETHODCALLTYPE SendFormMessage(LONG command, LONG w, LONG l) override {
    if (command == 999) throw std::runtime_error("escaped");
    if (command == 1000) return askDesktop(u"ErrorCount");
    return command + w + l;
  }
  void STDMETHODCALLTYPE SetPosition(LONG* x, LONG* y, LONG* w, LONG* h) override {
    MoveWindow(window_, *x, *y, *w, *h, TRUE);
  }
  void STDMETHODCALLTYPE SetTitle(BSTR title) override { SetWindowTextA(window_, narrow(title).c_str()); }
  void STDMETHODCALLTYPE Show() override { ShowWindow(window_, SW_SHOW); }
  LONG STDMETHODCALLTYPE Wait() override { return 7; }
  HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }
  HWND STDMETHODCALLTYPE WindowHandle() override { return window_; }
  HRESULT STDMETHODCALLTYPE Reserved25() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved26() override { return E_NOTIMPL; }
  BSTR STDMETHODCALLTYPE GetProperty(BSTR name) override { return wide(properties_[narrow(name)]); }
  void STDMETHODCALLTYPE SetPropertyText(BSTR name, BSTR value) override { set(name, narrow(value), "text"); }
  HRESULT STDMETHODCALLTYPE Reserved29() override { return E_NOTIMPL; }
  void STDMETHODCALLTYPE SetPropertyLong(BSTR name, LONG value) override { set(name, std::to_string(value), "long"); }
  HRESULT STDMETHODCALLTYPE Reserved31() override { return E_NOTIMPL; }
  void STDMETHODCALLTYPE SetPropertyNumber(BSTR name, double value) override {
    set(name, std::to_string(value), "number");
  }
  const std::string& name() const { return name_; }
  HWND window() const { return window_; }

 private:
  void set(BSTR name, const std::string& value, const char* setter) {
    properties_[narrow(name)] = value;
    properties_["lastSetter"] = setter;
  }
  ULONG count_ = 1;
  std::string name_;
  HWND window_ = nullptr;
  std::map<std::string, std::string> properties_;
};

class Addin final : public IVandrelAddinCommands, public IAddInFormProvider {
 public:
  Addin() {
    forms_.push_back(new Form("Notes"));
    if (std::string(TEST_ADDIN_NAME) == "ADDINA") forms_.push_back(new Form("Sums"));
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IVandrelAddinCommands || iid == kUnknown) {
      *object = static_cast<IVandrelAddinCommands*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IAddInFormProvider) {
      *object = static_cast<IAddInFormProvider*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) {
      note("gone");
      for (Form* f : forms_) f->Release();
      if (menu_) DestroyMenu(menu_);
      if (gDesktop) gDesktop->Release();
      gDesktop = nullptr;
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  int STDMETHODCALLTYPE GetItemCount() override { return 1; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  void STDMETHODCALLTYPE PrepareItem(int) override {
    if (menu_) return;
    menu_ = CreatePopupMenu();
    AppendMenuA(menu_, MF_STRING, 100, "Run " TEST_ADDIN_NAME);
    AppendMenuA(menu_, MF_STRING, 101, "Fail " TEST_ADDIN_NAME);
    AppendMenuA(menu_, MF_STRING, 102, "Throw " TEST_ADDIN_NAME);
  }
  int STDMETHODCALLTYPE ItemBelongsTo(int item, int kind) override { return item == 0 && kind == kAddinTool ? 1 : 0; }
  HMENU STDMETHODCALLTYPE GetItemMenu(int) override { return menu_; }
  void STDMETHODCALLTYPE RunCommand(WORD command) override {
    note("run " + std::to_string(command));
    if (command == 100 && gDesktop) gDesktop->SetStatusText(0, TEST_ADDIN_NAME " ran");
    if (command == 101 && gDesktop) gDesktop->RaiseError(5001, "The add-in failed.");
    if (command == 102) throw std::runtime_error("escaped");
    note("done " + std::to_string(command));
  }
  void STDMETHODCALLTYPE CommandHelp(WORD command) override { note("help " + std::to_string(command)); }

  // The form provider.
  LONG STDMETHODCALLTYPE GetFormCount() override { return LONG(forms_.size()); }
  BSTR STDMETHODCALLTYPE GetFormName(LONG index) override {
    return index >= 0 && std::size_t(index) < forms_.size() ? wide(forms_[std::size_t(index)]->name()) : nullptr;
  }
  LONG STDMETHODCALLTYPE FindForm(BSTR name) override {
    for (std::size_t i = 0; i < forms_.size(); ++i)
      if (forms_[i]->name() == narrow(name)) return LONG(i);
    return -1;
  }
  IAddInForm* STDMETHODCALLTYPE GetForm(LONG index) override {
    if (index < 0 || std::size_t(index) >= forms_.size()) return nullptr;
    forms_[std::size_t(index)]->AddRef();
    return forms_[std::size_t(index)];
  }
  // An open form by its window, else by its title, else the first open one.
  IAddInForm* STDMETHODCALLTYPE AttachForm(LONG window, BSTR title) override {
    for (Form* f : forms_) {
      HWND w = f->window();
      if (!w) continue;
      char text[256] = {};
      GetWindowTextA(w, text, sizeof text);
      if ((window && LONG(reinterpret_cast<INT_PTR>(w)) == window) || (!window && title && narrow(title) == text) ||
          (!window && !title)) {
        f->AddRef();
        return f;
      }
    }
    return nullptr;
  }

 private:
  ULONG count_ = 1;
  HMENU menu_ = nullptr;
  std::vector<Form*> forms_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IUnknown* WINAPI VandrelRegisterAddin(IVandrel* desktop) {
  note("register");
  if (!desktop) return nullptr;
#ifdef TEST_ADDIN_SERVER
  vrtest::RegisterTestServer();
#endif
  if (gDesktop) gDesktop->Release();
  gDesktop = desktop;
  desktop->AddRef();
  return static_cast<IVandrelAddinCommands*>(new Addin);
}
extern "C" __attribute__((visibility("default"))) const char* AddinLog() { return gLog.c_str(); }
