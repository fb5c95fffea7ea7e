// Display values over real documents: the Form value's open check, dup and addExtension; opening
// documents with their window styles and requests; a form waiting on another and what formReturn
// hands back; scripts played, texts of statements executed and the exports that run them.
#include <dirent.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "docfixture.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/ui/display.h"
#include "layoutrt/display.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"
#include "vrplat/hostpath.h"
#include "win32/variant.h"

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
  }
  void TearDown() override {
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
  std::string dir;
  std::vector<std::string> saved;
};

TEST_F(Displays, ExecuteStringInternalReturnsTheFormReturnValue) {
  EXPECT_EQ(7, ExecuteStringInternal("formReturn(7)", nullptr));
  EXPECT_EQ(0, temporaryFiles());
}

}  // namespace display_test
