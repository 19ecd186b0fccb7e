// CSslUsagePage: how the secure server relates to the normal one (SSL for part of the
// site only). Its answers go into both records and decide which secure pages derive
// values of their own.
#pragma once

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CSslUsagePage : public CVerificationPage {
public:
    enum : int {
        IDD = 224,
        IDC_CONFIRM = 1026,
        IDC_DESCRIPTION = 1027,
        IDC_SAME_SERVER = 1028,
        IDC_DIFFERENT_SERVERS = 1029,
        IDC_DIFFERENT_CGI_BIN = 1031,
        IDC_DIFFERENT_FTP = 1032,
        IDC_FRAME_SAME = 1033,
        IDC_FRAME_DIFFERENT = 1034,
    };
    CSslUsagePage();

    // Bound to the main record; OtherSettings() is the secure record.
    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    void DoDataExchange(DataExchange& dx) override;
    // Runs the base (its Derive gives true) and still stops: the user must confirm.
    bool VerifySilently() override;
    bool Derive() override { return true; }
    bool Verify(bool) override { return true; }

private:
    NetworkSettings& Secure();
    void PresetFromRecords();
    void EnableSameServerBoxes();
    void UpdateButtons();
};

}  // namespace kor::netwizard
