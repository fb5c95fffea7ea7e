// The states of the desktop's commands in its menus and toolbars, worked out from the
// application mode, the active document, the status bar and the menu flags of document windows.
#include "commands.h"

#include <cstring>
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

constexpr LONG kFormattingBarModel = 3015, kControlsBarOfTools = 7101;
constexpr UINT kBoldOfFormatting = 102, kFieldObject = 8;
constexpr DWORD kButtonDisabled = 0x2, kButtonChecked = 0x8, kPlacedButtonChecked = 0x1;

// A command that mirrors its desk-bar button: checked and enabled as the button is; without
// the button disabled and unchecked.
CommandState mirror(UINT id, const CommandContext& c) {
  DeskBarButton button;
  DWORD flags = 0;
  if (!DeskBarButtonOf(id, &button) || !c.deskButton || !c.deskButton(button, &flags)) return disabled();
  CommandState s;
  s.enabled = (flags & kButtonDisabled) == 0;
  s.check = (flags & (button.byTexts ? kPlacedButtonChecked : kButtonChecked)) ? 1 : 0;
  return s;
}

// A field of the form is the active object.
bool fieldActive(const CommandContext& c) {
  return c.documentActive && !c.tableViewActive && c.formActive && c.activeObjectType == kFieldObject;
}

// Table data in view mode (not editing) takes no formatting from the toolbar.
bool viewingTableData(const CommandContext& c) {
  return c.mode == 10120 && c.menuFlag && (c.menuFlag(7410) & 0x10000);
}

// Whether the style of 30743 to 30746 (bold, italic, underline, strike-out) is set on the text
// that takes the formatting.
int styleCheck(UINT id, const CommandContext& c) {
  static const DWORD bits[4] = {0x2, 0x4, 0x10, 0x8};
  return TextTargetAnswer(c) != 1 && (c.activeTextStyle & bits[id - 30743]) ? 1 : 0;
}

CommandState styleCommandState(UINT id, const CommandContext& c) {
  const int target = TextTargetAnswer(c);
  if (target != 0) {
    CommandState s;
    s.check = styleCheck(id, c);
    if (target != 2) {
      s.enabled = false;
      return s;
    }
  }
  if (viewingTableData(c)) return disabled();
  CommandState s = mirror(id, c);
  s.check = styleCheck(id, c);
  if (target == 1 || in(c.mode, {7004, 7104})) s.enabled = false;
  return s;
}

}  // namespace

int TextTargetAnswer(const CommandContext& c) {
  if (!c.documentActive) return 1;
  if (c.tableViewActive) return 2;
  return c.formActive && c.activeObjectType == kActiveTextObject ? 0 : 1;
}

bool DeskBarButtonOf(UINT id, DeskBarButton* b) {
  DeskBarButton r;
  static const UINT pages[4] = {7420, 7422, 7423, 7425};
  struct Placed {
    UINT command, tooltip, status;
  };
  // Run Form, Design Form, Run Report and Design Report share command 7520.
  static const Placed placed[4] = {{7516, 7236, 7310}, {7517, 7237, 7311}, {7518, 7200, 7279}, {7519, 7220, 7296}};
  if (between(id, 30743, 30746)) {
    r = {kFormattingBarModel, 102 + (id - 30743)};
  } else if (between(id, 30747, 30750)) {
    r = {kFormattingBarModel, 110 + (id - 30747)};
  } else if (id == 7511) {
    r = {0, 7409};
  } else if (between(id, 7512, 7515)) {
    r = {0, pages[id - 7512]};
  } else if (between(id, 7516, 7519)) {
    const Placed& p = placed[id - 7516];
    r = {0, 7520, true, p.tooltip, p.status};
  } else if (between(id, 30935, 30950)) {
    r = {0, id - 30935};
  } else if (between(id, 30952, 31950)) {
    r = {kControlsBarOfTools, id - 29951};
  } else {
    return false;
  }
  if (b) *b = r;
  return true;
}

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
  // The maximised preview's toggle, checked while the preview is maximised; updating it puts
  // the desktop in the preview's application mode (7104 maximised, 7004 otherwise).
  if (id == 30646) {
    if (!reportRunActive(c)) return disabled();
    s.check = c.previewMaximised ? 1 : 0;
    s.applicationMode = c.previewMaximised ? 7104 : 7004;
    return s;
  }
  // The desk bar's buttons and the text-formatting toolbar's.
  if (between(id, 7511, 7519) || id == 15138) {
    // A document delivered without its design cannot be designed.
    if ((id == 7519 && std::strcmp(c.activeExtension, ".fdl") == 0) ||
        (id == 7517 && std::strcmp(c.activeExtension, ".rdl") == 0))
      return disabled();
    return mirror(id, c);
  }
  if (between(id, 30743, 30746)) return styleCommandState(id, c);
  if (between(id, 30747, 30750)) {
    if (viewingTableData(c)) return disabled();
    s = mirror(id, c);
    if (TextTargetAnswer(c) == 1 || in(c.mode, {7004, 7104})) s.enabled = false;
    // A field (not being edited as text) shows no alignment.
    if (fieldActive(c)) s.check = 0;
    return s;
  }
  if (in(id, {30751, 30752, 32877, 32878})) {
    if (in(c.mode, {7004, 7104})) return disabled();
    if (TextTargetAnswer(c) == 1) {
      s.unchanged = true;
      return s;
    }
    if (viewingTableData(c)) return disabled();
    DWORD flags = 0;
    const DeskBarButton bold{kFormattingBarModel, kBoldOfFormatting};
    if (!c.deskButton || !c.deskButton(bold, &flags) || (flags & kButtonDisabled)) return disabled();
    return s;
  }
  // The design tools: toolbar 0's in design mode, the controls toolbar's in form design.
  if (between(id, 30935, 30950)) return in(c.mode, {7000, 7002}) ? mirror(id, c) : disabled();
  if (between(id, 30952, 31950)) return c.mode == 7000 ? mirror(id, c) : disabled();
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
