// vrdtrn32.dll, the conversion library that publishing loads by name: a report's RTF converted
// into text, into a spreadsheet through the transfer engine's own writers (each line of the
// text a row, its tab-separated parts the cells), or into a Word 97 document by the office
// suite's converter run as a program of its own.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/transinfo.h"
#include "richtext/richtext.h"
#include "vrplat/hostpath.h"
#include "vrplat/spawn.h"
#include "xferlink/xferlink.h"

#define VDTAPI extern "C" __attribute__((visibility("default")))

namespace {

constexpr WORD kRtf = 150, kText = 160, kExcel = 807, kLotus = 831, kNotebook = 842, kWord97 = 69;
constexpr WORD kNotConverted = 36705, kCannotWrite = 33026, kCannotRead = 36624;

// The spreadsheet type the transfer engine writes for a target format code (0: none).
LONG sheetTypeOf(WORD code) {
  switch (code) {
    case kExcel: return BDT_EXCEL4;
    case kLotus: return BDT_LOTUS2;
    case kNotebook: return BDT_TKW6;  // a .wb2 notebook
    default: return 0;
  }
}

// The RTF file's text, its lines ending with CR LF (the last one too): 0 or the reader's code.
int rtfText(const char* source, std::string& lines) {
  if (int rc = esStartup()) return rc;
  struct Started {
    ~Started() { esShutdown(); }
  } started;
  RichTextStore store{};
  if (int rc = esInitStore(&store, nullptr)) return rc;
  BIOSTRUCT* in = nullptr;
  int rc = bioOpen(0, source, &in, BIO_READ);
  if (!rc) {
    rc = rtfRead(&store, in, 0x7FFFFFFF);
    bioClose(in, nullptr);
  }
  std::string text;
  if (!rc) {
    const std::int32_t size = esTextSize(&store);
    text.resize(std::size_t(std::max(size, 0)) + 1);
    const std::int32_t got = esGetText(&store, 0, text.data(), size);
    text.resize(std::size_t(std::clamp(got, 0, size)));
  }
  esFreeStore(&store);
  if (rc) return rc;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += c;
    }
  }
  if (!lines.empty() && lines.back() != '\n') lines += "\r\n";
  return 0;
}

// Writes bytes into a file of a DOS path, replacing it: 0 or 33026.
int writeFile(const char* dosPath, const std::string& bytes) {
  std::string host;
  if (!vrplat::HostPathOf(dosPath, host)) return kCannotWrite;
  const std::string part = host + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return kCannotWrite;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(part.c_str(), host.c_str()) != 0) {
    unlink(part.c_str());
    return kCannotWrite;
  }
  return 0;
}

// The private folder's scratch names of this process for one conversion.
struct Scratch {
  std::string text, table;
  Scratch() {
    const unsigned id = unsigned(getpid());
    char name[64];
    std::snprintf(name, sizeof name, ":PRIV:__vdt%u.txt", id);
    text = full(name);
    std::snprintf(name, sizeof name, ":PRIV:__vdt%u.db", id);
    table = full(name);
  }
  ~Scratch() {
    for (const std::string& dos : {text, table}) {
      std::string host;
      if (!dos.empty() && vrplat::HostPathOf(dos.c_str(), host)) unlink(host.c_str());
    }
  }
  static std::string full(const char* name) {
    char work[300] = {}, path[300] = {};
    std::snprintf(work, sizeof work, "%s", name);
    if (VNMfullPathname(AppGetDefaultSession(), work, path) != 0 || !path[0]) return {};
    return path;
  }
};

// The text as a spreadsheet of the type: imported as tab-separated text into a scratch table,
// which the engine then writes as the sheet. 0, or the engine's code.
int writeSheet(const std::string& lines, const char* target, LONG type) {
  Scratch scratch;
  if (scratch.text.empty() || scratch.table.empty()) return kCannotWrite;
  // Every row as wide as the widest, so that the import takes each line's every cell.
  std::vector<std::string> rows;
  std::size_t widest = 0;
  for (std::size_t at = 0, end; (end = lines.find("\r\n", at)) != std::string::npos; at = end + 2) {
    rows.push_back(lines.substr(at, end - at));
    widest = std::max<std::size_t>(widest, std::size_t(std::count(rows.back().begin(), rows.back().end(), '\t')));
  }
  std::string even;
  for (const std::string& row : rows)
    even += row + std::string(widest - std::size_t(std::count(row.begin(), row.end(), '\t')), '\t') + "\r\n";
  if (int rc = writeFile(scratch.text.c_str(), even)) return rc;
  HWND owner = AppGetDesktop();
  TRANSINFO* t = nullptr;
  if (BdtInitializeStructure(owner, &t, 1) != 1 || !t) return kCannotWrite;
  struct Freed {
    TRANSINFO*& t;
    ~Freed() { BdtFreeStructure(&t); }
  } freed{t};
  t->OwnerWindow = owner;
  t->AppInfo = HWNDtoAPInfo(owner);
  auto set = [](char* to, std::size_t size, const std::string& from) { std::snprintf(to, size, "%s", from.c_str()); };
  set(t->FileName, sizeof t->FileName, scratch.text);
  t->FileType = BDT_DELIMITED;
  set(t->TableName, sizeof t->TableName, scratch.table);
  t->TableType = 0;
  t->Separator = '\t';
  t->FieldNamesFromFirst = 0;
  t->TextCharSet = 1;  // the report's text is in the system's ANSI character set
  if (LONG rc = BdtDoImportEngine(t)) return int(rc);
  BdtFreeStructure(&t);
  if (BdtInitializeStructure(owner, &t, 1) != 1 || !t) return kCannotWrite;
  t->OwnerWindow = owner;
  t->AppInfo = HWNDtoAPInfo(owner);
  set(t->TableName, sizeof t->TableName, scratch.table);
  t->TableType = 0;
  set(t->FileName, sizeof t->FileName, target);
  t->FileType = type;
  t->FieldNamesFromFirst = 0;
  return int(BdtExportPrintedText(t));
}

// The converter of the word-processor documents and what it is given: the program (on PATH),
// the filter of each target the converter writes, and the time one conversion may take.
constexpr const char* kConverter = "soffice";
constexpr int kConverterTimeLimitMs = 120000;

// The converter's output filter of a target format code (null: it writes no such document).
const char* converterFilterOf(WORD code) {
  return code == kWord97 ? "doc:MS Word 97" : nullptr;
}

// A folder of its own for one conversion, removed with everything in it at the end.
struct WorkFolder {
  std::string path;
  WorkFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vdtXXXXXX").string();
    if (ec) pattern = "/tmp/vdtXXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~WorkFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// Copies a host file into a file of a DOS path through a temporary name beside it, so that the
// target is whole or as it was: 0 or 33026.
int copyInto(const std::string& from, const char* dosPath) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return kCannotWrite;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.empty()) return kCannotWrite;
  return writeFile(dosPath, bytes);
}

// A host path as a file URL, every byte but the unreserved ones and '/' percent-encoded.
std::string fileUrlOf(const std::string& path) {
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      url += char(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

// The RTF file converted by the office suite's converter with the filter, into the target.
// The converter reads a copy of the source in a folder of its own, with a user profile of its
// own there (so that no running instance or other profile is touched), within the time limit.
// 0; 36705 when the converter is not installed; 36624 when the source cannot be read; 33026
// when the converter fails, runs out of time or writes nothing, the target then left as it was.
int convertWithSuite(const char* source, const char* target, const char* filter) {
  std::string hostSource, hostTarget;
  if (!vrplat::HostPathOf(source, hostSource)) return kCannotRead;
  if (!vrplat::HostPathOf(target, hostTarget)) return kCannotWrite;
  WorkFolder work;
  if (work.path.empty()) return kCannotWrite;
  const std::string input = work.path + "/report.rtf", output = work.path + "/out";
  std::error_code ec;
  if (!std::filesystem::copy_file(hostSource, input, ec) || ec) return kCannotRead;
  std::filesystem::create_directory(output, ec);
  if (ec) return kCannotWrite;
  const std::vector<std::string> argv = {kConverter,
                                         "--headless",
                                         "--norestore",
                                         "--nologo",
                                         "--nodefault",
                                         "--nolockcheck",
                                         "-env:UserInstallation=" + fileUrlOf(work.path + "/profile"),
                                         "--convert-to",
                                         filter,
                                         "--outdir",
                                         output,
                                         input};
  const int status = vrplat::RunToEnd(argv, kConverterTimeLimitMs, work.path);
  if (status == vrplat::kRunNotStarted) return kNotConverted;
  if (status != 0) return kCannotWrite;
  const std::string extension(filter, std::strcspn(filter, ":"));
  return copyInto(output + "/report." + extension, target);
}

}  // namespace

// Converts a whole file: a report's RTF (150) into text (160), an Excel sheet (807), a 1-2-3
// sheet (831), a notebook (842) or a Word 97 document (69). 0 when the target is written; 36705
// for a conversion this library does not make (the other word-processor documents, which no
// converter here writes) or whose converter is not installed, 36624 when the source cannot be
// read, 33026 when the target cannot be written.
VDTAPI WORD WINAPI VdlConvertFile(LPCSTR source, WORD sourceFormat, LPCSTR target, WORD targetFormat) {
  if (!source || !target) return kCannotRead;
  if (sourceFormat != kRtf) return kNotConverted;
  if (const char* filter = converterFilterOf(targetFormat)) return WORD(convertWithSuite(source, target, filter));
  const LONG sheet = sheetTypeOf(targetFormat);
  if (targetFormat != kText && !sheet) return kNotConverted;
  std::string lines;
  if (rtfText(source, lines)) return kCannotRead;
  return WORD(sheet ? writeSheet(lines, target, sheet) : writeFile(target, lines));
}
