// The application manager's feature call: the program asks it to make sure an installable
// feature (an expert, a converter) is present before it is used. Every feature of this
// installation is installed with the program, so a well-formed request is answered "present".
#include <windows.h>

#include <cstring>

#define FTMGAPI extern "C" __attribute__((visibility("default")))

namespace {
// The request record: its word, then three text fields, the feature's name second.
constexpr DWORD kRequestWord = 600;
constexpr size_t kNameAt = 133, kNameSize = 129;
constexpr LONG kPresent = 2, kBadRequest = 1;
}  // namespace

FTMGAPI LONG WINAPI AppMgrFeatureCB(LONG operation, LONG, const void* request, LONG) {
  if (operation != 0 || !request) return kBadRequest;
  const auto* bytes = static_cast<const unsigned char*>(request);
  DWORD word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if (word != kRequestWord) return kBadRequest;
  const char* name = reinterpret_cast<const char*>(bytes + kNameAt);
  const size_t length = strnlen(name, kNameSize);
  if (length == 0 || length == kNameSize) return kBadRequest;
  return kPresent;
}
