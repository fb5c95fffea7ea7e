// Fuzz target: messages of the mail inbox. The input after its first byte is a stored message;
// it is read as the mail library reads it (bit 0 of the first byte: the envelope alone). Every
// attachment name it gives must become a plain file name of the attachments' folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailstore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool envelope = (data[0] & 1) != 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  vrmapi::Incoming m;
  if (!vrmapi::ParseMessage(bytes, !envelope, &m)) return 0;
  for (const vrmapi::Incoming::Part& p : m.files) {
    const std::string name = vrmapi::SafeFileName(p.name);
    if (name.empty() || name[0] == '.' || name.find_first_of("/\\:") != std::string::npos) std::abort();
    for (char c : name)
      if (static_cast<unsigned char>(c) < 0x20) std::abort();
  }
  return 0;
}
