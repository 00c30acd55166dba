#pragma once
// Late-bound calls: IDispatch, a member-table implementation of it, and helpers that call a
// member by name with the arguments in their natural order.
//
// On the wire, as in automation, DispParams holds the arguments last-first, and the named
// arguments come first: args[0 .. namedArgs.size()) belong to the dispids in namedArgs, the
// rest are the positional arguments in reverse order. A property put passes its value as the
// named argument DISPID_PROPERTYPUT.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace com {

using DISPID = std::int32_t;
inline constexpr DISPID DISPID_VALUE = 0;  // the default member
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// How a member is invoked; Method | PropertyGet is what `x = obj.Member` sends.
enum class DispatchFlags : std::uint16_t {
  Method = 1,
  PropertyGet = 2,
  PropertyPut = 4,
  PropertyPutRef = 8,
};
constexpr DispatchFlags operator|(DispatchFlags a, DispatchFlags b) {
  return static_cast<DispatchFlags>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr bool HasFlag(DispatchFlags set, DispatchFlags flag) {
  return (static_cast<std::uint16_t>(set) & static_cast<std::uint16_t>(flag)) != 0;
}

struct DispParams {
  std::vector<Variant> args;      // last argument first; the named arguments at the front
  std::vector<DISPID> namedArgs;  // the dispids of args[0 .. namedArgs.size())
};

// What a failed call reports with DISP_E_EXCEPTION (and, as a courtesy, with other failures).
struct ExcepInfo {
  std::uint16_t code = 0;
  std::string source;
  std::string description;
  HRESULT scode = S_OK;
};

class IDispatch : public IUnknown {
 public:
  static constexpr const char* kIid = "{00020400-0000-0000-C000-000000000046}";

  // names[0] is a member, names[1..] names of its parameters (for named arguments). Fills one
  // dispid per name, DISPID_UNKNOWN for an unknown one, and then returns DISP_E_UNKNOWNNAME.
  // Names compare case-insensitively.
  virtual HRESULT GetIDsOfNames(const std::vector<std::string>& names,
                                std::vector<DISPID>& dispids) = 0;
  // Calls a member. The callee may assign to params.args (by-reference arguments); `result`
  // and `error` may be null.
  virtual HRESULT Invoke(DISPID dispid, DispatchFlags flags, DispParams& params, Variant* result,
                         ExcepInfo* error) = 0;

 protected:
  ~IDispatch() = default;
};

// A failure with one argument of a call (it does not convert, or it is missing); the member
// table turns it into the HRESULT `code()` instead of DISP_E_EXCEPTION.
class ArgumentError : public ComError {
 public:
  ArgumentError(HRESULT code, std::size_t index, const std::string& message)
      : ComError(code, message), index_(index) {}
  std::size_t index() const { return index_; }

 private:
  std::size_t index_;
};

// The arguments of one call in their natural order (first argument at index 0).
class DispatchArgs {
 public:
  DispatchArgs(std::string_view member, std::vector<Variant*> args)
      : member_(member), args_(std::move(args)) {}

  std::size_t size() const { return args_.size(); }
  // The argument; Missing for an omitted one or an index past the end.
  const Variant& operator[](std::size_t index) const;
  // Given and not the Missing marker.
  bool has(std::size_t index) const;

  // The argument converted; a value that does not convert throws ArgumentError
  // (DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW) naming the argument and the member.
  std::string String(std::size_t index) const;
  std::int32_t Int32(std::size_t index) const;
  std::int64_t Int64(std::size_t index) const;
  double Double(std::size_t index) const;
  bool Bool(std::size_t index) const;
  DateTime Date(std::size_t index) const;
  ComPtr<IDispatch> Dispatch(std::size_t index) const;

  // Assigns a by-reference argument; the caller sees the new value.
  void Set(std::size_t index, Variant value) const;

 private:
  template <class F>
  auto Convert(std::size_t index, F&& convert) const;

  std::string_view member_;
  std::vector<Variant*> args_;
};

// A member's implementation; returns the result (Empty for none).
using DispatchHandler = std::function<Variant(const DispatchArgs&)>;

// One member of a dispatch table. Give at least one of method, get and put.
struct DispatchMember {
  std::string name;
  DISPID dispid = DISPID_UNKNOWN;            // DISPID_UNKNOWN: the next free number from 1
  std::vector<std::string> params = {};      // parameter names, for named arguments
  std::optional<std::size_t> required = {};  // leading params that must be given; default all
  bool variadic = false;                     // further positional arguments are accepted
  DispatchHandler method = {};               // Method (and PropertyGet when there is no getter)
  DispatchHandler get = {};                  // PropertyGet
  DispatchHandler put = {};  // PropertyPut / PropertyPutRef; the value is the last argument
};

// Members by name and dispid, and the automation rules of GetIDsOfNames and Invoke over them.
class DispatchTable {
 public:
  // Adds a member and returns its dispid; throws std::invalid_argument for a member without a
  // handler or whose name or dispid is already taken.
  DISPID Add(DispatchMember member);

  HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>& dispids) const;
  HRESULT Invoke(DISPID dispid, DispatchFlags flags, DispParams& params, Variant* result,
                 ExcepInfo* error) const;

  const DispatchMember* Find(DISPID dispid) const;
  const DispatchMember* Find(std::string_view name) const;

 private:
  std::vector<DispatchMember> members_;
  std::unordered_map<std::string, std::size_t> byName_;  // lower-case name -> index
  std::unordered_map<DISPID, std::size_t> byId_;
  DISPID nextId_ = 1;
};

// Implementation base for classes that expose members by name. The first interface must be
// IDispatch or derive from it; further event or dispinterface ids can be answered with it:
//
//   class Counter : public com::DispatchImpl<com::IDispatch> {
//   public:
//     Counter() {
//       AddMember({.name = "Add", .params = {"amount"},
//                  .method = [this](const com::DispatchArgs& a) { return total_ += a.Int32(0); }});
//     }
//   };
template <class... Interfaces>
class DispatchImpl : public Object<Interfaces...> {
  using Primary = typename detail::FirstType<Interfaces...>::type;
  static_assert(std::is_base_of_v<IDispatch, Primary>,
                "the first interface of DispatchImpl must be IDispatch or derive from it");

 public:
  HRESULT GetIDsOfNames(const std::vector<std::string>& names,
                        std::vector<DISPID>& dispids) override {
    return table_.GetIDsOfNames(names, dispids);
  }
  HRESULT Invoke(DISPID dispid, DispatchFlags flags, DispParams& params, Variant* result,
                 ExcepInfo* error) override {
    return table_.Invoke(dispid, flags, params, result, error);
  }

 protected:
  DISPID AddMember(DispatchMember member) { return table_.Add(std::move(member)); }
  // QueryInterface for `iid` answers this object's IDispatch (a sink's event interface).
  void AnswerAsDispatch(const IID& iid) { dispatchIids_.push_back(iid); }
  const DispatchTable& table() const { return table_; }

  void* QueryExtra(const IID& iid) override {
    if (iid == IidOf<IDispatch>()) return AsDispatch();
    for (const auto& answered : dispatchIids_) {
      if (answered == iid) return AsDispatch();
    }
    return nullptr;
  }

 private:
  IDispatch* AsDispatch() { return static_cast<IDispatch*>(static_cast<Primary*>(this)); }

  DispatchTable table_;
  std::vector<IID> dispatchIids_;
};

// A named argument of a call by name.
struct NamedArg {
  std::string name;
  Variant value;
};

// Calls `member` of `target` by name with `args` in natural order and `named` arguments by
// parameter name; for a property put the value is the last of `args`. A failure throws
// ComError whose message names the member; its code is the member's own error code when the
// call raised one (DISP_E_EXCEPTION), else the HRESULT of the call.
Variant CallByName(IDispatch& target, std::string_view member, DispatchFlags flags,
                   std::vector<Variant> args = {}, std::vector<NamedArg> named = {});

inline Variant CallMethod(IDispatch& target, std::string_view member,
                          std::vector<Variant> args = {}, std::vector<NamedArg> named = {}) {
  return CallByName(target, member, DispatchFlags::Method, std::move(args), std::move(named));
}
inline Variant GetProperty(IDispatch& target, std::string_view member,
                           std::vector<Variant> index = {}) {
  return CallByName(target, member, DispatchFlags::PropertyGet, std::move(index));
}
inline void PutProperty(IDispatch& target, std::string_view member, Variant value,
                        std::vector<Variant> index = {}) {
  index.push_back(std::move(value));
  CallByName(target, member, DispatchFlags::PropertyPut, std::move(index));
}

}  // namespace com
