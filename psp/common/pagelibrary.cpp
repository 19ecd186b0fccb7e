// Loading the pages library beside the module.
#include "psp/common/pagelibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>

#include "platform/component/component.h"
#include "platform/paths.h"

namespace kor::psp {

namespace {
// The module finds its own path from the address of one of its functions and looks for the library
// beside it. RTLD_NOW resolves every symbol at load, so an unresolvable library fails here;
// RTLD_LOCAL keeps its symbols out of the global scope.
std::optional<PageLibrary> Load() {
    const std::string module = com::ModulePathOf(reinterpret_cast<const void*>(&LoadPageLibrary));
    if (module.empty()) return std::nullopt;
    const std::string file = path::Join(path::Parent(module), kPageLibraryName);
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    PageLibrary lib;
    lib.createPage = reinterpret_cast<KorPspCreatePageFn>(dlsym(handle, "KorPspCreatePage"));
    lib.createUiPort = reinterpret_cast<KorPspCreateUiPortFn>(dlsym(handle, "KorPspCreateUiPort"));
    if (!lib.createPage || !lib.createUiPort) return std::nullopt;  // stays loaded: harmless
    return lib;
}
}  // namespace

const PageLibrary* LoadPageLibrary() {
    static std::once_flag once;
    static std::optional<PageLibrary> library;
    // The result is cached once, including a failure, so a missing library is not looked for again
    // in this process.
    std::call_once(once, [] { library = Load(); });
    return library ? &*library : nullptr;
}

}  // namespace kor::psp
