/*
 * Maps result codes to text and to exceptions. HResultName looks a code up in a fixed table of
 * named codes and falls back to hex, and ThrowIfFailed uses it to build the message of the
 * ComError it throws for a failing code.
 */
#include "platform/com/HResult.h"

#include <array>
#include <cstdio>
#include <utility>

namespace com {

namespace {

struct NamedCode {
  HRESULT code;
  const char* name;
};

// A linear table searched in order, so the first entry with a given value supplies its name.
constexpr std::array kNames{
    NamedCode{S_OK, "S_OK"},
    NamedCode{S_FALSE, "S_FALSE"},
    NamedCode{E_NOTIMPL, "E_NOTIMPL"},
    NamedCode{E_NOINTERFACE, "E_NOINTERFACE"},
    NamedCode{E_POINTER, "E_POINTER"},
    NamedCode{E_ABORT, "E_ABORT"},
    NamedCode{E_FAIL, "E_FAIL"},
    NamedCode{E_UNEXPECTED, "E_UNEXPECTED"},
    NamedCode{E_ACCESSDENIED, "E_ACCESSDENIED"},
    NamedCode{E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    NamedCode{E_INVALIDARG, "E_INVALIDARG"},
    NamedCode{DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
    NamedCode{DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
    NamedCode{DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
    NamedCode{DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
    NamedCode{DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
    NamedCode{DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
    NamedCode{DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
    NamedCode{DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
    NamedCode{DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
    NamedCode{DISP_E_BADINDEX, "DISP_E_BADINDEX"},
    NamedCode{DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
    NamedCode{DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL"},
    NamedCode{CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    NamedCode{CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    NamedCode{CONNECT_E_NOCONNECTION, "CONNECT_E_NOCONNECTION"},
    NamedCode{CONNECT_E_ADVISELIMIT, "CONNECT_E_ADVISELIMIT"},
    NamedCode{CONNECT_E_CANNOTCONNECT, "CONNECT_E_CANNOTCONNECT"},
    NamedCode{REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    NamedCode{E_MODULE_NOT_FOUND, "E_MODULE_NOT_FOUND"},
    NamedCode{E_PROC_NOT_FOUND, "E_PROC_NOT_FOUND"},
};

}  // namespace

std::string HResultName(HRESULT hr) {
  for (const auto& entry : kNames) {
    if (entry.code == hr) return entry.name;
  }
  // Ten characters for 0x plus eight hex digits, and the NUL, fit in 16; e.g. an unlisted
  // 0x80070002 prints as "0x80070002".
  std::array<char, 16> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "0x%08X", static_cast<std::uint32_t>(hr));
  return buffer.data();
}

// Only negative codes throw, so S_FALSE passes; a failure yields messages like "Open failed:
// E_ACCESSDENIED".
void ThrowIfFailed(HRESULT hr, const std::string& what) {
  if (Failed(hr)) throw ComError(hr, what + " failed: " + HResultName(hr));
}

}  // namespace com
