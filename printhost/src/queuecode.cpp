// Queue-code files: the file, the record reader and the set-up records before the first page.
// Every count a record carries is checked against its payload before anything is copied.
#include "printhost/queuecode.h"

#include <algorithm>
#include <cstring>

#include "maker/sklk110.h"
#include "maker/wtxt11.h"
#include "printhost/layouts.h"
#include "printhost/records.h"
#include "win32/file.h"
#include "win32/user.h"
#include "win32/winspool.h"

namespace printhost {

// ---- the file --------------------------------------------------------------------------------

bool CQueueCodeFile::Open(const std::string& path, bool deleteOnClose) {
  Close();
  name_ = ByteToNWFNAME(path.c_str());
  if (!name_) return false;
  file_ = wopen(name_, WOPEN_READ | WOPEN_SHARED);
  if (!file_) {
    Close();
    return false;
  }
  if (deleteOnClose) wSetFlags(file_, wflags(file_) | WFLAG_DELETE_ON_CLOSE);
  return true;
}

bool CQueueCodeFile::Seek(int64_t offset) {
  if (!file_ || offset < 0) return false;
  // Within the block read ahead nothing needs reading again.
  if (offset >= aheadAt_ && offset <= aheadAt_ + int64_t(ahead_.size())) {
    position_ = offset;
    return true;
  }
  ahead_.clear();
  if (wseek(file_, offset, 0) != offset) return false;
  aheadAt_ = position_ = offset;
  return true;
}

long CQueueCodeFile::Read(void* buffer, size_t size) {
  if (!file_ || size > 0x7FFFFFFF) return -1;
  auto* to = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    const int64_t end = aheadAt_ + int64_t(ahead_.size());
    if (position_ >= aheadAt_ && position_ < end) {
      size_t n = std::min(size - done, size_t(end - position_));
      std::memcpy(to + done, ahead_.data() + (position_ - aheadAt_), n);
      done += n;
      position_ += int64_t(n);
      continue;
    }
    // The file stands at the block's end: what is left of a large read goes straight to the
    // caller, a small one fills the next block. A short block is not kept as the file's end,
    // so that a later read asks again.
    if (wtell(file_) != position_ && wseek(file_, position_, 0) != position_) return done ? long(done) : -1;
    if (size - done >= kAhead) {
      long n = long(wread(file_, to + done, DWORD(size - done)));
      if (n < 0) return done ? long(done) : -1;
      done += size_t(n);
      position_ += n;
      aheadAt_ = position_;
      ahead_.clear();
      break;
    }
    ahead_.resize(kAhead);
    long n = long(wread(file_, ahead_.data(), DWORD(kAhead)));
    aheadAt_ = position_;
    ahead_.resize(n > 0 ? size_t(n) : 0);
    if (n < 0) return done ? long(done) : -1;
    if (n == 0) break;
  }
  return long(done);
}

int64_t CQueueCodeFile::Size() const { return file_ ? wfsize(file_) : -1; }

int64_t CQueueCodeFile::Position() const { return file_ ? position_ : -1; }

void CQueueCodeFile::Close() {
  ahead_.clear();
  aheadAt_ = position_ = 0;
  if (file_) wclose(file_);
  file_ = nullptr;
  if (name_) wfreeNWFNAME(name_);
  name_ = nullptr;
}

void LetMessagesThrough(int most) {
  MSG msg;
  for (int i = 0; i < most && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// ---- texts -----------------------------------------------------------------------------------

std::u16string DocumentNameOf(const uint8_t* payload, size_t length, const std::u16string& fallback) {
  std::u16string name;
  if (length > 1) {
    size_t text = length - 1;
    if (payload[length - 1] == 1) {
      for (size_t i = 0; i + 1 < text; i += 2) {
        char16_t c = char16_t(Get16(payload + i));
        if (c == 0) break;
        name += c;
      }
    } else {
      for (size_t i = 0; i < text && payload[i]; ++i) name += char16_t(payload[i]);
    }
  }
  return name.empty() ? fallback : name;
}

std::string AnsiOf(const std::u16string& text) {
  std::vector<WORD> wz(text.begin(), text.end());
  wz.push_back(0);
  std::string out(size_t(W6wzToaz(wz.data(), nullptr, 0)) + 1, '\0');
  out.resize(size_t(W6wzToaz(wz.data(), out.data(), int(out.size()))));
  return out;
}

uint8_t GlyphOf(uint16_t character) {
  unsigned set = character >> 8;
  if (set == 12) return uint8_t(character);
  if (set >= 15 && set <= 35) return 0;
  if (set > 35) return TpiGetAnsi(character);
  return set == 0 ? TpiGetAnsi(character) : 0;
}

std::string DecodeRawData(const uint8_t* data, size_t length) {
  std::string out;
  for (size_t i = 0; i < length;) {
    if (data[i] == '<' && i + 1 < length && data[i + 1] >= '0' && data[i + 1] <= '9') {
      uint32_t value = 0;
      size_t j = i + 1;
      for (; j < length && data[j] >= '0' && data[j] <= '9'; ++j) value = value > 1000 ? value : value * 10 + (data[j] - '0');
      if (value <= 255) out += char(value);
      i = j + 1;  // the closing character is passed over
      continue;
    }
    out += char(data[i++]);
  }
  return out;
}

std::string FindRawDataFile(const std::string& name, const std::string folders[2], std::string* tried) {
  // Only a bare name is looked up, and only in the job's own folders.
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name == "." || name.find("..") != std::string::npos)
    return std::string();
  for (int i = 0; i < 2; ++i) {
    if (folders[i].empty()) continue;
    std::string path = folders[i];
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    path += name;
    if (tried) *tried = path;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
  }
  return std::string();
}

void ApplyDeviceSetup(const DeviceSetup& s, uint8_t* devmode) {
  DEVMODEA* m = reinterpret_cast<DEVMODEA*>(devmode);
  m->dmOrientation = s.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  m->dmFields |= DM_ORIENTATION;
  if (s.duplex != 0) {
    bool horizontal = (s.duplex == 2) != s.landscape;
    m->dmDuplex = horizontal ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
  } else {
    m->dmDuplex = DMDUP_SIMPLEX;
  }
  m->dmFields |= DM_DUPLEX;
  if (s.length > 0 && s.width > 0) {
    m->dmPaperLength = short((int64_t(s.length) * 254 / 1200) & 0x3FFF);
    m->dmPaperWidth = short((int64_t(s.width) * 254 / 1200) & 0x3FFF);
    m->dmPaperSize = DMPAPER_USER;
    m->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    if (s.sixth == 4) m->dmFields |= DM_PAPERSIZE;
    else m->dmFields &= ~DWORD(DM_PAPERSIZE);
  }
  if (s.source != 0) {
    int32_t source = (s.source & 0x80) ? (s.source & ~0x80) + 256 : s.source;
    if (source == 32) source = 4;  // manual feed
    m->dmDefaultSource = short(source);
    m->dmFields |= DM_DEFAULTSOURCE;
  }
}

DeviceSetup DeviceSetupOf(const PageSetup& page, bool landscape, int32_t duplex) {
  DeviceSetup s;
  if (page.value[6] & 0x200000) {
    s.length = page.value[15], s.width = page.value[14];
    s.landscape = page.value[13] == 32;
  } else {
    s.length = page.value[3], s.width = page.value[2];
    s.landscape = landscape;
  }
  s.source = page.value[7];
  s.duplex = duplex;
  s.sixth = page.value[8];
  return s;
}

// ---- the reader ------------------------------------------------------------------------------

int CQueueCodeExtractor::ReadHeader() {
  uint8_t head[16];
  if (!file_.Seek(0) || file_.Read(head, sizeof(head)) != long(sizeof(head))) return -1;
  if (std::memcmp(head, kQueueCodeSignature, 4) != 0 || std::memcmp(head + 8, kQueueCodeVersion, 4) != 0)
    return int(kErrWrongHeader);
  first_ = Get32(head + 4);
  int64_t size = file_.Size();
  total_ = size > first_ ? size - first_ : 0;
  lastPercent_ = 0;
  return file_.Seek(first_) ? 0 : int(kErrRead);
}

long CQueueCodeExtractor::ReadRecord(QueueRecord& record) {
  record.loaded = false;
  record.length = 0;
  if (file_.Read(record.bytes, kRecordHead) != long(kRecordHead)) return -1;
  uint8_t code = record.bytes[0];
  if (code == 0 || code > kLastRecordCode) return -1;
  record.length = Get32(record.bytes + 2);
  if (record.length <= kLoadedPayload) {
    if (file_.Read(record.bytes + kRecordHead, record.length) != long(record.length)) {
      Report(kErrRead, true);
      return -1;
    }
    record.loaded = true;
    if ((code & 1) && total_ > 0) {
      int64_t at = file_.Position() - first_;
      int percent = int(std::max<int64_t>(0, at) * 100 / total_);
      if (percent > lastPercent_ && percent < 100) {
        lastPercent_ = percent;
        if (progress) progress(percent);
      }
    }
  }
  return long(record.length);
}

bool CQueueCodeExtractor::ReadPayload(const QueueRecord& record, std::vector<uint8_t>& out, size_t limit) {
  if (record.length > limit) {
    Report(kErrRead, true);
    if (!record.loaded) SkipPayload(record);
    return false;
  }
  if (record.loaded) {
    out.assign(record.Payload(), record.Payload() + record.length);
    return true;
  }
  // A payload longer than what the file still holds is refused before any memory is taken.
  int64_t at = file_.Position(), size = file_.Size();
  if (at < 0 || size < at || int64_t(record.length) > size - at) {
    Report(kErrRead, true);
    return false;
  }
  try {
    out.assign(record.length, 0);
  } catch (const std::bad_alloc&) {
    Report(kErrNoMemory, false);
    SkipPayload(record);
    return false;
  }
  if (file_.Read(out.data(), out.size()) != long(out.size())) {
    Report(kErrRead, true);
    out.clear();
    return false;
  }
  return true;
}

bool CQueueCodeExtractor::SkipPayload(const QueueRecord& record) {
  if (record.loaded) return true;
  int64_t at = file_.Position();
  return at >= 0 && file_.Seek(at + record.length);
}

bool CQueueCodeExtractor::ParsePageSetup(const uint8_t* p, size_t length, PageSetup& setup) {
  // Offsets below count from the record's first byte; the payload starts at 6.
  auto at = [&](size_t offset) { return p + offset - kRecordHead; };
  if (length < 60 - kRecordHead) return false;
  PageSetup s;
  s.value[1] = int32_t(Get32(at(6)));
  for (int i = 0; i < 5; ++i) s.value[2 + i] = int32_t(Get32(at(10 + 4 * i)));
  uint16_t v7 = Get16(at(30));
  s.value[7] = (v7 & 0x80) ? int32_t(v7 & ~0x80u) + 256 : v7;
  for (int i = 0; i < 4; ++i) s.value[8 + i] = *at(32 + i);
  s.value[12] = Get16(at(36));
  for (int i = 0; i < 5; ++i) s.value[13 + i] = int32_t(Get32(at(38 + 4 * i)));
  size_t n = Get16(at(58));
  if (n > 0) {
    if (length < 60 - kRecordHead + n + 1) return false;
    const uint8_t* name = at(60);
    if (name[n] == 1) {
      for (size_t i = 0; i + 1 < n; i += 2) {
        char16_t c = char16_t(Get16(name + i));
        if (c == 0) break;
        s.name += c;
      }
    } else {
      for (size_t i = 0; i < n && name[i]; ++i) s.name += char16_t(name[i]);
    }
  }
  s.valid = true;
  setup = std::move(s);
  return true;
}

bool CQueueCodeExtractor::UnpackCountedFields(const uint8_t* source, size_t length, uint8_t area[960]) {
  static const size_t kSlots[6][2] = {{0, 64}, {64, 64}, {128, 256}, {384, 256}, {640, 256}, {896, 64}};
  std::memset(area, 0, 960);
  size_t at = 0;
  for (const auto& slot : kSlots) {
    if (at + 2 > length) return false;
    size_t n = Get16(source + at);
    at += 2;
    if (n > slot[1] || at + n > length) {
      std::memset(area, 0, 960);
      return false;
    }
    std::memcpy(area + slot[0], source + at, n);
    at += n;
  }
  return true;
}

void CQueueCodeExtractor::StartCell(uint32_t startCell, int32_t first, int32_t second, bool order, int32_t* cellFirst,
                                    int32_t* cellSecond) {
  *cellFirst = 1, *cellSecond = 1;
  // An empty arrangement has no cells to start in.
  if (first <= 0 || second <= 0) return;
  int64_t cells = int64_t(first) * second;
  int64_t n = int64_t(startCell % uint64_t(cells));
  if (n == 0) {
    *cellFirst = first, *cellSecond = second;
  } else if (order) {
    *cellFirst = int32_t((n - 1) / second + 1), *cellSecond = int32_t((n - 1) % second + 1);
  } else {
    *cellFirst = int32_t((n - 1) % first + 1), *cellSecond = int32_t((n - 1) / first + 1);
  }
}

// The record after a page arrangement must be a page set-up (code 75).
bool CQueueCodeExtractor::NextIsPageSetup(QueueRecord& record, JobContext& job) {
  if (ReadRecord(record) < 0 || record.Code() != kQcPageSetup) return false;
  std::vector<uint8_t> payload;
  if (!ReadPayload(record, payload, 4096)) return false;
  if (!ParsePageSetup(payload.data(), payload.size(), job.pageSetup)) {
    Report(kErrRead, true);
    return false;
  }
  return true;
}

namespace {

// A zero-terminated text of at most `limit` bytes at `at`, within the payload.
std::string TextAt(const std::vector<uint8_t>& p, size_t* at, size_t limit) {
  std::string out;
  while (*at < p.size() && p[*at]) {
    if (out.size() + 1 < limit) out += char(p[*at]);
    ++*at;
  }
  if (*at < p.size()) ++*at;  // the zero
  return out;
}

// A counted block (16-bit length, then the bytes) at `at`; false when it runs past the payload.
bool CountedBlock(const std::vector<uint8_t>& p, size_t* at, std::vector<uint8_t>* out) {
  if (*at + 2 > p.size()) return false;
  size_t n = Get16(p.data() + *at);
  *at += 2;
  if (*at + n > p.size()) return false;
  out->assign(p.begin() + long(*at), p.begin() + long(*at + n));
  *at += n;
  return true;
}

}  // namespace

bool CQueueCodeExtractor::SetupRecord(QueueRecord& record, JobContext& job, int* result) {
  uint8_t code = record.Code();
  std::vector<uint8_t> p;
  auto fixed = [&](size_t need) {
    // A record shorter than its fixed fields is refused.
    if (!ReadPayload(record, p, 1 << 20)) return false;
    if (p.size() < need) {
      Report(kErrRead, true);
      return false;
    }
    return true;
  };
  auto refuse = [&] {
    *result = 0;
    return false;
  };
  switch (code) {
    case kQcJobStart: {
      // Names longer than the record buffer are refused, as are payloads that would not load.
      if (record.length > kLoadedPayload || !fixed(0)) {
        if (record.length > kLoadedPayload) Report(kErrRead, true), SkipPayload(record);
        return refuse();
      }
      std::u16string name = DocumentNameOf(p.data(), p.size(), defaultTitle);
      job.documentName = name;
      job.ansiName = AnsiOf(name);
      *result = 1;
      return false;
    }
    case kQcArrangement: {
      if (!fixed(28)) return refuse();
      if (layoutPoster) return true;
      job.arranged = true;
      job.firstCount = int32_t(Get32(&p[0]));
      job.secondCount = int32_t(Get32(&p[4]));
      job.thirdValue = int32_t(Get32(&p[8]));
      for (int i = 0; i < 3; ++i) job.deviceValue[i] = int32_t(Get32(&p[12 + 4 * i]));
      job.deviceValue[3] = 0;
      std::memcpy(job.arrangeBytes, &p[24], 3);
      job.orderByte = p[27];
      if (startCellFlag)
        StartCell(startCell, job.firstCount, job.secondCount, job.orderByte != 0, &job.cellFirst, &job.cellSecond);
      else
        job.cellFirst = job.cellSecond = 1;
      if (!NextIsPageSetup(record, job)) return refuse();
      return true;
    }
    case kQcArrangeValue: {
      if (!fixed(4)) return refuse();
      int32_t v = int32_t(Get32(&p[0]));
      job.printOption |= 0x20;
      if (v == -1) {
        job.keptValue = 0;
        return true;
      }
      job.arranged = false;
      job.keptValue = v == 100 ? 0 : v;
      if (v == 0) {
        job.arranged2 = true;
        job.deviceValue[3] = 0;
        if (!NextIsPageSetup(record, job)) return refuse();
      }
      return true;
    }
    case kQcJobByte1:
    case kQcJobByte2:
      if (!fixed(1)) return refuse();
      (code == kQcJobByte1 ? job.jobByte1 : job.jobByte2) = p[0];
      return true;
    case kQcDeviceMode: {
      if (!fixed(offsetof(DEVMODEA, dmDriverExtra) + 2)) return refuse();
      // The record holds the device mode and its driver's part, no more than it says.
      size_t size = Get16(&p[offsetof(DEVMODEA, dmSize)]), extra = Get16(&p[offsetof(DEVMODEA, dmDriverExtra)]);
      if (size < offsetof(DEVMODEA, dmCollate) + 2 || size > sizeof(DEVMODEA) + 64 || size + extra > p.size()) {
        Report(kErrRead, true);
        return refuse();
      }
      p.resize(size + extra);
      if (size < sizeof(DEVMODEA)) p.insert(p.begin() + long(size), sizeof(DEVMODEA) - size, 0);
      DEVMODEA* mode = reinterpret_cast<DEVMODEA*>(p.data());
      if (size < sizeof(DEVMODEA)) mode->dmSize = WORD(sizeof(DEVMODEA));
      if (job.clientCode == ClientCode("VR9") && mode->dmPaperLength < mode->dmPaperWidth)
        std::swap(mode->dmPaperLength, mode->dmPaperWidth);
      job.deviceSettings = std::move(p);
      return true;
    }
    case kQcDataBlocks12:
    case kQcDataBlocks34:
    case kQcDataBlock5:
    case kQcDataBlock6: {
      if (!fixed(0)) return refuse();
      size_t at = 0;
      int first = code == kQcDataBlocks12 ? 0 : code == kQcDataBlocks34 ? 2 : code == kQcDataBlock5 ? 4 : 5;
      int count = code <= kQcDataBlocks34 ? 2 : 1;
      for (int i = 0; i < count; ++i)
        if (!CountedBlock(p, &at, &job.dataBlocks[first + i])) {
          job.dataBlocks[first + i].clear();
          Report(kErrRead, true);
          return refuse();
        }
      return true;
    }
    case kQcPrinterTexts: {
      if (!fixed(0)) return refuse();
      size_t at = 0;
      for (auto& text : job.printerTexts) text = TextAt(p, &at, 260);
      job.outputFlags &= ~0x6u;
      return true;
    }
    case kQcFolders: {
      if (!fixed(0)) return refuse();
      size_t at = 0;
      for (auto& folder : job.folders) {
        folder = TextAt(p, &at, 260);
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
      }
      return true;
    }
    case kQcValuePair1:
    case kQcValuePair2: {
      if (!fixed(8)) return refuse();
      int32_t* pair = code == kQcValuePair1 ? job.pair1 : job.pair2;
      pair[0] = int32_t(Get32(&p[0])), pair[1] = int32_t(Get32(&p[4]));
      return true;
    }
    case kQcJobContextValue:
      if (!fixed(3)) return refuse();
      job.contextByte = p[0], job.contextWord = Get16(&p[1]);
      return true;
    case kQcTextMode:
      if (!fixed(1)) return refuse();
      job.textMode = p[0];
      if (job.textMode >= 1 && job.textMode <= 4) {
        job.extendedCharacters = true;
        job.outputFlags |= 0x4000;
      }
      return true;
    case kQcOutputFlags:
      if (!fixed(4)) return refuse();
      job.outputFlags = Get32(&p[0]) & ~(0x1u | 0x2u | 0x4u | 0x80u | 0x100u);
      return true;
    case kQcPrintOption:
      if (!fixed(6)) return refuse();
      job.printOption = Get32(&p[0]);
      job.optionCount = Get16(&p[4]) ? Get16(&p[4]) : 1;
      if (job.printOption & 0x100) job.twoSided = (job.printOption & 0x200) ? 2 : 1;
      return true;
    case kQcDeviceOptions:
      if (!fixed(8)) return refuse();
      job.deviceOption[0] = Get32(&p[0]), job.deviceOption[1] = Get32(&p[4]);
      return true;
    case kQcColourChoice:
      if (!fixed(1)) return refuse();
      if (p[0] == 1) job.printOption &= ~0x10000000u;
      if (p[0] == 2) job.printOption |= 0x10000000u;
      return true;
    case kQcServerSettings:
      // The settings block is of one size; a longer one is refused, a shorter one leaves the
      // rest of the block as it was.
      if (!ReadPayload(record, p, 2579)) return refuse();
      if (settingsBlock) std::memcpy(settingsBlock, p.data(), std::min(p.size(), settingsSize));
      return true;
    case kQcPdfSettings:
      if (!ReadPayload(record, p, 1 << 20)) return refuse();
      job.pdfSettings = std::move(p);
      return true;
    default:
      if (!SkipPayload(record)) {
        Report(kErrRead, true);
        return refuse();
      }
      return true;
  }
}

int CQueueCodeExtractor::ReadSetup(QueueRecord& record, JobContext& job) {
  for (;;) {
    if (aborted && aborted()) return 0;
    int result = 0;
    if (!SetupRecord(record, job, &result)) return result;
    LetMessagesThrough();
    if (ReadRecord(record) < 0) return 0;
  }
}

}  // namespace printhost
