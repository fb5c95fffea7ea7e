// The window title and the menu bar of a Form value's document: setTitle and getTitle, with a
// Form and of the running form, and setMenu.
#include <cstring>
#include <string>

#include "displayint.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/menus.h"
#include "objsvc/props.h"

namespace lrdisplaytitle {
using namespace layoutrt::display;

constexpr std::size_t kTitleLimit = 78;  // characters a script's title may have
constexpr int kTitleRead = 126;          // characters of the frame window's text read back
constexpr int kErrStringTooLong = 35066;

// The document a title routine acts on and the window it titles: the Form value's (raising when
// it designates no open document), else the running form's.
struct Target {
  UIManager* document = nullptr;
  HWND frame = nullptr;
  bool keepsTitle = false;  // Form, Report and Library documents keep it in their environment
};
Target targetOf(kelDatum* const* a, bool withForm) {
  Target t;
  if (withForm) {
    kelDisplay* v = kelDisplayOf(a[0]);
    if (!v) kelexec::kelTFInternalError(34818, ".\\ui\\display", __LINE__);
    kelDisplay::checkOpen(v, 1);
    t.document = documentOf(v->scope);
    t.frame = t.document ? frameOf(t.document) : kelDisplay::frameOf(v);
    t.keepsTitle = v->classId == kelClassForm || v->classId == kelClassReport || v->classId == kelClassLibrary;
  } else {
    t.document = runningForm();
    t.frame = t.document ? frameOf(t.document) : nullptr;
    t.keepsTitle = true;
  }
  return t;
}

// setTitle(text): a text over the limit is refused with a warning and nothing changes. The
// document's environment keeps the title and the document takes it as its Title property,
// which titles its window; without a document the window's text is set.
template <bool WithForm>
int setTitle(int, kelDatum* const* a, kelDatum*) {
  const Target t = targetOf(a, WithForm);
  kelDatum* arg = a[WithForm ? 1 : 0];
  std::string text(kTitleLimit + 2, '\0');
  if (!arg || !kelArgToString(arg, text.data(), int(text.size()))) return 1;
  text.resize(std::strlen(text.c_str()));
  if (text.size() > kTitleLimit) {
    const std::int32_t limit = std::int32_t(kTitleLimit);
    kelexec::kelTFWarning(kelMsgClass, kErrStringTooLong, &limit);
    return 1;
  }
  if (!t.document) {
    if (t.frame && IsWindow(t.frame)) SetWindowTextA(t.frame, text.c_str());
    return 1;
  }
  if (!t.keepsTitle) return 1;
  if (DsvtDocumentInfo* info = DsvtDocumentOf(t.document))
    kelexec::kelSetEnvironmentTitle(info->environment, text.c_str());
  UIOputProperty(t.document, 197, const_cast<char*>(text.c_str()));
  return 1;
}

// getTitle(): the text of the document's frame window.
template <bool WithForm>
int getTitle(int, kelDatum* const* a, kelDatum* r) {
  const Target t = targetOf(a, WithForm);
  char text[kTitleRead + 1] = {};
  if (t.frame && IsWindow(t.frame)) GetWindowTextA(t.frame, text, int(sizeof text));
  if (r) {
    kelRetype(r, kelClassString);
    kelAssignString(r, text);
  }
  return 1;
}

// setMenu(menu): the Menu becomes the menu bar of the running document (a document in design
// mode keeps its own); a Menu without items is unassigned, one that cannot be built is refused.
int setMenu(int, kelDatum* const* a, kelDatum*) {
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v) kelexec::kelTFInternalError(34818, ".\\ui\\display", __LINE__);
  kelDisplay::checkOpen(v, 1);
  UIManager* document = documentOf(v->scope);
  if (!document || inDesign(document)) return 1;
  DsvtDocumentInfo* info = DsvtDocumentOf(document);
  if (!info) return 1;
  // A document without scripts gets its scripting environment now, to hold the menu bar.
  if (!info->environment) {
    kelexec::kelSavedEnv saved{};
    kelexec::kelSaveEnv(&saved);
    kelexec::kelInit(handleOf(document));
    if (!info->environment) info->environment = kelexec::kelNewEnvironment(handleOf(document));
    kelexec::kelRestoreEnv(&saved);
    if (!info->environment) return 1;
  }
  if (!kelMenuHasItems(a[1])) fail(34832);
  HMENU menu = kelBuildMenuBar(a[1]);
  if (!menu) {
    warn(33025);
    fail(34897);
  }
  kelexec::kelSetEnvironmentMenu(info->environment, menu);
  return 1;
}

constexpr std::uint8_t Fm = kelClassForm, Rp = kelClassReport;
const kelRoutineBinding kBindings[] = {
    {Fm, 35, "setTitle", setTitle<true>},
    {Fm, 36, "setTitle", setTitle<false>},
    {Fm, 37, "getTitle", getTitle<true>},
    {Fm, 38, "getTitle", getTitle<false>},
    {Fm, 39, "setMenu", setMenu},
    {Rp, 33, "setMenu", setMenu},
    {Rp, 34, "setTitle", setTitle<true>},
    {Rp, 35, "getTitle", getTitle<true>},
    {kelClassApplication, 3, "setTitle", setTitle<true>},
    {kelClassApplication, 4, "getTitle", getTitle<true>},
};
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace lrdisplaytitle
