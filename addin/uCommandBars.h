#pragma once
// The add-in's side of the host's command bars. TOfficeCommandBarsEvents receives the update
// event of the host's CommandBars collection and passes it to a handler.
#include <cstdint>
#include <functional>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"

namespace tavro {

class TOfficeCommandBarsEvents {
 public:
  TOfficeCommandBarsEvents();
  // Disconnects from the host.
  ~TOfficeCommandBarsEvents();
  TOfficeCommandBarsEvents(const TOfficeCommandBarsEvents&) = delete;
  TOfficeCommandBarsEvents& operator=(const TOfficeCommandBarsEvents&) = delete;

  // What runs on every update event; nothing while empty.
  void SetUpdateHandler(std::function<void()> handler);
  // Connects to an event source (the host's CommandBars.Events()), leaving a source connected
  // before. Throws com::ComError naming the step that failed.
  void Connect(com::IConnectionPointContainer& source);
  void Disconnect() noexcept;
  bool Connected() const { return point_ != nullptr; }

 private:
  class Sink;
  com::ComPtr<Sink> sink_;
  com::ComPtr<com::IConnectionPoint> point_;
  std::uint32_t cookie_ = 0;
};

}  // namespace tavro
