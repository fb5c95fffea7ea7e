// The registry's tree in memory and its file form (private to the registry library).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "win32/types.h"

namespace vrreg {

// The four hives, in the order of their predefined handles (0x80000000 + index).
enum { kHiveCount = 4 };
extern const char* const kHiveNames[kHiveCount];

// Key and value names compare without case; the fold is the Windows-1252 upper case.
std::string FoldName(const std::string& name);

struct Value {
  std::string name;  // first spelling
  DWORD type = 0;
  std::string data;  // the bytes as stored
};

struct Key {
  std::string name;        // first spelling; the hive's name for a root
  std::string keyClass;    // class text given when the key was created
  uint64_t lastWrite = 0;  // FILETIME units (100 ns since 1601)
  Key* parent = nullptr;   // null for a root and for a deleted key
  int hive = -1;           // hive index of a root, -1 below
  bool deleted = false;
  std::map<std::string, std::shared_ptr<Key>> subkeys;  // by folded name, so enumeration is sorted
  std::vector<Value> values;                            // in the order they were made

  Value* FindValue(const std::string& name);
  Key* FindSubkey(const std::string& name) const;
};

struct Tree {
  std::shared_ptr<Key> roots[kHiveCount];
  Tree();  // four empty hives
};

// The text form of the whole tree (see regfile.cpp for the format).
std::string WriteTree(const Tree& tree);
// Parses the text form; on failure returns false with a message naming the line.
bool ReadTree(const std::string& text, Tree& tree, std::string& error);

uint64_t NowFileTime();

// The registry file inside the home folder.
std::string FilePathFromHome(const std::string& home);

}  // namespace vrreg
