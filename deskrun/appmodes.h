// The names of the desktop's application modes, by the object type of the active window.
#pragma once
#include <string>

#include "win32/types.h"

namespace deskrun {

// Application mode values (WM_SETAPPMODE) by the kind of the active document window.
constexpr UINT kAppModeDesignForm = 7000;
constexpr UINT kAppModeRunForm = 7001;
constexpr UINT kAppModeDesignReport = 7002;
constexpr UINT kAppModeRunReport = 7004;
constexpr UINT kAppModeDesignLibrary = 7007;
constexpr UINT kAppModeReportPreviewMaximised = 7104;
constexpr UINT kAppModeTableData = 10120;
constexpr UINT kAppModeVisualDatabaseDesigner = 10679;
constexpr UINT kAppModeDataModel = 10680;
constexpr UINT kAppModeSQL = 12000;
constexpr UINT kAppModeQuery = 13000;
constexpr UINT kAppModeScript = 15118;
constexpr UINT kAppModeLibrary = 15119;
constexpr UINT kAppModeNoDocument = 14000;
// The customisation modes: resource ids whose texts name them.
constexpr UINT kCustomizeDesignForm = 39214;
constexpr UINT kCustomizeRunForm = 39213;
constexpr UINT kCustomizeDesignReport = 39215;
constexpr UINT kCustomizeRunReport = 39216;
constexpr UINT kCustomizeDesignLibrary = 39217;
constexpr UINT kCustomizeReportPreviewMaximised = 39225;  // no text
constexpr UINT kCustomizeTableData = 39221;
constexpr UINT kCustomizeVisualDatabaseDesigner = 39224;
constexpr UINT kCustomizeDataModel = 39223;
constexpr UINT kCustomizeSQL = 39220;
constexpr UINT kCustomizeQuery = 39222;
constexpr UINT kCustomizeScript = 39218;
constexpr UINT kCustomizeLibrary = 39219;
constexpr UINT kCustomizeMain = 39212;

// The resource text that names a mode: 39212 ("Main") for the desktop's own mode and any type
// the table does not list.
UINT ApplicationModeTextId(UINT objectType);
// That text from the resource library (empty when the library lacks it).
std::string ApplicationModeName(UINT objectType);

}  // namespace deskrun
