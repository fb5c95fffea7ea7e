// The compiled-module loader over module files from outside: the input is a whole module file.
// It is loaded, its names, document chunks and blocks are read, and it is bound (the byte-code
// checker passes or refuses its code); no outside library is loaded. A module that binds is run
// in a child with a time limit (its initialiser, every method, its finaliser): it may fail, but
// never reach outside its areas or change its code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "kelexec/module.h"
#include "kelexec_child.h"

namespace {
// Outside procedures are never found, so binding never loads a library.
void* noProcedure(const char*, const char*, int*) { return nullptr; }

const std::string& scratchFile() {
  static const std::string path = [] {
    const char* home = std::getenv("VANDREL_HOME");
    return std::string(home && *home ? home : "/tmp") + "/fuzz_kelmodule.ftl";
  }();
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = scratchFile();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  int error = 0;
  kelexec::kelDLLFile* m = kelexec::LoadPDllFile(path.c_str(), &error);
  if (!m) return 0;
  char name[64];
  for (std::uint32_t n = 0; n < 40; ++n) kelexec::LoadPDllString(m, n, name, sizeof name);
  for (std::uint32_t i = 0; i <= m->documentChunkCount() + 1 && i < 8; ++i) m->documentChunkLength(i);
  (void)m->document();
  for (std::uint32_t i = 0; i <= m->importTableCount(); ++i) m->importTable(i);
  m->releaseBlock();
  std::unique_ptr<kelexec::kelBoundModule> bound;
  if (kelexec::kelBindModule(m, 0, noProcedure, bound) == 0 && bound && bound->codeBase && !bound->needsCompile)
    fuzzchild::RunInChild([&] {
      const auto code = [&] { return std::vector<std::uint8_t>(bound->code.data(), bound->code.data() + bound->code.size()); };
      const std::vector<std::uint8_t> before = code();
      const std::uint32_t self[] = {0};
      if (bound->initialiser.entry) kelexec::kelCallMethodGuarded(&bound->initialiser, 0, self, 1);
      for (const kelexec::kelBoundMethod& bm : bound->methods) {
        const std::uint32_t args[2] = {bound->dataBase, 0};
        kelexec::kelCallMethodGuarded(&bm.method, 0, args, 2);
      }
      if (bound->finaliser.entry) kelexec::kelCallMethodGuarded(&bound->finaliser, 0, self, 1);
      if (code() != before) std::abort();  // the checked code was written
    });
  bound.reset();
  m->finishLoading();
  m->release();
  std::vector<std::uint8_t> symbols;
  kelexec::kelLibrarySymbols(path.c_str(), symbols);
  return 0;
}
