// Runs the wizard modally for CWDoModal.
#pragma once

#include "netwizard/api/networksettings.h"

namespace kor::netwizard::views {

// Shows the wizard over the library's records and returns 12325 after Finish, 2
// after Cancel, 5 when a page ended it after a fatal error. Makes a QApplication when
// the host has none; with no display to show it on (and no offscreen platform asked
// for) it says so on standard error and returns 2 without showing anything. Unattended
// driving: see netwizard/frame/wizardactions.h.
int RunWizardModal(LibraryState& library);

}  // namespace kor::netwizard::views
