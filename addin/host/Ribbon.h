#pragma once
// The ribbon as an add-in meets it: the host asks the add-in for its custom UI XML through the
// ribbon extensibility interface, hands the ribbon object to the `onLoad` callback, and calls the
// other callbacks named in the XML by name through the add-in's IDispatch, passing a ribbon
// control object.
//
// Callbacks and their arguments (natural order; `control` is an IRibbonControl as IDispatch):
//   onLoad(ribbon)                 getLabel, getDescription, getSupertip, getScreentip,
//   onAction(control)              getTitle (control) -> text
//   loadImage(imageName) -> IPictureDisp (Picture.h) or nothing
//   getEnabled, getVisible (control) -> Boolean
// The host keeps each answer until the add-in invalidates the ribbon or that control.
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

namespace host::office {

// The namespaces of the custom UI schemas: 2006 (Office 2007, Office menu) and 2009 (Office
// 2010 and later, backstage). Hosts from version 14 read both; version 12 only the first.
inline constexpr const char* kCustomUiNamespace2006 =
    "http://schemas.microsoft.com/office/2006/01/customui";
inline constexpr const char* kCustomUiNamespace2009 =
    "http://schemas.microsoft.com/office/2009/07/customui";

// The ribbon id the host passes to GetCustomUI for a database window.
inline constexpr const char* kAccessDatabaseRibbonId = "Microsoft.Access.Database";

// Offered by the add-in object; the host asks for it with QueryInterface once it has created the
// add-in and before OnConnection returns.
class IRibbonExtensibility : public com::IUnknown {
 public:
  static constexpr const char* kIid = "{000C0396-0000-0000-C000-000000000046}";
  // The custom UI XML for the ribbon `ribbonId` (UTF-8); an empty text adds nothing.
  virtual com::HRESULT GetCustomUI(const std::string& ribbonId, std::string* xml) = 0;

 protected:
  ~IRibbonExtensibility() = default;
};

// The ribbon object passed to `onLoad`. Its IDispatch also answers "Invalidate" and
// "InvalidateControl" by name.
class IRibbonUI : public com::IDispatch {
 public:
  static constexpr const char* kIid = "{000C03A7-0000-0000-C000-000000000046}";
  // Forgets every cached callback answer; the host asks again when it next shows the ribbon.
  virtual com::HRESULT Invalidate() = 0;
  // Forgets the answers for one control id; E_INVALIDARG for an id the ribbon does not have.
  virtual com::HRESULT InvalidateControl(const std::string& controlId) = 0;

 protected:
  ~IRibbonUI() = default;
};

// The control passed to the callbacks. Its IDispatch also answers "Id", "Tag" and "Context".
class IRibbonControl : public com::IDispatch {
 public:
  static constexpr const char* kIid = "{000C0395-0000-0000-C000-000000000046}";
  virtual std::string Id() const = 0;
  virtual std::string Tag() const = 0;
  // The window the ribbon belongs to (the host's application object); may be empty.
  virtual com::ComPtr<com::IDispatch> Context() const = 0;

 protected:
  ~IRibbonControl() = default;
};

}  // namespace host::office
