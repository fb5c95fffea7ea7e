// What the run-mode tests share: a form with a page of boxes that take the focus, entered into
// run mode over the test desktop's window, and the events its boxes receive, recorded.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "docfixture.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"

namespace runfixture {

struct Seen {
  std::string object;
  std::uint32_t method;
  std::int32_t action;  // action events: the action code
  std::uint32_t flags;
  std::int32_t reason = 0;
};
inline std::vector<Seen>& seen() {
  static std::vector<Seen> v;
  return v;
}
// What a box does with an event after it is recorded (may set the error, move the focus ...).
inline std::function<void(UIObject*, kelBasicEvent*)>& reaction() {
  static std::function<void(UIObject*, kelBasicEvent*)> f;
  return f;
}
inline void record(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  char name[64] = {};
  UIOgetName(o, name);
  const std::uint32_t method = std::uint32_t(e->methodId), flags = e->eventFlags;
  const std::int32_t action = method == kEvAction ? reinterpret_cast<kelActionEvent*>(e)->actionId : 0;
  seen().push_back({name, method, action, flags, e->reason});
  if (reaction()) reaction()(o, e);
  // Actions, menus and keys go on to the containers as the box's own default does.
  if (method == kEvAction || method == kEvMenuAction || method == kEvKeyPhysical || method == kEvKeyChar)
    dsvtPass(o, e);
}

class RunForm : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    boxClass = FindUIClassInfo("Box");
    saved = boxClass->baseMethods;
    for (int i = 0; i < kDsvtBuiltIns; ++i) handlers[i] = saved ? saved[i] : DsvtHandler{};
    for (std::uint32_t e : {kEvCanArrive, kEvArrive, kEvSetFocus, kEvCanDepart, kEvRemoveFocus, kEvDepart, kEvAction,
                            kEvMenuAction, kEvKeyPhysical, kEvKeyChar})
      handlers[e] = DsvtNativeHandlerOf(record);
    boxClass->baseMethods = handlers;
    d = newDocument();
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType = 1;
    page = add(d, "Page", "Page1");
    a = box("A", 0, 0);
    b = box("B", 3000, 0);
    c = box("C", 0, 2000);
    f = FMrecord(d);
    // The document's own window, outside any mode until run() enters run mode.
    ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
    seen().clear();
    reaction() = nullptr;
    ClearErrorStack(app);
  }
  void TearDown() override {
    reaction() = nullptr;
    if (f && !(f->documentFlags & kFMDocDesign)) FDMexitDataMode(d, 1);
    boxClass->baseMethods = saved;
    DocFileBase::TearDown();
  }
  UIObject* box(const char* name, int x, int y, UIObject* in = nullptr) {
    UIObject* o = add(in ? in : page, "Box", name);
    o->left = x;
    o->top = y;
    o->width = 1000;
    o->height = 500;
    o->objectFlags |= kUIOVisible;
    o->modeBits |= kFDMAcceptsFocus;
    static_cast<FormObj*>(o)->formFlags |= kFOTabStop;
    return o;
  }
  // Enters run mode; the focus starts on the first box.
  void run() {
    ASSERT_EQ(0, FDMdataMode(d)) << lastMessage();
    seen().clear();
  }
  static std::vector<std::string> events(std::uint32_t method) {
    std::vector<std::string> out;
    for (const Seen& s : seen())
      if (s.method == method) out.push_back(s.object);
    return out;
  }
  UIClassInfo* boxClass = nullptr;
  DsvtHandler* saved = nullptr;
  DsvtHandler handlers[kDsvtBuiltIns] = {};
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  UIObject *a = nullptr, *b = nullptr, *c = nullptr;
  FormMgr* f = nullptr;
};

}  // namespace runfixture
