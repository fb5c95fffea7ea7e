// The application framework subset: everything in one include.
#pragma once
#include "mfc/object.h"
#include "mfc/string.h"
#include "mfc/archive.h"
#include "mfc/collections.h"
#include "mfc/window.h"
#include "mfc/bars.h"
#include "mfc/ole.h"
#include "mfc/controls.h"
