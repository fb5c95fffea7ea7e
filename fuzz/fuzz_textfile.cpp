// Fuzz target: the text-object file reader. Each input is a file's bytes, pasted (as the Paste
// From File command pastes it) into a Text object and into a field of a form's page: a text-object
// file whose record must agree with the file's size, RTF, or plain text. The reader pastes what it
// can or answers an error, and never reads outside the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/fsselect.h"
#include "layoutrt/commands.h"
#include "layoutrt/field.h"
#include "layoutrt/layoutrt.h"
#include "textobj/textobj.h"
#include "vrplat/hostpath.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
UIManager* gForm = nullptr;
UIObject* gText = nullptr;
UIObject* gField = nullptr;
std::string gHost, gDos;

void stop() {
  UIOdestroy(gForm);
  txtExit(0);
  DriftalEntry(nullptr, 3, 0, 0);
  APfini(nullptr);
  if (!gHost.empty()) unlink(gHost.c_str());
}

// The file dialog answers the input's file.
int choose(HWND, FSINFO* record) {
  std::snprintf(record->fileName, sizeof record->fileName, "%s", gDos.c_str());
  return 1;
}

UIObject* add(UIObject* parent, UIClassInfo* cls) {
  UIObject* o = CreateObjectOfClass(0, cls);
  o->left = 720;
  o->top = 720;
  o->width = 2880;
  o->height = 720;
  UICinsertChild(parent, o, 1, nullptr, 0);
  return o;
}

constexpr char kWarm[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Good {\\b day}\\par}";

// The bytes written to the input's file and pasted into both objects.
bool paste(const void* data, size_t size) {
  FILE* f = std::fopen(gHost.c_str(), "wb");
  if (!f) return false;
  const bool written = !size || std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return false;
  // The errors are gathered, not shown (a shown error waits for its dialog).
  APInfo* app = AppGetInfo();
  OpenErrorStack(app);
  FMreadTextFile(gForm, gText);
  FMreadTextFile(gForm, gField);
  CloseErrorStackNoShow(app, nullptr);
  ClearErrorStack(app);
  return true;
}

bool start() {
  APinit(nullptr);
  DriftalEntry(nullptr, 0, 0, 0);
  fonInitFonts(nullptr);
  FmtInit(nullptr);
  if (txtInit(0) != 0 || !FormTextRegister(nullptr) || RegisterFormObjects(nullptr) != 1) return false;
  char name[] = "/tmp/vrfuzz_textfile.XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  close(fd);
  gHost = name;
  gDos = vrplat::DosPathOf(gHost);
  gForm = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  UIObject* page = FormPageAdd(gForm);
  gText = add(page, txtClass());
  gField = add(page, FindUIClassInfo("Field"));
  FSsetSelectSeam(choose);
  std::atexit(stop);
  // One paste before the inputs: the font libraries load what they keep for the process.
  if (!gText || !gField || !paste(kWarm, sizeof kWarm - 1)) return false;
  return true;
}
}  // namespace

// Started before the first input, so what starting loads for the process is no input's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!start()) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!paste(data, size)) abort();
  return 0;
}
