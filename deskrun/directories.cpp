// The working and private directories: checking a directory the user names, and clearing the
// temporary tables that the engine and the desktop leave in the private directory.
#include "directories.h"
#include "textcase.h"

#include <cctype>
#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "regkeys.h"
#include "vrplat/hostpath.h"
#include "deskrun/settings.h"
#include "deskrun/startopts.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "win32/file.h"
#include "zqe/zqe.h"

namespace deskrun {

namespace {

// The fixed temporary tables are resource texts 14090 to 14107, the numbered families
// 14108 to 14112.
constexpr UINT kFirstTemporaryTable = 14090, kTemporaryTableCount = 18;
constexpr UINT kFirstNumberedFamily = 14108, kNumberedFamilyCount = 5;

std::vector<std::string> textsOf(UINT first, UINT count) {
  std::vector<std::string> out;
  for (UINT id = first; id < first + count; id++) {
    LPCSTR text = GetRCString(nullptr, id);
    if (text && *text) out.emplace_back(text);
  }
  return out;
}

std::string joined(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '\\') return directory + name;
  return directory + "\\" + name;
}

bool isFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void showProblem(bool report, UINT text) {
  if (report) Error(GetRCString(nullptr, text));
}

}  // namespace

bool IsNumberedTemporaryTable(const std::string& fileName) {
  std::string name = upper(fileName);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1), base = name.substr(0, dot);
  if (ext != "DB" && ext != "DBF") return false;
  const std::vector<std::string> families = textsOf(kFirstNumberedFamily, kNumberedFamilyCount);
  for (const std::string& familyName : families) {
    std::string prefix = upper(familyName);
    char remembered = 0;
    if (prefix.size() >= 6) {
      remembered = prefix.back();
      prefix.pop_back();
    }
    if (base.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = base.substr(prefix.size());
    if (remembered && !rest.empty() && rest[0] == remembered) rest.erase(0, 1);
    if (rest.empty()) continue;
    bool digits = true;
    for (char c : rest) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) return true;
  }
  return false;
}

void ClearPrivateTables(const std::string& directory, TemporaryFileRemover& remover) {
  if (directory.empty() || !DirExists(directory.c_str())) return;
  for (const std::string& base : textsOf(kFirstTemporaryTable, kTemporaryTableCount)) {
    std::string db = joined(directory, base + ".DB");
    if (isFile(db)) remover.DeleteTable(db, "VANDREL");
    std::string dbf = joined(directory, base + ".DBF");
    if (isFile(dbf)) remover.DeleteTable(dbf, "DBASE");
  }
  // One listing of the directory serves the families and the engine's work files.
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(joined(directory, "*.*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  for (const std::string& name : names) {
    if (name.find('\\') != std::string::npos || name.find('/') != std::string::npos) continue;
    std::string path = joined(directory, name);
    if (IsNumberedTemporaryTable(name)) {
      remover.DeleteTable(path, "VANDREL");
      continue;
    }
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : upper(name.substr(dot + 1));
    bool workFile = name.compare(0, 2, "__") == 0 || (ext.size() == 3 && ext.compare(1, 2, "TL") == 0);
    if (workFile && isFile(path)) remover.DeleteFile(path);
  }
}

void EngineFileRemover::DeleteTable(const std::string& path, const char* driverType) {
  hZqeDb db = 0;
  if (ZqeOpenDatabase("", "", 0, 0, "", 0, nullptr, nullptr, &db) != 0) return;
  ZqeDeleteTable(db, path.c_str(), driverType);
  ZqeCloseDatabase(&db);
}

void EngineFileRemover::DeleteFile(const std::string& path) { DeleteFileA(path.c_str()); }

bool CanWriteInDirectory(const std::string& directory) {
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  std::string probe = joined(directory, "WritTest.$Z$");
  HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  SetErrorMode(old);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  DeleteFileA(probe.c_str());
  return true;
}

int ValidateDirectoryText(VNMSession* session, std::string& text, bool report, HWND owner) {
  // A directory that is missing or badly formed is named in the path services' own message
  // when the problems are reported.
  HWND pathOwner = report ? owner : nullptr;
  while (!text.empty() && text[0] == ' ') text.erase(0, 1);
  if (text.empty()) return kDirectoryInvalid;
  char full[MAX_PATH + 1];
  if (text[0] == ':') {
    size_t second = text.find(':', 1);
    if (second == std::string::npos) return kDirectoryInvalid;
    std::string alias = text.substr(0, second + 1), rest = text.substr(second + 1);
    char path[MAX_PATH + 1] = {};
    if (!session || VNMisDBserver(session, alias.c_str()) || VNMgetDBpath(session, alias.c_str(), path) != 0) {
      showProblem(report, 14081);  // "Alias is server based."
      return kDirectoryInvalid;
    }
    std::string expanded = path;
    if (expanded.empty()) return kDirectoryInvalid;
    if (expanded.back() == '\\') expanded.pop_back();
    if (!rest.empty()) {
      std::string candidate = expanded + (rest[0] == '\\' ? "" : "\\") + rest + "\\";
      if (!ValidateDirectory(pathOwner, candidate.c_str(), full)) return kDirectoryInvalid;
      expanded = full;
      if (expanded.size() > 3 && expanded.back() == '\\') expanded.pop_back();
    }
    text = expanded;
    return kDirectoryCompleted;
  }
  if (text.size() <= 3) {
    bool drive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
                 (text.size() == 2 || text[2] == '\\');
    if (!drive) return kDirectoryInvalid;
    std::string root = text.substr(0, 2) + "\\";
    if (GetDriveTypeA(root.c_str()) < 2) {
      showProblem(report, 14077);  // "Drive is not mapped or does not exist."
      return kDirectoryInvalid;
    }
    if (!report) return kDirectoryValid;
    DWORD a, b, c, d;
    if (!GetDiskFreeSpaceA(root.c_str(), &a, &b, &c, &d)) {
      showProblem(report, 14076);  // "No disk in drive."
      return kDirectoryInvalid;
    }
    if (!CanWriteInDirectory(root)) {
      showProblem(report, 14078);  // "Cannot write to specified path."
      return kDirectoryInvalid;
    }
    return kDirectoryValid;
  }
  std::string withSlash = text.back() == '\\' ? text : text + "\\";
  if (!ValidateDirectory(pathOwner, withSlash.c_str(), full) || !DirExists(withSlash.c_str())) return kDirectoryInvalid;
  if (!EqualNoCase(full, withSlash)) {
    std::string completed = full;
    if (completed.size() > 3 && completed.back() == '\\') completed.pop_back();
    text = completed;
    return kDirectoryCompleted;
  }
  if (!report) return kDirectoryValid;
  if (!CanWriteInDirectory(text)) {
    showProblem(report, 14078);
    return kDirectoryInvalid;
  }
  return kDirectoryValid;
}

namespace {

bool usableDirectory(std::string& text) {
  if (text.empty()) return false;
  std::string withSlash = text.back() == '\\' ? text : text + "\\";
  char full[MAX_PATH + 1];
  if (!ValidateDirectory(nullptr, withSlash.c_str(), full) || !DirExists(full)) return false;
  text = full;
  if (text.size() > 3 && text.back() == '\\') text.pop_back();
  return true;
}

void tell(HWND owner, UINT text) { MessageBoxA(owner, GetRCString(nullptr, text), nullptr, MB_OK); }

}  // namespace

std::string RegistryDirectory(const char* which) {
  HKEY key = nullptr;
  std::string path = std::string(kConfigurationKey) + "\\" + which;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char buffer[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH - 1, type = 0;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(buffer) : std::string();
}

void ChooseStartDirectories(StartupOptions& o, HWND owner) {
  if (!o.engineConfigFile.empty() && !FileExists(o.engineConfigFile.c_str())) {
    o.engineConfigFile.clear();
    tell(owner, 14089);  // "ZQE config filename is invalid. Using default."
  }
  // A directory that nothing names (the first start of a user, before any was written back)
  // takes its default quietly; only one that is named and cannot be used is reported.
  std::string priv = o.privateDirectory.empty() ? RegistryDirectory("PrivDir") : o.privateDirectory;
  if (!usableDirectory(priv)) {
    if (!priv.empty()) tell(owner, 14086);
    priv.clear();
  }
  o.privateDirectory = priv;
  std::string work = o.workingDirectory.empty() ? RegistryDirectory("WorkDir") : o.workingDirectory;
  if (!usableDirectory(work)) {
    if (!work.empty()) tell(owner, 14087);
    work.clear();
  }
  o.workingDirectory = work;
}

std::string UserStartFolder() { return vrplat::DosPathOf(vrplat::SystemDriveRoot() + "/My Documents"); }

void CompleteStartDirectories(StartupOptions& o, const std::string& programFolder) {
  if (o.privateDirectory.empty()) {
    char temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(MAX_PATH, temp);
    std::string folder = n && n < MAX_PATH && DirExists(temp) ? std::string(temp) : programFolder;
    char name[MAX_PATH + 1] = {};
    // The system forms the name (no file is made); the folder is what comes before "\QQQ".
    if (GetTempFileNameA(folder.c_str(), "QQQ", 1, name)) {
      std::string formed = name;
      size_t cut = formed.rfind("\\QQQ");
      o.privateDirectory = cut == std::string::npos ? folder : formed.substr(0, cut);
    } else {
      o.privateDirectory = folder;
    }
    if (o.privateDirectory.size() > 3 && o.privateDirectory.back() == '\\') o.privateDirectory.pop_back();
  }
  if (o.workingDirectory.empty()) {
    std::string start = programFolder;
    usableDirectory(start);
    o.workingDirectory = start;
  }
}

void WriteDirectoriesBack(const StartupOptions& o) {
  if (o.keepDirectories) return;
  const std::pair<const char*, const std::string*> values[] = {{"WorkDir", &o.workingDirectory},
                                                               {"PrivDir", &o.privateDirectory}};
  for (const auto& [name, text] : values) {
    if (text->empty()) continue;
    HKEY key = nullptr;
    std::string path = std::string(kConfigurationKey) + "\\" + name;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      continue;
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                   static_cast<DWORD>(text->size() + 1));
    RegCloseKey(key);
  }
}

}  // namespace deskrun
