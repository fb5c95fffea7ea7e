// Reading and writing the desktop state: the window's placement, the windows that were open and
// the settings sections, from the registry and the two desktop settings files.
#include "deskrun/deskstate.h"

#include <cstdio>
#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/startup.h"
#include "regkeys.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/sysinfo.h"
#include "win32/user.h"

namespace deskrun {

namespace {

// Loads the desktop's state from the registry, then from the desktop settings file, then from the
// file in the Windows directory, and writes part of it back to the registry. Section names decide
// what a line means: SectionKind sorts them, and the readers hand each line to the window, folder,
// placement or settings code. Settings go to store 0 from the desktop settings file and to store 1
// from the other two sources, and only store 1 is saved. A placement taken from the desktop
// settings file sets placementFromFile, which keeps the save from writing a placement to the
// registry.
constexpr size_t kLineMax = 1024;
constexpr UINT kTextWindows = 14007, kTextFolder = 14008, kTextDesktop = 14009;

std::string resourceText(UINT id, const char* fallback) {
  const char* text = GetRCString(nullptr, id);
  return text && *text ? std::string(text) : std::string(fallback);
}

// Drops every byte below 32, tabs and carriage returns included, so "a<tab>b" becomes "ab". The
// cast keeps bytes from 128 up, which would be negative as a signed char.
std::string withoutControls(const std::string& line) {
  std::string out;
  for (char c : line)
    if (static_cast<unsigned char>(c) >= 32) out += c;
  return out;
}

// The file's bytes; empty when it cannot be read.
bool readFile(const std::string& path, std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return true;
}

// A missing project or a missing setting answers false, so what the property governs stays on
// until it is set to "False" in so many letters, in either case.
bool propertyIsFalse(DesktopRecord& d, const char* key) {
  if (!d.project) return false;
  std::optional<std::string> v = d.project->settings().Get("Properties", key);
  return v && EqualNoCase(*v, "False");
}

// A window line: the module that owns the window reopens it.
void restoreWindow(DesktopRecord& d, const std::string& line, LPCSTR valueName) {
  // The RestoreDesktop property is asked for each line, so it has to be in the settings before the
  // window lines are reached.
  if ((d.options && d.options->cleanDesktop) || propertyIsFalse(d, "RestoreDesktop") || !d.modules) return;
  std::string library;
  SavedWindowRecord record{};
  if (!ParseWindowLine(line, library, record)) return;
  record.valueName = valueName;
  for (const ModuleRecord& m : d.modules->records) {
    // Only the file name is compared. Without a folder find_last_of gives npos, and npos + 1 wraps
    // to 0, which keeps the whole name.
    std::string file = m.name.substr(m.name.find_last_of("\\/") + 1);
    if (!m.entry || !EqualNoCase(file, library)) continue;
    auto window = reinterpret_cast<HWND>(m.entry(d.window, 10, 0, reinterpret_cast<LPARAM>(&record)));
    // The first module with a matching name and an entry settles the line; if it gives no window,
    // no further module is tried.
    if (!window || !IsWindow(window)) return;
    // A zoomed or iconic window is restored first, so that the move sets its normal rectangle; the
    // saved state is applied after that. With both flags set, maximising comes last and wins.
    if (IsZoomed(window) || IsIconic(window)) ShowWindow(window, SW_RESTORE);
    MoveWindow(window, record.left, record.top, record.width, record.height, TRUE);
    if (record.minimised) ShowWindow(window, SW_MINIMIZE);
    if (record.maximised) ShowWindow(window, SW_MAXIMIZE);
    ShowWindow(window, SW_SHOW);
    return;
  }
}

// A "Folder" line of the D file: the name ends at the first blank where the text before it
// names an existing file or a server path.
void addFolderItem(DesktopRecord& d, const std::string& line) {
  if (!d.project) return;
  // Names may hold blanks, so longer and longer beginnings are tried. For "C:\My Files\a.db 3 0 10
  // 20" the first try is "C:\My"; if that does not exist, "C:\My Files\a.db" is next, and the four
  // numbers are read from the blank after it.
  for (size_t blank = line.find(' '); blank != std::string::npos; blank = line.find(' ', blank + 1)) {
    std::string name = line.substr(0, blank);
    char full[MAX_PATH * 2] = {0};
    std::string copy = name;
    bool exists = false;
    if (d.session && VNMisServerPath(d.session, name.c_str())) {
      exists = true;
    } else if (copy.size() < MAX_PATH && d.session && VNMfullPathname(d.session, copy.data(), full) == 0) {
      exists = GetFileAttributesA(full) != INVALID_FILE_ATTRIBUTES;
    } else {
      // Reached without a session, with a name of MAX_PATH or more, or when the session cannot
      // expand the name; the name is then looked up as it stands.
      exists = GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    if (!exists) continue;
    ProjCatItem item{};
    LONG kind = 0, word = 0, x = -1, y = -1;
    // The first existing beginning is final: if four numbers do not follow it, the line is dropped
    // and no longer name is tried.
    if (std::sscanf(line.c_str() + blank, "%d %d %d %d", &kind, &word, &x, &y) != 4) return;
    // The name must leave room for its terminator in the item's fixed array.
    if (name.size() >= sizeof item.name) return;
    std::memcpy(item.name, name.c_str(), name.size() + 1);
    item.positionFlag = 1;
    item.fileObject = kind;
    item.mark = word;
    item.x = x;
    item.y = y;
    d.project->AddItem(item);
    return;
  }
}

void readSettingsFile(DesktopRecord& d, const std::string& path, bool workingStore, bool restoreWindows,
                      bool& placementFromFile) {
  std::string text;
  if (!readFile(path, text)) return;
  SettingsFileSink sink;
  // Selector 0 keeps the desktop file's settings out of store 1, the one SaveDesktopState writes
  // to the registry.
  int selector = workingStore ? 0 : 1;
  sink.pair = [&](const std::string& section, const std::string& key, const std::string& value) {
    if (d.project) d.project->settings().Put(section.c_str(), key.c_str(), value.c_str(), selector);
  };
  sink.placement = [&](const std::string& line) {
    DesktopPlacement p;
    // In the desktop settings file the first valid placement line sets the flag, and later ones
    // are passed over.
    if (placementFromFile || !ParsePlacementLine(line, p)) return;
    ApplyPlacement(d, p, workingStore);
    if (workingStore) placementFromFile = true;
  };
  sink.window = [&](const std::string& line) {
    (void)restoreWindows;
    restoreWindow(d, line, nullptr);
  };
  // For the other file the folder callback stays unset, and ReadSettingsText skips such lines.
  if (workingStore) sink.folder = [&](const std::string& line) { addFolderItem(d, line); };
  ReadSettingsText(text, sink);
}

// Registry sizes normally count the terminator; going through c_str() cuts the text at its first
// null, so the four bytes "1 2" and a null give a text of length 3.
std::string valueText(const BYTE* data, DWORD size) {
  std::string s(reinterpret_cast<const char*>(data), size);
  return s.c_str();
}

void loadRegistry(DesktopRecord& d, bool restoreWindows) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  auto readSection = [&](const std::string& name) {
    int kind = SectionKind(name);
    // Unnamed sections and folder sections are not read from the registry; folder items come from
    // the desktop settings file alone.
    if (kind == 0 || kind == 2) return;
    HKEY sub;
    if (RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; i++) {
      char valueName[260];
      DWORD nameSize = sizeof valueName, type = 0;
      BYTE data[1100];
      DWORD dataSize = sizeof data - 1;
      if (RegEnumValueA(sub, i, valueName, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
      if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
      std::string value = valueText(data, dataSize);
      if (kind == 4) {
        // The key's default value has an empty name and cannot serve as a setting.
        if (d.project && valueName[0]) d.project->settings().Put(name.c_str(), valueName, value.c_str(), 1);
      } else if (kind == 3) {
        DesktopPlacement p;
        if (!value.empty() && !d.placementFromFile && ParsePlacementLine(value, p)) ApplyPlacement(d, p, false);
      } else if (kind == 1 && !value.empty()) {
        restoreWindow(d, value, valueName);
      }
    }
    RegCloseKey(sub);
  };
  readSection("History");
  for (DWORD i = 0;; i++) {
    char name[260];
    if (RegEnumKeyA(key, i, name, sizeof name) != ERROR_SUCCESS) break;
    int kind = SectionKind(name);
    // The window section is left for last and History has been read above, so neither is read
    // twice.
    if (kind == 1 || EqualNoCase(name, "History")) continue;
    if (kind == 3 && !restoreWindows) continue;
    readSection(name);
  }
  // Windows come after all other sections because restoreWindow asks the "Properties" settings for
  // RestoreDesktop, which the loop above may just have loaded.
  if (restoreWindows) readSection(resourceText(kTextWindows, "Windows"));
  RegCloseKey(key);
}

// Writes just the two listed settings of a section. The subkey is created at the first match, so a
// section with neither of them leaves no empty key behind.
void writeKey(HKEY parent, const std::string& section, const SettingsSection& s) {
  const char* const kept[] = {"SystemFont", "DisableHyperlinks"};
  HKEY sub = nullptr;
  for (const char* name : kept) {
    for (const auto& [k, v] : s.pairs) {
      if (!EqualNoCase(k, name)) continue;
      if (!sub && RegCreateKeyA(parent, section.c_str(), &sub) != ERROR_SUCCESS) return;
      RegSetValueExA(sub, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
    }
  }
  if (sub) RegCloseKey(sub);
}

}  // namespace

// Kinds: 1 window lines, 2 folder lines, 3 placement, 4 ordinary key and value settings, 0 no
// section. The three special names come from the resources, with English fallbacks, and are
// compared without regard to case.
int SectionKind(const std::string& name) {
  if (name.empty()) return 0;
  if (EqualNoCase(name, resourceText(kTextWindows, "Windows"))) return 1;
  if (EqualNoCase(name, resourceText(kTextFolder, "Folder"))) return 2;
  if (EqualNoCase(name, resourceText(kTextDesktop, "Desktop"))) return 3;
  return 4;
}

// All six numbers must be there, else `p` is left untouched. "10 20 800 600 0 1" gives a window of
// 800 by 600 at 10, 20 with the maximised flag set.
bool ParsePlacementLine(const std::string& line, DesktopPlacement& p) {
  int left, top, width, height, minimised, maximised;
  if (std::sscanf(line.c_str(), "%d %d %d %d %d %d", &left, &top, &width, &height, &minimised, &maximised) != 6)
    return false;
  p.left = left;
  p.top = top;
  p.width = width;
  p.height = height;
  p.minimised = minimised;
  p.maximised = maximised;
  return true;
}

// The library name ends at the first white space, and the last two fields are hexadecimal: "1f"
// gives 31. The width of 1024 in the format leaves one byte of `name` for the terminator.
bool ParseWindowLine(const std::string& line, std::string& library, SavedWindowRecord& r) {
  char name[1025];
  int left, top, width, height, minimised, maximised;
  unsigned long w1, w2;
  if (std::sscanf(line.c_str(), "%1024s %d %d %d %d %d %d %lx %lx", name, &left, &top, &width, &height, &minimised,
                  &maximised, &w1, &w2) != 9)
    return false;
  library = name;
  // The record points into the caller's `library` string, which must outlive the record and stay
  // unchanged while it is used.
  r.library = library.c_str();
  r.left = left;
  r.top = top;
  r.width = width;
  r.height = height;
  r.minimised = minimised;
  r.maximised = maximised;
  r.word1 = static_cast<DWORD>(w1);
  r.word2 = static_cast<DWORD>(w2);
  return true;
}

// Splits at the first '=', so "Path = a=b" gives the key "Path" and the value "a=b". Blanks are
// trimmed from the key's end and the value's start only. An empty value is accepted, an empty key
// is not.
bool ParseKeyLine(const std::string& line, std::string& key, std::string& value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = line.substr(0, eq);
  while (!key.empty() && (key.back() == ' ' || static_cast<unsigned char>(key.back()) < 32)) key.pop_back();
  if (key.empty()) return false;
  size_t start = line.find_first_not_of(" \t\r\n", eq + 1);
  value = start == std::string::npos ? std::string() : line.substr(start);
  return true;
}

void ReadSettingsText(const std::string& text, const SettingsFileSink& sink) {
  std::string section;
  int kind = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string whole = text.substr(pos, end - pos);
    pos = end + 1;
    // A line longer than the reader takes is read as several.
    for (size_t part = 0; part < whole.size() || (part == 0 && whole.empty()); part += kLineMax) {
      // Pieces hold at most 1024 bytes: a line of 2500 is handled as 1024, 1024 and 452, each
      // judged as a line of its own.
      std::string raw = whole.substr(part, kLineMax);
      size_t first = raw.find_first_not_of(" \t\r");
      // A header may be indented, and text after its ']' is ignored. Without a ']' the piece is
      // treated as an ordinary line of the current section.
      if (first != std::string::npos && raw[first] == '[') {
        size_t close = raw.find(']', first + 1);
        if (close != std::string::npos) {
          section = raw.substr(first + 1, close - first - 1);
          kind = SectionKind(section);
          continue;
        }
      }
      // Lines before the first header, or under an empty "[]", belong to no section and are
      // dropped.
      if (kind == 0) continue;
      std::string line = withoutControls(raw);
      if (line.empty()) continue;
      if (kind == 4) {
        std::string key, value;
        if (sink.pair && ParseKeyLine(line, key, value)) sink.pair(section, key, value);
      } else if (kind == 3) {
        if (sink.placement) sink.placement(line);
      } else if (kind == 1) {
        if (sink.window) sink.window(line);
      } else if (kind == 2) {
        if (sink.folder) sink.folder(line);
      }
      if (whole.empty()) break;
    }
  }
}

void ApplyPlacement(DesktopRecord& d, const DesktopPlacement& p, bool fromFile) {
  d.placement.left = p.left;
  d.placement.top = p.top;
  d.placement.width = p.width;
  d.placement.height = p.height;
  // The flags are stored as 0 because the window is placed in its normal state; a maximised line
  // acts through showCommand below.
  d.placement.minimised = 0;
  d.placement.maximised = 0;
  if (d.window && IsWindow(d.window)) {
    if (IsZoomed(d.window) || IsIconic(d.window)) ShowWindow(d.window, SW_RESTORE);
    SetWindowPos(d.window, nullptr, p.left, p.top, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The move above tracked the placement; keep the line's numbers.
    d.placement.left = p.left;
    d.placement.top = p.top;
    d.placement.width = p.width;
    d.placement.height = p.height;
  }
  // Only a normal or default start is turned into a maximised one; another show command, such as a
  // minimised start, is kept.
  if (d.options && (d.options->showCommand == SW_SHOWNORMAL || d.options->showCommand == SW_SHOWDEFAULT) && p.maximised)
    d.options->showCommand = SW_SHOWMAXIMIZED;
  if (fromFile) d.placementFromFile = true;
}

// The order gives precedence: a placement in the desktop settings file replaces the registry's,
// and one in the Windows directory's file counts only when the desktop settings file gave none.
void LoadDesktopState(DesktopRecord& d, bool restoreWindows) {
  d.placementFromFile = false;
  loadRegistry(d, restoreWindows);
  bool fromFile = false;
  if (d.options && !d.options->desktopSettingsFile.empty()) {
    std::string name = d.options->desktopSettingsFile;
    char full[MAX_PATH * 2] = {0};
    std::string path = name;
    if (name.size() < MAX_PATH && d.session && VNMfullPathname(d.session, name.data(), full) == 0) path = full;
    readSettingsFile(d, path, true, restoreWindows, fromFile);
  }
  if (d.options && !d.options->windowsSettingsFile.empty()) {
    char windows[MAX_PATH] = {0};
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string path = std::string(windows) + "\\" + d.options->windowsSettingsFile;
    // A true value makes the reader skip the second file's placement lines.
    bool ignorePlacement = fromFile;
    readSettingsFile(d, path, false, restoreWindows, ignorePlacement);
  }
}

void SaveDesktopState(DesktopRecord& d, bool withPlacement, bool forced) {
  // SaveOnExit set to "False" holds back the placement only, and `forced` overrides it; the
  // settings below are written in either case.
  if (withPlacement && !forced && propertyIsFalse(d, "SaveOnExit")) withPlacement = false;
  if (withPlacement && !d.placementFromFile) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      // Deleting the key first clears out its old values before the single unnamed one is written.
      RegDeleteKeyA(key, "Desktop");
      RegCloseKey(key);
    }
    std::string path = std::string(kDesktopKey) + "\\Desktop";
    if (RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key) == ERROR_SUCCESS) {
      // Six numbers of up to 11 characters, five blanks and the terminator take 72 bytes at most.
      // The order is the one ParsePlacementLine reads.
      char line[96];
      std::snprintf(line, sizeof line, "%d %d %d %d %d %d", d.placement.left, d.placement.top, d.placement.width,
                    d.placement.height, d.placement.minimised, d.placement.maximised);
      RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(line),
                     static_cast<DWORD>(std::strlen(line) + 1));
      RegCloseKey(key);
    }
  }
  if (!d.project) return;
  HKEY settings;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kDesktopKey, &settings) != ERROR_SUCCESS) return;
  for (const SettingsSection& s : d.project->settings().store(1)) writeKey(settings, s.name, s);
  RegCloseKey(settings);
}

void SaveDesktopStateOnce(DesktopRecord& d) {
  if (d.saved) return;
  // Set before the save, so a call that arrives during it returns at once.
  d.saved = true;
  SaveDesktopState(d, true, false);
}

}  // namespace deskrun
