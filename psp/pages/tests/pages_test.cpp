// The configuration pages offscreen, as the host uses them: each module created by
// its ProgID, placed in a host window through the component layer, and driven with
// QTest while the host calls Initialise, IsDirty, Enable and Validate by dispatch.
// Saves are read back from the real data source.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWhatsThis>

#include <array>
#include <functional>

#include "psp/common/tests/psp_fixture.h"
#include "psp/pages/currencywarningbox.h"

namespace kor::psp::test {
namespace {

// Captions expected in the logged boxes. Each logged box is one line: box, caption, text and
// answer, separated by tabs.
constexpr const char* kOccCaption = "Online Credit Card Configuration";
constexpr const char* kAuthNetCaption = "Authorize.Net Configuration Control";

using Columns = std::map<std::string, odbc::Field>;
using Typing = std::vector<std::pair<std::string, std::string>>;

// Creates at most one QApplication per test program. argc and argv are static because QApplication
// keeps referring to them for as long as it exists.
void EnsureApp() {
    static QApplication* app = nullptr;
    if (app) return;
    static int argc = 1;
    static char name[] = "psp_pages_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);  // lives as long as the test program
}

// The host's provider settings window: the control's site, a note and OK/Cancel,
// placed by coordinates as a dialog template places them.
struct HostWindow {
    // Owns every child widget, so destroying the HostWindow destroys the site together with any
    // control window placed in it.
    QWidget window;
    QWidget* site;
    QLabel* note;
    QPushButton* ok;
    QPushButton* cancel;

    // The geometry leaves a fixed layout to check against after the relay page grows the window.
    // The note's bottom edge is at 389 and the buttons start at 400 with a height of 30.
    HostWindow() {
        window.resize(502, 460);
        site = new QWidget(&window);
        site->setGeometry(11, 11, 480, 320);
        note = new QLabel("note", &window);
        note->setGeometry(11, 371, 480, 18);
        // The same property name as kControlIdProperty, which is how the relay page finds the note
        // and the buttons.
        note->setProperty("controlId", 2684);
        ok = new QPushButton("OK", &window);
        ok->setGeometry(320, 400, 80, 30);
        ok->setProperty("controlId", 1);
        cancel = new QPushButton("Cancel", &window);
        cancel->setGeometry(410, 400, 80, 30);
        cancel->setProperty("controlId", 2);
    }
};

// Tests that open several pages replace m_host before each Open, so every page goes into a fresh
// host window and site.
class Pages : public PspHome {
protected:
    void SetUp() override {
        PspHome::SetUp();
        EnsureApp();
        // The two site files that Validate checks for when it is given the site directory. With
        // both present, the default provider passes the file checks.
        WriteSiteFile("Common/plugin.pl", "1;\n");
        WriteSiteFile("Common/psp.htm", "<form/>\n");
        m_host = std::make_unique<HostWindow>();
    }
    void TearDown() override {
        // Releases the control while the host window holding its page still exists.
        // PageNeedsTheHostsWindowAndGoesWithIt covers the opposite order.
        m_control.reset();  // the page goes before the host's window
        m_host.reset();
    }

    // A provider whose page validates as it is, both transaction kinds allowed.
    int32_t Provider(const Columns& columns = {}) {
        // Given columns override the defaults by key, so {"AuthorizedAllowed", 0} replaces the 1
        // and leaves only pre-authorisation allowed.
        Columns all = {{"PreAuthorizedAllowed", int64_t{1}}, {"AuthorizedAllowed", int64_t{1}}};
        for (const auto& [k, v] : columns) all[k] = v;
        return AddProvider(all);
    }

    // The control of `progId` in the host window with its page for provider `id`.
    com::IDispatch& Open(const char* progId, int32_t id) {
        // Assigning replaces any control from an earlier Open in the same test, which releases it.
        m_control = Create(progId);
        EXPECT_EQ(com::SetParentWindow(*m_control, m_host->site), com::S_OK);
        // Initialise takes "TRUE" and the provider id and answers "0" on success.
        EXPECT_EQ(Call(m_control, "Initialise", {"TRUE", std::to_string(id)}), "0");
        m_host->window.show();
        // Waits until the window is shown, because the isVisible and focus checks depend on it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_host->window));
        // Discards anything logged while the page opened, so later checks see only what the test
        // itself caused.
        TakeUiLog();
        return *m_control;
    }

    // The boxes shown since the last call, one line each; whether a box took its
    // default or the scripted answer makes no difference here.
    std::string Boxes() { return str::ReplaceAll(TakeUiLog(), "\tdefault", ""); }

    // Calls a member of the control by dispatch and returns its result as text.
    std::string Do(const std::string& member, const std::vector<std::string>& args = {}) {
        return Call(m_control, member, args);
    }

    // Looks up a widget by object name anywhere below the site. It returns null if no widget has
    // that name or the widget is not a T, which is how "absent" is tested.
    template <class T = QWidget>
    T* Field(const std::string& name) const {
        return m_host->site->findChild<T*>(QString::fromStdString(name));
    }

    // Replaces a field's text as a user does: select all, then type.
    void Retype(const std::string& name, const std::string& text) {
        auto* edit = Field<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        edit->selectAll();
        // An empty text is deleted with a key press because typing nothing would leave the old
        // text selected but still in place.
        if (text.empty()) QTest::keyClick(edit, Qt::Key_Delete);
        else QTest::keyClicks(edit, QString::fromStdString(text));
    }
    void Choose(const std::string& name) {
        auto* radio = Field<QRadioButton>(name);
        ASSERT_NE(radio, nullptr) << name;
        // Clicks with the mouse rather than calling setChecked, so the page sees the user's act
        // even if the radio is already checked.
        QTest::mouseClick(radio, Qt::LeftButton);
    }

    std::string FocusName() const {
        // The host window's focus widget, or an empty name if nothing in it has focus.
        QWidget* focus = m_host->window.focusWidget();
        return focus ? focus->objectName().toStdString() : std::string();
    }

    Columns StoredRow(int32_t id, const std::vector<std::string>& columns) {
        std::string list;
        // Builds a bracketed column list: {"MerchantID", "Debugging"} gives "[MerchantID],
        // [Debugging]".
        for (const auto& c : columns) list += (list.empty() ? "[" : ", [") + c + "]";
        const auto rows = m_db->Query("SELECT " + list + " FROM [OCCProvider] WHERE [ID] = ?", {odbc::Field{int64_t{id}}});
        Columns out;
        // rows.at(0) throws if the provider's row is missing. Each value is keyed by the column
        // name it was asked for.
        for (size_t i = 0; i < columns.size(); ++i) out[columns[i]] = rows.at(0).at(i);
        return out;
    }
    std::string Stored(int32_t id, const std::string& column) { return odbc::FieldText(StoredRow(id, {column})[column]); }

    std::string AttributeValue(int32_t id, const std::string& name) {
        const auto rows = m_db->Query("SELECT [AttributeValue], [Required], [AttributeType] FROM [OCCProviderAttributes] "
                                      "WHERE [ProviderID] = ? AND [AttributeName] = ?",
                                      {odbc::Field{int64_t{id}}, odbc::Field{name}});
        // Returns a row count in angle brackets instead of a value, so a missing or duplicated
        // attribute row shows in the failure message.
        if (rows.size() != 1) return "<" + std::to_string(rows.size()) + " rows>";
        // Value, Required and AttributeType joined by bars, for example "ref 1|1|VALUE".
        return odbc::FieldText(rows[0][0]) + "|" + odbc::FieldText(rows[0][1]) + "|" + odbc::FieldText(rows[0][2]);
    }

    // Runs `action` while a modal window opens and `inspect` looks at it (and closes it).
    static void WithModal(const std::function<void()>& action, const std::function<void(QWidget*)>& inspect) {
        bool seen = false;
        // The zero-time timer fires from the event loop the modal window runs, so inspect sees
        // that window while action is still blocked inside it.
        QTimer::singleShot(0, [&] {
            seen = true;
            inspect(QApplication::activeModalWidget());
        });
        action();
        // If action never runs an event loop, the timer does not fire while action runs, so this
        // fails.
        EXPECT_TRUE(seen);
    }

    std::unique_ptr<HostWindow> m_host;
    com::ComPtr<com::IDispatch> m_control;
};

// ---- the shared page -------------------------------------------------------------------

TEST_F(Pages, FieldsShownAndHiddenPerModule) {
    // shown means present and visible, hidden means present but invisible, absent means not
    // created, and selected means a checked radio.
    struct Case {
        const char* name;
        const char* progId;
        Columns columns;
        std::vector<std::string> shown, hidden, absent, selected;
    };
    // Controls the kAuthNet page is expected to create and keep hidden.
    const std::vector<std::string> columnFields = {"LivePlugInScript", "TestProviderURL", "TemplateName", "TestSecretKey",
                                                   "Message", "RegistrationURL", "TestModeAvailable", "AllowFinancialFailures"};
    // The cashpay case without test mode expects Production selected even though Debugging is 1.
    // The psp case with AuthorizedAllowed 0 expects the transaction radios hidden.
    const Case cases[] = {
        {"signed: ID, operation and transaction only", kSigned, {{"OnlyAuthorize", int64_t{1}}, {"Debugging", int64_t{1}}},
         {"Provider", "ID", "Production", "TestMode", "PreAuthorise", "ChargeImmediately"}, {"Static229"},
         {"SecretKey", "ConfirmKey", "Name", "TemplateName"}, {"TestMode", "PreAuthorise"}},
        {"authnet: key pair and transaction id", kAuthNet, {{"OnlyAuthorize", int64_t{1}}},
         {"ID", "SecretKey", "ConfirmKey", "Name", "TransactionGroup"}, columnFields, {}, {"Production", "ChargeImmediately"}},
        {"psp: no transaction choice unless both kinds are allowed", kPsp, {{"AuthorizedAllowed", int64_t{0}}},
         {"ID", "SecretKey", "ConfirmKey", "OperationGroup"}, {"Name", "TransactionGroup", "PreAuthorise", "ChargeImmediately"},
         {}, {"Production", "PreAuthorise"}},
        {"cashpay without test mode: no operation choice, production", kCashPay,
         {{"TestModeAvailable", int64_t{0}}, {"Debugging", int64_t{1}}}, {"SecretKey", "ConfirmKey", "TransactionGroup"},
         {"OperationGroup", "Production", "TestMode", "Name"}, {}, {"Production"}},
        {"cashpay with test mode keeps the choice", kCashPay, {{"TestModeAvailable", int64_t{1}}, {"Debugging", int64_t{1}}},
         {"OperationGroup", "TestMode"}, {}, {}, {"TestMode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host = std::make_unique<HostWindow>();
        Open(c.progId, Provider(c.columns));
        // Field is checked before isVisible so an absent widget fails the check instead of
        // crashing.
        for (const auto& f : c.shown) EXPECT_TRUE(Field(f) && Field(f)->isVisible()) << f << " shown";
        for (const auto& f : c.hidden) EXPECT_TRUE(Field(f) && !Field(f)->isVisible()) << f << " hidden";
        for (const auto& f : c.absent) EXPECT_EQ(Field(f), nullptr) << f << " absent";
        for (const auto& f : c.selected) EXPECT_TRUE(Field<QRadioButton>(f)->isChecked()) << f << " selected";
        // The provider name, the merchant id "M-1" and the key "s3cret" are the values expected
        // from the row that Provider() adds.
        EXPECT_EQ(Field<QLineEdit>("Provider")->text(), "Test PSP");
        EXPECT_TRUE(Field<QLineEdit>("Provider")->isReadOnly());
        EXPECT_EQ(Field<QLineEdit>("ID")->text(), "M-1");
        EXPECT_EQ(Field<QLineEdit>("ID")->maxLength(), 50);
        // Only pages that have a SecretKey field get the key checks; the signed page has none.
        if (auto* key = Field<QLineEdit>("SecretKey")) {
            EXPECT_EQ(key->text(), "s3cret");
            EXPECT_EQ(Field<QLineEdit>("ConfirmKey")->text(), "s3cret");
            EXPECT_EQ(key->maxLength(), 50);
            for (const char* secret : {"SecretKey", "ConfirmKey", "TestSecretKey"})
                EXPECT_EQ(Field<QLineEdit>(secret)->echoMode(), QLineEdit::Password) << secret;
        }
        // The page filling itself is no change of the user's.
        EXPECT_EQ(Do("IsDirty"), "FALSE");
    }
    // Checked outside the loop: the kAuthNet label keeps its leading space.
    Open(kAuthNet, Provider());
    EXPECT_EQ(Field<QLabel>("NameLabel")->text(), " Transaction ID");
}

TEST_F(Pages, ValidationMessagesAndFocus) {
    struct Case {
        const char* name;
        const char* progId;
        Columns columns;
        Typing typed;
        std::vector<std::string> chosen;
        bool withSite;
        std::string removed;  // a site file that is not there
        // The log escapes newlines, so the expected texts below contain a backslash followed by n
        // instead of a line break.
        std::string box;      // "caption\ttext" as logged; empty when Validate passes
        std::string focus;    // the field focused; empty when it is hidden
    };
    const std::string mismatch =
        "The key in Secret Key does not match the key in Confirm Key.\\n\\nPlease re-enter the key supplied by your OCC "
        "provider \\nand then confirm it in Confirm Key.";
    const std::string missingId = "To enable live processing of orders, you must enter the \\nMerchant ID and secret key "
                                  "supplied by your OCC provider when \\nyou registered with them.";
    const std::string badUrl = "'Live - Provider URL' must be filled in with a valid URL.";
    const std::string occ = std::string(kOccCaption) + "\t";
    // A complete test-mode set. With TestMode chosen it validates without a merchant id.
    const Columns testSet = {{"TestModeAvailable", int64_t{1}}, {"DBPlugInScriptName", std::string("plugin.pl")},
                             {"DBProviderURL", std::string("https://test.example.com")}};
    const Case cases[] = {
        {"keys differ", kPsp, {}, {{"ConfirmKey", "other"}}, {}, false, "", occ + mismatch, "SecretKey"},
        {"keys compared before trimming", kAuthNet, {}, {{"SecretKey", " k "}, {"ConfirmKey", "k"}}, {}, false, "",
         std::string(kAuthNetCaption) + "\t" + mismatch, "SecretKey"},
        {"live plug-in script empty", kPsp, {{"PlugInScriptName", std::string()}}, {}, {}, false, "",
         occ + "'Live - Plug-in Script' must be filled in.", ""},
        {"test set when test mode is available and chosen", kPsp, {{"TestModeAvailable", int64_t{1}}}, {}, {"TestMode"},
         false, "", occ + "'Test - Plug-in Script' must be filled in.", ""},
        {"test mode without test mode available checks the live set", kPsp, {{"Debugging", int64_t{1}}}, {}, {}, false,
         "", "", ""},
        {"plug-in script file missing", kPsp, {}, {}, {}, true, "plugin.pl",
         occ + "The file, '" + Logged(m_site) + "Common/plugin.pl', \\r\\nspecified as the Plug-in Script does not exist.", ""},
        {"provider url of 9 characters", kPsp, {{"ProviderURL", std::string("http://ab")}}, {}, {}, false, "", occ + badUrl, ""},
        {"provider url of another scheme", kPsp, {{"ProviderURL", std::string("ftp://psp.example.com")}}, {}, {}, false,
         "", occ + badUrl, ""},
        {"provider url empty", kPsp, {{"ProviderURL", std::string()}}, {}, {}, false, "",
         occ + "'Live - Provider URL' must be filled in.", ""},
        {"provider url of 10 characters in upper case", kPsp, {{"ProviderURL", std::string("HTTP://a.b")}}, {}, {}, false,
         "", "", ""},
        {"merchant id empty", kPsp, {}, {{"ID", ""}}, {}, false, "", occ + missingId, "ID"},
        {"merchant id of blanks", kPsp, {}, {{"ID", "   "}}, {}, false, "", occ + missingId, "ID"},
        {"authnet secret key empty", kAuthNet, {}, {{"SecretKey", ""}, {"ConfirmKey", ""}}, {}, false, "",
         std::string(kAuthNetCaption) + "\t" + missingId, "SecretKey"},
        {"cashpay asks for no key", kCashPay, {}, {{"SecretKey", ""}, {"ConfirmKey", "x"}}, {}, false, "", "", ""},
        {"cashpay merchant id", kCashPay, {}, {{"ID", ""}}, {}, false, "",
         "CashPay\tTo enable live processing of orders, you must enter the \\nMerchant ID supplied by the payment service "
         "provider when \\nyou registered with them.",
         "ID"},
        {"signed merchant id", kSigned, {}, {{"ID", ""}}, {}, false, "",
         occ + "To enable live processing of orders, you must enter the \\nMerchant ID supplied by your OCC provider when "
               "\\nyou registered with them.",
         "ID"},
        {"test set needs no merchant id", kPsp, testSet, {{"ID", ""}}, {"TestMode"}, false, "", "", ""},
        {"template name empty", kPsp, {{"TemplateName", std::string()}}, {}, {}, false, "",
         occ + "'Template Name' must be filled in.", ""},
        {"template file missing", kPsp, {}, {}, {}, true, "psp.htm",
         occ + "The file, '" + Logged(m_site) + "Common/psp.htm', \\r\\nspecified as theTemplate Name does not exist.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites both site files for every case because an earlier case may have removed one of
        // them.
        WriteSiteFile("Common/plugin.pl", "1;\n");
        WriteSiteFile("Common/psp.htm", "<form/>\n");
        if (!c.removed.empty()) {
            ASSERT_TRUE(fs::RemoveFile(m_site + "Common/" + c.removed).ok());
        }
        const int32_t id = Provider(c.columns);
        // The signed page needs this attribute to validate. Without it, Validate fails before any
        // of the checks under test.
        if (std::string(c.progId) == kSigned) AddAttribute(id, "DHPublicKey", "VALUE", "abcdef");
        m_host = std::make_unique<HostWindow>();
        Open(c.progId, id);
        for (const auto& [field, text] : c.typed) Retype(field, text);
        for (const auto& radio : c.chosen) Choose(radio);
        // Moves focus off the fields first, so the focus check shows where Validate itself put the
        // focus.
        Field("Provider")->setFocus();
        const std::string dirty = Do("IsDirty");
        // The second argument "FALSE" only checks. An empty first argument skips the site file
        // checks, which is why only the file cases pass m_site.
        EXPECT_EQ(Do("Validate", {c.withSite ? m_site : "", "FALSE"}), c.box.empty() ? "TRUE" : "FALSE");
        const std::string log = Boxes();
        EXPECT_EQ(log, c.box.empty() ? std::string() : "box\t" + c.box + "\tok\n");
        if (!c.focus.empty()) {
            EXPECT_EQ(FocusName(), c.focus);
        }
        // Compares with the flag read before Validate, because typing may or may not have set it,
        // depending on the case.
        EXPECT_EQ(Do("IsDirty"), dirty) << "a check alone leaves the dirty flag";
        EXPECT_EQ(Stored(id, "MerchantID"), "M-1") << "a check alone stores nothing";
    }
}

TEST_F(Pages, SignedNeedsThePublicKey) {
    const int32_t id = Provider();
    Open(kSigned, id);
    // "TRUE" asks Validate to save as well. Without the DHPublicKey attribute it fails before
    // saving.
    EXPECT_EQ(Do("Validate", {m_site, "TRUE"}), "FALSE");
    EXPECT_EQ(Boxes(), "box\t" + std::string(kOccCaption) +
                               "\tThe authorization was signed using Diffie-Helman but no public key was found.\\n\\n"
                               "Please contact technical support.\tok\n");
    AddAttribute(id, "DHPublicKey", "VALUE", "abcdef");
    // A fresh Open reads the attribute added since the first one.
    Open(kSigned, id);
    EXPECT_EQ(Do("Validate", {m_site, "TRUE"}), "TRUE");
}

TEST_F(Pages, SaveStoresThePageTrimmed) {
    struct Case {
        const char* name;
        const char* progId;
        Columns columns;
        Typing typed;
        std::vector<std::string> chosen;
        Columns expected;
    };
    // The expected OnlyAuthorize differs by module. For kPsp, ChargeImmediately stores 1; for
    // kSigned it stores 0 and PreAuthorise stores 1; for kAuthNet, PreAuthorise stores 0.
    const Case cases[] = {
        {"psp: keys trimmed, charge immediately is 1", kPsp, {},
         {{"ID", "  M-9  "}, {"SecretKey", " k2 "}, {"ConfirmKey", " k2 "}}, {"ChargeImmediately"},
         {{"MerchantID", std::string("M-9")}, {"MerchantPassword", std::string("k2")}, {"OnlyAuthorize", int64_t{1}}}},
        {"signed: pre-authorise is 1", kSigned, {{"OnlyAuthorize", int64_t{0}}}, {{"ID", "S-2"}}, {"PreAuthorise"},
         {{"MerchantID", std::string("S-2")}, {"OnlyAuthorize", int64_t{1}}, {"MerchantPassword", std::string("s3cret")}}},
        {"signed: charge immediately is 0", kSigned, {{"OnlyAuthorize", int64_t{1}}}, {}, {"ChargeImmediately"},
         {{"OnlyAuthorize", int64_t{0}}}},
        {"authnet: transaction id and test mode", kAuthNet, {{"TestModeAvailable", int64_t{1}}, {"DBPlugInScriptName",
         std::string("plugin.pl")}, {"DBProviderURL", std::string("https://test.example.com")}},
         {{"Name", "T-1"}}, {"TestMode", "PreAuthorise"},
         {{"MerchantName", std::string("T-1")}, {"Debugging", int64_t{1}}, {"OnlyAuthorize", int64_t{0}}}},
        {"cashpay without test mode saves production", kCashPay, {{"Debugging", int64_t{1}}}, {}, {},
         {{"Debugging", int64_t{0}}}},
    };
    // Columns the page does not show. A save must leave them unchanged, including the CR LF and
    // the apostrophe in AccountMessage.
    const Columns carried = {{"AccountMessage", std::string("line 1\r\nit's line 2")},
                             {"MerchantLoginAccount", std::string("test key")},
                             {"TechnicalFailAllowed", int64_t{1}},
                             {"DBRemoteManageScript", std::string("manage.pl")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Columns columns = carried;
        for (const auto& [k, v] : c.columns) columns[k] = v;
        const int32_t id = Provider(columns);
        if (std::string(c.progId) == kSigned) AddAttribute(id, "DHPublicKey", "VALUE", "abcdef");
        m_host = std::make_unique<HostWindow>();
        Open(c.progId, id);
        for (const auto& [field, text] : c.typed) Retype(field, text);
        for (const auto& radio : c.chosen) Choose(radio);
        // The UI log is the failure message, so an unexpected box shows its text.
        EXPECT_EQ(Do("Validate", {m_site, "TRUE"}), "TRUE") << TakeUiLog();
        // A successful save clears the dirty flag.
        EXPECT_EQ(Do("IsDirty"), "FALSE");
        std::vector<std::string> names;
        for (const auto& [k, v] : c.expected) names.push_back(k);
        for (const auto& [k, v] : carried) names.push_back(k);
        const Columns stored = StoredRow(id, names);
        for (const auto& [k, v] : c.expected) EXPECT_EQ(odbc::FieldText(stored.at(k)), odbc::FieldText(v)) << k;
        for (const auto& [k, v] : carried) EXPECT_EQ(odbc::FieldText(stored.at(k)), odbc::FieldText(v)) << k << " carried";
        // After saving, the page shows the stored, trimmed text, for example "M-9" rather than "
        // M-9  ".
        EXPECT_EQ(Field<QLineEdit>("ID")->text().toStdString(), Stored(id, "MerchantID")) << "the page shows what is stored";
    }
}

TEST_F(Pages, DirtyFlagFollowsTheUser) {
    for (const char* progId : {kPsp, kSigned, kAuthNet, kCashPay, kRelay}) {
        SCOPED_TRACE(progId);
        const int32_t id = Provider();
        AddAttribute(id, "DHPublicKey", "VALUE", "abcdef");
        m_host = std::make_unique<HostWindow>();
        Open(progId, id);
        // Setting a property by dispatch is not a user edit, so the page stays clean.
        ASSERT_EQ(com::PutStringProperty(*m_control, "DataSourceName", "KorvaneStorlane7"), com::S_OK);
        EXPECT_EQ(Do("IsDirty"), "FALSE") << "putting the data source changes nothing";
        Field<QLineEdit>("Provider")->setFocus();
        // The keystroke reaches the read-only field and changes nothing, so the page stays clean.
        QTest::keyClicks(Field("Provider"), "x");
        EXPECT_EQ(Do("IsDirty"), "FALSE") << "the provider's name is read-only";
        Choose("Production");  // already selected: a click is still the user's act
        EXPECT_EQ(Do("IsDirty"), "TRUE");
        // Checking alone leaves the flag set; saving with "TRUE" clears it.
        EXPECT_EQ(Do("Validate", {m_site, "FALSE"}), "TRUE");
        EXPECT_EQ(Do("IsDirty"), "TRUE");
        EXPECT_EQ(Do("Validate", {m_site, "TRUE"}), "TRUE");
        EXPECT_EQ(Do("IsDirty"), "FALSE");
        // Without a LOGIN attribute the relay page shows UserName instead of an ID field, so the
        // test types there.
        QTest::keyClicks(Field(std::string(progId) == kRelay ? "UserName" : "ID"), "1");
        EXPECT_EQ(Do("IsDirty"), "TRUE");
    }
}

TEST_F(Pages, EnableGreysEveryControl) {
    m_control = Create(kPsp);
    // Sent before the control has a page. The page it creates afterwards must start greyed.
    Call(m_control, "Enable", {"FALSE"});  // before the page: it starts greyed
    ASSERT_EQ(com::SetParentWindow(*m_control, m_host->site), com::S_OK);
    ASSERT_EQ(Do("Initialise", {"TRUE", std::to_string(Provider())}), "0");
    // The page is found by its object name. Its children are collected once and checked again
    // after each Enable.
    const auto controls = Field("CPspConfigDlg")->findChildren<QWidget*>();
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget* w : controls) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    Do("Enable", {"TRUE"});
    for (QWidget* w : controls) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    Do("Enable", {"FALSE"});
    for (QWidget* w : controls) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(Pages, KeyLimitsStopTypingButNeverCutAStoredValue) {
    // A stored value longer than the 50-character limit. The page shows it whole, and a save
    // writes it back uncut.
    const std::string stored(60, 'm');
    const int32_t id = Provider({{"MerchantID", stored}});
    Open(kPsp, id);
    EXPECT_EQ(Field<QLineEdit>("ID")->text().toStdString(), stored);
    // Typing stops at 50 characters, so the 60 keystrokes leave 50 and match the 50 typed into
    // ConfirmKey.
    Retype("SecretKey", std::string(60, 'k'));
    Retype("ConfirmKey", std::string(50, 'k'));
    EXPECT_EQ(Field<QLineEdit>("SecretKey")->text().size(), 50);
    EXPECT_EQ(Do("Validate", {m_site, "TRUE"}), "TRUE");
    EXPECT_EQ(Stored(id, "MerchantID"), stored);
    EXPECT_EQ(Stored(id, "MerchantPassword"), std::string(50, 'k'));
}

// ---- faults of the shared page -------------------------------------------------------

TEST_F(Pages, CashPayStoresTheSecretKeyNotAStaleConfirmation) {
    const int32_t id = Provider();
    Open(kCashPay, id);
    // Only SecretKey is retyped, so ConfirmKey still holds the old key. The test expects kCashPay
    // to store the new key anyway.
    Retype("SecretKey", "new key");
    EXPECT_EQ(Do("Validate", {m_site, "TRUE"}), "TRUE");
    EXPECT_EQ(Stored(id, "MerchantPassword"), "new key");
}

TEST_F(Pages, AuthNetChecksItsFilesBeforeSaving) {
    const int32_t id = Provider();
    // An attribute of type SCRIPT naming a file the site directory lacks, so Validate with m_site
    // reports the file missing.
    AddAttribute(id, "Scripts:authnet.pl", "SCRIPT", "authnet.pl");
    Open(kAuthNet, id);
    Retype("Name", "T-7");
    EXPECT_EQ(Do("Validate", {m_site, "TRUE"}), "FALSE");
    EXPECT_NE(TakeUiLog().find("The following files are missing:\\nauthnet.pl\\n"), std::string::npos);
    EXPECT_EQ(Stored(id, "MerchantName"), "") << "a failed Validate stores nothing";
    EXPECT_EQ(Do("IsDirty"), "TRUE");
    // An empty site directory skips the file check, and the same edit then saves.
    EXPECT_EQ(Do("Validate", {"", "TRUE"}), "TRUE") << "no site directory: no files to check";
    EXPECT_EQ(Stored(id, "MerchantName"), "T-7");
}

TEST_F(Pages, FailedSaveReturnsFalseAndStaysDirty) {
    const int32_t id = Provider();
    Open(kPsp, id);
    Retype("ID", "M-2");
    // Renaming the table makes the save fail while the page still holds the edit.
    m_db->Execute("ALTER TABLE [OCCProvider] RENAME TO [OCCProviderAway]");
    EXPECT_EQ(Do("Validate", {m_site, "TRUE"}), "FALSE");
    const std::string log = TakeUiLog();
    // rfind(…, 0) == 0 tests that the log starts with this box; more text may follow it.
    EXPECT_EQ(log.rfind("box\tOnline Credit Card Configuration\tThe provider settings could not be saved.", 0), 0u) << log;
    EXPECT_EQ(Do("IsDirty"), "TRUE");
    m_db->Execute("ALTER TABLE [OCCProviderAway] RENAME TO [OCCProvider]");
    EXPECT_EQ(Do("Validate", {m_site, "TRUE"}), "TRUE");
    EXPECT_EQ(Stored(id, "MerchantID"), "M-2");
    EXPECT_EQ(Do("IsDirty"), "FALSE");
}

// ---- the relay page --------------------------------------------------------------------

class RelayPage : public Pages {
protected:
    // A relay provider with the host's usual LOGIN and the given attribute rows.
    int32_t RelayProvider(const std::vector<std::array<std::string, 3>>& rows, bool login = true) {
        // Adds LOGIN before the given rows. A later LOGIN row takes effect, as
        // AdfFieldsFromAttributeRowsAndTheHostGrows shows.
        const int32_t id = Provider();
        if (login) AddAttribute(id, "LOGIN", "VALUE", "yes");
        for (const auto& r : rows) AddAttribute(id, r[0], r[1], r[2]);
        return id;
    }
    std::vector<std::array<std::string, 3>> StandardRows() {
        // Label rows give the field captions and VALUE rows give their texts. ADF05's label and
        // value are kept for the save tests.
        return {{"ADF01_Label", "LABEL", "StoreFrontID"}, {"ADF01", "VALUE", "SHOP1EUR"},
                {"ADF02_Label", "LABEL", "CPI Hash key"}, {"ADF02", "VALUE", "hash"},
                {"ADF05_Label", "LABEL", "Shop name"},    {"ADF05", "VALUE", "Kor's"}};
    }
};

TEST_F(RelayPage, AdfFieldsFromAttributeRowsAndTheHostGrows) {
    auto rows = StandardRows();
    // Label rows numbered 00 and 11 count toward the growth but the expectations below show no
    // field for them. "ADF07_x" of type "label" still labels field 7, which the expectations show
    // to go by the number and to ignore the case of the type.
    rows.push_back({"ADF00_Label", "LABEL", "zero"});
    rows.push_back({"ADF11_Label", "LABEL", "eleven"});
    rows.push_back({"ADF07_x", "label", "Any case"});
    // A value without a label row; its field stays hidden.
    rows.push_back({"ADF03", "VALUE", "value without a label"});
    const int32_t id = RelayProvider(rows);
    AddAttribute(id, "LOGIN", "VALUE", "No");  // the later row wins: no user name
    // Sizes taken before Open, because opening the relay page grows them.
    const QSize window = m_host->window.size(), site = m_host->site->size();
    Open(kRelay, id);

    struct Row {
        const char* field;
        const char* label;
        const char* text;
    };
    // Field names drop the leading zero: ADF01 feeds ADF1. ADF7 has a label but no value, so it
    // shows empty.
    for (const Row& r : {Row{"ADF1", "StoreFrontID", "SHOP1EUR"}, Row{"ADF2", "CPI Hash key", "hash"},
                         Row{"ADF5", "Shop name", "Kor's"}, Row{"ADF7", "Any case", ""}}) {
        SCOPED_TRACE(r.field);
        ASSERT_TRUE(Field(r.field)->isVisible());
        EXPECT_EQ(Field<QLineEdit>(r.field)->text().toStdString(), r.text);
        EXPECT_EQ(Field<QLabel>(std::string(r.field) + "Label")->text().toStdString(), r.label);
        EXPECT_TRUE(Field(std::string(r.field) + "Label")->isVisible());
    }
    for (const char* hidden : {"ADF3", "ADF4", "ADF6", "ADF8", "ADF9", "ADF10", "UserName", "ServerGroup"})
        EXPECT_FALSE(Field(hidden)->isVisible()) << hidden;
    // The test expects field 2's edit to be in password mode.
    EXPECT_EQ(Field<QLineEdit>("ADF2")->echoMode(), QLineEdit::Password) << "the CPI Hash key is never shown";
    EXPECT_EQ(Field<QLineEdit>("ADF1")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Do("IsDirty"), "FALSE");

    // Six label rows, 00 and 11 among them.
    const int h = Field("ADF1")->sizeHint().height();
    // Six label rows (three standard ones, 00, 11 and 07_x) give 6 x h for the window and 7 x (h +
    // 1) for the site, as GrowForRows computes.
    EXPECT_EQ(m_host->window.height(), window.height() + 6 * h);
    EXPECT_EQ(m_host->site->height(), site.height() + 7 * (h + 1));
    EXPECT_EQ(m_host->site->width(), site.width());
    // QRect's bottom() is one less than y plus height. Each button therefore ends one button
    // height above the window's bottom.
    for (QPushButton* b : {m_host->ok, m_host->cancel}) EXPECT_EQ(b->geometry().bottom() + 1, m_host->window.height() - b->height());
    EXPECT_EQ(m_host->note->geometry().bottom() + 1, m_host->ok->y() - 10);
    // The control's window keeps filling the site after the site grows.
    EXPECT_EQ(Field("ControlWindow")->geometry(), m_host->site->rect()) << "the control fills its rectangle";
}

TEST_F(RelayPage, WithoutLoginNoFieldsAreShownNorChecked) {
    const int32_t id = RelayProvider(StandardRows(), false);
    const int siteHeight = m_host->site->height();
    Open(kRelay, id);
    for (int n = 1; n <= 10; ++n) EXPECT_FALSE(Field("ADF" + std::to_string(n))->isVisible()) << n;
    EXPECT_TRUE(Field("UserName")->isVisible());
    // Without LOGIN no rows are shown, and the site keeps its height.
    EXPECT_EQ(m_host->site->height(), siteHeight);
    Choose("TestMode");
    // Empty site and "TRUE": this checks and saves. The Debugging column then shows that TestMode
    // was stored.
    EXPECT_EQ(Do("Validate", {"", "TRUE"}), "TRUE") << "no StoreFrontID or CPI Hash field to check";
    EXPECT_EQ(TakeUiLog(), "");
    EXPECT_EQ(Stored(id, "Debugging"), "1");

    // With LOGIN but neither a StoreFrontID nor a CPI Hash field, there is nothing of those to check.
    m_host = std::make_unique<HostWindow>();
    Open(kRelay, RelayProvider({{"ADF03_Label", "LABEL", "Shop name"}}));
    EXPECT_TRUE(Field("ADF3")->isVisible());
    EXPECT_EQ(Do("Validate", {"", "TRUE"}), "TRUE");
    EXPECT_EQ(TakeUiLog(), "");
}

TEST_F(RelayPage, StoreFrontIdCurrencyAndCpiHash) {
    struct Case {
        const char* name;
        const char* storeFront;
        const char* cpiHash;
        // A [Catalog] row is inserted only when this is non-empty.
        const char* currency;  // the shop's [Catalog] row; none when empty
        const char* result;
        std::string log;
        const char* focus;
    };
    const std::string warning = "box\tPayment Provider\tThe default currency of the shop doesn't match the StorefrontID\tok\n";
    // The case with no [Catalog] row passes "SHOP1EUR" without a warning, so the test treats EUR
    // as the shop's currency when no row exists. A 3-character id is rejected outright.
    const Case cases[] = {
        {"three characters", "EUR", "hash", "", "FALSE", "box\tPayment Service Provider\tInvalid StoreFrontID\tok\n", "ADF1"},
        {"ends in the shop currency", "SHOP1EUR", "hash", "", "TRUE", "", nullptr},
        {"ends in another currency: warned, still valid", "SHOP1USD", "hash", "", "TRUE", warning, nullptr},
        {"the shop's own currency", "SHOP1USD", "hash", "USD", "TRUE", "", nullptr},
        {"empty CPI Hash", "SHOP1EUR", "", "", "FALSE", "box\tPayment Provider\tCPI Hash key is Empty\tok\n", "ADF2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the shop currency for every case, so one case's row never carries into the next.
        m_db->Execute("DELETE FROM [Catalog]");
        if (*c.currency) m_db->Execute("INSERT INTO [Catalog] ([SINTLSYMBOLS]) VALUES (?)", {odbc::Field{std::string(c.currency)}});
        m_host = std::make_unique<HostWindow>();
        Open(kRelay, RelayProvider(StandardRows()));
        Retype("ADF1", c.storeFront);
        Retype("ADF2", c.cpiHash);
        Field("Provider")->setFocus();
        EXPECT_EQ(Do("Validate", {"", "FALSE"}), c.result);
        EXPECT_EQ(Boxes(), c.log);
        if (c.focus) {
            EXPECT_EQ(FocusName(), c.focus);
        }
    }
    // The text left by the last case in the loop is unchanged by Validate.
    EXPECT_EQ(Field<QLineEdit>("ADF1")->text(), "SHOP1EUR");
    m_host = std::make_unique<HostWindow>();
    Open(kRelay, RelayProvider(StandardRows()));
    Retype("ADF1", "ABC");
    EXPECT_EQ(Do("Validate", {"", "FALSE"}), "FALSE");
    // A rejected short id is also cleared from the field, unlike the currency warning, which keeps
    // the text.
    EXPECT_EQ(Field<QLineEdit>("ADF1")->text(), "") << "a short StoreFrontID is emptied";
}

TEST_F(RelayPage, SaveWritesChangedFieldsAndTypingBackTheOldValueIsAChange) {
    auto rows = StandardRows();
    rows.push_back({"ADF07_Label", "LABEL", "Reference"});
    const int32_t id = RelayProvider(rows);
    Open(kRelay, id);
    Retype("ADF5", "new name");
    Retype("ADF7", "ref 1");
    Choose("TestMode");
    Choose("ChargeImmediately");
    EXPECT_EQ(Do("Validate", {"", "TRUE"}), "TRUE");
    EXPECT_EQ(Do("IsDirty"), "FALSE");
    // Required stays 0 on an existing row that is rewritten. The new ADF07 row is created with
    // Required 1.
    EXPECT_EQ(AttributeValue(id, "ADF05"), "new name|0|VALUE");
    EXPECT_EQ(AttributeValue(id, "ADF07"), "ref 1|1|VALUE") << "a field without a row gets one";
    EXPECT_EQ(AttributeValue(id, "ADF01"), "SHOP1EUR|0|VALUE") << "unchanged fields are not written";
    EXPECT_EQ(Stored(id, "Debugging"), "1");
    EXPECT_EQ(Stored(id, "OnlyAuthorize"), "1");

    // The saved texts are what later changes are measured against.
    Retype("ADF5", "Kor's");
    EXPECT_EQ(Do("Validate", {"", "TRUE"}), "TRUE");
    EXPECT_EQ(AttributeValue(id, "ADF05"), "Kor's|0|VALUE");
}

TEST_F(RelayPage, FailedSaveKeepsTheChangesForTheNextSave) {
    const int32_t id = RelayProvider(StandardRows());
    Open(kRelay, id);
    Retype("ADF5", "kept");
    // The table is renamed so that only the attribute write fails.
    m_db->Execute("ALTER TABLE [OCCProviderAttributes] RENAME TO [Away]");
    EXPECT_EQ(Do("Validate", {"", "TRUE"}), "FALSE");
    EXPECT_EQ(TakeUiLog().rfind("box\tRelayControl\tThe provider settings could not be saved.", 0), 0u);
    EXPECT_EQ(Do("IsDirty"), "TRUE");
    m_db->Execute("ALTER TABLE [Away] RENAME TO [OCCProviderAttributes]");
    // The edit kept from the failed attempt is saved once the table is back.
    EXPECT_EQ(Do("Validate", {"", "TRUE"}), "TRUE");
    EXPECT_EQ(AttributeValue(id, "ADF05"), "kept|0|VALUE");
}

// ---- help and version --------------------------------------------------------------------

TEST_F(Pages, HelpPopupOnF1) {
    struct Case {
        const char* progId;
        const char* field;
        const char* text;
    };
    // The texts are what the popup's accessible name is expected to carry for each module and
    // field.
    const Case cases[] = {
        {kPsp, "ID", "No help topic"},
        {kAuthNet, "SecretKey", "No help topic"},
        {kSigned, "ID", "No help file"},
        {kRelay, "UserName", "No help topic"},
        {kCashPay, "ID", "The merchant ID that the payment service provider gave you when you registered with them."},
        {kCashPay, "Provider", "The payment service provider these settings belong to."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.progId) + " " + c.field);
        m_host = std::make_unique<HostWindow>();
        const int32_t id = Provider();
        if (std::string(c.progId) == kRelay) AddAttribute(id, "LOGIN", "VALUE", "yes");
        Open(c.progId, id);
        // Activating the window makes the F1 key go to the focused field.
        m_host->window.activateWindow();
        Field(c.field)->setFocus();
        QTest::keyClick(Field(c.field), Qt::Key_F1);
        QWidget* popup = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HelpPopup" && w->isVisible()) popup = w;
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->accessibleName().toStdString(), c.text);
        // kHelpBackground's components, 255, 255 and 208, as the popup's tooltip colour.
        EXPECT_EQ(popup->palette().color(QPalette::ToolTipBase), QColor(255, 255, 208));
        // Closes the popup and lets the close be processed before the next case opens a page.
        QWhatsThis::hideText();
        QApplication::processEvents();
    }
}

TEST_F(Pages, RightClickShowsTheHostsVersion) {
    struct Case {
        const char* progId;
        const char* title;
        int dialog, label;
    };
    const Case cases[] = {
        {kPsp, "Payment Service Provider Configuration Control", 203, 272},
        {kSigned, "DH PSP Configuration Control", 203, 272},
        {kAuthNet, "Authorize.Net Configuration Control", 1, 272},
        {kCashPay, "CashPay Configuration Control", 203, 272},
        {kRelay, "Intermediate Server Configuration Tool", 1, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        m_host = std::make_unique<HostWindow>();
        Open(c.progId, Provider());
        // The page is the control's window's direct child; any object name matches.
        QWidget* page = Field("ControlWindow")->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // A right click near the page's bottom-left corner. With scripted answers the version box
        // is only logged.
        QTest::mouseClick(page, Qt::RightButton, {}, QPoint(2, page->height() - 2));
        const std::string log = TakeUiLog();
        // The logged title and version are joined by an escaped CR LF.
        EXPECT_NE(log.find("\t" + std::string(c.title) + "\\r\\nVersion: 7.0.0\tok"), std::string::npos) << log;
    }
    // Without a script, the version box itself.
    ::unsetenv("KOR_UI_ANSWERS");
    for (const Case& c : {cases[0], cases[4]}) {
        SCOPED_TRACE(c.title);
        m_host = std::make_unique<HostWindow>();
        Open(c.progId, Provider());
        QWidget* page = Field("ControlWindow")->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        WithModal([&] { QTest::mouseClick(page, Qt::RightButton, {}, QPoint(2, page->height() - 2)); },
                  [&](QWidget* box) {
                      ASSERT_TRUE(box);
                      // The dialog and label ids differ by module: kAuthNet and kRelay use dialog
                      // 1, and kRelay's label is 250.
                      EXPECT_EQ(box->property("controlId").toInt(), c.dialog);
                      auto* label = box->findChild<QLabel*>(QString::number(c.label));
                      ASSERT_TRUE(label);
                      EXPECT_EQ(label->text().toStdString(), std::string(c.title) + "\nVersion: 7.0.0");
                      static_cast<QDialog*>(box)->accept();
                  });
    }
    ::setenv("KOR_UI_ANSWERS", "ok", 1);
}

TEST_F(RelayPage, CurrencyWarningBoxTakesOnlyEnter) {
    ::unsetenv("KOR_UI_ANSWERS");
    Open(kRelay, RelayProvider(StandardRows()));
    // Ends in USD while no [Catalog] row exists, which triggers the currency warning.
    Retype("ADF1", "SHOP1USD");
    std::string result;
    WithModal([&] { result = Do("Validate", {"", "FALSE"}); },
              [&](QWidget* box) {
                  ASSERT_TRUE(box);
                  EXPECT_EQ(box->objectName(), "CurrencyWarningBox");
                  EXPECT_EQ(box->windowTitle(), "Payment Provider");
                  EXPECT_FALSE(box->windowFlags() & Qt::WindowSystemMenuHint);
                  EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
                  auto* text = box->findChild<QTextEdit*>("Text");
                  ASSERT_TRUE(text);
                  EXPECT_TRUE(text->isReadOnly());
                  EXPECT_EQ(text->toPlainText(), "The default currency of the shop doesn't match the StorefrontID");
                  QTest::keyClick(box, Qt::Key_Escape);
                  box->close();
                  // Escape and close() leave the box open; only the Return key on OK is expected
                  // to close it.
                  EXPECT_TRUE(box->isVisible()) << "Escape and closing do nothing";
                  QTest::keyClick(box->findChild<QPushButton*>("OK"), Qt::Key_Return);
              });
    // The warning does not fail the check: Validate still answers "TRUE".
    EXPECT_EQ(result, "TRUE");
    ::setenv("KOR_UI_ANSWERS", "ok", 1);
}

TEST(CurrencyWarningBox, TextIsAsNarrowAsAtHalfTheScreen) {
    EnsureApp();
    QFont font = QApplication::font();
    const QString oneLine = "The default currency of the shop doesn't match the StorefrontID";
    // Short enough for one line at half the screen: exactly as wide as the line.
    const int width = views::CCurrencyWarningBox::TextWidth(oneLine, font, 1600);
    EXPECT_NEAR(width, QFontMetrics(font).horizontalAdvance(oneLine), 2);
    // A text that needs several lines even at half the screen keeps their number.
    const QString longText = oneLine.repeated(12);
    const int narrow = views::CCurrencyWarningBox::TextWidth(longText, font, 1600);
    // Twelve copies need several lines even at 800 pixels, and the width stays between 600 and
    // 800.
    EXPECT_LE(narrow, 800);
    EXPECT_GT(narrow, 600);
}

// ---- the control's window and the host ----------------------------------------------------

TEST_F(Pages, PageNeedsTheHostsWindowAndGoesWithIt) {
    const int32_t id = Provider();
    m_control = Create(kPsp);
    // With no parent window set, Initialise answers "-1".
    EXPECT_EQ(Do("Initialise", {"TRUE", std::to_string(id)}), "-1") << "no window to show the page in";
    auto manager = com::CreateInstance("PSPControl.PSPManagerCtrl.1", reg::Hive());
    ASSERT_TRUE(manager.ok());
    // The manager object refuses a parent window.
    EXPECT_EQ(com::SetParentWindow(**manager, m_host->site), com::E_NOINTERFACE);

    Open(kPsp, id);
    QPointer<QWidget> first = Field("ControlWindow");
    ASSERT_TRUE(first);
    EXPECT_EQ(Do("Initialise", {"TRUE", std::to_string(id)}), "0");
    // The QPointer becomes null when the first control window is destroyed by the second
    // Initialise.
    EXPECT_FALSE(first) << "a second Initialise replaces the page";
    EXPECT_EQ(m_host->site->findChildren<QWidget*>("ControlWindow").size(), 1);
    // The host may destroy its window first; the control then has no page to touch.
    m_host.reset();
    // With the host window gone, the calls still answer: clean, and Validate passes.
    EXPECT_EQ(Do("IsDirty"), "FALSE");
    Do("Enable", {"FALSE"});
    EXPECT_EQ(Do("Validate", {"", "TRUE"}), "TRUE");
}

}  // namespace
}  // namespace kor::psp::test
