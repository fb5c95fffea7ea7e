// BLOB objects: binding, shallow and deep clones, files and tagged-record streams.
#include "coresvc/blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/biostream.h"
#include "win32/file.h"
#include "win32/memory.h"

namespace blob_test {

Blob* blobWith(const char* text) {
  DWORD n = static_cast<DWORD>(std::strlen(text));
  Blob* blob = Blob_newOfSize(n);
  std::memcpy(GlobalLock(blob->memory), text, n);
  GlobalUnlock(blob->memory);
  return blob;
}

std::string textOf(const Blob* blob) {
  std::string out(static_cast<const char*>(GlobalLock(blob->memory)), blob->dataSize);
  GlobalUnlock(blob->memory);
  return out;
}

std::string tempPath(const char* name) {
  char folder[260];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + name;
}

TEST(Blob, NewAndBlank) {
  Blob* blob = Blob_new();
  ASSERT_NE(nullptr, blob);
  EXPECT_EQ(BLOB_UNBOUND, blob->state);
  EXPECT_TRUE(Blob_blank(blob));
  EXPECT_TRUE(Blob_blank(nullptr));
  Blob_free(blob);
  Blob* sized = Blob_newOfSize(10);
  EXPECT_EQ(BLOB_BOUND, sized->state);
  EXPECT_EQ(10u, sized->size);
  EXPECT_EQ(10u, sized->dataSize);
  EXPECT_FALSE(Blob_blank(sized));
  EXPECT_EQ(sized, Blob_unbind(sized));
  EXPECT_TRUE(Blob_blank(sized));
  Blob_free(sized);
}

TEST(Blob, ShallowCloneSurvivesFreeingTheClone) {
  Blob* source = blobWith("picture bytes");
  Blob* clone = Blob_new();
  ASSERT_EQ(1, Blob_clone(clone, source, 0));
  EXPECT_EQ(1, clone->shared);
  EXPECT_EQ(source->memory, clone->memory);
  Blob_free(clone);
  EXPECT_EQ(0u, GlobalFlags(source->memory) & GMEM_INVALID_HANDLE);
  EXPECT_EQ("picture bytes", textOf(source));

  Blob* deep = Blob_new();
  ASSERT_EQ(1, Blob_clone(deep, source, 1));
  EXPECT_EQ(0, deep->shared);
  EXPECT_NE(source->memory, deep->memory);
  Blob_free(source);
  EXPECT_EQ("picture bytes", textOf(deep));

  Blob* unbound = Blob_new();
  EXPECT_EQ(1, Blob_clone(deep, unbound, 1));
  EXPECT_TRUE(Blob_blank(deep));
  EXPECT_EQ(0, Blob_clone(nullptr, unbound, 0));
  Blob_free(unbound);
  Blob_free(deep);
}

TEST(Blob, FilesRoundTripAndEmptyFilesKeepTheOldData) {
  std::string path = tempPath("blob.bin"), empty = tempPath("blob-empty.bin");
  std::string big(10000, 'x');
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>('a' + i % 26);
  Blob* blob = blobWith(big.c_str());
  ASSERT_EQ(1, Blob_writeBlobFile(blob, path.c_str()));
  Blob* back = Blob_new();
  ASSERT_EQ(1, Blob_readBlobFile(back, path.c_str()));
  EXPECT_EQ(10000u, back->size);
  EXPECT_EQ(big, textOf(back));

  Blob* unbound = Blob_new();
  ASSERT_EQ(1, Blob_writeBlobFile(unbound, empty.c_str()));
  EXPECT_EQ(0, Blob_readBlobFile(back, empty.c_str()));
  EXPECT_EQ(big, textOf(back));
  EXPECT_EQ(0, Blob_readBlobFile(back, tempPath("no-such-blob.bin").c_str()));
  Blob bad{BLOB_BOUND, 0, 4, 4, nullptr};
  EXPECT_EQ(0, Blob_writeBlobFile(&bad, path.c_str()));
  Blob_free(unbound);
  Blob_free(back);
  Blob_free(blob);
  DeleteFileA(path.c_str());
  DeleteFileA(empty.c_str());
}

TEST(Blob, StreamSaveAndLoad) {
  BIOSTRUCT* s = nullptr;
  BIOMEMSOURCE none{nullptr};
  ASSERT_EQ(0, bioOpen(0, &none, &s, BIO_WRITE | BIO_SRC_MEMORY));
  std::string big(9000, 'q');
  big[8999] = 'z';
  Blob* blob = blobWith(big.c_str());
  Blob* unbound = Blob_new();
  EXPECT_EQ(0, blobSave(unbound, s));
  EXPECT_EQ(0, bioGetPosition(s));
  ASSERT_EQ(0, blobSave(blob, s));
  HGLOBAL memory = nullptr;
  ASSERT_EQ(0, bioClose(s, &memory));

  BIOMEMSOURCE src{memory};
  ASSERT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
  s->sourceSize = 9000;
  Blob* loaded = nullptr;
  ASSERT_EQ(0, blobLoad(s, 9000, &loaded));
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(big, textOf(loaded));
  Blob* more = reinterpret_cast<Blob*>(1);
  EXPECT_EQ(BIOERR_READ, blobLoad(s, 1, &more));  // nothing left
  EXPECT_EQ(nullptr, more);
  bioClose(s, nullptr);
  GlobalFree(memory);

  Blob* empty = nullptr;
  ASSERT_EQ(0, blobLoad(nullptr, 5, &empty));
  EXPECT_TRUE(Blob_blank(empty));
  Blob_free(empty);
  Blob_free(loaded);
  Blob_free(unbound);
  Blob_free(blob);
}

}  // namespace blob_test
