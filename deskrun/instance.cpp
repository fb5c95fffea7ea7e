// The single-instance channel of the running desktop: through it a later start identifies the
// desktop, brings it forward and hands over its documents.
#include "instance.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "deskrun/startopts.h"
#include "win32/user.h"

namespace deskrun {

// A helper thread notices requests and the window's thread answers them: the thread polls the
// listener and posts kMsgServeHandOver, the window calls Serve and then Rearm, which lets the
// thread poll again. lock_ guards armed_ and stopping_, which the two threads share. Close ends
// the thread before it releases the listener.
bool DesktopEndpoint::Open(HWND notify) {
  Close();
  listener_ = vrplat::ListenInstanceChannel(kDesktopClass);
  if (listener_ && notify) Watch(notify);
  return listener_ != nullptr;
}

void DesktopEndpoint::Watch(HWND notify) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_[0] = wake_[1] = -1;
    return;  // served on the desktop's timer only
  }
  armed_ = true;
  // An earlier Close may have left this true, and the new thread would then end at its first
  // check.
  stopping_ = false;
  watcher_ = std::thread([this, notify, fd = listener_->Descriptor(), wake = wake_[0]] {
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return stopping_ || armed_; });
        if (stopping_) return;
      }
      pollfd waits[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      const int r = poll(waits, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || waits[1].revents) return;
      if (!(waits[0].revents & POLLIN)) continue;
      {
        std::lock_guard<std::mutex> hold(lock_);
        // Disarmed before the post: were it done after, a quick Rearm could be overwritten and the
        // thread would go on waiting.
        armed_ = false;
      }
      PostMessageA(notify, kMsgServeHandOver, 0, 0);
    }
  });
}

void DesktopEndpoint::Rearm() {
  std::lock_guard<std::mutex> hold(lock_);
  armed_ = true;
  changed_.notify_one();
}

void DesktopEndpoint::Close() {
  if (watcher_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    // The thread may be sleeping in either of two places: the notify ends its wait for armed_, the
    // byte in the pipe ends its poll, which has no timeout.
    changed_.notify_one();
    const char b = 1;
    (void)!write(wake_[1], &b, 1);
    watcher_.join();
  }
  // Only after the join, since the thread polls both the pipe and the listener's descriptor.
  for (int& fd : wake_)
    if (fd >= 0) close(fd), fd = -1;
  listener_.reset();
}

bool DesktopEndpoint::Serve(HWND desktop, DWORD milliseconds) {
  if (!listener_) return false;
  return listener_->Serve(milliseconds, [desktop](UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (!IsWindow(desktop)) return 0;
    if (message == WM_IDENTIFY) return SendMessageA(desktop, WM_IDENTIFY, 0, 0);
    if (message == kComeForward) {
      WINDOWPLACEMENT placement{};
      placement.length = sizeof placement;
      // A maximised desktop keeps its size, as SW_SHOWNORMAL would restore it; a minimised one is
      // opened.
      if (!GetWindowPlacement(desktop, &placement) || placement.showCmd != SW_SHOWMAXIMIZED)
        ShowWindow(desktop, SW_SHOWNORMAL);
      SetForegroundWindow(desktop);
      return 1;
    }
    if (message == WM_DODEFAULT && w == 0 && l == kHandOverMarker)
      return SendMessageA(desktop, WM_DODEFAULT, 0, kHandOverMarker);
    // A verb of the file manager: the desktop calls that method of its automation server.
    if (message == WM_DODEFAULT && w != 0 && l == kHandOverVerbMarker)
      return SendMessageA(desktop, WM_DODEFAULT, w, kHandOverVerbMarker);
    return 0;
  });
}

}  // namespace deskrun
