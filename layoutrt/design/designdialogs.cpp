// The file dialogs of design documents and the name functions around them.
#include "layoutrt/designdialogs.h"

#include <cstring>

#include "coresvc/fsselect.h"
#include "coresvc/pathutil.h"
#include "coresvc/strutil.h"
#include "layoutrt/layoutrt.h"

namespace {
constexpr int kLibraryFileType = 22;
constexpr std::size_t kPatternRoom = 260;

void copyName(char* to, const char* from, std::size_t room) {
  const std::size_t n = strnlen(from, room - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}
}  // namespace

void SelectApplicationAlias(FSINFO* record) {
  if (!record) return;
  HMODULE framework = LoadLibraryA("VdlFwApi.dll");
  if (!framework) return;
  using IsApplicationProc = int(WINAPI*)();
  auto isApplication = reinterpret_cast<IsApplicationProc>(GetProcAddress(framework, "IsApplication"));
  if (isApplication && isApplication()) {
    const LONG entry = FSfindPath(record, ":App:");
    if (entry >= 0) record->curPath = entry;
  }
  FreeLibrary(framework);
}

int SaveDesignDocumentDialog(HWND desktop, HWND owner, char* name, int designType) {
  if (!name) return 0;
  FSINFO* record = FScreateFSinfo(desktop, 6, 1, 0, 0);
  if (!record) return 0;
  const int fileType = FMdesignToFileType(designType);
  if (record->types) record->types[0] = fileType;
  record->curKind = 0;
  if (fileType == kLibraryFileType) SelectApplicationAlias(record);
  copyName(record->fileName, name, sizeof record->fileName);
  const int result = FSfileSave(owner, record);
  copyName(name, record->fileName, FS_NAME_MAX);
  FSdestroyFSinfo(record);
  return result > 0 && name[0] ? 1 : 0;
}

int DSGNgiveName(UIManager* document) {
  const FormMgr* f = document ? FMrecord(document) : nullptr;
  if (!f) return 0;
  const auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  if (d->fileName && *d->fileName) return 1;
  char name[FS_NAME_MAX] = {};
  if (f->title) copyName(name, f->title, sizeof name);
  HWND desktop = d->owner;
  if (!SaveDesignDocumentDialog(desktop, desktop, name, int(d->documentType ? d->documentType : DOCKIND_FORM)))
    return 0;
  FMsetDocumentPath(document, name, name);
  return 2;
}

int OpenDesignDocumentDialog(HWND window, char* name, char* output, int* kind) {
  return fcOpenDocumentDialog(window, name, output, kind);
}

int MatchFileNamePatterns(const char* path, const char* patterns) {
  if (!path || !patterns || std::strlen(patterns) >= kPatternRoom) return 0;
  char list[kPatternRoom];
  std::strcpy(list, patterns);
  const char* file = GetFileName(path);
  for (char* token = lstrtok(list, "; "); token; token = lstrtok(nullptr, "; "))
    if (WildcardMatch(file, token)) return 1;
  return 0;
}

void AppendDefaultExtension(char* path, std::size_t size, const char* extensions) {
  if (!path || !*path || !extensions) return;
  if (*GetExtension(path)) return;
  const std::size_t length = std::strlen(path);
  std::size_t word = 0;
  while (extensions[word] && extensions[word] != ' ') ++word;
  if (length + 1 + word >= size) return;
  path[length] = '.';
  std::memcpy(path + length + 1, extensions, word);
  path[length + 1 + word] = 0;
}
