// The Access stand-in's reader of design-object text (what LoadFromText takes); only
// DesignTextError may come out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "standins/access/app/DesignText.h"

namespace {

using namespace standin;

// Reads `text` as `kind`; a text that reads is kept in its canonical form, which must read
// again as the same kind.
void ReadAs(DesignKind kind, std::string_view text) {
  std::string canonical;
  try {
    ParseDesignText(kind, text);
    canonical = CanonicalDesignText(kind, text);
  } catch (const DesignTextError&) {
    return;
  }
  try {
    ParseDesignText(kind, canonical);
  } catch (const DesignTextError& e) {
    std::fprintf(stderr, "the kept text of a %s does not read again: %s\n",
                 std::string(DesignKindName(kind)).c_str(), e.what());
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr DesignKind kKinds[] = {
      DesignKind::Query,  DesignKind::Form,           DesignKind::Report,    DesignKind::Macro,
      DesignKind::Module, DesignKind::DataAccessPage, DesignKind::DataMacro,
  };
  const auto text = fuzz::Bytes(data, size);
  // The kind the text looks like, else every kind in turn (each must refuse it cleanly).
  if (const auto detected = DetectDesignKind(text)) {
    ReadAs(*detected, text);
  } else {
    for (const DesignKind kind : kKinds) ReadAs(kind, text);
  }
  return 0;
}
