// Picture files into picture records: the buffered file reader and the import DIB that the
// PCX, TIFF, EPS and GIF decoders share, their entry points, the choice of reader by the
// file's extension (the outside reader library for BMP and JPEG), and the import filter list
// of the open dialog.
#include <cstdio>
#include <cstring>
#include <string>
#include "bitmapint.h"
#include "coresvc/bitmap.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "importint.h"

namespace coresvc::bmp {

// Closes the current file first, so one object can be opened again. A null or empty path fails
// with nothing open.
bool ImportFile::Open(const char* path) {
  Close();
  if (!path || !*path) return false;
  file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  at_ = left_ = 0;
  base_ = 0;
  return file_ != INVALID_HANDLE_VALUE;
}

void ImportFile::Close() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

// Replaces the buffer, so it may run only once left_ is 0. The end of the file counts as a
// failure, like a bad read. For a 10000-byte file the first call leaves left_ and base_ at 8192,
// the second at 1808 and 10000.
bool ImportFile::Fill() {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  if (!ReadFile(file_, buffer_, sizeof buffer_, &got, nullptr) || got == 0) return false;
  at_ = 0;
  left_ = got;
  base_ += got;
  return true;
}

bool ImportFile::Read(void* out, DWORD count) {
  auto* p = static_cast<BYTE*>(out);
  while (count > 0) {
    if (left_ == 0 && !Fill()) return false;
    DWORD n = count < left_ ? count : left_;
    std::memcpy(p, buffer_ + at_, n);
    p += n;
    at_ += n;
    left_ -= n;
    count -= n;
  }
  return true;
}

DWORD ImportFile::ReadUpTo(void* out, DWORD count) {
  auto* p = static_cast<BYTE*>(out);
  DWORD done = 0;
  while (done < count) {
    if (left_ == 0 && !Fill()) break;
    DWORD n = count - done < left_ ? count - done : left_;
    std::memcpy(p + done, buffer_ + at_, n);
    done += n;
    at_ += n;
    left_ -= n;
  }
  return done;
}

bool ImportFile::Skip(DWORD count) { return SeekTo(Tell() + count); }

bool ImportFile::SeekTo(uint64_t offset) {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  // at_ + left_ stays the size of the last fill while bytes are taken. With base_ 8192, at_ 100
  // and left_ 8092 the buffer starts at offset 0.
  uint64_t start = base_ - (at_ + left_);  // the file offset of the buffer's first byte
  // Bytes already taken are still in the buffer, so a short step back needs no system call. Offset
  // base_ itself also fits: it leaves left_ at 0, and the next read fills.
  if (offset >= start && offset <= base_) {
    DWORD into = DWORD(offset - start);
    // left_ is worked out from the old at_, so it has to be set before at_.
    left_ = at_ + left_ - into;
    at_ = into;
    return true;
  }
  uint64_t size = Size();
  // The exact end of the file is a legal target. An unknown size comes back as 0, which refuses a
  // move to any offset but 0.
  if (offset > size) return false;
  LARGE_INTEGER to;
  to.QuadPart = LONGLONG(offset);
  LARGE_INTEGER now{};
  if (!SetFilePointerEx(file_, to, &now, FILE_BEGIN) || uint64_t(now.QuadPart) != offset) return false;
  at_ = left_ = 0;
  base_ = offset;
  return true;
}

uint64_t ImportFile::Size() {
  LARGE_INTEGER size{};
  if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size)) return 0;
  return uint64_t(size.QuadPart);
}

void ImportPalette::DefaultTwo() {
  SetRgb(0, 0, 0, 0);
  SetRgb(1, 255, 255, 255);
}

void ImportPalette::DefaultFour() {
  SetRgb(0, 0, 0, 0);
  SetRgb(1, 0, 255, 255);
  SetRgb(2, 255, 0, 255);
  SetRgb(3, 255, 255, 255);
}

void ImportPalette::DefaultSixteen() {
  static const BYTE kRgb[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                   {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {128, 128, 128},
                                   {192, 192, 192}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                   {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
  for (int i = 0; i < 16; ++i) SetRgb(i, kRgb[i][0], kRgb[i][1], kRgb[i][2]);
}

void ImportPalette::SixteenRepeated() {
  // The first sixteen must be in place before the copy: index 17 takes entry 1, index 255 entry
  // 15.
  DefaultSixteen();
  for (int i = 16; i < 256; ++i) entry[i] = entry[i % 16];
}

// A block still here was not taken. Take clears block_, so a block handed out is not freed a
// second time.
ImportDib::~ImportDib() {
  if (block_) {
    GlobalUnlock(block_);
    GlobalFree(block_);
  }
}

// Fails while a block is held, so a picture under way cannot be replaced and leaked. The sizes are
// worked out in 64 bits and bounded before anything is allocated.
bool ImportDib::Make(int depth, DWORD colours, LONG width, LONG height, const ImportPalette& palette) {
  if (block_ || (depth != 1 && depth != 4 && depth != 8)) return false;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  DWORD full = FullCount(depth);
  if (colours > full) colours = full;
  uint64_t row = RowBytes(width, depth);
  uint64_t image = row * uint64_t(height);
  if (image > kMaxImportImage) return false;
  uint64_t size = 40 + 4 * uint64_t(full) + image;
  block_ = AllocPacked(GMEM_FIXED | GMEM_ZEROINIT, size);
  if (!block_) return false;
  auto* p = static_cast<BYTE*>(GlobalLock(block_));
  if (!p) {
    // Freed here because the destructor would also unlock a block that was not locked.
    GlobalFree(block_);
    block_ = nullptr;
    return false;
  }
  BITMAPINFOHEADER h{};  // the block is zero-filled: rows no data reaches are colour 0
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = WORD(depth);
  h.biCompression = BI_RGB;
  h.biSizeImage = DWORD(image);
  h.biClrUsed = full;
  // A 2-bit PCX picture comes with depth 4 and 4 colours: the table keeps its full length, 4
  // entries count as important and the rest stay zero.
  h.biClrImportant = colours;
  std::memcpy(p, &h, 40);
  std::memcpy(p + 40, palette.entry, 4 * colours);
  rows_ = p + 40 + 4 * full;
  rowSize_ = DWORD(row);
  width_ = width;
  height_ = height;
  next_ = 0;
  return true;
}

BYTE* ImportDib::RowAt(LONG index) {
  if (!rows_ || index < 0 || index >= height_) return nullptr;
  return rows_ + uint64_t(height_ - 1 - index) * rowSize_;  // rows are kept bottom-up
}

// The cursor stays put once the rows run out, so further calls keep giving null.
BYTE* ImportDib::NextRow() {
  BYTE* row = RowAt(next_);
  if (row) ++next_;
  return row;
}

// The block passes to the caller unlocked, to be freed there. Clearing rows_ makes RowAt refuse
// from here on, since the memory is no longer ours.
HGLOBAL ImportDib::Take() {
  HGLOBAL block = block_;
  if (block) GlobalUnlock(block);
  block_ = nullptr;
  rows_ = nullptr;
  return block;
}

}  // namespace coresvc::bmp

using namespace coresvc::bmp;

namespace {

// The new block exists before the record's old picture is let go, so a refused file leaves the
// record as it was. On success the record owns the block.
int Store(BitmapRec* r, HGLOBAL block, int failure) {
  if (!block) return failure;
  Bitmap_unbind(r);
  r->dib = block;
  r->kind = 0;
  return 0;
}

}  // namespace

SRVAPI int Bitmap_importPcxFile(BitmapRec* r, const char* path) {
  if (!r) return BMPERR_NO_RECORD;
  return Store(r, Pcx_import(path), BMPERR_PCX);
}

SRVAPI int Bitmap_importTifFile(BitmapRec* r, const char* path) {
  if (!r) return BMPERR_NO_RECORD;
  return Store(r, Tif_import(path), BMPERR_TIF);
}

SRVAPI int Bitmap_importEpsFile(BitmapRec* r, const char* path) {
  if (!r) return BMPERR_NO_RECORD;
  return Store(r, Eps_import(path), BMPERR_EPS);
}

SRVAPI int Bitmap_importGifFile(BitmapRec* r, const char* path) {
  if (!r) return BMPERR_NO_RECORD;
  return Store(r, Gif_import(path), BMPERR_GIF);
}

// The outside reader of BMP and JPEG files.
namespace {

constexpr char kReaderFile[] = "RVdlGfx.dll";
constexpr char kReaderEntry[] = "VdlGfxRdr_ReadFileFromServer";
constexpr int kReaderVersion = 9;

// Made on first use and not destroyed, so it can be used while other statics are set up or torn
// down. Empty stands for the program's own folder.
std::string& ReaderFolder() {
  static auto* folder = new std::string;
  return *folder;
}

// The reader's full path in the program's folder (or the tests' folder): it is never looked
// for in the current directory or on a search path.
std::string ReaderPath() {
  std::string folder = ReaderFolder();
  if (folder.empty()) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that fills the buffer has been cut short, and a cut path could lead to the wrong
    // folder.
    if (n == 0 || n >= sizeof path) return std::string();
    char* slash = std::strrchr(path, '\\');
    if (!slash) return std::string();
    folder.assign(path, slash);
  }
  return folder + "\\" + kReaderFile;
}

std::string Text(HINSTANCE library, UINT id) {
  char text[512] = {};
  // A null library is turned away here because LoadStringA would take it as the program's own
  // module.
  int n = library ? LoadStringA(library, id, text, sizeof text) : 0;
  return std::string(text, n > 0 ? size_t(n) : 0);
}

}  // namespace

namespace coresvc::bmp {
void SetOutsideReaderFolder(const char* folder) { ReaderFolder() = folder ? folder : ""; }
}  // namespace coresvc::bmp

namespace coresvc::bmp {

// The message box of a reader that is missing or lacks its entry. Without the resource
// library there is no text to show: the failure goes to the log instead.
int ReportReaderMissing(HINSTANCE resources, const char* library, int entryMissing) {
  std::string caption = Text(resources, 2916), format = Text(resources, entryMissing ? 2914 : 2915);
  if (caption.empty() || format.empty()) {
    std::fprintf(stderr, "bmpio: the picture reader %s is %s; no resource library for the message\n",
                 library ? library : "", entryMissing ? "corrupt" : "missing");
    return 0;
  }
  char text[600];
  // The resource text is the format, so it has to take a string and then an int. Text beyond 599
  // characters is cut.
  std::snprintf(text, sizeof text, format.c_str(), library ? library : "", kReaderVersion);
  MessageBoxA(nullptr, text, caption.c_str(), MB_OK | MB_ICONERROR);
  return 1;
}

}  // namespace coresvc::bmp

SRVAPI int Bitmap_reportReaderMissing(const char* library, int entryMissing) {
  return ReportReaderMissing(coresvc::ResourceLibrary(), library, entryMissing);
}

namespace {

// Loads the library for one file and unloads it again. Returns 230 when it cannot be loaded, 229
// when it lacks the entry and BMPERR_READ when it gives no DIB; in these cases the record is
// unchanged.
int ReadThroughOutsideReader(BitmapRec* r, const char* path) {
  std::string file = ReaderPath();
  HMODULE library = nullptr;
  if (!file.empty() && GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES)
    library = LoadLibraryA(file.c_str());
  if (!library) {
    Bitmap_reportReaderMissing(kReaderFile, 0);
    return 230;
  }
  typedef HGLOBAL(WINAPI * ReadProc)(const char*);
  auto read = reinterpret_cast<ReadProc>(reinterpret_cast<void*>(GetProcAddress(library, kReaderEntry)));
  if (!read) {
    Bitmap_reportReaderMissing(kReaderFile, 1);
    FreeLibrary(library);
    return 229;
  }
  HGLOBAL dib = read(path);
  int rc = BMPERR_READ;
  if (dib) {
    Bitmap_unbind(r);
    r->dib = dib;
    r->kind = 0;
    rc = 0;
  }
  // Global memory belongs to the process, so the DIB outlives the library that made it.
  FreeLibrary(library);
  return rc;
}

// Ignores case but matches the whole extension: PCX matches pcx, tiff does not match tif.
bool Is(const char* extension, const char* name) { return lstrcmpiA(extension, name) == 0; }

}  // namespace

SRVAPI int Bitmap_readBmpFile(BitmapRec* r, const char* path) {
  const char* extension = GetExtension(path);
  if (Is(extension, "pcx")) return Bitmap_importPcxFile(r, path);
  if (Is(extension, "tif")) return Bitmap_importTifFile(r, path);
  if (Is(extension, "gif")) return Bitmap_importGifFile(r, path);
  if (Is(extension, "eps")) return Bitmap_importEpsFile(r, path);
  if (Is(extension, "bmp") || Is(extension, "jpg")) {
    if (!r) return BMPERR_NO_RECORD;
    return ReadThroughOutsideReader(r, path);
  }
  return BMPERR_READ;
}

// The import filter list: pairs of a description and its patterns, each ended by a zero
// byte, the whole ended by one more.
SRVAPI char* Bitmap_importFilterList(void) {
  struct Format {
    const char* extension;
    UINT name;
  };
  static const Format kFormats[] = {{"BMP", 2931}, {"GIF", 2918}, {"JPG", 2919}, {"PCX", 2921}, {"TIF", 2923}};
  // Built on the first call and kept: *.BMP;*.GIF;*.JPG;*.PCX;*.TIF, with a semicolon before all
  // but the first.
  static const std::string allPatterns = [] {
    std::string all;
    for (const Format& f : kFormats) all += std::string(all.empty() ? "" : ";") + "*." + f.extension;
    return all;
  }();
  constexpr DWORD kBlock = 3000;
  auto* block = static_cast<char*>(fastmalloc(kBlock));
  if (!block) return nullptr;
  HINSTANCE resources = coresvc::ResourceLibrary();
  std::string list;
  auto add = [&list](const std::string& text) {
    list += text;
    list += '\0';
  };
  // Names are cut to 99 characters, which holds the whole list to at most 795 bytes, well inside
  // the block of 3000.
  auto name = [resources](UINT id) { return Text(resources, id).substr(0, 99); };
  add(name(2928));
  add(allPatterns);
  add(name(2929));
  add("*.*");
  for (const Format& f : kFormats) {
    add(std::string(f.extension) + " - " + name(f.name));
    add(std::string("*.") + f.extension);
  }
  list += '\0';
  std::memcpy(block, list.data(), list.size() < kBlock ? list.size() : kBlock - 1);
  return block;
}
