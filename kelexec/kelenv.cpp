// The form scripting environment.
#include "kelenv.h"

#include <cstdlib>
#include <cstring>

#include "coresvc/fastmem.h"

kelEnvironment::kelEnvironment(std::uint32_t doc) : document(doc) {}

kelEnvironment::~kelEnvironment() {
  if (dataAddress) kelexec::kelUnmapArea(dataAddress);
  std::free(dataBlock);
  std::free(title);
  for (int i = 0; i < libraryCount; ++i)
    if (libraries[i]) FreeLibrary(libraries[i]);
  std::free(libraries);
}

void kelEnvironment::setDataBlock(void* block, std::uint32_t size) {
  if (dataAddress) kelexec::kelUnmapArea(dataAddress);
  std::free(dataBlock);
  dataBlock = block;
  dataSize = size;
  dataAddress = block ? kelexec::kelMapArea(block, size, true) : 0;
}

void kelEnvironment::setTitle(const char* text) {
  std::free(title);
  title = nullptr;
  if (text && *text) title = strdup(text);
}

void kelEnvironment::addLibrary(HMODULE library) {
  auto* grown = static_cast<HMODULE*>(std::realloc(libraries, sizeof(HMODULE) * std::size_t(libraryCount + 2)));
  if (!grown) {
    FreeLibrary(library);
    return;
  }
  libraries = grown;
  libraries[libraryCount++] = library;
  libraries[libraryCount] = nullptr;
}

namespace kelexec {

int kelIsToolbarInhibited(kelEnvironment* env) { return env ? env->toolbarInhibited : 0; }
void kelSetToolbarInhibited(kelEnvironment* env, int flag) {
  if (env) env->toolbarInhibited = flag;
}

void kelDestroyKelEnv(std::uint32_t document) {
  const kelFormServices* fs = kelGetFormServices();
  if (!fs || !fs->environmentOf) return;
  kelEnvironment* env = fs->environmentOf(document);
  if (!env) return;
  if (fs->setEnvironment) fs->setEnvironment(document, nullptr);
  delete env;
}

}  // namespace kelexec
