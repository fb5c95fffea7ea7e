// The date, time and number format settings of each session, with defaults from the
// platform's locale.
#pragma once
#include "zqe/zqe.h"

namespace zqe {

// The defaults a new session starts with.
ZqeDateFormat DefaultDateFormat();
ZqeTimeFormat DefaultTimeFormat();
ZqeNumberFormat DefaultNumberFormat();

// Forgets the settings of a closed session.
void DropSessionSettings(hZqeSes session);

}  // namespace zqe
