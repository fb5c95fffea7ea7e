// The window manager's own view of its tables: atom tables, window classes and window
// objects. Shared by the files of the window manager only.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/user.h"

struct VrPresenterOps;  // vrplat/presenter.h

namespace vruser {

// Names are compared without case in the ANSI code page (Windows-1252).
std::string FoldName(const std::string& name);

// An atom table: integer atoms 1..0xBFFF stand for themselves ("#123" names 123); string
// atoms from 0xC000 up are reference counted. Thread safe.
class AtomTable {
 public:
  ATOM Add(LPCSTR name);
  ATOM Find(LPCSTR name);
  ATOM Delete(ATOM atom);  // 0 on success, else the atom
  UINT GetName(ATOM atom, LPSTR buffer, int size);
  // The name of a live atom ("#123" for integer atoms); false when there is none.
  bool NameOf(ATOM atom, std::string& name);
  // Calls the procedure with the table's lock held (the test hook RunWithAtomTableLocked).
  void RunLocked(void (*procedure)(void*), void* argument);

 private:
  struct Entry {
    std::string name;  // as first added
    std::string key;   // folded
    DWORD references = 0;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;  // index = atom - 0xC000; unused entries have no references
  std::vector<WORD> free_;
  std::unordered_map<std::string, WORD> byKey_;
};

AtomTable& GlobalAtomTable();
AtomTable& LocalAtomTable();
AtomTable& ClassAtomTable();

// Opens the display that the environment asks for, so that the screen takes its size before
// anything measures it (presenter.cpp).
void MeasureDisplay();

// How a name argument reads: an integer atom (MAKEINTATOM or "#123"), a string, or
// nothing acceptable (the last error is then set).
enum class NameKind { Integer, String, Invalid };
NameKind ParseAtomName(LPCSTR name, ATOM& integerAtom);

// One registered window class.
struct WindowClass {
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtraBytes = 0;
  int windowExtraBytes = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  // The menu name: a resource number (menuIsNumber) or a string kept here, so that the
  // pointer handed out by GetClassInfoA stays valid while the class exists. Earlier names
  // are kept too, for pointers that SetClassLongA returned.
  bool menuIsNumber = true;
  ULONG_PTR menuNumber = 0;
  std::vector<std::unique_ptr<std::string>> menuNames;
  std::vector<BYTE> extra;
  bool global = false;
  bool system = false;
  int windows = 0;  // windows of this class that exist

  LPCSTR MenuName() const {
    if (menuIsNumber) return reinterpret_cast<LPCSTR>(menuNumber);
    return menuNames.back()->c_str();
  }
};

// The lock of the class and window tables. It is never held while a window procedure
// runs.
std::recursive_mutex& UserLock();

// The class that a window of `instance` named `name` (string or atom) gets: the
// instance's own classes first, then global classes, then the system's. Null with
// `error` set when there is none. Call with the user lock held.
std::shared_ptr<WindowClass> FindClass(HINSTANCE instance, LPCSTR name, DWORD error);

// Registers the system's classes (at load).
void RegisterSystemClasses();

struct Property {
  ATOM atom;
  bool ownsAtom;  // a string name: the window holds a global atom reference
  HANDLE data;
};

enum class WindowState { Creating, Alive, Destroying };

// A set of pixels as disjoint rectangles: the update regions of windows and the visible
// parts of device contexts.
class RectList {
 public:
  RectList() = default;
  explicit RectList(const RECT& rect) { Add(rect); }
  void Add(const RECT& rect);
  void Add(const RectList& other);
  void Subtract(const RECT& rect);
  void Intersect(const RECT& rect);
  void Offset(LONG dx, LONG dy);
  void Clear() { rects_.clear(); }
  bool Empty() const { return rects_.empty(); }
  RECT Bounds() const;  // empty rectangle when empty
  const std::vector<RECT>& Rects() const { return rects_; }

 private:
  std::vector<RECT> rects_;
};

// The memory of surfaces: pages fresh from the system, which come cleared, so that a new
// surface costs no pass that clears it and its pages are only reached where something is
// drawn (the screen's surface, mostly covered by windows, is seldom touched at all).
// Elements are left as the memory holds them (0) when the vector makes them.
// Cleared memory of `bytes` (throws std::bad_alloc), and its release with the same size.
void* AllocateClearedPages(size_t bytes);
void FreeClearedPages(void* memory, size_t bytes) noexcept;
template <class T>
struct SurfaceAllocator {
  using value_type = T;
  SurfaceAllocator() = default;
  template <class U>
  SurfaceAllocator(const SurfaceAllocator<U>&) noexcept {}
  T* allocate(size_t count) { return static_cast<T*>(AllocateClearedPages(count * sizeof(T))); }
  void deallocate(T* memory, size_t count) noexcept { FreeClearedPages(memory, count * sizeof(T)); }
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const SurfaceAllocator<U>&) const noexcept {
    return true;
  }
};
using SurfacePixels = std::vector<uint32_t, SurfaceAllocator<uint32_t>>;

// The pixels of a top-level window (or of the screen): one 0x00RRGGBB value per pixel,
// rows top down. Device contexts share the buffer, so a context that outlives a resize or
// the window still draws into memory that exists.
struct Surface {
  int width = 0;
  int height = 0;
  std::shared_ptr<SurfacePixels> pixels;
};

// One window.
struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT_PTR idOrMenu = 0;       // a child's id, a top-level window's menu
  HWND parent = nullptr;       // the desktop for top-level windows
  HWND owner = nullptr;        // top-level windows only
  std::vector<HWND> children;  // top of the z-order first
  RECT rect{};                 // in the parent's client coordinates
  RECT client{};               // the client area, in the parent's client coordinates too
  RECT normal{};               // the restored rectangle while minimised or maximised
  POINT minPosition{-1, -1};
  POINT maxPosition{-1, -1};
  bool restoreToMaximized = false;
  DWORD thread = 0;             // the thread that created the window and owns its queue
  bool pendingVisible = false;  // created with WS_VISIBLE: shown when creation ends
  std::string text;
  HICON bigIcon = nullptr;  // WM_SETICON's, the window's own; not drawn
  HICON smallIcon = nullptr;
  std::vector<BYTE> extra;
  LONG_PTR userData = 0;
  std::vector<Property> properties;
  WindowState state = WindowState::Creating;
  // Painting: the surface of a top-level window, the update region in window
  // coordinates and what the next BeginPaint still has to do.
  Surface surface;
  RectList update;
  bool eraseNeeded = false;
  bool eraseRefused = false;  // WM_ERASEBKGND came before BeginPaint and answered 0
  bool frameNeeded = false;
  bool internalPaint = false;
  bool captionActive = false;  // the caption is drawn active (WM_NCACTIVATE)
};

// The window of a handle, or null with ERROR_INVALID_WINDOW_HANDLE. The shared pointer
// keeps the record alive across window procedure calls that may destroy the window.
std::shared_ptr<Window> FindWindowRecord(HWND handle);

// The children of a window (top of the z-order first); the desktop's are the top-level
// windows.
std::vector<HWND> ChildList(HWND handle);
// The parent of message-only windows (what HWND_MESSAGE stands for).
HWND MessageRoot();
// SendMessageA to one window: a direct call of its procedure.
LRESULT SendDirect(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// True while the window or one of its descendants has a timer.
bool WindowHasTimers(HWND window);

// Creation steps between WM_NCCREATE and WM_CREATE and after it (window positions).
void SendGetMinMaxInfo(HWND handle, MINMAXINFO& info);
void CalcClientAtCreation(HWND handle);
// WM_SIZE and WM_MOVE, the initial minimised or maximised state, WM_PARENTNOTIFY and the
// showing of a WS_VISIBLE window.
void FinishCreation(HWND handle);
// DestroyWindow, before the messages: hide the window, pass on activation and focus.
void BeforeDestroy(HWND handle);
// A window that is being freed: its timers, posted messages, focus, activation, capture.
void ForgetWindowQueue(HWND handle);
void ForgetWindowFocus(HWND handle);
// Painting (paint.cpp). After SetWindowPos changed a window: resizes its surface and
// invalidates what it uncovered or what must be drawn again.
void WindowPositionChanged(HWND handle, const RECT& oldRect, const RECT& oldClient, bool wasVisible, UINT flags);
// After a child window changed its place among its siblings: where it stands is drawn again,
// it and the siblings over it, so that the new order shows.
void WindowOrderChanged(HWND handle);
// The window of the calling thread's that should get WM_PAINT now (parents before their
// children), within the filter as PeekMessageA reads it; null when none.
HWND FindPaintWindow(DWORD thread, HWND filter);
// The same for taking WM_PAINT: windows found that wait only for their frame get
// WM_NCPAINT now and no WM_PAINT.
HWND TakePaintWindow(DWORD thread, HWND filter);
// A WM_PAINT was taken from the queue: a request by RDW_INTERNALPAINT alone is done.
void PaintRetrieved(HWND handle);
// Default painting messages: WM_PAINT, WM_ERASEBKGND, WM_NCPAINT; false for others.
bool DefaultPaintMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Where the parts of a window's non-client area are, in window coordinates.
struct NonClientLayout {
  enum Kind { None, Thin, Dialog, Thick };
  RECT window;
  RECT client;
  RECT inside;  // within the frame, below the caption
  Kind frameKind;
  int frameWidth;
  bool hasCaption;
  RECT caption;                                   // without the line below it
  RECT sysMenu, close, maximize, minimize, help;  // empty when absent
  RECT menu;                                      // the menu bar, empty when absent
  RECT vscroll, hscroll;                          // the window scroll bars, empty when absent
  bool minimizeEnabled, maximizeEnabled, maximized, minimized;
  bool active, clientEdge, staticEdge, windowEdge;
};
NonClientLayout LayoutNonClient(HWND handle);
// The defaults of hit testing, the cursor, mouse activation, non-client clicks and the
// system commands; false for other messages (nonclient.cpp).
bool DefaultNonClientMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// WM_NCACTIVATE's default: the caption drawn active or inactive at once; TRUE.
LRESULT NonClientActivate(HWND handle, bool active);
// Draws a window's non-client area: frame, caption and its buttons (nonclient.cpp).
void PaintNonClient(HWND handle);
// Draws a window scroll bar (bar: SB_HORZ 0, SB_VERT 1) into the non-client area; set by
// the scroll bar code. Without one the place is filled with the scroll bar colour.
using ScrollBarPainter = void (*)(HWND window, HDC dc, int bar, const RECT& place);
void SetScrollBarPainter(ScrollBarPainter painter);
// Draws an icon scaled into a rectangle (cursors.cpp).
void DrawIconInto(HDC dc, const RECT& place, HICON icon);
// The caret is hidden while a window paints and shown again after (caret.cpp).
void HideCaretForPaint(HWND handle);
void ShowCaretAfterPaint(HWND handle);
// A window that is being freed takes its caret with it.
void ForgetCaretOf(HWND handle);
// The keyboard of the calling thread (messages.cpp): the character a key makes with a
// state (-1 for none), and a key going down or up in the thread's state.
int CharOfKeyWith(UINT key, const BYTE* state);
void NoteKeyOfThread(UINT key, bool down);
// Posts an input message with its screen point to the window's thread (null: the
// calling thread's).
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point);
// Activation by a mouse click (WA_CLICKACTIVE) (winpos.cpp).
void ActivateByClick(HWND handle);
// Wakes the threads that wait for messages (messages.cpp).
void WakeQueues();

// The predefined system bitmap of an OBM_* id, drawn now in the system colours; null
// for an unknown id (sysbitmaps.cpp).
HBITMAP LoadSystemBitmap(WORD id);
// The picture of a system cursor (an IDC_* id): a 32x32 monochrome AND mask and XOR image
// and its hot spot; false for an unknown id (syscursors.cpp).
bool MakeSystemCursor(WORD id, HBITMAP& mask, HBITMAP& image, POINT& hotspot);
// Whether the pixel (x, y) of a 32x32 picture lies outside a shape but touches it (the
// eight neighbours): the pixels of a one-pixel ring round the shape.
bool RingsShape(const bool (&in)[32][32], int x, int y);
// The 32x32 colour picture and mask of a system icon (IDI_*); false for an unknown id.
bool MakeSystemIcon(WORD id, HBITMAP& mask, HBITMAP& image);
// Shows a message box as a modal dialog with its icon, text and buttons, and waits for
// one of its buttons; 0 when the box cannot be made (msgbox.cpp).
VRPLATTESTAPI int RunMessageBoxWindow(HWND owner, const char* text, const char* caption, UINT type);
// Serves the requests of other processes to render delayed clipboard formats; called
// when the thread's queue is idle (clipboard.cpp).
void ServeClipboardRequests();
// Windows of other processes (remote.cpp). Serves what other processes sent this one and the
// answers that call-backs of the calling thread wait for (from the queue's idle pass).
void ServeRemoteRequests();
// Posts a message that another process posted: its dispatch tells who sent it.
BOOL PostFromProcess(DWORD sender, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sets the process that the calling thread's next message comes from (0: this one); the one
// before. The sender holds for the window procedure that the next send calls; a message that
// procedure sends in its turn comes from this process (OwnSend).
DWORD SwapMessageSender(DWORD sender);
// Puts back the sender that SwapMessageSender answered, once its message is handled.
void RestoreMessageSender(DWORD before);
// Around a window procedure's call by a send of this process: the sender set for it is taken,
// or else this process is made the sender; the state before, for EndOwnSend.
struct SenderState {
  DWORD sender;
  bool armed;
};
SenderState BeginOwnSend();
void EndOwnSend(SenderState before);
// Opens this process's endpoint when it has none yet (a top-level window was made).
void OpenProcessEndpoint();
bool IsRemoteWindow(HWND window);
LRESULT RemoteSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts; the answer is not waited for.
BOOL RemotePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// HWND_BROADCAST's part in other processes: sent (or posted) without waiting.
void RemoteBroadcast(UINT message, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback, ULONG_PTR data, bool post);
bool RemoteWindowExists(HWND window);
int RemoteClassName(HWND window, LPSTR buffer, int size);
int RemoteWindowText(HWND window, LPSTR buffer, int size);
DWORD RemoteWindowProcess(HWND window);
// The first top-level window of another process (after `after`, one of theirs) of the class
// and text (null matches any; compared without case).
HWND FindRemoteWindow(HWND after, LPCSTR className, LPCSTR windowName);
// The clipboard owner is being destroyed: it renders its delayed formats (clipboard.cpp).
void ClipboardOwnerDestroying(HWND handle);

// The default handling of the position and activation messages; false for others.
bool DefaultPositionMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// The running X11 presenter (presenter.cpp), or null while the display is headless.
const VrPresenterOps* RunningPresenter();

}  // namespace vruser
