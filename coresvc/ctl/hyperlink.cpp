// Hyperlinks: the tests that tell a web or e-mail address in a text, the link colour, opening a
// link through the desktop or a browser command, and the browser registered for a kind of link.
#include <cstring>
#include <string>
#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/hyperlink.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "vrplat/hostpath.h"
#include "vrplat/spawn.h"
#include "deskproto/messages.h"

namespace {

constexpr size_t kTestBuffer = 256, kRequestBuffer = 260, kCommandBuffer = 2048;
constexpr UINT kConfirmOpen = 24990;  // "Open %s?"
const char* const kPrefixes[] = {"ftp:", "gopher:", "http:", "mailto:", "news:", "telnet:", "www."};

bool PlainEmail(const char* text) {
  return !std::strchr(text, ':') && std::strchr(text, '@') && std::strchr(text, '.');
}

bool DisabledByDesktop() {
  LPSTR value = coresvc::ReadDesktopSetting(AppGetDesktop(), "Properties", "DisableHyperlinks");
  if (!value) return false;
  bool disabled = lstrcmpiA(value, "True") == 0;
  fastfree(value);
  return disabled;
}

// Links that open without asking: the address kinds of the tests, and https.
bool OpensWithoutAsking(const char* link) {
  return isValidURL(link) || std::strncmp(link, "https:", 6) == 0 || isValidEmailAddress(link);
}

bool UserConfirms(const char* link) {
  char format[128] = {};
  if (!APloadStringA(nullptr, kConfirmOpen, format, sizeof format)) return false;
  std::string text(format);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, link);
  return Confirm(AppGetDesktop(), text.c_str()) == IDYES;
}

}  // namespace

SRVAPI LONG isValidURL(LPCSTR text) {
  if (!text) return 0;
  for (const char* p : kPrefixes)
    if (std::strncmp(text, p, std::strlen(p)) == 0) return 1;
  return 0;
}

SRVAPI LONG isValidEmailAddress(LPCSTR text) {
  if (!text || std::strchr(text, ':')) return 0;
  const char* at = std::strchr(text, '@');
  if (!at || at == text || at[1] == 0) return 0;
  const char* dot = std::strchr(text, '.');
  return dot && dot > at + 1 ? 1 : 0;
}

SRVAPI LONG IsHyperlink(LPCSTR text) {
  if (!text) return 0;
  // The test works on a copy in a buffer of its own: a longer text is no link (never a cut one).
  if (std::strlen(text) >= kTestBuffer) return 0;
  if (!isValidEmailAddress(text) && !isValidURL(text)) return 0;
  // The desktop's setting is read only for a text that looks like a link (fields of every
  // printed page ask).
  return DisabledByDesktop() ? 0 : 1;
}

SRVAPI COLORREF GetHyperlinkColor(void) { return 0xFF8000; }

SRVAPI LONG StartBrowser(LPCSTR link, LPCSTR browser, LONG force) {
  if (!link || !*link) return 0;
  if (!IsHyperlink(link) && !force) return 0;
  // A link is one argument; one that begins with '-' would be read as an option.
  if (link[0] == '-') return 0;
  if (!OpensWithoutAsking(link) && !UserConfirms(link)) return 0;
  std::string address = PlainEmail(link) ? std::string("mailto:") + link : std::string(link);
  if (!browser || !*browser) {
    if (address.size() >= kRequestBuffer) return 0;
    SendMessageA(AppGetDesktop(), WM_LAUNCHBROWSER, 0, reinterpret_cast<LPARAM>(address.c_str()));
    return 1;
  }
  std::string command = browser;
  size_t percent = command.find('%');
  if (percent != std::string::npos) command.erase(percent);
  if (command.size() + 1 + address.size() > kCommandBuffer - 2) return 0;
  std::vector<std::string> argv = vrplat::SplitCommandLine(command.c_str());
  if (argv.empty()) return 0;
  bool bare = argv[0].find_first_of("\\/:") == std::string::npos;
  if (!bare) {
    std::string host;
    if (!vrplat::HostPathOf(argv[0].c_str(), host)) return 0;
    argv[0] = host;
  }
  argv.push_back(address);
  return vrplat::SpawnReaped(argv, bare) != 0;
}

SRVAPI void GetDefaultBrowser(LPCSTR link, LPSTR command, int size) {
  if (!command || size <= 0) return;
  command[0] = 0;
  if (!link) return;
  std::string lower(link);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  auto has = [&](const char* part) { return lower.find(part) != std::string::npos; };
  std::string cls;
  if (has("ftp:")) {
    cls = "ftp";
  } else if (has("gopher:")) {
    cls = "gopher";
  } else if (has("http:") || has("www.") || has("file:")) {
    char page[256] = {};
    LONG length = sizeof page;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, ".htm", page, &length) != ERROR_SUCCESS || !page[0]) {
      length = sizeof page;
      page[0] = 0;
      if (RegQueryValueA(HKEY_CLASSES_ROOT, ".html", page, &length) != ERROR_SUCCESS || !page[0]) {
        MessageBoxA(nullptr, "No browser installed.", "Error", MB_ICONSTOP);
        return;
      }
    }
    cls = page;
  } else if (has("mailto:")) {
    cls = "mailto";
  } else if (has("news:")) {
    cls = "news";
  } else if (has("telnet:")) {
    cls = "telnet";
  } else if (PlainEmail(lower.c_str())) {
    cls = "mailto";
  } else {
    return;
  }
  HKEY key;
  std::string path = cls + "\\shell\\open\\command";
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  char value[256] = {};
  DWORD length = sizeof value - 1, type = 0;
  if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &length) == ERROR_SUCCESS)
    lstrcpynA(command, value, size);
  RegCloseKey(key);
}
