// Native controls of forms: the drivers' settings and stored forms, the site's class names,
// and the events the controls raise, in a plain window and in a running form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "eventsink.h"
#include "nativectl.h"
#include "objsvc/props.h"
#include "runfixture.h"
#include "win32/commctrl.h"
#include "win32/controls.h"

using namespace layoutrt::nwc;

namespace {
using docfile_test::Bytes;

// An event sink recording what it is called with.
struct Sink : IDispatch {
  // Arguments stay in the order of `rgvarg`, which COM fills from the last argument to the first.
  // The tests look only at events with no argument or one, where the order makes no difference.
  struct Call {
    DISPID id;
    std::vector<LONG> args;
  };
  std::vector<Call> calls;
  // The count starts at 1 for the test's own hold on the sink, so it reads 1 again once the code
  // under test has let go of everything.
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // Besides the two general interfaces it answers to the list box's event interface, whose id is
    // taken from a driver made on the spot. Any other id gets a null pointer and no added
    // reference.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == layoutrt::nwc::MakeDriver("listbox", nullptr, nullptr)->eventsIid) {
      ++refs;
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Only counts and deletes nothing, because the sinks are local variables of the tests. The tests
  // read `refs` afterwards to see whether references were given back.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    EXPECT_EQ(DISPATCH_METHOD, flags);
    Call c{id, {}};
    // `p` may be null, which counts as no arguments. Each argument is read as a long without a
    // look at its variant type, so an event with text or object arguments would need more here.
    for (UINT i = 0; p && i < p->cArgs; ++i) c.args.push_back(p->rgvarg[i].lVal);
    calls.push_back(c);
    return S_OK;
  }
  std::vector<DISPID> ids() const {
    std::vector<DISPID> out;
    for (const Call& c : calls) out.push_back(c.id);
    return out;
  }
};

// Writes each number as four bytes, lowest first, as the stored forms have them: -5 becomes FB FF
// FF FF. The cast to unsigned comes before the shift so that negative numbers give their plain bit
// pattern.
Bytes le32(std::initializer_list<std::int32_t> v) {
  Bytes out;
  for (std::int32_t n : v)
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(n) >> (8 * i)));
  return out;
}
// Builds a stored form: the length of the class name, the name without a terminating zero, then
// the rest. "listbox" gives 7 and seven characters, so the rest starts at byte 11.
Bytes named(const char* cls, const Bytes& rest) {
  Bytes out = le32({std::int32_t(std::strlen(cls))});
  out.insert(out.end(), cls, cls + std::strlen(cls));
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}
ValueProp longProp(std::int32_t n) {
  ValueProp v{};
  v.type = kVTLong;
  VPset(&v, n);
  return v;
}

// Gives each test a real top-level window to put controls in, and keeps the sites made through
// `site()` so that they are released at the end even when an expectation failed.
class NativeControlTest : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VrNativeControlTestForm";
    // The class stays registered for the life of the process, so from the second test on this call
    // fails and the window is made from the class already there. The result is therefore not
    // checked.
    RegisterClassA(&wc);
    form = CreateWindowExA(0, wc.lpszClassName, "Form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, form);
  }
  void TearDown() override {
    // The sites go before the form: destroying the form would destroy its child windows while the
    // sites still refer to them.
    for (NativeSite* s : sites) s->inner()->Release();
    DestroyWindow(form);
    DocFileBase::TearDown();
  }
  template <typename Read>
  static int readBack(const Bytes& bytes, Read read) {
    // The full size goes along as the length the reader may use, which lets `load` notice a form
    // that claims more than it holds.
    return fromMemory(bytes, [&](BIOSTRUCT* b, bool*) { return read(b, LONG(bytes.size())); });
  }
  // A site attached in the form, optionally loaded from a stored form first.
  NativeSite* site(const char* cls, RECT r, const Bytes* stored = nullptr) {
    auto* s = new NativeSite(nullptr);
    // Loading has to come before attaching, since the driver and its settings are then known when
    // the window is made.
    if (stored) EXPECT_EQ(0, readBack(*stored, [&](BIOSTRUCT* b, LONG n) { return s->load(b, n); }));
    // A loaded site already has its class name from the stored form, so null is passed in its
    // place.
    s->attach(form, stored ? nullptr : cls, r);
    sites.push_back(s);
    return s;
  }
  static Bytes saved(NativeSite* s) {
    return intoMemory([&](BIOSTRUCT* b) { EXPECT_EQ(0, s->save(b)); });
  }
  HWND form = nullptr;
  std::vector<NativeSite*> sites;
};
}  // namespace

TEST_F(NativeControlTest, TrackbarStyleFollowsItsShapeUnlessStored) {
  struct Case {
    int width, height;
    const Bytes* stored;
    int style;
  };
  // The numbers are left, top, width, height, a 1, the text length, the style, the range 0 to 50,
  // and five settings at INT32_MIN, which marks them as not set.
  const Bytes upright = named("msctls_trackbar32", le32({0, 0, 20, 100, 1, 0, 0x10, 0, 50, INT32_MIN, INT32_MIN,
                                                          INT32_MIN, INT32_MIN, INT32_MIN}));
  // Without a stored form a trackbar taller than wide gets style 3 and a wide one 1. The third
  // case is tall as well but keeps its stored 0x10.
  for (const Case& c : {Case{20, 100, nullptr, 3}, Case{100, 20, nullptr, 1}, Case{20, 100, &upright, 0x10}}) {
    NativeSite* s = site("msctls_trackbar32", RECT{0, 0, c.width, c.height}, c.stored);
    auto* t = static_cast<Trackbar*>(s->driver());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(c.style, t->style()) << c.width << "x" << c.height;
    // The mask leaves the control's own low style bits and drops the general window styles in the
    // upper half, such as the child and visible bits.
    EXPECT_EQ(DWORD(c.style), GetWindowLongA(t->window(), GWL_STYLE) & 0xFF);
  }
  // The stored range goes to the control; what was not set is read from it and then stored.
  auto* loaded = static_cast<Trackbar*>(sites.back()->driver());
  EXPECT_EQ(50, SendMessageA(loaded->window(), TBM_GETRANGEMAX, 0, 0));
  EXPECT_NE(INT32_MIN, loaded->lineSize());
  // Changing the style makes the window again, still hooked for the site.
  HWND before = loaded->window();
  EXPECT_EQ(0x12, loaded->setStyle(0x12));
  EXPECT_NE(before, loaded->window());
  // The old handle is dead after a change of style, so code that kept it must ask `window()`
  // again.
  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(sites.back(), NativeSiteOfWindow(loaded->window()));
  const Bytes again = saved(sites.back());
  // Only the name and the first nine numbers are compared: 4 + 17 + 36 = 57 bytes. The numbers
  // after them were read from the control, and their values depend on its defaults.
  EXPECT_EQ(named("msctls_trackbar32", le32({0, 0, 20, 100, 1, 0, 0x12, 0, 50})),
            Bytes(again.begin(), again.begin() + 4 + 17 + 4 * 9));
}

TEST_F(NativeControlTest, ProgressRangeIsBoundedAndKept) {
  NativeSite* s = site("msctls_progress32", RECT{0, 0, 200, 20});
  auto* p = static_cast<ProgressBar*>(s->driver());
  ValueProp v{};
  EXPECT_FALSE(s->getValue(&v));  // no range yet: empty
  EXPECT_EQ(kVTNone, v.type);
  // The bounds are held within 0 to 32767, so -5 becomes 0 and 40000 becomes 32767. A negative
  // step becomes 1.
  p->setRange(-5, 40000, -3);
  EXPECT_EQ(0, p->minimum());
  EXPECT_EQ(32767, p->maximum());
  EXPECT_EQ(1, p->step());
  // A step of 0 is kept as it is; only negative ones are replaced.
  p->setRange(2, 10, 0);
  EXPECT_EQ(0, p->step());
  // Back to the wide range, which the value 1234 and the stored bytes below depend on.
  p->setRange(-5, 40000, -3);

  ValueProp in = longProp(1234);
  EXPECT_TRUE(s->setValue(&in));
  // A value outside the range is refused, not moved to the nearest bound: the read below still
  // gives 1234.
  ValueProp out = longProp(-40000);
  EXPECT_FALSE(s->setValue(&out));
  ASSERT_TRUE(s->getValue(&v));
  EXPECT_EQ(1234, VPget<std::int32_t>(&v));

  // Over save and load the range comes back.
  const Bytes stored = saved(s);
  // The range is the last thing written, as minimum, maximum and step of four bytes each. Cutting
  // off these 12 bytes gives the older form used below.
  EXPECT_EQ(le32({0, 32767, 1}), Bytes(stored.end() - 12, stored.end()));
  NativeSite* back = site(nullptr, RECT{0, 0, 200, 20}, &stored);
  auto* q = static_cast<ProgressBar*>(back->driver());
  EXPECT_EQ(0, q->minimum());
  EXPECT_EQ(32767, q->maximum());
  EXPECT_EQ(1, q->step());
  // A stored form without the range (an older file) loads with none.
  const Bytes older(stored.begin(), stored.end() - 12);
  NativeSite* old = site(nullptr, RECT{0, 0, 200, 20}, &older);
  EXPECT_FALSE(old->getValue(&v));
}

TEST_F(NativeControlTest, ListBoxSelectionsAndItems) {
  NativeSite* s = site("listbox", RECT{10, 10, 150, 210});
  auto* l = static_cast<ListBox*>(s->driver());
  char text[8];
  // Three digits with leading zeros make the order of the text the same as that of the numbers, so
  // item 7 is "007" whether or not the list sorts.
  for (int i = 0; i < 300; ++i) std::snprintf(text, sizeof text, "%03d", i), l->add(text);
  // Empty text is not added: the result is 0, the count stays at 300 and no item moves up.
  EXPECT_EQ(0, l->add(""));
  EXPECT_EQ(300, l->count());
  l->setCurrentSelection(7);
  ValueProp v{};
  ASSERT_TRUE(s->getValue(&v));
  EXPECT_STREQ("007", VPtext(&v));
  // The text in the value belongs to the caller after `getValue` and has to be freed here.
  FreeValueProp(&v);
  ValueProp in = longProp(3);
  // A list box's value is text, so a number is refused, even one that would be a valid index.
  EXPECT_FALSE(s->setValue(&in));

  // Made multiple-selection it keeps its place, its size and its items.
  HWND before = l->window();
  // The rectangle is taken before the switch, as the old handle may no longer name a window after
  // it.
  RECT r0;
  GetWindowRect(before, &r0);
  EXPECT_EQ(1, l->setMultipleSelection(1));
  RECT r1;
  GetWindowRect(l->window(), &r1);
  EXPECT_TRUE(EqualRect(&r0, &r1));
  EXPECT_EQ(300, l->count());
  EXPECT_EQ(s, NativeSiteOfWindow(l->window()));
  EXPECT_TRUE(GetWindowLongA(l->window(), GWL_STYLE) & LBS_EXTENDEDSEL);
  // The items survive the switch but the selection does not: item 7 was selected before it.
  EXPECT_EQ("", l->selectedItems());
  // Each call adds to the selection without clearing the earlier ones, and the indexes come back
  // in one list joined by commas.
  for (int i : {3, 12, 250}) ASSERT_EQ(1, l->selectRange(i, i));
  EXPECT_EQ("3,12,250", l->selectedItems());
  // The indexes run from 0 to 299, so a range ending at 300 is refused although its first item
  // exists.
  EXPECT_EQ(0, l->selectRange(299, 300));
  const Bytes stored = saved(s);
  // The last stored number tells whether the list allows multiple selection.
  EXPECT_EQ(le32({1}), Bytes(stored.end() - 4, stored.end()));
}

TEST_F(NativeControlTest, SpinBoxKeepsItsRangeAndStepsOncePerKey) {
  // Width and height are stored, not right and bottom: 10 + 80 and 10 + 24 give the rectangle 10,
  // 10, 90, 34 below. The last two numbers are the range.
  const Bytes stored = named("spinbox", le32({10, 10, 80, 24, 1, 0, -5, 10}));
  NativeSite* s = site(nullptr, RECT{10, 10, 90, 34}, &stored);
  auto* sb = static_cast<SpinBox*>(s->driver());
  ASSERT_NE(nullptr, sb);
  EXPECT_EQ(-5, sb->minimum());
  EXPECT_EQ(10, sb->maximum());
  struct Case {
    std::int32_t value;
    bool taken;
  };
  // The order matters: 0 is the last value taken, and the refused -6 after it must leave the
  // position at 0 for the key steps below.
  for (const Case& c : {Case{50, false}, Case{5, true}, Case{0, true}, Case{-6, false}}) {
    ValueProp v = longProp(c.value);
    EXPECT_EQ(c.taken, s->setValue(&v)) << c.value;
  }
  ValueProp text{};
  text.type = kVTText;
  EXPECT_FALSE(s->setValue(&text));
  EXPECT_EQ(0, sb->position());
  // The key goes to the up-down part, not to the edit field. A press and its release together must
  // move the position by one, from 0 to 1.
  SendMessageA(sb->updown(), WM_KEYDOWN, VK_UP, 0);
  SendMessageA(sb->updown(), WM_KEYUP, VK_UP, 0);
  EXPECT_EQ(1, sb->position());
  SendMessageA(sb->updown(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(sb->updown(), WM_KEYUP, VK_DOWN, 0);
  EXPECT_EQ(0, sb->position());
  ValueProp v = longProp(10);
  ASSERT_TRUE(s->setValue(&v));
  SendMessageA(sb->updown(), WM_KEYDOWN, VK_UP, 0);  // beyond the range: stays
  EXPECT_EQ(10, sb->position());
  // The position is now 10 and has changed several times, yet the saved bytes equal the loaded
  // ones: the range is stored, the position is not.
  EXPECT_EQ(stored, saved(s));
}

TEST_F(NativeControlTest, ControlPartsTakeTheObjectsColours) {
  const Bytes stored = named("spinbox", le32({10, 10, 80, 24, 1, 0, 0, 100}));
  NativeSite* s = site(nullptr, RECT{10, 10, 90, 34}, &stored);
  s->textColour = 0x0000FF;
  // With the high bit set the low part is a system colour index, not a colour, which is why the
  // background is compared with `GetSysColor` below.
  s->backColour = 0x80000000u | COLOR_WINDOW;
  HWND edit = s->driver()->buddy();
  HDC dc = GetDC(edit);
  // The message is sent to the edit field itself, as if its parent had reflected it. The answer is
  // the background brush, and the text and background colours are set in `dc` on the way.
  const LRESULT brush = SendMessageA(edit, WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(edit));
  EXPECT_NE(0, brush);
  // The brush is kept as a property of the edit window, where the next message finds it again.
  EXPECT_EQ(reinterpret_cast<HANDLE>(brush), GetPropA(edit, "bb"));
  EXPECT_EQ(COLORREF(0x0000FF), GetTextColor(dc));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), GetBkColor(dc));
  EXPECT_EQ(brush, SendMessageA(edit, WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(edit)));  // made once
  ReleaseDC(edit, dc);
}

TEST_F(NativeControlTest, FocusFollowsTheObject) {
  NativeSite* list = site("listbox", RECT{0, 40, 100, 140});
  HWND l = list->driver()->window();
  SetFocus(form);
  list->state |= kOwnerNoFocus;
  SetFocus(l);
  EXPECT_NE(l, GetFocus());
  // The flag is looked at when the focus arrives, so clearing it is enough; the control need not
  // be attached again.
  list->state &= ~kOwnerNoFocus;
  SetFocus(l);
  EXPECT_EQ(l, GetFocus());
}

TEST_F(NativeControlTest, DisplayNamesFollowTheWindowClass) {
  struct Case {
    const char* cls;
    const char* name;
  };
  for (const Case& c : {Case{"msctls_trackbar32", "Trackbar"}, Case{"listbox", "List Box"},
                        Case{"combobox", "Combo Box"}, Case{"spinbox", "Spin Box"},
                        Case{"msctls_progress32", "Progress Bar"}})
    EXPECT_EQ(c.name, site(c.cls, RECT{0, 0, 60, 60})->displayName()) << c.cls;
  // A site that was given no class has no driver and so an empty name. It is not in `sites`, so
  // the test releases it itself.
  auto* none = new NativeSite(nullptr);
  EXPECT_EQ("", none->displayName());
  none->inner()->Release();
}

TEST_F(NativeControlTest, ClassNamesSelectTheDriver) {
  // Any case selects the driver; an unknown name loads without error and shows nothing.
  struct Case {
    const char* cls;
    bool driver;
  };
  // "msctls_updown32" is a window class of Windows, but no driver goes by that name; the spin box
  // is found under "spinbox".
  for (const Case& c : {Case{"ListBox", true}, Case{"COMBOBOX", true}, Case{"msctls_updown32", false},
                        Case{"Gauge.Control", false}, Case{"", false}}) {
    const Bytes stored = named(c.cls, le32({0, 0, 50, 50, 1, 0, 0}));
    auto* s = new NativeSite(nullptr);
    EXPECT_EQ(0, readBack(stored, [&](BIOSTRUCT* b, LONG n) { return s->load(b, n); })) << c.cls;
    EXPECT_EQ(c.driver, s->driver() != nullptr) << c.cls;
    EXPECT_EQ(c.driver, s->attach(form, nullptr, RECT{0, 0, 50, 50})) << c.cls;
    // The name is kept in the case it was stored in, though the driver was found without regard to
    // case.
    EXPECT_STREQ(c.cls, s->className());
    ValueProp v{};
    // Holds with a driver too: the lists have no selection yet and therefore no value.
    EXPECT_FALSE(s->getValue(&v));
    // Without a driver only the name is written back and the numbers after it are dropped:
    // "Gauge.Control" saves as 4 + 13 = 17 bytes.
    if (!c.driver) EXPECT_EQ(named(c.cls, {}), saved(s));
    s->inner()->Release();
  }
  // A stored form that claims more text than it holds is refused.
  const Bytes bad = named("listbox", le32({0, 0, 50, 50, 1, 1000}));
  auto* s = new NativeSite(nullptr);
  EXPECT_EQ(BIOERR_BAD, readBack(bad, [&](BIOSTRUCT* b, LONG n) { return s->load(b, n); }));
  s->inner()->Release();
}

TEST_F(NativeControlTest, ListBoxNotificationsFireEvents) {
  NativeSite* s = site("listbox", RECT{0, 0, 100, 100});
  HWND w = s->driver()->window();
  Sink sink;
  ASSERT_EQ(S_OK, s->connect(&sink));
  EXPECT_EQ(2u, sink.refs - 1);  // the site and the connection hold it
  // The form reflects the list box's notifications to it; none goes on to the list box.
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(1, LBN_DBLCLK), LPARAM(w));
  // This notification has no event, so three messages give two events: 700 for the double click
  // and 701 for the changed selection.
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(1, LBN_SELCANCEL), LPARAM(w));
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(1, LBN_SELCHANGE), LPARAM(w));
  EXPECT_EQ((std::vector<DISPID>{700, 701}), sink.ids());
  EXPECT_TRUE(sink.calls[0].args.empty());
  // The arrow keys fire the key event with the key code.
  sink.calls.clear();
  SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ((std::vector<DISPID>{703}), sink.ids());
  EXPECT_EQ(std::vector<LONG>{VK_DOWN}, sink.calls[0].args);
  // After F2 the keys go to the form.
  sink.calls.clear();
  // F2 itself fires nothing either, and the arrow key that fired 703 above is silent after it.
  SendMessageA(w, WM_KEYDOWN, VK_F2, 0);
  SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_EQ(S_OK, s->disconnect());
  // Disconnecting gives back both references, leaving the test's own.
  EXPECT_EQ(1u, sink.refs);
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(1, LBN_DBLCLK), LPARAM(w));
  EXPECT_TRUE(sink.calls.empty());

  // A progress bar has no events; in design mode clicks fall through to the form.
  NativeSite* p = site("msctls_progress32", RECT{0, 120, 100, 140});
  // Connecting succeeds even for a control without events; the sink is simply not called.
  ASSERT_EQ(S_OK, p->connect(&sink));
  SendMessageA(p->driver()->window(), WM_HSCROLL, TB_THUMBTRACK, LPARAM(p->driver()->window()));
  EXPECT_TRUE(sink.calls.empty());
  p->designMode = true;
  // This answer makes Windows offer the click to the window underneath, so a control being
  // designed does not take it.
  EXPECT_EQ(HTTRANSPARENT, SendMessageA(p->driver()->window(), WM_NCHITTEST, 0, 0));
  p->disconnect();
}

TEST_F(NativeControlTest, ListBoxDoubleClickRunsTheFormObjectsMethod) {
  NativeSite* s = site("listbox", RECT{0, 0, 100, 100});
  // Static because the functions in `services` are plain function pointers, and a lambda that
  // captures cannot become one. It is cleared for the case that the test runs more than once in a
  // process.
  static std::vector<std::string> ran;
  ran.clear();
  static const SinkServices services = {
      [](void*) { return true; },
      [](void*, const char* name, ITypeInfo*, const FUNCDESC*) -> void* {
        // The object has methods for a double click and a key press only.
        const std::string text = name;
        // The new string stands for the found method and is handed back in `c.method` when the
        // event fires. Null says that the object has no such method.
        return text == "DoubleClick" || text == "KeyPress" ? new std::string(text) : nullptr;
      },
      [](const SinkCall& c) { ran.push_back(*static_cast<std::string*>(c.method)); },
  };
  EventSink* sink = ConnectFormEvents(s, nullptr, &services);
  ASSERT_NE(nullptr, sink);
  // Events without a method get an entry too, so the count is that of the driver's events and not
  // of the two methods found.
  EXPECT_EQ(15u, sink->entries().size());
  HWND w = s->driver()->window();
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(1, LBN_SELCHANGE), LPARAM(w));
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(1, LBN_DBLCLK), LPARAM(w));
  // The selection change was sent first but has no method, so the double click alone runs
  // something.
  EXPECT_EQ(std::vector<std::string>{"DoubleClick"}, ran);
  // The strings are freed before disconnecting, while the sink and its entries are sure to exist.
  // Entries without a method hold null, which `delete` ignores.
  for (const EventSink::Entry& e : sink->entries()) delete static_cast<std::string*>(e.method);
  s->disconnect();
}

namespace {
class RunningNativeControl : public runfixture::RunForm {};
}  // namespace

TEST_F(RunningNativeControl, TrackbarDragFiresTrackThenChanged) {
  run();
  auto* s = new NativeSite(nullptr);
  ASSERT_TRUE(s->attach(d->window, "msctls_trackbar32", RECT{10, 10, 230, 44}));
  auto* t = static_cast<Trackbar*>(s->driver());
  // The range is set before the position, and 50 leaves the thumb room to be dragged to the right.
  t->setRangeMax(100);
  t->setPosition(50);
  Sink sink;
  ASSERT_EQ(S_OK, s->connect(&sink));
  HWND track = t->window();
  RECT thumb, channel;
  SendMessageA(track, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
  SendMessageA(track, TBM_GETCHANNELRECT, 0, LPARAM(&channel));
  const int cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
  SendMessageA(track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
  // The pointer goes 40 pixels past the end of the channel, so the thumb stops at the maximum of
  // 100 whatever the exact pixel sizes are.
  SendMessageA(track, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(channel.right + 40, cy));
  SendMessageA(track, WM_LBUTTONUP, 0, MAKELPARAM(channel.right + 40, cy));
  // The running form hands the trackbar's scrolls back to it, and every one is followed by 809.
  ASSERT_EQ((std::vector<DISPID>{807, 809, 806, 809, 801, 809}), sink.ids());
  // Both the first and the third event carry the position reached, 100, not the 50 from which the
  // drag began.
  EXPECT_EQ(std::vector<LONG>{100}, sink.calls[0].args);
  EXPECT_EQ(std::vector<LONG>{100}, sink.calls[2].args);
  EXPECT_EQ(100, t->position());
  ValueProp v{};
  ASSERT_TRUE(s->getValue(&v));
  EXPECT_EQ(100, VPget<std::int32_t>(&v));
  // The sink is a local variable, so the site must let go of it before the test ends; the count of
  // 1 below shows that it did.
  s->disconnect();
  s->inner()->Release();
  EXPECT_EQ(1u, sink.refs);
}
