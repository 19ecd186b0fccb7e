// The Config and Manager controls every payment module shares, specialised per
// module by overriding the hooks at the end of CPspConfigCtrl.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/component/dispatchobject.h"
#include "platform/odbc.h"
#include "psp/common/configpage.h"
#include "psp/common/providerfiles.h"
#include "psp/common/providerrecords.h"

namespace kor::psp {

// What tells one module from another, besides its hooks.
struct ModuleTraits {
    std::string name;            // "PspControl": module file, settings key, about box
    std::string caption;         // the caption of its plain message boxes
    std::string generatorLine;   // line 3 of the settings file, without its line end
    bool booleansAsBytes = false;  // the type library declares BOOL members as VT_I1
    bool cashPayTexts = false;   // the cash-payment wording of the database and record messages
    PageKind page = PageKind::Generic;  // the configuration page it shows
};

// The registry key that holds a module's settings (HKEY_LOCAL_MACHINE).
std::string ModuleSettingsKey(const std::string& moduleName);
// A module setting: the registry value when present (even when empty), else `fallback`.
std::string ModuleSetting(const std::string& moduleName, const std::string& valueName, std::string_view fallback);

// The dispatch interface of the Config controls; `bytes` selects the VT_I1 booleans.
std::span<const com::MemberInfo> ConfigMembers(bool bytes);
std::span<const com::MemberInfo> ManagerMembers();

class CPspConfigCtrl : public com::DispatchObject, public com::IOleControlWindow {
public:
    explicit CPspConfigCtrl(ModuleTraits traits);
    ~CPspConfigCtrl() override;

    // IUnknown for both interfaces; IOleControlWindow places the control's window
    // (and its page, when Initialise shows one) in the host's window. Changing the
    // parent while a page is shown closes that page.
    com::HRESULT QueryInterface(const com::Guid& iid, void** ppv) override;
    uint32_t AddRef() override { return DispatchObject::AddRef(); }
    uint32_t Release() override { return DispatchObject::Release(); }
    com::HRESULT SetParentWindow(com::WindowHandle parent) override;

    // The members, callable directly (tests) and through Invoke.
    void SetDataSourceName(std::string name);
    const std::string& GetDataSourceName() const { return m_strDataSourceName; }
    bool IsModified() const { return m_bModified; }
    void Enable(bool bEnable);
    bool IsDirty() const;
    int16_t GenerateOCCScript(const std::string& siteDir);
    std::string GetUserHTML(const std::string& siteDir, int16_t* pError);
    bool Validate(const std::string& siteDir, bool bSave);
    int16_t Initialise(bool bShowUI, int32_t nOCCProviderID);
    bool CheckSignature(const std::string& parameters);
    int32_t GetProviderID() const;
    void AboutBox();

protected:
    // ---- hooks of the modules ----
    // Loads the module's attribute data after the provider row; false fails Initialise.
    virtual bool LoadAttributeData(odbc::Connection&, int32_t /*providerId*/) { return true; }
    // Variable lines after the four booleans (RelayControl: time stamp and sanity
    // digest); false fails the generation with -1.
    virtual bool AppendAfterFlags(std::string& /*out*/, bool /*testMode*/) { return true; }
    // Variable lines after $sProcessScriptURL: by default the merchant name and id;
    // false fails the generation with -1. May throw odbc::DbException (then -1).
    virtual bool AppendAfterUrl(std::string& out);
    // Runs after the settings file is in place (provider files); returns 0 or -1.
    virtual int16_t AfterSettingsFile(const std::string& /*siteDir*/) { return 0; }
    // A check after the record validation passed (provider files present).
    virtual bool ValidateExtra(const std::string& /*siteDir*/) { return true; }
    virtual bool CheckSignatureImpl(const std::string& parameters) = 0;
    // The configuration page's logic; by default the shared page of the module's kind.
    virtual std::unique_ptr<ConfigPage> MakePage();
    // SignedPspControl's page asks whether the provider's public value is there.
    virtual bool PublicKeyPresent() const { return true; }

    // For the hooks.
    const ModuleTraits& Traits() const { return m_traits; }
    COCCProviderSet* Record() { return m_pRecord.get(); }
    odbc::Connection* Database() { return m_pDatabase.get(); }
    std::string Setting(const std::string& valueName, std::string_view fallback) const;
    ProviderFilesContext FilesContext(const std::string& siteDir, const std::string& missingText) const;

private:
    com::HRESULT Call(const com::MemberInfo& member, uint16_t flags, const com::Args& args, com::Variant& result) override;
    void FreeState();
    void ClosePage();
    // Creates and shows the page in the parent window; false when it cannot be made.
    bool CreatePage();
    bool ValidateRecord();
    // Builds the whole settings file; -2 for no process script URL, -1 on failure.
    int16_t BuildSettingsFile(const std::string& siteDir, std::string& out);

    ModuleTraits m_traits;
    std::string m_strDataSourceName;
    bool m_bModified = false;
    bool m_bEnabled = true;
    bool m_bReady = false;  // the last Initialise succeeded
    com::WindowHandle m_hParent = nullptr;  // the host's window for the control (a QWidget*)
    bool m_bHoldsUiPort = false;  // this control keeps the toolkit's message boxes installed
    // Destruction order matters: the page before the record it shows, the record
    // before the connection it uses (members die in reverse order).
    std::unique_ptr<odbc::Connection> m_pDatabase;
    std::unique_ptr<COCCProviderSet> m_pRecord;
    std::unique_ptr<ConfigPage> m_pPage;
    std::unique_ptr<PageWindow> m_pPageWindow;  // before the page logic it reports to
};

// The Manager control: a placeholder whose one member is AboutBox.
class CPspManagerCtrl final : public com::DispatchObject {
public:
    explicit CPspManagerCtrl(ModuleTraits traits);

private:
    com::HRESULT Call(const com::MemberInfo& member, uint16_t flags, const com::Args& args, com::Variant& result) override;
    ModuleTraits m_traits;
};

// The about box of a module through the ui port.
void ShowAboutBox(const ModuleTraits& traits);

}  // namespace kor::psp
