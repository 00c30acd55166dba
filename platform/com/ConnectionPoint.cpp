#include "platform/com/ConnectionPoint.h"

#include <algorithm>
#include <utility>

namespace com {

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = eventIid_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  // The sink must implement the event interface; events reach it through its IDispatch.
  ComPtr<IUnknown> events;
  if (Failed(sink->QueryInterface(eventIid_, events.put())) || !events) {
    return CONNECT_E_CANNOTCONNECT;
  }
  ComPtr<IDispatch> dispatch;
  if (Failed(sink->QueryInterface(IidOf<IDispatch>(), dispatch.put())) || !dispatch) {
    return CONNECT_E_CANNOTCONNECT;
  }
  if (nextCookie_ == 0) return CONNECT_E_ADVISELIMIT;  // all cookies used up
  *cookie = nextCookie_++;
  sinks_.push_back(Sink{*cookie, std::move(dispatch)});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie) {
  const auto it = std::find_if(sinks_.begin(), sinks_.end(),
                               [cookie](const Sink& s) { return s.cookie == cookie; });
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  // Released after the vector no longer holds it, in case the sink's destructor calls back.
  const ComPtr<IDispatch> released = std::move(it->dispatch);
  sinks_.erase(it);
  return S_OK;
}

void ConnectionPoint::UnadviseAll() {
  // Released outside the member, in case a sink's destructor calls back.
  const std::vector<Sink> released = std::exchange(sinks_, {});
}

bool ConnectionPoint::IsAdvised(std::uint32_t cookie) const {
  return std::any_of(sinks_.begin(), sinks_.end(),
                     [cookie](const Sink& s) { return s.cookie == cookie; });
}

std::vector<SinkFailure> ConnectionPoint::Fire(DISPID dispid, std::vector<Variant>& args) {
  // A sink may unadvise, or release the last reference to this point, while it is called:
  // work on a snapshot and keep this point alive until the end.
  const ComPtr<ConnectionPoint> self(this);
  const std::vector<Sink> snapshot = sinks_;
  DispParams params;
  params.args.assign(std::make_move_iterator(args.rbegin()), std::make_move_iterator(args.rend()));
  std::vector<SinkFailure> failures;
  for (const auto& sink : snapshot) {
    if (!IsAdvised(sink.cookie)) continue;
    ExcepInfo error;
    const HRESULT hr =
        sink.dispatch->Invoke(dispid, DispatchFlags::Method, params, nullptr, &error);
    if (Failed(hr)) {
      std::string message = "event " + std::to_string(dispid) + " of sink " +
                            std::to_string(sink.cookie) + " failed: " + HResultName(hr);
      if (!error.description.empty()) message += ": " + error.description;
      failures.push_back(SinkFailure{sink.cookie, hr, std::move(message)});
    }
  }
  args.assign(std::make_move_iterator(params.args.rbegin()),
              std::make_move_iterator(params.args.rend()));
  return failures;
}

// ---------------------------------------------------------------------------------------------

ConnectionPoint& ConnectionPoints::Add(const IID& eventIid) {
  if (auto* existing = Get(eventIid)) return *existing;
  points_.push_back(MakeObject<ConnectionPoint>(eventIid));
  return *points_.back();
}

ConnectionPoint* ConnectionPoints::Get(const IID& eventIid) const {
  for (const auto& point : points_) {
    if (point->eventIid() == eventIid) return point.get();
  }
  return nullptr;
}

HRESULT ConnectionPoints::Find(const IID& eventIid, IConnectionPoint** out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  ConnectionPoint* point = Get(eventIid);
  if (!point) return CONNECT_E_NOCONNECTION;
  point->AddRef();
  *out = point;
  return S_OK;
}

void ConnectionPoints::UnadviseAll() {
  for (const auto& point : points_) point->UnadviseAll();
}

}  // namespace com
