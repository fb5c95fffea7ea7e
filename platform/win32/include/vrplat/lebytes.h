// Little-endian numbers in bytes: the one codec for every stored file, record, resource, byte
// code and message that keeps 16- and 32-bit numbers low byte first, whatever the host's order.
// Header only, with no part of the platform behind it, so a build-time generator can use it
// by linking nothing but the headers (winapi).
//
//   Get16/Get32/Get64 and Put16/Put32/Put64   read and write in place (the caller has checked
//                                 the room);
//   Append16/Append32             add to the end of a byte vector or string;
//   Writer, Reader                a record built or read field by field; the Reader reads a
//                                 record shorter than its layout as zero past its end.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vrplat::le {

namespace detail {
template <class T>
constexpr T Swapped(T v) {
  if constexpr (std::endian::native == std::endian::little) {
    return v;
  } else {
    T r = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) r = T(r << 8 | ((v >> (8 * i)) & 0xFF));
    return r;
  }
}
}  // namespace detail

inline std::uint16_t Get16(const void* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return detail::Swapped(v);
}
inline std::uint32_t Get32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return detail::Swapped(v);
}
inline std::uint64_t Get64(const void* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return detail::Swapped(v);
}
inline void Put16(void* p, std::uint16_t v) {
  v = detail::Swapped(v);
  std::memcpy(p, &v, 2);
}
inline void Put32(void* p, std::uint32_t v) {
  v = detail::Swapped(v);
  std::memcpy(p, &v, 4);
}
inline void Put64(void* p, std::uint64_t v) {
  v = detail::Swapped(v);
  std::memcpy(p, &v, 8);
}

// Bytes: a std::vector of bytes or a std::string.
template <class Bytes>
void Append16(Bytes& out, std::uint16_t v) {
  using B = typename Bytes::value_type;
  out.push_back(B(v & 0xFF));
  out.push_back(B(v >> 8));
}
template <class Bytes>
void Append32(Bytes& out, std::uint32_t v) {
  using B = typename Bytes::value_type;
  for (int i = 0; i < 4; i++) out.push_back(B((v >> (8 * i)) & 0xFF));
}

// A record written field by field.
class Writer {
 public:
  void U16(std::uint16_t v) { Append16(out_, v); }
  void U32(std::uint32_t v) { Append32(out_, v); }
  void Bytes(const void* p, std::size_t n) {
    const std::uint8_t* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// A record read field by field; what lies past its end reads as zero.
class Reader {
 public:
  Reader(const void* p, std::size_t n) : p_(static_cast<const std::uint8_t*>(p)), n_(p ? n : 0) {}
  std::uint16_t U16() {
    std::uint16_t v = 0;
    for (int i = 0; i < 2; i++) v = std::uint16_t(v | std::uint16_t(Byte()) << (8 * i));
    return v;
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= std::uint32_t(Byte()) << (8 * i);
    return v;
  }
  void Bytes(void* to, std::size_t n) {
    std::uint8_t* d = static_cast<std::uint8_t*>(to);
    for (std::size_t i = 0; i < n; i++) d[i] = Byte();
  }

 private:
  std::uint8_t Byte() { return at_ < n_ ? p_[at_++] : (at_++, std::uint8_t(0)); }
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t at_ = 0;
};

}  // namespace vrplat::le
