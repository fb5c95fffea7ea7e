// The states of the desktop's commands in its menus and toolbars, worked out from the
// application mode, the active document, the status bar and the menu flags of document windows.
#include "commands.h"

#include <cstring>
#include <initializer_list>
#include "deskproto/commands.h"
#include "maker/menuflags.h"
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
  if (in(id, {DESKCMD_RECORD_CANCEL, DESKCMD_RECORD_INSERT, DESKCMD_RECORD_DELETE, DESKCMD_RECORD_LOCATE_VALUE,
              DESKCMD_RECORD_LOCATE_NEXT}) ||
      between(id, DESKCMD_RECORD_FIRST, DESKCMD_RECORD_LAST))
    return met = in(m, {kAppModeRunForm, kAppModeTableData}), true;
  if (id == DESKCMD_DATA_MODEL) return met = in(m, {kAppModeDesignForm, kAppModeDesignReport}), true;
  if (id == DESKCMD_FILE_PRINT) return met = c.printerInstalled && m != kAppModeDesignLibrary, true;
  if (id == 15164) return met = in(m, {kAppModeScript, kAppModeSQL, kAppModeDesignForm}), true;
  if (id == DESKCMD_FORM_FILTER)
    return met = in(m, {kAppModeTableData, kAppModeDesignReport, kAppModeDesignForm, kAppModeRunForm}), true;
  if (in(id, {13101, 13102, 13103, 13106, DESKCMD_QBE_SORT_ANSWER, DESKCMD_QBE_SHOW_SQL, DESKCMD_QBE_DO_JOIN}))
    return met = m == kAppModeQuery, true;
  if (id == 4034) return met = m == kAppModeTableData, true;
  if (in(id, {12202, 12203, 12252})) return met = m == kAppModeSQL, true;
  if (in(id, {15143, 15144})) return met = in(m, {kAppModeScript, kAppModeSQL, kAppModeLibrary}), true;
  if (id == DESKCMD_COMPILE)
    return met = in(m, {kAppModeDesignLibrary, kAppModeScript, kAppModeLibrary, kAppModeDesignForm}), true;
  if (id == DESKCMD_NEXT_WARNING || between(id, DESKCMD_VIEW_DEBUGGER, DESKCMD_VIEW_TYPES) ||
      id == DESKCMD_CHECK_SYNTAX)
    return met = in(m, {kAppModeDesignLibrary, kAppModeScript, kAppModeLibrary}), true;
  if (in(id, {15138, DESKCMD_SET_BREAK_POINT, DESKCMD_ADD_WATCH}))
    return met = in(m, {kAppModeScript, kAppModeLibrary}), true;
  if (id == DESKCMD_REPORT_PAGE_GOTO)
    return met = in(m, {kAppModeRunReport, kAppModeDesignForm, kAppModeRunForm}), true;
  if (id == DESKCMD_VIEW_METHODS)
    return met = in(m,
                    {kAppModeDesignForm, kAppModeDesignReport, kAppModeDesignLibrary, kAppModeScript, kAppModeLibrary}),
           true;
  if (id == DESKCMD_FIELD_PALETTE) return met = in(m, {kAppModeDesignForm, kAppModeDesignReport}), true;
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

// A field that takes no formatting: one that is not being edited on a formatted memo.
bool plainFieldActive(const CommandContext& c) { return fieldActive(c) && !c.activeFieldRichText; }

// Table data in view mode (not editing) takes no formatting from the toolbar.
bool viewingTableData(const CommandContext& c) {
  return c.mode == kAppModeTableData && c.menuFlag && (c.menuFlag(7410) & MFLAG_GROUPCHECKED);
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
  if (target == 1 || in(c.mode, {kAppModeRunReport, kAppModeReportPreviewMaximised})) s.enabled = false;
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
    case kAppModeDesignReport:
    case kAppModeRunReport:
    case kAppModeReportPreviewMaximised: return DESKCMD_REPORT_OPEN;
    case kAppModeDesignLibrary:
    case kAppModeTableData:
    case kAppModeScript: return DESKCMD_FILE_OPEN;
    case kAppModeVisualDatabaseDesigner: return 39224;
    case kAppModeDataModel: return 39223;
    case kAppModeSQL: return DESKCMD_SQL_FILE_OPEN;
    case kAppModeQuery: return DESKCMD_QUERY_OPEN;
    case kAppModeLibrary: return DESKCMD_LIBRARY_OPEN;
  }
  return DESKCMD_FORM_OPEN;
}

UINT CustomizeModeFor(UINT mode) { return ApplicationModeTextId(mode); }

CommandState CommandUpdateState(UINT id, const CommandContext& c) {
  CommandState s;
  // Commands with handlers of their own.
  if (in(id, {DESKCMD_FILE_NEW, DESKCMD_FILE_NEW_FROM_PROJECT, 30707, DESKCMD_DATA_MODEL_DESIGNER, 30725, 30726, 30727,
              30771, 30772, 30821, 30822, DESKCMD_OPEN}) ||
      between(id, DESKCMD_OPEN_TABLE, DESKCMD_OPEN_LIBRARY))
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
  if (id == DESKCMD_FOLDER_OPEN) {
    s.check = c.projectViewerVisible ? 1 : 0;
    return s;
  }
  if (id == 12254) {
    s.enabled = c.sqlToggleAllowed;
    s.check = c.sqlToggleAllowed && c.sqlEditorVisible ? 1 : 0;
    return s;
  }
  // The scanner commands: without a form every document qualifies.
  if (in(id, {DESKCMD_TWAIN_ACQUIRE, DESKCMD_TWAIN_SELECT_SOURCE}))
    return c.scannerAvailable && !c.formActive ? s : disabled();
  // The publishing commands of a running report.
  if (in(id, {DESKCMD_WRITE_AS_LOTUS, DESKCMD_WRITE_AS_NW, DESKCMD_WRITE_AS_WORD, DESKCMD_WRITE_AS_EXCEL,
              DESKCMD_WRITE_AS_AMI_PRO, DESKCMD_WRITE_AS_TABRILL_PRO}))
    return reportRunActive(c) ? s : disabled();
  // The maximised preview's toggle, checked while the preview is maximised; updating it puts
  // the desktop in the preview's application mode (7104 maximised, 7004 otherwise).
  if (id == DESKCMD_FILE_PRINT_PREVIEW) {
    if (!reportRunActive(c)) return disabled();
    s.check = c.previewMaximised ? 1 : 0;
    s.applicationMode = c.previewMaximised ? kAppModeReportPreviewMaximised : kAppModeRunReport;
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
    // A field shows no alignment, unless its formatted memo is being edited: then the buttons'.
    if (plainFieldActive(c)) return disabled();
    if ((TextTargetAnswer(c) == 1 && !fieldActive(c)) || in(c.mode, {kAppModeRunReport, kAppModeReportPreviewMaximised}))
      s.enabled = false;
    return s;
  }
  if (in(id, {30751, 30752, 32877, 32878})) {
    if (in(c.mode, {kAppModeRunReport, kAppModeReportPreviewMaximised})) return disabled();
    if (plainFieldActive(c)) return disabled();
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
  if (between(id, 30935, 30950))
    return in(c.mode, {kAppModeDesignForm, kAppModeDesignReport}) ? mirror(id, c) : disabled();
  if (between(id, 30952, 31950)) return c.mode == kAppModeDesignForm ? mirror(id, c) : disabled();
  // The shared rules.
  if (in(id, {DESKCMD_WRITE_AS_RTF, DESKCMD_WRITE_AS_TEXT}))
    return reportRunActive(c) || (id == DESKCMD_WRITE_AS_RTF && formRunActive(c)) ? s : disabled();
  // A running form publishes itself as an HTML form, a running report as an HTML page.
  if (id == DESKCMD_FILE_PUBLISH_HTML) return formRunActive(c) || reportRunActive(c) ? s : disabled();
  bool met = false;
  if (modeRequirement(id, c, met) && !met) return disabled();
  if (in(id, {DESKCMD_ADD_PAGE, 7239, 7241})) return c.mode == kAppModeDesignForm ? s : disabled();
  if (in(id, {7249, DESKCMD_REPORT_ADD_BAND})) return c.mode == kAppModeDesignReport ? s : disabled();
  if (between(id, 7229, 7238) || id == 7240)
    return in(c.mode, {kAppModeDesignForm, kAppModeDesignReport}) ? s : disabled();
  if (id == 7394 && c.mode == kAppModeRunForm) {
    DWORD flag = c.menuFlag ? c.menuFlag(7410) : 0;
    if (!(flag & 0x10000)) {
      s.check = 1;
      s.radio = true;
    }
    return s;
  }
  if (id == DESKCMD_GUIDEWELL) return s;
  if (!in(c.mode, {kAppModeDesignForm, kAppModeDesignReport}) &&
      (between(id, DESKCMD_DESIGN_GROUP, DESKCMD_ALIGN_MIDDLE) ||
       in(id, {DESKCMD_SIZE_MIN_WIDTH, DESKCMD_SIZE_MIN_HEIGHT, DESKCMD_SIZE_MAX_WIDTH, DESKCMD_SIZE_MAX_HEIGHT,
               DESKCMD_SPACE_HORZ, DESKCMD_SPACE_VERT, DESKCMD_PROPERTIES_SNAP_TO_GRID, DESKCMD_PROPERTIES_SHOW_GRID})))
    return disabled();
  return fromMenuFlag(id, c);
}

}  // namespace deskrun
