// The kernel's host-path service under its former name, for the callers that have not
// moved to vrplat/hostpath.h yet.
#pragma once
#include "vrplat/hostpath.h"
