#include "addin/uCommandBars.h"

#include "addin/host/Office.h"

namespace tavro {

// The event sink: answers the event interface and calls the handler on OnUpdate.
class TOfficeCommandBarsEvents::Sink final : public com::DispatchImpl<com::IDispatch> {
 public:
  Sink() {
    AnswerAsDispatch(com::Guid::Parse(host::office::kCommandBarsEventsIid));
    AddMember({.name = "OnUpdate",
               .dispid = host::office::kDispidOnUpdate,
               .method = [this](const com::DispatchArgs&) {
                 if (handler_) handler_();
                 return com::Variant();
               }});
  }
  std::function<void()> handler_;
};

TOfficeCommandBarsEvents::TOfficeCommandBarsEvents() : sink_(com::MakeObject<Sink>()) {}

TOfficeCommandBarsEvents::~TOfficeCommandBarsEvents() {
  Disconnect();
}

void TOfficeCommandBarsEvents::SetUpdateHandler(std::function<void()> handler) {
  sink_->handler_ = std::move(handler);
}

void TOfficeCommandBarsEvents::Connect(com::IConnectionPointContainer& source) {
  Disconnect();
  com::ComPtr<com::IConnectionPoint> point;
  com::ThrowIfFailed(
      source.FindConnectionPoint(com::Guid::Parse(host::office::kCommandBarsEventsIid),
                                 reinterpret_cast<com::IConnectionPoint**>(point.put())),
      "Finding the command bars' update event");
  std::uint32_t cookie = 0;
  com::ThrowIfFailed(point->Advise(static_cast<com::IDispatch*>(sink_.get()), &cookie),
                     "Connecting to the command bars' update event");
  point_ = std::move(point);
  cookie_ = cookie;
}

void TOfficeCommandBarsEvents::Disconnect() noexcept {
  if (!point_) return;
  point_->Unadvise(cookie_);
  point_.reset();
  cookie_ = 0;
}

}  // namespace tavro
