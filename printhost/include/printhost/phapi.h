// Export marks of the print server library: PHAPI for what its program and outside users
// call, PHTESTAPI for internals its tests reach.
#pragma once
#define PHAPI __attribute__((visibility("default")))
#define PHTESTAPI __attribute__((visibility("default")))
