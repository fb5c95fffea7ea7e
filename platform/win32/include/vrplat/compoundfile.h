// The directory of a compound file, looked over before the compound-file library reads it: the
// library follows the directory's links (an entry's left and right siblings, a storage's first
// child) by calls, one inside another, so a directory whose links run deep would take the
// stack with them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "win32/types.h"

namespace vrplat {

// The most entries a compound file's directory may hold.
constexpr std::size_t kCompoundMaxEntries = 65536;
// The most links that may be followed one after another from the root entry (siblings and
// children alike): a storage whose many streams are chained one after another, as the library
// itself writes them, is still read.
constexpr int kCompoundMaxLinks = 16384;
// The most storages one inside another below the root.
constexpr int kCompoundMaxNesting = 256;

// Whether the bytes hold a compound file whose directory can be read within those bounds: its
// header, the sectors of its allocation table and of its directory within the bytes, its
// directory's entries reached from the root once each, as the library reaches them. False for
// anything else, which is then not given to the library; `pastBounds` (may be null) then tells
// whether it was a directory read whole that goes past the bounds.
VRPLATAPI bool CompoundDirectoryFits(const std::uint8_t* bytes, std::size_t size, bool* pastBounds = nullptr);

}  // namespace vrplat
