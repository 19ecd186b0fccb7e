// The four entry points of a payment module, generated from its ModuleDef.
// Use KOR_PSP_MODULE_EXPORTS(fn) once per module, fn returning its ModuleDef.
#pragma once

#include "platform/component/component.h"
#include "platform/registry.h"

// C linkage keeps the names unmangled, and default visibility exports them even when the module is
// built with hidden symbols. A loader can therefore find them by name.
#define KOR_PSP_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the four entry points, each calling moduleDefFn anew instead of caching its result.
// ModulePathOf is given the address of DllRegisterServer itself, so registration records the file
// that contains this module. Every exception is caught before it could cross the C boundary:
// registering or unregistering then returns SELFREG_E_TYPELIB, and getting a class object returns
// E_FAIL. DllCanUnloadNow has no such guard and only forwards to CanUnloadNow.
#define KOR_PSP_MODULE_EXPORTS(moduleDefFn)                                                              \
    KOR_PSP_EXPORT kor::com::HRESULT DllRegisterServer() {                                               \
        try {                                                                                            \
            kor::reg::Hive hive;                                                                         \
            return kor::com::RegisterServer(                                                             \
                moduleDefFn(), kor::com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)), \
                hive);                                                                                   \
        } catch (...) {                                                                                  \
            return kor::com::SELFREG_E_TYPELIB;                                                          \
        }                                                                                                \
    }                                                                                                    \
    KOR_PSP_EXPORT kor::com::HRESULT DllUnregisterServer() {                                             \
        try {                                                                                            \
            kor::reg::Hive hive;                                                                         \
            return kor::com::UnregisterServer(moduleDefFn(), hive);                                      \
        } catch (...) {                                                                                  \
            return kor::com::SELFREG_E_TYPELIB;                                                          \
        }                                                                                                \
    }                                                                                                    \
    KOR_PSP_EXPORT kor::com::HRESULT DllGetClassObject(const kor::com::Guid& clsid, const kor::com::Guid& iid, \
                                                       void** ppv) {                                     \
        try {                                                                                            \
            return kor::com::GetClassObject(moduleDefFn(), clsid, iid, ppv);                             \
        } catch (...) {                                                                                  \
            return kor::com::E_FAIL;                                                                     \
        }                                                                                                \
    }                                                                                                    \
    KOR_PSP_EXPORT kor::com::HRESULT DllCanUnloadNow() { return kor::com::CanUnloadNow(); }
