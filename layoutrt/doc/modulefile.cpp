// Documents in compiled modules: a document read from a saved or delivered module (its design
// block) with the module's compiled methods bound to its objects, and a document saved as its
// saved module (methods compiled, design embedded, the old file replaced whole or not at all).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "internal.h"
#include "kelexec/module.h"
#include "objsvc/methods.h"
#include "privatefile.h"
#include "vrplat/hostpath.h"
#include "deskproto/messages.h"

namespace layoutrt {
namespace lrmodulefile {
constexpr int kInvalidName = 33067;
constexpr int kFileReplaced = 33888;
constexpr int kSyntaxElsewhere = 35056, kCompileError = 33851;
constexpr unsigned kSaveAnyway = 28653;
constexpr unsigned kBadFileName = 28529;
constexpr int kUnnamedDelivery = 35001, kDeliveredWithErrors = 35002, kCannotModify = 33871;

FormDocument* docOf(UIManager* m) {
  return m && DescendedFrom(m, kFMTypeForm) ? static_cast<FormDocument*>(static_cast<UIObject*>(m)) : nullptr;
}

std::string hostPath(const char* path) {
  std::string host;
  if (!path || !vrplat::HostPathOf(path, host)) return path ? path : "";
  return host;
}

std::uint64_t writeTime(const char* path) {
  HANDLE h = CreateFileA(hostPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FILETIME written{};
  const bool ok = GetFileTime(h, nullptr, nullptr, &written);
  CloseHandle(h);
  return ok ? std::uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime : 0;
}

// Reads the design block of a module into a document.
UIManager* readDesignBlock(HWND owner, kelexec::kelDLLFile* module, const char* tableName) {
  const std::vector<std::uint8_t> bytes = module->document();
  if (bytes.empty()) return nullptr;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return nullptr;
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  BIOMEMSOURCE source{memory};
  BIOSTRUCT* s = nullptr;
  UIManager* d = nullptr;
  if (bioOpen(0, &source, &s, BIO_READ | BIO_SRC_MEMORY) == 0) {
    s->sourceSize = LONG(bytes.size());
    d = FMreadStandardFile(owner, s, tableName);
  }
  GlobalFree(memory);
  return d;
}

std::string withExtension(const char* path, const char* extension) {
  std::string p = path ? path : "";
  const std::size_t slash = p.find_last_of("\\/:");
  const std::size_t dot = p.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
  return p + extension;
}

// Writes the compiled module of a document to the target, embedding the document as it stands
// now: the document goes into a private file of its own (the owner's alone), the module is
// written under a unique name beside the target and renamed over it. On any failure the target
// keeps its old contents and nothing the call made is left behind.
int writeCompiled(UIManager* document, kelexec::kelDLLComp* writer, const std::string& target, int force) {
  FormDocument* d = docOf(document);
  const char* kindExtension = kelexec::kelCompiledExtension(int(d->documentType));
  PrivateTempFile scratch;
  if (!scratch.make(kindExtension)) return kFMInternal;
  bool saved = false;
  {
    OwnerOnlyFiles ownerOnly;
    saved = SaveForm(document, scratch.name(), 0) != 0;
  }
  scratch.restrict();
  if (!saved) return kFMInternal;
  kelexec::kelReplaceState state;
  state.recordedStamp = d->record->moduleStamp;
  state.uniqueExtension = kindExtension;
  const int rc = kelexec::kelReplaceCompiledFile(writer, scratch.host().c_str(), hostPath(target.c_str()).c_str(),
                                                 force != 0, state);
  if (!rc) d->record->moduleStamp = state.recordedStamp;
  return rc;
}
}  // namespace lrmodulefile
}  // namespace layoutrt

using namespace layoutrt;

UIManager* FMloadFromModule(HWND owner, const char* name, const char* path, int type, const char* tableName,
                            int kind) {
  (void)name;
  APInfo* app = HWNDtoAPInfo(owner);
  if (app) OpenErrorStack(app);
  int error = 0;
  kelexec::kelDLLFile* module = kelexec::LoadPDllFile(lrmodulefile::hostPath(path).c_str(), &error);
  const std::uint64_t stamp = module ? lrmodulefile::writeTime(path) : 0;
  UIManager* document = nullptr;
  if (!module || !stamp) {
    if (app) LogErrorStack(app, kFMDiskReadError, 1);
  } else {
    document = lrmodulefile::readDesignBlock(owner, module, tableName);
  }
  if (document) {
    FormDocument* d = lrmodulefile::docOf(document);
    const bool delivered = kind == kFMDeliveredModule;
    const bool report = type == 2 || (d->record->documentFlags & kFMDocReport);
    std::uint32_t debugWord = 0;
    int rc = kelexec::dllLoadDebugInfo(module, dsvtHasAnyKel(document) != 0, report, &debugWord);
    if (!rc) {
      if (DsvtDocumentInfo* info = DsvtDocumentOf(document))
        if (info->designInfo) info->designInfo->compileOptions = debugWord;
      // The compiled methods are bound at once; the bound module holds its own reference.
      rc = dsvtBindModule(document, module, delivered ? 1 : 0, report ? 1 : 0);
    }
    if (rc) {
      if (app) LogErrorStack(app, DWORD(rc), 1);
      UIOdestroy(document);
      document = nullptr;
    } else {
      d->record->moduleStamp = stamp;
    }
  }
  if (module) {
    module->finishLoading();
    kelexec::FreePDllFile(module);
  }
  if (app) CloseErrorStackNoShow(app, nullptr);
  return document;
}

int FMwriteModule(UIManager* document, const char* extension, int force) {
  FormDocument* d = lrmodulefile::docOf(document);
  if (!d || !d->filePath || !*d->filePath) return kFMInternal;
  const std::string target = lrmodulefile::withExtension(d->filePath, extension);
  DsvtDocumentInfo* info = DsvtDocumentOf(document);
  if (!info) return kFMInternal;
  info->state |= kDocNeedsCompile;
  kelexec::kelDLLComp* writer = nullptr;
  int errors = 0;
  APInfo* app = AppGetInfo();
  int rc = dsvtCompile(document, 0, &errors, 0, &writer);
  if (rc == kFMInternal) {
    if (app) LogErrorStack(app, lrmodulefile::kSyntaxElsewhere, 1);
  } else if (!rc && writer) {
    // Compile errors: the module is written marked so, and the document still needs compiling;
    // the compile's error leaves the stack and the status line says the save goes on.
    writer->setCompiledWithErrors(errors != 0);
    if (errors) {
      if (app) PopErrorStack(app);
      char text[128];
      loadText(27027, text, sizeof text);
      if (HWND desktop = d->owner ? d->owner : app ? app->hwndDesktop : nullptr)
        SendMessageA(desktop, WM_SETSTATUS, 1, LPARAM(text));
      // The warning names the method and line that did not compile.
      if (const char* where = dsvtCompileErrorText(document))
        if (app) LogErrorStackString(app, lrmodulefile::kCompileError, 0, (std::string(text) + " " + where).c_str());
    }
    rc = lrmodulefile::writeCompiled(document, writer, target, force);
  }
  if (writer) writer->release();
  return rc;
}

int dllDeliverForm(UIManager* document, const char* extension, int* compileErrors) {
  if (compileErrors) *compileErrors = 0;
  FormDocument* d = lrmodulefile::docOf(document);
  DsvtDocumentInfo* info = d ? DsvtDocumentOf(document) : nullptr;
  if (!d || !info) return kFMInternal;
  if (!d->fileName || !*d->fileName || !d->filePath || !*d->filePath) {
    FMlogError(document, lrmodulefile::kUnnamedDelivery, 1);
    return lrmodulefile::kUnnamedDelivery;
  }
  // Every method compiled afresh for the delivered file.
  info->state |= kDocNeedsCompile;
  kelexec::kelDLLComp* writer = nullptr;
  int errors = 0;
  int rc = dsvtCompile(document, 0, &errors, 0, &writer);
  if (rc || errors || !writer) {
    if (writer) writer->release();
    info->state |= kDocNeedsCompile;
    if (errors) {
      if (compileErrors) *compileErrors = 1;
      dsvtPostErrorReport(document);
    }
    return rc;
  }
  // The delivered file holds no method text: the design it embeds has its sources hidden and
  // the module says it has none. The document gets both back afterwards, and keeps the time
  // stamp of its own compiled copy.
  const std::uint64_t stamp = d->record->moduleStamp;
  dsvtHideSource(document);
  writer->setSourcePresent(false);
  rc = lrmodulefile::writeCompiled(document, writer, lrmodulefile::withExtension(d->filePath, extension), 1);
  if (rc) rc = kFMInternal;
  writer->setSourcePresent(true);
  dsvtRestoreSource(document);
  writer->release();
  info->state |= kDocNeedsCompile;
  d->record->moduleStamp = stamp;
  return rc;
}

int FMdeliverToDLL(HWND owner, UIManager* document, const char* name) {
  UIManager* loaded = nullptr;
  if (!document) {
    if (!name || !*name) return kFMInternal;
    const char* dot = std::strrchr(name, '.');
    const char kind = dot && dot[1] ? char(dot[1] | 0x20) : 'f';
    const int type = kind == 'r' ? 2 : kind == 's' ? 4 : kind == 'l' ? 5 : 1;
    document = loaded = LoadForm(owner, name, 0, type, nullptr);
    if (!document) return kFMInternal;
  }
  FormDocument* d = lrmodulefile::docOf(document);
  int rc = kFMInternal;
  if (d && !(d->record->documentFlags & kFMDocDesign)) {
    rc = lrmodulefile::kCannotModify;
  } else if (d) {
    char extension[16] = ".";
    FMextensionFromType(int(d->documentType ? d->documentType : DOCKIND_FORM), kFMDeliveredModule, extension + 1);
    int warnings = 0;
    rc = dllDeliverForm(document, extension, &warnings);
    if (rc == 0 && warnings) rc = lrmodulefile::kDeliveredWithErrors;
  }
  if (rc) FMlogError(document, rc, 0);
  if (loaded) UIOdestroy(loaded);
  return rc;
}

int SaveDesign(UIManager* document, int force) {
  FormDocument* d = lrmodulefile::docOf(document);
  if (!d) return 0;
  APInfo* app = AppGetInfo();
  FMopenErrors(document);
  bool saved = false;
  if (!d->fileName || !*d->fileName) {
    FMlogError(document, lrmodulefile::kInvalidName, 1);
  } else {
    FMclearUndoStack(document);
    char extension[16] = ".";
    FMextensionFromType(int(d->documentType ? d->documentType : DOCKIND_FORM), kFMSavedModule, extension + 1);
    const std::string name = lrmodulefile::withExtension(d->fileName, extension);
    char path[300] = {};
    char work[264];
    std::snprintf(work, sizeof work, "%s", name.c_str());
    if (VNMfullPathname(AppGetDefaultSession(), work, path) != 0 || !path[0]) std::snprintf(path, sizeof path, "%s", work);
    if (std::strlen(path) >= 260) {
      FMlogError(document, lrmodulefile::kInvalidName, 1);
      char text[128];
      loadText(lrmodulefile::kBadFileName, text, sizeof text);
      if (app) ShowErrorStackDialog(app, 0, text, nullptr, nullptr, nullptr);
    } else {
      FMsetDocumentPath(document, name.c_str(), path);
      int rc = FMwriteModule(document, extension, force);
      if (rc == lrmodulefile::kFileReplaced) {
        FMlogError(document, lrmodulefile::kFileReplaced, 1);
        char question[128];
        loadText(lrmodulefile::kSaveAnyway, question, sizeof question);
        const LONG answer =
            app ? ShowErrorStackDialog(app, ERRDLG_YES | ERRDLG_NO, d->fileName, question, nullptr, nullptr) : 0;
        if (app) ClearErrorStack(app);
        rc = answer == IDYES ? FMwriteModule(document, extension, 1) : -1;
      }
      if (rc == 0) {
        saved = true;
      } else if (rc != -1) {
        FMlogError(document, kFMCannotWrite, 1);
      }
    }
  }
  FMcloseErrors(document);
  if (saved) {
    d->record->state &= ~kFMStModified;
    FMsetTitle(document, nullptr);
  }
  return saved ? 1 : 0;
}
