// The job run: a queue-code file read record by record, its set-up taken, its pages collected
// and drawn on the job's printer, with their copies, and the file given back at the end.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "printhost/commands.h"
#include "printhost/pstranslator.h"
#include "printhost/queuecode.h"
#include "printhost/records.h"
#include "printhost/server.h"
#include "printhost/support.h"
#include "printhost/translator.h"
#include "win32/commdlg.h"
#include "win32/gdi.h"
#include "win32/gdisurface.h"
#include "win32/gditext.h"
#include "win32/user.h"
#include "win32/winspool.h"

namespace printhost {

int FindJobId(const char* printer, const char* document) {
  HANDLE handle = nullptr;
  if (!printer || !document || !OpenPrinterA(const_cast<LPSTR>(printer), &handle, nullptr)) return -1;
  DWORD needed = 0, returned = 0;
  std::vector<BYTE> buffer;
  if (!EnumJobsA(handle, 0, 100, 1, nullptr, 0, &needed, &returned) && needed > 0) {
    buffer.resize(needed);
    if (!EnumJobsA(handle, 0, 100, 1, buffer.data(), needed, &needed, &returned)) returned = 0;
  }
  ClosePrinter(handle);
  const auto* jobs = reinterpret_cast<const JOB_INFO_1A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i)
    if ((jobs[i].Status & JOB_STATUS_SPOOLING) && jobs[i].pDocument && std::strcmp(jobs[i].pDocument, document) == 0)
      return int(jobs[i].JobId);
  return -1;
}

namespace {

// Pages drawn on a printer context; the block's origin comes without the unprintable margin.
// For a PostScript printer given its publisher, the pages are drawn on a recorder of its page
// and written into its stream as PostScript as each ends.
class PrinterOutput : public PrintOutput {
 public:
  PrinterOutput(HDC dc, uint32_t clientCode, std::function<void(uint32_t, const char*)> report,
                CPostScriptPublisher* postScript = nullptr)
      : dc_(dc), gfx_(dc), vr9_(clientCode == ClientCode("VR9")), report_(std::move(report)) {
    if (postScript) {
      ps_ = std::make_unique<PostScriptPages>(*postScript, dc);
      gfx_.SetContext(Draw());
    }
    Measure();
  }
  // False when the PostScript pages have no recorder to be drawn on.
  bool Ready() const { return !ps_ || ps_->Context(); }
  ~PrinterOutput() override {
    if (started_) AbortDoc(dc_);
    DeleteDC(dc_);
  }
  // A context made again for changed settings, while no document has started on it.
  bool Reopen(HDC dc) {
    if (started_ || !dc) return false;
    DeleteDC(dc_);
    dc_ = dc;
    if (ps_) ps_->Rebind(dc);
    gfx_.SetContext(Draw());
    Measure();
    return true;
  }
  bool Started() const { return started_; }
  // Ends the document (aborts it when asked); false when it did not end well.
  bool EndDocument(bool abortIt) {
    if (!started_) return true;
    started_ = false;
    if (abortIt) return AbortDoc(dc_) > 0;
    return EndDoc(dc_) > 0;
  }
  std::string document, output;
  uint32_t startError = kErrPrinter;
  std::string printer;
  int spoolerJob = -1;  // the spooler's id of the document, for status

  bool PageStart() override {
    if (!started_) {
      // The document starts with its first page, so that the set-up before it chooses the paper.
      DOCINFOA info{sizeof(DOCINFOA), document.c_str(), output.empty() ? nullptr : output.c_str(), nullptr, 0};
      if (StartDocA(dc_, &info) <= 0) {
        report_(startError, printer.c_str());
        if (abortJob) abortJob();
        return false;
      }
      started_ = true;
      // A network printer's spooler is another machine's: its jobs are not asked for.
      spoolerJob = printer.rfind("\\\\", 0) == 0 ? -1 : FindJobId(printer.c_str(), document.c_str());
    }
    if (!open_) {
      if (StartPage(dc_) <= 0) {
        report_(kErrDeviceCall, "StartPage");
        return false;
      }
      open_ = true;
      if (ps_ && !ps_->StartPage()) {
        report_(kErrDeviceCall, "StartPage");
        return false;
      }
      if (!SetBkMode(Draw(), TRANSPARENT)) report_(kErrDeviceCall, "SetBkMode");
      SetTextAlign(Draw(), TA_BASELINE);
      if (!SetMapMode(Draw(), MM_TEXT)) report_(kErrDeviceCall, "SetMapMode");
    }
    if (layout) layout->Place(Draw(), tile);
    return true;
  }
  // False when the device cancelled the document. In N-up the sheet ends when it is full.
  bool PageEnd() override {
    if (!open_) return true;
    if (layout && layout->NUp()) {
      int placed = layout->placed + 1;
      if (!layout->Step()) return true;
      layout->DrawSheet(Draw(), placed);
    }
    return EndSheet();
  }
  // The sheet left open at the end of the job.
  bool Finish() {
    if (!open_) return true;
    if (layout && layout->NUp()) layout->DrawSheet(Draw(), layout->placed);
    return EndSheet();
  }
  GdiGraphics* BeginBlock(double x, double y, double angle) override {
    if (!open_) return nullptr;
    if (!vr9_) x -= double(offsetX) * 1200 / dpiX, y -= double(offsetY) * 1200 / dpiY;
    if (!SetBkMode(Draw(), OPAQUE)) {
      report_(kErrDeviceCall, "SetBkMode");
      return nullptr;
    }
    gfx_.BeginBlock(dpiX, dpiY, x, y, angle);
    return &gfx_;
  }
  void EndBlock() override {
    gfx_.EndBlock();
    SetBkMode(Draw(), TRANSPARENT);
  }
  // The passthrough escape (19), when the device takes it; a device that does not is told
  // once and the data passed over, as the page it prints is drawn, not sent as device codes.
  bool SendRaw(const std::string& bytes) override {
    int escape = 19;
    if (Escape(dc_, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr) <= 0) {
      if (!rawRefused_) report_(kErrDeviceCall, "PASSTHROUGH");
      rawRefused_ = true;
      return true;
    }
    // What was drawn before the data goes before it.
    if (ps_ && !ps_->Flush(true)) {
      report_(kErrDeviceCall, "StartPage");
      return false;
    }
    std::string buffer(2, '\0');
    uint16_t n = uint16_t(bytes.size());
    std::memcpy(buffer.data(), &n, 2);
    buffer += bytes;
    if (Escape(dc_, 19, int(buffer.size()), buffer.data(), nullptr) <= 0) {
      if (abortJob) abortJob();
      return false;
    }
    return true;
  }
  void ManualFeed(uint16_t sheet) override {
    if (manualFeed) manualFeed(sheet);
  }
  HDC Context() const { return dc_; }
  // A device set-up between pages of a started document.
  bool Reset(const DEVMODEA* mode) {
    if (!started_ || open_ || !mode || !ResetDCA(dc_, mode)) return false;
    if (ps_) ps_->Rebind(dc_);
    gfx_.SetContext(Draw());
    Measure();
    return true;
  }
  int dpiX = 600, dpiY = 600, offsetX = 0, offsetY = 0;
  int pages = 0;
  std::function<void()> abortJob;
  std::function<void(uint16_t sheet)> manualFeed;
  SheetLayout* layout = nullptr;
  int tile = 1;

 private:
  void Measure() {
    dpiX = GetDeviceCaps(dc_, LOGPIXELSX);
    dpiY = GetDeviceCaps(dc_, LOGPIXELSY);
    if (dpiX <= 0) dpiX = 600;
    if (dpiY <= 0) dpiY = 600;
    offsetX = GetDeviceCaps(dc_, PHYSICALOFFSETX);
    offsetY = GetDeviceCaps(dc_, PHYSICALOFFSETY);
    SetPrintableOffset(offsetX, offsetY);
    // The graphics library takes the context and the colours the printer shows (256 for one
    // that counts none); the printer here is not a PCL device.
    int colours = GetDeviceCaps(dc_, NUMCOLORS);
    if (dc_) gfx_.Initialize(Draw(), colours > 0 ? colours : 256, 0);
  }
  // The context the pages are drawn on.
  HDC Draw() const { return ps_ && ps_->Context() ? ps_->Context() : dc_; }
  bool EndSheet() {
    open_ = false;
    ++pages;
    SetMapMode(Draw(), MM_TEXT);
    SetViewportOrgEx(Draw(), 0, 0, nullptr);
    SetWindowOrgEx(Draw(), 0, 0, nullptr);
    if (ps_ && !ps_->Flush(false)) {
      report_(kErrDeviceCall, "EndPage");
      EndPage(dc_);
      return false;
    }
    if (EndPage(dc_) <= 0) {
      report_(kErrDeviceCall, "EndPage");
      return false;
    }
    return true;
  }
  HDC dc_;
  GdiGraphics gfx_;
  std::unique_ptr<PostScriptPages> ps_;
  bool vr9_;
  bool open_ = false;
  bool started_ = false;
  bool rawRefused_ = false;
  std::function<void(uint32_t, const char*)> report_;
};

// The printer's context, its driver and port as the spooler knows them (the job's own driver
// and port texts when it names them); none when the printer is not there.
HDC OpenPrinterContext(const std::string& printer, const JobContext& job, const DEVMODEA* mode,
                       std::string* portOut = nullptr) {
  std::string driver = job.printerTexts[3], port = job.printerTexts[2];
  HANDLE h = nullptr;
  std::vector<char> name(printer.begin(), printer.end());
  name.push_back(0);
  if (OpenPrinterA(name.data(), &h, nullptr)) {
    DWORD needed = 0;
    GetPrinterA(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (needed && GetPrinterA(h, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
      if (info->pDriverName) driver = info->pDriverName;
      if (port.empty() && info->pPortName) port = info->pPortName;
    }
    ClosePrinter(h);
  } else {
    return nullptr;
  }
  if (portOut) *portOut = port;
  return CreateDCA(driver.c_str(), printer.c_str(), port.empty() ? nullptr : port.c_str(), mode);
}

std::u16string DefaultTitle() {
  WCHAR buffer[260] = {};
  int n = DefaultJobTitle(buffer, sizeof(buffer));
  return std::u16string(buffer, buffer + (n > 0 ? n : 0));
}

// The file a job to the port "FILE:" goes to, chosen with the Save As dialog over `owner`;
// empty when the choice is cancelled.
std::string ChooseOutputFile(const std::function<std::string(UINT)>& text, HWND owner) {
  auto say = [&text](UINT id, const char* fallback) {
    std::string t = text ? text(id) : std::string();
    return t.empty() ? std::string(fallback) : t;
  };
  std::string filter = say(32782, "PDF files (*.pdf)|*.pdf|");
  // The bundle's filter text is cut at its last blank and before its first "*".
  if (text && !text(32782).empty()) {
    size_t blank = filter.find_last_of(' ');
    if (blank != std::string::npos) filter.resize(blank);
    size_t star = filter.find('*');
    if (star != std::string::npos && star > 0) filter.resize(star - 1);
  }
  for (char& c : filter)
    if (c == '|') c = 0;
  filter.push_back(0);
  std::string title = say(32785, "Print to File"), extension = say(32784, "pdf");
  char file[260] = {};
  std::snprintf(file, sizeof(file), "%s", text ? text(32783).c_str() : "");
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof(file);
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = extension.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_ENABLESIZING |
              OFN_EXPLORER;
  if (!GetSaveFileNameA(&ofn)) return std::string();
  return file;
}

}  // namespace

void CQueueCodeProcessor::Report(uint32_t code, bool fatal, const std::string& detail) {
  std::string entry = std::to_string(code);
  if (!detail.empty()) entry += " " + detail;
  errors.push_back(entry);
  if (errorBox) errorBox(code, detail);
  (void)fatal;
}

void CQueueCodeProcessor::StatusReport(JobRecord& record, int status, uint32_t value, HDC device) {
  switch (status) {
    case 3:
      record.pages = uint16_t(std::min<uint32_t>(value, 0xFFFF));
      if (publish) publish(kFilterPageCount);
      break;
    case 4:
      record.firstPage = uint16_t(std::min<uint32_t>(value, 0xFFFF));
      if (publish) publish(kFilterCurrentPage);
      break;
    case 9: {
      // What was drawn so far goes out before the user is asked for paper.
      if (device) Escape(device, FLUSHOUTPUT, 0, nullptr, nullptr);
      std::string form = text ? text(32775) : std::string();
      if (form.empty()) form = "Insert sheet %d for manual feed.";
      std::string number = std::to_string(value);
      for (size_t at; (at = form.find("%d")) != std::string::npos;) form.replace(at, 2, number);
      warnings.push_back(form);
      if (warningBox) warningBox(form);
      break;
    }
    default: break;
  }
}

void CQueueCodeProcessor::Run(JobRecord& record) {
  struct Counted {
    std::atomic<uint32_t>& runs;
    ~Counted() { ++runs; }
  } counted{jobsRun};
  std::string path(record.path, strnlen(record.path, sizeof(record.path)));
  std::snprintf(settings.documentName, sizeof(settings.documentName), "%s", TitleText(record).c_str());
  lastPages = 0;
  // A spool file goes as its handle closes, printed or not.
  bool inSpool = PathInsideFolder(path, spool_);
  CQueueCodeFile file;
  if (!file.Open(path, inSpool)) {
    errors.push_back("queue-code file missing: " + path);
    if (inSpool) DeleteFileA(path.c_str());
    settings.documentName[0] = 0;
    return;
  }
  CQueueCodeExtractor reader(file);
  reader.report = [&](uint32_t code, bool fatal) { Report(code, fatal, std::string()); };
  reader.progress = [&](int percent) {
    if (window) PostMessageA(window, kStatusMessage, 32792, percent);
  };
  reader.aborted = [&] { return bool(abort); };
  int header = reader.ReadHeader();
  if (header != 0) {
    // A file shorter than its header is given up silently.
    if (header > 0) Report(uint32_t(header), true, std::string());
    settings.documentName[0] = 0;
    return;
  }
  JobContext job;
  job.clientCode = record.clientCode;
  std::vector<uint8_t> block(settings.Block(), settings.Block() + CPrintHostSettings::kBlockSize);
  reader.settingsBlock = block.data();
  reader.settingsSize = block.size();
  reader.startCellFlag = settings.StartCellFlag() != 0;
  reader.startCell = settings.StartCell();
  reader.layoutPoster = settings.LayoutMode() == 3;
  reader.defaultTitle = DefaultTitle();
  QueueRecord first;
  int reached = reader.ReadRecord(first) >= 0 ? reader.ReadSetup(first, job) : 0;
  settings.SetBlock(block.data());
  lastJob = job;
  if (reached != 1 || abort) {
    settings.documentName[0] = 0;
    return;
  }
  std::snprintf(settings.documentName, sizeof(settings.documentName), "%s", job.ansiName.c_str());
  if (settings.IsPdf()) {
    PublishPdf(record, reader, job);
    settings.documentName[0] = 0;
    return;
  }
  PrintJob(record, reader, job, settings.IsPostScript());
  settings.documentName[0] = 0;
}

void CQueueCodeProcessor::PrintJob(JobRecord& record, CQueueCodeExtractor& reader, JobContext& job, bool postScript) {
  std::string printer = job.printerTexts[0].empty() ? defaultPrinter : job.printerTexts[0];
  uint32_t copies = record.copies ? record.copies : 1;
  std::vector<uint8_t> mode = job.deviceSettings;
  // The device makes the copies when its driver can; else each page is drawn again.
  int deviceCopies = DeviceCapabilitiesA(printer.c_str(), nullptr, DC_COPIES, nullptr, nullptr);
  bool byDevice = copies > 1 && deviceCopies >= int(copies);
  if (byDevice) {
    if (mode.size() < sizeof(DEVMODEA)) {
      mode.assign(sizeof(DEVMODEA), 0);
      reinterpret_cast<DEVMODEA*>(mode.data())->dmSize = WORD(sizeof(DEVMODEA));
    }
    DEVMODEA* m = reinterpret_cast<DEVMODEA*>(mode.data());
    m->dmCopies = short(copies);
    m->dmFields |= DM_COPIES;
  }
  // A page set-up of the job's set-up chooses the paper before the context is made.
  auto landscapeOf = [](const PageSetup& p) { return p.value[17] == 32 || p.value[17] == 128; };
  auto withSetup = [&](const PageSetup& page) {
    if (mode.size() < sizeof(DEVMODEA)) {
      mode.assign(sizeof(DEVMODEA), 0);
      reinterpret_cast<DEVMODEA*>(mode.data())->dmSize = WORD(sizeof(DEVMODEA));
    }
    ApplyDeviceSetup(DeviceSetupOf(page, landscapeOf(page), job.twoSided), mode.data());
  };
  if (job.pageSetup.valid) withSetup(job.pageSetup);
  auto modeOf = [&] { return mode.size() >= sizeof(DEVMODEA) ? reinterpret_cast<const DEVMODEA*>(mode.data()) : nullptr; };
  std::string port;
  HDC dc = OpenPrinterContext(printer, job, modeOf(), &port);
  if (!dc) {
    Report(printer == "PDF File" ? kErrPdfWriter : kErrPrinter, false, printer);
    return;
  }
  // A job to the port "FILE:" that asks for a file (print option 0x8) has it chosen with the
  // Save As dialog; a cancelled choice ends the job without a message.
  std::string output = outputName;
  if (output.empty() && port == "FILE:" && (job.printOption & 0x8)) {
    output = ChooseOutputFile(text, window);
    if (output.empty()) {
      abort = true;
      DeleteDC(dc);
      return;
    }
  }
  bool postScriptPages = false;
  if (postScript) {
    // A PostScript printer takes the job's EPS as it stands when it prints EPS; one that takes
    // PostScript without it has the job's EPS told so (output flag 0x4000).
    auto serves = [dc](int escape) {
      return Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr) > 0;
    };
    // Its pages are written as PostScript where it takes passthrough data.
    postScriptPages = serves(PASSTHROUGH);
    if (serves(PASSTHROUGH) && serves(EPSPRINTING)) {
      uint16_t on = 1;
      Escape(dc, EPSPRINTING, sizeof on, reinterpret_cast<LPCSTR>(&on), nullptr);
    } else if (serves(PASSTHROUGH)) {
      job.outputFlags |= 0x4000;
    }
  }
  PrinterOutput out(dc, record.clientCode, [&](uint32_t code, const char* call) { Report(code, false, call ? call : ""); },
                    postScriptPages ? &this->postScript : nullptr);
  if (!out.Ready()) {
    Report(kErrPostScriptGraphics, false, printer);
    return;
  }
  out.document = settings.documentName;
  out.output = output;
  out.printer = printer;
  out.startError = printer == "PDF File" ? kErrPdfWriter : kErrPrinter;
  out.abortJob = [this] { abort = true; };
  SheetLayout layout = SheetLayout::FromSettings(settings.Block());
  out.layout = &layout;
  JobFontTable fonts;
  out.fonts = &fonts;
  PagePass pass(reader, job);
  pass.report = [&](uint32_t code, bool fatal) { Report(code, fatal, std::string()); };
  pass.reportCall = [&](const char* call) { Report(kErrDeviceCall, false, call); };
  pass.reportNotDrawn = [&](uint8_t code) { Report(kErrNotDrawn, false, "record " + std::to_string(code)); };
  pass.plainGradients = (layout.mode == 1 || layout.mode == 2) && layout.orientation == 1 && job.pageSetup.valid &&
                        job.pageSetup.value[17] == 32;
  pass.aborted = [&] { return bool(abort); };
  pass.fonts = &fonts;
  pass.dpiX = out.dpiX, pass.dpiY = out.dpiY;
  int32_t duplex = job.twoSided;
  DeviceSetup device;
  bool haveDevice = false;
  if (job.pageSetup.valid) device = DeviceSetupOf(job.pageSetup, landscapeOf(job.pageSetup), duplex), haveDevice = true;
  // A device set-up met before the first page makes the context again for it; one that comes
  // once the document has started keeps the document's settings.
  auto setUpAgain = [&] {
    if (out.Started()) return;
    if (mode.size() < sizeof(DEVMODEA)) {
      mode.assign(sizeof(DEVMODEA), 0);
      reinterpret_cast<DEVMODEA*>(mode.data())->dmSize = WORD(sizeof(DEVMODEA));
    }
    device.duplex = duplex;
    ApplyDeviceSetup(device, mode.data());
    if (out.Reopen(OpenPrinterContext(printer, job, modeOf()))) pass.dpiX = out.dpiX, pass.dpiY = out.dpiY;
  };
  pass.setupRecord = [&](const QueueRecord& r, const std::vector<uint8_t>& payload) {
    if (r.Code() == kQcPageSetup) {
      int32_t before = job.pageSetup.valid ? job.pageSetup.value[1] : INT32_MIN;
      if (!CQueueCodeExtractor::ParsePageSetup(payload.data(), payload.size(), job.pageSetup)) return;
      if (job.pageSetup.value[1] == before) return;
      device = DeviceSetupOf(job.pageSetup, landscapeOf(job.pageSetup), duplex);
      haveDevice = true;
      setUpAgain();
    } else if (r.Code() == kQcDuplex && !payload.empty()) {
      // Two-sided printing: bit 0 one-sided, else bit 1 turns on the short edge, else the long.
      int32_t value = (payload[0] & 1) ? 0 : (payload[0] & 2) ? 2 : 1;
      if (value == duplex) return;
      duplex = value;
      if (haveDevice) setUpAgain();
    } else if (r.Code() == kQcJobSettings) {
      // The job settings block: its page height and width, orientation (2 landscape) and the
      // byte at 284; a shorter block leaves the rest zero.
      std::vector<uint8_t> block(340, 0);
      std::memcpy(block.data(), payload.data(), std::min<size_t>(payload.size(), block.size()));
      // Its orientation, portrait or landscape, ends the strip option.
      uint32_t orientation = Get32(&block[288]);
      if (orientation == 1 || orientation == 2) job.pageSetup.value[6] &= ~int32_t(0x200000);
      device = DeviceSetup{int32_t(Get32(&block[260])), int32_t(Get32(&block[264])), Get32(&block[288]) == 2, 0,
                           duplex, block[284]};
      haveDevice = true;
      setUpAgain();
    }
  };
  // Record 80: the paper comes from the manual feed; once the device has taken that, the user
  // is asked for the sheet.
  out.manualFeed = [&](uint16_t sheet) {
    if (mode.size() < sizeof(DEVMODEA)) {
      mode.assign(sizeof(DEVMODEA), 0);
      reinterpret_cast<DEVMODEA*>(mode.data())->dmSize = WORD(sizeof(DEVMODEA));
    }
    auto* m = reinterpret_cast<DEVMODEA*>(mode.data());
    m->dmDefaultSource = DMBIN_MANUAL;
    m->dmFields |= DM_DEFAULTSOURCE;
    bool taken = out.Started() ? out.Reset(m) : out.Reopen(OpenPrinterContext(printer, job, modeOf()));
    if (!taken) return;
    pass.dpiX = out.dpiX, pass.dpiY = out.dpiY;
    StatusReport(record, 9, sheet, out.Context());
  };
  bool cancelled = false;
  int pageNumber = 0;
  while (!abort && !cancelled) {
    uint8_t end = 0;
    if (!pass.Collect(&end)) break;
    // With the page set-up's strip option the page goes out in strips of the paper's width (its
    // length for a page that is not portrait), else in the layout's tiles.
    const PageSetup& page = job.pageSetup;
    layout.strips = page.valid && (page.value[6] & 0x200000) != 0;
    const int tiles = layout.strips
                          ? SheetLayout::StripCount(page.value[2], landscapeOf(page) ? page.value[15] : page.value[14])
                          : layout.Tiles();
    for (uint32_t left = byDevice ? 1 : copies; left > 0 && !abort && !cancelled; --left) {
      for (int t = 1; t <= tiles && !abort; ++t) {
        out.tile = t;
        StatusReport(record, 4, uint32_t(++pageNumber), nullptr);
        pass.pageIndex = pageNumber - 1;
        pass.landscape = haveDevice && device.landscape;
        pass.Render(out);
        while (pause && !abort) {
          Sleep(100);
          LetMessagesThrough();
        }
        if (!out.PageEnd()) {
          cancelled = true;
          break;
        }
        StatusReport(record, 3, uint32_t(pageNumber), nullptr);
      }
    }
    if (end == 69) break;
  }
  pass.ClearJob();
  if (!abort && !cancelled && !out.Finish()) cancelled = true;
  if (!out.EndDocument(abort || cancelled) && !(abort || cancelled))
    Report(printer == "PDF File" ? kErrPdfWriter : kErrPrinter, false, printer);
  lastPages = out.pages;
}

}  // namespace printhost
