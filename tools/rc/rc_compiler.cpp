// The resource compiler: the statements of a resource source compiled into resources, and the
// resources written out as the block of a resource library.
#include "rc_compiler.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include "rc_bytes.h"
#include "rc_expr.h"
#include "rc_tables.h"
#include "vrplat/resformat.h"
#include "vrplat/lebytes.h"

namespace vrrc {

// Parses resource statements from a token stream, turns them into binary resources and lays those
// out as one block. CompileFile and CompileText open a Preprocessor and give it to a Compiler,
// whose Run reads statements until the input ends. Most statements parse into small structures,
// serialise them through a ByteWriter and hand the bytes to Add. String tables are instead
// gathered in strings_ and written after the last statement, because separate tables may fill the
// same block of sixteen. BuildBlock is a separate step that sorts by the order defined here,
// numbers before names, rejects duplicates and fixes the offsets before it writes.
bool operator<(const ResourceId& a, const ResourceId& b) {
  if (a.isString != b.isString) return !a.isString;
  if (!a.isString) return a.number < b.number;
  return a.name < b.name;
}

namespace {

// Style bits the compiler adds on its own.
constexpr uint32_t kWsCaption = 0x00C00000;
// Announces that a point size and typeface follow the caption in a dialog template, so the bit and
// the bytes written by Dialog must agree.
constexpr uint32_t kDsSetFont = 0x0040;
constexpr uint32_t kDialogDefaultStyle = 0x80000000u | 0x00800000 | 0x00080000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
constexpr uint16_t kMfPopup = 0x0010;
constexpr uint16_t kMfEnd = 0x0080;
constexpr uint32_t kMftSeparator = 0x0800;
constexpr uint16_t kAccelVirtKey = 0x0001;
constexpr uint16_t kAccelShift = 0x0004;
constexpr uint16_t kAccelControl = 0x0008;
constexpr uint16_t kAccelLast = 0x0080;
// 64 MiB, or 67108864 bytes, for one file named by a resource.
constexpr size_t kMaxFileSize = 64u << 20;

// Changes a to z and leaves other characters alone. Names and type names pass through here, so
// "about" and "ABOUT" mean the same resource.
std::u16string UpperAscii(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return s;
}

// Widens char by char without decoding, so the input has to be ASCII.
std::u16string FromAscii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Gives an id for error messages; a character beyond ASCII shows as '?'.
std::string Describe(const ResourceId& id) {
  if (!id.isString) return std::to_string(id.number);
  std::string s;
  for (char16_t c : id.name) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s;
}

using vrplat::le::Get16;
using vrplat::le::Get32;

// A text or an ordinal, as dialog templates store them (sz_Or_Ord).
struct TextOrOrdinal {
  // Chooses which of the next two fields is written.
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::u16string text;
  bool none = true;  // absent: a single zero unit
};

// The 0xFFFF unit tells a reader that an ordinal follows instead of text: ordinal 0x80 becomes FF
// FF 80 00. An empty text comes out as a lone zero unit.
void WriteTextOrOrdinal(ByteWriter& w, const TextOrOrdinal& t) {
  if (t.isOrdinal) {
    w.U16(0xFFFF);
    w.U16(t.ordinal);
  } else {
    w.Text(t.text);
  }
}

// One control, in the form shared by DIALOG and DIALOGEX. The id has 32 bits because DIALOGEX
// stores that many; DIALOG writes the low 16.
struct DialogItem {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  uint32_t helpId = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  TextOrOrdinal cls;
  TextOrOrdinal title;
};

// One menu entry of either kind. WriteMenu looks at separator and flags, while WriteMenuEx knows a
// separator just by its type bits.
struct MenuItem {
  bool popup = false;
  bool separator = false;
  std::u16string text;
  uint32_t id = 0;
  uint16_t flags = 0;                        // MENU options
  uint32_t type = 0, state = 0, helpId = 0;  // MENUEX
  std::vector<MenuItem> children;
};

struct VersionNode {
  std::u16string key;
  bool text = true;
  std::vector<uint8_t> value;
  // Counted in UTF-16 units for texts and in bytes for numbers, so it can differ from
  // value.size().
  uint16_t valueLength = 0;
  std::vector<VersionNode> children;
};

// Compiles one source in one pass. Run moves the results out, so an instance serves for a single
// run.
class Compiler {
 public:
  explicit Compiler(Preprocessor& pp) : src_(pp) {}

  Compilation Run() {
    while (src_.Peek().kind != TokenKind::End) Statement();
    EmitStrings();
    Compilation c;
    c.resources = std::move(out_);
    c.dependencies = src_.Dependencies();
    return c;
  }

 private:
  // ---- tokens -------------------------------------------------------------------------
  [[noreturn]] void Fail(const Token& at, const std::string& m) { src_.Fail(at, m); }
  [[noreturn]] void FailHere(const std::string& m) { src_.FailExpected(m); }

  // Consumes the token only on a match, which lets callers probe for optional parts and carry on
  // when it returns false.
  bool Accept(const char* punct) {
    if (!src_.Peek().IsPunct(punct)) return false;
    src_.Next();
    return true;
  }
  void Expect(const char* punct, const char* what) {
    if (!Accept(punct)) FailHere(std::string("expected '") + punct + "' " + what);
  }
  void Comma(const char* what) { Expect(",", what); }
  // The brace and the word are interchangeable, so a block opened with "{" may be closed with END.
  bool AtBegin() { return src_.Peek().IsPunct("{") || src_.Peek().IsIdent("BEGIN"); }
  bool AtEnd() { return src_.Peek().IsPunct("}") || src_.Peek().IsIdent("END"); }
  void ExpectBegin(const char* what) {
    if (!AtBegin()) FailHere(std::string("expected BEGIN ") + what);
    src_.Next();
  }
  void ExpectEnd(const char* what) {
    if (!AtEnd()) FailHere(std::string("expected END ") + what);
    src_.Next();
  }
  Token ExpectString(const char* what) {
    if (src_.Peek().kind != TokenKind::String) FailHere(std::string("expected a string ") + what);
    return src_.Next();
  }

  // Evaluates an expression and checks its range. The 32-bit result is read as signed if that
  // reaches min, otherwise as unsigned. So -1 is -1 for Coord, and becomes 0xFFFF through Word;
  // with a min of 0 it turns into 4294967295 and fails the upper limit.
  int64_t Int(const char* what, int64_t min, int64_t max) {
    // Copied before parsing, so that a range error points at the start of the expression and not
    // past its end.
    Token at = src_.Peek();
    if (!StartsExpression(at)) src_.FailExpected(std::string("expected ") + what);
    Value v = ParseExpression(src_, ExprMode::Resource);
    int64_t signedValue = static_cast<int32_t>(v.value);
    int64_t value = signedValue >= min ? signedValue : static_cast<int64_t>(v.value);
    if (value < min || value > max) {
      Fail(at, std::string(what) + " out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
    }
    return value;
  }
  uint32_t Dword(const char* what) { return static_cast<uint32_t>(Int(what, INT32_MIN, UINT32_MAX)); }
  uint16_t Word(const char* what) { return static_cast<uint16_t>(Int(what, -32768, 65535)); }
  int16_t Coord(const char* what) { return static_cast<int16_t>(Int(what, -32768, 32767)); }

  uint16_t Language() {
    uint32_t primary = static_cast<uint32_t>(Int("language", 0, 0x3FF));
    Comma("between language and sublanguage");
    uint32_t sub = static_cast<uint32_t>(Int("sublanguage", 0, 0x3F));
    // The sublanguage takes the upper six bits and the language the lower ten: 9, 1 gives (1 <<
    // 10) | 9 = 1033.
    return static_cast<uint16_t>((sub << 10) | primary);
  }

  // A resource name: a number (or a name #defined as one) or a name.
  ResourceId NameId(const char* what) {
    const Token& t = src_.Peek();
    // Identifiers are kept out of the numeric branch, so a bare word becomes a name whether or not
    // it could start an expression. A macro that expands to a number arrives here as that number.
    // Zero is refused.
    if (StartsExpression(t) && t.kind != TokenKind::Ident) {
      return ResourceId::Of(static_cast<uint16_t>(Int(what, 1, 65535)));
    }
    if (t.kind == TokenKind::Ident) return ResourceId::Of(UpperAscii(FromAscii(src_.Next().text)));
    if (t.kind == TokenKind::String) {
      Token s = src_.Next();
      if (s.str.empty()) Fail(s, std::string("empty ") + what);
      return ResourceId::Of(UpperAscii(s.str));
    }
    FailHere(std::string("expected ") + what);
  }

  // Reads the old memory words and drops them; nothing of them reaches the resource.
  void MemoryOptions() {
    while (src_.Peek().kind == TokenKind::Ident && IsMemoryOption(src_.Peek().text)) src_.Next();
  }

  // LANGUAGE, CHARACTERISTICS and VERSION inside a resource header.
  bool CommonOption(uint16_t& language) {
    // Returns false without consuming anything when the next token is something else, so callers
    // can loop on it. LANGUAGE changes the caller's own copy here, and later resources keep
    // language_.
    const Token& t = src_.Peek();
    if (t.IsIdent("LANGUAGE")) {
      src_.Next();
      language = Language();
      return true;
    }
    if (t.IsIdent("CHARACTERISTICS") || t.IsIdent("VERSION")) {
      src_.Next();
      // Parsed for its syntax and range, then dropped.
      Dword("value");
      return true;
    }
    return false;
  }

  // Takes over the data and records where the statement began, which BuildBlock quotes if the
  // resource turns out to be defined twice.
  void Add(const ResourceId& type, const ResourceId& name, uint16_t language, std::vector<uint8_t> data,
           const Token& at) {
    Resource r;
    r.type = type;
    r.name = name;
    r.language = language;
    r.data = std::move(data);
    r.file = at.file ? *at.file : std::string("<input>");
    r.line = at.line;
    out_.push_back(std::move(r));
  }

  std::vector<uint8_t> ReadFile(const Token& nameTok) {
    std::string name;
    for (char16_t c : nameTok.str) {
      uint8_t b;
      UnicodeToCp1252(c, &b);
      name.push_back(static_cast<char>(b));
    }
    std::string path = src_.ResolveFile(name, nameTok);
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(nameTok, "cannot read " + path);
    std::vector<uint8_t> bytes;
    char buf[65536];
    // The last chunk is usually short and makes read fail, so gcount decides whether bytes are
    // left to append: a 70000-byte file comes as 65536 and then 4464 bytes.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
      bytes.insert(bytes.end(), buf, buf + in.gcount());
      if (bytes.size() > kMaxFileSize) Fail(nameTok, "file too large: " + path);
    }
    // Both the end of the file and a read error end the loop; bad() picks out the error.
    if (in.bad()) Fail(nameTok, "cannot read " + path);
    return bytes;
  }

  // ---- statements ---------------------------------------------------------------------
  void Statement() {
    const Token& t = src_.Peek();
    // The keywords tested before NameId can't serve as unquoted resource names, since a statement
    // beginning with one is taken as that statement.
    if (t.IsIdent("LANGUAGE")) {
      src_.Next();
      // Holds for the statements that follow, until the next LANGUAGE at this level. A resource
      // copies it when its header is read.
      language_ = Language();
      return;
    }
    if (t.IsIdent("STRINGTABLE")) {
      src_.Next();
      StringTable();
      return;
    }
    if (t.IsIdent("CHARACTERISTICS") || t.IsIdent("VERSION")) {
      src_.Next();
      Dword("value");
      return;
    }
    // Copied before NameId consumes it, so errors and duplicate messages give the line on which
    // the resource begins.
    Token nameTok = src_.Peek();
    ResourceId name = NameId("resource name");
    Token type = src_.Next();
    if (type.kind == TokenKind::Ident) {
      const std::string& k = type.text;
      if (k == "DIALOG" || k == "DIALOGEX") return Dialog(name, k == "DIALOGEX", nameTok);
      if (k == "MENU" || k == "MENUEX") return Menu(name, k == "MENUEX", nameTok);
      if (k == "ACCELERATORS") return Accelerators(name, nameTok);
      if (k == "RCDATA") return Data(ResourceId::Of(kRtRcData), name, nameTok);
      if (k == "BITMAP") return Bitmap(name, nameTok);
      if (k == "ICON") return IconOrCursor(name, false, nameTok);
      if (k == "CURSOR") return IconOrCursor(name, true, nameTok);
      if (k == "VERSIONINFO") return VersionInfo(name, nameTok);
      if (k == "STRINGTABLE") Fail(type, "STRINGTABLE takes no name");
      // Any other word names a type of the program's own, holding a file or raw data.
      const Token& next = src_.Peek();
      // Looks one token ahead to tell a custom type from a misspelled keyword. 5 FOO "x.bin" makes
      // a resource of type FOO, while 5 DAILOG 0, 0 is reported as an unknown type.
      if (next.kind == TokenKind::String || next.IsPunct("{") || next.IsIdent("BEGIN") ||
          (next.kind == TokenKind::Ident && IsMemoryOption(next.text))) {
        return Data(ResourceId::Of(UpperAscii(FromAscii(k))), name, nameTok);
      }
      Fail(type, "unknown resource type '" + k + "'");
    }
    if (type.kind == TokenKind::Number) {
      // A type given by number has its body taken as raw data or a file, even where the number is
      // that of a dialog or a menu.
      if (type.number < 1 || type.number > 65535) Fail(type, "resource type out of range (1 to 65535)");
      return Data(ResourceId::Of(static_cast<uint16_t>(type.number)), name, nameTok);
    }
    if (type.kind == TokenKind::End) Fail(type, "resource type expected at end of input");
    Fail(type, "resource type expected");
  }

  void StringTable() {
    MemoryOptions();
    uint16_t language = language_;
    while (CommonOption(language)) {}
    ExpectBegin("of STRINGTABLE");
    while (!AtEnd()) {
      Token at = src_.Peek();
      if (at.kind == TokenKind::End) Fail(at, "STRINGTABLE without END");
      uint16_t id = static_cast<uint16_t>(Int("string id", 0, 65535));
      Accept(",");
      Token text = ExpectString("after the string id");
      // EmitStrings stores the length in 16 bits, so a longer text could not be represented.
      if (text.str.size() > 65535) Fail(text, "string too long");
      // Sixteen consecutive ids share one resource, and those resources are numbered from 1: id 37
      // goes to block 37 / 16 + 1 = 3, slot 5. With the language in the key, the same id may exist
      // once per language.
      auto& block = strings_[{language, static_cast<uint16_t>(id / 16 + 1)}];
      StringSlot& slot = block[id % 16];
      // Tests the flag and not the text, so an empty string counts as defined too.
      if (slot.set) {
        Fail(at, "string " + std::to_string(id) + " defined twice (first at " + slot.file + ":" +
                     std::to_string(slot.line) + ")");
      }
      slot.set = true;
      slot.text = text.str;
      slot.file = at.file ? *at.file : std::string("<input>");
      slot.line = at.line;
    }
    src_.Next();
  }

  void EmitStrings() {
    for (const auto& [key, block] : strings_) {
      ByteWriter w;
      // Ends up non-null, because StringTable creates a block only on the way to setting one of
      // its slots.
      const StringSlot* first = nullptr;
      for (const StringSlot& s : block) {
        // A length comes before the text and no terminator follows. An unset slot is written as a
        // zero length, so that the later slots keep their positions: an empty slot and then "Hi"
        // give 00 00 02 00 48 00 69 00.
        w.U16(static_cast<uint32_t>(s.text.size()));
        for (char16_t c : s.text) w.U16(c);
        if (s.set && !first) first = &s;
      }
      Resource r;
      r.type = ResourceId::Of(kRtString);
      r.name = ResourceId::Of(key.second);
      r.language = key.first;
      r.data = std::move(w.Data());
      r.file = first->file;
      r.line = first->line;
      out_.push_back(std::move(r));
    }
  }

  // ---- dialogs ------------------------------------------------------------------------
  TextOrOrdinal ControlText() {
    TextOrOrdinal t;
    t.none = false;
    if (src_.Peek().kind == TokenKind::String) {
      t.text = src_.Next().str;
    } else {
      t.isOrdinal = true;
      t.ordinal = Word("control text or resource id");
    }
    return t;
  }

  // Reads a class as a name or a number. A standard class becomes its ordinal, quoted or not;
  // another quoted name is kept as text, and another bare word is an error.
  TextOrOrdinal ControlClass() {
    TextOrOrdinal c;
    c.none = false;
    const Token& t = src_.Peek();
    if (t.kind == TokenKind::String) {
      Token s = src_.Next();
      std::string ascii;
      // The '?' serves the lookup alone; a class that isn't standard keeps its original characters
      // in s.str.
      for (char16_t ch : s.str) ascii.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
      if (uint16_t atom = StandardClassAtom(ascii)) {
        c.isOrdinal = true;
        c.ordinal = atom;
      } else {
        if (s.str.empty()) Fail(s, "empty class name");
        c.text = s.str;
      }
    } else if (t.kind == TokenKind::Ident && StandardClassAtom(t.text)) {
      c.isOrdinal = true;
      c.ordinal = StandardClassAtom(src_.Next().text);
    } else if (t.kind == TokenKind::Number) {
      c.isOrdinal = true;
      c.ordinal = Word("class");
    } else {
      FailHere("expected a class name");
    }
    return c;
  }

  // Reads one control statement. The keyword's entry in the control table gives the order of the
  // operands, the class if it is fixed, and the default style.
  DialogItem Control(bool ex) {
    Token kw = src_.Next();
    const ControlKind* kind = kw.kind == TokenKind::Ident ? LookupControl(kw.text) : nullptr;
    if (!kind) {
      if (kw.kind == TokenKind::End) Fail(kw, "dialog without END");
      Fail(kw, kw.kind == TokenKind::Ident ? "unknown control statement '" + kw.text + "'"
                                           : std::string("expected a control statement or END"));
    }
    DialogItem item;
    StyleBits style;
    bool hasStyle = false;
    // An id of -1 becomes 0xFFFF in a DIALOG and 0xFFFFFFFF in a DIALOGEX.
    auto id = [&] { item.id = ex ? Dword("control id") : Word("control id"); };
    auto rect = [&](bool sizeOptional) {
      item.x = Coord("x");
      Comma("after x");
      item.y = Coord("y");
      // An icon may leave out its size, which then stays 0 by 0. A comma at this point means that
      // a size follows, so a style can be given only after width and height.
      if (sizeOptional && !src_.Peek().IsPunct(",")) return;
      Comma("after y");
      item.cx = Coord("width");
      Comma("after width");
      item.cy = Coord("height");
    };
    // Reads the optional operands at the end: style, extended style, help id. They are positional,
    // so the first missing comma ends the list. CONTROL has its style earlier and passes false.
    auto tail = [&](bool withStyle) {
      if (withStyle && Accept(",")) {
        style = ParseStyle(src_);
        hasStyle = true;
      } else if (withStyle) {
        return;
      }
      if (!Accept(",")) return;
      item.exStyle = Dword("extended style");
      if (!Accept(",")) return;
      if (!ex) Fail(src_.Peek(), "a help id needs DIALOGEX");
      item.helpId = Dword("help id");
    };

    switch (kind->form) {
      case ControlForm::Text:
        item.title = ControlText();
        Comma("after the control text");
        id();
        Comma("after the control id");
        rect(false);
        tail(true);
        break;
      case ControlForm::NoText:
        item.title.none = false;
        id();
        Comma("after the control id");
        rect(false);
        tail(true);
        break;
      case ControlForm::Icon:
        item.title = ControlText();
        Comma("after the icon");
        id();
        Comma("after the control id");
        rect(true);
        tail(true);
        break;
      case ControlForm::Control:
        item.title = ControlText();
        Comma("after the control text");
        id();
        Comma("after the control id");
        item.cls = ControlClass();
        Comma("after the class");
        style = ParseStyle(src_);
        hasStyle = true;
        Comma("after the style");
        rect(false);
        tail(false);
        break;
    }
    // A keyword with a class of its own sets it here; without one, the class read by ControlClass
    // stands.
    if (kind->classAtom) {
      item.cls.none = false;
      item.cls.isOrdinal = true;
      item.cls.ordinal = kind->classAtom;
    }
    uint32_t bits = ControlBaseStyle() | kind->style;
    // Clearing comes last, so a NOT in the source can also remove a default bit. With defaults
    // 0x3, set 0x4 and clear 0x1 the result is 0x6.
    if (hasStyle) bits = (bits | style.set) & ~style.clear;
    item.style = bits;
    return item;
  }

  void Dialog(const ResourceId& name, bool ex, const Token& at) {
    MemoryOptions();
    int16_t x = Coord("x");
    Comma("after x");
    int16_t y = Coord("y");
    Comma("after y");
    int16_t cx = Coord("width");
    Comma("after width");
    int16_t cy = Coord("height");
    uint32_t helpId = 0;
    // Without DIALOGEX the comma is left unread and the loop below rejects it as no dialog
    // statement.
    if (ex && Accept(",")) helpId = Dword("help id");

    uint16_t language = language_;
    bool hasStyle = false, hasCaption = false, hasFont = false;
    StyleBits style;
    uint32_t exStyle = 0;
    std::u16string caption, face;
    uint16_t pointSize = 0, weight = 0;
    uint8_t italic = 0, charset = 1;  // DEFAULT_CHARSET
    TextOrOrdinal menu, cls;
    while (!AtBegin()) {
      // A copy, because the token is still needed after Next has moved the source on.
      Token t = src_.Peek();
      if (CommonOption(language)) continue;
      if (t.kind != TokenKind::Ident) Fail(t, "expected BEGIN or a dialog statement");
      src_.Next();
      if (t.text == "STYLE") {
        style = ParseStyle(src_);
        hasStyle = true;
      } else if (t.text == "EXSTYLE") {
        StyleBits e = ParseStyle(src_);
        exStyle = e.set & ~e.clear;
      } else if (t.text == "CAPTION") {
        caption = ExpectString("after CAPTION").str;
        hasCaption = true;
      } else if (t.text == "FONT") {
        pointSize = Word("point size");
        Comma("after the point size");
        face = ExpectString("naming the typeface").str;
        hasFont = true;
        if (Accept(",")) {
          // The plain template has no fields for these three values.
          if (!ex) Fail(src_.Peek(), "font weight, italic and character set need DIALOGEX");
          weight = Word("font weight");
          if (Accept(",")) {
            italic = static_cast<uint8_t>(Int("italic flag", 0, 255));
            if (Accept(",")) charset = static_cast<uint8_t>(Int("character set", 0, 255));
          }
        }
      } else if (t.text == "CLASS") {
        cls = ControlClass();
      } else if (t.text == "MENU") {
        ResourceId m = NameId("menu name");
        menu.none = false;
        menu.isOrdinal = !m.isString;
        menu.ordinal = m.number;
        menu.text = m.name;
      } else {
        Fail(t, "unknown dialog statement '" + t.text + "'");
      }
    }
    src_.Next();  // BEGIN
    std::vector<DialogItem> items;
    while (!AtEnd()) items.push_back(Control(ex));
    src_.Next();  // END
    if (items.size() > 65535) Fail(at, "too many controls");

    // A STYLE statement replaces the default style as a whole, and CAPTION and FONT then add their
    // bits: STYLE 0x80000000 with a CAPTION gives 0x80C00000. NOT bits are removed last and so win
    // over both additions.
    uint32_t bits = hasStyle ? style.set : kDialogDefaultStyle;
    if (hasCaption) bits |= kWsCaption;
    if (hasFont) bits |= kDsSetFont;
    bits &= ~style.clear;
    // With the bit set and no font written, a reader would take the first control's bytes for a
    // point size and a typeface.
    if ((bits & kDsSetFont) && !hasFont) Fail(at, "DS_SETFONT needs a FONT statement");

    ByteWriter w;
    if (ex) {
      // Version 1 and the 0xFFFF signature tell a reader that this is the extended layout. That
      // layout puts the extended style before the style, the reverse of the plain one, both here
      // and in the controls.
      w.U16(1);
      w.U16(0xFFFF);
      w.U32(helpId);
      w.U32(exStyle);
      w.U32(bits);
    } else {
      w.U32(bits);
      w.U32(exStyle);
    }
    w.U16(static_cast<uint32_t>(items.size()));
    w.U16(static_cast<uint16_t>(x));
    w.U16(static_cast<uint16_t>(y));
    w.U16(static_cast<uint16_t>(cx));
    w.U16(static_cast<uint16_t>(cy));
    if (menu.none)
      w.U16(0);
    else
      WriteTextOrOrdinal(w, menu);
    if (cls.none)
      w.U16(0);
    else
      WriteTextOrOrdinal(w, cls);
    w.Text(caption);
    // Follows the final bit and not hasFont, so a font whose bit was removed by NOT is left out of
    // the template.
    if (bits & kDsSetFont) {
      w.U16(pointSize);
      if (ex) {
        w.U16(weight);
        w.U8(italic);
        w.U8(charset);
      }
      w.Text(face);
    }
    for (const DialogItem& it : items) {
      // Controls start on a 4-byte boundary counted from the start of the template. The texts
      // before them vary in length, so padding may be needed; BuildBlock places the payload itself
      // at a multiple of 4.
      w.Align(4);
      if (ex) {
        w.U32(it.helpId);
        w.U32(it.exStyle);
        w.U32(it.style);
      } else {
        w.U32(it.style);
        w.U32(it.exStyle);
      }
      w.U16(static_cast<uint16_t>(it.x));
      w.U16(static_cast<uint16_t>(it.y));
      w.U16(static_cast<uint16_t>(it.cx));
      w.U16(static_cast<uint16_t>(it.cy));
      if (ex)
        w.U32(it.id);
      else
        w.U16(it.id);
      WriteTextOrOrdinal(w, it.cls);
      WriteTextOrOrdinal(w, it.title);
      w.U16(0);  // no creation data
    }
    Add(ResourceId::Of(kRtDialog), name, language, std::move(w.Data()), at);
  }

  // ---- menus --------------------------------------------------------------------------
  void MenuOptions(MenuItem& item) {
    // Gathers options until a token that isn't one. Commas between them may be left out, but a
    // comma has to be followed by an option.
    for (;;) {
      bool comma = Accept(",");
      const Token& t = src_.Peek();
      uint16_t flag;
      if (t.kind == TokenKind::Ident && LookupMenuOption(t.text, flag)) {
        item.flags |= flag;
        src_.Next();
      } else if (comma) {
        FailHere("expected a menu option (CHECKED, GRAYED, HELP, INACTIVE, MENUBARBREAK, MENUBREAK)");
      } else {
        return;
      }
    }
  }

  // Optional ", value" of a MENUEX item; an empty value keeps the default.
  bool OptionalArg(uint32_t& v, const char* what) {
    // Returns whether a comma was there, not whether a value was, so that chained calls go on past
    // an empty place.
    if (!Accept(",")) return false;
    if (!src_.Peek().IsPunct(",") && StartsExpression(src_.Peek())) v = Dword(what);
    return true;
  }

  std::vector<MenuItem> MenuItems(bool ex) {
    Nesting nesting(nesting_, src_);
    std::vector<MenuItem> items;
    while (!AtEnd()) {
      Token t = src_.Next();
      MenuItem item;
      if (t.IsIdent("MENUITEM")) {
        if (src_.Peek().IsIdent("SEPARATOR")) {
          src_.Next();
          item.separator = true;
          item.type = kMftSeparator;
        } else {
          item.text = ExpectString("for the menu item").str;
          if (ex) {
            // The && chain stops at the first missing comma. MENUITEM "Open", 100, , 8 gives id
            // 100, the default type 0 and state 8.
            OptionalArg(item.id, "item id") && OptionalArg(item.type, "item type") &&
                OptionalArg(item.state, "item state");
          } else {
            Comma("after the menu item text");
            item.id = Word("menu item id");
            MenuOptions(item);
          }
        }
      } else if (t.IsIdent("POPUP")) {
        item.popup = true;
        item.text = ExpectString("for the popup").str;
        if (ex) {
          OptionalArg(item.id, "popup id") && OptionalArg(item.type, "popup type") &&
              OptionalArg(item.state, "popup state") && OptionalArg(item.helpId, "help id");
        } else {
          MenuOptions(item);
        }
        ExpectBegin("of the popup");
        // The recursive call reads up to and including the popup's own END, so this loop goes on
        // with the entry after the popup.
        item.children = MenuItems(ex);
        // The end of a level is marked on its last entry, so an empty level would have nothing to
        // carry the mark.
        if (item.children.empty()) Fail(t, "POPUP without items");
      } else if (t.kind == TokenKind::End) {
        Fail(t, "menu without END");
      } else {
        Fail(t, "expected MENUITEM, POPUP or END");
      }
      items.push_back(std::move(item));
    }
    src_.Next();  // END
    return items;
  }

  void WriteMenu(ByteWriter& w, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
      const MenuItem& it = items[i];
      // Entries are written without a count; this flag on the last one tells a reader that the
      // level ends.
      uint16_t end = i + 1 == items.size() ? kMfEnd : 0;
      // A plain separator is three words: the flags, a zero id and an empty text.
      if (it.separator) {
        w.U16(end);
        w.U16(0);
        w.U16(0);
      } else if (it.popup) {
        // A popup carries no id in this format, and its children follow straight after its text.
        w.U16(it.flags | kMfPopup | end);
        w.Text(it.text);
        WriteMenu(w, it.children);
      } else {
        w.U16(it.flags | end);
        w.U16(it.id);
        w.Text(it.text);
      }
    }
  }

  // Writes the extended entries depth first. Alignment is needed before an entry, and again after
  // its text, where a popup's help id and children follow.
  void WriteMenuEx(ByteWriter& w, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
      const MenuItem& it = items[i];
      w.Align(4);
      w.U32(it.type);
      w.U32(it.state);
      w.U32(it.id);
      // 0x80 marks the last entry of the level and 0x01 a popup, so a popup in last place has
      // 0x81.
      w.U16((i + 1 == items.size() ? 0x80 : 0) | (it.popup ? 0x01 : 0));
      w.Text(it.text);
      w.Align(4);
      if (it.popup) {
        w.U32(it.helpId);
        WriteMenuEx(w, it.children);
      }
    }
  }

  void Menu(const ResourceId& name, bool ex, const Token& at) {
    MemoryOptions();
    uint16_t language = language_;
    while (CommonOption(language)) {}
    ExpectBegin("of the menu");
    std::vector<MenuItem> items = MenuItems(ex);
    if (items.empty()) Fail(at, "menu without items");
    ByteWriter w;
    if (ex) {
      w.U16(1);  // version
      // This word ends at byte 4, so the items start at byte 8, just past the help id.
      w.U16(4);  // offset of the items after this word
      w.U32(0);  // help id of the menu
      WriteMenuEx(w, items);
    } else {
      // The plain header: version 0 and no further header bytes before the items.
      w.U16(0);
      w.U16(0);
      WriteMenu(w, items);
    }
    Add(ResourceId::Of(kRtMenu), name, language, std::move(w.Data()), at);
  }

  // ---- accelerators -------------------------------------------------------------------
  void Accelerators(const ResourceId& name, const Token& at) {
    MemoryOptions();
    uint16_t language = language_;
    while (CommonOption(language)) {}
    ExpectBegin("of the accelerator table");
    struct Entry {
      uint16_t flags, key, id;
    };
    std::vector<Entry> entries;
    while (!AtEnd()) {
      Token ev = src_.Peek();
      if (ev.kind == TokenKind::End) Fail(ev, "accelerator table without END");
      bool isText = ev.kind == TokenKind::String;
      std::u16string text;
      uint32_t key = 0;
      if (isText) {
        text = src_.Next().str;
      } else {
        key = static_cast<uint32_t>(Int("key", 0, 65535));
      }
      Comma("after the key");
      // The key stays 0 for now, since its meaning depends on VIRTKEY, which comes later in the
      // source line.
      Entry e{0, 0, Word("command id")};
      while (Accept(",")) {
        Token o = src_.Next();
        uint16_t flag;
        if (o.kind != TokenKind::Ident || !LookupAcceleratorOption(o.text, flag)) {
          Fail(o, "expected ASCII, VIRTKEY, NOINVERT, ALT, SHIFT or CONTROL");
        }
        e.flags |= flag;
      }
      bool virtKey = e.flags & kAccelVirtKey;
      if (isText) {
        // A caret and a letter make a control character: "^c" is raised to 'C', and 67 - 64 = 3.
        // The range '@' to '_' gives the codes 0 to 31.
        if (text.size() == 2 && text[0] == u'^') {
          char16_t c = text[1];
          if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
          if (c < u'@' || c > u'_') Fail(ev, "^ must be followed by a letter");
          if (virtKey) Fail(ev, "a control character (^) cannot be VIRTKEY");
          key = c - u'@';
        } else if (text.size() == 1) {
          char16_t c = text[0];
          if (virtKey) {
            // Virtual key codes of letters and digits equal their upper-case ASCII codes, so "a"
            // with VIRTKEY is stored as 65. Other keys have to be given by number.
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
            if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) {
              Fail(ev, "a VIRTKEY given as text must be a letter or a digit");
            }
            key = c;
          } else {
            // Without VIRTKEY the key is a character, stored as its Windows-1252 code with its
            // case kept.
            uint8_t b;
            UnicodeToCp1252(c, &b);
            key = b;
          }
        } else {
          Fail(ev, "an accelerator key must be one character or ^ and a letter");
        }
      }
      // ALT isn't in this test, so it may also go with a character key.
      if (!virtKey && (e.flags & (kAccelShift | kAccelControl))) {
        Fail(ev, "SHIFT and CONTROL need VIRTKEY");
      }
      e.key = static_cast<uint16_t>(key);
      entries.push_back(e);
    }
    src_.Next();  // END
    if (entries.empty()) Fail(at, "accelerator table without entries");
    ByteWriter w;
    for (size_t i = 0; i < entries.size(); ++i) {
      // An entry is four words, the fourth being padding. The table stores no count, so the flag
      // on the last entry ends it.
      w.U16(entries[i].flags | (i + 1 == entries.size() ? kAccelLast : 0));
      w.U16(entries[i].key);
      w.U16(entries[i].id);
      w.U16(0);
    }
    Add(ResourceId::Of(kRtAccelerator), name, language, std::move(w.Data()), at);
  }

  // ---- raw data, bitmaps, icons, cursors ----------------------------------------------
  // Items of a BEGIN ... END data block: numbers (WORD, or DWORD with L), narrow strings
  // (Windows-1252 bytes) and L"..." strings (UTF-16), without added terminators.
  void RawItems(ByteWriter& w) {
    while (!AtEnd()) {
      const Token& t = src_.Peek();
      if (t.kind == TokenKind::End) Fail(t, "data without END");
      if (t.kind == TokenKind::String) {
        Token s = src_.Next();
        for (char16_t c : s.str) {
          if (s.wide) {
            w.U16(c);
          } else {
            uint8_t b;
            UnicodeToCp1252(c, &b);
            w.U8(b);
          }
        }
      } else {
        Token at = src_.Peek();
        if (!StartsExpression(at)) Fail(at, "expected a number, a string or END");
        Value v = ParseExpression(src_, ExprMode::Resource);
        if (v.isLong) {
          w.U32(v.value);
        } else {
          int32_t s = static_cast<int32_t>(v.value);
          // Signed and unsigned words are both accepted, -32768 to 65535: -1 is written as FF FF,
          // while 65536 needs the L suffix and then takes four bytes.
          if (s < -32768 || (s > 65535)) Fail(at, "value does not fit in a WORD (write it with L)");
          w.U16(v.value & 0xFFFF);
        }
      }
      // Commas between items are optional.
      Accept(",");
    }
    src_.Next();
  }

  void Data(const ResourceId& type, const ResourceId& name, const Token& at) {
    MemoryOptions();
    uint16_t language = language_;
    while (CommonOption(language)) {}
    // A string straight after the header names a file whose bytes become the resource unchanged.
    // Text meant as data has to stand inside BEGIN and END.
    if (src_.Peek().kind == TokenKind::String) {
      Add(type, name, language, ReadFile(src_.Next()), at);
      return;
    }
    ExpectBegin("or a file name");
    ByteWriter w;
    RawItems(w);
    Add(type, name, language, std::move(w.Data()), at);
  }

  // Reads the rest of a header that must end in a file name. A LANGUAGE in it comes back through
  // the parameter.
  Token FileName(uint16_t& language) {
    MemoryOptions();
    while (CommonOption(language)) {}
    return ExpectString("naming the file");
  }

  void Bitmap(const ResourceId& name, const Token& at) {
    uint16_t language = language_;
    Token file = FileName(language);
    std::vector<uint8_t> bytes = ReadFile(file);
    // A .bmp file: 14-byte file header, then the DIB that the resource holds.
    if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') Fail(file, "not a .bmp file");
    uint32_t header = Get32(&bytes[14]);
    // The smallest DIB header has 12 bytes. The sum is made in 64 bits, so a huge header size
    // can't wrap around and pass.
    if (header < 12 || 14 + static_cast<uint64_t>(header) > bytes.size()) Fail(file, "bad bitmap header");
    // Drops the 14-byte file header: a file of 1078 bytes leaves a resource of 1064.
    Add(ResourceId::Of(kRtBitmap), name, language, std::vector<uint8_t>(bytes.begin() + 14, bytes.end()), at);
  }

  // An .ico or .cur file becomes one RT_ICON/RT_CURSOR per image and a group directory
  // that names them by number.
  void IconOrCursor(const ResourceId& name, bool cursor, const Token& at) {
    uint16_t language = language_;
    Token file = FileName(language);
    std::vector<uint8_t> b = ReadFile(file);
    const char* kind = cursor ? ".cur" : ".ico";
    // The length is tested first, because the reads after it need six bytes. The third word pair
    // gives the kind: 1 for icons, 2 for cursors.
    if (b.size() < 6 || Get16(&b[0]) != 0 || Get16(&b[2]) != (cursor ? 2 : 1)) {
      Fail(file, std::string("not a ") + kind + " file");
    }
    uint16_t count = Get16(&b[4]);
    // The directory has 6 bytes and then 16 for an image, so two images need a file of at least 38
    // bytes.
    if (count == 0 || 6 + 16u * count > b.size()) Fail(file, std::string("bad ") + kind + " directory");
    ByteWriter group;
    group.U16(0);
    group.U16(cursor ? 2 : 1);
    group.U16(count);
    for (uint16_t i = 0; i < count; ++i) {
      size_t e = 6 + 16u * i;
      uint8_t width = b[e], height = b[e + 1], colors = b[e + 2];
      uint16_t w1 = Get16(&b[e + 4]), w2 = Get16(&b[e + 6]);  // planes and bits, or hot spot
      uint32_t size = Get32(&b[e + 8]), offset = Get32(&b[e + 12]);
      // Has to come before the image is copied. The 64-bit sum keeps a large offset and size from
      // wrapping to a small number.
      if (static_cast<uint64_t>(offset) + size > b.size() || size == 0) {
        Fail(file, std::string("image ") + std::to_string(i + 1) + " lies outside the " + kind + " file");
      }
      std::vector<uint8_t> image(b.begin() + offset, b.begin() + offset + size);
      // A first field of 40 is the size of a BITMAPINFOHEADER. An icon image of another kind, such
      // as PNG, is stored as it is, without reading header fields from it. The size test keeps the
      // reads below inside the image.
      bool dib = size >= 40 && Get32(&image[0]) == 40;
      // The counters run on through the whole source, so the images of two icon groups get
      // different numbers.
      uint16_t id = cursor ? nextCursor_++ : nextIcon_++;
      if (cursor) {
        if (!dib) Fail(file, "cursor images must be bitmaps");
        ByteWriter data;
        // A cursor resource begins with its hot spot, x and then y, ahead of the bitmap. These
        // four bytes are why the group entry gives size + 4.
        data.U16(w1);
        data.U16(w2);
        data.Bytes(image);
        Add(ResourceId::Of(kRtCursor), ResourceId::Of(id), language, std::move(data.Data()), at);
        // A cursor's group entry takes width and height as words from the bitmap header, where an
        // icon's takes them as bytes from the file's directory. Both come to 14 bytes.
        group.U16(Get32(&image[4]) & 0xFFFF);  // width
        group.U16(Get32(&image[8]) & 0xFFFF);  // height of colour and mask rows
        group.U16(Get16(&image[12]));          // planes
        group.U16(Get16(&image[14]));          // bits per pixel
        group.U32(size + 4);
        group.U16(id);
      } else {
        // A directory may leave planes and bits at zero, and the bitmap header then supplies them.
        // This has to happen before the image is moved into Add.
        if (dib && w1 == 0) w1 = Get16(&image[12]);
        if (dib && w2 == 0) w2 = Get16(&image[14]);
        Add(ResourceId::Of(kRtIcon), ResourceId::Of(id), language, std::move(image), at);
        group.U8(width);
        group.U8(height);
        group.U8(colors);
        group.U8(0);
        group.U16(w1);
        group.U16(w2);
        group.U32(size);
        group.U16(id);
      }
    }
    // The group carries the name from the source and refers to its images by the numbers given
    // above.
    Add(ResourceId::Of(cursor ? kRtGroupCursor : kRtGroupIcon), name, language, std::move(group.Data()), at);
  }

  // ---- version information ------------------------------------------------------------
  void VersionValues(VersionNode& node) {
    ByteWriter w;
    bool text = false, binary = false;
    size_t units = 0;
    while (Accept(",")) {
      if (src_.Peek().kind == TokenKind::String) {
        Token s = src_.Next();
        for (char16_t c : s.str) w.U16(c);
        w.U16(0);
        // Counts the terminator too: "1.0" adds 4 units and 8 bytes.
        units += s.str.size() + 1;
        text = true;
      } else {
        if (!StartsExpression(src_.Peek())) FailHere("expected a string or a number");
        Value v = ParseExpression(src_, ExprMode::Resource);
        // A plain number takes two bytes and one with L takes four, so 0x409, 1200 is stored as 09
        // 04 B0 04 with a length of 4.
        if (v.isLong)
          w.U32(v.value);
        else
          w.U16(v.value & 0xFFFF);
        binary = true;
      }
      if (text && binary) Fail(src_.Peek(), "a VALUE holds either texts or numbers");
    }
    // A VALUE with nothing after its name counts as text of length 0.
    node.text = !binary;
    node.value = std::move(w.Data());
    node.valueLength = static_cast<uint16_t>(binary ? node.value.size() : units);
  }

  // Reads its own BEGIN and END, unlike MenuItems, whose caller has already consumed the BEGIN.
  std::vector<VersionNode> VersionBlock() {
    Nesting nesting(nesting_, src_);
    std::vector<VersionNode> nodes;
    ExpectBegin("of the block");
    while (!AtEnd()) {
      Token t = src_.Next();
      VersionNode node;
      if (t.IsIdent("BLOCK")) {
        node.key = ExpectString("naming the block").str;
        node.children = VersionBlock();
      } else if (t.IsIdent("VALUE")) {
        node.key = ExpectString("naming the value").str;
        VersionValues(node);
      } else if (t.kind == TokenKind::End) {
        Fail(t, "version block without END");
      } else {
        Fail(t, "expected BLOCK, VALUE or END");
      }
      nodes.push_back(std::move(node));
    }
    src_.Next();
    return nodes;
  }

  // Writes a node and, recursively, its children. The length is known only after the last child,
  // so a zero holds its place until then.
  void WriteVersionNode(ByteWriter& w, const VersionNode& n) {
    w.Align(4);
    // Taken after the alignment, so padding in front of a node belongs to its parent's length and
    // not to its own.
    size_t start = w.Size();
    w.U16(0);  // length, filled in below
    w.U16(n.valueLength);
    w.U16(n.text ? 1 : 0);
    w.Text(n.key);
    w.Align(4);
    w.Bytes(n.value);
    for (const VersionNode& c : n.children) WriteVersionNode(w, c);
    size_t length = w.Size() - start;
    // The length field has 16 bits, and it covers the node's key, value and children together.
    if (length > 0xFFFF) throw Error("<version>", 0, "version information too large");
    w.Put16At(start, static_cast<uint32_t>(length));
  }

  void VersionInfo(const ResourceId& name, const Token& at) {
    MemoryOptions();
    uint16_t language = language_;
    // The fixed part of the version resource, 13 values or 52 bytes, starting with its signature
    // and structure version. The values not set by a statement stay zero.
    uint32_t fixed[13] = {0xFEEF04BD, 0x00010000};
    while (!AtBegin()) {
      Token t = src_.Peek();
      if (CommonOption(language)) continue;
      src_.Next();
      auto version = [&](int slot) {
        uint32_t part[4] = {0, 0, 0, 0};
        // Parts left out stay zero. 1,2,3,4 gives 0x00010002 and 0x00030004, while 1,2 gives
        // 0x00010002 and 0.
        part[0] = Word("version part");
        for (int i = 1; i < 4 && Accept(","); ++i) part[i] = Word("version part");
        fixed[slot] = (part[0] << 16) | part[1];
        fixed[slot + 1] = (part[2] << 16) | part[3];
      };
      if (t.IsIdent("FILEVERSION"))
        version(2);
      else if (t.IsIdent("PRODUCTVERSION"))
        version(4);
      else if (t.IsIdent("FILEFLAGSMASK"))
        fixed[6] = Dword("mask");
      else if (t.IsIdent("FILEFLAGS"))
        fixed[7] = Dword("flags");
      else if (t.IsIdent("FILEOS"))
        fixed[8] = Dword("system");
      else if (t.IsIdent("FILETYPE"))
        fixed[9] = Dword("file type");
      else if (t.IsIdent("FILESUBTYPE"))
        fixed[10] = Dword("file subtype");
      else
        Fail(t, "unknown VERSIONINFO statement");
    }
    VersionNode root;
    root.key = u"VS_VERSION_INFO";
    // The root's value is binary, so its length is given in bytes: 52.
    root.text = false;
    ByteWriter fw;
    for (uint32_t v : fixed) fw.U32(v);
    root.value = std::move(fw.Data());
    root.valueLength = static_cast<uint16_t>(root.value.size());
    root.children = VersionBlock();
    ByteWriter w;
    WriteVersionNode(w, root);
    Add(ResourceId::Of(kRtVersion), name, language, std::move(w.Data()), at);
  }

  struct StringSlot {
    // Tells a defined but empty string from a missing one.
    bool set = false;
    std::u16string text;
    std::string file;
    int line = 0;
  };

  // Bounds the nesting of popups and version blocks.
  struct Nesting {
    int& depth;
    Nesting(int& d, TokenSource& src) : depth(d) {
      // The depth is lowered again before failing, because a destructor doesn't run for an object
      // whose constructor throws. Level 64 still passes and 65 fails.
      if (++depth > 64) {
        --depth;
        src.Fail(src.Peek(), "nested too deeply");
      }
    }
    ~Nesting() { --depth; }
  };

  // Held by reference, so the Preprocessor must outlive the Compiler.
  Preprocessor& src_;
  int nesting_ = 0;
  uint16_t language_ = 0;
  std::vector<Resource> out_;
  // Keyed by language and block number. The position in the array is the id modulo 16.
  std::map<std::pair<uint16_t, uint16_t>, std::array<StringSlot, 16>> strings_;
  // Icons and cursors are numbered apart, as they are different resource types and their ids can't
  // collide.
  uint16_t nextIcon_ = 1;
  uint16_t nextCursor_ = 1;
};

}  // namespace

Compilation CompileFile(const std::string& path, const Options& options) {
  Preprocessor pp(options);
  pp.OpenFile(path);
  return Compiler(pp).Run();
}

Compilation CompileText(const std::string& text, const std::string& name, const Options& options) {
  Preprocessor pp(options);
  pp.OpenText(text, name);
  return Compiler(pp).Run();
}

// Lays out header, entry table, names and payloads. Offsets are worked out first, and the writing
// must then follow the same order and padding for them to hold.
std::vector<uint8_t> BuildBlock(const std::vector<Resource>& resources) {
  namespace rb = vrplat::resblock;
  // Points into the caller's vector, so no payload is copied for the sort.
  std::vector<const Resource*> sorted;
  for (const Resource& r : resources) sorted.push_back(&r);
  auto less = [](const Resource* a, const Resource* b) {
    if (!(a->type == b->type)) return a->type < b->type;
    if (!(a->name == b->name)) return a->name < b->name;
    return a->language < b->language;
  };
  // Stable, so two definitions of one resource keep their source order and the message below names
  // the earlier one as the first.
  std::stable_sort(sorted.begin(), sorted.end(), less);
  for (size_t i = 1; i < sorted.size(); ++i) {
    const Resource& a = *sorted[i - 1];
    const Resource& b = *sorted[i];
    // After sorting, duplicates stand next to each other, so comparing neighbours finds them.
    if (a.type == b.type && a.name == b.name && a.language == b.language) {
      throw Error(b.file, b.line,
                  "resource " + Describe(b.name) + " of type " + Describe(b.type) + " defined twice (first at " +
                      a.file + ":" + std::to_string(a.line) + ")");
    }
  }

  // Names first, then payloads; every piece starts at a multiple of 4.
  size_t offset = rb::kHeaderSize + rb::kEntrySize * sorted.size();
  std::map<std::u16string, uint32_t> nameOffsets;
  std::vector<const std::u16string*> nameOrder;
  auto placeName = [&](const ResourceId& id) {
    // A name used several times, as a type or as a name, is stored once and its offset shared.
    if (!id.isString || nameOffsets.count(id.name)) return;
    nameOffsets[id.name] = static_cast<uint32_t>(offset);
    // The pointer refers to the map's own key, which stays put when further names are inserted
    // into a std::map.
    nameOrder.push_back(&nameOffsets.find(id.name)->first);
    // A 16-bit length and then the units: "AB" takes 6 bytes, rounded up to 8 on the next line.
    offset += 2 + 2 * id.name.size();
    offset = (offset + 3) & ~size_t{3};
  };
  for (const Resource* r : sorted) {
    placeName(r->type);
    placeName(r->name);
  }
  std::vector<uint32_t> dataOffsets;
  for (const Resource* r : sorted) {
    dataOffsets.push_back(static_cast<uint32_t>(offset));
    offset += r->data.size();
    offset = (offset + 3) & ~size_t{3};
  }
  // Checked before anything is written, so the 32-bit offsets noted above are not used once the
  // total passes the limit.
  if (offset > 0x7FFFFFFF) throw Error("<block>", 0, "resources too large");

  ByteWriter w;
  // The header written here has 4 + 2 + 2 + 4 + 4 = 16 bytes; kHeaderSize has to match, as the
  // first offset is counted from it.
  w.Bytes(rb::kMagic, 4);
  w.U16(rb::kVersion);
  w.U16(rb::kHeaderSize);
  w.U32(static_cast<uint32_t>(sorted.size()));
  w.U32(static_cast<uint32_t>(offset));
  // Gives a number as it is, and a name as its offset in the block with the flag set to tell the
  // two apart.
  auto field = [&](const ResourceId& id) { return id.isString ? (rb::kNameFlag | nameOffsets[id.name]) : id.number; };
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Resource& r = *sorted[i];
    // One entry has 4 + 4 + 2 + 2 + 4 + 4 = 20 bytes, which kEntrySize has to match. Entries keep
    // the sorted order.
    w.U32(field(r.type));
    w.U32(field(r.name));
    w.U16(r.language);
    w.U16(0);
    w.U32(dataOffsets[i]);
    w.U32(static_cast<uint32_t>(r.data.size()));
  }
  // Written in the order in which placeName gave out the offsets, not in the map's alphabetical
  // order.
  for (const std::u16string* n : nameOrder) {
    w.U16(static_cast<uint32_t>(n->size()));
    for (char16_t c : *n) w.U16(c);
    w.Align(4);
  }
  for (const Resource* r : sorted) {
    w.Bytes(r->data);
    w.Align(4);
  }
  return std::move(w.Data());
}

}  // namespace vrrc
