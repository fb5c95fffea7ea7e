// Design windows: the form's design reached from the module's Open command, its window and
// title, the mouse and keys of design mode (selecting, dragging and the arrow keys move, the hit
// test that prefers a nib, the right button only in the active window), the saved record of
// each mode, scripts that run without a frame and a design that cannot be edited; experts.
#include "designwindows.h"

namespace designwindow_test {
namespace ui = vrplat::uidriver;

TEST_F(DesignWindows, EditingTheFormDesignOpensADesignWindow) {
  const std::string path = savedForm("Orders.fsl");
  ui::AddDialogRule({"Open Form", 0}, {choose(7004), ui::TypeInto(1152, path.c_str()), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, DriftalEntry(frameWindow, 9, 7851, 0));
  HWND frame = reinterpret_cast<HWND>(SendMessageA(gClient, WM_MDIGETACTIVE, 0, 0));
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(27, QueryClass(frame)) << "the form's design window";
  EXPECT_EQ(1, DSGNisFormOrEdit(frame));
  EXPECT_EQ(0x4D4F4455L, SendMessageA(frame, WM_ACCEPTTEAROFF, 0, 0)) << "it answers the handshake";
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  EXPECT_NE(0u, FMrecord(d)->documentFlags & kFMDocDesign);
  EXPECT_EQ(d->window, workOf(frame));
  char title[300] = {};
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_EQ(0, std::strncmp(title, "Form Design : ", 14)) << title;
  EXPECT_NE(nullptr, std::strstr(title, "Orders.fsl")) << title;
  EXPECT_EQ(1, DSGNwindowCount(1));
  EXPECT_EQ(0, IsAsReport());
  SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
  EXPECT_EQ(0, DSGNwindowCount(1));
}

// A form embeds OLE objects through its own window: while its window is still the design
// window that holds it (before its view is made) it gets no form container.
TEST_F(DesignWindows, OnlyTheFormsViewEmbeds) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  APInfo* app = AppGetInfo();
  IUnknown* bridge = VnkApplication();
  void* manager = nullptr;
  ASSERT_EQ(S_OK, bridge->QueryInterface(IID_IKClassMgr, &manager));
  app->oleBridge = bridge;
  app->oleClassManager = manager;
  HWND view = d->window;
  d->window = frame;
  EXPECT_EQ(nullptr, layoutrt::olesite::ContainerOf(d, true)) << "the design window does not embed";
  d->window = view;
  layoutrt::olesite::FormContainer* c = layoutrt::olesite::ContainerOf(d, true);
  ASSERT_NE(nullptr, c) << "the form's view does";
  EXPECT_EQ(view, c->window());
  c->Release();
  static_cast<IUnknown*>(manager)->Release();
  bridge->Release();
  app->oleBridge = app->oleClassManager = nullptr;
  SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
}

TEST_F(DesignWindows, AClickSelectsADragAndAnArrowKeyMove) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  HWND work = d->window;
  UIObject* box = boxOf(d);
  auto* placed = reinterpret_cast<FormObj*>(box);
  const LongRect before = bounds(box);
  const LPARAM inside = pixelOf(d, LongPoint{before.left + 200, before.top + 200});
  SendMessageA(work, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  EXPECT_NE(0u, placed->selectState & 0x1) << "the click selects the box";
  SendMessageA(work, WM_LBUTTONUP, 0, inside);
  EXPECT_EQ(before.left, bounds(box).left) << "a click alone does not move";

  // A drag of 30 pixels right and 15 down lands on the release.
  SendMessageA(work, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  const LPARAM to = MAKELPARAM(LOWORD(inside) + 30, HIWORD(inside) + 15);
  SendMessageA(work, WM_MOUSEMOVE, MK_LBUTTON, to);
  EXPECT_EQ(before.left, bounds(box).left) << "only its outline follows the mouse";
  SendMessageA(work, WM_LBUTTONUP, 0, to);
  const LongPoint moved = twipsOf(d, 30, 15), origin = twipsOf(d, 0, 0);
  const LongRect after = bounds(box);
  EXPECT_EQ(before.left + (moved.x - origin.x), after.left);
  EXPECT_EQ(before.top + (moved.y - origin.y), after.top);
  EXPECT_EQ(before.right - before.left, after.right - after.left);

  // The arrow key moves the selection by a pixel.
  SendMessageA(work, WM_KEYDOWN, VK_RIGHT, 0);
  const LongPoint pixel = twipsOf(d, 1, 1);
  EXPECT_EQ(after.left + (pixel.x - origin.x), bounds(box).left);
  EXPECT_NE(0u, FMrecord(d)->state & kFMStModified) << "the design changed";
  char title[300] = {};
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_EQ(" *", std::string(title).substr(std::strlen(title) - 2)) << title;

  // A click on the page's free area takes the selection away.
  SendMessageA(work, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(work, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(0u, placed->selectState & 0x1);

  // Saved with the desktop's Save command and opened again, the box stays where it went.
  const LongRect last = bounds(box);
  ASSERT_EQ(1, SendMessageA(frame, WM_WANTMENUEVENT, 30620, 0)) << "the design window takes the desktop's commands";
  SendMessageA(frame, WM_MENUEVENT, 30620, 0);
  EXPECT_EQ(0u, FMrecord(d)->state & kFMStModified) << lastMessage();
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_NE(" *", std::string(title).substr(std::strlen(title) - 2)) << title;
  SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
  frame = openDesign(dir + "Orders.fsl");
  ASSERT_NE(nullptr, frame);
  d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(last.left, bounds(boxOf(d)).left);
  EXPECT_EQ(last.top, bounds(boxOf(d)).top);
}

// A value sent as a one-item property menu lands on the design window's selected object, as the
// chosen item of its menu would; the caller's entry is left alone.
TEST_F(DesignWindows, AValueSentAsAMenuCommandChangesTheSelectedObject) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  const LPARAM inside = pixelOf(d, LongPoint{bounds(box).left + 200, bounds(box).top + 200});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(d->window, WM_LBUTTONUP, 0, inside);
  ASSERT_NE(0u, reinterpret_cast<FormObj*>(box)->selectState & 0x1);
  constexpr std::uint32_t kName = 35;
  char value[256] = "Renamed";
  const FMmenuInfo entry{kName, kFMInfoValue | kFMInfoPointer | kFMInfoOwnedText,
                         reinterpret_cast<std::uintptr_t>(value), 0};
  CTRLsendMenuCommand(AppGetInfo(), 0, frame, &entry);
  char now[256] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(box, kSlotGetProperty)(box, kName, now));
  EXPECT_STREQ("Renamed", now);
  EXPECT_STREQ("Renamed", value) << "the caller's value is not freed with the table";
  FMmenuInfo none{};
  EXPECT_NE(0, CTRLgetMenuInfo(AppGetInfo()->hwndDesktop, 10240, &none)) << "the one-item table is gone";
}

// The pages steps of boxes, counted.
int gPageLists = 0;
std::map<UIClassInfo*, UIOpSlot> gClassSteps;
// A bare page dialog in memory, standing in for the pages' own dialogs.
#pragma pack(push, 2)
struct TestPage {
  DLGTEMPLATE dialog{WS_CHILD | DS_CONTROL, 0, 0, 0, 0, 200, 120};
  WORD menu = 0, cls = 0, title = 0;
} gTestPage;
#pragma pack(pop)
int countingSteps(UIObject* o, int n, void* request) {
  if (n == 8) ++gPageLists;
  const int rc = reinterpret_cast<UIOpropertyMenuOp>(gClassSteps[o->cls])(o, n, request);
  auto* r = static_cast<FMsheetRequest*>(request);
  if (n == 9 && rc == 0 && r->header.ppsp && r->page >= 0) {
    auto& page = const_cast<PROPSHEETPAGEA*>(r->header.ppsp)[r->page];
    page.dwFlags |= PSP_DLGINDIRECT;
    page.pResource = &gTestPage.dialog;
  }
  return rc;
}

// Properties opens the modeless sheet beside the design window; asked again for the same object
// it stays as it is; a modal sheet is not opened beside it; closing it destroys its window.
TEST_F(DesignWindows, PropertiesOpensTheModelessSheetOnce) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  const LPARAM inside = pixelOf(d, LongPoint{bounds(box).left + 200, bounds(box).top + 200});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(d->window, WM_LBUTTONUP, 0, inside);
  APInfo* app = AppGetInfo();
  EXPECT_EQ(nullptr, PRSHTmodelessWindow(app));
  // The steps of boxes and buttons, counted and given pages of their own.
  UIObject* button = add(FormPageNth(d, 1), "Button", "Button1");
  for (UIClassInfo* cls : {box->cls, button->cls}) {
    gClassSteps[cls] = cls->ops[kSlotPropertyMenu];
    cls->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(countingSteps);
  }
  struct Restore {
    ~Restore() {
      for (auto [cls, steps] : gClassSteps) cls->ops[kSlotPropertyMenu] = steps;
      gClassSteps.clear();
    }
  } restore;
  gPageLists = 0;
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  EXPECT_EQ(1, gPageLists);
  HWND sheet = PRSHTmodelessWindow(app);
  ASSERT_NE(nullptr, sheet) << "Properties opens the sheet";
  EXPECT_TRUE(IsWindowVisible(sheet));
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  EXPECT_EQ(5, tabs ? TabCtrl_GetItemCount(tabs) : 0) << "one page for each page dialog of a box";
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  EXPECT_TRUE(IsWindow(sheet)) << "the sheet stays open beside the design window";
  char cancel[32] = {};
  GetDlgItemTextA(sheet, IDCANCEL, cancel, sizeof cancel);
  EXPECT_STREQ("&Reset", cancel);
  EXPECT_EQ(0, GetWindowLongA(sheet, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
  EXPECT_EQ(0, GetWindowLongA(tabs, GWL_STYLE) & TCS_MULTILINE);
  char title[256] = {};
  GetWindowTextA(sheet, title, sizeof title);
  EXPECT_NE(nullptr, std::strstr(title, "Box")) << title;
  EXPECT_EQ(1, PRSHTcreateModeless(app, box));
  EXPECT_EQ(sheet, PRSHTmodelessWindow(app)) << "a second create shows nothing new";
  EXPECT_EQ(1, PRSHTcreate(app, box)) << "no modal sheet beside the modeless one";
  EXPECT_EQ(1, gPageLists) << "the same object is not built again";
  EXPECT_EQ(1, PRSHTupdateModeless(app, box));
  EXPECT_EQ(2, gPageLists) << "an update rebuilds";
  EXPECT_EQ(1, PRSHTupdateModeless(app, d)) << "the document itself";
  GetWindowTextA(sheet, title, sizeof title);
  EXPECT_EQ(nullptr, std::strstr(title, "Box")) << title;
  EXPECT_EQ(0, PRSHTupdateModeless(app, nullptr)) << "no object";
  EXPECT_FALSE(IsWindowEnabled(sheet)) << "a sheet that shows nothing is disabled";
  EXPECT_EQ(1, PRSHTdestroyModeless(app));
  EXPECT_FALSE(IsWindow(sheet));

  // Around the desktop's font commands the sheet opens on its fourth page; with three pages
  // there is none, and it opens on its last.
  struct Start {
    UIObject* object;
    int page;
  };
  b_gotofontpage = 1;
  for (const Start& c : {Start{box, 3}, Start{button, 2}}) {
    ASSERT_EQ(1, PRSHTcreateModeless(app, c.object));
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(PRSHTmodelessWindow(app), PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(nullptr, tabs);
    EXPECT_EQ(c.page, TabCtrl_GetCurSel(tabs)) << c.object->cls->className;
    PRSHTdestroyModeless(app);
  }
  b_gotofontpage = 0;
  EXPECT_EQ(0, PRSHTdestroyModeless(app));
  EXPECT_EQ(0, PRSHTupdateModeless(app, box));
  EXPECT_EQ(0, PRSHTcreate(nullptr, box));
  EXPECT_EQ(0, PRSHTcreateModeless(nullptr, box));
}

// Properties on a box: its General page shows the name. A new name typed there enables Apply and
// Reset together; an illegal one is refused when the page is applied, and the page stays; Apply
// renames the box and leaves both buttons disabled. Reset reloads the page from the object and
// keeps the sheet open on its page; Help asks for the page's topic; OK on a field's page renames
// the field and closes the sheet.
TEST_F(DesignWindows, TheGeneralPageRenamesTheObjectAndResetReloadsIt) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  const LPARAM inside = pixelOf(d, LongPoint{bounds(box).left + 200, bounds(box).top + 200});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(d->window, WM_LBUTTONUP, 0, inside);
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  APInfo* app = AppGetInfo();
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND page = pageOfSheet(sheet);
  ASSERT_NE(nullptr, page);
  EXPECT_EQ("General", textOf(page));
  HWND name = GetDlgItem(page, 3102), apply = GetDlgItem(sheet, 12321), reset = GetDlgItem(sheet, IDCANCEL);
  ASSERT_NE(nullptr, name);
  EXPECT_EQ("Box1", textOf(name));
  EXPECT_FALSE(IsWindowEnabled(apply));
  EXPECT_FALSE(IsWindowEnabled(reset)) << "Reset goes with Apply";

  typeText(name, "Renamed");
  EXPECT_TRUE(IsWindowEnabled(apply));
  EXPECT_TRUE(IsWindowEnabled(reset));
  EXPECT_EQ("Box1", nameOf(box)) << "nothing is written before Apply";

  vrplat::headless::TakeMessageBoxLog();
  typeText(name, "Bad name!");
  pressSheetButton(sheet, 12321);
  EXPECT_EQ("Box1", nameOf(box)) << "an illegal name is not applied";
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Name contains invalid characters.", boxes[0].text);
  EXPECT_EQ(page, pageOfSheet(sheet));

  typeText(name, "Renamed");
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ("Renamed", nameOf(box));
  EXPECT_FALSE(IsWindowEnabled(apply));
  EXPECT_FALSE(IsWindowEnabled(reset));
  EXPECT_EQ(sheet, PRSHTmodelessWindow(app)) << "Apply leaves the sheet open";

  typeText(name, "Unwanted");
  ASSERT_TRUE(IsWindowEnabled(reset));
  pressSheetButton(sheet, IDCANCEL);
  pumpSheet(app);
  EXPECT_EQ("Renamed", textOf(name)) << "Reset reloads the page";
  EXPECT_EQ("Renamed", nameOf(box));
  EXPECT_EQ(page, pageOfSheet(sheet)) << "the sheet stays on the page Reset was pressed on";

  // Help on the page asks the desktop for the General page's topic.
  static WNDPROC gDesktopProc = nullptr;
  static std::vector<LPARAM> gTopics;
  gTopics.clear();
  HWND desktop = app->hwndDesktop;
  gDesktopProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      desktop, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DOHELP) gTopics.push_back(lp);
        return CallWindowProcA(gDesktopProc, w, m, wp, lp);
      })));
  pressSheetButton(sheet, IDHELP);
  SetWindowLongPtrA(desktop, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gDesktopProc));
  EXPECT_EQ(std::vector<LPARAM>{177}, gTopics);

  // A field clicked shows its own General page; a name typed there and OK rename it, and the
  // sheet closes: the desktop is asked to destroy its window.
  UIObject* field = add(FormPageNth(d, 1), "Field", "Field1");
  field->left = 4320, field->top = 2880, field->width = 1440, field->height = 360;
  const LPARAM onField = pixelOf(d, LongPoint{bounds(field).left + 100, bounds(field).top + 100});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, onField);
  SendMessageA(d->window, WM_LBUTTONUP, 0, onField);
  pumpSheet(app);
  page = pageOfSheet(sheet);
  name = GetDlgItem(page, 3102);
  EXPECT_EQ("Field1", textOf(name));
  typeText(name, "Amount");
  pressSheetButton(sheet, IDOK);
  EXPECT_EQ("Amount", nameOf(field));
  EXPECT_EQ(nullptr, PRSHTmodelessWindow(app)) << "OK closes the sheet";
  bool asked = false;
  for (MSG m; PeekMessageA(&m, desktop, WM_DESTROYLATER, WM_DESTROYLATER, PM_REMOVE);)
    asked = asked || reinterpret_cast<HWND>(m.wParam) == sheet;
  EXPECT_TRUE(asked);
  DestroyWindow(sheet);
}

// A name that another object of the form has already is refused with the conflict message,
// and neither object changes; the case of the letters makes no other name.
TEST_F(DesignWindows, TheGeneralPageRefusesANameAnotherObjectHas) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  UIObject* field = add(FormPageNth(d, 1), "Field", "Amount");
  field->left = 4320, field->top = 2880, field->width = 1440, field->height = 360;
  clickOn(d, field, 100);
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  APInfo* app = AppGetInfo();
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND page = pageOfSheet(sheet);
  HWND name = GetDlgItem(page, 3102);
  ASSERT_NE(nullptr, name);
  ASSERT_EQ("Amount", textOf(name));
  for (const char* taken : {"Box1", "BOX1"}) {
    vrplat::headless::TakeMessageBoxLog();
    typeText(name, taken);
    pressSheetButton(sheet, 12321);
    const auto boxes = vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(1u, boxes.size()) << taken;
    EXPECT_EQ("The name specified conflicts with an existing one.\nChoose a different name.", boxes[0].text);
    EXPECT_EQ("Amount", nameOf(field)) << taken;
    EXPECT_EQ("Box1", nameOf(box));
    EXPECT_EQ(page, pageOfSheet(sheet)) << "the page stays";
  }
  typeText(name, "Total");
  pressSheetButton(sheet, 12321);
  EXPECT_EQ("Total", nameOf(field)) << "a free name is taken";
  PRSHTdestroyModeless(app);
}

// Escape and the close box close the modeless sheet while nothing waits to be applied (Reset is
// disabled then); with a change typed, Escape is Reset and the sheet stays. The application
// record holds the sheet's window while it is open, for the desktop's key routing.
TEST_F(DesignWindows, EscapeAndTheCloseBoxCloseTheSheet) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  clickOn(d, box);
  APInfo* app = AppGetInfo();
  HWND desktop = app->hwndDesktop;
  auto open = [&] {
    SendMessageA(frame, WM_COMMAND, 7225, 0);
    return pumpSheet(app);
  };
  auto escape = [](HWND sheet) {
    HWND page = pageOfSheet(sheet);
    MSG m{GetDlgItem(page, 3102), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    return SendMessageA(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m));
  };
  auto destroyAsked = [&](HWND sheet) {
    bool asked = false;
    for (MSG m; PeekMessageA(&m, desktop, WM_DESTROYLATER, WM_DESTROYLATER, PM_REMOVE);)
      asked = asked || reinterpret_cast<HWND>(m.wParam) == sheet;
    return asked;
  };
  struct Case {
    const char* what;
    bool closeBox;
  } cases[] = {{"Escape", false}, {"the close box", true}};
  for (const Case& c : cases) {
    HWND sheet = open();
    ASSERT_NE(nullptr, sheet) << c.what;
    EXPECT_EQ(DWORD(reinterpret_cast<std::uintptr_t>(sheet)), app->modelessSheets[1]);
    HWND name = GetDlgItem(pageOfSheet(sheet), 3102), reset = GetDlgItem(sheet, IDCANCEL);
    ASSERT_NE(nullptr, name);
    if (!c.closeBox) {
      // A change typed: Escape takes it back and the sheet stays.
      typeText(name, "Unwanted");
      ASSERT_TRUE(IsWindowEnabled(reset));
      EXPECT_TRUE(escape(sheet));
      pumpSheet(app);
      EXPECT_EQ("Box1", textOf(name)) << "Escape pressed Reset";
      EXPECT_EQ(sheet, PRSHTmodelessWindow(app));
      EXPECT_EQ("Box1", nameOf(box));
    }
    ASSERT_FALSE(IsWindowEnabled(reset)) << c.what;
    if (c.closeBox)
      SendMessageA(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
      EXPECT_TRUE(escape(sheet)) << "the sheet takes the key";
    pumpSheet(app);
    EXPECT_EQ(nullptr, PRSHTmodelessWindow(app)) << c.what << " closes the sheet";
    EXPECT_EQ(0u, app->modelessSheets[1]);
    EXPECT_TRUE(destroyAsked(sheet)) << c.what;
    EXPECT_EQ("Box1", nameOf(box)) << "nothing applied";
    DestroyWindow(sheet);
  }
}

// The modeless sheet follows the document: a click on another object shows that object; a name
// changed elsewhere reaches the page of the object shown, and one of another object does not; a
// selection made while the sheet applies is shown once the apply is over. When a window that is
// no document becomes active the sheet waits 500 ms for a document and then asks the desktop to
// destroy it; a document activated meanwhile keeps it open, showing that document.
TEST_F(DesignWindows, TheSheetFollowsTheSelectionAndClosesAfterItsDocument) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  UIObject* button = add(FormPageNth(d, 1), "Button", "Button1");
  button->left = 4320, button->top = 2880, button->width = 1440, button->height = 720;
  auto click = [&](UIObject* o) {
    const LPARAM at = pixelOf(d, LongPoint{bounds(o).left + 200, bounds(o).top + 200});
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(d->window, WM_LBUTTONUP, 0, at);
  };
  click(box);
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  APInfo* app = AppGetInfo();
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  auto shownName = [&] { return textOf(GetDlgItem(pageOfSheet(sheet), 3102)); };
  EXPECT_EQ("Box1", shownName());

  click(button);
  pumpSheet(app);
  EXPECT_EQ("Button1", shownName()) << "the sheet shows the object clicked";
  EXPECT_TRUE(IsWindowEnabled(sheet));

  char other[256] = "Elsewhere";
  UIop<UIOpropertyOp>(box, kSlotPutProperty)(box, 35, other);
  EXPECT_EQ("Button1", shownName()) << "another object's change is not shown";
  char renamed[256] = "Pressed";
  UIop<UIOpropertyOp>(button, kSlotPutProperty)(button, 35, renamed);
  EXPECT_EQ("Pressed", shownName()) << "the shown object's change reaches its page";

  // A write of the sheet that selects another object: the selection waits for the apply.
  static UIObject* gSelectOnWrite = nullptr;
  static UIOpSlot gPut = nullptr;
  gSelectOnWrite = box;
  gPut = button->cls->ops[kSlotPutProperty];
  button->cls->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(+[](UIObject* o, std::uint32_t code, void* value) {
    const int rc = reinterpret_cast<UIOpropertyOp>(gPut)(o, code, value);
    if (gSelectOnWrite) FOBSelect(std::exchange(gSelectOnWrite, nullptr), 1);
    return rc;
  });
  struct Restore {
    UIClassInfo* cls;
    ~Restore() { cls->ops[kSlotPutProperty] = gPut; }
  } restore{button->cls};
  typeText(GetDlgItem(pageOfSheet(sheet), 3102), "Applied");
  pressSheetButton(sheet, 12321);
  EXPECT_EQ("Applied", nameOf(button));
  pumpSheet(app);
  EXPECT_EQ("Elsewhere", shownName()) << "the selection made during the apply is shown after it";

  vrplat::SetClock(SYSTEMTIME{2026, 12, 0, 20, 10, 0, 0, 0});
  struct Clock {
    ~Clock() { vrplat::UseRealClock(); }
  } clock;
  auto activate = [&](LONG type, UIObject* o) { APNnotifyEx(app, 2, type, 0, LONG(UIOhandle(o)), 0); };
  auto destroyAsked = [&] {
    MSG m;
    bool asked = false;
    while (PeekMessageA(&m, desk->window(), WM_DESTROYLATER, WM_DESTROYLATER, PM_REMOVE))
      asked = asked || reinterpret_cast<HWND>(m.wParam) == sheet;
    return asked;
  };
  activate(kFMTypeBox, box);
  pumpSheet(app);
  EXPECT_FALSE(IsWindowEnabled(sheet)) << "without a document the sheet is disabled";
  vrplat::AdvanceClock(499);
  EXPECT_EQ(sheet, pumpSheet(app));
  activate(kFMTypeForm, d);
  pumpSheet(app);
  EXPECT_TRUE(IsWindowEnabled(sheet)) << "the sheet shows the document activated";
  vrplat::AdvanceClock(1000);
  EXPECT_EQ(sheet, pumpSheet(app)) << "a document activated in time keeps the sheet";
  EXPECT_FALSE(destroyAsked());

  activate(kFMTypeBox, box);
  pumpSheet(app);
  vrplat::AdvanceClock(500);
  EXPECT_EQ(nullptr, pumpSheet(app)) << "500 ms without a document close the sheet";
  for (MSG m; PeekMessageA(&m, sheet, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  EXPECT_TRUE(destroyAsked());
  EXPECT_EQ(0, PRSHTdestroyModeless(app));
  DestroyWindow(sheet);
}

// What the sheet shows may go: a box cut from the design leaves the sheet showing the document;
// the last design window closed takes its document and the sheet along.
TEST_F(DesignWindows, TheSheetLetsGoOfObjectsAndDocumentsThatGo) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  const LPARAM inside = pixelOf(d, LongPoint{bounds(box).left + 200, bounds(box).top + 200});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(d->window, WM_LBUTTONUP, 0, inside);
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  APInfo* app = AppGetInfo();
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  char title[256] = {};
  GetWindowTextA(sheet, title, sizeof title);
  ASSERT_NE(nullptr, std::strstr(title, "Box")) << title;
  SendMessageA(frame, WM_COMMAND, 30651, 0);
  ASSERT_EQ(nullptr, boxOf(d)) << "the box was cut";
  pumpSheet(app);
  GetWindowTextA(sheet, title, sizeof title);
  EXPECT_EQ(nullptr, std::strstr(title, "Box")) << title;
  EXPECT_TRUE(IsWindowEnabled(sheet)) << "the sheet shows the document";

  // The last design window takes the floating tools along, the sheet among them.
  SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
  EXPECT_EQ(nullptr, pumpSheet(app)) << "the sheet closes with the last design window";
  for (MSG m; PeekMessageA(&m, sheet, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  if (IsWindow(sheet)) DestroyWindow(sheet);
}

TEST_F(DesignWindows, ANibOfASelectedObjectWinsOverABodyUnderIt) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* page = FormPageNth(d, 1);
  UIObject* under = boxOf(d);
  UIObject* over = add(page, "Box", "Over");
  over->left = under->left + 300, over->top = under->top + 300, over->width = 720, over->height = 360;
  // The box made later lies over the first; its corner nib inside the first's body wins once it
  // is selected.
  const LongPoint corner{bounds(over).left, bounds(over).top};
  int part = 0;
  EXPECT_EQ(over, FMhitTest(d, corner, &part));
  EXPECT_EQ(1, part);
  FOBSelect(under, 1);
  FOBSelect(over, 1);
  EXPECT_EQ(over, FMhitTest(d, corner, &part));
  EXPECT_EQ(2, part) << "the top left nib";
  FOBSelect(over, 0);
  const LongPoint underCorner{bounds(under).right, bounds(under).bottom};
  EXPECT_EQ(under, FMhitTest(d, underCorner, &part));
  EXPECT_EQ(6, part) << "the bottom right nib";
  EXPECT_EQ(nullptr, FMhitTest(d, LongPoint{-5000, -5000}, &part));
}

TEST_F(DesignWindows, TheRightButtonActsOnlyInTheActiveWindow) {
  HWND first = openDesign(savedForm("Orders.fsl"));
  HWND second = openDesign(savedForm("Other.fsl"));
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(second, reinterpret_cast<HWND>(SendMessageA(gClient, WM_MDIGETACTIVE, 0, 0)));
  UIManager* d = DSGNgetFormMgr(first);
  ASSERT_NE(nullptr, d);
  const LPARAM at = pixelOf(d, LongPoint{bounds(boxOf(d)).left + 100, bounds(boxOf(d)).top + 100});
  (void)ui::TakeMenuLog();
  ui::AddPopupMenuRule(ui::CancelMenu(), false);
  SendMessageA(d->window, WM_RBUTTONDOWN, MK_RBUTTON, at);
  SendMessageA(d->window, WM_RBUTTONUP, 0, at);
  EXPECT_EQ(nullptr, FMrecord(d)->pressObject);
  EXPECT_EQ(0u, reinterpret_cast<FormObj*>(boxOf(d))->selectState & 0x1);
  EXPECT_TRUE(ui::TakeMenuLog().empty()) << "no menu";
  // Active, the same click opens the box's property menu, with its colours and formats.
  SendMessageA(gClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
  SendMessageA(d->window, WM_RBUTTONDOWN, MK_RBUTTON, at);
  SendMessageA(d->window, WM_RBUTTONUP, 0, at);
  EXPECT_EQ(boxOf(d), FMrecord(d)->pressObject);
  EXPECT_EQ(1u, ui::TakeMenuLog().size());
  EXPECT_NE(0u, reinterpret_cast<FormObj*>(boxOf(d))->selectState & 0x1);
}

// The right button on an object that was not selected selects it, and its menu offers Cut and
// Copy for it, whatever the states were before (worked out when nothing was selected); a box,
// which has no clipboard formats of its own, goes to the clipboard as a form object.
TEST_F(DesignWindows, AnObjectsMenuOffersCutAndCopyOfTheObject) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  FMupdateMenus(d, nullptr);
  ASSERT_NE(0u, GetMenuFlag(30652) & MFLAG_GRAYED) << "nothing selected: nothing to copy";
  const LPARAM at = pixelOf(d, LongPoint{bounds(boxOf(d)).left + 100, bounds(boxOf(d)).top + 100});
  (void)ui::TakeMenuLog();
  for (UINT command : {30652u, 30651u}) {
    ui::AddPopupMenuRule(ui::ChooseCommand(command));
    SendMessageA(d->window, WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageA(d->window, WM_RBUTTONUP, 0, at);
    const auto menus = ui::TakeMenuLog();
    ASSERT_EQ(1u, menus.size()) << command;
    EXPECT_TRUE(menus[0].answered) << command << " is offered";
    EXPECT_EQ(command, menus[0].command);
    EXPECT_TRUE(IsClipboardFormatAvailable(FMclipboardFormat(1))) << command << ": the box is on the clipboard";
    if (command == 30652) OpenClipboard(nullptr), EmptyClipboard(), CloseClipboard();
  }
  EXPECT_EQ(nullptr, boxOf(d)) << "the cut took the box";
}

TEST_F(DesignWindows, SavedRecordsCarryTheMode) {
  const std::string path = savedForm("Orders.fsl");
  HWND design = openDesign(path);
  ASSERT_NE(nullptr, design);
  DSGNsavedDocument* saved = reinterpret_cast<DSGNsavedDocument*>(SendMessageA(design, WM_SAVESTATE, 0, 0));
  ASSERT_NE(nullptr, saved);
  EXPECT_EQ(2, saved->openMode);
  EXPECT_NE(nullptr, std::strstr(saved->modulePath, "VNROBJ32.DLL")) << saved->modulePath;
  EXPECT_NE(nullptr, std::strstr(saved->fileName, "Orders")) << saved->fileName;
  DSGNfreeSavedRecord(saved);
  // A document saved in design mode is not reopened by name.
  DSGNsavedDocument record{};
  record.fileName = const_cast<char*>(path.c_str());
  record.openMode = 2;
  EXPECT_EQ(0, DriftalEntry(frameWindow, 10, 0, reinterpret_cast<LPARAM>(&record)));

  UIManager* viewing = CreateDesignManager(desk->window(), path.c_str(), 0, 1, 1, nullptr, nullptr);
  ASSERT_NE(nullptr, viewing);
  // Opened to run, the document marks the desktop's run command 7410 and clears 7394.
  SetMenuFlag(7410, 0);
  SetMenuFlag(7394, MFLAG_GRAYED);
  HWND run = CreateDsgnCtn(frameWindow, viewing, 1, nullptr);
  ASSERT_NE(nullptr, run);
  EXPECT_EQ(DWORD(MFLAG_GROUPCHECKED), GetMenuFlag(7410));
  EXPECT_EQ(0u, GetMenuFlag(7394));
  EXPECT_EQ(1, DSGNwindowCount(0));
  saved = DSGNsavedRecord(run);
  ASSERT_NE(nullptr, saved);
  EXPECT_EQ(8, saved->openMode) << "viewing";
  DSGNfreeSavedRecord(saved);
  FMrecord(viewing)->runState |= kFMRunEditing;
  saved = DSGNsavedRecord(run);
  ASSERT_NE(nullptr, saved);
  EXPECT_EQ(1, saved->openMode) << "editing data";
  DSGNfreeSavedRecord(saved);
  FMrecord(viewing)->runState &= ~kFMRunEditing;
}

TEST_F(DesignWindows, ALibraryRunsWithoutAFrame) {
  UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_NE(nullptr, script);
  HWND engine = CreateDsgnCtn(frameWindow, script, 1, nullptr);
  ASSERT_NE(nullptr, engine);
  EXPECT_EQ(nullptr, GetWindow(gClient, GW_CHILD)) << "no frame";
  RECT r{};
  GetWindowRect(engine, &r);
  EXPECT_EQ(1, r.right - r.left);
  EXPECT_EQ(1, r.bottom - r.top);
  EXPECT_FALSE(IsWindowEnabled(engine));
  EXPECT_FALSE(IsWindowVisible(engine));
  SendMessageA(engine, WM_COMMAND, 7522, 0);
  EXPECT_FALSE(IsWindow(engine)) << "the document closes with its window";
}

TEST_F(DesignWindows, ADesignThatCannotBeEditedSaysSo) {
  const std::string path = savedForm("Orders.fsl");
  desk->setDesignAllowed(0);
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(nullptr, openDesign(path));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("The design for this Form cannot be edited.", boxes[0].text);
  EXPECT_EQ(nullptr, GetWindow(gClient, GW_CHILD));
}

// Closing a design with unsaved changes asks first: Cancel keeps the window, No closes without
// saving, Yes saves and closes.
TEST_F(DesignWindows, ClosingAChangedDesignAsksToSaveIt) {
  const std::string path = savedForm("Orders.fsl");
  HWND frame = openDesign(path);
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, pixelOf(d, LongPoint{bounds(boxOf(d)).left + 100, bounds(boxOf(d)).top + 100}));
  SendMessageA(d->window, WM_LBUTTONUP, 0, 0);
  SendMessageA(d->window, WM_KEYDOWN, VK_DOWN, 0);
  const LongRect moved = bounds(boxOf(d));
  ASSERT_NE(0u, FMrecord(d)->state & kFMStModified);
  (void)ui::TakeDialogLog();
  ui::AddDialogRule({"", 24951}, {ui::PressButton(IDCANCEL)}, true);
  SendMessageA(frame, WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(frame)) << "Cancel keeps the design";
  EXPECT_EQ(1u, ui::TakeDialogLog().size());
  EXPECT_EQ(0, SendMessageA(frame, WM_CLOSEALL, 0, 0)) << "and refuses the desktop's close as well";
  ui::ClearDialogRules();
  ui::AddDialogRule({"", 24951}, {ui::PressButton(IDYES)}, true);
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame)) << "saved and closed";
  frame = openDesign(path);
  ASSERT_NE(nullptr, frame);
  d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(moved.top, bounds(boxOf(d)).top) << "the move was saved";
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, pixelOf(d, LongPoint{bounds(boxOf(d)).left + 100, bounds(boxOf(d)).top + 100}));
  SendMessageA(d->window, WM_LBUTTONUP, 0, 0);
  SendMessageA(d->window, WM_KEYDOWN, VK_DOWN, 0);
  ui::ClearDialogRules();
  ui::AddDialogRule({"", 24951}, {ui::PressButton(IDNO)}, true);
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame)) << "closed without saving";
  frame = openDesign(path);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(moved.top, bounds(boxOf(DSGNgetFormMgr(frame))).top) << "the second move was not saved";
}

// The desktop's Close All asks every window first and then closes them: a changed design asks
// its save question once. An answer given to a close of all that did not go on (another window
// refused) does not stand for a later close of the design alone.
TEST_F(DesignWindows, CloseAllAsksAChangedDesignOnce) {
  const std::string path = savedForm("Orders.fsl");
  APInfo* app = AppGetInfo();
  ASSERT_NE(nullptr, app);
  auto change = [&](UIManager* d) {
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, pixelOf(d, LongPoint{bounds(boxOf(d)).left + 100, bounds(boxOf(d)).top + 100}));
    SendMessageA(d->window, WM_LBUTTONUP, 0, 0);
    SendMessageA(d->window, WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_NE(0u, FMrecord(d)->state & kFMStModified);
  };
  HWND frame = openDesign(path);
  ASSERT_NE(nullptr, frame);
  change(DSGNgetFormMgr(frame));
  (void)ui::TakeDialogLog();
  ui::ClearDialogRules();
  ui::AddDialogRule({"", 24951}, {ui::PressButton(IDNO)}, true);
  // The close of all that another window refused: the design's own close asks again.
  EXPECT_EQ(1, SendMessageA(frame, WM_CLOSEALL, 0, 0));
  EXPECT_EQ(1u, ui::TakeDialogLog().size());
  ui::AddDialogRule({"", 24951}, {ui::PressButton(IDNO)}, true);
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(1u, ui::TakeDialogLog().size()) << "asked again";
  EXPECT_FALSE(IsWindow(frame));
  // The close of all that goes on: asked, then closed without a second question.
  frame = openDesign(path);
  ASSERT_NE(nullptr, frame);
  change(DSGNgetFormMgr(frame));
  (void)ui::TakeDialogLog();
  ui::AddDialogRule({"", 24951}, {ui::PressButton(IDNO)}, true);
  EXPECT_EQ(1, SendMessageA(frame, WM_CLOSEALL, 0, 0));
  app->flags |= APF_CLOSING_ALL;
  SendMessageA(frame, WM_CLOSE, 0, 0);
  app->flags &= ~DWORD(APF_CLOSING_ALL);
  EXPECT_EQ(1u, ui::TakeDialogLog().size()) << "asked once";
  EXPECT_FALSE(IsWindow(frame));
  ui::ClearDialogRules();
}

// A running form's Design command, from the desktop's menus or buttons, turns its window to the
// form's design.
TEST_F(DesignWindows, ARunningFormTurnsToItsDesign) {
  const std::string path = savedForm("Orders.fsl");
  ASSERT_NE(0, DriftalEntry(frameWindow, 2, 7802, reinterpret_cast<LPARAM>(path.c_str())));
  HWND container = reinterpret_cast<HWND>(SendMessageA(gClient, WM_MDIGETACTIVE, 0, 0));
  ASSERT_NE(nullptr, container);
  HWND work = GetDlgItem(container, 1);
  ASSERT_NE(nullptr, work) << "the design window's work area";
  auto* d = reinterpret_cast<UIManager*>(GetWindowLongPtrA(work, FORM_WORD_RECORD));
  ASSERT_TRUE(d && FMrecord(d));
  EXPECT_EQ(0u, FMrecord(d)->documentFlags & kFMDocDesign);
  ASSERT_NE(0, SendMessageA(container, WM_WANTMENUEVENT, 7400, 0));
  SendMessageA(container, WM_MENUEVENT, 7400, 0);
  for (MSG m{}; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  EXPECT_NE(0u, FMrecord(d)->documentFlags & kFMDocDesign) << "in design now";
}

// The window's system commands (its caption's buttons, its system menu) act on the document
// window itself, running and in design.
TEST_F(DesignWindows, MinimiseMaximiseAndRestoreActOnTheDocumentWindow) {
  const std::string path = savedForm("Orders.fsl");
  ASSERT_NE(0, DriftalEntry(frameWindow, 2, 7802, reinterpret_cast<LPARAM>(path.c_str())));
  HWND container = reinterpret_cast<HWND>(SendMessageA(gClient, WM_MDIGETACTIVE, 0, 0));
  ASSERT_NE(nullptr, container);
  auto pump = [] {
    for (MSG m{}; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  };
  struct Step {
    WPARAM command;
    bool iconic, zoomed;
  };
  const Step steps[] = {{SC_MINIMIZE, true, false}, {SC_RESTORE, false, false}, {SC_MAXIMIZE, false, true},
                        {SC_RESTORE, false, false}};
  for (const char* mode : {"running", "design"}) {
    for (const Step& step : steps) {
      SendMessageA(container, WM_SYSCOMMAND, step.command, 0);
      pump();
      EXPECT_EQ(step.iconic, bool(IsIconic(container))) << mode << " " << std::hex << step.command;
      EXPECT_EQ(step.zoomed, bool(IsZoomed(container))) << mode << " " << std::hex << step.command;
    }
    SendMessageA(container, WM_MENUEVENT, 7400, 0);
    pump();
  }
}

// The document actions of the design kinds, as the automation layer applies them to files.
TEST_F(DesignWindows, DocumentActionsOpenDesignSaveAndIdentify) {
  const std::string path = savedForm("Orders.fsl");
  // The test desktop has no document area: the document's window stands in it.
  HWND opened = nullptr;
  ASSERT_EQ(0u, AppAuto_Design(app, 3, path.c_str(), &opened));
  ASSERT_NE(nullptr, opened);
  UIManager* d = reinterpret_cast<UIManager*>(GetWindowLongPtrA(opened, FORM_WORD_RECORD));
  ASSERT_TRUE(d && FMrecord(d));
  EXPECT_NE(0u, FMrecord(d)->documentFlags & kFMDocDesign);
  LONG kind = 0;
  EXPECT_EQ(0u, AppAuto_Identify(app, 3, opened, &kind));
  EXPECT_EQ(3, kind);
  EXPECT_EQ(33276u, AppAuto_Identify(app, 3, gClient, &kind)) << "not a document's window";
  // Save without a name: under the document's own.
  FMsetModified(d, 1);
  EXPECT_EQ(0u, AppAuto_Save(app, 3, opened, nullptr));
  EXPECT_EQ(0u, FMrecord(d)->state & kFMStModified) << lastMessage();
  EXPECT_EQ(33276u, AppAuto_Save(app, 3, gClient, nullptr));
  const std::uint32_t handle = UIOhandle(d);
  KelDestroyDisplay(opened, 0);
  for (MSG m{}; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  if (UIObject* still = UIOfromHandle(handle)) UIOdestroy(still);
  if (IsWindow(opened)) DestroyWindow(opened);
  EXPECT_EQ(33276u, AppAuto_Open(app, 3, (dir + "Missing.fsl").c_str(), &opened));
  // A desktop that only runs: the design cannot be edited.
  desk->setDesignAllowed(0);
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(33276u, AppAuto_Design(app, 3, path.c_str(), &opened));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("The design for this Form cannot be edited.", boxes[0].text);
  // Designing a style sheet borrows the settings and puts them back.
  desk->setSetting("Designer", "ProtoFile", "OLD.FT");
  desk->setSetting("Properties", "ExpertDefault", "7");
  EXPECT_EQ(0u, AppAuto_Design(app, 26, "NEW.FT", &opened));
  EXPECT_EQ("OLD.FT", desk->setting("Designer", "ProtoFile"));
  EXPECT_EQ("7", desk->setting("Properties", "ExpertDefault"));
}

// An expert registered for the kind of documents runs through its feature's check, its file name
// under the program's language, and the script's run.
TEST_F(DesignWindows, ARegisteredExpertRuns) {
  UIManager* s = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_NE(nullptr, s);
  const char* source = "method run(var eventInfo Event)\r\n  msgInfo(\"Expert\", \"ran\")\r\nendMethod\r\n";
  ASSERT_EQ(0, dsvtNewSource(s, kEvRun, "run", source));
  const std::string bare = dir + "Tool";
  FMsetDocumentPath(s, bare.c_str(), bare.c_str());
  ASSERT_EQ(1, SaveDesign(s, 1)) << lastMessage();
  UIOdestroy(s);
  const char* key = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\09\\Document";
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  const std::string file = bare + ".ssl";
  RegSetValueExA(k, "File Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), DWORD(file.size() + 1));
  RegCloseKey(k);
  vrplat::headless::TakeMessageBoxLog();
  RunExpert(frameWindow, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Document", nullptr);
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("ran", boxes[0].text);
  EXPECT_EQ("Expert", boxes[0].caption);
  // A key of no expert runs nothing.
  EXPECT_EQ(nullptr, RunExpert(frameWindow, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Nothing", nullptr));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

}  // namespace designwindow_test
