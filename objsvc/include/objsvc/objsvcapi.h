// Export macros of the design-object runtime: OBJAPI marks its entry points, OBJTESTAPI the
// internals its tests call.
#pragma once
#define OBJAPI __attribute__((visibility("default")))
#define OBJTESTAPI __attribute__((visibility("default")))
