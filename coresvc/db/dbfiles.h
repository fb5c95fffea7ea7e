// The file dialogs of the database services: a configuration or project-alias file chosen by
// the user.
#pragma once
#include <windows.h>

#include <string>

#include "coresvc/dbsvc.h"

namespace coresvc::db {

// Lets the user choose a configuration file (file kind 21) in the file-open dialog (`open`) or
// the file-save dialog, titled by the resource text `title`, owned by the focus window of the
// session's window and proposing `name`; true with the chosen name in `name`, false when the
// user cancelled.
bool ChooseConfigFile(VNMSession* s, bool open, UINT title, std::string& name);

}  // namespace coresvc::db
