// Memo columns in a running form: a plain memo and a formatted memo shown in their fields,
// opened in place in the Text object, typed into and posted to the table; memo values converted
// to and from texts; a plain memo field embedded in a text composing as its value.
#include <string>
#include <vector>

#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "kelrun/ui/events.h"
#include "layoutrt/calc.h"
#include "objsvc/methods.h"
#include "objsvc/reportvalue.h"
#include "runningform.h"
#include "coresvc/deskbar.h"
#include "layoutrt/textfmt.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace memofield_test {
using namespace textfixture;

constexpr WORD kPlain = 2, kRich = 3, kTitle = 4;

// The bytes a store writes in a text kind.
std::string savedBytes(RichTextStore* s, int kind) {
  BIOMEMSOURCE none{nullptr};
  BIOSTRUCT* st = nullptr;
  if (bioOpen(7, &none, &st, BIO_WRITE | BIO_SRC_MEMORY)) return "<no stream>";
  const int rc = txtSaveAll(s, st, kind, nullptr, nullptr);
  HGLOBAL memory = nullptr;
  bioClose(st, &memory);
  const SIZE_T size = memory ? GlobalSize(memory) : 0;
  std::string out;
  if (!rc && size > 0) out.assign(static_cast<const char*>(GlobalLock(memory)), std::size_t(size));
  if (memory) GlobalUnlock(memory), GlobalFree(memory);
  return rc ? "<save failed>" : out;
}

// A store read from bytes in a text kind (null when they do not read).
RichTextStore* storeOfBytes(const std::string& bytes, int kind) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* st = nullptr;
  RichTextStore* s = nullptr;
  if (bioOpen(0, &src, &st, BIO_READ | BIO_SRC_MEMORY) == 0) {
    st->sourceSize = LONG(bytes.size());
    txtLoadErr(st, 8, LONG(bytes.size()), nullptr, nullptr, &s);
    bioClose(st, nullptr);
  }
  GlobalFree(memory);
  return s;
}

class MemoField : public runningform::RunningForm {
 protected:
  MemoField() { tableFile = "NOTES.DB"; }
  void makeTable() override {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NOTES.DB",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Plain", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO),
                                                 testsupport::ZqeField("Rich", ZQE_FLD_BLOB, 10, ZQE_SUB_FMTMEMO),
                                                 testsupport::ZqeField("Title", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}}));
    // The formatted memo: "Bold plain" with its first word bold, as the text engine stores it.
    RichTextStore* s = nullptr;
    ASSERT_EQ(0, txtLoadErr(nullptr, 8, 0, nullptr, nullptr, &s));
    ASSERT_EQ(0, txtText2Memo(s, "Bold plain", -1));
    bold = fonPutAttributes(esFontAt(s, 0), 0x02);
    esMoveCaretTo(s, 0, 0);
    esMoveCaretTo(s, 1, 4);
    esSetFont(s, bold, 0);
    rich = savedBytes(s, 8);
    txtClose(s);
    ASSERT_GT(rich.size(), 20u);
    insert(1, "First line\r\nsecond", rich);
    insert(2, "Other", "");
  }
  // A record written through a cursor of the engine's own.
  void insert(LONG id, const std::string& plain, const std::string& formatted) {
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, (work + "\\NOTES.DB").c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0,
                                   nullptr, &c));
    ZqeCursorProps props;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &props));
    std::vector<BYTE> rec(props.recBufSize);
    ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
    ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), &id));
    for (auto [n, bytes] : {std::pair{kPlain, &plain}, std::pair{kRich, &formatted}}) {
      if (bytes->empty()) continue;
      ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), n, ZQE_BLOB_READWRITE));
      ASSERT_EQ(ZQE_OK, ZqePutBlob(c, rec.data(), n, 0, DWORD(bytes->size()), bytes->data()));
    }
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
    ZqeFreeBlob(c, rec.data(), 0);
    ZqeCloseCursor(&c);
  }
  // The stored bytes of a memo column of the record with the Id, read by the engine.
  std::string stored(LONG id, WORD n) {
    hZqeCur c = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, (work + "\\NOTES.DB").c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &c));
    ZqeCursorProps props{};
    ZqeGetCursorProps(c, &props);
    std::vector<BYTE> rec(props.recBufSize);
    std::string found = "<none>";
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG v = 0;
      WORD blank = 0;
      ZqeGetField(c, 1, rec.data(), &v, &blank);
      if (v != id) continue;
      found.clear();
      DWORD size = 0, got = 0;
      if (ZqeOpenBlob(c, rec.data(), n, ZQE_BLOB_READONLY) == ZQE_OK &&
          ZqeGetBlobSize(c, rec.data(), n, &size) == ZQE_OK && size) {
        found.assign(size, '\0');
        ZqeGetBlob(c, rec.data(), n, 0, size, found.data(), &got);
        found.resize(got);
      }
      ZqeFreeBlob(c, rec.data(), n);
    }
    ZqeCloseCursor(&c);
    return found;
  }
  int type(FormField* f, int character) {
    kelKeyEvent e{};
    e.methodId = kEvKeyChar;
    e.target = UIOhandle(f);
    e.charCode = character;
    return KELkeyEdit(f, &e);
  }
  static RichTextStore* editorStore(FormField* f) {
    return f->editor ? &static_cast<TEXTOBJ*>(static_cast<FormObj*>(f->editor))->store : nullptr;
  }
  // The focus moved into the field, which opens in place in field view (F2), the caret put after
  // its last character.
  void openAtEnd(FormField* f) {
    f->modeBits |= kFDMAcceptsFocus;
    ASSERT_EQ(0, KELmoveTo(d, f, 1));
    ASSERT_EQ(0, FFcanEdit(f, 0));
    ASSERT_TRUE(FFhasTextEditor(f));
    ASSERT_EQ(0, FDMdoAction(d, f, kActEditEnterFieldView));
    std::int32_t end = esTextSize(editorStore(f));
    ASSERT_EQ(0, UIOputProperty(f->editor, 155, &end));
    ASSERT_EQ(0, UIOputProperty(f->editor, 154, &end));
  }
  FontId bold = 0;
  std::string rich;
};

TEST_F(MemoField, BothKindsOfMemoOpenInPlaceAndTypedTextPostsToTheTable) {
  FormField* plain = field(kPlain, 0);
  FormField* formatted = field(kRich, 600);
  ASSERT_EQ(0, FDMbeginEdit(d));

  openAtEnd(plain);
  EXPECT_EQ("First line\r\nsecond", all(editorStore(plain))) << "the editor shows the memo's text";
  for (char c : std::string(" and more")) ASSERT_EQ(0, type(plain, c));
  // Leaving the field commits it.
  formatted->modeBits |= kFDMAcceptsFocus;
  openAtEnd(formatted);
  EXPECT_FALSE(FFhasTextEditor(plain));
  RichTextStore* s = editorStore(formatted);
  EXPECT_EQ("Bold plain", all(s));
  EXPECT_EQ(bold, esFontAt(s, 1)) << "the formatting is shown";
  EXPECT_NE(bold, esFontAt(s, 6));
  ASSERT_EQ(0, type(formatted, '!'));
  EXPECT_EQ(0, KELcanCloseEdit(formatted, 0, 0));
  KELcloseEdit(formatted);
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));

  // A plain memo is stored as its text, its paragraph ends as line feeds.
  EXPECT_EQ("First line\nsecond and more", stored(1, kPlain));
  // A formatted memo keeps its formatting.
  RichTextStore* back = storeOfBytes(stored(1, kRich), 8);
  ASSERT_TRUE(back);
  EXPECT_EQ("Bold plain!", all(back));
  EXPECT_EQ(bold, esFontAt(back, 1));
  EXPECT_NE(bold, esFontAt(back, 6));
  txtClose(back);
  EXPECT_EQ("Other", stored(2, kPlain)) << "the other record is untouched";
}

// The text formatting toolbar over the running form: a field being edited on a formatted memo
// is formatted through its rich text, which the toolbar shows and changes at the selection, and
// which keeps the change when it is posted; a field being edited on anything else, and the
// formatted memo's field before it is edited, are formatted as themselves.
class ShownMemoField : public MemoField {
 protected:
  ShownMemoField() { shownWidth = 400, shownHeight = 300; }
};
TEST_F(ShownMemoField, TheTextToolbarFormatsTheSelectionOfAFormattedMemoBeingEdited) {
  RegisterDeskBar(GetModuleHandleA(nullptr));
  DeskBar* bar = CreateDeskBar(desk->window(), desk->window(), desk->mdiClient(), 0);
  ASSERT_NE(nullptr, bar);
  ASSERT_TRUE(AddToolbar(bar, kTextToolbar, "Text Formatting", TBF_IGNORESTATE, 0, nullptr));
  desk->setActiveChild(window);
  auto* c = reinterpret_cast<FontToolbarContext*>(TRO_FONT(desk->window(), nullptr, nullptr, 3, nullptr, 0));
  ASSERT_NE(nullptr, c);
  c->app = app;
  FormField* plain = field(kPlain, 0);
  FormField* formatted = field(kRich, 600);
  FormField* title = field(kTitle, 1200);
  ASSERT_EQ(0, FDMbeginEdit(d));

  // Which object each field is formatted through, before and while it is edited.
  struct Case {
    const char* what;
    FormField* field;
    bool edited, rich;
  } cases[] = {
      {"a formatted memo not being edited", formatted, false, false},
      {"a plain memo being edited", plain, true, false},
      {"a text column being edited", title, true, false},
      {"a formatted memo being edited", formatted, true, true},
  };
  for (const Case& k : cases) {
    if (k.edited) openAtEnd(k.field);
    ASSERT_EQ(k.edited, FFhasTextEditor(k.field) != 0) << k.what;
    UIObject* target = k.rich ? k.field->editor : k.field;
    EXPECT_EQ(k.rich ? k.field->editor : nullptr, FFformattedMemoEditor(k.field)) << k.what;
    EXPECT_EQ(target, TextToolbarTarget(k.field)) << k.what;
    if (k.edited)
      EXPECT_EQ(k.rich ? target : static_cast<UIObject*>(d), TextToolbarTarget(d)) << k.what << ": the running form";
    EXPECT_EQ(k.rich ? target : nullptr, c->object) << k.what << ": the toolbar's object";
  }

  // "plain" selected and made bold from the toolbar: the text there is bold, "Bold" is bold as
  // before, the field keeps its own font, and the button shows the selection bold.
  RichTextStore* s = editorStore(formatted);
  ASSERT_EQ("Bold plain", all(s));
  std::int32_t from = 5, to = 10;
  ASSERT_EQ(0, UIOputProperty(formatted->editor, 155, &from));
  ASSERT_EQ(0, UIOputProperty(formatted->editor, 154, &to));
  const FontId plainFont = esFontAt(s, 6);
  ASSERT_EQ(0u, fonGetAttributes(plainFont) & 0x2);
  StoreToolBarButtonFlag(102, 0x8);
  EXPECT_EQ(1, TextToolbarApply(c, nullptr, 102, 0x8, nullptr));
  EXPECT_EQ(0x2u, fonGetAttributes(esFontAt(s, 6)) & 0x2);
  EXPECT_EQ(0x2u, fonGetAttributes(esFontAt(s, 9)) & 0x2);
  EXPECT_EQ(bold, esFontAt(s, 1));
  EXPECT_EQ(0u, fonGetAttributes(FontId(formatted->font)) & 0x2) << "the field's own font";
  EXPECT_EQ(0x8u, QueryToolBarButtonFlag(102) & 0x8);
  // "Bold" selected and its bold let go of: the rest keeps its own.
  from = 0, to = 4;
  ASSERT_EQ(0, UIOputProperty(formatted->editor, 155, &from));
  ASSERT_EQ(0, UIOputProperty(formatted->editor, 154, &to));
  EXPECT_EQ(1, TextToolbarApply(c, nullptr, 102, 0, nullptr));
  EXPECT_EQ(0u, fonGetAttributes(esFontAt(s, 1)) & 0x2);
  EXPECT_EQ(0x2u, fonGetAttributes(esFontAt(s, 7)) & 0x2);
  // Centred from the toolbar, as the frame's alignment commands click it: the text's paragraph.
  EXPECT_EQ(1, TextToolbarApply(c, nullptr, 111, 0x8, nullptr));
  std::uint8_t alignment = 0;
  ASSERT_EQ(0, UIOgetProperty(formatted->editor, 84, &alignment));
  EXPECT_EQ(1, alignment);
  EXPECT_EQ(0, formatted->alignment) << "the field's own alignment";
  // A field that cannot be edited keeps its text as it is, and the button springs back.
  formatted->fieldFlags |= kFFReadOnly;
  StoreToolBarButtonFlag(103, 0x8);
  EXPECT_EQ(0, TextToolbarApply(c, nullptr, 103, 0x8, nullptr));
  EXPECT_EQ(0u, fonGetAttributes(esFontAt(s, 1)) & 0x4);
  EXPECT_EQ(0u, QueryToolBarButtonFlag(103) & 0x8);
  formatted->fieldFlags &= ~kFFReadOnly;
  ClearErrorStack(app);

  // Committed and left, the memo is stored so; the toolbar lets go of the editor with it.
  EXPECT_EQ(0, KELcanCloseEdit(formatted, 0, 0));
  KELcloseEdit(formatted);
  EXPECT_EQ(nullptr, c->object);
  EXPECT_EQ(0x2u, QueryToolBarButtonFlag(kFaceBox) & 0x2) << "the toolbar is disabled";
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  RichTextStore* back = storeOfBytes(stored(1, kRich), 8);
  ASSERT_TRUE(back);
  EXPECT_EQ("Bold plain", all(back));
  EXPECT_EQ(0x2u, fonGetAttributes(esFontAt(back, 7)) & 0x2);
  txtClose(back);

  for (DWORD b : {102u, 103u, 104u, 105u, 110u, 111u, 112u, 113u, DWORD(kFaceBox), DWORD(kSizeBox)})
    StoreToolBarButtonFlag(b, 0);
  desk->setActiveChild(nullptr);
  DestroyDeskBar(bar);
}

TEST_F(MemoField, AMemoValueReadAndWrittenBackKeepsItsStoredBytes) {
  FormField* formatted = field(kRich, 0);
  ValueProp v{};
  ASSERT_EQ(0, FFgetValue(formatted, &v));
  ASSERT_EQ(kVTMemo, v.type);
  EXPECT_EQ(0u, v.flags & kVPBlank);
  EXPECT_EQ("Bold plain", all(VPget<RichTextStore*>(&v)));
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FDMlockRecord(d, link()));
  ASSERT_EQ(0, FMfieldPutValueProp(link(), kRich, &v));
  FreeValueProp(&v);
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  EXPECT_EQ(rich, stored(1, kRich));
  // The second record's formatted memo is empty: a blank memo value.
  ASSERT_EQ(0, FDMdoAction(d, nullptr, kActDataNextRecord));
  ASSERT_EQ(0, FFgetValue(formatted, &v));
  EXPECT_EQ(kVTMemo, v.type);
  EXPECT_NE(0u, v.flags & kVPBlank);
  FreeValueProp(&v);
}

// Calculated fields over memo columns: a memo enters the calculation with its formatting and a
// memo result is the field's value, drawn and read as a memo of its own.
TEST_F(MemoField, ACalculationTakesAndGivesMemos) {
  auto calculated = [&](const char* expression) {
    FormField* f = field(kPlain, 1200);
    FieldBinding b{};
    b.kind = kFBCalculated;
    EXPECT_EQ(0, FFdefineField(f, &b));
    EXPECT_EQ(1, FFsetCalculation(f, expression)) << expression;
    EXPECT_EQ(0, CallFFCalcEval(f, 0)) << expression;
    return f;
  };
  FormField* same = calculated("[NOTES.Rich]");
  ASSERT_EQ(kVTMemo, same->binding.value.type);
  ASSERT_EQ(0u, same->binding.value.flags & (kVPBlank | kVPError));
  RichTextStore* kept = VPget<RichTextStore*>(&same->binding.value);
  EXPECT_EQ("Bold plain", all(kept));
  EXPECT_EQ(bold, esFontAt(kept, 1)) << "the formatting went through the calculation";
  ValueProp v{};
  ASSERT_EQ(0, FFgetValue(same, &v));
  ASSERT_EQ(kVTMemo, v.type);
  EXPECT_NE(kept, VPget<RichTextStore*>(&v)) << "the reader gets a copy";
  EXPECT_EQ("Bold plain", all(VPget<RichTextStore*>(&v)));
  FreeValueProp(&v);

  FormField* joined = calculated("[NOTES.Plain] + \" end\"");
  ValueProp text{};
  ASSERT_EQ(0, FFgetValueAs(joined, &text, kVTText));
  EXPECT_STREQ("First line\r\nsecond end", VPtext(&text));
  FreeValueProp(&text);

  // The second record's formatted memo is empty: so is the result.
  ASSERT_EQ(0, FDMdoAction(d, nullptr, kActDataNextRecord));
  ASSERT_EQ(0, CallFFCalcEval(same, 0));
  EXPECT_NE(0u, same->binding.value.flags & kVPBlank);
}

TEST_F(MemoField, AMemoWrittenThroughAPictureIsMatchedByItsText) {
  FormField* plain = field(kPlain, 0);
  char upper[] = "*!";
  ASSERT_EQ(0, UIOputProperty(plain, 172, upper));
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FDMlockRecord(d, link()));
  ValueProp text{}, memo{};
  text.type = kVTText;
  VPset(&text, const_cast<char*>("quiet note"));
  ASSERT_EQ(0, ConvertValueProp(&text, &memo, kVTMemo, 0, nullptr));
  ASSERT_EQ(0, FFsetValue(plain, &memo));
  FreeValueProp(&memo);
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  EXPECT_EQ("QUIET NOTE", stored(1, kPlain));
}

// Methods of the form's fields, compiled while the form runs.
class MemoMethods : public MemoField {
 protected:
  void TearDown() override {
    kelFiniKelDatabase(desk->window());
    MemoField::TearDown();
    if (writer) writer->release();
  }
  FormField* named(WORD column, std::int32_t top, const char* name) {
    FormField* f = field(column, top);
    UIOputName(f, name);
    return f;
  }
  void compile(UIObject* o, const char* name, const std::string& source) {
    ASSERT_EQ(0, dsvtNewSource(o, 23, name, source.c_str()));
    int errors = 0;
    DsvtDocumentOf(d)->state |= kDocNeedsCompile;
    if (writer) writer->release();
    writer = nullptr;
    ASSERT_EQ(0, dsvtCompile(d, 0, &errors, 0, &writer));
    ASSERT_EQ(0, errors) << getCompileTimes()->ErrorMessage << " at line " << getCompileTimes()->ErrorLine;
  }
  // A memo value of a text; a field's value as the text of its store.
  static ValueProp memoOf(const char* text) {
    ValueProp t{}, m{};
    t.type = kVTText;
    VPset(&t, const_cast<char*>(text));
    EXPECT_EQ(0, ConvertValueProp(&t, &m, kVTMemo, 0, nullptr));
    return m;
  }
  static std::string valueText(FormField* f) {
    ValueProp v{};
    if (FFgetValue(f, &v) || v.type != kVTMemo) return "<no memo>";
    std::string out = all(VPget<RichTextStore*>(&v));
    FreeValueProp(&v);
    return out;
  }
  kelexec::kelDLLComp* writer = nullptr;
};

// A changeValue method reads the new memo value as a Memo, makes a String of it, and sets the
// memo it makes of the two.
TEST_F(MemoMethods, AChangeValueMethodReadsAndSetsMemoValues) {
  FormField* plain = named(kPlain, 0, "PlainNote");
  compile(plain, "changeValue",
          "method changeValue(var eventInfo ValueEvent)\r\n"
          "  var m, made Memo  s String endVar\r\n"
          "  m = eventInfo.newValue()\r\n"
          "  s = String(m)\r\n"
          "  made = Memo(s + \"|\")\r\n"
          "  made = made + m\r\n"
          "  eventInfo.setNewValue(made)\r\n"
          "endMethod\r\n");
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FDMlockRecord(d, link()));
  ValueProp v = memoOf("new\r\nnote");
  ASSERT_EQ(0, FFsetValue(plain, &v));
  FreeValueProp(&v);
  EXPECT_EQ("new\r\nnote|new\r\nnote", valueText(plain));
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  EXPECT_EQ("new\nnote|new\nnote", stored(1, kPlain));
}

// A formatted memo that passes through a method as a Memo keeps its formatting.
TEST_F(MemoMethods, AFormattedMemoPassedOnByAMethodKeepsItsFormatting) {
  FormField* formatted = named(kRich, 0, "RichNote");
  compile(formatted, "changeValue",
          "method changeValue(var eventInfo ValueEvent)\r\n"
          "  var m Memo endVar\r\n"
          "  m = eventInfo.newValue()\r\n"
          "  eventInfo.setNewValue(m)\r\n"
          "endMethod\r\n");
  ValueProp v{};
  ASSERT_EQ(0, FFgetValue(formatted, &v));
  ASSERT_EQ(kVTMemo, v.type);
  RichTextStore* s = VPget<RichTextStore*>(&v);
  esMoveCaretTo(s, 0, 0);
  ASSERT_EQ(0, esInsertText(s, "x", 1, 0));  // before the bold word
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FDMlockRecord(d, link()));
  ASSERT_EQ(0, FFsetValue(formatted, &v));
  FreeValueProp(&v);
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  RichTextStore* back = storeOfBytes(stored(1, kRich), 8);
  ASSERT_TRUE(back);
  EXPECT_EQ("xBold plain", all(back));
  EXPECT_EQ(bold, esFontAt(back, 2));
  EXPECT_NE(bold, esFontAt(back, 7));
  txtClose(back);
}

// A report's value-property value holds a memo as a copy of its store, formatting and all.
TEST_F(MemoField, AReportValueHoldsACopyOfAMemosStore) {
  struct Held : RPReadable {
    const ValueProp* v = nullptr;
    bool isBlank() const override { return false; }
    std::int16_t asShort() const override { return 0; }
    std::int32_t asLong() const override { return 0; }
    std::uint32_t asUnsigned() const override { return 0; }
    double asNumber() const override { return 0; }
    double asWide() const override { return 0; }
    const char* asText() const override { return ""; }
    const ValueProp* asValueProp() const override { return v; }
  } held;
  ValueProp v{};
  ASSERT_EQ(0, FFgetValue(field(kRich, 0), &v));
  ASSERT_EQ(kVTMemo, v.type);
  held.v = &v;
  RPValue* p = RPNewValue(kRPProp, 0);
  ASSERT_TRUE(p);
  p->assign(held);
  FreeValueProp(&v);
  const ValueProp* copy = p->asValueProp();
  ASSERT_EQ(kVTMemo, copy->type);
  EXPECT_EQ(0u, copy->flags & kVPBlank);
  RichTextStore* s = VPget<RichTextStore*>(copy);
  ASSERT_TRUE(s);
  EXPECT_EQ("Bold plain", all(s));
  EXPECT_EQ(bold, esFontAt(s, 1));
  EXPECT_NE(bold, esFontAt(s, 6));
  delete p;
}

TEST_F(MemoField, MemoValuesConvertToAndFromTexts) {
  auto textValue = [](const char* t) {
    ValueProp v{};
    v.type = kVTText;
    VPset(&v, const_cast<char*>(t));
    return v;
  };
  ValueProp text = textValue("a line\r\nanother"), memo{}, back{};
  ASSERT_EQ(0, ConvertValueProp(&text, &memo, kVTMemo, 0, nullptr));
  ASSERT_EQ(kVTMemo, memo.type);
  EXPECT_NE(0u, memo.flags & kVPOwns);
  EXPECT_EQ("a line\r\nanother", all(VPget<RichTextStore*>(&memo)));
  ASSERT_EQ(0, ConvertValueProp(&memo, &back, kVTText, 0, nullptr));
  EXPECT_STREQ("a line\r\nanother", VPtext(&back));
  FreeValueProp(&back);
  // A copy is a store of its own that compares equal; another text does not.
  ASSERT_EQ(0, PRcloneValueProp(&back, &memo));
  EXPECT_NE(VPget<RichTextStore*>(&memo), VPget<RichTextStore*>(&back));
  EXPECT_EQ(1, PRequalValue(&memo, &back));
  FreeValueProp(&back);
  ValueProp other = textValue("a line"), otherMemo{};
  ASSERT_EQ(0, ConvertValueProp(&other, &otherMemo, kVTMemo, 0, nullptr));
  EXPECT_EQ(0, PRequalValue(&memo, &otherMemo));
  FreeValueProp(&otherMemo);
  FreeValueProp(&memo);

  // A memo's text is parsed for other types; an empty memo gives a blank.
  ValueProp number = textValue("42"), blank{};
  ASSERT_EQ(0, ConvertValueProp(&number, &memo, kVTMemo, 0, nullptr));
  ASSERT_EQ(0, ConvertValueProp(&memo, &back, kVTLong, 0, nullptr));
  EXPECT_EQ(42, VPget<std::int32_t>(&back));
  FreeValueProp(&memo);
  ValueProp empty = textValue("");
  ASSERT_EQ(0, ConvertValueProp(&empty, &memo, kVTMemo, 0, nullptr));
  ASSERT_EQ(0, ConvertValueProp(&memo, &blank, kVTLong, 0, nullptr));
  EXPECT_NE(0u, blank.flags & kVPBlank);
  FreeValueProp(&memo);
  // A long memo becomes a text of its whole length.
  const std::string longText(1000, 'm');
  ValueProp big = textValue(longText.c_str());
  ASSERT_EQ(0, ConvertValueProp(&big, &memo, kVTMemo, 0, nullptr));
  char shown[16] = {};
  ASSERT_EQ(0, PRgetValueAsText(&memo, shown, sizeof shown));
  EXPECT_STREQ("mmmmmmmmmmmmmmm", shown);
  ASSERT_EQ(0, ConvertValueProp(&memo, &back, kVTText, 0, nullptr));
  EXPECT_EQ(longText, VPtext(&back));
  FreeValueProp(&back);
  FreeValueProp(&memo);

  // A memo given to a property is taken by its text.
  ValueProp colour = textValue("255");
  ASSERT_EQ(0, ConvertValueProp(&colour, &memo, kVTMemo, 0, nullptr));
  TEXTOBJ* coloured = textfixture::TextTest::text(page, "x");
  ASSERT_EQ(0, PRputPropValue(coloured, 37, &memo));
  EXPECT_EQ(255u, coloured->colour);
  FreeValueProp(&memo);
}

TEST_F(MemoField, APlainMemoFieldInATextComposesAsItsValue) {
  TEXTOBJ* t = text(page, "Note: .", {300, 300, 300 + 7200, 300 + 900});
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 6);
  ASSERT_EQ(0, txtInsertFieldObject(s));
  bind(FFfield(t->first), kPlain);
  t->optionWord |= kToFitHeight | kToBreakable;
  UIObject* copy = nullptr;
  TextComposeState* next = nullptr;
  ASSERT_EQ(0, txtCompose(t, nullptr, 20000, 0, 0, nullptr, &copy, &next));
  ASSERT_TRUE(copy);
  EXPECT_EQ("Note: First line\r\nsecond.", all(txtComposedStore(copy)));
  UIOdestroy(copy);
  EXPECT_EQ("Note: *.", all(s)) << "the design keeps its field";
}

}  // namespace memofield_test
