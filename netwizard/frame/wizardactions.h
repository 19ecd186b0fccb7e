// Unattended driving of the wizard, for tests and for users who script their set-up:
// the actions that `storlane-host wizard --run --press ACTIONS` performs, and the
// environment through which CWDoModal receives them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kor::netwizard {

// Read by CWDoModal. KOR_WIZARD_PRESS: the actions (syntax below), performed in order
// on the pages as they are shown. KOR_WIZARD_SCREENSHOTS: a folder that receives a PNG
// of every page shown and of the progress window during each pass. KOR_WIZARD_TRACE=1:
// print "Page: CAPTION" for every page shown and "Progress: LINE done" for every
// progress line ticked, on standard output.
inline constexpr const char* kWizardPressVariable = "KOR_WIZARD_PRESS";
inline constexpr const char* kWizardScreenshotsVariable = "KOR_WIZARD_SCREENSHOTS";
inline constexpr const char* kWizardTraceVariable = "KOR_WIZARD_TRACE";

struct WizardAction {
    enum class Kind { Next, Back, Finish, Cancel, Type, Tick, Untick, Choose };
    Kind kind = Kind::Next;
    std::string field;  // Type, Tick, Untick, Choose: the control's object name or id
    std::string text;   // Type: the text typed (replacing the field's text)
    std::string spelling;  // the action as written, for messages
};

// Parses "next,back,finish,cancel,type:FIELD=TEXT,tick:FIELD,untick:FIELD,choose:FIELD".
// Inside an action "\," stands for a comma and "\\" for a backslash. Fails with a
// message naming the first action that is not one of these.
Result<std::vector<WizardAction>> ParseWizardActions(std::string_view text);

}  // namespace kor::netwizard
