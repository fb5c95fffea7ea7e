// The spooler's printers inside the area: what each printer's driver reports and the
// operations the information calls, the drawing layer's geometry hook and the print path share.
#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "win32/gdisurface.h"
#include "win32/winspool.h"

namespace vrspool {

struct Printer {
  std::string name, driver, port, server, share;
  bool isDefault = false;
  bool pdf = false;   // writes a PDF file (the "PDF File" printer and test printers)
  bool cups = false;  // a CUPS destination: the PDF goes to it as a job
  bool postScript = false;  // takes PostScript: its documents are written as PostScript
  std::vector<WORD> ids;
  std::vector<std::string> names;
  std::vector<SPOOLPOINT> sizes;   // tenths of a millimetre
  std::vector<std::string> media;  // a CUPS destination's standard names of its papers (empty: none)
  bool colour = true, twoSided = true;
  bool reportsNames = true, reportsSizes = true;
  WORD defaultPaper = 1;
  std::vector<LONG> resolutions;  // x, y pairs
  int dpi = 600;
  short quality = 600;
  int copies = 99;
  DWORD fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                 DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE;
  int marginLeft = 64, marginTop = 64, marginRight = 64, marginBottom = 64;  // tenths of a millimetre
  short forcedOrientation = 0;

  std::string NetworkName() const;
  const SPOOLPOINT* SizeOf(WORD id) const;
  // The standard name of a paper for a CUPS job: the destination's own, else A4 or Letter.
  std::string MediumOf(WORD id) const;
};

std::recursive_mutex& SpoolLock();
const std::vector<Printer>& Printers();
// By printer name or network name, case-insensitive; null when there is none.
const Printer* FindPrinter(const char* name);
// The profile's read hook: the printers listed before their lines are read.
void BeforePrinterLinesRead(LPCSTR section, LPCSTR key);
void DefaultMode(const Printer& p, DEVMODEA& mode);
void MergeMode(const Printer& p, const DEVMODEA& in, DEVMODEA& mode);
bool GeometryOf(const char* device, const DEVMODEA* mode, vrplat::gdi::PrinterGeometry& geometry);
// A document begun on a printer's context and not yet ended: the job the printer's job list
// shows as spooling.
struct OpenDocument {
  int id = 0;  // the id StartDoc answered
  std::string document;
  int pages = 0;  // pages ended so far
  long long submitted = 0;  // seconds since 1970
};
std::vector<OpenDocument> OpenDocuments(const std::string& printer);

// The printer's properties dialog over a device mode: false when the user cancels.
bool PropertiesDialog(HWND owner, const Printer& p, DEVMODEA& mode);

}  // namespace vrspool
