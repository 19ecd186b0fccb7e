// Base class of the controls a module implements: reference counting, the member
// table (names, DISPIDs, typed parameters), argument checking and conversion, and
// the guarantee that no exception leaves Invoke.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/component/component.h"

namespace kor::com {

// Typed, already checked access to the arguments of one call.
class Args {
public:
    Args(const MemberInfo& info, Variant* args, uint32_t count) : m_info(info), m_args(args), m_count(count) {}
    // Booleans declared as VT_BOOL or VT_I1: any non-zero value is TRUE.
    bool Bool(uint32_t i) const;
    int16_t Short(uint32_t i) const;
    int32_t Long(uint32_t i) const;
    std::string String(uint32_t i) const;
    // An out parameter; null when the caller passed none (an empty variant).
    int16_t* OutShort(uint32_t i) const;

private:
    const MemberInfo& m_info;
    Variant* m_args;
    uint32_t m_count;
};

class DispatchObject : public IDispatch {
public:
    explicit DispatchObject(std::span<const MemberInfo> members);
    virtual ~DispatchObject();
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    HRESULT QueryInterface(const Guid& iid, void** ppv) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetIDsOfNames(const char* name, DISPID* dispid) override;
    HRESULT GetMemberInfo(DISPID dispid, const MemberInfo** info) override;
    HRESULT Invoke(DISPID dispid, uint16_t flags, Variant* args, uint32_t argCount, Variant* result) final;

protected:
    // Runs one member after its arguments were checked against its description.
    // `result` is set to the declared result type; exceptions are caught by Invoke.
    virtual HRESULT Call(const MemberInfo& member, uint16_t flags, const Args& args, Variant& result) = 0;

private:
    std::span<const MemberInfo> m_members;
    uint32_t m_refs = 1;
};

}  // namespace kor::com
