// Tables made for a test straight through the engine: fields, indexes and rows of texts. Shared
// by the tests of every library that works on tables (a header only; the caller links the
// engine).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zqe/zqe.h"

namespace testsupport {

inline ZqeFieldDesc ZqeField(const char* name, WORD type, SHORT units = 0, WORD subType = 0) {
  ZqeFieldDesc f;
  std::memset(&f, 0, sizeof f);
  std::strncpy(f.name, name, sizeof f.name - 1);
  f.type = type;
  f.units1 = units;
  f.subType = subType;
  return f;
}

// An index on key fields (1-based numbers, in key order); an empty name is the primary index
// (unique and maintained).
struct ZqeIndexSpec {
  std::string name;
  std::vector<WORD> keys;
  bool unique = false;
  bool caseInsensitive = false;
};

// Creates a table of the driver type ("VANDREL", "DBASE") and fills it with rows of texts: text
// fields take them as written, whole-number fields their decimal value, floating fields their
// number and logical fields "1" or "0"; an empty text leaves a field blank. Referential-integrity
// rules may be given. ZQE_OK, or the first failing engine code.
inline ZqeResult MakeZqeTableOfType(hZqeDb db, const char* type, const char* name,
                                    const std::vector<ZqeFieldDesc>& fields, const std::vector<ZqeIndexSpec>& indexes,
                                    const std::vector<std::vector<std::string>>& rows = {},
                                    const std::vector<ZqeRefIntDesc>& refInts = {}) {
  std::vector<ZqeIndexDesc> ix(indexes.size());
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    ZqeIndexDesc& d = ix[i];
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.name, indexes[i].name.c_str(), sizeof d.name - 1);
    d.primary = indexes[i].name.empty() ? 1 : 0;
    d.unique = d.primary || indexes[i].unique ? 1 : 0;
    d.maintained = 1;
    d.caseInsensitive = indexes[i].caseInsensitive ? 1 : 0;
    d.keyFieldCount = WORD(indexes[i].keys.size());
    for (std::size_t k = 0; k < indexes[i].keys.size() && k < 16; ++k) d.keyFields[k] = indexes[i].keys[k];
  }
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strncpy(b.tableName, name, sizeof b.tableName - 1);
  std::strncpy(b.tableType, type, sizeof b.tableType - 1);
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = WORD(ix.size());
  b.indexes = ix.empty() ? nullptr : ix.data();
  b.refIntCount = WORD(refInts.size());
  b.refInts = refInts.empty() ? nullptr : refInts.data();
  ZqeResult r = ZqeCreateTable(db, 1, &b);
  if (r != ZQE_OK || rows.empty()) return r;
  hZqeCur c = 0;
  r = ZqeOpenTable(db, name, type, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c);
  if (r != ZQE_OK) return r;
  ZqeCursorProps p;
  r = ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(r == ZQE_OK ? p.recBufSize : 1);
  // The rows go in batches, each one transaction, instead of one commit (and its locks and
  // writes) a row; the records before a failing row are kept as without batches.
  constexpr std::size_t kRowsABatch = 20000;
  for (std::size_t row = 0; r == ZQE_OK && row < rows.size(); ++row) {
    if (row % kRowsABatch == 0) {
      if (row) r = ZqeEndBatch(c);
      if (r == ZQE_OK) r = ZqeBeginBatch(c);
      if (r != ZQE_OK) break;
    }
    r = ZqeInitRecord(c, rec.data());
    for (std::size_t i = 0; r == ZQE_OK && i < rows[row].size() && i < fields.size(); ++i) {
      const std::string& text = rows[row][i];
      if (text.empty()) continue;
      const WORD n = WORD(i + 1);
      switch (fields[i].type) {
        case ZQE_FLD_ALPHA: r = ZqePutField(c, n, rec.data(), text.c_str()); break;
        case ZQE_FLD_SHORT:
        case ZQE_FLD_LOGICAL: {
          SHORT v = SHORT(std::atol(text.c_str()));
          r = ZqePutField(c, n, rec.data(), &v);
          break;
        }
        case ZQE_FLD_NUMBER: {
          double v = std::atof(text.c_str());
          r = ZqePutField(c, n, rec.data(), &v);
          break;
        }
        default: {
          LONG v = std::atol(text.c_str());
          r = ZqePutField(c, n, rec.data(), &v);
          break;
        }
      }
    }
    if (r == ZQE_OK) r = ZqeInsertRecord(c, 0, rec.data());
  }
  const ZqeResult ended = ZqeEndBatch(c);
  if (r == ZQE_OK) r = ended;
  ZqeCloseCursor(&c);
  return r;
}

// A native table, as MakeZqeTableOfType makes it.
inline ZqeResult MakeZqeTable(hZqeDb db, const char* name, const std::vector<ZqeFieldDesc>& fields,
                              const std::vector<ZqeIndexSpec>& indexes,
                              const std::vector<std::vector<std::string>>& rows = {},
                              const std::vector<ZqeRefIntDesc>& refInts = {}) {
  return MakeZqeTableOfType(db, "VANDREL", name, fields, indexes, rows, refInts);
}

// The records of a table as texts, one a record, its fields joined by "|": Alpha fields as they
// stand, Short and Long fields as integers, the other numbers as %g. Empty when the table cannot
// be opened.
inline std::vector<std::string> ZqeTableRows(hZqeDb db, const std::string& table) {
  std::vector<std::string> out;
  hZqeCur c = 0;
  if (ZqeOpenTable(db, table.c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &c) != ZQE_OK) return out;
  ZqeCursorProps p{};
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  std::vector<ZqeFieldDesc> d(p.fields);
  ZqeGetFieldDescs(c, d.data());
  while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
    std::string line;
    for (WORD f = 1; f <= p.fields; ++f) {
      BYTE v[256] = {};
      WORD blank = 0;
      ZqeGetField(c, f, rec.data(), v, &blank);
      char text[300];
      if (d[f - 1].type == ZQE_FLD_ALPHA)
        std::snprintf(text, sizeof text, "%s", reinterpret_cast<char*>(v));
      else if (d[f - 1].type == ZQE_FLD_SHORT)
        std::snprintf(text, sizeof text, "%d", int(*reinterpret_cast<SHORT*>(v)));
      else if (d[f - 1].type == ZQE_FLD_LONG)
        std::snprintf(text, sizeof text, "%ld", long(*reinterpret_cast<LONG*>(v)));
      else
        std::snprintf(text, sizeof text, "%g", *reinterpret_cast<double*>(v));
      line += std::string(f > 1 ? "|" : "") + text;
    }
    out.push_back(line);
  }
  ZqeCloseCursor(&c);
  return out;
}

}  // namespace testsupport
