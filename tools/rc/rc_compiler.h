// The resource compiler: resource sources in, the resource block of a resource library out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rc_source.h"

namespace vrrc {

// Numeric resource types.
enum : uint16_t {
  kRtCursor = 1,
  kRtBitmap = 2,
  kRtIcon = 3,
  kRtMenu = 4,
  kRtDialog = 5,
  kRtString = 6,
  kRtAccelerator = 9,
  kRtRcData = 10,
  kRtGroupCursor = 12,
  kRtGroupIcon = 14,
  kRtVersion = 16,
};

// A resource type or name: a number 1..65535 or an upper-case name.
struct ResourceId {
  bool isString = false;
  uint16_t number = 0;
  std::u16string name;

  static ResourceId Of(uint16_t n) {
    ResourceId id;
    id.number = n;
    return id;
  }
  static ResourceId Of(const std::u16string& s) {
    ResourceId id;
    id.isString = true;
    id.name = s;
    return id;
  }
  bool operator==(const ResourceId& o) const = default;
};
// The order of the block's directory: numbers before names, numbers by value, names by
// UTF-16 code units.
bool operator<(const ResourceId& a, const ResourceId& b);

struct Resource {
  ResourceId type;
  ResourceId name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
  std::string file;  // where it was defined, for messages
  int line = 0;
};

struct Compilation {
  std::vector<Resource> resources;
  std::vector<std::string> dependencies;  // every file read
};

// Compile a source file or a text. Throw Error, located at the offending line.
Compilation CompileFile(const std::string& path, const Options& options = {});
Compilation CompileText(const std::string& text, const std::string& name, const Options& options = {});

// The resource block: header, directory sorted by (type, name, language), names and
// payloads. Throws Error on a resource defined twice.
std::vector<uint8_t> BuildBlock(const std::vector<Resource>& resources);

}  // namespace vrrc
