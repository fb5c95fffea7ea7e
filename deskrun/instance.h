// The running desktop's end of the single-instance hand-over: the per-user channel through
// which a later start identifies the desktop, brings it forward and hands over its documents.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "win32/sync.h"
#include "win32/types.h"

namespace deskrun {

// Posted to the desktop window when a request has come in on the endpoint it watches.
constexpr UINT kMsgServeHandOver = 0x8000 + 0x3E01;  // WM_APP + 0x3E01
// Posted by the desktop to itself for a document handed over: it is opened once the later
// start has its answer and has ended.
constexpr UINT kMsgOpenHandedOver = 0x8000 + 0x3E02;  // WM_APP + 0x3E02

class DesktopEndpoint {
 public:
  DesktopEndpoint() = default;
  DesktopEndpoint(const DesktopEndpoint&) = delete;
  DesktopEndpoint& operator=(const DesktopEndpoint&) = delete;
  ~DesktopEndpoint() { Close(); }
  // Opens the endpoint; false when another desktop of this user already listens. With a
  // window, a thread of the endpoint posts kMsgServeHandOver to it as soon as a request comes
  // in, so that the request is served at once; the window answers it with Serve and then
  // Rearm, and until then no further notice is posted.
  bool Open(HWND notify = nullptr);
  void Close();
  bool isOpen() const { return listener_ != nullptr; }
  // Serves the requests waiting (within `milliseconds`) for the desktop window. Only the
  // identify request, the come-forward request and WM_DODEFAULT with the hand-over marker
  // (or with a dispatch id and the verb marker) are taken; a request of any other form carries nothing this process can read and is
  // answered 0.
  bool Serve(HWND desktop, DWORD milliseconds = 0);
  void Rearm();

 private:
  void Watch(HWND notify);
  std::unique_ptr<vrplat::InstanceListener> listener_;
  std::thread watcher_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool armed_ = true, stopping_ = false;
  int wake_[2] = {-1, -1};
};

}  // namespace deskrun
