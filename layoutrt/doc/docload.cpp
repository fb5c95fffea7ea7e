// Opening documents by name: the extension lists of the document types, finding the file of a
// name (saved module before delivered module), and reading a plain document file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "internal.h"

namespace layoutrt {
namespace {
constexpr int kStackOverflow = 34820;
constexpr int kUnknownExtension = 33838;
constexpr int kNameTooLong = 33066;

// The extension list of a document type, split at semicolons and blanks.
std::vector<std::string> extensionsOf(int type) {
  char text[64];
  loadText(7030u + unsigned(type), text, sizeof text);
  std::vector<std::string> out;
  std::string word;
  for (const char* p = text;; ++p) {
    if (!*p || *p == ' ' || *p == ';') {
      if (!word.empty()) out.push_back(word);
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  return out;
}

const char* extensionPart(const char* name) {
  const char* dot = nullptr;
  for (const char* p = name; *p; ++p) {
    if (*p == '.') dot = p;
    if (*p == '\\' || *p == '/' || *p == ':') dot = nullptr;
  }
  return dot ? dot + 1 : "";
}

// The services library's stack check, asked once the stack has gone below its mark.
bool stackNearlyExhausted() {
  return reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0)) < stk_MIN && CheckStack() != 0;
}

void setNameAndType(UIManager* document, const char* name, const char* path, int type, bool delivered) {
  FMsetDocumentPath(document, name, path);
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  d->documentType = std::uint32_t(type);
  if (delivered) d->documentFlags |= kFMDelivered;
}
}  // namespace
}  // namespace layoutrt

namespace layoutrt {
UIManager* openByName(HWND owner, APInfo* app, const char* name, int kind, int type, const char* tableName);
}
using namespace layoutrt;

void FMextensionFromType(int type, int kind, char* text) {
  text[0] = 0;
  const std::vector<std::string> list = extensionsOf(type);
  if (kind == kFMRefused) {
    char all[64];
    loadText(7030u + unsigned(type), all, sizeof all);
    text[0] = all[0];
    text[1] = 0;
    return;
  }
  const std::size_t at = kind == kFMSavedModule ? 0 : kind == kFMDeliveredModule ? 1 : kind == kFMPlainFile ? 2 : 99;
  if (at < list.size()) std::strcpy(text, list[at].c_str());
}

int FMtypeFromExtension(const char* extension) {
  if (!extension || !*extension) return 0;
  const std::vector<std::string> forms = extensionsOf(1);
  for (std::size_t i = 0; i < forms.size() && i < 3; ++i)
    if (forms[i].size() > 0 && compareNoCase(forms[i].c_str() + 1, extension + 1) == 0 &&
        std::strlen(extension) == forms[i].size())
      return i == 0 ? kFMSavedModule : i == 1 ? kFMDeliveredModule : kFMPlainFile;
  return 0;
}

int FMfindDocumentFile(HWND owner, int type, const char* name, char* fullPath) {
  fullPath[0] = 0;
  char work[264], path[300] = {};
  std::strncpy(work, name, sizeof work - 1);
  work[sizeof work - 1] = 0;
  if (VNMfullPathname(AppGetDefaultSession(), work, path) != 0 || !path[0]) std::strcpy(path, work);
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::strcpy(fullPath, path);
    return FMtypeFromExtension(extensionPart(path));
  }
  // The folder's files named base.<extension>: the earliest entry of the type's list wins.
  const std::vector<std::string> list = extensionsOf(type);
  std::string base = path;
  if (!base.empty() && base.back() == '.') base.pop_back();
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((base + ".*").c_str(), &found);
  std::size_t best = 99;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const char* extension = extensionPart(found.cFileName);
      for (std::size_t i = 0; i < list.size() && i < best; ++i)
        if (compareNoCase(extension, list[i].c_str()) == 0) best = i;
    } while (best != 0 && FindNextFileA(find, &found));
    FindClose(find);
  }
  if (best >= list.size() || best > 2) return kFMNoFile;
  const std::string full = base + "." + list[best];
  std::strncpy(fullPath, full.c_str(), 259);
  fullPath[259] = 0;
  return best == 0 ? kFMSavedModule : best == 1 ? kFMDeliveredModule : kFMPlainFile;
}

UIManager* LoadForm(HWND owner, const char* name, int kind, int type, const char* tableName) {
  APInfo* app = HWNDtoAPInfo(owner);
  // The messages stay on the stack for the caller's bracket to show.
  if (app) OpenErrorStack(app);
  UIManager* d = openByName(owner, app, name, kind, type, tableName);
  if (app) CloseErrorStackNoShow(app, nullptr);
  return d;
}

namespace layoutrt {
UIManager* openByName(HWND owner, APInfo* app, const char* name, int kind, int type, const char* tableName) {
  if (stackNearlyExhausted()) {
    if (app) LogErrorStack(app, kStackOverflow, 1);
    return nullptr;
  }
  if (!name) return nullptr;
  char stripped[264] = {};
  VNMstripProject(owner, name, stripped);
  if (!stripped[0]) return nullptr;
  char path[300] = {};
  int found = kind;
  if (kind == kFMDetect) {
    found = FMfindDocumentFile(owner, type, stripped, path);
  } else {
    char work[264];
    std::strcpy(work, stripped);
    if (VNMfullPathname(AppGetDefaultSession(), work, path) == kNameTooLong) return nullptr;
    if (!path[0]) std::strcpy(path, work);
  }
  UIManager* document = nullptr;
  switch (found) {
    case kFMDetect:
      if (app) LogErrorStack(app, kUnknownExtension, 1);
      return nullptr;
    case kFMSavedModule:
    case kFMDeliveredModule:
      document = FMloadFromModule(owner, stripped, path, type, tableName, found);
      break;
    case kFMPlainFile: {
      BIOSTRUCT* s = nullptr;
      if (bioOpen(0, path, &s, BIO_READ)) return nullptr;
      document = FMreadStandardFile(owner, s, tableName);
      break;
    }
    case kFMNoFile: {
      char format[64], text[400];
      loadText(28210, format, sizeof format);
      std::snprintf(text, sizeof text, format[0] ? format : "%s", stripped);
      if (app) LogErrorStackString(app, kFMFileMissing, 1, text);
      return nullptr;
    }
    default: return nullptr;
  }
  if (document)
    setNameAndType(document, stripped, path, type, found == kFMDeliveredModule || kind == kFMDeliveredModule);
  return document;
}
}  // namespace layoutrt

int FMgetObjectClassNameFromType(int type, char* text, int size) {
  const unsigned ids[] = {0, 28311, 28312, 28313, 0, 28314};
  const unsigned id = (type >= 1 && type <= 5 && ids[type]) ? ids[type] : 28371;
  loadText(id, text, size);
  return id == 28371 ? kFMInternal : 0;
}
