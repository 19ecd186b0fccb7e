// The Perl page.
#include "netwizard/pages/perlpage.h"

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/pages/flagscope.h"
#include "netwizard/pages/scriptsession.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/perltests.h"
#include "netwizard/probes/scriptupload.h"
#include "netwizard/probes/testcatalogue.h"
#include "netwizard/probes/testfiles.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescription =
    "The wizard needs to know where Perl is installed on the web server and what extension Perl scripts must have "
    "in order to execute on the remote server.  You may need to contact your ISP to gather this information.  Be "
    "sure to specify the \".\" on the extension if it is required.  For example, \".cgi\", or \".pl\".";
constexpr const char* kWrongExtension =
    "The Perl script extension is incorrect.  Try another extension.  You may want to contact your ISP or system "
    "administrator to determine the correct extension.";

// The files Verify checks first (the long GET and outbound HTTP scripts are found
// missing only when they are uploaded).
constexpr const char* kCheckedFiles[] = {kSimpleScript, kPerlVersionScript, kPostScript, kPerlPackageScript,
                                         kSearchScript};

// Stops at the first file that fails CheckTestFile, passing quiet on so the automatic pass shows
// nothing.
bool CheckFiles(bool quiet) {
    for (const char* file : kCheckedFiles)
        if (!CheckTestFile(quiet, file, TestFileMode::Text, kTestScriptVersion)) return false;
    return true;
}

}  // namespace

// Derive tries these paths in this order for each extension guess: 10 paths by 5 extensions makes
// 50 trials.
const std::vector<std::string>& CPerlPage::PerlLocationGuesses() {
    static const std::vector<std::string> guesses{"/usr/bin/perl",  "/usr/local/bin/perl",  "/bin/perl",  "/etc/bin/perl",
                                                  "perl",           "/usr/bin/perl5",       "/usr/local/bin/perl5",
                                                  "/bin/perl5",     "/etc/bin/perl5",       "perl5"};
    return guesses;
}

const std::vector<std::string>& CPerlPage::ExtensionGuesses() {
    static const std::vector<std::string> guesses{".pl", ".cgi", ".pl5", ".perl", ".perl5"};
    return guesses;
}

// The extensions the search script is uploaded with in SearchServer, tried in this order.
const std::vector<std::string>& CPerlPage::SearchExtensions() {
    static const std::vector<std::string> extensions{".cgi", ".sh"};
    return extensions;
}

CPerlPage::CPerlPage() : CVerificationPage(IDD, true, "Perl") {
    m_nGroupId = 7;
    SetGroupCaption(-1, "Perl Installation...");
    m_nStepCount = 54;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "&Path to Perl:");
    AddEdit(IDC_PERL_PATH, "PerlPath", 255, kFieldPath);
    AddControl(ControlKind::Label, -1, {}, "Perl &Script Extension:");
    AddEdit(IDC_EXTENSION, "CgiExtension", 255);
}

CPerlPage::~CPerlPage() = default;

bool CPerlPage::OnInitDialog() { return InitPage(kDescription, IDC_DESCRIPTION); }

void CPerlPage::UpdateButtons() {
    // Only the Perl path is required; an empty extension is handled in RunTests.
    SetWizardButtons(Control(IDC_PERL_PATH)->value.empty() ? kWizBack : kWizBack | kWizNext);
}

void CPerlPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    UpdateButtons();
}

void CPerlPage::OnControlChanged(int controlId) {
    if (controlId == IDC_PERL_PATH) UpdateButtons();
}

void CPerlPage::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_PERL_PATH, Settings().m_strPerlPath);
    dx.Text(IDC_EXTENSION, Settings().m_strCgiExtension);
}

bool CPerlPage::Connect(bool quiet) {
    // An open session is reused; otherwise a new one is built from the record's current settings,
    // replacing any closed one.
    if (m_session && m_session->IsOpen()) return true;
    m_session = std::make_unique<ScriptSession>(Settings());
    return m_session->Connect(quiet, &Progress());
}

void CPerlPage::CleanUp() {
    if (!m_session) return;
    // While Derive guesses, only the uploaded files are deleted and the session stays open;
    // otherwise the session itself is dropped.
    if (m_bGuessing) {
        m_session->DeleteAll();  // the connections serve the next trial
        return;
    }
    m_session.reset();
}

std::string CPerlPage::Upload(bool quiet, const std::string& localName) {
    // The files of earlier uploads are deleted before each new upload.
    m_session->DeleteAll();
    ScriptVariables variables = PerlTestVariables(Settings());
    const std::string serverName = ServerScriptName(Settings(), localName);
    try {
        m_session->Upload(quiet, localName, serverName, variables, &Progress());
    } catch (CNetworkUtils::CNetworkUtilsException code) {
        if (code == CNetworkUtils::PermissionsNotSet) EndWizardWithError();
        throw TestFailed;
    }
    return serverName;
}

bool CPerlPage::Step(const char* status, int position, int bar) {
    Progress().SetStatus(status, bar);
    // True while the progress dialog does not report a stop.
    return !Progress().SetProgress(position, bar);
}

bool CPerlPage::Verify(bool quiet) {
    const int bar = SelectBar();
    if (!CheckFiles(quiet)) return false;
    CWaitDialog& progress = Progress();
    progress.SetStepCount(8, bar);
    // The outcome flags are reset for every run, so Trial and Derive read only this run's result;
    // m_bExtensionRejected is reset by Trial and Derive instead.
    m_bConnectFailed = false;
    if (!Step("Contacting host", 0, bar)) return false;
    if (!Connect(quiet)) {
        m_bConnectFailed = true;
        CleanUp();
        return false;
    }
    SetFocusControl(IDC_PERL_PATH);
    m_bScriptNotRun = false;
    m_bScriptRan = false;
    bool passed = true;
    try {
        // RunTests reports failure only by throwing TestFailed; CleanUp then runs on both
        // outcomes.
        RunTests(quiet, bar);
    } catch (CPerlPageException) {
        passed = false;
    }
    CleanUp();
    return passed;
}

void CPerlPage::RunTests(bool quiet, int bar) {
    NetworkSettings& r = Settings();
    ProbeContext context = m_session->Context(quiet, &Progress());
    if (!Step("Checking the Perl installation location", 1, bar)) throw TestFailed;
    // An empty extension becomes ".pl". On an initialised page, the change is displayed and the
    // run fails with focus on the extension; otherwise the tests go on with ".pl".
    if (r.m_strCgiExtension.empty()) {
        r.m_strCgiExtension = ".pl";
        if (!quiet) ShowWizardMessage(kWrongExtension);
        if (IsInitialised()) {
            UpdateData(false);
            UpdateView();
            m_bExtensionRejected = true;
            SetFocusControl(IDC_EXTENSION);
            throw TestFailed;
        }
    }
    std::string name = Upload(quiet, kSimpleScript);
    const ScriptAnswer location = RequestTestScript(context, name);
    // JudgePerlLocation may set m_bExtensionRejected through its reference argument.
    if (!JudgePerlLocation(context, location, m_bExtensionRejected)) {
        if (m_bExtensionRejected) SetFocusControl(IDC_EXTENSION);
        // The script counts as not run when there is no answer, or a status other than 200 below
        // 500: 404 gives true, while 200 and 500 give false.
        m_bScriptNotRun = !location.arrived || (location.status != 200 && location.status < 500);
        throw TestFailed;
    }
    if (!Step("Checking the Perl version", 2, bar)) throw TestFailed;
    name = Upload(quiet, kPerlVersionScript);
    if (!TestPerlVersion(context, name)) throw TestFailed;
    // Another Perl may be newer; what fails from here on fails with any of them.
    m_bScriptRan = true;
    if (!Step("Checking server POSTing", 3, bar)) throw TestFailed;
    name = Upload(quiet, kPostScript);
    if (!TestPost(context, name)) throw TestFailed;
    if (!Step("Locating the required Perl packages", 4, bar)) throw TestFailed;
    name = Upload(quiet, kPerlPackageScript);
    if (!TestPerlPackages(context, name)) throw TestFailed;
    // Position 5 is skipped; the bar's eight positions still end at 7.
    if (!Step("Checking server GETs", 6, bar)) throw TestFailed;
    name = Upload(quiet, kGetsScript);
    // The long GET result is not checked, so it never fails Verify.
    TestLongGet(context, name);
    if (!Step("Checking HTTP connection to remote server", 7, bar)) throw TestFailed;
    name = Upload(quiet, kHttpTestScript);
    if (!TestOutboundHttp(context, name)) throw TestFailed;
}

bool CPerlPage::Trial(const std::string& extension, const std::string& perlPath, bool& nextExtension) {
    NetworkSettings& r = Settings();
    // The guesses are written into the record and stay there when the trial fails.
    r.m_strCgiExtension = extension;
    r.m_strPerlPath = perlPath;
    if (Verify(true)) return true;
    // The server showed the script's source, or did not run it at all: another Perl
    // path cannot change that for this extension.
    nextExtension = m_bExtensionRejected || m_bScriptNotRun || m_bConnectFailed;
    // Cleared so the next trial starts without the previous rejection.
    m_bExtensionRejected = false;
    return false;
}

bool CPerlPage::Derive() {
    if (!CheckFiles(true)) return false;
    CWaitDialog& progress = Progress();
    progress.SetStatus("Testing current settings", 0);
    if (progress.SetProgress(0, 0)) return false;
    if (Verify(true)) return true;
    // The script ran: the path and extension are right, the server lacks something.
    if (Sheet().HasEndedWithError() || m_bScriptRan) return false;

    NetworkSettings& r = Settings();
    // Guessing runs on the second bar, and CleanUp keeps the session between trials.
    FlagScope secondBar(m_bUsesSecondBar, true);
    FlagScope guessing(m_bGuessing, true);
    // Closer drops the session on every return from here, since CleanUp does not drop it while
    // guessing.
    struct Closer {
        CPerlPage& page;
        ~Closer() { page.m_session.reset(); }
    } closer{*this};
    // Example: 10 paths times 5 extensions, plus 4, gives 54 positions; the trials use positions 1
    // to 50, and the search continues from the counter.
    progress.SetStepCount(static_cast<int>(PerlLocationGuesses().size() * ExtensionGuesses().size()) + 4, 0);
    progress.SetStatus("Trying Perl guesses", 0);
    int counter = 1;
    m_bExtensionRejected = false;
    for (const std::string& extension : ExtensionGuesses()) {
        for (const std::string& perl : PerlLocationGuesses()) {
            if (progress.SetProgress(counter++, 0)) return false;
            bool nextExtension = false;
            if (Trial(extension, perl, nextExtension)) return true;
            if (Sheet().HasEndedWithError() || m_bScriptRan) return false;
            // The extension is judged wrong, so the remaining paths are skipped for it.
            if (nextExtension) break;
        }
        // The servers cannot be reached: no other pair can do better.
        if (m_bConnectFailed) break;
    }
    // When r.IsIisServer() holds, no search is made and the record gets the defaults.
    if (r.IsIisServer()) {
        r.m_strCgiExtension = ".pl";
        r.m_strPerlPath = "/usr/bin/perl";
        return false;
    }
    progress.SetStatus("Attempting to manually locate the Perl installation", 0);
    // SearchServer moves counter on by one for each search extension tried.
    const std::vector<std::string> candidates = SearchServer(counter);
    if (!progress.SetProgress(counter, 0)) {
        // Each found path is tried with every extension guess, without progress steps.
        for (const std::string& extension : ExtensionGuesses()) {
            for (const std::string& perl : candidates) {
                bool nextExtension = false;
                if (Trial(extension, perl, nextExtension)) return true;
                if (Sheet().HasEndedWithError() || m_bScriptRan) return false;
                if (nextExtension) break;
            }
        }
    }
    // Nothing worked: the record gets ".pl" and "/usr/bin/perl" as proposals, and Derive fails.
    r.m_strCgiExtension = ".pl";
    r.m_strPerlPath = "/usr/bin/perl";
    return false;
}

// For each search extension, sets it in the record, uploads the search script and returns the
// first non-empty list of locations. A failed connection or upload moves on to the next extension,
// and the record keeps the last extension tried.
std::vector<std::string> CPerlPage::SearchServer(int& counter) {
    NetworkSettings& r = Settings();
    CWaitDialog& progress = Progress();
    for (const std::string& extension : SearchExtensions()) {
        if (progress.SetProgress(counter++, 0)) return {};
        r.m_strCgiExtension = extension;
        // Connect reuses the session kept by the guessing loop when it is still open.
        if (!Connect(true)) continue;
        std::vector<std::string> found;
        try {
            const std::string name = Upload(true, kSearchScript);
            found = SearchPerlLocations(m_session->Context(true, &progress), name);
        } catch (CPerlPageException) {
        }
        CleanUp();
        if (Sheet().HasEndedWithError()) return {};
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace kor::netwizard
