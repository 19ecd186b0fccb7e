// The proxy page: its controls and their exchange with both records.
#include "netwizard/pages/proxypage.h"

#include "netwizard/frame/wizardcontroller.h"

namespace kor::netwizard {

namespace {

struct ProxyControls {
    int frame;
    const char* frameText;
    const char* prefix;  // object names: HttpProxy..., FtpProxy...
    int none, preset, named, server, port, user, password;
    int radioGroup;
};

constexpr ProxyControls kHttp{CProxyPage::IDC_HTTP_FRAME, "HTTP Proxy", "HttpProxy",
                              CProxyPage::IDC_HTTP_NONE, CProxyPage::IDC_HTTP_DEFAULT, CProxyPage::IDC_HTTP_PROXY,
                              CProxyPage::IDC_HTTP_SERVER, CProxyPage::IDC_HTTP_PORT, CProxyPage::IDC_HTTP_USER,
                              CProxyPage::IDC_HTTP_PASSWORD, 1};
constexpr ProxyControls kFtp{CProxyPage::IDC_FTP_FRAME, "FTP Proxy", "FtpProxy",
                             CProxyPage::IDC_FTP_NONE, CProxyPage::IDC_FTP_DEFAULT, CProxyPage::IDC_FTP_PROXY,
                             CProxyPage::IDC_FTP_SERVER, CProxyPage::IDC_FTP_PORT, CProxyPage::IDC_FTP_USER,
                             CProxyPage::IDC_FTP_PASSWORD, 2};

}  // namespace

CProxyPage::CProxyPage() : CVerificationPage(IDD, true, "Proxy/Firewall Configuration") {
    m_nGroupId = 1;
    SetGroupCaption(-1, "Proxy Setup...");
    m_nStepCount = 5;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    for (const ProxyControls& p : {kHttp, kFtp}) {
        const std::string prefix = p.prefix;
        AddControl(ControlKind::GroupFrame, p.frame, prefix + "Frame", p.frameText);
        const struct { int id; const char* name; const char* text; } radios[] = {
            {p.none, "None", "&None"}, {p.preset, "Default", "&Default"}, {p.named, "Named", "&Proxy"}};
        for (const auto& r : radios) {
            PageControl& radio = AddControl(ControlKind::Radio, r.id, prefix + r.name, r.text);
            radio.frame = p.frame;
            radio.radioGroup = p.radioGroup;
        }
        const struct { int id; const char* name; const char* label; int max; int kind; bool password; } fields[] = {
            {p.server, "ServerAddress", "Server:", 255, kFieldHostName, false},
            {p.port, "Port", "Port:", 5, kFieldDigits, false},
            {p.user, "UserName", "User Name:", 255, kFieldPlain, false},
            {p.password, "Password", "Password:", 255, kFieldPlain, true},
        };
        for (const auto& f : fields) {
            AddControl(ControlKind::Label, -1, {}, f.label).frame = p.frame;
            PageControl& edit = f.password ? AddPassword(f.id, prefix + f.name, f.max)
                                           : AddEdit(f.id, prefix + f.name, f.max, f.kind);
            edit.frame = p.frame;
        }
    }
}

bool CProxyPage::OnInitDialog() {
    return InitPage("Please tell the wizard about your proxy configuration.", IDC_DESCRIPTION);
}

int CProxyPage::ModeFromChoice(int choice) {
    switch (choice) {
    case 0: return kProxyDirect;
    case 1: return kProxyPreconfigured;
    case 2: return kProxyNamed;
    default: return -1;
    }
}

int CProxyPage::ChoiceFromMode(int mode) {
    switch (mode) {
    case kProxyDirect: return 0;
    case kProxyPreconfigured: return 1;
    case kProxyNamed: return 2;
    default: return -1;
    }
}

void CProxyPage::DoDataExchange(DataExchange& dx) {
    NetworkSettings& r = Settings();
    int httpChoice = ChoiceFromMode(r.m_nHttpProxyMode);
    int ftpChoice = ChoiceFromMode(r.m_nFtpProxyMode);
    dx.Radio(IDC_HTTP_NONE, httpChoice);
    dx.Text(IDC_HTTP_SERVER, r.m_strHttpProxyServerAddress);
    dx.Number(IDC_HTTP_PORT, r.m_nHttpProxyPort);
    dx.Text(IDC_HTTP_USER, r.m_strHttpProxyUserName);
    dx.Text(IDC_HTTP_PASSWORD, r.m_strHttpProxyPassword);
    dx.Radio(IDC_FTP_NONE, ftpChoice);
    dx.Text(IDC_FTP_SERVER, r.m_strFtpProxyServerAddress);
    dx.Number(IDC_FTP_PORT, r.m_nFtpProxyPort);
    dx.Text(IDC_FTP_USER, r.m_strFtpProxyUserName);
    dx.Text(IDC_FTP_PASSWORD, r.m_strFtpProxyPassword);
    if (!dx.Saving()) return;
    if (httpChoice >= 0) r.m_nHttpProxyMode = ModeFromChoice(httpChoice);
    if (ftpChoice >= 0) r.m_nFtpProxyMode = ModeFromChoice(ftpChoice);
    if (NetworkSettings* secure = OtherSettings(); secure && secure != &r) CopyProxyFields(r, *secure);
}

}  // namespace kor::netwizard
