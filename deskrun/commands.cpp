// The states of the desktop's commands in its menus and toolbars, worked out from the
// application mode, the active document, the status bar and the menu flags of document windows.
#include "commands.h"

#include <initializer_list>
#include "deskproto/commands.h"
#include "layoutrt/layoutrt.h"

namespace deskrun {

namespace {

bool in(UINT value, std::initializer_list<UINT> set) {
  for (UINT v : set)
    if (v == value) return true;
  return false;
}
bool between(UINT value, UINT first, UINT last) { return value >= first && value <= last; }

CommandState disabled() {
  CommandState s;
  s.enabled = false;
  return s;
}

// Step 2 of the shared rules: the modes a command needs; false when it names none.
bool modeRequirement(UINT id, const CommandContext& c, bool& met) {
  UINT m = c.mode;
  if (in(id, {7449, 7431, 7432, 7433, 7444}) || between(id, 7420, 7425)) return met = in(m, {7001, 10120}), true;
  if (id == 7402) return met = in(m, {7000, 7002}), true;
  if (id == DESKCMD_FILE_PRINT) return met = c.printerInstalled && m != 7007, true;
  if (id == 15164) return met = in(m, {15118, 12000, 7000}), true;
  if (id == 7465) return met = in(m, {10120, 7002, 7000, 7001}), true;
  if (in(id, {13101, 13102, 13103, 13106, 13107, 13110, 13114})) return met = m == 13000, true;
  if (id == 4034) return met = m == 10120, true;
  if (in(id, {12202, 12203, 12252})) return met = m == 12000, true;
  if (in(id, {15143, 15144})) return met = in(m, {15118, 12000, 15119}), true;
  if (id == 15168) return met = in(m, {7007, 15118, 15119, 7000}), true;
  if (id == 15153 || between(id, 15156, 15161) || id == 15167) return met = in(m, {7007, 15118, 15119}), true;
  if (in(id, {15138, 15170, 15171})) return met = in(m, {15118, 15119}), true;
  if (id == 7455) return met = in(m, {7004, 7000, 7001}), true;
  if (id == 15155) return met = in(m, {7000, 7002, 7007, 15118, 15119}), true;
  if (id == DESKCMD_FIELD_PALETTE) return met = in(m, {7000, 7002}), true;
  return false;
}

// A running report (its preview or print run, not its design) is the active document: what its
// publishing commands need.
bool reportRunActive(const CommandContext& c) {
  return c.formActive && (c.formFlags & (kFMDocReport | kFMDocDesign)) == kFMDocReport;
}

// A running form (not a report, not in design) is the active document: it publishes itself as an
// HTML form and as RTF.
bool formRunActive(const CommandContext& c) {
  return c.formActive && !(c.formFlags & (kFMDocReport | kFMDocDesign));
}

CommandState fromMenuFlag(UINT id, const CommandContext& c) {
  DWORD flag = c.menuFlag ? c.menuFlag(id) : 0;
  CommandState s;
  if (flag & 0x3) return disabled();
  if (flag & 0x8) {
    s.check = 1;
  } else if (flag & 0x10000) {
    s.check = 1;
    s.radio = true;
  }
  return s;
}

}  // namespace

UINT OpenCommandForMode(UINT mode) {
  switch (mode) {
    case 7002:
    case 7004:
    case 7104: return 7852;
    case 7007:
    case 10120:
    case 15118: return DESKCMD_FILE_OPEN;
    case 10679: return 39224;
    case 10680: return 39223;
    case 12000: return 7856;
    case 13000: return 30804;
    case 15119: return 7855;
  }
  return 7851;
}

UINT CustomizeModeFor(UINT mode) {
  switch (mode) {
    case 7000: return 39214;
    case 7001: return 39213;
    case 7002: return 39215;
    case 7004: return 39216;
    case 7007: return 39217;
    case 7104: return 39225;
    case 10120: return 39221;
    case 10679: return 39224;
    case 10680: return 39223;
    case 12000: return 39220;
    case 13000: return 39222;
    case 15118: return 39218;
    case 15119: return 39219;
  }
  return 39212;
}

CommandState CommandUpdateState(UINT id, const CommandContext& c) {
  CommandState s;
  // Commands with handlers of their own.
  if (in(id, {DESKCMD_FILE_NEW, 30610, 30707, 30708, 30725, 30726, 30727, 30771, 30772, 30821, 30822, 30951}) ||
      between(id, 30926, 30932))
    return s;
  if (id == 59393) {
    s.unchanged = true;
    return s;
  }
  if (id == 53350) return c.frameworkMode ? disabled() : s;
  if (id == 53250) {
    s.check = c.statusBarHidden ? 1 : 0;
    return s;
  }
  if (id == 53285) return c.statusBarTwoLines ? s : disabled();
  if (id == 53286) return c.statusBarTwoLines ? disabled() : s;
  if (id == 53287) return c.statusBarBottom ? s : disabled();
  if (id == 53288) return c.statusBarBottom ? disabled() : s;
  if (id == 30807) {
    s.check = c.projectViewerVisible ? 1 : 0;
    return s;
  }
  if (id == 12254) {
    s.enabled = c.sqlToggleAllowed;
    s.check = c.sqlToggleAllowed && c.sqlEditorVisible ? 1 : 0;
    return s;
  }
  // The scanner commands: without a form every document qualifies.
  if (in(id, {30709, 30710})) return c.scannerAvailable && !c.formActive ? s : disabled();
  // The publishing commands of a running report.
  if (in(id, {30618, 30644, 30645, 30647, 30648, 30649})) return reportRunActive(c) ? s : disabled();
  // The maximised preview's toggle, checked while the preview is maximised. Not built yet: the
  // application mode it also sets (7104 maximised, 7004 otherwise).
  if (id == 30646) {
    if (!reportRunActive(c)) return disabled();
    s.check = c.previewMaximised ? 1 : 0;
    return s;
  }
  // The desk bar's buttons and the text-formatting toolbar's: without such a button the
  // command is disabled and unchecked.
  if (between(id, 7511, 7519) || id == 15138) return disabled();
  if (between(id, 30743, 30752) || in(id, {32877, 32878})) return disabled();
  // The design tools mirror buttons of the desk bar's toolbars, which have none yet.
  if (between(id, 30935, 30950) || between(id, 30952, 31950)) return disabled();
  // The shared rules.
  if (in(id, {30643, 7105})) return reportRunActive(c) || (id == 30643 && formRunActive(c)) ? s : disabled();
  // A running form publishes itself as an HTML form, a running report as an HTML page.
  if (id == DESKCMD_FILE_PUBLISH_HTML) return formRunActive(c) || reportRunActive(c) ? s : disabled();
  bool met = false;
  if (modeRequirement(id, c, met) && !met) return disabled();
  if (in(id, {7404, 7239, 7241})) return c.mode == 7000 ? s : disabled();
  if (in(id, {7249, 7406})) return c.mode == 7002 ? s : disabled();
  if (between(id, 7229, 7238) || id == 7240) return in(c.mode, {7000, 7002}) ? s : disabled();
  if (id == 7394 && c.mode == 7001) {
    DWORD flag = c.menuFlag ? c.menuFlag(7410) : 0;
    if (!(flag & 0x10000)) {
      s.check = 1;
      s.radio = true;
    }
    return s;
  }
  if (id == DESKCMD_GUIDEWELL) return s;
  if (!in(c.mode, {7000, 7002}) &&
      (between(id, 7201, 7210) || in(id, {7217, 7218, 7220, 7221, 7223, 7224, 7300, 7317})))
    return disabled();
  return fromMenuFlag(id, c);
}

}  // namespace deskrun
