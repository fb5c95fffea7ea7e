// What the tests of the executor and of the libraries that run scripts share: a byte-code
// assembler that maps its code into the cell address space, a small world of forms and objects
// behind the form services, and the test desktop that gives the application record its error
// stack.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelexec/kelexec.h"
#include "testsupport/testdesk.h"

namespace kxtest {

using namespace kelexec;

// Assembles byte-code: methods begin with a 5-byte native entry; labels are fixed up when the
// module is finished.
class Asm {
 public:
  std::vector<std::uint8_t> b;
  std::vector<std::uint32_t> entries;  // native entries of the methods

  std::uint32_t here() const { return std::uint32_t(b.size()); }
  void u8(std::uint8_t v) { b.push_back(v); }
  void u16(std::uint16_t v) { u8(std::uint8_t(v)), u8(std::uint8_t(v >> 8)); }
  void u32(std::uint32_t v) { u16(std::uint16_t(v)), u16(std::uint16_t(v >> 16)); }
  void op(kelOpcode o) { u8(o); }
  // Starts a method: native entry, then the fixed prologue with a frame of `frame` bytes and
  // the datum list placed at the end of the code (see list()).
  int method(std::uint32_t frame, int listId = -1) {
    entries.push_back(here());
    u8(0xE8), u32(0);
    op(opStart), u32(frame);
    op(opPushRefStack), u32(0);
    op(opInitList);
    if (listId < 0) {
      u16(0), u32(0);
    } else {
      u16(std::uint16_t(lists_[std::size_t(listId)].size() / 9));
      listRefs_.push_back({here(), listId});
      u32(0);
    }
    return int(entries.size()) - 1;
  }
  // A datum list: (frame offset, class id) entries, constructed blank.
  int list(std::vector<std::pair<std::int32_t, int>> items) {
    std::vector<std::uint8_t> l;
    for (auto [off, cls] : items) {
      for (int i = 0; i < 4; ++i) l.push_back(std::uint8_t(std::uint32_t(off) >> (8 * i)));
      l.push_back(std::uint8_t(cls));
      for (int i = 0; i < 4; ++i) l.push_back(0);
    }
    lists_.push_back(l);
    return int(lists_.size()) - 1;
  }
  // Destroys the list's values and returns.
  void ret(std::uint16_t argBytes, int listId = -1) {
    if (listId >= 0) {
      op(opPushRefStack), u32(0);
      op(opUnInitList), u16(std::uint16_t(lists_[std::size_t(listId)].size() / 9));
      u32(std::uint32_t(lists_[std::size_t(listId)].size()));
      for (std::uint8_t c : lists_[std::size_t(listId)]) u8(c);
    }
    op(opReturn), u16(argBytes);
  }
  // A 32-bit relative operand to a label, counted from `from` (the byte after the instruction,
  // or the entry's own first byte in switch tables).
  void rel(const std::string& label, std::uint32_t from) {
    fixups_.push_back({here(), label, from});
    u32(0);
  }
  void label(const std::string& name) { labels_[name] = here(); }
  void jump(kelOpcode o, const std::string& to) {
    op(o);
    rel(to, here() + 4);
  }
  // Maps the finished code; answers the cell address of its first byte.
  std::uint32_t finish() {
    for (auto& [at, id] : listRefs_) {
      const std::uint32_t listAt = here();
      for (std::uint8_t c : lists_[std::size_t(id)]) u8(c);
      const std::int32_t r = std::int32_t(listAt) - std::int32_t(at + 4);
      std::memcpy(&b[at], &r, 4);
    }
    listRefs_.clear();
    for (auto& f : fixups_) {
      const std::int32_t r = std::int32_t(labels_.at(f.label)) - std::int32_t(f.from);
      std::memcpy(&b[f.at], &r, 4);
    }
    fixups_.clear();
    base_ = kelMapArea(b.data(), here(), false);
    return base_;
  }
  kelCompiledMethod descriptor(int m, std::uint32_t dataBase = 0) const {
    return kelCompiledMethod{kelExecuteMethod, base_ + entries[std::size_t(m)], dataBase};
  }
  ~Asm() {
    if (base_) kelUnmapArea(base_);
  }
  std::uint32_t base() const { return base_; }

 private:
  struct Fixup {
    std::uint32_t at;
    std::string label;
    std::uint32_t from;
  };
  std::vector<Fixup> fixups_;
  std::map<std::string, std::uint32_t> labels_;
  std::vector<std::vector<std::uint8_t>> lists_;
  std::vector<std::pair<std::uint32_t, int>> listRefs_;
  std::uint32_t base_ = 0;
};

// Objects and forms behind the form services.
struct World {
  struct Object {
    std::uint32_t manager = 0, container = 0, flags = 0;
    int classType = 0;
    std::string name;
    std::map<int, const kelCompiledMethod*> methods;
    std::map<std::string, const kelCompiledMethod*> named;
    // Document fields.
    kelEnvironment* env = nullptr;
    std::uint32_t mode = 0, docFlags = 0, scripting = 0, designInfo = 0;
    bool hasStart = false;
    int starts = 0, ends = 0;
  };
  std::map<std::uint32_t, Object> objects;
  int lookups = 0;  // calls of methodOf
  int nameLookups = 0;
  std::vector<std::pair<std::uint32_t, int>> errorEvents;
  APInfo* app = nullptr;
  HWND window = nullptr;

  static World*& current() {
    static World* w = nullptr;
    return w;
  }
  Object* find(std::uint32_t h) {
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : &it->second;
  }
  // A form with an environment of its own.
  std::uint32_t addForm(std::uint32_t h, const char* name);
  std::uint32_t addObject(std::uint32_t h, std::uint32_t container, const char* name) {
    Object& o = objects[h];
    o.manager = objects[container].manager, o.container = container, o.name = name;
    return h;
  }
  World();
  ~World();
  kelFormServices services{};
};

// Appends a byte to the log of an outside entry.
struct Recorder {
  static std::vector<std::uint32_t>& log() {
    static std::vector<std::uint32_t> l;
    return l;
  }
};

// The desktop and application record every test of the executor runs with.
class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  APInfo* app() const { return AppGetInfo(); }
  int stackCount() const { return app()->errorStack.count; }
  DWORD newestCode() const {
    DWORD code = 0;
    GetErrorStack(app(), 0, &code, nullptr, nullptr, nullptr);
    return code;
  }
  std::string newestText() const {
    LPSTR text = nullptr;
    GetErrorStack(app(), 0, nullptr, nullptr, &text, nullptr);
    return text ? text : "";
  }
  LONG newestSeverity() const {
    LONG sev = 0;
    GetErrorStack(app(), 0, nullptr, &sev, nullptr, nullptr);
    return sev;
  }
  void clearStack() {
    ClearErrorStack(app());
    ResetErrorStackCount(app(), 0);
  }
  vrtest::TestDesktop* desk = nullptr;
  World* world = nullptr;
  static constexpr std::uint32_t kForm = 0x100, kField = 0x101, kBox = 0x102;
};

}  // namespace kxtest
