// The current printer: its record built from the spooler's printer and driver, replaced on a
// change of printer or settings, rebuilt on the system's change notices, and the printer
// error texts.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "prnint.h"
#include "win32/profile.h"
#include "win32/resource.h"
#include "win32/string.h"

namespace coresvc::prn {

// Holds one current printer record in a shared state object and replaces that record as a whole
// instead of editing it in place. A set-up builds a new record from the spooler, the driver's
// DEVMODE, its paper lists and its resolutions, and makes it current once a device context could
// be opened for it. A change of settings works on a copy that takes over the old record's paper
// lists. Initialization, lazy lookup and the system's change notices all lead into the same
// set-up. A record pointer handed out earlier is dead after a replacement, so callers must fetch
// it again.
State& S() {
  static State s;
  return s;
}

// Indexed directly by paper id, 1 to 68, with sizes in twips. FillPaperLists uses entry 0 for an
// id above 68.
const StandardPaper kPapers[69] = {
#include "papers.inc"
};

// An inch is 254 tenths of a millimetre or 1440 twips. The product is taken in 64 bits so that a
// large length cannot overflow, and the quotient is truncated: 2100 gives 11905.
LONG TenthsToTwips(LONG tenths) { return LONG((long long)tenths * 1440 / 254); }
// Truncates as well, so a round trip can lose a unit: 2100 tenths become 11905 twips, and these
// come back as 2099.
LONG TwipsToTenths(LONG twips) { return LONG((long long)twips * 254 / 1440); }

// A missing string gives an empty result, and a text longer than the buffer is cut to 255
// characters.
std::string ResString(UINT id) {
  char text[256] = "";
  if (LoadStringA(GetResourceInst(), id, text, sizeof text) <= 0) return std::string();
  return text;
}

// Measures once and then answers from the state, until prnDeinitPrinter drops the context and
// clears screenKnown.
void MeasureScreen() {
  State& s = S();
  if (s.screenKnown) return;
  if (s.screenIC == nullptr) s.screenIC = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  s.screenWidth = GetDeviceCaps(s.screenIC, HORZRES);
  s.screenHeight = GetDeviceCaps(s.screenIC, VERTRES);
  // The ScreenLogPixels values take precedence over the device's own. The fallback to 96 further
  // down keeps a zero answer from becoming a division by zero.
  int lpx = ScreenLogPixelsX > 0 ? ScreenLogPixelsX : GetDeviceCaps(s.screenIC, LOGPIXELSX);
  int lpy = ScreenLogPixelsY > 0 ? ScreenLogPixelsY : GetDeviceCaps(s.screenIC, LOGPIXELSY);
  DWORD w = DWORD(s.screenWidth) * 1440u / DWORD(lpx > 0 ? lpx : 96);
  DWORD h = DWORD(s.screenHeight) * 1440u / DWORD(lpy > 0 ? lpy : 96);
  // The screen is kept as an upright page, the shorter side as its width: 1920 by 1080 pixels at
  // 96 per inch are 28800 by 16200 twips, stored as 16200 wide and 28800 high.
  s.screenPageWidth = LONG(std::min(w, h));
  s.screenPageHeight = LONG(std::max(w, h));
  s.screenKnown = true;
}

// The record owns its four blocks. Code that moves a block to another record must clear the
// pointer here first, or the block is freed under its new owner.
void FreeRecord(PrinterRecord* r) {
  if (r == nullptr) return;
  fastfree(r->devMode);
  fastfree(r->paperIds);
  fastfree(r->paperNames);
  fastfree(r->paperSizes);
  fastfree(r);
}

// A network name wins over the DEVMODE's name, and that one over the plain device name. The result
// points into the record and lives no longer than it does.
const char* DeviceOf(const PrinterRecord* r) {
  if (r->network[0] != 0) return r->network;
  if (r->devMode != nullptr && r->devMode->dmDeviceName[0] != 0)
    return reinterpret_cast<const char*>(r->devMode->dmDeviceName);
  return r->device;
}

// Falls back to the current record when the given one is missing or has no DEVMODE. An information
// context is enough for measuring but cannot be drawn on; the caller deletes either kind.
HDC MakePrintDC(const PrinterRecord* r, bool information) {
  if (r == nullptr || r->devMode == nullptr) r = S().record;
  if (r == nullptr || r->devMode == nullptr) return nullptr;
  return information ? CreateICA(r->driver, r->device, nullptr, r->devMode)
                     : CreateDCA(r->driver, r->device, nullptr, r->devMode);
}

void BroadcastDevices() {
  State& s = S();
  char* section = static_cast<char*>(fastmalloc(128));
  if (section == nullptr) return;
  std::strcpy(section, "devices");
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // SendMessageA returns after the windows have handled the notice, so the flag is set for as long
  // as prnReinitPrinter may be reached from it. There it prevents a rebuild of the record.
  s.ownBroadcast = true;
  SendMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, LPARAM(section));
  s.ownBroadcast = false;
  SetCursor(previous);
  fastfree(section);
}

namespace csprncur {

// The zeroed block matters: FreeRecord can then take a record that is filled in part, and a null
// devMode marks it as empty.
PrinterRecord* NewRecord() {
  auto* r = static_cast<PrinterRecord*>(fastmalloc(sizeof(PrinterRecord)));
  if (r != nullptr) std::memset(r, 0, sizeof *r);
  return r;
}

// The size must be at least 1. strncpy leaves a cut text unterminated, hence the explicit zero; a
// null source counts as empty text.
void CopyText(char* to, const char* from, size_t size) {
  std::strncpy(to, from != nullptr ? from : "", size - 1);
  to[size - 1] = 0;
}

// "name,driver,port" (or "name=driver,port" with a ".DRV" added to a bare driver name).
void SplitDeviceLine(const std::string& line, bool devicesForm, std::string& name, std::string& driver,
                     std::string& port) {
  // "Office,winspool,LPT1:" gives the name Office, the driver winspool and the port LPT1:. In the
  // devices form "Office=winspool,LPT1:" the driver becomes winspool.DRV.
  size_t a = line.find_first_of(devicesForm ? "=," : ",");
  name = line.substr(0, a);
  // Without a separator the whole line is the name, and driver and port keep what the caller had
  // in them.
  if (a == std::string::npos) return;
  size_t b = line.find(',', a + 1);
  driver = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  if (b != std::string::npos) port = line.substr(b + 1);
  if (devicesForm && driver.find('.') == std::string::npos) driver += ".DRV";
}

// A list counted, then fetched into a block of its own; empty (count 0) when it fails.
template <typename T>
LONG FetchList(const char* device, const char* port, WORD capability, size_t itemSize, T*& list) {
  // Cleared before the first call so that each failing path leaves a null list beside its count of
  // 0. The item size has to match what the driver writes per entry for the capability.
  list = nullptr;
  int count = DeviceCapabilitiesA(device, port, capability, nullptr, nullptr);
  if (count <= 0) return 0;
  void* block = fastmalloc(DWORD(count * itemSize));
  if (block == nullptr) return 0;
  std::memset(block, 0, count * itemSize);
  if (DeviceCapabilitiesA(device, port, capability, static_cast<LPSTR>(block), nullptr) < 0) {
    fastfree(block);
    return 0;
  }
  list = static_cast<T*>(block);
  return count;
}

// Inches with two decimals at most, as the page set-up dialogs show them.
std::string Inches(LONG tenths) {
  // Two decimals are written in every case, so stripping zeros stops at the point: 2159 gives
  // "8.5", and 2540 gives "10", not "1".
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", tenths / 254.0);
  std::string t = text;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

// Takes the three lists from the driver and makes up those it does not supply. Ids, names and
// sizes belong together by position, so the same index must mean the same paper in each.
void FillPaperLists(PrinterRecord* r, bool installed) {
  const char* device = DeviceOf(r);
  r->paperIdCount = FetchList(device, r->port, DC_PAPERS, 2, r->paperIds);
  r->paperNameCount = FetchList(device, r->port, DC_PAPERNAMES, 64, r->paperNames);
  r->paperSizeCount = FetchList(device, r->port, DC_PAPERSIZE, 8, r->paperSizes);
  if (r->paperIdCount != 0 && r->paperNameCount != 0 && r->paperSizeCount != 0) return;
  // With a list missing, the standard ids 1 to 68 stand in when the driver names none or when no
  // printer was installed before this set-up.
  if (r->paperIdCount == 0 || !installed) {
    fastfree(r->paperIds);
    r->paperIds = static_cast<WORD*>(fastmalloc(68 * 2));
    for (int i = 0; i < 68; i++) r->paperIds[i] = WORD(i + 1);
    r->paperIdCount = 68;
  }
  LONG count = r->paperIdCount;
  if (r->paperNameCount == 0) {
    if (r->paperSizeCount == 0 || r->paperSizeCount >= count) {
      // names for every id
    } else {
      // With 10 ids, 8 sizes and no names, 8 names are made, and the id count is cut to 8 below.
      count = r->paperSizeCount;  // names need the sizes at the same place
    }
    r->paperNames = static_cast<char(*)[64]>(fastmalloc(DWORD(count * 64)));
    std::memset(r->paperNames, 0, size_t(count) * 64);
    for (LONG i = 0; i < count; i++) {
      WORD id = r->paperIds[i];
      std::string name;
      if (id <= 68) {
        // The standard names lie in the resources at 2700 plus the id, so id 9 is string 2709.
        name = ResString(2700 + id);
      } else {
        LONG w = 0, h = 0;
        if (r->paperSizeCount > i) w = r->paperSizes[i][0], h = r->paperSizes[i][1];
        // Other papers are named by their size. The resource text serves as the format and must
        // take exactly two strings, width first; without a known size both read "0".
        std::string format = ResString(id < 256 ? 2844 : 2842);
        char text[160] = "";
        std::snprintf(text, sizeof text, format.c_str(), Inches(w).c_str(), Inches(h).c_str());
        name = text;
      }
      CopyText(r->paperNames[i], name.c_str(), 64);
    }
    r->paperNameCount = count;
    // Ids beyond the last size are dropped, since they have neither a size nor a name.
    if (r->paperSizeCount != 0 && r->paperSizeCount < r->paperIdCount) r->paperIdCount = count;
  }
  // Made-up sizes are in tenths of a millimetre, the unit in which DC_PAPERSIZE answers, so
  // readers need not know where the list came from.
  if (r->paperSizeCount == 0) {
    r->paperSizes = static_cast<LONG(*)[2]>(fastmalloc(DWORD(r->paperIdCount * 8)));
    for (LONG i = 0; i < r->paperIdCount; i++) {
      WORD id = r->paperIds[i];
      const StandardPaper& p = kPapers[id <= 68 ? id : 0];
      r->paperSizes[i][0] = TwipsToTenths(p.width);
      r->paperSizes[i][1] = TwipsToTenths(p.height);
    }
    r->paperSizeCount = r->paperIdCount;
  }
}

// A positive dmPrintQuality is a horizontal resolution in dots per inch, a negative one a DMRES_
// quality level. The first is used as it stands when the vertical value is given too; a level is
// turned into numbers through the driver's list.
void PickResolution(PrinterRecord* r) {
  const DEVMODEA* m = r->devMode;
  if (m->dmPrintQuality > 0 && m->dmYResolution > 0) {
    r->resolutionX = m->dmPrintQuality;
    r->resolutionY = m->dmYResolution;
    return;
  }
  LONG pixels[2] = {ScreenLogPixelsX, ScreenLogPixelsY};
  prnGetPrinterPixels(nullptr, pixels);
  // Zero, or a horizontal value without a vertical one, is not enough to go by, so the measured
  // pixels are used.
  if (m->dmPrintQuality >= 0) {
    r->resolutionX = pixels[0];
    r->resolutionY = pixels[1];
    return;
  }
  const char* device = DeviceOf(r);
  int count = DeviceCapabilitiesA(device, r->port, DC_ENUMRESOLUTIONS, nullptr, nullptr);
  if (count > 0) {
    std::vector<LONG> list(size_t(count) * 2);
    DeviceCapabilitiesA(device, r->port, DC_ENUMRESOLUTIONS, reinterpret_cast<LPSTR>(list.data()), nullptr);
    // The first entry stands for any level not handled below. High and low compare vertical
    // resolutions, and on a tie the earlier entry stays.
    int pick = 0;
    if (m->dmPrintQuality == DMRES_HIGH) {
      for (int i = 1; i < count; i++)
        if (list[2 * i + 1] > list[2 * pick + 1]) pick = i;
    } else if (m->dmPrintQuality == DMRES_MEDIUM) {
      // Takes the middle by position in the driver's own order, without sorting: index 1 of 3
      // entries, index 2 of 4.
      pick = count / 2;
    } else if (m->dmPrintQuality == DMRES_LOW || m->dmPrintQuality == DMRES_DRAFT) {
      for (int i = 1; i < count; i++)
        if (list[2 * i + 1] < list[2 * pick + 1]) pick = i;
    }
    r->resolutionX = list[2 * pick];
    r->resolutionY = list[2 * pick + 1];
    return;
  }
  // With no list the level scales the measured value. DMRES_DRAFT is -1, low -2, medium -3 and
  // high -4, so the second test covers draft and low: 600 becomes 300 for medium, 150 for low or
  // draft, and stays 600 for high.
  int divisor = m->dmPrintQuality == DMRES_MEDIUM ? 2 : (m->dmPrintQuality >= DMRES_LOW ? 4 : 1);
  r->resolutionX = pixels[0] / divisor;
  r->resolutionY = pixels[1] / divisor;
}

// On success the driver field changes from a name to the driver file's path. If the spooler does
// not answer, the name set by the caller stays.
void DriverPath(PrinterRecord* r, HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed + 8);
  if (needed != 0 && GetPrinterDriverA(printer, nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed)) {
    CopyText(r->driver, reinterpret_cast<DRIVER_INFO_2A*>(buffer.data())->pDriverPath, 260);
  }
  // Upper case first, because the searches below are case-sensitive.
  for (char* c = r->driver; *c; c++) *c = char(std::toupper(static_cast<unsigned char>(*c)));
  r->typeFlags = (std::strstr(r->driver, "HPPCL") ? 1 : 0) | (std::strstr(r->driver, "PSCRIPT") ? 2 : 0) |
                 (std::strstr(r->driver, "TTY") ? 4 : 0);
}

// The extra sizes are the unprintable strips of both sides together, in device pixels. With a
// physical width of 5100, 4900 printable and an offset of 100, extraWidth is 200, which leaves 100
// on the right.
void Measure(PrinterRecord* r, HDC dc) {
  r->offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
  r->offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  r->extraWidth = GetDeviceCaps(dc, PHYSICALWIDTH) - GetDeviceCaps(dc, HORZRES);
  r->extraHeight = GetDeviceCaps(dc, PHYSICALHEIGHT) - GetDeviceCaps(dc, VERTRES);
  r->pixelsX = GetDeviceCaps(dc, LOGPIXELSX);
  r->pixelsY = GetDeviceCaps(dc, LOGPIXELSY);
}

LONG WINAPI PrinterErrorCallback(ErrorCallbackInfo* info) { return prnErrorHandler(info); }

// Loads what is not there yet, so repeated calls leak no icon; prnDeinitPrinter destroys them.
void LoadIcons() {
  State& s = S();
  if (s.portraitIcon == nullptr) s.portraitIcon = LoadIconA(GetResourceInst(), "PrnPortraitIcon");
  if (s.landscapeIcon == nullptr) s.landscapeIcon = LoadIconA(GetResourceInst(), "PrnLandscapeIcon");
}

// The record goes before the box opens, since a message box dispatches messages and code run from
// them must find no printer. The reference count is left alone.
void NoFonts(HWND owner, UINT text) {
  State& s = S();
  FreeRecord(s.record);
  s.record = nullptr;
  std::string message = ResString(text), caption = ResString(26711);
  MessageBoxA(owner, message.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

}  // namespace csprncur

}  // namespace coresvc::prn

using namespace coresvc::prn;

// Codes outside the table leave the caller's structure untouched. The ids do not follow the codes
// at a fixed distance (35845 is 26715, but 35846 is 26717), so the pairs have to be listed.
SRVAPI LONG prnErrorHandler(ErrorCallbackInfo* info) {
  static const struct {
    DWORD code;
    LONG id;
  } texts[] = {{35844, 26714}, {35845, 26715}, {35846, 26717}, {35847, 26718}, {35848, 26719},
               {35851, 26722}, {35853, 26724}, {35856, 26727}, {35857, 26728}, {35860, 26732}};
  for (const auto& t : texts) {
    if (info->code == t.code) {
      info->composed = 0;
      info->textModule = LONG(LONG_PTR(GetResourceInst()));
      info->stringId = t.id;
      info->text = nullptr;
    }
  }
  return 0;
}

// A record without a DEVMODE counts as no printer. Callers rely on this test before they
// dereference the record.
SRVAPI int prnPrinterInstalled(void) {
  const coresvc::prn::State& s = coresvc::prn::S();
  return s.record != nullptr && s.record->devMode != nullptr ? 1 : 0;
}

SRVAPI int prnInitPrinter(HWND owner) {
  coresvc::prn::State& s = coresvc::prn::S();
  MeasureScreen();
  bool success = false;
  if (s.references == 0 && s.record == nullptr) {
    // Set before the set-up, so that a call of prGetPrinter made during it does not start a second
    // initialization.
    s.references = 1;
    csprncur::LoadIcons();
    // The empty record is needed: without a record and without a text, prSetupDefaultPrinterNew
    // gives up with PRN_ERR_NOPRINTER before it looks up the default printer.
    s.record = csprncur::NewRecord();
    int result = prSetupDefaultPrinterNew(owner, nullptr, 1, nullptr, nullptr);
    // A result of 0 is not proof enough, since the set-up also returns 0 when the driver did not
    // answer IDOK.
    success = result == 0 && prnPrinterInstalled();
    if (result == PRN_ERR_BADFONTS) csprncur::NoFonts(owner, 26732);
    // The font catalogue made before the first printer was found takes the screen's fonts
    // for the printer: every printed text would come out at the screen's pixel size.
    if (success && coresvc::fon::MadeWithoutPrinter()) fonPrinterChange(owner);
    if (!success) {
      // An empty record is dropped, so that a printer named later is found again.
      if (s.record != nullptr && s.record->devMode == nullptr) FreeRecord(s.record), s.record = nullptr;
      // Back to 0, so that a later call tries again.
      s.references = 0;
    }
  } else if (prnPrinterInstalled()) {
    success = true;  // a second call keeps the record it has
  }
  // Done on the failing path too, so the error texts do not depend on having a printer.
  RegisterErrorCallback(HWNDtoAPInfo(owner), 140, csprncur::PrinterErrorCallback);
  return success ? 1 : 0;
}

// Initializes on first use. The pointer is borrowed: the state keeps ownership, and a set-up, a
// change of settings or a deinitialization frees the record. Null means that no printer is
// available.
SRVAPI PrinterRecord* prGetPrinter(HWND owner) {
  coresvc::prn::State& s = coresvc::prn::S();
  if (s.record == nullptr && s.references == 0) {
    if (prnInitPrinter(owner)) fonPrinterChange(owner);
  }
  if (s.references == 0 || !prnPrinterInstalled()) return nullptr;
  return s.record;
}

SRVAPI void prnDeinitPrinter(HWND owner) {
  coresvc::prn::State& s = coresvc::prn::S();
  if (s.references > 0) s.references--;
  // The screen context goes even while references remain; MeasureScreen opens it again on its next
  // run.
  if (s.screenIC != nullptr) {
    DeleteDC(s.screenIC);
    s.screenIC = nullptr;
    s.screenKnown = false;
  }
  // A null owner releases the count and the screen context but keeps the record and the icons.
  if (owner != nullptr && s.references == 0) {
    FreeRecord(s.record);
    s.record = nullptr;
    if (s.portraitIcon) DestroyIcon(s.portraitIcon);
    if (s.landscapeIcon) DestroyIcon(s.landscapeIcon);
    s.portraitIcon = s.landscapeIcon = nullptr;
  }
}

SRVAPI int prnUpdateFonts(HWND owner) { return fonPrinterChange(owner); }

SRVAPI int prnNoFontsAvailable(HWND owner) {
  csprncur::NoFonts(owner, 26731);
  return 0;
}

// The printer comes from text: a line of the devices form for mode 3, otherwise a PrinterEntry,
// and with null the current record or the Windows default. The new record is built beside the
// current one, which stays in place until a device context for the new one was opened. Each early
// exit goes through done or close.
SRVAPI int prSetupDefaultPrinterNew(HWND owner, HWND dialogOwner, int mode, const void* text, const DEVMODEA* given) {
  coresvc::prn::State& s = coresvc::prn::S();
  PrinterRecord* start = s.record;
  PrinterRecord* fresh = nullptr;
  if (start == nullptr) {
    if (text == nullptr) return PRN_ERR_NOPRINTER;
    start = fresh = csprncur::NewRecord();
    if (start == nullptr) return PRN_ERR_NOMEMORY;
  }
  auto done = [&](int result) {
    FreeRecord(fresh);
    return result;
  };
  std::string device, driver, port, network;
  if (text != nullptr && mode == 3) {
    csprncur::SplitDeviceLine(static_cast<const char*>(text), true, device, driver, port);
  } else if (text != nullptr) {
    const auto* entry = static_cast<const PrinterEntry*>(text);
    driver = entry->driver, device = entry->name, port = entry->port, network = entry->network;
  } else {
    device = start->device, driver = start->driver, port = start->port, network = start->network;
    if (device.empty() && start->devMode != nullptr)
      device = reinterpret_cast<const char*>(start->devMode->dmDeviceName);
  }
  bool startHadMode = start->devMode != nullptr;
  // The first set-up of all: the empty record has nothing to say, so the default printer is read
  // from the "device" entry of the Windows profile.
  if (!startHadMode && text == nullptr) {
    char line[783] = "";
    GetProfileStringA("windows", "device", "", line, sizeof line);
    if (line[0] == 0) return done(PRN_ERR_NOPRINTER);
    csprncur::SplitDeviceLine(line, false, device, driver, port);
  }
  HANDLE printer = nullptr;
  if (device.empty() || !OpenPrinterA(device.data(), &printer, nullptr)) return done(PRN_ERR_NOPRINTER);
  // From here on the printer handle is open, and leaving through done alone would leak it.
  auto close = [&](int result) {
    ClosePrinter(printer);
    return done(result);
  };
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed + 8);
  // For a shared printer the spooler's own answer replaces the network name: server \\SRV and
  // share Laser give \\SRV\Laser, which DeviceOf then prefers.
  if (needed != 0 && GetPrinterA(printer, 2, info.data(), DWORD(info.size()), &needed)) {
    const auto* i2 = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    if (i2->pServerName != nullptr && i2->pServerName[0] != 0)
      network = std::string(i2->pServerName) + "\\" + (i2->pShareName ? i2->pShareName : "");
  }
  // A mode of 0 asks for the size of the DEVMODE. This includes the driver's private data behind
  // the public part, so sizeof(DEVMODEA) alone may be too small.
  LONG size = DocumentPropertiesA(owner, printer, device.data(), nullptr, nullptr, 0);
  PrinterRecord* r = csprncur::NewRecord();
  DEVMODEA* mode0 =
      size > 0 ? static_cast<DEVMODEA*>(fastmalloc(DWORD(std::max<LONG>(size, sizeof(DEVMODEA))))) : nullptr;
  if (r == nullptr || mode0 == nullptr) {
    fastfree(r);
    fastfree(mode0);
    return close(PRN_ERR_NOMEMORY);
  }
  std::memset(mode0, 0, size_t(std::max<LONG>(size, sizeof(DEVMODEA))));
  csprncur::CopyText(r->port, port.c_str(), 260);
  csprncur::CopyText(r->driver, driver.c_str(), 260);
  csprncur::CopyText(r->device, device.c_str(), 260);
  csprncur::CopyText(r->network, network.c_str(), 260);
  r->mode = 1;
  r->valid = 1;
  r->devModeSize = size;
  r->devMode = mode0;
  const DEVMODEA* in = given;
  LONG answer;
  if (start->valid && start->devMode != nullptr && lstrcmpiA(start->device, device.c_str()) != 0) {
    // Another printer: the old driver's private data is not handed to the new one.
    std::memset(start->devMode->dmDeviceName, 0, CCHDEVICENAME);
    csprncur::CopyText(reinterpret_cast<char*>(start->devMode->dmDeviceName), device.c_str(), CCHDEVICENAME);
    // A dmDriverExtra of 0 says that no private data follows, so the public settings alone pass to
    // the new driver.
    start->devMode->dmDriverVersion = 0;
    start->devMode->dmDriverExtra = 0;
    // Settings given by the caller win over those carried from the old printer. For an unchanged
    // printer with none given, in stays null and the driver answers with its defaults.
    if (in == nullptr) in = start->devMode;
  }
  DWORD flags = DM_OUT_BUFFER | (in != nullptr ? DM_IN_BUFFER : 0) | (dialogOwner != nullptr ? DM_IN_PROMPT : 0);
  answer = DocumentPropertiesA(dialogOwner != nullptr ? dialogOwner : owner, printer, device.data(), mode0,
                               const_cast<DEVMODEA*>(in), flags);
  // A cancelled dialog and a failed call end alike: the new record is dropped, the current one
  // stays and the result is 0.
  if (answer != IDOK) {
    FreeRecord(r);
    return close(0);
  }
  const char* dev = DeviceOf(r);
  // DeviceCapabilitiesA answers -1 on failure, so the limit is raised to at least one copy.
  r->copyLimit = std::max(1, DeviceCapabilitiesA(dev, r->port, DC_COPIES, nullptr, nullptr));
  // The question is about the record still current, not about r, so the first set-up passes false
  // here.
  csprncur::FillPaperLists(r, prnPrinterInstalled() != 0);
  csprncur::PickResolution(r);
  csprncur::DriverPath(r, printer);
  // An explicit length or width in a DEVMODE overrides the paper id. Clearing them lets the named
  // paper decide.
  if (!startHadMode && (r->devMode->dmFields & DM_PAPERSIZE) && r->devMode->dmPaperSize != 0) {
    r->devMode->dmPaperLength = 0;
    r->devMode->dmPaperWidth = 0;
  }
  HDC dc = MakePrintDC(r);
  if (dc == nullptr) {
    FreeRecord(r);
    return close(PRN_ERR_BADFONTS);
  }
  // start may point to the record freed here and must not be read after this line.
  if (s.record != nullptr && s.record != fresh) FreeRecord(s.record);
  s.record = r;
  csprncur::Measure(r, dc);
  DeleteDC(dc);
  return close(0);
}

// Passes the wanted settings through the driver into a copy of the current record. With a non-zero
// mode, fields flagged in given are then put back over the driver's answer. A refusal by the
// driver keeps the old record and also returns 0. The device name inside given is overwritten.
SRVAPI int prModifyPrinterSettings(HWND owner, DEVMODEA* given, int mode) {
  coresvc::prn::State& s = coresvc::prn::S();
  if (owner == nullptr) return PRN_ERR_BADWINDOW;
  if (!prnPrinterInstalled() || !s.record->valid) return PRN_ERR_NOPRINTER;
  if (given == nullptr) return PRN_ERR_BADPARAM;
  HANDLE printer = nullptr;
  if (!OpenPrinterA(s.record->device, &printer, nullptr)) return PRN_ERR_NOPRINTER;
  PrinterRecord* r = static_cast<PrinterRecord*>(fastmalloc(sizeof(PrinterRecord)));
  DEVMODEA* m = static_cast<DEVMODEA*>(fastmalloc(DWORD(std::max<LONG>(s.record->devModeSize, sizeof(DEVMODEA)))));
  if (r == nullptr || m == nullptr) {
    fastfree(r);
    fastfree(m);
    ClosePrinter(printer);
    return PRN_ERR_NOMEMORY;
  }
  *r = *s.record;
  std::memset(m, 0, size_t(std::max<LONG>(s.record->devModeSize, sizeof(DEVMODEA))));
  r->devMode = m;
  // The copy shares these pointers with the current record. They are cleared so that FreeRecord on
  // the failing path does not free lists still in use.
  r->paperIds = nullptr, r->paperNames = nullptr, r->paperSizes = nullptr;
  std::memset(given->dmDeviceName, 0, CCHDEVICENAME);
  csprncur::CopyText(reinterpret_cast<char*>(given->dmDeviceName), s.record->device, CCHDEVICENAME);
  r->mode = WORD(mode);
  LONG answer = DocumentPropertiesA(owner, printer, s.record->device, m, given, DM_IN_BUFFER | DM_OUT_BUFFER);
  if (answer == IDOK) {
    PrinterRecord* old = s.record;
    // The same printer has the same papers, so the lists move instead of being fetched again.
    // Clearing them in old lets FreeRecord(old) leave them alone.
    r->paperIds = old->paperIds, r->paperNames = old->paperNames, r->paperSizes = old->paperSizes;
    old->paperIds = nullptr, old->paperNames = nullptr, old->paperSizes = nullptr;
    if (mode != 0) {
      DWORD f = given->dmFields;
      // Copies a field when given flags it, and sets the flag in the result: if the caller asks
      // for 3 copies and the driver answered 1, the record ends with 3.
      auto take = [&](DWORD bit, short DEVMODEA::*field) {
        if (f & bit) {
          m->*field = given->*field;
          m->dmFields |= bit;
        }
      };
      take(DM_ORIENTATION, &DEVMODEA::dmOrientation);
      take(DM_COPIES, &DEVMODEA::dmCopies);
      take(DM_SCALE, &DEVMODEA::dmScale);
      take(DM_PAPERSIZE, &DEVMODEA::dmPaperSize);
      take(DM_PAPERWIDTH, &DEVMODEA::dmPaperWidth);
      take(DM_PAPERLENGTH, &DEVMODEA::dmPaperLength);
      take(DM_DUPLEX, &DEVMODEA::dmDuplex);
      take(DM_COLOR, &DEVMODEA::dmColor);
      take(DM_PRINTQUALITY, &DEVMODEA::dmPrintQuality);
      take(DM_DEFAULTSOURCE, &DEVMODEA::dmDefaultSource);
      take(DM_TTOPTION, &DEVMODEA::dmTTOption);
      take(DM_COLLATE, &DEVMODEA::dmCollate);
    }
    // A scale of 0 would leave nothing to print, so it is read as 100 percent, whatever the mode.
    if (m->dmScale == 0) m->dmScale = 100;
    s.record = r;
    // If no context can be opened, the measurements copied from the old record stay.
    if (HDC dc = MakePrintDC(r, true)) {
      csprncur::Measure(r, dc);
      DeleteDC(dc);
    }
    FreeRecord(old);
    fonPrinterChange(owner);
  } else {
    FreeRecord(r);
  }
  ClosePrinter(printer);
  return 0;
}

// Handles three notices: a change in the devices section, one in the windows section, and a change
// of a printer's DEVMODE. Each branch that touches the record calls fonPrinterChange after it, so
// that the fonts are matched to the new record. Other messages do nothing.
SRVAPI int prnReinitPrinter(HWND owner, UINT message, WPARAM, LPCSTR section) {
  coresvc::prn::State& s = coresvc::prn::S();
  if (message == WM_WININICHANGE && section != nullptr && lstrcmpiA(section, "devices") == 0) {
    LocalUpdateSKPSPrinterList("devices");
    // During a broadcast sent from here the record is left as it is, and the printer list and the
    // fonts alone are refreshed.
    if (!s.ownBroadcast) {
      prnDeinitPrinter(owner);
      prnInitPrinter(owner);
    }
    fonPrinterChange(owner);
  } else if (message == WM_WININICHANGE && section != nullptr && lstrcmpiA(section, "windows") == 0) {
    char line[783] = "";
    // The notice matters for the record when there is no printer yet and a default has now been
    // named. Otherwise refreshing the list is enough.
    if (prnPrinterInstalled() || GetProfileStringA("windows", "device", "", line, sizeof line) == 0) {
      LocalUpdateSKPSPrinterList("windows");
      return 0;
    }
    prnDeinitPrinter(owner);
    prnInitPrinter(owner);
    fonPrinterChange(owner);
  } else if (message == WM_DEVMODECHANGE) {
    // Sets up the same printer again to read its changed settings. The old record stays current
    // until the new one is ready.
    if (prSetupDefaultPrinterNew(owner, nullptr, 1, nullptr, nullptr) == PRN_ERR_BADFONTS)
      csprncur::NoFonts(owner, 26732);
    fonPrinterChange(owner);
  }
  return 0;
}

// The caller owns the context and deletes it with DeleteDC.
SRVAPI HDC prnCreatePrinterIC(void) {
  const coresvc::prn::State& s = coresvc::prn::S();
  if (!prnPrinterInstalled()) return nullptr;
  std::string driver = s.record->driver;
  // Cuts at the first point, so WINSPOOL.DRV becomes WINSPOOL; a name without a point is kept
  // whole.
  driver = driver.substr(0, driver.find('.'));
  // A null mode lets the driver use its default settings.
  const DEVMODEA* mode = (s.record->valid || s.record->reserved > 0) ? s.record->devMode : nullptr;
  return CreateICA(driver.c_str(), s.record->device, s.record->port, mode);
}
