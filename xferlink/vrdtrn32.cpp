// vrdtrn32.dll, the conversion library that publishing loads by name: a report's RTF converted
// into text, into a spreadsheet through the transfer engine's own writers (each line of the
// text a row, its tab-separated parts the cells), or into a Word 97 document by the office
// suite's converter run as a program of its own.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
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

// A printed line: each of its texts with the place it stands at, in twips from the line's
// start: 0 for the text before the first tab, else the tab stop the text's tab moves to.
struct PrintedLine {
  std::vector<std::pair<std::int32_t, std::string>> parts;
};

// The tab stop places of a ruler, in order; past the last stop the tabs go on at the ruler's
// interval (the writer's default half inch without one).
std::vector<std::int32_t> stopsOf(std::uint32_t ruler) {
  RulerRecord r{};
  ruGetRuler(ruler, &r);
  std::vector<std::int32_t> stops;
  if (r.tabs)
    for (int i = 0; i < r.tabs->count; ++i) {
      const TabStop stop = r.tabs->stops[i];  // the packed record's place copied out whole
      if ((stop.kind & 0x1F) != TAB_REMOVE) stops.push_back(std::int32_t{stop.position});
    }
  return stops;
}
std::int32_t placeOfTab(const std::vector<std::int32_t>& stops, std::size_t n) {  // n from 1
  if (n <= stops.size()) return stops[n - 1];
  constexpr std::int32_t kInterval = 720;
  return (stops.empty() ? 0 : stops.back()) + std::int32_t(n - stops.size()) * kInterval;
}

// The printed lines of an RTF document in memory, after those already in `lines`: 0 or the
// reader's code.
int rtfLines(const std::string& rtf, std::vector<PrintedLine>& lines) {
  RichTextStore store{};
  if (int rc = esInitStore(&store, nullptr)) return rc;
  struct Freed {
    RichTextStore& s;
    ~Freed() { esFreeStore(&s); }
  } freed{store};
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(std::max<std::size_t>(rtf.size(), 1)));
  if (!memory) return kCannotRead;
  std::memcpy(GlobalLock(memory), rtf.data(), rtf.size());
  GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* in = nullptr;
  int rc = bioOpen(0, &src, &in, BIO_READ | BIO_SRC_MEMORY);
  if (!rc) {
    in->sourceSize = LONG(rtf.size());
    rc = rtfRead(&store, in, 0x7FFFFFFF);
    bioClose(in, nullptr);
  }
  GlobalFree(memory);
  if (rc) return rc;
  const std::int32_t size = esTextSize(&store);
  std::string text(std::size_t(std::max(size, 0)) + 1, '\0');
  const std::int32_t got = esGetText(&store, 0, text.data(), size);
  text.resize(std::size_t(std::clamp(got, 0, size)));
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::vector<std::int32_t> stops = stopsOf(esRulerAt(&store, std::int32_t(at)));
    PrintedLine line;
    std::size_t n = 0;
    for (std::size_t from = at;; ++n) {
      const std::size_t tab = std::min(text.find('\t', from), end);
      line.parts.push_back({n ? placeOfTab(stops, n) : 0, text.substr(from, tab - from)});
      if (tab >= end) break;
      from = tab + 1;
    }
    lines.push_back(std::move(line));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return 0;
}

// The span of the first group at the document's first level that starts with one of the
// control words (without their backslash), from its "{" to its "}": npos when there is none.
std::pair<std::size_t, std::size_t> groupOf(const std::string& rtf, std::initializer_list<const char*> words) {
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '\\') {
      ++i;  // an escaped brace or backslash, or the first letter of a word
      continue;
    }
    if (c == '}') --depth;
    if (c != '{') continue;
    if (++depth != 2) continue;
    for (const char* w : words) {
      const std::size_t n = std::strlen(w);
      if (rtf.compare(i + 1, n + 1, std::string("\\") + w) != 0) continue;
      if (i + n + 2 < rtf.size() && std::isalpha((unsigned char)rtf[i + n + 2])) continue;
      int inner = 0;
      for (std::size_t j = i; j < rtf.size(); ++j) {
        if (rtf[j] == '\\') {
          ++j;
        } else if (rtf[j] == '{') {
          ++inner;
        } else if (rtf[j] == '}' && --inner == 0) {
          return {i, j};
        }
      }
      return {std::string::npos, std::string::npos};
    }
  }
  return {std::string::npos, std::string::npos};
}

// The printed lines of a report's RTF file: the page header's lines first, then the body's,
// then the page footer's. The report writes its page header and footer once, as the groups of
// the document's header and footer (none when its pages are parted by page breaks); each is
// read as a document of its own, the document's head (its tables) before it.
int reportLines(const char* source, std::vector<PrintedLine>& lines) {
  std::string host;
  if (!vrplat::HostPathOf(source, host)) return kCannotRead;
  std::ifstream file(host, std::ios::binary);
  if (!file) return kCannotRead;
  const std::string rtf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return kCannotRead;
  if (int rc = esStartup()) return rc;
  struct Started {
    ~Started() { esShutdown(); }
  } started;
  const auto header = groupOf(rtf, {"header", "headerf"});
  const auto footer = groupOf(rtf, {"footer", "footerf"});
  // A part's document: the head up to the first of the two groups, the part's words in a group
  // of their own, the end.
  const std::size_t head = std::min(header.first, footer.first);
  auto part = [&](std::pair<std::size_t, std::size_t> g) -> int {
    if (g.first == std::string::npos) return 0;
    std::size_t word = rtf.find_first_of(" \\{}\r\n", g.first + 2);
    if (rtf[word] == ' ') ++word;  // the word's delimiter
    const std::string doc = rtf.substr(0, head) + "{" + rtf.substr(word, g.second - word) + "}}";
    return rtfLines(doc, lines);
  };
  if (int rc = part(header)) return rc;
  if (int rc = rtfLines(rtf, lines)) return rc;
  return part(footer);
}

// The lines as text: each line's texts apart by a tab, lines ending with CR LF.
std::string textOf(const std::vector<PrintedLine>& lines) {
  std::string text;
  for (const PrintedLine& line : lines) {
    for (std::size_t i = 0; i < line.parts.size(); ++i) text += (i ? "\t" : "") + line.parts[i].second;
    text += "\r\n";
  }
  return text;
}

// The lines as rows of cells: every place where a text of any line stands is a column, in the
// order of the places, so that what the report prints under another line's text stands in
// that text's column (a total under its amounts). Each row's cells apart by a tab, every row
// as wide as the widest, ending with CR LF.
std::string gridOf(const std::vector<PrintedLine>& lines) {
  std::vector<std::int32_t> places;
  for (const PrintedLine& line : lines)
    for (const auto& [place, text] : line.parts)
      if (!text.empty() || place == 0) places.push_back(place);
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  std::string grid;
  for (const PrintedLine& line : lines) {
    std::vector<std::string> cells(places.size());
    for (const auto& [place, text] : line.parts) {
      if (text.empty()) continue;
      std::string& cell = cells[std::size_t(std::lower_bound(places.begin(), places.end(), place) - places.begin())];
      cell += (cell.empty() ? "" : " ") + text;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) grid += (i ? "\t" : "") + cells[i];
    grid += "\r\n";
  }
  return grid;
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
int writeSheet(const std::string& grid, const char* target, LONG type) {
  Scratch scratch;
  if (scratch.text.empty() || scratch.table.empty()) return kCannotWrite;
  if (int rc = writeFile(scratch.text.c_str(), grid)) return rc;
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
  std::vector<PrintedLine> lines;
  if (reportLines(source, lines)) return kCannotRead;
  return WORD(sheet ? writeSheet(gridOf(lines), target, sheet) : writeFile(target, textOf(lines)));
}
