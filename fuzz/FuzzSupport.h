#pragma once
// Shared helpers of the fuzz targets: a scratch folder for the run and the input as a file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fuzz {

// A folder of its own for this fuzzing process, removed when the process ends normally.
const std::filesystem::path& ScratchFolder();

// The input as bytes.
inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Writes `bytes` to `file`, replacing it. Aborts when the file cannot be written: the target
// would test nothing.
void WriteInputFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace fuzz
