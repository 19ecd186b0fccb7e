#include "netwizard/pages/catalogmode.h"

#include <string>

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/verificationpage.h"
#include "netwizard/net/ftpchmod.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"

namespace kor::netwizard {

bool ChangeCatalogMode(CVerificationPage& page, const char* mode) {
    NetworkSettings& r = page.Settings();
    ProxySession proxy(r);
    CFtpChmod chmod(proxy, r.m_strFtpServerAddress, r.m_strFtpUserName, r.m_strFtpPassword, r.m_bPassiveFtp);
    std::string text;
    if (chmod.ChmodRemote(r.m_strFtpAbsolutePathToWebRoot, CNetworkUtils::kCatalogDirectory, mode, {}) ||
        chmod.GetChmodErrorText(text))
        return true;
    ShowWizardMessage(text, ui::Icon::Error);
    page.EndWizardWithError();
    return false;
}

}  // namespace kor::netwizard
