// The update server's version document; only TVersionError may come out.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "update/uVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::TVersionInfo info;
  try {
    tavro::ReadVersionDocument(fuzz::Bytes(data, size), info);
  } catch (const tavro::TVersionError&) {
  }
  tavro::IsNewerVersion(info.CurrentVersion, tavro::InstalledVersion());
  tavro::VersionNumber(info.CurrentVersion);
  return 0;
}
