// The in-process component layer: class ids, automation strings and variants, the
// dispatch and class-factory interfaces, self-registration into the registry layer,
// and creating a registered control by CLSID or ProgID (dlopen of its module).
//
// A module is a shared library exporting the four entry points declared at the end
// of this file. Objects cross the library boundary only through the abstract
// interfaces below; strings cross as automation strings (Bstr) that the receiver
// frees with SysFreeString. Arguments of Invoke are in natural order (first
// parameter first), unlike the reversed order of the original platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/result.h"

namespace kor::com {

using HRESULT = int32_t;
using DISPID = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
// Self-registration failures: the type library step, a class step.
inline constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }
std::string HResultText(HRESULT hr);  // "0x80040200"

// A 128-bit class, interface or library id.
class Guid {
public:
    Guid() = default;
    // Accepts "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with or without braces, any case.
    static std::optional<Guid> Parse(std::string_view text);
    // Canonical form: upper case, with braces.
    std::string ToString() const;
    bool operator==(const Guid&) const = default;
    bool IsNull() const;

private:
    std::array<uint8_t, 16> m_bytes{};  // in text order
};

// Parses a GUID known to be well formed (built-in identities); asserts otherwise.
Guid MakeGuid(std::string_view text);

extern const Guid IID_IUnknown;
extern const Guid IID_IDispatch;
extern const Guid IID_IClassFactory;

// ---- automation strings -------------------------------------------------------
// A length-prefixed, NUL-terminated byte string allocated by this layer. Every
// module and the host use the C heap through these calls, so whoever receives one
// may free it. Null is the empty string.
using Bstr = char*;
Bstr SysAllocString(std::string_view text);
void SysFreeString(Bstr s);
uint32_t SysStringLen(Bstr s);
std::string BstrToString(Bstr s);

// ---- variants -----------------------------------------------------------------
enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_BYREF = 0x4000,
};

// Automation booleans: VARIANT_TRUE is all bits set.
inline constexpr int16_t VARIANT_TRUE = -1;
inline constexpr int16_t VARIANT_FALSE = 0;

struct Variant {
    uint16_t vt = VT_EMPTY;
    union {
        int8_t cVal;
        int16_t iVal;
        int32_t lVal;
        int16_t boolVal;
        Bstr bstrVal;
        int8_t* pcVal;
        int16_t* piVal;
        int32_t* plVal;
        int16_t* pboolVal;
        Bstr* pbstrVal;
    };
    Variant() : lVal(0) {}
};

void VariantInit(Variant& v);
void VariantClear(Variant& v);  // frees an owned string, leaves VT_EMPTY
Variant MakeBstr(std::string_view text);  // owns a new string
Variant MakeBool(bool b);                 // VT_BOOL
Variant MakeI1(int8_t v);
Variant MakeI2(int16_t v);
Variant MakeI4(int32_t v);

// ---- interfaces ---------------------------------------------------------------
class IUnknown {
public:
    virtual HRESULT QueryInterface(const Guid& iid, void** ppv) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

enum DispatchFlags : uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
};

// What a type library says of one member: names and typed parameters. Strings
// point into the module's static tables and live as long as the module is loaded.
struct ParamInfo {
    const char* name;
    uint16_t vt;  // VT_BYREF | type for out parameters
};

struct MemberInfo {
    DISPID dispid;
    const char* name;
    uint16_t flags;      // DISPATCH_METHOD or the property flags it supports
    uint16_t resultVt;   // VT_EMPTY when the member returns nothing
    const ParamInfo* params;
    uint32_t paramCount;
};

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetIDsOfNames(const char* name, DISPID* dispid) = 0;
    // The description of one member (the type information of the original).
    virtual HRESULT GetMemberInfo(DISPID dispid, const MemberInfo** info) = 0;
    // Calls a member. `args` in natural order; `result` may be null. Out parameters
    // are VT_BYREF variants pointing at the caller's storage. Never throws.
    virtual HRESULT Invoke(DISPID dispid, uint16_t flags, Variant* args, uint32_t argCount,
                           Variant* result) = 0;

protected:
    ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** ppv) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// A native window as a container hands it to a control: in this system a QWidget*.
// The component layer never looks inside it, so it does not depend on a toolkit.
using WindowHandle = void*;

extern const Guid IID_IOleControlWindow;

// The one operation by which a container places an in-process control inside its
// own window, as an in-place activation does: the control's window becomes a child
// of `parent` and fills it. A null parent detaches the control from any window.
// Controls without a user interface do not offer this interface.
class IOleControlWindow : public IUnknown {
public:
    // S_OK; E_FAIL when the control cannot live in that window.
    virtual HRESULT SetParentWindow(WindowHandle parent) = 0;

protected:
    ~IOleControlWindow() = default;
};

// An owning interface pointer (one reference).
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* p) : m_p(p) {}  // adopts a reference
    ComPtr(const ComPtr& o) : m_p(o.m_p) { if (m_p) m_p->AddRef(); }
    ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr o) { std::swap(m_p, o.m_p); return *this; }
    ~ComPtr() { if (m_p) m_p->Release(); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void** out() { reset(); return reinterpret_cast<void**>(&m_p); }
    void reset() { if (m_p) std::exchange(m_p, nullptr)->Release(); }

private:
    T* m_p = nullptr;
};

// ---- the module side: class descriptions and self-registration ----------------

// Miscellaneous status of the controls: recompose on resize, cannot link inside,
// inside-out, activate when visible, set client site first.
inline constexpr uint32_t kControlMiscStatus = 0x20191;

using CreateFn = IDispatch* (*)();  // returns an object holding one reference

struct ClassEntry {
    Guid clsid;
    std::string progId;
    std::string typeName;
    bool isControl = true;   // false: a property page (CLSID, ProgID and type name only)
    int toolboxBitmap = 1;
    CreateFn create = nullptr;  // null for classes that are registered but not created here
};

struct ModuleDef {
    std::string name;        // "PspControl"
    Guid libid;              // type library id, version 1.0
    std::vector<ClassEntry> classes;
};

// Writes the type library, then every class, under HKEY_CLASSES_ROOT. Returns S_OK,
// SELFREG_E_TYPELIB when the type library step fails (no class is registered then),
// or SELFREG_E_CLASS when a class step fails.
HRESULT RegisterServer(const ModuleDef& module, const std::string& modulePath, reg::Hive& hive);
// Removes the type library, then the classes; the same error codes.
HRESULT UnregisterServer(const ModuleDef& module, reg::Hive& hive);
// Hands out the class factory of one class of the module.
HRESULT GetClassObject(const ModuleDef& module, const Guid& clsid, const Guid& iid, void** ppv);
// S_OK when no object or lock of this module is alive, else S_FALSE.
HRESULT CanUnloadNow();
// Every object of a module counts itself here, so the module knows when it may go.
void ObjectCreated();
void ObjectDestroyed();

// The full path of the shared library holding `address` (dladdr).
std::string ModulePathOf(const void* address);

// ---- the client side: loading modules and creating controls -------------------

// Loads a module (kept loaded for the process's lifetime) and runs its
// DllRegisterServer or DllUnregisterServer.
Result<HRESULT> RegisterModuleFile(const std::string& path, bool unregister = false);

// The class id of a ProgID from the registry, or of a braced CLSID text.
Result<Guid> ResolveClass(std::string_view clsidOrProgId, const reg::Hive& hive);

// Creates a registered control by CLSID text or ProgID: looks up its
// InprocServer32 path, loads the module and asks its class factory for IDispatch.
Result<ComPtr<IDispatch>> CreateInstance(std::string_view clsidOrProgId, const reg::Hive& hive);

// ---- typed calls from text (the host's command line and tests) -----------------

struct CallOutcome {
    HRESULT hr = S_OK;
    std::string result;      // "" when the member returns nothing
    std::vector<std::pair<std::string, std::string>> outParams;  // name, value
};

// Formats a value as a person reads it: VT_BOOL and VT_I1 as TRUE/FALSE (the I1
// members are booleans declared as bytes), numbers in decimal, strings as they are.
std::string FormatValue(const Variant& v, uint16_t declaredVt);

// Calls a member by name, converting each text argument to its declared type
// (booleans: TRUE/FALSE/1/0, any case). Out parameters take no text argument.
// Fails when the member is unknown or the arguments do not fit.
Result<CallOutcome> CallByName(IDispatch& object, std::string_view member,
                               const std::vector<std::string>& args);

// Property put of a string property by name.
HRESULT PutStringProperty(IDispatch& object, std::string_view property, std::string_view value);

// Hands a control the window it lives in (IOleControlWindow); E_NOINTERFACE when the
// control has no window of its own.
HRESULT SetParentWindow(IUnknown& control, WindowHandle parent);

}  // namespace kor::com

// The entry points every module exports (extern "C", default visibility).
extern "C" {
using DllRegisterServerFn = kor::com::HRESULT (*)();
using DllUnregisterServerFn = kor::com::HRESULT (*)();
using DllGetClassObjectFn = kor::com::HRESULT (*)(const kor::com::Guid& clsid, const kor::com::Guid& iid,
                                                   void** ppv);
using DllCanUnloadNowFn = kor::com::HRESULT (*)();
}
