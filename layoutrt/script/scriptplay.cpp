// Running scripts: Script.run over a loaded script document, the System procedures play and
// executeString, a text of method statements compiled into a temporary script file and played,
// and the exports through which programs outside the run time play scripts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "displayint.h"
#include "layoutrt/status.h"
#include "privatefile.h"
#include "vrplat/hostpath.h"
#include "win32/variant.h"
#include "zqe/zqe.h"
#include "designwindowcalls.h"

namespace lrscriptplay {
using namespace layoutrt;
using namespace layoutrt::display;

constexpr int kOutOfMemory = 33025, kNoName = 33026;

bool automationRun() {
  APInfo* app = AppGetInfo();
  return app && (app->flags & APF_AUTOMATION_RUN);
}

void takeSlot(kelDatum* slot, kelDatum* result) {
  if (!slot) return;
  if (result) {
    kelDestroy(result);
    kelInitAnyType(result);
    kelAssign(result, slot, 0);
  }
  kelDestroy(slot);
  kelInitAnyType(slot);
}

// An OLE date: days since 30 December 1899 (day 693594 of the engine's count), the time of day
// as the fraction; a day on or before that date gives the fraction alone.
double oleDateOf(LONG day, LONG ms) {
  constexpr LONG kOleDayZero = 693594;
  const double fraction = double(ms) / 86400000.0;
  return day > kOleDayZero ? double(day - kOleDayZero) + fraction : fraction;
}

// A script value's result in a VARIANT: the scalar classes and texts.
// Not built: the value layer's own VARIANT operations (binary, graphic and OLE values give an
// empty VARIANT here).
void toVariant(kelDatum* value, VARIANT* out) {
  VariantInit(out);
  kelDatum* v = value ? kelResolveOperand(value) : nullptr;
  if (!v || !kelIsAssigned(v) || kelIsBlank(v)) return;
  switch (v->classId) {
    case kelClassSmallInt:
      out->vt = VT_I2;
      out->iVal = kelSmallIntValue(v);
      break;
    case kelClassLongInt:
      out->vt = VT_I4;
      out->lVal = kelLongIntValue(v);
      break;
    case kelClassNumber:
      out->vt = VT_R8;
      out->dblVal = static_cast<kelNumber*>(v)->value;
      break;
    case kelClassLogical:
      out->vt = VT_BOOL;
      out->boolVal = static_cast<kelLogical*>(v)->value ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case kelClassCurrency: {
      // The amount times 1 000 000 becomes a count of 1/10 000 units, cut toward zero.
      const double payload = static_cast<kelMoney*>(v)->value;
      const auto units = static_cast<LONGLONG>(std::fabs(payload) / 100.0);
      out->vt = VT_CY;
      out->cyVal = payload < 0 ? -units : units;
      break;
    }
    case kelClassDateTime: {
      LONG day = 0, ms = 0;
      if (ZqeTimeStampDecode(static_cast<kelDateTime*>(v)->value, &day, &ms) != ZQE_OK) break;
      out->vt = VT_DATE;
      out->date = oleDateOf(day, ms);
      break;
    }
    case kelClassDate:
      out->vt = VT_DATE;
      out->date = oleDateOf(static_cast<kelDate*>(v)->value, 0);
      break;
    case kelClassTime:
      out->vt = VT_DATE;
      out->date = oleDateOf(0, static_cast<kelTime*>(v)->value);
      break;
    case kelClassString:
    case kelClassMemo: {
      const char* text = kelTextOf(v);
      std::u16string wide;
      for (const char* p = text; *p; ++p) wide += char16_t(static_cast<unsigned char>(*p));
      out->bstrVal = SysAllocStringLen(wide.c_str(), UINT(wide.size()));
      if (out->bstrVal) out->vt = VT_BSTR;
      break;
    }
    default: break;
  }
}

// The export's bracket: a hidden script document as the current self, the error stack of its own,
// the automation-run state set.
unsigned playForOutside(APInfo* info, VARIANT* out, const std::function<void(kelDatum*)>& play) {
  kelAnyType result;
  kelInitAnyType(&result);
  kelLogical no;
  kelInitLogicalWith(&no, 0);
  kelAssign(&result, &no, 0);
  kelDestroy(&no);
  kelClearErrorStack();
  HWND desktop = info ? info->hwndDesktop : desktopWindow();
  UIManager* document = CreateDesignManager(desktop, nullptr, 0, 4, 4, nullptr, nullptr);
  if (!document) {
    kelDestroy(&result);
    return kOutOfMemory;
  }
  const std::uint32_t handle = handleOf(document);
  DsvtDocumentInfo* docInfo = DsvtDocumentOf(document);
  if (docInfo && !docInfo->environment) docInfo->environment = kelexec::kelNewEnvironment(handle);
  UIOtimerRelease(document);
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelexec::kelSetSelf(handle);
  const bool wasSet = info && (info->flags & APF_AUTOMATION_RUN);
  DWORD header[8] = {};
  if (info) {
    ClearStack(info, 1);
    PushErrorStackInfo(info, header);
    OpenErrorStack(info);
    info->flags |= APF_AUTOMATION_RUN;
  }
  try {
    play(&result);
  } catch (...) {
    // A failure of the played script ends its play; it reaches the caller through the stack.
  }
  if (out) toVariant(&result, out);
  if (info) {
    CloseErrorStack(info);
    PopErrorStackInfo(info, header);
    if (!wasSet) info->flags &= ~APF_AUTOMATION_RUN;
  }
  kelexec::kelRestoreEnv(&saved);
  kelDestroy(&result);
  if (UIManager* d = documentOf(handle)) UIOdestroy(d);
  return 0;
}
}  // namespace lrscriptplay

int kelScriptPlay(kelDatum* result, const char* name) {
  kelDisplay script;
  kelInitDisplay(&script, kelClassScript);
  if (result) kelClear(result);
  kelOpenInfo request{};
  request.name = name;
  request.left = request.top = request.width = request.height = kWinNotSet;
  request.mode = kLoadDisplayRun;
  request.kind = DOCKIND_SCRIPT;
  int code = 0;
  try {
    if (kelDisplay::openDocument(&script, &request)) {
      if (kelDatum* slot = kelDisplay::waitFor(&script)) lrscriptplay::takeSlot(slot, result);
      // A script that closed itself is gone already.
      if (kelDisplay::hasDocumentWindow(&script)) kelDisplay::closeDocument(&script);
    } else {
      kelDisplay::clear(&script);
      layoutrt::display::warn(kErrPlayNotFound, name ? name : "");
      code = kErrPlayNotFound;
    }
  } catch (...) {
    kelDestroy(&script);
    throw;
  }
  kelDestroy(&script);
  return code;
}

int kelScriptCompileText(HWND frameWindow, const char* fileName, const char* text, const char* declarations) {
  UIManager* document = CreateDesignManager(frameWindow, nullptr, 0, 4, 4, nullptr, nullptr);
  if (!document) return lrscriptplay::kOutOfMemory;
  if (fileName && *fileName) FMsetDocumentPath(document, fileName, fileName);
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  int code = 0;
  if (!FMdesignWindowCallsOf().giveName(document) || !d->fileName || !*d->fileName) {
    code = lrscriptplay::kNoName;
  } else {
    std::string source;
    source.reserve(std::strlen(text ? text : "") + std::strlen(declarations ? declarations : "") + 64);
    if (declarations) {
      source += declarations;
      source += "\r\n";
    }
    source += "method run(var eventInfo Event)\r\n";
    source += text ? text : "";
    source += "\r\nendmethod\r\n";
    code = dsvtNewSource(document, kEvRun, "run", source.c_str());
    if (!code) {
      const int twirl = CompSetTwirl(0);
      if (!SaveDesign(document, 1)) {
        layoutrt::display::warn(kErrPlayNotFound, fileName);
        code = kErrPlayNotFound;
      } else if (DsvtDocumentInfo* info = DsvtDocumentOf(document); info && (info->state & kDocNeedsCompile)) {
        layoutrt::display::warn(kErrSyntaxElsewhere);
        code = kErrSyntaxElsewhere;
      }
      CompSetTwirl(twirl);
    }
  }
  UIOdestroy(document);
  return code;
}

int kelScriptExecuteString(kelDatum* result, const char* text, const char* declarations) {
  HWND frame = layoutrt::display::desktopWindow();
  // The text is played from a private file with the saved script's extension.
  char extension[8] = {};
  FMextensionFromType(DOCKIND_SCRIPT, kFMSavedModule, extension);
  layoutrt::PrivateTempFile file;
  if (!file.make(extension)) {
    layoutrt::display::warn(kErrPlayNotFound, "__Q");
    return kErrPlayNotFound;
  }
  int code = 0;
  {
    layoutrt::OwnerOnlyFiles ownerOnly;
    code = kelScriptCompileText(frame, file.name(), text, declarations);
  }
  file.restrict();
  if (code == 0 || (code == kErrSyntaxElsewhere && !lrscriptplay::automationRun()))
    code = kelScriptPlay(result, file.name());
  kelexec::YieldNow(frame, 100);
  return code;
}

namespace layoutrt::display {

int scriptRun(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  if (r) {
    if (r->classId != kelClassLogical && r->classId != kelClassAnyType) {
      kelScriptError e{kelMsgClass, kErrClassMismatch};
      e.classA = kelClassLogical;
      e.classB = r->classId;
      kelRaise(e);
    }
    answer(r, false);
  }
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v) return 1;
  kelDisplay::isOpen(v, 1);
  UIManager* document = documentOf(v->scope);
  if (!document) fail(kErrDocumentNotOpen);
  FormMgr* f = FMrecord(document);
  const std::uint32_t mark = f->run.runFlags & kFDMLoadedByScript;
  f->run.runFlags |= kFDMLoadedByScript;
  const int rc = FDMdataMode(document);
  f->run.runFlags = (f->run.runFlags & ~kFDMLoadedByScript) | mark;
  if (rc) {
    warn(kErrCompileErrors);
    return 1;
  }
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelexec::kelSetSelf(saved.self);
  kelDisplay::waitFor(v);
  if (documentOf(v->scope) == document) {
    FDMexitDataMode(document, 1);
    FMdesignMode(document);
  }
  kelexec::kelSetSelf(saved.self);
  if (UIManager* running = runningForm()) lrscriptplay::takeSlot(returnSlotOf(running), r);
  return 1;
}

int systemPlay(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  answer(r, false);
  std::string name;
  if (!argText(a[0], name)) return 1;
  kelScriptPlay(r, name.c_str());
  return 1;
}

int systemExecuteString(int n, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  std::string text, declarations;
  bool ok = argText(a[0], text);
  if (!ok) kelexec::kelTFLog(kelMsgClass, 27431);
  if (n > 1 && !argText(a[1], declarations)) {
    kelexec::kelTFLog(kelMsgClass, 27431);
    ok = false;
  }
  if (ok) kelScriptExecuteString(r, text.c_str(), n > 1 ? declarations.c_str() : nullptr);
  return 1;
}

}  // namespace layoutrt::display

unsigned RunScriptEx(APInfo* info, const char* scriptName, VARIANT* result) {
  return lrscriptplay::playForOutside(info, result,
                                      [&](kelDatum* r) { kelScriptPlay(r, scriptName ? scriptName : ""); });
}

unsigned PlayStringEx(APInfo* info, const char* text, const char* declarations, VARIANT* result) {
  return lrscriptplay::playForOutside(info, result,
                                      [&](kelDatum* r) { kelScriptExecuteString(r, text ? text : "", declarations); });
}

long ExecuteStringInternal(const char* text, const char* declarations) {
  VARIANT v;
  VariantInit(&v);
  PlayStringEx(AppGetInfo(), text, declarations, &v);
  // A result that is no number answers 0 rather than what the VARIANT held before.
  VARIANT number;
  VariantInit(&number);
  long answer = 0;
  if (VariantChangeType(&number, &v, 0, VT_I4) == S_OK) answer = number.lVal;
  VariantClear(&v);
  return answer;
}

long InsertNewSQL(const char*) {
  // Not built: the automation object of SQL files (FILEOBJ kind 24) that makes a new document.
  return 0;
}
