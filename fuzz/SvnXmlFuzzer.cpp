// The XML of "svn info --xml" and "svn status --xml --verbose", each text given to both
// readers and to the time-stamp reader; only ESvnError may come out.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "vcs/uRepositoryInfo.h"
#include "vcs/uSvnCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::Bytes(data, size);
  try {
    tavro::TWorkingCopyState state;
    tavro::AddSvnStatus(text, state);
  } catch (const tavro::ESvnError&) {
  }
  try {
    tavro::UrlFromSvnInfo(text);
  } catch (const tavro::ESvnError&) {
  }
  tavro::SvnDateToLocal(text);
  return 0;
}
