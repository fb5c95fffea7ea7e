// Document files byte for byte: the header, directory and class table of a small form, a write
// and read that keeps classes, object order, file numbers and the bytes, transient objects left
// out, damaged files refused with their messages, and records of classes not built kept as read.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/dbsvc.h"
#include "lrttest.h"

#include "docfixture.h"

namespace docfile_test {
class DocFile : public DocFileBase {};

TEST_F(DocFile, HeaderDirectoryAndClassTableOfASmallForm) {
  const Bytes b = write(fixture());
  ASSERT_GT(b.size(), 200u);
  EXPECT_EQ(0, std::memcmp(b.data(), "Kaldorn Standard File\0\0\0", 24));
  EXPECT_EQ(0xFE01, u16(b, 32));
  EXPECT_EQ(6, u16(b, 42));
  EXPECT_EQ(64u, u32(b, 44));
  EXPECT_EQ(124u, u32(b, 48));
  EXPECT_EQ(3, u16(b, 52));
  // The directory: a long record head of 126 bytes and six entries.
  EXPECT_EQ(0xFE01, u16(b, 64));
  EXPECT_EQ(0x8000, u16(b, 66));
  EXPECT_EQ(126, u16(b, 68));
  const std::uint16_t tags[6] = {0xFE03, 0xFE09, 0xFE07, 0xFE06, 0xFE05, 0xFE04};
  const std::uint16_t current[6] = {1, 1, 1, 1, 2, 3};
  for (int i = 0; i < 6; ++i) {
    const std::size_t e = 70 + 20 * std::size_t(i);
    EXPECT_EQ(tags[i], u16(b, e)) << i;
    EXPECT_EQ(current[i], u16(b, e + 4)) << i;
    EXPECT_EQ(i == 0 ? 64u : 0u, u32(b, e + 12)) << i;
  }
  const std::vector<std::string> classes = {"Form", "UIManager", "UIContainer", "UIObject",
                                            "Page", "FormObj",   "Box",         "Button"};
  EXPECT_EQ(classes.size(), u16(b, 70 + 10)) << "class count";
  EXPECT_EQ(4, u16(b, 70 + 40 + 10)) << "saved objects: the form, page, box, button (and not the transient two)";
  EXPECT_EQ(0xFE03, u16(b, 190));
  EXPECT_EQ(classes, classNames(b));
}

TEST_F(DocFile, WriteThenReadKeepsClassesOrderNumbersAndBytes) {
  UIManager* original = fixture();
  const Bytes first = write(original);
  UIManager* d = read(first);
  ASSERT_TRUE(d) << FMlastReadError();
  EXPECT_STREQ("Form", d->cls->className);
  EXPECT_EQ(1, d->fileNumber);
  UIObject* page = d->first;
  ASSERT_TRUE(page);
  EXPECT_STREQ("Page", page->cls->className);
  EXPECT_EQ(2, page->fileNumber);
  auto* c = static_cast<UIContainer*>(page);
  ASSERT_TRUE(c->first && c->first->next);
  EXPECT_STREQ("Box1", UIOnameText(c->first));
  EXPECT_EQ(3, c->first->fileNumber);
  EXPECT_EQ(1440, c->first->left);
  EXPECT_EQ(2880, c->first->width);
  EXPECT_STREQ("OK", UIOnameText(c->first->next));
  EXPECT_EQ(4, c->first->next->fileNumber);
  EXPECT_EQ(nullptr, c->first->next->next) << "the transient box is left out";
  const std::uint8_t* kept = nullptr;
  ASSERT_EQ(5u, FMgetKeptBytes(c->first, &kept)) << "records not built yet are kept";
  EXPECT_EQ(0, std::memcmp(kept, "\x09\x08\x07\x06\x05", 5));
  EXPECT_EQ(d, UIOmanager(c->first));
  // Written again: the same bytes.
  const Bytes again = write(d);
  EXPECT_TRUE(first == again) << difference(first, again);
  EXPECT_EQ("", lastMessage()) << "nothing logged";
}

TEST_F(DocFile, DamagedFilesAreRefusedWithTheirMessages) {
  const Bytes good = write(fixture());
  struct Case {
    const char* what;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
    int error;
    DWORD message;
    const char* text;
  };
  // The class table begins at 196: "Form\0" and its versions, then "UIManager".
  const std::vector<Case> cases = {
      {"file code", 32, {0x02, 0xFE}, 33918, 33814, "Cannot interpret file. It could be corrupt."},
      {"unknown class", 196, {'F', 'x', 'r', 'm'}, 33921, 33042, "Disk error occurred while reading file."},
      {"section older than read", 70 + 4, {0, 0}, 33879, 33879, "Cannot read file -- version is too high."},
      {"section tag", 190, {0x10, 0x00}, 33919, 33042, "Disk error occurred while reading file."},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    std::memcpy(&b[c.at], c.bytes.data(), c.bytes.size());
    EXPECT_EQ(nullptr, read(b)) << c.what;
    EXPECT_EQ(c.error, FMlastReadError()) << c.what;
    DWORD code = 0;
    EXPECT_EQ(c.text, lastMessage(&code)) << c.what;
    EXPECT_EQ(c.message, code) << c.what;
  }
  // A different signature text with the right file code reads normally.
  Bytes renamed = good;
  renamed[0] = 'X';
  EXPECT_TRUE(read(renamed));
  // Every truncation of the file is refused without a crash or a leak.
  for (std::size_t n = 0; n < good.size(); n += (n < 260 ? 1 : 7)) {
    Bytes cut(good.begin(), good.begin() + long(n));
    EXPECT_EQ(nullptr, read(cut)) << n;
    ClearErrorStack(app);
  }
}

// A class whose objects answer 33050 from their load, noting the version they read at.
UIClassInfo gHalfClass{};
int gLoadVersion = -1;
int halfLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  gLoadVersion = FMgetLoadVersion(49);
  reinterpret_cast<UIOloadOp>(gHalfClass.parent->ops[kSlotLoad])(o, s, phase);
  return 33050;
}

TEST_F(DocFile, AnObjectAnswering33050LeavesTheRestLoaded) {
  gHalfClass = UIClassInfo{};
  gHalfClass.className = "HalfRead";
  gHalfClass.key = 49;
  gHalfClass.parent = FindUIClassInfo("FormObj");
  gHalfClass.objectSize = gHalfClass.parent->objectSize;
  gHalfClass.slotCount = 36;
  gHalfClass.version = gHalfClass.oldestVersion = gHalfClass.minReader = 1;
  gHalfClass.ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(halfLoad);
  ASSERT_EQ(0, RegisterUIClass(&gHalfClass, "HalfRead"));
  UIManager* d0 = newDocument();
  UIObject* page = add(d0, "Page", "Page1");
  add(page, "HalfRead", "Half");
  add(page, "Box", "After");
  UIManager* d = read(write(d0));
  ASSERT_TRUE(d) << FMlastReadError();
  auto* p = static_cast<UIContainer*>(d->first);
  ASSERT_TRUE(p && p->first && p->first->next);
  EXPECT_STREQ("HalfRead", p->first->cls->className);
  EXPECT_STREQ("After", UIOnameText(p->first->next));

  // Class versions: the file's version while a load runs, the class's own outside one; a file
  // whose class needs a newer reader than this program reads its objects at version 0.
  EXPECT_EQ(1, gLoadVersion);
  EXPECT_EQ(1, FMgetLoadVersion(49));
  EXPECT_EQ(0, FMgetLoadVersion(44)) << "no class of that key";
  gHalfClass.version = 3;
  gHalfClass.minReader = 2;
  Bytes b = write(d0);
  gHalfClass.version = 1;
  ASSERT_TRUE(read(b));
  EXPECT_EQ(0, gLoadVersion) << "the file asks for a reader of version 2";
  gHalfClass.minReader = 1;
  gHalfClass.oldestVersion = 4;
  ASSERT_TRUE(read(b));
  EXPECT_EQ(0, gLoadVersion) << "the file's version 3 is older than the oldest read";
  gHalfClass.oldestVersion = 1;
  gHalfClass.version = 2;  // a reader of version 2 reads the file's version 3
  ASSERT_TRUE(read(b));
  EXPECT_EQ(3, gLoadVersion);
  gHalfClass.version = 1;
}

TEST_F(DocFile, AFailedSaveLogsOneMessage) {
  UIManager* d = fixture();
  ClearErrorStack(app);
  EXPECT_EQ(0, SaveForm(d, "C:\\no such folder\\x\\form.fsl", 0));
  DWORD code = 0;
  EXPECT_EQ(1, app->errorStack.count);
  EXPECT_EQ("Could not write to file.", lastMessage(&code));
  EXPECT_EQ(33817u, code);
}

TEST_F(DocFile, SavedToAFileAndReadBack) {
  UIManager* d0 = fixture();
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "layoutrt_saved.fsl";
  ASSERT_EQ(1, SaveForm(d0, path.c_str(), 1));
  EXPECT_STREQ(path.c_str(), reinterpret_cast<FormDocument*>(d0)->fileName);
  BIOSTRUCT* s = nullptr;
  ASSERT_EQ(0, bioOpen(0, path.c_str(), &s, BIO_READ));
  UIManager* d = FMreadStandardFile(desk->window(), s, nullptr);
  ASSERT_TRUE(d) << FMlastReadError();
  docs.push_back(d);
  const Bytes a = write(d0), b = write(d);
  EXPECT_TRUE(a == b) << difference(a, b);
  DeleteFileA(path.c_str());
}

}  // namespace docfile_test

namespace docload_test {
using docfile_test::Bytes;

class ByName : public docfile_test::DocFileBase {};

TEST_F(ByName, TheSavedModuleWinsAndExtensionsAreChecked) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "layoutrt_byname\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  auto touch = [&](const std::string& file) {
    HANDLE h = CreateFileA((dir + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
  };
  touch("Orders.fdl");
  char path[300];
  EXPECT_EQ(kFMDeliveredModule, FMfindDocumentFile(desk->window(), 1, (dir + "Orders").c_str(), path));
  EXPECT_EQ(dir + "Orders.fdl", path);
  touch("Orders.fsl");
  EXPECT_EQ(kFMSavedModule, FMfindDocumentFile(desk->window(), 1, (dir + "Orders").c_str(), path))
      << "the saved module wins over the delivered one";
  EXPECT_EQ(dir + "Orders.fsl", path);
  EXPECT_EQ(kFMNoFile, FMfindDocumentFile(desk->window(), 2, (dir + "Orders").c_str(), path)) << "no report files";
  EXPECT_EQ(kFMSavedModule, FMtypeFromExtension("rsl")) << "the first letter is not compared";
  EXPECT_EQ(kFMDeliveredModule, FMtypeFromExtension("RDL"));
  EXPECT_EQ(0, FMtypeFromExtension("xyz"));
  char ext[8];
  FMextensionFromType(5, kFMDeliveredModule, ext);
  EXPECT_STREQ("ldl", ext);

  touch("Orders.xyz");
  ClearErrorStack(app);
  EXPECT_EQ(nullptr, LoadForm(desk->window(), (dir + "Orders.xyz").c_str(), kFMDetect, 1, nullptr));
  DWORD code = 0;
  EXPECT_EQ("Cannot recognize file extension.", lastMessage(&code));
  EXPECT_EQ(33838u, code);
  EXPECT_EQ(nullptr, LoadForm(desk->window(), (dir + "Missing").c_str(), kFMDetect, 1, nullptr));
  EXPECT_EQ("Cannot find " + dir + "Missing.", lastMessage(&code));
  EXPECT_EQ(33923u, code);

  // A plain document file opens with its name, path and type.
  UIManager* d0 = fixture();
  const Bytes bytes = write(d0);
  HANDLE h = CreateFileA((dir + "Orders.doc").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(h);
  UIManager* d = LoadForm(desk->window(), (dir + "Orders.doc").c_str(), kFMPlainFile, 2, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  auto* f = reinterpret_cast<FormDocument*>(d);
  EXPECT_EQ(dir + "Orders.doc", f->filePath);
  EXPECT_EQ(2u, f->documentType);
  EXPECT_EQ(0u, f->documentFlags & kFMDelivered);
  for (const char* file : {"Orders.fdl", "Orders.fsl", "Orders.xyz", "Orders.doc"}) DeleteFileA((dir + file).c_str());
  RemoveDirectoryA(dir.c_str());

  char name[32];
  EXPECT_EQ(0, FMgetObjectClassNameFromType(2, name, sizeof name));
  EXPECT_STREQ("Report", name);
  EXPECT_EQ(33026, FMgetObjectClassNameFromType(9, name, sizeof name));
  EXPECT_STREQ("Unknown", name);
}

// Calls the routine once the stack has gone below the stack check's mark.
template <typename F>
[[gnu::noinline]] void belowTheMark(F& f) {
  volatile char room[8192];
  room[0] = 0;
  if (reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0)) < stk_MIN)
    f();
  else
    belowTheMark(f);
  room[1] = room[0];
}

// Near the stack's floor (a form opened by a method nested too deeply) the open is refused with
// the stack message before anything is read; far above it the same file opens.
TEST_F(ByName, AnOpenNearTheStacksFloorIsRefused) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp) + "layoutrt_stack.doc";
  scratch.push_back(file);
  const Bytes bytes = write(fixture());
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(h);
  const ULONG_PTR mark = stk_MIN;
  SetThreadStackCheckVar();
  UIManager* deep = nullptr;
  auto open = [&] { deep = LoadForm(desk->window(), file.c_str(), kFMPlainFile, 1, nullptr); };
  belowTheMark(open);
  EXPECT_EQ(nullptr, deep);
  DWORD code = 0;
  lastMessage(&code);
  EXPECT_EQ(34820u, code);
  UIManager* d = LoadForm(desk->window(), file.c_str(), kFMPlainFile, 1, nullptr);
  stk_MIN = mark;
  ASSERT_TRUE(d);
  docs.push_back(d);
}

}  // namespace docload_test
namespace docfile_test {

// A form whose page holds boxes nested n deep, made from the file of three nested boxes: the
// middle box's record is repeated with its numbers (its own, its container's, its first child's)
// set for each depth, and the object count and the object section's length follow.
class Nesting : public DocFileBase {
 protected:
  static void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
  }
  static std::size_t longLength(const Bytes& b, std::size_t at) {
    return std::size_t(u16(b, at + 2) & 0x7FFF) << 16 | u16(b, at + 4);
  }
  // The file of the form whose page holds three nested boxes, the start of its object section
  // and of each of its five object records (and the end of the last).
  Bytes threeBoxes(std::size_t& section, std::size_t (&at)[6]) {
    UIManager* d = newDocument();
    UIObject* c = add(d, "Page", "Page1");
    for (int k = 0; k < 3; ++k) c = add(c, "Box");
    const Bytes b = write(d);
    const std::size_t objectCount = 70 + 2 * 20 + 10;  // the object section's directory entry
    EXPECT_EQ(5, u16(b, objectCount));
    // The object section follows the class table and the methods section.
    section = 190;
    while (section + 6 < b.size() && u16(b, section) != 0xFE07) section += longLength(b, section);
    if (section + 6 >= b.size()) {
      ADD_FAILURE() << "no object section";
      return {};
    }
    at[0] = section + 6;
    for (int k = 0; k < 5; ++k) at[k + 1] = at[k] + longLength(b, at[k]);
    return b;
  }
  Bytes nestedBoxes(std::size_t n) {
    std::size_t section = 0, at[6] = {};
    const Bytes b = threeBoxes(section, at);
    if (b.empty()) return {};
    const std::size_t objectCount = 70 + 2 * 20 + 10;
    const Bytes middle(b.begin() + long(at[3]), b.begin() + long(at[4]));
    // Its own number (twice), its container's and its first child's, at these offsets.
    const std::size_t own[] = {8, 20, 72}, container = 10, first = 52;
    for (std::size_t o : own) EXPECT_EQ(4, u16(middle, o)) << o;
    EXPECT_EQ(3, u16(middle, container));
    EXPECT_EQ(5, u16(middle, first));
    Bytes out(b.begin(), b.begin() + long(at[2]));
    for (std::size_t k = 0; k < n; ++k) {
      Bytes r = middle;
      const std::uint32_t number = std::uint32_t(3 + k);
      for (std::size_t o : own) put16(r, o, number);
      put16(r, container, number - 1);
      put16(r, first, k + 1 < n ? number + 1 : 0);
      out.insert(out.end(), r.begin(), r.end());
    }
    out.insert(out.end(), b.begin() + long(at[5]), b.end());
    put16(out, objectCount, std::uint32_t(n + 2));
    const std::size_t length = at[2] - section + n * middle.size();
    put16(out, section + 2, 0x8000 | std::uint32_t(length >> 16));
    put16(out, section + 4, std::uint32_t(length & 0xFFFF));
    return out;
  }
};

// Objects lie at most 64 containers below the document: the form holds the page, the page the
// first box, so 63 nested boxes read and 64 are refused as a damaged file, as are 60 000 (whose
// tree would otherwise be walked and destroyed deeper than the stack goes).
TEST_F(Nesting, AFileNestedDeeperThanTheBoundIsRefusedAsDamaged) {
  UIManager* d = read(nestedBoxes(63));
  ASSERT_TRUE(d) << FMlastReadError();
  UIObject* o = d;
  int depth = 0;
  while ((o->objectFlags & kUIOContainer) && static_cast<UIContainer*>(o)->first) {
    o = static_cast<UIContainer*>(o)->first;
    ++depth;
  }
  EXPECT_EQ(64, depth);
  EXPECT_EQ("", lastMessage());
  for (std::size_t n : {std::size_t(64), std::size_t(60000)}) {
    EXPECT_EQ(nullptr, read(nestedBoxes(n))) << n;
    EXPECT_EQ(33918, FMlastReadError()) << n;
    DWORD code = 0;
    EXPECT_EQ("Cannot interpret file. It could be corrupt.", lastMessage(&code)) << n;
    EXPECT_EQ(33814u, code) << n;
  }
}

// A tree made in memory may nest deeper than a file may: a form whose page holds 20 000 boxes
// one in another, each with a line beside the next box, goes whole when the form is destroyed,
// without the stack growing with its depth.
TEST_F(Nesting, ADeepTreeMadeInMemoryIsDestroyedWhole) {
  UIManager* d = newDocument();
  UIObject* c = add(d, "Page", "Page1");
  std::vector<std::uint32_t> handles;
  for (int k = 0; k < 20000; ++k) {
    handles.push_back(UIOhandle(add(c, "Line")));
    c = add(c, "Box");
    handles.push_back(UIOhandle(c));
  }
  docs.erase(std::find(docs.begin(), docs.end(), d));
  UIOdestroy(d);
  for (std::uint32_t h : handles) ASSERT_EQ(nullptr, UIOfromHandle(h));
}

// The document heads the tree: a file whose document names a container (here its own page) is
// refused as damaged; destroying such a document would take it out of one of its own objects.
TEST_F(Nesting, ADocumentNamingAContainerIsRefusedAsDamaged) {
  std::size_t section = 0, at[6] = {};
  Bytes b = threeBoxes(section, at);
  ASSERT_FALSE(b.empty());
  // The document's record: no name of its own, its number 1, then its container's number.
  const std::size_t container = at[0] + 10;
  ASSERT_EQ(1, u16(b, container - 2));
  ASSERT_EQ(0, u16(b, container));
  ASSERT_TRUE(read(b)) << FMlastReadError();
  put16(b, container, 2);
  EXPECT_EQ(nullptr, read(b));
  EXPECT_EQ(33918, FMlastReadError());
}

}  // namespace docfile_test
