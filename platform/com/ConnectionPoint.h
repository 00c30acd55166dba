#pragma once
// Events: a source offers one connection point per event interface; sinks advise on it and
// are called through IDispatch::Invoke when the source fires an event.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

namespace com {

class IConnectionPoint : public IUnknown {
 public:
  static constexpr const char* kIid = "{B196B286-BAB4-101A-B69C-00AA00341D07}";
  // The event interface of this point.
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  // Connects `sink`, which must answer QueryInterface for the event interface and IDispatch;
  // CONNECT_E_CANNOTCONNECT otherwise. `cookie` receives the number that Unadvise takes.
  virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
  // CONNECT_E_NOCONNECTION for a cookie that is not (or no longer) connected.
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
 public:
  static constexpr const char* kIid = "{B196B284-BAB4-101A-B69C-00AA00341D07}";
  // CONNECT_E_NOCONNECTION when the object fires no events of that interface.
  virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

// A sink whose event handler failed while an event was fired.
struct SinkFailure {
  std::uint32_t cookie = 0;
  HRESULT code = S_OK;
  std::string message;
};

// A connection point that keeps its sinks and fires events to them.
class ConnectionPoint final : public Object<IConnectionPoint> {
 public:
  explicit ConnectionPoint(const IID& eventIid) : eventIid_(eventIid) {}

  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;

  // Calls member `dispid` of every sink with `args` in natural order. Sinks advised while
  // firing wait for the next event; a sink unadvised while firing (by itself or another) is
  // not called any more. Sinks may assign by-reference arguments in `args`, which the next
  // sink and the caller see. Returns the sinks that failed; all others were called.
  std::vector<SinkFailure> Fire(DISPID dispid, std::vector<Variant>& args);
  std::vector<SinkFailure> Fire(DISPID dispid, std::vector<Variant>&& args = {}) {
    return Fire(dispid, args);
  }

  std::size_t SinkCount() const { return sinks_.size(); }
  // Drops every sink (when the source goes away).
  void UnadviseAll();
  const IID& eventIid() const { return eventIid_; }

 private:
  struct Sink {
    std::uint32_t cookie;
    ComPtr<IDispatch> dispatch;
  };
  bool IsAdvised(std::uint32_t cookie) const;

  IID eventIid_;
  std::vector<Sink> sinks_;
  std::uint32_t nextCookie_ = 1;
};

// The connection points of one source object, for its FindConnectionPoint:
//
//   HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) override {
//     return points_.Find(iid, out);
//   }
class ConnectionPoints {
 public:
  // Adds (or returns the existing) point for an event interface.
  ConnectionPoint& Add(const IID& eventIid);
  // The point for `eventIid`, or nullptr.
  ConnectionPoint* Get(const IID& eventIid) const;
  HRESULT Find(const IID& eventIid, IConnectionPoint** out) const;
  // Drops the sinks of every point.
  void UnadviseAll();

 private:
  std::vector<ComPtr<ConnectionPoint>> points_;
};

}  // namespace com
