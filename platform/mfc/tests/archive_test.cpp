// Archives: the bytes of every stored type, round trips through memory and through a file,
// objects by class, and damaged archives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mfc/mfc.h"

namespace archive_test {

// Runs the writer on an in-memory file and returns the bytes it produced. The inner scope closes
// and destroys the archive before the file's data is read, because buffered bytes reach the file
// only with a flush.
std::vector<BYTE> Store(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
  }
  return file.Data();
}

// Takes the bytes by value, since CMemFile wants a writable buffer: each load works on its own
// copy, which outlives the archive. An exception from the reader passes through to the caller,
// which is what ArchiveCause relies on.
void Load(std::vector<BYTE> bytes, const std::function<void(CArchive&)>& read) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  read(ar);
}

// The archive exception's cause, or -1 when none was raised.
int ArchiveCause(const std::function<void()>& f) {
  try {
    f();
  } catch (CArchiveException* e) {
    // The cause is copied out first, because Delete may free the exception object. This handler
    // must also stand before the CException one, which would otherwise take archive exceptions
    // too.
    int cause = e->m_cause;
    e->Delete();
    return cause;
  } catch (CException* e) {
    e->Delete();
    // Keeps any other MFC exception apart from the -1 of a run that raised nothing.
    return -2;
  }
  return -1;
}

TEST(ArchiveTest, ValuesAreLittleEndianAndRoundTrip) {
  auto bytes = Store([](CArchive& ar) {
    ar << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x1234) << static_cast<short>(-2)
       << static_cast<DWORD>(0x89ABCDEFu) << static_cast<LONG>(-3) << static_cast<ULONGLONG>(0x0102030405060708ull)
       << static_cast<LONGLONG>(-4) << 1.5f << -2.25 << true << 'q';
  });
  // The values follow each other without padding or type tags: 1+2+2+4+4+8+8+4+8+1+1 = 43 bytes.
  // The short -2 is 0xFFFE and so FE FF; 1.5f is 0x3FC00000 and so 00 00 C0 3F.
  const std::vector<BYTE> expected = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0xFD, 0xFF,
                                      0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xFC,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,  // 1.5f
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0,                    // -2.25
                                      0x01, 'q'};
  EXPECT_EQ(bytes, expected);
  Load(bytes, [](CArchive& ar) {
    BYTE b;
    WORD w;
    short s;
    DWORD d;
    LONG l;
    ULONGLONG uq;
    LONGLONG q;
    float f;
    double g;
    bool flag;
    char c;
    // The stream doesn't say what type comes next, so the order and widths here must mirror the
    // store above exactly.
    ar >> b >> w >> s >> d >> l >> uq >> q >> f >> g >> flag >> c;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(d, 0x89ABCDEFu);
    EXPECT_EQ(l, -3);
    EXPECT_EQ(uq, 0x0102030405060708ull);
    EXPECT_EQ(q, -4);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(g, -2.25);
    EXPECT_TRUE(flag);
    EXPECT_EQ(c, 'q');
  });
}

TEST(ArchiveTest, TextLengthPrefixesAtEachBoundary) {
  struct Case {
    int length;
    std::vector<BYTE> prefix;
  };
  // Lengths up to 254 take one byte. 0xFF announces a 16-bit length, and 0xFFFF after it a 32-bit
  // one. 0xFFFE in the 16-bit place marks wide text, so a length of exactly 0xFFFE must already
  // use the 32-bit form, and 0xFFFD is the last 16-bit one.
  const Case cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    CString text(static_cast<char>('a' + c.length % 26), c.length);
    auto bytes = Store([&](CArchive& ar) { ar << text; });
    // Fatal on a mismatch, because the next check takes prefix.size() bytes from the front and
    // needs them to be there.
    ASSERT_EQ(bytes.size(), c.prefix.size() + static_cast<size_t>(c.length)) << c.length;
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix)
        << c.length;
    Load(bytes, [&](CArchive& ar) {
      CString back;
      ar >> back;
      EXPECT_EQ(back, text) << c.length;
    });
  }
}

TEST(ArchiveTest, WideTextIsReadAsAnsi) {
  // 0xFF, 0xFFFE marks UTF-16 text; then its own length prefix and the characters.
  std::vector<BYTE> bytes = {0xFF, 0xFE, 0xFF, 0x03, 'C', 0, 'a', 0, 0xE9, 0};
  // The length 3 counts characters, not bytes, so six bytes follow it. Each 16-bit unit becomes
  // one char: E9 00 turns into the single byte E9.
  Load(bytes, [](CArchive& ar) {
    CString text;
    ar >> text;
    EXPECT_STREQ(text, "Ca\xE9");
  });
}

// The desktop's run-time toolbar item as it keeps it in the saved layout: command id, image
// byte count, width, negative height, 16-entry colour table, pixels, three colours, and
// both texts with their length and terminator.
TEST(ArchiveTest, ToolbarItemRecordRoundTrip) {
  const DWORD command = 31000;
  const LONG width = 16, height = 15;
  const DWORD rowBytes = 8;  // 16 pixels at 4 bits
  const DWORD count = rowBytes * height;
  std::vector<BYTE> colours(64), pixels(count);
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<BYTE>(i * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i ^ 0x5A);
  const COLORREF face = RGB(192, 192, 192), text = RGB(0, 0, 0), light = RGB(0, 0, 128);
  CString label = "Run", tip = "";
  auto bytes = Store([&](CArchive& ar) {
    // Four 32-bit fields make a 16-byte header, which puts the height at offset 12. -15 is
    // 0xFFFFFFF1, stored as F1 FF FF FF.
    ar << command << count << width << static_cast<LONG>(-height);
    ar.Write(colours.data(), 64);
    ar.Write(pixels.data(), count);
    ar << static_cast<DWORD>(face) << static_cast<DWORD>(text) << static_cast<DWORD>(light);
    ar << static_cast<DWORD>(label.GetLength());
    // The stored length leaves out the terminator but the written bytes include it, so "Run" gives
    // length 3 and four bytes. Write adds no prefix of its own, unlike << on a CString.
    ar.Write(label.GetString(), static_cast<UINT>(label.GetLength() + 1));
    ar << static_cast<DWORD>(tip.GetLength());
    ar.Write(tip.GetString(), static_cast<UINT>(tip.GetLength() + 1));
  });
  // Header, colour table, 8 * 15 = 120 pixel bytes, three colours, then length and characters of
  // "Run" and of the empty tip: 225 bytes in all.
  ASSERT_EQ(bytes.size(), 16u + 64u + count + 12u + 4u + 4u + 4u + 1u);
  // The empty tooltip: length 0 and one zero byte.
  EXPECT_EQ(std::vector<BYTE>(bytes.end() - 5, bytes.end()), (std::vector<BYTE>{0, 0, 0, 0, 0}));
  // The height is stored negative (rows top to bottom).
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 12, bytes.begin() + 16), (std::vector<BYTE>{0xF1, 0xFF, 0xFF, 0xFF}));
  Load(bytes, [&](CArchive& ar) {
    DWORD c, n, f, t, h;
    LONG w, hgt;
    ar >> c >> n >> w >> hgt;
    EXPECT_EQ(c, command);
    EXPECT_EQ(n, count);
    EXPECT_EQ(w, width);
    EXPECT_EQ(hgt, -height);
    std::vector<BYTE> table(64), block(n);
    EXPECT_EQ(ar.Read(table.data(), 64), 64u);
    EXPECT_EQ(ar.Read(block.data(), n), n);
    EXPECT_EQ(table, colours);
    EXPECT_EQ(block, pixels);
    ar >> f >> t >> h;
    EXPECT_EQ(f, face);
    EXPECT_EQ(t, text);
    EXPECT_EQ(h, light);
    for (const CString* expected : {&label, &tip}) {
      DWORD length;
      ar >> length;
      // One more than the stored length, to take the terminator; for the empty tip this still
      // reads one byte.
      std::vector<char> chars(length + 1);
      EXPECT_EQ(ar.Read(chars.data(), length + 1), length + 1);
      EXPECT_STREQ(chars.data(), *expected);
    }
    BYTE extra;
    // Read reports the end by a short count, here 0, where >> would raise endOfFile.
    EXPECT_EQ(ar.Read(&extra, 1), 0u);  // nothing after it
  });
}

TEST(ArchiveTest, CollectionsRoundTrip) {
  CWordArray words;
  CDWordArray dwords;
  CByteArray bytesArray;
  CStringArray texts;
  CStringList list;
  for (int i = 0; i < 300; ++i) words.Add(static_cast<WORD>(i * 7));
  dwords.Add(0xDEADBEEFu);
  bytesArray.Add(1);
  bytesArray.Add(255);
  texts.Add("");
  texts.Add("two");
  list.AddTail("head");
  // Longer than 254 characters, so this element also needs the 16-bit length form inside a
  // collection.
  list.AddTail(CString('z', 300));
  auto bytes = Store([&](CArchive& ar) {
    words.Serialize(ar);
    dwords.Serialize(ar);
    bytesArray.Serialize(ar);
    texts.Serialize(ar);
    list.Serialize(ar);
  });
  // A count below 0xFFFF is 16 bits.
  EXPECT_EQ(bytes[0], 0x2C);
  // 300 is 0x012C, low byte first. The words come first in the stream, so their count is at its
  // very start.
  EXPECT_EQ(bytes[1], 0x01);
  Load(bytes, [&](CArchive& ar) {
    CWordArray w;
    CDWordArray d;
    CByteArray b;
    CStringArray t;
    CStringList l;
    w.Add(99);  // loading replaces what was there
    // The collections carry no names or markers here, so they must be loaded in the order they
    // were stored.
    w.Serialize(ar);
    d.Serialize(ar);
    b.Serialize(ar);
    t.Serialize(ar);
    l.Serialize(ar);
    ASSERT_EQ(w.GetSize(), 300);
    EXPECT_EQ(w[299], static_cast<WORD>(299 * 7));
    EXPECT_EQ(d[0], 0xDEADBEEFu);
    EXPECT_EQ(b[1], 255);
    ASSERT_EQ(t.GetSize(), 2);
    EXPECT_STREQ(t[1], "two");
    ASSERT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetTail().GetLength(), 300);
  });
}

// A stored object kind, as the container items are.
class StoredItem : public CObject {
  DECLARE_SERIAL(StoredItem)
 public:
  StoredItem() = default;
  DWORD value = 0;
  StoredItem* partner = nullptr;
  // Number of instances alive: Counter raises it during construction and the destructor lowers it.
  // Tests compare it before and after a load to find objects that were never freed.
  static int live;
  // Both branches must keep the same field order. The partner goes through the archive's object
  // operators, so storing or loading one item recurses into the next until it meets a null or an
  // object already seen.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << value;
      ar << partner;
    } else {
      ar >> value;
      ar >> partner;
    }
  }
  // Leaves the partner alone: two items may point at each other, and deleting through the pointer
  // would then free one twice. Whoever loads the items deletes each of them.
  ~StoredItem() override { --live; }
  StoredItem(const StoredItem&) = delete;

 private:
  struct Counter {
    Counter() { ++live; }
  } counter_;
};
int StoredItem::live = 0;
// Schema 3 is written after the new class tag as 03 00, and a load compares it with this number.
IMPLEMENT_SERIAL(StoredItem, CObject, 3)

TEST(ArchiveTest, ObjectsByClassAndByReference) {
  StoredItem first, second;
  first.value = 11;
  second.value = 22;
  first.partner = &second;
  second.partner = &first;  // a cycle: each stored once
  // Classes and objects share one numbering: the class gets 1, the first object 2 and the second
  // 3. An object must get its number before its contents are handled, or the cycle would never
  // end. The null pointer is just 00 00.
  auto bytes = Store([&](CArchive& ar) {
    ar << &first;
    ar << static_cast<CObject*>(nullptr);
  });
  // New class tag, schema, the name; the first object's value, then the second object by
  // the class's index (1) with the class bit, its value, and the first one by its index (2).
  const std::vector<BYTE> head = {0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00, 'S',  't', 'o', 'r', 'e', 'd',  'I',  't',  'e',
                                  'm',  11,   0,    0,    0,    0x01, 0x80, 22,  0,   0,   0,   0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(bytes, head);
  // Taken while both stack items are alive, so only the change made by the load counts.
  int before = StoredItem::live;
  Load(bytes, [&](CArchive& ar) {
    StoredItem* loaded = nullptr;
    ar >> loaded;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->value, 11u);
    ASSERT_NE(loaded->partner, nullptr);
    EXPECT_EQ(loaded->partner->value, 22u);
    EXPECT_EQ(loaded->partner->partner, loaded);
    // Starts as a non-null value that is never dereferenced, so the check below shows that the
    // load really wrote null.
    CObject* none = reinterpret_cast<CObject*>(1);
    ar >> none;
    EXPECT_EQ(none, nullptr);
    // The partner goes first, because its address is read from the loaded item.
    delete loaded->partner;
    delete loaded;
  });
  EXPECT_EQ(StoredItem::live, before);
}

// A class record registered a second time (a program that builds in its own copy of a
// library's classes) stays in the registry once, so looking up an unknown name still ends.
TEST(ArchiveTest, ClassRegisteredTwiceStaysChainedOnce) {
  VrClassRegistration again(RUNTIME_CLASS(StoredItem));
  int seen = 0;
  // Linking a record in a second time could point its next field back into its own chain. The step
  // limit turns such a loop into a failure here, before the lookup of an unknown name, which has
  // to walk to the end.
  for (CRuntimeClass* c = RUNTIME_CLASS(StoredItem); c && seen < 100000; c = c->m_pNextClass) ++seen;
  ASSERT_LT(seen, 100000);  // a chain that loops never ends a lookup
  EXPECT_EQ(CRuntimeClass::FromName("StoredItem"), RUNTIME_CLASS(StoredItem));
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchStoredClass"), nullptr);
}

TEST(ArchiveTest, DamagedArchivesRaiseAndLeakNothing) {
  StoredItem one;
  one.value = 5;
  auto good = Store([&](CArchive& ar) { ar << &one; });
  std::vector<BYTE> wrongSchema = good;
  // Offset 2 is the low byte of the schema, after the two-byte tag. The name's length is at 4 and
  // its first letter at 6, which the next case changes.
  wrongSchema[2] = 4;
  std::vector<BYTE> unknownClass = good;
  unknownClass[6] = 'X';
  // 0x8005 is the class bit with index 5. The object case below has 0x0007, without the bit;
  // neither number has been given out at the start of a stream.
  std::vector<BYTE> badIndex = {0x05, 0x80};  // a class index never defined
  std::vector<BYTE> badObject = {0x07, 0x00};
  // Claims a name of 0x7FFF characters and then ends. The expected cause is badClass rather than
  // endOfFile, so the length has to be refused before the name is read.
  std::vector<BYTE> hugeName = {0xFF, 0xFF, 0x03, 0x00, 0xFF, 0x7F};
  std::vector<BYTE> emptyName = {0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00};
  // The good record ends with a four-byte value and a two-byte null partner. Dropping three bytes
  // cuts into the value, when the item already exists and has to be freed.
  std::vector<BYTE> truncated(good.begin(), good.end() - 3);
  // A 32-bit length of 0x7FFFFFFF with a single character behind it.
  std::vector<BYTE> textTooLong = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool text;
    int cause;
  };
  const Case cases[] = {
      {"schema", wrongSchema, false, CArchiveException::badSchema},
      {"class", unknownClass, false, CArchiveException::badClass},
      {"class index", badIndex, false, CArchiveException::badIndex},
      {"object index", badObject, false, CArchiveException::badIndex},
      {"name length", hugeName, false, CArchiveException::badClass},
      {"empty name", emptyName, false, CArchiveException::badClass},
      {"truncated", truncated, false, CArchiveException::endOfFile},
      {"text length", textTooLong, true, CArchiveException::endOfFile},
      {"empty", {}, false, CArchiveException::endOfFile},
  };
  int before = StoredItem::live;
  for (const Case& c : cases) {
    int cause = ArchiveCause([&] {
      Load(c.bytes, [&](CArchive& ar) {
        if (c.text) {
          CString t;
          ar >> t;
        } else {
          StoredItem* item = nullptr;
          ar >> item;
          // Reached only when the load succeeds. When it raises, a half-read item must be freed by
          // the archive code, which the live count after the loop checks.
          delete item;
        }
      });
    });
    EXPECT_EQ(cause, c.cause) << c.what;
  }
  EXPECT_EQ(StoredItem::live, before);
  // A class that is not what the reader asks for.
  auto array = Store([](CArchive& ar) {
    CWordArray w;
    ar << &w;
  });
  // The record itself is well formed and names a real class; it fails because a CWordArray is not
  // a StoredItem.
  EXPECT_EQ(ArchiveCause([&] {
              Load(array, [](CArchive& ar) {
                StoredItem* item = nullptr;
                ar >> item;
              });
            }),
            CArchiveException::badClass);
}

TEST(ArchiveTest, ModeMistakesAreRefused) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  DWORD d;
  // The cause names the mode the archive has, not the operation tried: reading from a storing
  // archive gives writeOnly, and writing to a loading one gives readOnly.
  EXPECT_EQ(ArchiveCause([&] { ar >> d; }), CArchiveException::writeOnly);
  ar.Close();
  CArchive reader(&file, CArchive::load);
  EXPECT_EQ(ArchiveCause([&] { reader << d; }), CArchiveException::readOnly);
}

TEST(ArchiveTest, FileRoundTripAndFileErrors) {
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
  // GetTempPathA returns a path ending in a backslash, so the name is appended directly.
  CString path = CString(folder) + "mfc_archive_test.bin";
  {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar << CString("saved") << static_cast<DWORD>(42);
    // Written as bare characters without a length prefix, which is why it is read back line by
    // line and not with >>.
    ar.WriteString("line one\r\nline two\n");
  }  // the archive flushes as it goes, then the file closes
  {
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    CString s, line;
    DWORD d;
    ar >> s >> d;
    EXPECT_STREQ(s, "saved");
    EXPECT_EQ(d, 42u);
    // ReadString drops the line end, whether "\r\n" or "\n" alone, and returns FALSE once nothing
    // is left.
    EXPECT_TRUE(ar.ReadString(line));
    EXPECT_STREQ(line, "line one");
    EXPECT_TRUE(ar.ReadString(line));
    EXPECT_STREQ(line, "line two");
    EXPECT_FALSE(ar.ReadString(line));
  }
  // Both blocks have ended by now, so no handle of this test still holds the file open.
  DeleteFileA(path);
  CFile missing;
  CFileException error;
  // Open reports failure by its result and fills in the error object, while the constructor used
  // further down throws. Here the folders are missing too, so either of two causes is accepted.
  EXPECT_FALSE(missing.Open(CString(folder) + "no\\such\\file.bin", CFile::modeRead, &error));
  EXPECT_TRUE(error.m_cause == CFileException::badPath || error.m_cause == CFileException::fileNotFound);
  char text[256];
  EXPECT_TRUE(error.GetErrorMessage(text, sizeof text));
  bool raised = false;
  try {
    CFile opened(CString(folder) + "absent.bin", CFile::modeRead);
  } catch (CFileException* e) {
    // The folder exists and only the file is absent, so a single cause is right.
    raised = e->m_cause == CFileException::fileNotFound;
    e->Delete();
  }
  EXPECT_TRUE(raised);
}

}  // namespace archive_test
