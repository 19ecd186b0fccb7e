// The wizard's data directory, found from the executable's own location.
#include "host/wizarddata.h"

#include "platform/paths.h"
#include "platform/process.h"

namespace kor::host {

std::string WizardDataDirectory() {
    return path::Join(path::Join(proc::SelfDir(), "../share/storlane"), "wizard-data");
}

}  // namespace kor::host
