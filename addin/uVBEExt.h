#pragma once
// The VBA editor's add-in object. It shares the Access add-in's services; its menu, toolbar and
// project-window entries come with the editor extension.
#include "platform/com/ClassFactory.h"
#include "platform/com/Dispatch.h"

namespace tavro {

class ITAVRO_VB : public com::IDispatch {
 public:
  static constexpr const char* kIid = "{553CE716-361B-4112-87BF-AF98D0382496}";

 protected:
  ~ITAVRO_VB() = default;
};

class TVBEExt final : public com::DispatchImpl<ITAVRO_VB> {
 public:
  explicit TVBEExt(com::ModuleLock& lock);

 private:
  com::ModuleReference module_;
};

}  // namespace tavro
