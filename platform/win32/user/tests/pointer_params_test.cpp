// Pointers that travel through message parameters, answers, window words, dialog words,
// item data and properties keep all 64 bits; the 32-bit word calls refuse the pointer
// words; the handles the window manager gives stay below 2^31.
//
// The pointers lie in memory mapped far above 4 GiB on purpose, so that a value squeezed
// through 32 bits anywhere on the way comes back different.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>
#include "testsupport/highmemory.h"
#include "testsupport/topwindow.h"

namespace pointer_params_test {

const HINSTANCE kInstance = testsupport::TopWindows::Instance();
const char* const kHostClass = "VrPointerHost";
const char* const kMdiChildClass = "VrPointerMdiChild";
// Two pointer-sized words, 16 bytes in a 64-bit build, so whole words start at byte offsets 0 and
// 8. A read of a whole word at offset 9 would need byte 16, which is past the end.
constexpr int kHostExtra = 2 * sizeof(LONG_PTR);

// What the window procedures saw: the pointer-carrying part of each message.
std::vector<LPARAM> observed;

// The lParam of a creation message is the address of a CREATESTRUCTA that belongs to the call in
// progress. What the tests compare is the pointer inside it, so that is taken out here while the
// record is still valid.
void NoteCreate(LPARAM lParam) {
  observed.push_back(reinterpret_cast<LPARAM>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams));
}

// Noted messages other than the two owner-draw ones still go on to DefWindowProcA. Creation needs
// its answer to WM_NCCREATE, and WM_SETTEXT and WM_GETTEXT need it to store and copy the text that
// the cases check afterwards.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
    case WM_CREATE: NoteCreate(lParam); break;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_NOTIFY:
    // For these four messages lParam itself is the value under test, so it is noted before the
    // default handling reads or fills the memory behind it.
    case WM_USER + 2: observed.push_back(lParam); break;
    case WM_DRAWITEM:
      // Here lParam points at a record built by the control. The tested pointer is its itemData,
      // an unsigned pointer-sized field, hence the cast to the signed LPARAM.
      observed.push_back(static_cast<LPARAM>(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->itemData));
      return TRUE;
    case WM_DELETEITEM:
      observed.push_back(static_cast<LPARAM>(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->itemData));
      return TRUE;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// An MDI child notes the application value of its creation record.
LRESULT CALLBACK MdiChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    // The pointer sits two steps away: the creation record's lpCreateParams leads to the
    // MDICREATESTRUCTA of the MDI child, and that record's lParam is what the caller passed to
    // CreateMDIWindowA. WM_NCCREATE is not noted, so one creation gives one value.
    observed.push_back(reinterpret_cast<const MDICREATESTRUCTA*>(create->lpCreateParams)->lParam);
  }
  // An MDI child has to use this default procedure, not DefWindowProcA, because it does the
  // child's share of activation, sizing and menu work with the client window.
  return DefMDIChildProcA(child, message, wParam, lParam);
}

// A dialog that notes its init parameter, answers WM_USER + 1 through DWLP_MSGRESULT with
// the value kept in DWLP_USER, and ends with that value on WM_USER + 3.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      observed.push_back(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      return TRUE;
    // A dialog procedure's own return value says just whether it handled the message. The answer
    // for the sender goes into DWLP_MSGRESULT, and with TRUE returned, SendMessageA gives that
    // word back at full width.
    case WM_USER + 1: SetWindowLongPtrA(dialog, DWLP_MSGRESULT, GetWindowLongPtrA(dialog, DWLP_USER)); return TRUE;
    default: return FALSE;
  }
}

// Ends the dialog while it is still being initialised, so DialogBoxIndirectParamA returns without
// waiting for any input and the test cannot hang on a modal loop.
INT_PTR CALLBACK ModalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    observed.push_back(lParam);
    EndDialog(dialog, static_cast<INT_PTR>(lParam));  // the answer is the pointer itself
    return TRUE;
  }
  return FALSE;
}

// An empty dialog template: DLGTEMPLATE, then no menu, the default class, no caption.
std::vector<WORD> EmptyTemplate(DWORD style) {
  // The three extra zero words are the empty menu, class and caption entries. With the 18-byte
  // DLGTEMPLATE of the Windows headers that makes 9 + 3 = 12 words. The item count stays zero, so
  // no control records follow, and a style without DS_SETFONT needs no font data either.
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / 2 + 3, 0);
  DLGTEMPLATE head{};
  head.style = style;
  head.cx = 80;
  head.cy = 40;
  std::memcpy(words.data(), &head, sizeof head);
  return words;
}

// Gives each test a live host window, the two window classes and a block of far memory. The window
// procedures are free functions, so what they see reaches the tests through the global observed,
// which must be emptied before each path that is measured.
class PointerParams : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked before anything else: with memory below 4 GiB a truncated pointer could come back
    // equal and the tests would pass without proving anything.
    ASSERT_TRUE(memory_.High());
    high_ = reinterpret_cast<char*>(memory_.data());
    std::strcpy(high_, "Far text");
    ASSERT_TRUE(hosts_.registered());
    ASSERT_TRUE(mdiChildren_.registered());
    host_ = hosts_.Make("", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    ASSERT_NE(host_, nullptr);
    // Making the host has already run HostProc, which noted the host's own creation values. They
    // must not count towards a test.
    observed.clear();
  }
  void TearDown() override {
    // TearDown runs even when an assertion stopped SetUp early, and host_ is then still null. The
    // window goes before the classes are closed, since Windows does not unregister a class that
    // still has windows.
    if (host_) DestroyWindow(host_);
    MSG msg;
    // Messages are discarded, not dispatched. A WM_PAINT is not taken off the queue by PM_REMOVE
    // while its window still has an update region, so this loop relies on the host being destroyed
    // first.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    mdiChildren_.Close();
    hosts_.Close();
  }
  // The host's class keeps two pointer-sized words of its own.
  static WNDCLASSA HostClass() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.cbWndExtra = kHostExtra;
    wc.lpszClassName = kHostClass;
    return wc;
  }
  testsupport::TopWindows hosts_{HostClass()};
  testsupport::TopWindows mdiChildren_{kMdiChildClass, MdiChildProc};
  // A distinct address above 4 GiB for each use; its first bytes are a string.
  LPARAM High(size_t offset = 0) const { return reinterpret_cast<LPARAM>(high_ + offset); }

  // 65,536 bytes. The pointer test below hands out 64 bytes to each of its 14 cases, from offset
  // 64 to offset 896, and offset 0 stays with the default of High().
  vrtest::HighMemory memory_{1 << 16};
  char* high_ = nullptr;
  HWND host_ = nullptr;
};

// Each case works one path and answers every value it saw come back; each must equal the
// pointer that went in.
TEST_F(PointerParams, PointersKeepAllTheirBits) {
  // One path for a pointer. run does the work on the shared host, checks side results itself and
  // returns the values for the common comparison, so a case must leave the host usable for the
  // next one.
  struct Case {
    const char* name;
    size_t seen;  // how many values the path gives back
    std::function<std::vector<LPARAM>(HWND host, LPARAM high)> run;
  };
  const Case cases[] = {
      {"CreateWindowExA lpCreateParams (WM_NCCREATE, WM_CREATE)", 2,
       [](HWND, LPARAM high) {
         HWND w = CreateWindowExA(0, kHostClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, kInstance,
                                  reinterpret_cast<void*>(high));
         std::vector<LPARAM> seen = observed;
         DestroyWindow(w);
         return seen;
       }},
      {"WM_SETTEXT text", 1,
       [](HWND host, LPARAM high) {
         SetWindowTextA(host, reinterpret_cast<LPCSTR>(high));
         // Copied before GetWindowTextA, which sends WM_GETTEXT to the host. HostProc would note
         // the address of the local buffer as well, and that is not the far pointer.
         std::vector<LPARAM> seen = observed;
         char text[16] = {};
         GetWindowTextA(host, text, sizeof text);
         EXPECT_STREQ(text, "Far text");
         return seen;
       }},
      {"WM_GETTEXT buffer", 1,
       [](HWND host, LPARAM high) {
         SetWindowTextA(host, "Near");
         // Setting the text made HostProc note the address of the literal. Dropping it leaves the
         // WM_GETTEXT buffer as the one value returned.
         observed.clear();
         // 16 is the room in the buffer and 4 the length of "Near" without its terminator. The
         // default procedure writes through the far address, so the text found there shows that
         // the pointer was usable, not just equal.
         EXPECT_EQ(SendMessageA(host, WM_GETTEXT, 16, high), 4);
         EXPECT_STREQ(reinterpret_cast<const char*>(high), "Near");
         return observed;
       }},
      {"LB_ADDSTRING owner data: LB_GETITEMDATA, WM_DRAWITEM, WM_DELETEITEM, LB_SETITEMDATA", 4,
       [](HWND host, LPARAM high) {
         // Owner-drawn without LBS_HASSTRINGS: the list box does not copy a string but keeps the
         // lParam of LB_ADDSTRING as the item's data. That is why a text pointer can be read back
         // with LB_GETITEMDATA.
         HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 0, 100, 100, host,
                                     reinterpret_cast<HMENU>(7), kInstance, nullptr);
         EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, high), 0);
         std::vector<LPARAM> seen{SendMessageA(list, LB_GETITEMDATA, 0, 0)};
         HDC dc = GetDC(list);
         // Makes the list draw its item at once into the given context, which sends WM_DRAWITEM to
         // the host. No message loop runs here, so waiting for a WM_PAINT would give no value.
         SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
         ReleaseDC(list, dc);
         // Removing the item sends WM_DELETEITEM to the host. observed then holds the drawn and
         // the deleted item data, which join the value already read.
         SendMessageA(list, LB_DELETESTRING, 0, 0);
         seen.insert(seen.end(), observed.begin(), observed.end());
         // The list is empty again, so the new item has index 0. Its data starts as 1, so the far
         // pointer read back at the end can come from LB_SETITEMDATA alone.
         SendMessageA(list, LB_ADDSTRING, 0, 1);
         SendMessageA(list, LB_SETITEMDATA, 0, high);
         seen.push_back(SendMessageA(list, LB_GETITEMDATA, 0, 0));
         // Destroying the list deletes its remaining item and may notify the host again. The four
         // values are already in seen, so this does not change the count.
         DestroyWindow(list);
         return seen;
       }},
      {"CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA", 1,
       [](HWND host, LPARAM high) {
         HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, host,
                                      reinterpret_cast<HMENU>(8), kInstance, nullptr);
         // Unlike the list box above, this combo box is not owner-drawn: it keeps the text itself,
         // and the item data is a separate value that has to be set on its own.
         EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, high), 0);  // the text is read from far memory
         char text[16] = {};
         SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
         EXPECT_STREQ(text, "Far text");
         SendMessageA(combo, CB_SETITEMDATA, 0, high);
         std::vector<LPARAM> seen{SendMessageA(combo, CB_GETITEMDATA, 0, 0)};
         DestroyWindow(combo);
         return seen;
       }},
      {"SetWindowLongPtrA GWLP_USERDATA", 2,
       [](HWND host, LPARAM high) {
         SetWindowLongPtrA(host, GWLP_USERDATA, high);
         std::vector<LPARAM> seen{GetWindowLongPtrA(host, GWLP_USERDATA)};
         // Writing 0 gives the old value back as the second sample and also clears the word on the
         // host that later cases share.
         seen.push_back(SetWindowLongPtrA(host, GWLP_USERDATA, 0));  // the previous value
         return seen;
       }},
      {"pointer words in the window's extra bytes", 2,
       [](HWND host, LPARAM high) {
         SetWindowLongPtrA(host, 0, high);
         SetWindowLongPtrA(host, sizeof(LONG_PTR), high);
         std::vector<LPARAM> seen{GetWindowLongPtrA(host, 0), GetWindowLongPtrA(host, sizeof(LONG_PTR))};
         // A stored word may really be 0, so a return of 0 alone does not show a failure. Clearing
         // the last error first lets the check below tell the two apart.
         SetLastError(0);
         EXPECT_EQ(GetWindowLongPtrA(host, sizeof(LONG_PTR) + 1), 0);  // a word past the end
         EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
         return seen;
       }},
      {"dialog: init parameter, DWLP_USER, DWLP_MSGRESULT", 3,
       [](HWND host, LPARAM high) {
         std::vector<WORD> t = EmptyTemplate(WS_POPUP);
         HWND dialog =
             CreateDialogIndirectParamA(kInstance, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), host, DialogProc, high);
         EXPECT_NE(dialog, nullptr);
         std::vector<LPARAM> seen = observed;
         seen.push_back(GetWindowLongPtrA(dialog, DWLP_USER));
         // DialogProc copies DWLP_USER into DWLP_MSGRESULT, so this one value has passed through
         // both dialog words and the return path of SendMessageA.
         seen.push_back(SendMessageA(dialog, WM_USER + 1, 0, 0));
         EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(DialogProc));
         DestroyWindow(dialog);
         return seen;
       }},
      {"DialogBoxIndirectParamA: init parameter and answer", 2,
       [](HWND host, LPARAM high) {
         std::vector<WORD> t = EmptyTemplate(WS_POPUP);
         INT_PTR answer =
             DialogBoxIndirectParamA(kInstance, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), host, ModalProc, high);
         std::vector<LPARAM> seen = observed;
         // The first value is what ModalProc noted at initialisation, the second the same pointer
         // after EndDialog and the return of the modal call.
         seen.push_back(answer);
         return seen;
       }},
      {"CreateMDIWindowA lParam", 1,
       [](HWND host, LPARAM high) {
         HMENU windowMenu = CreatePopupMenu();
         CLIENTCREATESTRUCT ccs{windowMenu, 100};
         HWND client = CreateWindowExA(0, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, host,
                                       reinterpret_cast<HMENU>(9), kInstance, &ccs);
         // Leaves out whatever was noted while the client window was made, so that just the MDI
         // child's creation is counted.
         observed.clear();
         HWND child = CreateMDIWindowA(kMdiChildClass, "Far", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                       CW_USEDEFAULT, client, kInstance, high);
         EXPECT_NE(child, nullptr);
         std::vector<LPARAM> seen = observed;
         DestroyWindow(client);
         // Destroying the client also destroys its MDI child, but the popup menu is not attached
         // to a window as its menu and has to be freed separately.
         DestroyMenu(windowMenu);
         return seen;
       }},
      {"PostMessageA wParam and lParam", 2,
       [](HWND host, LPARAM high) {
         EXPECT_TRUE(PostMessageA(host, WM_USER, static_cast<WPARAM>(high), high));
         MSG msg{};
         // The filter admits WM_USER alone, so a pending paint of the visible host is not picked
         // up instead. The message is read and never dispatched, which tests the queue's own
         // storage of both parameters.
         EXPECT_TRUE(PeekMessageA(&msg, host, WM_USER, WM_USER, PM_REMOVE));
         return std::vector<LPARAM>{static_cast<LPARAM>(msg.wParam), msg.lParam};
       }},
      {"SendMessageA from another thread", 1,
       [](HWND host, LPARAM high) {
         std::thread other([&] { SendMessageA(host, WM_USER + 2, 0, high); });
         other.join();
         return observed;
       }},
      {"WM_NOTIFY header", 1,
       [](HWND host, LPARAM high) {
         // Uses the far block as the notification record. The cases' offsets are multiples of 64,
         // so the record is aligned and stays clear of the next case's block.
         auto* header = reinterpret_cast<NMHDR*>(high);
         *header = NMHDR{host, 5, 77};
         SendMessageA(host, WM_NOTIFY, 5, high);
         EXPECT_EQ(header->code, 77u);
         std::strcpy(reinterpret_cast<char*>(high), "Far text");
         return observed;
       }},
      {"SetPropA data", 2,
       [](HWND host, LPARAM high) {
         EXPECT_TRUE(SetPropA(host, "Far", reinterpret_cast<HANDLE>(high)));
         // Values in a braced list are evaluated from left to right, so GetPropA reads the
         // property before RemovePropA takes it away and returns it. In the other order the first
         // value would be null.
         std::vector<LPARAM> seen{reinterpret_cast<LPARAM>(GetPropA(host, "Far")),
                                  reinterpret_cast<LPARAM>(RemovePropA(host, "Far"))};
         return seen;
       }},
  };
  size_t offset = 0;
  for (const Case& c : cases) {
    // Raised before use, so the first case gets offset 64, the second 128. Distinct addresses keep
    // a value left over from an earlier case from passing as the right one.
    offset += 64;
    LPARAM high = High(offset);
    std::strcpy(reinterpret_cast<char*>(high), "Far text");
    observed.clear();
    std::vector<LPARAM> seen = c.run(host_, high);
    // The comparison below loops over what came back, so a path that returned nothing would pass
    // it. The expected count rules that out, and stopping here also ends the remaining cases.
    ASSERT_EQ(seen.size(), c.seen) << c.name;
    for (LPARAM value : seen) EXPECT_EQ(value, high) << c.name;
  }
}

// As on 64-bit Windows, the 32-bit calls refuse the words that hold pointers and change
// nothing; the pointer-sized calls still read them.
TEST_F(PointerParams, ThirtyTwoBitWordCallsRefuseThePointerWords) {
  // One pointer word. classWord chooses between the class calls and the window calls, which number
  // their words separately.
  struct Case {
    const char* name;
    int index;
    bool classWord;
  };
  const Case cases[] = {
      {"GWLP_WNDPROC", GWLP_WNDPROC, false},
      {"GWLP_HINSTANCE", GWLP_HINSTANCE, false},
      {"GWLP_HWNDPARENT", GWLP_HWNDPARENT, false},
      {"GCLP_WNDPROC", GCLP_WNDPROC, true},
      {"GCLP_HMODULE", GCLP_HMODULE, true},
      {"GCLP_MENUNAME", GCLP_MENUNAME, true},
      {"GCLP_HBRBACKGROUND", GCLP_HBRBACKGROUND, true},
      {"GCLP_HCURSOR", GCLP_HCURSOR, true},
      {"GCLP_HICON", GCLP_HICON, true},
      {"GCLP_HICONSM", GCLP_HICONSM, true},
  };
  for (const Case& c : cases) {
    // The pointer-sized read is taken before and after the refused write. A write of 0x1234 that
    // got through, even into the low half alone, would make the two differ.
    ULONG_PTR before =
        c.classWord ? GetClassLongPtrA(host_, c.index) : static_cast<ULONG_PTR>(GetWindowLongPtrA(host_, c.index));
    // 0 is also a legitimate content, for example the menu name of a class without a menu, so the
    // refusal is recognised by the last error, which must start out clear.
    SetLastError(0);
    // GetClassLongA returns an unsigned DWORD and GetWindowLongA a signed LONG. The cast gives
    // both branches one type, so the comparison with 0 is the same for either.
    EXPECT_EQ(c.classWord ? LONG(GetClassLongA(host_, c.index)) : GetWindowLongA(host_, c.index), 0) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << c.name;
    SetLastError(0);
    EXPECT_EQ(c.classWord ? LONG(SetClassLongA(host_, c.index, 0x1234)) : SetWindowLongA(host_, c.index, 0x1234), 0)
        << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << c.name;
    ULONG_PTR after =
        c.classWord ? GetClassLongPtrA(host_, c.index) : static_cast<ULONG_PTR>(GetWindowLongPtrA(host_, c.index));
    EXPECT_EQ(after, before) << c.name;
  }
  EXPECT_EQ(GetWindowLongPtrA(host_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(HostProc));
  EXPECT_EQ(GetClassLongPtrA(host_, GCLP_HMODULE), reinterpret_cast<ULONG_PTR>(kInstance));
  // A 32-bit write into the extra bytes changes four bytes only.
  SetWindowLongPtrA(host_, 0, High());
  // Offset 0 addresses the low half of the word on a little-endian machine. A stored
  // 0x00007ABC56780000, for instance, would become 0x00007ABC00001234: the upper half stays and
  // the lower is replaced.
  SetWindowLongA(host_, 0, 0x1234);
  EXPECT_EQ(static_cast<ULONG_PTR>(GetWindowLongPtrA(host_, 0)),
            (static_cast<ULONG_PTR>(High()) & ~ULONG_PTR(0xFFFFFFFF)) | 0x1234);
}

// Installed and removed again without a message loop in between. It passes the call on, as a hook
// should; CallNextHookEx ignores its first argument, so null will do.
LRESULT CALLBACK FilterProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
// Empty because the timer that uses it is killed right after it is set.
VOID CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD) {}

// Every handle kind of the window manager is a number of its table below 2^31, so it
// survives a 32-bit field: truncated and sign-extended back, it is the same handle.
TEST_F(PointerParams, HandlesStayBelowTwoToThe31) {
  // make returns the number of a handle that may already be freed. It is compared as a plain
  // integer and must not be used as a handle again.
  struct Case {
    const char* name;
    std::function<ULONG_PTR()> make;  // makes one handle and frees it again
  };
  const Case cases[] = {
      {"HMENU",
       [] {
         HMENU menu = CreatePopupMenu();
         DestroyMenu(menu);
         return reinterpret_cast<ULONG_PTR>(menu);
       }},
      {"HICON",
       [] {
         // LoadIconA returns a shared system icon that must not be destroyed. The copy belongs to
         // the test, so it can be freed.
         HICON icon = CopyIcon(LoadIconA(nullptr, IDI_APPLICATION));
         DestroyIcon(icon);
         return reinterpret_cast<ULONG_PTR>(icon);
       }},
      {"HCURSOR (system)", [] { return reinterpret_cast<ULONG_PTR>(LoadCursorA(nullptr, IDC_ARROW)); }},
      {"HACCEL",
       [] {
         ACCEL entry{FVIRTKEY, 'A', 1};
         HACCEL table = CreateAcceleratorTableA(&entry, 1);
         DestroyAcceleratorTable(table);
         return reinterpret_cast<ULONG_PTR>(table);
       }},
      {"HDWP",
       [] {
         HDWP positions = BeginDeferWindowPos(1);
         EndDeferWindowPos(positions);
         return reinterpret_cast<ULONG_PTR>(positions);
       }},
      {"HHOOK",
       [] {
         HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, FilterProc, nullptr, GetCurrentThreadId());
         UnhookWindowsHookEx(hook);
         return reinterpret_cast<ULONG_PTR>(hook);
       }},
      {"thread timer id",
       [] {
         // Without a window the requested id is ignored and the system chooses one. That returned
         // id is the value under test and also the one KillTimer needs.
         UINT_PTR id = SetTimer(nullptr, 0, 1000, TimerProc);
         KillTimer(nullptr, id);
         return static_cast<ULONG_PTR>(id);
       }},
  };
  for (const Case& c : cases) {
    // Repeated so that numbers given out after a free are checked as well, not just the first one.
    for (int i = 0; i < 3; ++i) {
      ULONG_PTR value = c.make();
      // A failed creation returns 0, which would meet the upper limit below, so it is excluded
      // separately.
      EXPECT_NE(value, 0u) << c.name;
      EXPECT_LT(value, ULONG_PTR(0x80000000)) << c.name;
    }
  }
  // A window slot used again and again: its handle's reuse count wraps before bit 31.
  HWND last = nullptr;
  bool below = true, refused = true;
  // 0x8100 is 33,024 rounds. The loop stops at the first failure, so last then holds the handle
  // that broke the rule and appears in the message.
  for (int i = 0; i < 0x8100 && below && refused; ++i) {
    HWND w = CreateWindowExA(0, kHostClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, kInstance, nullptr);
    ULONG_PTR value = reinterpret_cast<ULONG_PTR>(w);
    below = w != nullptr && value < 0x80000000u;
    // Cuts the handle to 32 bits and widens it with its sign. 0x00012345 comes back unchanged,
    // while 0x80010000 would turn into 0xFFFFFFFF80010000 and no longer match.
    HWND widened = reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<LONG>(value)));
    below = below && widened == w;
    DestroyWindow(w);
    // Asked before the next window can take the slot: the old handle must be dead as soon as its
    // window is destroyed.
    refused = !IsWindow(w);
    last = w;
  }
  EXPECT_TRUE(below) << last;
  EXPECT_TRUE(refused) << last;
}

}  // namespace pointer_params_test
