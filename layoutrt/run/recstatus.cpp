// The record status line of a running form: which table the focused object shows and where its
// record stands, rebuilt at most once every 300 milliseconds with the last state always shown.
#include <cstdio>
#include <cstring>

#include "coresvc/dbsvc.h"
#include "dataint.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/runmode.h"
#include "layoutrt/status.h"
#include "designwindowcalls.h"

namespace layoutrt {
namespace {

constexpr int kTextLookupHelp = 28254, kTextEmpty = 28297, kTextOf = 28228, kTextRecord = 28231, kTextNamed = 28229,
              kTextDeleted = 28193;
constexpr DWORD kRateLimit = 301;
constexpr DWORD kTemporaryAnswer = 0x20;
constexpr DWORD kRanged = TLO_PARTIAL_RANGE;
constexpr std::size_t kNameMax = 127;

std::uint32_t systemClock() { return GetTickCount(); }
std::uint32_t (*g_clock)() = systemClock;


// The name a link is shown by.
std::string shownName(TableLink* link) {
  std::string name;
  if ((link->linkOptions & kTemporaryAnswer) && link->moniker > 0xFFFF)
    name = reinterpret_cast<const char*>(link->moniker);
  else if (link->tableName)
    name = link->tableName;
  if (name.size() > kNameMax) name.resize(kNameMax);
  return name;
}

std::string statusOf(UIManager* document, TableLink* link) {
  TableLink* top = tupleTop(link);
  const std::string name = shownName(link);
  char out[512];
  if (link->recordState & (kRecBof | kRecEof)) {
    std::snprintf(out, sizeof out, loadedText(kTextEmpty).c_str(), name.c_str());
    return out;
  }
  std::string position;
  const bool numbered = !top->filter && !(top->linkOptions & kRanged) && !(top->linkState & TLL_RANGE_VALUES);
  // A new record not yet posted stands where it was inserted, before the record the cursor is
  // on, and is counted with the table's records; it has no physical number yet.
  const bool inserting = (top->recordState & TLR_NEW) != 0;
  if (numbered && top->cursorProps.seqNums == 1) {
    LONG n = FMseqNo(top);
    if (inserting && n <= 0) n = FMnumberRecords(top) + 1;  // inserted after the last record
    if (n > 0) {
      const LONG count = FMnumberRecords(top) + (inserting ? 1 : 0);
      std::snprintf(out, sizeof out, loadedText(kTextOf).c_str(), long(n), long(count));
      position = out;
    }
  } else if (numbered && top->cursorProps.seqNums == 0 && !inserting) {
    if (const LONG n = FMrecNo(top)) {
      std::snprintf(out, sizeof out, loadedText(kTextRecord).c_str(), long(n));
      position = out;
    }
  }
  std::string shown = name;
  if (!position.empty()) {
    std::snprintf(out, sizeof out, loadedText(kTextNamed).c_str(), position.c_str(), name.c_str());
    shown = out;
  }
  if (FMrecDeleted(link) > 0) shown += " (" + loadedText(kTextDeleted) + ")";
  (void)document;
  return shown;
}

}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

void FDMsetStatusClock(std::uint32_t (*clock)()) { g_clock = clock ? clock : systemClock; }

void FDMupdateRecordStatus(UIManager* document, TableLink* link) {
  FormMgr* f = FMrecord(document);
  FDMrunFields* run = documentRun(document);
  if (!f || !run) return;
  run->deferFlags &= ~kFDMStatusPending;
  run->lastStatusTick = g_clock();
  if (!inRunMode(f) || !formHasFocus(f) || (f->run.deferFlags & kFDMStatusHeld)) return;
  UIObject* focused = f->activeObject;
  std::string shown;
  // In edit mode a focused field with a table lookup tells how to ask for its list.
  if (UIObject* field = (f->runState & kFMRunEditing) ? FMdesignWindowCallsOf().focusField(document) : nullptr) {
    const FormField* bound = FFfield(field);
    TableLink* l = bound && bound->binding.kind == kFBTable ? objectLink(document, field) : nullptr;
    const std::uint16_t number = bound ? bound->binding.fieldNumber : 0;
    const ZqeValCheckDesc* check = l && l->validityChecks && number >= 1 && number <= l->validityCheckCount
                                       ? l->validityChecks[number - 1]
                                       : nullptr;
    if (check && (check->lookupType == kLookupHelp || check->lookupType == kLookupHelpAll)) {
      FMcallStatus(document, focused, loadedText(kTextLookupHelp).c_str());
      return;
    }
  }
  if (focused && focused->cls && focused->cls->key == kFMTypeGraph) {
    FMcallStatus(document, focused, "");
    return;
  }
  // The form itself holds the focus when it arrived and no object of it did; with nothing
  // focused there is no link and the line stays empty.
  UIObject* holder = focused ? focused : (f->run.windowBits & kFDMFormArrived) ? document : nullptr;
  if (!link && holder) link = objectLink(document, holder);
  if (link) shown = statusOf(document, link);
  FMcallStatus(document, focused, shown.c_str());
}

void FDMupdateRecordStatusSoon(UIManager* document, TableLink* link) {
  FDMrunFields* run = documentRun(document);
  if (!run) return;
  // Unsigned: a wrapped tick count gives a large difference, which rebuilds at once.
  const std::uint32_t since = g_clock() - run->lastStatusTick;
  if (since < kRateLimit) {
    run->deferFlags |= kFDMStatusPending;
    return;
  }
  FDMupdateRecordStatus(document, link);
}

void FDMserveRecordStatus(UIManager* document) {
  FDMrunFields* run = documentRun(document);
  if (run && (run->deferFlags & kFDMStatusPending)) FDMupdateRecordStatus(document, nullptr);
}
