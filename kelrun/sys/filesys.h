// The FileSystem value's image and the name resolution that other parts of the system share.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>
#include <string>
#include <vector>

#include "kelrun/RTL/datum.h"

#pragma pack(push, 1)
struct kelFileSystemValue : kelDatum {
  std::uint32_t object;  // handle of the value's state record; 0 after unAssign
  std::uint32_t pair1;
  std::uint32_t pair2;
};
#pragma pack(pop)
static_assert(sizeof(kelFileSystemValue) == 18);

namespace kelsys {

struct FileSystemState;
// Turns a script's file name into a full name through a FileSystem state's current drive and
// directory; false (with its warning logged) when it cannot.
bool kelResolvePath(FileSystemState* st, const std::string& name, std::string* out, bool convert);

// The same through a FileSystem value (the way other parts of the system resolve a name as
// scripts do); false for a value without its state.
KELTESTAPI bool kelFileSystemResolvePath(kelDatum* fileSystem, const std::string& name, std::string* out, bool convert);
bool kelFileSystemFileExists(kelDatum* fileSystem, const std::string& name);

}  // namespace kelsys
