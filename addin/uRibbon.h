#pragma once
// The add-in's ribbon: the custom UI XML the host asks for (the 2006 variant with the Office menu
// below version 14, the 2009 variant with the backstage from 14 on) and the answers of its
// callbacks - texts, enabled and visible states and images by control id.
#include <string>
#include <string_view>

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace tavro {

// The custom UI XML (UTF-8) for a host of `accessVersion`; `ownRibbon` puts the group on a tab
// of its own, else before the host's own group on its database tools tab.
std::string RibbonXml(int accessVersion, bool ownRibbon);

// The text callbacks by control id in the current language; "???" for an id without one.
std::string RibbonLabel(std::string_view id);
std::string RibbonSupertip(std::string_view id);
std::string RibbonDescription(std::string_view id);

// getEnabled and getVisible by control id; true for an id without a rule.
bool RibbonEnabled(std::string_view id);
bool RibbonVisible(std::string_view id);

// loadImage: the module's picture of that name, or nothing (an empty variant).
com::Variant RibbonImage(std::string_view name);

// onLoad: keeps the ribbon object (its ribbon UI interface) for invalidation; the previous one
// is released first.
void RibbonLoaded(const com::ComPtr<com::IDispatch>& ribbon);

// The id of the ribbon control a callback receives.
std::string RibbonControlId(const com::ComPtr<com::IDispatch>& control);

// Makes the host ask every callback again.
void InvalidateRibbon();

}  // namespace tavro
