// Values and their conversions and stored form, the property catalog with its names and
// choice tables, and the generic property access through the base classes' operations.
#include <cctype>
#include <cstring>

#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "kelcomp/kelcomp.h"
#include "objtest.h"

namespace props_test {

using namespace objtest;

// The double is stored whatever type is named, so type must be one whose data is a double, as
// kVTNumber and kVTNumber5 are used here.
ValueProp number(double d, std::uint32_t type = kVTNumber) {
  ValueProp v;
  NewValueProp(&v);
  v.type = type;
  VPset(&v, d);
  return v;
}

class Values : public ObjTest {};

TEST_F(Values, NumbersOutOfRangeAndTruncation) {
  const struct {
    double value;
    std::uint32_t from, to;
    int rc;
    int result;
  } cases[] = {{40000.0, kVTNumber, kVTShort, kVPOutOfRange, 0},
               {-0.5, kVTNumber, kVTByte, kVPOutOfRange, 0},
               {255.9, kVTNumber, kVTByte, 0, 255},
               {-7.9, kVTNumber, kVTShort, 0, -7},
               {1e-310, kVTNumber5, kVTNumber, kVPOutOfRange, 0},
               {0.0, kVTNumber5, kVTNumber, 0, 0},
               {3e9, kVTNumber, kVTLong, kVPOutOfRange, 0}};
  for (const auto& c : cases) {
    // t is not prepared with NewValueProp, and it is freed below even after a refusal, so the
    // conversion has to leave it fit for FreeValueProp on both outcomes.
    ValueProp s = number(c.value, c.from), t;
    EXPECT_EQ(c.rc, ConvertValueProp(&s, &t, c.to, 0, nullptr)) << c.value << " to " << c.to;
    // The result column counts only for successful conversions to a byte or a short; in the other
    // rows the return code alone is checked.
    if (!c.rc && c.to == kVTByte) EXPECT_EQ(c.result, VPget<std::uint8_t>(&t));
    if (!c.rc && c.to == kVTShort) EXPECT_EQ(c.result, VPget<std::int16_t>(&t));
    FreeValueProp(&t);
  }
}

// The flags decide the text, not the data: each value still holds 1.0 when it converts to "",
// "<Error>" or "<N/A>".
TEST_F(Values, EmptyValuesAsText) {
  const struct {
    std::uint32_t flags;
    const char* text;
  } cases[] = {{kVPBlank, ""}, {kVPError, "<Error>"}, {kVPNA, "<N/A>"}};
  for (const auto& c : cases) {
    ValueProp s = number(1.0), t;
    s.flags = c.flags;
    ASSERT_EQ(0, ConvertValueProp(&s, &t, kVTText, 0, nullptr));
    EXPECT_STREQ(c.text, VPtext(&t));
    // Even a fixed text such as "<N/A>" comes back marked as owned by t, so the caller frees each
    // converted text in the same way.
    EXPECT_TRUE(t.flags & kVPOwns);
    FreeValueProp(&t);
  }
  // Empty text has no object to convert to, so the Ole value comes back blank with a null pointer
  // and a return code of 0.
  ValueProp text, ole;
  NewValueProp(&text);
  text.type = kVTText;
  VPset(&text, const_cast<char*>(""));
  ASSERT_EQ(0, ConvertValueProp(&text, &ole, kVTOle, 0, nullptr));
  EXPECT_TRUE(ole.flags & kVPBlank);
  EXPECT_EQ(nullptr, VPget<void*>(&ole));
}

// A scalar value's text written straight into a buffer is the text its conversion gives (also
// when it formats back); text, memo, blank and empty values are left to the conversion.
TEST_F(Values, ScalarTextsAreTheConvertedTexts) {
  // Copies the whole 64-bit pattern into the data. On a little-endian machine a narrower type
  // finds its value in the first bytes: 200 puts 0xC8 in the first byte, where kVTByte reads it.
  // The point below therefore holds 250 in its first four bytes and -3 in the next four.
  auto of = [](std::uint32_t type, std::int64_t bits, std::uint32_t flags = 0) {
    ValueProp v;
    NewValueProp(&v);
    v.type = type;
    std::memcpy(v.data, &bits, sizeof bits);
    v.flags = flags;
    return v;
  };
  // Reals need their own helper because the one above copies integer bits, and 1234.5 passed to it
  // would be cut to the integer 1234.
  auto real = [](double d, std::uint32_t flags = 0) {
    ValueProp v = number(d);
    v.flags = flags;
    return v;
  };
  const ValueProp scalars[] = {of(kVTLong, 7919),
                               of(kVTLong, -42),
                               of(kVTLong, 2147483647),
                               of(kVTShort, 12),
                               of(kVTByte, 200),
                               real(1234.5),
                               real(1234.5678, kVPFormatBack),
                               real(100003),
                               of(kVTDate, 730000),
                               of(kVTTime, 3600000),
                               of(kVTLogical, 1),
                               of(kVTLogical, 0),
                               of(kVTPoint, (std::int64_t(-3) << 32) | 250)};
  // The values' own formats, and two decimals (which a value formatted back does not keep to).
  ASSERT_EQ(0u, FmtInit(nullptr));
  WORD twoDecimals = 0;
  // The result is kept and asserted only after FmtExit: a failed ASSERT leaves the test at once
  // and would skip closing the format catalogue.
  const DWORD made = FmtStr2Hdl(nullptr, "W.2", nullptr, &twoDecimals, FALSE);
  for (const std::uint32_t format : {std::uint32_t(0), std::uint32_t(twoDecimals)}) {
    for (const ValueProp& v : scalars) {
      // The conversion takes a pointer to a value it could change, so it works on a copy and v
      // reaches the direct writer as it was.
      ValueProp s = v, t;
      const int rc = ConvertValueProp(&s, &t, kVTText, format, nullptr);
      char text[256];
      // Filling the buffer with x shows up a writer that leaves it untouched. Where the conversion
      // fails, the writer must still leave an empty text and return the same code.
      std::memset(text, 'x', sizeof text);
      EXPECT_EQ(rc, ValuePropScalarText(&v, format, text)) << v.type << " in " << format;
      EXPECT_STREQ(rc ? "" : VPtext(&t), text) << v.type << " in " << format;
      FreeValueProp(&t);
    }
  }
  FmtExit();
  ASSERT_EQ(0u, made);
  char text[256];
  ValueProp words;
  NewValueProp(&words);
  words.type = kVTText;
  VPset(&words, const_cast<char*>("words"));
  // One value for each kind the direct writer declines: text, memo, blank and empty. The answer -1
  // tells the caller to convert instead.
  const ValueProp others[] = {words, of(kVTMemo, 0), of(kVTLong, 5, kVPBlank), of(kVTLong, 5, kVPEmpty | kVPNA)};
  for (const ValueProp& v : others) EXPECT_EQ(-1, ValuePropScalarText(&v, 0, text)) << v.type << " " << v.flags;
}

// The stored form is a 32-byte header followed by the characters without a terminator, so "abc"
// takes 32 + 3 = 35 bytes. The length stands at offset 22, and reading has to put the terminator
// back.
TEST_F(Values, StoredFormHoldsNoPointer) {
  ValueProp v;
  NewValueProp(&v);
  v.type = kVTText;
  VPset(&v, const_cast<char*>("abc"));
  std::uint8_t block[64] = {};
  std::uint32_t bytes = 0;
  ASSERT_EQ(0, PRwriteValuePropMem(block, sizeof block, &v, &bytes));
  EXPECT_EQ(35u, bytes);
  EXPECT_EQ(3, block[22]);
  EXPECT_EQ(0, std::memcmp(block + 32, "abc", 3));
  EXPECT_STREQ("abc", VPtext(&v)) << "the written value is unchanged";
  ValueProp back;
  ASSERT_EQ(0, PRreadValuePropMem(block, bytes, &back, &bytes));
  EXPECT_STREQ("abc", VPtext(&back));
  FreeValueProp(&back);
  // A value that points elsewhere is refused on write and reads as blank.
  ValueProp memo;
  NewValueProp(&memo);
  memo.type = kVTMemo;
  VPset(&memo, static_cast<void*>(block));
  EXPECT_EQ(kUIRefused, PRwriteValuePropMem(block, sizeof block, &memo, &bytes));
  // These 32 bytes are the memo copied raw, with a live address inside. Reading them must give a
  // blank value with a null pointer, so that an address found in stored data is not taken for a
  // usable one.
  std::uint8_t stored[32];
  std::memcpy(stored, &memo, 32);
  ASSERT_EQ(0, PRreadValuePropMem(stored, 32, &back, &bytes));
  EXPECT_EQ(kVPBlank, back.flags);
  EXPECT_EQ(nullptr, VPget<void*>(&back));
  // A text length beyond the block is a short read.
  block[22] = 200;
  // The header now claims 32 + 200 = 232 bytes while only 35 are offered, so the length must be
  // checked against the block before any text is copied.
  EXPECT_EQ(33042, PRreadValuePropMem(block, 35, &back, &bytes));
}

class Catalog : public ObjTest {};

// The two lookups differ: the KEL one ignores case, while PRgetPropIndex wants the exact display
// name. "color" gives it 298, the catalog's count, which stands for not found, so a caller must
// compare with the count before using the index.
TEST_F(Catalog, NamesAndFullCodes) {
  EXPECT_EQ(298, PRgetPropertyCatalogCount());
  EXPECT_EQ(37, PRgetKELpropIndex("COLOR"));
  EXPECT_EQ(298, PRgetPropIndex("color"));
  EXPECT_EQ(37, PRgetPropIndex("Color"));
  EXPECT_EQ(57, PRgetPropIndex("Horizontal Scroll Bar"));
  // A full code holds the component in the low 16 bits and its compound property above them: 42 +
  // 3 * 65536 = 196650. PRfullPropIncLevel moves an id up into the compound's place, and
  // PRfullPropDecLevel drops the component and gives back 3.
  const std::uint32_t typeface = 42 + 3 * 65536;
  char b[256];
  PRgetKELFullPropName(typeface, b);
  EXPECT_STREQ("Font.Typeface", b);
  // The returned length includes the terminator: 13 characters give 14.
  EXPECT_EQ(int(std::strlen("Font.Typeface")) + 1, PRgetFullPropName(typeface, b));
  EXPECT_EQ(3u * 65536, PRfullPropIncLevel(3));
  EXPECT_EQ(3u, PRfullPropDecLevel(typeface));
  EXPECT_EQ(6u, PRgetPropCompNumber(3));
  EXPECT_EQ(14u, PRgetPropertyCatalog()[30].type);
  char m[48];
  EXPECT_STREQ("calcField", PRmethodName(m, 24));
}

// The compiler takes its property names from this catalog and its full names from the classes
// it sees.
TEST_F(Catalog, TheCompilerResolvesFullNames) {
  // testClass keeps just the pointer to this list, so the list must live as long as the class
  // description; both are static for that reason.
  static const PRpropEntry fontProps[] = {{3, 0, nullptr, 0x303}};
  static UIClassInfo cls = testClass("Labelled", 49, UICregister(), 36, fontProps, 1);
  ASSERT_EQ(0, RegisterUIClass(&cls, nullptr));
  // Releasing the tables after the registration lets the compiler gather names with this class
  // among those it sees. The second release, at the end, keeps tables built here from serving
  // later lookups.
  kelReleasePropertyTables();
  const std::uint32_t typeface = 42 + 3 * 65536;
  EXPECT_EQ(typeface, kelGetFullPropertyId("font.typeface"));
  char b[256];
  EXPECT_STREQ("Font.Typeface", kelGetFullPropertyName(typeface, b));
  EXPECT_EQ(37u, kelGetFullPropertyId("Color"));
  kelReleasePropertyTables();
}

// Names are matched ignoring case and spaces after commas, and several are combined into one
// number, here 6. Going back, the names are written in their catalog spelling with a bare comma
// between them.
TEST_F(Catalog, ChoiceNamesBothWays) {
  const PRpropEntry* font = PRgetPropCompProperty(3);
  const PRpropEntry* style = nullptr;
  for (std::uint32_t i = 0; i < PRgetPropCompNumber(3); ++i)
    if (font[i].id == 128) style = &font[i];
  ASSERT_NE(nullptr, style);
  const std::uint32_t code = 128 + 3 * 65536;
  ValueProp v;
  NewValueProp(&v);
  EXPECT_EQ(0, PRchoice2ValueFromInfo(style, code, "FontAttribBold, fontattribitalic", &v));
  EXPECT_EQ(6u, VPget<std::uint32_t>(&v));
  char text[256];
  EXPECT_EQ(0, PRvalue2ChoiceFromInfo(style, code, &v, text));
  EXPECT_STREQ("FontAttribBold,FontAttribItalic", text);
  NewValueProp(&v);
  // One unknown name refuses the whole text: the value stays empty and does not keep the bold part
  // that was recognised.
  EXPECT_EQ(kPRIllegalValue, PRchoice2ValueFromInfo(style, code, "FontAttribBold, Heavy", &v));
  EXPECT_EQ(kVPEmpty, v.flags);
  const PRchoiceRow* colors = PRchoiceTable("PRcolorValue");
  ASSERT_NE(nullptr, colors);
  // An entry built by hand is enough for the choice conversion, which needs the choice table and
  // no registered class.
  PRpropEntry colorEntry{37, 0, colors, 0x1};
  NewValueProp(&v);
  EXPECT_EQ(0, PRchoice2ValueFromInfo(&colorEntry, 37, "lightblue", &v));
  EXPECT_EQ(0xFFFF00u, VPget<std::uint32_t>(&v));
}

// A class of the tests with compound and list properties stored in its objects.
struct TestObject : UIContainer {
  // The style is one byte in front of the colour, so the colour starts at byte 1. In the pattern
  // below the style is at byte 4.
  std::uint8_t frame[7];
  std::uint8_t pattern[5];
  // Holds items allocated as the list grows, which the fixture gives back with PRfreeListProp.
  PRlistValue list;
  std::uint16_t flagWord;
  // Its entry has 0x323 where the others have 0x303, and PRisValidProperty refuses it for forms.
  std::uint32_t reportOnly;
};
// Each row ties a property id to the place of its data in a TestObject. The number of rows, five,
// is passed separately to testClass in SetUp and must change with the list.
const PRpropEntry kTestProps[] = {
    {5, offsetof(TestObject, frame), nullptr, 0x303},       {2, offsetof(TestObject, pattern), nullptr, 0x303},
    {4, offsetof(TestObject, list), nullptr, 0x303},        {50, offsetof(TestObject, flagWord), nullptr, 0x303},
    {37, offsetof(TestObject, reportOnly), nullptr, 0x323},
};

class Access : public ObjTest {
 protected:
  // The runtime has to be running before a class can be registered. The class description is built
  // once, but it is registered for each test because each test starts the runtime anew.
  void SetUp() override {
    ObjTest::SetUp();
    static UIClassInfo cls = testClass("Tester", 46, UICregister(), 36, kTestProps, 5);
    // testClass takes the parent's size, which has no room for the added fields; without this line
    // the offsets in kTestProps would reach past the end of the object.
    cls.objectSize = sizeof(TestObject);
    ASSERT_EQ(0, RegisterUIClass(&cls, nullptr));
    o = reinterpret_cast<TestObject*>(make(&cls));
  }
  // The list goes first, while the object that holds it still exists; the base TearDown then
  // destroys the object. This reads through o, so a test that destroys the object itself must
  // leave o pointing at another TestObject.
  void TearDown() override {
    PRfreeListProp(&o->list);
    ObjTest::TearDown();
  }
  TestObject* o = nullptr;
};

// The limit on component 38 depends on the compound it belongs to: 20 is too much for a frame,
// whose styles end at 15, while 86 is accepted for a pattern.
TEST_F(Access, ValidatorsOfCompoundComponents) {
  std::uint8_t style = 20;
  EXPECT_EQ(kPRIllegalValue, PRdefaultPut(o, 38 + 5 * 65536, &style)) << "frame styles stop at 15";
  style = 86;
  EXPECT_EQ(0, PRdefaultPut(o, 38 + 2 * 65536, &style)) << "a pattern style of 86 passes";
  EXPECT_EQ(86, o->pattern[4]);
  std::uint32_t color = 0xFF;
  EXPECT_EQ(0, PRdefaultPut(o, 37 + 5 * 65536, &color));
  EXPECT_EQ(0xFF, o->frame[1]);
}

TEST_F(Access, FlagBitsAndNames) {
  // A flag property is kept as one bit of the shared word: writing 5 sets just bit 0x4, and
  // reading gives 1, not the 5 that was written.
  std::uint16_t five = 5;
  EXPECT_EQ(0, PRdefaultPut(o, 50, &five));
  EXPECT_EQ(0x4, o->flagWord);
  std::uint16_t read = 0;
  EXPECT_EQ(0, PRdefaultGet(o, 50, &read));
  EXPECT_EQ(1, read);
  char name[256] = "Total";
  EXPECT_EQ(0, UIOputProperty(o, 35, name));
  char full[256] = {};
  // make puts the object under no parent, so its full name is the plain name. Property 213 can be
  // read but not written, as the refusal below shows.
  EXPECT_EQ(0, UIOgetProperty(o, 213, full));
  EXPECT_STREQ("Total", full);
  EXPECT_EQ(kPRCannotAccess, PRdefaultPut(o, 213, full));
  EXPECT_EQ(kPRCannotAccess, PRisValidProperty(o, 37, 1, nullptr)) << "a property left out of forms";
  // The two refusals differ: kPRCannotAccess is for a property the object has but does not offer
  // here, kPRNotValid for an id it does not know.
  EXPECT_EQ(kPRNotValid, PRisValidProperty(o, 999, 1, nullptr));
  char text[256];
  ValueProp v;
  NewValueProp(&v);
  v.type = kVTText;
  EXPECT_EQ(0, PRgetPropValue(o, 35, &v));
  EXPECT_STREQ("Total", VPtext(&v));
  FreeValueProp(&v);
  EXPECT_EQ(0, PRgetPropString(o, 35, text));
  EXPECT_STREQ("Total", text);
}

// Three components work on one list: 47 sets the number of items, 48 selects one counting from 1,
// and 88 reads or writes the selected item. The order matters, since a write through 88 goes to
// whichever item was selected last.
TEST_F(Access, ListSelectionAndValue) {
  std::uint16_t two = 2;
  ASSERT_EQ(0, PRdefaultPut(o, 47 + 4 * 65536, &two));
  EXPECT_EQ(2u, o->list.count);
  std::uint16_t three = 3;
  ASSERT_EQ(0, PRdefaultPut(o, 48 + 4 * 65536, &three));
  EXPECT_EQ(3u, o->list.count) << "a selection beyond the items adds a blank one";
  EXPECT_EQ(3u, o->list.current);
  EXPECT_EQ(kVTText, o->list.items[2].type);
  EXPECT_TRUE(o->list.items[2].flags & kVPBlank);
  ValueProp value;
  NewValueProp(&value);
  value.type = kVTText;
  VPset(&value, const_cast<char*>("third"));
  ASSERT_EQ(0, PRdefaultPut(o, 88 + 4 * 65536, &value));
  EXPECT_STREQ("third", VPtext(&o->list.items[2]));
  // An empty text as the value deletes the selected item.
  VPset(&value, const_cast<char*>(""));
  ASSERT_EQ(0, PRdefaultPut(o, 88 + 4 * 65536, &value));
  // Deleting item 3 of 3 also moves the selection back to 2, so that it still names an existing
  // item.
  EXPECT_EQ(2u, o->list.count);
  EXPECT_EQ(2u, o->list.current);
}

}  // namespace props_test

namespace props_test {

// A choice row has two texts, a label for display and a name for scripts. Either may be missing,
// as for 6017, which has no label; an unknown id such as -5 gives an empty text.
TEST_F(Catalog, ChoiceRowTextsByTheirIds) {
  char label[48], script[48];
  const struct {
    std::int32_t textId;
    const char *label, *script;
  } cases[] = {{6001, "Dark Gray", "DarkGray"}, {6016, "Transparent", "Transparent"}, {6017, "", "NoLine"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(c.label, PRloadPropValue(c.textId, label)) << c.textId;
    EXPECT_STREQ(c.script, PRloadKELPropValue(c.textId, script)) << c.textId;
  }
  EXPECT_STREQ("", PRloadPropValue(-5, label));
  EXPECT_STREQ("", PRloadKELPropValue(-5, script));
}

// The buffer receives what a put of the same property would take: characters for a name, four
// bytes for a colour, a whole ValueProp for a list item. The caller has to read it by the
// property's type.
TEST_F(Access, TextsBecomeRawPropertyData) {
  FmtInit(desk->window());  // numbers are read through the format catalogue
  std::uint8_t buffer[300] = {};
  ASSERT_EQ(0, PRstringToPropData(o, 35, "Total", buffer));
  EXPECT_STREQ("Total", reinterpret_cast<char*>(buffer)) << "a name is its text";
  std::memset(buffer, 0, sizeof buffer);
  ASSERT_EQ(0, PRstringToPropData(o, 37 + 5 * 65536, "darkred", buffer));
  std::uint32_t color;
  std::memcpy(&color, buffer, 4);
  EXPECT_EQ(128u, color) << "a choice by its script name, ignoring case";
  const char* text = "third";
  ASSERT_EQ(0, PRstringToPropData(o, 88 + 4 * 65536, text, buffer));
  ValueProp v;
  // The byte buffer need not be aligned for a ValueProp, so the value is copied out instead of
  // being read in place.
  std::memcpy(&v, buffer, sizeof v);
  EXPECT_EQ(std::uint32_t(kVTText), v.type);
  // The addresses are compared, not the characters: nothing was copied, so the caller's text must
  // outlive the value.
  EXPECT_EQ(text, VPtext(&v)) << "the value points at the caller's text";
  // Neither a choice nor a text of the property's type.
  EXPECT_EQ(kUIRefused, PRstringToPropData(o, 38 + 5 * 65536, "not a number", buffer));
  ASSERT_EQ(0, PRstringToPropData(o, 38 + 5 * 65536, "3", buffer));
  EXPECT_EQ(3, buffer[0]) << "a number converted to the property's type";
  FmtExit();
}

}  // namespace props_test

namespace props_test {

// Forty items of 14 characters with ", " between them would need 40 * 16 - 2 = 638 characters. The
// text is cut to 255 at most, which with the terminator fills the 256-byte buffer, and "<end>"
// marks the cut.
TEST_F(Access, TheArrayTextStopsBefore256Characters) {
  std::uint16_t count = 40;
  ASSERT_EQ(0, PRdefaultPut(o, 47 + 4 * 65536, &count));
  for (std::uint16_t i = 1; i <= count; ++i) {
    ASSERT_EQ(0, PRdefaultPut(o, 48 + 4 * 65536, &i));
    char text[32];
    std::snprintf(text, sizeof text, "item number %02u", unsigned(i));
    ValueProp value;
    NewValueProp(&value);
    value.type = kVTText;
    // text is gone after each turn of the loop, so the list must copy the characters; the first
    // two items are still checked after the loop.
    VPset(&value, text);
    ASSERT_EQ(0, PRdefaultPut(o, 88 + 4 * 65536, &value));
  }
  char shown[256];
  ASSERT_EQ(0, PRgetPropString(o, 49 + 4 * 65536, shown));
  const std::string text = shown;
  EXPECT_LE(text.size(), 255u);
  EXPECT_EQ(0u, text.find("item number 01, item number 02, "));
  EXPECT_EQ(text.size() - 5, text.rfind("<end>")) << text;
  EXPECT_EQ(std::string::npos, text.find("item number 40"));
}

// Where an id stands in a long property list is remembered by the list; a class registered
// again after a restart may bring other entries in the same list, which are read as they now
// stand.
TEST_F(Access, AListRegisteredAgainIsReadAsItNowStands) {
  static PRpropEntry entries[20];
  // Nineteen filler rows put the id under test last in a long list, where remembering its position
  // matters.
  for (PRpropEntry& e : entries) e = PRpropEntry{2, offsetof(TestObject, pattern), nullptr, 0x303};
  entries[19] = PRpropEntry{50, offsetof(TestObject, flagWord), nullptr, 0x303};
  // With no parent class, an id missing from this list cannot be found further up.
  static UIClassInfo plain = testClass("PlainLister", 47, nullptr, 12, entries, 20);
  plain.objectSize = sizeof(TestObject);
  ASSERT_EQ(0, RegisterUIClass(&plain, nullptr));
  // This object is not created by the runtime, so it outlives the restart below and can be read
  // under both forms of the list.
  TestObject object{};
  object.cls = &plain;
  object.flagWord = 0x4;  // Visible's bit
  std::uint16_t read = 0;
  ASSERT_EQ(0, PRdefaultGet(&object, 50, &read));
  EXPECT_EQ(1, read);
  EXPECT_EQ(0, PRdefaultGet(&object, 50, &read)) << "read again";
  EXPECT_EQ(kPRCannotAccess, PRdefaultGet(&object, 51, &read)) << "an id the list does not hold";
  // The fixture's object must go before the runtime stops, its list first. Clearing made keeps
  // TearDown from looking up handles from the earlier run.
  PRfreeListProp(&o->list);
  UIOdestroy(o);
  made.clear();
  DriftalEntry(desk->window(), 3, 0, 0);
  ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  // The same row now has another id. A position remembered for 50 would still lead here, so the
  // lookup must notice that the row has changed and refuse 50.
  entries[19] = PRpropEntry{51, offsetof(TestObject, flagWord), nullptr, 0x303};
  ASSERT_EQ(0, RegisterUIClass(&plain, nullptr));
  EXPECT_EQ(kPRCannotAccess, PRdefaultGet(&object, 50, &read));
  object.flagWord = 0x1;  // Pin Horizontal's bit
  ASSERT_EQ(0, PRdefaultGet(&object, 51, &read));
  EXPECT_EQ(1, read);
  // TearDown still frees the list of whatever o points at, after this function has returned, so o
  // gets a static, zeroed object with an empty list.
  static TestObject none{};
  o = &none;
}

}  // namespace props_test


namespace props_test {

// An object with a Font property: its location holds a font id of the font catalogue.
struct FontObject : UIContainer {
  std::uint32_t font[2];  // the id, then the colour
};
const PRpropEntry kFontProps[] = {{3, offsetof(FontObject, font), nullptr, 0x303}};

class FontAccess : public ObjTest {
 protected:
  // The font catalogue must be open before a default font can be asked for, and the object needs a
  // valid font id before components can be read from it.
  void SetUp() override {
    ObjTest::SetUp();
    ASSERT_GT(fonInitFonts(desk->window()), -1);
    static UIClassInfo cls = testClass("Lettered", 50, UICregister(), 36, kFontProps, 1);
    cls.objectSize = sizeof(FontObject);
    ASSERT_EQ(0, RegisterUIClass(&cls, nullptr));
    o = reinterpret_cast<FontObject*>(make(&cls));
    o->font[0] = fonGetDefaultFont(FON_SCREEN);
  }
  // The fonts are closed first because they need the desktop window, which the base TearDown
  // deletes.
  void TearDown() override {
    fonDeinitFonts(desk->window());
    ObjTest::TearDown();
  }
  static constexpr std::uint32_t code(std::uint32_t component) { return component + 3 * 65536; }
  FontObject* o = nullptr;
};

TEST_F(FontAccess, ComponentsReadTheCatalogueAndWritesDeriveAFont) {
  const FontId original = FontId(o->font[0]);
  char face[256] = {};
  ASSERT_EQ(0, PRdefaultGet(o, code(42), face));
  EXPECT_STREQ(fonGetFaceName(original), face);

  std::uint16_t size = 24;
  ASSERT_EQ(0, PRdefaultPut(o, code(43), &size));
  EXPECT_NE(original, o->font[0]) << "the location takes the derived font's id";
  // Asking the catalogue for the same change gives the same id, so equal fonts share one entry and
  // ids can be compared. The original font is not altered in place.
  EXPECT_EQ(fonPutSize(original, 24), o->font[0]);
  size = 0;
  ASSERT_EQ(0, PRdefaultGet(o, code(43), &size));
  EXPECT_EQ(24, size);

  // The style is applied to the font already derived at size 24, so the changes build on one
  // another while the face is kept.
  std::uint16_t style = FONATTR_BOLD | FONATTR_ITALIC;
  ASSERT_EQ(0, PRdefaultPut(o, code(128), &style));
  style = 0;
  ASSERT_EQ(0, PRdefaultGet(o, code(128), &style));
  EXPECT_EQ(FONATTR_BOLD | FONATTR_ITALIC, style);
  ASSERT_EQ(0, PRdefaultGet(o, code(42), face));
  EXPECT_STREQ(fonGetFaceName(original), face) << "the face stays";

  // The script by name, ignoring case; a name the face does not have leaves the font.
  char script[256] = {};
  ASSERT_EQ(0, PRdefaultGet(o, code(283), script));
  ASSERT_NE('\0', script[0]);
  // tolower is defined only for values of unsigned char and EOF, so a character above 127 must be
  // cast before the call.
  for (char* c = script; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
  const std::uint32_t before = o->font[0];
  EXPECT_EQ(0, PRdefaultPut(o, code(283), script));
  EXPECT_EQ(before, o->font[0]) << "the font's own script derives the same font";
  char nonsense[] = "No Such Script";
  // A refused write must leave the id as it was, so the object does not end up with a font that
  // fails to match its script.
  EXPECT_EQ(kPRCannotAccess, PRdefaultPut(o, code(283), nonsense));
  EXPECT_EQ(before, o->font[0]);
}

}  // namespace props_test

namespace props_test {

TEST_F(Access, PropertyTextsOfBlankAndUnreadableValues) {
  // The list is still empty, so selecting item 1 creates it.
  std::uint16_t one = 1;
  ASSERT_EQ(0, PRdefaultPut(o, 48 + 4 * 65536, &one));  // selects a new, blank item
  char text[256];
  // A blank value is shown here as "Blank", while ConvertValueProp turns one into an empty text;
  // the two are not interchangeable.
  ASSERT_EQ(0, PRgetPropString(o, 88 + 4 * 65536, text));
  EXPECT_STREQ("Blank", text);
  // The buffer is filled even for an id the object does not know, so "Blank" from the call before
  // does not remain in it.
  PRgetPropString(o, 999, text);
  EXPECT_STREQ("N/A", text);
}

}  // namespace props_test
