// The configuration tree and its file. A node has a name, child nodes and at most 40
// named values; names and values are OEM text in memory. The file is UTF-8 text:
//
//   ; ZQE configuration
//   [DRIVERS\VANDREL\INIT]
//   LANGDRIVER=ANSI1252
//
// one section per node (empty nodes too) in tree order; control characters, '%' and (in
// names) '=', '[' and ']' are written as %HH. A file is replaced by writing
// a new one beside it and renaming it over the old, so a failed write loses nothing.
#include "config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "langdrv.h"
#include "settings.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"
#include "zqeinternal.h"

namespace zqe {

namespace {

constexpr size_t kMaxConfigValues = 40;
constexpr size_t kMaxValueLength = 127;
constexpr size_t kMaxName = 31;
constexpr size_t kValueSlot = 128;
constexpr size_t kMaxPath = 260;

struct ConfigNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::unique_ptr<ConfigNode>> children;
};

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const LangDriver* oem = FindDriver("ascii");
  for (size_t i = 0; i < a.size(); i++)
    if (DriverUpper(oem, BYTE(a[i])) != DriverUpper(oem, BYTE(b[i]))) return false;
  return true;
}

ConfigNode* ChildOf(ConfigNode& n, const std::string& name) {
  for (auto& c : n.children)
    if (SameName(c->name, name)) return c.get();
  return nullptr;
}

ConfigNode* Walk(ConfigNode& root, const std::vector<std::string>& segs, bool create) {
  ConfigNode* n = &root;
  for (auto& s : segs) {
    ConfigNode* c = ChildOf(*n, s);
    if (!c) {
      if (!create) return nullptr;
      n->children.push_back(std::make_unique<ConfigNode>());
      c = n->children.back().get();
      c->name = s;
    }
    n = c;
  }
  return n;
}

void SetValue(ConfigNode& n, const std::string& name, const std::string& value) {
  for (auto& v : n.values)
    if (SameName(v.first, name)) {
      v.second = value;
      return;
    }
  n.values.push_back({name, value});
}

// Splits "A\B\C" (a leading '\' allowed) into names; false for an empty path or name
// or a name too long.
bool SplitPath(const char* path, std::vector<std::string>& segs) {
  segs.clear();
  if (!path) return false;
  size_t len = strnlen(path, kMaxPath + 1);
  if (len > kMaxPath) return false;
  std::string p(path, len);
  size_t start = !p.empty() && p[0] == '\\' ? 1 : 0;
  while (start <= p.size()) {
    size_t end = p.find('\\', start);
    if (end == std::string::npos) end = p.size();
    std::string s = p.substr(start, end - start);
    if (s.empty() || s.size() > kMaxName) return false;
    segs.push_back(s);
    start = end + 1;
  }
  return !segs.empty();
}

std::string JoinPath(const std::vector<std::string>& segs) {
  std::string p;
  for (auto& s : segs) p += (p.empty() ? "" : "\\") + s;
  return p;
}

// ---- The file ---------------------------------------------------------------------------

std::string Escape(const std::string& oem, bool isName) {
  std::string out;
  for (unsigned char c : oem) {
    if (c < 0x20 || c == 0x7F || c == '%' || (isName && (c == '=' || c == '[' || c == ']'))) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return vrplat::OemToUtf8(out.data(), int(out.size()));
}

bool Unescape(const std::string& utf8, std::string& oem) {
  std::string s = vrplat::Utf8ToOem(utf8.data(), int(utf8.size()));
  oem.clear();
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] != '%') {
      oem += s[i];
    } else if (i + 2 < s.size() && std::isxdigit(BYTE(s[i + 1])) && std::isxdigit(BYTE(s[i + 2]))) {
      oem += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

void WriteNode(std::ostringstream& out, const ConfigNode& n, const std::string& path) {
  for (auto& c : n.children) {
    std::string p = path.empty() ? Escape(c->name, true) : path + "\\" + Escape(c->name, true);
    out << "[" << p << "]\n";
    for (auto& v : c->values) out << Escape(v.first, true) << "=" << Escape(v.second, false) << "\n";
    WriteNode(out, *c, p);
  }
}

ZqeResult WriteFile(const std::string& host, const ConfigNode& root) {
  std::ostringstream out;
  out << "; ZQE configuration\n";
  WriteNode(out, root, "");
  std::string text = out.str();
  size_t slash = host.find_last_of('/');
  if (slash != std::string::npos && slash > 0) mkdir(host.substr(0, slash).c_str(), 0700);
  std::string tmp = host + ".new";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ZQE_CFGCANNOTWRITE;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == text.size() && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), host.c_str()) != 0) {
    unlink(tmp.c_str());
    return ZQE_CFGCANNOTWRITE;
  }
  return ZQE_OK;
}

// Reads a file into a tree: ZQE_NOCONFIGFILE when it cannot be read or is damaged.
ZqeResult ReadFile(const std::string& host, ConfigNode& root) {
  std::ifstream in(host, std::ios::binary);
  if (!in) return ZQE_NOCONFIGFILE;
  ConfigNode tree;
  ConfigNode* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return ZQE_NOCONFIGFILE;
      std::string raw = line.substr(1, line.size() - 2);
      std::vector<std::string> segs;
      size_t start = 0;
      for (;;) {
        size_t end = raw.find('\\', start);
        std::string part = raw.substr(start, end == std::string::npos ? std::string::npos : end - start), name;
        if (!Unescape(part, name) || name.empty() || name.size() > kMaxName || name.find('\\') != std::string::npos)
          return ZQE_NOCONFIGFILE;
        segs.push_back(name);
        if (end == std::string::npos) break;
        start = end + 1;
      }
      current = Walk(tree, segs, true);
      continue;
    }
    size_t eq = line.find('=');
    std::string name, value;
    if (!current || eq == std::string::npos || !Unescape(line.substr(0, eq), name) ||
        !Unescape(line.substr(eq + 1), value) || name.empty() || name.size() > kMaxName ||
        value.size() > kMaxValueLength)
      return ZQE_NOCONFIGFILE;
    SetValue(*current, name, value);
    if (current->values.size() > kMaxConfigValues) return ZQE_NOCONFIGFILE;
  }
  if (in.bad()) return ZQE_NOCONFIGFILE;
  root = std::move(tree);
  return ZQE_OK;
}

void DefaultTree(ConfigNode& root) {
  root = ConfigNode{};
  std::string home = vrplat::AnsiToOem(vrplat::DosPathOf(vrplat::VandrelHome()).c_str());
  ConfigNode* sys = Walk(root, {"SYSTEM", "INIT"}, true);
  SetValue(*sys, "VERSION", "1.0");
  SetValue(*sys, "LANGDRIVER", kAnsiDriver);
  SetValue(*sys, "LOCAL SHARE", "FALSE");
  SetValue(*sys, "MINBUFSIZE", "128");
  SetValue(*sys, "MAXBUFSIZE", "2048");
  SetValue(*sys, "DEFAULT DRIVER", "VANDREL");
  ConfigNode* native = Walk(root, {"DRIVERS", "VANDREL", "INIT"}, true);
  SetValue(*native, "TYPE", "FILE");
  SetValue(*native, "LANGDRIVER", kAnsiDriver);
  SetValue(*native, "NET DIR", home);
  ConfigNode* dbase = Walk(root, {"DRIVERS", "DBASE", "INIT"}, true);
  SetValue(*dbase, "TYPE", "FILE");
  SetValue(*dbase, "LANGDRIVER", "ascii");
  Walk(root, {"DATABASES"}, true);
}

// ---- The state ----------------------------------------------------------------------------

struct OpenFile {
  std::string host;
  ConfigNode root;
};

struct ChildWalk {
  std::vector<std::string> names;
  size_t next = 0;
};

struct ConfigState {
  std::mutex lock;
  bool loaded = false;
  std::string file;                        // host path of the file in use
  bool damaged = false;                    // the file in use is damaged: kept as it is, never written
  std::string reported;                    // the damaged file reported last
  ConfigNode active;                             // the persistent configuration
  std::map<hZqeSes, ConfigNode> sessionAliases;  // project aliases: a DATABASES tree per session
  WORD mode = ZQE_CFGMODE_ALL;
  DWORD nextHandle = 0x43460001;
  std::map<hZqeCfg, OpenFile> files;
  std::map<std::pair<hZqeCfg, hZqeSes>, ChildWalk> walks;
};

ConfigState& ConfigS() {
  static ConfigState* s = new ConfigState;
  return *s;
}

std::string DefaultFile() { return vrplat::VandrelHome() + "/zqe.cfg"; }

ZqeResult LoadLocked(const std::string& host) {
  ConfigState& s = ConfigS();
  s.file = host;
  s.loaded = true;
  s.damaged = false;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    DefaultTree(s.active);
    return ZQE_OK;
  }
  ConfigNode tree;
  ZqeResult rc = ReadFile(host, tree);
  if (rc != ZQE_OK) {
    // The user's file stays as it is: the defaults serve reads, and no save replaces it.
    DefaultTree(s.active);
    s.damaged = true;
    if (s.reported != host) {
      std::fprintf(stderr,
                   "engine: the configuration file %s is damaged or cannot be read; it is left as it is "
                   "and not written until it is repaired or removed\n",
                   host.c_str());
      s.reported = host;
    }
    return rc;
  }
  s.damaged = false;
  s.active = std::move(tree);
  return ZQE_OK;
}

// A damaged configuration file in use is never written over.
bool WritesDamagedFile(const std::string& host) {
  if (!ConfigS().damaged) return false;
  char a[4096], b[4096];
  std::string x = realpath(host.c_str(), a) ? std::string(a) : host;
  std::string y = realpath(ConfigS().file.c_str(), b) ? std::string(b) : ConfigS().file;
  return x == y;
}

void EnsureLoaded() {
  if (!ConfigS().loaded) LoadLocked(DefaultFile());
}

bool IsDatabases(const std::vector<std::string>& segs) { return !segs.empty() && SameName(segs[0], "DATABASES"); }

// Where a path of the active configuration lives under the configuration mode.
struct Place {
  ConfigNode* root = nullptr;  // the tree that holds (or would hold) the node
  ConfigNode* node = nullptr;  // the node, null when missing
};

Place Locate(hZqeCfg cfg, hZqeSes ses, const std::vector<std::string>& segs) {
  ConfigState& s = ConfigS();
  if (cfg) {
    auto it = s.files.find(cfg);
    if (it == s.files.end()) return {};
    return {&it->second.root, Walk(it->second.root, segs, false)};
  }
  if (!IsDatabases(segs) || !(s.mode & ZQE_CFGMODE_SESSION)) return {&s.active, Walk(s.active, segs, false)};
  ConfigNode& project = s.sessionAliases[ses];
  Walk(project, {"DATABASES"}, true);  // the session always has the node
  ConfigNode* found = Walk(project, segs, false);
  if (!(s.mode & ZQE_CFGMODE_PERSISTENT)) return {&project, found};
  // Both kinds: an alias of the session hides a persistent one of the same name; new
  // aliases are persistent.
  if (found && segs.size() > 1) return {&project, found};
  return {&s.active, Walk(s.active, segs, false)};
}

bool ValidHandle(hZqeCfg cfg) { return !cfg || ConfigS().files.count(cfg); }

// Reads the values a caller passes (count descriptors and the value block).
ZqeResult TakeValues(WORD count, const ZqeFieldDesc* descs, const BYTE* values,
                     std::vector<std::pair<std::string, std::string>>& out) {
  out.clear();
  if (count > kMaxConfigValues) return ZQE_INVALIDCFGPARAM;
  if (count && (!descs || !values)) return ZQE_INVALIDPARAM;
  for (WORD i = 0; i < count; i++) {
    ZqeFieldDesc d;
    std::memcpy(&d, &descs[i], sizeof d);
    std::string name(d.name, strnlen(d.name, sizeof d.name));
    std::string value(reinterpret_cast<const char*>(values) + d.offset,
                      strnlen(reinterpret_cast<const char*>(values) + d.offset, d.length));
    if (name.empty() || name.size() > kMaxName || value.size() > kMaxValueLength) return ZQE_INVALIDCFGPARAM;
    out.push_back({name, value});
  }
  return ZQE_OK;
}

ZqeResult SetNodeValues(hZqeCfg cfg, const char* path, WORD count, const ZqeFieldDesc* descs, const BYTE* values,
                        bool add) {
  hZqeSes ses = CurrentSession();
  std::vector<std::string> segs;
  if (!SplitPath(path, segs)) return Report(ZQE_INVALIDCFGPARAM, path ? path : "");
  std::vector<std::pair<std::string, std::string>> given;
  if (ZqeResult rc = TakeValues(count, descs, values, given)) return Report(rc, path);
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  if (!ValidHandle(cfg)) return Report(ZQE_INVALIDHNDL, "");
  Place p = Locate(cfg, ses, segs);
  if (add) {
    if (p.node) return Report(ZQE_NAMENOTUNIQUE, path);
    if (!p.root) return Report(ZQE_INVALIDHNDL, "");
    p.node = Walk(*p.root, segs, true);
  } else if (!p.node) {
    return Report(ZQE_OBJNOTFOUND, path);
  }
  ConfigNode merged = ConfigNode{};
  merged.values = p.node->values;
  for (auto& v : given) SetValue(merged, v.first, v.second);
  if (merged.values.size() > kMaxConfigValues) return Report(ZQE_INVALIDCFGPARAM, path);
  p.node->values = std::move(merged.values);
  return Report(ZQE_OK, "");
}

}  // namespace

hZqeSes CurrentSession() {
  hZqeSes ses = 0;
  WORD code = LastErrorCode();
  std::string context = LastErrorContext();
  if (ZqeGetCurrentSession(&ses) != ZQE_OK) ses = 0;
  Report(code, context);  // asking must not change the error state of the caller
  return ses;
}

ZqeResult StartConfiguration(const char* configFile) {
  std::string host = DefaultFile();
  if (configFile && *configFile) {
    std::string ansi = vrplat::OemToAnsi(configFile);
    if (!vrplat::HostPathOf(ansi.c_str(), host)) return ZQE_NOCONFIGFILE;
  }
  std::lock_guard<std::mutex> g(ConfigS().lock);
  return LoadLocked(host);
}

void StopConfiguration() {
  std::lock_guard<std::mutex> g(ConfigS().lock);
  ConfigState& s = ConfigS();
  s.loaded = false;
  s.active = ConfigNode{};
  s.sessionAliases.clear();
  s.files.clear();
  s.walks.clear();
  s.mode = ZQE_CFGMODE_ALL;
}

void DropSessionState(hZqeSes session) {
  DropSessionSettings(session);
  std::lock_guard<std::mutex> g(ConfigS().lock);
  ConfigS().sessionAliases.erase(session);
  for (auto it = ConfigS().walks.begin(); it != ConfigS().walks.end();)
    it = it->first.second == session ? ConfigS().walks.erase(it) : std::next(it);
}

std::string ConfigFilePath() {
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  return ConfigS().file;
}

std::string ConfigValue(const char* path, const char* name) {
  std::vector<std::string> segs;
  if (!SplitPath(path, segs) || !name) return "";
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  ConfigNode* n = Walk(ConfigS().active, segs, false);
  if (n)
    for (auto& v : n->values)
      if (SameName(v.first, name)) return v.second;
  return "";
}

std::string SystemLangDriverName() {
  std::string n = ConfigValue("SYSTEM\\INIT", "LANGDRIVER");
  return n.empty() ? kAnsiDriver : n;
}

std::string NativeLangDriverName() {
  std::string n = ConfigValue("DRIVERS\\VANDREL\\INIT", "LANGDRIVER");
  return n.empty() ? kAnsiDriver : n;
}

WORD ConfigMode() {
  std::lock_guard<std::mutex> g(ConfigS().lock);
  return ConfigS().mode;
}

void SetConfigMode(WORD mode) {
  std::lock_guard<std::mutex> g(ConfigS().lock);
  ConfigS().mode = mode;
}

bool ResolveAlias(const char* name, std::string& type, std::string& path) {
  if (!name || !*name || strnlen(name, kMaxName + 1) > kMaxName || std::strchr(name, '\\')) return false;
  hZqeSes ses = CurrentSession();
  std::vector<std::string> segs{"DATABASES", name, "DB INFO"};
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  ConfigNode* n = nullptr;
  auto it = ConfigS().sessionAliases.find(ses);
  if (it != ConfigS().sessionAliases.end()) n = Walk(it->second, segs, false);
  if (!n) n = Walk(ConfigS().active, segs, false);
  if (!n) return false;
  type.clear();
  path.clear();
  for (auto& v : n->values) {
    if (SameName(v.first, "TYPE")) type = v.second;
    if (SameName(v.first, "PATH")) path = vrplat::OemToAnsi(v.second.c_str());
  }
  return true;
}

std::vector<std::string> AliasNames() {
  hZqeSes ses = CurrentSession();
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  std::vector<std::string> names;
  auto add = [&](ConfigNode* databases) {
    if (!databases) return;
    for (auto& c : databases->children) {
      bool seen = false;
      for (auto& n : names) seen = seen || SameName(n, c->name);
      if (!seen) names.push_back(c->name);
    }
  };
  auto it = ConfigS().sessionAliases.find(ses);
  if (it != ConfigS().sessionAliases.end()) add(Walk(it->second, {"DATABASES"}, false));
  add(Walk(ConfigS().active, {"DATABASES"}, false));
  return names;
}

bool NodeValues(const char* path, std::vector<std::pair<std::string, std::string>>& values) {
  values.clear();
  std::vector<std::string> segs;
  if (!SplitPath(path, segs)) return false;
  hZqeSes ses = CurrentSession();
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  ConfigNode* n = nullptr;
  auto it = ConfigS().sessionAliases.find(ses);
  if (IsDatabases(segs) && it != ConfigS().sessionAliases.end()) n = Walk(it->second, segs, false);
  if (!n) n = Walk(ConfigS().active, segs, false);
  if (!n) return false;
  values = n->values;
  return true;
}

const char* ConfigErrorText(WORD code) {
  switch (code) {
    case ZQE_LDNOTFOUND: return "Language driver not found.";
    case ZQE_NOCONFIGFILE: return "Cannot read the configuration file.";
    case ZQE_CFGCANNOTWRITE: return "Cannot write the configuration file.";
    case ZQE_CFGMULTIFILE: return "Different configuration file already in use.";
    case ZQE_NAMENOTUNIQUE: return "Name not unique in this context.";
    case ZQE_INVALIDLANGDRV: return "Invalid language driver.";
    case ZQE_INVALIDCFGPARAM: return "Invalid configuration parameter.";
    case ZQE_NOTSUPPORTED: return "Capability not supported.";
    case ZQE_BUFTOOSMALL: return "Buffer too small.";
    default: return nullptr;
  }
}

}  // namespace zqe

using namespace zqe;

ZQEAPI ZqeOpenConfigFile(const char* fileName, WORD mode, hZqeCfg* cfg) {
  if (!cfg) return Report(ZQE_INVALIDPARAM, "");
  *cfg = 0;
  if (!fileName || !*fileName || mode > ZQE_CFG_WRITE) return Report(ZQE_INVALIDPARAM, "");
  std::string host;
  if (!vrplat::HostPathOf(vrplat::OemToAnsi(fileName).c_str(), host)) return Report(ZQE_NOCONFIGFILE, fileName);
  OpenFile f;
  f.host = host;
  if (mode == ZQE_CFG_READ) {
    if (ZqeResult rc = ReadFile(host, f.root)) return Report(rc, fileName);
  }
  std::lock_guard<std::mutex> g(ConfigS().lock);
  hZqeCfg h = ConfigS().nextHandle++;
  ConfigS().files[h] = std::move(f);
  *cfg = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCloseConfigFile(hZqeCfg* cfg, WORD save) {
  if (!cfg) return Report(ZQE_INVALIDPARAM, "");
  std::unique_lock<std::mutex> g(ConfigS().lock);
  auto it = ConfigS().files.find(*cfg);
  if (!*cfg || it == ConfigS().files.end()) return Report(ZQE_INVALIDHNDL, "");
  ZqeResult rc = !save                                ? ZqeResult(ZQE_OK)
                 : WritesDamagedFile(it->second.host) ? ZqeResult(ZQE_CFGCANNOTWRITE)
                                                      : WriteFile(it->second.host, it->second.root);
  std::string host = it->second.host;
  for (auto w = ConfigS().walks.begin(); w != ConfigS().walks.end();)
    w = w->first.first == *cfg ? ConfigS().walks.erase(w) : std::next(w);
  ConfigS().files.erase(it);
  *cfg = 0;
  return Report(rc, rc ? host : "");
}

ZQEAPI ZqeSaveConfigFile(hZqeCfg cfg, const char* fileName, WORD overwrite) {
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  if (!ValidHandle(cfg)) return Report(ZQE_INVALIDHNDL, "");
  const ConfigNode& root = cfg ? ConfigS().files[cfg].root : ConfigS().active;
  std::string host = cfg ? ConfigS().files[cfg].host : ConfigS().file;
  if (fileName && *fileName && !vrplat::HostPathOf(vrplat::OemToAnsi(fileName).c_str(), host))
    return Report(ZQE_CFGCANNOTWRITE, fileName);
  struct stat st;
  bool same = host == (cfg ? ConfigS().files[cfg].host : ConfigS().file);
  if (!overwrite && !same && stat(host.c_str(), &st) == 0) return Report(ZQE_FILEEXISTS, fileName);
  if (WritesDamagedFile(host)) return Report(ZQE_CFGCANNOTWRITE, host);
  ZqeResult rc = WriteFile(host, root);
  return Report(rc, rc ? host : "");
}

ZQEAPI ZqeCfgBuildPath(hZqeCfg cfg, const char* name1, const char* name2, const char* name3, char* path) {
  if (!path) return Report(ZQE_INVALIDPARAM, "");
  path[0] = 0;
  {
    std::lock_guard<std::mutex> g(ConfigS().lock);
    if (!ValidHandle(cfg)) return Report(ZQE_INVALIDHNDL, "");
  }
  std::vector<std::string> segs;
  for (const char* n : {name1, name2, name3}) {
    if (!n || !*n) continue;
    size_t len = strnlen(n, kMaxName + 1);
    if (len > kMaxName || std::memchr(n, '\\', len)) return Report(ZQE_INVALIDCFGPARAM, n);
    segs.push_back(n);
  }
  if (segs.empty()) return Report(ZQE_INVALIDCFGPARAM, "");
  std::string p = JoinPath(segs);
  std::memcpy(path, p.c_str(), p.size() + 1);  // at most 3 * 32 bytes
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCfgPosition(hZqeCfg cfg, const char* path) {
  hZqeSes ses = CurrentSession();
  std::vector<std::string> segs;
  if (!SplitPath(path, segs)) return Report(ZQE_INVALIDCFGPARAM, path ? path : "");
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  if (!ValidHandle(cfg)) return Report(ZQE_INVALIDHNDL, "");
  Place p = Locate(cfg, ses, segs);
  if (!p.node) return Report(ZQE_OBJNOTFOUND, path);
  ChildWalk w;
  for (auto& c : p.node->children) w.names.push_back(c->name);
  // With both kinds of aliases, the DATABASES node shows the session's, then the
  // persistent ones.
  if (!cfg && segs.size() == 1 && IsDatabases(segs) && (ConfigS().mode & ZQE_CFGMODE_ALL) == ZQE_CFGMODE_ALL) {
    std::vector<std::string> names;
    if (ConfigNode* project = Walk(ConfigS().sessionAliases[ses], segs, false))
      for (auto& c : project->children) names.push_back(c->name);
    for (auto& n : w.names) {
      bool seen = false;
      for (auto& m : names) seen = seen || SameName(n, m);
      if (!seen) names.push_back(n);
    }
    w.names = std::move(names);
  }
  ConfigS().walks[{cfg, cfg ? 0 : ses}] = std::move(w);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCfgNextChild(hZqeCfg cfg, char* name) {
  hZqeSes ses = CurrentSession();
  if (!name) return Report(ZQE_INVALIDPARAM, "");
  name[0] = 0;
  std::lock_guard<std::mutex> g(ConfigS().lock);
  if (!ValidHandle(cfg)) return Report(ZQE_INVALIDHNDL, "");
  auto it = ConfigS().walks.find({cfg, cfg ? 0 : ses});
  if (it == ConfigS().walks.end() || it->second.next >= it->second.names.size()) return Report(ZQE_EOF, "");
  const std::string& n = it->second.names[it->second.next++];
  std::memcpy(name, n.c_str(), n.size() + 1);  // names hold at most 31 bytes
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCfgGetValues(hZqeCfg cfg, const char* path, WORD* count, ZqeFieldDesc* descs, BYTE* values) {
  hZqeSes ses = CurrentSession();
  if (!count) return Report(ZQE_INVALIDPARAM, "");
  *count = 0;
  std::vector<std::string> segs;
  if (!SplitPath(path, segs)) return Report(ZQE_INVALIDCFGPARAM, path ? path : "");
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  if (!ValidHandle(cfg)) return Report(ZQE_INVALIDHNDL, "");
  Place p = Locate(cfg, ses, segs);
  if (!p.node) return Report(ZQE_OBJNOTFOUND, path);
  size_t n = std::min(p.node->values.size(), kMaxConfigValues);
  for (size_t i = 0; i < n && descs && values; i++) {
    const auto& v = p.node->values[i];
    ZqeFieldDesc d;
    std::memset(&d, 0, sizeof d);
    d.fieldNum = WORD(i + 1);
    std::memcpy(d.name, v.first.data(), std::min(v.first.size(), kMaxName));
    d.type = ZQE_FLD_ALPHA;
    d.units1 = SHORT(kMaxValueLength);
    d.offset = WORD(i * kValueSlot);
    d.length = WORD(kValueSlot);
    std::memcpy(&descs[i], &d, sizeof d);
    std::memset(values + i * kValueSlot, 0, kValueSlot);
    std::memcpy(values + i * kValueSlot, v.second.data(), std::min(v.second.size(), kMaxValueLength));
  }
  *count = WORD(n);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCfgAddNode(hZqeCfg cfg, const char* path, WORD count, const ZqeFieldDesc* descs, const BYTE* values) {
  return SetNodeValues(cfg, path, count, descs, values, true);
}

ZQEAPI ZqeCfgModifyNode(hZqeCfg cfg, const char* path, WORD count, const ZqeFieldDesc* descs, const BYTE* values) {
  return SetNodeValues(cfg, path, count, descs, values, false);
}

ZQEAPI ZqeCfgDropNode(hZqeCfg cfg, const char* path) {
  hZqeSes ses = CurrentSession();
  std::vector<std::string> segs;
  if (!SplitPath(path, segs)) return Report(ZQE_INVALIDCFGPARAM, path ? path : "");
  std::lock_guard<std::mutex> g(ConfigS().lock);
  EnsureLoaded();
  if (!ValidHandle(cfg)) return Report(ZQE_INVALIDHNDL, "");
  Place p = Locate(cfg, ses, segs);
  if (!p.node || !p.root) return Report(ZQE_OBJNOTFOUND, path);
  std::vector<std::string> parentSegs(segs.begin(), segs.end() - 1);
  ConfigNode* parent = parentSegs.empty() ? p.root : Walk(*p.root, parentSegs, false);
  if (!parent) return Report(ZQE_OBJNOTFOUND, path);
  auto& kids = parent->children;
  for (auto it = kids.begin(); it != kids.end(); ++it)
    if (it->get() == p.node) {
      kids.erase(it);
      return Report(ZQE_OK, "");
    }
  return Report(ZQE_OBJNOTFOUND, path);
}
