// The review views in one include: the source view, the merged view and what they
// are made of.
#pragma once

#include "upgrader/ui/chunkhighlighter.h"
#include "upgrader/ui/mergededitctrl.h"
#include "upgrader/ui/reviewviewbase.h"
#include "upgrader/ui/simpletemplateview.h"
#include "upgrader/ui/templateview.h"
