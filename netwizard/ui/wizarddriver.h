// Unattended driving of a running wizard (see netwizard/frame/wizardactions.h): the
// actions performed on the pages as they are shown, the trace of pages and progress
// lines on standard output, and the pictures of every page and of the progress window.
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "netwizard/frame/wizardactions.h"

class QWidget;

namespace kor::netwizard {
class CVerificationPage;
}

namespace kor::netwizard::views {

class CWizardSheet;

class WizardDriver : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::vector<WizardAction> actions;
        std::string screenshotDir;  // "" none
        bool trace = false;
        // When the actions are used up and nobody can see the window (offscreen), the
        // wizard is cancelled rather than waiting for ever.
        bool cancelWhenDone = false;
    };

    // Reads KOR_WIZARD_PRESS, KOR_WIZARD_SCREENSHOTS and KOR_WIZARD_TRACE. Null when
    // nothing asks for driving and someone can see the window. Actions that do not
    // parse are reported and cancel the run.
    static std::unique_ptr<WizardDriver> FromEnvironment(CWizardSheet& sheet, bool nobodyCanSee);

    WizardDriver(CWizardSheet& sheet, Options options);

    // The pictures saved so far (paths).
    const std::vector<std::string>& Screenshots() const { return m_shots; }

private:
    void Step();
    bool Perform(const WizardAction& action, std::string& error);
    void Fail(const std::string& message);
    void PageShown(CVerificationPage& page);
    void Save(QWidget& widget, const std::string& name);

    CWizardSheet& m_sheet;
    Options m_options;
    size_t m_next = 0;
    int m_shotNumber = 0;
    std::vector<std::string> m_shots;
    bool m_bPassPictured = false;  // the progress window's picture of this pass was taken
};

}  // namespace kor::netwizard::views
