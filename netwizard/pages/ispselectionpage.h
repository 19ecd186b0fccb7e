// CIspSelectionPage: the ISP step between the proxy and the FTP account pages, where
// the user may name his Internet service provider.
//
// The automatic pass always takes the step as done (and forgets the ISP name). The
// page is shown only when the user cancelled the pass while it crossed the step; the
// name chosen there is remembered in the registry ("IspSelection" under the
// library's registry location in HKEY_CURRENT_USER) and becomes IspName.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CIspSelectionPage : public CVerificationPage {
public:
    enum : int { IDD = 131, IDC_DESCRIPTION = 1001, IDC_ISP = 1002 };
    static constexpr const char* kRegistryValue = "IspSelection";

    CIspSelectionPage();

    // Empties the main record's IspName and succeeds, without Derive.
    bool VerifySilently() override;
    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    // Stores the selected name ("IspSelection" and IspName); the registry key is not
    // created when it is missing.
    bool OnKillActive() override;
    // Fails (with a message unless quiet) when no ISP is selected or typed. Choosing
    // another ISP than at the last Verify empties the FTP user name and password.
    bool Verify(bool quiet) override;

private:
    // A typed name that is not an entry yet becomes one and is selected.
    void TakeTypedName();
    void Select(int index);
    void UpdateButtons();
    std::string RegistryKey();

    bool m_bRefillPending = true;
    int m_nLastIndex = -1;
};

}  // namespace kor::netwizard
