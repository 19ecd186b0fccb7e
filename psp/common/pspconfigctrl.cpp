// The shared Config and Manager controls of the payment modules.
#include "psp/common/pspconfigctrl.h"

#include <cerrno>
#include <ctime>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "psp/common/pagelibrary.h"
#include "psp/common/pspconfigpage.h"
#include "psp/common/settingsfile.h"

namespace kor::psp {

using namespace kor::com;

// ---- settings and members -------------------------------------------------------

std::string ModuleSettingsKey(const std::string& moduleName) {
    // The registry key path of one module's settings, with the module name appended as the last
    // component.
    return "SOFTWARE\\Korvane\\Storlane\\PaymentModules\\" + moduleName;
}

// Reads the string value valueName under that key in the local-machine root; fallback is handed to
// GetStringOr as the result to give when the value is not read.
std::string ModuleSetting(const std::string& moduleName, const std::string& valueName, std::string_view fallback) {
    reg::Hive hive;
    return hive.GetStringOr(reg::Root::LocalMachine, ModuleSettingsKey(moduleName), valueName, std::string(fallback));
}

namespace {
// B is the variant type the tables use for booleans; ConfigMembers picks VT_I1 or VT_BOOL. Each
// member row gives a dispatch id, name, invoke kinds, result type and its parameter table with
// that table's length, which must agree with the array.
template <uint16_t B>
struct ConfigTable {
    static constexpr ParamInfo kEnable[] = {{"bEnable", B}};
    static constexpr ParamInfo kGenerate[] = {{"pSiteDir", VT_BSTR}};
    static constexpr ParamInfo kUserHtml[] = {{"pSiteDir", VT_BSTR}, {"pError", VT_BYREF | VT_I2}};
    static constexpr ParamInfo kValidate[] = {{"pSiteDir", VT_BSTR}, {"bSave", B}};
    static constexpr ParamInfo kInitialise[] = {{"bShowUI", B}, {"nOCCProviderID", VT_I4}};
    static constexpr ParamInfo kCheck[] = {{"pParameters", VT_BSTR}};
    static constexpr MemberInfo kMembers[] = {
        {1, "DataSourceName", DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, VT_BSTR, nullptr, 0},
        {2, "Enable", DISPATCH_METHOD, VT_EMPTY, kEnable, 1},
        {3, "IsDirty", DISPATCH_METHOD, B, nullptr, 0},
        {4, "GenerateOCCScript", DISPATCH_METHOD, VT_I2, kGenerate, 1},
        {5, "GetUserHTML", DISPATCH_METHOD, VT_BSTR, kUserHtml, 2},
        {6, "Validate", DISPATCH_METHOD, B, kValidate, 2},
        {7, "Initialise", DISPATCH_METHOD, VT_I2, kInitialise, 2},
        {8, "CheckSignature", DISPATCH_METHOD, B, kCheck, 1},
        {9, "GetProviderID", DISPATCH_METHOD, VT_I4, nullptr, 0},
        {-552, "AboutBox", DISPATCH_METHOD, VT_EMPTY, nullptr, 0},
    };
};
// The Manager control exposes AboutBox alone; its id must equal kAboutBox, which the Manager's
// Call checks.
constexpr MemberInfo kManagerMembers[] = {{-552, "AboutBox", DISPATCH_METHOD, VT_EMPTY, nullptr, 0}};

// These ids must match the dispatch ids in kMembers, since Call switches on member.dispid: they
// count up from 1 in the same order, and AboutBox keeps -552.
enum : DISPID {
    kDataSourceName = 1, kEnable, kIsDirty, kGenerateOCCScript, kGetUserHTML, kValidate, kInitialise,
    kCheckSignature, kGetProviderID, kAboutBox = -552
};

// A data source name goes into "DSN=%s;": characters that would end or add a
// connect-string attribute are refused rather than passed on.
bool IsPlainDataSourceName(const std::string& name) { return name.find_first_of(";={}") == std::string::npos; }
}  // namespace

// Both instantiations are static tables, so the returned span stays valid for the life of the
// program.
std::span<const MemberInfo> ConfigMembers(bool bytes) {
    if (bytes) return ConfigTable<VT_I1>::kMembers;
    return ConfigTable<VT_BOOL>::kMembers;
}

std::span<const MemberInfo> ManagerMembers() { return kManagerMembers; }

// The version text is fixed here rather than read from the module.
void ShowAboutBox(const ModuleTraits& traits) {
    ui::Current().MessageBox(traits.name + "\nVersion 1.0", traits.caption, ui::Buttons::Ok, ui::Icon::Information);
}

// ---- the Config control ----------------------------------------------------------

CPspConfigCtrl::CPspConfigCtrl(ModuleTraits traits)
    : DispatchObject(ConfigMembers(traits.booleansAsBytes)), m_traits(std::move(traits)) {}

// FreeState drops page, record and connection; detaching from the parent then gives back the
// shared message-box port if this control held it.
CPspConfigCtrl::~CPspConfigCtrl() {
    FreeState();
    (void)SetParentWindow(nullptr);
}

void CPspConfigCtrl::ClosePage() {
    // The window first: it reports to the page logic until it is gone.
    m_pPageWindow.reset();
    m_pPage.reset();
}

void CPspConfigCtrl::FreeState() {
    // Cleared first, so every member that checks m_bReady treats the control as not initialised
    // from here on.
    m_bReady = false;
    // Page, record, connection: each before what it uses.
    ClosePage();
    m_pRecord.reset();
    m_pDatabase.reset();
}

namespace {
// The toolkit's message boxes replace the module's default ones while at least one
// control of the module lives in a host window.
int g_uiPortUsers = 0;

// Reference counted over all controls: only the first holder creates and installs the port, later
// ones just count. When the library does not load or the port cannot be made, the count is
// unchanged and false is returned, so the caller owes no release.
bool AcquireToolkitUiPort() {
    const PageLibrary* lib = LoadPageLibrary();
    if (!lib) return false;
    if (g_uiPortUsers == 0) {
        std::unique_ptr<ui::Port> port(lib->createUiPort());
        if (!port) return false;
        ui::Install(std::move(port));
    }
    ++g_uiPortUsers;
    return true;
}

// Must pair with a successful acquire; the last release installs nullptr in place of the toolkit
// port.
void ReleaseToolkitUiPort() {
    if (--g_uiPortUsers == 0) ui::Install(nullptr);
}
}  // namespace

// Adds IOleControlWindow to the dispatch interfaces; the returned pointer is counted with AddRef,
// as COM requires of QueryInterface.
HRESULT CPspConfigCtrl::QueryInterface(const Guid& iid, void** ppv) {
    if (ppv && iid == IID_IOleControlWindow) {
        *ppv = static_cast<IOleControlWindow*>(this);
        AddRef();
        return S_OK;
    }
    return DispatchObject::QueryInterface(iid, ppv);
}

HRESULT CPspConfigCtrl::SetParentWindow(WindowHandle parent) {
    // Setting the same window again changes nothing, not even the page.
    if (parent == m_hParent) return S_OK;
    ClosePage();  // a page lives in the window it was made in
    m_hParent = parent;
    // The old hold is released before a new one is taken, and only a non-null parent takes one;
    // m_bHoldsUiPort records whether a release is owed.
    if (m_bHoldsUiPort) ReleaseToolkitUiPort();
    m_bHoldsUiPort = parent && AcquireToolkitUiPort();
    return S_OK;
}

// The page keeps a reference to the record, which is why FreeState drops the page before the
// record. The callback captures this, so the page must not outlive the control.
std::unique_ptr<ConfigPage> CPspConfigCtrl::MakePage() {
    return std::make_unique<PspConfigPage>(m_traits.page, m_traits.caption, *m_pRecord,
                                           [this] { return PublicKeyPresent(); });
}

bool CPspConfigCtrl::CreatePage() {
    if (!m_hParent) return false;  // no window of the host's to show the page in
    const PageLibrary* lib = LoadPageLibrary();
    if (!lib) return false;
    try {
        std::unique_ptr<ConfigPage> page = MakePage();
        // Declared after the page, so it also goes first when opening fails.
        std::unique_ptr<PageWindow> window(lib->createPage(m_hParent, &page->Template(), page.get()));
        if (!window) return false;
        // The window is made with the page as its logic, then the page opens on it; a control
        // disabled before the page existed passes that state on.
        page->Open(*window);
        if (!m_bEnabled) page->Enable(false);
        // Members are set only once every step succeeded, so a failure leaves no half-made page
        // behind.
        m_pPage = std::move(page);
        m_pPageWindow = std::move(window);
        return true;
    } catch (const std::exception&) {
        return false;  // a record that cannot be read: the page cannot be made
    }
}

std::string CPspConfigCtrl::Setting(const std::string& valueName, std::string_view fallback) const {
    return ModuleSetting(m_traits.name, valueName, fallback);
}

ProviderFilesContext CPspConfigCtrl::FilesContext(const std::string& siteDir, const std::string& missingText) const {
    // With no record the sub directory is passed empty.
    return {siteDir, m_pRecord ? m_pRecord->Text("SiteSubDirectory") : std::string(), m_traits.caption, missingText};
}

// Only stored here: the connection is opened with it at the next Initialise, and the change marks
// the control modified.
void CPspConfigCtrl::SetDataSourceName(std::string name) {
    m_strDataSourceName = std::move(name);
    m_bModified = true;
}

void CPspConfigCtrl::Enable(bool bEnable) {
    // Without a page only the control's own state changes; a page made later starts so.
    m_bEnabled = bEnable;
    if (m_pPage) m_pPage->Enable(bEnable);
}

bool CPspConfigCtrl::IsDirty() const { return m_pPage ? m_pPage->IsDirty() : true; }  // no page: worth saving

// Return codes: 0 ready, 1 the database could not be opened (after a message box), -1 any other
// failure (no name, no such provider row, attributes not loaded, page not made), each after
// FreeState.
int16_t CPspConfigCtrl::Initialise(bool bShowUI, int32_t nOCCProviderID) {
    // A second call replaces what the first one opened.
    FreeState();
    if (m_strDataSourceName.empty()) return -1;
    try {
        // Thrown so that a refused name takes the same message path as a failed connection.
        if (!IsPlainDataSourceName(m_strDataSourceName)) throw odbc::DbException("malformed data source name");
        m_pDatabase = odbc::Connection::Open("DSN=" + m_strDataSourceName + ";");
    } catch (const odbc::DbException&) {
        // The two texts differ only in the final full stop; the caption is the module's only with
        // cashPayTexts.
        const std::string text = m_traits.cashPayTexts
            ? str::Format("Cannot open the database.\nMake sure that '%s' is set up as a valid ODBC source.", m_strDataSourceName.c_str())
            : str::Format("Cannot open the database.\nMake sure that '%s' is set up as a valid ODBC source", m_strDataSourceName.c_str());
        ui::Current().MessageBox(text, m_traits.cashPayTexts ? m_traits.caption : "OCC Plug-in", ui::Buttons::Ok,
                                 ui::Icon::Error);
        FreeState();
        return 1;
    }
    try {
        auto record = std::make_unique<COCCProviderSet>(*m_pDatabase);
        if (!record->Open(nOCCProviderID)) {
            FreeState();
            return -1;
        }
        // The record is kept before the module's attribute load; any failure from here on drops
        // both through FreeState.
        m_pRecord = std::move(record);
        if (!LoadAttributeData(*m_pDatabase, nOCCProviderID)) {
            FreeState();
            return -1;
        }
    } catch (const odbc::DbException&) {
        FreeState();
        return -1;
    }
    if (bShowUI && !CreatePage()) {
        FreeState();
        return -1;
    }
    m_bModified = false;
    // Ready is set last, so a member called after any failure above returns its not-ready value.
    m_bReady = true;
    return 0;
}

int32_t CPspConfigCtrl::GetProviderID() const { return m_bReady && m_pRecord ? m_pRecord->Id() : 0; }

void CPspConfigCtrl::AboutBox() { ShowAboutBox(m_traits); }

bool CPspConfigCtrl::ValidateRecord() {
    const COCCProviderSet& r = *m_pRecord;
    // Test columns are checked only when test mode is available and debugging is on. Example:
    // TestModeAvailable yes with Debugging no checks PlugInScriptName and ProviderURL under
    // "Live".
    const bool test = r.Flag("TestModeAvailable") && r.Flag("Debugging");
    const std::string set = test ? "Test" : "Live";
    const std::string plugIn = r.Text(test ? "DBPlugInScriptName" : "PlugInScriptName");
    const std::string url = r.Text(test ? "DBProviderURL" : "ProviderURL");
    std::string problems;
    if (plugIn.empty()) problems += str::Format("'%s' must be filled in.", (set + " - Plug-in Script").c_str()) + "\n";
    // An empty URL gets only the must-be-filled line; the validity check runs on non-empty URLs
    // alone.
    if (url.empty())
        problems += str::Format("'%s' must be filled in.", (set + " - Provider URL").c_str()) + "\n";
    else if (!IsValidProviderUrl(url))
        problems += str::Format("'%s' must be filled in with a valid URL.", (set + " - Provider URL").c_str()) + "\n";
    if (problems.empty()) return true;
    // All problems go into one box, one per line, after an intro chosen by cashPayTexts.
    const std::string intro = m_traits.cashPayTexts
        ? "You have selected a payment service provider \nbut the following information is required or incorrect:\n\n"
        : "You have selected an online credit card provider \nbut the following information is required or incorrect:\n\n";
    ui::Current().MessageBox(intro + problems, m_traits.caption, ui::Buttons::Ok, ui::Icon::None);
    return false;
}

bool CPspConfigCtrl::Validate(const std::string& siteDir, bool bSave) {
    if (!m_bReady) return false;
    // The module's own check runs before the page stores anything.
    if (m_pPage) return m_pPage->Validate(siteDir, bSave, [&] { return ValidateExtra(siteDir); });
    // Without a page there is nothing to save: the record is only checked.
    if (!ValidateRecord()) return false;
    return ValidateExtra(siteDir);
}

bool CPspConfigCtrl::CheckSignature(const std::string& parameters) {
    if (!m_bReady) return false;
    try {
        // Any exception from the module's check counts as a failed signature rather than reaching
        // the host.
        return CheckSignatureImpl(parameters);
    } catch (...) {
        return false;
    }
}

// pError may be null; codes: -1 not ready or file unreadable (after the file error box), -2 empty
// site directory, 0 success.
std::string CPspConfigCtrl::GetUserHTML(const std::string& siteDir, int16_t* pError) {
    auto fail = [&](int16_t code) {
        if (pError) *pError = code;
        return std::string();
    };
    if (!m_bReady) return fail(-1);
    if (siteDir.empty()) return fail(-2);
    const std::string file = SitePath(siteDir, m_pRecord->Text("SiteSubDirectory"), m_pRecord->Text("TemplateName"));
    auto bytes = fs::ReadFile(file);
    if (!bytes) {
        ShowFileError(file, bytes.error().code, m_traits.caption);
        return fail(-1);
    }
    if (pError) *pError = 0;
    std::string text = std::move(*bytes);
    // The text is cut at the first zero byte, so only what comes before an embedded zero is
    // returned.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

// An empty MerchantID is written as "-1"; this version never reports failure.
bool CPspConfigCtrl::AppendAfterUrl(std::string& out) {
    const std::string merchantId = m_pRecord->Text("MerchantID");
    out += StringLine("$sMerchantName", m_pRecord->Text("MerchantName"));
    out += StringLine("$sMerchantID", merchantId.empty() ? "-1" : merchantId);
    return true;
}

// out is built in order: header block with generatorLine, four boolean lines, the module's lines
// after the flags, the process script URL, the module's lines after the URL, then each template
// line; every line ends in CRLF.
int16_t CPspConfigCtrl::BuildSettingsFile(const std::string& siteDir, std::string& out) {
    const COCCProviderSet& r = *m_pRecord;
    const bool test = r.Flag("Debugging");
    const std::string templateName = r.Text(test ? "DBPlugInScriptName" : "PlugInScriptName");
    // Without a site directory or a template name there is no path to open; the box
    // says which of the two is missing rather than naming an empty file.
    if (siteDir.empty() || templateName.empty()) {
        const std::string why = siteDir.empty() ? "no site directory was given"
                                                : str::Format("[%s] of the provider is empty",
                                                              test ? "DBPlugInScriptName" : "PlugInScriptName");
        ui::Current().MessageBox("The plug-in script template was not found: " + why + ".", m_traits.caption,
                                 ui::Buttons::Ok, ui::Icon::Error);
        return -1;
    }
    const std::string templatePath = SitePath(siteDir, r.Text("SiteSubDirectory"), templateName);
    auto templ = fs::ReadFile(templatePath);
    if (!templ) {
        ShowFileError(templatePath, templ.error().code, m_traits.caption);
        return -1;
    }

    const std::string rule = "#---------------------------------------------------------------\r\n";
    out = rule + "#\r\n" + m_traits.generatorLine + "\r\n#\r\n" + rule + "#\r\n";
    out += BooleanLine("$bCompleteOnTechnicalFailures", r.Flag("TechnicalFailAllowed"));
    out += BooleanLine("$bCompleteOnFinancialFailures", r.Flag("FinancialFailAllowed"));
    out += BooleanLine("$bAuthorize", r.Flag("OnlyAuthorize"));
    out += BooleanLine("$bTestMode", test);
    if (!AppendAfterFlags(out, test)) return -1;

    const std::string url = test ? ProcessScriptUrl(r.Text("DBProviderURL"), r.Text("DBRemoteProcessScript"))
                                 : ProcessScriptUrl(r.Text("ProviderURL"), r.Text("RemoteProcessScript"));
    // -2 when ProcessScriptUrl yields nothing; out then holds a partial file, which
    // GenerateOCCScript does not write.
    if (url.empty()) return -2;
    out += StringLine("$sProcessScriptURL", url);
    if (!AppendAfterUrl(out)) return -1;

    out += "#\r\n";
    for (const std::string& line : TemplateLines(*templ)) out += line + "\r\n";
    out += "#\r\n# End of File\r\n";
    return 0;
}

int16_t CPspConfigCtrl::GenerateOCCScript(const std::string& siteDir) {
    if (!m_bReady) return -1;
    std::string content;
    int16_t rc;
    try {
        rc = BuildSettingsFile(siteDir, content);
    } catch (const odbc::DbException&) {
        return -1;  // a failing attribute query: no message, the previous file stays
    }
    // Any non-zero code from the build returns before writing, so the previous settings file
    // stays.
    if (rc != 0) return rc;
    // Written to a temporary file in Output and renamed over the settings file only
    // when complete, so a failure never leaves a half-written file for the scripts.
    const std::string file = SitePath(siteDir, m_pRecord->Text("SiteSubDirectory"), "Output\\OCCProcessor.fil");
    if (auto written = fs::WriteFileAtomic(file, content); !written) {
        ShowFileError(file, written.error().code, m_traits.caption);
        return -1;
    }
    // After a successful write the result is whatever the module's post-write step returns.
    return AfterSettingsFile(siteDir);
}

// Arguments are read by position in the order of the parameter tables; booleans go back as I1 or
// BOOL to match the table the control was built with.
HRESULT CPspConfigCtrl::Call(const MemberInfo& member, uint16_t flags, const Args& a, Variant& result) {
    auto boolean = [&](bool b) { return m_traits.booleansAsBytes ? MakeI1(b ? 1 : 0) : MakeBool(b); };
    switch (member.dispid) {
    case kDataSourceName:
        // A put stores the name; any other invoke kind reads it back.
        if (flags & DISPATCH_PROPERTYPUT) SetDataSourceName(a.String(0));
        else result = MakeBstr(m_strDataSourceName);
        return S_OK;
    case kEnable: Enable(a.Bool(0)); return S_OK;
    case kIsDirty: result = boolean(IsDirty()); return S_OK;
    case kGenerateOCCScript: result = MakeI2(GenerateOCCScript(a.String(0))); return S_OK;
    case kGetUserHTML: result = MakeBstr(GetUserHTML(a.String(0), a.OutShort(1))); return S_OK;
    case kValidate: result = boolean(Validate(a.String(0), a.Bool(1))); return S_OK;
    case kInitialise: result = MakeI2(Initialise(a.Bool(0), a.Long(1))); return S_OK;
    case kCheckSignature: result = boolean(CheckSignature(a.String(0))); return S_OK;
    case kGetProviderID: result = MakeI4(GetProviderID()); return S_OK;
    case kAboutBox: AboutBox(); return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

// ---- the Manager control ---------------------------------------------------------

CPspManagerCtrl::CPspManagerCtrl(ModuleTraits traits) : DispatchObject(ManagerMembers()), m_traits(std::move(traits)) {}

// Every member other than AboutBox is refused, whatever the flags and arguments.
HRESULT CPspManagerCtrl::Call(const MemberInfo& member, uint16_t, const Args&, Variant&) {
    if (member.dispid != kAboutBox) return DISP_E_MEMBERNOTFOUND;
    ShowAboutBox(m_traits);
    return S_OK;
}

}  // namespace kor::psp
