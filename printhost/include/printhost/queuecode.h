// Queue-code files: the container a client writes (a 16-byte header, then records of a code,
// a payload length and the payload), the reader that takes them record by record, and the
// job context that the set-up records before the first page fill.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "printhost/phapi.h"
#include "win32/types.h"
#include "vrplat/lebytes.h"

// An open file of the file library.
struct tagWFILE;

namespace printhost {

// Job error codes (text identifiers of the language bundle).
constexpr uint32_t kErrNoMemory = 32805;
constexpr uint32_t kErrWrongHeader = 32807;
constexpr uint32_t kErrUnknownFont = 32840;
constexpr uint32_t kErrRead = 32841;
constexpr uint32_t kErrPageFile = 32843;
constexpr uint32_t kErrPdfWriter = 32844;
constexpr uint32_t kErrPrinter = 32846;
constexpr uint32_t kErrPostScriptGraphics = 32848;
constexpr uint32_t kErrDeviceCall = 32862;
constexpr uint32_t kErrNestedGroup = 32864;
constexpr uint32_t kErrNotDrawn = 32865;  // a drawing record the output does not draw
constexpr uint32_t kErrNoTranslator = 32874;

// The header's fixed bytes: the signature at 0 and the version at 8.
constexpr uint8_t kQueueCodeSignature[4] = {0xFF, 'N', 'W', 'C'};
constexpr uint8_t kQueueCodeVersion[4] = {0x01, 0x1C, 0x01, 0x00};
constexpr size_t kRecordBuffer = 1024;
constexpr size_t kRecordHead = 6;
constexpr size_t kLoadedPayload = kRecordBuffer - kRecordHead;  // 1018
constexpr uint8_t kLastRecordCode = 176;

// One record as read: the head and, when it fits the buffer, the payload behind it.
struct QueueRecord {
  uint8_t bytes[kRecordBuffer] = {};
  uint32_t length = 0;  // payload bytes
  bool loaded = false;  // the payload is in `bytes` from offset 6
  uint8_t Code() const { return bytes[0]; }
  const uint8_t* Payload() const { return bytes + kRecordHead; }
};

// Little-endian fields of a record or payload.
using vrplat::le::Get16;
using vrplat::le::Get32;

// The page set-up of record 75 (values 1 to 17 and the set-up's name).
struct PageSetup {
  int32_t value[18] = {};  // value[1] .. value[17]
  std::u16string name;
  bool valid = false;
};

// What the set-up records give the job being run.
struct JobContext {
  uint32_t clientCode = 0;
  std::u16string documentName;
  std::string ansiName;
  uint8_t jobByte1 = 0, jobByte2 = 0;
  std::vector<uint8_t> deviceSettings;  // a DEVMODEA and its driver's part
  std::vector<uint8_t> dataBlocks[6];
  std::string printerTexts[5];  // printer name, then the second to fifth texts (port 3rd, driver 4th)
  std::string folders[2];
  int32_t pair1[2] = {}, pair2[2] = {};
  uint8_t contextByte = 0;
  uint16_t contextWord = 0;
  uint8_t textMode = 0;
  bool extendedCharacters = false;
  uint32_t outputFlags = 0;
  uint32_t printOption = 0;
  uint16_t optionCount = 1;
  int twoSided = 0;
  uint32_t deviceOption[2] = {};
  // Page arrangement (record 99) and record 100.
  bool arranged = false, arranged2 = false;
  int32_t firstCount = 0, secondCount = 0, thirdValue = 0;
  int32_t deviceValue[4] = {};
  uint8_t arrangeBytes[3] = {};
  uint8_t orderByte = 0;
  int32_t cellFirst = 1, cellSecond = 1;
  int32_t keptValue = 0;
  PageSetup pageSetup;
  std::vector<uint8_t> pdfSettings;
  // The binding offset (spool units) and its flags: 1, 2, 4 the edge it is kept free on, 0x10
  // alternating between the sides of the sheet (8 on odd pages, 4 on even ones, choosing).
  int32_t bindingOffset = 0;
  uint32_t bindingFlags = 0;
};

// How far the binding offset `offset` (device units) moves page `pageIndex` (from 0).
PHAPI void BindingShift(int32_t offset, uint32_t flags, int pageIndex, bool landscape, int32_t* dx, int32_t* dy);

// A queue-code file opened through the file calls of the file library, by the library's name
// form of its path, which the file keeps while it is open.
class PHAPI CQueueCodeFile {
 public:
  CQueueCodeFile() = default;
  ~CQueueCodeFile() { Close(); }
  CQueueCodeFile(const CQueueCodeFile&) = delete;
  CQueueCodeFile& operator=(const CQueueCodeFile&) = delete;
  // Opens for reading, others sharing it; `deleteOnClose` gives the file back as it closes.
  bool Open(const std::string& path, bool deleteOnClose);
  bool IsOpen() const { return file_ != nullptr; }
  bool Seek(int64_t offset);
  // Bytes read, -1 when the read fails. Small reads (a record's head and payload) are served
  // from a block read ahead of them.
  long Read(void* buffer, size_t size);
  int64_t Size() const;
  int64_t Position() const;
  void Close();

 private:
  static constexpr size_t kAhead = 64 * 1024;
  ::tagWFILE* file_ = nullptr;
  uint16_t* name_ = nullptr;
  std::vector<uint8_t> ahead_;  // the file's bytes from aheadAt_
  int64_t aheadAt_ = 0;
  int64_t position_ = 0;  // where the next read starts
};

// Reads the records of an open file, and the set-up records before the first page.
class PHAPI CQueueCodeExtractor {
 public:
  explicit CQueueCodeExtractor(CQueueCodeFile& file) : file_(file) {}
  // Job error reports (code, fatal) and progress percentages.
  std::function<void(uint32_t code, bool fatal)> report;
  std::function<void(int percent)> progress;
  // The server settings' block, which record 0xAE replaces, and its start-cell rule.
  uint8_t* settingsBlock = nullptr;
  size_t settingsSize = 0;
  bool startCellFlag = false;
  uint32_t startCell = 0;
  bool layoutPoster = false;  // layout mode 3: page arrangement records are ignored
  // The default title (text 32774), for a document-name record without a name.
  std::u16string defaultTitle;
  // Checked between records; a set abort ends the set-up.
  std::function<bool()> aborted;

  // Checks the header and sets the record area: 0 when fine, kErrWrongHeader, or -1 when the
  // file is shorter than the header.
  int ReadHeader();
  // The payload length, or -1 at the end of the stream (code 0 or above 176, or a short read).
  long ReadRecord(QueueRecord& record);
  // The payload of a record into `out`: copied when loaded, else read from the file (at most
  // `limit` bytes; a longer payload is refused). A short read reports kErrRead (fatal).
  bool ReadPayload(const QueueRecord& record, std::vector<uint8_t>& out, size_t limit = SIZE_MAX);
  // Passes over a payload that was not loaded.
  bool SkipPayload(const QueueRecord& record);
  // The set-up records from `first`; 1 when the document-name record was reached.
  int ReadSetup(QueueRecord& first, JobContext& job);

  int64_t RecordTotal() const { return total_; }
  int64_t FirstRecord() const { return first_; }

  // Record 75 (its payload) into a page set-up; false when the payload is too short for its
  // fields or for the name it counts.
  static bool ParsePageSetup(const uint8_t* payload, size_t length, PageSetup& setup);
  // Six counted fields (a 16-bit count and that many bytes each) into a zeroed 960-byte area
  // at 0 (64 bytes), 64 (64), 128 (256), 384 (256), 640 (256) and 896 (64); false when a count
  // runs past the source or past its slot.
  static bool UnpackCountedFields(const uint8_t* source, size_t length, uint8_t area[960]);
  // The start cell of a page arrangement of `first` x `second` cells.
  static void StartCell(uint32_t startCell, int32_t first, int32_t second, bool order, int32_t* cellFirst,
                        int32_t* cellSecond);

 private:
  bool SetupRecord(QueueRecord& record, JobContext& job, int* result);
  bool NextIsPageSetup(QueueRecord& record, JobContext& job);
  void Report(uint32_t code, bool fatal) {
    if (report) report(code, fatal);
  }
  CQueueCodeFile& file_;
  int64_t first_ = 16, total_ = 0;
  int lastPercent_ = 0;
};

// A document-name payload into its text: two-byte characters when its last byte is 1, else
// ANSI text of character set 0; a payload of one byte, or an empty name, gives `fallback`.
PHAPI std::u16string DocumentNameOf(const uint8_t* payload, size_t length, const std::u16string& fallback);
// Raw device data (record 61, mode nonzero) as the bytes it sends: "<" and decimal digits stand
// for one byte of that value up to the character after them (a value above 255 gives none); a
// "<" without a digit is itself.
PHAPI std::string DecodeRawData(const uint8_t* data, size_t length);
// The file that raw device data of mode 0 names: a bare name, looked up in the job's two search
// folders in order; a name with a separator or a "..", or one found in neither, gives none.
// `tried` is the last path tried.
PHAPI std::string FindRawDataFile(const std::string& name, const std::string folders[2], std::string* tried);

// A page set-up for the device: paper length and width (1/1200 inch), landscape, the paper
// source code, the duplex value (0 one-sided) and the sixth value, put into a device mode (a
// DEVMODEA of at least its own size): lengths in tenths of a millimetre, a custom paper size,
// a source with bit 0x80 as 256 more and 32 as manual feed.
struct DeviceSetup {
  int32_t length = 0, width = 0;
  bool landscape = false;
  int32_t source = 0, duplex = 0, sixth = 0;
};
PHAPI void ApplyDeviceSetup(const DeviceSetup& setup, uint8_t* devmode);
// The device set-up a page set-up record asks for (values 15, 14 and 13 when bit 0x200000 of
// its flags is set, else values 3 and 2 and the job's orientation).
PHAPI DeviceSetup DeviceSetupOf(const PageSetup& page, bool landscape, int32_t duplex);

// Lets the window messages that wait through, at most `most` of them (a job runs in the
// user-interface thread); a quit message is left for the message loop.
PHAPI void LetMessagesThrough(int most = 100);

// The ANSI form of document characters (characters without one as '?').
PHAPI std::string AnsiOf(const std::u16string& text);
// The single-byte glyph code of a document character: set 12 gives its index, sets 15 to 35
// none (0), sets above 35 their ANSI character, set 0 its index from 32 on; the other sets have
// no glyph table (0).
PHAPI uint8_t GlyphOf(uint16_t character);

}  // namespace printhost
