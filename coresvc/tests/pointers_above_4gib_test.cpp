// Pointers above 4 GiB pass intact through every service that carries a caller's pointer:
// user values of callbacks, array and tree items, stream sources and their blocks, texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "coresvc/apputil.h"
#include "arrays.h"
#include "avltree.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/forms.h"
#include "coresvc/pathutil.h"
#include "deskfixture.h"
#include "testsupport/highmemory.h"

namespace pointers_above_4gib_test {

// Form blocks served from the high mapping: block 1 holds 3 bytes 'a', block 2 holds 2 'b'.
class HighModule : public PDllModule {
 public:
  // Each block starts with its length in two bytes, low byte first, followed by that many
  // characters. The second lies 64 bytes after the first, so the memory handed in must hold at
  // least 68 bytes.
  explicit HighModule(BYTE* blocks) : blocks_(blocks) {
    const BYTE one[] = {3, 0, 'a', 'a', 'a'}, two[] = {2, 0, 'b', 'b'};
    std::memcpy(blocks_, one, sizeof one);
    std::memcpy(blocks_ + 64, two, sizeof two);
  }
  // Only notes the address: the blocks lie in the caller's memory, so nothing is released. The
  // module stream case compares the noted addresses and their order.
  void FreeBlock(void* block) override { freed.push_back(block); }
  void* LoadBlock(int index) override { return index == 1 ? blocks_ : index == 2 ? blocks_ + 64 : nullptr; }
  // Counts the characters without the two length bytes, so block 1 gives 3 although it takes up 5
  // bytes.
  int BlockSize(int index) override { return index == 1 ? 3 : index == 2 ? 2 : 0; }
  std::vector<void*> freed;

 private:
  BYTE* blocks_;
};

// A tree ordered by the int at the start of each item. It stores the caller's pointers themselves,
// so a lookup must give back the very address that was inserted.
class PointerTree : public avlTree {
 public:
  // The items are removed here because the overrides below can no longer be reached once the base
  // class's destructor runs.
  ~PointerTree() override { removeAll(); }
  int WINAPI compare(const void* a, const void* b) override {
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const void* WINAPI keyOf(void* item) override { return item; }  // the item starts with its key
  void* WINAPI makeItem(void* item) override { return item; }     // items are the caller's
  void WINAPI freeItem(void*) override {}
  // Hands back the item and ignores the destination, so the address stays the caller's.
  void* WINAPI copyItem(void* destination, void* item) override { return item; }
};

// What the last callback received. It is global because the callbacks are plain functions without
// captures; each case that uses it sets it to null first, so a callback that never ran fails the
// comparison.
void* heard = nullptr;
void WINAPI HearFileChange(HWND, WORD, WORD, LPCSTR, LONG_PTR user) { heard = reinterpret_cast<void*>(user); }
WORD HearIdle(LONG_PTR user) {
  heard = reinterpret_cast<void*>(user);
  return 2;  // done: remove me
}

using PointersAbove4GiB = DeskTest;

TEST_F(PointersAbove4GiB, PassThroughTheServicesIntact) {
  vrtest::HighMemory memory(1 << 20);  // every case places its objects in it
  // Below 4 GiB a pointer cut to 32 bits would still compare equal, and the cases would prove
  // nothing.
  ASSERT_TRUE(memory.High()) << "the mapping did not land above 4 GiB";
  BYTE* high = memory.data();

  struct Case {
    const char* name;
    std::function<void*(void* pointer)> carry;  // what comes back of the pointer handed in
  };
  const Case cases[] = {
      {"file-change registration's user value",
       [](void* p) {
         heard = nullptr;
         EXPECT_EQ(1, FileSystemNotifyRegister(nullptr, HearFileChange, reinterpret_cast<LONG_PTR>(p)));
         FileSystemNotifyChange(nullptr, 1, 3, "A.FSL");
         EXPECT_EQ(1, FileSystemNotifyUnRegister(nullptr, HearFileChange, reinterpret_cast<LONG_PTR>(p)));
         return heard;
       }},
      {"idle function's user value",
       [this](void* p) {
         heard = nullptr;
         EXPECT_EQ(0u, RegisterIdleFct(desk->window(), HearIdle, reinterpret_cast<LONG_PTR>(p)));
         UseIdleTime(desk->window());
         return heard;
       }},
      {"window enumeration's user value",
       [this](void* p) {
         heard = nullptr;
         // The enumeration needs a child window to report, or the callback would not run.
         desk->addChild("Child");
         APenumChildWindows(
             desk->window(),
             [](HWND, LONG_PTR user) -> LONG {
               heard = reinterpret_cast<void*>(user);
               return 0;
             },
             reinterpret_cast<LONG_PTR>(p));
         return heard;
       }},
      {"pointer array item",
       [](void* p) {
         arPtr array;
         // Takes index 0, so that the pointer under test gets index 1 in the calls below.
         array.add(&array);
         EXPECT_EQ(1, array.add(p));
         EXPECT_EQ(1, array.find(p));
         return array.at(1);
       }},
      {"ordered tree item",
       [](void* p) {
         std::memcpy(p, "\x07\0\0\0", 4);  // key 7
         PointerTree tree;
         tree.insert(p, 0);
         // The search key lies at another address than the item, so the item is found by its value
         // 7 and not by its pointer.
         int key = 7;
         avlNode* node = tree.find(&key);
         return node ? tree.item(node) : nullptr;
       }},
      {"module stream's object and blocks",
       [](void* p) -> void* {
         // The object is built at the start of the case's memory and its blocks 4096 bytes further
         // on, so both the module pointer and the block pointers are high ones.
         auto* module = new (p) HighModule(static_cast<BYTE*>(p) + 4096);
         BIOMODULESOURCE source{module, 0, 1};
         BIOSTRUCT* s = nullptr;
         EXPECT_EQ(0, bioOpen(0, &source, &s, BIO_READ | BIO_SRC_MODULE));
         if (!s) return nullptr;
         // Five characters are read and the sixth byte stays zero to end the string. The read
         // crosses from block 1 (3 characters) into block 2 (2 characters).
         char text[6] = {};
         EXPECT_EQ(0, bioRead(s, text, 5));
         EXPECT_STREQ("aaabb", text);
         EXPECT_EQ(0, bioClose(s, nullptr));
         EXPECT_EQ((std::vector<void*>{static_cast<BYTE*>(p) + 4096, static_cast<BYTE*>(p) + 4096 + 64}),
                   module->freed);
         // The object was built in memory it does not own, so it is destroyed by hand and not
         // deleted. The address returned afterwards is only compared.
         module->~HighModule();
         return module;
       }},
      {"error text argument",
       [](void* p) -> void* {
         std::strcpy(static_cast<char*>(p), "far");
         char out[32];
         // The digits number the arguments from 0: %1s takes the high text and %0L takes -5,
         // giving "far=-5". This text is the real check, as the case returns its own pointer.
         ErrorPrintf(out, sizeof out, "%1s=%0L", -5, static_cast<char*>(p));
         EXPECT_STREQ("far=-5", out);
         return p;
       }},
  };
  size_t offset = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* pointer = high + offset;
    // Gives each case 16384 bytes of its own; the seven cases use 114688 of the 1048576 bytes
    // mapped.
    offset += 16384;
    EXPECT_EQ(pointer, c.carry(pointer));
  }
}

TEST_F(PointersAbove4GiB, SavedErrorStackRestoresOnce) {
  // The saved error-stack state keeps its entries through a 32-bit handle; a saved record
  // that was restored already is refused and changes nothing.
  OpenErrorStack(app);
  LogErrorStackString(app, 33041, 0, "outer");
  // The record consists of 32-bit values, none of which can hold a pointer above 4 GiB; element 2
  // carries the handle instead.
  DWORD saved[6];
  ASSERT_EQ(1, PushErrorStackInfo(app, saved));
  EXPECT_NE(0u, saved[2]);
  ASSERT_EQ(1, PopErrorStackInfo(app, saved));
  // One entry and not two: restoring gives back the saved entry without doubling it.
  EXPECT_EQ(1, app->errorStack.count);
  EXPECT_EQ(0, PopErrorStackInfo(app, saved));
  EXPECT_EQ(1, app->errorStack.count);
  // The made-up handle sits in element 2 like a real one and is not zero, so it has to be refused
  // by looking it up.
  DWORD forged[6] = {0, 1, 0x00010063, 0, 0, 0};  // a slot that was never handed out
  EXPECT_EQ(0, PopErrorStackInfo(app, forged));
  EXPECT_EQ(1, app->errorStack.count);
  ClearErrorStack(app);
}

}  // namespace pointers_above_4gib_test
