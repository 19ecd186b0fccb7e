// The shared configuration page (dialog 202): template, opening, validation, saving.
#include "psp/common/pspconfigpage.h"

#include "platform/fileio.h"
#include "platform/strings.h"
#include "psp/common/settingsfile.h"

namespace kor::psp {

using namespace page202;

namespace {

// Applied through Limit in OnOpen; a Signed page limits only the ID, since it has no key fields.
constexpr int kKeyLimit = 50;  // ID, Secret Key and Test Secret Key

// Collects fields in the order they are added, which becomes the order of the template's field
// list; Take moves the template out, so the builder is spent afterwards.
class TemplateBuilder {
public:
    TemplateBuilder() { m_t.dialogId = 202; m_t.className = "CPspConfigDlg"; }
    // Returns the builder so that calls chain; group is the id of the enclosing group field, or 0
    // for the top-level fields used here.
    TemplateBuilder& Add(int id, const char* name, const char* label, FieldKind kind, int group = 0, bool hidden = false) {
        PageField f;
        f.id = id;
        f.name = name;
        f.label = label;
        f.kind = kind;
        f.group = group;
        f.hidden = hidden;
        m_t.fields.push_back(std::move(f));
        return *this;
    }
    PageTemplate Take() { return std::move(m_t); }

private:
    PageTemplate m_t;
};

// Every kind but Signed carries these fields without showing them; ValidateFields reads the
// plug-in, URL and template fields from them, and OnOpen and Save move their record columns in and
// out.
void AddHiddenControls(TemplateBuilder& b) {
    const bool hidden = true;
    const FieldKind edit = FieldKind::Edit;
    b.Add(kLiveGroup, "LiveGroup", "Live", FieldKind::Group, 0, hidden)
        .Add(kLivePlugIn, "LivePlugInScript", "Plug-in Script", edit, kLiveGroup, hidden)
        .Add(kLiveUrl, "LiveProviderURL", "Provider URL", edit, kLiveGroup, hidden)
        .Add(kLiveProcess, "LiveProcessScript", "Process Script", edit, kLiveGroup, hidden)
        .Add(kLiveManage, "LiveManagementScript", "Management Script", edit, kLiveGroup, hidden)
        .Add(kTestGroup, "TestGroup", "Test", FieldKind::Group, 0, hidden)
        .Add(kTestPlugIn, "TestPlugInScript", "Plug-in Script", edit, kTestGroup, hidden)
        .Add(kTestUrl, "TestProviderURL", "Provider URL", edit, kTestGroup, hidden)
        .Add(kTestProcess, "TestProcessScript", "Process Script", edit, kTestGroup, hidden)
        .Add(kTestManage, "TestManagementScript", "Management Script", edit, kTestGroup, hidden)
        .Add(kTemplateName, "TemplateName", "Template Name", edit, 0, hidden)
        .Add(kTestSecretKey, "TestSecretKey", "Test Secret Key", FieldKind::Password, 0, hidden)
        .Add(kMessage, "Message", "Message", FieldKind::MultiLine, 0, hidden)
        .Add(kRegistrationUrl, "RegistrationURL", "Registration URL", edit, 0, hidden)
        .Add(kTestModeAvailable, "TestModeAvailable", "Test mode available", FieldKind::CheckBox, 0, hidden)
        .Add(kPreAuthorizedAllowed, "PreAuthorizedAllowed", "Pre-Authorized allowed", FieldKind::CheckBox, 0, hidden)
        .Add(kAuthorizedAllowed, "AuthorizedAllowed", "Authorized allowed", FieldKind::CheckBox, 0, hidden)
        .Add(kTechnicalFail, "AllowTechnicalFailures", "Allow Technical Failures", FieldKind::CheckBox, 0, hidden)
        .Add(kFinancialFail, "AllowFinancialFailures", "Allow Financial Failures", FieldKind::CheckBox, 0, hidden);
}

// Text columns and the controls that carry them.
struct TextColumn {
    int id;
    const char* column;
};
// OnOpen fills each control from its column and Save writes each control back; Confirm Key has no
// entry, and Test Secret Key travels in MerchantLoginAccount.
constexpr TextColumn kTextColumns[] = {
    {kProvider, "ProviderName"},       {kMerchantId, "MerchantID"},
    {kSecretKey, "MerchantPassword"},  {kMerchantName, "MerchantName"},
    {kLivePlugIn, "PlugInScriptName"}, {kLiveUrl, "ProviderURL"},
    {kLiveProcess, "RemoteProcessScript"}, {kLiveManage, "RemoteManageScript"},
    {kTestPlugIn, "DBPlugInScriptName"}, {kTestUrl, "DBProviderURL"},
    {kTestProcess, "DBRemoteProcessScript"}, {kTestManage, "DBRemoteManageScript"},
    {kTemplateName, "TemplateName"},   {kTestSecretKey, "MerchantLoginAccount"},
    {kMessage, "AccountMessage"},      {kRegistrationUrl, "AccountRegistrationURL"},
};
// Read with Flag in OnOpen and saved as 0 or 1; TestModeAvailable also decides in ValidateFields
// whether the test radio counts at all.
constexpr TextColumn kFlagColumns[] = {
    {kTestModeAvailable, "TestModeAvailable"}, {kPreAuthorizedAllowed, "PreAuthorizedAllowed"},
    {kAuthorizedAllowed, "AuthorizedAllowed"}, {kTechnicalFail, "TechnicalFailAllowed"},
    {kFinancialFail, "FinancialFailAllowed"},
};

// ValidateFields shows this when a live setup lacks the merchant id or, for key-pair kinds, the
// secret key; the Signed and CashPay texts ask only for the id because those kinds need no key.
std::string MerchantMissingText(PageKind kind) {
    switch (kind) {
    case PageKind::Signed:
        return "To enable live processing of orders, you must enter the \nMerchant ID supplied by your OCC provider "
               "when \nyou registered with them.";
    case PageKind::CashPay:
        return "To enable live processing of orders, you must enter the \nMerchant ID supplied by the payment service "
               "provider when \nyou registered with them.";
    default:
        return "To enable live processing of orders, you must enter the \nMerchant ID and secret key supplied by your "
               "OCC provider when \nyou registered with them.";
    }
}

std::string MustBeFilled(const std::string& what) { return str::Format("'%s' must be filled in.", what.c_str()); }

// Only these kinds require Secret Key to equal Confirm Key and, in live mode, to be non-blank;
// Signed and CashPay skip both checks.
bool HasKeyPair(PageKind kind) { return kind == PageKind::AuthGateway || kind == PageKind::Generic; }

}  // namespace

// Signed gets neither the key fields nor the hidden controls; AuthGateway shows the name field
// with a transaction-id label, while the other kinds keep it hidden.
PageTemplate PspConfigTemplate(PageKind kind) {
    TemplateBuilder b;
    b.Add(kProvider, "Provider", "Provider", FieldKind::ReadOnlyEdit)
        .Add(kMerchantGroup, "MerchantGroup", "Merchant", FieldKind::Group)
        .Add(kMerchantId, "ID", "ID", FieldKind::Edit, kMerchantGroup);
    if (kind != PageKind::Signed) {
        const bool authNet = kind == PageKind::AuthGateway;
        b.Add(kSecretKey, "SecretKey", "Secret Key", FieldKind::Password, kMerchantGroup)
            .Add(kConfirmKey, "ConfirmKey", "Confirm Key", FieldKind::Password, kMerchantGroup)
            .Add(kMerchantName, "Name", authNet ? " Transaction ID" : "Name", FieldKind::Edit, kMerchantGroup, !authNet);
    }
    b.Add(kOperationGroup, "OperationGroup", "Operation", FieldKind::Group)
        .Add(kProduction, "Production", "Run in production mode", FieldKind::Radio, kOperationGroup)
        .Add(kTestMode, "TestMode", "Run in test mode", FieldKind::Radio, kOperationGroup)
        .Add(kTransactionGroup, "TransactionGroup", "Transaction", FieldKind::Group)
        .Add(kPreAuthorise, "PreAuthorise", "Pre-authorise transactions", FieldKind::Radio, kTransactionGroup)
        .Add(kChargeNow, "ChargeImmediately", "Charge transactions immediately", FieldKind::Radio, kTransactionGroup);
    // Signed's page has only an empty hidden label here; every other kind gets the hidden
    // record-backed fields.
    if (kind == PageKind::Signed) b.Add(kEmptyStatic, "Static229", "", FieldKind::Label, 0, true);
    else AddHiddenControls(b);
    return b.Take();
}

// The record is held by reference, so it must stay alive as long as the page; the template and
// texts are built for the kind once, at construction.
PspConfigPage::PspConfigPage(PageKind kind, const std::string& caption, COCCProviderSet& record,
                             std::function<bool()> publicKeyPresent)
    : ConfigPage(PspConfigTemplate(kind), PageTextsFor(kind, caption)),
      m_kind(kind),
      m_record(record),
      m_publicKeyPresent(std::move(publicKeyPresent)) {}

// Confirm Key is seeded with the stored password, so an unchanged key passes the match check in
// ValidateFields.
void PspConfigPage::OnOpen() {
    const COCCProviderSet& r = m_record;
    for (const TextColumn& c : kTextColumns) Fill(c.id, r.Text(c.column));
    Fill(kConfirmKey, r.Text("MerchantPassword"));
    for (const TextColumn& c : kFlagColumns) Check(c.id, r.Flag(c.column));
    // Debugging set selects index 1, the test-mode radio.
    SelectRadio(kProduction, kTestMode, r.Flag("Debugging") ? 1 : 0);
    // SignedPspControl stores 1 for "Pre-authorise"; the others store the radio's index.
    const bool onlyAuthorize = r.Flag("OnlyAuthorize");
    // With OnlyAuthorize set, a Signed page selects index 0 (Pre-authorise) and the others select
    // index 1 (Charge immediately); OnlyAuthorizeValue reverses the same mapping when saving.
    const int transaction = m_kind == PageKind::Signed ? (onlyAuthorize ? 0 : 1) : (onlyAuthorize ? 1 : 0);
    SelectRadio(kPreAuthorise, kChargeNow, transaction);

    // The choice is offered only when both authorised and pre-authorised transactions are allowed;
    // hidden radios keep the selection made above, and Save still writes it.
    if (!r.Flag("AuthorizedAllowed") || !r.Flag("PreAuthorizedAllowed")) {
        for (int id : {int(kTransactionGroup), int(kPreAuthorise), int(kChargeNow)}) Show(id, false);
    }
    // A CashPay provider without test mode hides the operation controls and forces production, so
    // Save stores Debugging as 0.
    if (m_kind == PageKind::CashPay && !r.Flag("TestModeAvailable")) {
        for (int id : {int(kOperationGroup), int(kProduction), int(kTestMode)}) Show(id, false);
        SelectRadio(kProduction, kTestMode, 0);
    }
    Limit(kMerchantId, kKeyLimit);
    // Signed pages have no key fields to limit.
    if (m_kind != PageKind::Signed) {
        Limit(kSecretKey, kKeyLimit);
        Limit(kTestSecretKey, kKeyLimit);
    }
}

// Checks run in a fixed order and stop at the first failure, each showing one box and, except for
// the public-key check, focusing the offending field; an empty siteDir skips the file-existence
// checks and keeps only the must-be-filled checks.
bool PspConfigPage::ValidateFields(const std::string& siteDir) {
    if (HasKeyPair(m_kind) && Text(kConfirmKey) != Text(kSecretKey)) {
        Box("The key in Secret Key does not match the key in Confirm Key.\n\nPlease re-enter the key supplied by your "
            "OCC provider \nand then confirm it in Confirm Key.",
            ui::Icon::Warning);
        Focus(kSecretKey);
        return false;
    }
    // The test set is checked only when the provider offers test mode and the test radio is
    // selected; with TestModeAvailable unchecked and Test selected, the live fields are still
    // checked.
    const bool test = Checked(kTestModeAvailable) && Checked(kTestMode);
    const std::string set = test ? "Test" : "Live";
    const int plugInId = test ? kTestPlugIn : kLivePlugIn;
    const int urlId = test ? kTestUrl : kLiveUrl;
    // The subdirectory comes from the record, not the page, and SitePath joins it with siteDir.
    const std::string sub = m_record.Text("SiteSubDirectory");

    const std::string& plugIn = Text(plugInId);
    // The file check uses the field text as typed, untrimmed.
    if (plugIn.empty() || (!siteDir.empty() && !fs::Exists(SitePath(siteDir, sub, plugIn)))) {
        Box(plugIn.empty() ? MustBeFilled(set + " - Plug-in Script")
                           : str::Format("The file, '%s', \r\nspecified as the Plug-in Script does not exist.",
                                         SitePath(siteDir, sub, plugIn).c_str()),
            ui::Icon::None);
        Focus(plugInId);
        return false;
    }
    const std::string& url = Text(urlId);
    // An empty URL gets the must-be-filled text, and any other rejected URL gets the valid-URL
    // text.
    if (!IsValidProviderUrl(url)) {
        const std::string what = set + " - Provider URL";
        Box(url.empty() ? MustBeFilled(what) : str::Format("'%s' must be filled in with a valid URL.", what.c_str()),
            ui::Icon::None);
        Focus(urlId);
        return false;
    }
    // Merchant credentials are required only in live mode; in test mode they may stay empty.
    if (!test) {
        // Blanks alone are no key: they are trimmed away when the page is saved.
        int missing = 0;
        // missing holds the control id to focus, and since control ids are nonzero, 0 means
        // nothing is missing.
        if (str::Trim(Text(kMerchantId)).empty()) missing = kMerchantId;
        else if (HasKeyPair(m_kind) && str::Trim(Text(kSecretKey)).empty()) missing = kSecretKey;
        if (missing) {
            Box(MerchantMissingText(m_kind), ui::Icon::None);
            Focus(missing);
            return false;
        }
    }
    // An empty callback counts as no public key, so a Signed page built without one always fails
    // here.
    if (m_kind == PageKind::Signed && !(m_publicKeyPresent && m_publicKeyPresent())) {
        Box("The authorization was signed using Diffie-Helman but no public key was found.\n\nPlease contact technical "
            "support.",
            ui::Icon::Warning);
        return false;
    }
    const std::string& templ = Text(kTemplateName);
    if (templ.empty() || (!siteDir.empty() && !fs::Exists(SitePath(siteDir, sub, templ)))) {
        Box(templ.empty() ? MustBeFilled("Template Name")
                          : str::Format("The file, '%s', \r\nspecified as theTemplate Name does not exist.",
                                        SitePath(siteDir, sub, templ).c_str()),
            ui::Icon::None);
        Focus(kTemplateName);
        return false;
    }
    return true;
}

// beforeSave runs after the fields pass, even when bSave is false, so it can veto a plain check as
// well as a save; MarkSaved runs only after the record save succeeds.
bool PspConfigPage::Validate(const std::string& siteDir, bool bSave, const std::function<bool()>& beforeSave) {
    if (!ValidateFields(siteDir)) return false;
    if (beforeSave && !beforeSave()) return false;
    if (!bSave) return true;
    if (!Save()) return false;
    MarkSaved();
    return true;
}

// Mirrors OnOpen's mapping: Signed stores 1 when Pre-authorise is checked, the others store 1 when
// Charge immediately is checked.
int PspConfigPage::OnlyAuthorizeValue() const {
    if (m_kind == PageKind::Signed) return Checked(kPreAuthorise) ? 1 : 0;
    return Checked(kChargeNow) ? 1 : 0;
}

// ID and Secret Key are trimmed in the fields themselves first, so the stored values and what the
// user sees afterwards are the trimmed texts.
bool PspConfigPage::Save() {
    Fill(kMerchantId, str::Trim(Text(kMerchantId)));
    Fill(kSecretKey, str::Trim(Text(kSecretKey)));
    // Confirm Key is never stored: Secret Key alone is the key, so a stale or
    // untrimmed confirmation cannot overwrite it.
    std::vector<std::pair<std::string, odbc::Field>> values;
    // The ID and key columns pick up the trimmed text because the fields were refilled just above.
    for (const TextColumn& c : kTextColumns) values.emplace_back(c.column, odbc::Field{Text(c.id)});
    for (const TextColumn& c : kFlagColumns) values.emplace_back(c.column, odbc::Field{int64_t{Checked(c.id) ? 1 : 0}});
    values.emplace_back("Debugging", odbc::Field{int64_t{Checked(kTestMode) ? 1 : 0}});
    values.emplace_back("OnlyAuthorize", odbc::Field{int64_t{OnlyAuthorizeValue()}});
    // On failure the fields keep the user's trimmed input and MarkSaved is not reached, so the
    // page stays modified.
    if (Status saved = m_record.Save(values); !saved) {
        Box("The provider settings could not be saved.\n\n" + saved.error().message, ui::Icon::Error);
        return false;
    }
    return true;
}

}  // namespace kor::psp
