// Run-time start and stop (counted), per-form start and end of scripting, the Ctrl+Break watcher,
// and the library's entry, which hands the class library the interpreter's error stack.
#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "coresvc/ansidrv.h"
#include "coresvc/appinfo.h"
#include "EXECUTE/interp.h"
#include "kelenv.h"
#include "kelexec/sysprocs.h"
#include "richtext/richtext.h"
#include "kelrun/sys/system.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/textsearch.h"
#include "kelrun/ui/events.h"

namespace kelexec {

std::atomic<std::uint32_t> gBreakFlag{0};

namespace {
int gStartCount = 0;
bool gInitialised = false;
kelInitEntry* gPrototypes = nullptr;

// The watcher: polls the keyboard every 20 ms until asked to stop, then is joined.
struct Watcher {
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
};
Watcher* gWatcher = nullptr;

void watch(Watcher* w) {
  std::unique_lock<std::mutex> hold(w->lock);
  while (!w->stop) {
    const bool cancel = (GetAsyncKeyState(VK_CANCEL) & 0x8000) != 0;
    const bool ctrlPause = (GetAsyncKeyState(VK_CONTROL) & 0x8000) && (GetAsyncKeyState(VK_PAUSE) & 0x8000);
    if (cancel || ctrlPause) gBreakFlag.store(1, std::memory_order_relaxed);
    w->wake.wait_for(hold, std::chrono::milliseconds(20), [w] { return w->stop; });
  }
}

const DWORD kCategories[] = {kelMsgClass, 137, 152, 0, 1, 2, 3, 4, 5, 6, 7};

// What the event values read of the running script.
void failEventMethod() { kelTFFail(); }
const kelEventHost kEventHost = {kelRealSelf, kelSelfc, kelAPInfo, kelRunDesktop, failEventMethod};
}  // namespace

kelInitEntry* kelPrototypes() {
  if (!gPrototypes) gPrototypes = kelGetInitializationArray();
  return gPrototypes;
}

void kelRTLInitialize(HWND window) {
  if (gStartCount == 0) {
    APInfo* app = HWNDtoAPInfo(window);
    gInitialised = true;
    gPrototypes = kelGetInitializationArray();
    if (app)
      for (DWORD c : kCategories) RegisterErrorCallback(app, WORD(c), kelMessageCallback);
    ansiInit();
    setRTLVars(_get_gEnv());
    kelSetEventHost(&kEventHost);
    RTLInit();
  }
  ++gStartCount;
}

void kelRTLFinalize(HWND window) {
  if (!gInitialised) return;
  APInfo* app = HWNDtoAPInfo(window);
  if (gStartCount == 1) {
    gInitialised = false;
    DeactivateCtrlBreak(app);
    if (app)
      for (DWORD c : kCategories) RegisterErrorCallback(app, WORD(c), nullptr);
    ansiFini();
    kelCloseScriptLibraries();
    RTLFini();
    gStartCount = 0;
  } else {
    --gStartCount;
  }
  // Not built: the default Session and Database of the database objects, which come with those
  // classes.
}

int kelRTLStartCount() { return gStartCount; }

void kelInit(std::uint32_t form) {
  kelSetSelf(0);
  gBreakFlag.store(0, std::memory_order_relaxed);
  const kelFormServices* fs = kelGetFormServices();
  if (!fs || !form) return;
  if (std::uint32_t* w = fs->scriptingWord ? fs->scriptingWord(form) : nullptr) *w |= 1;
  if (fs->startCallback) fs->startCallback(form);
}

void kelFini(std::uint32_t form) {
  gBreakFlag.store(0, std::memory_order_relaxed);
  kelSetSelf(form);
  const kelFormServices* fs = kelGetFormServices();
  if (fs && form) {
    std::uint32_t* w = fs->scriptingWord ? fs->scriptingWord(form) : nullptr;
    if (w && (*w & 1)) {
      *w &= ~1u;
      if (fs->endCallback) fs->endCallback(form);
    }
    kelDestroyKelEnv(form);
  }
  kelSetSelf(0);
}

void ActivateCtrlBreak(APInfo* app) {
  if (!gWatcher) {
    auto* w = new Watcher;
    try {
      w->thread = std::thread(watch, w);
      gWatcher = w;
    } catch (const std::system_error&) {
      delete w;
    }
  }
  if (gWatcher && app) app->flags |= APF_BREAK_WATCHER;
}

void DeactivateCtrlBreak(APInfo* app) {
  if (gWatcher) {
    {
      std::lock_guard<std::mutex> hold(gWatcher->lock);
      gWatcher->stop = true;
    }
    gWatcher->wake.notify_all();
    gWatcher->thread.join();
    delete gWatcher;
    gWatcher = nullptr;
  }
  if (app) app->flags &= ~APF_BREAK_WATCHER;
}

bool kelWatcherRunning() { return gWatcher != nullptr; }
int isControlBreakHit() { return int(gBreakFlag.load(std::memory_order_relaxed)); }
int _get_keyHit() { return isControlBreakHit(); }
void clearControlBreakHit() { gBreakFlag.store(0, std::memory_order_relaxed); }
void kelSetControlBreakHit() { gBreakFlag.store(1, std::memory_order_relaxed); }

}  // namespace kelexec

namespace {

// The database objects of the class library report on the interpreter's error stack; the class
// library lies below the interpreter, so the interpreter registers the stack when it loads.
int trappingWarnings() {
  kelEnvironment* env = kelexec::kelRunEnvironment();
  return env && (env->scriptOptions & 1u) ? 1 : 0;
}
static_assert(sizeof(kelEnvImage) == sizeof(kelexec::kelSavedEnv));
void saveEnv(kelEnvImage* image) {
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  std::memcpy(image, &saved, sizeof saved);
}
void restoreEnv(const kelEnvImage* image) {
  kelexec::kelSavedEnv saved{};
  std::memcpy(&saved, image, sizeof saved);
  kelexec::kelRestoreEnv(&saved);
}
// An object of a document becomes the current self; any other leaves the state as it is.
void setSelf(std::uint32_t object) {
  const kelexec::kelFormServices* s = kelexec::kelGetFormServices();
  if (object && s && s->managerOf && s->managerOf(object)) kelexec::kelSetSelf(object);
}
const kelInterpreterHooks kInterpreterHooks{kelexec::kelTFRecordWarning, kelexec::kelTFRecordError, kelexec::kelTFClearStack,
                                            kelexec::kelTFFailOrTrap, kelexec::kelRunSession, trappingWarnings,
                                            kelexec::checkBreak, saveEnv, restoreEnv, setSelf,
                                            kelexec::kelLogValueError, kelexec::kelLogValueWarning,
                                            kelexec::kelTFNoteCallPlace};
// A user break also ends a long RTF load in the rich-text engine, which lies below.
const RichTextBreakHooks kRichTextBreak{kelexec::isControlBreakHit, kelexec::clearControlBreakHit};

}  // namespace

// The library's entry; internal so that every library keeps its own. It always succeeds.
static BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    kelSetInterpreterHooks(&kInterpreterHooks);
    kelexec::kelAddSystemProcedures();
    kelSetBreakCheck(kelexec::kelCheckBreak);
    esSetBreakHooks(&kRichTextBreak);
    esSetPatternHooks(kelRichTextPatternHooks());
  }
  if (reason == DLL_PROCESS_DETACH) {
    kelSetInterpreterHooks(nullptr);
    kelSetBreakCheck(nullptr);
    esSetBreakHooks(nullptr);
    esSetPatternHooks(nullptr);
  }
  return TRUE;
}

VR_DLL_ENTRY(DllMain)
