// One instance of every page class of the wizard, bound to the records and ordered
// for the SSL mode and the brochure state.
#pragma once

#include <memory>
#include <vector>

#include "netwizard/api/networksettings.h"
#include "netwizard/frame/verificationpage.h"
#include "netwizard/pages/catalogpathpage.h"
#include "netwizard/pages/cgibinurlpage.h"
#include "netwizard/pages/cgiscriptidpage.h"
#include "netwizard/pages/finalpage.h"
#include "netwizard/pages/ftppathspage.h"
#include "netwizard/pages/ftpserverpage.h"
#include "netwizard/pages/introductionpage.h"
#include "netwizard/pages/ispselectionpage.h"
#include "netwizard/pages/mailpage.h"
#include "netwizard/pages/perlpage.h"
#include "netwizard/pages/proxypage.h"
#include "netwizard/pages/sslcatalogpathpage.h"
#include "netwizard/pages/sslcgibinurlpage.h"
#include "netwizard/pages/sslftppathspage.h"
#include "netwizard/pages/sslftpserverpage.h"
#include "netwizard/pages/sslusagepage.h"
#include "netwizard/pages/sslwebsiteaddresspage.h"
#include "netwizard/pages/websiteaddresspage.h"

namespace kor::netwizard {

// Once every page is gone: undoes the catalog changes of a pass that did not finish,
// logs out of the FTP connections and closes the HTTP connections the pages kept for
// each other.
struct PassConnections {
    PassConnections() = default;
    ~PassConnections();
    PassConnections(const PassConnections&) = delete;
    PassConnections& operator=(const PassConnections&) = delete;
};

class WizardPages {
public:
    WizardPages();

    // Binds every page to its record (and second record) and returns the pages that
    // take part, in wizard order: 7 for a brochure-only site, 18 in SSL mode 1, 12
    // otherwise. In SSL mode 2 the pages of the server's own settings work on the
    // secure record; proxy, ISP, script id and mail stay on the main one. Pages that
    // do not take part are bound too, and never shown.
    std::vector<CVerificationPage*> Arrange(int sslMode, bool brochureOnly, NetworkSettings& mainRecord,
                                            NetworkSettings& secureRecord);

    PassConnections connections;  // first: destroyed after the pages
    CIntroductionPage introduction;
    CSslUsagePage sslUsage;
    CProxyPage proxy;
    CIspSelectionPage isp;
    CFtpServerPage ftpServer;
    CSslFtpServerPage sslFtpServer;
    CWebSiteAddressPage webSite;
    CSslWebSiteAddressPage sslWebSite;
    CFtpPathsPage ftpPaths;
    CSslFtpPathsPage sslFtpPaths;
    CCgiBinUrlPage cgiBinUrl;
    CSslCgiBinUrlPage sslCgiBinUrl;
    CPerlPage perl;
    CCatalogPathPage catalogPath;
    CSslCatalogPathPage sslCatalogPath;
    CCgiScriptIdPage cgiScriptId;
    CMailPage mail;
    CFinalPage review;
};

}  // namespace kor::netwizard
