// The printers for scripts: the printer list, the current printer's settings checked against
// what it supports, its paper sizes, forms and trays, over the desktop's print service.
#include "sys/printers.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RTL/record.h"
#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/printing.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"
#include "win32/user.h"

namespace kelsys {

// Backs the scripts' printer procedures: each bound function checks its script arguments, calls
// the desktop's print service with the desktop window as owner, and turns the answer into script
// values. Options travel by index: this table, OptionValues and settingOf share one order, so an
// entry added or moved here must be moved in all three. Settings are read first, changed in a copy
// whose field mask is rebuilt from zero, and handed back by applySettings. In the settings read
// from the service the mask tells what the printer supports; in those handed back it tells what to
// change.
const PrinterOption kPrinterOptions[10] = {
    {"Orientation", 0x1, 1},    {"PaperSize", 0x2, 1},      {"PaperLength", 0x4, -1}, {"PaperWidth", 0x8, -1},
    {"Scale", 0x10, 100},       {"Copies", 0x100, 1},       {"DefaultSource", 0x200, 1},
    {"PrintQuality", 0x400, -1}, {"Color", 0x800, 1},       {"Duplex", 0x1000, 1}};

namespace krprinters {
// The slots follow the order of kPrinterOptions, so option 5 yields the copies. The index is not
// checked and must be 0 to 9; the pointer is into s and lives no longer than s does.
short* settingOf(PrinterSettings& s, int option) {
  short* slots[] = {&s.orientation, &s.paper, &s.length, &s.width,   &s.scale,
                    &s.copies,      &s.source, &s.quality, &s.colour, &s.duplex};
  return slots[option];
}
}  // namespace krprinters

std::vector<std::string> applyPrinterOptions(const PrinterSettings& current, const OptionValues& values,
                                             const std::vector<WORD>& paperIds, PrinterSettings* out) {
  std::vector<std::string> refused;
  *out = current;
  // The copy keeps the current value of whatever is refused or not asked for, while the emptied
  // mask gathers only what this call changes. Support is therefore tested on current.fields, not
  // on out.
  out->fields = 0;
  for (int i = 0; i < 10; ++i) {
    // A zero counts as not asked for, so a script leaves an option alone by leaving its field at
    // 0.
    if (!values.found[i] || values.value[i] == 0) continue;
    const PrinterOption& o = kPrinterOptions[i];
    // PaperSize, index 1, is handled before PaperLength and PaperWidth, so out->paper below is
    // already the size asked for in the same call, if that was accepted. Reordering the table
    // would break this.
    bool supported = (current.fields & o.bit) != 0;
    // A length or width of the user-defined paper size, when the printer has that size.
    if (!supported && (o.bit == 0x4 || o.bit == 0x8) && out->paper == 256)
      for (WORD id : paperIds) supported = supported || id == 256;
    if (supported) {
      *krprinters::settingOf(*out, i) = short(values.value[i]);
      out->fields |= o.bit;
    } else if (values.value[i] != o.defaultValue) {
      // An unsupported option is refused only when it differs from its default: without copy
      // support, Copies = 1 passes silently and Copies = 3 is reported. The Scale entry is
      // reported under the name PaperScale.
      refused.push_back(o.bit == 0x10 ? "PaperScale" : o.name);
    }
  }
  return refused;
}

namespace krprinters {

using D = kelDatum;
using A = kelDatum* const*;

// The window handed to the print service's calls; null when there is no application info.
HWND owner() {
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
// Lets the interpreter act on what has been logged, and does nothing when none is there. Callers
// store their result first, so it is set however failOrTrap ends.
void leave() {
  if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->failOrTrap();
}
// Resolves the argument to the datum behind it and raises 34818 for anything but an Array, so
// callers can use the result unchecked.
D* arrayArg(D* arg) {
  D* arr = kelResolveOperand(arg);
  if (arr->classId != kelClassArray) raise(34818);
  return arr;
}
D* recordArg(D* arg) {
  D* rec = kelResolveOperand(arg);
  if (rec->classId != kelClassRecord) raise(34818);
  return rec;
}
void appendText(D* arr, const std::string& text) { kelArrayAddText(arr, text.c_str()); }
// kelAssign takes a datum as its source, so the plain number is first put into a temporary
// LongInt.
void storeLong(D* field, std::int32_t n) {
  Temp t(kelInitLongInt);
  kelAssignLong(t.v(), n);
  kelAssign(field, t.v(), 0);
}
void storeText(D* field, const char* text) {
  Temp t(kelInitString);
  kelAssignString(t.v(), text);
  kelAssign(field, t.v(), 0);
}

// Copies the service's list into a vector, so the entries outlive the block freed here. On failure
// the vector is empty and rc holds the code.
std::vector<PrinterEntry> printerList(int* rc) {
  PrinterEntry* list = nullptr;
  LONG count = 0;
  *rc = prnGetPrinterList(owner(), &list, &count);
  std::vector<PrinterEntry> out;
  if (*rc == 0 && list) out.assign(list, list + count);
  // The block is released whenever there is one, even if the call also returned an error.
  if (list) fastfree(list);
  return out;
}

int enumPrintersArray(int, A a, D* r) {
  clearStack();
  D* arr = arrayArg(a[0]);
  setLogical(r, true);
  int rc = 0;
  const std::vector<PrinterEntry> printers = printerList(&rc);
  if (rc) {
    warn(rc);
    leave();
    return 1;
  }
  // The text has the form that printerSetCurrent splits again: name, driver and port between
  // commas. The array is not cleared first, so the texts are added to what it holds.
  for (const PrinterEntry& p : printers) appendText(arr, std::string(p.name) + "," + p.driver + "," + p.port);
  return 1;
}

// enumPrinters(tableName) and enumPrinters(printers TCursor): the printer table, the default
// printer marked; with a TCursor, a temporary table it is left open on (False when the TCursor
// is open already, which is left as it was).
template <bool ToCursor>
int enumPrintersTable(int, A a, D* r) {
  clearStack();
  std::string table;
  keldb::CursorObj* target = nullptr;
  // The choice is made at compile time: with a TCursor the table name stays empty and target is
  // passed on; otherwise target stays null and the name is used.
  if (ToCursor) {
    target = keldb::cursorOf(kelResolveOperand(a[0]));
    if (target->isOpen()) return setLogical(r, false);
  } else {
    if (!tryTextArg(a[0], &table)) return setLogical(r, false);
    if (table.size() > 260) table.resize(260);
  }
  int rc = 0;
  const std::vector<PrinterEntry> printers = printerList(&rc);
  std::vector<ResultRow> rows;
  // The six cells follow the column order given to writeResultTable below; the default flag goes
  // in as the text True or False for the logical column, and the last column is left empty.
  for (const PrinterEntry& p : printers)
    rows.push_back({p.name, p.driver, p.port, p.isDefault ? "True" : "False", p.network, ""});
  // No printers counts as a failure and replaces the list's own code, yet the table is still
  // written, without rows.
  if (printers.empty()) rc = 35848;
  const int written = writeResultTable(table,
                                       {{resultFieldName(27581), 'A', 255},
                                        {resultFieldName(27582), 'A', 255},
                                        {resultFieldName(27583), 'A', 255},
                                        {resultFieldName(27584), 'L'},
                                        {resultFieldName(27586), 'A', 255},
                                        {resultFieldName(27587), 'M', 64}},
                                       0, rows, target);
  // A failure to write the table takes precedence over the code from the list.
  if (written) rc = written;
  setLogical(r, rc == 0);
  if (rc) leave();
  return 1;
}

// A device-capability list of the current printer: its entries of `size` bytes each.
bool capabilityList(int capability, std::size_t size, std::vector<BYTE>* out, int* rc) {
  // Asks twice: with no buffer the service gives only the count, then the buffer is sized for it
  // and filled. Three entries of 24 bytes make 72 bytes.
  LONG count = 0;
  *rc = prnEnumPrinterCaps(owner(), nullptr, nullptr, &count, capability);
  if (*rc) return false;
  // A negative count is taken as zero, since converted to size_t it would ask for an enormous
  // block.
  out->assign(std::size_t(count > 0 ? count : 0) * size, 0);
  if (count > 0) *rc = prnEnumPrinterCaps(owner(), nullptr, out->data(), &count, capability);
  // The second call gets the count by address and may change it, so the size is set again from the
  // count it left.
  out->resize(std::size_t(count > 0 ? count : 0) * size);
  return *rc == 0;
}

int enumPrinterForms(int, A a, D* r) {
  clearStack();
  D* arr = arrayArg(a[0]);
  // Cleared before the service is asked, so after a failure the array is empty rather than holding
  // old entries.
  kelArrayClearElements(arr);
  std::vector<BYTE> ids;
  int rc = 0;
  if (!capabilityList(2, 2, &ids, &rc)) {
    warn(rc);
    setLogical(r, false);
    leave();
    return 1;
  }
  // Each id takes two bytes; the test on i + 1 keeps the copy from reading half an entry at the
  // end.
  for (std::size_t i = 0; i + 1 < ids.size(); i += 2) {
    WORD id = 0;
    // Copied bytewise because a byte buffer gives no promise of alignment for a WORD.
    std::memcpy(&id, &ids[i], 2);
    Temp t(kelInitLongInt);
    kelAssignLong(t.v(), id);
    kelArrayAddLast(arr, t.v());
  }
  return setLogical(r, true);
}

int enumPaperSources(int, A a, D* r) {
  clearStack();
  D* arr = arrayArg(a[0]);
  kelArrayClearElements(arr);
  std::vector<BYTE> names;
  int rc = 0;
  if (!capabilityList(12, 24, &names, &rc)) {
    warn(rc);
    setLogical(r, false);
    leave();
    return 1;
  }
  // A name may fill all its 24 bytes with no terminator, so its length is bounded by strnlen
  // instead of being read as a C string.
  for (std::size_t i = 0; i + 24 <= names.size(); i += 24)
    appendText(arr, std::string(reinterpret_cast<const char*>(&names[i]), strnlen(reinterpret_cast<const char*>(&names[i]), 24)));
  return setLogical(r, true);
}

// Reads a capability whose entries are two bytes wide. On failure the list is empty and rc tells
// why, which lets a caller distinguish it from a printer that has none.
std::vector<WORD> wordList(int capability, int* rc) {
  std::vector<BYTE> bytes;
  std::vector<WORD> out;
  if (!capabilityList(capability, 2, &bytes, rc)) return out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    WORD w = 0;
    std::memcpy(&w, &bytes[i], 2);
    out.push_back(w);
  }
  return out;
}

// The settings gathered by the set-options procedures made current: the override argument
// decides the mode; the answer is True when nothing was refused.
int applySettings(PrinterSettings& next, D* overrideArg, int pending, D* r) {
  // Without an override argument the mode stays the one copied from the current settings.
  if (overrideArg) {
    Temp t(kelInitLogical);
    convertArg(overrideArg, t.v());
    next.mode = static_cast<kelLogical*>(t.v())->value ? 1 : 0;
  }
  // The accepted options are set even when others were refused; pending carries the earlier
  // refusal so that the answer is still False.
  if (int rc = prnSetPrinterSettings(owner(), &next)) {
    warn(rc);
    pending = rc;
  }
  setLogical(r, pending == 0);
  leave();
  return 1;
}

int setOptionsRecord(D* recArg, D* overrideArg, D* r) {
  clearStack();
  setLogical(r, false);
  D* rec = recordArg(recArg);
  OptionValues values;
  for (int i = 0; i < 10; ++i) {
    D* f = kelRecordFieldByName(rec, kPrinterOptions[i].name);
    // Members the record lacks, or that have no value, are passed over, so a script may give a
    // record with only some of the options.
    if (!f || !kelIsAssigned(kelResolveOperand(f))) continue;
    try {
      // The conversion comes before the found mark: if longArg throws, found stays false and the
      // option counts as not given.
      values.value[i] = longArg(f);
      values.found[i] = true;
    } catch (const kelScriptError&) {
    }
  }
  PrinterSettings current{};
  if (int rc = prnGetPrinterSettings(owner(), &current)) {
    warn(rc);
    leave();
    return 1;
  }
  // A failure to list the papers is not reported; the list is then empty, and the user-defined
  // size is simply not found in it.
  int ignored = 0;
  const std::vector<WORD> paperIds = wordList(2, &ignored);
  PrinterSettings next{};
  int pending = 0;
  for (const std::string& name : applyPrinterOptions(current, values, paperIds, &next)) {
    warn(34895, name.c_str());
    pending = 34895;
  }
  // The tray: the value itself among the printer's tray ids, else the value plus 255.
  if (next.fields & 0x200) {
    int rc = 0;
    const std::vector<WORD> trays = wordList(6, &rc);
    // Without the tray list the source goes on as given, and the rest is still set, but the answer
    // becomes False.
    if (rc) {
      pending = 35848;
    } else {
      // The plain value is tried first and wins. With trays 7 and 258, a source of 7 stays 7,
      // while 3 becomes 258. When neither fits, the source is handed on unchanged.
      for (int offset : {0, 255}) {
        bool found = false;
        for (WORD t : trays) found = found || t == next.source + offset;
        if (found) {
          next.source = short(next.source + offset);
          break;
        }
      }
    }
  }
  return applySettings(next, overrideArg, pending, r);
}
int printerSetOptions(int, A a, D* r) { return setOptionsRecord(a[0], nullptr, r); }
int printerSetOptionsOverride(int, A a, D* r) { return setOptionsRecord(a[0], a[1], r); }

// printerSetOptions(var printerInfo DynArray [, override]): item by item in the DynArray's
// order, keys in any case; every known key is applied when the printer supports it and refused
// (34895) otherwise, whatever its value. "DefaultSource" is the tray id itself, "paperSource" a
// tray by name; "fontOption" and "Collate" too. Other keys are left alone.
int setOptionsDyn(D* dynArg, D* overrideArg, D* r) {
  clearStack();
  setLogical(r, false);
  D* dyn = kelResolveOperand(dynArg);
  if (dyn->classId != kelClassDynArray) raise(34818);
  PrinterSettings current{};
  if (int rc = prnGetPrinterSettings(owner(), &current)) {
    warn(rc);
    leave();
    return 1;
  }
  int ignored = 0;
  const std::vector<WORD> paperIds = wordList(2, &ignored);
  // Starts from the current settings with an empty mask; apply adds a bit for each item accepted,
  // and tests support against current, whose mask stays whole.
  PrinterSettings next = current;
  next.fields = 0;
  int pending = 0;
  auto apply = [&](DWORD bit, short* slot, std::int32_t value, const char* name) {
    // The paper is read from next as it stands at this item, so a size of 256 counts for a length
    // or width only if it was current already or came earlier in the DynArray.
    bool supported = (current.fields & bit) != 0;
    // A length or width of the user-defined paper size, when the printer has that size.
    if (!supported && (bit == 0x4 || bit == 0x8) && next.paper == 256)
      for (WORD id : paperIds) supported = supported || id == 256;
    if (supported) {
      *slot = short(value);
      next.fields |= bit;
    } else {
      warn(34895, name);
      pending = 34895;
    }
  };
  Temp it(kelInitDynIterator);
  kelDynIteratorAttach(it.v(), dyn);
  const char* key = nullptr;
  D* value = nullptr;
  while (kelDynIteratorNext(it.v(), &key, &value)) {
    D* v = kelResolveOperand(value);
    if (!kelIsAssigned(v)) continue;
    if (strcasecmp(key, "paperSource") == 0) {
      std::string tray;
      if (!tryTextArg(v, &tray)) continue;
      int rcIds = 0, rcNames = 0;
      const std::vector<WORD> ids = wordList(6, &rcIds);
      std::vector<BYTE> names;
      capabilityList(12, 24, &names, &rcNames);
      // Both lists are needed to pair a name with an id. If either fails, only this item is
      // dropped; the others are still applied, and the answer is False.
      if (rcIds || rcNames) {
        pending = 35848;
        continue;
      }
      // Ids and names are paired by position, and the loop ends with the shorter list: three ids
      // with 48 bytes of names give two pairs.
      for (std::size_t i = 0; i < ids.size() && (i + 1) * 24 <= names.size(); ++i) {
        const char* n = reinterpret_cast<const char*>(&names[i * 24]);
        // The comparison stops after 24 characters, so the length test is needed to keep a longer
        // text from matching a tray by its beginning alone.
        if (strncasecmp(n, tray.c_str(), 24) == 0 && tray.size() <= 24) {
          apply(0x200, &next.source, ids[i], "paperSource");
          break;
        }
      }
      continue;
    }
    std::int32_t n = 0;
    // Text is read as a decimal number up to the first character that does not fit: "12x" gives
    // 12, and text without a number gives 0, which is applied like any other value.
    if (v->classId == kelClassString) {
      std::string text;
      if (!tryTextArg(v, &text)) continue;
      n = std::int32_t(std::strtol(text.c_str(), nullptr, 10));
    } else {
      // A value that cannot become a number is skipped without a warning, and the remaining items
      // are still handled.
      try {
        n = longArg(v);
      } catch (const kelScriptError&) {
        continue;
      }
    }
    if (strcasecmp(key, "fontOption") == 0) {
      apply(0x4000, &next.trueType, n, "fontOption");
      continue;
    }
    if (strcasecmp(key, "Collate") == 0) {
      apply(0x8000, &next.collate, n, "Collate");
      continue;
    }
    for (int i = 0; i < 10; ++i) {
      // Entry 4 is matched as PaperScale here, not by its name in the table.
      const char* name = i == 4 ? "PaperScale" : kPrinterOptions[i].name;
      if (strcasecmp(key, name) == 0) {
        apply(kPrinterOptions[i].bit, settingOf(next, i), n, name);
        break;
      }
    }
  }
  return applySettings(next, overrideArg, pending, r);
}
int printerSetOptionsDyn(int, A a, D* r) { return setOptionsDyn(a[0], nullptr, r); }
int printerSetOptionsDynOverride(int, A a, D* r) { return setOptionsDyn(a[0], a[1], r); }

int printerGetOptions(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  D* rec = recordArg(a[0]);
  D* fields[10];
  // All ten members must exist. They are looked up before anything is written, so a record lacking
  // one is left untouched and the answer is False.
  for (int i = 0; i < 10; ++i)
    if (!(fields[i] = kelRecordFieldByName(rec, kPrinterOptions[i].name))) return 1;
  PrinterSettings s{};
  if (int rc = prnGetPrinterSettings(owner(), &s)) {
    warn(rc);
    leave();
    return 1;
  }
  // An unsupported setting is stored as 0, which setOptionsRecord takes as not given, so a record
  // filled here can be handed back without asking for what the printer lacks.
  for (int i = 0; i < 10; ++i) storeLong(fields[i], (s.fields & kPrinterOptions[i].bit) ? *settingOf(s, i) : 0);
  return setLogical(r, true);
}

// printerGetOptions(var printerInfo DynArray): every supported setting under its key, and the
// tray's name as "PaperSource" ("???" when no tray has the default source's id).
int printerGetOptionsDyn(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  D* dyn = kelResolveOperand(a[0]);
  if (dyn->classId != kelClassDynArray) raise(34818);
  PrinterSettings s{};
  if (int rc = prnGetPrinterSettings(owner(), &s)) {
    warn(rc);
    leave();
    return 1;
  }
  // Emptied only once the settings have been read, so a failure above leaves the script's DynArray
  // as it was.
  kelDynEmpty(dyn);
  auto put = [&](const char* key, std::int32_t n) {
    Temp t(kelInitLongInt);
    kelAssignLong(t.v(), n);
    kelDynSetItem(dyn, key, t.v());
  };
  for (int i = 0; i < 10; ++i)
    if (s.fields & kPrinterOptions[i].bit) put(i == 4 ? "Scale" : kPrinterOptions[i].name, *settingOf(s, i));
  if (s.fields & 0x8000) put("Collate", s.collate);
  if (s.fields & 0x4000) put("FontOption", s.trueType);
  bool ok = true;
  if (s.fields & 0x200) {
    int rcIds = 0, rcNames = 0;
    const std::vector<WORD> ids = wordList(6, &rcIds);
    std::vector<BYTE> names;
    capabilityList(12, 24, &names, &rcNames);
    // The settings already put into the DynArray stay there; only the tray's name is missing, and
    // the answer is False.
    if (rcIds || rcNames) {
      warn(35848);
      ok = false;
    } else {
      std::string tray = "???";
      // The source is a signed short and the ids are unsigned, hence the conversion: id 40000 is
      // held as -25536 and would not compare equal without it.
      for (std::size_t i = 0; i < ids.size() && (i + 1) * 24 <= names.size(); ++i)
        if (ids[i] == WORD(s.source)) {
          const char* n = reinterpret_cast<const char*>(&names[i * 24]);
          tray.assign(n, strnlen(n, 24));
          break;
        }
      Temp t(kelInitString);
      kelAssignString(t.v(), tray.c_str());
      kelDynSetItem(dyn, "PaperSource", t.v());
    }
  }
  setLogical(r, ok);
  if (!ok) leave();
  return 1;
}

int printerGetInfo(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  D* rec = recordArg(a[0]);
  D* driver = kelRecordFieldByName(rec, "DriverName");
  D* device = kelRecordFieldByName(rec, "DeviceName");
  D* port = kelRecordFieldByName(rec, "PortName");
  D* isDefault = kelRecordFieldByName(rec, "DefaultPrinter");
  // All four members are required; if one is missing the answer is False before the service is
  // asked or any member is written.
  if (!driver || !device || !port || !isDefault) return 1;
  PrinterEntry e{};
  if (int rc = prnGetPrinterName(owner(), &e)) {
    warn(rc);
    leave();
    return 1;
  }
  storeText(driver, e.driver);
  storeText(device, e.name);
  storeText(port, e.port);
  storeLong(isDefault, e.isDefault);
  return setLogical(r, true);
}

// printerGetLayout(var pageLayoutInfo Record): the current printer's page layout in twips, into
// each member the record has: Device, then the points PageSize, MinSize, BorderTopLeft,
// BorderBottomRight, MarginTopLeft, MarginBottomRight and PageOffset.
int printerGetLayout(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  D* rec = recordArg(a[0]);
  PrintLayout l{};
  l.target = 2;  // the printer's page
  if (int rc = prnGetPrintLayout(owner(), &l)) {
    warn(rc);
    leave();
    return 1;
  }
  // Members are optional here: one the record lacks is skipped, and the answer is still True.
  if (D* f = kelRecordFieldByName(rec, "Device")) storeLong(f, l.target);
  const struct {
    const char* name;
    LONG x, y;
  } points[] = {{"PageSize", l.pageWidth, l.pageHeight},       {"MinSize", l.neededWidth, l.neededHeight},
                {"BorderTopLeft", l.borderLeft, l.borderTop},  {"BorderBottomRight", l.borderRight, l.borderBottom},
                {"MarginTopLeft", l.marginLeft, l.marginTop},  {"MarginBottomRight", l.marginRight, l.marginBottom},
                {"PageOffset", l.reserved52, l.reserved56}};
  for (const auto& p : points) {
    D* f = kelRecordFieldByName(rec, p.name);
    if (!f) continue;
    Temp point(kelInitPoint);
    static_cast<kelPoint*>(point.v())->x = p.x;
    static_cast<kelPoint*>(point.v())->y = p.y;
    // The coordinates were written straight into the point, past the assigning functions, so it
    // has to be marked as assigned before kelAssign copies it to the member.
    kelSetPlainAssigned(point.v());
    kelAssign(f, point.v(), 0);
  }
  return setLogical(r, true);
}

int printerSetCurrent(int, A a, D* r) {
  clearStack();
  std::string desc;
  if (!tryTextArg(a[0], &desc)) raise(35133, "PrinterSetCurrent");
  setLogical(r, true);
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Splits at each comma and keeps empty parts, so later ones hold their place: "Laser,,LPT1:"
  // gives an empty driver and LPT1: as port. At least one part always results, which makes
  // parts[0] valid below.
  for (;;) {
    const std::size_t comma = desc.find(',', start);
    parts.push_back(desc.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts[0].empty()) {
    warn(35070, desc.c_str());
    setLogical(r, false);
    leave();
    return 1;
  }
  PrinterEntry e{};
  // At most 259 characters are copied. The terminator comes from e having been zeroed, as strncpy
  // adds none when the text fills the space.
  auto copy = [](char (&to)[260], const std::string& from) { std::strncpy(to, from.c_str(), sizeof to - 1); };
  copy(e.name, parts[0]);
  if (parts.size() > 1) copy(e.driver, parts[1]);
  if (parts.size() > 2) copy(e.port, parts[2]);
  if (parts.size() > 3) copy(e.network, parts[3]);
  if (int rc = prnSetPrinter(owner(), &e)) {
    // The result is stored before raise, which leaves the procedure; a failure here is an error
    // for the script, not just a warning.
    setLogical(r, false);
    raise(rc);
  }
  return 1;
}

int printerGetCurrent(int, A, D* r) {
  clearStack();
  PrinterEntry e{};
  if (int rc = prnGetPrinterName(owner(), &e)) {
    setText(r, "");
    raise(rc);
  }
  return setText(r, e.name);
}

int printerGetType(int, A, D* r) {
  clearStack();
  const int type = prnGetPrnType(owner());
  // A negative type from the service is answered as 0.
  return setSmall(r, type > 0 ? type : 0);
}

int printerGetPaperSizes(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  D* arr = arrayArg(a[0]);
  WORD* ids = nullptr;
  char(*names)[64] = nullptr;
  LONG(*sizes)[2] = nullptr;
  LONG nIds = 0, nNames = 0, nSizes = 0;
  int rc = prnGetPaperIDs(owner(), &ids, &nIds);
  // Each list is asked for only if the one before it came through, so rc keeps the first failure.
  if (!rc) rc = prnGetPaperNames(owner(), &names, &nNames);
  if (!rc) rc = prnGetPaperSizes(owner(), &sizes, &nSizes);
  if (rc) warn(rc);
  std::vector<std::string> elements;
  // The texts join the three lists by position, so all must be there and of equal length.
  const bool complete = ids && names && sizes && nIds == nNames && nNames == nSizes;
  if (complete) elements = paperSizeTexts(ids, names, sizes, nIds);
  // The lists are freed before the raise below, which would otherwise skip the freeing; the texts
  // in elements are copies and do not depend on them.
  if (ids) fastfree(ids);
  if (names) fastfree(names);
  if (sizes) fastfree(sizes);
  if (!complete) raise(35133, "PrinterGetPaperIDs");
  // Cleared only after the lists proved complete, so a failed call leaves the array's contents
  // alone.
  kelArrayClearElements(arr);
  for (const std::string& e : elements) appendText(arr, e);
  return setLogical(r, true);
}

constexpr std::uint8_t Sys = kelClassSystem;
// Rows sharing a script name are its overloads, each with its own number and function:
// printerSetOptions has 202 to 205, for a Record or a DynArray, without and with the override
// argument.
const kelRoutineBinding kBindings[] = {
    {Sys, 198, "enumPrinters", enumPrintersArray},
    {Sys, 199, "enumPrinters", enumPrintersTable<true>},
    {Sys, 212, "printerGetLayout", printerGetLayout},
    {Sys, 200, "enumPrinters", enumPrintersTable<false>},
    {Sys, 201, "printerGetInfo", printerGetInfo},
    {Sys, 202, "printerSetOptions", printerSetOptions},
    {Sys, 203, "printerSetOptions", printerSetOptionsOverride},
    {Sys, 204, "printerSetOptions", printerSetOptionsDyn},
    {Sys, 205, "printerSetOptions", printerSetOptionsDynOverride},
    {Sys, 206, "printerGetOptions", printerGetOptions},
    {Sys, 207, "printerGetOptions", printerGetOptionsDyn},
    {Sys, 208, "printerSetCurrent", printerSetCurrent},
    {Sys, 209, "printerGetCurrent", printerGetCurrent},
    {Sys, 210, "printerGetType", printerGetType},
    {Sys, 211, "printerGetPaperSizes", printerGetPaperSizes},
    {Sys, 231, "enumPaperSources", enumPaperSources},
    {Sys, 232, "enumPrinterForms", enumPrinterForms},
};

}  // namespace krprinters

std::vector<std::string> paperSizeTexts(const WORD* ids, const char (*names)[64], const LONG (*sizes)[2], LONG count) {
  std::vector<std::string> out;
  for (LONG i = 0; i < count; ++i) {
    // Large enough for the longest text: 5 digits of id, 64 of name, two numbers of 10 digits,
    // three bars and the terminator make 93.
    char text[128];
    // The name is limited to 64 characters because it may fill its slot without a terminator. Id
    // 9, "A4", 2100 by 2970 gives "9|A4|2100|2970".
    std::snprintf(text, sizeof text, "%d|%.*s|%u|%u", ids[i], 64, names[i], unsigned(sizes[i][0]),
                  unsigned(sizes[i][1]));
    out.emplace_back(text);
  }
  return out;
}

const kelRoutineBinding* kelPrinterBindings(int* count) {
  *count = int(sizeof krprinters::kBindings / sizeof krprinters::kBindings[0]);
  // The table is static and stays owned here. Its count is computed from the array, so a new row
  // needs no other change.
  return krprinters::kBindings;
}

}  // namespace kelsys
