// The common control library as a program meets it: its classes exist from the moment it
// is loaded, before any InitCommonControls, and LoadLibraryA finds it by its system name.
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace library_load_test {

const char* const kClassNames[] = {PROGRESS_CLASSA, TRACKBAR_CLASSA, UPDOWN_CLASSA, STATUSCLASSNAMEA,
                                   WC_TABCONTROLA,  TOOLTIPS_CLASSA, WC_TREEVIEWA,  WC_LISTVIEWA};

// The classes found when the program starts, before main and so before any test.
const std::string classesAtStart = [] {
  std::string found;
  for (const char* name : kClassNames) {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    if (GetClassInfoExA(nullptr, name, &info)) found += std::string(found.empty() ? "" : " ") + name;
  }
  return found;
}();

TEST(CommonControlLibrary, ClassesAreRegisteredWhenItLoads) {
  std::string all;
  for (const char* name : kClassNames) all += std::string(all.empty() ? "" : " ") + name;
  EXPECT_EQ(classesAtStart, all);
  // A window of each class, still without InitCommonControls in this test.
  for (const char* name : kClassNames) {
    HWND window = CreateWindowExA(0, name, "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr) << name;
    if (window != nullptr) DestroyWindow(window);
  }
}

TEST(CommonControlLibrary, LoadLibraryFindsItBySystemName) {
  HMODULE linked = GetModuleHandleA("comctl32.dll");
  ASSERT_NE(linked, nullptr);
  for (const char* name : {"comctl32.dll", "COMCTL32", "C:\\WINDOWS\\SYSTEM32\\comctl32.dll"}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    HMODULE module = LoadLibraryA(name);
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(module, linked);
    EXPECT_EQ(GetProcAddress(module, "InitCommonControlsEx"), reinterpret_cast<FARPROC>(&InitCommonControlsEx));
    EXPECT_TRUE(FreeLibrary(module));
  }
  // Loaded and freed again, the library and its classes stay while the program links it.
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  EXPECT_TRUE(GetClassInfoExA(nullptr, WC_LISTVIEWA, &info));
}

}  // namespace library_load_test
