// Registration of the document types the freedesktop way, under the user's data folder:
//   mime/packages/vandrel.xml           the sixteen types, their names, globs and icons
//   icons/hicolor/48x48/mimetypes/      one icon a type, drawn here
//   applications/vandrel.desktop        the open command, for the types that have one
//   applications/vandrel-report.desktop, vandrel-table.desktop
//                                       the verbs of the report and the table types
//   applications/mimeapps.list          our entry as the default of our types only
// Every file is written whole under a temporary name and renamed over the old one.
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shellhook.h"

extern char** environ;

namespace shellhook {

namespace {

const char kPackage[] = "mime/packages/vandrel.xml";
const char kOpenEntry[] = "vandrel.desktop";
const char kIconFolder[] = "icons/hicolor/48x48/mimetypes";

// The verb sets: an entry for the types whose verbs are the same, with an action per verb.
struct VerbSet {
  const char* entry;
  const char* name;
  std::vector<const char*> extensions;
};
const VerbSet kVerbSets[] = {
    {"vandrel-report.desktop", "Vandrel Report", {".RSL", ".RDL"}},
    {"vandrel-table.desktop", "Vandrel Table", {".DB", ".DBF"}},
};

std::string IconName(int icon) { return "vandrel-document-" + std::to_string(icon); }

bool MakeFolders(const std::string& path) {
  for (std::size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Writes a file whole: under a temporary name beside it, then renamed over it.
bool WriteAtomically(const std::string& path, const std::string& bytes) {
  if (!MakeFolders(path)) return false;
  const std::string temporary = path + ".new-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Package() {
  int count = 0;
  const DocumentType* types = DocumentTypes(&count);
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (int i = 0; i < count; ++i) {
    x += "  <mime-type type=\"" + std::string(types[i].mimeType) + "\">\n";
    x += "    <comment>" + XmlText(types[i].typeName) + "</comment>\n";
    x += "    <icon name=\"" + IconName(types[i].icon) + "\"/>\n";
    x += "    <glob pattern=\"*" + Lower(types[i].extension) + "\" case-sensitive=\"false\"/>\n";
    x += "  </mime-type>\n";
  }
  return x + "</mime-info>\n";
}

// One argument of a desktop entry's Exec line: quoted, with the characters the quoting reserves
// escaped, then escaped again as the entry's string value; false for a text it cannot carry.
bool ExecArgument(const std::string& text, std::string* out) {
  std::string quoted = "\"";
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  out->clear();
  for (char c : quoted) {
    if (c == '\\') *out += '\\';
    *out += c;
  }
  return true;
}

std::string MimeList(const std::vector<const DocumentType*>& types) {
  std::string s;
  for (const DocumentType* t : types) s += std::string(t->mimeType) + ";";
  return s;
}

const DocumentType* TypeOf(const char* extension) {
  int count = 0;
  const DocumentType* types = DocumentTypes(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(types[i].extension, extension) == 0) return &types[i];
  return nullptr;
}

// The menu text without its mnemonic mark.
std::string Plain(const char* text) {
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != '&') s += *p;
  return s;
}

std::string OpenEntry(const std::string& deskrun) {
  int count = 0;
  const DocumentType* types = DocumentTypes(&count);
  std::vector<const DocumentType*> opened;
  for (int i = 0; i < count; ++i)
    if (types[i].openCommand) opened.push_back(&types[i]);
  return "[Desktop Entry]\nType=Application\nName=Vandrel\nComment=Opens the document in the running desktop\n"
         "Icon=" + IconName(103) + "\nExec=" + deskrun + " -b %f\nTerminal=false\nNoDisplay=true\n"
         "MimeType=" + MimeList(opened) + "\n";
}

// A verb set's entry: opening as the open command, and one action a verb, run through
// shellhook's verb command for the files chosen.
std::string VerbEntry(const VerbSet& set, const std::string& deskrun, const std::string& shellhook) {
  std::vector<const DocumentType*> types;
  for (const char* e : set.extensions) types.push_back(TypeOf(e));
  DocumentMenu menu;
  QueryMenu(&menu, {std::string("x") + set.extensions[0]});
  std::string actions, groups;
  for (const MenuItem& item : menu.items) {
    const std::string id = "verb" + std::to_string(item.commandId);
    actions += id + ";";
    groups += "\n[Desktop Action " + id + "]\nName=" + Plain(item.text.c_str()) + "\nExec=" + shellhook + " --verb " +
              std::to_string(item.commandId) + " %F\n";
  }
  return "[Desktop Entry]\nType=Application\nName=" + std::string(set.name) + "\nIcon=" + IconName(types[0]->icon) +
         "\nExec=" + deskrun + " -b %f\nTerminal=false\nNoDisplay=true\nMimeType=" + MimeList(types) +
         "\nActions=" + actions + "\n" + groups;
}

// ---- icons --------------------------------------------------------------------------------

void PngWrite(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
void PngFlush(png_structp) {}

// A document icon: a page with a folded corner and a band of the type's own colour, with as
// many marks on it as the type's place in the table.
std::string DrawIcon(int icon) {
  constexpr int kSize = 48;
  const int n = icon - 100;
  static const unsigned char kBands[4][3] = {{0x2E, 0x6F, 0xB7}, {0x3C, 0x9A, 0x4E}, {0xC0, 0x5A, 0x2A}, {0x8A, 0x4C, 0xA8}};
  const unsigned char* band = kBands[(n - 1) / 4 % 4];
  std::vector<unsigned char> px(kSize * kSize * 4, 0);
  auto put = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    unsigned char* p = &px[std::size_t(y * kSize + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  };
  for (int y = 3; y < 45; ++y)
    for (int x = 8; x < 40; ++x) {
      if (x - 28 > y - 3) continue;  // the folded corner
      const bool edge = x == 8 || y == 44 || y == 3 || x == 39 || x - 28 == y - 3;
      if (edge) put(x, y, 0x50, 0x50, 0x50);
      else if (y >= 30 && y < 40) put(x, y, band[0], band[1], band[2]);
      else put(x, y, 0xFA, 0xFA, 0xFA);
    }
  for (int i = 0; i < n; ++i) {  // the marks, four to a row
    const int x0 = 12 + (i % 4) * 6, y0 = 8 + (i / 4) * 5;
    for (int y = y0; y < y0 + 3; ++y)
      for (int x = x0; x < x0 + 4; ++x) put(x, y, band[0], band[1], band[2]);
  }
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kSize; ++y) png_write_row(png, &px[std::size_t(y * kSize) * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// ---- mimeapps.list --------------------------------------------------------------------------

bool OurEntry(const std::string& name) {
  if (name == kOpenEntry) return true;
  for (const VerbSet& s : kVerbSets)
    if (name == s.entry) return true;
  return false;
}

// The list with the defaults of our types pointing at our entry (`add`), or with our entries
// taken out of every default line and the lines left empty removed; everything else as it was.
std::string Defaults(const std::string& old, bool add) {
  std::vector<std::string> lines;
  std::istringstream in(old);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<std::string> ours;
  int count = 0;
  const DocumentType* types = DocumentTypes(&count);
  for (int i = 0; add && i < count; ++i)
    if (types[i].openCommand) ours.push_back(types[i].mimeType);
  std::vector<std::string> out;
  bool inDefaults = false, placed = false;
  auto place = [&] {
    for (const std::string& t : ours) out.push_back(t + "=" + kOpenEntry + ";");
    placed = true;
  };
  for (const std::string& l : lines) {
    if (!l.empty() && l[0] == '[') {
      if (inDefaults && !placed) place();
      inDefaults = l == "[Default Applications]";
      out.push_back(l);
      continue;
    }
    const std::size_t eq = l.find('=');
    if (!inDefaults || eq == std::string::npos || l[0] == '#') {
      out.push_back(l);
      continue;
    }
    const std::string type = l.substr(0, eq);
    bool mine = false;
    for (const std::string& t : ours) mine = mine || t == type;
    if (mine) continue;  // replaced by ours below
    std::string kept;
    std::istringstream entries(l.substr(eq + 1));
    bool dropped = false;
    for (std::string e; std::getline(entries, e, ';');) {
      if (e.empty()) continue;
      if (OurEntry(e)) dropped = true;
      else kept += e + ";";
    }
    if (!dropped) out.push_back(l);
    else if (!kept.empty()) out.push_back(type + "=" + kept);
  }
  if (inDefaults && !placed) place();
  if (!placed && !ours.empty()) {
    out.push_back("[Default Applications]");
    place();
  }
  std::string s;
  for (const std::string& l : out) s += l + "\n";
  return s;
}

bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

// Runs a tool of the search path with its arguments (no shell); whether it ran and succeeded.
bool RunTool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

void RefreshCaches(const std::string& dataHome) {
  RunTool({"update-mime-database", dataHome + "/mime"});
  RunTool({"update-desktop-database", dataHome + "/applications"});
}

HRESULT RegisterTypes(const std::string& modulePath, const std::string& dataHome) {
  const std::size_t slash = modulePath.find_last_of('/');
  // The command path ("deskrun" beside the module) fits 256 characters with room to spare.
  if (slash == std::string::npos || slash == 0 || modulePath.size() + 13 >= 256 || dataHome.empty())
    return E_UNEXPECTED;
  const std::string folder = modulePath.substr(0, slash);
  std::string deskrun, shellhook;
  if (!ExecArgument(folder + "/deskrun", &deskrun) || !ExecArgument(folder + "/shellhook", &shellhook))
    return E_UNEXPECTED;
  bool ok = WriteAtomically(dataHome + "/" + kPackage, Package());
  int count = 0;
  const DocumentType* types = DocumentTypes(&count);
  for (int i = 0; i < count; ++i) {
    const std::string png = DrawIcon(types[i].icon);
    ok = !png.empty() && WriteAtomically(dataHome + "/" + kIconFolder + "/" + IconName(types[i].icon) + ".png", png) && ok;
  }
  ok = WriteAtomically(dataHome + "/applications/" + kOpenEntry, OpenEntry(deskrun)) && ok;
  for (const VerbSet& s : kVerbSets)
    ok = WriteAtomically(dataHome + "/applications/" + s.entry, VerbEntry(s, deskrun, shellhook)) && ok;
  const std::string list = dataHome + "/applications/mimeapps.list";
  ok = WriteAtomically(list, Defaults(ReadFile(list), true)) && ok;
  return ok ? S_OK : E_FAIL;
}

HRESULT UnregisterTypes(const std::string& dataHome) {
  if (dataHome.empty()) return E_UNEXPECTED;
  bool ok = true;
  auto drop = [&](const std::string& path) {
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) ok = false;
  };
  drop(dataHome + "/" + kPackage);
  int count = 0;
  const DocumentType* types = DocumentTypes(&count);
  for (int i = 0; i < count; ++i) drop(dataHome + "/" + kIconFolder + "/" + IconName(types[i].icon) + ".png");
  drop(dataHome + "/applications/" + kOpenEntry);
  for (const VerbSet& s : kVerbSets) drop(dataHome + "/applications/" + s.entry);
  const std::string list = dataHome + "/applications/mimeapps.list";
  if (Exists(list)) {
    const std::string old = ReadFile(list), now = Defaults(old, false);
    if (now != old) ok = WriteAtomically(list, now) && ok;
  }
  return ok ? S_OK : E_FAIL;
}

}  // namespace shellhook

namespace {
// The module's own file.
std::string ModulePath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return {};
  char resolved[4096];
  return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string();
}
}  // namespace

HRESULT WINAPI DllRegisterServer() {
  const std::string module = ModulePath();
  if (module.empty()) return E_UNEXPECTED;
  const std::string home = shellhook::DataHome();
  const HRESULT hr = shellhook::RegisterTypes(module, home);
  if (hr == S_OK) shellhook::RefreshCaches(home);
  return hr;
}

HRESULT WINAPI DllUnregisterServer() {
  const std::string home = shellhook::DataHome();
  const HRESULT hr = shellhook::UnregisterTypes(home);
  shellhook::RefreshCaches(home);
  return hr;
}
