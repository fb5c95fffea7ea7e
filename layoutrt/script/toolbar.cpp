// The Toolbar methods: a Toolbar value designates one of the desktop's toolbars by its id; each
// method turns the id back into the toolbar's name and asks the desktop, by name, to act
// (WM_SCRIPTTOOLBAR). A toolbar the desktop no longer knows fails the method quietly.
#include <cstdint>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "deskproto/messages.h"
#include "deskproto/scripttoolbar.h"
#include "displayint.h"
#include "scriptargs.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/toolbar.h"
#include "win32/user.h"

namespace lrtoolbar {
using namespace layoutrt::display;
using namespace deskproto;
using A = kelDatum* const*;
using D = kelDatum;

// Carries out the script methods of Toolbar values by sending the desktop window synchronous
// requests. A method that acts on a toolbar typically gives its result a false or zero value
// first, converts its arguments, finds the toolbar's name and sends a record through ask. Its
// return value is 1 even when it gives up early, so failure shows in the result or as a raised
// error. What lasts between calls is in the value: toolbarId, the attached bit that says the id is
// in use, and the created bit that remove consults.
constexpr char kStandard[] = "Standard";

// A name buffer of one operation.
struct Name {
  // One byte more than the longest name, for the terminator.
  char text[kToolbarNameMax + 1] = {};
};

// SendMessageA returns only after the desktop has handled the request, which is why records may
// point at the caller's locals. Without a desktop window the reply is 0, the same as a refusal.
LRESULT ask(WPARAM code, const void* record) {
  HWND desktop = desktopWindow();
  return desktop ? SendMessageA(desktop, WM_SCRIPTTOOLBAR, code, reinterpret_cast<LPARAM>(record)) : 0;
}

// The name of the toolbar with the id; false when the desktop knows none.
bool nameFromId(std::uint32_t id, Name& name) {
  NameFromId record{name.text, &id, std::uint32_t(sizeof name.text)};
  // A reply alone is not enough: an empty name also counts as not found.
  return ask(kToolbarNameFromId, &record) != 0 && name.text[0];
}
bool idFromName(const char* name, std::uint32_t& id) {
  IdFromName record{name, &id};
  return ask(kToolbarIdFromName, &record) != 0;
}
// The designated toolbar's name; false when the value is not attached or the id is gone.
bool attachedName(kelToolbar* t, Name& name) { return (t->bits & kelToolbarAttached) && nameFromId(t->toolbarId, name); }

using lrscriptargs::raiseConversion;

// The result, False (or 0) until the method sets it; one that cannot take the class raises.
void prepare(D* r, unsigned classId) {
  if (!r) return;
  // An AnyType result is accepted and takes the wanted class in the retype below.
  if (r->classId != classId && r->classId != kelClassAnyType) raiseConversion(r->classId, classId);
  kelRetype(r, classId);
  kelAssignLong(r, 0);
}
int set(D* r, std::int32_t value) {
  // A null result means the caller wants none; the method has still done its work.
  if (r) kelAssignLong(r, value);
  return 1;
}

// Arguments converted to their class: an unassigned one raises 34832, one that cannot be
// converted the conversion error; a blank one converts to nothing (false).
using lrscriptargs::assignedArg;
bool smallArg(D* arg, std::int16_t& out) { return lrscriptargs::convertedArg<kelInitSmallInt, kelSmallInt>(arg, out); }
bool textArg(D* arg, std::string& out) {
  D* v = assignedArg(arg);
  // A blank argument leaves out as it was, and the caller gives up with its prepared result.
  if (kelIsBlank(v)) return false;
  kelScratchString scratch;
  D* s = kelAsString(v, &scratch);
  if (!s) raiseConversion(v->classId, kelClassString);
  // Copied while scratch still lives, since the converted text may be held there.
  out = kelTextOf(s);
  return true;
}

// ---- the operations on the value's toolbar ----------------------------------------------------

bool attachByName(kelToolbar* t, const char* name) {
  std::uint32_t id = 0;
  if (idFromName(name, id)) {
    t->toolbarId = id;
    t->bits |= kelToolbarAttached;
  } else {
    // A failed attach also ends an earlier attachment: the old id stays in toolbarId but no longer
    // counts. The created bit is not touched.
    t->bits = std::uint8_t(t->bits & ~kelToolbarAttached);
  }
  return (t->bits & kelToolbarAttached) != 0;
}
bool detach(kelToolbar* t) {
  // Read before the clearing, because the answer is whether the value was attached. A value with
  // only the created bit loses that bit and still answers false.
  const bool was = (t->bits & kelToolbarAttached) != 0;
  if (was) kelClear(t);
  t->bits = std::uint8_t(t->bits & ~(kelToolbarAttached | kelToolbarCreated));
  return was;
}
// A name cut to what a request carries.
std::string carried(std::string name) {
  // Keeps a name within Name::text; create relies on this when it copies into its buffer.
  if (name.size() > kToolbarNameMax) name.resize(kToolbarNameMax);
  return name;
}

// ---- the methods --------------------------------------------------------------------------------

int attach(int, A a, D* r) {
  prepare(r, kelClassLogical);
  kelToolbar* t = kelToolbarOf(a[0]);
  std::string name;
  if (!textArg(a[1], name)) return 1;
  return set(r, attachByName(t, carried(name).c_str()));
}
int unAttach(int, A a, D* r) {
  prepare(r, kelClassLogical);
  return set(r, detach(kelToolbarOf(a[0])));
}
int create(int n, A a, D* r) {
  prepare(r, kelClassLogical);
  kelToolbar* t = kelToolbarOf(a[0]);
  std::string name, parent;
  if (!textArg(a[1], name)) return 1;
  if (n > 2 && !textArg(a[2], parent)) return 1;
  name = carried(name);
  Name buffer;
  // The size plus one takes the terminator along; after carried, that is at most kToolbarNameMax +
  // 1 bytes, exactly the buffer's size.
  std::memcpy(buffer.text, name.c_str(), name.size() + 1);
  if (!ask(kToolbarCreate, buffer.text)) return 1;
  // Set before attaching, so the value remembers the creation even if the lookup by name then
  // fails.
  t->bits |= kelToolbarCreated;
  return set(r, attachByName(t, name.c_str()));
}
int createTabbed(int, A a, D* r) {
  prepare(r, kelClassLogical);
  kelToolbarOf(a[0]);
  std::string name;
  if (!textArg(a[1], name)) return 1;
  return set(r, 1);
}
int remove(int, A a, D* r) {
  prepare(r, kelClassLogical);
  kelToolbar* t = kelToolbarOf(a[0]);
  Name name;
  // The attached bit is not asked for here, because a value with only the created bit may pass the
  // next test as well.
  if (!nameFromId(t->toolbarId, name)) return 1;
  const bool created = (t->bits & kelToolbarCreated) != 0;
  const bool attached = (t->bits & kelToolbarAttached) != 0;
  // A value that is merely attached can remove other toolbars but not the one named Standard; one
  // with the created bit can remove whichever its id names. The comparison is case-sensitive.
  if (!(created || (attached && std::strcmp(name.text, kStandard) != 0))) return 1;
  ask(kToolbarHide, name.text);
  if (!ask(kToolbarDelete, name.text)) return 1;
  // Reached only after the desktop has deleted the toolbar; on a refusal the value keeps its id
  // and bits.
  detach(t);
  return set(r, 1);
}
int enumToolbarNames(int, A a, D*) {
  kelClearErrorStack();
  D* names = a[0] ? kelResolveOperand(a[0]) : nullptr;
  if (!names || names->classId != kelClassArray) kelValueInternalError(34818, "keltoolbar", __LINE__);
  // Emptied before the desktop is asked, so a failed count leaves an empty array rather than old
  // names.
  kelArrayClearElements(names);
  std::int32_t count = 0;
  if (!ask(kToolbarCount, &count)) return 1;
  for (std::int32_t i = 0; i < count; ++i) {
    Name name;
    NameFromIndex record{&i, name.text, std::uint32_t(sizeof name.text)};
    // An index that gives no name is passed over, so the array can end up shorter than count.
    if (!ask(kToolbarNameAt, &record)) continue;
    kelAnnn text;
    kelInitString(&text);
    kelAssignString(&text, name.text);
    try {
      kelArrayAddLast(names, &text);
    } catch (...) {
      // The text is released by hand, so a failing append must free it before the exception goes
      // on.
      kelDestroy(&text);
      throw;
    }
    kelDestroy(&text);
  }
  return 1;
}
int setState(int, A a, D* r) {
  prepare(r, kelClassLogical);
  kelToolbar* t = kelToolbarOf(a[0]);
  std::int16_t state = 0;
  // The argument is converted first, so an unassigned state raises even when the value is not
  // attached.
  if (!smallArg(a[1], state) || !(t->bits & kelToolbarAttached)) return 1;
  switch (state) {
    case kToolbarTop:
    case kToolbarLeft:
    case kToolbarFloatUpright:
    case kToolbarFloatLying:
    case kToolbarBottom:
    case kToolbarRight: break;
    default: return 1;  // nothing is asked for a state the desktop does not know
  }
  Name name;
  if (!nameFromId(t->toolbarId, name)) return 1;
  // Widened because the record carries a pointer to a 32-bit number, not the 16-bit argument.
  const std::int32_t code = state;
  ToolbarPlace record{&code, name.text};
  return set(r, ask(kToolbarSetState, &record) != 0);
}
int getState(int, A a, D* r) {
  prepare(r, kelClassSmallInt);
  Name name;
  if (!attachedName(kelToolbarOf(a[0]), name)) return 1;
  std::int32_t state = 0;
  ToolbarQuery record{&state, name.text};
  ask(kToolbarGetState, &record);
  // Stays 0 if the desktop writes no state, the same answer as for a value that is not attached.
  return set(r, state);
}
int setPosition(int, A a, D* r) {
  prepare(r, kelClassLogical);
  kelToolbar* t = kelToolbarOf(a[0]);
  if (!(t->bits & kelToolbarAttached)) return 1;
  std::int16_t x = 0, y = 0;
  if (!smallArg(a[1], x) || !smallArg(a[2], y)) return 1;
  Name name;
  if (!nameFromId(t->toolbarId, name)) return 1;
  // Horizontal first, then vertical; getPosition reads its pair in the same order.
  const std::int32_t at[2] = {x, y};
  ToolbarPlace record{at, name.text};
  ask(kToolbarFloatAt, &record);
  return set(r, 1);
}
int getPosition(int, A a, D* r) {
  prepare(r, kelClassLogical);
  Name name;
  if (!attachedName(kelToolbarOf(a[0]), name)) return 1;
  std::int32_t at[2] = {0, 0};
  ToolbarQuery record{at, name.text};
  ask(kToolbarGetPosition, &record);
  // at[0] goes to the first argument and at[1] to the second, each becoming a LongInt. When the
  // method gives up earlier, the caller's variables keep their values.
  for (int i = 0; i < 2; ++i) {
    D* out = a[1 + i] ? kelResolve(a[1 + i]) : nullptr;
    if (!out) continue;
    kelRetype(out, kelClassLongInt);
    kelAssignLong(out, at[i]);
  }
  return set(r, 1);
}
// One body serves both show and hide; the template argument picks the request.
template <bool Show>
int showOrHide(int, A a, D* r) {
  prepare(r, kelClassLogical);
  kelToolbar* t = kelToolbarOf(a[0]);
  if (!(t->bits & kelToolbarAttached)) return 1;
  Name name;
  if (nameFromId(t->toolbarId, name)) ask(Show ? kToolbarShow : kToolbarHide, name.text);
  return set(r, 1);
}
int isVisible(int, A a, D* r) {
  kelClearErrorStack();
  prepare(r, kelClassLogical);
  Name name;
  if (!attachedName(kelToolbarOf(a[0]), name)) return 1;
  std::int32_t visible = 0;
  ToolbarQuery record{&visible, name.text};
  ask(kToolbarIsVisible, &record);
  return set(r, visible != 0);
}
int addButton(int n, A a, D* r) {
  prepare(r, kelClassLogical);
  kelToolbar* t = kelToolbarOf(a[0]);
  std::string help, status;
  if (!textArg(a[5], help)) return 1;
  // n counts the Toolbar value itself: with 7 the status text is in a[6], with 6 the help text in
  // a[5] is the last and serves as both.
  if (n > 6) {
    if (!textArg(a[6], status)) return 1;
  } else {
    status = help;
  }
  std::int16_t cluster = 0, kind = 0, command = 0;
  if (!smallArg(a[1], cluster) || !smallArg(a[3], command) || !smallArg(a[2], kind)) return 1;
  D* picture = a[4] ? kelResolveOperand(a[4]) : nullptr;
  // The item borrows the characters of help and status, so neither string may change before the
  // request is sent.
  ScriptToolbarItem item{nullptr, cluster, 0, kind, 0, help.c_str(), status.c_str()};
  WPARAM code = kToolbarAddImage;
  // A Graphic sends its picture record; anything else is converted to a bitmap number and sent
  // under the other request code.
  if (picture && picture->classId == kelClassGraphic) {
    D* v = assignedArg(picture);
    void* record = kelIsBlank(v) ? nullptr : kelGraphicRecordOf(static_cast<kelGraphic*>(v));
    if (!record) return 1;
    item.command = command;  // sign-extended
    item.picture = reinterpret_cast<std::uintptr_t>(record);
    code = kToolbarAddPicture;
  } else {
    std::int16_t bitmap = 0;
    if (!smallArg(picture, bitmap)) return 1;
    // Taken as unsigned, unlike in the picture branch: a command of -1 becomes 65535 here.
    item.command = std::uint16_t(command);
    // The number travels in the field that otherwise holds a record's address, so code must match
    // the branch taken.
    item.picture = std::uintptr_t(std::uint16_t(bitmap));
  }
  Name name;
  // Tested last, so bad arguments raise even on a value that is not attached.
  if (!attachedName(t, name)) return 1;
  item.name = name.text;
  return set(r, ask(code, &item) != 0);
}
int removeButton(int, A a, D* r) {
  prepare(r, kelClassLogical);
  kelToolbar* t = kelToolbarOf(a[0]);
  if (!(t->bits & kelToolbarAttached)) return 1;
  std::int16_t cluster = 0, index = 0;
  if (!smallArg(a[1], cluster) || !smallArg(a[2], index)) return 1;
  Name name;
  LRESULT reply = 0;
  if (nameFromId(t->toolbarId, name)) {
    // This record holds the name itself rather than a pointer to it, hence the copy with its
    // terminator.
    ItemAtIndex record{cluster, index, {}};
    std::memcpy(record.name, name.text, std::strlen(name.text) + 1);
    reply = ask(kToolbarRemoveAt, &record);
  }
  return set(r, reply >= 0);
}
int empty(int, A a, D* r) {
  prepare(r, kelClassLogical);
  Name name;
  if (!attachedName(kelToolbarOf(a[0]), name)) return 1;
  if (!ask(kToolbarEmpty, name.text)) return 1;
  // Only after the desktop has emptied the Standard toolbar is the run environment's inhibited
  // flag set; other toolbars leave it alone.
  if (std::strcmp(name.text, kStandard) == 0) kelexec::kelSetToolbarInhibited(kelexec::kelRunEnvironment(), 1);
  return set(r, 1);
}
int unAssign(int, A a, D*) {
  kelClearErrorStack();
  // Works on the value alone: no request is sent, so the desktop's toolbar stays.
  kelClear(kelToolbarOf(a[0]));
  return 1;
}
int isFixedType(int, A, D* r) {
  kelClearErrorStack();
  if (r) {
    kelRetype(r, kelClassLogical);
    kelAssignLong(r, 1);
  }
  return 1;
}
int dataType(int, A a, D* r) {
  kelClearErrorStack();
  kelToolbarOf(a[0]);
  if (!r) return 1;
  if (r->classId != kelClassString && r->classId != kelClassAnyType) raiseConversion(kelClassString, r->classId);
  kelRetype(r, kelClassString);
  const char* name = kelGetClassNameOf(kelClassToolbar);
  kelAssignString(r, name ? name : "Toolbar");
  return 1;
}
int isAssigned(int, A a, D* r) {
  kelClearErrorStack();
  kelToolbar* t = kelToolbarOf(a[0]);
  if (r) {
    kelRetype(r, kelClassLogical);
    // Either bit is enough, so a toolbar created but not attached counts as assigned.
    kelAssignLong(r, (t->bits & (kelToolbarAttached | kelToolbarCreated)) != 0);
  }
  return 1;
}

constexpr std::uint8_t T = kelClassToolbar;
// Both create entries share one function, as do both addButton entries; the argument count tells
// the forms apart.
const kelRoutineBinding kBindings[] = {
    {T, 0, "attach", attach},
    {T, 1, "unAttach", unAttach},
    {T, 2, "create", create},
    {T, 3, "create", create},
    {T, 4, "createTabbed", createTabbed},
    {T, 5, "remove", remove},
    {T, 6, "enumToolbarNames", enumToolbarNames},
    {T, 7, "setState", setState},
    {T, 8, "getState", getState},
    {T, 9, "setPosition", setPosition},
    {T, 10, "getPosition", getPosition},
    {T, 11, "show", showOrHide<true>},
    {T, 12, "hide", showOrHide<false>},
    {T, 13, "isVisible", isVisible},
    {T, 14, "addButton", addButton},
    {T, 15, "RemoveButton", removeButton},
    {T, 16, "empty", empty},
    {T, 17, "unAssign", unAssign},
    {T, 18, "isFixedType", isFixedType},
    {T, 19, "DataType", dataType},
    {T, 20, "isAssigned", isAssigned},
    {T, 21, "addButton", addButton},
};
// Runs when the program or library is loaded, so no other code has to call it.
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace lrtoolbar
