// A filter expression block for the engine tests, built node by node.
#pragma once
#include <cstring>
#include <vector>

#include "vrplat/lebytes.h"
#include "zqe/zqe.h"

namespace zqetest {

// An expression block laid out the way the system's filter compiler builds it: the root's
// place at node offset 0, then the nodes, then the literals.
struct Block {
  // Sixteen bytes hold the largest node built here, Partial: two 4-byte codes and four 2-byte
  // words.
  std::vector<BYTE> nodes = std::vector<BYTE>(16, 0);
  std::vector<BYTE> lits;
  WORD count = 0;
  WORD version = 0;

  // Operands are offsets returned by earlier calls, so a tree is built from the leaves up, and one
  // offset may serve several parents.
  WORD Node(DWORD cls, DWORD op, std::vector<WORD> words) {
    WORD off = WORD(nodes.size());
    vrplat::le::Append32(nodes, cls);
    vrplat::le::Append32(nodes, op);
    for (WORD w : words) vrplat::le::Append16(nodes, w);
    count++;
    return off;
  }
  // The offset counts from the start of the literals, so it stays valid however many nodes follow.
  WORD Lit(const void* p, size_t n) {
    WORD off = WORD(lits.size());
    lits.insert(lits.end(), (const BYTE*)p, (const BYTE*)p + n);
    return off;
  }
  WORD Field(WORD no, const char* name) { return Node(4, 13, {no, Lit(name, std::strlen(name) + 1)}); }
  // The stored length leaves out the terminating zero, though the literal includes it: "Baker"
  // gives 5 and takes 6 bytes.
  WORD Text(const char* s) { return Node(5, 14, {ZQE_FLD_ALPHA, WORD(std::strlen(s)), Lit(s, std::strlen(s) + 1)}); }
  WORD Short(SHORT v) { return Node(5, 14, {ZQE_FLD_SHORT, 2, Lit(&v, 2)}); }
  WORD Long(LONG v) { return Node(5, 14, {ZQE_FLD_LONG, 4, Lit(&v, 4)}); }
  WORD Date(LONG v) { return Node(5, 14, {ZQE_FLD_DATE, 4, Lit(&v, 4)}); }
  WORD Num(double v) { return Node(5, 14, {ZQE_FLD_NUMBER, 8, Lit(&v, 8)}); }
  WORD Un(DWORD op, WORD a) { return Node(1, op, {a}); }
  WORD Bin(DWORD op, WORD a, WORD b) { return Node(2, op, {a, b}); }
  WORD Partial(WORD caseBlind, WORD len, WORD constant, WORD other) {
    return Node(3, 3, {caseBlind, len, constant, other});
  }

  std::vector<BYTE> Finish(WORD root) {
    // Operand words are offsets from the node area's start, not relative to their node, so the
    // root's copy still points at its operands.
    for (size_t i = 0; i < 16 && root + i < nodes.size(); i++) nodes[i] = nodes[root + i];
    std::vector<BYTE> b;
    // For Qty > 50, nodes take 16 + 12 + 14 + 12 = 54 bytes and literals 4 + 2, so total is 70 and
    // literals start at 64.
    WORD total = WORD(10 + nodes.size() + lits.size());
    vrplat::le::Append16(b, version);
    vrplat::le::Append16(b, total);
    vrplat::le::Append16(b, count);
    vrplat::le::Append16(b, 10);
    vrplat::le::Append16(b, WORD(10 + nodes.size()));
    b.insert(b.end(), nodes.begin(), nodes.end());
    b.insert(b.end(), lits.begin(), lits.end());
    return b;
  }
};

}  // namespace zqetest
