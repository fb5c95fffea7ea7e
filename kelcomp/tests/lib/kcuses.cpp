// An outside library for the compiler's tests of `Uses` blocks: a few procedures of C values.
// Declared names reach the library upper case (as the scanner folds them); KcCombine is also
// exported under its mixed-case name for a prototype's external name.
#include <cstdint>

#define KC_EXPORT extern "C" __attribute__((visibility("default")))

KC_EXPORT std::int32_t KCCOMBINE(std::int32_t a, std::int32_t b) { return a * 100 + b; }
KC_EXPORT std::int32_t KcCombine(std::int32_t a, std::int32_t b) { return a * 100 + b; }
KC_EXPORT std::int32_t KCNEXT(std::int32_t w) { return (w + 1) & 0xFFFF; }
KC_EXPORT double KCHALF(std::int32_t v) { return v / 2.0; }
namespace {
std::int32_t gStored = 0;
}
KC_EXPORT void KCSTORE(std::int32_t v) { gStored = v; }
KC_EXPORT std::int32_t KCSTORED() { return gStored; }
// One procedure per C result type, each answering from a CLONG argument.
KC_EXPORT std::uint16_t KCWORDOF(std::int32_t v) { return std::uint16_t(v); }
KC_EXPORT std::int32_t KCLONGOF(std::int32_t v) { return v; }
KC_EXPORT double KCDOUBLEOF(std::int32_t v) { return v + 0.25; }
KC_EXPORT long double KCLONGDOUBLEOF(std::int32_t v) { return (long double)v + 0.5L; }
KC_EXPORT std::int32_t KCHANDLEOF(std::int32_t v) { return v; }
