// The record containers' answers for the families below them, registered when the library loads.
#include "recordcalls.h"

#include "layoutrt/records.h"

namespace lrrecordregister {
UIObject* enclosingRecord(UIObject* object) { return FRenclosingRecord(object); }
TableLink* recordLink(UIObject* record) { return static_cast<FormRecord*>(record)->link; }
std::int32_t recordRow(UIObject* record) { return static_cast<FormRecord*>(record)->row; }

const FMrecordCalls kRecordCalls = {enclosingRecord, recordLink, recordRow, FRrepeatingContainer};
[[gnu::constructor]] void announce() { FMsetRecordCalls(&kRecordCalls); }
}  // namespace lrrecordregister
