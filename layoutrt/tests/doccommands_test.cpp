// The document's status line, the closing of its window, property menus and their items, the
// page dialog, help on menu items, the menu states of blocked and running forms, and a cut that
// deletes what it copied.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "docfixture.h"
#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "kelrun/ui/events.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/commands.h"
#include "layoutrt/field.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/quickreport.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "layoutrt/status.h"
#include "maker/menuflags.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "uidriver/uidriver.h"
#include "deskproto/messages.h"

namespace doccommands_test {
namespace ui = vrplat::uidriver;

// What an object's status method was handed: the reason and the text of the event's value.
struct StatusSeen {
  int reason = -1;
  std::string text;
  bool noText = false;
  int calls = 0;
};
StatusSeen gStatus;
UIManager* gDocument = nullptr;
void statusMethod(UIObject*, void* event) {
  auto* e = static_cast<kelStatusEvent*>(event);
  auto* v = reinterpret_cast<ValueProp*>(e->value);
  gStatus.reason = e->reason;
  gStatus.text = VPtext(v) ? VPtext(v) : "";
  gStatus.noText = (v->flags & 0x1) != 0;
  ++gStatus.calls;
  // Inside its status event the object's own text goes straight to the status line.
  if (gDocument) FMcallStatusReason(gDocument, nullptr, "from the handler", e->reason);
}

// A chooser that offers the value and, when asked to, answers with 0x100 set.
int gChooserCalls = 0;
std::uint32_t gChooserSaw = 0;
int choose(HWND, void* value, std::uint32_t, UIObject*) {
  ++gChooserCalls;
  std::memcpy(&gChooserSaw, value, 2);
  const std::uint16_t chosen = 0x100;
  std::memcpy(value, &chosen, 2);
  return 1;
}
int cancel(HWND, void*, std::uint32_t, UIObject*) { return 0; }

class DocCommands : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    app->errorStack.flags |= ERRSTACK_SILENT;
    CleanupMenuFlags();
    ui::Install();
    APregisterDialogClasses();  // the templates' button and edit classes, as the desktop has them
    gStatus = {};
    gDocument = nullptr;
  }
  void TearDown() override {
    ui::ClearDialogRules();
    for (HWND w : windows)
      if (IsWindow(w)) DestroyWindow(w);
    app->errorStack.flags &= ~ERRSTACK_SILENT;
    CleanupMenuFlags();
    gDocument = nullptr;
    DocFileBase::TearDown();
  }
  // A form with a window of its own inside a frame window of the desktop.
  UIManager* windowed(HWND* frameOut = nullptr) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    docs.push_back(d);
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
    windows.push_back(frame);
    HWND w = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0x20, nullptr);
    EXPECT_TRUE(w);
    if (frameOut) *frameOut = frame;
    return d;
  }
  std::vector<std::string> statusTexts() {
    std::vector<std::string> out;
    for (const auto& m : desk->take(WM_SETSTATUS)) out.push_back(std::to_string(m.wParam >> 8) + ":" + m.text);
    return out;
  }
  static void setFlagForTest(UINT id, std::uint32_t state) { SetMenuFlag(id, DWORD(state)); }
  static void select(UIObject* o) { static_cast<FormObj*>(o)->selectState |= 0x1; }
  static bool disabled(UINT id) { return (GetMenuFlag(id) & kFMMenuDisabled) == kFMMenuDisabled; }
  std::vector<HWND> windows;
};

TEST_F(DocCommands, StatusTextsGoToTheLineOrToTheObjectsStatusEvent) {
  UIManager* d = windowed();
  FormMgr* f = FMrecord(d);
  desk->clearLog();
  // Design mode: straight to the area of the reason.
  FMcallStatus(d, nullptr, "Hello");
  FMcallStatusReason(d, nullptr, "Second", 2);
  EXPECT_EQ((std::vector<std::string>{"0:Hello", "2:Second"}), statusTexts());
  // A memo window leaves the status line alone; FMshowStatus also stops for manager flags 0x5800.
  d->managerFlags |= 0x100;
  FMsetStatusText(d, "memo", 0, 0);
  d->managerFlags &= ~0x100u;
  d->managerFlags |= 0x1000;
  FMshowStatus(d, "held");
  d->managerFlags &= ~0x1000u;
  FMshowStatusId(d, 28203);
  EXPECT_EQ((std::vector<std::string>{"0:This object has no properties."}), statusTexts());
  // Run mode: the status event of the document (nothing active) decides; the handler's own text
  // is shown at once.
  UIClassInfo* form = FindUIClassInfo("Form");
  DsvtHandler* saved = form->baseMethods;
  DsvtHandler handlers[kDsvtBuiltIns] = {};
  for (int i = 0; i < kDsvtBuiltIns; ++i) handlers[i] = saved ? saved[i] : DsvtHandler{};
  handlers[29] = DsvtNativeHandlerOf(statusMethod);
  form->baseMethods = handlers;
  gDocument = d;
  f->runState |= kFMRunMode;
  f->run.runFlags |= kFDMModuleInit;
  f->errorState |= kFMErrButtonHelp;
  FMcallStatusReason(d, nullptr, "Record 3 of 9", 0);
  EXPECT_EQ(1, gStatus.calls);
  EXPECT_EQ(0, gStatus.reason);
  EXPECT_EQ("Record 3 of 9", gStatus.text);
  EXPECT_FALSE(gStatus.noText);
  EXPECT_EQ((std::vector<std::string>{"0:from the handler"}), statusTexts());
  EXPECT_EQ(0u, f->errorState & kFMErrButtonHelp) << "reason 0 clears the button help";
  FMclearStatusReasons(d);
  EXPECT_EQ(3, gStatus.calls);
  EXPECT_EQ(1, gStatus.reason);
  EXPECT_TRUE(gStatus.noText) << "an empty text is marked as none";
  // While the main area's text is held, reason 0 is dropped; reason 1 still goes.
  f->run.deferFlags |= kFDMStatusHeld;
  FMcallStatusReason(d, nullptr, "dropped", 0);
  FMcallStatusReason(d, nullptr, "Edit ", 1);
  EXPECT_EQ(4, gStatus.calls);
  EXPECT_EQ("Edit ", gStatus.text);
  // FDMclearErrors releases the held text and empties the stack.
  LogErrorStack(app, 33811, 1);
  FDMclearErrors(d);
  EXPECT_EQ(0u, f->run.deferFlags & kFDMStatusHeld);
  EXPECT_EQ(0, app->errorStack.count);
  f->runState &= ~kFMRunMode;
  f->run.runFlags &= ~kFDMModuleInit;
  form->baseMethods = saved;
}

TEST_F(DocCommands, TheStatusLineIsDividedByTheDocumentsMode) {
  std::vector<std::vector<std::int32_t>> formats;
  desk->answerMessage = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
    if (message != WM_STATUSFORMAT) return false;
    const auto* widths = reinterpret_cast<const std::int32_t*>(lParam);
    formats.emplace_back(widths, widths + wParam);
    *answer = 0;
    return true;
  };
  UIManager* d = windowed();
  FormMgr* f = FMrecord(d);
  UIManager* report = CreateDesignManager(desk->window(), nullptr, 0, 2, 2, nullptr, nullptr);
  docs.push_back(report);
  FMformatStatusLine(d);
  f->displayFlags |= 0x200;
  FMformatStatusLine(d);
  f->runState |= kFMRunMode;
  FMformatStatusLine(d);  // "Edit " and "Locked " and their ends
  f->runState &= ~kFMRunMode;
  FMformatStatusLine(report);
  d->managerFlags |= 0x100;
  FMformatStatusLine(d);  // a memo window keeps the line
  d->managerFlags &= ~0x100u;
  desk->answerMessage = nullptr;
  EXPECT_EQ((std::vector<std::vector<std::int32_t>>{{1}, {12, 7, 1}, {6, 8, 1}, {1}}), formats);
}

TEST_F(DocCommands, AnObjectsErrorIsReportedOnce) {
  UIManager* d = newDocument();
  FMobjectState state{};
  ClearErrorStack(app);
  EXPECT_EQ(1, FMreportObjectErrorOnce(d, nullptr, &state, 33812, 1));
  EXPECT_EQ(0, FMreportObjectErrorOnce(d, nullptr, &state, 33813, 1)) << "already reported";
  EXPECT_EQ(33813, state.code) << "the code is kept";
  EXPECT_EQ(33812u, app->prevErrorStack.entries[app->prevErrorStack.count - 1].code);
  FMobjectState none{};
  EXPECT_EQ(0, FMreportObjectErrorOnce(d, nullptr, &none, 0, 1));
  EXPECT_EQ(0, none.reported);
}

TEST_F(DocCommands, ClosingADocumentWindowGoesThroughItsOwnClose) {
  EXPECT_EQ(0, KelDestroyDisplay(nullptr, 1)) << "no document window is open";
  HWND stranger = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  windows.push_back(stranger);
  EXPECT_EQ(1, KelDestroyDisplay(stranger, 0)) << "a window without a document";
  HWND frame = nullptr;
  UIManager* d = windowed(&frame);
  FormMgr* f = FMrecord(d);
  HWND window = d->window;
  EXPECT_EQ(1, KelDestroyDisplay(window, 0));
  EXPECT_TRUE(f->windowState & 0x2000) << "marked as being destroyed";
  EXPECT_FALSE(IsWindowEnabled(window));
  EXPECT_FALSE(IsWindowEnabled(frame));
  EXPECT_EQ(1, KelDestroyDisplay(window, 0)) << "already closing";
  // The posted close reaches the document, which closes its frame.
  ui::Pump();
  EXPECT_FALSE(IsWindow(frame));
  // Command 30623 and the system menu's Close take the same way.
  HWND frame2 = nullptr;
  UIManager* d2 = windowed(&frame2);
  EXPECT_EQ(0, FMformCommand(d2, 30623, 0));
  ui::Pump();
  EXPECT_FALSE(IsWindow(frame2));
  HWND frame3 = nullptr;
  UIManager* d3 = windowed(&frame3);
  SendMessageA(d3->window, WM_SYSCOMMAND, SC_CLOSE, 0);
  ui::Pump();
  EXPECT_FALSE(IsWindow(frame3));
}

TEST_F(DocCommands, TheWindowPassesMenuMessagesOn) {
  HWND frame = nullptr;
  UIManager* d = windowed(&frame);
  EXPECT_EQ(1, SendMessageA(d->window, WM_WANTMENUEVENT, 0, 0)) << "it wants menu events";
  setFlagForTest(30620, kFMMenuDisabled);
  SendMessageA(d->window, WM_INITMENU, 0, 0);
  EXPECT_FALSE(disabled(30620)) << "Save in design mode";
  EXPECT_TRUE(disabled(7455)) << "Go To Page with one page";
  SendMessageA(d->window, WM_DESKMENUCOMMAND, 30623, 0);
  ui::Pump();
  EXPECT_FALSE(IsWindow(frame));
}

TEST_F(DocCommands, PropertyMenuItemsApplyTheirValues) {
  UIManager* d = newDocument();
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->owner = desk->window();
  UIObject* page = FormPageAdd(d);
  UIObject* box = add(page, "Box", "B");
  HWND desktop = desk->window();
  EXPECT_EQ(33026, CTRLgetMenuInfo(desktop, 10240, nullptr)) << "no table";
  CTRLpushMenuInfo(desktop);
  const std::uint16_t on = 0x100;
  const FMmenuInfo entries[] = {
      {66, kFMInfoValue, on, 0},                                    // 10240: Conditional, the value itself
      {66, kFMInfoNothing | kFMInfoValue, on, 0},                   // 10241: does nothing
      {66, kFMInfoChooser, reinterpret_cast<std::uintptr_t>(&choose), 0},  // 10242
      {66, kFMInfoChooser, reinterpret_cast<std::uintptr_t>(&cancel), 0},  // 10243
      {66, 0, 0, 0},                                                // 10244: neither value nor chooser
      {kPRCount, kFMInfoValue, 1, 0},                               // 10245: no property
  };
  for (const FMmenuInfo& e : entries) ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &e));
  EXPECT_EQ(33026, FMapplyMenuProperty(nullptr, box, 10240));
  EXPECT_EQ(33026, FMapplyMenuProperty(d, box, 10246)) << "past the table";
  EXPECT_EQ(0, FMapplyMenuProperty(d, box, 10241));
  EXPECT_EQ(0u, static_cast<FormObj*>(box)->formFlags & 0x100);
  EXPECT_EQ(0, FMapplyMenuProperty(d, box, 10243)) << "cancelled";
  EXPECT_EQ(0u, static_cast<FormObj*>(box)->formFlags & 0x100);
  EXPECT_EQ(33026, FMapplyMenuProperty(d, box, 10244));
  EXPECT_EQ(0, FMapplyMenuProperty(d, box, 10245));
  // Through the document's command: in design mode for the object hit by the last press.
  FMrecord(d)->pressObject = box;
  EXPECT_EQ(0, FMformCommand(d, 10240, 0));
  EXPECT_TRUE(static_cast<FormObj*>(box)->formFlags & 0x100);
  static_cast<FormObj*>(box)->formFlags &= ~0x100u;
  EXPECT_EQ(0, FMapplyMenuProperty(d, box, 10242));
  EXPECT_EQ(1, gChooserCalls);
  EXPECT_EQ(0u, gChooserSaw) << "the chooser is offered the current value";
  EXPECT_TRUE(static_cast<FormObj*>(box)->formFlags & 0x100);
  // A prototype applies the item at once through its own menu command.
  static_cast<FormObj*>(box)->formFlags &= ~0x100u;
  box->objectFlags |= kUIOPrototype;
  EXPECT_EQ(1, UIop<UIOmenuCommandOp>(box, kSlotMenuCommand)(box, 10240, 0));
  EXPECT_TRUE(static_cast<FormObj*>(box)->formFlags & 0x100);
  box->objectFlags &= ~kUIOPrototype;
  // The table holds 300 entries.
  for (int i = 6; i < 300; ++i) ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &entries[0])) << i;
  EXPECT_EQ(33026, CTRLaddMenuInfo(desktop, &entries[0]));
  CTRLpopMenuInfo(desktop);
  FMmenuInfo gone{};
  EXPECT_EQ(33026, CTRLgetMenuInfo(desktop, 10240, &gone)) << "the table went with its menu";
}

TEST_F(DocCommands, APropertyMenuIsForTheObjectItSelectsAlone) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* a = add(page, "Box", "A");
  UIObject* b = add(page, "Box", "B");
  auto* pb = static_cast<FormObj*>(b);
  pb->formFlags |= kFOSelectable;
  select(a);
  FormMgr* f = FMrecord(d);
  // Kind 0x4 leaves the selection as it is.
  FMpropertyMenu(d, b, 0x4, 0, nullptr, 0);
  EXPECT_EQ(b, f->pressObject);
  EXPECT_FALSE(pb->selectState & 0x1);
  FMpropertyMenu(d, b, 0, 0, nullptr, 0);
  EXPECT_TRUE(pb->selectState & 0x1);
  EXPECT_FALSE(static_cast<FormObj*>(a)->selectState & 0x1) << "selected alone";
  EXPECT_EQ(0u, f->interactionFlags & 0x80) << "the menu is over";
  EXPECT_EQ(0u, d->deferral & 0x400) << "deletions are free again";
  // Not while an object is being moved, nor in run mode.
  f->pressObject = nullptr;
  f->interactionFlags |= 0x2;
  EXPECT_EQ(0x2, FMpropertyMenu(d, a, 0, 0, nullptr, 0));
  EXPECT_FALSE(f->pressObject);
  f->interactionFlags &= ~0x2u;
}

TEST_F(DocCommands, MenuStepsOfPlacedObjectsAndDocuments) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* box = add(page, "Box", "Inside");
  UIObject* loose = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  UIOputName(loose, "Loose");
  auto stepOf = [](UIObject* o, int n, void* r) { return UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, n, r); };
  // Step 6: items left out without a form (7213, 7342), in a report, and for no-design requests.
  struct Item {
    UIObject* o;
    std::uint32_t command, mode;
    bool leftOut;
  };
  for (const Item& i : {Item{loose, 7213, 0, true}, Item{loose, 7342, 0, true}, Item{loose, 30651, 0, false},
                        Item{box, 7213, 0, false}, Item{box, 30651, kFMMenuModeNoDesign, true}}) {
    FMmenuRequest r{};
    r.itemCount = i.command;
    r.mode = i.mode;
    stepOf(i.o, 6, &r);
    EXPECT_EQ(i.leftOut, (r.entryFlags & kFMEntryLeftOut) != 0) << i.command;
  }
  // Step 8 without a form: the title is the object's name.
  FMsheetRequest sheet{};
  EXPECT_EQ(0, stepOf(loose, 8, &sheet));
  EXPECT_STREQ("Loose", sheet.caption);
  EXPECT_EQ(0, stepOf(loose, 11, &sheet));
  // Step 9: the pages offered.
  FMsheetRequest q{};
  q.property = 8;
  EXPECT_EQ(33859, stepOf(loose, 9, &q)) << "VarEvur without a form";
  q.property = 9;
  EXPECT_EQ(33859, stepOf(loose, 9, &q)) << "Design without a form";
  q = FMsheetRequest{};
  q.property = 59;
  stepOf(loose, 9, &q);
  EXPECT_EQ(28u, q.row);
  // The document's own: Class gives its general page, Pattern of a report and DialogForm none.
  UIManager* report = CreateDesignManager(desk->window(), nullptr, 0, 2, 2, nullptr, nullptr);
  docs.push_back(report);
  q = FMsheetRequest{};
  q.property = 59;
  stepOf(d, 9, &q);
  EXPECT_EQ(34u, q.row);
  stepOf(report, 9, &q);
  EXPECT_EQ(38u, q.row);
  q.property = 189;
  EXPECT_EQ(33859, stepOf(d, 9, &q));
  q.property = 2;
  EXPECT_EQ(33859, stepOf(report, 9, &q));
  // In a report the run-time page of a placed object is row 7, not 5.
  UIObject* band = FindUIClassInfo("Band") ? add(report, "Band") : nullptr;
  if (band) {
    UIObject* inReport = add(band, "Box");
    q = FMsheetRequest{};
    q.property = 8;
    q.row = 5;
    stepOf(inReport, 9, &q);
    EXPECT_EQ(7u, q.row);
  }
  UIOdestroy(loose);
}

TEST_F(DocCommands, ThePageDialogChecksTheNumberAndShowsThePage) {
  UIManager* d = newDocument();
  for (int i = 0; i < 3; ++i) FormPageAdd(d);
  FormPageGoto(d, 1);
  std::string afterZero;
  RECT shown{};
  ui::AnswerMessageBox("range 1 to 3", "", IDOK);
  ui::AddDialogRule({"", 28015},
                    {ui::Run([&](HWND dialog) { GetWindowRect(dialog, &shown); }), ui::TypeInto(100, "0"),
                     ui::PressButton(IDOK), ui::Run([&](HWND dialog) {
                       char text[16] = {};
                       GetDlgItemTextA(dialog, 100, text, sizeof text);
                       afterZero = text;
                     }),
                     ui::TypeInto(100, "3"), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, FMformCommand(d, 7455, 0));
  EXPECT_EQ("1", afterZero) << "entry 0 puts 1 back";
  EXPECT_EQ(3, FormPageCurrent(d));
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - (shown.right - shown.left)) / 2, shown.left) << "centred";
  EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - (shown.bottom - shown.top)) / 2, shown.top) << "centred";
  // Cancel leaves the page.
  ui::AddDialogRule({"", 28015}, {ui::TypeInto(100, "2"), ui::PressButton(IDCANCEL)}, true);
  FMgoToPage(d);
  EXPECT_EQ(3, FormPageCurrent(d));
}

TEST_F(DocCommands, HelpOnMenuItemsTextOutputAndSpelling) {
  UIManager* d = newDocument();
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->owner = desk->window();
  CTRLpushMenuInfo(desk->window());
  const FMmenuInfo name{35, kFMInfoValue, 0, 0};
  CTRLaddMenuInfo(desk->window(), &name);
  struct Help {
    int id;
    LPARAM topic;
  };
  for (const Help& h : {Help{10240, 5035}, Help{30652, 1014}, Help{12345, 1236}}) {
    desk->clearLog();
    FMhelpRecord record{2, h.id};
    FMmenuHelp(d, &record);
    ui::Pump();
    const auto posted = desk->take(WM_DOHELP);
    ASSERT_EQ(1u, posted.size()) << h.id;
    EXPECT_EQ(h.topic, posted[0].lParam) << h.id;
  }
  CTRLpopMenuInfo(desk->window());
  // Text output and its command are refused in design mode; spell checking too.
  EXPECT_EQ(33026, FMwriteAsTextFile(d, "out.txt"));
  EXPECT_EQ(33026, FMwriteTextFileCommand(d));
  EXPECT_EQ(0, FormCanSpellCheck(d));
}

TEST_F(DocCommands, BlockedAndRunningFormsMenus) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* a = add(page, "Box", "A");
  UIObject* b = add(page, "Box", "B");
  select(a);
  select(b);
  FormMgr* f = FMrecord(d);
  FMupdateMenus(d, nullptr);
  EXPECT_FALSE(disabled(30652));
  f->commandFlags |= kFMCmdBlocked;
  FMupdateMenus(d, nullptr);
  for (UINT id : {30651u, 30652u, 30653u}) EXPECT_TRUE(disabled(id)) << id;
  EXPECT_EQ(1u, GetMenuFlag(7446)) << "greyed when blocked";
  f->commandFlags &= ~kFMCmdBlocked;
  // A run-mode form without data model: record commands off, persistent view checked.
  for (UIObject* o : {a, b}) static_cast<FormObj*>(o)->selectState &= ~0x1u;
  f->runState |= kFMRunMode | kFMRunPersistView;
  FMupdateMenus(d, nullptr);
  for (UINT id : {7420u, 7426u, 7434u, 7448u, 7449u, 7465u}) EXPECT_TRUE(disabled(id)) << id;
  EXPECT_EQ(kFMMenuChecked, GetMenuFlag(7392));
  EXPECT_EQ(kFMMenuChosen, GetMenuFlag(7410)) << "View Data while not editing";
  // A menu that the data views keep is left alone.
  CleanupMenuFlags();
  f->commandFlags |= kFMCmdMenusKept;
  FMupdateMenus(d, nullptr);
  EXPECT_EQ(0u, GetMenuFlag(7410));
  f->runState &= ~(kFMRunMode | kFMRunPersistView);
}

TEST_F(DocCommands, ACutInDesignDeletesWhatItCopied) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* a = add(page, "Box", "A");
  UIObject* b = add(page, "Box", "B");
  UIObject* keep = add(page, "Box", "C");
  for (UIObject* o : {a, b}) {
    static_cast<FormObj*>(o)->formFlags |= kFORemovable;
    select(o);
  }
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  EXPECT_EQ(0, FMformCommand(d, 30651, 0));
  EXPECT_EQ((std::vector<UIObject*>{keep}), children(page));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(FMclipboardFormat(1)));
  CloseClipboard();
}

// The Delete key and Select All of a design window with no text being edited: Delete removes
// the selected object only and leaves the clipboard alone; Select All takes every object of the
// page shown and none of another page.
TEST_F(DocCommands, DeleteAndSelectAllInADesignWindow) {
  UIManager* d = windowed();
  FormMgr* f = FMrecord(d);
  ASSERT_TRUE(f);
  UIObject* page = FormPageAdd(d);
  UIObject* other = FormPageAdd(d);
  UIObject* a = add(page, "Box", "A");
  UIObject* b = add(page, "Box", "B");
  UIObject* elsewhere = add(other, "Box", "Elsewhere");
  FormPageGoto(d, FormPageByObject(d, page));
  auto selectedNow = [&](UIObject* o) { return (static_cast<FormObj*>(o)->selectState & kFOSelSelected) != 0; };
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(mem), "kept", 5);
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();

  // Nothing selected: the command and the key change nothing.
  EXPECT_EQ(0, FMformCommand(d, 30654, 0));
  SendMessageA(d->window, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ((std::vector<UIObject*>{a, b}), children(page));

  FOBSelect(a, 1);
  SendMessageA(d->window, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ((std::vector<UIObject*>{b}), children(page));
  EXPECT_EQ((std::vector<UIObject*>{elsewhere}), children(other));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(FMclipboardFormat(1))) << "a deletion copies nothing";
  HANDLE text = GetClipboardData(CF_TEXT);
  EXPECT_STREQ("kept", text ? static_cast<const char*>(GlobalLock(text)) : "");
  if (text) GlobalUnlock(text);
  CloseClipboard();

  UIObject* c = add(page, "Box", "C");
  SendMessageA(d->window, WM_COMMAND, 30658, 0);
  EXPECT_TRUE(selectedNow(b));
  EXPECT_TRUE(selectedNow(c));
  EXPECT_FALSE(selectedNow(elsewhere)) << "another page's object";
  EXPECT_EQ(2, f->selectionCount);
  // Delete takes the whole selection.
  EXPECT_EQ(0, FMformCommand(d, 30654, 0));
  EXPECT_TRUE(children(page).empty());
  EXPECT_EQ((std::vector<UIObject*>{elsewhere}), children(other));
}

TEST_F(DocCommands, AModuleWithSyntaxErrorsIsSavedAnywayWithAStatusText) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "layoutrt_doccommands\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  UIManager* d = newDocument();
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->owner = desk->window();
  UIObject* page = add(d, "Page", "Page1");
  UIObject* box = add(page, "Box", "Box1");
  ASSERT_EQ(0, dsvtNewSource(box, 0, "open", "method open(var eventInfo Event) x := endMethod"));
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType = 1;
  FMsetDocumentPath(d, (dir + "Broken").c_str(), (dir + "Broken").c_str());
  desk->clearLog();
  ClearErrorStack(app);
  EXPECT_EQ(0, FMwriteModule(d, ".fsl", 1));
  EXPECT_EQ((std::vector<std::string>{"0:Kelscript syntax errors detected.  Saving anyway."}), statusTexts());
  DeleteFileA((dir + "Broken.fsl").c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST_F(DocCommands, AQuickReportNeedsADesktopAndATableAndANewReportTakesItsDataModel) {
  EXPECT_EQ(33026, NewKelReport(nullptr, 1));
  HWND stranger = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  windows.push_back(stranger);
  EXPECT_EQ(33026, NewKelReport(stranger, 1)) << "a window outside any desktop";
  UIManager* out = nullptr;
  EXPECT_EQ(33026, NewKelReport(desk->window(), 0x7777, &out)) << "an object that names no table";
  EXPECT_FALSE(out);
  // A report made from a description owns the description's data model.
  FMnewDesignSpec spec{};
  spec.dataModel = FMnewTableLink("C:\\DATA\\orders");
  spec.layout.kind = 2;
  spec.layout.pageWidth = 12240;
  spec.layout.pageHeight = 15840;
  spec.layout.printable = LongRect{720, 720, 12240 - 720, 15840 - 720};
  UIManager* report = CreateDesignManager(desk->window(), nullptr, 0, 2, 2, &spec, nullptr);
  ASSERT_TRUE(report);
  docs.push_back(report);
  FormMgr* f = FMrecord(report);
  EXPECT_EQ(spec.dataModel, f->dataModel);
  EXPECT_EQ(f, f->dataModel->owner);
  EXPECT_EQ(static_cast<FormDocument*>(static_cast<UIObject*>(report))->session, f->dataModel->session);
  EXPECT_EQ(12240 - 720, f->printable.right);
}

}  // namespace doccommands_test
