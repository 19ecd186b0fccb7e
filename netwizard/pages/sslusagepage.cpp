// The SSL usage page.
#include "netwizard/pages/sslusagepage.h"

#include <cassert>

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

namespace {
// The %s is filled in OnInitDialog with the pages that run under SSL, chosen by whether customer
// accounts are on.
constexpr const char* kDescription =
    "The payment options settings show that you have selected SSL as your security method and that you will run "
    "%s under SSL.\r\nThe wizard needs some basic information about the configuration of the SSL and HTTP "
    "server(s) to enable the full configuration information to be determined.\r\nPlease select the option that "
    "best describes the configuration of your ISPs SSL server from the options below and then confirm the "
    "settings to proceed to the next stage.\r\nIf you do not know which is the appropriate option please contact "
    "your ISP for more information.";
}  // namespace

CSslUsagePage::CSslUsagePage() : CVerificationPage(IDD, false, "SSL Security") {
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::GroupFrame, IDC_FRAME_SAME, "SameServerFrame");
    // Both radios share group 1, so DoDataExchange reads them as one choice: 0 for the same
    // server, 1 for different servers.
    PageControl& same = AddControl(ControlKind::Radio, IDC_SAME_SERVER, "SameServer", "SSL and HTTP on the &Same Server.");
    same.frame = IDC_FRAME_SAME;
    same.radioGroup = 1;
    // Both boxes sit in the same-server frame; EnableSameServerBoxes disables them while different
    // servers are chosen.
    AddControl(ControlKind::CheckBox, IDC_DIFFERENT_CGI_BIN, "DifferentCgiBin", "Different &CGI Bin directories").frame =
        IDC_FRAME_SAME;
    AddControl(ControlKind::CheckBox, IDC_DIFFERENT_FTP, "DifferentFtp", "Different &FTP Settings").frame = IDC_FRAME_SAME;
    AddControl(ControlKind::GroupFrame, IDC_FRAME_DIFFERENT, "DifferentServersFrame");
    PageControl& different =
        AddControl(ControlKind::Radio, IDC_DIFFERENT_SERVERS, "DifferentServers", "SSL and HTTP on &Different Servers.");
    different.frame = IDC_FRAME_DIFFERENT;
    different.radioGroup = 1;
    AddControl(ControlKind::CheckBox, IDC_CONFIRM, "ConfirmSslUsage", "&Yes I wish to use SSL in this manner");
}

NetworkSettings& CSslUsagePage::Secure() {
    // This page is bound to the main record, so the secure record comes from OtherSettings() and
    // must be present before any method here runs.
    assert(OtherSettings() && "the SSL usage page needs the secure record");
    return *OtherSettings();
}

bool CSslUsagePage::OnInitDialog() {
    const bool accounts = Settings().m_bCustomerAccounts;
    // Preset flags are written to both records, so the secure pages see the same answers as the
    // controls.
    PresetFromRecords();
    const bool ok = InitPage(FillText(kDescription, {accounts ? "Business customer identification and check-out pages only"
                                                              : "check-out pages only"}),
                             IDC_DESCRIPTION);
    EnableSameServerBoxes();
    return ok;
}

// Ticks the boxes for what the host's secure settings already show; never unticks.
void CSslUsagePage::PresetFromRecords() {
    NetworkSettings& main = Settings();
    NetworkSettings& secure = Secure();
    // The cgi-bin box is preset only when the secure record has both paths and either differs from
    // the main one; e.g. a secure "../kcatalog/" against a main "../cat/" sets it.
    if (!secure.m_strCgiPathFromCgiBinToCatalog.empty() && !secure.m_strFtpPathToCgiBin.empty() &&
        (secure.m_strCgiPathFromCgiBinToCatalog != main.m_strCgiPathFromCgiBinToCatalog ||
         secure.m_strFtpPathToCgiBin != main.m_strFtpPathToCgiBin)) {
        main.m_nSslSeparateCgiBin = 1;
        secure.m_nSslSeparateCgiBin = 1;
    }
    // The FTP box needs a secure server address and a difference in any of the five account
    // fields.
    if (!secure.m_strFtpServerAddress.empty() &&
        (secure.m_strFtpServerAddress != main.m_strFtpServerAddress || secure.m_strFtpUserName != main.m_strFtpUserName ||
         secure.m_strFtpPassword != main.m_strFtpPassword || secure.m_bPassiveFtp != main.m_bPassiveFtp ||
         secure.m_nFtpTlsMode != main.m_nFtpTlsMode)) {
        main.m_nSslSeparateFtp = 1;
        secure.m_nSslSeparateFtp = 1;
    }
}

// The two boxes only mean something on one server; a disabled box keeps its tick.
void CSslUsagePage::EnableSameServerBoxes() {
    // Only 0 counts as one server; any nonzero separation value disables both boxes.
    const bool sameServer = Settings().m_nSslSeparateServer == 0;
    EnableControl(IDC_DIFFERENT_CGI_BIN, sameServer);
    EnableControl(IDC_DIFFERENT_FTP, sameServer);
    UpdateView();
}

void CSslUsagePage::OnSetActive() {
    CVerificationPage::OnSetActive();
    UpdateButtons();
}

void CSslUsagePage::UpdateButtons() {
    // Next is offered only while the confirmation box is ticked; Back is always offered.
    SetWizardButtons(Control(IDC_CONFIRM)->checked ? (kWizBack | kWizNext) : kWizBack);
}

void CSslUsagePage::OnControlChanged(int controlId) {
    NetworkSettings& main = Settings();
    NetworkSettings& secure = Secure();
    switch (controlId) {
    case IDC_SAME_SERVER:
    case IDC_DIFFERENT_SERVERS:
        // A radio change is saved at once so the enable state follows the new choice.
        UpdateData(true);
        EnableSameServerBoxes();
        break;
    case IDC_DIFFERENT_CGI_BIN:
        // Toggling the box, whichever way, resets the secure paths and addresses to the main ones;
        // the tick itself is stored only at the next data exchange.
        secure.m_strCgiPathFromCgiBinToCatalog = main.m_strCgiPathFromCgiBinToCatalog;
        secure.m_strFtpPathToCgiBin = main.m_strFtpPathToCgiBin;
        secure.m_strCatalogUrl = main.m_strCatalogUrl;
        secure.m_strCgiBinUrl = main.m_strCgiBinUrl;
        secure.m_strCodebase = main.m_strCodebase;
        // An empty address stays empty rather than becoming a bare "https://".
        if (!secure.m_strCgiBinUrl.empty()) CNetworkUtils::ConvertScheme(secure.m_strCgiBinUrl, true);
        break;
    case IDC_DIFFERENT_FTP:
        // Likewise the FTP box resets the secure account to the main one in either direction.
        secure.m_strFtpServerAddress = main.m_strFtpServerAddress;
        secure.m_strFtpUserName = main.m_strFtpUserName;
        secure.m_strFtpPassword = main.m_strFtpPassword;
        secure.m_bPassiveFtp = main.m_bPassiveFtp;
        secure.m_nFtpTlsMode = main.m_nFtpTlsMode;
        break;
    case IDC_CONFIRM:
        UpdateButtons();
        break;
    default:
        break;
    }
}

void CSslUsagePage::DoDataExchange(DataExchange& dx) {
    NetworkSettings& main = Settings();
    // Any stored value other than 1 loads as the same-server choice, so a stored 2, for example,
    // is saved back as 0.
    int choice = main.m_nSslSeparateServer == 1 ? 1 : 0;
    dx.Radio(IDC_SAME_SERVER, choice);
    dx.Check(IDC_DIFFERENT_CGI_BIN, main.m_nSslSeparateCgiBin);
    dx.Check(IDC_DIFFERENT_FTP, main.m_nSslSeparateFtp);
    // Loading ends here; on saving, the three answers are also copied into the secure record so
    // both records agree.
    if (!dx.Saving()) return;
    main.m_nSslSeparateServer = choice == 1 ? 1 : 0;
    NetworkSettings& secure = Secure();
    secure.m_nSslSeparateServer = main.m_nSslSeparateServer;
    secure.m_nSslSeparateCgiBin = main.m_nSslSeparateCgiBin;
    secure.m_nSslSeparateFtp = main.m_nSslSeparateFtp;
}

bool CSslUsagePage::VerifySilently() {
    // The base result is discarded: the page never passes silently, so the user always reaches it
    // to confirm.
    CVerificationPage::VerifySilently();
    return false;
}

}  // namespace kor::netwizard
