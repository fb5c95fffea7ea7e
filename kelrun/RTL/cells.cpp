// The executor's links of the value layer: string constants of the running module and the ring
// of mapped blocks that gives values outside the executor's areas their cells.
#include "kelrun/RTL/cells.h"

#include <cstring>
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"

namespace {
kelStringConstLoader gLoader = nullptr;
kelAreaMapper gMap = nullptr;
kelAreaUnmapper gUnmap = nullptr;

struct Mapping {
    const unsigned char* base = nullptr;
    std::uint32_t size = 0;
    std::uint32_t cell = 0;
};
Mapping gRing[kelReferenceAreas];
int gNext = 0;

void drop(Mapping& m) {
    if (m.cell && gUnmap) gUnmap(m.cell);
    m = Mapping{};
}
}  // namespace

void kelSetStringConstLoader(kelStringConstLoader loader) { gLoader = loader; }

int kelLoadStringConst(std::uint32_t id, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!buffer || size <= 0 || id == 0 || !gLoader || gLoader(id, buffer, size) < 0) {
        if (buffer && size > 0) buffer[0] = '\0';
        kelTFError1(34818, __FILE__, __LINE__);
    }
    return 1;
}

void kelSetAreaMapper(kelAreaMapper map, kelAreaUnmapper unmap) {
    for (Mapping& m : gRing) drop(m);
    gMap = map;
    gUnmap = unmap;
}

std::uint32_t kelReferenceCell(void* base, std::uint32_t size, const void* at) {
    const auto* b = static_cast<const unsigned char*>(base);
    const auto* p = static_cast<const unsigned char*>(at);
    if (!b || p < b || p >= b + size) kelTFError1(34818, __FILE__, __LINE__);
    for (const Mapping& m : gRing)
        if (m.cell && m.base == b && m.size >= size) return m.cell + std::uint32_t(p - b);
    if (!gMap) {
        kelScriptError e{136, kelErrNotAvailableYet};
        e.text = "A reference to an element outside the executor";
        kelRaise(e);
    }
    Mapping& slot = gRing[gNext];
    gNext = (gNext + 1) % kelReferenceAreas;
    drop(slot);
    const std::uint32_t cell = gMap(base, size, true);
    if (!cell) kelTFError1(34818, __FILE__, __LINE__);
    slot = Mapping{b, size, cell};
    return cell + std::uint32_t(p - b);
}

void kelForgetReferenceCells(const void* p, std::size_t size) {
    const auto* q = static_cast<const unsigned char*>(p);
    for (Mapping& m : gRing)
        if (m.cell && m.base >= q && m.base < q + size) drop(m);
}
