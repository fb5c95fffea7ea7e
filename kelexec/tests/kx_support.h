// The executor's tests: the shared script-test support, with the executor's own environment.
#pragma once
#include "kelenv.h"
#include "testsupport/exectest.h"
