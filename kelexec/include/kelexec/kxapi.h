// The export macros of the executor: KXAPI marks its export list; KXTESTAPI marks internal
// declarations that its own tests and fuzz targets call (exported for them, not for users).
#pragma once

#define KXAPI __attribute__((visibility("default")))
#define KXTESTAPI __attribute__((visibility("default")))
