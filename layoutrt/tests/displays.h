// The fixture of the display tests: a desktop over real documents, the scripts and forms it saves
// in a folder of its own that goes at its end, and the documents it finds on its desktop.
#pragma once
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/forms.h"
#include "testsupport/topwindow.h"
#include "docfixture.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/library.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/sys/compinfo.h"
#include "kelrun/ui/display.h"
#include "layoutrt/status.h"
#include "coresvc/resload.h"
#include "layoutrt/display.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"
#include "win32/registry.h"
#include "win32/variant.h"
#include "uidriver/uidriver.h"
#include "deskproto/messages.h"
#include "deskproto/scripttoolbar.h"
#include "maker/menuflags.h"

namespace display_test {

class Displays : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir = std::string(temp) + "layoutrt_display" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    ClearErrorStack(app);
    leftOver = temporaryFiles();
  }
  void TearDown() override {
    closeAll();
    for (const std::string& f : saved) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir.c_str());
    DocFileBase::TearDown();
  }
  // A saved script document whose run method is the text given.
  std::string saveScript(const char* name, const std::string& body) {
    UIManager* s = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
    EXPECT_TRUE(s);
    const std::string source = "method run(var eventInfo Event)\r\n" + body + "\r\nendMethod\r\n";
    EXPECT_EQ(0, dsvtNewSource(s, kEvRun, "run", source.c_str()));
    const std::string path = dir + "\\" + name;
    FMsetDocumentPath(s, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(s, 1)) << lastMessage();
    UIOdestroy(s);
    saved.push_back(path + ".ssl");
    return path;
  }
  // The "__Q" files in the private directory.
  static int temporaryFiles() {
    char name[VNM_PATH_MAX + 1] = {};
    VNMuniquePrivName(AppGetDefaultSession(), "__Q", "SSL", name, 0);
    std::string host;
    if (!vrplat::HostPathOf(name, host)) return -1;
    const std::string folder = host.substr(0, host.find_last_of('/'));
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, "__Q", 3) == 0 || std::strncmp(e->d_name, "__q", 3) == 0) ++n;
      closedir(d);
    }
    return n;
  }
  std::vector<DWORD> codes() {
    std::vector<DWORD> out;
    for (LONG i = 0; i < app->errorStack.count; ++i) {
      DWORD c = 0;
      GetErrorStack(app, i, &c, nullptr, nullptr, nullptr);
      out.push_back(c);
    }
    return out;
  }
  // A saved form whose methods (event id, name, source) are given.
  std::string saveForm(const char* name, const std::vector<std::tuple<std::uint32_t, const char*, std::string>>& methods,
                       const char* title = nullptr) {
    UIManager* f = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(f);
    for (const auto& [id, method, source] : methods) EXPECT_EQ(0, dsvtNewSource(f, id, method, source.c_str()));
    if (title) {
      std::free(FMrecord(f)->title);
      FMrecord(f)->title = strdup(title);
    }
    const std::string path = dir + "\\" + name;
    FMsetDocumentPath(f, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(f, 1)) << lastMessage();
    UIOdestroy(f);
    saved.push_back(path + ".fsl");
    return path;
  }
  // The document of a form window on the test desktop: the one whose file name holds `named`
  // when it is given, else the last one found.
  UIManager* formOnDesktop(const char* named = nullptr) {
    struct Search {
      const char* named;
      UIManager* found;
    } search{named, nullptr};
    EnumChildWindows(desk->window(), [](HWND w, LPARAM p) {
      auto* s = reinterpret_cast<Search*>(p);
      UIManager* d = FDMdocumentOfWindow(w);
      const char* name = d ? static_cast<FormDocument*>(static_cast<UIObject*>(d))->fileName : nullptr;
      if (d && (!s->named || (name && std::strstr(name, s->named)))) s->found = d;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // A path as a Kelscript string literal.
  static std::string literal(const std::string& path) {
    std::string out = "\"";
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
  }
  // A text played as a script: its formReturn value, or the code of the error that stopped it
  // (as a positive number) after "try".
  static long caught(const std::string& body) {
    const std::string text = "try\r\n" + body +
                             "\r\nonFail\r\n  n = errorCode()\r\n  if n < 0 then n = n + 65536 endIf\r\n"
                             "  formReturn(n)\r\nendTry";
    return ExecuteStringInternal(text.c_str(), "var n LongInt endVar");
  }
  // Closes every document window the scripts of a test left open, and lets the closes happen.
  static BOOL CALLBACK closeOne(HWND w, LPARAM) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    // (The test desktop has no document area: a form's window there is its own frame, so the
    // document is ended directly.)
    if (std::strcmp(cls, "RT-FormMgr32") == 0) {
      if (UIManager* d = FDMdocumentOfWindow(w)) {
        if (FMrecord(d)->documentFlags & kFMDocDesign)
          UIOdestroy(d);
        else
          SendMessageA(w, WM_COMMAND, 7522, 0);
      }
      if (IsWindow(w)) DestroyWindow(w);
      return TRUE;
    }
    EnumChildWindows(w, closeOne, 0);
    return TRUE;
  }
  void closeAll() {
    MSG m{};
    for (int round = 0; round < 3; ++round) {
      EnumWindows(closeOne, 0);
      for (int i = 0; i < 5; ++i)
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
  }
  // Whether the error stack, or the one shown before it, holds an entry of the code.
  bool logged(DWORD code) const {
    for (const ErrorStackRecord* stack : {&app->errorStack, &app->prevErrorStack})
      for (LONG i = 0; i < stack->count; ++i)
        if (stack->entries[i].code == code) return true;
    return false;
  }
  std::string dir;
  std::vector<std::string> saved;
  int leftOver = 0;  // temporary files of others before the test
};

}  // namespace display_test
