// Requests of the pages that follow redirections themselves.
#include "netwizard/pages/pagerequest.h"

#include "netwizard/frame/messagetext.h"

namespace kor::netwizard {

bool OpenPageSession(bool quiet, ProxySession& proxy, SessionPtr& session) {
    if (proxy.OpenHttpSession(session)) return true;
    std::string text;
    int code = 0;
    // The proxy's last error becomes readable text; the code returned beside it is not used.
    CNetworkUtils::GetInternetErrorText(proxy.lastError(), text, code);
    if (!quiet)
        ShowWizardMessage(FillText("The wizard is unable to establish an internet connection.  The error was \"%s\".", {text}));
    return false;
}

uint32_t PageRequestFlags(const ParsedUrl& url) {
    // Example: an https address gives reload, no automatic redirect and secure; an http address
    // leaves out secure.
    uint32_t flags = inet::kFlagReload | inet::kFlagNoAutoRedirect;
    if (url.IsHttps()) flags |= inet::kFlagSecure;
    return flags;
}

}  // namespace kor::netwizard
