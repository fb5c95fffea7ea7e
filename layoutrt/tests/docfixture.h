// What the document-file tests share: a test desktop with the font and format catalogs, and
// documents written to and read from memory.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "lrttest.h"

namespace docfile_test {

// A TrueType font entered in the font catalog: its face in the size, attributes, pitch and family.
inline FontId CatalogFont(const char* face, int points, BYTE attributes, BYTE pitchAndFamily) {
  FontRec r{};
  r.size = SHORT(points * 20);
  r.weight = (attributes & FONATTR_BOLD) ? 700 : 400;
  r.attributes = attributes;
  r.pitchAndFamily = pitchAndFamily;
  r.fontType = TRUETYPE_FONTTYPE;
  lstrcpynA(r.faceName, face, sizeof r.faceName);
  return fonPutCatFont(nullptr, &r);
}

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t u16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }
// Where two byte strings first differ (for failure messages).
inline std::string difference(const Bytes& a, const Bytes& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "same";
  char text[96];
  std::snprintf(text, sizeof text, "sizes %zu and %zu, first difference at %zu: %02x and %02x", a.size(), b.size(), i,
                i < a.size() ? a[i] : 0, i < b.size() ? b[i] : 0);
  return text;
}
inline std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | std::uint32_t(u16(b, at + 2)) << 16; }

class DocFileBase : public lrttest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The desktop's start builds the font and format catalogs.
    ASSERT_EQ(0, fonInitFonts(desk->window()));
    ASSERT_EQ(0u, FmtInit(desk->window()));
    registerEarlierClasses();
    if (HasFatalFailure()) return;
    ASSERT_EQ(1, RegisterFormObjects(desk->window()));
  }
  // The classes a desktop registers before the forms engine registers its own (whose prototypes
  // then are of them): none here.
  virtual void registerEarlierClasses() {}
  void TearDown() override {
    for (UIManager* d : docs) UIOdestroy(d);
    for (const std::string& f : scratch) DeleteFileA(f.c_str());
    FmtExit();
    fonDeinitFonts(desk->window());
    EngineTest::TearDown();
  }
  UIManager* newDocument() {
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
    docs.push_back(d);
    return d;
  }
  // A container's children in order.
  static std::vector<UIObject*> children(UIObject* c) {
    std::vector<UIObject*> out;
    for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) out.push_back(o);
    return out;
  }
  static std::string nameOf(const UIObject* o) {
    char name[256] = {};
    UIOgetName(o, name);
    return name;
  }
  static UIObject* add(UIObject* parent, const char* cls, const char* name = nullptr) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    if (name) UIOputName(o, name);
    UICinsertChild(parent, o, 1, nullptr, 0);
    return o;
  }
  // A form with a page, a box and a button on it, and a transient box holding a line.
  UIManager* fixture() {
    UIManager* d = newDocument();
    UIObject* page = add(d, "Page", "Page1");
    UIObject* box = add(page, "Box", "Box1");
    box->left = 1440;
    box->width = 2880;
    const std::uint8_t rest[] = {9, 8, 7, 6, 5};
    FMsetKeptBytes(box, rest, sizeof rest);
    add(page, "Button", "OK");
    UIObject* temp = add(page, "Box", "Temp");
    add(temp, "Line", "Inside");
    temp->modeBits |= kUIMNotStored;
    return d;
  }
  // What a writer puts into a memory stream.
  template <typename F>
  static Bytes intoMemory(F writer) {
    BIOMEMSOURCE src{nullptr};
    BIOSTRUCT* s = nullptr;
    EXPECT_EQ(0, bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
    writer(s);
    const LONG size = bioGetPosition(s);
    HGLOBAL memory = nullptr;
    bioClose(s, &memory);
    Bytes out(std::size_t(size > 0 ? size : 0));
    if (memory && size > 0) std::memcpy(out.data(), GlobalLock(memory), out.size()), GlobalUnlock(memory);
    if (memory) GlobalFree(memory);
    return out;
  }
  // A reader given a read stream over the bytes (closed after it unless it closed it itself);
  // its answer.
  template <typename F>
  static auto fromMemory(const Bytes& bytes, F reader) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(GlobalLock(memory), bytes.data(), bytes.size()), GlobalUnlock(memory);
    BIOMEMSOURCE src{memory};
    BIOSTRUCT* s = nullptr;
    EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
    s->sourceSize = LONG(bytes.size());
    bool closed = false;
    auto answer = reader(s, &closed);
    if (!closed) bioClose(s, nullptr);
    GlobalFree(memory);
    return answer;
  }
  static Bytes write(UIManager* d, int* rc = nullptr) {
    return intoMemory([&](BIOSTRUCT* s) {
      const int r = FMwriteStandardFile(d, s);
      if (rc) *rc = r;
      EXPECT_TRUE(rc || r == 0) << r;
    });
  }
  UIManager* read(const Bytes& bytes) {
    UIManager* d = fromMemory(bytes, [&](BIOSTRUCT* s, bool* closed) {
      *closed = true;  // the reader closes its stream
      return FMreadStandardFile(desk->window(), s, nullptr);
    });
    if (d) docs.push_back(d);
    return d;
  }
  // The last message on the error stack, or "".
  std::string lastMessage(DWORD* code = nullptr) {
    LONG n = app->errorStack.count;
    if (n <= 0) return "";
    DWORD c = 0;
    LPSTR text = nullptr;
    GetErrorStack(app, n - 1, &c, nullptr, &text, nullptr);
    if (code) *code = c;
    std::string out = text ? text : "";
    ClearErrorStack(app);
    return out;
  }
  static std::vector<std::string> classNames(const Bytes& b) {
    // The class table record follows the directory at 190: a long head, then the entries.
    std::vector<std::string> names;
    const std::size_t end = 190 + (u32(b, 192) & 0x7FFFFFFF ? ((u16(b, 192) & 0x7FFF) << 16 | u16(b, 194)) : 0);
    for (std::size_t at = 196; at < end;) {
      std::string n(reinterpret_cast<const char*>(&b[at]));
      names.push_back(n);
      at += n.size() + 5;
    }
    return names;
  }
  // A file in the temporary folder holding the text, removed at the end of the test.
  std::string writeScratch(const char* name, const char* extension, const char* text) {
    char dir[MAX_PATH], path[MAX_PATH + 64];
    GetTempPathA(MAX_PATH, dir);
    std::snprintf(path, sizeof path, "%s%s%u%s", dir, name, unsigned(GetCurrentProcessId()), extension);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, text, DWORD(std::strlen(text)), &written, nullptr);
    CloseHandle(file);
    scratch.push_back(path);
    return path;
  }
  std::vector<UIManager*> docs;
  std::vector<std::string> scratch;
};
}  // namespace docfile_test
