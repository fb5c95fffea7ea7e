// The printers of the spooler: the host's CUPS destinations or, with none, the "PDF File"
// printer (or only the printers tests add), their device modes, capabilities and information
// records, and the profile's [windows] "device" and [devices] lines kept in step with them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "vrplat/printout.h"
#include "spooler.h"
#include "win32/errors.h"
#include "win32/profile.h"
#include "win32/string.h"

namespace vrspool {
namespace {

// Recursive because holders call back into it: EnumPrintersA takes it and then calls Printers(),
// which takes it again, so a plain mutex would deadlock. The function-local static is built on
// first use, whatever order the program's other statics start in.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

// Shared by the functions below, which use it with Lock() held. The host's printers and the tests'
// are kept apart, with `source` choosing the list in force, so switching does not lose the
// printers tests have added. `handles` holds the addresses OpenPrinterA has given out and owns the
// strings behind them until ClosePrinter.
struct State {
  vrplat::spool::PrinterSource source = vrplat::spool::PrinterSource::Host;
  bool hostLoaded = false;
  std::vector<Printer> host;
  std::vector<Printer> tests;
  std::set<std::string*> handles;
};
State& S() {
  static State s;
  return s;
}

// The "PDF File" printer's papers: Letter, Legal, A3, A4 and A5.
void PdfPapers(Printer& p) {
  // The lists run in parallel: entry i of each describes the same paper. Sizes are in tenths of a
  // millimetre, so Letter's 2159 is 215.9 mm, or 8.5 inches.
  p.ids = {1, 5, 8, 9, 11};
  p.names = {"Letter", "Legal", "A3", "A4", "A5"};
  p.sizes = {{2159, 2794}, {2159, 3556}, {2970, 4200}, {2100, 2970}, {1480, 2100}};
  p.reportsNames = p.reportsSizes = true;
}

// The paper id of a standard medium name: the papers that have one, else an id of the
// printer's own above 256.
WORD PaperOfMedium(const char* media, size_t index) {
  // The closing underscore of a prefix belongs to the match: "na_letter_8.5x11in" is paper 1,
  // while a name that goes on differently after "na_letter" is not taken for it.
  static const struct {
    const char* prefix;
    WORD id;
  } kPapers[] = {{"na_letter_", 1}, {"na_legal_", 5},    {"na_ledger_", 3},     {"na_executive_", 7},
                 {"iso_a3_", 8},    {"iso_a4_", 9},      {"iso_a5_", 11},       {"iso_b4_", 12},
                 {"jis_b5_", 13},   {"iso_b5_", 34},     {"na_number-10_", 20}, {"iso_dl_", 27},
                 {"iso_c5_", 28},   {"na_monarch_", 37}, {"na_foolscap_", 14},  {"na_invoice_", 6}};
  for (const auto& p : kPapers)
    if (std::strncmp(media, p.prefix, std::strlen(p.prefix)) == 0) return p.id;
  // The index keeps these ids apart from one another: the medium at index 0 gets 257, the one at
  // index 4 gets 261. Starting at 257 leaves 256, DMPAPER_USER, free for sizes given by hand.
  return WORD(257 + index);
}

// A CUPS destination as a printer: its papers (with their margins, the default paper's the
// printer's), resolutions, copies, colour and sides as its destination information gives them;
// what it does not report is the "PDF File" printer's.
void AddDestination(std::vector<Printer>& list, const VrPrintOutDestInfo& d) {
  Printer p;
  p.name = d.name;
  p.driver = "VRCUPS";
  p.port = std::string("CUPS:") + d.name;
  p.isDefault = d.isDefault != 0;
  p.cups = true;
  PdfPapers(p);
  // In the order of the ids PdfPapers has just set, since MediumOf pairs the two lists by index.
  p.media = {"na_letter_8.5x11in", "na_legal_8.5x14in", "iso_a3_297x420mm", "iso_a4_210x297mm", "iso_a5_148x210mm"};
  p.defaultPaper = 1;
  p.dpi = 600;
  p.resolutions = {300, 300, 600, 600};
  // Resolutions lie flat as x, y pairs, hence twice the count: two resolutions are four numbers.
  // The x of the first pair becomes the printer's own dpi.
  if (d.resolutionCount > 0) {
    p.resolutions.assign(d.resolutions, d.resolutions + 2 * d.resolutionCount);
    p.dpi = d.resolutions[0];
  }
  p.quality = short(p.dpi);
  // The four lists are emptied together and later filled together. Leaving one with the stand-by
  // papers would shift its entries against the others.
  if (d.mediaCount > 0) {
    p.ids.clear();
    p.names.clear();
    p.sizes.clear();
    p.media.clear();
    for (int i = 0; i < d.mediaCount; i++) {
      const VrPrintOutMedium& m = d.media[i];
      WORD id = PaperOfMedium(m.name, size_t(i));
      // Media of one family share a prefix and so an id. The first one listed gives the paper its
      // name, size and medium, and later ones are passed over.
      if (std::find(p.ids.begin(), p.ids.end(), id) != p.ids.end()) continue;  // one paper, one id
      p.ids.push_back(id);
      // DeviceCapabilitiesA hands names out in slots of 64 bytes, so 63 characters leave room for
      // the terminating zero.
      p.names.push_back(std::string(m.shown).substr(0, 63));
      // Media are measured in hundredths of a millimetre: a width of 21590 becomes 2159, the unit
      // PdfPapers uses.
      p.sizes.push_back({LONG(m.width / 10), LONG(m.length / 10)});
      p.media.push_back(m.name);
      if (i == d.defaultMedium) {
        p.defaultPaper = id;
        // Margins are rounded to the nearest tenth: 635 hundredths give (635 + 5) / 10 = 64.
        auto tenths = [](int hundredths) { return (hundredths + 5) / 10; };
        p.marginLeft = tenths(m.left), p.marginTop = tenths(m.top), p.marginRight = tenths(m.right),
        p.marginBottom = tenths(m.bottom);
      }
    }
    // The list cannot be empty here: the first medium has no earlier id to clash with, so at least
    // one paper was added.
    if (d.defaultMedium < 0) p.defaultPaper = p.ids.front();
  }
  // dmCopies is a signed 16-bit field, and MergeMode narrows its copies to a short after limiting
  // them to this number.
  if (d.maxCopies > 0) p.copies = std::min(d.maxCopies, 32767);
  p.colour = d.colour != 0;
  p.twoSided = d.twoSided != 0;
  p.postScript = d.postScript != 0;
  // MergeMode masks a caller's fields with these, so clearing the bit also makes it ignore a
  // colour setting passed in. The next line does the same for duplex.
  if (!p.colour) p.fields &= ~DWORD(DM_COLOR);
  if (!p.twoSided) p.fields &= ~DWORD(DM_DUPLEX);
  list.push_back(std::move(p));
}

void LoadHost() {
  State& s = S();
  if (s.hostLoaded) return;
  // Set before the destinations are asked for, so the host is asked once even when it has none.
  // SetPrinterSource clears the flag to have them read again.
  s.hostLoaded = true;
  // The lambda captures nothing, so it can be passed as a plain function pointer; the list it
  // fills travels through `context`.
  auto add = [](void* context, const VrPrintOutDestInfo* info) {
    AddDestination(*static_cast<std::vector<Printer>*>(context), *info);
  };
  if (VrPrintOutDestsProc dests = PrintOutDests()) dests(add, &s.host);
  // Reached both when there is no listing function and when it reports no destinations, so the
  // host list holds at least one printer from here on.
  if (s.host.empty()) {
    Printer p;
    p.name = "PDF File";
    p.driver = "VRPDF";
    p.port = "FILE:";
    p.isDefault = true;
    p.pdf = true;
    PdfPapers(p);
    p.defaultPaper = 1;
    p.dpi = 600;
    p.resolutions = {150, 150, 300, 300, 600, 600};
    s.host.push_back(std::move(p));
  }
  // With no destination marked as default the first is made so, which gives SyncProfile and
  // PRINTER_ENUM_DEFAULT a printer to find.
  bool anyDefault = std::any_of(s.host.begin(), s.host.end(), [](const Printer& p) { return p.isDefault; });
  if (!anyDefault) s.host.front().isDefault = true;
}

// Returns the live list, not a copy. Callers that are about to change it and still need the old
// printers, such as SetPrinterSource, copy it first.
std::vector<Printer>& Current() {
  State& s = S();
  if (s.source == vrplat::spool::PrinterSource::TestOnly) return s.tests;
  LoadHost();
  return s.host;
}

// The profile names the printers: [devices] "name=driver,port" for each and [windows]
// "device" for the default one (kept when it names a printer that still exists).
void SyncProfile(const std::vector<Printer>& before) {
  // A null value deletes the line. The old lines go before the new ones are written, because a
  // printer found in both lists would otherwise lose its line again.
  for (const Printer& p : before) WriteProfileStringA("devices", p.name.c_str(), nullptr);
  const std::vector<Printer>& now = Current();
  for (const Printer& p : now) WriteProfileStringA("devices", p.name.c_str(), (p.driver + "," + p.port).c_str());
  char device[800] = "";
  GetProfileStringA("windows", "device", "", device, sizeof device);
  std::string current(device);
  // Keeps the part before the first comma: "PDF File,VRPDF,FILE:" gives "PDF File". Without a
  // comma, find gives npos and the whole text stays.
  current = current.substr(0, current.find(','));
  bool kept = false;
  for (const Printer& p : now) kept = kept || lstrcmpiA(p.name.c_str(), current.c_str()) == 0;
  // A choice that still names a printer wins over the isDefault flags, so a new default does not
  // replace it. AddTestPrinter deletes the line first when it wants that to happen.
  if (kept && !current.empty()) return;
  for (const Printer& p : now) {
    if (p.isDefault) {
      WriteProfileStringA("windows", "device", (p.name + "," + p.driver + "," + p.port).c_str());
      return;
    }
  }
  // No printer carries the default flag, so the first one stands in. With no printers at all the
  // line is deleted, so it cannot name one that is gone.
  if (!now.empty()) {
    WriteProfileStringA("windows", "device", (now[0].name + "," + now[0].driver + "," + now[0].port).c_str());
  } else {
    WriteProfileStringA("windows", "device", nullptr);
  }
}

}  // namespace

std::recursive_mutex& SpoolLock() { return Lock(); }

const std::vector<Printer>& Printers() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  static bool synced = false;
  if (!synced) {
    // Set before SyncProfile runs: should reading or writing the profile lead back here through
    // BeforePrinterLinesRead, the inner call returns the list at once and does not start another
    // sync.
    synced = true;
    SyncProfile({});
  }
  return Current();
}

// Before the profile's printer lines are read, the printers are listed once so that the lines
// name them (a program that reads them first, before any printer call, finds them too).
void BeforePrinterLinesRead(LPCSTR section, LPCSTR key) {
  // A null section or key names no single printer line, so a null key under "windows" does not
  // list the printers either.
  if (section == nullptr) return;
  if (lstrcmpiA(section, "devices") == 0 ||
      (lstrcmpiA(section, "windows") == 0 && key != nullptr && lstrcmpiA(key, "device") == 0))
    Printers();
}

// Names are compared without regard to case. The result points into the current list and holds
// until that list changes, so callers keep the lock for as long as they use it.
const Printer* FindPrinter(const char* name) {
  if (name == nullptr) return nullptr;
  for (const Printer& p : Printers()) {
    if (lstrcmpiA(p.name.c_str(), name) == 0) return &p;
    // The server is tested first because NetworkName() is empty for a local printer, and an empty
    // name would otherwise match it.
    if (!p.server.empty() && lstrcmpiA(p.NetworkName().c_str(), name) == 0) return &p;
  }
  return nullptr;
}

std::string Printer::NetworkName() const { return server.empty() ? std::string() : server + "\\" + share; }

const SPOOLPOINT* Printer::SizeOf(WORD id) const {
  // Bounded by both lists: a test printer may give ids and no sizes, and its papers then have no
  // size here. Callers must expect null.
  for (size_t i = 0; i < ids.size() && i < sizes.size(); i++) {
    if (ids[i] == id) return &sizes[i];
  }
  return nullptr;
}

std::string Printer::MediumOf(WORD id) const {
  for (size_t i = 0; i < ids.size() && i < media.size(); i++)
    if (ids[i] == id) return media[i];
  // For printers without media names, or an id not among them, the width decides: 2100 (210 mm) is
  // taken as A4, and any other or unknown size as Letter.
  const SPOOLPOINT* size = SizeOf(id);
  return size && size->x == 2100 ? "iso_a4_210x297mm" : "na_letter_8.5x11in";
}

void DefaultMode(const Printer& p, DEVMODEA& mode) {
  std::memset(&mode, 0, sizeof mode);
  // Copies at most CCHDEVICENAME - 1 characters into the zeroed field, so a longer name is cut and
  // still ends in a zero.
  std::strncpy(reinterpret_cast<char*>(mode.dmDeviceName), p.name.c_str(), CCHDEVICENAME - 1);
  mode.dmSpecVersion = DM_SPECVERSION;
  mode.dmDriverVersion = 0x0100;
  mode.dmSize = sizeof(DEVMODEA);
  mode.dmFields = p.fields;
  mode.dmOrientation = DMORIENT_PORTRAIT;
  mode.dmPaperSize = short(p.defaultPaper);
  if (const SPOOLPOINT* size = p.SizeOf(p.defaultPaper)) {
    mode.dmPaperWidth = short(size->x);
    mode.dmPaperLength = short(size->y);
  }
  mode.dmScale = 100;
  mode.dmCopies = 1;
  mode.dmDefaultSource = DMBIN_AUTO;
  mode.dmPrintQuality = p.quality;
  mode.dmColor = DMCOLOR_COLOR;
  mode.dmDuplex = DMDUP_SIMPLEX;
  mode.dmYResolution = short(p.dpi);
  mode.dmTTOption = 1;
  mode.dmCollate = 0;
}

// The given fields the printer knows, merged into its defaults; values it cannot take keep
// the default.
void MergeMode(const Printer& p, const DEVMODEA& in, DEVMODEA& mode) {
  // Fields the caller did not mark, or the printer does not know, drop out here, and `mode` keeps
  // what it held. It must come in filled, as DefaultMode leaves it.
  DWORD f = in.dmFields & p.fields;
  if ((f & DM_ORIENTATION) && (in.dmOrientation == 1 || in.dmOrientation == 2)) mode.dmOrientation = in.dmOrientation;
  if ((f & DM_PAPERSIZE) && in.dmPaperSize != 0) {
    mode.dmPaperSize = in.dmPaperSize;
    // A known paper brings its own size along. An unknown id is still stored, but the width and
    // length stay as they were unless the lines below set them.
    if (const SPOOLPOINT* size = p.SizeOf(WORD(in.dmPaperSize))) {
      mode.dmPaperWidth = short(size->x);
      mode.dmPaperLength = short(size->y);
    }
  }
  if ((f & DM_PAPERWIDTH) && in.dmPaperWidth > 0) mode.dmPaperWidth = in.dmPaperWidth;
  if ((f & DM_PAPERLENGTH) && in.dmPaperLength > 0) mode.dmPaperLength = in.dmPaperLength;
  // A size counts as the caller's own when no paper is named and both measures are given: 1000 by
  // 1500 alone becomes DMPAPER_USER. With the width alone the paper id stays, and GeometryOf goes
  // back to that paper's size.
  if (((f & (DM_PAPERWIDTH | DM_PAPERLENGTH)) && !(f & DM_PAPERSIZE)) || ((f & DM_PAPERSIZE) && in.dmPaperSize == 0))
    if ((f & DM_PAPERWIDTH) && in.dmPaperWidth > 0 && (f & DM_PAPERLENGTH) && in.dmPaperLength > 0)
      mode.dmPaperSize = DMPAPER_USER;
  if ((f & DM_SCALE) && in.dmScale > 0) mode.dmScale = in.dmScale;
  // Limited, not refused: 50 copies on a printer that takes 10 become 10.
  if ((f & DM_COPIES) && in.dmCopies > 0) mode.dmCopies = short(std::min<int>(in.dmCopies, p.copies));
  if (f & DM_DEFAULTSOURCE) mode.dmDefaultSource = in.dmDefaultSource;
  // Negative values, which name a quality and not a dpi, are let through; GeometryOf then uses the
  // vertical resolution for both directions.
  if ((f & DM_PRINTQUALITY) && in.dmPrintQuality != 0) mode.dmPrintQuality = in.dmPrintQuality;
  if ((f & DM_COLOR) && (in.dmColor == 1 || in.dmColor == 2)) mode.dmColor = in.dmColor;
  if ((f & DM_DUPLEX) && in.dmDuplex >= 1 && in.dmDuplex <= 3) mode.dmDuplex = in.dmDuplex;
  if ((f & DM_YRESOLUTION) && in.dmYResolution > 0) mode.dmYResolution = in.dmYResolution;
  if (f & DM_TTOPTION) mode.dmTTOption = in.dmTTOption;
  if (f & DM_COLLATE) mode.dmCollate = in.dmCollate;
}

bool GeometryOf(const char* device, const DEVMODEA* given, vrplat::gdi::PrinterGeometry& g) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  const Printer* p = FindPrinter(device);
  if (p == nullptr) return false;
  DEVMODEA mode;
  DefaultMode(*p, mode);
  if (given != nullptr) MergeMode(*p, *given, mode);
  int dpiY = mode.dmYResolution > 0 ? mode.dmYResolution : p->dpi;
  // A positive print quality is the horizontal dpi: quality 300 with a y resolution of 600 gives
  // 300 by 600.
  int dpiX = mode.dmPrintQuality > 0 ? mode.dmPrintQuality : dpiY;
  if (mode.dmPrintQuality < 0) dpiX = dpiY;
  int width = mode.dmPaperWidth, length = mode.dmPaperLength;
  // The printer's size for the paper id wins over the width and length in the mode, which count
  // for ids missing from its list, such as DMPAPER_USER.
  if (const SPOOLPOINT* size = p->SizeOf(WORD(mode.dmPaperSize))) {
    width = size->x;
    length = size->y;
  }
  if (width <= 0 || length <= 0) width = 2159, length = 2794;  // Letter
  int left = p->marginLeft, top = p->marginTop, right = p->marginRight, bottom = p->marginBottom;
  // The margins turn with the sheet, and the old left is saved because it is overwritten first.
  // Left 10, top 20, right 30, bottom 40 become left 20, top 30, right 40, bottom 10.
  if (mode.dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(width, length);
    int l = left;
    left = top, top = right, right = bottom, bottom = l;
  }
  // An inch is 254 tenths of a millimetre: 2159 at 600 dpi is 2159 * 600 / 254 = 5100 pixels. The
  // product is formed in 64 bits so that it cannot overflow an int, and fractions are dropped.
  auto px = [](int tenths, int dpi) { return int((long long)tenths * dpi / 254); };
  g.dpiX = dpiX;
  g.dpiY = dpiY;
  g.paperWidth = px(width, dpiX);
  g.paperHeight = px(length, dpiY);
  g.offsetX = px(left, dpiX);
  g.offsetY = px(top, dpiY);
  // Margins that take up the whole sheet still leave one pixel, so the printable size is not zero
  // or negative.
  g.printableWidth = std::max(1, g.paperWidth - g.offsetX - px(right, dpiX));
  g.printableHeight = std::max(1, g.paperHeight - g.offsetY - px(bottom, dpiY));
  g.postScript = p->postScript;
  return true;
}

}  // namespace vrspool

using namespace vrspool;

namespace {

// Strings after the records of an information buffer.
struct Packer {
  // `used` starts behind the fixed records and grows whether or not a piece fits, so one pass both
  // fills the buffer and measures it. Once something fails to fit and `used` has passed `size`,
  // nothing later is written. `fits` says that there is a buffer and that the records themselves
  // have room.
  LPBYTE buffer;
  DWORD size;
  DWORD used;
  bool fits;
  char* Put(const std::string& text) {
    DWORD n = DWORD(text.size() + 1);
    char* at = nullptr;
    if (fits && used + n <= size) at = reinterpret_cast<char*>(buffer + used), std::memcpy(at, text.c_str(), n);
    used += n;
    return at;
  }
  void* Reserve(DWORD n) {
    // Rounds the offset up to a multiple of 8, for instance 13 to 16, because strings of any
    // length may come before the structure.
    used = (used + 7) & ~DWORD(7);
    void* at = (fits && used + n <= size) ? buffer + used : nullptr;
    used += n;
    return at;
  }
};

void FillInfo2(const Printer& p, PRINTER_INFO_2A* info, Packer& pack) {
  // Built in a local record, so the strings are counted even when `info` is null because the
  // records do not fit.
  PRINTER_INFO_2A out{};
  out.pServerName = p.server.empty() ? nullptr : pack.Put(p.server);
  out.pPrinterName = pack.Put(p.name);
  out.pShareName = p.share.empty() ? nullptr : pack.Put(p.share);
  out.pPortName = pack.Put(p.port);
  out.pDriverName = pack.Put(p.driver);
  out.pComment = pack.Put("");
  out.pLocation = pack.Put("");
  DEVMODEA* mode = static_cast<DEVMODEA*>(pack.Reserve(sizeof(DEVMODEA)));
  if (mode != nullptr) DefaultMode(p, *mode);
  out.pDevMode = mode;
  out.pPrintProcessor = pack.Put("winprint");
  out.pDatatype = pack.Put("RAW");
  out.Attributes = PRINTER_ATTRIBUTE_LOCAL | (p.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0) |
                   (p.server.empty() ? 0 : PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_SHARED);
  if (info != nullptr) *info = out;
}

const Printer* PrinterOfHandle(HANDLE handle) {
  State& s = S();
  auto* name = static_cast<std::string*>(handle);
  // The handle is looked up as an address before it is read, so a value that OpenPrinterA did not
  // give out, or one already closed, is refused without being dereferenced.
  if (s.handles.count(name) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The handle keeps a name, not a pointer into the list, so it survives a reload of the printers.
  // If its printer has gone, the call fails with an invalid name and the handle can still be
  // closed.
  const Printer* p = FindPrinter(name->c_str());
  if (p == nullptr) SetLastError(ERROR_INVALID_PRINTER_NAME);
  return p;
}

}  // namespace

WINBASEAPI BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                                     LPDWORD returned) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if ((level != 1 && level != 2) || needed == nullptr || returned == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<const Printer*> list;
  for (const Printer& p : Printers()) {
    if ((flags & PRINTER_ENUM_DEFAULT) && !p.isDefault) continue;
    // Without one of these three flags no printer is listed. With PRINTER_ENUM_DEFAULT the line
    // above has already dropped all but the default ones.
    if ((flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_DEFAULT)) == 0) continue;
    list.push_back(&p);
  }
  DWORD record = level == 1 ? sizeof(PRINTER_INFO_1A) : sizeof(PRINTER_INFO_2A);
  // The records stand as an array at the front of the buffer, with their strings packed behind the
  // last of them.
  DWORD head = DWORD(list.size()) * record;
  Packer pack{buffer, size, head, buffer != nullptr && size >= head};
  for (size_t i = 0; i < list.size(); i++) {
    const Printer& p = *list[i];
    if (level == 1) {
      PRINTER_INFO_1A out{};
      out.Flags = 0x00800000;  // PRINTER_ENUM_ICON8: a printer
      out.pDescription = pack.Put(p.name + "," + p.driver + "," + p.port);
      out.pName = pack.Put(p.name);
      out.pComment = pack.Put("");
      if (pack.fits) reinterpret_cast<PRINTER_INFO_1A*>(buffer)[i] = out;
    } else {
      FillInfo2(p, pack.fits ? reinterpret_cast<PRINTER_INFO_2A*>(buffer) + i : nullptr, pack);
    }
  }
  *needed = pack.used;
  if (pack.used > size || buffer == nullptr) {
    *returned = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    // With no printers nothing is needed, so asking with a null buffer succeeds with a count of
    // zero.
    return list.empty() ? TRUE : FALSE;
  }
  *returned = DWORD(list.size());
  return TRUE;
}

WINBASEAPI BOOL WINAPI OpenPrinterA(LPSTR name, HANDLE* printer, void*) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (printer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *printer = nullptr;
  const Printer* p = FindPrinter(name);
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // Keeps the name as the list spells it, which may differ in case from the caller's or be found
  // by its network name.
  auto* handle = new std::string(p->name);
  S().handles.insert(handle);
  *printer = handle;
  return TRUE;
}

WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE printer) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto* name = static_cast<std::string*>(printer);
  // The address leaves the set before the string is deleted, so closing the same handle again
  // straight away finds nothing and fails instead of freeing it twice.
  if (S().handles.erase(name) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete name;
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  const Printer* p = PrinterOfHandle(printer);
  if (p == nullptr) return FALSE;
  if (level != 2 || needed == nullptr) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // `used` starts at the record's size, so a call with no buffer still learns the room for record
  // and strings together.
  Packer pack{buffer, size, DWORD(sizeof(PRINTER_INFO_2A)), buffer != nullptr && size >= sizeof(PRINTER_INFO_2A)};
  FillInfo2(*p, pack.fits ? reinterpret_cast<PRINTER_INFO_2A*>(buffer) : nullptr, pack);
  *needed = pack.used;
  if (pack.used > size || buffer == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

namespace {

// Gives UTC. The C library counts months from 0 and years from 1900, hence the additions; a time
// it cannot convert comes back as all zeros.
SYSTEMTIME SystemTimeOf(long long seconds) {
  SYSTEMTIME out{};
  time_t t = time_t(seconds);
  struct tm parts;
  if (gmtime_r(&t, &parts) == nullptr) return out;
  out.wYear = WORD(parts.tm_year + 1900);
  out.wMonth = WORD(parts.tm_mon + 1);
  out.wDayOfWeek = WORD(parts.tm_wday);
  out.wDay = WORD(parts.tm_mday);
  out.wHour = WORD(parts.tm_hour);
  out.wMinute = WORD(parts.tm_min);
  // tm_sec may be 60 in a leap second, which is brought down to 59.
  out.wSecond = WORD(std::min(parts.tm_sec, 59));
  return out;
}

// One form for two sources, the documents still being written here and the scheduler's jobs, so
// that EnumJobsA can number and pack them alike.
struct QueuedJob {
  DWORD id = 0, status = 0, priority = 1, pages = 0;
  std::string user, document;
  long long submitted = 0;
};

// A scheduler's job state (IPP: 3 pending, 4 held, 5 printing, 6 stopped, 7 cancelled, 8
// aborted, 9 completed) as the status bits of a job.
DWORD StatusOfState(int state) {
  switch (state) {
    case 4: return JOB_STATUS_PAUSED;
    case 5: return JOB_STATUS_PRINTING;
    case 6: return JOB_STATUS_PAUSED | JOB_STATUS_ERROR;
    case 7: return JOB_STATUS_DELETING;
    case 8: return JOB_STATUS_ERROR;
    case 9: return JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE;
    // Pending jobs, and states not listed here, have no status bits.
    default: return 0;
  }
}

std::string OwnUser() {
  const char* user = std::getenv("USER");
  if (user == nullptr || *user == 0) user = std::getenv("LOGNAME");
  return user != nullptr ? user : "";
}

}  // namespace

WINBASEAPI BOOL WINAPI EnumJobsA(HANDLE printer, DWORD first, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
                                 LPDWORD needed, LPDWORD returned) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  const Printer* p = PrinterOfHandle(printer);
  if (p == nullptr) return FALSE;
  if (level != 1 || needed == nullptr || returned == nullptr) {
    SetLastError(level != 1 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<QueuedJob> jobs;
  // Documents still open come first, then the scheduler's jobs, and Position counts through both
  // in that order.
  for (const OpenDocument& d : OpenDocuments(p->name)) {
    QueuedJob j;
    j.id = DWORD(d.id), j.status = JOB_STATUS_SPOOLING, j.pages = DWORD(d.pages);
    j.user = OwnUser(), j.document = d.document, j.submitted = d.submitted;
    jobs.push_back(std::move(j));
  }
  if (p->cups) {
    if (VrPrintOutJobsProc list = PrintOutJobs()) {
      auto add = [](void* context, const VrPrintOutJobInfo* info) {
        QueuedJob j;
        // The page count is not set for these jobs, so they report zero pages.
        j.id = DWORD(info->id), j.status = StatusOfState(info->state);
        j.priority = DWORD(std::clamp(info->priority, 1, 99));
        j.user = info->user, j.document = info->title, j.submitted = info->created;
        static_cast<std::vector<QueuedJob>*>(context)->push_back(std::move(j));
      };
      list(p->name.c_str(), add, &jobs);
    }
  }
  // Cut to what exists: of 5 jobs, first 3 and count 10 give from 3 and n 2, at positions 4 and 5.
  // Taking the rest from the list's size avoids adding `first` and `count`, which could overflow.
  // A start past the end succeeds with no jobs.
  size_t from = std::min<size_t>(first, jobs.size());
  size_t n = std::min<size_t>(count, jobs.size() - from);
  DWORD head = DWORD(n * sizeof(JOB_INFO_1A));
  Packer pack{buffer, size, head, buffer != nullptr && size >= head};
  for (size_t i = 0; i < n; i++) {
    const QueuedJob& j = jobs[from + i];
    JOB_INFO_1A out{};
    out.JobId = j.id;
    out.pPrinterName = pack.Put(p->name);
    out.pUserName = pack.Put(j.user);
    out.pDocument = pack.Put(j.document);
    out.pDatatype = pack.Put("RAW");
    out.Status = j.status;
    out.Priority = j.priority;
    out.Position = DWORD(from + i + 1);
    out.TotalPages = j.pages;
    out.PagesPrinted = j.status & JOB_STATUS_SPOOLING ? 0 : j.pages;
    out.Submitted = SystemTimeOf(j.submitted);
    if (pack.fits) reinterpret_cast<JOB_INFO_1A*>(buffer)[i] = out;
  }
  *needed = pack.used;
  // An empty queue needs no room, so a null buffer is accepted then.
  if (pack.used > size || (buffer == nullptr && n > 0)) {
    *returned = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *returned = DWORD(n);
  return TRUE;
}

// The driver's files: a driver path named after the driver (upper case, ".DRV").
WINBASEAPI BOOL WINAPI GetPrinterDriverA(HANDLE printer, LPSTR, DWORD level, LPBYTE buffer, DWORD size,
                                         LPDWORD needed) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  const Printer* p = PrinterOfHandle(printer);
  if (p == nullptr) return FALSE;
  if (level != 2 || needed == nullptr) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::string path = "C:\\VANDREL\\DRIVERS\\" + p->driver + ".DRV";
  // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
  // the cast. A driver "vrpdf" would give "C:\VANDREL\DRIVERS\VRPDF.DRV".
  for (char& c : path) c = char(std::toupper(static_cast<unsigned char>(c)));
  Packer pack{buffer, size, DWORD(sizeof(DRIVER_INFO_2A)), buffer != nullptr && size >= sizeof(DRIVER_INFO_2A)};
  DRIVER_INFO_2A out{};
  out.cVersion = 3;
  out.pName = pack.Put(p->driver);
  out.pEnvironment = pack.Put("Vandrel");
  out.pDriverPath = pack.Put(path);
  out.pDataFile = pack.Put(path);
  out.pConfigFile = pack.Put(path);
  *needed = pack.used;
  if (pack.used > size || buffer == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *reinterpret_cast<DRIVER_INFO_2A*>(buffer) = out;
  return TRUE;
}

WINBASEAPI LONG WINAPI DocumentPropertiesA(HWND owner, HANDLE printer, LPSTR device, PDEVMODEA out, PDEVMODEA in,
                                           DWORD mode) {
  // A unique_lock, because the lock has to be released before the dialog opens.
  std::unique_lock<std::recursive_mutex> guard(Lock());
  // A handle, when given, decides the printer, and the device name is then ignored.
  const Printer* p = printer != nullptr ? PrinterOfHandle(printer) : FindPrinter(device);
  if (p == nullptr) return -1;
  if (mode == 0) return LONG(sizeof(DEVMODEA));
  DEVMODEA merged;
  DefaultMode(*p, merged);
  if ((mode & DM_IN_BUFFER) && in != nullptr) MergeMode(*p, *in, merged);
  // Applied after the merge, so it overrides the orientation the caller passed in.
  if (p->forcedOrientation != 0) merged.dmOrientation = p->forcedOrientation;
  if (mode & DM_IN_PROMPT) {
    // The dialog works on a copy of the printer, the spooler free while the user chooses.
    Printer shown = *p;
    // From here `p` must not be used: another thread may change the list and leave it dangling.
    // Cancelling returns before `out` is written, so the caller's mode stays as it was.
    guard.unlock();
    if (!PropertiesDialog(owner, shown, merged)) return IDCANCEL;
  }
  if ((mode & DM_OUT_BUFFER) && out != nullptr) *out = merged;
  return IDOK;
}

WINBASEAPI int WINAPI DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD capability, LPSTR out, const DEVMODEA*) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  const Printer* p = FindPrinter(device);
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  // Like the other lists below, gives the number of entries with or without `out`, so a caller
  // asks once for the count and again with a buffer large enough for it.
  auto words = [&](const std::vector<WORD>& list) {
    if (out != nullptr && !list.empty()) std::memcpy(out, list.data(), list.size() * sizeof(WORD));
    return int(list.size());
  };
  switch (capability) {
    case DC_FIELDS: return int(p->fields);
    case DC_PAPERS: return words(p->ids);
    case DC_PAPERNAMES:
      if (!p->reportsNames) return 0;
      if (out != nullptr) {
        for (size_t i = 0; i < p->names.size(); i++) {
          // Each name fills a 64-byte slot, cleared first so that the copy of up to 63 characters
          // ends in a zero.
          std::memset(out + 64 * i, 0, 64);
          std::strncpy(out + 64 * i, p->names[i].c_str(), 63);
        }
      }
      return int(p->names.size());
    case DC_PAPERSIZE:
      if (!p->reportsSizes) return 0;
      if (out != nullptr && !p->sizes.empty()) std::memcpy(out, p->sizes.data(), p->sizes.size() * sizeof(SPOOLPOINT));
      return int(p->sizes.size());
    case DC_ENUMRESOLUTIONS:
      if (out != nullptr && !p->resolutions.empty())
        std::memcpy(out, p->resolutions.data(), p->resolutions.size() * sizeof(LONG));
      // Counts pairs, not numbers: {150, 150, 300, 300, 600, 600} are three resolutions.
      return int(p->resolutions.size() / 2);
    case DC_COPIES: return p->copies;
    case DC_ORIENTATION: return 90;
    case DC_DUPLEX: return p->twoSided ? 1 : 0;
    case DC_COLORDEVICE: return p->colour ? 1 : 0;
    case DC_COLLATE: return 1;
    case DC_SIZE: return int(sizeof(DEVMODEA));
    case DC_EXTRA: return 0;
    case DC_VERSION:
    case DC_DRIVER: return 0x0400;
    case DC_TRUETYPE: return 1;
    case DC_BINS: return words({DMBIN_AUTO});
    default: SetLastError(ERROR_NOT_SUPPORTED); return -1;
  }
}

namespace vrplat::spool {

void SetPrinterSource(PrinterSource source) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // The host's printers are not asked for only to be left.
  bool hostUnread = S().source == PrinterSource::Host && !S().hostLoaded;
  // A copy, since the host list may be cleared below while SyncProfile still needs the old names
  // to delete their lines.
  std::vector<Printer> before = hostUnread ? std::vector<Printer>() : Current();
  if (source == PrinterSource::Host) {  // choosing the host's printers reads them again
    S().hostLoaded = false;
    S().host.clear();
  }
  S().source = source;
  SyncProfile(before);
}

void AddTestPrinter(const TestPrinter& t) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  std::vector<Printer> before = Current();
  Printer p;
  p.name = t.name;
  p.driver = t.driver;
  p.port = t.port;
  p.server = t.server ? t.server : "";
  p.share = t.share ? t.share : "";
  p.isDefault = t.isDefault;
  // No papers given means the "PDF File" ones. Otherwise names and sizes may each be missing;
  // their lists then stay empty and DeviceCapabilitiesA reports none of them.
  if (t.paperCount == 0) {
    PdfPapers(p);
  } else {
    p.ids.assign(t.paperIds, t.paperIds + t.paperCount);
    p.reportsNames = t.paperNames != nullptr;
    p.reportsSizes = t.paperSizes != nullptr;
    for (int i = 0; i < t.paperCount; i++) {
      if (t.paperNames) p.names.push_back(t.paperNames[i]);
      if (t.paperSizes) p.sizes.push_back(t.paperSizes[i]);
    }
  }
  p.defaultPaper = p.ids.empty() ? 1 : p.ids.front();
  if (t.resolutionCount == 0) {
    p.resolutions = {t.dpi, t.dpi};
  } else {
    p.resolutions.assign(t.resolutions, t.resolutions + 2 * t.resolutionCount);
  }
  p.dpi = t.dpi;
  p.quality = t.quality;
  p.copies = t.copies;
  p.fields = t.fields;
  p.marginLeft = t.marginLeft, p.marginTop = t.marginTop, p.marginRight = t.marginRight,
  p.marginBottom = t.marginBottom;
  p.pdf = t.pdf;
  p.postScript = t.postScript;
  p.forcedOrientation = t.forcedOrientation;
  std::vector<Printer>& list = S().tests;
  // The newest default takes the role from the test printers added before it, so at most one of
  // them carries the flag.
  if (p.isDefault)
    for (Printer& other : list) other.isDefault = false;
  list.push_back(std::move(p));
  if (S().source == PrinterSource::TestOnly) {
    // SyncProfile would keep an existing line that still names a printer, so the line is deleted
    // first to let the new default in.
    if (list.back().isDefault) WriteProfileStringA("windows", "device", nullptr);
    SyncProfile(before);
  }
}

void RemoveTestPrinters() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  std::vector<Printer> before = Current();
  S().tests.clear();
  // While the host's printers are in force the profile names those, and clearing the tests' list
  // leaves its lines alone. Otherwise the removed printers' lines go, and the "device" line with
  // them.
  if (S().source == PrinterSource::TestOnly) SyncProfile(before);
}

}  // namespace vrplat::spool
