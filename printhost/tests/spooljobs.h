// The spool as the print host's job tests set it up: printers of the tests' own in place of the
// system's, and the record that hands a queue-code file to the processor.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "printhost/layouts.h"
#include "win32/winspool.h"

namespace spooljobs {

// The spool's printers made the tests' own, none of them added yet.
inline void OwnPrinters() {
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
  vrplat::spool::RemoveTestPrinters();
}

// A printer of the tests' own, by its name and driver, at a resolution (its quality the same).
inline void AddPrinter(const char* name, const char* driver, int dpi, bool isDefault, bool postScript = false) {
  vrplat::spool::TestPrinter t;
  t.name = name;
  t.driver = driver;
  t.dpi = dpi;
  t.quality = short(dpi);
  t.isDefault = isDefault;
  t.postScript = postScript;
  vrplat::spool::AddTestPrinter(t);
}

// The record of a job in a queue-code file, of so many copies, from a client.
inline printhost::JobRecord JobOf(const std::string& path, uint32_t copies = 1, const char* client = "NW9") {
  printhost::JobRecord r{};
  std::snprintf(r.path, sizeof(r.path), "%s", path.c_str());
  r.copies = copies;
  r.clientCode = printhost::ClientCode(client);
  return r;
}

}  // namespace spooljobs
