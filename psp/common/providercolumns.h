// The columns of [OCCProvider] in binding order, with their kinds (header only, so
// that the host's commands can name columns without linking the controls).
#pragma once

#include <string_view>
#include <vector>

#include "platform/strings.h"

namespace kor::psp {

struct ProviderColumn {
    const char* name;
    enum Kind { Long, Text, YesNo } kind;
};

// Case-insensitive lookup; null when the name is no column of [OCCProvider].
inline const std::vector<ProviderColumn>& ProviderColumns() {
    using K = ProviderColumn;
    static const std::vector<ProviderColumn> columns = {
        {"ID", K::Long},
        {"ProviderName", K::Text},
        {"TestModeAvailable", K::YesNo},
        {"PreAuthorizedAllowed", K::YesNo},
        {"AuthorizedAllowed", K::YesNo},
        {"AccountMessage", K::Text},
        {"AccountRegistrationURL", K::Text},
        {"ClassID", K::Text},
        {"ClassIDManager", K::Text},
        {"PlugInScriptName", K::Text},
        {"ProviderURL", K::Text},
        {"RemoteProcessScript", K::Text},
        {"RemoteManageScript", K::Text},
        {"DBPlugInScriptName", K::Text},
        {"DBProviderURL", K::Text},
        {"DBRemoteProcessScript", K::Text},
        {"DBRemoteManageScript", K::Text},
        {"Debugging", K::YesNo},
        {"MerchantName", K::Text},
        {"MerchantID", K::Text},
        {"MerchantLoginAccount", K::Text},
        {"MerchantPassword", K::Text},
        {"TechnicalFailAllowed", K::YesNo},
        {"FinancialFailAllowed", K::YesNo},
        {"OnlyAuthorize", K::YesNo},
        {"TemplateName", K::Text},
        {"SiteSubDirectory", K::Text},
    };
    return columns;
}

inline const ProviderColumn* FindProviderColumn(std::string_view name) {
    for (const ProviderColumn& c : ProviderColumns())
        if (str::EqualsNoCase(c.name, name)) return &c;
    return nullptr;
}

}  // namespace kor::psp
