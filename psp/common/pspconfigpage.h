// The shared configuration page (dialog 202) of SignedPspControl, AuthGatewayOcx,
// PspControl and CashPay: its template per module, opening, validation and saving.
#pragma once

#include <functional>
#include <string>

#include "psp/common/configpage.h"
#include "psp/common/providerrecords.h"

namespace kor::psp {

// Control ids of dialog 202.
namespace page202 {
enum : int {
    kProvider = 201, kTestModeAvailable = 202, kPreAuthorizedAllowed = 203, kAuthorizedAllowed = 204,
    kMessage = 205, kRegistrationUrl = 206, kMerchantId = 207, kMerchantName = 208, kTestSecretKey = 209,
    kSecretKey = 210, kTechnicalFail = 211, kFinancialFail = 212,
    kLiveProcess = 215, kLivePlugIn = 216, kLiveManage = 217, kLiveUrl = 218,
    kTestProcess = 219, kTestPlugIn = 220, kTestManage = 221, kTestUrl = 222, kTemplateName = 223,
    kEmptyStatic = 229, kConfirmKey = 231, kProduction = 232, kTestMode = 233,
    kPreAuthorise = 234, kChargeNow = 235, kTransactionGroup = 236,
    // Groups the template gives no id.
    kMerchantGroup = -1, kOperationGroup = -2, kLiveGroup = -3, kTestGroup = -4,
};
}

// The controls of dialog 202 as `kind`'s module has them.
PageTemplate PspConfigTemplate(PageKind kind);

class PspConfigPage final : public ConfigPage {
public:
    // `record` is the control's open provider record; it outlives the page.
    // `publicKeyPresent` answers SignedPspControl's question whether the provider's
    // Diffie-Hellman public value is there (other modules pass nothing).
    PspConfigPage(PageKind kind, const std::string& caption, COCCProviderSet& record,
                  std::function<bool()> publicKeyPresent = {});

    bool Validate(const std::string& siteDir, bool bSave, const std::function<bool()>& beforeSave) override;

private:
    void OnOpen() override;
    bool ValidateFields(const std::string& siteDir);
    bool Save();
    int OnlyAuthorizeValue() const;

    PageKind m_kind;
    COCCProviderSet& m_record;
    std::function<bool()> m_publicKeyPresent;
};

}  // namespace kor::psp
