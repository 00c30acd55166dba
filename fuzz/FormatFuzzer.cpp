// Format with a pattern from the input and one argument of every kind, so that each
// directive finds a fitting and a mismatching argument. Only FormatError may come out.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/format/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::FormatArg args[] = {
      platform::FormatArg(42),
      platform::FormatArg(-7),
      platform::FormatArg(12345.0),
      platform::FormatArg(std::string("Kunden ä")),
      platform::FormatArg(true),
      platform::FormatArg(std::numeric_limits<std::int64_t>::min()),
      platform::FormatArg(std::numeric_limits<std::uint64_t>::max()),
      platform::FormatArg(-1.5e300),
      platform::FormatArg(std::numeric_limits<double>::quiet_NaN()),
      platform::FormatArg('x'),
      platform::FormatArg(static_cast<const void*>(data)),
      platform::FormatArg(std::numeric_limits<std::int32_t>::min()),
  };
  try {
    platform::FormatList(fuzz::Bytes(data, size), args);
  } catch (const platform::FormatError&) {
  }
  return 0;
}
