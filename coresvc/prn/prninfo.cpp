// Printer information and settings: the printer list, the current printer's name, settings,
// capabilities, papers and resolution, and changes of printer, settings and page set-up.
#include <cstring>
#include <string>
#include <vector>
#include "coresvc/fastmem.h"
#include "coresvc/startup.h"
#include "prnint.h"
#include "win32/profile.h"
#include "win32/string.h"

using namespace coresvc::prn;

namespace csprninfo {

// EnumPrinters into a small block and, when that is too small, into one of the size asked.
bool Enumerate(DWORD level, DWORD first, std::vector<BYTE>& block, DWORD& count) {
  DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, needed = 0;
  block.assign(first, 0);
  count = 0;
  if (EnumPrintersA(flags, nullptr, level, block.data(), first, &needed, &count)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  block.assign(needed + 2, 0);
  return EnumPrintersA(flags, nullptr, level, block.data(), DWORD(block.size()), &needed, &count) != 0;
}

void Copy(char* to, const char* from) {
  std::strncpy(to, from != nullptr ? from : "", 259);
  to[259] = 0;
}

}  // namespace csprninfo

SRVAPI int prnIsPrinterAvailable(void) {
  std::vector<BYTE> block;
  DWORD count;
  return csprninfo::Enumerate(1, 16, block, count) && count > 0 ? 1 : 0;
}

SRVAPI int prnGetPrinterList(HWND, PrinterEntry** list, LONG* count) {
  if (list == nullptr || count == nullptr) return PRN_ERR_BADPARAM;
  *list = nullptr;
  *count = 0;
  std::vector<BYTE> block;
  DWORD n = 0;
  if (!csprninfo::Enumerate(2, 84, block, n) || n == 0) return PRN_ERR_NOPRINTER;
  *count = LONG(n);
  auto* entries = static_cast<PrinterEntry*>(fastmalloc(DWORD(n * sizeof(PrinterEntry))));
  if (entries == nullptr) {
    *count = 0;
    return PRN_ERR_NOMEMORY;
  }
  std::memset(entries, 0, n * sizeof(PrinterEntry));
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(block.data());
  for (DWORD i = 0; i < n; i++) {
    csprninfo::Copy(entries[i].driver, info[i].pDriverName);
    csprninfo::Copy(entries[i].name, info[i].pPrinterName);
    csprninfo::Copy(entries[i].port, info[i].pPortName);
    if (info[i].pServerName != nullptr && info[i].pServerName[0] != 0)
      csprninfo::Copy(
          entries[i].network,
          (std::string(info[i].pServerName) + "\\" + (info[i].pShareName ? info[i].pShareName : "")).c_str());
    entries[i].isDefault = (info[i].Attributes & PRINTER_ATTRIBUTE_DEFAULT) ? 1 : 0;
  }
  *list = entries;
  return 0;
}

SRVAPI int prnGetPrinterName(HWND owner, PrinterEntry* entry) {
  if (entry == nullptr) return PRN_ERR_BADPARAM;
  if (!prnPrinterInstalled()) prnInitPrinter(owner);
  if (!prnPrinterInstalled()) return PRN_ERR_NOPRINTER;
  const PrinterRecord* r = coresvc::prn::S().record;
  std::memset(entry, 0, sizeof *entry);
  csprninfo::Copy(entry->driver, r->driver);
  csprninfo::Copy(entry->name, r->device);
  csprninfo::Copy(entry->port, r->port);
  csprninfo::Copy(entry->network, r->network);
  char line[783] = "";
  if (GetProfileStringA("windows", "device", "", line, sizeof line) == 0) return PRN_ERR_NOPRINTER;
  std::string name(line);
  name = name.substr(0, name.find(','));
  entry->isDefault = lstrcmpiA(name.c_str(), r->device) == 0 ? 1 : 0;
  return 0;
}

SRVAPI int prnSetPrinter(HWND owner, const PrinterEntry* entry) {
  if (entry == nullptr) return PRN_ERR_BADPARAM;
  int result = prSetupDefaultPrinterNew(owner, nullptr, 2, entry, nullptr);
  if (result != 0) return result;
  BroadcastDevices();
  return 0;
}

namespace csprninfo {

DWORD CapabilityMask(const PrinterRecord* r) {
  int mask = DeviceCapabilitiesA(DeviceOf(r), r->port, DC_FIELDS, nullptr, nullptr);
  return mask < 0 ? 0 : DWORD(mask);
}

}  // namespace csprninfo

SRVAPI int prnGetPrinterSettings(HWND owner, PrinterSettings* out) {
  if (owner == nullptr) return PRN_ERR_BADWINDOW;
  if (out == nullptr) return PRN_ERR_BADPARAM;
  if (!prnPrinterInstalled()) return PRN_ERR_NOPRINTER;
  const PrinterRecord* r = coresvc::prn::S().record;
  const DEVMODEA* m = r->devMode;
  out->fields = csprninfo::CapabilityMask(r);
  if (m->dmPaperSize == DMPAPER_USER) out->fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  out->mode = r->mode;
  out->orientation = m->dmOrientation;
  out->paper = m->dmPaperSize;
  out->length = short(TenthsToTwips(m->dmPaperLength));
  out->width = short(TenthsToTwips(m->dmPaperWidth));
  out->scale = m->dmScale;
  out->copies = m->dmCopies;
  out->source = m->dmDefaultSource;
  out->quality = m->dmPrintQuality;
  out->colour = m->dmColor;
  out->duplex = m->dmDuplex;
  out->collate = m->dmCollate;
  out->trueType = m->dmTTOption;
  return 0;
}

SRVAPI int prnSetPrinterSettings(HWND owner, const PrinterSettings* in) {
  if (owner == nullptr) return PRN_ERR_BADWINDOW;
  if (in == nullptr) return PRN_ERR_BADPARAM;
  if (!prnPrinterInstalled()) return PRN_ERR_NOPRINTER;
  const PrinterRecord* r = coresvc::prn::S().record;
  DWORD caps = csprninfo::CapabilityMask(r);
  if (caps == 0) return 0;
  auto* m = static_cast<DEVMODEA*>(
      fastmalloc(DWORD(r->devModeSize > LONG(sizeof(DEVMODEA)) ? r->devModeSize : sizeof(DEVMODEA))));
  if (m == nullptr) return PRN_ERR_NOMEMORY;
  std::memset(m, 0, sizeof *m);
  m->dmSize = sizeof(DEVMODEA);
  m->dmSpecVersion = DM_SPECVERSION;
  m->dmFields = in->fields;
  if (in->paper == DMPAPER_USER) caps |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  if ((caps & DM_ORIENTATION) && (in->fields & DM_ORIENTATION)) {
    if (in->orientation != 1 && in->orientation != 2) {
      fastfree(m);
      return PRN_ERR_ORIENTATION;
    }
    m->dmOrientation = in->orientation;
  }
  auto paperField = [&](DWORD bit, short value, short DEVMODEA::*field, bool convert) {
    if (!(caps & bit)) return;
    if (value != 0) {
      m->*field = convert ? short(TwipsToTenths(value)) : value;
    } else {
      m->dmFields &= ~bit;
    }
  };
  paperField(DM_PAPERSIZE, in->paper, &DEVMODEA::dmPaperSize, false);
  paperField(DM_PAPERWIDTH, in->width, &DEVMODEA::dmPaperWidth, true);
  paperField(DM_PAPERLENGTH, in->length, &DEVMODEA::dmPaperLength, true);
  auto field = [&](DWORD bit, short value, short DEVMODEA::*to) {
    if (caps & bit) {
      m->*to = value;
    } else {
      m->dmFields &= ~bit;
    }
  };
  field(DM_SCALE, in->scale, &DEVMODEA::dmScale);
  field(DM_COPIES, in->copies, &DEVMODEA::dmCopies);
  field(DM_DEFAULTSOURCE, in->source, &DEVMODEA::dmDefaultSource);
  field(DM_PRINTQUALITY, in->quality, &DEVMODEA::dmPrintQuality);
  field(DM_COLOR, in->colour, &DEVMODEA::dmColor);
  field(DM_DUPLEX, in->duplex, &DEVMODEA::dmDuplex);
  field(DM_TTOPTION, in->trueType, &DEVMODEA::dmTTOption);
  field(DM_COLLATE, in->collate, &DEVMODEA::dmCollate);
  int result = prModifyPrinterSettings(owner, m, in->mode);
  fastfree(m);
  return result;
}

SRVAPI int prnSetPrintLayout(HWND owner, const PrintOptions* options) {
  if (owner == nullptr) return PRN_ERR_BADWINDOW;
  if (options == nullptr) return PRN_ERR_BADPARAM;
  if (!prnPrinterInstalled()) return PRN_ERR_NOPRINTER;
  const PrinterRecord* r = coresvc::prn::S().record;
  if (r->mode != 0) return 0;
  DEVMODEA m{};
  const DEVMODEA* current = r->devMode;
  m.dmSize = sizeof m;
  m.dmSpecVersion = DM_SPECVERSION;
  m.dmScale = current->dmScale;
  m.dmDefaultSource = current->dmDefaultSource;
  m.dmPrintQuality = current->dmPrintQuality;
  m.dmColor = current->dmColor;
  m.dmDuplex = current->dmDuplex;
  m.dmFields = DM_SCALE | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX;
  m.dmOrientation = options->orientation != 0 ? short(options->orientation) : current->dmOrientation;
  m.dmCopies = (options->flags & 16) ? short(options->copies) : 1;
  if (options->pageWidth != 0 && options->pageHeight != 0) {
    m.dmPaperSize = 0;
    m.dmPaperLength = short(TwipsToTenths(options->pageHeight));
    m.dmPaperWidth = short(TwipsToTenths(options->pageWidth));
  } else {
    m.dmPaperSize = current->dmPaperSize;
    m.dmPaperLength = current->dmPaperLength;
    m.dmPaperWidth = current->dmPaperWidth;
  }
  m.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES;
  return prModifyPrinterSettings(owner, &m, 0);
}

// The buffer's size is given in items through the count; a longer list answers 35857 with
// its count and leaves the buffer alone.
SRVAPI int prnEnumPrinterCaps(HWND owner, LPCSTR printer, void* buffer, LONG* count, int capability) {
  if (count == nullptr) return PRN_ERR_BADPARAM;
  LONG room = *count;
  PrinterEntry entry{};
  if (printer != nullptr) {
    PrinterEntry* list = nullptr;
    LONG n = 0;
    int result = prnGetPrinterList(owner, &list, &n);
    if (result != 0) {
      *count = 0;
      return result;
    }
    bool found = false;
    for (LONG i = 0; i < n && !found; i++) {
      if (std::strcmp(list[i].name, printer) == 0 || std::strcmp(list[i].network, printer) == 0) {
        entry = list[i];
        found = true;
      }
    }
    fastfree(list);
    if (!found) {
      *count = 0;
      return PRN_ERR_BADPARAM;
    }
  } else {
    int result = prnGetPrinterName(owner, &entry);
    if (result != 0) {
      *count = 0;
      return result;
    }
  }
  const char* device = entry.network[0] != 0 ? entry.network : entry.name;
  int items = DeviceCapabilitiesA(device, entry.port, WORD(capability), nullptr, nullptr);
  *count = 0;
  if (items != 0) *count = items;
  if (buffer != nullptr && items > 0) {
    if (items > room) return PRN_ERR_BADPARAM;
    static const int itemSizes[] = {0, 0, 2, 8, 8, 8, 2, 0, 0, 0, 0, 0, 24, 8, 0, 0, 64};
    size_t size = capability < int(sizeof itemSizes / sizeof *itemSizes) ? itemSizes[capability] : 0;
    if (size == 0) return 0;
    std::vector<BYTE> scratch(size_t(items) * size);
    DeviceCapabilitiesA(device, entry.port, WORD(capability), reinterpret_cast<LPSTR>(scratch.data()), nullptr);
    std::memcpy(buffer, scratch.data(), scratch.size());
  }
  return 0;
}

namespace csprninfo {

template <typename T>
int PaperList(WORD capability, size_t itemSize, T** out, LONG* count) {
  if (out == nullptr || count == nullptr) return PRN_ERR_BADPARAM;
  *out = nullptr;
  *count = 0;
  if (!prnPrinterInstalled()) return PRN_ERR_NOPRINTER;
  const PrinterRecord* r = coresvc::prn::S().record;
  const char* device = DeviceOf(r);
  int n = DeviceCapabilitiesA(device, r->port, capability, nullptr, nullptr);
  if (n <= 0) return PRN_ERR_BADDRIVER;
  void* block = fastmalloc(DWORD(size_t(n) * itemSize));
  if (block == nullptr) return PRN_ERR_NOMEMORY;
  std::memset(block, 0, size_t(n) * itemSize);
  if (DeviceCapabilitiesA(device, r->port, capability, static_cast<LPSTR>(block), nullptr) == -1) {
    fastfree(block);
    return PRN_ERR_BADDRIVER;
  }
  *out = static_cast<T*>(block);
  *count = n;
  return 0;
}

}  // namespace csprninfo

SRVAPI int prnGetPaperIDs(HWND, WORD** ids, LONG* count) { return csprninfo::PaperList(DC_PAPERS, 2, ids, count); }

SRVAPI int prnGetPaperNames(HWND, char (**names)[64], LONG* count) {
  return csprninfo::PaperList(DC_PAPERNAMES, 64, names, count);
}

SRVAPI int prnGetPaperSizes(HWND, LONG (**sizes)[2], LONG* count) {
  int result = csprninfo::PaperList(DC_PAPERSIZE, 8, sizes, count);
  if (result == 0) {
    for (LONG i = 0; i < *count; i++) {
      (*sizes)[i][0] = TenthsToTwips((*sizes)[i][0]);
      (*sizes)[i][1] = TenthsToTwips((*sizes)[i][1]);
    }
  }
  return result;
}

SRVAPI int prnGetPrinterPixels(HWND, LONG* xy) {
  if (xy == nullptr) return PRN_ERR_BADPARAM;
  if (prnPrinterInstalled()) {
    xy[0] = coresvc::prn::S().record->pixelsX;
    xy[1] = coresvc::prn::S().record->pixelsY;
  } else {
    xy[0] = ScreenLogPixelsX;
    xy[1] = ScreenLogPixelsY;
  }
  return 0;
}

SRVAPI int prnGetResolution(HWND owner, LONG* xy) {
  if (xy == nullptr) return PRN_ERR_BADPARAM;
  if (!prnPrinterInstalled()) return PRN_ERR_NOPRINTER;
  const DEVMODEA* m = coresvc::prn::S().record->devMode;
  if (m->dmPrintQuality >= 0) {
    if (m->dmYResolution > 0) {
      xy[0] = m->dmPrintQuality;
      xy[1] = m->dmYResolution;
      return 0;
    }
    return prnGetPrinterPixels(owner, xy);
  }
  prnGetPrinterPixels(owner, xy);
  int divisor = m->dmPrintQuality == DMRES_MEDIUM ? 2 : (m->dmPrintQuality >= DMRES_LOW ? 4 : 1);
  xy[0] /= divisor;
  xy[1] /= divisor;
  return 0;
}

SRVAPI int prnGetPrnType(HWND) { return prnPrinterInstalled() ? coresvc::prn::S().record->typeFlags : 0; }
