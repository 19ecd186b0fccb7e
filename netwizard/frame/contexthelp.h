// Context help of the wizard's controls: one popup text per input control, kept in the
// library's help topic file (netwizard/res/NetSetupWizard.txt, built into the library).
#pragma once

#include <cstdint>
#include <string>

#include "netwizard/frame/pagecontrol.h"

namespace kor::netwizard {

inline constexpr const char* kNoHelpTopic = "No help topic associated with this item";

// The popup text for a help context id; "" when the topic file holds none.
std::string HelpTopicText(uint32_t helpId);

// What a help request on a control of dialog `dialogId` shows: its topic text, or
// kNoHelpTopic for a control without a help context id or without a text.
std::string ContextHelpText(int dialogId, const PageControl& control);

}  // namespace kor::netwizard
