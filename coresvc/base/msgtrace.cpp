// Window-message names for the trace and debugging tools: number to name and back.
#include <cstdio>

#include "coresvc/appstate.h"
#include "deskproto/messages.h"

namespace {

struct MessageName {
  UINT number;
  const char* name;
};

const MessageName kStandard[] = {
#define TRACE_STANDARD(number, name) {number, name},
#include "msgnames.inc"
#undef TRACE_STANDARD
};

const MessageName kPrivate[] = {
#define TRACE_PRIVATE(number, name) {number, name},
#include "msgnames.inc"
#undef TRACE_PRIVATE
};

char g_unknown[32];  // the text of the last unknown number

// Message names are plain ASCII.
bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? *a - 32 : *a, y = *b >= 'a' && *b <= 'z' ? *b - 32 : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

SRVAPI UINT TraceFindMsgId(LPCSTR name) {
  if (!name) return 0;
  for (const auto& m : kStandard)
    if (SameName(m.name, name)) return m.number;
  for (const auto& m : kPrivate)
    if (SameName(m.name, name)) return m.number;
  return 0;
}

SRVAPI LPCSTR TraceFindName(UINT number, LONG ignored) {
  for (const auto& m : kStandard) {
    if (m.number == number) return m.name;
    if (m.number > number) break;
  }
  snprintf(g_unknown, sizeof g_unknown, "WM_UNKNOWN=0x%04x", number);
  return g_unknown;
}
