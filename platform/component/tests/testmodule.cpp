// A tiny module for the component layer's tests: one control with a property, a
// method with typed arguments and an out parameter, one member that throws, and a
// window of its own (it reads back the tag its parent window points at).
#include <stdexcept>

#include "platform/component/dispatchobject.h"

using namespace kor::com;

namespace {
// Add reads nA as a short, nB as a long and bNegate as a bool, and writes its result to pSum, an
// out short passed by reference. Echo declares bUpper as VT_I1 but reads it as a bool, and Args
// accepts that.
const ParamInfo kAddParams[] = {{"nA", VT_I2}, {"nB", VT_I4}, {"bNegate", VT_BOOL}, {"pSum", VT_BYREF | VT_I2}};
const ParamInfo kEchoParams[] = {{"pText", VT_BSTR}, {"bUpper", VT_I1}};
// Each entry gives the dispid, the name, the allowed call flags, the result type, the parameter
// table and that table's length; the length must equal the size of the array. Name is both
// readable and writable, and the Throw member has no case of its own in Call.
const MemberInfo kMembers[] = {
    {1, "Name", DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, VT_BSTR, nullptr, 0},
    {2, "Add", DISPATCH_METHOD, VT_I4, kAddParams, 4},
    {3, "Echo", DISPATCH_METHOD, VT_BSTR, kEchoParams, 2},
    {4, "Throw", DISPATCH_METHOD, VT_BOOL, nullptr, 0},
    {5, "ParentTag", DISPATCH_METHOD, VT_I4, nullptr, 0},
};

class TestControl final : public DispatchObject, public IOleControlWindow {
public:
    TestControl() : DispatchObject(kMembers) {}

    // Handing out the IOleControlWindow interface counts as a new reference, hence the AddRef.
    // Every other IID goes to DispatchObject's own lookup.
    HRESULT QueryInterface(const Guid& iid, void** ppv) override {
        if (ppv && iid == IID_IOleControlWindow) {
            *ppv = static_cast<IOleControlWindow*>(this);
            AddRef();
            return S_OK;
        }
        return DispatchObject::QueryInterface(iid, ppv);
    }
    // Both interfaces go through the one counter in DispatchObject, so references taken through
    // either interface are released against the same count.
    uint32_t AddRef() override { return DispatchObject::AddRef(); }
    uint32_t Release() override { return DispatchObject::Release(); }
    // The test's "window" is an int32_t tag.
    HRESULT SetParentWindow(WindowHandle parent) override {
        m_parent = static_cast<const int32_t*>(parent);
        return S_OK;
    }

protected:
    // Members are chosen by dispid. For Name, the PROPERTYPUT flag tells a write from a read.
    HRESULT Call(const MemberInfo& m, uint16_t flags, const Args& a, Variant& r) override {
        switch (m.dispid) {
        case 1:
            if (flags & DISPATCH_PROPERTYPUT) m_name = a.String(0);
            else r = MakeBstr(m_name);
            return S_OK;
        case 2: {
            // The sum is computed in 32 bits, for example 2 + 40 = 42, which the flag negates to
            // -42. The out parameter receives it cut down to 16 bits, and it is written only when
            // the caller supplied one.
            int32_t sum = a.Short(0) + a.Long(1);
            if (a.Bool(2)) sum = -sum;
            if (int16_t* out = a.OutShort(3)) *out = static_cast<int16_t>(sum);
            r = MakeI4(sum);
            return S_OK;
        }
        case 3: {
            std::string s = a.String(0);
            if (a.Bool(1))
                for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            r = MakeBstr(s);
            return S_OK;
        }
        // The tag is read through the stored pointer on every call, so a change to the parent's
        // tag shows up; it reads -1 while no parent is set.
        case 5: r = MakeI4(m_parent ? *m_parent : -1); return S_OK;
        // Dispid 4 (Throw) lands here. The exception escapes Call on purpose, and Invoke is the
        // layer that turns it into an HRESULT.
        default: throw std::runtime_error("escaping exception");
        }
    }

private:
    std::string m_name;
    const int32_t* m_parent = nullptr;
};

// The new object starts with the reference count of 1 that DispatchObject sets, which belongs to
// the caller.
IDispatch* CreateTestControl() { return new TestControl; }

// The definition is a function-local static, so it is built once, on the first call. The second
// class is the property page, which has no factory.
const ModuleDef& Module() {
    static const ModuleDef def{
        "TestModule",
        MakeGuid("{11111111-2222-3333-4444-555555555555}"),
        {
            {MakeGuid("{11111112-2222-3333-4444-555555555555}"), "TestModule.TestCtrl.1", "Test Control", true, 1,
             &CreateTestControl},
            {MakeGuid("{11111113-2222-3333-4444-555555555555}"), "TestModule.TestPropPage.1", "Test Property Page",
             false, 0, nullptr},
        }};
    return def;
}
}  // namespace

#define KOR_EXPORT extern "C" __attribute__((visibility("default")))

// The hive is opened with its defaults, and the module's own path is found from the address of
// this exported function.
KOR_EXPORT HRESULT DllRegisterServer() {
    kor::reg::Hive hive;
    return RegisterServer(Module(), ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)), hive);
}
KOR_EXPORT HRESULT DllUnregisterServer() {
    kor::reg::Hive hive;
    return UnregisterServer(Module(), hive);
}
KOR_EXPORT HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** ppv) {
    return GetClassObject(Module(), clsid, iid, ppv);
}
KOR_EXPORT HRESULT DllCanUnloadNow() { return CanUnloadNow(); }
