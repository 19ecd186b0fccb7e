// Component layer: ids, strings, variants, registration and creation.
#include "platform/component/component.h"

#include <dlfcn.h>

#include <atomic>
#include <cassert>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "platform/strings.h"

namespace kor::com {

// Prints the code as its unsigned 32-bit pattern in eight upper-case hex digits, so E_FAIL becomes
// "0x80004005" rather than a negative decimal.
std::string HResultText(HRESULT hr) { return str::Format("0x%08X", static_cast<uint32_t>(hr)); }

// ---- Guid ---------------------------------------------------------------------

namespace {
// Returns the value 0 to 15 of one hex digit in either case, or -1 for any other character; Parse
// uses the -1 to reject the whole text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<Guid> Guid::Parse(std::string_view text) {
    // A braced form is exactly 38 characters, so only then are the braces stripped; any other
    // length must already be the bare 36-character form.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    Guid g;
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        // Positions 8, 13, 18 and 23 of the bare text must hold dashes, which gives the 8-4-4-4-12
        // digit groups; every other position starts a two-digit pair.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // The loop only reaches here on an even offset within a group, so text[i + 1] stays inside
        // the 36 characters; the five groups give exactly 4+2+2+2+6 = 16 pairs, filling m_bytes.
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        g.m_bytes[byte++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return g;
}

std::string Guid::ToString() const {
    std::string s = "{";
    for (size_t i = 0; i < 16; ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, which restores the 8-4-4-4-12 grouping that Parse
        // accepts, so ToString followed by Parse gives back the same bytes.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += str::Format("%02X", m_bytes[i]);
    }
    return s + "}";
}

bool Guid::IsNull() const {
    for (uint8_t b : m_bytes)
        if (b) return false;
    return true;
}

// In a release build the assert is gone and a malformed text yields the all-zero Guid instead of
// stopping.
Guid MakeGuid(std::string_view text) {
    auto g = Guid::Parse(text);
    assert(g && "MakeGuid: malformed built-in GUID");
    return g.value_or(Guid{});
}

const Guid IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");
const Guid IID_IDispatch = MakeGuid("{00020400-0000-0000-C000-000000000046}");
const Guid IID_IClassFactory = MakeGuid("{00000001-0000-0000-C000-000000000046}");
const Guid IID_IOleControlWindow = MakeGuid("{5E4A1C80-7B2D-4E61-9F0A-3C8D2B6E7A41}");

// ---- strings and variants -----------------------------------------------------

Bstr SysAllocString(std::string_view text) {
    // The block holds a 4-byte length prefix, the bytes and a NUL; for "ab" that is 7 bytes, and
    // the caller gets a pointer just past the prefix, so the string also reads as a plain C
    // string.
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + text.size() + 1));
    if (!block) return nullptr;
    const auto len = static_cast<uint32_t>(text.size());
    std::memcpy(block, &len, sizeof len);
    char* s = block + sizeof(uint32_t);
    if (!text.empty()) std::memcpy(s, text.data(), text.size());
    s[text.size()] = '\0';
    return s;
}

void SysFreeString(Bstr s) {
    // Steps back over the length prefix to reach the pointer malloc returned; passing a pointer
    // not made by SysAllocString here is undefined.
    if (s) std::free(s - sizeof(uint32_t));
}

uint32_t SysStringLen(Bstr s) {
    if (!s) return 0;
    uint32_t len;
    // The length is read from the prefix rather than by scanning for a NUL, so strings with
    // embedded NUL bytes keep their full length in BstrToString.
    std::memcpy(&len, s - sizeof(uint32_t), sizeof len);
    return len;
}

std::string BstrToString(Bstr s) { return s ? std::string(s, SysStringLen(s)) : std::string(); }

void VariantInit(Variant& v) {
    v.vt = VT_EMPTY;
    v.lVal = 0;
}

void VariantClear(Variant& v) {
    // Only VT_BSTR owns memory; by-reference variants point at caller storage and are left alone,
    // then the variant is reset to VT_EMPTY so a second clear does nothing.
    if (v.vt == VT_BSTR) SysFreeString(v.bstrVal);
    VariantInit(v);
}

Variant MakeBstr(std::string_view text) {
    Variant v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
Variant MakeBool(bool b) {
    Variant v;
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
Variant MakeI1(int8_t x) {
    Variant v;
    v.vt = VT_I1;
    v.cVal = x;
    return v;
}
Variant MakeI2(int16_t x) {
    Variant v;
    v.vt = VT_I2;
    v.iVal = x;
    return v;
}
Variant MakeI4(int32_t x) {
    Variant v;
    v.vt = VT_I4;
    v.lVal = x;
    return v;
}

// ---- module side --------------------------------------------------------------

namespace {
// Live objects and LockServer locks are counted separately; CanUnloadNow needs both at zero.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

constexpr reg::Root kCR = reg::Root::ClassesRoot;

std::string ClsidKey(const Guid& clsid) { return "CLSID\\" + clsid.ToString(); }

bool RegisterTypeLib(const ModuleDef& module, const std::string& path, reg::Hive& hive) {
    const std::string key = "TypeLib\\" + module.libid.ToString() + "\\1.0";
    // The chain stops at the first failed write, so a failure can leave earlier keys of the
    // library in place.
    return hive.SetString(kCR, key, "", module.name + " ActiveX Control module").ok() &&
           hive.SetString(kCR, key + "\\0\\win32", "", path).ok() &&
           hive.SetString(kCR, key + "\\FLAGS", "", "0").ok() &&
           hive.SetString(kCR, key + "\\HELPDIR", "", path::Parent(path)).ok();
}

bool RegisterClass(const ModuleDef& module, const ClassEntry& c, const std::string& path, reg::Hive& hive) {
    const std::string key = ClsidKey(c.clsid);
    const std::string clsid = c.clsid.ToString();
    // Writes both directions of the mapping: CLSID to server path and ProgID, and ProgID back to
    // CLSID, which is the key ResolveClass reads.
    bool ok = hive.SetString(kCR, key, "", c.typeName).ok() &&
              hive.SetString(kCR, key + "\\InprocServer32", "", path).ok() &&
              hive.SetString(kCR, key + "\\InprocServer32", "ThreadingModel", "Apartment").ok() &&
              hive.SetString(kCR, key + "\\ProgID", "", c.progId).ok() &&
              hive.SetString(kCR, c.progId, "", c.typeName).ok() &&
              hive.SetString(kCR, c.progId + "\\CLSID", "", clsid).ok();
    // Entries with isControl false (property pages) stop after the CLSID and ProgID keys; only
    // controls get the toolbox, misc-status, type library and version keys.
    if (ok && c.isControl) {
        ok = hive.CreateKey(kCR, key + "\\Control").ok() &&
             hive.SetString(kCR, key + "\\ToolboxBitmap32", "", str::Format("%s, %d", path.c_str(), c.toolboxBitmap)).ok() &&
             hive.SetString(kCR, key + "\\MiscStatus", "", "0").ok() &&
             hive.SetString(kCR, key + "\\MiscStatus\\1", "", std::to_string(kControlMiscStatus)).ok() &&
             hive.SetString(kCR, key + "\\TypeLib", "", module.libid.ToString()).ok() &&
             hive.SetString(kCR, key + "\\Version", "", "1.0").ok();
    }
    return ok;
}
}  // namespace

HRESULT RegisterServer(const ModuleDef& module, const std::string& modulePath, reg::Hive& hive) {
    // The type library goes first; on its failure no class is touched, and the loop returns on the
    // first class that fails, leaving later classes unregistered.
    if (!RegisterTypeLib(module, modulePath, hive)) return SELFREG_E_TYPELIB;
    for (const ClassEntry& c : module.classes)
        if (!RegisterClass(module, c, modulePath, hive)) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT UnregisterServer(const ModuleDef& module, reg::Hive& hive) {
    // Deletes the key at the library id level rather than the version key written by
    // RegisterTypeLib; each class then loses its CLSID tree and its ProgID key.
    if (!hive.DeleteKey(kCR, "TypeLib\\" + module.libid.ToString()).ok()) return SELFREG_E_TYPELIB;
    for (const ClassEntry& c : module.classes) {
        if (!hive.DeleteKey(kCR, ClsidKey(c.clsid)).ok() || !hive.DeleteKey(kCR, c.progId).ok())
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }
HRESULT CanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

namespace {
// One factory per class; it lives as long as the module (static storage).
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(CreateFn create) : m_create(create) {}
    HRESULT QueryInterface(const Guid& iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factories live in static storage and are never freed through Release, so reference
    // counts are not kept and these return fixed values.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Aggregation is not supported, so any outer object is refused before the class's create
        // function runs.
        if (outer) return CLASS_E_NOAGGREGATION;
        IDispatch* object = nullptr;
        // The create function runs in module code; the catch stops an exception from crossing the
        // interface, reporting E_FAIL instead.
        try {
            object = m_create();
        } catch (...) {
            return E_FAIL;
        }
        if (!object) return E_OUTOFMEMORY;
        // The new object holds one reference from CreateFn; QueryInterface adds the caller's
        // reference and Release drops the creation one, so on success the count is 1, and on a
        // refused interface it falls to 0 and the object deletes itself.
        const HRESULT hr = object->QueryInterface(iid, ppv);
        object->Release();
        return hr;
    }
    HRESULT LockServer(bool lock) override {
        // LockServer(true) then LockServer(false) brings g_locks back to its start value.
        lock ? ++g_locks : --g_locks;
        return S_OK;
    }

private:
    CreateFn m_create;
};
}  // namespace

HRESULT GetClassObject(const ModuleDef& module, const Guid& clsid, const Guid& iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (const ClassEntry& c : module.classes) {
        // Entries with a null create function are registered but cannot be created, so they fall
        // through to CLASS_E_CLASSNOTAVAILABLE like unknown ids.
        if (c.clsid == clsid && c.create) {
            // Factories are few and live until the process ends, as the module does.
            static std::vector<std::unique_ptr<ClassFactory>> factories;
            // Each call appends a new factory to the static list, which is kept alive by that list
            // for the whole process.
            factories.push_back(std::make_unique<ClassFactory>(c.create));
            return factories.back()->QueryInterface(iid, ppv);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded object; the empty string then stands for
    // an unknown path.
    if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

// ---- client side --------------------------------------------------------------

namespace {
// Modules stay loaded: objects and strings they handed out may outlive any caller.
Result<void*> LoadModule(const std::string& path) {
    // RTLD_NOW resolves all of the module's symbols at load, so unresolved references fail here
    // instead of at a later call; RTLD_LOCAL keeps each module's same-named entry points out of
    // the global namespace, and dlsym on this handle still finds them.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror reports the message of the last failed dl call, here the dlopen just above.
        const char* why = dlerror();
        return Error{str::Format("cannot load module '%s': %s", path.c_str(), why ? why : "unknown error"),
                     CO_E_DLLNOTFOUND};
    }
    return handle;
}

template <class Fn>
Result<Fn> Entry(void* handle, const char* name, const std::string& path) {
    void* sym = dlsym(handle, name);
    if (!sym) return Error{str::Format("module '%s' does not export %s", path.c_str(), name), CO_E_ERRORINDLL};
    // Converting the symbol's data pointer to a function pointer is how dlsym results are used on
    // POSIX.
    return reinterpret_cast<Fn>(sym);
}
}  // namespace

Result<HRESULT> RegisterModuleFile(const std::string& path, bool unregister) {
    auto handle = LoadModule(path);
    if (!handle) return handle.error();
    auto fn = Entry<DllRegisterServerFn>(*handle, unregister ? "DllUnregisterServer" : "DllRegisterServer", path);
    if (!fn) return fn.error();
    return (*fn)();
}

Result<Guid> ResolveClass(std::string_view clsidOrProgId, const reg::Hive& hive) {
    // A leading brace marks CLSID text and skips the registry; anything else, including an empty
    // string, is looked up as a ProgID.
    if (!clsidOrProgId.empty() && clsidOrProgId.front() == '{') {
        auto g = Guid::Parse(clsidOrProgId);
        if (!g) return Error{str::Format("malformed class id '%.*s'", int(clsidOrProgId.size()), clsidOrProgId.data()), E_INVALIDARG};
        return *g;
    }
    // The default value of the ProgID's CLSID subkey is read; an outer error means the read
    // failed, an empty optional means the value is absent.
    auto text = hive.GetString(kCR, std::string(clsidOrProgId) + "\\CLSID", "");
    if (!text) return text.error();
    if (!*text) return Error{str::Format("ProgID '%.*s' is not registered", int(clsidOrProgId.size()), clsidOrProgId.data()), REGDB_E_CLASSNOTREG};
    auto g = Guid::Parse(**text);
    if (!g) return Error{"malformed class id '" + **text + "' in the registry", REGDB_E_CLASSNOTREG};
    return *g;
}

Result<ComPtr<IDispatch>> CreateInstance(std::string_view clsidOrProgId, const reg::Hive& hive) {
    auto clsid = ResolveClass(clsidOrProgId, hive);
    if (!clsid) return clsid.error();
    auto path = hive.GetString(kCR, ClsidKey(*clsid) + "\\InprocServer32", "");
    if (!path) return path.error();
    // A missing or empty InprocServer32 value both mean the class has no server to load.
    if (!*path || (*path)->empty())
        return Error{"class " + clsid->ToString() + " is not registered", REGDB_E_CLASSNOTREG};
    auto handle = LoadModule(**path);
    if (!handle) return handle.error();
    auto getClassObject = Entry<DllGetClassObjectFn>(*handle, "DllGetClassObject", **path);
    if (!getClassObject) return getClassObject.error();
    ComPtr<IClassFactory> factory;
    // The factory is asked for IClassFactory and adopted by ComPtr, so its reference is released
    // when this function returns.
    HRESULT hr = (*getClassObject)(*clsid, IID_IClassFactory, factory.out());
    if (Failed(hr)) return Error{"no class factory for " + clsid->ToString() + ": " + HResultText(hr), hr};
    ComPtr<IDispatch> object;
    hr = factory->CreateInstance(nullptr, IID_IDispatch, object.out());
    if (Failed(hr)) return Error{"cannot create " + clsid->ToString() + ": " + HResultText(hr), hr};
    return object;
}

// ---- typed calls from text ----------------------------------------------------

std::string FormatValue(const Variant& v, uint16_t declaredVt) {
    // The declared type picks the union member; the variant's own VT_BYREF bit decides whether to
    // read the value directly or through the pointer.
    const uint16_t base = declaredVt & ~VT_BYREF;
    const bool byref = (v.vt & VT_BYREF) != 0;
    switch (base) {
    case VT_BOOL: return (byref ? *v.pboolVal : v.boolVal) ? "TRUE" : "FALSE";
    case VT_I1: return (byref ? *v.pcVal : v.cVal) ? "TRUE" : "FALSE";
    case VT_I2: return std::to_string(byref ? *v.piVal : v.iVal);
    case VT_I4: return std::to_string(byref ? *v.plVal : v.lVal);
    case VT_BSTR: return BstrToString(byref ? *v.pbstrVal : v.bstrVal);
    default: return {};
    }
}

namespace {
std::optional<bool> ParseBool(const std::string& s) {
    // "-1" is accepted because VARIANT_TRUE is -1; matching of the words ignores case, the digits
    // must match exactly.
    if (str::EqualsNoCase(s, "TRUE") || s == "1" || s == "-1") return true;
    if (str::EqualsNoCase(s, "FALSE") || s == "0") return false;
    return std::nullopt;
}

std::optional<long> ParseLong(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    // Base 10 only, and the whole text must be consumed: "12" gives 12, while "12x" and " " leave
    // end on a non-NUL character and are rejected.
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end) return std::nullopt;
    return v;
}

// Storage for out parameters that outlives the call.
struct OutSlot {
    int8_t c = 0;
    int16_t i = 0;
    int32_t l = 0;
    Bstr s = nullptr;
};

Status MakeArg(const ParamInfo& p, const std::string* text, OutSlot& slot, Variant& v) {
    // Out parameters ignore the text and point the variant at the slot, whose fields start at zero
    // or null; the callee writes its result there.
    if (p.vt & VT_BYREF) {
        v.vt = p.vt;
        switch (p.vt & ~VT_BYREF) {
        case VT_I1: v.pcVal = &slot.c; break;
        case VT_I2: v.piVal = &slot.i; break;
        // Booleans are 16-bit like VT_I2, so they share the slot's int16_t field.
        case VT_BOOL: v.pboolVal = &slot.i; break;
        case VT_I4: v.plVal = &slot.l; break;
        case VT_BSTR: v.pbstrVal = &slot.s; break;
        default: return Status::Fail(str::Format("parameter %s has an unsupported type", p.name));
        }
        return {};
    }
    if (!text) return Status::Fail(str::Format("missing argument %s", p.name));
    switch (p.vt) {
    case VT_BSTR: v = MakeBstr(*text); return {};
    case VT_BOOL:
    case VT_I1: {
        auto b = ParseBool(*text);
        if (!b) return Status::Fail(str::Format("argument %s must be TRUE or FALSE", p.name));
        // For VT_I1 the boolean becomes 1 or 0 rather than VARIANT_TRUE, matching the I1 members
        // that are booleans stored as bytes.
        v = p.vt == VT_BOOL ? MakeBool(*b) : MakeI1(*b ? 1 : 0);
        return {};
    }
    case VT_I2:
    case VT_I4: {
        auto n = ParseLong(*text);
        if (!n) return Status::Fail(str::Format("argument %s must be a number", p.name));
        v = p.vt == VT_I2 ? MakeI2(static_cast<int16_t>(*n)) : MakeI4(static_cast<int32_t>(*n));
        return {};
    }
    default: return Status::Fail(str::Format("parameter %s has an unsupported type", p.name));
    }
}
}  // namespace

Result<CallOutcome> CallByName(IDispatch& object, std::string_view member, const std::vector<std::string>& args) {
    const std::string name(member);
    DISPID id = 0;
    if (Failed(object.GetIDsOfNames(name.c_str(), &id))) return Error{"unknown member '" + name + "'", DISP_E_UNKNOWNNAME};
    const MemberInfo* info = nullptr;
    if (Failed(object.GetMemberInfo(id, &info)) || !info) return Error{"no description of member '" + name + "'", DISP_E_MEMBERNOTFOUND};

    // Slots and variants are sized once and never resized, so the pointers MakeArg stores into
    // slots stay valid through Invoke.
    std::vector<OutSlot> slots(info->paramCount);
    std::vector<Variant> vars(info->paramCount);
    size_t next = 0;
    Status built;
    for (uint32_t i = 0; i < info->paramCount && built.ok(); ++i) {
        const ParamInfo& p = info->params[i];
        // Text arguments are consumed only by in-parameters, in order; for parameters (I4, out I4,
        // BSTR) and args {"5", "x"}, "5" goes to the first, the out parameter takes none, "x" goes
        // to the third, and next ends at 2.
        const std::string* text = (p.vt & VT_BYREF) || next >= args.size() ? nullptr : &args[next];
        if (text) ++next;
        built = MakeArg(p, text, slots[i], vars[i]);
    }
    // Clearing frees the in-argument strings; out-parameter variants carry VT_BYREF and are
    // skipped, so the strings returned through them are freed from the slots instead.
    auto cleanup = [&] {
        for (auto& v : vars) VariantClear(v);
        for (auto& s : slots) SysFreeString(s.s);
    };
    // Leftover text means the caller gave more arguments than the member has in-parameters.
    if (built.ok() && next != args.size()) built = Status::Fail(str::Format("too many arguments for %s", info->name));
    if (!built.ok()) {
        cleanup();
        return built.error();
    }

    // A member flagged as a method is called as one; any other member is read as a property get.
    const uint16_t flags = (info->flags & DISPATCH_METHOD) ? DISPATCH_METHOD : DISPATCH_PROPERTYGET;
    Variant result;
    CallOutcome outcome;
    outcome.hr = object.Invoke(id, flags, vars.data(), static_cast<uint32_t>(vars.size()), &result);
    if (Succeeded(outcome.hr)) {
        // Out values are read through the by-reference variants, which still point into slots,
        // before cleanup frees slot strings.
        outcome.result = FormatValue(result, info->resultVt);
        for (uint32_t i = 0; i < info->paramCount; ++i)
            if (info->params[i].vt & VT_BYREF)
                outcome.outParams.emplace_back(info->params[i].name, FormatValue(vars[i], info->params[i].vt));
    }
    VariantClear(result);
    cleanup();
    return outcome;
}

HRESULT PutStringProperty(IDispatch& object, std::string_view property, std::string_view value) {
    const std::string name(property);
    DISPID id = 0;
    HRESULT hr = object.GetIDsOfNames(name.c_str(), &id);
    if (Failed(hr)) return hr;
    Variant v = MakeBstr(value);
    // No result is requested; the property value is the single argument and is freed after the
    // call.
    hr = object.Invoke(id, DISPATCH_PROPERTYPUT, &v, 1, nullptr);
    VariantClear(v);
    return hr;
}

HRESULT SetParentWindow(IUnknown& control, WindowHandle parent) {
    ComPtr<IOleControlWindow> window;
    // The ComPtr releases the control-window reference on return, whether or not SetParentWindow
    // succeeds.
    const HRESULT hr = control.QueryInterface(IID_IOleControlWindow, window.out());
    if (Failed(hr)) return hr;
    return window->SetParentWindow(parent);
}

}  // namespace kor::com
