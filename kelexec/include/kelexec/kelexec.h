// The Kelscript executor: the byte-code interpreter and its run-time services.
//
// Byte-code is a stored format of 32-bit cells. The interpreter keeps its own operand stack and
// frames in a memory area of its own and gives every area that byte-code can address (that stack,
// the code and data blocks of loaded modules) a place in one 32-bit cell address space, so frame
// offsets, data offsets and the addresses pushed on the operand stack are the same on every
// target. Compiled methods are entered through a method descriptor (entry routine plus code);
// no code is generated at run time.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "kelexec/kxapi.h"
#include "kelrun/RTL/datum.h"

struct APInfo;
struct kelEnvironment;
struct kelLibraryValue;

namespace kelexec {

// ---------------------------------------------------------------------------------------------
// Cell address space.
// An address is 0x40000000 | area << 24 | offset: area 0 is the interpreter stack, areas 1 to 63
// are code and data blocks. Bit 31 is always clear; 0 is no address.
constexpr std::uint32_t kAddressBase = 0x40000000u;
constexpr std::uint32_t kAreaSpan = 0x01000000u;  // 16 MiB of offsets per area
constexpr int kAreaCount = 64;
constexpr std::uint32_t kStackBytes = 1u << 20;  // the interpreter stack

// Gives a block an area of the address space (writable or not); answers its base address, or 0
// when every area is taken or the block is larger than an area.
KXAPI std::uint32_t kelMapArea(void* block, std::uint32_t size, bool writable);
// Takes the area of a block out of the address space; addresses into it are refused afterwards.
KXAPI void kelUnmapArea(std::uint32_t base);
// The memory behind an address range; null when the range is not wholly inside one area.
KXAPI void* kelCellPointer(std::uint32_t address, std::uint32_t bytes);
// The address of a pointer into a mapped area; 0 when it is in none.
KXAPI std::uint32_t kelCellAddressOf(const void* p);

// ---------------------------------------------------------------------------------------------
// Compiled methods.
struct kelCompiledMethod;
// The entry routine of a descriptor: runs the method with its arguments (first argument first,
// each one cell) and the implicit self and module data base.
typedef void (*kelMethodEntryRoutine)(const kelCompiledMethod* method, std::uint32_t self, const std::uint32_t* args,
                                      int argCount);
// A method descriptor: where its native entry lies in a mapped code block (the 5-byte entry that
// the byte-code follows) and the module data base it runs with.
struct kelCompiledMethod {
  kelMethodEntryRoutine entry;
  std::uint32_t nativeEntry;  // cell address of the 5-byte entry; byte-code starts 5 bytes on
  std::uint32_t dataBase;     // module data base (cell address), 0 for none
};
// The interpreter's entry routine (what every descriptor's entry is).
KXAPI void kelExecuteMethod(const kelCompiledMethod* method, std::uint32_t self, const std::uint32_t* args,
                            int argCount);
// Calls a method as a plain function through its descriptor's entry.
// Calls a method guarded as native callers do: answers 0, or the failure code when the method
// failed (its messages are then on the error stack).
KXAPI DWORD kelCallMethodGuarded(const kelCompiledMethod* m, std::uint32_t self, const std::uint32_t* args,
                                 int argCount);
inline void kelCallCompiledMethod(const kelCompiledMethod* m, std::uint32_t self, const std::uint32_t* args,
                                  int argCount) {
  m->entry(m, self, args, argCount);
}
// Words on the running frame's operand stack (what outside entries see while they run).
KXAPI int kelCurrentOperandDepth();
// Deepest nesting of method activations; one more raises 34820 instead of running out of stack.
constexpr int kMaxMethodDepth = 200;

// Frame layout (signed byte offsets from the frame base).
enum kelFrameOffset : std::int32_t {
  kFrameArgs = 8,
  kFrameReturn = 4,
  kFrameCaller = 0,
  kFrameRegState = -4,
  kFrameScope = -8,
  kFrameHandler = -12,
  kFrameLink = -16,
  kFrameExceptInfo = -20,
  kFrameEmptyStack = -24,
  kFrameSelf = -48,
  kFrameCurrentHandler = -52,
  kFrameDataBase = -56,
  kFrameSavedEnv = -72,
};
constexpr std::uint32_t kFrameFixedBytes = 72;

// Byte-code checking: every module from outside is checked before any of its methods runs.
enum kelCheckResult : int {
  kCheckOk = 0,
  kCheckBadOpcode = 1,       // opcode 46 to 255
  kCheckTruncated = 2,       // an instruction runs past the end of the code
  kCheckBadJump = 3,         // a jump or call target outside the code or not an instruction start
  kCheckBadFrameOffset = 4,  // a frame offset in the fixed part of the frame or beyond the frame
  kCheckBadDataOffset = 5,   // a data offset outside the data block
  kCheckBadSelector = 6,     // a procedure selector naming no procedure
  kCheckBadSlot = 7,         // a slot offset that is no slot
  kCheckBadImport = 8,       // an outside entry that the module does not import
  kCheckBadPrologue = 9,     // a method without the fixed frame set-up
  kCheckBadList = 10,        // a datum list that does not fit or names no class
};
// The error code a refused module is reported with (the module file is damaged).
constexpr int kErrBadModule = 35049;
struct kelCheckReport {
  int result = kCheckOk;
  std::uint32_t offset = 0;  // byte offset in the code of the instruction at fault
};
// Checks a code block: methods start at the given byte offsets (their 5-byte native entries),
// the data block has dataSize bytes, the module imports importCount outside entries (indexes
// into the outside-entry table given by imports). Answers kCheckOk or the first fault.
KXAPI kelCheckReport kelCheckCode(const std::uint8_t* code, std::uint32_t codeSize, const std::uint32_t* methodStarts,
                                  int methodCount, std::uint32_t dataSize, const std::uint32_t* imports,
                                  int importCount);
// The same for a whole module: besides its methods, the module initialiser and finaliser start at
// routineStarts (native entry, opPushRefStack 8, opSetSelf 4, opPushRefData 0, then the module
// datum list's opInitList or opUnInitList over the data block, and opReturn).
KXAPI kelCheckReport kelCheckModuleCode(const std::uint8_t* code, std::uint32_t codeSize,
                                        const std::uint32_t* methodStarts, int methodCount,
                                        const std::uint32_t* routineStarts, int routineCount, std::uint32_t dataSize,
                                        const std::uint32_t* imports, int importCount);
// The same before the imports are bound: importSites holds a nonzero byte at the operand offset
// of each import's call (codeSize bytes); every opCallExt and opCallExtRet must call through one,
// and each one must be the operand of such a call.
KXAPI kelCheckReport kelCheckModuleCodeAt(const std::uint8_t* code, std::uint32_t codeSize,
                                          const std::uint32_t* methodStarts, int methodCount,
                                          const std::uint32_t* routineStarts, int routineCount, std::uint32_t dataSize,
                                          const std::vector<std::uint8_t>& importSites);

// The C result kinds: how a C value travels as the kind operand of opConvert and opCallExtRet
// (a stored format) and how an outside procedure answers. CWORD is a 16-bit word, CLONG, CPTR
// and CHANDLE a 32-bit word, CDOUBLE a double (two words), CLONGDOUBLE an extended real (three
// words). Of the other numbers, 0 reads as a 16-bit word and 3 or above 5 as an extended real.
enum kelCKind : int { kCKindWord16 = 1, kCKindLong = 2, kCKindDouble = 4, kCKindExtended = 5 };
inline int kelCKindOf(unsigned cClass) {
  switch (cClass) {
    case kelClassCWORD: return kCKindWord16;
    case kelClassCDOUBLE: return kCKindDouble;
    case kelClassCLONGDOUBLE: return kCKindExtended;
    default: return kCKindLong;
  }
}
// Whether a kind number carries a real (double or extended) rather than a word.
inline bool kelCKindIsReal(int kind) { return kind == kCKindDouble || kind == 3 || kind > kCKindDouble; }
// Whether it carries a 16-bit word.
inline bool kelCKindIsWord16(int kind) { return kind == 0 || kind == kCKindWord16; }

// Outside entries: native procedures of `Uses` libraries that opCallExt and opCallExtRet call
// by their index. A procedure takes `words` 32-bit words, each passed as the number it holds, and
// answers a 32-bit word, a double or an extended real (the C result kind of its declaration).
enum kelExternalKind : int { kExternalWord = 0, kExternalDouble = kCKindDouble, kExternalExtended = kCKindExtended };
struct kelExternalEntry {
  void* procedure;
  int words;       // 0 to 8
  int kind;        // kExternalWord or kExternalDouble
  int callerPops;  // nonzero: the arguments stay for an opPopStack that follows
};
// Registers an outside entry; answers its index (1 upward), 0 when the table is full.
KXAPI std::uint32_t kelRegisterExternal(const kelExternalEntry& e);
KXAPI void kelUnregisterExternal(std::uint32_t index);

// The words a procedure call takes from the operand stack: the arguments, and the result value
// after them when the procedure's result class is a script class. A result class of a C type
// (CWORD, CLONG, CDOUBLE, CPTR, CLONGDOUBLE, CHANDLE) is the routine's native answer, and 0 or
// 255 is no result: neither takes a word. -1 for a selector without a procedure.
inline bool kelResultIsValue(unsigned resultClass) {
  switch (resultClass) {
    case 0:
    case 255:
    case kelClassCWORD:
    case kelClassCLONG:
    case kelClassCDOUBLE:
    case kelClassCPTR:
    case kelClassCLONGDOUBLE:
    case kelClassCHANDLE: return false;
    default: return true;
  }
}
KXAPI int kelProcedureWords(std::uint16_t selector);

// ---------------------------------------------------------------------------------------------
// Datum lists (9-byte entries: signed 32-bit offset, class id, signed 32-bit initialiser offset).
KXAPI void kelInitDatumList(const std::uint8_t* list, int count, std::uint32_t base);
KXAPI void kelUnInitDatumList(const std::uint8_t* list, int count, std::uint32_t base);
// Constructs one blank value of a class in place; extra is passed to constructors of classes
// above 20.
KXAPI void kelInitDatum(int classId, kelDatum* destination, std::uint32_t extra);
// Constructs a value from a constant image.
KXAPI void kelNewConstant(int classId, kelDatum* destination, const void* image);

// ---------------------------------------------------------------------------------------------
// Forms and design objects, as far as the executor reaches them. The forms engine and the
// design-object runtime register these services when they start. Objects and documents are
// 32-bit object handles.
// Not built: the forms engine and the design-object runtime; until they register, no object
// has a form, so no script context is ever active.
struct kelFormServices {
  std::uint32_t (*managerOf)(std::uint32_t object);    // the object's document (itself for a document)
  std::uint32_t (*containerOf)(std::uint32_t object);  // 0 at the top
  std::uint32_t (*objectFlags)(std::uint32_t object);  // bit 0x02 stops method lookups going further out
  int (*classType)(std::uint32_t object);              // 42: library document
  const char* (*objectName)(std::uint32_t object);     // property 35
  // The compiled method of an object's own method by id, or null.
  const kelCompiledMethod* (*methodOf)(std::uint32_t object, int methodId);
  // The object a UIObject value designates relative to a self (0 for none).
  std::uint32_t (*designate)(kelDatum* value, std::uint32_t self);
  // The compiled method of a designated object's method by mangled name, or null. The name is
  // the length bytes before its terminating zero; the zero bytes of by-value arguments are in it.
  const kelCompiledMethod* (*methodByName)(std::uint32_t object, const char* mangledName, std::size_t length);
  // The method name of a method id in the document's catalog, or null.
  const char* (*methodName)(std::uint32_t document, int methodId);
  // Document fields.
  kelEnvironment* (*environmentOf)(std::uint32_t document);
  void (*setEnvironment)(std::uint32_t document, kelEnvironment* env);
  APInfo* (*appOf)(std::uint32_t document);
  void* (*sessionOf)(std::uint32_t document);
  HWND (*windowOf)(std::uint32_t document);
  std::uint32_t* (*modeWord)(std::uint32_t document);       // 0x400: not in run mode
  std::uint32_t* (*documentFlags)(std::uint32_t document);  // 0x20 nested loop
  std::uint32_t* (*scriptingWord)(std::uint32_t document);  // bit 0 scripting started
  void (*startCallback)(std::uint32_t document);            // null when the document has none
  void (*endCallback)(std::uint32_t document);
  std::uint32_t* (*designInfoFlags)(std::uint32_t document);  // null when the form has none
  // Delivers an error event (method 28) to an object: reason 1 error, 2 warning.
  void (*deliverErrorEvent)(std::uint32_t target, int reason, int code);
  // Object timers of a form window: switch delivery (answers the previous state) and release.
  int (*timerEnable)(HWND window, int on);
  void (*timerRelease)(std::uint32_t object);
  // Menus of a document: its style word (0x2000: no menu bar), its menu flag word (0x200: a
  // script's menu is up), its default menu, and rebuilding its own menu from that default.
  std::uint32_t* (*styleWord)(std::uint32_t document);
  std::uint32_t* (*menuFlagWord)(std::uint32_t document);
  HMENU (*defaultMenu)(std::uint32_t document);
  void (*buildMenu)(std::uint32_t document, HMENU defaultMenu);
  // Where a code cell of a bound module lies, as text naming its object, method and line;
  // false when no module holds it.
  bool (*describeCode)(std::uint32_t codeCell, char* out, int size);
};
// The design-information record of a document: made with the document, held by it and freed
// with it. The executor reads its flag word (0x01 set when the record is made, so that a document
// with the record has scripts; 0x02 script stops deferred; 0x04 debugger stops allowed).
struct kelDesignInfo {
  std::uint32_t flags = 0;
  std::uint32_t unresolved = 0;     // nonzero: the bound module left outside references unresolved
  std::uint32_t libraryLoaded = 0;  // nonzero while a compiled module is bound to the document
  std::uint32_t reserved[2] = {};
  std::uint32_t compileOptions = 0;  // bit 0: warnings do not stop a compile; bit 2: debug
};
// A new record with bit 0 of its flag word set (null when there is no memory), and the end of
// the record a holder holds (the holder's reference is cleared; nothing for none).
KXAPI kelDesignInfo* kelCreateKelDI();
KXAPI void kelDestroyKelDI(kelDesignInfo** held);
// Registers the services (null withdraws them). What kelGetFormServices answers are these
// services with the documents of open script libraries added (class type 42): they answer for
// themselves, every other object as the registered services say.
KXAPI void kelSetFormServices(const kelFormServices* services);
KXAPI const kelFormServices* kelGetFormServices();
// The services a registration gives (null for null); installs the Library class's hooks over the
// libraries below unless the forms engine has registered hooks of its own.
KXAPI const kelFormServices* kelServicesWithLibraries(const kelFormServices* services);

// ---------------------------------------------------------------------------------------------
// Script libraries opened by Library values while no forms engine opens library documents. A
// library name without an extension (or with ".LSL") names its compiled file ".LTL", found where
// `Uses` libraries are, else the saved library document of the name. The first open in the
// process loads, binds and initialises it; each open takes a reference and the last release
// runs its release routine and unloads it. Answers 0 and the library's document, or 34881 (not
// found), 27576 (compiled with errors or not compiled), 27573 (no symbols), 35042, or the
// loader's or the initialiser's code.
KXAPI int kelOpenScriptLibrary(const char* name, std::uint32_t* document);
KXAPI void kelReleaseScriptLibrary(std::uint32_t document);
KXAPI int kelOpenScriptLibraryCount();
// Unloads every library still open (the run time's last finalisation does it).
KXAPI void kelCloseScriptLibraries();
// What library documents of any kind share: the Library variables among a bound module's global
// variables (its datum list over the data area), into `out` (at most `room`), answering how many
// there are; and the head word of a scope's list for the running form (PrivateToForm in its
// scripting environment, GlobalToDesktop in its application record), or null.
struct kelBoundModule;
KXAPI int kelModuleLibraryVariables(const kelBoundModule* bound, const kelEnvironment* env, kelLibraryValue** out,
                                    int room);
KXAPI std::uint32_t* kelLibraryListHead(int scope);

// ---------------------------------------------------------------------------------------------
// Interpreter environment.
// The process's record of whose behalf script code runs on. It lives in memory only and the
// class library reads it through this declaration, so it has the natural layout; self, form,
// real self and subject are object handles.
struct kelRunEnv {
  std::uint32_t self;
  std::uint32_t form;
  kelEnvironment* environment;
  APInfo* appInfo;
  void* session;
  HWND window;
  std::uint32_t realSelf;
  std::uint32_t subject;
  std::uint32_t pendingFailure;
};
// Kept in every interpreter frame (16 bytes at -72): the environment is named by a word (1: the
// process's environment).
#pragma pack(push, 1)
struct kelSavedEnv {
  std::uint32_t self;
  std::uint32_t realSelf;
  std::uint32_t subject;
  std::uint32_t env;
};
#pragma pack(pop)
static_assert(sizeof(kelSavedEnv) == 16);

KXAPI std::uint32_t kelSaveEnv(kelSavedEnv* saved);
KXAPI void kelRestoreEnv(const kelSavedEnv* saved);
KXAPI void kelSetSelf(std::uint32_t object);
KXAPI void ExecuteSetSelf(std::uint32_t object);
KXAPI std::uint32_t kelGetSelf(kelDatum* uiObjectValue);
KXAPI std::uint32_t kelRealSelf();
KXAPI std::uint32_t kelSelfc();
KXAPI APInfo* kelAPInfo();
KXAPI kelEnvironment* kelRunEnvironment();
// A document's own environment, blank, and its end: made for each running document by the
// owner of the documents (the form services hand it to the executor).
KXAPI kelEnvironment* kelNewEnvironment(std::uint32_t document);
KXAPI void kelDeleteEnvironment(kelEnvironment* env);
// The return-value slot of an environment (an AnyType value; null without an environment).
KXAPI kelDatum* kelReturnSlot(kelEnvironment* env);
// Whether a script has suppressed the toolbar of its document (0 without an environment).
KXAPI int kelIsToolbarInhibited(kelEnvironment* env);
KXAPI void kelSetToolbarInhibited(kelEnvironment* env, int flag);
// A pop-up menu a script shows and its menu callback, which the form offers each menu command
// (the command and its parameter) while the menu is up; a nonzero answer means the menu took it.
// Null, null when the menu goes.
typedef LRESULT (*kelMenuCallback)(kelEnvironment* env, WPARAM a, LPARAM b);
KXAPI void kelSetPopUpMenu(kelEnvironment* env, HMENU menu, kelMenuCallback callback);
// The menu callback's answer while a pop-up menu is remembered, else 0.
KXAPI LRESULT kelCallMenu(kelEnvironment* env, WPARAM a, LPARAM b);
class kelDLL;
// The module data base of an environment as a cell address (0: none), and the compiled module it
// holds (null: none; the module it held is given back).
KXAPI void kelSetEnvironmentData(kelEnvironment* env, std::uint32_t dataAddress);
KXAPI void kelSetEnvironmentModule(kelEnvironment* env, kelDLL* module);
// The window title a script set for its document (a copy is kept; an empty text or null leaves
// none), and the title kept (null: none, or no environment).
KXAPI void kelSetEnvironmentTitle(kelEnvironment* env, const char* text);
KXAPI const char* kelEnvironmentTitle(const kelEnvironment* env);
// Puts a menu bar a script built up as its document's menu (the environment owns it from then
// on; null gives the document its default menu again), and the description of the menu bar up.
KXAPI void kelSetEnvironmentMenu(kelEnvironment* env, HMENU menu);
// A new menu filled from the environment's menu description; null without either.
KXAPI HMENU kelGetMenu(kelEnvironment* env);
KXAPI void* kelRunSession();
// The running form's window, and the desktop found from it (the application's desktop first).
KXAPI HWND kelRunWindow();
KXAPI HWND kelRunDesktop();
KXAPI kelRunEnv* _get_gEnv();

// ---------------------------------------------------------------------------------------------
// Run-time error stack.
constexpr DWORD kScriptException = 181161;
// The failure that unwinds script code to the nearest try block or interpreter frame.
struct kelScriptFailure {
  DWORD code = kScriptException;
};
constexpr int kErrStackOverflow = 34820;
constexpr int kErrMethodNotVisible = 34823;
constexpr int kErrUnassigned = 34832;
constexpr int kErrStopped = 34864;
constexpr int kErrNotRunMode = 33093;
constexpr int kErrNotBuilt = 36001;  // "... is not available in this edition yet"

// Logging and failing; arguments by the placeholders of the message text. The first family
// fails as it logs: an error unwinds the method, a warning or a log entry does when warnings
// are trapped. The category is not read: a code's high byte is its category and chooses how its
// text is found (kelMsgClass for the value errors, 152 for OLE errors, 129 for out of memory and
// internal errors). The value layer's own raising functions are kelValueError and its family.
[[noreturn]] KXAPI void kelTFError(int category, int code, ...);
KXAPI void kelTFWarning(int category, int code, ...);
KXAPI void kelTFLog(int category, int code, ...);
// The recording family only puts the entry on the error stack (an error as an error, a warning
// or a log entry as an error when warnings are trapped) and returns: its caller fails later.
KXAPI void kelTFRecordError(int category, int code, ...);
KXAPI void kelTFRecordWarning(int category, int code, ...);
KXAPI void kelTFRecordLog(int category, int code, ...);
KXAPI void kelSysWarn(int code);
// An internal error of the run time: logs the message of the code (the source position is kept
// for the error record, not shown) and unwinds.
[[noreturn]] KXAPI void kelTFInternalError(int code, const char* file, int line);
KXAPI void ErrorVLogNoFormat(std::uint32_t object, int severity, int code, const char* text);
KXAPI void kelTFObjectLog(std::uint32_t object, int code, ...);
KXAPI int kelTFFail();
KXAPI void kelTFFailOrTrap();
KXAPI void kelTFPass();
KXAPI void kelTFClear();
KXAPI void kelTFClearStack();
KXAPI const char* kelTFErrorMsg();
KXAPI int kelTFErrorCode();
KXAPI int kelTFNativeCode();
KXAPI int kelTFErrorMod();
KXAPI void kelTFTrapOnWarnings(int on);
KXAPI std::uint32_t kelTFResId(int stringId);
[[noreturn]] KXAPI void kelTFStackOvr();
KXAPI void kelTFUIFail();
// Reports where a failure arose (a code cell of a bound module): an entry naming the object,
// the method and the line, put just under the newest entry with its code, so that the newest
// entry stays the failure's own; nothing when no module holds the cell.
KXAPI void kelTFNoteWhere(std::uint32_t codeCell);
// kelTFNoteWhere for the instruction of the running method that is calling out now; nothing
// outside methods.
KXAPI void kelTFNoteCallPlace();
KXAPI int LoadFromKelResource(int stringId, char* buffer, int size);
// Formats a script message text with its typed placeholders into buffer (at most size - 1
// characters and a zero; always ending in CR LF when it fits). Answers the length, or -1 when
// the message is abandoned (no arguments, first argument null, an "rs" text missing).
KXAPI int kelFormatMessage(const char* text, char* buffer, int size, va_list args);
// The message callback of the script categories (136, 137, 152, 0 to 7).
KXAPI LONG WINAPI kelMessageCallback(ErrorCallbackInfo* info);
// Turns a fault that the value layer raised into an entry on the error stack.
KXAPI void kelLogValueError(const kelScriptError& e);
// A warning of the value layer while a script runs: on its form's error stack (as an error when
// the script traps warnings). False when no script runs (the value layer keeps it).
KXAPI bool kelLogValueWarning(const kelScriptError& e);
// Where the last internal error (kelTFInternalError) was raised.
KXAPI void kelTFLastInternalError(const char** file, int* line);
// Runs native code that may fail as script code fails, guarded as callers of script methods
// guard them: answers 0, or the failure code (its messages are then on the error stack).
template <typename F>
DWORD kelRunGuarded(F&& code) {
  try {
    code();
    return 0;
  } catch (const kelScriptFailure& f) {
    return f.code;
  } catch (const kelScriptError& e) {
    kelLogValueError(e);
    return kScriptException;
  }
}

// ---------------------------------------------------------------------------------------------
// Method lookup and invocation.
KXAPI const kelCompiledMethod* kelGetMethodPtr(std::uint32_t* slot, int methodId);
// The slot is an operand-stack word holding the cell address of a UIObject value; for a method of
// a library document it receives that document. The mangled name is the length bytes before its
// terminating zero (it holds a zero byte for every by-value argument).
KXAPI const kelCompiledMethod* kelGetMethodPtrByName(std::uint32_t* slot, const char* mangledName, std::size_t length);
KXAPI void ResetMethodCache();
KXAPI int kelTestLogicalZero(kelDatum* value);
KXAPI void kelCheckBreak();
// Who answers the Ctrl+Break question (null: the error-stack dialog); answers 6 for Yes.
KXAPI void kelSetBreakPrompt(int (*prompt)(APInfo* app, const char* caption));
KXAPI int checkBreak();
// The pop-up menu of opSwitchMenu: by default a pop-up menu of the items at the mouse (command
// ids from 20000 in order) owned by the running form's window; a presenter registered here
// shows it instead. Either answers the chosen index or n.
typedef int (*kelMenuPresenter)(const char* const* items, int n);
KXAPI void kelSetMenuPresenter(kelMenuPresenter presenter);
KXAPI int kelSwitchMenu(int n, kelDatum* const* values);
// The answer of the Ctrl+Break question (6 Yes), settable for the tests of the prompt.
// The late-bound method call of opIDispatch: values[0 .. argCount-1] are the arguments from the
// last to the first, values[argCount] the OLE value, values[argCount+1] the result when the
// site's mask word (at flags) has bit 31.
KXAPI int kelInvoke(int nameId, int argCount, const void* flags, kelDatum* const* values);
// Embedded query: sets the Query value's text from the inline text with the values' texts
// inserted at their positions.
// A substituted value of a query or SQL block as one constant of the statement's language.
KXAPI std::string kelQueryLiteral(const std::string& text, bool sql);
KXAPI void kelQuery(const std::uint8_t* operands, const char* text, kelDatum* const* values, int n, kelDatum* query);
// The text of an embedded query: the inline text with texts[i] put in at character positions[i]
// (ascending; a position past the text puts its value at the end).
KXAPI std::string kelQueryText(const char* text, const std::uint16_t* positions, int n, const std::string* texts);
KXAPI void kelCallDebugger(int, const void*, std::uint32_t, std::uint32_t, std::uint32_t, int, int);
KXAPI void IdePopDebugLevel(std::uint32_t);
// Which cache entry a key takes (for the tests of collisions).
KXAPI int kelMethodCacheIndex(std::uint32_t object, int methodId);
KXAPI int kelNameCacheIndex(std::uint32_t object, const char* name, std::size_t length);

// ---------------------------------------------------------------------------------------------
// Run-time start, stop and the Ctrl+Break watcher.
KXAPI void kelRTLInitialize(HWND window);
KXAPI void kelRTLFinalize(HWND window);
KXAPI int kelRTLStartCount();
KXAPI void kelInit(std::uint32_t form);
KXAPI void kelFini(std::uint32_t form);
KXAPI void ActivateCtrlBreak(APInfo* app);
KXAPI void DeactivateCtrlBreak(APInfo* app);
KXAPI bool kelWatcherRunning();
KXAPI int isControlBreakHit();
KXAPI int _get_keyHit();
KXAPI void clearControlBreakHit();
KXAPI void kelSetControlBreakHit();  // what the watcher does when the keys are down
KXAPI kelInitEntry* kelPrototypes();

// ---------------------------------------------------------------------------------------------
// Spawned programs and yielding.
KXAPI int Spawn(HWND window, const char* commandLine, int wait, int show);
KXAPI void YieldNow(HWND window, int count);
// Libraries of `Uses` blocks: resolves a name (a path, or a bare name looked for in the private
// directory, the working directory and the program folder only) and loads it; the resolved path
// goes to the debugger output. A library that cannot be found is logged (35041) on the form's
// error stack and flagged missing; one that does not load is logged (35046). Answers 0.
KXAPI int kelResolveUsesLibrary(const char* name, std::string& path);
// The compiled file of a script library: a bare name as kelResolveUsesLibrary finds it (with the
// extension it has), a path as written (no ".dll" added), relative to the working directory.
KXAPI int kelResolveScriptLibrary(const char* name, std::string& path);
KXAPI int kelBindLibrary(std::uint32_t form, const char* name, int reserved, HMODULE* handle, int* missing);
KXAPI int KELcloseTable(std::uint32_t form, void* tableLink);
// The yield-state word (bits 0x04 and 0x08 forbid yielding) and the yield depth.
KXAPI DWORD* kelYieldState();
KXAPI int kelYieldDepth();

// ---------------------------------------------------------------------------------------------
// Loops in translated form (loops.cpp): their counts since the process began, and the switch
// that leaves every loop to the interpreter alone (on by default).
struct kelLoopCounts {
  std::uint64_t translated;  // loops translated
  std::uint64_t refused;     // loops that could not be, or that left their translated form too soon
  std::uint64_t entries;     // runs of a translated loop
  std::uint64_t passes;      // passes round a translated loop, in all
  std::uint64_t reads;       // property reads answered at their places in a translated loop
};
KXAPI kelLoopCounts kelLoopStatistics();
KXAPI void kelSetLoopTranslation(bool on);

// A property read at one place of a translated loop together with the store of what it read
// into a variable (`s = field.Value`). The forms engine may keep at the place what it needs to
// answer the same read and store again, and answer them while all of that still holds; the
// place's memory is the engine's own (zeroed when the loop is translated).
struct kelReadSite {
  alignas(8) std::uint8_t bytes[1024];
};
struct kelReadSiteCalls {
  // The read of property `id` of the receiver into `read` and the store of `read` into
  // `target`, done as the slot routines would (true); false when the place cannot answer them
  // and has done nothing.
  bool (*answer)(kelReadSite* site, kelDatum* receiver, std::int32_t id, kelDatum* read, kelDatum* target);
  // After the slot routines did them: keeps at the place what the next read may be answered
  // from, or forgets what it kept.
  void (*learn)(kelReadSite* site, kelDatum* receiver, std::int32_t id, kelDatum* read, kelDatum* target);
};
// Registers the calls (null: every such read runs through its slot routines).
KXAPI void kelSetReadSiteCalls(const kelReadSiteCalls* calls);

}  // namespace kelexec
