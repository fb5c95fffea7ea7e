// The directory of a compound file looked over before libgsf reads it. The header gives the
// sector size, the sectors of the allocation table (the first 109 in the header, the rest in the
// chain of extension sectors) and the first sector of the directory; the directory's sectors
// follow from the table. The entries are then reached from the root in the order libgsf reaches
// them (an entry, its left sibling's tree, its right sibling's tree, then a storage's children),
// each once, as a loop that counts the links libgsf would follow by calls.
#include <algorithm>
#include <cstring>
#include <vector>

#include "vrplat/compoundfile.h"
#include "vrplat/lebytes.h"

namespace vrplat {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE, kLastSector = 0xFFFFFFFA;
constexpr std::size_t kHeader = 512, kHeaderTable = 109, kEntry = 128;
constexpr std::uint8_t kStorage = 1, kStream = 2, kRoot = 5;

struct File {
  const std::uint8_t* bytes;
  std::size_t size;
  unsigned shift;
  std::size_t sector() const { return std::size_t(1) << shift; }
  // The bytes of sector n, or null when they are not all in the file.
  const std::uint8_t* at(std::uint32_t n) const {
    if (n > kLastSector) return nullptr;
    const std::size_t offset = (std::size_t(n) + 1) << shift;
    return offset <= size && size - offset >= sector() ? bytes + offset : nullptr;
  }
};

// The sectors of the allocation table, in order; false when a sector named is not in the file
// or the extension chain runs on.
bool TableSectors(const File& f, std::vector<std::uint32_t>* out) {
  const std::uint32_t count = le::Get32(f.bytes + 0x2C);
  const std::size_t perSector = f.sector() / 4;
  if (count > f.size / f.sector() + 1) return false;
  for (std::size_t i = 0; i < kHeaderTable && out->size() < count; ++i) out->push_back(le::Get32(f.bytes + 0x4C + i * 4));
  std::uint32_t next = le::Get32(f.bytes + 0x44);
  std::size_t hops = 0;
  while (out->size() < count) {
    const std::uint8_t* s = f.at(next);
    if (!s || ++hops > f.size / f.sector()) return false;
    for (std::size_t i = 0; i + 1 < perSector && out->size() < count; ++i) out->push_back(le::Get32(s + i * 4));
    next = le::Get32(s + (perSector - 1) * 4);
  }
  return true;
}

// The next sector of a chain, by the allocation table.
bool Next(const File& f, const std::vector<std::uint32_t>& table, std::uint32_t n, std::uint32_t* next) {
  const std::size_t perSector = f.sector() / 4;
  if (std::size_t(n) / perSector >= table.size()) return false;
  const std::uint8_t* s = f.at(table[std::size_t(n) / perSector]);
  if (!s) return false;
  *next = le::Get32(s + (std::size_t(n) % perSector) * 4);
  return true;
}

// The check itself; `past` is set when the directory read whole goes past the bounds.
bool DirectoryFits(const std::uint8_t* bytes, std::size_t size, bool* past) {
  static const std::uint8_t kMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (!bytes || size < kHeader || std::memcmp(bytes, kMagic, 8) != 0) return false;
  const unsigned shift = le::Get16(bytes + 0x1E);
  if (shift < 7 || shift > 20) return false;
  const File f{bytes, size, shift};
  std::vector<std::uint32_t> table;
  if (!TableSectors(f, &table)) return false;

  // The directory's sectors, gathered into one run of entries. A chain of more sectors than the
  // file holds has visited one twice: it loops, and would run on past any bound.
  std::vector<std::uint8_t> directory;
  const std::size_t most = kCompoundMaxEntries * kEntry;
  std::size_t hops = 0;
  for (std::uint32_t n = le::Get32(bytes + 0x30); n != kEndOfChain;) {
    const std::uint8_t* s = f.at(n);
    if (!s) return false;
    if (directory.size() >= most || ++hops > f.size / f.sector()) {  // more entries than are kept, or a loop
      *past = true;
      return false;
    }
    directory.insert(directory.end(), s, s + std::min(f.sector(), most - directory.size()));
    if (!Next(f, table, n, &n)) return false;
  }
  const std::size_t entries = directory.size() / kEntry;
  if (entries == 0 || directory[0x42] != kRoot) return false;

  // From the root, each entry once: the links followed to reach it, and the storages it lies in.
  struct Step {
    std::uint32_t entry;
    int links, nesting;
  };
  std::vector<bool> seen(entries, false);
  std::vector<Step> pending{{0, 0, 0}};
  while (!pending.empty()) {
    const Step s = pending.back();
    pending.pop_back();
    if (s.entry >= entries || seen[s.entry]) continue;
    if (s.links > kCompoundMaxLinks || s.nesting > kCompoundMaxNesting) {
      *past = true;
      return false;
    }
    seen[s.entry] = true;
    const std::uint8_t* e = directory.data() + std::size_t(s.entry) * kEntry;
    const std::uint8_t type = e[0x42];
    if (type != kStorage && type != kStream && type != kRoot) continue;
    const std::uint32_t left = le::Get32(e + 0x44), right = le::Get32(e + 0x48), child = le::Get32(e + 0x4C);
    // Taken last, first: the left sibling's tree, the right one's, then the children.
    if (type != kStream) pending.push_back({child, s.links + 1, s.nesting + 1});
    pending.push_back({right, s.links + 1, s.nesting});
    pending.push_back({left, s.links + 1, s.nesting});
  }
  return true;
}

}  // namespace

bool CompoundDirectoryFits(const std::uint8_t* bytes, std::size_t size, bool* pastBounds) {
  bool past = false;
  const bool fits = DirectoryFits(bytes, size, &past);
  if (pastBounds) *pastBounds = !fits && past;
  return fits;
}

}  // namespace vrplat
