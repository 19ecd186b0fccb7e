// Placeholder until the unixODBC layer lands.
#include "platform/odbc.h"
