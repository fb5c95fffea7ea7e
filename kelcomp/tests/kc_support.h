// The compiler's tests: the shared script-test support, with the compiler's own declarations.
#pragma once
#include "internal.h"
#include "testsupport/scripttest.h"
