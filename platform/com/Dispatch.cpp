/*
 * Implements the member table behind late-bound calls and the caller side that reaches a member by
 * name. CallByName resolves the member and its parameter names through GetIDsOfNames, packs the
 * values into DispParams in the last-first wire order, and calls Invoke. DispatchTable::Invoke
 * picks a handler by the flags, turns the wire order back into natural order as pointers into
 * params.args, fills omitted optionals with Missing, and passes them to the handler as
 * DispatchArgs. Handler exceptions come back as HRESULTs with ExcepInfo filled, and CallByName
 * turns a failed HRESULT back into a ComError.
 */
#include "platform/com/Dispatch.h"

#include <algorithm>
#include <stdexcept>

namespace com {

namespace {

// ASCII-only folding, used for every name key, so byName_ lookups and parameter matching ignore
// case; bytes outside A to Z, including non-ASCII ones, pass through unchanged, and the unsigned
// char parameter keeps high bytes from being compared as negative values.
std::string LowerCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return result;
}

// One shared Missing value with static lifetime, so operator[] can return a reference for an index
// past the end without it dangling.
const Variant& MissingValue() {
  static const Variant missing = Variant::Missing();
  return missing;
}

// Fills `error` (when given) and returns `code`.
HRESULT Fail(ExcepInfo* error, HRESULT code, std::string_view member, std::string description,
             HRESULT scode = S_OK) {
  if (error) {
    error->source = std::string(member);
    error->description = std::move(description);
    // A failing scode from the handler's own error wins; otherwise scode repeats the returned
    // code, e.g. Fail(e, DISP_E_EXCEPTION, n, d, E_FAIL) stores E_FAIL, while Fail(e,
    // DISP_E_BADPARAMCOUNT, n, d) stores DISP_E_BADPARAMCOUNT.
    error->scode = Failed(scode) ? scode : code;
  }
  return code;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const Variant& DispatchArgs::operator[](std::size_t index) const {
  // A slot holding the Missing marker and an index past size() both read as Missing, so a handler
  // can probe optional arguments without checking size() first.
  return index < args_.size() ? *args_[index] : MissingValue();
}

bool DispatchArgs::has(std::size_t index) const {
  return index < args_.size() && !args_[index]->isMissing();
}

// Shared by every typed getter. A missing argument throws DISP_E_PARAMNOTOPTIONAL, and a ComError
// from the conversion is rethrown as ArgumentError with its code kept and the 1-based argument
// number and member name added; Invoke then returns that code instead of DISP_E_EXCEPTION.
template <class F>
auto DispatchArgs::Convert(std::size_t index, F&& convert) const {
  const Variant& value = (*this)[index];
  if (value.isMissing()) {
    throw ArgumentError(
        DISP_E_PARAMNOTOPTIONAL, index,
        "argument " + std::to_string(index + 1) + " of '" + std::string(member_) + "' is missing");
  }
  try {
    return convert(value);
  } catch (const ComError& e) {
    throw ArgumentError(e.code(), index,
                        "argument " + std::to_string(index + 1) + " of '" + std::string(member_) +
                            "': " + e.what());
  }
}

std::string DispatchArgs::String(std::size_t index) const {
  return Convert(index, [](const Variant& v) { return v.toString(); });
}
std::int32_t DispatchArgs::Int32(std::size_t index) const {
  return Convert(index, [](const Variant& v) { return v.toInt32(); });
}
std::int64_t DispatchArgs::Int64(std::size_t index) const {
  return Convert(index, [](const Variant& v) { return v.toInt64(); });
}
double DispatchArgs::Double(std::size_t index) const {
  return Convert(index, [](const Variant& v) { return v.toDouble(); });
}
bool DispatchArgs::Bool(std::size_t index) const {
  return Convert(index, [](const Variant& v) { return v.toBool(); });
}
DateTime DispatchArgs::Date(std::size_t index) const {
  return Convert(index, [](const Variant& v) { return v.toDate(); });
}
ComPtr<IDispatch> DispatchArgs::Dispatch(std::size_t index) const {
  return Convert(index, [](const Variant& v) { return v.toDispatch(); });
}

// Writes through the stored pointer, so a value set on a given argument lands in the caller's
// params.args; an index at or past size() throws DISP_E_BADPARAMCOUNT.
void DispatchArgs::Set(std::size_t index, Variant value) const {
  if (index >= args_.size()) {
    throw ArgumentError(DISP_E_BADPARAMCOUNT, index,
                        "'" + std::string(member_) + "' has no argument " +
                            std::to_string(index + 1) + " to assign");
  }
  *args_[index] = std::move(value);
}

// ---------------------------------------------------------------------------------------------

DISPID DispatchTable::Add(DispatchMember member) {
  // All checks run before anything is stored, so a rejected member leaves the table unchanged.
  if (member.name.empty()) throw std::invalid_argument("a dispatch member needs a name");
  if (!member.method && !member.get && !member.put) {
    throw std::invalid_argument("dispatch member '" + member.name + "' has no handler");
  }
  // required counts leading parameters, e.g. params {"a", "b"} with required 3 is rejected because
  // Invoke would then read params[2].
  if (member.required && *member.required > member.params.size()) {
    throw std::invalid_argument("dispatch member '" + member.name +
                                "' requires more arguments than it has parameters");
  }
  std::string key = LowerCase(member.name);
  if (byName_.contains(key)) {
    throw std::invalid_argument("dispatch member '" + member.name + "' is defined twice");
  }
  // Automatic ids start at nextId_ and skip taken ones: with an explicit dispid 1 already added,
  // the next automatic member gets 2. An explicit dispid that collides with an earlier automatic
  // one is rejected.
  if (member.dispid == DISPID_UNKNOWN) {
    while (byId_.contains(nextId_)) ++nextId_;
    member.dispid = nextId_++;
  } else if (byId_.contains(member.dispid)) {
    throw std::invalid_argument("dispatch id " + std::to_string(member.dispid) + " of '" +
                                member.name + "' is already taken");
  }
  const DISPID id = member.dispid;
  // Both maps store the index the member is about to take in members_, which keeps them in step
  // with the push_back below.
  byName_.emplace(std::move(key), members_.size());
  byId_.emplace(id, members_.size());
  members_.push_back(std::move(member));
  return id;
}

// The pointer points into members_, which a later Add can reallocate; hold it only while no member
// is added.
const DispatchMember* DispatchTable::Find(DISPID dispid) const {
  const auto it = byId_.find(dispid);
  return it == byId_.end() ? nullptr : &members_[it->second];
}

const DispatchMember* DispatchTable::Find(std::string_view name) const {
  const auto it = byName_.find(LowerCase(name));
  return it == byName_.end() ? nullptr : &members_[it->second];
}

HRESULT DispatchTable::GetIDsOfNames(const std::vector<std::string>& names,
                                     std::vector<DISPID>& dispids) const {
  // Every entry starts as DISPID_UNKNOWN so names that fail to resolve stay marked and a caller
  // such as CallByName can list them; an empty request returns E_INVALIDARG.
  dispids.assign(names.size(), DISPID_UNKNOWN);
  if (names.empty()) return E_INVALIDARG;
  const DispatchMember* member = Find(names.front());
  // An unknown member leaves every parameter entry unknown as well.
  if (!member) return DISP_E_UNKNOWNNAME;
  dispids[0] = member->dispid;
  bool allKnown = true;
  for (std::size_t i = 1; i < names.size(); ++i) {
    const std::string wanted = LowerCase(names[i]);
    const auto it = std::find_if(member->params.begin(), member->params.end(),
                                 [&](const std::string& p) { return LowerCase(p) == wanted; });
    if (it == member->params.end()) {
      allKnown = false;
    } else {
      // A parameter's dispid is its position in params, the same number Invoke uses to place a
      // named argument; with params {"amount", "note"}, "NOTE" maps to 1.
      dispids[i] = static_cast<DISPID>(it - member->params.begin());
    }
  }
  return allKnown ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT DispatchTable::Invoke(DISPID dispid, DispatchFlags flags, DispParams& params,
                              Variant* result, ExcepInfo* error) const {
  const DispatchMember* member = Find(dispid);
  if (!member) {
    return Fail(error, DISP_E_MEMBERNOTFOUND, "",
                "no member with dispatch id " + std::to_string(dispid));
  }
  const std::string& name = member->name;
  const bool isPut =
      HasFlag(flags, DispatchFlags::PropertyPut) || HasFlag(flags, DispatchFlags::PropertyPutRef);
  const DispatchHandler* handler = nullptr;
  // A put runs only the put handler; a get falls back to method when there is no getter. With
  // Method | PropertyGet on a member that has both, method is chosen.
  if (isPut) {
    handler = member->put ? &member->put : nullptr;
  } else if (HasFlag(flags, DispatchFlags::Method) && member->method) {
    handler = &member->method;
  } else if (HasFlag(flags, DispatchFlags::PropertyGet)) {
    handler = member->get ? &member->get : (member->method ? &member->method : nullptr);
  }
  if (!handler) {
    return Fail(error, DISP_E_MEMBERNOTFOUND, name,
                "'" + name + "' cannot be invoked this way (flags " +
                    std::to_string(static_cast<unsigned>(flags)) + ")");
  }
  if (params.namedArgs.size() > params.args.size()) {
    return Fail(error, E_INVALIDARG, name, "more named arguments than arguments");
  }

  // Natural order: position i of the positional arguments is args[size - 1 - i].
  const std::size_t named = params.namedArgs.size();
  // Example: params {"a", "b", "c"} called as f(a, b, c:=x) arrives as args [x, b, a] with
  // namedArgs [2]; positional is 2, and the loops below build natural [a, b, x].
  const std::size_t positional = params.args.size() - named;
  Variant* putValue = nullptr;
  if (isPut) {
    const auto it = std::find(params.namedArgs.begin(), params.namedArgs.end(), DISPID_PROPERTYPUT);
    if (it == params.namedArgs.end()) {
      return Fail(
          error, DISP_E_PARAMNOTOPTIONAL, name,
          "setting '" + name + "' needs the value as the named argument DISPID_PROPERTYPUT");
    }
    // The value sits at the same index in args as its dispid in namedArgs; it is kept out of the
    // natural order and appended last.
    putValue = &params.args[static_cast<std::size_t>(it - params.namedArgs.begin())];
  }
  if (positional > member->params.size() && !member->variadic) {
    return Fail(error, DISP_E_BADPARAMCOUNT, name,
                "'" + name + "' takes at most " + std::to_string(member->params.size()) +
                    " arguments, got " + std::to_string(positional));
  }
  // slots covers every declared parameter even when fewer are given, plus any extra variadic
  // positionals.
  const std::size_t slots = std::max(positional, member->params.size());
  std::vector<Variant*> natural(slots, nullptr);
  for (std::size_t i = 0; i < positional; ++i)
    natural[i] = &params.args[params.args.size() - 1 - i];
  for (std::size_t j = 0; j < named; ++j) {
    // The put value was already taken, so DISPID_PROPERTYPUT is not treated as a parameter id.
    if (&params.args[j] == putValue) continue;
    const DISPID id = params.namedArgs[j];
    if (id < 0 || static_cast<std::size_t>(id) >= member->params.size()) {
      return Fail(error, DISP_E_PARAMNOTFOUND, name,
                  "'" + name + "' has no parameter with id " + std::to_string(id));
    }
    // This also catches a named argument that targets a slot already filled by a positional one.
    if (natural[static_cast<std::size_t>(id)]) {
      return Fail(error, DISP_E_PARAMNOTFOUND, name,
                  "parameter '" + member->params[static_cast<std::size_t>(id)] + "' of '" + name +
                      "' is given twice");
    }
    natural[static_cast<std::size_t>(id)] = &params.args[j];
  }
  // Without required, every declared parameter must be present.
  const std::size_t required = member->required.value_or(member->params.size());
  for (std::size_t i = 0; i < required; ++i) {
    if (!natural[i]) {
      return Fail(error, DISP_E_BADPARAMCOUNT, name,
                  "'" + name + "' needs argument " + std::to_string(i + 1) + " (" +
                      member->params[i] + ")");
    }
    // An argument passed explicitly as Missing counts as not given when it is required.
    if (natural[i]->isMissing()) {
      return Fail(error, DISP_E_PARAMNOTOPTIONAL, name,
                  "argument " + std::to_string(i + 1) + " (" + member->params[i] + ") of '" + name +
                      "' is not optional");
    }
  }
  // Omitted optional arguments are passed as Missing.
  std::vector<Variant> omitted(slots, Variant::Missing());
  // The handler gets pointers into omitted and params.args, which live only until Invoke returns,
  // so DispatchArgs must not be kept past the call.
  for (std::size_t i = 0; i < slots; ++i) {
    if (!natural[i]) natural[i] = &omitted[i];
  }
  // Trailing omitted optionals are dropped so that size() counts what was given.
  while (!natural.empty() && natural.back() == &omitted[natural.size() - 1]) natural.pop_back();
  // The put value is appended after the trailing optionals are dropped, so a put handler reads it
  // at size() - 1; e.g. params {"index"} with no index given yields a single argument, the value,
  // at 0.
  if (putValue) natural.push_back(putValue);

  try {
    Variant value = (*handler)(DispatchArgs(name, std::move(natural)));
    // A put discards the handler's return value and leaves result untouched.
    if (result && !isPut) *result = std::move(value);
    return S_OK;
  } catch (const ArgumentError& e) {
    return Fail(error, e.code(), name, e.what());
  } catch (const ComError& e) {
    // Other failures return DISP_E_EXCEPTION with the cause in error->scode: the ComError's own
    // code, E_FAIL for a standard exception, E_UNEXPECTED for anything else.
    return Fail(error, DISP_E_EXCEPTION, name, e.what(), e.code());
  } catch (const std::exception& e) {
    return Fail(error, DISP_E_EXCEPTION, name, e.what(), E_FAIL);
  } catch (...) {
    return Fail(error, DISP_E_EXCEPTION, name, "'" + name + "' raised an unknown exception",
                E_UNEXPECTED);
  }
}

// ---------------------------------------------------------------------------------------------

Variant CallByName(IDispatch& target, std::string_view member, DispatchFlags flags,
                   std::vector<Variant> args, std::vector<NamedArg> named) {
  const std::string name(member);
  std::vector<std::string> names;
  names.reserve(1 + named.size());
  // names[0] is the member and the named arguments follow in the order given, so dispids[i + 1]
  // belongs to named[i].
  names.push_back(name);
  for (const auto& arg : named) names.push_back(arg.name);
  std::vector<DISPID> dispids;
  const HRESULT lookup = target.GetIDsOfNames(names, dispids);
  if (Failed(lookup)) {
    std::string unknown;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The bound check covers a target that fills fewer dispids than names.
      if (i >= dispids.size() || dispids[i] == DISPID_UNKNOWN) {
        unknown += (unknown.empty() ? "'" : ", '") + names[i] + "'";
      }
    }
    throw ComError(lookup, "Calling '" + name + "' failed: " + HResultName(lookup) +
                               (unknown.empty() ? "" : " (unknown name " + unknown + ")"));
  }

  const bool isPut =
      HasFlag(flags, DispatchFlags::PropertyPut) || HasFlag(flags, DispatchFlags::PropertyPutRef);
  // The property value is taken from the end of args, so a put with no arguments has nothing to
  // set.
  if (isPut && args.empty()) {
    throw ComError(DISP_E_BADPARAMCOUNT, "Setting '" + name + "' failed: no value given");
  }
  DispParams params;
  params.args.reserve(args.size() + named.size());
  // Wire order puts the property value first under DISPID_PROPERTYPUT, then the named arguments,
  // then the positionals reversed; a put of Item with args {1, "v"} sends args ["v", 1] and
  // namedArgs [DISPID_PROPERTYPUT].
  if (isPut) {
    params.args.push_back(std::move(args.back()));
    params.namedArgs.push_back(DISPID_PROPERTYPUT);
    args.pop_back();
  }
  for (std::size_t i = 0; i < named.size(); ++i) {
    params.args.push_back(std::move(named[i].value));
    params.namedArgs.push_back(dispids[i + 1]);
  }
  for (auto it = args.rbegin(); it != args.rend(); ++it) params.args.push_back(std::move(*it));

  Variant result;
  ExcepInfo error;
  const HRESULT hr = target.Invoke(dispids[0], flags, params, &result, &error);
  if (Failed(hr)) {
    // When the member raised its own error, the thrown code is that scode, while the message still
    // names DISP_E_EXCEPTION and adds the member's description.
    const HRESULT code = hr == DISP_E_EXCEPTION && Failed(error.scode) ? error.scode : hr;
    std::string message =
        (isPut ? "Setting '" : "Calling '") + name + "' failed: " + HResultName(hr);
    if (!error.description.empty()) message += ": " + error.description;
    throw ComError(code, message);
  }
  return result;
}

}  // namespace com
