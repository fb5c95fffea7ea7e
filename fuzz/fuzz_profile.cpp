// Fuzz target: profile (INI) files. The input after its first byte is the file, put in the
// system drive; it is read as the profile calls read it (section names, keys, values,
// numbers, whole sections, into buffers large and small). When bit 0 of the first byte is
// set, an entry is also written and removed again: what the file held before must read the
// same afterwards.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "win32/profile.h"

namespace {

const char kFile[] = "C:\\FUZZ.INI";
const char kSection[] = "Fuzz Written";
const char kKey[] = "Fuzz Key";

std::vector<std::string> List(const char* all, DWORD n) {
  std::vector<std::string> items;
  for (DWORD at = 0; at < n && all[at];) {
    std::string item(all + at);
    at += static_cast<DWORD>(item.size()) + 1;
    items.push_back(item);
  }
  return items;
}

// What the file says, as far as the first sections and keys go.
std::string Dump(bool small) {
  int smallSections = small ? 2 : 0;
  static char buffer[1 << 17];
  std::string out;
  DWORD n = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, kFile);
  std::vector<std::string> sections = List(buffer, n);
  if (sections.size() > 6) sections.resize(6);
  for (const std::string& section : sections) {
    out += "[" + section + "]\n";
    n = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer, sizeof buffer, kFile);
    std::vector<std::string> keys = List(buffer, n);
    if (keys.size() > 6) keys.resize(6);
    for (const std::string& key : keys) {
      n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "none", buffer, sizeof buffer, kFile);
      out += key + "=" + std::string(buffer, n) + "\n";
      out += std::to_string(GetPrivateProfileIntA(section.c_str(), key.c_str(), -7, kFile)) + "\n";
    }
    n = GetPrivateProfileSectionA(section.c_str(), buffer, sizeof buffer, kFile);
    out += std::to_string(n) + "\n";
    if (smallSections-- > 0) {
      for (DWORD size : {1u, 2u, 5u}) {
        char tiny[8];
        GetPrivateProfileSectionA(section.c_str(), tiny, size, kFile);
        GetPrivateProfileStringA(section.c_str(), nullptr, "", tiny, size, kFile);
        if (!keys.empty()) GetPrivateProfileStringA(section.c_str(), keys[0].c_str(), "", tiny, size, kFile);
        GetPrivateProfileSectionNamesA(tiny, size, kFile);
      }
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  std::string host;
  if (!vrplat::HostPathOf(kFile, host)) return 0;
  FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(bytes + 1, 1, size - 1, f);
  std::fclose(f);

  std::string before = Dump(true);
  if (bytes[0] & 1) {
    // The written section must be a new one (names compare without case).
    static char names[1 << 17];
    bool clash = false;
    for (std::string name : List(names, GetPrivateProfileSectionNamesA(names, sizeof names, kFile))) {
      for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      clash = clash || name.rfind("FUZZ", 0) == 0;
    }
    if (!clash) {
      if (!WritePrivateProfileStringA(kSection, kKey, "written", kFile)) __builtin_trap();
      char value[16];
      if (GetPrivateProfileStringA(kSection, kKey, "", value, sizeof value, kFile) != 7) __builtin_trap();
      if (!WritePrivateProfileStringA(kSection, nullptr, nullptr, kFile)) __builtin_trap();
      if (Dump(false) != before) __builtin_trap();
    }
  }
  std::remove(host.c_str());
  return 0;
}
