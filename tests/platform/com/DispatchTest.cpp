/*
 * Tests dispatch with a Calculator whose members are registered by name, optional dispid,
 * parameter names and handlers for method, property get and property put. Callers reach the
 * members in two ways. The CallMethod, GetProperty, PutProperty and CallByName helpers take
 * arguments in natural order and match names case-insensitively. GetIDsOfNames followed by Invoke
 * uses DispParams, which carries positional arguments last-first, with named arguments first, each
 * paired with its parameter's dispid. Invoke reports errors as HRESULTs with an ExcepInfo, and the
 * helpers throw ComError naming the member. The DispatchTable itself refuses clashing or
 * incomplete members when they are added.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/Dispatch.h"

namespace {

using com::DispatchArgs;
using com::DispatchFlags;
using com::DispParams;
using com::Variant;

// A class whose members show argument order, optional and named arguments, properties,
// by-reference arguments and failures.
class Calculator final : public com::DispatchImpl<com::IDispatch> {
 public:
  // A fixed dispid; members registered without one are numbered by the table.
  static constexpr com::DISPID kSubtract = 10;

  Calculator() {
    AddMember({.name = "Subtract",
               .dispid = kSubtract,
               .params = {"Minuend", "Subtrahend"},
               .method = [](const DispatchArgs& a) { return Variant(a.Int32(0) - a.Int32(1)); }});
    // Only Name is required. has tells whether an optional argument was given, and size() is shown
    // in brackets in the result.
    AddMember({.name = "Greet",
               .params = {"Name", "Greeting", "Punctuation"},
               .required = 1,
               .method = [](const DispatchArgs& a) {
                 const std::string greeting = a.has(1) ? a.String(1) : "Hello";
                 const std::string end = a.has(2) ? a.String(2) : ".";
                 return Variant(greeting + " " + a.String(0) + end + " (" +
                                std::to_string(a.size()) + ")");
               }});
    // Caption has only get and put, so invoking it as a method fails, as the "property called"
    // case shows.
    AddMember({.name = "Caption",
               .get = [this](const DispatchArgs&) { return Variant(caption_); },
               .put =
                   [this](const DispatchArgs& a) {
                     caption_ = a.String(0);
                     return Variant();
                   }});
    // An indexed property: the index is argument 0, and a put's value is argument 1. items_.at
    // throws past the end, which Invoke reports as DISP_E_EXCEPTION.
    AddMember({.name = "Item",
               .params = {"Index"},
               .get = [this](const DispatchArgs& a) { return Variant(items_.at(a.Int32(0))); },
               .put =
                   [this](const DispatchArgs& a) {
                     items_.at(a.Int32(0)) = a.String(1);
                     return Variant();
                   }});
    AddMember({.name = "Double", .params = {"Value"}, .method = [](const DispatchArgs& a) {
                 // Writing argument 0 changes the caller's DispParams entry.
                 a.Set(0, Variant(a.Int32(0) * 2));  // by reference
                 return Variant();
               }});
    // The ComError's code and text end up in ExcepInfo's scode and description.
    AddMember({.name = "Fail", .method = [](const DispatchArgs&) -> Variant {
                 throw com::ComError(com::E_ACCESSDENIED, "the ledger is locked");
               }});
    // Accepts any number of arguments. Each is read both as a double and as a string, so "3" adds
    // 3 and 2.5 prints as "2.5".
    AddMember({.name = "Sum", .variadic = true, .method = [](const DispatchArgs& a) {
                 std::string order;
                 double sum = 0;
                 for (std::size_t i = 0; i < a.size(); ++i) {
                   sum += a.Double(i);
                   order += a.String(i) + ";";
                 }
                 // The sum is truncated to int: 1 + 2.5 + 3 = 6.5 prints as 6.
                 return Variant(order + std::to_string(static_cast<int>(sum)));
               }});
    // The default member, read when the object itself is converted to a value.
    AddMember({.name = "Value", .dispid = com::DISPID_VALUE, .get = [](const DispatchArgs&) {
                 return Variant("calculator");
               }});
  }

 private:
  std::string caption_ = "none";
  std::vector<std::string> items_ = {"zero", "one", "two"};
};

TEST(Dispatch, CallsByNameInNaturalOrderAnyCase) {
  auto calc = com::MakeObject<Calculator>();
  EXPECT_EQ(com::CallMethod(*calc, "Subtract", {10, 3}).toInt32(), 7);
  // Name case is ignored and arguments go in declared order, so swapping them flips the sign.
  EXPECT_EQ(com::CallMethod(*calc, "sUBTRACT", {3, 10}).toInt32(), -7);
  EXPECT_EQ(com::CallMethod(*calc, "Sum", {1, 2.5, "3"}).toString(), "1;2.5;3;6");
}

TEST(Dispatch, InvokeTakesArgumentsLastFirst) {
  auto calc = com::MakeObject<Calculator>();
  std::vector<com::DISPID> ids;
  ASSERT_EQ(calc->GetIDsOfNames({"subtract"}, ids), com::S_OK);
  ASSERT_EQ(ids, std::vector<com::DISPID>{Calculator::kSubtract});
  DispParams params{{Variant(3), Variant(10)}, {}};  // Subtract(10, 3)
  Variant result;
  ASSERT_EQ(calc->Invoke(ids[0], DispatchFlags::Method, params, &result, nullptr), com::S_OK);
  EXPECT_EQ(result.toInt32(), 7);

  // Named arguments come first on the wire, each with its parameter's dispid.
  ASSERT_EQ(calc->GetIDsOfNames({"Subtract", "SUBTRAHEND", "minuend"}, ids), com::S_OK);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);
  // Named arguments in wire order pair with the named dispids: 4 goes to Subtrahend and 20 to
  // Minuend, so 20 - 4 = 16.
  DispParams named{{Variant(4), Variant(20)}, {ids[1], ids[2]}};
  ASSERT_EQ(calc->Invoke(ids[0], DispatchFlags::Method, named, &result, nullptr), com::S_OK);
  EXPECT_EQ(result.toInt32(), 16);
}

TEST(Dispatch, NamedAndOptionalArguments) {
  auto calc = com::MakeObject<Calculator>();
  EXPECT_EQ(com::CallMethod(*calc, "Greet", {"Ann"}).toString(), "Hello Ann. (1)");
  // Named arguments match parameter names in any case; two given arguments make size() 2.
  EXPECT_EQ(com::CallMethod(*calc, "Greet", {}, {{"name", "Ann"}, {"Greeting", "Hi"}}).toString(),
            "Hi Ann. (2)");
  // The named Punctuation fills index 2, so size() is 3 although Greeting was not given.
  EXPECT_EQ(com::CallMethod(*calc, "Greet", {"Bob"}, {{"Punctuation", "!"}}).toString(),
            "Hello Bob! (3)");
  // A Missing value leaves Greeting absent, so has(1) is false and "Hello" is used, yet it still
  // counts in size().
  EXPECT_EQ(com::CallMethod(*calc, "Greet", {"Bob", Variant::Missing(), "?"}).toString(),
            "Hello Bob? (3)");
}

TEST(Dispatch, PropertiesAndByReferenceArguments) {
  auto calc = com::MakeObject<Calculator>();
  EXPECT_EQ(com::GetProperty(*calc, "Caption").toString(), "none");
  // Property names also match in any case.
  com::PutProperty(*calc, "caption", "Sums");
  EXPECT_EQ(com::GetProperty(*calc, "Caption").toString(), "Sums");
  // The helper takes the value first and the index list after it.
  com::PutProperty(*calc, "Item", "uno", {1});
  EXPECT_EQ(com::GetProperty(*calc, "Item", {1}).toString(), "uno");
  EXPECT_EQ(com::GetProperty(*calc, "Item", {2}).toString(), "two");
  // Reading with Method | PropertyGet, as `x = obj.Caption` does.
  EXPECT_EQ(com::CallByName(*calc, "Caption", DispatchFlags::Method | DispatchFlags::PropertyGet)
                .toString(),
            "Sums");

  DispParams params{{Variant(21)}, {}};
  std::vector<com::DISPID> ids;
  ASSERT_EQ(calc->GetIDsOfNames({"Double"}, ids), com::S_OK);
  ASSERT_EQ(calc->Invoke(ids[0], DispatchFlags::Method, params, nullptr, nullptr), com::S_OK);
  // Double writes back into the caller's arguments, turning 21 into 42.
  EXPECT_EQ(params.args[0].toInt32(), 42);

  // The default member gives the object's value as text.
  EXPECT_EQ(Variant(com::ComPtr<com::IDispatch>(calc)).toString(), "calculator");
}

TEST(Dispatch, FailuresAsAutomationReportsThem) {
  auto calc = com::MakeObject<Calculator>();
  struct Case {
    std::string label;
    com::DISPID dispid;
    DispatchFlags flags;
    DispParams params;
    com::HRESULT expected;
  };
  std::vector<com::DISPID> ids;
  // Looks up one name, leaving ids holding just its dispid.
  const auto id = [&](const std::string& name) {
    EXPECT_EQ(calc->GetIDsOfNames({name}, ids), com::S_OK) << name;
    return ids[0];
  };
  // A property put needs its value named with DISPID_PROPERTYPUT; "put without value" omits it.
  const auto put = std::vector<com::DISPID>{com::DISPID_PROPERTYPUT};
  // In "named twice", 5 is named for Minuend (dispid 0) while the positional {1, 2}, read
  // last-first, also puts 2 in Minuend. In "too large", 1e12 does not fit an int32.
  std::vector<Case> cases = {
      {"unknown dispid", 999, DispatchFlags::Method, {}, com::DISP_E_MEMBERNOTFOUND},
      {"too many",
       Calculator::kSubtract,
       DispatchFlags::Method,
       {{1, 2, 3}, {}},
       com::DISP_E_BADPARAMCOUNT},
      {"too few",
       Calculator::kSubtract,
       DispatchFlags::Method,
       {{1}, {}},
       com::DISP_E_BADPARAMCOUNT},
      {"required missing",
       Calculator::kSubtract,
       DispatchFlags::Method,
       {{1, Variant::Missing()}, {}},
       com::DISP_E_PARAMNOTOPTIONAL},
      {"not a number",
       Calculator::kSubtract,
       DispatchFlags::Method,
       {{1, "ten"}, {}},
       com::DISP_E_TYPEMISMATCH},
      {"too large",
       Calculator::kSubtract,
       DispatchFlags::Method,
       {{1, 1e12}, {}},
       com::DISP_E_OVERFLOW},
      {"bad named dispid",
       Calculator::kSubtract,
       DispatchFlags::Method,
       {{1, 2}, {7}},
       com::DISP_E_PARAMNOTFOUND},
      {"named twice",
       Calculator::kSubtract,
       DispatchFlags::Method,
       {{5, 1, 2}, {0}},
       com::DISP_E_PARAMNOTFOUND},
      {"property called", id("Caption"), DispatchFlags::Method, {}, com::DISP_E_MEMBERNOTFOUND},
      {"method put",
       Calculator::kSubtract,
       DispatchFlags::PropertyPut,
       {{1}, put},
       com::DISP_E_MEMBERNOTFOUND},
      {"put without value",
       id("Caption"),
       DispatchFlags::PropertyPut,
       {{"x"}, {}},
       com::DISP_E_PARAMNOTOPTIONAL},
      {"raises", id("Fail"), DispatchFlags::Method, {}, com::DISP_E_EXCEPTION},
      {"index out of range",
       id("Item"),
       DispatchFlags::PropertyGet,
       {{9}, {}},
       com::DISP_E_EXCEPTION},
  };
  for (auto& c : cases) {
    Variant result;
    com::ExcepInfo error;
    const com::HRESULT hr = calc->Invoke(c.dispid, c.flags, c.params, &result, &error);
    // Codes are compared by name, so a failure prints readable codes.
    EXPECT_EQ(com::HResultName(hr), com::HResultName(c.expected)) << c.label;
    // Every failure fills in a description.
    EXPECT_FALSE(error.description.empty()) << c.label;
  }

  com::ExcepInfo error;
  DispParams none;
  // Even without a result pointer, the handler's own code comes back in scode and its text in
  // description.
  ASSERT_EQ(calc->Invoke(id("Fail"), DispatchFlags::Method, none, nullptr, &error),
            com::DISP_E_EXCEPTION);
  EXPECT_EQ(error.scode, com::E_ACCESSDENIED);
  EXPECT_EQ(error.description, "the ledger is locked");
}

TEST(Dispatch, CallByNameThrowsNamingTheMember) {
  auto calc = com::MakeObject<Calculator>();
  // Runs the call, expects a ComError with the given code, and checks that each part appears in
  // its message.
  const auto expectError = [&](auto&& call, com::HRESULT code, std::vector<std::string> parts) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const com::ComError& e) {
      EXPECT_EQ(com::HResultName(e.code()), com::HResultName(code)) << e.what();
      for (const auto& part : parts) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
            << "\"" << e.what() << "\" lacks " << part;
      }
    }
  };
  expectError(
      [&] {
        com::CallMethod(*calc, "Multiply", {1, 2});
      },
      com::DISP_E_UNKNOWNNAME, {"'Multiply'"});
  expectError(
      [&] {
        // A misspelt named argument gives UNKNOWNNAME, naming both the member and the argument.
        com::CallMethod(*calc, "Greet", {}, {{"Nmae", "x"}});
      },
      com::DISP_E_UNKNOWNNAME, {"'Greet'", "'Nmae'"});
  // A handler's ComError passes through with its own code, not DISP_E_EXCEPTION.
  expectError([&] { com::CallMethod(*calc, "Fail"); }, com::E_ACCESSDENIED,
              {"'Fail'", "the ledger is locked"});
  expectError(
      [&] {
        // The argument is counted from 1 in natural order, and the offending value is quoted.
        com::CallMethod(*calc, "Subtract", {1, "x"});
      },
      com::DISP_E_TYPEMISMATCH, {"'Subtract'", "argument 2", "\"x\""});
  // Putting a method as a property fails with a message that starts with "Setting".
  expectError([&] { com::PutProperty(*calc, "Subtract", 1); }, com::DISP_E_MEMBERNOTFOUND,
              {"Setting 'Subtract'"});
}

TEST(Dispatch, TableRejectsClashes) {
  com::DispatchTable table;
  const auto handler = [](const DispatchArgs&) { return Variant(); };
  // Members without a dispid are numbered in order of adding: Open gets 1, and Save gets 3 after
  // Close took 2.
  EXPECT_EQ(table.Add({.name = "Open", .method = handler}), 1);
  EXPECT_EQ(table.Add({.name = "Close", .dispid = 2, .method = handler}), 2);
  EXPECT_EQ(table.Add({.name = "Save", .method = handler}), 3);
  // Names clash regardless of case, and dispids clash too.
  EXPECT_THROW(table.Add({.name = "OPEN", .method = handler}), std::invalid_argument);
  EXPECT_THROW(table.Add({.name = "Other", .dispid = 2, .method = handler}), std::invalid_argument);
  // A member needs at least one handler.
  EXPECT_THROW(table.Add({.name = "Nothing"}), std::invalid_argument);
  // required may not exceed the number of parameters.
  EXPECT_THROW(table.Add({.name = "Few", .params = {"a"}, .required = 2, .method = handler}),
               std::invalid_argument);
  std::vector<com::DISPID> ids;
  // Unknown names get DISPID_UNKNOWN in their place while known ones still resolve, and the whole
  // call fails.
  EXPECT_EQ(table.GetIDsOfNames({"close", "bogus"}, ids), com::DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids, (std::vector<com::DISPID>{2, com::DISPID_UNKNOWN}));
  EXPECT_EQ(table.GetIDsOfNames({"Nope"}, ids), com::DISP_E_UNKNOWNNAME);
  // ids is replaced on each call, not appended to.
  EXPECT_EQ(ids, (std::vector<com::DISPID>{com::DISPID_UNKNOWN}));
}

TEST(Dispatch, AnswersExtraInterfaceIdsAsDispatch) {
  static constexpr const char* kEvents = "{1E7A0002-0000-4000-8000-000000000001}";
  class Sink final : public com::DispatchImpl<com::IDispatch> {
   public:
    Sink() { AnswerAsDispatch(com::Guid::Parse(kEvents)); }
  };
  auto sink = com::MakeObject<Sink>();
  void* asEvents = nullptr;
  // The extra interface id is answered with the object's own IDispatch pointer.
  ASSERT_EQ(sink->QueryInterface(com::Guid::Parse(kEvents), &asEvents), com::S_OK);
  EXPECT_EQ(asEvents, static_cast<com::IDispatch*>(sink.get()));
  // Balances the reference that QueryInterface added, as COM requires.
  static_cast<com::IDispatch*>(asEvents)->Release();
}

}  // namespace
