/*
 * Creates a unique folder under the system's temporary folder with mkdtemp and removes it
 * recursively on destruction. The two helpers read or write a whole file in binary mode and throw
 * runtime_error when it cannot be opened.
 */
#include "support/TempDir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <cstdlib>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavro-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern holds the created path afterwards.
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("cannot create a temporary folder from " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  // Truncates an existing file, so its content is replaced rather than extended.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out << bytes;
}

}  // namespace testsupport
