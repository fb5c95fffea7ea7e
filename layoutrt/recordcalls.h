// The record containers' answers that the families below them ask for: a field asks for the
// Record it lies in, that Record's link and row, and the repeating container around it, through
// this table, which the record containers register when the library loads. Until it is there an
// object lies in no Record.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct FMrecordCalls {
  UIObject* (*enclosingRecord)(UIObject* object);     // FRenclosingRecord
  TableLink* (*recordLink)(UIObject* record);         // the Record's link
  std::int32_t (*recordRow)(UIObject* record);        // 0 for the master, 1 ... for the copies
  UIObject* (*repeatingContainer)(UIObject* object);  // FRrepeatingContainer
};
void FMsetRecordCalls(const FMrecordCalls* calls);
// The registered calls, or the ones that find no Record.
const FMrecordCalls& FMrecordCallsOf();
