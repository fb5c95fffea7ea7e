// Fuzz target: the table-to-table transfer's fitting of a source table's structure to the
// destination type. The first byte chooses the destination type (dBASE III to the later native
// types) and whether the source is native; then each field is its type, subtype, size, places
// and a name (a length byte and up to 31 characters). A structure fitted must have names within
// the type's length and unique without regard to case, each mapped to a source field; it is then
// made as a table by the engine (in a scratch folder) and deleted again.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "xfer.h"
#include "zqe/zqe.h"

namespace {
hZqeDb Database() {
  static hZqeDb db = [] {
    hZqeDb h = 0;
    const std::string dir = vrplat::VandrelHome() + "/fuzz_xfer_table";
    mkdir(vrplat::VandrelHome().c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    if (ZqeInit(nullptr) != ZQE_OK) return hZqeDb(0);
    const std::string dos = vrplat::DosPathOf(dir);
    if (ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &h) != ZQE_OK) return hZqeDb(0);
    return h;
  }();
  return db;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const LONG dest = 2 + (data[0] & 0x0F) % 10;  // 2..11
  const bool sourceNative = data[0] & 0x10;
  std::vector<ZqeFieldDesc> source;
  for (size_t at = 1; at + 6 <= size && source.size() < 255;) {
    ZqeFieldDesc d;
    std::memset(&d, 0, sizeof d);
    d.type = WORD(data[at] % 16);
    d.subType = WORD(data[at + 1] % 32);
    d.units1 = SHORT(data[at + 2] | data[at + 3] << 8);
    d.units2 = SHORT(data[at + 4]);
    const size_t n = std::min<size_t>({data[at + 5], 31, size - at - 6});
    std::memcpy(d.name, data + at + 6, n);  // the engine's names end within the field
    d.fieldNum = WORD(source.size() + 1);
    source.push_back(d);
    at += 6 + n;
  }
  TRANSINFO t;
  std::memset(&t, 0, sizeof t);
  std::vector<ZqeFieldDesc> out;
  std::vector<WORD> map;
  if (xfer::BuildDestFields(&t, source.data(), int(source.size()), sourceNative, dest, out, map) != 0) return 0;
  const size_t limit = size_t(xfer::MaxFieldNameLength(dest));
  if (out.empty() || out.size() != map.size()) std::abort();
  for (size_t k = 0; k < out.size(); ++k) {
    if (map[k] < 1 || map[k] > source.size() || out[k].fieldNum != k + 1) std::abort();
    if (strnlen(out[k].name, sizeof out[k].name) > limit) std::abort();
    for (size_t j = 0; j < k; ++j)
      if (strcasecmp(out[j].name, out[k].name) == 0) std::abort();
  }
  if (hZqeDb db = Database()) {
    LONG type = dest;
    const char* name = BdtIsdBaseType(dest) ? "DEST.DBF" : "DEST.DB";
    const char* driver = xfer::DriverNameOfType(&type, name);
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, driver);
    b.fieldCount = WORD(out.size());
    b.fields = out.data();
    if (ZqeCreateTable(db, 1, &b) == ZQE_OK) ZqeDeleteTable(db, name, driver);
  }
  return 0;
}
