// The application record's own layer, as the application services' start and end use it.
#pragma once
#include "coresvc/appinfo.h"

namespace coresvc {

// Makes app the process's application record (nullptr: none).
void InstallAppRecord(APInfo* app);
// Frees the record's extension and the application properties it holds.
void DestroyExtInfo(AppExtInfo* ext);

}  // namespace coresvc
