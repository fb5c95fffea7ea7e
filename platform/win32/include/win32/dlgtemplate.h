// Dialog templates written in memory, for the platform's own dialogs that no module's
// resources carry: a DLGTEMPLATE with the dialog font, then its items of the predefined
// control classes.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vrplat::dialogs {

namespace atoms {
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kCombo = 0x85;
}

class TemplateWriter {
 public:
  TemplateWriter(DWORD style, short cx, short cy) {
    DLGTEMPLATE t = {style | DS_SETFONT, 0, 0, 0, 0, cx, cy};
    Put(&t, sizeof t);
    Word(0);
    Word(0);
    Text("");
    Word(8);
    Text("MS Sans Serif");
  }
  void Item(WORD atom, const char* text, WORD id, DWORD style, short x, short y, short cx, short cy) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    DLGITEMTEMPLATE item = {style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
    Put(&item, sizeof item);
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);
    count_++;
  }
  const DLGTEMPLATE* Done() {
    std::memcpy(bytes_.data() + offsetof(DLGTEMPLATE, cdit), &count_, 2);
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
  }

 private:
  void Put(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Word(WORD w) { Put(&w, 2); }
  void Text(const char* s) {
    for (; *s; s++) Word(static_cast<BYTE>(*s));
    Word(0);
  }
  std::vector<BYTE> bytes_;
  WORD count_ = 0;
};

}  // namespace vrplat::dialogs
