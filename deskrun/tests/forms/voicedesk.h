// Voice commands said to the desktop program under a virtual X server: espeak-ng says them into
// WAV files, each put whole into the folder the started voice control hears, with the files of
// the example application in the working folder.
#pragma once
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "speech/engine.h"
#include "testsupport/child.h"
#include "xdeskfixture.h"

namespace voicedesk_fixture {

// The WAV file of `words` as espeak-ng says them in a voice at a speed; empty when it cannot.
inline std::string Said(const std::string& words, const std::string& voice, int speed, const std::string& path) {
  const pid_t pid = testsupport::StartChild({"espeak-ng", "-v", voice, "-s", std::to_string(speed), "-w", path, words},
                                            {}, testsupport::Quiet());
  return pid > 0 && testsupport::WaitChild(pid) == 0 ? path : std::string();
}

class VoiceDeskTest : public xdesk_fixture::DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!vrspeech::RecogniserInstalled()) GTEST_SKIP() << "the recogniser's model is not installed";
    if (Said("next record", "en-us", 175, hostRoot + "/probe.wav").empty()) GTEST_SKIP() << "espeak-ng is not installed";
    copyExample({"CUSTOMER.DB", "ORDERS.DB", "TOTALS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl"});
    if (HasFatalFailure()) return;
    home = hostRoot + "/home";
    std::filesystem::create_directories(home + "/voice");
  }
  // The desktop started on its display with `document`, its voice control started as by
  // Tools|Voice Commands.
  void start(const std::string& document, xdesk_fixture::Started& started) {
    startOnDisplay(4101, 4150, document, started, {{"VANDREL_HOME", home}, {"VANDREL_DESKTOP_SELFTEST_COMMAND", "30933"}});
    if (HasFatalFailure()) return;
    for (int tries = 0; tries < 1200 && !std::filesystem::exists(started.folder + "/command.txt"); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ("30933 enabled\n", xdesk_fixture::readText(started.folder + "/command.txt"))
        << xdesk_fixture::readText(started.errors);
    // The command has run once the panel's answer is written: the control then listens, and
    // only what was in the folder before it started is dropped, not what is said from now on.
    for (int tries = 0; tries < 1200 && !std::filesystem::exists(started.folder + "/panel.txt"); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(started.folder + "/panel.txt")) << xdesk_fixture::readText(started.errors);
  }
  // Says `words` to the desktop: the file is put whole into the folder the control hears, and
  // the wait ends once the control has taken it (false when it is not taken within a minute).
  bool say(const std::string& words, const std::string& voice = "en-us", int speed = 175) {
    const std::string name = "u" + std::to_string(++said_);
    const std::string wav = Said(words, voice, speed, hostRoot + "/" + name + ".wav");
    if (wav.empty()) return false;
    const std::string target = home + "/voice/" + name + ".wav";
    std::filesystem::copy_file(wav, home + "/voice/" + name + ".part");
    std::filesystem::rename(home + "/voice/" + name + ".part", target);
    for (int tries = 0; tries < 1200; ++tries) {
      if (!std::filesystem::exists(target) && !std::filesystem::exists(target + ".heard")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The last text the self-test saw in an area of the status line, without its trailing blanks.
  static std::string area(const std::string& folder, int which) {
    std::string last = paneNow(folder, which);
    while (!last.empty() && last.back() == ' ') last.pop_back();
    return last;
  }

  std::string home;
  int said_ = 0;
};

}  // namespace voicedesk_fixture
