// Handles and pointers on a 64-bit host. Every handle of the kernel (kernel objects,
// modules, memory objects, heaps) is a table value below 2^31, so one kept in a 32-bit
// field and sign-extended back is the same handle; pointers far above 4 GB travel through
// the pointer-sized words and buffers of the calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fsfixture.h"
#include "testsupport/highmemory.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/memory.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/sysinfo.h"

namespace handles64_test {

// Checks that handles fit in 32 bits and that pointers too large for that still reach their target
// intact. Handles of files, searches, modules, memory objects and heaps are tested against the
// bound below, squeezed through a 32-bit field and then used in real calls, so a value that merely
// looks right is not enough. The pointer side places buffers, a callback's data and a critical
// section in memory that is first confirmed to be high. Further steps free, close or unload an
// object and expect its old handle to be refused.
constexpr ULONG_PTR kTwoTo31 = 0x80000000u;

// The bound is 2^31, not 2^32, because of the sign: 0x7FFFFFFF comes back unchanged, but
// 0x80000000 would return as 0xFFFFFFFF80000000.
bool BelowTwoTo31(const void* handle) { return reinterpret_cast<ULONG_PTR>(handle) < kTwoTo31; }

// The handle after a stay in a 32-bit field: truncated, then sign-extended back.
template <class H>
H Through32BitField(H handle) {
  // The upper 32 bits are lost here. A handle of 0x100000010 would come back as 0x10, which the
  // comparisons with the original would catch.
  LONG field = HandleToLong(handle);
  return static_cast<H>(LongToHandle(field));
}

using KernelHandles64Test = vrtest::FsTest;

// Writes and reads a file through the narrowed handle with both buffers in high memory, then does
// the same narrowing with a duplicate and a search handle.
TEST_F(KernelHandles64Test, FileAndSearchHandlesSurviveA32BitFieldAndMoveHighBuffers) {
  vrtest::HighMemory high(1 << 16);
  // Fatal, because with a low buffer the rest would pass without testing anything about large
  // addresses.
  ASSERT_TRUE(high.High()) << static_cast<void*>(high.data());
  BYTE* out = high.data();
  // The second half of the 64 KB block; each half uses 4096 bytes, so the data read can't overlap
  // the data written.
  BYTE* in = high.data() + 0x8000;
  // The pattern runs through 256 different byte values before it repeats, for example 37 * 7 = 259
  // is stored as 3.
  for (int i = 0; i < 4096; ++i) out[i] = static_cast<BYTE>(i * 7);

  HANDLE file = CreateFileA(Dos("data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_TRUE(BelowTwoTo31(file)) << file;
  HANDLE kept = Through32BitField(file);
  ASSERT_EQ(kept, file);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(kept, out, 4096, &done, nullptr));
  EXPECT_EQ(done, 4096u);
  // The write left the position at 4096, so without this the read would start at the end of the
  // file.
  ASSERT_EQ(SetFilePointer(kept, 0, nullptr, FILE_BEGIN), 0u);
  ASSERT_TRUE(ReadFile(kept, in, 4096, &done, nullptr));
  EXPECT_EQ(done, 4096u);
  EXPECT_EQ(std::memcmp(in, out, 4096), 0);

  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), kept, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(BelowTwoTo31(copy)) << copy;
  // Closing the duplicate must leave the first handle open, which the next close confirms.
  EXPECT_TRUE(CloseHandle(Through32BitField(copy)));
  EXPECT_TRUE(CloseHandle(kept));

  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(Dos("*.bin").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_TRUE(BelowTwoTo31(search)) << search;
  EXPECT_STREQ(found.cFileName, "data.bin");
  // The folder holds a single .bin file, so the second step is already the end of the search.
  EXPECT_FALSE(FindNextFileA(Through32BitField(search), &found));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(Through32BitField(search)));

  // The failure value and the pseudo handles are -1 and -2 of the pointer size, which a
  // 32-bit field keeps as well.
  HANDLE missing =
      CreateFileA(Dos("missing.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(missing, INVALID_HANDLE_VALUE);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(missing), -1);
  // These values depend on sign extension: -1 filled up with zeros would be 0x00000000FFFFFFFF, no
  // longer equal to the failure value.
  EXPECT_EQ(Through32BitField(INVALID_HANDLE_VALUE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Through32BitField(GetCurrentProcess()), GetCurrentProcess());
  EXPECT_EQ(Through32BitField(GetCurrentThread()), GetCurrentThread());
}

TEST(ModuleHandles64, ModuleHandlesAreTableValuesThatWorkAfterA32BitField) {
  HMODULE program = GetModuleHandleA(nullptr);
  // Finds the module from the address of one of its functions, which gives a second route to
  // compare with the lookup by name below.
  HMODULE kernel = vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&GetLastError));
  ASSERT_NE(program, nullptr);
  ASSERT_NE(kernel, nullptr);
  EXPECT_TRUE(BelowTwoTo31(program)) << program;
  EXPECT_TRUE(BelowTwoTo31(kernel)) << kernel;
  EXPECT_NE(program, kernel);
  EXPECT_EQ(GetModuleHandleA("KERNEL32"), kernel);

  HMODULE module = LoadLibraryA("VRRESTST.DLL");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_TRUE(BelowTwoTo31(module)) << module;
  HMODULE kept = Through32BitField(module);
  ASSERT_EQ(kept, module);
  EXPECT_EQ(GetModuleHandleA("vrrestst"), module);

  // Procedures, resources and the file name through the kept handle.
  FARPROC proc = GetProcAddress(kept, "VrResourceSize");
  ASSERT_NE(proc, nullptr) << GetLastError();
  // Leads from the procedure's address back to the module, so the narrowed handle is shown to have
  // reached the right library.
  EXPECT_EQ(vrplat::ModuleOfAddress(reinterpret_cast<const void*>(proc)), module);
  HRSRC info = FindResourceA(kept, "HELLO", RT_RCDATA);
  ASSERT_NE(info, nullptr) << GetLastError();
  EXPECT_EQ(SizeofResource(kept, info), 5u);
  EXPECT_NE(LockResource(LoadResource(kept, info)), nullptr);
  char name[MAX_PATH];
  DWORD length = GetModuleFileNameA(kept, name, sizeof name);
  ASSERT_GT(length, 0u);
  EXPECT_TRUE(std::string(name, length).ends_with("\\VRRESTST.DLL")) << name;
  EXPECT_TRUE(FreeLibrary(kept));
}

// Follows one library through load, unload and reload. Its number must be refused while it is
// unloaded, not be passed to another library, and return with the same file.
TEST(ModuleHandles64, AFileKeepsItsHandleAndAnUnloadedOneIsRefused) {
  // Empties the collected messages, so that the comparison below sees only what this load prints.
  vrplat::TakeDebugOutput();
  HMODULE first = LoadLibraryA("VRTESTMOD.DLL");
  ASSERT_NE(first, nullptr) << GetLastError();
  EXPECT_TRUE(BelowTwoTo31(first)) << first;
  // The entry is given the same handle.
  char attach[64];
  std::snprintf(attach, sizeof attach, "VRTESTMOD attach %p dynamic", static_cast<void*>(first));
  EXPECT_EQ(vrplat::TakeDebugOutput(), std::vector<std::string>{attach});
  ASSERT_NE(GetProcAddress(Through32BitField(first), MAKEINTRESOURCEA(7)), nullptr);
  ASSERT_TRUE(FreeLibrary(first));
  vrplat::TakeDebugOutput();

  // Unloaded: the handle names nothing, and no other library takes it.
  char name[MAX_PATH];
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(first, "VrTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetModuleFileNameA(first, name, sizeof name), 0u);
  EXPECT_FALSE(FreeLibrary(first));
  // Loaded while the first library is gone, the moment at which a freed number could be handed out
  // again.
  HMODULE other = LoadLibraryA("VRRESTST.DLL");
  ASSERT_NE(other, nullptr) << GetLastError();
  EXPECT_NE(other, first);
  EXPECT_TRUE(FreeLibrary(other));

  // Loaded again: the same handle.
  HMODULE again = LoadLibraryA("vrtestmod");
  EXPECT_EQ(again, first);
  EXPECT_NE(GetProcAddress(again, "VrTestAdd"), nullptr);
  EXPECT_TRUE(FreeLibrary(again));
  vrplat::TakeDebugOutput();

  // Values that are no module handle.
  const ULONG_PTR notModules[] = {0x00400001, 0x10000000, 0x40000008, 0x7FFF0000,
                                  reinterpret_cast<ULONG_PTR>(first) | (ULONG_PTR{1} << 40)};
  // The last value repeats the low 32 bits of the earlier handle with bit 40 set, so it lies far
  // above the bound for handles.
  for (ULONG_PTR value : notModules) {
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(value), name, sizeof name), 0u) << std::hex << value;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << std::hex << value;
  }
}

TEST(MemoryHandles64, MoveableObjectsAndHeapsAreTableValuesThatWorkAfterA32BitField) {
  // Holds the calls of one family as function pointers, so global and local memory go through
  // identical steps.
  struct Case {
    const char* what;
    HANDLE (*alloc)(UINT, SIZE_T);
    UINT flags;
    LPVOID (*lock)(HANDLE);
    BOOL (*unlock)(HANDLE);
    HANDLE (*handleOf)(LPCVOID);
    HANDLE (*free)(HANDLE);
  };
  const Case cases[] = {
      {"global", GlobalAlloc, GMEM_MOVEABLE, GlobalLock, GlobalUnlock, GlobalHandle, GlobalFree},
      {"local", LocalAlloc, LMEM_MOVEABLE, LocalLock, LocalUnlock, LocalHandle, LocalFree},
  };
  for (const Case& c : cases) {
    std::vector<HANDLE> handles;
    // All stay allocated together, so the checks cover many different table entries rather than
    // one reused entry.
    for (int i = 0; i < 300; ++i) handles.push_back(c.alloc(c.flags, 24));
    for (HANDLE h : handles) {
      ASSERT_NE(h, nullptr) << c.what;
      EXPECT_TRUE(BelowTwoTo31(h)) << c.what << " " << h;
      // Never an address the allocator could give: no multiple of 8.
      EXPECT_NE(reinterpret_cast<ULONG_PTR>(h) % 8, 0u) << c.what << " " << h;
    }
    HANDLE kept = Through32BitField(handles[123]);
    ASSERT_EQ(kept, handles[123]) << c.what;
    auto* p = static_cast<char*>(c.lock(kept));
    ASSERT_NE(p, nullptr) << c.what;
    // Takes 16 bytes with its terminator, within the 24 allocated.
    std::strcpy(p, "kept in 32 bits");
    EXPECT_EQ(c.handleOf(p), handles[123]) << c.what;
    // False is the expected answer here: it means that the lock count has dropped to zero.
    EXPECT_FALSE(c.unlock(kept)) << c.what;
    EXPECT_STREQ(static_cast<char*>(c.lock(handles[123])), "kept in 32 bits") << c.what;
    c.unlock(handles[123]);
    // The free calls return null on success and the handle itself on failure.
    for (HANDLE h : handles) EXPECT_EQ(c.free(Through32BitField(h)), nullptr) << c.what;
    // Freed: refused, not followed.
    SetLastError(0);
    EXPECT_EQ(c.lock(kept), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.what;
  }

  // A fixed block made moveable gets a table handle; the data stays where it was.
  void* fixed = GlobalAlloc(GMEM_FIXED, 16);
  ASSERT_NE(fixed, nullptr);
  // With GMEM_MODIFY only the attributes change, so the size of 0 does not shrink the block. From
  // here on the new handle is the one to free.
  HGLOBAL moveable = GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  EXPECT_TRUE(BelowTwoTo31(moveable)) << moveable;
  EXPECT_EQ(GlobalLock(Through32BitField(moveable)), fixed);
  GlobalUnlock(moveable);
  EXPECT_EQ(GlobalFree(moveable), nullptr);

  // Heaps: the process heap and made ones.
  HANDLE process = GetProcessHeap();
  EXPECT_TRUE(BelowTwoTo31(process)) << process;
  EXPECT_EQ(GetProcessHeap(), process);
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  EXPECT_TRUE(BelowTwoTo31(heap)) << heap;
  EXPECT_NE(heap, process);
  HANDLE keptHeap = Through32BitField(heap);
  void* block = HeapAlloc(keptHeap, HEAP_ZERO_MEMORY, 40);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HeapSize(heap, 0, block), 40u);
  // The refusal must leave the block intact, as it is freed through its own heap next.
  EXPECT_FALSE(HeapFree(process, 0, block));  // another heap's block
  EXPECT_TRUE(HeapFree(keptHeap, 0, block));
  EXPECT_TRUE(HeapDestroy(keptHeap));
  SetLastError(0);
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The process heap can't be destroyed by a program, unlike the one made above.
  EXPECT_FALSE(HeapDestroy(process));
}

TEST(Pointers64, PointersAboveFourGigabytesTravelThroughPointerSizedWords) {
  vrtest::HighMemory high(1 << 16);
  ASSERT_TRUE(high.High()) << static_cast<void*>(high.data());

  // The user value of a resource enumeration is a pointer-sized word.
  struct Seen {
    int names = 0;
    bool sawHello = false;
  };
  // Built in place inside the high block, so its address can't pass through a 32-bit parameter
  // undamaged. It must not be deleted, since the block owns the storage.
  auto* seen = new (high.data()) Seen;
  HMODULE module = LoadLibraryA("VRRESTST.DLL");
  ASSERT_NE(module, nullptr) << GetLastError();
  // Captures nothing, as it has to convert to a plain function pointer; its results travel only
  // through the user value.
  auto proc = [](HMODULE, LPCSTR, LPSTR name, LONG_PTR param) -> BOOL {
    auto* s = reinterpret_cast<Seen*>(param);
    ++s->names;
    // A name may be an integer id stored in the pointer, so it is tested before strcmp reads
    // through it.
    if (!IS_INTRESOURCE(name) && std::strcmp(name, "HELLO") == 0) s->sawHello = true;
    return TRUE;
  };
  EXPECT_TRUE(EnumResourceNamesA(module, RT_RCDATA, proc, reinterpret_cast<LONG_PTR>(seen)));
  EXPECT_GT(seen->names, 0);
  EXPECT_TRUE(seen->sawHello);
  EXPECT_TRUE(FreeLibrary(module));

  // A critical section that lives above 4 GB keeps its host mutex in its pointer-sized word.
  auto* section = reinterpret_cast<CRITICAL_SECTION*>(high.data() + 0x1000);
  InitializeCriticalSection(section);
  EnterCriticalSection(section);
  // The owning thread may enter again without blocking; each entry raises the count and needs its
  // own leave.
  EnterCriticalSection(section);
  EXPECT_EQ(section->RecursionCount, 2);
  EXPECT_EQ(HandleToULong(section->OwningThread), GetCurrentThreadId());
  LeaveCriticalSection(section);
  LeaveCriticalSection(section);
  EXPECT_TRUE(TryEnterCriticalSection(section));
  LeaveCriticalSection(section);
  DeleteCriticalSection(section);
}

}  // namespace handles64_test
