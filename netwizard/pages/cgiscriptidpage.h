// CCgiScriptIdPage: the number that makes the site's script names unique in a shared
// cgi-bin directory (0 to 32767). Never derived: the page is always shown.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CCgiScriptIdPage : public CVerificationPage {
public:
    enum : int { IDD = 223, IDC_SCRIPT_ID = 1021, IDC_DESCRIPTION = 1022 };
    static constexpr int kMaxScriptId = 32767;

    CCgiScriptIdPage();

    bool OnInitDialog() override;
    // Shows the record's number (also one that failed the range check).
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    void DoDataExchange(DataExchange& dx) override;
    // Reports on the first bar and returns false, so that the page is always shown.
    bool Derive() override;
    // Stores the field's number in the record, then checks its range.
    bool Verify(bool quiet) override;

    const std::string& Text() const { return m_strText; }

private:
    void UpdateButtons();
    std::string m_strText;  // the field's text
};

}  // namespace kor::netwizard
