// Root operations shared by every script value.
#include "kelrun/RTL/object.h"
#include <cstdio>
#include <cstring>

namespace {
// Null until setRTLVars stores a block; the pointer is only kept here, never freed.
void* gRTLVars = nullptr;
}

// Copies the table, class and flags but no value, so the target can read as assigned before its
// own value is stored.
kelDatum* kelCopyHeader(const kelDatum* source, kelDatum* target) {
  target->table = source->table;
  target->classId = source->classId;
  target->flags = source->flags;
  return target;
}

void kelMarkFailed(kelDatum* v) { kelSetErrorState(v); }

void kelFailWith(kelDatum* v, int messageId) {
  // Marked first, so the value already reads as failed when the error is raised.
  kelMarkFailed(v);
  kelValueError(kelMsgClass, messageId);
}

void kelFormatStateDump(const kelDatum* v, const char* className, char* buffer, std::size_t size) {
  if (!size) return;
  if (v->flags == 0) {
    std::snprintf(buffer, size, "[none]\r\n");
    return;
  }
  // U marks an unassigned value, while an assigned one leaves a space: assigned and blank Logical
  // gives "[ B  ,Logical] ".
  std::snprintf(buffer, size, "[%c%c%c%c,%s] ", kelIsAssigned(v) ? ' ' : 'U', kelIsBlank(v) ? 'B' : ' ',
                kelIsError(v) ? 'E' : ' ', kelIsFixedClass(v) ? 'F' : ' ', className ? className : "");
}

int kelAssignBool(kelDatum* v, std::uint8_t flag) { return kelAssignLong(v, flag); }

int kelAssignFalse(kelDatum* v) {
  // The class is set before the 0 is stored, so the value is a Logical whatever it held before.
  kelRetype(v, kelClassLogical);
  return kelAssignLong(v, 0);
}

extern "C" void* setRTLVars(void* block) {
  gRTLVars = block;
  return block;
}

void* kelRTLVars() { return gRTLVars; }
