// Where the stand-in host keeps the network wizard's test files.
#pragma once

#include <string>

namespace kor::host {

// The wizard's data directory: "share/storlane/wizard-data" beside the folder of
// the storlane-host executable (the same layout in the build tree and in an
// installed prefix). It holds the test scripts, the applet files and the
// "Original" folder with the mail test's modules.
std::string WizardDataDirectory();

}  // namespace kor::host
