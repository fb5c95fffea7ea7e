// The command reader of the job submission protocol.
#include "printhost/commands.h"

#include <cstring>

#include "win32/file.h"

namespace printhost {

namespace {

// One word of the protocol and its kind. CommandKindOf compares the whole word with its case, so
// "print" or "PRINTER" does not match PRINT.
struct Name {
  const char* text;
  CommandKind kind;
};
const Name kNames[] = {
    {"CONNECT", CommandKind::Connect},  {"REGCLNT", CommandKind::Register}, {"UREGCLNT", CommandKind::Unregister},
    {"PRINT", CommandKind::Print},      {"QUIT", CommandKind::Quit},        {"PAUSEJOB", CommandKind::Pause},
    {"UNPASJOB", CommandKind::Unpause}, {"CNCLJOB", CommandKind::Cancel},   {"STATFLTR", CommandKind::StatusFilter},
};

// Copies a text field of `fieldSize` bytes into `out` of `outSize` bytes (keeping at most
// outSize - 1 characters and a zero); true when something was cut.
bool CopyText(const char* field, size_t fieldSize, char* out, size_t outSize) {
  // The field need not end in a zero, so the length is bounded by the field. A field that is full
  // to its last byte counts as cut even when it fits. With outSize 4, "abcdef" leaves "abc" and a
  // zero, and gives true. outSize must be at least 1.
  size_t length = strnlen(field, fieldSize);
  bool cut = length == fieldSize || length > outSize - 1;
  if (length > outSize - 1) length = outSize - 1;
  std::memcpy(out, field, length);
  std::memset(out + length, 0, outSize - length);
  return cut;
}

}  // namespace

CommandKind CommandKindOf(const CommandBlock& command) {
  size_t length = strnlen(command.name, sizeof(command.name));
  // A name without a zero inside its field is refused here, because strcmp below would read past
  // it.
  if (length == sizeof(command.name)) return CommandKind::Unknown;
  for (const Name& n : kNames)
    if (std::strcmp(command.name, n.text) == 0) return n.kind;
  return CommandKind::Unknown;
}

bool LanguageCodeValid(const char* code, size_t size) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // The size test comes first because code[2] is read: "EN" and a zero pass, while "E1", "E" and
  // "ENG" do not.
  return size >= 3 && letter(code[0]) && letter(code[1]) && code[2] == 0;
}

std::u16string DocumentText(const std::string& ansi, size_t limit) {
  std::u16string out;
  // Bytes are widened one to one without a code page. The cast to uint8_t keeps 0xE9 as 0x00E9
  // instead of a sign-extended 0xFFE9.
  for (size_t i = 0; i < ansi.size() && i < limit && ansi[i]; ++i) out += char16_t(uint8_t(ansi[i]));
  return out;
}

std::string TitleText(const JobRecord& record) {
  std::string out;
  for (size_t i = 0; i + 1 < sizeof(record.title); i += 2) {
    // Low byte first: 41 00 gives 'A', while AC 20 is above 0xFF and gives '?'.
    uint16_t c = uint16_t(record.title[i] | (record.title[i + 1] << 8));
    if (c == 0) break;
    out += (c >> 8) == 0 ? char(c) : '?';
  }
  return out;
}

uint32_t BuildJobRecord(const CommandBlock& c, CommandKind kind, const SYSTEMTIME& now,
                        const std::u16string& defaultTitle, JobRecord* r) {
  // Clearing the whole record first supplies the zeros that end the texts and the title, and
  // leaves the print fields zero for the other kinds.
  std::memset(r, 0, sizeof(*r));
  r->clientCode = c.clientCode;
  r->kind = kind == CommandKind::Quit ? kJobQuit : kind == CommandKind::Unregister ? kJobUnregister : kJobPrint;
  r->submitTime = now;
  uint32_t cuts = 0;
  if (kind == CommandKind::Print) {
    r->jobId = c.jobId;
    std::memcpy(r->clientName, c.clientName, sizeof(r->clientName));
    if (CopyText(c.path, sizeof(c.path), r->path, sizeof(r->path))) cuts |= kCutPath;
    if (CopyText(c.text1, sizeof(c.text1), r->text1, sizeof(r->text1))) cuts |= kCutText1;
    if (CopyText(c.text2, sizeof(c.text2), r->text2, sizeof(r->text2))) cuts |= kCutText2;
    if (LanguageCodeValid(c.language, sizeof(c.language))) {
      std::memcpy(r->language, c.language, 2);
    } else {
      cuts |= kCutLanguage;
    }
    r->flags = c.flags;
    r->copies = c.copies == 0 ? 1 : c.copies;
    std::memcpy(r->values, c.values, sizeof(r->values));
  }
  // Title: up to 129 characters and a zero character.
  size_t titleLength = 0;
  while (titleLength < 130 && (c.title[2 * titleLength] || c.title[2 * titleLength + 1])) ++titleLength;
  if (titleLength > 0) {
    // 130 characters without a zero mean the title was too long: 129 are kept.
    if (titleLength == 130) {
      titleLength = 129;
      cuts |= kCutTitle;
    }
    std::memcpy(r->title, c.title, titleLength * 2);
  } else {
    std::u16string title = defaultTitle.empty() ? DocumentText("Tolvo Office Document", 259) : defaultTitle;
    if (title.size() > 259) title.resize(259);
    for (size_t i = 0; i < title.size(); ++i) {
      r->title[2 * i] = uint8_t(title[i]);
      r->title[2 * i + 1] = uint8_t(title[i] >> 8);
    }
  }
  return cuts;
}

bool PathInsideFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  char fullPath[MAX_PATH], fullFolder[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, fullPath, nullptr);
  DWORD m = GetFullPathNameA(folder.c_str(), MAX_PATH, fullFolder, nullptr);
  // A result of MAX_PATH or more means that the buffer was too small and holds no path.
  if (n == 0 || n >= MAX_PATH || m == 0 || m >= MAX_PATH) return false;
  std::string p(fullPath, n), f(fullFolder, m);
  for (char& ch : p)
    if (ch == '/') ch = '\\';
  for (char& ch : f)
    if (ch == '/') ch = '\\';
  // The closing backslash keeps a folder "C:\spool" from matching "C:\spool2\a".
  if (f.back() != '\\') f += '\\';
  if (p.size() <= f.size()) return false;
  if (strncasecmp(p.c_str(), f.c_str(), f.size()) != 0) return false;
  // one file directly in the folder: no further folder part, no dots standing for folders
  std::string rest = p.substr(f.size());
  return rest.find('\\') == std::string::npos && rest != "." && rest != "..";
}

}  // namespace printhost
