// Replacing compiled files safely: the new module file is written under a unique name in the
// target's folder and renamed over the target in one step, so the target is either its old self
// or the whole new file; a failure leaves the old file as it was.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "deskproto/documents.h"
#include "kelexec/module.h"

namespace kelexec {

namespace {

std::atomic<std::uint32_t> gRetry{0};

std::uint64_t stampOf(HANDLE h) {
  FILETIME written{};
  if (!GetFileTime(h, nullptr, nullptr, &written)) return 0;
  return std::uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime;
}

std::uint64_t stampOfPath(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  const std::uint64_t s = stampOf(h);
  CloseHandle(h);
  return s;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Reads the first byte and writes it back, which gives the file a new modification time.
bool touch(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char c = 0;
  DWORD n = 0;
  bool ok = ReadFile(h, &c, 1, &n, nullptr) && n == 1 && SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 &&
            WriteFile(h, &c, 1, &n, nullptr) && n == 1;
  CloseHandle(h);
  return ok;
}

}  // namespace

const char* kelCompiledExtension(int kind) {
  switch (kind) {
    case DOCKIND_REPORT: return "RTL";
    case DOCKIND_MAIL_MERGE: return "MTL";
    case DOCKIND_SCRIPT: return "STL";
    case DOCKIND_LIBRARY: return "LTL";
    default: return "FTL";
  }
}

int kelReplaceCompiledFile(kelDLL* module, const char* documentPath, const char* targetPath, bool force,
                           kelReplaceState& state) {
  if (!module || !targetPath || !*targetPath || !documentPath) return kErrModuleInternal;
  const std::string target = targetPath;
  // The target is held for exclusive use while the new file is made.
  bool created = false;
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    if (exists(target)) return kErrModuleOpen;
    held = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (held == INVALID_HANDLE_VALUE) return kErrModuleOpen;
    created = true;
  }
  std::string unique;
  auto fail = [&](int code) {
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (!unique.empty()) DeleteFileA(unique.c_str());
    if (created) DeleteFileA(target.c_str());
    return code;
  };
  // Somebody else wrote the compiled file since this document did.
  if (!created && !force && state.recordedStamp) {
    const std::uint64_t now = stampOf(held);
    if (!now) return fail(kErrModuleInternal);
    if (now != state.recordedStamp) return fail(kErrModuleReplaced);
  }
  // A unique name in the target's folder: "__Q", five hexadecimal digits, the target's extension.
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::size_t dot = target.find_last_of('.');
  const std::string ext = state.uniqueExtension && *state.uniqueExtension ? std::string(state.uniqueExtension)
                          : dot != std::string::npos && (slash == std::string::npos || dot > slash)
                              ? target.substr(dot + 1)
                              : std::string(kelCompiledExtension(0));
  for (int tries = 0;; ++tries) {
    if (tries > 255) return fail(kErrNoUniqueName);
    char name[16];
    std::snprintf(name, sizeof name, "__Q%05lX.", static_cast<unsigned long>((GetTickCount() + gRetry++) & 0xFFFFF));
    const std::string candidate = folder + name + ext;
    if (!exists(candidate)) {
      unique = candidate;
      break;
    }
  }
  if (const int rc = module->writeFile(documentPath, unique.c_str())) return fail(rc);
  // The new file must carry a time stamp other than the one recorded.
  std::uint64_t stamp = stampOfPath(unique);
  for (int tries = 0; stamp != 0 && stamp == state.recordedStamp; ++tries) {
    if (tries > 1000 || !touch(unique)) return fail(kErrModuleWrite);
    Sleep(1);
    stamp = stampOfPath(unique);
  }
  CloseHandle(held);
  held = INVALID_HANDLE_VALUE;
  if (!MoveFileExA(unique.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return fail(kErrModuleInternal);
  unique.clear();
  state.recordedStamp = stampOfPath(target);
  return 0;
}

}  // namespace kelexec
