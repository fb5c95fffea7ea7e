// The record containers' answers for the families below them, as the containers register them.
#include "recordcalls.h"

namespace {
UIObject* noObject(UIObject*) { return nullptr; }
TableLink* noLink(UIObject*) { return nullptr; }
std::int32_t master(UIObject*) { return 0; }

const FMrecordCalls kLeast = {noObject, noLink, master, noObject};
const FMrecordCalls* gCalls = nullptr;
}  // namespace

void FMsetRecordCalls(const FMrecordCalls* calls) { gCalls = calls; }
const FMrecordCalls& FMrecordCallsOf() { return gCalls ? *gCalls : kLeast; }
