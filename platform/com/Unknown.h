#pragma once
// Reference-counted interfaces with QueryInterface, and the smart pointer that holds them.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

namespace com {

// Every interface derives from IUnknown and declares its identifier as `static constexpr
// const char* kIid` ("{...}") so that ComPtr and QueryInterface can find it.
class IUnknown {
 public:
  static constexpr const char* kIid = "{00000000-0000-0000-C000-000000000046}";
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

template <class I>
IID IidOf() {
  static const IID iid = Guid::Parse(I::kIid);  // parsed once per interface
  return iid;
}

// Holds one reference; copies add one, destruction releases it.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to `p`.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.get())) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Adopts a reference the caller already owns (as returned through an out-parameter).
  static ComPtr Attach(T* p) {
    ComPtr result;
    result.p_ = p;
    return result;
  }
  T* Detach() { return std::exchange(p_, nullptr); }

  void reset() {
    if (auto* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases the current reference first.
  void** put() {
    reset();
    return reinterpret_cast<void**>(&p_);
  }

  // QueryInterface for I; an empty pointer when the object does not offer it.
  template <class I>
  ComPtr<I> As() const {
    ComPtr<I> result;
    if (p_) p_->QueryInterface(IidOf<I>(), result.put());
    return result;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

namespace detail {
// The first type of a pack (an alias template cannot take a pack for a non-pack parameter).
template <class First, class...>
struct FirstType {
  using type = First;
};
}  // namespace detail

// Implementation base: reference counting and QueryInterface over the listed interfaces.
// Objects are made only with MakeObject and destroy themselves on the last Release.
template <class... Interfaces>
class Object : public Interfaces... {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IidOf<IUnknown>()) {
      *out = static_cast<IUnknown*>(static_cast<FirstOf<Interfaces...>*>(this));
    } else {
      static_cast<void>(
          ((iid == IidOf<Interfaces>() ? (*out = static_cast<Interfaces*>(this), true) : false) ||
           ...));
      if (!*out) *out = QueryExtra(iid);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const auto left = --refs_;
    if (left == 0) delete this;  // the one owner of the object's memory
    return left;
  }

 protected:
  virtual ~Object() = default;
  // Further interfaces a derived class offers (base interfaces of the listed ones, say).
  virtual void* QueryExtra(const IID&) { return nullptr; }

 private:
  template <class... Ts>
  using FirstOf = typename detail::FirstType<Ts...>::type;
  std::atomic<std::uint32_t> refs_{0};
};

// Creates an object and returns the first reference to it.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace com
