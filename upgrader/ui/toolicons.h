// The upgrader's own tool bar pictures, drawn in code so that commands that the
// style's stock pictures would show alike (Cut, Print, the four versions, "Upgrade
// Site", the change and conflict steps) each look different.
#pragma once

#include <QIcon>

namespace kor::upgrader::views {

// The picture of a command id; a null icon for commands without one of their own.
QIcon CommandIcon(int nID);

}  // namespace kor::upgrader::views
