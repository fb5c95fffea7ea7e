// An add-in of the tests: one command item in the desktop's Tool menu (kind 7) whose popup runs
// three commands: 100 writes the add-in's name into the status pane and notes the run, 101
// raises an error through the desktop, 102 lets a C++ exception escape. Built once for each
// name in TEST_ADDIN_NAME; AddinLog tells what the desktop asked of it. Built with
// TEST_ADDIN_SERVER it also registers the tests' automation server in the desktop's process.
#include <stdexcept>
#include <string>

#include "deskrun/addin.h"
#include "win32/menus.h"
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

class Addin final : public IVandrelAddinCommands {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IVandrelAddinCommands || iid == kUnknown) {
      *object = this;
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

 private:
  ULONG count_ = 1;
  HMENU menu_ = nullptr;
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
  return new Addin;
}
extern "C" __attribute__((visibility("default"))) const char* AddinLog() { return gLog.c_str(); }
