// The desktop's settings for scripts: preferences by section and name (or their numbers), and the
// default style sheets of forms and reports.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "kelrun/DB/interpreter.h"
#include "sys/sysvalues.h"
#include "win32/file.h"
#include "win32/user.h"
#include "deskproto/messages.h"

namespace kelsys {

namespace krsettings {

using D = kelDatum;
using A = kelDatum* const*;

// Lets scripts read and change settings that the desktop keeps. Nothing is cached here: each
// procedure finds the desktop window again through desktop() and passes the request on through
// coresvc. Arguments arrive in a and the answer goes into r, where the setters put False first so
// that an early return already answers it. Paths that warn go on to leave(), which lets the
// interpreter turn the warning into a failure. The table at the end ties the procedures to their
// numbers and names.
constexpr UINT kMsgRefreshSettings = WM_REFRESHPROJECT;  // the desktop takes changed settings up

// The preference names by number, 1 to 36 (36 is the empty name).
const char* const kPreferenceNames[] = {
    "Properties", "ShowStartupExpert", "Title", "ExpertDefault", "Background", "Tile", "SaveOnExit",
    "RestoreDesktop", "SystemFont", "ScreenPageDesktopSize", "ScreenPageWidth", "ScreenPageHeight",
    "OpenFormInDesign", "OpenReportInDesign", "WarnOnDirectoryChange", "BitmapButtons", "AltKeypadCharacters",
    "ExpandableBranches", "ScrollBarsInForms", "HavingFun", "BlankIsZero", "RefreshRate", "SpeedBarState",
    "SpeedBarPos", "ExpertsOnCreate", "Level", "DeveloperMenu", "EnableBreak", "Query", "CreateAux", "SqlRunMode",
    "DefaultCheck", "SQLConstrained", "ProjectViewer", "OpenOnStartup", ""};
// Keeps the table in step with the bound 36 written out in preferencePart; a name added here needs
// both numbers changed.
static_assert(sizeof kPreferenceNames / sizeof kPreferenceNames[0] == 36);

// The stored handle can outlive its window, so IsWindow is asked on each call; callers see null
// for no desktop at all.
HWND desktop() {
  APInfo* app = AppGetInfo();
  HWND d = app ? app->hwndDesktop : nullptr;
  return d && IsWindow(d) ? d : nullptr;
}

// Pending errors (and trapped warnings) end the procedure.
void leave() {
  if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->failOrTrap();
}

// A section or key argument: its text, or the preference name its number gives. A number
// outside 1 to 36 warns 34952 and answers false.
bool preferencePart(D* arg, std::string* out) {
  // Text that starts with a number, after blanks and a sign, is taken as a number: "3" gives
  // "Title", and "12abc" gives "ScreenPageHeight" because strtol stops at the letters. "37" and
  // "-3" warn. "0" is not a position and stays as the text it was. On false, out is left
  // untouched.
  std::string text;
  if (!tryTextArg(arg, &text)) {
    kelScriptError e{kelMsgClass, 34837};
    e.classA = kelResolveOperand(arg)->classId;
    e.classB = kelClassString;
    kelRaise(e);
  }
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  const char* digits = p;
  if (*digits == '+' || *digits == '-') ++digits;
  if (std::isdigit(static_cast<unsigned char>(*digits))) {
    const long n = std::strtol(p, nullptr, 10);
    if (n != 0) {
      if (n < 1 || n > 36) {
        warn(34952);
        return false;
      }
      text = kPreferenceNames[n - 1];
    }
  }
  *out = text;
  return true;
}

// 35066 with the longest name, 260 characters.
[[noreturn]] void tooLong() {
  // The error call takes the address of the limit, so it needs a variable.
  std::int32_t limit = 260;
  if (const kelInterpreterHooks* h = keldb::kelInterpreter()) {
    h->error(kelMsgClass, 35066, &limit);
    h->failOrTrap();
  }
  // Reached when there is no interpreter or failOrTrap comes back; the function must not return to
  // its caller.
  kelScriptError e{kelMsgClass, 35066};
  kelRaise(e);
}

// The text is set before the blank mark, so the mark is the last change made to r.
void setBlank(D* r) {
  if (!r) return;
  setText(r, "");
  kelSetBlank(r);
}

int getDesktopPreference(int, A a, D* r) {
  std::string section, name;
  // A bad section stops the test before the name is looked at, so at most one 34952 comes ahead of
  // the 34818 below.
  const bool named = preferencePart(a[0], &section) && preferencePart(a[1], &name);
  HWND d = desktop();
  if (!named || !d) {
    warn(34818);
    setBlank(r);
    leave();
    return 1;
  }
  LPSTR value = coresvc::ReadDesktopSetting(d, section.c_str(), name.c_str());
  // No stored value gives a blank answer without a warning. "TRUE" or "false" in any case becomes
  // a logical, while "1" stays text.
  if (!value) {
    setBlank(r);
  } else if (lstrcmpiA(value, "True") == 0 || lstrcmpiA(value, "False") == 0) {
    setLogical(r, lstrcmpiA(value, "False") != 0);
  } else {
    setText(r, value);
  }
  // The text read from the desktop is owned here and is released only after its last use.
  fastfree(value);
  leave();
  return 1;
}

int setDesktopPreference(int, A a, D* r) {
  setLogical(r, false);
  std::string section, name;
  const bool named = preferencePart(a[0], &section) && preferencePart(a[1], &name);
  const std::string value = textArg(a[2]);
  HWND d = desktop();
  if (!named || !d) {
    warn(34818);
    leave();
    return 1;
  }
  // Both desktops answer 0 to a write: success is a desktop that took the message.
  coresvc::WriteDesktopSetting(d, section.c_str(), name.c_str(), value.c_str());
  // Sent after the write so that the desktop finds the new value; SendMessageA waits until the
  // desktop has handled it.
  SendMessageA(d, kMsgRefreshSettings, 0, 0);
  setLogical(r, true);
  leave();
  return 1;
}

// The default style sheets: the setting "Designer" with its key, and the extension its files have.
struct StyleSheet {
  const char* key;
  // Held without the dot, as it is compared directly with what GetExtension returns.
  const char* extension;
  // Used only to name the procedure in the error for an empty file name.
  const char* procedure;
};
// Both sheets are template arguments by reference, so they must stay objects with static storage.
constexpr StyleSheet kScreen{"ProtoFile", "ft", "setDefaultScreenStyleSheet"};
constexpr StyleSheet kPrinter{"ProtoFilePrt", "fp", "setDefaultPrinterStyleSheet"};

// Without a desktop or a stored value the fixed name is the answer, and no warning is given.
template <const StyleSheet& Sheet>
int getStyleSheet(int, A, D* r) {
  HWND d = desktop();
  LPSTR value = d ? coresvc::ReadDesktopSetting(d, "Designer", Sheet.key) : nullptr;
  setText(r, value ? value : "VUDOZUV.AD");
  fastfree(value);
  return 1;
}

// A name without an extension gets the sheet's own: for kScreen, "orders" is extended with "ft",
// while "orders.fp" warns 35012 and answers False. The cut to 260 comes before that, so only a
// name that grows past 260 through the extension reaches tooLong.
template <const StyleSheet& Sheet>
int setStyleSheet(int, A a, D* r) {
  setLogical(r, false);
  std::string name = textArg(a[0]);
  if (name.empty()) raiseParameter("System", Sheet.procedure, "fileName", 27440);
  if (name.size() > 260) name.resize(260);
  const char* known = GetExtension(name.c_str());
  if (!known || !*known) {
    char with[VNM_PATH_MAX + 1] = {};
    if (VNMaddExtension(runSession(), with, name.c_str(), Sheet.extension) != 0 || std::strlen(with) > 260)
      tooLong();
    name = with;
  } else if (lstrcmpiA(known, Sheet.extension) != 0) {
    warn(35012, known);
    leave();
    return 1;
  }
  std::string full;
  if (int rc = expandName(name, &full)) raise(rc);
  const DWORD attributes = GetFileAttributesA(full.c_str());
  HWND d = desktop();
  // A missing file, a directory and an absent desktop all end in the same warning, 35063. The
  // invalid value is tested first because it has all bits set, the directory bit included.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && d) {
    coresvc::WriteDesktopSetting(d, "Designer", Sheet.key, full.c_str());
    setLogical(r, true);
  } else {
    warn(35063, full.c_str());
  }
  leave();
  return 1;
}

constexpr std::uint8_t Sys = kelClassSystem;
// Each template instance is a function of its own, so the two sheets share code but have separate
// entries.
const kelRoutineBinding kBindings[] = {
    {Sys, 65, "getDesktopPreference", getDesktopPreference},
    {Sys, 66, "setDesktopPreference", setDesktopPreference},
    {Sys, 68, "setDefaultScreenStyleSheet", setStyleSheet<kScreen>},
    {Sys, 69, "getDefaultScreenStyleSheet", getStyleSheet<kScreen>},
    {Sys, 70, "setDefaultPrinterStyleSheet", setStyleSheet<kPrinter>},
    {Sys, 71, "getDefaultPrinterStyleSheet", getStyleSheet<kPrinter>},
};

}  // namespace krsettings

// The count is taken from the array's size, so a new row needs no other change. The array is
// static, and the pointer stays valid for the caller.
const kelRoutineBinding* kelDesktopSettingBindings(int* count) {
  *count = int(sizeof krsettings::kBindings / sizeof krsettings::kBindings[0]);
  return krsettings::kBindings;
}

}  // namespace kelsys
