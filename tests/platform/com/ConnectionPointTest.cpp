/*
 * Tests connection points with a Button event source and Sink objects. The Button owns a
 * ConnectionPoints collection with one event interface; each Sink answers that interface through
 * dispatch and logs every Click it receives. Sinks are attached with Advise, which hands out a
 * cookie, to the point that FindConnectionPoint returns. Fire calls the sinks in the order they
 * were advised and shares one argument vector among them. The tests cover cookies, how long the
 * point keeps sinks alive, changes to the sink list while an event runs, and how a throwing
 * handler is reported while the event goes on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/com/ConnectionPoint.h"

namespace {

using com::ComPtr;
using com::Variant;

// Two event interface ids; only the first is registered by Button.
const char* const kClickEvents = "{1E7A0003-0000-4000-8000-000000000001}";
const char* const kOtherEvents = "{1E7A0003-0000-4000-8000-000000000002}";
constexpr com::DISPID kClick = 1;

// An event source: a button that fires Click(caption, cancel) to its sinks.
class Button final : public com::Object<com::IConnectionPointContainer> {
 public:
  // Registers the click interface in the constructor, so FindConnectionPoint succeeds only for it.
  Button() { points_.Add(com::Guid::Parse(kClickEvents)); }
  com::HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** out) override {
    return points_.Find(iid, out);
  }
  // Returns the cancel flag the sinks left.
  bool Click(std::vector<com::SinkFailure>* failures = nullptr) {
    // Caption "OK" and cancel false. args is read after Fire, so whatever the sinks set in it
    // becomes the result.
    std::vector<Variant> args{Variant("OK"), Variant(false)};
    // Fire returns the failures of sinks that threw, which the caller may take.
    auto failed = points_.Get(com::Guid::Parse(kClickEvents))->Fire(kClick, args);
    if (failures) *failures = std::move(failed);
    return args[1].toBool();
  }

 private:
  com::ConnectionPoints points_;
};

// A sink that records its calls and runs an optional action inside the handler.
class Sink final : public com::DispatchImpl<com::IDispatch> {
 public:
  Sink(std::vector<std::string>& log, std::string name, int& destroyed)
      : log_(log), name_(std::move(name)), destroyed_(destroyed) {
    // Makes QueryInterface for the click interface answer with this dispatch; Advise refuses sinks
    // without it.
    AnswerAsDispatch(com::Guid::Parse(kClickEvents));
    AddMember({.name = "Click",
               .dispid = kClick,
               .params = {"Caption", "Cancel"},
               .method = [this](const com::DispatchArgs& a) {
                 // The log entry is name:caption:cancel, and a boolean's text is "False" or
                 // "True", as the expected logs show.
                 log_.push_back(name_ + ":" + a.String(0) + ":" + a[1].toString());
                 // onClick runs after logging, so a sink logs the cancel value it received before
                 // changing it.
                 if (onClick) onClick(a);
                 return Variant();
               }});
  }
  // Counts destructions, so the tests can see when the point lets go of a sink.
  ~Sink() override { ++destroyed_; }
  std::function<void(const com::DispatchArgs&)> onClick;

 private:
  std::vector<std::string>& log_;
  std::string name_;
  int& destroyed_;
};

ComPtr<com::IConnectionPoint> PointOf(Button& button) {
  ComPtr<com::IConnectionPoint> point;
  // A failed lookup only records an expectation; callers check the returned pointer.
  EXPECT_EQ(button.FindConnectionPoint(com::Guid::Parse(kClickEvents),
                                       reinterpret_cast<com::IConnectionPoint**>(point.put())),
            com::S_OK);
  return point;
}

TEST(ConnectionPoint, AdviseFireUnadvise) {
  std::vector<std::string> log;
  int destroyed = 0;
  {
    auto button = com::MakeObject<Button>();
    ComPtr<com::IConnectionPoint> point = PointOf(*button);
    ASSERT_TRUE(point);
    com::IID iid;
    ASSERT_EQ(point->GetConnectionInterface(&iid), com::S_OK);
    EXPECT_EQ(iid, com::Guid::Parse(kClickEvents));

    com::IConnectionPoint* none = nullptr;
    // An unregistered interface gives CONNECT_E_NOCONNECTION and leaves the out pointer null.
    EXPECT_EQ(button->FindConnectionPoint(com::Guid::Parse(kOtherEvents), &none),
              com::CONNECT_E_NOCONNECTION);
    EXPECT_EQ(none, nullptr);

    auto first = com::MakeObject<Sink>(log, "first", destroyed);
    auto second = com::MakeObject<Sink>(log, "second", destroyed);
    std::uint32_t cookie1 = 0, cookie2 = 0;
    ASSERT_EQ(point->Advise(first.get(), &cookie1), com::S_OK);
    ASSERT_EQ(point->Advise(second.get(), &cookie2), com::S_OK);
    EXPECT_NE(cookie1, cookie2);

    button->Click();
    // Sinks are called in the order they were advised.
    EXPECT_EQ(log, (std::vector<std::string>{"first:OK:False", "second:OK:False"}));

    log.clear();
    EXPECT_EQ(point->Unadvise(cookie1), com::S_OK);
    // Unadvising the same cookie twice, or a cookie never issued, fails without touching the
    // remaining sink.
    EXPECT_EQ(point->Unadvise(cookie1), com::CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(cookie2 + 100), com::CONNECT_E_NOCONNECTION);
    button->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"second:OK:False"}));

    // The point holds its sinks: released only on Unadvise or when the source goes away.
    first.reset();
    second.reset();
    // first was unadvised, so reset drops its last reference; second is still held by the point.
    EXPECT_EQ(destroyed, 1);
  }
  // Leaving the block destroys the button and its point, which releases second.
  EXPECT_EQ(destroyed, 2);
}

TEST(ConnectionPoint, RefusesSinksWithoutTheEventInterface) {
  class Plain final : public com::DispatchImpl<com::IDispatch> {};
  auto button = com::MakeObject<Button>();
  auto point = PointOf(*button);
  auto plain = com::MakeObject<Plain>();
  // cookie starts nonzero to show that a refused Advise writes 0 into it.
  std::uint32_t cookie = 99;
  EXPECT_EQ(point->Advise(plain.get(), &cookie), com::CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  // A null sink gives E_POINTER.
  EXPECT_EQ(point->Advise(nullptr, &cookie), com::E_POINTER);
}

TEST(ConnectionPoint, SinksMayUnadviseWhileFiring) {
  std::vector<std::string> log;
  int destroyed = 0;
  auto button = com::MakeObject<Button>();
  auto point = PointOf(*button);
  auto first = com::MakeObject<Sink>(log, "first", destroyed);
  auto second = com::MakeObject<Sink>(log, "second", destroyed);
  auto third = com::MakeObject<Sink>(log, "third", destroyed);
  std::uint32_t c1 = 0, c2 = 0, c3 = 0;
  point->Advise(first.get(), &c1);
  point->Advise(second.get(), &c2);
  point->Advise(third.get(), &c3);
  // The first sink unadvises itself and the second; a new sink advised now waits.
  auto late = com::MakeObject<Sink>(log, "late", destroyed);
  // This runs inside the first sink's handler, while the event is still being fired.
  first->onClick = [&](const com::DispatchArgs&) {
    EXPECT_EQ(point->Unadvise(c1), com::S_OK);
    EXPECT_EQ(point->Unadvise(c2), com::S_OK);
    std::uint32_t c4 = 0;
    EXPECT_EQ(point->Advise(late.get(), &c4), com::S_OK);
  };
  first.reset();  // only the point (and the firing) hold it now
  second.reset();
  button->Click();
  // second was unadvised before its turn, so it is skipped; late was advised during the event and
  // is not called in it.
  EXPECT_EQ(log, (std::vector<std::string>{"first:OK:False", "third:OK:False"}));
  EXPECT_EQ(destroyed, 2);  // both unadvised sinks are gone after the event

  log.clear();
  button->Click();
  // On the next event, late is called after third, in advising order.
  EXPECT_EQ(log, (std::vector<std::string>{"third:OK:False", "late:OK:False"}));
}

TEST(ConnectionPoint, ByReferenceArgumentsAndFailingSinks) {
  std::vector<std::string> log;
  int destroyed = 0;
  auto button = com::MakeObject<Button>();
  auto point = PointOf(*button);
  auto canceller = com::MakeObject<Sink>(log, "canceller", destroyed);
  auto failing = com::MakeObject<Sink>(log, "failing", destroyed);
  auto last = com::MakeObject<Sink>(log, "last", destroyed);
  // Set writes true into the cancel argument of the shared vector.
  canceller->onClick = [](const com::DispatchArgs& a) { a.Set(1, Variant(true)); };
  failing->onClick = [](const com::DispatchArgs&) {
    throw com::ComError(com::E_FAIL, "handler broke");
  };
  std::uint32_t c1 = 0, c2 = 0, c3 = 0;
  point->Advise(canceller.get(), &c1);
  point->Advise(failing.get(), &c2);
  point->Advise(last.get(), &c3);

  std::vector<com::SinkFailure> failures;
  // Click returns true because the canceller's assignment lasts to the end of the event.
  EXPECT_TRUE(button->Click(&failures));
  // Later sinks see what an earlier one assigned, and a failure does not stop the event.
  EXPECT_EQ(log,
            (std::vector<std::string>{"canceller:OK:False", "failing:OK:True", "last:OK:True"}));
  ASSERT_EQ(failures.size(), 1u);
  // The failure carries the throwing sink's cookie and DISP_E_EXCEPTION as its code, with the
  // handler's message in its text.
  EXPECT_EQ(failures[0].cookie, c2);
  EXPECT_EQ(failures[0].code, com::DISP_E_EXCEPTION);
  EXPECT_NE(failures[0].message.find("handler broke"), std::string::npos) << failures[0].message;
}

}  // namespace
