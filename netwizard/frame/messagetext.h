// Filling the wizard's message texts with values that come from users and servers.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/uiport.h"

namespace kor::netwizard {

// The caption of every box the wizard shows.
inline constexpr const char* kWizardBoxCaption = "Network Wizard";

// Replaces the placeholders of one of our texts ("%s", "%d", "%u"), in order, by the
// values, which are inserted as they stand: a value is never read as a format, so a
// server text holding "%s" or "%n" arrives unchanged. "%%" gives "%". Placeholders
// beyond the values are left as they are.
std::string FillText(std::string_view text, std::initializer_list<std::string_view> values);

// Shows a wizard box with the text as plain text (never as markup) through the ui
// port and returns the button pressed.
ui::Answer ShowWizardMessage(std::string_view text, ui::Icon icon = ui::Icon::Warning,
                             ui::Buttons buttons = ui::Buttons::Ok, int defaultButton = 0);

}  // namespace kor::netwizard
