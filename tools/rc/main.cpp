// vrrc: compiles resource sources into the resource block of a resource library.
//   vrrc [-I folder]... [-D NAME[=value]]... [--depfile file] -o output source.rc
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "rc_compiler.h"

namespace {

// Reads the command line, compiles one source with CompileFile, lays the resources out with
// BuildBlock and writes the result to disk. The block goes to a temporary file that is renamed
// over the output, and the dependency file follows once that rename has succeeded. Wrong usage
// exits with 2, a failed compile or write with 1, success with 0.
void Usage() {
  std::fprintf(stderr, "usage: vrrc [-I folder]... [-D NAME[=value]]... [--depfile file] -o output source.rc\n");
}

std::string DepEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

bool WriteAll(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffered bytes, so a disk that fills up at this point still shows in the
  // stream state tested next.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  vrrc::Options options;
  std::string output, depfile, input;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the value from the same argument or the one after it: "-Iinc" gives "inc", while "-I"
    // "inc" gives "inc" and moves i past it.
    auto value = [&](const char* flag) -> std::string {
      if (a.size() > std::strlen(flag)) return a.substr(std::strlen(flag));
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vrrc: %s needs a value\n", flag);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a.rfind("-I", 0) == 0) {
      options.includeDirs.push_back(value("-I"));
    } else if (a.rfind("-D", 0) == 0) {
      std::string d = value("-D");
      size_t eq = d.find('=');
      // Splits at the first '=': "A=b=c" defines A as "b=c", "A=" defines it as empty, and plain
      // "A" as "1".
      options.defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
    } else if (a == "-o") {
      output = value("-o");
    } else if (a == "--depfile") {
      depfile = value("--depfile");
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "vrrc: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    } else if (input.empty()) {
      input = a;
    } else {
      Usage();
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    Usage();
    return 2;
  }

  std::error_code ec;
  try {
    vrrc::Compilation c = vrrc::CompileFile(input, options);
    std::vector<uint8_t> block = vrrc::BuildBlock(c.resources);
    std::string temp = output + ".tmp";
    if (!WriteAll(temp, block.data(), block.size())) {
      std::filesystem::remove(temp, ec);
      std::fprintf(stderr, "vrrc: cannot write %s\n", output.c_str());
      std::filesystem::remove(output, ec);
      return 1;
    }
    std::filesystem::rename(temp, output, ec);
    if (ec) {
      std::filesystem::remove(temp, ec);
      std::fprintf(stderr, "vrrc: cannot write %s\n", output.c_str());
      return 1;
    }
    if (!depfile.empty()) {
      std::string text = DepEscape(output) + ":";
      // One dependency a line, joined by backslash continuations into a single rule.
      for (const std::string& d : c.dependencies) text += " \\\n  " + DepEscape(d);
      text += "\n";
      if (!WriteAll(depfile, text.data(), text.size())) {
        std::fprintf(stderr, "vrrc: cannot write %s\n", depfile.c_str());
        return 1;
      }
    }
  } catch (const vrrc::Error& e) {
    std::fprintf(stderr, "%s:%d: error: %s\n", e.file().c_str(), e.line(), e.message().c_str());
    // A failed compile leaves no output behind, not even an older one.
    std::filesystem::remove(output, ec);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrrc: %s\n", e.what());
    std::filesystem::remove(output, ec);
    return 1;
  }
  return 0;
}
