// The resource block: what the resource compiler writes and the kernel's resource functions
// read. It depends on nothing but fixed-width integers, so the compiler, which runs during the
// build, needs no part of the Windows substitute.
#pragma once
#include <cstdint>

namespace vrplat::resblock {

// Layout (little-endian):
//   header (16 bytes): magic "VRES", WORD version, WORD header size, DWORD entry count,
//     DWORD block size;
//   directory: entry count entries of 20 bytes, sorted by (type, name, language):
//     DWORD type, DWORD name, WORD language, WORD reserved, DWORD offset, DWORD size;
//     a type or name below 0x10000 is a number; with bit 31 set the low bits are the
//     block offset of a name (WORD length in UTF-16 units, then the units, upper case);
//     numbers sort before names, names by their UTF-16 units;
//   names and payloads, each at an offset that is a multiple of 4.
constexpr std::uint8_t kMagic[4] = {'V', 'R', 'E', 'S'};
constexpr std::uint16_t kVersion = 1;
constexpr std::uint32_t kHeaderSize = 16;
constexpr std::uint32_t kEntrySize = 20;
constexpr std::uint32_t kNameFlag = 0x80000000u;

}  // namespace vrplat::resblock
