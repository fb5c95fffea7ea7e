// Fuzz target: the formats section of documents and the readers of typed text. The first
// byte picks what the rest is:
//   0, 1, 2  a formats section body of version 1, 2 or 3: loaded into the catalogue, its disk
//            ids mapped, then every loaded format saved again and the saved body loaded back;
//   3        a specification string, a zero byte and a typed text: the text read by every
//            reader the compiled format allows, and completed as an edit text;
//   4        a picture, a zero byte and a typed text: the picture checked and matched.
// The catalogue is made afresh for each input.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "coresvc/biostream.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmtparse.h"
#include "coresvc/fmttyped.h"
#include "coresvc/pix.h"
#include "zqe/zqe.h"

namespace {

hZqeLd Driver() {
  static hZqeLd driver = [] {
    hZqeLd ld = 0;
    if (ZqeInit(nullptr) == ZQE_OK) ZqeGetDefaultLangDriver(&ld);
    return ld;
  }();
  return driver;
}

HGLOBAL BlockOf(const uint8_t* data, size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (memory && size) {
    std::memcpy(GlobalLock(memory), data, size);
    GlobalUnlock(memory);
  }
  return memory;
}

// Loads a section body; answers the handles its records got.
std::vector<WORD> Load(const uint8_t* data, size_t size, int version) {
  std::vector<WORD> handles;
  HGLOBAL memory = BlockOf(data, size);
  if (!memory) return handles;
  BIOMEMSOURCE source{memory};
  BIOSTRUCT* stream = nullptr;
  if (bioOpen(0, &source, &stream, BIO_READ | BIO_SRC_MEMORY) == 0 && stream) {
    stream->version = 3;
    stream->sourceSize = LONG(size);
    if (FmtLoad(stream, version) == 0) {
      for (WORD k = 1; k <= 64; ++k) {
        WORD id = WORD(0x8000 | k);
        FmtGetLoadID(&id);
        if (id) handles.push_back(id);
      }
      WORD plain = 5;
      FmtGetLoadID(&plain);
      FmtLoadDone();
    }
    bioClose(stream, nullptr);
  }
  GlobalFree(memory);
  return handles;
}

void Section(const uint8_t* data, size_t size, int version) {
  std::vector<WORD> handles = Load(data, size, version);
  for (WORD h : handles) {
    char text[FMT_SPEC_CAPACITY];
    FmtHdl2Str(h, text);
    FmtGetName(h, text);
    char shown[256];
    FormatDouble(shown, nullptr, -1234.5, h);
    FormatDate(shown, nullptr, 739071, h);
    FormatTimeStamp(shown, nullptr, 6.38558e+13, h);
  }
  // Saved again, and the saved body loaded back.
  BIOMEMSOURCE source{nullptr};
  BIOSTRUCT* stream = nullptr;
  if (bioOpen(7, &source, &stream, BIO_WRITE | BIO_SRC_MEMORY) != 0 || !stream) return;
  if (FmtPreSave() == 0) {
    for (WORD h : handles) {
      WORD id = h;
      FmtGetSaveID(&id);
    }
    FmtSave(stream);
    FmtSaveDone();
  }
  LONG written = bioGetPosition(stream);
  HGLOBAL memory = nullptr;
  bioClose(stream, &memory);
  if (!memory) return;
  std::vector<uint8_t> body(size_t(written > 0 ? written : 0));
  if (!body.empty()) std::memcpy(body.data(), GlobalLock(memory), body.size());
  GlobalUnlock(memory);
  GlobalFree(memory);
  Load(body.data(), body.size(), 3);
}

void Readers(const std::string& spec, const std::string& text) {
  FormatDef def;
  std::memset(&def, 0, sizeof def);
  if (FmtCompile(spec.c_str(), FMT_KIND_NONE, &def, nullptr, FMT_OPT_LOOKUP_NAMES | FMT_OPT_DISPLAY)) return;
  int count = 0;
  char edit[FMT_EDIT_CAPACITY];
  std::strncpy(edit, text.c_str(), sizeof edit - 1);
  edit[sizeof edit - 1] = 0;
  switch (FmtKindOf(def)) {
    case FMT_KIND_NUMBER: {
      double d = 0;
      LONG l = 0;
      SHORT s = 0;
      FmtParsedNumber n;
      FmtParseNumber(&def, text.c_str(), &n, nullptr, &count);
      FmtReadDouble(&d, nullptr, &count, text.c_str(), &def);
      FmtReadLongDouble(&d, nullptr, &count, text.c_str(), &def);
      FmtReadLong(&l, nullptr, &count, text.c_str(), &def);
      FmtReadShort(&s, nullptr, &count, text.c_str(), &def);
      POINT p;
      ParseLongPoint(&p, nullptr, text.c_str());
      break;
    }
    case FMT_KIND_DATE: {
      LONG date = 0;
      DWORD rc = FmtParseDate(&date, nullptr, &count, text.c_str(), FALSE, &def);
      FmtParseDate(nullptr, nullptr, &count, text.c_str(), TRUE, &def);
      FmtCompleteDate(edit, count, rc, &def);
      break;
    }
    case FMT_KIND_TIME: {
      LONG time = 0;
      DWORD rc = FmtParseTime(&time, nullptr, &count, text.c_str(), &def);
      FmtParseTime(nullptr, nullptr, &count, text.c_str(), &def);
      FmtCompleteTime(edit, count, rc, &def);
      break;
    }
    case FMT_KIND_TIMESTAMP: {
      double stamp = 0;
      DWORD rc = FmtParseTimeStamp(&stamp, nullptr, &count, text.c_str(), &def);
      FmtParseTimeStamp(nullptr, nullptr, &count, text.c_str(), &def);
      FmtCompleteTimeStamp(edit, count, rc, &def);
      break;
    }
    case FMT_KIND_LOGICAL: {
      LONG value = 0;
      int position = 0;
      FmtParseLogical(&value, nullptr, &position, text.c_str(), &def);
      FmtCompleteLogical(edit, &def);
      break;
    }
  }
}

void Pictures(const std::string& picture, const std::string& text) {
  hZqeLd driver = Driver();
  if (!driver) return;
  char out[PIX_TEXT_LIMIT + 1];
  pixCheckPicture(driver, picture.c_str());
  pixMatchPicture(driver, picture.c_str(), out, text.c_str(), 0, TRUE);
  pixMatchPicture(driver, picture.c_str(), out, text.c_str(), 0, FALSE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Driver();
  int mode = data[0] % 5;
  const uint8_t* rest = data + 1;
  size_t length = size - 1;
  if (FmtInit(nullptr) != 0) {
    FmtExit();
    return 0;
  }
  if (mode <= 2) {
    Section(rest, length, mode + 1);
  } else {
    const char* begin = reinterpret_cast<const char*>(rest);
    const void* zero = std::memchr(begin, 0, length);
    size_t split = zero ? size_t(static_cast<const char*>(zero) - begin) : length;
    std::string first(begin, split);
    std::string second = split < length ? std::string(begin + split + 1, length - split - 1) : std::string();
    second = std::string(second.c_str());  // a text ends at its zero byte
    if (mode == 3)
      Readers(first, second);
    else
      Pictures(first, second);
  }
  FmtExit();
  return 0;
}
