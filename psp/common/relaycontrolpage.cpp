// RelayControl's configuration page (dialog 201).
#include "psp/common/relaycontrolpage.h"

#include <cctype>

#include "platform/strings.h"

namespace kor::psp {

using namespace page201;

namespace {

// Caption of the currency warning and the CPI Hash error box; the StoreFrontID error box uses its
// own caption.
constexpr const char* kProviderCaption = "Payment Provider";  // the page's string 12

// labelId names the separate label control that belongs to an edit, as for the user name and each
// ADF row.
PageField MakeField(int id, std::string name, std::string label, FieldKind kind, int group = 0, bool hidden = false,
                    int labelId = 0) {
    PageField f;
    f.id = id;
    f.name = std::move(name);
    f.label = std::move(label);
    f.kind = kind;
    f.group = group;
    f.hidden = hidden;
    f.labelId = labelId;
    return f;
}

// The cast to unsigned char keeps std::isdigit defined for negative char values.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// ADF rows are created hidden, one edit and one label for each number from 1 to kAdfRows;
// ShowAdfFields reveals only the rows the provider's attributes describe, and the two hidden
// script fields carry record columns through to Save.
PageTemplate RelayControlTemplate() {
    PageTemplate t;
    t.dialogId = 201;
    t.className = "CRelayControlDlg";
    auto& f = t.fields;
    f.push_back(MakeField(kProvider, "Provider", "&Provider :", FieldKind::ReadOnlyEdit));
    f.push_back(MakeField(kServerGroup, "ServerGroup", "Korvane Intermediate server settings:", FieldKind::Group));
    f.push_back(MakeField(kUserName, "UserName", "&User Name :", FieldKind::Edit, kServerGroup, false, kUserNameLabel));
    f.push_back(MakeField(kOperationGroup, "OperationGroup", "&Operation", FieldKind::Group));
    f.push_back(MakeField(kProduction, "Production", "Run in p&roduction mode", FieldKind::Radio, kOperationGroup));
    f.push_back(MakeField(kTestMode, "TestMode", "Run in &test mode", FieldKind::Radio, kOperationGroup));
    f.push_back(MakeField(kTransactionGroup, "TransactionGroup", "Transaction", FieldKind::Group));
    f.push_back(MakeField(kPreAuthorise, "PreAuthorise", "Pre-&authorise transactions", FieldKind::Radio, kTransactionGroup));
    f.push_back(MakeField(kChargeNow, "ChargeImmediately", "Charge transactions &immediately", FieldKind::Radio,
                          kTransactionGroup));
    f.push_back(MakeField(kPspGroup, "PspSettingsGroup", "PSP settings", FieldKind::Group));
    for (int n = 1; n <= kAdfRows; ++n) {
        const std::string adf = "ADF" + std::to_string(n);
        // Row n gets ids kFirstAdfEdit + n - 1 and kFirstAdfLabel + n - 1, so ADF1 uses the first
        // ids themselves.
        f.push_back(MakeField(kFirstAdfEdit + n - 1, adf, adf + ":", FieldKind::Edit, kPspGroup, true, kFirstAdfLabel + n - 1));
    }
    f.push_back(MakeField(kRemoteProcess, "RemoteProcessScript", "", FieldKind::Edit, 0, true));
    f.push_back(MakeField(kDbRemoteProcess, "DBRemoteProcessScript", "", FieldKind::Edit, 0, true));
    return t;
}

// The base is the text before the last underscore, and its last two characters must be digits
// forming 1..kAdfRows: "ADF01_LABEL" gives base "ADF01" and number 1, while "ADF1_LABEL" fails
// because 'F' is no digit; a rejected name returns the default AdfName, which ShowAdfFields skips
// by its zero number.
AdfName ParseAdfName(const std::string& name) {
    const size_t underscore = name.rfind('_');
    // Fewer than two characters before the underscore cannot hold the two digits.
    if (underscore == std::string::npos || underscore < 2) return {};
    const std::string base = name.substr(0, underscore);
    const char tens = base[base.size() - 2], units = base[base.size() - 1];
    if (!IsDigit(tens) || !IsDigit(units)) return {};
    const int number = (tens - '0') * 10 + (units - '0');
    if (number < 1 || number > kAdfRows) return {};
    return {number, base};
}

// The record and connection are used again in OnOpen and Save.
RelayControlPage::RelayControlPage(const std::string& caption, COCCProviderSet& record, odbc::Connection& db,
                                   const RelayAttributeMap& attributes)
    : ConfigPage(RelayControlTemplate(), PageTextsFor(PageKind::Relay, caption)),
      m_record(record),
      m_db(db),
      m_attributes(attributes) {}

// The shop currency is read once on opening, and Validate compares the StoreFrontID suffix against
// it.
void RelayControlPage::OnOpen() {
    Fill(kProvider, m_record.Text("ProviderName"));
    SelectRadio(kProduction, kTestMode, m_record.Flag("Debugging") ? 1 : 0);
    SelectRadio(kPreAuthorise, kChargeNow, m_record.Flag("OnlyAuthorize") ? 1 : 0);
    Fill(kRemoteProcess, m_record.Text("RemoteProcessScript"));
    Fill(kDbRemoteProcess, m_record.Text("DBRemoteProcessScript"));
    m_strCurrency = ShopCurrency(m_db);

    // A LOGIN value of NO, in any case, hides the user-name controls of the intermediate server.
    auto login = m_attributes.find("LOGIN");
    if (login == m_attributes.end()) return;  // no provider fields, nothing resized
    if (str::EqualsNoCase(login->second.value, "NO")) {
        for (int id : {int(kServerGroup), int(kUserNameLabel), int(kUserName)}) Show(id, false);
    }
    ShowAdfFields();
}

// The window grows by the count of ADF label entries before any name is parsed, so a label whose
// name ParseAdfName rejects still adds a row. Each accepted label takes its caption from its own
// value and its edit text from the entry under the base name; the loaded text is kept so Save can
// detect changes.
void RelayControlPage::ShowAdfFields() {
    auto isLabelRow = [](const auto& entry) {
        return entry.first.rfind("ADF", 0) == 0 && str::EqualsNoCase(entry.second.type, "LABEL");
    };
    int count = 0;
    for (const auto& entry : m_attributes)
        if (isLabelRow(entry)) ++count;
    if (Window()) Window()->GrowForRows(count);

    for (const auto& entry : m_attributes) {
        if (!isLabelRow(entry)) continue;
        const AdfName adf = ParseAdfName(entry.first);
        if (adf.number == 0) continue;
        const int edit = kFirstAdfEdit + adf.number - 1;
        const int label = kFirstAdfLabel + adf.number - 1;
        auto value = m_attributes.find(adf.base);
        // Only an entry typed VALUE fills the edit; otherwise the edit starts empty.
        const bool hasValue = value != m_attributes.end() && str::EqualsNoCase(value->second.type, "VALUE");
        Fill(edit, hasValue ? value->second.value : std::string());
        m_loaded[adf.base] = Text(edit);
        m_adfEdits[adf.base] = edit;
        const std::string& caption = entry.second.value;
        Fill(label, caption);
        // Validate checks these remembered edits; if several captions match, the last one in
        // iteration order wins.
        if (caption.rfind("StoreFrontID", 0) == 0) m_nStoreFrontId = edit;
        if (caption.rfind("CPI Hash", 0) == 0) {
            m_nCpiHash = edit;
            if (Window()) Window()->SetPasswordMode(edit);  // a key: never shown in clear
        }
        Show(label, true);
        Show(edit, true);
    }
}

// When scripted or without a window, the warning goes through the ui port; otherwise the page
// window shows it. Either way Validate continues, since a mismatch only warns.
void RelayControlPage::CurrencyWarning() {
    const std::string text = "The default currency of the shop doesn't match the StorefrontID";
    if (ui::IsScripted() || !Window()) {
        ui::Current().MessageBox(text, kProviderCaption, ui::Buttons::Ok, ui::Icon::Warning);
        return;
    }
    Window()->ShowCurrencyWarning(kProviderCaption, text, "OK");
}

// siteDir is unused. A StoreFrontID of "1234GBP" with shop currency "EUR" only warns, because its
// last three characters differ; "12" has fewer than 4 characters, so it is cleared and fails.
bool RelayControlPage::Validate(const std::string&, bool bSave, const std::function<bool()>& beforeSave) {
    // A provider without a StoreFrontID or CPI Hash field has nothing of that kind to check.
    if (m_nStoreFrontId) {
        const std::string storeFront = Text(m_nStoreFrontId);
        if (CharacterCount(storeFront) < 4) {
            Fill(m_nStoreFrontId, "");
            ui::Current().MessageBox("Invalid StoreFrontID", "Payment Service Provider", ui::Buttons::Ok, ui::Icon::Error);
            Focus(m_nStoreFrontId);
            return false;
        }
        if (storeFront.compare(storeFront.size() - 3, 3, m_strCurrency) != 0) CurrencyWarning();
    }
    // Only an empty field fails; a key of blanks passes.
    if (m_nCpiHash && Text(m_nCpiHash).empty()) {
        ui::Current().MessageBox("CPI Hash key is Empty", kProviderCaption, ui::Buttons::Ok, ui::Icon::Error);
        Focus(m_nCpiHash);
        return false;
    }
    if (beforeSave && !beforeSave()) return false;
    if (!bSave) return true;
    if (!Save()) return false;
    MarkSaved();
    return true;
}

bool RelayControlPage::Save() {
    // Pending changes follow the fields: a field typed back to its stored value after
    // a failed save is no change any more.
    for (const auto& [base, edit] : m_adfEdits) {
        if (Text(edit) != m_loaded[base]) m_pending[base] = Text(edit);
        else m_pending.erase(base);
    }
    // Only these five columns come from the fixed controls; the ADF values travel separately in
    // m_pending.
    const std::vector<std::pair<std::string, odbc::Field>> values = {
        {"ProviderName", odbc::Field{Text(kProvider)}},
        {"OnlyAuthorize", odbc::Field{int64_t{Checked(kChargeNow) ? 1 : 0}}},
        {"Debugging", odbc::Field{int64_t{Checked(kTestMode) ? 1 : 0}}},
        {"RemoteProcessScript", odbc::Field{Text(kRemoteProcess)}},
        {"DBRemoteProcessScript", odbc::Field{Text(kDbRemoteProcess)}},
    };
    // On failure m_loaded is left unchanged, so the edited fields still count as pending on the
    // next Save.
    if (Status saved = SaveRelayRecord(m_record, m_db, values, m_pending); !saved) {
        Box("The provider settings could not be saved.\n\n" + saved.error().message, ui::Icon::Error);
        return false;
    }
    // What is stored now is what later changes are measured against.
    for (const auto& [base, edit] : m_adfEdits) m_loaded[base] = Text(edit);
    return true;
}

}  // namespace kor::psp
