#include "addin/uCommandBars.h"

#include "addin/host/Office.h"
#include "addin/uEventHandlers.h"
#include "foundation/uGlobals.h"

namespace tavro {

// The event sink: answers the event interface and calls the handler on the event's member.
class TOfficeEBaseSink::Sink final : public com::DispatchImpl<com::IDispatch> {
 public:
  Sink(const com::IID& eventIid, com::DISPID dispid) {
    AnswerAsDispatch(eventIid);
    AddMember({.name = "Event",
               .dispid = dispid,
               .variadic = true,
               .method = [this](const com::DispatchArgs&) {
                 if (handler_) handler_();
                 return com::Variant();
               }});
  }
  std::function<void()> handler_;
};

TOfficeEBaseSink::TOfficeEBaseSink(const char* eventIid, com::DISPID dispid)
    : eventIid_(com::Guid::Parse(eventIid)), sink_(com::MakeObject<Sink>(eventIid_, dispid)) {}

TOfficeEBaseSink::~TOfficeEBaseSink() {
  Disconnect();
}

void TOfficeEBaseSink::SetHandler(std::function<void()> handler) {
  sink_->handler_ = std::move(handler);
}

void TOfficeEBaseSink::Connect(com::IConnectionPointContainer& source) {
  Disconnect();
  com::ComPtr<com::IConnectionPoint> point;
  com::ThrowIfFailed(
      source.FindConnectionPoint(eventIid_, reinterpret_cast<com::IConnectionPoint**>(point.put())),
      "Finding the event " + eventIid_.ToString());
  std::uint32_t cookie = 0;
  com::ThrowIfFailed(point->Advise(static_cast<com::IDispatch*>(sink_.get()), &cookie),
                     "Connecting to the event " + eventIid_.ToString());
  point_ = std::move(point);
  cookie_ = cookie;
}

void TOfficeEBaseSink::Disconnect() noexcept {
  if (!point_) return;
  point_->Unadvise(cookie_);
  point_.reset();
  cookie_ = 0;
}

TOfficeCommandBarsEvents::TOfficeCommandBarsEvents()
    : TOfficeEBaseSink(host::office::kCommandBarsEventsIid, host::office::kDispidOnUpdate) {}

TEventSink::TEventSink(host::office::CommandBarButton& button, THandlerMethod handler)
    : TOfficeEBaseSink(host::office::kCommandBarButtonEventsIid, host::office::kDispidClick) {
  SetHandler([handler] {
    if (TGlobals* globals = GlobalsOrNull(); globals && globals->EventHandlers && handler) {
      RunTrapped(*globals->EventHandlers, handler);
    }
  });
  const auto events = button.Events();
  if (!events) {
    throw com::ComError(com::CONNECT_E_CANNOTCONNECT,
                        "The button '" + button.Caption() + "' offers no click event");
  }
  Connect(*events);
}

}  // namespace tavro
