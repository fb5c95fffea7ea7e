// The kernel's host-path service: the bridge between the DOS paths that the system sees
// and the host's file system.
// Drive Z: is the host root; C: is the system drive under $VANDREL_HOME/c (default
// ~/.local/share/vandrel/c). Components that do not exist with their exact case are
// matched without case. Host paths are UTF-8; DOS paths are Windows-1252.
#pragma once
#include <string>
#include "win32/types.h"

namespace vrplat {

// Resolves a DOS path (absolute, drive-relative or relative to the current directory;
// '\' or '/' separators) to a host path. Existing components are matched without case;
// components that do not exist are kept as given (so a file can be created). Returns
// false and sets the last error (ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE,
// ERROR_INVALID_NAME) when the path cannot be mapped.
VRPLATAPI bool HostPathOf(const char* dosPath, std::string& hostPath);

// The DOS form (Z:\... or C:\...) of a host path; a path below the system drive's folder
// gets the C: form. The host path may be relative to the host's working directory.
VRPLATAPI std::string DosPathOf(const std::string& hostPath);

// Makes a DOS path absolute and canonical: drive letter upper case, '\' separators,
// "." and ".." resolved, no trailing separator except after "X:".
VRPLATAPI bool FullDosPath(const char* dosPath, std::string& fullPath);

// The host folder of the system drive C: (created on first use) and of $VANDREL_HOME. The
// system's folders are made for their user alone (0700), whatever the umask.
VRPLATAPI std::string SystemDriveRoot();
VRPLATAPI std::string VandrelHome();
// Whether a host path lies in the system's folder ($VANDREL_HOME or below it).
VRPLATAPI bool InVandrelHome(const std::string& hostPath);

// Makes a file (0600) or folder (0700) reachable by its user alone: a spooled copy of a job,
// the folder of such copies. False (with the last error set) when it is not there or cannot
// be changed.
VRPLATAPI bool KeepPrivate(const char* dosPath);

}  // namespace vrplat
