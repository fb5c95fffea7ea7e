// The desktop's command-string parser over the command-string map.
#include "parser.h"

#include "coresvc/resload.h"
#include "toolbars.h"

namespace deskrun {

namespace {

// One inclusive range of command ids whose texts lie at consecutive resource ids, beginning at
// `text`.
struct Run {
  UINT first, last;
  int text;
};
const Run kRuns[] = {
#include "deskrun_cmdmap.inc"
};

}  // namespace

int CommandStringId(UINT command, UINT mode) {
  if (command == 10703) return mode == kAppModeVisualDatabaseDesigner ? 1085 : 1086;
  if (command == 15164) return mode == kAppModeSQL ? 720 : 1025;
  // The offset within a run carries over: for a run of 100 to 104 with text 500, command 103 gives
  // 503. The first run that contains the command decides, so table order would matter if runs
  // overlapped.
  for (const Run& r : kRuns)
    if (command >= r.first && command <= r.last) return r.text + static_cast<int>(command - r.first);
  return -1;
}

BOOL VdlParser::GetStatusBarText(UINT id, CString& text, int flag) {
  return WCmdStringParser::GetStatusBarText(id, text, flag);
}

BOOL VdlParser::GetToolTipText(UINT id, CString& text, int flag) {
  int mapped = CommandStringId(id, CurrentApplicationMode());
  if (mapped < 0) {
    text.Empty();
    return FALSE;
  }
  return WCmdStringParser::GetToolTipText(static_cast<UINT>(mapped), text, flag);
}

BOOL VdlParser::GetMenuTipText(UINT id, CString& text, int flag) {
  // These two commands bypass the map and load their texts directly; an empty text answers FALSE.
  if (id == 7247 || id == 7248) {
    char buffer[256] = {0};
    APloadStringA(nullptr, id == 7247 ? 7603 : 7604, buffer, sizeof buffer);
    text = buffer;
    return !text.IsEmpty();
  }
  int mapped = CommandStringId(id, CurrentApplicationMode());
  if (mapped < 0) {
    text.Empty();
    return FALSE;
  }
  return GetString(static_cast<UINT>(mapped), CSP_MENUTIP, text, flag);
}

BOOL VdlParser::GetButtonText(UINT id, CString& text) {
  // Button texts do not go through CommandStringId: three commands are renumbered here and the
  // rest reach the base class under their own id.
  if (id == DESKCMD_ADD_PAGE) id = 603;
  if (id == DESKCMD_DATA_MODEL_DESIGNER) id = 908;
  if (id == DESKCMD_TOLVO_COMMUNITY) id = 922;
  return WCmdStringParser::GetButtonText(id, text);
}

}  // namespace deskrun
