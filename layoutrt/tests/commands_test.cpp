// The document's commands: paging, page views, the last mouse position, the refused switches
// between modes, the states of the menu entries and the help topics of commands.
#include <cstdint>
#include <string>

#include "docfixture.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "kelrun/ui/events.h"
#include "objsvc/methods.h"
#include "layoutrt/commands.h"
#include "maker/menuflags.h"

namespace commands_test {

// What the document's error method was handed in run mode: the event's code and reason, and
// the text of the newest entry on the stack while the method ran.
struct ErrorEvent {
  int reason = -1, code = 0;
  std::string text;
};
ErrorEvent gEvent;
void documentError(UIObject*, void* event) {
  const auto* e = static_cast<const kelBasicEvent*>(event);
  gEvent.reason = e->reason;
  gEvent.code = e->errorCode;
  APInfo* app = AppGetInfo();
  LPSTR text = nullptr;
  if (app->errorStack.count > 0) GetErrorStack(app, app->errorStack.count - 1, nullptr, nullptr, &text, nullptr);
  gEvent.text = text ? text : "";
}

class Commands : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    app->errorStack.flags |= ERRSTACK_SILENT;
    CleanupMenuFlags();
  }
  void TearDown() override {
    app->errorStack.flags &= ~ERRSTACK_SILENT;
    CleanupMenuFlags();
    DocFileBase::TearDown();
  }
  // A form of n pages, each 8.5 by 11 inches unless given.
  UIManager* pagedForm(int n, std::int32_t height = 15840) {
    UIManager* d = newDocument();
    for (int i = 0; i < n; ++i) {
      UIObject* page = FormPageAdd(d);
      page->height = height;
    }
    return d;
  }
  static int command(UIManager* d, std::uint32_t id, std::intptr_t lParam = 0) { return FMformCommand(d, id, lParam); }
  static bool disabled(UINT id) { return (GetMenuFlag(id) & kFMMenuDisabled) == kFMMenuDisabled; }
  static bool marked(UINT id) { return (GetMenuFlag(id) & (kFMMenuChecked | kFMMenuChosen)) != 0; }
};

TEST_F(Commands, PagingPageViewsAndTheLastMousePosition) {
  UIManager* d = pagedForm(3);
  struct Step {
    std::uint32_t id;
    int page;
  };
  for (const Step& s : {Step{7452, 3}, Step{7453, 3}, Step{7454, 2}, Step{7451, 1}, Step{7454, 1}, Step{7453, 2}}) {
    EXPECT_EQ(0, command(d, s.id)) << s.id;
    EXPECT_EQ(s.page, FormPageCurrent(d)) << "after " << s.id;
  }
  FormMgr* f = FMrecord(d);
  command(d, 7456);
  EXPECT_EQ(kFMDispStacked, f->displayFlags & (kFMDispStacked | kFMDispHorizontal));
  command(d, 7457);
  EXPECT_EQ(kFMDispHorizontal, f->displayFlags & (kFMDispStacked | kFMDispHorizontal));
  command(d, 7458);
  EXPECT_EQ(0u, f->displayFlags & (kFMDispStacked | kFMDispHorizontal));
  // 2501 answers 1 with the last mouse position.
  f->lastMouse = LongPoint{2160, 4320};
  LongPoint at{};
  EXPECT_EQ(1, command(d, 2501, reinterpret_cast<std::intptr_t>(&at)));
  EXPECT_EQ(2160, at.x);
  EXPECT_EQ(4320, at.y);
  EXPECT_EQ(0, command(d, 7101));
  // Zoom through its commands.
  command(d, 7305);
  EXPECT_EQ(2, f->zoom);
  EXPECT_EQ(4096, f->zoomScale);
}

TEST_F(Commands, TheModeSwitchRefusesDeliveredAndScriptLoadedDocuments) {
  UIManager* d = pagedForm(1);
  FormMgr* f = FMrecord(d);
  EXPECT_EQ(0, command(d, 7400, 1)) << "with lParam in design mode: nothing";
  EXPECT_EQ(0u, f->runState & kFMRunMode);
  f->runState |= kFMRunMode;
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentFlags |= kFMDelivered;
  // In run mode the outermost close hands the newest entry to the document's error method
  // (no object is active) and clears the stack.
  UIClassInfo* form = FindUIClassInfo("Form");
  DsvtHandler* saved = form->baseMethods;
  DsvtHandler handlers[kDsvtBuiltIns] = {};
  for (int i = 0; i < kDsvtBuiltIns; ++i) handlers[i] = saved ? saved[i] : DsvtHandler{};
  handlers[28] = DsvtNativeHandlerOf(documentError);
  form->baseMethods = handlers;
  ClearErrorStack(app);
  gEvent = {};
  EXPECT_EQ(0, command(d, 7400));
  EXPECT_EQ(33871, gEvent.code);
  EXPECT_EQ(2, gEvent.reason) << "a warning";
  EXPECT_EQ("Cannot modify this document.", gEvent.text);
  EXPECT_EQ(0, app->errorStack.count);
  EXPECT_TRUE(f->runState & kFMRunMode) << "it stays in run mode";
  f->runState |= 0x10;  // opened by a script
  gEvent = {};
  command(d, 7400);
  EXPECT_EQ(34870, gEvent.code);
  form->baseMethods = saved;
}

TEST_F(Commands, MenuStatesFollowPagesZoomGridAndSelection) {
  // One page: paging is off; three pages: the ends are off on the first and on the last page.
  UIManager* one = pagedForm(1);
  FMupdateMenus(one, nullptr);
  for (UINT id : {7451u, 7452u, 7453u, 7454u, 7455u}) EXPECT_TRUE(disabled(id)) << id;
  UIManager* three = pagedForm(3);
  FormPageGoto(three, 1);
  FMupdateMenus(three, nullptr);
  EXPECT_TRUE(disabled(7451) && disabled(7454));
  EXPECT_FALSE(disabled(7452) || disabled(7453) || disabled(7455));
  FormPageGoto(three, 3);
  FMupdateMenus(three, nullptr);
  EXPECT_TRUE(disabled(7452) && disabled(7453));
  EXPECT_FALSE(disabled(7451) || disabled(7454));
  EXPECT_TRUE(marked(7458)) << "no page view set";
  // Zoom: the current one marked; pages 70 inches tall leave Fit Height and Best Fit off.
  UIManager* tall = pagedForm(1, 70 * 1440);
  FMzoom(tall, 1);
  FMupdateMenus(tall, nullptr);
  EXPECT_TRUE(marked(7304));
  EXPECT_FALSE(marked(7303));
  EXPECT_TRUE(disabled(7307));
  EXPECT_TRUE(disabled(7308));
  EXPECT_FALSE(disabled(7306));
  FMzoom(one, 0);
  FMupdateMenus(one, nullptr);
  EXPECT_FALSE(disabled(7307) || disabled(7308) || disabled(7306));
  // The grid's entries and the clipboard's: nothing selected, then two boxes.
  FormMgr* f = FMrecord(one);
  f->displayFlags |= kFMDispShowGrid;
  f->displayFlags &= ~kFMDispSnap;
  UIObject* page = FormPageNth(one, 1);
  UIObject* a = add(page, "Box", "A");
  UIObject* b = add(page, "Box", "B");
  FMupdateMenus(one, nullptr);
  EXPECT_TRUE(marked(7317));
  EXPECT_FALSE(marked(7300));
  for (UINT id : {30651u, 30652u, 30654u}) EXPECT_TRUE(disabled(id)) << id;
  EXPECT_FALSE(disabled(30658)) << "select all in design mode";
  EXPECT_FALSE(disabled(30620)) << "save in design mode";
  static_cast<FormObj*>(a)->selectState |= 0x1;
  static_cast<FormObj*>(b)->selectState |= 0x1;
  FMupdateMenus(one, nullptr);
  for (UINT id : {30651u, 30652u, 30654u}) EXPECT_FALSE(disabled(id)) << id;
  // Outside design mode: save off, View Data marked.
  f->runState |= kFMRunMode;
  FMupdateMenus(one, nullptr);
  EXPECT_TRUE(disabled(30620));
  EXPECT_TRUE(marked(7410));
  EXPECT_TRUE(disabled(30658)) << "select all needs a field or memo view";
  f->runState &= ~kFMRunMode;
}

TEST_F(Commands, HelpTopicsOfCommandsAndDocuments) {
  UIManager* form = newDocument();
  UIManager* report = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  docs.push_back(report);
  struct Topic {
    UIManager* d;
    std::uint32_t command;
    int topic;
  };
  for (const Topic& t : {Topic{form, 0, 1105}, Topic{report, 0, 1338}, Topic{form, 7305, 1121}, Topic{form, 7453, 1122},
                         Topic{form, 7457, 1128}, Topic{form, 30652, 1014}, Topic{form, 30661, 1045},
                         Topic{report, 30661, 1282}, Topic{form, 7228, 1086}, Topic{form, 12345, 0}})
    EXPECT_EQ(t.topic, FMcommandHelpId(t.d, t.command)) << t.command;
  UIObject* page = FormPageAdd(form);
  UIObject* field = add(page, "Field", "F");
  static_cast<FormObj*>(field)->selectState |= 0x1;
  EXPECT_EQ(1374, FMcommandHelpId(form, 2505)) << "by the first selected object";
  // F1 on the document posts its type's topic to the desktop.
  static_cast<FormDocument*>(static_cast<UIObject*>(form))->owner = desk->window();
  MSG m;
  while (PeekMessageA(&m, desk->window(), WM_DOHELP, WM_DOHELP, PM_REMOVE)) {
  }
  FMhelpKey(form, 0, 0);
  ASSERT_TRUE(PeekMessageA(&m, desk->window(), WM_DOHELP, WM_DOHELP, PM_REMOVE));
  EXPECT_EQ(145, m.lParam) << "a form in design mode";
}
}  // namespace commands_test
