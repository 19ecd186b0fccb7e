// The page orders and record bindings of the wizard.
#include "netwizard/pages/wizardpages.h"

#include "netwizard/net/ftpconnectioncache.h"
#include "netwizard/pages/catalogmode.h"
#include "platform/inet/inet.h"

namespace kor::netwizard {

PassConnections::~PassConnections() {
    UndoCatalogChanges();  // a pass that did not finish leaves the catalog as it found it
    // The parked FTP connections are closed only after the catalog changes have been undone.
    CloseParkedFtpConnections();
    inet::CloseIdleHttpConnections();
}

WizardPages::WizardPages() = default;

std::vector<CVerificationPage*> WizardPages::Arrange(int sslMode, bool brochureOnly, NetworkSettings& mainRecord,
                                                     NetworkSettings& secureRecord) {
    // The server's own settings follow the whole-site SSL choice.
    NetworkSettings& server = sslMode == 2 ? secureRecord : mainRecord;
    // The review page is the only page that receives other, as its second record.
    NetworkSettings& other = sslMode == 2 ? mainRecord : secureRecord;
    for (CVerificationPage* page : std::initializer_list<CVerificationPage*>{&ftpServer, &webSite, &ftpPaths, &cgiBinUrl,
                                                                             &catalogPath, &perl})
        page->SetSettings(server);
    // These pages use the main record in every SSL mode.
    for (CVerificationPage* page : std::initializer_list<CVerificationPage*>{&introduction, &proxy, &isp, &cgiScriptId,
                                                                             &mail, &sslUsage})
        page->SetSettings(mainRecord);
    // Proxy and SSL usage also get the secure record as their second record.
    proxy.SetOtherSettings(secureRecord);
    sslUsage.SetOtherSettings(secureRecord);
    // The secure pages always work on the secure record with the main record as their second,
    // whatever the mode.
    for (CVerificationPage* page : std::initializer_list<CVerificationPage*>{&sslFtpServer, &sslWebSite, &sslFtpPaths,
                                                                             &sslCgiBinUrl, &sslCatalogPath}) {
        page->SetSettings(secureRecord);
        page->SetOtherSettings(mainRecord);
    }
    review.SetSettings(server);
    review.SetOtherSettings(other);

    // A brochure-only order ignores sslMode, but the bindings above still follow it.
    if (brochureOnly) return {&introduction, &proxy, &isp, &ftpServer, &webSite, &ftpPaths, &review};
    std::vector<CVerificationPage*> order{&introduction};
    const bool partial = sslMode == 1;
    // In mode 1 each secure variant comes right after its plain page, for example ftpServer then
    // sslFtpServer. Pages passed with nullptr have no variant.
    auto add = [&](CVerificationPage* page, CVerificationPage* secureVariant) {
        order.push_back(page);
        if (partial && secureVariant) order.push_back(secureVariant);
    };
    // In mode 1 the SSL usage page comes right after the introduction, before proxy.
    if (partial) order.push_back(&sslUsage);
    add(&proxy, nullptr);
    add(&isp, nullptr);
    add(&ftpServer, &sslFtpServer);
    add(&webSite, &sslWebSite);
    add(&ftpPaths, &sslFtpPaths);
    add(&cgiBinUrl, &sslCgiBinUrl);
    add(&perl, nullptr);
    add(&catalogPath, &sslCatalogPath);
    add(&cgiScriptId, nullptr);
    add(&mail, nullptr);
    add(&review, nullptr);
    return order;
}

}  // namespace kor::netwizard
