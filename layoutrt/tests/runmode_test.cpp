// Errors in run mode: the first entry of the stack reaches the active object's error method as
// an event (reason 1 error, 2 warning) and the stack is not shown; a second error while the
// dialog is up is cleared; cancelling run mode posts the mode switch once.
#include <vector>

#include "coresvc/errstack.h"
#include "docfixture.h"
#include "kelrun/ui/events.h"
#include "objsvc/methods.h"
#include "uidriver/uidriver.h"

namespace runmode_test {

struct Seen {
  std::uint32_t target;
  int reason, code;
  LONG stacked;
};
std::vector<Seen> gSeen;
void boxError(UIObject* o, void* event) {
  const auto* e = static_cast<const kelBasicEvent*>(event);
  const int reason = e->reason, code = e->errorCode;
  gSeen.push_back({UIOhandle(o), reason, code, AppGetInfo()->errorStack.count});
}

class RunErrors : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    boxClass = FindUIClassInfo("Box");
    saved = boxClass->baseMethods;
    for (int i = 0; i < kDsvtBuiltIns; ++i) handlers[i] = saved ? saved[i] : DsvtHandler{};
    handlers[28] = DsvtNativeHandlerOf(boxError);
    boxClass->baseMethods = handlers;
    d = newDocument();
    box = add(add(d, "Page", "Page1"), "Box", "Box1");
    f = FMrecord(d);
    f->runState |= kFMRunMode;
    f->documentFlags &= ~kFMDocDesign;
    d->window = desk->window();
    gSeen.clear();
    ClearErrorStack(app);
  }
  void TearDown() override {
    boxClass->baseMethods = saved;
    DocFileBase::TearDown();
  }
  UIClassInfo* boxClass = nullptr;
  DsvtHandler* saved = nullptr;
  DsvtHandler handlers[kDsvtBuiltIns] = {};
  UIManager* d = nullptr;
  UIObject* box = nullptr;
  FormMgr* f = nullptr;
};

TEST_F(RunErrors, TheActiveObjectsErrorMethodGetsTheEvent) {
  f->activeObject = box;
  const struct {
    int code, errorFlag, reason;
  } cases[] = {{33855, 1, 1}, {33858, 0, 2}};
  for (const auto& c : cases) {
    gSeen.clear();
    FMerror(d, nullptr, c.code, c.errorFlag);
    ASSERT_EQ(1u, gSeen.size());
    EXPECT_EQ(UIOhandle(box), gSeen[0].target);
    EXPECT_EQ(c.reason, gSeen[0].reason);
    EXPECT_EQ(c.code, gSeen[0].code);
    EXPECT_EQ(1, gSeen[0].stacked);       // the entry is there while the method runs
    EXPECT_EQ(0, app->errorStack.count);  // and gone afterwards, never shown
  }
  // Inside a bracket the event waits for the outermost close.
  gSeen.clear();
  FMopenErrors(d);
  FMerror(d, nullptr, 33855, 1);
  FMlogError(d, 33857, 1);
  EXPECT_TRUE(gSeen.empty());
  FMcloseErrors(d);
  ASSERT_EQ(1u, gSeen.size());
  EXPECT_EQ(2, gSeen[0].stacked);
}

TEST_F(RunErrors, TheDocumentShowsTheErrorWithNoDesignButton) {
  // No active object: the document's own error method, whose default shows the stack with OK
  // and Cancel; a running form offers no way into its design.
  namespace ui = vrplat::uidriver;
  ui::TakeDialogLog();
  bool designShown = true;
  ui::AddDialogRule({"", 24900},
                    {ui::Run([&](HWND dialog) { designShown = IsWindowVisible(GetDlgItem(dialog, 24905)) != FALSE; }),
                     ui::PressButton(IDOK)},
                    true);
  MSG m{};
  while (PeekMessageA(&m, desk->window(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) {}
  FMerror(d, nullptr, 33855, 1);
  EXPECT_EQ(1u, ui::TakeDialogLog().size());
  EXPECT_FALSE(designShown);
  EXPECT_TRUE(gSeen.empty());
  EXPECT_EQ(0u, f->errorState & (kFMErrStoppedByError | kFMErrCancelPending | kFMErrShowing)) << "still running";
  EXPECT_FALSE(PeekMessageA(&m, desk->window(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(0, app->errorStack.count);
  ui::ClearDialogRules();
}

TEST_F(RunErrors, ASecondErrorWhileTheDialogShowsIsCleared) {
  // No active object: the document's own error method, whose default shows the stack once.
  f->errorState |= kFMErrShowing;
  FMerror(d, nullptr, 33855, 1);
  EXPECT_TRUE(gSeen.empty());
  EXPECT_EQ(0, app->errorStack.count);
  EXPECT_EQ(kFMErrShowing, f->errorState & kFMErrShowing);
}

TEST_F(RunErrors, CancellingRunModePostsTheModeSwitchOnce) {
  MSG m{};
  while (PeekMessageA(&m, desk->window(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) {}
  FMcancelRunMode(d);
  FMcancelRunMode(d);
  EXPECT_EQ(kFMErrCancelPending, f->errorState & kFMErrCancelPending);
  EXPECT_EQ(1u, DsvtDocumentOf(d)->runFlags & 0x1);  // built-in handlers only meanwhile
  int posted = 0;
  while (PeekMessageA(&m, desk->window(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    EXPECT_EQ(7400u, LOWORD(m.wParam));
    EXPECT_EQ(1, m.lParam);
    ++posted;
  }
  EXPECT_EQ(1, posted);
  // In design mode there is nothing to cancel.
  UIManager* design = newDocument();
  design->window = desk->window();
  FMcancelRunMode(design);
  EXPECT_EQ(0u, FMrecord(design)->errorState & kFMErrCancelPending);
  EXPECT_FALSE(PeekMessageA(&m, desk->window(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
  kelErrorEvent e;
  NewErrorEvent(&e);
  EXPECT_EQ(0, FMeventFailed(nullptr, &e));
  e.errorCode = 33855;
  EXPECT_EQ(1, FMeventFailed(nullptr, &e));
  kelEventDestruct(&e);
}

}  // namespace runmode_test
