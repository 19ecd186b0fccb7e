// Placeholder until the Qt port lands.
#include "platform/uiport.h"
