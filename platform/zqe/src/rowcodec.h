// The stored rows of a table's description that are kept as byte records in the table file
// (validity checks, referential-integrity rules, the field rights of a password): written
// and read field by field, each with its width, in little-endian byte order. The records
// keep the byte layout they have always had (a check 1219 bytes, a rule 373, field rights
// four bytes per field), so tables written before read back unchanged.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "vrplat/lebytes.h"
#include "zqe/zqe.h"

namespace zqe::rowcodec {

inline constexpr size_t kValCheckSize = 1219;
inline constexpr size_t kRefIntSize = 373;
inline constexpr size_t kFieldRightSize = 4;

using vrplat::le::Reader;  // reads a record shorter than its layout as zero past its end
using vrplat::le::Writer;

// The text of a fixed-size field of a record: up to its first NUL, at most the field's size.
inline std::string FieldText(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

inline std::vector<BYTE> EncodeValCheck(const ZqeValCheckDesc& d) {
  Writer w;
  w.U16(d.fieldNum);
  w.U16(d.required);
  w.U16(d.hasMin);
  w.U16(d.hasMax);
  w.U16(d.hasDefault);
  w.Bytes(d.minValue, sizeof d.minValue);
  w.Bytes(d.maxValue, sizeof d.maxValue);
  w.Bytes(d.defaultValue, sizeof d.defaultValue);
  w.Bytes(d.picture, sizeof d.picture);
  w.U32(d.lookupType);
  w.Bytes(d.lookupTable, sizeof d.lookupTable);
  return w.Take();
}

// The check a stored record holds; a short record reads as zero past its end.
inline ZqeValCheckDesc DecodeValCheck(const void* p, size_t n) {
  Reader r(p, n);
  ZqeValCheckDesc d;
  d.fieldNum = r.U16();
  d.required = r.U16();
  d.hasMin = r.U16();
  d.hasMax = r.U16();
  d.hasDefault = r.U16();
  r.Bytes(d.minValue, sizeof d.minValue);
  r.Bytes(d.maxValue, sizeof d.maxValue);
  r.Bytes(d.defaultValue, sizeof d.defaultValue);
  r.Bytes(d.picture, sizeof d.picture);
  d.lookupType = r.U32();
  r.Bytes(d.lookupTable, sizeof d.lookupTable);
  return d;
}

inline std::vector<BYTE> EncodeRefInt(const ZqeRefIntDesc& d) {
  Writer w;
  w.U16(d.number);
  w.Bytes(d.name, sizeof d.name);
  w.U32(d.kind);
  w.Bytes(d.otherTable, sizeof d.otherTable);
  w.U32(d.modifyRule);
  w.U32(d.deleteRule);
  w.U16(d.fieldCount);
  for (size_t k = 0; k < sizeof d.thisFields / sizeof(WORD); k++) w.U16(d.thisFields[k]);
  for (size_t k = 0; k < sizeof d.otherFields / sizeof(WORD); k++) w.U16(d.otherFields[k]);
  return w.Take();
}

inline ZqeRefIntDesc DecodeRefInt(const void* p, size_t n) {
  Reader r(p, n);
  ZqeRefIntDesc d;
  d.number = r.U16();
  r.Bytes(d.name, sizeof d.name);
  d.kind = r.U32();
  r.Bytes(d.otherTable, sizeof d.otherTable);
  d.modifyRule = r.U32();
  d.deleteRule = r.U32();
  d.fieldCount = r.U16();
  for (size_t k = 0; k < sizeof d.thisFields / sizeof(WORD); k++) d.thisFields[k] = r.U16();
  for (size_t k = 0; k < sizeof d.otherFields / sizeof(WORD); k++) d.otherFields[k] = r.U16();
  return d;
}

// Field rights: one 32-bit code per field, entry n-1 for field n.
inline std::vector<BYTE> EncodeFieldRights(const DWORD* codes, size_t count) {
  Writer w;
  for (size_t i = 0; i < count; i++) w.U32(codes[i]);
  return w.Take();
}
// The code of entry i of stored field rights; 0 (read and write) past their end.
inline DWORD FieldRightAt(const std::vector<BYTE>& stored, size_t i) {
  if ((i + 1) * kFieldRightSize > stored.size()) return 0;
  Reader r(stored.data() + i * kFieldRightSize, kFieldRightSize);
  return r.U32();
}

}  // namespace zqe::rowcodec
