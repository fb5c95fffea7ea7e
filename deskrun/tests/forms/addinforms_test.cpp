// Scripts drive the forms of the desktop's add-ins: the tests' add-ins ADDINA (forms "Notes"
// and "Sums") and ADDINB ("Notes"), loaded in that order, provide real windows; scripts find,
// open, title, move, question and close them through AddInForm values, and the add-in objects
// are gone once the add-ins are unloaded (every provider and form the scripts held released).
#include <gtest/gtest.h>

#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "deskrun/addin.h"
#include "docfixture.h"
#include "layoutrt/display.h"
#include "maker/dsgnsvc.h"
#include "vrplat/hostpath.h"
#include "win32/user.h"
#include "win32/module.h"
#include "win32/registry.h"

namespace addinforms_test {

std::string logOf(const std::string& path) {
  HMODULE library = GetModuleHandleA(path.c_str());
  auto log = library ? reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "AddinLog")))
                     : nullptr;
  return log ? log() : "<not loaded>";
}

// The desktop's side as the add-ins see it: kept, never deleted, and asked for nothing here.
class Desktop final : public IVandrel {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HWND STDMETHODCALLTYPE GetDesktopWindow() override { return nullptr; }
  HWND STDMETHODCALLTYPE GetMDIClient() override { return nullptr; }
  LRESULT STDMETHODCALLTYPE SetMenu(void*, HMENU) override { return 0; }
  LRESULT STDMETHODCALLTYPE RestoreMenu() override { return 0; }
  LRESULT STDMETHODCALLTYPE RefreshMenu() override { return 0; }
  LRESULT STDMETHODCALLTYPE RedrawMenu() override { return 0; }
  void STDMETHODCALLTYPE SetStatusFormat(int, const int*) override {}
  void STDMETHODCALLTYPE SetStatusText(int, LPCSTR) override {}
  BOOL STDMETHODCALLTYPE ShowHelp(DWORD) override { return FALSE; }
  LRESULT STDMETHODCALLTYPE DoCommand(UINT) override { return 0; }
  void STDMETHODCALLTYPE RaiseError(DWORD, LPCSTR) override {}
  HINSTANCE STDMETHODCALLTYPE GetResourceInstance() override { return nullptr; }
  IUnknown* STDMETHODCALLTYPE GetAutomationObject() override { return nullptr; }
};
Desktop gDesktop;

class AddinForms : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    a = vrplat::DosPathOf(TEST_ADDIN_A);
    b = vrplat::DosPathOf(TEST_ADDIN_B);
  }
  void TearDown() override {
    // The script documents the runs made end once their posted requests are handled.
    MSG m{};
    for (int i = 0; i < 5; ++i)
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    if (loaded) unload();
    ClearErrorStack(app);
    DocFileBase::TearDown();
  }
  // Registers the add-ins named, in order, in the application's add-in list, as the desktop does.
  void load(std::initializer_list<const std::string*> paths) {
    AppExtInfo* ext = AppGetCPPInfo();
    ASSERT_TRUE(ext);
    objects = DSCreateObjectList();
    ext->addins = objects;
    loaded = true;
    for (const std::string* p : paths) {
      HMODULE library = LoadLibraryA(p->c_str());
      ASSERT_TRUE(library) << *p;
      auto proc = reinterpret_cast<VandrelRegisterAddinProc>(
          reinterpret_cast<void (*)()>(GetProcAddress(library, "VandrelRegisterAddin")));
      ASSERT_TRUE(proc) << *p;
      IUnknown* object = proc(&gDesktop);
      ASSERT_TRUE(object) << *p;
      objects->Add(object);
    }
  }
  // Releases the add-in objects and the list.
  void unload() {
    for (int i = objects->GetCount() - 1; i >= 0; --i) static_cast<IUnknown*>(objects->GetAt(i))->Release();
    objects->Release();
    objects = nullptr;
    if (AppExtInfo* ext = AppGetCPPInfo()) ext->addins = nullptr;
    loaded = false;
  }
  // A script's formReturn value, or the code of the error that stopped it.
  static long run(const std::string& body) {
    const std::string text = "try\r\n" + body +
                             "\r\nonFail\r\n  n = errorCode()\r\n  if n < 0 then n = n + 65536 endIf\r\n"
                             "  formReturn(n)\r\nendTry";
    return ExecuteStringInternal(text.c_str(),
                                 "var f, g AddInForm names Array[] String fixed Array[2] String ok Logical n, x, y, w, h "
                                 "LongInt s SmallInt d Date r Number t String endVar");
  }
  std::string a, b;
  bool loaded = false;
  DSObjectList* objects = nullptr;
};

// Finding forms: nothing open to attach to; the names of every add-in's forms in registration
// order; an unknown name opens nothing; of two add-ins knowing a name the last registered wins;
// attach by title, by window and to any open form finds the opened one.
TEST_F(AddinForms, ScriptsFindOpenAndAttachTheAddinsForms) {
  load({&a, &b});
  const struct {
    const char* body;
    long expected;
  } cases[] = {
      {"ok = f.attach()\r\nif ok or f.isAssigned() then formReturn(1) return endIf\r\nformReturn(0)", 0},
      {"ok = f.enumForms(names)\r\nif not ok or (names.size() <> 3) then formReturn(names.size() + 10) return endIf\r\n"
       "t = names[1] + \" \" + names[2] + \" \" + names[3]\r\nif t = \"Notes Sums Notes\" then formReturn(1) return endIf\r\n"
       "formReturn(2)",
       1},
      {"f.enumForms(fixed)\r\nformReturn(0)", 34947},
      {"ok = f.open(\"Nobody\")\r\nif ok or f.isAssigned() then formReturn(1) return endIf\r\nformReturn(0)", 0},
      {"ok = f.open(\"Notes\")\r\nif not ok or not f.isVisible() then formReturn(2) return endIf\r\n"
       "if f.getTitle() = \"ADDINB Notes\" then formReturn(1) return endIf\r\nformReturn(3)",
       1},
      {"f.open(\"Sums\", False, False)\r\nif f.isVisible() then formReturn(2) return endIf\r\n"
       "f.setTitle(\"Changed\")\r\nok = g.attach(\"Changed\")\r\n"
       "if not ok then formReturn(3) return endIf\r\nif g.windowHandle() <> f.windowHandle() then formReturn(6) return endIf\r\n"
       "g.unAssign()\r\nok = g.attach(f.windowHandle())\r\nif not ok then formReturn(4) return endIf\r\n"
       "if g.getTitle() <> \"Changed\" then formReturn(7) return endIf\r\n"
       "g.unAssign()\r\nif not g.attach() then formReturn(5) return endIf\r\nformReturn(1)",
       1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, run(c.body)) << c.body;
}

// Window requests: positions in twips come back as set; the questions and the actions reach the
// form; close drops the window, after which the form answers 34995; a value holding no form
// answers False and raises nothing; wait hides the form, answers the add-in's answer and lets
// the form go.
TEST_F(AddinForms, ScriptsMoveQuestionAndCloseAnAddinForm) {
  load({&a});
  const struct {
    const char* body;
    long expected;
  } cases[] = {
      {"f.open(\"Notes\")\r\nf.setPosition(1440, 720, 2880, 1440)\r\nf.getPosition(x, y, w, h)\r\n"
       "formReturn(x + 10 * y + 100 * w + 1000 * h)",
       1440 + 7200 + 288000 + 1440000},
      {"f.open(\"Notes\")\r\nf.hide()\r\nif f.isVisible() then formReturn(2) return endIf\r\nf.bringToTop()\r\n"
       "if not f.isVisible() then formReturn(3) return endIf\r\nf.maximize()\r\nif not f.isMaximized() then formReturn(4) "
       "endIf\r\nif not f.menuAction(1) then formReturn(5) return endIf\r\nif f.menuAction(2) then formReturn(6) return endIf\r\n"
       "formReturn(f.sendMessage(1, 2, 3))",
       6},
      {"f.open(\"Notes\")\r\nok = f.close()\r\nif not ok then formReturn(2) return endIf\r\nok = f.isVisible()\r\nformReturn(0)",
       34995},
      {"ok = f.close()\r\nif ok then formReturn(2) return endIf\r\nif f.closeQuery() then formReturn(3) return endIf\r\n"
       "if f.isVisible() then formReturn(4) return endIf\r\nif f.windowHandle() <> 0 then formReturn(5) return endIf\r\n"
       "f.show()\r\nformReturn(1)",
       1},
      {"f.open(\"Notes\")\r\nn = f.wait()\r\nif f.isAssigned() then formReturn(2) return endIf\r\nformReturn(n)", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, run(c.body)) << c.body;
}

// Properties by the value's class: a SmallInt or LongInt through the long setter, a Number
// through the number setter, a Date (any other class) as text; the integer and number readings
// of a text read its start only.
TEST_F(AddinForms, ScriptsSetAndReadAnAddinFormsProperties) {
  load({&a});
  const struct {
    const char* body;
    long expected;
  } cases[] = {
      {"f.open(\"Notes\")\r\ns = 5\r\nf.setProperty(\"size\", s)\r\n"
       "if f.getPropertyAsString(\"lastSetter\") <> \"long\" then formReturn(2) return endIf\r\nformReturn("
       "f.getPropertyAsInteger(\"size\"))",
       5},
      {"f.open(\"Notes\")\r\nd = today()\r\nf.setProperty(\"when\", d)\r\n"
       "if f.getPropertyAsString(\"lastSetter\") <> \"text\" then formReturn(2) return endIf\r\n"
       "if f.getPropertyAsString(\"when\") <> String(d) then formReturn(3) return endIf\r\n"
       "formReturn(f.getPropertyAsInteger(\"lastSetter\"))",
       0},
      {"f.open(\"Notes\")\r\nr = 2.5\r\nf.setProperty(\"amount\", r)\r\n"
       "if f.getPropertyAsString(\"lastSetter\") <> \"number\" then formReturn(2) return endIf\r\n"
       "formReturn(f.getPropertyAsNumber(\"amount\") * 10)",
       25},
      {"f.open(\"Notes\")\r\nf.setProperty(\"odd\", \"  -12 apples\")\r\nformReturn(f.getPropertyAsInteger(\"odd\") + "
       "100)",
       88},
      {"f.open(\"Notes\")\r\nf.setProperty(\"odd\", \" -1.5e1x\")\r\nr = f.getPropertyAsNumber(\"odd\")\r\n"
       "f.setProperty(\"odd\", \"0x10\")\r\nformReturn(r + 100 * f.getPropertyAsNumber(\"odd\") + 100)",
       85},
      {"f.open(\"Notes\")\r\nf.setProperty(t, 1)\r\nformReturn(0)", 34832},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, run(c.body)) << c.body;
}

// An exception that escapes the add-in fails the method with the logged error; the value and
// the form go on working, and unloading leaves nothing of the add-in held.
TEST_F(AddinForms, AnExceptionInsideTheAddinFailsTheMethodOnly) {
  load({&a});
  EXPECT_EQ(33026, run("f.open(\"Notes\")\r\nn = f.sendMessage(999, 0, 0)\r\nformReturn(1)"));
  EXPECT_EQ(1, run("f.open(\"Notes\")\r\ntry\r\n  n = f.sendMessage(999, 0, 0)\r\nonFail\r\nendTry\r\n"
                   "if f.getTitle() <> \"ADDINA Notes\" then formReturn(2) return endIf\r\nformReturn(f.sendMessage(1, 0, 0))"));
  unload();
  const std::string log = logOf(a);
  EXPECT_EQ("gone", log.substr(log.size() >= 4 ? log.size() - 4 : 0)) << log;
}

}  // namespace addinforms_test
