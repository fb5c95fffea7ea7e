// The table search of forms and table views over the locate of a TCursor kept with the shown
// table link. The link's word says whether it has one; the TCursor itself is found by the link
// here, and the link's cleanup entry removes it when the link closes or is freed.
#include "kelrun/DB/tablesearch.h"

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "RTL/numeric.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/regexp.h"
#include "kelrun/RTL/strings.h"

struct RegTSHandle {
  TableLink* shown;
  kelDatum* tcursor;
};

namespace {

using namespace keldb;

struct LocateTCursor {
  alignas(16) unsigned char storage[128] = {};
  kelDatum* value = nullptr;
};
std::map<TableLink*, LocateTCursor*>& locateCursors() {
  static std::map<TableLink*, LocateTCursor*> m;
  return m;
}
LocateTCursor* locateOf(TableLink* link) {
  auto it = locateCursors().find(link);
  return it == locateCursors().end() ? nullptr : it->second;
}

// Puts the shown link on the record the TCursor's search found.
void followFound(TableLink* shown, CursorObj* c) {
  if (Engine().setToCursor(shown->cursor, c->cursor()) == 0) FMresynchRecord(shown, 0);
}

// Runs a locate of the TCursor with the link's state kept, and answers as the table search
// does: 0 found, the comparison error or 1 when not, an engine's code otherwise.
template <typename Run>
int search(RegTSHandle* h, int flags, Run run) {
  if (!h || !h->tcursor) return 33026;
  CursorObj* c = cursorOf(h->tcursor);
  if (!c->isOpen() || !h->shown->cursor) return 1;
  TableLink* l = c->link;
  const DWORD keptState = l->linkState;
  // The search reads the records with the modify check passing (a read-only table is searched
  // as any other); the access bits are the link's again afterwards.
  const DWORD keptAccess = l->notifyState & TLN_PUTTING_RANGE;
  l->notifyState |= TLN_PUTTING_RANGE;
  const auto restore = [&] {
    l->linkState = keptState;
    l->notifyState = (l->notifyState & ~DWORD(TLN_PUTTING_RANGE)) | keptAccess;
  };
  // Unless it starts from the first record, the search continues from the user's record.
  if (!(flags & REGTS_FROM_FIRST)) Engine().setToCursor(c->cursor(), h->shown->cursor);
  int err = 0, res = 1;
  try {
    res = run(c, (flags & REGTS_FROM_FIRST) != 0, (flags & REGTS_FORWARD) != 0, &err);
  } catch (const kelScriptError& e) {
    restore();
    return e.messageId ? e.messageId : 1;
  }
  restore();
  if (res == 0) {
    followFound(h->shown, c);
    return 0;
  }
  if (res == 1) return err ? err : 1;
  return res;
}

}  // namespace

RegTSHandle* regTSCreate(TableLink* shown) {
  if (!shown || !shown->cursor) return nullptr;
  LocateTCursor* held = locateOf(shown);
  if (held) {
    Engine().setToCursor(cursorOf(held->value)->cursor(), shown->cursor);
  } else {
    held = new (std::nothrow) LocateTCursor;
    if (!held) return nullptr;
    if (!shown->callbacks) shown->callbacks = static_cast<TableLinkCallbacks*>(fastmalloc(sizeof(TableLinkCallbacks)));
    if (!shown->callbacks || !(held->value = BuildTableReference(held->storage, shown))) {
      delete held;
      return nullptr;
    }
    locateCursors()[shown] = held;
    shown->callbacks->removeLocateCursor = removeLocateTCursor;
    shown->hasLocateCursor = 1;
  }
  LONG moved = 0;
  FMmoveRelative(cursorOf(held->value)->link, 0, &moved);
  return new (std::nothrow) RegTSHandle{shown, held->value};
}

int regTSDestroy(RegTSHandle* h) {
  delete h;
  return 0;
}

int regTSSearchVP(RegTSHandle* h, int field, const void* valueProp, int flags, int ignoreCase) {
  if (!valueProp) return h ? 1 : 33026;
  return search(h, flags, [&](CursorObj* c, bool fromStart, bool forward, int* err) {
    // The value record as a script value of its own class (a blank record a blank value).
    std::uint8_t record[kelRec::Size];
    std::memcpy(record, valueProp, sizeof record);
    // The caller keeps what the record points to.
    kelRec::setWord(record, kelRec::Flags, kelRec::word(record, kelRec::Flags) & ~kelRec::Owns);
    Temp value(kelInitValueProp);
    kelSlotOf<int (*)(kelDatum*, std::uint8_t*, int)>(value.v(), kelSlotAssignValueProp)(value.v(), record, 0);
    kelValuePropResolve(value.v());
    const std::vector<WORD> fields{WORD(field)};
    kelDatum* values[1] = {value.v()};
    return c->locate(fields, values, fromStart, forward, ignoreCase != 0, err);
  });
}

int regTSSearchWithPattern(RegTSHandle* h, int field, const char* pattern, int /*textFormat*/, int flags,
                           int ignoreCase, int style) {
  if (!pattern) return h ? 1 : 33026;
  const std::string text = style == 1 ? regTranslateEscapes(pattern, true) : std::string(pattern);
  return search(h, flags, [&](CursorObj* c, bool fromStart, bool forward, int* err) {
    kelScratchString item;
    kelStringSetText(&item, text.data(), text.size(), false);
    const std::vector<WORD> fields{WORD(field)};
    kelDatum* values[1] = {&item};
    return c->locatePattern(fields, values, fromStart, forward, ignoreCase != 0, style == 1, err);
  });
}

int regTSIsRegularExpression(void*, const char* text) {
  return text && (std::strstr(text, "..") || std::strchr(text, '@')) ? 1 : 0;
}

char* regTSTranslateReplacement(const char* text) {
  const std::string t = regTranslateEscapes(text, false);
  char* out = static_cast<char*>(fastmalloc(DWORD(t.size() + 1)));
  if (out) std::memcpy(out, t.c_str(), t.size() + 1);
  return out;
}

TableLink* getpTableOfLocate(TableLink* link) {
  LocateTCursor* held = locateOf(link);
  return held ? cursorOf(held->value)->link : link;
}

void removeLocateTCursor(TableLink* link) {
  LocateTCursor* held = locateOf(link);
  if (!held) return;
  locateCursors().erase(link);
  link->hasLocateCursor = 0;
  cursorOf(held->value)->endLocate();
  DeleteTableReference(held->value);
  delete held;
}
