// Export and test-export marks of the rich-text engine library.
#pragma once
#define RTAPI __attribute__((visibility("default")))
#define RTTESTAPI __attribute__((visibility("default")))
