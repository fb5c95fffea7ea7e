// What the Text object's tests share: the design-object runtime and the forms engine started
// over a test desktop with the font and format catalogs, the Text class registered, documents
// with a page, and text objects on them.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "testsupport/testdesk.h"
#include "textobj/textobj.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace textfixture {

// The characters of a store.
inline std::string all(RichTextStore* s) {
  std::string out(std::size_t(esTextSize(s)), '\0');
  if (!out.empty()) esGetText(s, 0, out.data(), std::int32_t(out.size()));
  return out;
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = new vrtest::TestDesktop();
    APinit(desk->window());
    app = AppGetInfo();
    ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
    ASSERT_EQ(0, fonInitFonts(desk->window()));
    ASSERT_EQ(0u, FmtInit(desk->window()));
    ASSERT_EQ(0, txtInit(0));
    ASSERT_TRUE(FormTextRegister(desk->window()));
    ASSERT_EQ(1, RegisterFormObjects(desk->window()));
  }
  void TearDown() override {
    for (UIObject* o : loose) UIOdestroy(o);
    for (UIManager* d : docs) UIOdestroy(d);
    txtExit(0);
    FmtExit();
    fonDeinitFonts(desk->window());
    DriftalEntry(desk->window(), 3, 0, 0);
    APfini(desk->window());
    delete desk;
  }
  // A form document with one page.
  UIManager* form(UIObject** page) {
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
    docs.push_back(d);
    *page = FormPageAdd(d);
    return d;
  }
  // A text object on a container, at a place and of a size (twips), holding a text.
  static TEXTOBJ* text(UIObject* container, const char* characters, LongRect r = {720, 720, 720 + 2880, 720 + 720}) {
    UIObject* o = CreateObjectOfClass(0, txtClass());
    if (container) {
      UICinsertChild(container, o, 1, nullptr, 0);
      UIop<UICsetChildBoundsOp>(container, kSlotSetChildBounds)(container, o, &r);
    } else {
      o->left = r.left, o->top = r.top, o->width = r.right - r.left, o->height = r.bottom - r.top;
    }
    auto* t = static_cast<TEXTOBJ*>(o);
    if (characters && *characters) esInsertText(&t->store, characters, std::int32_t(std::strlen(characters)), 0);
    return t;
  }
  TEXTOBJ* looseText(const char* characters) {
    TEXTOBJ* t = text(nullptr, characters);
    loose.push_back(t);
    return t;
  }
  static std::string outputPath(const char* name) {
    const char* out = std::getenv("VR_TEST_OUTPUT");
    return std::string(out ? out : ".") + "/" + name;
  }
  // A document written to memory and read back.
  static std::vector<std::uint8_t> write(UIManager* d) {
    BIOMEMSOURCE src{nullptr};
    BIOSTRUCT* s = nullptr;
    EXPECT_EQ(0, bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
    EXPECT_EQ(0, FMwriteStandardFile(d, s));
    const LONG size = bioGetPosition(s);
    HGLOBAL memory = nullptr;
    bioClose(s, &memory);
    std::vector<std::uint8_t> out(std::size_t(size > 0 ? size : 0));
    if (memory && size > 0) std::memcpy(out.data(), GlobalLock(memory), out.size()), GlobalUnlock(memory);
    if (memory) GlobalFree(memory);
    return out;
  }
  UIManager* read(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(GlobalLock(memory), bytes.data(), bytes.size()), GlobalUnlock(memory);
    BIOMEMSOURCE src{memory};
    BIOSTRUCT* s = nullptr;
    EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
    s->sourceSize = LONG(bytes.size());
    UIManager* d = FMreadStandardFile(desk->window(), s, nullptr);
    GlobalFree(memory);
    if (d) docs.push_back(d);
    return d;
  }
  // The first text object of a document's first page.
  static TEXTOBJ* firstText(UIManager* d) {
    UIObject* page = FormPageNth(d, 1);
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
      if (DescendedFrom(o, kFMTypeText)) return static_cast<TEXTOBJ*>(o);
    return nullptr;
  }
  vrtest::TestDesktop* desk = nullptr;
  APInfo* app = nullptr;
  std::vector<UIManager*> docs;
  std::vector<UIObject*> loose;
};

}  // namespace textfixture
