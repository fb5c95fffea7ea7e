// The desktop's command-string parser: the texts of most commands are kept under a second
// resource id, which the parser finds from the command id.
#pragma once
#include "maker/tlvui90.h"

namespace deskrun {

// The resource id of a command's texts, or -1 for a command the map does not list; two entries
// depend on the application mode.
int CommandStringId(UINT command, UINT mode);

class VdlParser : public WCmdStringParser {
 public:
  BOOL GetStatusBarText(UINT id, CString& text, int flag = 0) override;
  BOOL GetToolTipText(UINT id, CString& text, int flag = 0) override;
  BOOL GetMenuTipText(UINT id, CString& text, int flag = 0) override;
  BOOL GetButtonText(UINT id, CString& text) override;
};

}  // namespace deskrun
