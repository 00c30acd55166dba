/*
 * Builds the hourglass guard and the message shorthands on the Ui virtuals. HourglassCursor calls
 * BeginHourglass when built and EndHourglass when destroyed. All four shorthands go through
 * ShowMessage.
 */
#include "platform/ui/Ui.h"

#include <utility>

namespace platform {

HourglassCursor::HourglassCursor(Ui& ui) : ui_(&ui) {
  ui_->BeginHourglass();
}

HourglassCursor::~HourglassCursor() {
  if (ui_) ui_->EndHourglass();
}

// The moved-from guard is left holding null, so only the new guard ends the hourglass, once.
HourglassCursor::HourglassCursor(HourglassCursor&& other) noexcept
    : ui_(std::exchange(other.ui_, nullptr)) {}

void Ui::ShowError(const std::string& caption, const std::string& text) {
  ShowMessage(MessageType::Error, MessageButtons::Ok, caption, text);
}

void Ui::ShowWarning(const std::string& caption, const std::string& text) {
  ShowMessage(MessageType::Warning, MessageButtons::Ok, caption, text);
}

void Ui::ShowInformation(const std::string& caption, const std::string& text) {
  ShowMessage(MessageType::Information, MessageButtons::Ok, caption, text);
}

// Both No and Cancel give false.
bool Ui::Confirm(const std::string& caption, const std::string& text) {
  return ShowMessage(MessageType::Confirmation, MessageButtons::YesNo, caption, text) ==
         DialogResult::Yes;
}

}  // namespace platform
