// DispatchObject: member lookup, argument checks and the exception barrier.
#include "platform/component/dispatchobject.h"

#include <exception>

#include "platform/strings.h"

namespace kor::com {

namespace {
// VT_I1 counts as boolean because byte-typed members carry booleans.
bool IsBoolType(uint16_t vt) { return vt == VT_BOOL || vt == VT_I1; }
bool IsNumber(uint16_t vt) { return vt == VT_BOOL || vt == VT_I1 || vt == VT_I2 || vt == VT_I4; }

// Any non-number type reads as 0, so accessors never fail on a variant that Fits let through.
int32_t NumberOf(const Variant& v) {
    switch (v.vt) {
    case VT_BOOL: return v.boolVal;
    case VT_I1: return v.cVal;
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    default: return 0;
    }
}

// An argument fits its parameter when it has the declared type or, for booleans
// and numbers, any integer type; an out parameter needs a pointer of its type
// or an empty variant (the caller does not want the value).
bool Fits(const ParamInfo& p, const Variant& v) {
    // An out parameter must match the exact pointer type, so VT_BYREF|VT_I4 does not fit a
    // VT_BYREF|VT_I2 parameter.
    if (p.vt & VT_BYREF) return v.vt == VT_EMPTY || v.vt == p.vt;
    // VT_EMPTY is accepted for strings because a null Bstr is the empty string.
    if (p.vt == VT_BSTR) return v.vt == VT_BSTR || v.vt == VT_EMPTY;
    if (IsBoolType(p.vt) || p.vt == VT_I2 || p.vt == VT_I4) return IsNumber(v.vt);
    return false;
}
}  // namespace

bool Args::Bool(uint32_t i) const { return NumberOf(m_args[i]) != 0; }
int16_t Args::Short(uint32_t i) const { return static_cast<int16_t>(NumberOf(m_args[i])); }
int32_t Args::Long(uint32_t i) const { return NumberOf(m_args[i]); }
// A non-string argument, including an accepted VT_EMPTY, reads as the empty string.
std::string Args::String(uint32_t i) const {
    return m_args[i].vt == VT_BSTR ? BstrToString(m_args[i].bstrVal) : std::string();
}
// Null means the caller passed VT_EMPTY and does not want this out value, so the callee must check
// before writing.
int16_t* Args::OutShort(uint32_t i) const { return m_args[i].vt == (VT_BYREF | VT_I2) ? m_args[i].piVal : nullptr; }

// Every object counts itself in the module totals for its whole life, which CanUnloadNow reads.
DispatchObject::DispatchObject(std::span<const MemberInfo> members) : m_members(members) { ObjectCreated(); }
DispatchObject::~DispatchObject() { ObjectDestroyed(); }

HRESULT DispatchObject::QueryInterface(const Guid& iid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

uint32_t DispatchObject::AddRef() { return ++m_refs; }

uint32_t DispatchObject::Release() {
    const uint32_t left = --m_refs;
    // The object deletes itself when the last reference goes, so it must be created with new and
    // not used after its final Release.
    if (left == 0) delete this;
    return left;
}

HRESULT DispatchObject::GetIDsOfNames(const char* name, DISPID* dispid) {
    if (!name || !dispid) return E_POINTER;
    for (const MemberInfo& m : m_members) {
        // Name lookup ignores case; the first matching member wins if two share a name.
        if (str::EqualsNoCase(m.name, name)) {
            *dispid = m.dispid;
            return S_OK;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::GetMemberInfo(DISPID dispid, const MemberInfo** info) {
    if (!info) return E_POINTER;
    for (const MemberInfo& m : m_members) {
        if (m.dispid == dispid) {
            *info = &m;
            return S_OK;
        }
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT DispatchObject::Invoke(DISPID dispid, uint16_t flags, Variant* args, uint32_t argCount, Variant* result) {
    const MemberInfo* member = nullptr;
    if (Failed(GetMemberInfo(dispid, &member))) return DISP_E_MEMBERNOTFOUND;
    // Calling a member with a kind it does not support, such as a put on a method, is reported as
    // not found.
    if (!(flags & member->flags)) return DISP_E_MEMBERNOTFOUND;
    // A property put carries the new value as its one argument.
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    static const ParamInfo kPutValue{"value", VT_BSTR};
    ParamInfo putInfo = kPutValue;
    // A put carries one argument whose type is the property's result type, not the member's
    // parameter list.
    putInfo.vt = member->resultVt;
    const uint32_t expected = put ? 1 : member->paramCount;
    // Count is checked before types, so a null args with argCount 0 is allowed.
    if (argCount != expected || (argCount && !args)) return DISP_E_BADPARAMCOUNT;
    for (uint32_t i = 0; i < argCount; ++i)
        if (!Fits(put ? putInfo : member->params[i], args[i])) return DISP_E_TYPEMISMATCH;
    Variant out;
    HRESULT hr;
    // Call runs with arguments already checked by Fits; an exception from it is turned into
    // DISP_E_EXCEPTION and any partial result is freed.
    try {
        hr = Call(*member, flags, Args(*member, args, argCount), out);
    } catch (...) {
        VariantClear(out);
        return DISP_E_EXCEPTION;
    }
    // The result is copied bitwise, so a string in it passes to the caller, who must free it; with
    // no result pointer it is freed here.
    if (result) *result = out;
    else VariantClear(out);
    return hr;
}

}  // namespace kor::com
