// Export macros of the forms engine: LRTAPI marks its entry points, LRTTESTAPI the internals its
// tests call.
#pragma once
#define LRTAPI __attribute__((visibility("default")))
#define LRTTESTAPI __attribute__((visibility("default")))
