#pragma once
// Class factories, and the count of a module's live objects and locks behind DllCanUnloadNow.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <span>
#include <utility>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

namespace com {

class IClassFactory : public IUnknown {
 public:
  static constexpr const char* kIid = "{00000001-0000-0000-C000-000000000046}";
  // A new object, asked for as `iid`. Aggregation is not supported: a non-null `outer` gives
  // CLASS_E_NOAGGREGATION.
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  // Keeps the module loaded (true) or lets it go again (false).
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Counts a module's live objects and server locks, so that DllCanUnloadNow can tell whether
// code of the module is still in use. A loadable module owns exactly one instance (a
// function-local static in the unit that defines its exports): the host asks the module itself,
// through a plain function, so this count is the one piece of state that has to live in it.
class ModuleLock {
 public:
  void Lock() noexcept { ++count_; }
  void Unlock() noexcept { --count_; }
  std::uint32_t Count() const noexcept { return count_; }
  // S_OK when nothing holds the module, else S_FALSE: DllCanUnloadNow's answer.
  HRESULT CanUnloadNow() const noexcept { return count_ == 0 ? S_OK : S_FALSE; }

 private:
  std::atomic<std::uint32_t> count_{0};
};

// Keeps a module locked while it lives; an object of the module holds one as a member.
class ModuleReference {
 public:
  explicit ModuleReference(ModuleLock& lock) noexcept : lock_(&lock) { lock_->Lock(); }
  ModuleReference(const ModuleReference& other) noexcept : ModuleReference(*other.lock_) {}
  ModuleReference& operator=(const ModuleReference& other) noexcept {
    other.lock_->Lock();
    lock_->Unlock();
    lock_ = other.lock_;
    return *this;
  }
  ~ModuleReference() { lock_->Unlock(); }

 private:
  ModuleLock* lock_;
};

// A factory over `creator`, a callable that returns a ComPtr to a new object. Errors thrown by
// the creator become the factory's HRESULT (a ComError's code, E_OUTOFMEMORY, else E_FAIL).
template <class Creator>
class ClassFactory final : public Object<IClassFactory> {
 public:
  ClassFactory(ModuleLock& lock, Creator creator) : lock_(lock), creator_(std::move(creator)) {}

  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      auto object = creator_();
      if (!object) return E_UNEXPECTED;
      return object->QueryInterface(iid, out);
    } catch (const ComError& e) {
      return e.code();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const std::exception&) {
      return E_FAIL;
    }
  }

  HRESULT LockServer(bool lock) override {
    if (lock) {
      lock_.Lock();
    } else {
      lock_.Unlock();
    }
    return S_OK;
  }

 private:
  ModuleLock& lock_;
  Creator creator_;
};

template <class Creator>
ComPtr<IClassFactory> MakeClassFactory(ModuleLock& lock, Creator creator) {
  return MakeObject<ClassFactory<Creator>>(lock, std::move(creator));
}

// A factory that makes objects of T with MakeObject<T>(args...).
template <class T, class... Args>
ComPtr<IClassFactory> MakeClassFactoryFor(ModuleLock& lock, Args... args) {
  return MakeClassFactory(lock, [args...] { return MakeObject<T>(args...); });
}

// One class a module serves: its id and how to make its factory.
struct ClassEntry {
  CLSID clsid;
  std::function<ComPtr<IClassFactory>()> factory;
};

// DllGetClassObject over a module's classes: the factory of `clsid` as `iid`, or
// CLASS_E_CLASSNOTAVAILABLE.
HRESULT GetClassObject(std::span<const ClassEntry> classes, const CLSID& clsid, const IID& iid,
                       void** out);

}  // namespace com
