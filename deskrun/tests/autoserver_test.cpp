// The desktop's automation server: its methods reach the document actions of their kinds, every
// client shares one object, the window and error properties, and the allocator.
#include "autoserver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appauto.h"
#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/strutil.h"
#include "testsupport/child.h"
#include "win32/ole.h"
#include "win32/user.h"

namespace autoserver_test {

using deskrun::IMalloc;
using deskrun::IVndlAuto;

// One handler call as a Recorder saw it. The kind comes from the handler that ran, not from the
// caller, so comparing two of these checks where the server sent the call as well as which action
// it asked for.
struct Call {
  std::string action;
  LONG kind;
  std::string name;
  // Equality lets whole vectors be compared, which pins the number and order of the calls along
  // with their contents.
  bool operator==(const Call& o) const { return action == o.action && kind == o.kind && name == o.name; }
};
// Shared by the handlers, which append, and the tests, which read. SetUp empties it, and a test
// clears it again before a step whose calls it wants to see alone.
std::vector<Call> g_calls;

// A handler of one kind that notes every action it is asked for and answers 0.
class Recorder : public AppAuto {
 public:
  explicit Recorder(LONG kind) : kind_(kind) {}
// #op turns the method name into the recorded action, so NOTE(doDelete) notes "doDelete". A null
// name is written as "(null)" to keep it apart from an empty one; the check of OpenForm(nullptr)
// depends on that difference.
#define NOTE(op)                                                  \
  DWORD op(APInfo*, LPCSTR name, HWND*) override {                \
    g_calls.push_back({#op, kind_, name ? name : "(null)"});      \
    return 0;                                                     \
  }
  NOTE(Open)
  NOTE(Design)
  NOTE(Print)
  NOTE(InfoStructure)
  NOTE(Restructure)
  NOTE(Export)
  NOTE(Sort)
  NOTE(Add)
  NOTE(Empty)
  NOTE(Subtract)
  NOTE(Copy)
  NOTE(Rename)
  NOTE(doDelete)
#undef NOTE
  DWORD New(APInfo*, HWND*) override {
    // New is given no name, so the entry carries an empty one. The case table uses the same
    // emptiness to mark methods that take no argument.
    g_calls.push_back({"New", kind_, ""});
    return 0;
  }

 private:
  LONG kind_;
};

int g_closes = 0;
// WM_CLOSE is counted and swallowed. DefWindowProcA would destroy the window on it, while TearDown
// still passes the handle to APfini and DestroyWindow.
LRESULT CALLBACK deskProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CLOSE) {
    ++g_closes;
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Each char becomes one UTF-16 unit without any code page conversion, so the text has to be plain
// ASCII. The caller owns the returned BSTR.
BSTR wide(const char* text) {
  std::u16string w(text, text + std::strlen(text));
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}
// A null BSTR gives "(null)" and a zero-length one gives "", so a check can tell no text from
// empty text. The BSTR is not freed here.
std::string narrow(BSTR text) { return text ? std::string(text, text + SysStringLen(text)) : "(null)"; }

class AutomationServer : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = deskProc;
    wc.lpszClassName = "DeskrunAutomationDesk";
    RegisterClassA(&wc);
    desk = CreateWindowExA(0, "DeskrunAutomationDesk", "desk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                           nullptr, nullptr, nullptr, nullptr);
    APinit(desk);
    app = AppGetInfo();
    // One Recorder per kind, each knowing its own number. A call that lands on the wrong kind
    // therefore shows up as a wrong number in g_calls instead of passing unnoticed.
    for (LONG kind : {0, 1, 2, 3, 4, 6, 22, 24, 25, 26, 27}) AppAutoRegister(app, kind, new Recorder(kind));
    ASSERT_EQ(S_OK, deskrun::RegisterAutomationServer(desk));
    // Cleared last, so that anything noted or closed during the setup does not count against the
    // test body.
    g_calls.clear();
    g_closes = 0;
  }
  // Undone in the reverse order of SetUp: the server goes first because it was registered on the
  // window, and the window goes last.
  void TearDown() override {
    deskrun::RevokeAutomationServer();
    APfini(desk);
    DestroyWindow(desk);
  }
  // The caller releases the returned pointer. It stays null when the creation fails, so callers
  // check it before use.
  IDispatch* dispatch() {
    IDispatch* d = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&d)));
    return d;
  }
  // A call by dispatch id with the arguments given first to last.
  HRESULT invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
    // DISPPARAMS holds its arguments last to first, hence the reversal: (a, b) is passed as {b,
    // a}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // Automation requires the new value of a property put to be passed as a named argument with
    // this id, so a put has one named argument and other calls have none.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr, UINT(reversed.size()),
                 flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    VariantInit(result);
    HRESULT hr = d->Invoke(id, IID_NULL, 1033, flags, &p, result, nullptr, nullptr);
    // reversed holds bitwise copies of the same variants, so only args is cleared. Clearing both
    // would free each BSTR twice.
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
  }
  static VARIANT text(const char* t) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = wide(t);
    return v;
  }
  static VARIANT number(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  }
  HWND desk = nullptr;
  APInfo* app = nullptr;
};

// Each method by its dispatch id: the action and the kind of document it runs, found also by its
// name; the Open of a library is its Design; the file operations go to the kind the name gives.
TEST_F(AutomationServer, EachMethodRunsOneActionOfOneKind) {
  // The expected kind is written out per row, because dispatch ids and kinds follow no common
  // formula: 104 runs kind 1, while 122 runs kind 2.
  const struct {
    DISPID id;
    const char* name;
    Call call;
  } cases[] = {
      {100, "OpenForm", {"Open", 3, "F.FSL"}},
      {101, "OpenReport", {"Open", 4, "F.FSL"}},
      {102, "OpenScript", {"Open", 6, "F.FSL"}},
      {103, "OpenLibrary", {"Design", 22, "F.FSL"}},
      {104, "OpenTable", {"Open", 1, "F.FSL"}},
      {105, "DesignForm", {"Design", 3, "F.FSL"}},
      {108, "DesignLibrary", {"Design", 22, "F.FSL"}},
      {109, "NewForm", {"New", 3, ""}},
      {112, "NewLibrary", {"New", 22, ""}},
      {113, "PrintReport", {"Print", 4, "F.FSL"}},
      {114, "TableInfoStructure", {"InfoStructure", 1, "F.FSL"}},
      {115, "TableRestructure", {"Restructure", 1, "F.FSL"}},
      {116, "TableAdd", {"Add", 1, "F.FSL"}},
      {117, "TableEmpty", {"Empty", 1, "F.FSL"}},
      {118, "TableSubtract", {"Subtract", 1, "F.FSL"}},
      {119, "FileCopy", {"Copy", 3, "F.FSL"}},
      {120, "FileRename", {"Rename", 3, "F.FSL"}},
      {121, "FileDelete", {"doDelete", 3, "F.FSL"}},
      {122, "OpenQuery", {"Open", 2, "F.FSL"}},
      {124, "NewQuery", {"New", 2, ""}},
      {125, "TableExport", {"Export", 1, "F.FSL"}},
      {126, "TableSort", {"Sort", 1, "F.FSL"}},
      {127, "OpenSQL", {"Open", 24, "F.FSL"}},
      {129, "NewSQL", {"New", 24, ""}},
      {130, "DesignDataModel", {"Design", 25, "F.FSL"}},
      {131, "DesignScreenStyleSheet", {"Design", 26, "F.FSL"}},
      {132, "DesignPrinterStyleSheet", {"Design", 27, "F.FSL"}},
  };
  IDispatch* d = dispatch();
  ASSERT_NE(nullptr, d);
  // Each row goes through two steps: the name must give the id, and a call by that id must then
  // reach one handler.
  for (const auto& c : cases) {
    g_calls.clear();
    BSTR name = wide(c.name);
    DISPID found = 0;
    EXPECT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, &name, 1, 1033, &found)) << c.name;
    EXPECT_EQ(c.id, found) << c.name;
    SysFreeString(name);
    VARIANT result;
    std::vector<VARIANT> args;
    // Rows with an empty expected name are the New methods, called with no argument. The others
    // get one string.
    if (!c.call.name.empty()) args.push_back(text("F.FSL"));
    EXPECT_EQ(S_OK, invoke(d, c.id, DISPATCH_METHOD, args, &result)) << c.name;
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(0, result.lVal) << c.name;
    // Comparing with a one-element vector also fails when a second handler runs or the action runs
    // twice.
    EXPECT_EQ(std::vector<Call>{c.call}, g_calls) << c.name;
  }
  // Wrong calls are refused without reaching a handler.
  g_calls.clear();
  VARIANT result;
  // OpenForm needs its name, so an empty argument list is a wrong count. The next two lines try an
  // id that does not exist and a method used as a property.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, invoke(d, 100, DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(d, 99, DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(d, 100, DISPATCH_PROPERTYPUT, {text("X")}, &result));
  EXPECT_TRUE(g_calls.empty());
  BSTR unknown = wide("NoSuchMethod");
  DISPID id = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME, d->GetIDsOfNames(IID_NULL, &unknown, 1, 1033, &id));
  EXPECT_EQ(DISPID_UNKNOWN, id);
  SysFreeString(unknown);
  d->Release();

  // A kind without a handler answers that the action is not supported; a null name is empty.
  AppAutoRegister(app, 4, nullptr);
  IVndlAuto* custom = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER,
                                   deskrun::kAutomationInterfaceId, reinterpret_cast<void**>(&custom)));
  // Kind 4 lost its handler just above, so PrintReport answers 33276 instead of the 0 a Recorder
  // gives.
  EXPECT_EQ(33276, custom->PrintReport(nullptr));
  g_calls.clear();
  EXPECT_EQ(0, custom->OpenForm(nullptr));
  // The Recorder would have noted "(null)" for a null pointer. The empty string shows that the
  // server replaced it before calling the handler.
  EXPECT_EQ((std::vector<Call>{{"Open", 3, ""}}), g_calls);
  custom->Release();
}

TEST_F(AutomationServer, EveryClientSharesTheObjectAndQuitPostsTheClose) {
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&a)));
  ASSERT_EQ(S_OK, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&b)));
  // COM identity is judged by the IUnknown pointer, so equal pointers mean one object. The same
  // rule makes the way back from the custom interface end at a.
  EXPECT_EQ(a, b);
  IVndlAuto* custom = nullptr;
  ASSERT_EQ(S_OK, b->QueryInterface(deskrun::kAutomationInterfaceId, reinterpret_cast<void**>(&custom)));
  IUnknown* back = nullptr;
  ASSERT_EQ(S_OK, custom->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)));
  EXPECT_EQ(a, back);
  back->Release();
  // Starts as a non-null value, so that the null found afterwards proves the failed query cleared
  // it.
  void* none = &none;
  EXPECT_EQ(E_NOINTERFACE, a->QueryInterface(IID_IClassFactory, &none));
  EXPECT_EQ(nullptr, none);
  // The answer is non-zero when the close was posted. The window procedure runs only when the loop
  // below dispatches the message, so the count goes from 0 to 1 there.
  EXPECT_NE(0, custom->Quit());
  EXPECT_EQ(0, g_closes) << "posted, not sent";
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(1, g_closes);
  a->Release();
  b->Release();

  // After the revocation no new client reaches the desktop, and one that kept the object reaches
  // nothing through it.
  deskrun::RevokeAutomationServer();
  g_calls.clear();
  EXPECT_EQ(33276, custom->OpenForm(nullptr));
  // With the desktop gone, Quit answers 0 where it answered non-zero before, and the document
  // method answers 33276, the same code as for a kind without a handler.
  EXPECT_EQ(0, custom->Quit());
  EXPECT_EQ(0, custom->get_ErrorCount());
  BSTR played = custom->PlayString(nullptr, nullptr);
  EXPECT_EQ("", narrow(played));
  SysFreeString(played);
  EXPECT_TRUE(g_calls.empty());
  custom->Release();
  // A repeated revocation, and TearDown makes one more, so the function has to accept that nothing
  // is registered.
  deskrun::RevokeAutomationServer();
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER,
                                                  IID_IUnknown, reinterpret_cast<void**>(&a)));
  EXPECT_EQ(33276, deskrun::CallAutomationVerb(113, "R.RSL"));
}

// Another program reaches the desktop's object by its class: the names and calls cross to the
// desktop, which runs them on its own thread as it runs its own clients' calls.
TEST_F(AutomationServer, AnotherProgramReachesTheObjectByItsClass) {
  // The client is a copy of this process made before the class is registered again, so that it
  // holds no registration of its own.
  deskrun::RevokeAutomationServer();
  // The pipe holds the child back. It blocks in read until the parent has registered the class
  // again and writes one byte; without it the child could ask for the class too early.
  int go[2];
  ASSERT_EQ(0, pipe(go));
  const pid_t child = testsupport::ForkChild([&] {
    char c = 0;
    // Each step returns its own number, so the exit code checked at the end names the step that
    // failed: 90 for the pipe, 1 for the creation, 2 for the name, 3 for the call, 4 for Quit.
    if (read(go[0], &c, 1) != 1) return 90;
    IDispatch* d = nullptr;
    if (CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(&d)) != S_OK)
      return 1;
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"OpenForm")};
    DISPID id = 0;
    if (d->GetIDsOfNames(IID_NULL, names, 1, 1033, &id) != S_OK || id != 100) return 2;
    VARIANT arg, result;
    VariantInit(&result);
    arg.vt = VT_BSTR;
    arg.bstrVal = wide("ORDERS.FSL");
    DISPPARAMS p{&arg, nullptr, 1, 0};
    if (d->Invoke(100, IID_NULL, 1033, DISPATCH_METHOD, &p, &result, nullptr, nullptr) != S_OK || result.vt != VT_I4 ||
        result.lVal != 0)
      return 3;
    VariantClear(&arg);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (d->Invoke(141, IID_NULL, 1033, DISPATCH_METHOD, &none, &result, nullptr, nullptr) != S_OK) return 4;  // Quit
    d->Release();
    return 0;
  });
  ASSERT_GT(child, 0);
  ASSERT_EQ(S_OK, deskrun::RegisterAutomationServer(desk));
  g_calls.clear();
  ASSERT_EQ(1, write(go[1], "G", 1));
  int answer = -1;
  // The parent has to keep dispatching messages, since the child's calls are run on this thread;
  // simply waiting for the child would leave both stuck. A negative answer means it has not
  // finished, and the turn limit ends the loop if it never does.
  for (int turns = 0; answer < 0 && turns < 20000; ++turns) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    answer = testsupport::WaitChild(child, std::chrono::milliseconds(1));
  }
  close(go[0]);
  close(go[1]);
  EXPECT_EQ(0, answer);
  // The child has its own copy of g_calls, so an entry here proves the handler ran in this
  // process.
  EXPECT_EQ((std::vector<Call>{{"Open", 3, "ORDERS.FSL"}}), g_calls);
  // Quit posted the close to the desktop window.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(1, g_closes);
}

TEST_F(AutomationServer, VisibleRestoresOrMinimisesAndAnswersTheLastValuePut) {
  IDispatch* d = dispatch();
  ASSERT_NE(nullptr, d);
  VARIANT result;
  ASSERT_EQ(S_OK, invoke(d, 142, DISPATCH_PROPERTYGET, {}, &result));
  EXPECT_EQ(0, result.lVal) << "nothing put yet, whatever the window shows";
  // Maximised first, because a put that merely restored the window would bring it back to its
  // normal size and the next check would fail.
  ShowWindow(desk, SW_SHOWMAXIMIZED);
  ASSERT_EQ(S_OK, invoke(d, 142, DISPATCH_PROPERTYPUT, {number(1)}, &result));
  EXPECT_TRUE(IsZoomed(desk)) << "a maximised desktop stays maximised";
  ASSERT_EQ(S_OK, invoke(d, 142, DISPATCH_PROPERTYPUT, {number(0)}, &result));
  EXPECT_TRUE(IsIconic(desk));
  ASSERT_EQ(S_OK, invoke(d, 142, DISPATCH_PROPERTYGET, {}, &result));
  EXPECT_EQ(0, result.lVal);
  // Any non-zero value shows the window, but the property keeps the number itself: 5 is read back
  // as 5, not as 1.
  ASSERT_EQ(S_OK, invoke(d, 142, DISPATCH_PROPERTYPUT, {number(5)}, &result));
  EXPECT_FALSE(IsIconic(desk));
  EXPECT_TRUE(IsWindowVisible(desk));
  ASSERT_EQ(S_OK, invoke(d, 142, DISPATCH_PROPERTYGET, {}, &result));
  EXPECT_EQ(5, result.lVal);
  d->Release();
}

// The previous error report, oldest entry first; nothing while it is empty, for an index out of
// range, or while a modal dialog runs.
TEST_F(AutomationServer, ErrorPropertiesReadThePreviousReport) {
  IVndlAuto* a = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER,
                                   deskrun::kAutomationInterfaceId, reinterpret_cast<void**>(&a)));
  EXPECT_EQ(0, a->get_ErrorCount());
  EXPECT_EQ(0, a->get_LastErrorCode());
  EXPECT_EQ(nullptr, a->get_LastErrorText());
  EXPECT_EQ(0, a->ErrorCode(0));
  EXPECT_EQ(nullptr, a->ErrorText(0));

  // Two entries, oldest first. Index 0 is therefore "older" with 10044, and the last error is
  // index count - 1 = 1, "newer" with 33276.
  auto* entries = static_cast<ErrorEntry*>(fastmalloc(2 * sizeof(ErrorEntry)));
  entries[0] = ErrorEntry{10044, 1, 0, 0, P_Strdup("older"), 0};
  entries[1] = ErrorEntry{33276, 1, 0, 0, P_Strdup("newer"), 0};
  app->prevErrorStack.entries = entries;
  app->prevErrorStack.count = 2;
  EXPECT_EQ(2, a->get_ErrorCount());
  EXPECT_EQ(33276, a->get_LastErrorCode());
  BSTR last = a->get_LastErrorText();
  EXPECT_EQ("newer", narrow(last));
  SysFreeString(last);
  EXPECT_EQ(10044, a->ErrorCode(0));
  BSTR first = a->ErrorText(0);
  EXPECT_EQ("older", narrow(first));
  SysFreeString(first);
  // With a count of 2 the valid indexes are 0 and 1, so -1 and 2 lie just outside either end.
  for (LONG outside : {-1, 2}) {
    EXPECT_EQ(0, a->ErrorCode(outside)) << outside;
    EXPECT_EQ(nullptr, a->ErrorText(outside)) << outside;
  }
  // The entries stay in place while the flag is set, so the zeros come from the flag and not from
  // an empty report.
  app->flags |= APF_MODAL;
  EXPECT_EQ(0, a->get_ErrorCount());
  EXPECT_EQ(0, a->ErrorCode(0));
  app->flags &= ~APF_MODAL;
  a->Release();
}

TEST_F(AutomationServer, TheVerbsOfTheChannelCallMethodsThatTakeAName) {
  // Verbs use the dispatch ids of the methods: 113 is PrintReport on kind 4 and 126 is TableSort
  // on kind 1. The path reaches the handler unchanged.
  EXPECT_EQ(0, deskrun::CallAutomationVerb(113, "C:\\R\\REPORT.RSL"));
  EXPECT_EQ(0, deskrun::CallAutomationVerb(126, "C:\\T.DB"));
  EXPECT_EQ((std::vector<Call>{{"Print", 4, "C:\\R\\REPORT.RSL"}, {"Sort", 1, "C:\\T.DB"}}), g_calls);
  g_calls.clear();
  // Methods without a name, properties and Quit are not verbs: a peer cannot close the desktop.
  for (DISPID id : {109, 141, 142, 133, 99}) EXPECT_EQ(33276, deskrun::CallAutomationVerb(id, "X")) << id;
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(0, g_closes);
}

TEST(DesktopAllocator, BlocksOfAtMost65535BytesZeroFilled) {
  IMalloc* m = deskrun::NewDesktopAllocator();
  ASSERT_NE(nullptr, m);
  // 65535 is the largest size that fits in 16 bits, so this and the 65536 below test both sides of
  // the limit.
  auto* block = static_cast<unsigned char*>(m->Alloc(65535));
  ASSERT_NE(nullptr, block);
  bool zero = true;
  for (size_t i = 0; i < 65535; i++) zero = zero && block[i] == 0;
  EXPECT_TRUE(zero);
  EXPECT_EQ(nullptr, m->Alloc(65536));
  EXPECT_EQ(nullptr, m->Realloc(block, 65536)) << "refused; the block stays";
  // Written after the refused Realloc, so it uses the old block, and the byte must then survive
  // the shrink to 10.
  block[0] = 7;
  block = static_cast<unsigned char*>(m->Realloc(block, 10));
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(7, block[0]);
  // The answers for a null block and from DidAlloc are the values IMalloc uses for a size or an
  // owner it cannot determine.
  EXPECT_EQ(static_cast<SIZE_T>(-1), m->GetSize(nullptr));
  EXPECT_EQ(-1, m->DidAlloc(block));
  EXPECT_EQ(nullptr, m->Realloc(block, 0)) << "size 0 frees the block";
  m->Free(m->Alloc(1));
  // NewDesktopAllocator hands out one reference, so this release is the last and the count reaches
  // 0.
  EXPECT_EQ(0u, m->Release());
}

}  // namespace autoserver_test
