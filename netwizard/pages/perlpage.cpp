// The Perl page.
#include "netwizard/pages/perlpage.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescription =
    "The wizard needs to know where Perl is installed on the web server and what extension Perl scripts must have "
    "in order to execute on the remote server.  You may need to contact your ISP to gather this information.  Be "
    "sure to specify the \".\" on the extension if it is required.  For example, \".cgi\", or \".pl\".";
}  // namespace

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

bool CPerlPage::OnInitDialog() { return InitPage(kDescription, IDC_DESCRIPTION); }

void CPerlPage::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_PERL_PATH, Settings().m_strPerlPath);
    dx.Text(IDC_EXTENSION, Settings().m_strCgiExtension);
}

}  // namespace kor::netwizard
