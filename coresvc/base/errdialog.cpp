// The error-report dialog over the error stack, and the exception filter with the
// guarded calls that feed it.
#include <algorithm>
#include <cfenv>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ucontext.h>
#include <unistd.h>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/bmpcache.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "win32/user.h"

namespace {

// Dialog 24900 and its controls.
const UINT kDialog = 24900;
const int kText = 24901, kOwnButton = 24902, kNext = 24903, kPrevious = 24904, kDesign = 24905;
const int kFirstExtra = 24906, kSecondExtra = 24907, kAbort = 24908, kPicture = 24806;
const DWORD kPictureMask = 24807;  // the mask bitmap beside the picture bitmap 24806
const int kOk = 1, kCancel = 2, kYes = 6, kNo = 7, kHelp = 9;
const UINT kPreviousCaption = 25502;
const UINT kDesignLabel = 25800;
const char kRecordProperty[] = "l";

struct ErrorDialogRecord {
  HWND desktop;
  APInfo* app;
  LONG position;
  ErrorStackRecord* stack;
  DWORD options;
  LPCSTR firstText;
  LPCSTR secondText;
  LPCSTR ownLabel;
  LPCSTR designLabel;
};

ErrorDialogRecord* RecordOf(HWND dialog) { return static_cast<ErrorDialogRecord*>(GetPropA(dialog, kRecordProperty)); }

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

void Show(HWND dialog, int id, bool shown) {
  HWND control = Item(dialog, id);
  if (!control) return;
  EnableWindow(control, shown);
  ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

void ShowEntry(HWND dialog, ErrorDialogRecord* r) {
  LPCSTR text = coresvc::EntryText(r->stack, r->position);
  SetWindowTextA(Item(dialog, kText), text ? text : "");
  LONG count = r->stack->count;
  if (count <= 1) {
    Show(dialog, kNext, false);
    Show(dialog, kPrevious, false);
    return;
  }
  EnableWindow(Item(dialog, kNext), r->position < count - 1);
  EnableWindow(Item(dialog, kPrevious), r->position > 0);
}

DWORD EntryCode(ErrorDialogRecord* r) {
  LONG i = r->stack->count - 1 - r->position;
  return (i >= 0 && i < r->stack->count) ? r->stack->entries[i].code : 0;
}

bool Shown(HWND dialog, int id) {
  HWND control = Item(dialog, id);
  return control && (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE);
}

// Whether OK is the one answer the dialog shows.
bool OnlyOk(HWND dialog) {
  if (!Shown(dialog, kOk)) return false;
  for (int id : {kCancel, kYes, kNo, kAbort, kOwnButton, kDesign})
    if (Shown(dialog, id)) return false;
  return true;
}

void SetUp(HWND dialog, ErrorDialogRecord* r) {
  SetPropA(dialog, kRecordProperty, r);
  r->position = 0;
  if (r->stack == &r->app->prevErrorStack) SetWindowTextA(dialog, GetRCString(nullptr, kPreviousCaption));
  ShowEntry(dialog, r);

  DWORD& o = r->options;
  HWND focusCandidate = nullptr;
  if (r->ownLabel) {
    Show(dialog, kOwnButton, true);
    SetWindowTextA(Item(dialog, kOwnButton), r->ownLabel);
    o &= ~(ERRDLG_OK | ERRDLG_YES);
    focusCandidate = Item(dialog, kOwnButton);
  } else {
    Show(dialog, kOwnButton, false);
  }
  if (o & ERRDLG_OK) o &= ~ERRDLG_YES;
  Show(dialog, kOk, o & ERRDLG_OK);
  Show(dialog, kYes, o & ERRDLG_YES);
  if (r->designLabel) {
    Show(dialog, kDesign, true);
    SetWindowTextA(Item(dialog, kDesign), r->designLabel);
    o &= ~(ERRDLG_CANCEL | ERRDLG_NO | ERRDLG_ABORT);
  } else if (o & ERRDLG_DESIGN) {
    Show(dialog, kDesign, true);
    SetWindowTextA(Item(dialog, kDesign), GetRCString(nullptr, kDesignLabel));
    o &= ~(ERRDLG_CANCEL | ERRDLG_NO);
  } else {
    Show(dialog, kDesign, false);
  }
  if (o & ERRDLG_ABORT) o &= ~(ERRDLG_CANCEL | ERRDLG_NO);
  Show(dialog, kAbort, o & ERRDLG_ABORT);
  if (o & ERRDLG_CANCEL) o &= ~ERRDLG_NO;
  Show(dialog, kCancel, o & ERRDLG_CANCEL);
  Show(dialog, kNo, o & ERRDLG_NO);
  Show(dialog, kFirstExtra, r->firstText != nullptr);
  if (r->firstText) SetWindowTextA(Item(dialog, kFirstExtra), r->firstText);
  Show(dialog, kSecondExtra, r->secondText != nullptr);
  if (r->secondText) SetWindowTextA(Item(dialog, kSecondExtra), r->secondText);

  CenterWindow(dialog);
  HWND focus = nullptr;
  if (o & ERRDLG_OK)
    focus = Item(dialog, kOk);
  else if (o & ERRDLG_YES)
    focus = Item(dialog, kYes);
  else if (focusCandidate)
    focus = focusCandidate;
  else if (o & ERRDLG_CANCEL)
    focus = Item(dialog, kCancel);
  else if (o & ERRDLG_NO)
    focus = Item(dialog, kNo);
  else
    focus = Item(dialog, kDesign);
  if (focus) SetFocus(focus);
  // Escape reaches a box with only OK as Cancel even while Cancel is hidden, and the box takes
  // it as its OK; in any other box without Cancel the hidden Cancel stays disabled and Escape
  // only beeps.
  if (!(o & ERRDLG_CANCEL) && OnlyOk(dialog)) EnableWindow(Item(dialog, kCancel), TRUE);
}

void End(HWND dialog, INT_PTR answer) {
  RemovePropA(dialog, kRecordProperty);
  EndDialog(dialog, answer);
}

void Page(HWND dialog, ErrorDialogRecord* r, int direction) {
  LONG count = r->stack->count;
  if (direction > 0 && r->position < count - 1) ++r->position;
  if (direction < 0 && r->position > 0) --r->position;
  ShowEntry(dialog, r);
  // Keep the focus on a paging button that can still move.
  if (r->position >= count - 1)
    SetFocus(Item(dialog, kPrevious));
  else if (r->position <= 0)
    SetFocus(Item(dialog, kNext));
}

void AskHelp(ErrorDialogRecord* r) {
  if (r && r->desktop) SendMessageA(r->desktop, WM_DOHELP, 0, (LPARAM)(0x80000000u | EntryCode(r)));
}

// The warning picture: the button filled with the background, the mask ANDed and the
// picture ORed at its top-left corner; a missing bitmap leaves it blank.
void DrawPicture(const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_3DFACE));
  HBITMAP mask = GetBitmap(kPictureMask), picture = GetBitmap(kPicture);
  if (!mask || !picture) return;
  HDC source = CreateCompatibleDC(item->hDC);
  if (!source) return;
  BITMAP size = {};
  GetObjectA(mask, sizeof size, &size);
  HGDIOBJ old = SelectObject(source, mask);
  BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, size.bmWidth, size.bmHeight, source, 0, 0, SRCAND);
  GetObjectA(picture, sizeof size, &size);
  SelectObject(source, picture);
  BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, size.bmWidth, size.bmHeight, source, 0, 0, SRCPAINT);
  SelectObject(source, old);
  DeleteDC(source);
}

INT_PTR CALLBACK ErrorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ErrorDialogRecord* r = RecordOf(dialog);
  switch (message) {
    case WM_INITDIALOG: SetUp(dialog, reinterpret_cast<ErrorDialogRecord*>(lParam)); return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kCancel:
          // Escape with Cancel hidden: a box with only OK closes as its OK does.
          End(dialog, !Shown(dialog, kCancel) && OnlyOk(dialog) ? kOk : kCancel);
          return TRUE;
        case kOk:
        case kYes:
        case kNo:
        case kAbort: End(dialog, LOWORD(wParam)); return TRUE;
        case kOwnButton: End(dialog, ERRDLG_OWN_BUTTON_ANSWER); return TRUE;
        case kDesign: End(dialog, ERRDLG_DESIGN_ANSWER); return TRUE;
        case kNext:
          if (r) Page(dialog, r, 1);
          return TRUE;
        case kPrevious:
          if (r) Page(dialog, r, -1);
          return TRUE;
        case kHelp: AskHelp(r); return TRUE;
      }
      return FALSE;
    case WM_HELPKEY:
    case WM_DOHELP: AskHelp(r); return TRUE;
    case WM_ENTERIDLE:
      if (wParam == 0 && (GetKeyState(VK_F1) & 0x8000)) PostMessageA((HWND)lParam, WM_HELPKEY, 0, 0);
      return FALSE;
    case WM_SYSCOMMAND: return TRUE;
    case WM_DRAWITEM:
      if (wParam != (WPARAM)kPicture) return FALSE;
      DrawPicture(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
  }
  return FALSE;
}

// Painting held back while the dialog is up, replayed afterwards.
struct HeldPaint {
  HWND window;
  bool nonClient;
};
const int kHeldMax = 30;

int HoldPainting(HWND owner, HeldPaint* held) {
  int n = 0;
  for (HWND w = owner; w && n < kHeldMax; w = GetParent(w)) {
    RECT r;
    if (GetUpdateRect(w, &r, FALSE)) {
      ValidateRect(w, nullptr);
      held[n++] = {w, false};
    }
  }
  MSG msg;
  for (int taken = 0; taken < 1000 && n < kHeldMax; ++taken) {
    if (!PeekMessageA(&msg, owner, 0, 0, PM_REMOVE | PM_NOYIELD)) break;
    if (msg.message == WM_PAINT) {
      ValidateRect(msg.hwnd, nullptr);
      bool noted = false;
      for (int i = 0; i < n; ++i) noted = noted || held[i].window == msg.hwnd;
      if (!noted) held[n++] = {msg.hwnd, false};
    } else if (msg.message == WM_NCPAINT) {
      SendMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
      held[n++] = {msg.hwnd, true};
    } else {
      SendMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
  }
  return n;
}

void ReplayPainting(const HeldPaint* held, int n) {
  for (int i = 0; i < n; ++i) {
    if (!IsWindow(held[i].window)) continue;
    if (held[i].nonClient)
      PostMessageA(held[i].window, WM_NCPAINT, 1, 0);
    else
      InvalidateRect(held[i].window, nullptr, TRUE);
  }
}

}  // namespace

namespace coresvc {

LONG RunErrorDialog(APInfo* app, ErrorStackRecord* stack, DWORD options, LPCSTR firstText, LPCSTR secondText,
                    LPCSTR ownLabel, LPCSTR designLabel) {
  HWND focus = GetFocus();
  if (!stack || (stack->flags & ERRSTACK_LOCKED) || stack->count == 0) return 0;
  stack->flags |= ERRSTACK_LOCKED;

  HWND owner = app->hwndDesktop ? VNMgetFocusWindow(app->hwndDesktop) : nullptr;
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (owner) EnableWindow(owner, FALSE);
  HeldPaint held[kHeldMax];
  int heldCount = owner ? HoldPainting(owner, held) : 0;

  DWORD newest = stack->entries[stack->count - 1].code;
  ErrorDialogRecord record = {app->hwndDesktop, app,        0,        stack,      ErrorDialogOptions(newest, options),
                              firstText,        secondText, ownLabel, designLabel};
  if (newest >= SRVERR_FIRST_FATAL && newest <= SRVERR_LAST_ABORTABLE)
    record.firstText = record.secondText = record.ownLabel = record.designLabel = nullptr;

  INT_PTR answer = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kDialog), owner, ErrorDialogProc, (LPARAM)&record);

  stack->flags &= ~ERRSTACK_LOCKED;
  if (owner && ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  ReplayPainting(held, heldCount);
  if (owner && IsWindow(owner)) InvalidateRect(owner, nullptr, FALSE);
  if (focus && IsWindow(focus)) SetFocus(focus);
  if (answer == kAbort) _exit(1);  // at once, without shutting anything down
  return (LONG)answer;
}

}  // namespace coresvc

SRVAPI LONG ShowErrorStackDialog(APInfo* app, DWORD options, LPCSTR firstText, LPCSTR secondText, LPCSTR ownLabel,
                                 LPCSTR designLabel) {
  if (!app || (app->errorStack.flags & ERRSTACK_LOCKED)) return 2;
  LONG answer = 0;
  if (!(app->errorStack.flags & ERRSTACK_SILENT))
    answer = coresvc::RunErrorDialog(app, &app->errorStack, options, firstText, secondText, ownLabel, designLabel);
  coresvc::MoveToPreviousStack(app);
  coresvc::RunPendingRefresh(app);
  return answer;
}

SRVAPI LONG ShowPreviousErrorStack(APInfo* app, DWORD options, LPCSTR firstText, LPCSTR secondText, LPCSTR ownLabel,
                                   LPCSTR designLabel) {
  if (!app || (app->errorStack.flags & ERRSTACK_SILENT)) return 2;
  LONG answer =
      coresvc::RunErrorDialog(app, &app->prevErrorStack, options, firstText, secondText, ownLabel, designLabel);
  coresvc::RunPendingRefresh(app);
  return answer;
}

// ---- The exception filter ----

namespace {

void ResetFloatingPoint() {
#if defined(__x86_64__) || defined(__i386__)
  // Every SSE exception masked, the flags cleared; the x87 unit back to its start state.
  unsigned int mxcsr = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr = (mxcsr | 0x1F80u) & ~0x3Fu;
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
  __asm__ volatile("fninit");
#else
  // The unit's default state: every trap off, the flags cleared, rounding to nearest.
  std::fesetenv(FE_DFL_ENV);
#endif
}

}  // namespace

SRVAPI LONG GenericExceptionFilter(VrExceptionPointers* pointers, APInfo* app) {
  if (!app) app = AppGetInfo();
  DWORD flags = app ? app->errorStack.flags : 0;
  bool guard = flags & ERRSTACK_GUARD_ACTIVE;
  bool passOn = flags & ERRSTACK_PASS_ON;
  LONG answer = VR_FILTER_EXECUTE_HANDLER;
  DWORD code = 0;
  LPSTR text = nullptr;
  VrExceptionRecord* record = pointers ? pointers->record : nullptr;
  DWORD exception = record ? record->code : 0;

  switch (exception) {
    case VR_EXCEPTION_FLT_DENORMAL:
    case VR_EXCEPTION_FLT_INVALID:
    case VR_EXCEPTION_FLT_STACK_CHECK:
      if (guard && passOn)
        answer = VR_FILTER_CONTINUE_EXECUTION;
      else
        code = SRVERR_FLOAT_ERROR;
      break;
    case VR_EXCEPTION_FLT_OVERFLOW:
      if (guard && passOn)
        answer = VR_FILTER_CONTINUE_EXECUTION;
      else
        code = SRVERR_FLOAT_OVERFLOW;
      break;
    case VR_EXCEPTION_STACK_OVERFLOW:
      if (guard && !passOn)
        code = SRVERR_STACK_OVERFLOW;
      else
        answer = VR_FILTER_CONTINUE_SEARCH;
      break;
    case VR_EXCEPTION_CONTROL_C: code = SRVERR_INTERNAL_ERROR; break;
    case VR_EXCEPTION_SCRIPT: break;
    case VR_EXCEPTION_BREAKPOINT:
      if (pointers->context) pointers->context->instructionPointer += 1;
      answer = VR_FILTER_CONTINUE_EXECUTION;
      break;
    case VR_EXCEPTION_DESIGN_SERVICES:
      if (record->parameterCount >= 2 && record->parameters[1]) {
        // The design-services library that owns these objects is outside this system:
        // no text can be asked of it here.
        record->parameters[1] = 0;
        code = 240;
      } else {
        code = SRVERR_INTERNAL_ERROR;
      }
      break;
    case VR_EXCEPTION_ILLEGAL_INSTRUCTION:
      if (passOn)
        answer = VR_FILTER_CONTINUE_SEARCH;
      else
        code = SRVERR_ILLEGAL_INSTRUCTION;
      break;
    case VR_EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case VR_EXCEPTION_INT_DIVIDE_BY_ZERO:
      if (passOn)
        answer = VR_FILTER_CONTINUE_SEARCH;
      else
        code = SRVERR_DIVIDE_BY_ZERO;
      break;
    case VR_EXCEPTION_PRIVILEGED:
      if (passOn)
        answer = VR_FILTER_CONTINUE_SEARCH;
      else
        code = SRVERR_PRIVILEGED_INSTRUCTION;
      break;
    default:  // the access violation and every other exception
      if (passOn)
        answer = VR_FILTER_CONTINUE_SEARCH;
      else
        code = SRVERR_PROTECTION;
      break;
  }

  if (answer == VR_FILTER_EXECUTE_HANDLER) ResetFloatingPoint();
  if (app) {
    app->errorStack.flags &= ~ERRSTACK_GUARD_ACTIVE;
    if (code) {
      if (text)
        LogErrorStackString(app, code, 1, text);
      else
        LogErrorStack(app, code, 1);
    }
  }
  fastfree(text);
  return answer;
}

// ---- Guarded calls ----

namespace {

// The registers of the interrupted code that the guard reads from the fault's context.
struct FaultRegisters {
  ULONG_PTR stackPointer;
  ULONG_PTR instructionPointer;
  ULONG_PTR framePointer;
};

FaultRegisters RegistersOf(const void* context) {
  FaultRegisters r = {};
  if (!context) return r;
  const mcontext_t& m = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
  r.stackPointer = static_cast<ULONG_PTR>(m.gregs[REG_RSP]);
  r.instructionPointer = static_cast<ULONG_PTR>(m.gregs[REG_RIP]);
  r.framePointer = static_cast<ULONG_PTR>(m.gregs[REG_RBP]);
#elif defined(__aarch64__)
  r.stackPointer = static_cast<ULONG_PTR>(m.sp);
  r.instructionPointer = static_cast<ULONG_PTR>(m.pc);
  r.framePointer = static_cast<ULONG_PTR>(m.regs[29]);
#elif defined(__i386__)
  r.stackPointer = static_cast<ULONG_PTR>(m.gregs[REG_ESP]);
  r.instructionPointer = static_cast<ULONG_PTR>(m.gregs[REG_EIP]);
  r.framePointer = static_cast<ULONG_PTR>(m.gregs[REG_EBP]);
#else
#error "the guarded calls need the registers of this processor"
#endif
  return r;
}

struct GuardFrame {
  sigjmp_buf jump;
  volatile DWORD exception;
  volatile ULONG_PTR faultAddress;  // the instruction that faulted
  GuardFrame* outer;
};
thread_local GuardFrame* currentGuard = nullptr;

const int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The handler's own stack: 64 KiB, or more where the processor's signal frame needs it.
size_t AltStackSize() {
  size_t size = 64 * 1024;
#ifdef _SC_SIGSTKSZ
  long wanted = sysconf(_SC_SIGSTKSZ);
  if (wanted > 0) size = std::max(size, static_cast<size_t>(wanted) * 4);
#endif
  return size;
}

// Both ends of the range below the stack pointer in which a fault counts as the stack
// running out: the frame a function is about to take (a push, a pre-indexed store, a
// stack probe) lies at most this far below it, and just above it counts too.
constexpr ULONG_PTR kOverflowBelow = 65536;
constexpr ULONG_PTR kOverflowAbove = 256;

DWORD ExceptionOfSignal(int signal, const siginfo_t* info, const FaultRegisters& registers) {
  switch (signal) {
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV: return VR_EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_FLTDIV: return VR_EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return VR_EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
        case FPE_FLTRES:
        case FPE_FLTINV:
        case FPE_FLTSUB: return VR_EXCEPTION_FLT_INVALID;
        default: return 0xC0000095u;  // integer overflow
      }
    case SIGILL: return info->si_code == ILL_PRVOPC ? VR_EXCEPTION_PRIVILEGED : VR_EXCEPTION_ILLEGAL_INSTRUCTION;
    default: {
      // A fault just below the stack pointer is the stack running out.
      ULONG_PTR sp = registers.stackPointer;
      ULONG_PTR address = reinterpret_cast<ULONG_PTR>(info->si_addr);
      if (sp && address <= sp + kOverflowAbove && address + kOverflowBelow >= sp) return VR_EXCEPTION_STACK_OVERFLOW;
      return VR_EXCEPTION_ACCESS_VIOLATION;
    }
  }
}

void GuardHandler(int signal, siginfo_t* info, void* context) {
  GuardFrame* frame = currentGuard;
  if (!frame) {
    // Not inside a guarded call: the default action, as without a guard.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(signal, &dfl, nullptr);
    raise(signal);
    return;
  }
  FaultRegisters registers = RegistersOf(context);
  frame->exception = ExceptionOfSignal(signal, info, registers);
  frame->faultAddress = registers.instructionPointer;
  siglongjmp(frame->jump, 1);
}

}  // namespace

SRVAPI DWORD RunGuarded(APInfo* app, GuardedProc procedure, void* argument, LONG* result) {
  if (result) *result = 0;
  if (!app) app = AppGetInfo();

  // The handler runs on a stack of its own, so that a stack overflow can be caught.
  stack_t altStack = {}, oldAltStack = {};
  const size_t altSize = AltStackSize();
  void* altMemory = malloc(altSize);
  if (altMemory) {
    altStack.ss_sp = altMemory;
    altStack.ss_size = altSize;
    sigaltstack(&altStack, &oldAltStack);
  }
  struct sigaction action = {}, old[4];
  action.sa_sigaction = GuardHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 4; ++i) sigaction(kGuardedSignals[i], &action, &old[i]);

  GuardFrame frame;
  frame.exception = 0;
  frame.faultAddress = 0;
  frame.outer = currentGuard;
  VrExceptionRecord record = {};
  bool faulted = false;
  // What the window layer holds when the call starts: a fault inside it jumps out past the
  // ends of its lock guards, and what it took after this mark is given back below.
  const size_t heldLocks = vrplat::HeldWindowLayerLocks();
  if (sigsetjmp(frame.jump, 1) == 0) {
    currentGuard = &frame;
    try {
      LONG answer = procedure(argument);
      if (result) *result = answer;
    } catch (const VrRaisedException& raised) {
      record.code = raised.code;
      record.parameterCount = raised.parameterCount > 15 ? 15 : raised.parameterCount;
      for (DWORD i = 0; i < record.parameterCount; ++i) record.parameters[i] = raised.parameters[i];
      faulted = true;
    }
  } else {
    vrplat::ReleaseWindowLayerLocks(heldLocks);
    record.code = frame.exception;
    record.address = reinterpret_cast<LPVOID>(frame.faultAddress);
    faulted = true;
  }
  currentGuard = frame.outer;

  for (int i = 0; i < 4; ++i) sigaction(kGuardedSignals[i], &old[i], nullptr);
  if (altMemory) {
    if (oldAltStack.ss_sp && !(oldAltStack.ss_flags & SS_DISABLE)) {
      sigaltstack(&oldAltStack, nullptr);
    } else {
      stack_t off = {};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    free(altMemory);
  }

  if (!faulted) return 0;
  VrExceptionContext context = {};
  context.instructionPointer = reinterpret_cast<ULONG_PTR>(record.address);
  VrExceptionPointers pointers = {&record, &context};
  if (app) app->errorStack.flags |= ERRSTACK_GUARD_ACTIVE;
  // The call ends here whatever the filter answers: a faulted call never goes on.
  GenericExceptionFilter(&pointers, app);
  return record.code;
}
