// A table link made in memory (fields only, no engine table) for the filter compiler, and
// a reader of the engine's filter-expression blocks for the checks.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"
#include "fmtfixture.h"

namespace flttest {

inline ZqeFieldDesc Field(WORD n, const char* name, WORD type, SHORT size = 0, WORD subType = 0) {
  ZqeFieldDesc d{};
  d.fieldNum = n;
  std::strncpy(d.name, name, sizeof d.name - 1);
  d.type = type;
  d.subType = subType;
  d.units1 = size;
  return d;
}

// Little-endian builder of an expected block: nodes at the offsets the test states.
struct Block {
  std::vector<BYTE> nodes = std::vector<BYTE>(16, 0);
  std::vector<BYTE> lits;
  WORD count = 0;
  static void W16(std::vector<BYTE>& v, WORD x) {
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
  }
  static void W32(std::vector<BYTE>& v, DWORD x) {
    W16(v, WORD(x));
    W16(v, WORD(x >> 16));
  }
  WORD Lit(const void* p, size_t n) {
    WORD at = WORD(lits.size());
    lits.insert(lits.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
    return at;
  }
  WORD Text(const char* s) { return Lit(s, std::strlen(s) + 1); }
  WORD FieldNode(WORD n, const char* name) {
    WORD at = WORD(nodes.size());
    W32(nodes, 4);
    W32(nodes, 13);
    W16(nodes, n);
    W16(nodes, Text(name));
    count++;
    return at;
  }
  WORD Const(WORD type, WORD size, WORD lit) {
    WORD at = WORD(nodes.size());
    W32(nodes, 5);
    W32(nodes, 14);
    W16(nodes, type);
    W16(nodes, size);
    W16(nodes, lit);
    count++;
    return at;
  }
  WORD TextConst(const char* s) { return Const(1, WORD(std::strlen(s)), Text(s)); }
  WORD LongConst(LONG v) { return Const(6, 4, Lit(&v, 4)); }
  WORD Unary(DWORD op, WORD a) {
    WORD at = WORD(nodes.size());
    W32(nodes, 1);
    W32(nodes, op);
    W16(nodes, a);
    count++;
    return at;
  }
  WORD Binary(DWORD op, WORD l, WORD r) {
    WORD at = WORD(nodes.size());
    W32(nodes, 2);
    W32(nodes, op);
    W16(nodes, l);
    W16(nodes, r);
    count++;
    return at;
  }
  WORD Partial(WORD length, WORD constant, WORD other) {
    WORD at = WORD(nodes.size());
    W32(nodes, 3);
    W32(nodes, 3);
    W16(nodes, 1);
    W16(nodes, length);
    W16(nodes, constant);
    W16(nodes, other);
    count++;
    return at;
  }
  // The whole block with the root copied into the first 16 bytes.
  std::vector<BYTE> Bytes(WORD root) const {
    std::vector<BYTE> n = nodes;
    std::fill(n.begin(), n.begin() + 16, 0);
    for (size_t i = 0; i < 16 && root + i < nodes.size(); i++) n[i] = nodes[root + i];
    std::vector<BYTE> out;
    W16(out, 0);
    W16(out, WORD(10 + n.size() + lits.size()));
    W16(out, count);
    W16(out, 10);
    W16(out, WORD(10 + n.size()));
    out.insert(out.end(), n.begin(), n.end());
    out.insert(out.end(), lits.begin(), lits.end());
    return out;
  }
};

inline std::vector<BYTE> BlockOf(const BYTE* block) {
  if (!block) return {};
  WORD size;
  std::memcpy(&size, block + 2, 2);
  return std::vector<BYTE>(block, block + size);
}

}  // namespace flttest

// The format catalogue started, and a link over a field list of the test's own.
class FilterTest : public FmtCatalogTest {
 protected:
  void SetUp() override {
    FmtCatalogTest::SetUp();
    link.reset(new TableLink());
    std::memset(link.get(), 0, sizeof(TableLink));
    std::memset(&block, 0, sizeof block);
  }
  void TearDown() override {
    fastfree(slot.compiled);
    slot.compiled = nullptr;
    FmtCatalogTest::TearDown();
  }
  void UseFields(std::vector<ZqeFieldDesc> f) {
    fields = std::move(f);
    link->fieldDescs = fields.data();
    link->cursorProps.fields = WORD(fields.size());
    fs.link = link.get();
    fs.fieldCount = DWORD(fields.size());
  }
  // Compiles with tree output; the message logged (empty when none) and the position.
  WORD Compile(WORD field, const char* text) {
    message.clear();
    position = -1;
    OpenErrorStack(app);
    LONG before = app->errorStack.count;
    WORD r = FLcompileFilterExpr(&slot, &fs, app, field, text, 1, &position);
    if (app->errorStack.count > before) {
      DWORD code = 0;
      LONG isError = 0, native = 0;
      LPSTR t = nullptr;
      GetErrorStack(app, 0, &code, &isError, &t, &native);
      loggedCode = code;
      loggedAsError = isError;
      if (t) message = t;
    }
    ClearErrorStack(app);
    CloseErrorStackNoShow(app, nullptr);
    return r;
  }
  std::vector<BYTE> Compiled() const { return flttest::BlockOf(slot.compiled); }

  std::unique_ptr<TableLink> link;
  std::vector<ZqeFieldDesc> fields;
  // A structure with room for the slots of sixteen fields.
  struct {
    FilterStruct fs;
    FilterSlot* more[16];
  } block;
  FilterStruct& fs = block.fs;
  FilterSlot slot{};
  std::string message;
  int position = -1;
  DWORD loggedCode = 0;
  LONG loggedAsError = -1;
};
