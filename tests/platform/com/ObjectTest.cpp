/*
 * Tests GUID parsing, formatting and generation, HRESULT naming and `ThrowIfFailed`, and the
 * reference counting and QueryInterface rules of `ComPtr` and `Object`. A test object implementing
 * two interfaces counts its destructions. The tests use that count to check when the last
 * reference really frees it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

namespace {

using com::ComPtr;
using com::Guid;

TEST(Guid, ParsesBothFormsAndFormatsUpperCase) {
  const Guid braced = Guid::Parse("{6b29fc40-ca47-1067-b31d-00dd010662da}");
  // The text splits into `data1` (32 bits), `data2` and `data3` (16 bits each) and the eight
  // `data4` bytes, in the order written.
  EXPECT_EQ(braced.data1, 0x6B29FC40u);
  EXPECT_EQ(braced.data2, 0xCA47);
  EXPECT_EQ(braced.data3, 0x1067);
  EXPECT_EQ(braced.data4[0], 0xB3);
  EXPECT_EQ(braced.data4[7], 0xDA);
  // Lower-case hex input is formatted back in upper case with braces. Parse also accepts the form
  // without braces.
  EXPECT_EQ(braced.ToString(), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  EXPECT_EQ(Guid::Parse("6B29FC40-CA47-1067-B31D-00DD010662DA"), braced);
  // Guids order by their fields, so an id whose only nonzero byte is its last sorts below this
  // one.
  EXPECT_LT(Guid::Parse("{00000000-0000-0000-0000-000000000001}"), braced);
  EXPECT_TRUE(Guid{}.IsNull());
  EXPECT_FALSE(braced.IsNull());
}

TEST(Guid, MalformedTextIsRejectedAndQuoted) {
  // Each entry breaks one format rule: braces, bracket kind, hex digits, hyphen placement, length,
  // leading space or sign.
  const std::vector<std::string> bad = {
      "",
      "{}",
      "{6B29FC40-CA47-1067-B31D-00DD010662DA",   // no closing brace
      "6B29FC40-CA47-1067-B31D-00DD010662DA}",   // no opening brace
      "(6B29FC40-CA47-1067-B31D-00DD010662DA)",  // other brackets
      "{6B29FC40-CA47-1067-B31D-00DD010662DG}",  // not hex
      "{6B29FC40CA47-1067-B31D-00DD010662DA0}",  // hyphen misplaced
      "{6B29FC40-CA47-1067-B31D-00DD010662D}",   // too short
      " {6B29FC40-CA47-1067-B31D-00DD010662DA}",
      "{+B29FC40-CA47-1067-B31D-00DD010662DA}",
  };
  for (const auto& text : bad) {
    EXPECT_FALSE(Guid::TryParse(text)) << text;
    try {
      (void)Guid::Parse(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const std::invalid_argument& e) {
      // The message quotes the rejected text, so even the empty string shows up as "".
      EXPECT_NE(std::string(e.what()).find("\"" + text + "\""), std::string::npos) << e.what();
    }
  }
}

TEST(Guid, CreateGivesDistinctVersion4Ids) {
  std::unordered_set<Guid> seen;
  for (int i = 0; i < 100; ++i) {
    const Guid g = Guid::Create();
    // The top four bits of `data3` carry version 4, and the top two bits of `data4[0]` carry the
    // variant bits 10.
    EXPECT_EQ(g.data3 >> 12, 4);
    EXPECT_EQ(g.data4[0] & 0xC0, 0x80);
    EXPECT_EQ(Guid::Parse(g.ToString()), g);
    seen.insert(g);
  }
  // A set of 100 entries means no two generated ids repeated.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(HResult, NamesAndThrow) {
  EXPECT_EQ(com::HResultName(com::E_NOINTERFACE), "E_NOINTERFACE");
  EXPECT_EQ(com::HResultName(com::DISP_E_UNKNOWNNAME), "DISP_E_UNKNOWNNAME");
  // Codes without a known name are formatted as eight-digit hex.
  EXPECT_EQ(com::HResultName(static_cast<com::HRESULT>(0x8000ABCD)), "0x8000ABCD");
  // S_FALSE is a success code, so it does not throw.
  EXPECT_NO_THROW(com::ThrowIfFailed(com::S_FALSE, "Open"));
  try {
    com::ThrowIfFailed(com::E_ACCESSDENIED, "Opening the key");
    ADD_FAILURE() << "no throw";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.code(), com::E_ACCESSDENIED);
    EXPECT_STREQ(e.what(), "Opening the key failed: E_ACCESSDENIED");
  }
}

// Two interfaces and an object offering both, which counts its destructions.
class IFirst : public com::IUnknown {
 public:
  static constexpr const char* kIid = "{1E7A0001-0000-4000-8000-000000000001}";
  virtual int First() = 0;

 protected:
  ~IFirst() = default;
};

class ISecond : public com::IUnknown {
 public:
  static constexpr const char* kIid = "{1E7A0001-0000-4000-8000-000000000002}";
  virtual int Second() = 0;

 protected:
  ~ISecond() = default;
};

class IOther : public com::IUnknown {
 public:
  static constexpr const char* kIid = "{1E7A0001-0000-4000-8000-000000000003}";

 protected:
  ~IOther() = default;
};

// Implements both IFirst and ISecond, but not IOther, which the query tests rely on.
class Both final : public com::Object<IFirst, ISecond> {
 public:
  explicit Both(int& destroyed) : destroyed_(destroyed) {}
  ~Both() override { ++destroyed_; }
  int First() override { return 1; }
  int Second() override { return 2; }

 private:
  int& destroyed_;
};

TEST(ComPtr, CountsReferencesAndReleasesOnce) {
  int destroyed = 0;
  {
    ComPtr<Both> a = com::MakeObject<Both>(destroyed);
    ComPtr<Both> copy = a;                 // 2
    ComPtr<Both> moved = std::move(copy);  // still 2
    EXPECT_FALSE(copy);
    ComPtr<IFirst> base = a;  // 3
    a.reset();                // 2
    EXPECT_EQ(destroyed, 0);
    ComPtr<Both>& same = moved;
    // Assigning a pointer to itself must not release before adding a reference, or the count could
    // drop to zero.
    moved = same;  // self-assignment keeps the reference
    EXPECT_EQ(moved->First(), 1);
    // Detach hands the reference to the caller; Attach takes it back without a new one.
    IFirst* raw = base.Detach();
    EXPECT_FALSE(base);
    ComPtr<IFirst> again = ComPtr<IFirst>::Attach(raw);
    // `moved` and `again` each hold one reference, so AddRef returns 3 and the matching Release
    // returns 2.
    EXPECT_EQ(again->AddRef(), 3u);
    EXPECT_EQ(again->Release(), 2u);
    // put() releases what the pointer held before the out-parameter is written.
    void** slot = again.put();
    // `put()` has released `again`'s reference, leaving only `moved`; the object is destroyed when
    // `moved` is cleared.
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(destroyed, 0);
    moved = nullptr;
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(ComPtr, QueryInterfaceFollowsTheRules) {
  int destroyed = 0;
  ComPtr<IFirst> first = com::MakeObject<Both>(destroyed);
  ComPtr<ISecond> second = first.As<ISecond>();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Second(), 2);
  // `As` returns an empty pointer when QueryInterface fails, rather than throwing.
  EXPECT_FALSE(first.As<IOther>());

  // One identity: IUnknown is the same pointer whichever interface it is asked from.
  ComPtr<com::IUnknown> fromFirst = first.As<com::IUnknown>();
  ComPtr<com::IUnknown> fromSecond = second.As<com::IUnknown>();
  EXPECT_EQ(fromFirst.get(), fromSecond.get());

  // Starts at a non-null sentinel, to prove a failed query writes nullptr.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(first->QueryInterface(com::IidOf<IOther>(), &out), com::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // A null out pointer is rejected with E_POINTER before any lookup.
  EXPECT_EQ(first->QueryInterface(com::IidOf<ISecond>(), nullptr), com::E_POINTER);

  // A reference obtained by QueryInterface keeps the object alive on its own.
  first.reset();
  fromFirst.reset();
  fromSecond.reset();
  EXPECT_EQ(destroyed, 0);
  // `second` now holds the only reference, so the object is still alive until it is reset.
  EXPECT_EQ(second->Second(), 2);
  second.reset();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
