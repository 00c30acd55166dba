#pragma once
// The add-in's side of the host's command bars: sinks for their events. TOfficeCommandBarsEvents
// receives the update event of the host's CommandBars collection; TEventSink binds the click of
// one command-bar button to one handler of the command handler object.
#include <cstdint>
#include <functional>
#include <memory>

#include "addin/uCommandCatalogue.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"

namespace host::office {
class CommandBarButton;
}

namespace tavro {

// One event of an event source: a sink that calls `handler` when the source fires member
// `dispid` of the event interface `eventIid`, connected while this object lives (or until
// Disconnect).
class TOfficeEBaseSink {
 public:
  TOfficeEBaseSink(const char* eventIid, com::DISPID dispid);
  ~TOfficeEBaseSink();
  TOfficeEBaseSink(const TOfficeEBaseSink&) = delete;
  TOfficeEBaseSink& operator=(const TOfficeEBaseSink&) = delete;

  // What runs on the event; nothing while empty.
  void SetHandler(std::function<void()> handler);
  // Connects to an event source, leaving a source connected before. Throws com::ComError
  // naming the step that failed.
  void Connect(com::IConnectionPointContainer& source);
  void Disconnect() noexcept;
  bool Connected() const { return point_ != nullptr; }

 private:
  class Sink;
  com::IID eventIid_;
  com::ComPtr<Sink> sink_;
  com::ComPtr<com::IConnectionPoint> point_;
  std::uint32_t cookie_ = 0;
};

// The host's update event (after every selection, window or database change).
class TOfficeCommandBarsEvents : public TOfficeEBaseSink {
 public:
  TOfficeCommandBarsEvents();
};

// The click of one button, running one handler of the process-wide command handler object;
// what the handler throws is shown to the user and goes no further.
class TEventSink : public TOfficeEBaseSink {
 public:
  // Connects at once; throws com::ComError when the button offers no click event.
  TEventSink(host::office::CommandBarButton& button, THandlerMethod handler);
};

}  // namespace tavro
