// BLOBs to and from the clipboard.
#include <gtest/gtest.h>

#include <cstring>

#include "coresvc/blob.h"
#include "win32/memory.h"
#include "win32/user.h"

namespace blobclip_test {

class BlobClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    format = RegisterClipboardFormatA("Vandrel Blob Test");
    ASSERT_NE(0u, format);
    Clear();
  }
  void TearDown() override { Clear(); }
  void Clear() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  }
  static Blob* Make(const char* text) {
    Blob* blob = Blob_newOfSize(static_cast<DWORD>(strlen(text)));
    std::memcpy(GlobalLock(blob->memory), text, strlen(text));
    GlobalUnlock(blob->memory);
    return blob;
  }
  static std::string Text(const Blob* blob) {
    std::string text(static_cast<const char*>(GlobalLock(blob->memory)), blob->size);
    GlobalUnlock(blob->memory);
    return text;
  }
  UINT format = 0;
};

TEST_F(BlobClipboard, CopyThenPasteGivesAnOwnCopy) {
  Blob* source = Make("picture bytes");
  EXPECT_EQ(0, Blob_canPaste(nullptr, format));
  ASSERT_EQ(1, Blob_copy(source, nullptr, format, TRUE));
  EXPECT_EQ(1, Blob_canPaste(nullptr, format));

  Blob* target = Make("old");
  ASSERT_EQ(1, Blob_paste(target, nullptr, format));
  EXPECT_EQ(BLOB_BOUND, target->state);
  EXPECT_EQ(13u, target->size);
  EXPECT_EQ(target->size, target->dataSize);
  EXPECT_EQ("picture bytes", Text(target));
  EXPECT_NE(source->memory, target->memory);
  // Freeing the source and the paste leaves the clipboard's data intact.
  Blob_free(source);
  Blob_free(target);
  Blob* again = Blob_new();
  ASSERT_EQ(1, Blob_paste(again, nullptr, format));
  EXPECT_EQ("picture bytes", Text(again));
  Blob_free(again);
}

TEST_F(BlobClipboard, PasteWithoutTheFormatKeepsTheData) {
  Blob* blob = Make("kept");
  HGLOBAL before = blob->memory;
  EXPECT_EQ(0, Blob_paste(blob, nullptr, format));
  EXPECT_EQ(before, blob->memory);
  EXPECT_EQ("kept", Text(blob));
  EXPECT_EQ(0, Blob_paste(nullptr, nullptr, format));
  Blob_free(blob);
}

TEST_F(BlobClipboard, EmptyFlagDecidesWhetherOtherFormatsStay) {
  UINT other = RegisterClipboardFormatA("Vandrel Blob Test Other");
  Blob* first = Make("first");
  Blob* second = Make("second");
  ASSERT_EQ(1, Blob_copy(first, nullptr, other, TRUE));
  ASSERT_EQ(1, Blob_copy(second, nullptr, format, FALSE));
  EXPECT_EQ(1, Blob_canPaste(nullptr, other));
  EXPECT_EQ(1, Blob_canPaste(nullptr, format));
  ASSERT_EQ(1, Blob_copy(first, nullptr, format, TRUE));
  EXPECT_EQ(0, Blob_canPaste(nullptr, other));
  // A blank Blob puts nothing on the clipboard.
  Blob* blank = Blob_new();
  EXPECT_EQ(0, Blob_copy(blank, nullptr, other, TRUE));
  EXPECT_EQ(1, Blob_canPaste(nullptr, format));
  Blob_free(blank);
  Blob_free(first);
  Blob_free(second);
}

TEST_F(BlobClipboard, NothingWhileAnotherWindowHoldsTheClipboard) {
  HWND holder = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  Blob* blob = Make("data");
  ASSERT_EQ(1, Blob_copy(blob, nullptr, format, TRUE));
  ASSERT_TRUE(OpenClipboard(holder));
  // The clipboard is open for another window: it cannot be opened, so nothing is offered.
  HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(0, Blob_canPaste(other, format));
  EXPECT_EQ(0, Blob_copy(blob, other, format, TRUE));
  CloseClipboard();
  EXPECT_EQ(1, Blob_canPaste(other, format));
  Blob_free(blob);
  DestroyWindow(other);
  DestroyWindow(holder);
}

}  // namespace blobclip_test
