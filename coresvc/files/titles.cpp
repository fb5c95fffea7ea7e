// File-name legality, document window titles and typed name lists.
#include "coresvc/titles.h"

#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "zqe/zqe.h"

namespace {

const UINT kTitleTemplate = 25207;
const UINT kUnnamed = 25206;
const int kNameMax = 259;
// The engine's answer for a directory that cannot serve as a working directory.
const ZqeResult kDirectoryBusy = 10246;

bool IllegalInName(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == 0x7F || strchr("<>|?:\\", c); }
bool IllegalInPath(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == 0x7F || strchr("<>|?", c); }

struct VolumeTraits {
  bool preservesCase = false;
  bool shortNames = false;
};

VolumeTraits TraitsOf(LPCSTR path) {
  VolumeTraits t;
  std::string root;
  if (path[0] == '\\' && path[1] == '\\') {
    const char* server = path + 2;
    const char* share = strchr(server, '\\');
    if (!share) return t;
    const char* end = strchr(share + 1, '\\');
    root.assign(path, end ? end - path : strlen(path));
    root += '\\';
  } else if (path[0] && path[1] == ':') {
    root.assign(path, 2);
    root += '\\';
  } else {
    return t;
  }
  DWORD maxComponent = 0, flags = 0;
  if (!GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, &maxComponent, &flags, nullptr, 0)) return t;
  t.preservesCase = flags & FS_CASE_IS_PRESERVED;
  t.shortNames = maxComponent <= 13;
  return t;
}

}  // namespace

SRVAPI DWORD InvalidCharInFileName(LPCSTR name) {
  if (!name || !name[0]) return SRVERR_NO_FILE_NAME;
  for (const char* p = name; *p; ++p)
    if (IllegalInName((unsigned char)*p)) return SRVERR_ILLEGAL_NAME_CHARS;
  return 0;
}

SRVAPI DWORD InvalidCharInPathName(LPCSTR path) {
  if (!path || !path[0]) return SRVERR_NO_FILE_NAME;
  if (DWORD rc = InvalidCharInFileName(GetFileName(path))) return rc;
  for (const char* p = path; *p; ++p)
    if (IllegalInPath((unsigned char)*p)) return SRVERR_ILLEGAL_PATH_CHARS;
  return 0;
}

SRVAPI LONG FileIsValidLength(LPCSTR path) {
  if (!path) return 0;
  LPCSTR extension = GetExtensionDot(path);
  return (extension - path) <= 260 ? 1 : 0;
}

namespace {
DWORD Legalize(LPSTR name, const VolumeTraits& t) {
  if (!t.preservesCase) CharUpperA(name);
  if (!t.shortNames) return 0;
  std::string oem(strlen(name) + 1, '\0'), back(strlen(name) + 1, '\0');
  CharToOemA(name, &oem[0]);
  OemToCharA(oem.c_str(), &back[0]);
  if (lstrcmpiA(back.c_str(), name) != 0) return SRVERR_TABLE_LANGUAGE;
  strcpy(name, back.c_str());
  return 0;
}
}  // namespace

SRVAPI DWORD LegalizeFileName(LPSTR name) { return name ? Legalize(name, TraitsOf(name)) : 0; }

SRVAPI DWORD ExpandAndLegalizeFileName(VNMSession* session, LPSTR name) {
  if (!name || !name[0]) return 0;
  // Not built: the database layer, to which server aliases and the session's own working
  // directory belong; no name is a server path, and the full path is taken against the
  // process's current directory.
  char full[MAX_PATH];
  LPSTR filePart = nullptr;
  DWORD length = GetFullPathNameA(name, sizeof full, full, &filePart);
  if (length == 0 || length >= sizeof full) return Legalize(name, VolumeTraits{});
  return Legalize(name, TraitsOf(full));
}

SRVAPI LONG IsGoodWorkDir(LPCSTR directory) {
  if (!directory) return 1;
  char name[MAX_PATH + 16], probe[MAX_PATH + 16];
  if (lstrlenA(directory) > MAX_PATH) return 1;
  wsprintfA(name, "%s\\_z_q_z_0.db", directory);
  CharToOemA(name, probe);
  hZqeDb db = 0;
  ZqeResult rc = ZqeOpenDatabase(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db);
  if (rc != ZQE_OK) return 1;
  hZqeCur cursor = 0;
  // The probe table is not expected to exist: the engine's question for a missing table is
  // answered without a dialog, as for any table open that deals with the missing table itself.
  {
    const VNMOpeningTable opening(VNMgetSession(AppGetDesktop()));
    rc = ZqeOpenTable(db, probe, "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &cursor);
  }
  if (rc == ZQE_OK) ZqeCloseCursor(&cursor);
  ZqeCloseDatabase(&db);
  return rc == kDirectoryBusy ? 0 : 1;
}

namespace {

// Puts an answer of length characters into an output of size bytes: cut to size - 1 and
// terminated, nothing at all for size 0. Answers the whole answer's length.
int PutCut(LPSTR output, size_t size, const char* text, size_t length) {
  if (output && size > 0) {
    size_t kept = length < size ? length : size - 1;
    if (output != text) memmove(output, text, kept);
    output[kept] = 0;
  }
  return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
}

// The path with its last component replaced by the form the search found, or the path
// unchanged (and not copied over itself) when the search found no such form.
int ReplaceLastComponent(LPCSTR path, LPSTR output, DWORD size, bool shortForm) {
  if (!path) return PutCut(output, size, "", 0);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  const char* form = nullptr;
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    form = shortForm ? found.cAlternateFileName : found.cFileName;
    if (!form[0]) form = nullptr;
  }
  if (!form) return PutCut(output, size, path, strlen(path));
  LPCSTR file = GetFileName(path);
  size_t directory = file - path;
  std::string result(path, directory);
  result += form;
  return PutCut(output, size, result.c_str(), result.size());
}

}  // namespace

SRVAPI int Get8dot3Name(LPCSTR path, LPSTR output, DWORD size) {
  return ReplaceLastComponent(path, output, size, true);
}

SRVAPI int GetLongFileName(LPCSTR path, LPSTR output, DWORD size) {
  return ReplaceLastComponent(path, output, size, false);
}

namespace coresvc {

void AbbreviateName(LPCSTR source, int n, LPSTR output) {
  n -= 1;
  if (n > kNameMax) n = kNameMax;
  if (n < 0) n = 0;
  std::string name = source;
  if (name.size() > (size_t)kNameMax) name = name.substr(name.size() - kNameMax);
  for (char& c : name)
    if (c == '/') c = '\\';
  if ((int)name.size() <= n) {
    strcpy(output, name.c_str());
    return;
  }
  size_t cut = name.find_last_of('\\');
  if (cut == std::string::npos) cut = name.find_last_of(':');
  std::string directory = cut == std::string::npos ? "" : name.substr(0, cut + 1);
  std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
  int fileLength = (int)file.size();
  if (fileLength > n) {
    std::string tail = n > 0 ? file.substr(file.size() - n) : "";
    for (int i = 0; i < 3 && i < (int)tail.size(); ++i) tail[i] = '.';
    strcpy(output, tail.c_str());
    return;
  }
  if (n >= fileLength + 4) {
    size_t start = (directory.compare(0, 2, "\\\\") == 0) ? 2 : 0;
    size_t end = directory.find('\\', start);
    std::string first = end == std::string::npos ? directory : directory.substr(0, end);
    std::string rest = end == std::string::npos ? "" : directory.substr(end + 1);
    int room = n - fileLength;
    if (room < (int)first.size() + 5) {
      strcpy(output, ("...\\" + file).c_str());
      return;
    }
    int left = room - (int)first.size() - 5;
    while ((int)rest.size() > left) {
      size_t next = rest.find('\\');
      rest = next == std::string::npos ? "" : rest.substr(next + 1);
    }
    strcpy(output, (first + "\\...\\" + rest + file).c_str());
    return;
  }
  strcpy(output, file.c_str());
}

}  // namespace coresvc

namespace {
// The title template filled as wsprintf fills it with two texts ("%s" takes the kind, then
// the name; "%%" is a percent sign), but without wsprintf's limit of 1023 characters.
std::string FillTitle(const char* templ, const char* kind, const char* name) {
  std::string title;
  const char* texts[] = {kind, name};
  int next = 0;
  for (const char* p = templ; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (next < 2) title += texts[next++];
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      title += '%';
      ++p;
    } else {
      title += *p;
    }
  }
  return title;
}
}  // namespace

SRVAPI int FormatWindowTitle(HWND window, DWORD flags, LPCSTR kind, LPSTR name, LPSTR output, int maximum) {
  char display[kNameMax + 1];
  if (name && name[0]) {
    if (flags & TITLE_UPPER) {
      CharUpperA(name);
      strncpyz(display, name, sizeof display);
    } else {
      // Server aliases at the front of a name need the database layer, which is not
      // built yet: every name is shown as a file name.
      strncpyz(display, name, sizeof display);
      LegalizeFileName(display);
    }
    // Not built: the path specifications, to which shortening for display belongs; the
    // display name keeps its length and only the room below limits it.
  } else {
    strncpyz(display, GetRCString(nullptr, kUnnamed), sizeof display);
  }
  char templ[64];
  strncpyz(templ, GetRCString(nullptr, kTitleTemplate), sizeof templ);
  if (!kind) kind = "";
  // The room comes out at what fits the maximum with the two-text template; a kind too long
  // for it leaves the name out, and the output is cut to the maximum all the same.
  long long room = (long long)maximum + 4 - (long long)strlen(kind) - (long long)strlen(templ);
  char abbreviated[kNameMax + 1] = "";
  if (room >= 0) coresvc::AbbreviateName(display, room > kNameMax + 1 ? kNameMax + 1 : (int)room, abbreviated);
  std::string title = FillTitle(templ, kind, abbreviated);
  return PutCut(output, maximum > 0 ? (size_t)maximum : 0, title.c_str(), title.size());
}

SRVAPI int CountFileNames(LPCSTR text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  if (!*text) return 0;
  int quotes = 0;
  for (const char* p = text; *p; ++p)
    if (*p == '"') ++quotes;
  return quotes > 1 ? quotes / 2 : 1;
}

SRVAPI void TrimBlanks(LPSTR text) {
  if (!text) return;
  char* start = text;
  while (*start == ' ') ++start;
  size_t n = strlen(start);
  while (n > 0 && start[n - 1] == ' ') --n;
  memmove(text, start, n);
  text[n] = 0;
}

SRVAPI void StripFileNameQuotes(LPSTR text) {
  TrimBlanks(text);
  if (!text) return;
  size_t n = strlen(text);
  if (n > 1 && text[0] == '"' && text[n - 1] == '"' && CountFileNames(text) == 1) {
    memmove(text, text + 1, n - 2);
    text[n - 2] = 0;
  }
}
