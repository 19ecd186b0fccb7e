// The pages library: the toolkit half of the configuration pages, loaded beside the
// module only when a page is to be shown, so the modules themselves never need a
// toolkit or a display.
#pragma once

#include "psp/common/pagewindow.h"

namespace kor::psp {

struct PageLibrary {
    KorPspCreatePageFn createPage = nullptr;
    KorPspCreateUiPortFn createUiPort = nullptr;
};

// The file name of the pages library, looked for in the folder of the module.
inline constexpr const char* kPageLibraryName = "PspPages.so";

// Loads the pages library once (it stays loaded, as modules do). Null when it is
// missing (a build without windows) or lacks its entry points.
const PageLibrary* LoadPageLibrary();

}  // namespace kor::psp
