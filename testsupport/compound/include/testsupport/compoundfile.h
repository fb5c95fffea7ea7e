// Compound files made byte by byte for the readers' tests, without the compound-file library
// (whose own writer could not make the directories these tests need): a root and a chain of
// storages, each the only child of the one before, the last holding one stream when a name is
// given. Sectors of 512 bytes; the allocation table's sectors come first, then the directory,
// then the stream's bytes. `storages` up to some 500 000.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::uint8_t> NestedCompoundFile(std::size_t storages, const char* stream = nullptr,
                                                    const std::string& bytes = std::string()) {
  constexpr std::size_t kSector = 512, kPerSector = kSector / 4;
  constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kTableSector = 0xFFFFFFFD, kNone = 0xFFFFFFFF;
  auto put16 = [](std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
  };
  auto put32 = [](std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
  };
  const std::size_t entries = 1 + storages + (stream ? 1 : 0);
  const std::size_t directory = (entries * 128 + kSector - 1) / kSector;
  // A stream of 4096 bytes and more lies in sectors of its own (a smaller one would need the
  // small-block stream): it is padded to that.
  const std::size_t streamBytes = stream ? (bytes.size() < 4096 ? 4096 : bytes.size()) : 0;
  const std::size_t data = (streamBytes + kSector - 1) / kSector;
  std::size_t table = 1;
  while (table * kPerSector < table + directory + data) ++table;
  std::vector<std::uint8_t> out(kSector * (1 + table + directory + data), 0);

  std::uint8_t* h = out.data();
  static const std::uint8_t kMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(h, kMagic, 8);
  put16(h + 0x18, 0x3E);
  put16(h + 0x1A, 3);
  put16(h + 0x1C, 0xFFFE);
  put16(h + 0x1E, 9);
  put16(h + 0x20, 6);
  put32(h + 0x2C, std::uint32_t(table));
  put32(h + 0x30, std::uint32_t(table));
  put32(h + 0x38, 4096);
  put32(h + 0x3C, kEnd);
  put32(h + 0x44, kEnd);
  for (std::size_t i = 0; i < 109; ++i) put32(h + 0x4C + i * 4, i < table ? std::uint32_t(i) : kFree);
  // The table: its own sectors, the directory's chain, the stream's chain.
  auto entry = [&](std::size_t sector, std::uint32_t value) {
    put32(out.data() + kSector * (1 + sector / kPerSector) + (sector % kPerSector) * 4, value);
  };
  for (std::size_t s = 0; s < table * kPerSector; ++s) entry(s, kFree);
  for (std::size_t s = 0; s < table; ++s) entry(s, kTableSector);
  for (std::size_t s = 0; s < directory; ++s)
    entry(table + s, s + 1 < directory ? std::uint32_t(table + s + 1) : kEnd);
  for (std::size_t s = 0; s < data; ++s)
    entry(table + directory + s, s + 1 < data ? std::uint32_t(table + directory + s + 1) : kEnd);
  // The directory: the root, the storages one in another, the stream in the last.
  auto name = [&](std::uint8_t* e, const std::string& text) {
    for (std::size_t i = 0; i < text.size() && i < 31; ++i) put16(e + 2 * i, std::uint8_t(text[i]));
    put16(e + 0x40, std::uint32_t(2 * (text.size() < 31 ? text.size() : 31) + 2));
  };
  std::uint8_t* dir = out.data() + kSector * (1 + table);
  for (std::size_t i = 0; i < directory * kSector / 128; ++i) {
    std::uint8_t* e = dir + i * 128;
    put32(e + 0x44, kNone);
    put32(e + 0x48, kNone);
    put32(e + 0x4C, kNone);
  }
  for (std::size_t i = 0; i < entries; ++i) {
    std::uint8_t* e = dir + i * 128;
    const bool isStream = stream && i + 1 == entries;
    name(e, i == 0 ? std::string("Root Entry") : isStream ? std::string(stream) : "S" + std::to_string(i));
    e[0x42] = i == 0 ? 5 : isStream ? 2 : 1;
    e[0x43] = 1;
    if (i + 1 < entries) put32(e + 0x4C, std::uint32_t(i + 1));
    put32(e + 0x74, isStream ? std::uint32_t(table + directory) : kEnd);
    put32(e + 0x78, isStream ? std::uint32_t(streamBytes) : 0);
  }
  if (stream && !bytes.empty()) std::memcpy(out.data() + kSector * (1 + table + directory), bytes.data(), bytes.size());
  return out;
}

}  // namespace testsupport
