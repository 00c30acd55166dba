#pragma once
// Pictures passed between the host and the add-in (the result of a ribbon's loadImage callback,
// an OLE picture): an IDispatch that also gives the image itself.
#include <QImage>

#include <utility>

#include "platform/com/Dispatch.h"

namespace host {

class IPictureDisp : public com::IDispatch {
 public:
  static constexpr const char* kIid = "{7BF80981-BF32-101A-8BBB-00AA00300CAB}";
  virtual QImage Image() const = 0;

 protected:
  ~IPictureDisp() = default;
};

// A picture over an image; by name it answers Width, Height (pixels) and Type (1: bitmap).
class Picture final : public com::DispatchImpl<IPictureDisp> {
 public:
  explicit Picture(QImage image) : image_(std::move(image)) {
    AddMember({.name = "Width",
               .get = [this](const com::DispatchArgs&) { return com::Variant(image_.width()); }});
    AddMember({.name = "Height",
               .get = [this](const com::DispatchArgs&) { return com::Variant(image_.height()); }});
    AddMember({.name = "Type", .get = [](const com::DispatchArgs&) { return com::Variant(1); }});
  }
  QImage Image() const override { return image_; }

 private:
  QImage image_;
};

inline com::ComPtr<IPictureDisp> MakePicture(QImage image) {
  return com::MakeObject<Picture>(std::move(image));
}

// The image of a picture passed as a variant; a null image when it holds none.
inline QImage ImageOf(const com::Variant& value) {
  if (value.type() != com::VarType::Dispatch) return {};
  const auto dispatch = value.toDispatch();
  const auto picture = dispatch ? dispatch.As<IPictureDisp>() : com::ComPtr<IPictureDisp>();
  return picture ? picture->Image() : QImage();
}

}  // namespace host
