// Fuzz target: the filter-expression compiler over user text. The first byte picks the
// field the expression belongs to (low three bits) and what is run (the next two bits):
// the compilation with tree output, the syntax check that collects the fields named, or
// the scan of the restructure with every name renamed. The rest, up to a zero byte, is
// the text. A block that is built must be whole: its header, node and literal areas agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "coresvc/fltcomp.h"
#include "coresvc/fmtcat.h"
#include "zqe/zqe.h"

namespace {

ZqeFieldDesc Field(WORD n, const char* name, WORD type, SHORT size, SHORT places = 0) {
  ZqeFieldDesc d{};
  d.fieldNum = n;
  std::strncpy(d.name, name, sizeof d.name - 1);
  d.type = type;
  d.units1 = size;
  d.units2 = places;
  return d;
}

const std::vector<ZqeFieldDesc>& Fields() {
  static const std::vector<ZqeFieldDesc> fields = {
      Field(1, "Name", ZQE_FLD_ALPHA, 20),   Field(2, "Qty", ZQE_FLD_LONG, 0),
      Field(3, "Cust No", ZQE_FLD_SHORT, 0), Field(4, "Born", ZQE_FLD_DATE, 0),
      Field(5, "Price", ZQE_FLD_BCD, 12, 2), Field(6, "Paid", ZQE_FLD_LOGICAL, 0),
      Field(7, "At", ZQE_FLD_TIMESTAMP, 0),  Field(8, "Count", ZQE_FLD_ULONG, 0),
  };
  return fields;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

WORD W(const std::vector<BYTE>& b, size_t at) { return WORD(b[at] | (b[at + 1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static bool started = [] {
    ZqeInit(nullptr);
    return FmtInit(nullptr) == 0;
  }();
  if (!started) return 0;
  WORD field = WORD((data[0] & 7) + 1);
  int mode = (data[0] >> 3) % 3;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text = std::string(text.c_str());
  coresvc::flt::TableView view;
  view.fieldCount = WORD(Fields().size());
  view.fields = Fields().data();
  if (mode == 0) {
    std::vector<BYTE> block;
    int position = -1;
    WORD r = coresvc::flt::Compile(view, nullptr, field, text.c_str(), true, &block, &position, nullptr);
    if (r == 0 && !text.empty()) {
      Check(block.size() >= 10 + 16);
      Check(W(block, 0) == 0 && W(block, 2) == block.size() && W(block, 6) == 10);
      Check(W(block, 8) >= 10 + 16 && W(block, 8) <= block.size());
    } else if (r) {
      Check(position >= 0 && size_t(position) <= text.size());
    }
  } else if (mode == 1) {
    WORD used[8];
    for (WORD& u : used) u = 0xFFFF;
    int position = -1;
    coresvc::flt::Compile(view, nullptr, field, text.c_str(), false, nullptr, &position, used);
    for (WORD i = 0; i < 8; i++) Check(used[i] == 0xFFFF || used[i] == i);
  } else {
    view.renamed = [](const char* name, std::string* out) {
      if (!name[0] || std::strlen(name) > 31) return false;
      *out = std::string("New ") + name;
      return true;
    };
    std::vector<coresvc::flt::Token> tokens = coresvc::flt::ScanAll(view, text.c_str());
    Check(tokens.size() <= text.size());
  }
  return 0;
}
