// The logic every configuration page shares.
#include "psp/common/configpage.h"

#include "platform/registry.h"
#include "platform/strings.h"

namespace kor::psp {

namespace {

// CashPay's help topics: context number = control id + 0x80CA0000.
constexpr int kHelpContextBase = static_cast<int>(0x80CA0000u);

// Keys are built as the base plus the control id, the same sum OnHelp looks up: control 207 is
// stored under 0x80CA00CF. Controls without a topic fall back to the page's general help text.
std::map<int, std::string> CashPayHelpTopics() {
    const std::pair<int, const char*> topics[] = {
        {201, "The payment service provider these settings belong to."},
        {207, "The merchant ID that the payment service provider gave you when you registered with them."},
        {210, "The secret key that the payment service provider gave you. It is shared with the provider and never "
              "shown."},
        {231, "Type the secret key again, exactly as in Secret Key, to confirm it."},
        {232, "Orders are passed to the payment service provider for real payment."},
        {233, "Orders go to the provider's test system: no money changes hands."},
        {234, "Payments are only authorised when the order is placed; you collect them later."},
        {235, "Payments are collected as soon as the order is placed."},
    };
    std::map<int, std::string> out;
    for (const auto& [id, text] : topics) out[kHelpContextBase + id] = text;
    return out;
}

}  // namespace

// Starts from the struct defaults (version dialog 203, static 272, the generic help text) and
// overrides only what a kind changes. AuthGateway, for example, sets the dialog to 1 but keeps
// static 272.
PageTexts PageTextsFor(PageKind kind, const std::string& caption) {
    PageTexts t;
    t.caption = caption;
    t.helpText = "No help topic";
    switch (kind) {
    case PageKind::Relay:
        t.versionTitle = "Intermediate Server Configuration Tool";
        t.versionDialog = 1;
        t.versionStatic = 250;
        break;
    case PageKind::Signed:
        t.helpText = "No help file";
        t.versionTitle = "DH PSP Configuration Control";
        break;
    case PageKind::AuthGateway:
        t.versionTitle = "Authorize.Net Configuration Control";
        t.versionDialog = 1;
        break;
    case PageKind::Generic: t.versionTitle = "Payment Service Provider Configuration Control"; break;
    case PageKind::CashPay:
        t.versionTitle = "CashPay Configuration Control";
        t.contextHelp = true;
        t.helpTopics = CashPayHelpTopics();
        t.helpText = "No help topic is associated with this item.";
        break;
    }
    return t;
}

bool IsValidProviderUrl(const std::string& url) {
    return url.size() >= 10 && str::StartsWithNoCase(url, "http") && url.find("://") != std::string::npos;
}

std::string HostVersion() {
    // The host writes its version into its uninstall entry when it is installed.
    reg::Hive hive;
    // A missing key or value gives the empty default. The version box text then ends in "Version:
    // " with nothing after it.
    return hive.GetStringOr(reg::Root::LocalMachine,
                            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane Storlane v7",
                            "DisplayVersion", "");
}

std::string VersionBoxText(const PageTexts& texts, const std::string& hostVersion) {
    return texts.versionTitle + "\r\n" + "Version: " + hostVersion;
}

// ---- ConfigPage -----------------------------------------------------------------

ConfigPage::ConfigPage(PageTemplate tmpl, PageTexts texts) : m_template(std::move(tmpl)), m_texts(std::move(texts)) {
    // Visibility is seeded from the template, so a hidden field reads as invisible until Show
    // changes it. Ids absent from the template also read as invisible.
    for (const PageField& f : m_template.fields) m_visible[f.id] = !f.hidden;
}

ConfigPage::~ConfigPage() = default;

void ConfigPage::Open(PageWindow& window) {
    m_pWindow = &window;
    OnOpen();
    // The flag is cleared after OnOpen, so the page opens clean whatever the fill does. Only later
    // user events make it dirty.
    m_bDirty = false;
}

void ConfigPage::Enable(bool enable) {
    if (m_pWindow) m_pWindow->EnableAll(enable);
}

const std::string& ConfigPage::Text(int id) const {
    // Unknown ids get a reference to one static empty string, so the returned reference stays
    // valid without inserting into the map.
    static const std::string empty;
    auto it = m_text.find(id);
    return it == m_text.end() ? empty : it->second;
}

bool ConfigPage::Checked(int id) const {
    auto it = m_checked.find(id);
    return it != m_checked.end() && it->second;
}

bool ConfigPage::Visible(int id) const {
    auto it = m_visible.find(id);
    return it != m_visible.end() && it->second;
}

const PageField* ConfigPage::Field(int id) const {
    for (const PageField& f : m_template.fields)
        if (f.id == id) return &f;
    return nullptr;
}

void ConfigPage::OnTextChanged(int id, const std::string& text) {
    m_text[id] = text;
    m_bDirty = true;
}

void ConfigPage::OnRadioClicked(int id) {
    // A click selects the radio and clears the others of its group, even when it
    // was selected already; either way the user acted on the page.
    const PageField* clicked = Field(id);
    // A radio id outside the template only sets itself. Radios with group 0 all share that group,
    // so clicking one clears every ungrouped radio.
    if (clicked) {
        for (const PageField& f : m_template.fields)
            if (f.kind == FieldKind::Radio && f.group == clicked->group) m_checked[f.id] = false;
    }
    m_checked[id] = true;
    m_bDirty = true;
}

void ConfigPage::OnHelp(int focusedId) {
    if (!m_pWindow) return;
    std::string text = m_texts.helpText;
    if (m_texts.contextHelp) {
        auto it = m_texts.helpTopics.find(kHelpContextBase + focusedId);
        // Context help is used only when a control has the focus and a topic exists for it.
        // Otherwise the page's general help text is shown.
        if (focusedId != 0 && it != m_texts.helpTopics.end()) text = it->second;
    }
    m_pWindow->ShowHelp(text);
}

void ConfigPage::OnVersionRequest() {
    const std::string text = VersionBoxText(m_texts, HostVersion());
    // Scripted runs, and pages without a window, show the version text as a plain Ok box through
    // the ui port, so scripts answer and log it. Otherwise the window shows its own dialog.
    if (ui::IsScripted() || !m_pWindow) {
        ui::Current().MessageBox(text, m_texts.caption, ui::Buttons::Ok, ui::Icon::None);
        return;
    }
    m_pWindow->ShowVersionBox(m_texts.versionDialog, m_texts.versionStatic, text);
}

void ConfigPage::Fill(int id, const std::string& text) {
    // The value is stored first, so tests without a window can read it through Text. None of these
    // program changes touch the dirty flag.
    m_text[id] = text;
    if (m_pWindow) m_pWindow->SetText(id, text);
}

void ConfigPage::Check(int id, bool on) {
    m_checked[id] = on;
    if (m_pWindow) m_pWindow->SetChecked(id, on);
}

void ConfigPage::Show(int id, bool visible) {
    m_visible[id] = visible;
    if (m_pWindow) m_pWindow->SetVisible(id, visible);
}

void ConfigPage::Limit(int id, int characters) {
    // Limits are not stored anywhere, so without a window this call has no effect.
    if (m_pWindow) m_pWindow->SetLimit(id, characters);
}

void ConfigPage::Focus(int id) {
    // The id is recorded even without a window, so tests can read through LastFocus which field
    // validation focused.
    m_nLastFocus = id;
    if (m_pWindow) m_pWindow->SetFocusTo(id);
}

void ConfigPage::SelectRadio(int first, int second, int index) {
    // Any nonzero index selects the second radio, so index 2 behaves like 1.
    Check(first, index == 0);
    Check(second, index != 0);
}

void ConfigPage::Box(const std::string& text, ui::Icon icon) const {
    // The box's answer is discarded, since Ok is the only button shown.
    ui::Current().MessageBox(text, m_texts.caption, ui::Buttons::Ok, icon);
}

}  // namespace kor::psp
