// Hyperlinks: which texts are web or e-mail addresses, the desktop setting that turns links
// off, and opening links through the desktop or a browser command without a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "coresvc/hyperlink.h"
#include "deskfixture.h"
#include "win32/headless.h"
#include "deskproto/messages.h"

namespace hyperlink_test {

TEST(Hyperlinks, AddressesOfTheWebAndOfMail) {
  struct Case {
    const char* text;
    LONG url, email;
  } cases[] = {
      {"http:example", 1, 0},  {"www.example.org", 1, 0}, {"Http:example", 0, 0}, {"file:c:\\x", 0, 0},
      {"ftp:host", 1, 0},      {"telnet:host", 1, 0},     {"https:x", 0, 0},     {"a@b.c", 0, 1},
      {"a.b@c", 0, 0},         {"@b.c", 0, 0},            {"a@", 0, 0},          {"a@.c", 0, 0},
      {"mailto:a@b.c", 1, 0},  {"a@b.c:", 0, 0},          {"plain", 0, 0},       {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.url, isValidURL(c.text)) << c.text;
    EXPECT_EQ(c.email, isValidEmailAddress(c.text)) << c.text;
  }
  EXPECT_EQ(0xFF8000u, GetHyperlinkColor());
}

class LinkTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    desk->answerMessage = [this](UINT message, WPARAM, LPARAM l, LRESULT* answer) {
      if (message != WM_LAUNCHBROWSER) return false;
      requests.push_back(reinterpret_cast<const char*>(l));
      *answer = 1;
      return true;
    };
  }
  void TearDown() override {
    desk->answerMessage = nullptr;
    vrplat::headless::ClearMessageBoxRules();
    DeskTest::TearDown();
  }
  std::vector<std::string> requests;
};

TEST_F(LinkTest, TheDesktopSettingTurnsEveryLinkOff) {
  EXPECT_TRUE(IsHyperlink("www.example.org"));
  EXPECT_TRUE(IsHyperlink("a@b.c"));
  EXPECT_FALSE(IsHyperlink(std::string(300, 'w').insert(0, "www.").c_str()));  // longer than the buffer
  desk->setSetting("Properties", "DisableHyperlinks", "TRUE");
  EXPECT_FALSE(IsHyperlink("www.example.org"));
  EXPECT_FALSE(IsHyperlink("a@b.c"));
  EXPECT_FALSE(StartBrowser("a@b.c", nullptr, 0));
  desk->setSetting("Properties", "DisableHyperlinks", "no");
  EXPECT_TRUE(IsHyperlink("a@b.c"));
}

TEST_F(LinkTest, LinksGoToTheDesktop) {
  EXPECT_TRUE(StartBrowser("a@b.c", nullptr, 0));
  EXPECT_TRUE(StartBrowser("http:x", "", 0));
  EXPECT_FALSE(StartBrowser("plain", nullptr, 0));  // no link, no force
  EXPECT_TRUE(StartBrowser("https:x", nullptr, 1));  // forced, opens without asking
  // A path opens only when the user agrees.
  vrplat::headless::AddMessageBoxRule("Open C:\\data\\x.txt?", "", IDNO);
  EXPECT_FALSE(StartBrowser("C:\\data\\x.txt", nullptr, 1));
  vrplat::headless::AddMessageBoxRule("Open C:\\data\\x.txt?", "", IDYES);
  EXPECT_TRUE(StartBrowser("C:\\data\\x.txt", nullptr, 1));
  EXPECT_EQ((std::vector<std::string>{"mailto:a@b.c", "http:x", "https:x", "C:\\data\\x.txt"}), requests);
  EXPECT_FALSE(StartBrowser(("www." + std::string(300, 'x')).c_str(), nullptr, 0));  // too long for the request
  EXPECT_FALSE(StartBrowser("-http:x", nullptr, 1));
}

TEST_F(LinkTest, ABrowserCommandGetsTheLinkAsOneArgumentOfItsOwn) {
  char folder[] = "/tmp/vrlinkXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  char saved[1024];
  ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
  ASSERT_EQ(0, chdir(folder));  // the started program works here
  EXPECT_TRUE(StartBrowser("http:one;two $(three)", "touch %1 tail", 1));
  std::string made = std::string(folder) + "/http:one;two $(three)";
  struct stat st;
  bool appeared = false;
  for (int i = 0; i < 2000 && !(appeared = stat(made.c_str(), &st) == 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(appeared);
  EXPECT_NE(0, stat((std::string(folder) + "/%1").c_str(), &st));  // the placeholder went
  EXPECT_NE(0, stat((std::string(folder) + "/tail").c_str(), &st));  // and what followed it
  ASSERT_EQ(0, chdir(saved));
  std::system((std::string("rm -rf '") + folder + "'").c_str());
  EXPECT_FALSE(StartBrowser("http:x", std::string(2100, 'p').c_str(), 0));  // longer than the command buffer
}

}  // namespace hyperlink_test
