#pragma once
// Helpers of the format tests: files as bytes and the golden files of the formats.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace enginetest {

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The bytes of the golden file `name` of the formats; with TAVRO_UPDATE_GOLDEN set, `actual`
// is first written there (to renew the files after a deliberate change).
inline std::string FormatGolden(const std::string& name, const std::string& actual) {
  const std::filesystem::path file =
      std::filesystem::path(TAVRO_SOURCE_DIR) / "tests" / "engine" / "golden" / "formats" / name;
  if (std::getenv("TAVRO_UPDATE_GOLDEN") != nullptr) WriteBytes(file, actual);
  return ReadBytes(file);
}

}  // namespace enginetest
