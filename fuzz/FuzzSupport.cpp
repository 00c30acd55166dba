/*
 * Makes one temporary folder per fuzzing process on the first call to ScratchFolder, and writes
 * each input into a file there. A function-local static owns the folder and deletes it, with all
 * its contents, when the process ends normally.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzz {

namespace {

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-fuzz-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX of the pattern in place, so the string becomes the
    // folder's path. The process aborts on failure because no target could run without the folder.
    if (!mkdtemp(pattern.data())) {
      std::perror("cannot create the fuzzer's scratch folder");
      std::abort();
    }
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    // Removal errors are ignored so the destructor cannot throw during process exit.
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path();
}

void WriteInputFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is checked only after close, so a failed flush at close is caught along with a
  // failed write.
  if (!out) {
    std::fprintf(stderr, "cannot write the fuzz input to %s\n", file.c_str());
    std::abort();
  }
}

}  // namespace fuzz
