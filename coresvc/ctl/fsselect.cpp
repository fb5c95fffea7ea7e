// File selection: the seam that stands in for the user of the file dialogs, and the extension
// rule that a save dialog applies to a typed name.
#include "coresvc/fsselect.h"

#include <cstring>
#include <string>

#include "coresvc/dbsvc.h"
#include "coresvc/startup.h"

namespace csfsselect {

FSselectSeam g_seam = nullptr;

constexpr UINT kExtensionQuestion = 25000, kWarningCaption = 25001;

}  // namespace csfsselect

SRVAPI void FSsetSelectSeam(FSselectSeam seam) { csfsselect::g_seam = seam; }
SRVAPI FSselectSeam FSgetSelectSeam(void) { return csfsselect::g_seam; }

SRVAPI BOOL FSkindHasNoExtension(LONG kind) {
  switch (kind) {
    case 0:
    case 5:
    case 8:
    case 13:
    case 32:
    case 33:
    case 34: return TRUE;
    default: return FALSE;
  }
}

SRVAPI int FScheckSaveExtension(HWND dialog, VNMSession* session, LPSTR text, LONG kind) {
  (void)session;
  if (!text || !text[0]) return 1;
  if (kind == FILEOBJ_ALL_TABLES || (FSkindHasNoExtension(kind) && kind != 32)) return 0;
  char list[96] = {};
  VNMfileObjExtension(kind, list);
  std::string name = text;
  size_t slash = name.find_last_of("\\:");
  size_t dot = name.rfind('.');
  bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (hasExtension) {
    if (kind == 32) return 0;
    std::string extension = name.substr(dot + 1);
    if (VNMmatchFileObjExtension(kind, extension.c_str())) return 0;
    // One buffer holds the last string read: each is copied before the next.
    LPSTR f = GetRCString(nullptr, csfsselect::kExtensionQuestion);
    std::string message = f ? f : "";
    LPSTR c = GetRCString(nullptr, csfsselect::kWarningCaption);
    std::string caption = c ? c : "";
    for (const std::string& value : {extension, std::string(list)}) {
      size_t at = message.find("%s");
      if (at != std::string::npos) message.replace(at, 2, value);
    }
    if (MessageBoxA(dialog, message.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 1;
  } else {
    name += '.';
    dot = name.size() - 1;
  }
  // The list's first extension: from after "*." up to its first semicolon.
  std::string first = std::strlen(list) > 2 ? std::string(list + 2) : std::string();
  size_t semicolon = first.find(';');
  if (semicolon != std::string::npos) first.erase(semicolon);
  name = name.substr(0, dot + 1) + first;
  if (name.size() >= FS_NAME_MAX) return 1;
  std::strcpy(text, name.c_str());
  return 0;
}
