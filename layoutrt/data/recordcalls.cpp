// The record containers' answers for the families below them, as the containers register them.
#include "recordcalls.h"

namespace lrrecordcalls {
UIObject* noObject(UIObject*) { return nullptr; }
TableLink* noLink(UIObject*) { return nullptr; }
std::int32_t master(UIObject*) { return 0; }

const FMrecordCalls kLeast = {noObject, noLink, master, noObject};
const FMrecordCalls* gCalls = nullptr;
}  // namespace lrrecordcalls

void FMsetRecordCalls(const FMrecordCalls* calls) { lrrecordcalls::gCalls = calls; }
const FMrecordCalls& FMrecordCallsOf() {
  return lrrecordcalls::gCalls ? *lrrecordcalls::gCalls : lrrecordcalls::kLeast;
}
