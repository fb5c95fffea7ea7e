// The script run time's side of documents that the families below it call: the documents open
// a document as a display value, open a design in its design window (the designer's New and
// Design actions too) and put a forced close off while a script waits on the form, and the run
// mode ends a form's wait, through this table, which the script side registers when the library
// loads. Until it is there nothing opens, a close is never put off and no wait ends.
#pragma once

#include "layoutrt/layoutrt.h"

struct FMdisplayCalls {
  UIManager* (*loadDisplay)(HWND desktop, int mode, const char* fileName, int kind, const FMplacement* placement,
                            const char* tableName, const char* extraText, int extraFlag);  // KelLoadDisplay
  HWND (*openDesign)(HWND desktop, UIManager* document, const FMplacement* placement);     // DSGNopenDesign
  int (*deferForcedClose)(UIManager* document);  // FDMdeferForcedClose: 1 when the close waits
  // The end of a form's wait on the waited-on window: the wait ends at its next look at the wait
  // record.
  void (*endWait)(HWND formWindow, HWND waitedWindow);
};
void FMsetDisplayCalls(const FMdisplayCalls* calls);
// The registered calls, or the ones that open nothing.
const FMdisplayCalls& FMdisplayCallsOf();
